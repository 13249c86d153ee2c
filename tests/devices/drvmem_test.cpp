// The memory pseudo-device: storage areas, compressed positions, a full area, replay.
#include "tests/graphics/gfx_fixture.h"

using namespace gfxtest;

namespace {

// Drives the memory pseudo-device through the one shared DriverBlock, so each helper leaves its
// arguments there and reads its answer from the same place. SetUp opens the device with control
// 64; a test then assigns a storage block with area, passes instructions with send and asks for
// the word count with used. Stored words are staged first, so a test sends a lone 10 before it
// inspects a block that has not filled up. replay reverses the compression, which lets stored
// words be compared with the instructions sent.
class MemoryDevice : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    control(64);
  }
  // With no device current the dispatcher reaches the memory pseudo-device.
  static void control(int ctl, std::initializer_list<int> cp = {}) {
    gfx::DriverBlock& d = gfx::DRVCOM();
    int k = 1;
    for (int v : cp) d.CP(k++) = v;
    d.ctl = ctl;
    gfx::DRVDSP(gfx::kDrvControl);
  }
  static void area(int block, int available, int used, int mode = 1, int position = 1) {
    control(66, {0, available, used, mode, block, position});
  }
  static int send(const std::vector<std::int32_t>& w) {
    gfx::DriverBlock& d = gfx::DRVCOM();
    for (std::size_t i = 0; i < w.size(); ++i) d.iw(static_cast<int>(i) + 1) = w[i];
    d.nw = static_cast<int>(w.size());
    // Cleared first so that the returned status belongs to this call: 1 means the area filled up
    // before the whole instruction was stored.
    d.sta = 0;
    gfx::DRVDSP(gfx::kDrvDraw);
    return d.sta;
  }
  static int used() {
    control(69);
    return gfx::DRVCOM().CP(1);
  }
};

TEST_F(MemoryDevice, OpenAnswersAndCountAfterArea) {
  EXPECT_EQ(gfx::DRVCOM().CP(4), 1);
  EXPECT_EQ(gfx::DRVCOM().CP(6), 1);
  const int b = gfx::BUFALC(100);
  // The count continues from the 7 words declared as already used, not from zero.
  area(b, 50, 7, 1, 11);
  EXPECT_EQ(used(), 7);
}

TEST_F(MemoryDevice, NotRecordingStoresNothing) {
  const int b = gfx::BUFALC(20);
  area(b, 20, 0, 0);
  EXPECT_EQ(send(pos(1, 1, 2, 3)), 0);
  EXPECT_EQ(used(), 0);
}

TEST_F(MemoryDevice, RepeatedPositionIsOneWord) {
  const int b = gfx::BUFALC(100);
  area(b, 100, 0);
  send({10 + 16 * 7});          // segment begin: nothing, point reset
  send(pos(1, 1, 2, 0));        // z equals the remembered 0
  send(pos(1, 1, 2, 0));
  send({10});                   // writes the staged words out
  auto w = gfx::block_words(b);
  EXPECT_EQ(used(), 4);
  // Bits 256, 512 and 1024 mark x, y and z as unchanged. Here only z is, so x and y follow; the
  // repeat sets all three and needs no further words, giving 3 + 1 = 4.
  EXPECT_EQ(w[0], 5 + 16 + 1024);
  EXPECT_EQ(w[1], fbits(1));
  EXPECT_EQ(w[2], fbits(2));
  EXPECT_EQ(w[3], 5 + 16 + 256 + 512 + 1024);
}

TEST_F(MemoryDevice, FullAreaResumesTheInstructionInTheNextOne) {
  const int b1 = gfx::BUFALC(3), b2 = gfx::BUFALC(10);
  area(b1, 3, 0);
  const std::vector<std::int32_t> ins = {4 + 16 * 11 + 256 * 4, 11, 12, 13, 14};
  EXPECT_EQ(send(ins), 1);
  auto w1 = gfx::block_words(b1);
  EXPECT_EQ(std::vector<std::int32_t>(w1.begin(), w1.end()), std::vector<std::int32_t>(ins.begin(), ins.begin() + 3));
  area(b2, 10, 0);
  // The same instruction must be sent again whole: the device skips the header, 11 and 12 it has
  // already stored and continues at 13.
  EXPECT_EQ(send(ins), 0);
  send({10});
  auto w2 = gfx::block_words(b2);
  EXPECT_EQ(w2[0], 13);
  EXPECT_EQ(w2[1], 14);
  EXPECT_EQ(used(), 2);
}

// Expands the stored words back into instructions (positions with all three coordinates).
std::vector<std::vector<std::int32_t>> replay(std::span<const std::int32_t> w, int n) {
  std::vector<std::vector<std::int32_t>> out;
  std::array<std::int32_t, 3> last = {fbits(0), fbits(0), fbits(0)};
  for (int i = 0; i < n;) {
    const std::int32_t word = w[i++];
    const int cls = word & 15;
    if (cls == 5) {
      std::vector<std::int32_t> ins = {word & 255};
      for (int c = 0; c < 3; ++c) {
        // A clear flag means the coordinate follows in the stream; a set one reuses the last
        // value.
        if ((word & (256 << c)) == 0) last[c] = w[i++];
        ins.push_back(last[c]);
      }
      out.push_back(ins);
    } else if (cls == 4 || cls == 11) {
      const int count = word >> 8;
      // i is already past the header, hence the - 1: 11 + 256 gives count 1 and copies two words.
      out.emplace_back(w.begin() + i - 1, w.begin() + i + count);
      i += count;
    } else {
      out.push_back({word});
    }
  }
  return out;
}

TEST_F(MemoryDevice, StoresAndReplaysWhatItReceived) {
  const int b = gfx::BUFALC(200);
  area(b, 200, 0);
  const std::vector<std::vector<std::int32_t>> sent = {
      words({4 + 16 * 6 + 256, fbits(0.5f)}), pos(1, 0, 0, 0), words({8 + 16 + 256 * 3}),
      pos(3, 2, 0, 0),  pos(3, 2, 5, 0),  pos(3, 2, 5, 0), words({8 + 256 * 4}),
      words({11 + 256, 3}), pos(3, -1.5f, 7, 2)};
  for (int pass = 0; pass < 60; ++pass) send(sent[pass % sent.size()]);  // > 50 staged words
  send({10});
  std::vector<std::vector<std::int32_t>> expected;
  for (int pass = 0; pass < 60; ++pass) expected.push_back(sent[pass % sent.size()]);
  auto w = gfx::block_words(b);
  EXPECT_EQ(replay(w, used()), expected);
  // Instructions that are not stored.
  const int before = used();
  // Bits 4 to 7 matter as well as the class: 8 + 16 + 256 * 3 was stored above, but this class 8
  // word is not.
  send({8 + 16 * 10 + 256});
  send({11 + 16 * 1 + 256 * 4, 0, 1, 2, 3});
  send({9 + 16 * 3});
  EXPECT_EQ(used(), before);
}

}  // namespace
