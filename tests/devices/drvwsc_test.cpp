// The screen driver's interpreter, driven through DRVCOM with a recording window side: polyline
// pieces, pen changes, markers, window commands and their pending errors, national characters,
// large polygons, the inquiry and scripted-free waits.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <map>
#include <utility>
#include <array>
#include <string>
#include <vector>

#include "devices/screen/drvwsc.h"
#include "graphics/drvcom.h"
#include "graphics/drvins.h"
#include "graphics/drvops.h"
#include "graphics/gfxinput.h"
#include "graphics/gfxkernel.h"
#include "tests/support/test_support.h"

namespace {

using dev::wsc::Pen;

constexpr int kForeignHandle = 777;

struct Line {
  std::vector<int> x, y;
  Pen pen;
};
struct Recorder {
  std::vector<Line> lines;
  std::vector<Line> polygons;
  std::vector<std::string> texts;
  std::vector<std::string> ops;   // window operations as "op w a"
  std::vector<int> created;
  std::vector<std::array<int, 3>> made;   // window, mode, parent
  std::vector<std::string> titles;
  std::vector<std::array<int, 3>> moves;  // window, x, y from the top of the parent area
  int width = 800, height = 600;  // client size of the windows not resized
  std::map<int, std::pair<int, int>> resized;
  std::vector<std::vector<int>> options;  // code, then the values
};
Recorder& rec() {
  static Recorder r;
  return r;
}

const dev::wsc::WindowSide kRecorder{
    .set_handles = [](std::int64_t, std::int64_t) {},
    .open_display = [](int, int) { return dev::wsc::DisplayInfo{1024, 768, 260, 255, 235, 0}; },
    .create_window =
        [](int w, int mode, int parent, const dev::wsc::CreateWords&, std::string_view title) {
          rec().created.push_back(w);
          rec().made.push_back({w, mode, parent});
          rec().titles.emplace_back(title);
        },
    .select_window = [](int) {},
    .window_op =
        [](int op, int w, int a, int b) {
          rec().ops.push_back(std::to_string(op) + " " + std::to_string(w) + " " +
                              std::to_string(a));
          if (op == 7) rec().moves.push_back({w, a, b});
          if (op == 8) rec().resized[w] = {a, b};
        },
    .ask_size =
        [](int w, bool, int& wm1, int& hm1) {
          const auto r = rec().resized.find(w);
          wm1 = (r != rec().resized.end() ? r->second.first : rec().width) - 1;
          hm1 = (r != rec().resized.end() ? r->second.second : rec().height) - 1;
        },
    .foreign_size =
        [](std::int64_t handle, int& wm1, int& hm1) {
          // Handle 777 is another program's window of 400 x 300.
          wm1 = handle == kForeignHandle ? 399 : 0;
          hm1 = handle == kForeignHandle ? 299 : 0;
          return handle == kForeignHandle;
        },
    .default_font = [] {},
    .delete_font = [] {},
    .clear_window = [](int) {},
    .forced_colour = [](int, int) {},
    .polyline =
        [](std::span<const int> x, std::span<const int> y, Pen pen) {
          rec().lines.push_back({{x.begin(), x.end()}, {y.begin(), y.end()}, pen});
        },
    .polygon =
        [](std::span<const int> x, std::span<const int> y, int colour, int mode) {
          rec().polygons.push_back({{x.begin(), x.end()}, {y.begin(), y.end()}, {colour, mode, 0}});
        },
    .pixel_row = [](int, int, std::span<const int>) {},
    .colour_entries = [](int, std::span<const int>) {},
    .text =
        [](std::string_view chars, const dev::wsc::TextRecord&, int, bool draw) {
          if (draw) rec().texts.emplace_back(chars);
          return static_cast<int>(chars.size()) * 8;
        },
    .arc = [](int, int, int, int, int, Pen) {},
    .cursor = [](int, int) {},
    .beep = [] {},
    .option =
        [](int code, std::span<const int> values) {
          rec().options.push_back({code});
          rec().options.back().insert(rec().options.back().end(), values.begin(), values.end());
          return code == 911 || code == 912 ? 0 : 411;
        },
    .input_loop = [](const dev::wsc::InputRequest&) { return dev::wsc::InputAnswer{}; },
    .event_poll = [](int, int& x, int& y, int& w, int& down) { x = y = w = down = 0; },
    .update = [] {},
};

class ScreenDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    mxtest::reset_all_modules();
    rec() = Recorder{};
    dev::set_window_side(&kRecorder);
    gfx::DriverBlock& d = gfx::DRVCOM();
    d.CP(1) = 0;
    d.CP(3) = (72 << 8) | 2;
    control(gfx::ctl::kOpen);
    rec().created.clear();
  }
  void TearDown() override { dev::set_window_side(nullptr); }

  static void control(int code) {
    gfx::DRVCOM().ctl = gfx::ctl::letter(code);
    dev::DRVWSC(gfx::kDrvControl);
  }
  static void instruction(std::initializer_list<std::int32_t> words) {
    gfx::DriverBlock& d = gfx::DRVCOM();
    int i = 1;
    for (std::int32_t w : words) d.iw(i++) = w;
    d.nw = static_cast<int>(words.size());
    dev::DRVWSC(gfx::kDrvDraw);
  }
  static std::int32_t bits(float v) { return std::bit_cast<std::int32_t>(v); }
  static void point(int sub, float x, float y) {
    instruction({gfx::instruction_word(gfx::ins::kPosition, sub, 0), bits(x), bits(y), bits(0)});
  }
  static void attribute(int sub, int value) {
    instruction({gfx::instruction_word(gfx::ins::kAttribute, sub, value)});
  }
  static void window_command(int op, int w, std::initializer_list<std::int32_t> params = {}) {
    gfx::DriverBlock& d = gfx::DRVCOM();
    d.iw(1) = gfx::instruction_word(gfx::ins::kDeviceWindow, op, w);
    int i = 2;
    for (std::int32_t p : params) d.iw(i++) = p;
    d.nw = i - 1;
    dev::DRVWSC(gfx::kDrvDraw);
  }
  static int status() {
    gfx::DRVCOM().CP(1) = -5;
    control(gfx::ctl::kStatus);
    return gfx::DRVCOM().CP(1);
  }
};

TEST_F(ScreenDriver, LongPolylineArrivesInPiecesOf200EachStartingWhereTheLastEnded) {
  point(gfx::pos::kMove, 0.0f, 0.0f);
  for (int i = 1; i < 450; ++i) point(gfx::pos::kDraw, i / 500.0f, (i % 7) / 10.0f);
  control(gfx::ctl::kUpdate);
  const auto& l = rec().lines;
  ASSERT_EQ(l.size(), 3U);
  EXPECT_EQ(l[0].x.size(), 200U);
  EXPECT_EQ(l[1].x.size(), 200U);
  EXPECT_EQ(l[2].x.size(), 52U);
  for (int k = 1; k < 3; ++k) {
    EXPECT_EQ(l[k].x.front(), l[k - 1].x.back());
    EXPECT_EQ(l[k].y.front(), l[k - 1].y.back());
  }
  // The transformation of the unit square onto the window's smaller side (599), truncated.
  EXPECT_EQ(l[0].x[0], 0);
  EXPECT_EQ(l[2].x.back(), static_cast<int>(599 * (449 / 500.0f) + 0.5f));
}

TEST_F(ScreenDriver, ColourChangeEndsTheBufferedPolyline) {
  point(gfx::pos::kMove, 0.1f, 0.1f);
  point(gfx::pos::kDraw, 0.2f, 0.1f);
  point(gfx::pos::kDraw, 0.2f, 0.2f);
  instruction({gfx::instruction_word(gfx::ins::kColour, gfx::col::kIndex, 0), 2});
  point(gfx::pos::kDraw, 0.3f, 0.3f);
  control(gfx::ctl::kUpdate);
  const auto& l = rec().lines;
  ASSERT_EQ(l.size(), 2U);
  EXPECT_EQ(l[0].x.size(), 3U);
  EXPECT_EQ(l[0].pen.colour, 1);
  ASSERT_EQ(l[1].x.size(), 2U);
  EXPECT_EQ(l[1].pen.colour, 2);
  EXPECT_EQ(l[1].x[0], l[0].x.back());
  EXPECT_EQ(l[1].y[0], l[0].y.back());
  // A colour index beyond the table gives 1.
  instruction({gfx::instruction_word(gfx::ins::kColour, gfx::col::kIndex, 0), 999});
  point(gfx::pos::kDraw, 0.4f, 0.4f);
  control(gfx::ctl::kUpdate);
  EXPECT_EQ(rec().lines.back().pen.colour, 1);
}

TEST_F(ScreenDriver, MarkersFromTheStrokeTableAtLeastTwoAndAHalfMillimetresWide) {
  struct Case {
    float size;   // unit lengths
    int width;    // pixels across the plus
  };
  // 1024 pixels over 260 mm and a scale of 599: 2.5 mm are 9.8 pixels, half size 4, step 2.
  const Case cases[] = {{0.0001f, 8}, {0.05f, 28}};
  for (const Case& c : cases) {
    rec().lines.clear();
    instruction({gfx::instruction_word(gfx::ins::kParameters, gfx::par::kMarkerSize, 0), bits(c.size)});
    point(gfx::pos::kMove, 0.5f, 0.5f);
    attribute(gfx::atr::kMarker, 9);
    const auto& l = rec().lines;
    ASSERT_EQ(l.size(), 4U) << c.size;
    const int x = static_cast<int>(599 * 0.5f + 0.5f);
    // A plus (vertical, horizontal) and a cross over it.
    EXPECT_EQ(l[0].x, (std::vector<int>{x, x}));
    EXPECT_EQ(l[0].y[1] - l[0].y[0], c.width) << c.size;
    EXPECT_EQ(l[1].x[1] - l[1].x[0], c.width);
    EXPECT_EQ(l[2].x[1] - l[2].x[0], c.width);
    EXPECT_EQ(l[2].y[1] - l[2].y[0], c.width);
    EXPECT_EQ(l[3].y[1] - l[3].y[0], -c.width);
    EXPECT_EQ(l[0].pen.type, 1);
    EXPECT_EQ(l[0].pen.width, 0);
  }
}

TEST_F(ScreenDriver, WindowCommandErrorsArePendingOnceEach) {
  struct Case {
    int op, window;
    int error;
  };
  const Case cases[] = {
      {1, 1, 1021},   // closing window 1
      {0, 1, 1011},   // opening an open window
      {3, 31, 1051},  // a window number beyond 30
      {0, 31, 1051},
      {3, 7, 1001},   // a window that is not open
      {9, 1, 1041},   // window 1 keeps its parent
  };
  for (const Case& c : cases) {
    window_command(c.op, c.window, {1, 0});
    EXPECT_EQ(status(), c.error) << c.op << " " << c.window;
    EXPECT_EQ(status(), 0) << c.op << " " << c.window;
  }
  // A foreign handle that names no window is refused; windows up to 30 open.
  window_command(0, 5, {3, 12345});
  EXPECT_EQ(status(), 1071);
  window_command(0, 5, {4, 12345});
  EXPECT_EQ(status(), 1071);
  window_command(0, 30, {1, 0});
  EXPECT_EQ(status(), 0);
  EXPECT_EQ(rec().created, std::vector<int>{30});
  // No title among the options: the default one (window 1 of the open too).
  EXPECT_EQ(rec().titles, (std::vector<std::string>{"QELD-F 01", "QELD-F 30"}));
}

TEST_F(ScreenDriver, ClosingAWindowClosesItsChildrenAndTheirChildren) {
  window_command(0, 2, {1, 0});
  window_command(0, 3, {2, 2});
  window_command(0, 4, {2, 3});
  window_command(0, 5, {1, 0});
  ASSERT_EQ(status(), 0);
  rec().ops.clear();
  window_command(1, 2);
  EXPECT_EQ(status(), 0);
  EXPECT_EQ(rec().ops, (std::vector<std::string>{"1 2 1", "1 3 0", "1 4 0"}));
  for (int w : {2, 3, 4}) {
    window_command(3, w);
    EXPECT_EQ(status(), 1001) << w;
  }
  window_command(3, 5);
  EXPECT_EQ(status(), 0);
  // A child of a window that is not open is refused.
  window_command(0, 6, {2, 2});
  EXPECT_EQ(status(), 1071);
}

// A move counted from the bottom (or the right) takes the size the window has now, also just
// after a resize and before the window is drawn into again; so do the parent's percentages.
TEST_F(ScreenDriver, AMoveAfterAResizeTakesTheNewSize) {
  window_command(0, 2, {2, 1});
  window_command(0, 3, {2, 2});
  ASSERT_EQ(status(), 0);
  window_command(8, 2, {bits(400.0f), bits(300.0f), 1});
  window_command(7, 2, {bits(10.0f), bits(20.0f), 1, 1});
  // 50 percent of the resized parent's smaller side (299) is 149.5.
  window_command(8, 3, {bits(50.0f), bits(50.0f), 0});
  window_command(7, 3, {bits(0.0f), bits(0.0f), 1, 2});
  ASSERT_EQ(status(), 0);
  ASSERT_EQ(rec().moves.size(), 2U);
  EXPECT_EQ(rec().moves[0], (std::array<int, 3>{2, 10, 599 - 20 - 299}));
  EXPECT_EQ(rec().resized[3], (std::pair<int, int>{149, 149}));
  EXPECT_EQ(rec().moves[1], (std::array<int, 3>{3, 399 - 148, 299 - 148}));
}

TEST_F(ScreenDriver, AReparentedWindowGoesWithItsNewParent) {
  window_command(0, 2, {1, 0});
  window_command(0, 3, {2, 2});
  window_command(0, 4, {2, 3});
  window_command(0, 5, {1, 0});
  rec().ops.clear();
  window_command(9, 3, {5, 0});
  EXPECT_EQ(status(), 0);
  // The screen's window moves under the new parent as well.
  EXPECT_EQ(rec().ops, std::vector<std::string>{"9 3 5"});
  // A window cannot go under its own child (4 lies under 3), nor under a closed window.
  window_command(9, 3, {4, 0});
  EXPECT_EQ(status(), 1041);
  window_command(9, 3, {7, 0});
  EXPECT_EQ(status(), 1031);
  rec().ops.clear();
  window_command(1, 5);
  EXPECT_EQ(rec().ops, (std::vector<std::string>{"1 5 1", "1 3 0", "1 4 0"}));
  window_command(3, 3);
  EXPECT_EQ(status(), 1001);
  window_command(3, 2);
  EXPECT_EQ(status(), 0);
}

TEST_F(ScreenDriver, NationalSetReplacesTheTwelveCodes) {
  attribute(gfx::atr::kLanguage, 4);
  instruction({gfx::instruction_word(gfx::ins::kParameters, gfx::par::kLetterFractions, 0),
               bits(1.0f), bits(1.0f)});
  point(gfx::pos::kMove, 0.1f, 0.1f);
  point(gfx::pos::kSecond, 0.3f, 0.1f);
  point(gfx::pos::kThird, 0.1f, 0.15f);
  // "[a" packed two a word: code 91 first, 97 second.
  instruction({gfx::instruction_word(gfx::ins::kText, gfx::txt::kDevice, 2), 91 * 256 + 97});
  ASSERT_EQ(rec().texts.size(), 1U);
  EXPECT_EQ(rec().texts[0], std::string("\xC4" "a"));
  // Set 0 keeps the code.
  attribute(gfx::atr::kLanguage, 0);
  point(gfx::pos::kMove, 0.1f, 0.1f);
  instruction({gfx::instruction_word(gfx::ins::kText, gfx::txt::kDevice, 1), 91 * 256});
  EXPECT_EQ(rec().texts.back(), "[");
}

TEST_F(ScreenDriver, LargePolygonKeepsEveryVertex) {
  attribute(gfx::atr::kFillArea, 1);
  point(gfx::pos::kMove, 0.5f, 0.5f);
  for (int i = 0; i < 5000; ++i) {
    const float a = 6.2831853f * i / 5000;
    point(gfx::pos::kDraw, 0.5f + 0.4f * std::cos(a), 0.5f + 0.4f * std::sin(a));
  }
  attribute(gfx::atr::kFillArea, 0);
  ASSERT_EQ(rec().polygons.size(), 1U);
  EXPECT_EQ(rec().polygons[0].x.size(), 5000U);
  EXPECT_EQ(rec().polygons[0].x[4999], static_cast<int>(599 * (0.5f + 0.4f * std::cos(6.2831853f * 4999 / 5000)) + 0.5f));
  EXPECT_TRUE(rec().lines.empty());
}

TEST_F(ScreenDriver, InquiryAnswersTheWindowAndAWaitWithoutInputFiresNothing) {
  gfx::DriverBlock& d = gfx::DRVCOM();
  d.CP(1) = 27;
  d.CP(3) = 6;
  control(gfx::ctl::kInquire);
  EXPECT_EQ(d.iw(18), 255);
  EXPECT_EQ(d.iw(19), 2);
  EXPECT_EQ(d.iw(26), 30);
  EXPECT_FLOAT_EQ(d.rw(1), 799.0f / 599.0f);
  EXPECT_FLOAT_EQ(d.rw(2), 1.0f);
  EXPECT_FLOAT_EQ(d.rw(4), 260.0f * 599.0f / 1023.0f / 1000.0f);
  d.iw(1) = 3;
  d.CP(3) = 7;
  control(gfx::ctl::kAwaitInput);
  EXPECT_EQ(d.CP(3), 0);
  d.CP(1) = 3;
  d.CP(2) = 4;
  control(gfx::ctl::kReadInput);
  EXPECT_EQ(d.iw(1), 0);
  EXPECT_EQ(d.iw(5), 0);
  // An unknown answer request stays pending as 411.
  d.CP(1) = 77;
  control(gfx::ctl::kReadInput);
  EXPECT_EQ(status(), 411);
}

// Windows in another program's window: a child (mode 3) placed in its area, the window itself
// (mode 4), which keeps its place and is never destroyed, and a window moved under one.
TEST_F(ScreenDriver, ForeignWindowsAreChildrenOrDrawnIntoAndTheirOwnWindowStays) {
  rec().made.clear();  // window 1 of the open
  window_command(0, 5, {3, kForeignHandle});
  window_command(0, 6, {4, kForeignHandle});
  EXPECT_EQ(status(), 0);
  EXPECT_EQ(rec().made, (std::vector<std::array<int, 3>>{{5, 3, kForeignHandle}, {6, 4, kForeignHandle}}));
  // The default place of a child: 20..80 by 25..75 percent of the foreign area's smaller side
  // (299), from its top (299 - 75 percent).
  ASSERT_EQ(rec().moves.size(), 0U);
  window_command(7, 5, {bits(10.0f), bits(20.0f), 0, 0});
  EXPECT_EQ(status(), 0);
  ASSERT_EQ(rec().moves.size(), 1U);
  EXPECT_EQ(rec().moves[0], (std::array<int, 3>{5, 29, 59}));
  // Window 6 keeps the foreign window's place and parent.
  window_command(7, 6, {bits(10.0f), bits(20.0f), 0, 0});
  EXPECT_EQ(status(), 1061);
  window_command(8, 6, {bits(10.0f), bits(20.0f), 0, 0});
  EXPECT_EQ(status(), 1061);
  window_command(9, 6, {1, 0});
  EXPECT_EQ(status(), 1061);
  // A window of its own goes under the foreign window; not under a handle of no window.
  window_command(0, 7, {1, 0});
  window_command(9, 7, {kForeignHandle, 1});
  EXPECT_EQ(status(), 0);
  window_command(9, 7, {4242, 1});
  EXPECT_EQ(status(), 1031);
  rec().ops.clear();
  window_command(1, 6);
  window_command(1, 5);
  window_command(1, 7);
  // Of window 6 only what draws into it goes (A = 0); the others are destroyed.
  EXPECT_EQ(rec().ops, (std::vector<std::string>{"1 6 0", "1 5 1", "1 7 1"}));
}

TEST_F(ScreenDriver, DeviceOptionSixteenPutsWindowOneInTheMainWindow) {
  struct Case {
    std::int32_t main_window, option16;
    std::array<int, 3> made;
  };
  const Case cases[] = {
      {kForeignHandle, 1, {1, 3, kForeignHandle}},
      {kForeignHandle, 0, {1, 1, 0}},
      {4242, 1, {1, 1, 0}},   // a main window the screen cannot draw in
  };
  for (const Case& c : cases) {
    gfx::K().iopt[13] = c.main_window;
    gfx::K().iopt[15] = c.option16;
    rec().made.clear();
    gfx::DriverBlock& d = gfx::DRVCOM();
    d.CP(1) = 0;
    d.CP(3) = (72 << 8) | 2;
    control(gfx::ctl::kOpen);
    EXPECT_EQ(rec().made, (std::vector<std::array<int, 3>>{c.made})) << c.main_window << " " << c.option16;
  }
}

// The window side's options get every integer word of the setting; a scroll names an open
// window or stays pending as the other window settings do, and never reaches the side.
TEST_F(ScreenDriver, OptionsReachTheWindowSideWithTheirWordsAndAScrollNeedsAnOpenWindow) {
  gfx::DriverBlock& d = gfx::DRVCOM();
  window_command(0, 4, {2, 1});
  struct Case {
    int tool;
    std::vector<std::int32_t> words;
    int error;
    std::vector<int> reaches;  // what the side gets, empty: nothing
  };
  const Case cases[] = {
      {912, {1, 12}, 0, {912, 1, 12}},
      {912, {4, -30}, 0, {912, 4, -30}},
      {911, {1}, 0, {911, 1}},
      {911, {0}, 0, {911, 0}},   // the window events go off again
      {912, {31, 5}, 1051, {}},
      {912, {0, 5}, 1051, {}},
      {912, {7, 5}, 1001, {}},   // not open
      {913, {1}, 411, {913, 1}},
  };
  for (const Case& c : cases) {
    rec().options.clear();
    d.CP(1) = gfx::tool_code(c.tool);
    for (std::size_t k = 0; k < c.words.size(); ++k) d.iw(static_cast<int>(k) + 1) = c.words[k];
    d.CP(2) = static_cast<int>(c.words.size());
    control(gfx::ctl::kWriteInput);
    EXPECT_EQ(status(), c.error) << c.tool << " " << c.words[0];
    if (c.reaches.empty()) {
      EXPECT_TRUE(rec().options.empty()) << c.tool << " " << c.words[0];
    } else {
      EXPECT_EQ(rec().options, std::vector<std::vector<int>>{c.reaches}) << c.tool << " " << c.words[0];
    }
  }
}

// Runs of positions handed over whole draw what the same positions draw one at a time: pieces
// across a run's end, moves inside a run, a pen change between runs, a full piece at a run's end.
TEST_F(ScreenDriver, RunsOfPositionsDrawWhatSinglePositionsDraw) {
  std::vector<gfx::RunPoint> points;
  auto add = [&](int sub, float x, float y) {
    points.push_back({gfx::instruction_word(gfx::ins::kPosition, sub, 0), x, y, 0});
  };
  add(gfx::pos::kMove, 0.0f, 0.0f);
  for (int i = 1; i < 420; ++i) add(gfx::pos::kDraw, i / 500.0f, (i % 9) / 10.0f);
  add(gfx::pos::kMove, 0.3f, 0.7f);
  for (int i = 0; i < 260; ++i) add(gfx::pos::kDraw, 0.5f - i / 700.0f, (i % 5) / 6.0f);
  // Points far outside, infinite or not a number, and a stretch just past the pixel limits
  // (whole groups of four of them, wherever the pieces end): held to the same pixel limits on
  // both paths.
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  for (const auto& [x, y] : std::vector<std::pair<float, float>>{
           {1e12f, -1e12f}, {nan, 0.5f}, {inf, -inf}, {0.2f, nan}, {-3e9f, 3e9f}, {0.1f, 0.1f}})
    add(gfx::pos::kDraw, x, y);
  for (int i = 0; i < 12; ++i) add(gfx::pos::kDraw, i % 2 == 0 ? 4.5e6f : -4.5e6f, i % 3 == 0 ? -4e6f : 3.9e6f);
  // Run ends: inside a piece, on a full piece (the colour changes there), before and after a
  // move; then runs holding the move (point 420) and the points far outside in their middle.
  std::vector<std::size_t> cuts = {0, 137, 200, 420, 421, 600, points.size()};
  auto send = [&](bool whole) {
    rec().lines.clear();
    point(gfx::pos::kMove, 0.9f, 0.9f);
    for (std::size_t c = 0; c + 1 < cuts.size(); ++c) {
      if (c == 2) instruction({gfx::instruction_word(gfx::ins::kColour, gfx::col::kIndex, 0), 3});
      const std::span<const gfx::RunPoint> run(points.data() + cuts[c], cuts[c + 1] - cuts[c]);
      if (whole) {
        gfx::DRVRUN(run);
      } else {
        for (const gfx::RunPoint& p : run) point(gfx::position_sub(p.word), p.x, p.y);
      }
    }
    control(gfx::ctl::kUpdate);
    instruction({gfx::instruction_word(gfx::ins::kColour, gfx::col::kIndex, 0), 1});
    return rec().lines;
  };
  const std::vector<Line> single = send(false);
  gfx::set_driver(57, dev::DRVWSC, true);
  gfx::K().cur_code = 57;
  for (const std::vector<std::size_t>& c :
       {cuts, std::vector<std::size_t>{0, 137, 200, 413, points.size()}}) {
    cuts = c;
    const std::vector<Line> whole = send(true);
    ASSERT_EQ(whole.size(), single.size());
    ASSERT_GE(single.size(), 5U);
    for (std::size_t k = 0; k < single.size(); ++k) {
      EXPECT_EQ(whole[k].x, single[k].x) << k;
      EXPECT_EQ(whole[k].y, single[k].y) << k;
      EXPECT_EQ(whole[k].pen, single[k].pen) << k;
    }
  }
}

}  // namespace
