// The view actions of the three-dimensional picture on the scripted screen: the cross-hair zoom,
// rotation and panning by dragging, the reports of picked positions and the menu's view rows.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cmdinput/cmdinput.h"
#include "graphics/gfxdwin.h"
#include "graphics/gfxinput.h"
#include "pictures/menu_handover.h"
#include "pictures/picstate.h"
#include "pictures/vemo.h"
#include "platform/recio.h"
#include "services/wikora.h"
#include "stats/matvec.h"
#include "tests/graphics/script_driver.h"
#include "tests/pictures/picture_fixture.h"

namespace {

using pic::mat_index;
using pic::Matrix4;
using pic::state;
using V3 = std::array<float, 3>;

constexpr float kPi = 3.14159265F;

// Where the model point shown at device position (X, Y) in viewport 1 is shown by M.
V3 shown_by(const Matrix4& m, const Matrix4& before, float x, float y) {
  Matrix4 inverse{};
  std::array<float, 24> work{};
  std::array<int, 4> pivot{};
  EXPECT_EQ(stats::MXINVS(before, 4, inverse, work, pivot), 0);
  V3 p{}, shown{};
  pic::TRNPNT(inverse, V3{x, y, 0}, p);
  pic::TRNPNT(m, p, shown);
  return shown;
}

class ViewTest : public pictest::PictureTest {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override {
    gfxtest::leave_script_driver();
    PictureTest::TearDown();
  }

  // The display on the scripted screen (a unit square, viewport 1 of side 0.998) showing the
  // fitted box (0, 0, 0)-(3, 4, 2); SCRIPT the user's events.
  static gfxtest::ScriptDriver& display(std::string_view script) {
    gfxtest::ScriptDriver& d = gfxtest::join_script_driver(script);
    show_on(72);
    pic::menu_state().mnudev = {211, -1, -1};
    return d;
  }
  // The fitted box drawn on DEVICE.
  static void show_on(int device) {
    start(device);
    pic::NITP3("TEST");
    pic::GPISEL(device);
    pic::INIDEV(device);
    pic::GPICLR();
    model();
  }
  static void model() {
    pic::EXTADD(0, 0, 0);
    pic::EXTADD(3, 4, 2);
    pic::FITALL();
  }
  static void next_script(std::string_view script) {
    dev::ScriptFault fault;
    ASSERT_TRUE(gfxtest::script_driver().script.parse(script, "script", fault)) << fault.text();
  }
  // The two-viewport layout: viewports 2 and 3 active.
  static void two_viewports() {
    pic::PictureState& s = state();
    s.nviews = 3;
    s.vpstat[0] = {0, 0};
    s.vpstat[1] = {1, 1};
    s.vpstat[2] = {1, 1};
    pic::FITALL();
  }
};

// ---- Cross-hair zoom ----

TEST_F(ViewTest, DragZoomsTheWindowIntoTheViewportAndZoomOutUndoesIt) {
  display("press 3 1 0.30 0.30\nmove 3 0.36 0.33\nrelease 3 1 0.40 0.35\n");
  pic::PictureState& s = state();
  const Matrix4 before = s.views[0].view;
  const float scale = s.views[0].scale;
  s.views[0].rescale = 1;
  int status = 9;
  pic::HAIRZM(3, status);
  EXPECT_EQ(status, 0) << messages();
  // Side 0.10 in a viewport of side 0.998: the factor 9.98.
  EXPECT_NEAR(s.views[0].scale / scale, 9.98F, 1e-4);
  const V3 centre = shown_by(s.views[0].view, before, 0.35F, 0.325F);
  EXPECT_NEAR(centre[0], 0.5F, 1e-5);
  EXPECT_NEAR(centre[1], 0.5F, 1e-5);
  EXPECT_EQ(s.views[0].rescale, 0);
  EXPECT_EQ(s.zoomfl, 1);
  // A drag needs no second position: the one wait of the rubber band.
  EXPECT_EQ(gfxtest::script_driver().waits, 1);

  next_script("press 3 1 0.30 0.30\nrelease 3 1 0.40 0.35\n");
  pic::HAIRZM(4, status);
  EXPECT_EQ(status, 0);
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(s.views[0].view[k], before[k], 1e-5) << k;
  EXPECT_NEAR(s.views[0].scale, scale, 1e-6);
}

TEST_F(ViewTest, ClickDrawsTheCrossHairAndWaitsForASecondClick) {
  gfxtest::ScriptDriver& d = display(
      "press 3 1 0.30 0.30\nrelease 3 1 0.30 0.30\nmove 3 0.35 0.33\npress 3 1 0.40 0.35\n"
      "release 3 1 0.40 0.35\n");
  const float scale = state().views[0].scale;
  d.strokes.clear();
  int status = 9;
  pic::HAIRZM(3, status);
  EXPECT_EQ(status, 0) << messages();
  EXPECT_NEAR(state().views[0].scale / scale, 9.98F, 1e-4);
  // The vertical and the horizontal line through the first position, across the device.
  ASSERT_GE(d.strokes.size(), 4U);
  const std::vector<std::array<float, 3>> want = {
      {0, 0.30F, 0}, {1, 0.30F, 1}, {0, 0, 0.30F}, {1, 1, 0.30F}};
  for (std::size_t k = 0; k < want.size(); ++k) {
    EXPECT_EQ(d.strokes[k].draw, want[k][0] != 0) << k;
    EXPECT_NEAR(d.strokes[k].x, want[k][1], 1e-3) << k;
    EXPECT_NEAR(d.strokes[k].y, want[k][2], 1e-3) << k;
  }
  EXPECT_EQ(d.waits, 4);  // the click, then the movement, press and release of the second
}

TEST_F(ViewTest, OnAnotherDeviceEachPositionIsAClickOfItsOwn) {
  // The scripted device standing for device 2: no rubber band, two waits for a locator.
  gfxtest::ScriptDriver& d = gfxtest::join_script_driver(
      "release 3 1 0.30 0.30\nmove 3 0.35 0.32\nrelease 3 1 0.40 0.35\n",
      gfx::driver_code_of(2));
  show_on(2);
  const float scale = state().views[0].scale;
  d.strokes.clear();
  int status = 9;
  pic::HAIRZM(3, status);
  EXPECT_EQ(status, 0) << messages();
  EXPECT_NEAR(state().views[0].scale / scale, 9.98F, 1e-4);
  EXPECT_EQ(d.waits, 3);
  ASSERT_GE(d.strokes.size(), 4U);
  EXPECT_NEAR(d.strokes[0].x, 0.30F, 1e-3);

  // A wait that brings nothing gives the zoom up.
  next_script("release 3 1 0.30 0.30\nrelease 3 1 0.40 0.35\n");
  d.no_event = 1;
  pic::HAIRZM(3, status);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(state().views[0].scale / scale, 9.98F, 1e-4);
}

TEST_F(ViewTest, ZoomInTheTwoViewportLayoutZoomsItsLinkedViewports) {
  display("press 3 1 0.70 0.20\nrelease 3 1 0.80 0.25\n");
  two_viewports();
  pic::PictureState& s = state();
  std::array<float, 10> scales{};
  for (int i = 0; i < 10; ++i) {
    scales[i] = s.views[i].scale;
    s.views[i].rescale = 1;
  }
  int status = 9;
  pic::HAIRZM(3, status);
  ASSERT_EQ(status, 0) << messages();
  const std::array<float, 6>& b = s.vpbox[2];
  const float f = std::min(b[3] - b[0], b[4] - b[1]) / 0.1F;
  for (int i : {1, 3, 7}) {
    EXPECT_NEAR(s.views[i - 1].scale, scales[i - 1] * f, 1e-5 * f) << i;
    EXPECT_EQ(s.views[i - 1].rescale, 0) << i;
  }
  EXPECT_EQ(s.views[1].scale, scales[1]);
  EXPECT_EQ(s.views[1].rescale, 1);
}

TEST_F(ViewTest, RefusedPositionsLeaveTheView) {
  struct Case {
    const char* script;
    int status;
    const char* message;
  };
  const Case cases[] = {
      // Two clicks within the gap tolerance (0.000998) of each other in both directions.
      // The message's stars give its severity.
      {"press 3 1 0.3000 0.3000\nrelease 3 1 0.3000 0.3000\nrelease 3 1 0.3005 0.3008\n", -3,
       "  ** THE TWO CROSS-HAIR INDICATED POINTS"},
      {"press 3 1 0.20 0.20\nrelease 3 1 0.9995 0.9995\n", -1,
       " *** CROSS-HAIR INDICATED POINT OUTSIDE CURRENT VIEWPORT"},
      {"press 3 1 0.60 0.10\nrelease 3 1 0.45 0.10\n", -2, " *** BOTH HAIR-CROSS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    reset();
    display(c.script);
    if (c.status == -2) two_viewports();
    const Matrix4 before = state().views[0].view;
    const float scale1 = state().views[0].scale;
    stats_test::captured_lines().clear();
    int status = 9;
    pic::HAIRZM(3, status);
    EXPECT_EQ(status, c.status);
    EXPECT_NE(messages().find(c.message), std::string::npos) << messages();
    EXPECT_EQ(state().views[0].view, before);
    EXPECT_EQ(state().views[0].scale, scale1);
    EXPECT_EQ(state().zoomfl, 0);
    gfxtest::leave_script_driver();
  }
  // Nothing displayed.
  reset();
  start(72);
  int status = 9;
  pic::HAIRZM(3, status);
  EXPECT_EQ(status, -4);
  EXPECT_NE(messages().find(" *** PLEASE DISPLAY FIRST."), std::string::npos);
}

TEST_F(ViewTest, SidesOfTheWindowAreCheckedAgainstTheGapTolerance) {
  display("");
  ASSERT_NEAR(state().gaptol, 0.000998F, 1e-7);
  int status = 0;
  float dx = 0, dy = 0;
  pic::HAIRCK(std::array<float, 2>{0.3F, 0.3F}, std::array<float, 2>{0.3005F, 0.3008F}, dx, dy,
              status);
  EXPECT_EQ(status, -3);
  status = 0;
  pic::HAIRCK(std::array<float, 2>{0.3F, 0.3F}, std::array<float, 2>{0.3005F, 0.302F}, dx, dy,
              status);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(dx, 0.002F, 1e-6);
  EXPECT_EQ(dx, dy);
  // A zero side zooms nothing.
  const Matrix4 before = state().views[0].view;
  pic::ZOOMIN(0, 0, 1, std::array<float, 2>{0.5F, 0.5F});
  pic::ZOOMOT(0, 0, 1, std::array<float, 2>{0.5F, 0.5F});
  EXPECT_EQ(state().views[0].view, before);
}

TEST_F(ViewTest, EndOfInputDuringTheCrossHairGivesUpWithoutAZoom) {
  for (const char* script : {"", "press 3 1 0.3 0.3\nrelease 3 1 0.3 0.3\n"}) {
    SCOPED_TRACE(script);
    reset();
    display(script);
    const Matrix4 before = state().views[0].view;
    int status = 9;
    pic::HAIRZM(3, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(state().views[0].view, before);
    gfxtest::leave_script_driver();
  }
}

// ---- Command-driven zoom: the four numbers logged and read back ----

class LoggedZoomTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    dir_ = mxtest::make_scratch_dir("mlx_logged_zoom");
  }
  void TearDown() override {
    ViewTest::TearDown();
    plat::ru_reset_for_tests();
    std::filesystem::remove_all(dir_);
  }
  void open(int unit, const std::string& name, plat::OpenStatus status) {
    plat::OpenSpec spec;
    spec.file = (dir_ / name).string();
    spec.status = status;
    ASSERT_EQ(plat::ru_open(unit, spec), 0) << name;
  }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name) << text;
  }
  std::vector<std::string> log() {
    (void)plat::ru_flush(19);
    std::vector<std::string> lines;
    std::ifstream in(dir_ / "log.jnl");
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  // The command input on a terminal that types TERMINAL, logged on unit 19.
  void command_input(const std::string& terminal) {
    write("terminal.txt", terminal);
    open(15, "terminal.txt", plat::OpenStatus::Old);
    open(16, "out.txt", plat::OpenStatus::Unknown);
    cmd::CIRINI(10, 10000000, 15, 16);
    open(19, "log.jnl", plat::OpenStatus::Unknown);
    cmd::SETLOG(19);
  }
  // Reads the command ZOOM and zooms in as a command would.
  static int zoom_command() {
    const std::vector<std::string> commands = {"ZOOM", "EXIT"};
    int icom = 0;
    cmd::NXTCOM(icom, "# ", commands);
    if (cmd::CHKBRK()) return 9;
    cmd::SETLFL();
    int status = 9;
    pic::HAIRZM(1, status);
    cmd::WRILOG();
    return status;
  }
  std::filesystem::path dir_;
};

TEST_F(LoggedZoomTest, TheTerminalsCrossHairIsLoggedAndTheLogReplaysTheZoom) {
  display("press 3 1 0.30 0.30\nrelease 3 1 0.40 0.35\n");
  command_input("ZOOM\n");
  const Matrix4 fitted = state().views[0].view;
  ASSERT_EQ(zoom_command(), 0) << messages();
  const Matrix4 zoomed = state().views[0].view;
  EXPECT_NE(zoomed, fitted);
  const std::vector<std::string> lines = log();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), " ZOOM 0.3 0.3 0.4 0.35");

  // The log as a command input file: the same zoom without a wait.
  const std::string recorded = lines.back() + "\n";
  gfxtest::leave_script_driver();
  reset();
  display("");
  cmd::cmdinput_reset_for_tests();
  plat::ru_reset_for_tests();
  command_input("");
  write("replay.jnl", recorded);
  open(18, "replay.jnl", plat::OpenStatus::Old);
  cmd::SETINP(18, 100);
  ASSERT_EQ(zoom_command(), 0) << messages();
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(state().views[0].view[k], zoomed[k], 1e-6) << k;
  EXPECT_EQ(gfxtest::script_driver().waits, 0);
}

// ---- Rotation and panning ----

// The rotation of a turn by DEGREES about model axis 1 (x) or 2 (y), rows of the 3 x 3 block.
std::array<V3, 3> turn(int axis, float degrees) {
  const float c = std::cos(degrees * kPi / 180), s = std::sin(degrees * kPi / 180);
  if (axis == 1) return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
  return {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
}

TEST_F(ViewTest, DraggingTurnsThePictureAboutTheScreensAxes) {
  struct Case {
    const char* what;
    const char* script;
    std::array<V3, 3> rotation;
    int waits;
    int no_event = 0;  // waits the device answers with nothing
  };
  const std::array<V3, 3> none = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  const Case cases[] = {
      {"right", "press 3 1 0.5 0.5\nmove 3 0.6 0.5\nrelease 3 1 0.6 0.5\n", turn(2, 44), 3},
      {"up", "press 3 1 0.5 0.5\nmove 3 0.5 0.6\nrelease 3 1 0.5 0.6\n", turn(1, -44), 3},
      {"over another window", "press 3 1 0.5 0.5\nmove 5 0.55 0.5\nmove 6 0.6 0.5\n"
                              "release 6 1 0.6 0.5\n",
       turn(2, 44), 4},
      {"release without moving", "press 3 1 0.5 0.5\nrelease 3 1 0.5 0.5\n", none, 2},
      {"script ends during the drag", "press 3 1 0.5 0.5\nmove 3 0.6 0.5\n", turn(2, 44), 3},
      {"a pick in another window first", "release 5 1 0.5 0.5\npress 3 1 0.5 0.5\n", none, 1},
      {"a wait without an event", "press 3 1 0.5 0.5\nmove 3 0.6 0.5\n", none, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    gfxtest::ScriptDriver& d = display(c.script);
    d.no_event = c.no_event;
    // Eye along z, y up: model x across, model y up, model z towards the eye.
    pic::SETEYE(1, V3{0, 0, 1}, 3);
    pic::MOUROT();
    const Matrix4& r = state().views[0].rotation;
    for (int row = 1; row <= 3; ++row)
      for (int col = 1; col <= 3; ++col)
        EXPECT_NEAR(r[mat_index(row, col)], c.rotation[row - 1][col - 1], 1e-5) << row << col;
    EXPECT_EQ(d.waits, c.waits);
    EXPECT_TRUE(d.faults.empty());
    gfxtest::leave_script_driver();
  }
}

TEST_F(ViewTest, PanningMovesTheViewportUnderThePointer) {
  display("press 3 1 0.5 0.5\nmove 3 0.6 0.45\nmove 3 1.0 0.45\nrelease 3 1 1.0 0.45\n");
  const Matrix4 before = state().views[0].view;
  pic::MOUPAN();
  const Matrix4& m = state().views[0].view;
  // The second step leaves viewport 1 and moves nothing.
  EXPECT_NEAR(m[mat_index(1, 4)], before[mat_index(1, 4)] + 0.1F, 1e-6);
  EXPECT_NEAR(m[mat_index(2, 4)], before[mat_index(2, 4)] - 0.05F, 1e-6);
  EXPECT_EQ(m[mat_index(1, 1)], before[mat_index(1, 1)]);
}

// ---- Reports of picked positions ----

class ReportTest : public ViewTest {
 protected:
  // Viewport 1 the unit square, eye along z: the model point under (x, y) at depth 0 is
  // (1.5 + (x - 0.5) S, 2 + (y - 0.5) S, 1), S the fitted size 1.1 |(3, 4, 2)|.
  void SetUp() override {
    ViewTest::SetUp();
    display("");
    state().vpbox[0] = {0, 0, 0, 1, 1, 0};
    pic::SETEYE(1, V3{0, 0, 1}, 3);
    pic::FITALL();
  }
  static float size() { return 1.1F * std::sqrt(29.0F); }
  static std::vector<std::string> fresh(int n) {
    return std::vector<std::string>(n, std::string(72, '.'));
  }
  static V3 numbers(const std::string& line) {
    return {std::stof(line.substr(0, 20)), std::stof(line.substr(20, 20)),
            std::stof(line.substr(40, 20))};
  }
  static void expect_numbers(const std::string& line, const V3& want) {
    const V3 got = numbers(line);
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(got[k], want[k], 2e-3 + 1e-3 * std::abs(want[k])) << line;
  }
};

TEST_F(ReportTest, TwoPositionsGiveThePointTheDepthPointAndTheDifference) {
  std::vector<std::string> lines = fresh(4);
  int status = 9;
  pic::PCKREP(std::array<float, 4>{0.75F, 0.75F, 0.25F, 0.75F}, lines, status);
  ASSERT_EQ(status, 0);
  const V3 q1 = {1.5F - 0.25F * size(), 2 + 0.25F * size(), 1};
  const float len = std::sqrt(q1[0] * q1[0] + q1[1] * q1[1] + q1[2] * q1[2]);
  expect_numbers(lines[0], q1);
  expect_numbers(lines[1], {q1[0], q1[1], q1[2] + len});
  expect_numbers(lines[2], {0.5F * size(), 0, 0});
  EXPECT_EQ(lines[3], std::string(72, '.'));  // the scale flag is 0

  // With the scale flag: the model length per millimetre of display, 1 cm being 1 / 30 units.
  state().report_scale = 1;
  pic::PCKREP(std::array<float, 4>{0.75F, 0.75F, 0.25F, 0.75F}, lines, status);
  EXPECT_NEAR(std::stof(lines[3].substr(0, 20)), size() / 300.0F, 1e-4);
  EXPECT_NEAR(pic::DSPSCL(), size() / 0.3F, 1e-3);
}

TEST_F(ReportTest, PolylineOfUpToTwentyPositions) {
  std::vector<float> x, y;
  for (int k = 0; k < 21; ++k) {
    x.push_back(0.25F + 0.02F * k);
    y.push_back(0.5F);
  }
  std::vector<std::string> lines = fresh(23);
  int status = 9;
  pic::PCKPOL(x, y, 20, lines, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(lines[0], "20" + std::string(70, ' '));
  // Taken from the last position back: the start is position 20, each step 0.02 to the left.
  expect_numbers(lines[1], {1.5F + (x[19] - 0.5F) * size(), 2, 1});
  for (int k = 3; k < 22; ++k) expect_numbers(lines[k], {-0.02F * size(), 0, 0});
  EXPECT_EQ(lines[22], std::string(72, '.'));

  struct Refused {
    const char* what;
    int n;
    float last_x;
  };
  for (const Refused& r :
       {Refused{"21 positions", 21, 0.5F}, Refused{"outside the viewport", 20, 1.5F}}) {
    SCOPED_TRACE(r.what);
    std::vector<float> xs = x;
    xs[0] = r.last_x;
    std::vector<std::string> kept = fresh(23);
    pic::PCKPOL(xs, y, r.n, kept, status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(kept, fresh(23));
  }
}

TEST_F(ReportTest, PositionsInTwoViewportsOrASingularMatrixGiveNoReport) {
  std::vector<std::string> lines = fresh(4);
  int status = 9;
  // A view of scale 0 cannot be inverted: no line, and no NaN in any.
  pic::PictureState& s = state();
  s.views[0].scale = 0;
  pic::VEWMAT(1);
  pic::PCKREP(std::array<float, 4>{0.5F, 0.5F, 0.6F, 0.6F}, lines, status);
  EXPECT_EQ(status, 1);
  const std::array<float, 2> xs = {0.5F, 0.6F}, ys = {0.5F, 0.6F};
  pic::PCKPOL(xs, ys, 2, lines, status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(lines, fresh(4));
  EXPECT_EQ(pic::DSPSCL(), 0.0F);

  two_viewports();
  const std::array<float, 2> apart = {0.25F, 0.75F}, low = {0.25F, 0.25F};
  pic::PCKPOL(apart, low, 2, lines, status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(lines, fresh(4));
}

// ---- The menu's view rows ----

struct Calls {
  int redraw = 0;
  int drawing = 0;
  std::string text, name;
  std::deque<std::array<std::int32_t, 3>> hits;
};
Calls& calls() {
  static Calls c;
  return c;
}

class ViewRowTest : public ViewTest {
 protected:
  // The PICK interface on the scripted screen; the hit search answers the names the test
  // queues, one pick after another.
  static gfxtest::ScriptDriver& start_menu(std::string_view script) {
    gfxtest::ScriptDriver& d = gfxtest::join_script_driver(script);
    d.width = 1.6F;  // room for the menu's windows beside the picture
    calls() = Calls{};
    pic::SetScreenInputHook([] { return true; });
    start(72);
    pic::NITP3("TEST");
    pic::NITLRN();
    pic::GPIINU(5);
    pic::NITPCK(1);
    EXPECT_EQ(pic::menu_state().mnuena, 1) << messages();
    pic::SetMenuInput({.wait = gfx::INWAIT,
                       .read_window = gfx::READWI,
                       .control = gfx::ECHTOL,
                       .hit = [](int, int, std::span<std::int32_t> words, int& count) {
                         count = 0;
                         if (calls().hits.empty()) return;
                         const std::array<std::int32_t, 3> h = calls().hits.front();
                         calls().hits.pop_front();
                         for (std::size_t k = 0; k < 3; ++k) words[k] = h[k];
                         count = 3;
                       },
                       .input_window = gfx::INPDWI});
    int status = 0;
    svc::REGRTN(svc::Routine0{[] { ++calls().redraw; }}, "VEMO-REDRAW", status);
    model();
    return d;
  }
  // Picks of the elements named FIRST (with second name SECOND) in the button panel, then the
  // close of the screen: the menu's status.
  static int pick(std::initializer_list<std::array<std::int32_t, 2>> names,
                  std::string_view after = "") {
    std::string script;
    for (const auto& n : names) {
      calls().hits.push_back({10, n[0], n[1]});
      script += "press 6 1 0.5 0.5\nrelease 6 1 0.5 0.5\n";
    }
    next_script(script + std::string(after) + "close 1\n");
    std::string line(512, ' ');
    int status = 9;
    pic::GPIMNU(5, line, status);
    return status;
  }
};

TEST_F(ViewRowTest, FitRedrawAndTheViewsAlongTheAxes) {
  start_menu("");
  pic::PictureState& s = state();
  const pic::ViewportView fitted = s.views[0];
  s.views[0].scale *= 3;
  s.views[0].view[mat_index(1, 4)] += 0.2F;
  EXPECT_EQ(pick({{4090, 0}}), -1);
  EXPECT_EQ(s.views[0].scale, fitted.scale);
  EXPECT_EQ(s.views[0].view, fitted.view);
  // The redraw after the fit asked for the picture once, and the request is done.
  EXPECT_EQ(calls().redraw, 1);
  EXPECT_EQ(pic::menu_state().redraw_request, 0);

  const std::array<V3, 3> eyes = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(pick({{4079 - k, 0}}), -1);
    EXPECT_EQ(s.views[0].eye, eyes[k]);
    for (int c = 1; c <= 3; ++c)
      EXPECT_NEAR(s.views[0].rotation[mat_index(3, c)], eyes[k][c - 1], 1e-6);
  }
  // The reset view: the start's eye point again, fitted.
  s.views[0].scale *= 2;
  EXPECT_EQ(pick({{4076, 0}}), -1);
  EXPECT_EQ(s.views[0].eye, (V3{0.5F, -1.0F, 0.5F}));
  EXPECT_EQ(s.views[0].scale, fitted.scale);
  EXPECT_EQ(calls().redraw, 5);

  // Redraw only: the picture is asked for, nothing else changes.
  const pic::ViewportView kept = s.views[0];
  EXPECT_EQ(pick({{4092, 0}}), -1);
  EXPECT_EQ(calls().redraw, 6);
  EXPECT_EQ(s.views[0].view, kept.view);
  EXPECT_EQ(s.views[0].rotation, kept.rotation);
}

TEST_F(ViewRowTest, TheDrawingRoutineIsCalledByNameWithTheSecondName) {
  start_menu("");
  // Nothing is registered: the call by name calls nothing and says so; the menu goes on.
  EXPECT_EQ(pick({{4075, 5}}), -1);
  int call = 0;
  svc::CALSTA(1, call);
  EXPECT_EQ(call, 1);
  EXPECT_EQ(calls().redraw, 0);

  // A routine that asks for a redraw: the request is cleared after it, the picture not asked.
  int status = 0;
  svc::REGRTN(svc::RoutineText1{[](std::string& text, std::string& name) {
                ++calls().drawing;
                calls().text = text;
                calls().name = name;
                pic::menu_state().redraw_request = 1;
              }},
              "VEMO-DRAWRUT", status);
  EXPECT_EQ(pick({{4075, 5}}), -1);
  EXPECT_EQ(calls().drawing, 1);
  EXPECT_EQ(calls().text, " ");
  EXPECT_EQ(calls().name, "5");
  EXPECT_EQ(pic::menu_state().redraw_request, 0);
  // Names that are no view action are no hit.
  EXPECT_EQ(pick({{4091, 0}, {4080, 0}, {4073, 0}}), -1);
  EXPECT_EQ(calls().redraw, 0);
}

TEST_F(ViewRowTest, ZoomRotateAndPanFromThePanel) {
  start_menu("");
  pic::PictureState& s = state();
  const float scale = s.views[0].scale;
  EXPECT_EQ(pick({{4089, 0}}, "press 3 1 0.70 0.30\nrelease 3 1 0.80 0.35\n"), -1);
  EXPECT_NEAR(s.views[0].scale / scale, 9.98F, 1e-4);
  EXPECT_EQ(pick({{4088, 0}}, "press 3 1 0.70 0.30\nrelease 3 1 0.80 0.35\n"), -1);
  EXPECT_NEAR(s.views[0].scale, scale, 1e-6);

  const Matrix4 rotation = s.views[0].rotation;
  EXPECT_EQ(pick({{4087, 0}}, "press 3 1 0.7 0.5\nmove 3 0.8 0.5\nrelease 3 1 0.8 0.5\n"), -1);
  EXPECT_NE(s.views[0].rotation, rotation);
  const float shift = s.views[0].view[mat_index(1, 4)];
  EXPECT_EQ(pick({{4074, 0}}, "press 3 1 0.7 0.5\nmove 3 0.8 0.5\nrelease 3 1 0.8 0.5\n"), -1);
  EXPECT_NEAR(s.views[0].view[mat_index(1, 4)], shift + 0.1F, 1e-6);
  EXPECT_EQ(calls().redraw, 4);
  EXPECT_TRUE(gfxtest::script_driver().faults.empty());
}

}  // namespace
