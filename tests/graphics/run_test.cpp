// Runs of positions: the kernel holds consecutive moves and draws back and hands them to a
// driver that takes runs in one call, the display file records them without a send each and
// replays consecutive positions as one run. What reaches a device and what is stored must be
// the same as when every position goes out alone.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "graphics/gfxbuffer.h"
#include "graphics/gfxcolour.h"
#include "graphics/gfxdevice.h"
#include "graphics/gfxdisplay.h"
#include "graphics/gfxline.h"
#include "graphics/gfxpicture.h"
#include "graphics/gfxsegment.h"
#include "graphics/gfxtext.h"
#include "graphics/gfxtrans.h"
#include "gfx_fixture.h"

using namespace gfxtest;

namespace {

using Words = std::vector<std::int32_t>;

int g_runs = 0;   // calls of function code 5
void counting_recorder(int function_code) {
  if (function_code == gfx::kDrvRun) ++g_runs;
  recorder<3>(function_code);
}

// A picture that interrupts its lines in every way the kernel knows: line-type changes, a
// colour change, markers, moves, clipping at the window (lines leaving and entering it), a
// relative line, the end of a segment and the next one, and more positions than one run holds.
void busy_picture() {
  const float window[4] = {0.1f, 0.9f, 0.1f, 0.9f};
  gfx::WINDW(window);
  gfx::CLICTL(1);
  for (int segment = 1; segment <= 2; ++segment) {
    gfx::BGNPIC(segment);
    gfx::LINE(0.5f, 0.5f, 0);
    for (int i = 0; i < 2000; ++i) {
      const float t = static_cast<float>(i) / 50;
      const float x = 0.5f + 0.55f * std::cos(t), y = 0.5f + 0.55f * std::sin(1.3f * t);
      const int code = i % 97 == 0 ? 0 : 1 + (i / 150) % 4;
      gfx::LINE(x, y, code);
      if (i % 211 == 0) gfx::MARKER(3);
      if (i == 333) gfx::COLOUR(2);
      if (i % 127 == 0) gfx::LINER(0.01f, -0.02f, 1);
    }
    gfx::LINE3(0.2f, 0.3f, 0.4f, 1);
    gfx::ENDPIC();
  }
}

class Runs : public GfxTest {
 protected:
  // The instructions the recorder receives for the busy picture, and the runs it was sent.
  static std::vector<Words> received(bool takes_runs) {
    reset();
    g_runs = 0;
    gfx::set_driver(3, counting_recorder, takes_runs);
    gfx::NITDEV(kRecA);
    busy_picture();
    const gfx::DriverBlock& d = gfx::DRVCOM();
    std::vector<Words> out = rec(3).ins;
    out.push_back(Words(d.w.begin(), d.w.begin() + d.nw));   // DRVCOM after the last send
    gfx::RLSDEV(kRecA);
    return out;
  }
};

TEST_F(Runs, ADriverTakingRunsReceivesWhatSingleSendsGive) {
  const std::vector<Words> single = received(false);
  EXPECT_EQ(g_runs, 0);
  const std::vector<Words> runs = received(true);
  EXPECT_GT(g_runs, 20);   // interrupted often, and longer stretches in pieces of a full run
  ASSERT_EQ(runs.size(), single.size());
  for (std::size_t i = 0; i < single.size(); ++i) EXPECT_EQ(runs[i], single[i]) << "instruction " << i;
}

TEST_F(Runs, APositionRunIsSentBeforeAnyOtherRoutineActs) {
  g_runs = 0;
  gfx::set_driver(3, counting_recorder, true);
  gfx::NITDEV(kRecA);
  gfx::BGNPIC(1);
  gfx::LINE(0.25f, 0.25f, 0);
  gfx::LINE(0.75f, 0.25f, 1);
  gfx::LINE(0.75f, 0.75f, 1);
  const std::size_t held = rec(3).ins.size();
  float x = 0, y = 0, z = 0;
  gfx::DATUSR(x, y, z);   // any routine but the line routines sends the run first
  ASSERT_EQ(rec(3).ins.size(), held + 3);
  EXPECT_EQ(rec(3).ins[held], pos(1, 0.25f, 0.25f));
  EXPECT_EQ(rec(3).ins[held + 2], pos(3, 0.75f, 0.75f));
  EXPECT_EQ(g_runs, 1);
}

// The display file of a class-4 device: recording in a small buffer whose segments move on to
// extension blocks, and the replay into a recorder that takes runs or not.
class StoredRuns : public GfxTest {
 protected:
  struct Outcome {
    std::vector<Words> blocks;   // every block of the library, word by word
    std::vector<Words> replay;   // what the recorder received
  };
  // A class-4 recorder opened and retaining its pictures in a buffer of the given sizes.
  static void open_storing_recorder(bool device_runs, int words, int extension_words, int extensions) {
    reset();
    rec(3).segment_class = 4;
    gfx::set_driver(3, counting_recorder, device_runs);
    gfx::NITDEV(kRecA);
    gfx::RETAIN(1);
    int buffer = 0;
    gfx::ALOBUF(words, extension_words, extensions, buffer);
  }

  // The position instructions the recorder received; the recorder is released.
  static std::vector<Words> released_positions() {
    std::vector<Words> positions;
    for (const Words& w : rec(3).ins)
      if ((w[0] & 15) == 5) positions.push_back(w);
    gfx::RLSDEV(kRecA);
    return positions;
  }

  static Outcome record_and_replay(bool store_runs, bool device_runs) {
    open_storing_recorder(device_runs, 1500, 4000, 8);
    if (!store_runs) {
      gfx::K().hooks.display_run = nullptr;
      gfx::K().hooks.display_position = nullptr;
    }
    busy_picture();
    gfx::REDRAW();
    Outcome o;
    for (const auto& b : gfx::K().blocks) o.blocks.push_back(b);
    o.replay = rec(3).ins;
    gfx::RLSDEV(kRecA);
    return o;
  }
};

TEST_F(StoredRuns, RecordingAndReplayGiveWhatSingleSendsGive) {
  const Outcome single = record_and_replay(false, false);
  ASSERT_GE(single.blocks.size(), 2u);   // a segment went on into an extension block
  for (const auto& [store_runs, device_runs] : {std::pair{true, false}, {false, true}, {true, true}}) {
    const Outcome o = record_and_replay(store_runs, device_runs);
    EXPECT_EQ(o.blocks, single.blocks) << store_runs << device_runs;
    ASSERT_EQ(o.replay.size(), single.replay.size()) << store_runs << device_runs;
    for (std::size_t i = 0; i < single.replay.size(); ++i)
      EXPECT_EQ(o.replay[i], single.replay[i]) << store_runs << device_runs << " instruction " << i;
  }
}

// Consecutive short positions are read straight from the block's words, two records to three
// words where a word starts; a position after another record is read value by value. A stretch
// of positions (some in the long form, at either half of a word) replays exactly as the same
// stretch stored with a one-value record after every position.
TEST_F(StoredRuns, ConsecutivePositionsReplayAsPositionsReadOneByOne) {
  struct Case {
    int n;
    std::vector<int> long_at;   // positions outside the short form's range
    bool trailer;               // another record follows the stretch
  };
  const Case cases[] = {{1, {}, false}, {2, {}, false}, {3, {}, true},  {4, {}, true},
                        {255, {}, false}, {256, {}, true}, {257, {}, false}, {600, {7, 12}, true},
                        {41, {0, 1, 40}, false}};
  for (const Case& c : cases) {
    auto replayed = [&](bool apart) {
      open_storing_recorder(true, 20000, 0, 0);
      gfx::BGNPIC(1);
      for (int i = 0; i < c.n; ++i) {
        const bool outside = std::find(c.long_at.begin(), c.long_at.end(), i) != c.long_at.end();
        const float t = static_cast<float>(i) / static_cast<float>(c.n);
        const float p[3] = {outside ? -0.25f : t, 0.5f + 0.4f * std::sin(37.0f * t), 0};
        gfx::SNDPAR(5, i == 0 ? 1 : 3, std::span<const float>(p));
        if (apart) gfx::SNDATR(8, 1, 2);
      }
      if (c.trailer) gfx::SNDATR(8, 1, 3);
      gfx::ENDPIC();   // drawn from the store
      return released_positions();
    };
    const std::vector<Words> together = replayed(false);
    EXPECT_EQ(together.size(), static_cast<std::size_t>(c.n)) << c.n;
    EXPECT_EQ(together, replayed(true)) << c.n;
  }
}

// The same in a displaced segment: the short positions read four at a time where the
// displacement keeps the sums in 32 bits, and one by one past that, replay the displacement
// as the positions read value by value do.
TEST_F(StoredRuns, DisplacedPositionsReplayAsPositionsReadOneByOne) {
  constexpr std::int32_t kFar = 1 << 30;
  const std::pair<std::int32_t, std::int32_t> displacements[] = {
      {0, 0}, {-3000, 12345}, {kFar - 1, -kFar + 1}, {kFar, 7}, {-5, -kFar}, {2147483647, -2147483647 - 1}};
  for (const auto& displacement : displacements) {
    const std::int32_t dx = displacement.first, dy = displacement.second;
    auto replayed = [&](bool apart) {
      open_storing_recorder(true, 20000, 0, 0);
      gfx::BGNPIC(1);
      for (int i = 0; i < 301; ++i) {
        const float t = static_cast<float>(i) / 301;
        const float p[3] = {t, 0.5f + 0.45f * std::sin(23.0f * t), 0};
        // A move every 50 points: stretches of mixed sub-codes.
        gfx::SNDPAR(5, i % 50 == 0 ? 1 : 3, std::span<const float>(p));
        if (apart) gfx::SNDATR(8, 1, 2);
      }
      gfx::ENDPIC();
      int id = 1, block = 0, pos = 0;
      gfx::SEGLOC(id, block, pos);
      gfx::block_words(block)[static_cast<std::size_t>(pos + 3)] = dx;
      gfx::block_words(block)[static_cast<std::size_t>(pos + 4)] = dy;
      rec(3).ins.clear();
      gfx::REDRAW();
      return released_positions();
    };
    const std::vector<Words> together = replayed(false);
    EXPECT_EQ(together.size(), 301u) << dx << " " << dy;
    EXPECT_EQ(together, replayed(true)) << dx << " " << dy;
  }
}

// A stored polyline whose points take the line routines' short way into the display file where
// it applies, and the other ways around it: moves, line-type changes, LINE3, points outside the
// short form's range (either side, at its edge, NaN, too big to truncate), a transformation, a
// clipped stretch, a marker, a text and a colour change between the points, write-behind restarts and
// segments going on into extension blocks. RECORD_STEP is called after every line routine.
template <typename Step>
void stored_polyline(Step record_step) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The largest X the recording scales (S * X + O) below TARGET.
  auto below = [](float target, float s, float o) {
    float x = (target - o) / s;
    while (s * x + o < target) x = std::nextafter(x, 1e30f);
    while (s * x + o >= target) x = std::nextafter(x, -1e30f);
    return x;
  };
  for (int segment = 1; segment <= 2; ++segment) {
    gfx::BGNPIC(segment);
    const gfx::DisplayState& scale = gfx::DS();
    const float last_short = below(32768, scale.sx, scale.ox);
    const float first_long = std::nextafter(last_short, 1e30f);
    const float first_below = below(0, scale.sy, scale.oy);
    gfx::LINE(0.5f, 0.5f, 0);
    record_step();
    for (int i = 0; i < 3000; ++i) {
      const float t = static_cast<float>(i) / 40;
      float x = 0.5f + 0.45f * std::cos(t), y = 0.5f + 0.45f * std::sin(1.7f * t);
      if (i % 101 == 17) x = -0.25f;                            // the long form, below
      if (i % 103 == 5) y = 4.5f;                               // the long form, above
      if (i % 89 == 3) y = first_below;                         // just below the first unit
      if (i % 97 == 9) x = last_short;                          // the last short unit
      if (i % 97 == 10) x = first_long, y = 0;                  // the first long one
      if (i == 1234) y = nan;
      if (i == 2345) x = 3e9f;
      const int code = i % 211 == 0 ? 0 : i >= 700 && i < 900 ? 2 : 1;
      if (i % 50 == 0) {
        gfx::LINE3(x, y, 0.25f, code);
      } else {
        gfx::LINE(x, y, code);
      }
      record_step();
      if (i == 400) gfx::MARKER(3);
      if (i == 500) gfx::CHARC("AB");   // software text: strokes of its own, the pen moved on
      if (i == 600) gfx::COLOUR(2);
      if (i == 1300) {
        gfx::Matrix m{};
        gfx::IDNMAT(m);
        m[0] = 0.5f, m[5] = 0.75f, m[12] = 0.1f, m[13] = 0.2f;
        gfx::COMP(m);
      }
      if (i == 1500) gfx::IDEN();
      if (i == 1800) gfx::CLICTL(1);   // the points beyond the window's side are cut
      if (i == 2100) gfx::CLICTL(0);
    }
    gfx::ENDPIC();
  }
}

int position_through_hook(std::int32_t word, float x, float y) { return gfx::DFLPOS(word, x, y); }

// The line routines' short way against the ways around it: the same points through the kernel's
// send to the display file's position routine (a hook that calls it: the short way does not
// apply), and as single sends through the display file's entry (no hooks) give the same stored
// words and the same replay; against the send, the same state after every line routine: the
// error context, the pen and its points, DRVCOM and the recording.
TEST_F(StoredRuns, TheLineRoutinesShortWayStoresWhatTheSendStores) {
  enum class Way { short_way, send, single };
  auto draw = [](Way way, std::vector<Words>& steps, int& short_ready) {
    open_storing_recorder(true, 1500, 7000, 8);
    if (way == Way::send) gfx::K().hooks.display_position = position_through_hook;
    if (way == Way::single) {
      gfx::K().hooks.display_run = nullptr;
      gfx::K().hooks.display_position = nullptr;
    }
    short_ready = 0;
    stored_polyline([&] {
      const gfx::Kernel& k = gfx::K();
      const gfx::DriverBlock& d = gfx::DRVCOM();
      const gfx::DisplayState& s = gfx::DS();
      short_ready += k.line_ready;
      auto bits = [](float v) { return std::bit_cast<std::int32_t>(v); };
      steps.push_back({k.err.message, k.err.routine, k.err.argument, k.err.call, bits(k.cur[0]),
                       bits(k.cur[1]), bits(k.cur[2]), bits(k.cur_win[0]), bits(k.cur_win[1]),
                       bits(k.cur_win[2]), bits(k.cur_win[3]), bits(k.in[0]), bits(k.in[1]),
                       bits(k.in[2]), bits(k.in[3]), k.kind, k.line_code, k.pen_up, k.last_ltype,
                       k.run.count, d.sta, d.nw, d.w[0], d.w[1], d.w[2], d.w[3], s.wb_count,
                       s.wb_pos, s.last_written, s.last_usable, s.half ? 1 : 0,
                       s.hit_search ? 1 : 0, s.rest_count, s.swallow ? 1 : 0});
    });
    gfx::REDRAW();
    StoredRuns::Outcome o;
    for (const auto& b : gfx::K().blocks) o.blocks.push_back(b);
    o.replay = rec(3).ins;
    gfx::RLSDEV(kRecA);
    return o;
  };
  std::vector<Words> short_steps, send_steps, single_steps;
  int ready = 0, unused = 0;
  const Outcome single = draw(Way::single, single_steps, unused);
  const Outcome send = draw(Way::send, send_steps, unused);
  const Outcome fast = draw(Way::short_way, short_steps, ready);
  ASSERT_GE(single.blocks.size(), 3u);   // the segments went on into extension blocks
  EXPECT_GT(ready, 4000);                // most points took the short way
  EXPECT_EQ(send.blocks, single.blocks);
  EXPECT_EQ(fast.blocks, single.blocks);
  EXPECT_EQ(send.replay, single.replay);
  EXPECT_EQ(fast.replay, single.replay);
  ASSERT_EQ(short_steps.size(), send_steps.size());
  for (std::size_t i = 0; i < send_steps.size(); ++i)
    ASSERT_EQ(short_steps[i], send_steps[i]) << "after line routine " << i;
}

}  // namespace
