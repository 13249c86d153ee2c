// The driver-record file: record layout, short positions, instructions across records, replay
// of a picture, a batch open without a name.
#include "tests/devices/record_file_reader.h"
#include "tests/graphics/gfx_fixture.h"

#include <filesystem>

#include "graphics/gfxdevice.h"
#include "graphics/gfxline.h"
#include "graphics/gfxpicture.h"

using namespace gfxtest;
namespace fs = std::filesystem;

namespace {

constexpr int kRecordFile = 8;

// Tests reach the driver in two ways: straight through DRVREC with open_direct and send, which
// fixes the exact words it gets, or through the kernel with NITDEV on device 8. Either way the
// file is read back only after the driver's end call, the device's release or the end of the
// process.
class RecordFile : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    std::int32_t pid = 0;
    svc::GETPID(pid);
    // Text options keep 40 characters: a short name, the process and the test's number.
    static int serial = 0;
    path_ = ::testing::TempDir() + "rec" + std::to_string(pid) + "_" + std::to_string(++serial);
    // A process number can come round again, so a file left under the same name by an earlier run
    // is removed first.
    fs::remove(path_);
  }
  void TearDown() override {
    fs::remove(path_);
    GfxTest::TearDown();
  }
  void name_option() const {
    const std::string t[1] = {path_};
    gfx::DEVOPT({}, 0, {}, 0, t, 1);
  }
  // Defaults and the open request straight to the driver, as the kernel sends them.
  void open_direct(int option3) const {
    // The name has to be set before the open request, which carries none itself.
    name_option();
    dev::DRVREC(gfx::kDrvDefaults);
    gfx::DriverBlock& d = gfx::DRVCOM();
    d.cp.fill(0);
    // Option 3 selects the form of stored positions: 0 shortens them, 1 keeps every word.
    d.CP(9) = option3;
    d.ctl = 64 + 16 * 256;
    dev::DRVREC(gfx::kDrvControl);
    EXPECT_EQ(d.CP(6), 9);
    // The status query; CP(1) answers with the pending error, 0 after a good open.
    d.ctl = 64 + 3;
    dev::DRVREC(gfx::kDrvControl);
    EXPECT_EQ(d.CP(1), 0);
  }
  static void send(const std::vector<std::int32_t>& w) {
    gfx::DriverBlock& d = gfx::DRVCOM();
    for (std::size_t i = 0; i < w.size(); ++i) d.iw(static_cast<int>(i) + 1) = w[i];
    d.nw = static_cast<int>(w.size());
    // Cleared first, so that the check below sees only what this call sets.
    d.sta = 0;
    dev::DRVREC(gfx::kDrvDraw);
    EXPECT_EQ(d.sta, 0);
  }
  std::string path_;
};

TEST_F(RecordFile, OneDrawIsOneRecordWithZerosAfterIt) {
  struct Case {
    int option3;
    std::vector<std::int32_t> sent, stored;
  };
  const auto draw = pos(3, 1.5f, -2.0f, 7.0f);
  auto with_bit10 = draw;
  with_bit10[0] += dev::kShortPosition;
  // A position is four words: instruction, x, y, z. Shortening sets the kShortPosition bit and
  // drops z, so the 7.0 is lost in the first case. A position that arrives with the bit set is not
  // cut again and keeps its z.
  const Case cases[] = {
      {0, draw, {draw[0] + dev::kShortPosition, draw[1], draw[2]}},
      {1, draw, draw},
      {0, with_bit10, with_bit10},  // already short: stored with all its words
  };
  for (const Case& c : cases) {
    fs::remove(path_);
    open_direct(c.option3);
    send(c.sent);
    dev::DRVREC(gfx::kDrvEnd);
    const rectest::RecordFile f = rectest::read_record_file(path_);
    ASSERT_EQ(f.error, "");
    ASSERT_EQ(f.records.size(), 1u);
    std::vector<std::int32_t> expected(dev::kRecordWords, 0);
    expected[0] = 0x51454C44;
    std::copy(c.stored.begin(), c.stored.end(), expected.begin() + 1);
    EXPECT_EQ(f.records[0], expected) << "option 3 = " << c.option3;
  }
  // The tag spells its name in the file's bytes.
  EXPECT_EQ(read_file(path_).substr(4, 4), "DLEQ");
}

TEST_F(RecordFile, InstructionAtTheRecordEndContinuesAfterTheNextTag) {
  open_direct(0);
  // The tag takes one word and each shortened position three: 1 + 91 * 3 = 274, and the attribute
  // makes 275. The ten-word block then has five words left in a record of 280; its other five
  // follow the tag of the second record.
  for (int i = 0; i < 91; ++i) send(pos(3, static_cast<float>(i), 1.0f));  // 273 words
  send({8 + 16 + 256 * 2});                                                  // 275 in use
  std::vector<std::int32_t> block = {4 + 16 * 12 + 256 * 9};
  for (int k = 1; k <= 9; ++k) block.push_back(fbits(static_cast<float>(k)));
  send(block);
  dev::DRVREC(gfx::kDrvEnd);
  const rectest::RecordFile f = rectest::read_record_file(path_);
  ASSERT_EQ(f.error, "");
  ASSERT_EQ(f.records.size(), 2u);
  EXPECT_EQ(std::vector<std::int32_t>(f.records[0].begin() + 275, f.records[0].end()),
            std::vector<std::int32_t>(block.begin(), block.begin() + 5));
  EXPECT_EQ(f.records[1][0], dev::kRecordTag);
  EXPECT_EQ(std::vector<std::int32_t>(f.records[1].begin() + 1, f.records[1].begin() + 6),
            std::vector<std::int32_t>(block.begin() + 5, block.end()));
  EXPECT_EQ(f.records[1][6], 0);
  const auto ins = rectest::instructions(f.stream);
  // 91 positions, the attribute and the block, which counts once although it is split.
  ASSERT_EQ(ins.size(), 93u);
  EXPECT_EQ(ins.back(), block);
}

TEST_F(RecordFile, ReplayingARecordedPictureGivesTheSameInstructions) {
  // The recorder answers as the record file does, so the kernel sends both the same stream.
  rec(kRecA + 1).flags = 9;
  rec(kRecA + 1).reals = {1.0f, 1.0f, 1.0f, 1.0f, 0.0019565641f, 1.0f};
  auto picture = [](int device) {
    gfx::NITDEV(device);
    gfx::BGNPIC(1);
    gfx::LINE(0.1f, 0.2f, 0);
    gfx::LINE(0.7f, 0.9f, 1);
    gfx::LINE(0.3f, 0.4f, 1);
    gfx::ENDPIC();
    gfx::RLSDEV(device);
  };
  // Without this the file would lose the z words that the recorder gets, and the streams would
  // differ.
  const std::int32_t opt[3] = {0, 0, 1};  // positions stored in full
  gfx::NITOPT(opt, 3);
  picture(kRecA);
  name_option();
  gfx::NITOPT(opt, 3);
  picture(kRecordFile);
  // This is a reference, so the replay goes to another recorder, kRecC, and leaves these
  // instructions as they were.
  const auto& direct = rec(kRecA + 1).ins;
  ASSERT_FALSE(direct.empty());

  const rectest::RecordFile f = rectest::read_record_file(path_);
  ASSERT_EQ(f.error, "");
  for (const auto& w : rectest::instructions(f.stream)) {
    gfx::DriverBlock& d = gfx::DRVCOM();
    std::copy(w.begin(), w.end(), d.w.begin());
    d.nw = static_cast<int>(w.size());
    recorder<kRecC + 1>(gfx::kDrvDraw);
  }
  EXPECT_EQ(rec(kRecC + 1).ins, direct);
}

TEST_F(RecordFile, AFailedRecordWriteEndsTheRunAndKeepsTheRecordsBefore) {
  // The block runs in a child process, and the parent then reads the file it left. The unit is
  // looked up after NITDEV has connected the file. One record is let through and the next fails:
  // 300 positions of at least three words far exceed one record. Reaching exit(0) would fail the
  // test, which expects code 1.
  EXPECT_EXIT(
      {
        reports_to_stderr();
        name_option();
        gfx::NITDEV(kRecordFile);
        plat::ru_inject_write_error_for_tests(plat::ru_unit_of(path_), 1);
        gfx::BGNPIC(1);
        for (int i = 0; i < 300; ++i) gfx::LINE(static_cast<float>(i) / 300, 0.5f, i == 0 ? 0 : 1);
        gfx::ENDPIC();
        std::fprintf(stderr, "NOT ENDED\n");
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "QELD ERROR +23");
  const rectest::RecordFile f = rectest::read_record_file(path_);
  ASSERT_EQ(f.error, "");
  ASSERT_EQ(f.records.size(), 1u);
  EXPECT_FALSE(rectest::instructions(f.stream).empty());
}

TEST_F(RecordFile, BatchOpenWithoutANameEndsTheRun) {
  if (plat::ru_is_terminal(5)) GTEST_SKIP() << "standard input is a terminal";
  // No name_option here, so the open has no name to use.
  EXPECT_EXIT(
      {
        reports_to_stderr();
        gfx::NITDEV(kRecordFile);
      },
      ::testing::ExitedWithCode(1), "Error when opening file");
}

}  // namespace
