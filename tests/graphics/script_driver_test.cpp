/*
 * Drives the scripted input device with raw control requests and checks both the answers and the
 * state it keeps. The fixture's helpers fill the shared driver block, send one request through
 * SNDCTL and leave the answer in that same block. A wait takes an event from the script, and an
 * answer request then reads the record that wait kept, so the order is join, open, wait, read.
 * Settings go the same way and can replace the wait by a sample.
 */
#include "tests/graphics/script_driver.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "graphics/drvcom.h"
#include "graphics/drvins.h"
#include "graphics/gfxdevice.h"
#include "graphics/gfxpicture.h"
#include "services/pemrud.h"
#include "tests/graphics/gfx_fixture.h"

namespace {

using gfxtest::join_script_driver;
using gfxtest::ScriptDriver;

constexpr std::int32_t kLocatorTool = 3;
constexpr std::int32_t kStringTool = 2 * 256 + 11;   // tool 211
constexpr std::int32_t kButtonTool = 2 * 256 + 1;    // tool 201

class ScriptDriverTest : public gfxtest::GfxTest {
 protected:
  // The script driver is installed before NITDEV, so that opening device 72 already meets it and
  // not the stub.
  ScriptDriver& open(const char* script) {
    ScriptDriver& s = join_script_driver(script);
    gfx::NITDEV(gfxtest::kScriptDevice);
    return s;
  }
  void TearDown() override {
    gfxtest::leave_script_driver();
    GfxTest::TearDown();
  }
  // A wait on TOOL as the library sends it; the driver's answer in DRVCP(3).
  static int wait(std::int32_t tool) {
    gfx::DriverBlock& d = gfx::DRVCOM();
    d.iw(1) = tool;
    d.CP(1) = 1;
    d.CP(2) = 1;
    // CP(3) carries the answer back; clearing it keeps the result of an earlier wait from passing
    // for this one.
    d.CP(3) = 0;
    d.CP(4) = 0;
    d.CP(5) = std::bit_cast<std::int32_t>(-1.0f);
    gfx::SNDCTL(5, gfx::ctl::letter(gfx::ctl::kAwaitInput));
    return d.CP(3);
  }
  // The answer request for TOOL with N answer words.
  static gfx::DriverBlock& read(std::int32_t tool, int n) {
    // The returned reference is the shared block itself, so the next request overwrites these
    // answers; check them first.
    gfx::DriverBlock& d = gfx::DRVCOM();
    d.CP(1) = tool;
    d.CP(2) = n;
    gfx::SNDCTL(2, gfx::ctl::letter(gfx::ctl::kReadInput));
    return d;
  }
  static void set(std::int32_t tool, std::vector<std::int32_t> words, std::vector<float> reals) {
    gfx::DriverBlock& d = gfx::DRVCOM();
    d.CP(1) = tool;
    d.CP(2) = static_cast<int>(words.size());
    // The integer and real counts travel apart, in CP(2) and CP(4); either may be 0, as in the
    // setting {-2} without reals.
    d.CP(4) = static_cast<int>(reals.size());
    for (std::size_t k = 0; k < words.size(); ++k) d.iw(static_cast<int>(k) + 1) = words[k];
    for (std::size_t k = 0; k < reals.size(); ++k) d.set_rw(static_cast<int>(k) + 1, reals[k]);
    gfx::SNDCTL(4, gfx::ctl::letter(gfx::ctl::kWriteInput));
  }
};

TEST_F(ScriptDriverTest, LocatorWaitAnswersThePressThenItsRecord) {
  ScriptDriver& s = open("press 2 1 0.25 0.75\n");
  ASSERT_EQ(gfx::DEVNUM(gfxtest::kScriptCode), gfxtest::kScriptDevice);
  EXPECT_EQ(wait(kLocatorTool), 1);

  gfx::DriverBlock& d = read(kLocatorTool, 4);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(d.iw(k), -1) << k;   // the library searches the hit
  EXPECT_FLOAT_EQ(d.rw(1), 0.25f);
  EXPECT_FLOAT_EQ(d.rw(2), 0.75f);
  EXPECT_EQ(d.iw(5), 2);
  EXPECT_FLOAT_EQ(d.rw(3), gfxtest::kScriptAperture);

  // A second answer request without a new wait gives the kept record.
  read(kLocatorTool, 4);
  // The words are value, kind, modifiers, detail and window: button 1, kind 1, none, 1 for a
  // press, window 2.
  EXPECT_EQ((std::vector<int>{d.iw(1), d.iw(2), d.iw(3), d.iw(4), d.iw(5)}),
            (std::vector<int>{1, 1, 0, 1, 2}));
  EXPECT_EQ(s.waits, 1);
  EXPECT_TRUE(s.faults.empty());
}

TEST_F(ScriptDriverTest, EachEventAnswersItsRecordAndASpentScriptCloses) {
  ScriptDriver& s = open(
      "release 1 3 0.5 0.5\nmove 1 0.1 0.2\nchar 3 a\nfkey 1 12\nkey 1 pageup\n"
      "resize 4 640 480\nexpose 5\nclose 6\n");
  struct Case { int value, kind, detail, window; };
  // For window events the value repeats the window: "resize 4 640 480" gives value 4, kind 11,
  // detail 0, window 4.
  const Case cases[] = {{3, 1, 0, 1}, {0, 5, 0, 1}, {'a', 2, 0, 3}, {12, 3, 0, 1},
                        {0, 4, 33, 1}, {4, 11, 0, 4}, {5, 12, 0, 5}, {6, 13, 0, 6},
                        {6, 13, 0, 6}, {6, 13, 0, 6}};   // spent: close, every time
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(k++);
    ASSERT_EQ(wait(kStringTool), 1);
    gfx::DriverBlock& d = read(kStringTool, 4);
    EXPECT_EQ((std::vector<int>{d.iw(1), d.iw(2), d.iw(4), d.iw(5)}),
              (std::vector<int>{c.value, c.kind, c.detail, c.window}));
  }
  EXPECT_FLOAT_EQ(gfx::DRVCOM().rw(1), 0.1f);   // the last pointer position stays
  // Eight scripted events and two waits on the spent script make ten.
  EXPECT_EQ(s.waits, 10);

  // The button tool answers the character as one text word.
  join_script_driver("char 1 q\n");
  ASSERT_EQ(wait(kButtonTool), 1);
  EXPECT_EQ(read(kButtonTool, 1).iw(1), svc::CH4INT("q   "));
}

TEST_F(ScriptDriverTest, WaitsAreCountedAndNoEventLeavesTheScriptAlone) {
  ScriptDriver& s = open("press 1 1 0.5 0.5\nanswer ok\n");
  s.no_event = 2;
  EXPECT_EQ(wait(kLocatorTool), -1);
  EXPECT_EQ(wait(kLocatorTool), -1);
  // This wait is counted too, but leaves the press in the script and notes no fault.
  EXPECT_EQ(wait(401), 0);                      // not a tool the screen serves
  EXPECT_EQ(wait(kLocatorTool), 1);             // the press, still first
  EXPECT_EQ(s.kind, 1);
  EXPECT_EQ(wait(kLocatorTool), 0);             // a message-box answer cannot end a wait
  EXPECT_EQ(s.faults.size(), 1u);
  EXPECT_EQ(s.waits, 5);
}

TEST_F(ScriptDriverTest, SettingsAndRequestsAreKept) {
  ScriptDriver& s = open("press 1 1 0.5 0.5\n");
  set(kLocatorTool, {5}, {0.02f, 0.03f});
  set(kLocatorTool, {31, 1, 7}, {0.4f, 0.6f});
  set(kLocatorTool, {-2}, {});
  // A sample answers the start position without a wait.
  gfx::DriverBlock& d = read(kLocatorTool, 2);
  // The window follows the N hit words: with N = 2 it is word 3, with N = 4 word 5.
  EXPECT_EQ((std::vector<int>{d.iw(1), d.iw(2), d.iw(3)}), (std::vector<int>{-1, -1, 7}));
  EXPECT_FLOAT_EQ(d.rw(1), 0.4f);
  EXPECT_FLOAT_EQ(d.rw(3), 0.02f);
  EXPECT_FLOAT_EQ(d.rw(4), 0.03f);
  EXPECT_EQ(s.waits, 0);
  EXPECT_FALSE(s.sample);                       // cleared by the answer request

  set(777, {1}, {});                            // unknown setting: pending error
  EXPECT_EQ(s.pending_error, 411);

  std::vector<int> codes;
  for (const gfxtest::ScriptRequest& r : s.requests) codes.push_back(r.code());
  // Only the last five codes are compared, since opening the device may send requests of its own.
  const std::vector<int> tail(codes.end() - 5, codes.end());
  EXPECT_EQ(tail, (std::vector<int>{9, 9, 9, 8, 9}));
  EXPECT_EQ(s.requests.back().cp[0], 777);
  // Counted from the end: 777 is last, then the read, then {-2}, then {31, 1, 7}.
  EXPECT_EQ(s.requests[s.requests.size() - 4].w[0], 31);
}

}  // namespace
