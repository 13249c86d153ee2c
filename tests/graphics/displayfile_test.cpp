// The display file: records of stored segments, the full-area protocol, replay, visits in
// priority order, redraws, show, hide, move and the device windows, on a recording device of
// segment class 4 in retain mode.
#include <algorithm>
#include <cmath>
#include <random>

#include "graphics/gfxbuffer.h"
#include "graphics/gfxdevice.h"
#include "graphics/gfxdisplay.h"
#include "graphics/gfxdwin.h"
#include "graphics/gfxpicture.h"
#include "graphics/gfxsegment.h"
#include "graphics/gfxtrans.h"
#include "gfx_fixture.h"

using namespace gfxtest;

namespace {

using Words = std::vector<std::int32_t>;

// Positions inside a block count from 1, as SEGLOC gives them, hence the step back by one for the
// zero-based words.
std::int32_t word(int block, int i) { return gfx::block_words(block)[static_cast<std::size_t>(i) - 1]; }

struct Where {
  int block = 0, pos = 0;
};
// A position of 0 means the segment was not found; ClearingAWindowDeletesOnlyItsSegments relies on
// that after a deletion.
Where locate(int id) {
  Where w;
  gfx::SEGLOC(id, w.block, w.pos);
  return w;
}

// The 16-bit values of a stored segment's record stream (an odd stream ends in a 0 value).
std::vector<int> values(Where w) {
  // Word POS holds the segment's length in words, counting the six header words, so the stream
  // runs from POS + 6 up to POS + length. Each word carries two values, the low half first.
  std::vector<int> out;
  const int length = word(w.block, w.pos);
  for (int i = w.pos + 6; i < w.pos + length; ++i) {
    const auto u = static_cast<std::uint32_t>(word(w.block, i));
    out.push_back(static_cast<int>(u & 0xFFFF));
    out.push_back(static_cast<int>(u >> 16));
  }
  return out;
}

// The instruction word is 5 + 16 * SUB, so the default sub-code gives the 53 seen in the expected
// streams.
void position(float x, float y, int sub = 3) {
  const float p[3] = {x, y, 0};
  gfx::SNDPAR(5, sub, std::span<const float>(p));
}
// A text record of N words after the instruction (2 * N characters).
void text(int n, int seed) {
  // The record is built directly in the driver block: class 7, sub-code 1, and the character count
  // from bit 8 up. The mask keeps each word within 16 bits, so it takes one value in the stream,
  // and nw counts the instruction word too.
  gfx::DriverBlock& d = gfx::DRVCOM();
  d.iw(1) = 7 + 16 + 256 * (2 * n);
  for (int i = 0; i < n; ++i) d.iw(2 + i) = (seed * 7919 + i * 131) & 0xFFFF;
  d.nw = n + 1;
  gfx::OUTINS();
}

// What the device received after the last replay signal 13, 1, 0.
std::vector<Words> after_replay_signal() {
  // The search runs backwards, and base() of the reverse iterator points just past the signal,
  // which is therefore left out. Without any signal, base() is the beginning and everything
  // received is returned.
  const auto& ins = rec(3).ins;
  auto it = std::find(ins.rbegin(), ins.rend(), Words{13 + 16});
  return {it.base(), ins.end()};
}

// The line types (class 8, sub-code 1) the device received, in order: each test segment
// carries its identifier as its line type.
std::vector<int> line_types() {
  std::vector<int> out;
  for (const Words& w : rec(3).ins)
    if ((w[0] & 255) == 8 + 16) out.push_back(w[0] >> 8);
  return out;
}

class DisplayFile : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    rec(3).segment_class = 4;
    open();
  }
  // ALOBUF returns the number of the allocated block in buffer_, which a test can compare with
  // locate() to see whether a segment has left it.
  void open(int nwords = 20000, int next = 0, int maxext = 0) {
    gfx::NITDEV(kRecA);
    gfx::RETAIN(1);
    gfx::ALOBUF(nwords, next, maxext, buffer_);
  }
  // Segment ID with its identifier as line type and one position.
  void tagged(int id, float x = 0.5f) {
    gfx::BGNPIC(id);
    gfx::SNDATR(8, 1, id);
    position(x, 0.5f);
    gfx::ENDPIC();
  }
  int buffer_ = 0;
};
using DisplayFileDeathTest = DisplayFile;

TEST_F(DisplayFile, RecordsAndReadsBack) {
  struct Case {
    const char* what;
    void (*send)();
    std::vector<int> stored;   // the stream, padded to whole words
    std::vector<Words> replay; // what the device receives after the replay signal
  };
  // A position is stored in units of 1/8192. Up to 32767 units, each coordinate takes one value;
  // 4.0 is 32768 units, so the instruction gains 1024 and each coordinate takes two values in base
  // 16384, high part first: 2, 0. For -0.25, -2048 units become -1 * 16384 + 14336, stored as
  // 65535, 14336.
  const Case cases[] = {
      {"largest short position", [] { position(32767.0f / 8192, 32767.0f / 8192); },
       {53, 32767, 32767, 0},
       {{53, fbits(32767.0f / 8192), fbits(32767.0f / 8192), 0}}},
      {"long position", [] { position(4.0f, 0.0f); },
       {53 + 1024, 2, 0, 0, 0, 0},
       {{53, fbits(4.0f), 0, 0}}},
      {"negative position", [] { position(-0.25f, 0.5f); },
       {53 + 1024, 65535, 16384 - 2048, 0, 4096, 0},
       {{53, fbits(-0.25f), fbits(0.5f), 0}}},
      {"largest name", [] {
         // 3 + 16 * 4095 is 65523, which still fits in one 16-bit value. Names stay in the stream
         // and send nothing to the device, hence the empty replay.
         gfx::BGNNAM(4095);
         gfx::ENDNAM();
       },
       {3 + 16 * 4095, 3}, {}},
      {"position ending the stream", [] {
         // One attribute value and three position values fill two words exactly, so no padding
         // follows the last coordinate and the reader must stop right at the end of the segment.
         gfx::SNDATR(8, 2, 3);
         position(0.25f, 0.75f);
       },
       {8 + 32 + 768, 53, 2048, 6144},
       {{8 + 32 + 768}, {53, fbits(0.25f), fbits(0.75f), 0}}},
      {"window changed inside the segment", [] {
         // With a window of 0 to 2, the point 1.0 is stored as half the range, 4096 units, and
         // must come back as 1.0. The window change itself leaves nothing in the stream.
         const float w[4] = {0, 2, 0, 2};
         gfx::WINDW(w);
         position(1.0f, 1.0f);
       },
       {53, 4096, 4096, 0},
       {{53, fbits(1.0f), fbits(1.0f), 0}}},
  };
  int id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gfx::BGNPIC(++id);
    c.send();
    rec(3).ins.clear();
    gfx::ENDPIC();
    EXPECT_EQ(values(locate(id)), c.stored);
    auto seen = after_replay_signal();
    // Instructions equal to 10 and those of class 13 come from the replay itself and not from the
    // stored stream, so they are dropped before comparing.
    seen.erase(std::remove_if(seen.begin(), seen.end(), [](const Words& w) { return w[0] == 10 || (w[0] & 15) == 13; }), seen.end());
    EXPECT_EQ(seen, c.replay);
  }
}

// A 70-value text record that meets the end of the area at its 10th value (61 values left:
// they wait in the instruction) or at its 21st (50 left: they wait in the save area) reads back
// as it does from a block large enough for it.
TEST_F(DisplayFile, FullAreaInTheMiddleOfARecord) {
  // Each prefix attribute takes one value, so both runs reach the end of the area at the same
  // place: 827 + 10 and 816 + 21 are both stream value 837. Changing the area size or the header
  // means choosing these prefixes again.
  for (const int prefix : {827, 816}) {
    SCOPED_TRACE(prefix);
    // Each run starts from a reset library, so its stream and replay are copied out before the
    // next run discards them.
    auto run = [&](int nwords, int next, int maxext) {
      gfx::gfx_reset_for_tests();
      dev::install_drivers();
      gfx::set_driver(3, recorder<3>);
      rec(3) = Recorded{};
      rec(3).segment_class = 4;
      open(nwords, next, maxext);
      gfx::BGNPIC(1);
      for (int i = 0; i < prefix; ++i) gfx::SNDATR(8, 1, 1 + i % 200);
      text(69, prefix);
      position(0.5f, 0.5f);
      rec(3).ins.clear();
      gfx::ENDPIC();
      return std::pair(values(locate(1)), after_replay_signal());
    };
    const auto whole = run(20000, 0, 0);
    const auto moved = run(500, 2000, 1);
    // This looks at the state left by the latest run, so it must follow the small-area run and
    // come before any other.
    EXPECT_NE(locate(1).block, buffer_);   // it did move
    EXPECT_EQ(moved.first, whole.first);
    EXPECT_EQ(moved.second, whole.second);
    // Exactly one text record must come back, so two equally empty replays cannot pass.
    EXPECT_EQ(std::count_if(whole.second.begin(), whole.second.end(), [](const Words& w) { return (w[0] & 15) == 7; }), 1);
  }
}

// Random pictures recorded and replayed give the instructions back, positions and parameter
// reals within one display-file unit.
TEST_F(DisplayFile, RandomPicturesReplayAsDrawn) {
  // The fixed seed makes every run with the same standard library draw the same pictures, so a
  // failing picture number can be reproduced.
  std::mt19937 rng(2812);
  std::uniform_real_distribution<float> coord(-0.5f, 1.5f), unit(0.0f, 0.999f);
  for (int picture = 1; picture <= 20; ++picture) {
    gfx::BGNPIC(picture);
    std::vector<Words> sent;
    const int n = 1 + static_cast<int>(rng() % 300);
    for (int i = 0; i < n; ++i) {
      const std::size_t before = rec(3).ins.size();
      switch (rng() % 6) {
        case 0: case 1: position(coord(rng), coord(rng), static_cast<int>(rng() % 10)); break;
        case 2: gfx::SNDATR(8, static_cast<int>(rng() % 10), static_cast<int>(rng() % 256)); break;
        case 3: {
          const float p[2] = {unit(rng), unit(rng)};
          gfx::SNDPAR(4, 4, std::span<const float>(p));
          break;
        }
        case 4: text(1 + static_cast<int>(rng() % 60), i); break;
        default: {
          const std::int32_t p[1] = {static_cast<std::int32_t>(rng() % 256)};
          gfx::SNDPAR(11, 0, std::span<const std::int32_t>(p));
          break;
        }
      }
      EXPECT_EQ(rec(3).ins.size(), before);   // stored, not drawn
      // The driver block still holds the instruction just sent, so it serves as the expected
      // value. This also makes the evaluation order of the random arguments above irrelevant.
      const gfx::DriverBlock& d = gfx::DRVCOM();
      Words w(d.w.begin(), d.w.begin() + d.nw);
      // Class 8 with sub-code 10 does not come back in the replay, so it must not be counted among
      // the expected instructions.
      if ((w[0] & 15) == 8 && ((w[0] >> 4) & 15) == 10) continue;
      sent.push_back(w);
    }
    rec(3).ins.clear();
    gfx::ENDPIC();
    auto seen = after_replay_signal();
    ASSERT_EQ(seen.size(), sent.size()) << picture;
    for (std::size_t i = 0; i < sent.size(); ++i) {
      const Words& a = sent[i];
      const Words& b = seen[i];
      ASSERT_EQ(b[0], a[0]) << picture << " " << i;
      ASSERT_EQ(b.size(), a.size());
      const int cls = a[0] & 15;
      if (cls == 5 || cls == 4) {
        // Only x and y of a position are compared, since the stream has no third coordinate; for
        // class 4 every parameter is compared. Rounding to the stored unit rules out an exact
        // match.
        for (std::size_t k = 1; k < (cls == 5 ? 3u : a.size()); ++k)
          EXPECT_NEAR(std::bit_cast<float>(b[k]), std::bit_cast<float>(a[k]), 1.0f / 8192) << picture << " " << i;
      } else {
        EXPECT_EQ(b, a) << picture << " " << i;
      }
    }
  }
}

TEST_F(DisplayFileDeathTest, StreamCutInsideAPositionEndsTheRun) {
  // The stream is 53, 4096 in one word and 4096, 0 in the next, so shortening the length by one
  // leaves a position with x but no y. The statement runs in a child process, which keeps the
  // damaged length away from the test itself.
  EXPECT_EXIT(
      {
        reports_to_stderr();
        gfx::BGNPIC(1);
        position(0.5f, 0.5f);
        gfx::ENDPIC();
        const Where w = locate(1);
        gfx::block_words(w.block)[w.pos - 1] -= 1;   // the last word is cut off
        gfx::REDRAW();
      },
      ::testing::ExitedWithCode(1), "QELD ERROR +23\n.*SEVERITY +3\n(.*\n){3}.*VALUE +1\n");
}

// Visits go in ascending priority (descending for a hit search), equal priorities in storage
// order, however many passes of 50 they need.
TEST_F(DisplayFile, VisitsFollowPriorityThenStorageOrder) {
  // Static storage lets the visiting routine, a lambda without captures, reach the list.
  static std::vector<int> visited;
  struct Case {
    const char* what;
    int mode;
    int (*priority)(int id);
  };
  // In the third case the 60 odd identifiers share priority 3 and the 60 even ones priority 7, so
  // each group of equals is larger than one pass of 50. In the fourth, 120 segments share five
  // priorities, 24 to each.
  const Case cases[] = {
      {"two", 1, [](int id) { return id == 1 ? 5 : 3; }},
      {"distinct", 1, [](int id) { return 1000 - 7 * id; }},
      {"equal across a full batch", 1, [](int id) { return id % 2 == 0 ? 7 : 3; }},
      {"few values", 1, [](int id) { return (id * 37) % 5; }},
      {"hit search order", 3, [](int id) { return (id * 37) % 5; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gfx::gfx_reset_for_tests();
    dev::install_drivers();
    gfx::set_driver(3, recorder<3>);
    open();
    const int n = std::string(c.what) == "two" ? 2 : 120;
    for (int id = 1; id <= n; ++id) {
      tagged(id);
      gfx::PRIPIC(id, c.priority(id));
      gfx::LPSPIC(id, 1);
    }
    std::vector<int> expected(static_cast<std::size_t>(n));
    for (int id = 1; id <= n; ++id) expected[static_cast<std::size_t>(id - 1)] = id;
    // Segments are stored in ascending identifier order, so a stable sort leaves equal priorities
    // in storage order for both directions.
    std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
      return c.mode == 1 ? c.priority(a) < c.priority(b) : c.priority(a) > c.priority(b);
    });
    visited.clear();
    gfx::DS().window_filter = -1;
    // The identifier occupies the low 28 bits of the second header word, so the top four are
    // masked off. Returning 1 lets the visit continue.
    gfx::DFLTRV(1, c.mode, [](int block, int pos) {
      visited.push_back(word(block, pos + 1) & 0x0FFFFFFF);
      return 1;
    });
    EXPECT_EQ(visited, expected);
    if (c.mode == 1) {
      rec(3).ins.clear();
      gfx::REDRAW();
      EXPECT_EQ(line_types(), expected);
      EXPECT_EQ(rec(3).ctl.back(), 64 + 7);
    }
  }
}

// A visit stopped by its routine while a hit search is in progress goes on where it stopped,
// with the segment it stopped at called again.
TEST_F(DisplayFile, StoppedVisitResumes) {
  static std::vector<int> visited;
  static int calls = 0;
  for (int id = 1; id <= 120; ++id) {
    tagged(id);
    // 53 and 120 have no common factor, so the priorities are a permutation of 0 to 119 and the
    // expected order has no ties. Identifier 43 comes first, with 2279 mod 120 = 119.
    gfx::PRIPIC(id, (id * 53) % 120);
    gfx::LPSPIC(id, 1);
  }
  std::vector<int> expected(120);
  for (int id = 1; id <= 120; ++id) expected[static_cast<std::size_t>(id - 1)] = id;
  std::stable_sort(expected.begin(), expected.end(), [](int a, int b) { return (a * 53) % 120 > (b * 53) % 120; });
  gfx::DS().window_filter = -1;
  int visits = 0;
  do {
    gfx::DS().hit_search = true;
    // Every seventh call stops the visit, and the next visit repeats that segment, which the
    // comparison with back() drops. The first visit thus adds 7 segments and later ones 6 each: 19
    // stopped visits cover 115, and the twentieth finishes the last 5.
    gfx::DFLTRV(1, 3, [](int block, int pos) {
      const int id = word(block, pos + 1) & 0x0FFFFFFF;
      if (visited.empty() || visited.back() != id) visited.push_back(id);
      return ++calls % 7 == 0 ? -1 : 1;
    });
    ++visits;
  } while (gfx::DS().visit.stopped && visits < 1000);
  EXPECT_EQ(visited, expected);
  EXPECT_GT(visits, 15);
}

// Segment 2 stays open throughout. While hidden, its contents are only stored; once shown, a new
// attribute reaches the device at once and is stored as well, so the last redraw gives both 2 and
// 3.
TEST_F(DisplayFile, OpenSegmentIsRedrawnOnlyOnceShown) {
  tagged(1);
  gfx::BGNPIC(2);
  gfx::SNDATR(8, 1, 2);
  gfx::VISPIC(2, 0);
  rec(3).ins.clear();
  gfx::REDRAW();
  EXPECT_EQ(line_types(), std::vector<int>{1});
  gfx::VISPIC(2, 1);   // shown at once, and drawn directly from now on
  EXPECT_EQ(line_types().back(), 2);
  rec(3).ins.clear();
  gfx::SNDATR(8, 1, 3);
  EXPECT_EQ(line_types(), std::vector<int>{3});
  rec(3).ins.clear();
  gfx::REDRAW();
  EXPECT_EQ(line_types(), (std::vector<int>{1, 2, 3}));
  gfx::ENDPIC();
}

// Hiding on a device without selective erase clears the segment's window and redraws the
// others in it; with selective erase only the hidden segment is replayed in erase mode.
TEST_F(DisplayFile, HidingRedrawsOnlyTheSegmentsWindow) {
  for (const int capability : {0, 0x20}) {
    SCOPED_TRACE(capability);
    gfx::gfx_reset_for_tests();
    dev::install_drivers();
    gfx::set_driver(3, recorder<3>);
    rec(3) = Recorded{};
    rec(3).segment_class = 4;
    rec(3).capability = capability;
    open();
    tagged(20);
    gfx::SELDWI(2);
    tagged(10);
    tagged(11);
    // Window 1 is selected again before segment 10 is hidden, so the cleared window must come from
    // the segment and not from the current selection. Segment 20 in window 1 must stay untouched
    // in both cases.
    gfx::SELDWI(1);
    rec(3).ins.clear();
    gfx::VISPIC(10, 0);
    const auto& ins = rec(3).ins;
    // In 13 + 512 the part from bit 8 up is 2, the window of the hidden segment. Of its two
    // segments only 11 is still visible and drawn again.
    if (capability == 0) {
      EXPECT_NE(std::find(ins.begin(), ins.end(), Words{13 + 512}), ins.end());
      EXPECT_EQ(line_types(), std::vector<int>{11});
    } else {
      EXPECT_NE(std::find(ins.begin(), ins.end(), Words{13 + 48 + 256}), ins.end());
      EXPECT_EQ(line_types(), std::vector<int>{10});
    }
  }
}

TEST_F(DisplayFile, MoveShiftsTheReplayUnlessTheSegmentIsTooShort) {
  tagged(1, 0.25f);
  const Where w = locate(1);
  // The shift goes out as a class 6 instruction while the stored segment is the open one; the
  // second SEGOPN ends that state so that later calls do not act on it.
  auto move = [&](float dx) {
    gfx::SEGOPN(w.block, w.pos, 0, 0);
    gfx::DriverBlock& d = gfx::DRVCOM();
    d.iw(1) = 6;
    d.iw(2) = 1;
    d.set_iwr(3, dx);
    d.set_iwr(4, 0.0f);
    d.nw = 4;
    gfx::OUTINS();
    gfx::SEGOPN(0, 0, -1, 0);
  };
  const std::int32_t length = word(w.block, w.pos);
  // A length of 3 is shorter than the six-word header, so the x shift in its fifth word must not
  // be written. The true length is put back before the second move, which stores 0.5 * 8192 = 4096
  // and replays x as 0.25 + 0.5.
  gfx::block_words(w.block)[w.pos - 1] = 3;
  rec(3).ins.clear();
  move(0.5f);
  EXPECT_TRUE(rec(3).ins.empty());
  EXPECT_EQ(word(w.block, w.pos + 4), 0);
  gfx::block_words(w.block)[w.pos - 1] = length;
  move(0.5f);
  EXPECT_EQ(word(w.block, w.pos + 4), 4096);
  const auto seen = after_replay_signal();
  const auto at = std::find_if(seen.begin(), seen.end(), [](const Words& x) { return (x[0] & 15) == 5; });
  ASSERT_NE(at, seen.end());
  EXPECT_FLOAT_EQ(std::bit_cast<float>((*at)[1]), 0.75f);
}

TEST_F(DisplayFile, DeviceWindowInstructions) {
  struct Case {
    void (*call)();
    Words instruction;
  };
  // Each first word is 2 + 16 * sub-code + 256 * window, so 768 stands for window 3. The order
  // matters: the window is created before it is selected, and the final check expects it still
  // selected after clearing.
  const Case cases[] = {
      {[] { gfx::NITDWI(3, 2, 1); }, {2 + 768, 2, 1}},
      {[] { gfx::SELDWI(3); }, {2 + 48 + 768}},
      {[] { gfx::VISDWI(3, 1); }, {2 + 64 + 768, 1}},
      {[] { gfx::MOVDWI(3, 0.5f, 0.25f, 1, 2); }, {2 + 112 + 768, fbits(0.5f), fbits(0.25f), 1, 2}},
      {[] { gfx::RSZDWI(3, 0.5f, 0.25f, 0); }, {2 + 128 + 768, fbits(0.5f), fbits(0.25f), 0}},
      {[] { gfx::CLRDWI(3); }, {2 + 32 + 768}},
  };
  for (const Case& c : cases) {
    rec(3).ins.clear();
    c.call();
    ASSERT_FALSE(rec(3).ins.empty());
    EXPECT_EQ(rec(3).ins.back(), c.instruction);
    EXPECT_EQ(rec(3).ctl.back(), 256 + 64 + 3);
  }
  EXPECT_EQ(gfx::K().slot[0].window, 3);
}

TEST_F(DisplayFile, RefusedWindowCommandsChangeNothing) {
  struct Case {
    void (*call)();
    int error, argument, value;
  };
  // The device's code divided by 10 gives the message number, 1001 giving 100. The last two cases
  // make the same call, and the code alone decides which argument is blamed: 1031 the second, with
  // value 2, and 1071 the third, with value 9.
  const Case cases[] = {
      {[] { gfx::SELDWI(4); }, 1001, 1, 4},
      {[] { gfx::NITDWI(5, 2, 9); }, 1031, 2, 2},
      {[] { gfx::NITDWI(5, 2, 9); }, 1071, 3, 9},
  };
  for (const Case& c : cases) {
    rec(3).pending_error = c.error;
    ReportCapture cap;
    c.call();
    const auto lines = cap.lines();
    ASSERT_EQ(lines.size(), 7u);
    // Only one line of each expected report is compared, so the fields printed on its other lines
    // can be left at 0.
    EXPECT_EQ(lines[0], report(c.error / 10, 1, 0, 0, 0, 0)[0]);
    EXPECT_EQ(lines[4], report(0, 0, 0, 0, c.argument, 0)[4]);
    EXPECT_EQ(lines[5], report(0, 0, 0, 0, 0, c.value)[5]);
    EXPECT_EQ(gfx::K().slot[0].window, 1);
  }
}

TEST_F(DisplayFile, ClearingAWindowDeletesOnlyItsSegments) {
  tagged(1);
  gfx::SELDWI(2);
  tagged(2);
  tagged(3);
  gfx::SELDWI(1);
  gfx::CLRDWI(2);
  // The first segment of a block starts at word 9, so this shows that segment 1 was neither
  // deleted nor moved.
  EXPECT_EQ(locate(1).pos, 9);
  for (int id : {2, 3}) {
    ReportCapture cap;
    EXPECT_EQ(locate(id).pos, 0);
  }
  rec(3).ins.clear();
  gfx::RDRDWI(2);
  EXPECT_TRUE(line_types().empty());
  gfx::RDRDWI(1);
  EXPECT_EQ(line_types(), std::vector<int>{1});
  EXPECT_EQ(rec(3).ctl.back(), 64 + 7);
}

// The report is expected even though SetUp has opened a device in retain mode.
TEST_F(DisplayFile, BackgroundRedrawHasNoDevice) {
  ReportCapture cap;
  gfx::BACDRW();
  EXPECT_EQ(cap.lines()[0], report(14, 2, 0, 0, 0, 0)[0]);
}

}  // namespace
