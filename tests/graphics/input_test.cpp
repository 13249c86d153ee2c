// Graphic input through the scripted input device: tool codes, samples, requests, waits, the
// window taking input and the hit polygon's batches.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "graphics/drvcom.h"
#include "graphics/drvins.h"
#include "graphics/drvops.h"
#include "graphics/gfxdevice.h"
#include "graphics/gfxhit.h"
#include "graphics/gfxinput.h"
#include "tests/graphics/gfx_fixture.h"
#include "tests/graphics/script_driver.h"

namespace {

using gfxtest::ScriptDriver;
using gfxtest::ScriptRequest;

// Runs input calls against a scripted driver and checks both the values returned and the requests
// that reached the driver. A script line supplies the event, a wait consumes it, and later samples
// read the state it left, so a request usually comes before the samples in a test. The driver
// records each request with its control word and parameters; in the low seven bits, letter 8 reads
// tool values back and letter 9 writes them. Calls that must end the run are made in death tests,
// in a child process.
constexpr int kLetter8 = 64 + 8, kLetter9 = 64 + 9;

class Input : public gfxtest::GfxTest {
 protected:
  // The requests of opening the device are dropped, so front() in a test is the first request of
  // the call under test. The script driver has to be joined before NITDEV opens the device.
  ScriptDriver& open(const char* script) {
    ScriptDriver& s = gfxtest::join_script_driver(script);
    gfx::NITDEV(gfxtest::kScriptDevice);
    s.requests.clear();
    return s;
  }
  void TearDown() override {
    gfxtest::leave_script_driver();
    GfxTest::TearDown();
  }
  // The requests of control code LETTER for driver tool code CODE.
  static std::vector<ScriptRequest> requests(int letter, int code) {
    std::vector<ScriptRequest> out;
    // The mask drops the higher bits of the control word, which can carry more than the letter, as
    // in 5 * 256 + kLetter9.
    for (const ScriptRequest& r : gfxtest::script_driver().requests)
      if ((r.ctl & 127) == letter && r.cp[0] == code) out.push_back(r);
    return out;
  }
};
using InputDeathTest = Input;

TEST(ToolCodes, BothWays) {
  struct Case {
    int tool, code;
  };
  // The hundreds move up to bit 8 and the last two digits stay: 211 becomes 2 * 256 + 11 = 523. A
  // device number, as in 1024 + 211, is not part of the code, so the way back yields 211 alone.
  for (const Case c : {Case{211, 523}, Case{401, 1025}, Case{3, 3}, Case{802, 2050},
                       Case{299, 611}, Case{1024 + 211, 523}}) {
    EXPECT_EQ(gfx::tool_code(c.tool), c.code) << c.tool;
    EXPECT_EQ(gfx::tool_of_code(c.code), c.tool % 1024) << c.code;
  }
}

TEST_F(Input, RequestThenSampleOfALocator) {
  ScriptDriver& s = open("press 2 1 0.25 0.75\n");
  float x = -1, y = -1;
  gfx::REQLOC(211, x, y);
  EXPECT_FLOAT_EQ(x, 0.25f);
  EXPECT_FLOAT_EQ(y, 0.75f);
  EXPECT_EQ(s.waits, 1);
  // The wait names the tool by its driver code; the answer is read back for that same tool.
  ASSERT_FALSE(s.requests.empty());
  EXPECT_EQ(s.requests.front().code(), gfx::ctl::kAwaitInput);
  EXPECT_EQ(s.requests.front().w[0], 523);
  EXPECT_EQ(s.requests.front().cp[1], 1);
  EXPECT_EQ(requests(kLetter8, 523).size(), 1u);
  int window = 0;
  gfx::READWI(window);
  EXPECT_EQ(window, 2);

  s.requests.clear();
  x = y = 0;
  // A sample writes kSampleNow to the tool and then reads its two reals. It does not wait, so the
  // wait count at the end is still the 1 of the request.
  gfx::SMPLOC(211, x, y);
  const auto writes = requests(kLetter9, 523);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].w[0], gfx::kSampleNow);
  EXPECT_EQ(writes[0].cp[1], 1);   // one integer
  const auto reads = requests(kLetter8, 523);
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0].cp[1], 0);    // no integers, two reals
  EXPECT_EQ(reads[0].cp[3], 2);
  EXPECT_FLOAT_EQ(x, 0.25f);
  EXPECT_FLOAT_EQ(y, 0.75f);
  // Every transfer ends with the status request.
  EXPECT_EQ(s.requests.back().ctl, 64 + 3);
  EXPECT_EQ(s.waits, 1);
}

TEST_F(Input, ButtonSampleAndTheWindowTakingInput) {
  ScriptDriver& s = open("press 1 1 0.5 0.5\n");
  float x = 0, y = 0;
  gfx::REQLOC(211, x, y);
  int answer = 0, state = -1;
  gfx::SMPBUT(401, answer, state);
  EXPECT_EQ(answer, 401);
  EXPECT_EQ(state, 1);
  gfx::SMPBUT(402, answer, state);
  EXPECT_EQ(answer, 402);
  EXPECT_EQ(state, 0);
  // Button 402 has a code of its own, 4 * 256 + 2 = 1026, so just one write is found under 1025.
  ASSERT_EQ(requests(kLetter9, 1025).size(), 1u);

  s.requests.clear();
  // The window call is a write to tool 802, code 8 * 256 + 2 = 2050, with two integers and no
  // reals.
  gfx::INPDWI(1, 2);
  const auto writes = requests(kLetter9, 2050);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].w[0], 1);
  EXPECT_EQ(writes[0].w[1], 2);
  EXPECT_EQ(writes[0].cp[3], 0);
}

TEST_F(Input, WaitsAnswerThePositionOfTheToolThatFired) {
  ScriptDriver& s = open("code 3 65\n");
  // The -1 in third place ends the list, so tool 3 after it must not reach the driver. The answer
  // is a position in this list, counted from 1.
  const std::int32_t tools[] = {211, 401, -1, 3};
  std::array<std::int32_t, 4> words{};
  std::array<float, 4> reals{};
  EXPECT_EQ(gfx::INWAIT(-1.0f, tools, words, 4, reals, 4), 1);
  ASSERT_FALSE(s.requests.empty());
  const ScriptRequest& wait = s.requests.front();
  EXPECT_EQ(wait.cp[1], 2);   // the list ends at -1
  EXPECT_EQ(wait.w[0], 523);
  EXPECT_EQ(wait.w[1], 1025);
  EXPECT_EQ(std::bit_cast<float>(wait.cp[4]), -1.0f);
  // The driver answered position 1, code 523: the parameters are read from tool 211.
  ASSERT_EQ(requests(kLetter8, 523).size(), 1u);
  EXPECT_EQ(words[0], 65);
  EXPECT_EQ(words[1], 2);   // a character
  int window = 0;
  gfx::READWI(window);
  EXPECT_EQ(window, 3);
}

TEST_F(Input, TwentyToolsWithoutAnEndAreReportedAndWaitedOn) {
  ScriptDriver& s = open("press 1 1 0.5 0.5\n");
  // With no -1 the length of the array is the only limit. The error has severity 1, so after the
  // report the call goes on and hands all 20 tools to the driver.
  std::vector<std::int32_t> tools(20, 211);
  float reals[2] = {0, 0};
  gfxtest::ReportCapture capture;
  EXPECT_EQ(gfx::INWAIT(-1.0f, tools, {}, 0, reals, 2), 1);
  EXPECT_EQ(capture.lines(), gfxtest::report(42, 1, gfx::K().err.call, 80, 2, 20));
  EXPECT_EQ(s.requests.front().cp[1], 20);
  EXPECT_FLOAT_EQ(reals[0], 0.5f);
}

// A wait the driver answers with "nothing happened" answers 0, leaves the caller's arrays as
// they were, and every further call waits again.
TEST_F(Input, NoEventAnswersZeroAndLeavesTheArrays) {
  ScriptDriver& s = open("press 1 1 0.5 0.5\n");
  // The first two waits answer that nothing happened and the third delivers the press. The 7s and
  // 9s mark the arrays, so a stray write would show.
  s.no_event = 2;
  const std::int32_t tools[] = {211, -1};
  std::array<std::int32_t, 4> words{7, 7, 7, 7};
  std::array<float, 2> reals{9, 9};
  for (int call = 1; call <= 2; ++call) {
    EXPECT_EQ(gfx::INWAIT(-1.0f, tools, words, 4, reals, 2), 0);
    EXPECT_EQ(s.waits, call);
  }
  EXPECT_EQ(words, (std::array<std::int32_t, 4>{7, 7, 7, 7}));
  EXPECT_EQ(reals, (std::array<float, 2>{9, 9}));
  EXPECT_TRUE(requests(kLetter8, 523).empty());
  EXPECT_EQ(gfx::INWAIT(-1.0f, tools, words, 4, reals, 2), 1);
  EXPECT_EQ(s.waits, 3);
}

// A tool may name the device that serves it (bits 10-15): that device takes the transfer and
// the current device is current again afterwards; in a wait list only the first tool may.
TEST_F(Input, ToolsNamingTheirDevice) {
  ScriptDriver& s = open("press 1 1 0.5 0.5\n");
  gfx::NITDEV(gfxtest::kRecA);
  gfx::SELDEV(gfxtest::kScriptDevice);
  // Device kRecA is served by driver code 3, hence rec(3). What it received while being opened is
  // cleared, so that the list below holds the sample alone: write, status, read, status.
  gfxtest::rec(3).ctl.clear();
  float x = 0, y = 0;
  gfx::SMPLOC(gfxtest::kRecA * 1024 + 211, x, y);
  EXPECT_EQ(gfx::K().cur_number, gfxtest::kScriptDevice);
  const std::vector<int> sent{5 * 256 + kLetter9, 64 + 3, 5 * 256 + kLetter8, 64 + 3};
  EXPECT_EQ(gfxtest::rec(3).ctl, sent);
  EXPECT_TRUE(requests(kLetter9, 523).empty());

  // The second tool names a device, which gives a report of severity 2 with the full number 2 *
  // 1024 + 401 = 2449. The wait still takes place on the script device.
  const std::int32_t tools[] = {211, gfxtest::kRecA * 1024 + 401, -1};
  gfxtest::ReportCapture capture;
  EXPECT_EQ(gfx::INWAIT(-1.0f, tools, {}, 0, {}, 0), 1);
  EXPECT_EQ(capture.lines(),
            gfxtest::report(41, 2, gfx::K().err.call, 80, 2, gfxtest::kRecA * 1024 + 401));
  EXPECT_EQ(s.waits, 1);
  EXPECT_EQ(s.requests.back().code(), gfx::ctl::kStatus);
  EXPECT_EQ(gfx::K().cur_number, gfxtest::kScriptDevice);
}

TEST_F(Input, HitPolygonGoesInBatchesOf58) {
  ScriptDriver& s = open("");
  std::vector<float> xs(130), ys(130);
  // Falling x values put the maximum in the first point and the minimum in the last, so losing
  // either end of the polygon changes the extent.
  for (int i = 0; i < 130; ++i) {
    xs[static_cast<std::size_t>(i)] = 0.1f - 0.001f * static_cast<float>(i);   // the first is the largest
    ys[static_cast<std::size_t>(i)] = 0.001f * static_cast<float>(i % 7);
  }
  gfx::HITPOL(xs, ys, 130);
  const auto batches = requests(kLetter9, gfx::kHitTool);
  ASSERT_EQ(batches.size(), 3u);
  // 58 + 58 + 14 = 130 points. A negative count says that more points follow and the positive one
  // closes the polygon. Four leading words and 2 * 58 coordinates make 120 words, so the last y of
  // a full batch is at index 119.
  const int first[] = {1, 59, 117}, count[] = {-58, -58, 14};
  for (int b = 0; b < 3; ++b) {
    EXPECT_EQ(batches[static_cast<std::size_t>(b)].w[0], gfx::kPolygonFollows);
    EXPECT_EQ(batches[static_cast<std::size_t>(b)].w[2], first[b]);
    EXPECT_EQ(batches[static_cast<std::size_t>(b)].w[3], count[b]);
    // The batch's first pair, as reals from word 5.
    EXPECT_EQ(std::bit_cast<float>(batches[static_cast<std::size_t>(b)].w[4]),
              xs[static_cast<std::size_t>(first[b] - 1)]);
  }
  // The last point of a full batch lies in the real words.
  EXPECT_EQ(std::bit_cast<float>(batches[0].w[119]), ys[57]);
  const gfx::HitState& h = gfx::HS();
  EXPECT_EQ(h.count, 131);
  EXPECT_EQ(h.xmax, 819);   // trunc(8192 * 0.1): the first point
  // Point 130 has x = 0.1 - 0.129 = -0.029, about -237.6 units, which the cast cuts towards zero
  // to -237.
  EXPECT_EQ(h.xmin, static_cast<std::int64_t>(8192 * (0.1f - 0.129f)));
  EXPECT_EQ(h.px[131], h.px[1]);
  EXPECT_EQ(s.faults, std::vector<std::string>{});
}

TEST_F(InputDeathTest, FatalInputErrorsEndTheRun) {
  struct Case {
    const char* what;
    void (*call)();
    const char* report;
  };
  // Each pattern follows the order of the report lines: after SEVERITY, two skipped lines are CALL
  // NO. and ROUTINE NO., which leads to ARGUMENT NO. and then VALUE.
  static const Case cases[] = {
      {"locator tool outside its class",
       [] {
         float x = 0, y = 0;
         gfx::SMPLOC(199, x, y);
       },
       "QELD ERROR +11\n.*SEVERITY +3\n(.*\n){2}.*ARGUMENT NO\\. +1\n.*VALUE +199\n"},
      {"list starting with its end",
       [] {
         const std::int32_t tools[] = {-1, 211};
         (void)gfx::INWAIT(-1.0f, tools, {}, 0, {}, 0);
       },
       "QELD ERROR +40\n.*SEVERITY +3\n"},
      {"no tool active in the driver",
       [] {
         const std::int32_t tools[] = {405, -1};
         (void)gfx::INWAIT(-1.0f, tools, {}, 0, {}, 0);
       },
       "QELD ERROR +40\n.*SEVERITY +3\n"},
      {"hit tool other than 3",
       [] {
         std::array<std::int32_t, 10> w{};
         int count = 0;
         gfx::SMPHIT(4, 1, w, count);
       },
       "QELD ERROR +11\n.*SEVERITY +3\n"},
      {"wanted words outside 1-10",
       [] {
         // One element more than the limit of 10, so the array has room and only the wanted count
         // is out of range; the 81 words below serve the same end.
         std::array<std::int32_t, 11> w{};
         int count = 0;
         gfx::NXTHIT(11, w, count);
       },
       "QELD ERROR +11\n.*SEVERITY +3\n(.*\n){2}.*ARGUMENT NO\\. +1\n"},
      {"integer count above 80",
       [] {
         std::array<std::int32_t, 81> w{};
         gfx::REATOL(211, w, 81, {}, 0);
       },
       "QELD ERROR +11\n.*SEVERITY +3\n(.*\n){2}.*ARGUMENT NO\\. +3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(
        {
          gfxtest::reports_to_stderr();
          open("press 1 1 0.5 0.5\n");
          c.call();
        },
        ::testing::ExitedWithCode(1), c.report);
  }
}

// A driver that answers a wait with a fault code, or with a position beyond the list.
int fault_answer = 0;
// Answers just the open and the wait. The operations are lambdas without captures, so the answer
// reaches them through fault_answer, which must be set before the wait.
void faulty_driver(int function_code) {
  static const gfx::DriverOps ops{
      .open = [](const gfx::OpenRequest&) { return gfx::OpenAnswer{.segment_class = 4}; },
      .await_input = [](gfx::DriverBlock& d) { d.CP(3) = fault_answer; },
  };
  gfx::run_driver(ops, function_code);
}
// Runs in the child process of the death test, so the replaced driver and the redirected reports
// do not outlast it. The driver must be set before NITDEV opens the device.
void wait_on_faulty_driver(int answer) {
  gfxtest::reports_to_stderr();
  fault_answer = answer;
  gfx::set_driver(gfxtest::kScriptCode, faulty_driver);
  gfx::NITDEV(gfxtest::kScriptDevice);
  const std::int32_t tools[] = {211, -1};
  (void)gfx::INWAIT(-1.0f, tools, {}, 0, {}, 0);
}

TEST_F(InputDeathTest, DriverFaultInAWaitEndsTheRun) {
  // The list has one tool, so position 2 is already beyond it; -3 is a fault code. Both must
  // appear unchanged as VALUE.
  for (const int answer : {-3, 2}) {
    SCOPED_TRACE(answer);
    const std::string report =
        "QELD ERROR +19\n.*SEVERITY +3\n(.*\n){3}.*VALUE +" + std::to_string(answer) + "\n";
    EXPECT_EXIT(wait_on_faulty_driver(answer), ::testing::ExitedWithCode(1), report);
  }
}

}  // namespace
