// The diagram package: scales, axis definitions, the page, the call stack in error reports,
// axes, labels, curves, markers, hatching and bars, seen through a recording device.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "graphics/dgpack.h"
#include "graphics/gfxdevice.h"
#include "graphics/gfxline.h"
#include "graphics/gfxpicture.h"
#include "graphics/gfxtext.h"
#include "gfx_fixture.h"

using namespace gfxtest;

namespace {

// Coordinates are normalised page units taken straight from the recording. The ends keep their
// drawing order, so tests can tell a line drawn right to left from its reverse.
struct Seg {
  float x0, y0, x1, y1;
};

// The drawn segments of a recorded stream (moves start them, draws end them).
std::vector<Seg> segments(const std::vector<std::vector<std::int32_t>>& ins) {
  // The low four bits of the first word are the instruction kind, 5 being a pen instruction with x
  // and y as float bits; the next four bits are 3 for a draw. The pen is followed through moves as
  // well, and it starts at (0, 0), so a draw with no move before it in the stream yields a segment
  // from the origin.
  std::vector<Seg> out;
  float x = 0, y = 0;
  for (const auto& w : ins) {
    if ((w[0] & 15) != 5 || w.size() < 3) continue;
    const float nx = std::bit_cast<float>(w[1]), ny = std::bit_cast<float>(w[2]);
    if (((w[0] >> 4) & 15) == 3) out.push_back({x, y, nx, ny});
    x = nx, y = ny;
  }
  return out;
}

// The device texts of a recorded stream.
std::vector<std::string> texts(const std::vector<std::vector<std::int32_t>>& ins) {
  std::vector<std::string> out;
  for (const auto& w : ins) {
    // Kind 7 carries the character count from bit 8 upwards and packs two characters to a word,
    // high byte first. For "ONE" the count is 3: w[1] holds O and N, and E is the high byte of
    // w[2], whose low byte is not read.
    if ((w[0] & 15) != 7) continue;
    const int n = w[0] >> 8;
    std::string t;
    for (int i = 0; i < n; ++i) {
      const std::int32_t word = w[1 + static_cast<std::size_t>(i / 2)];
      t += static_cast<char>(i % 2 == 0 ? (word >> 8) & 255 : word & 255);
    }
    out.push_back(t);
  }
  return out;
}

class Diagram : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    gfx::NITDEV(kRecA);
    gfx::BGNPIC(1);
    // Opening the device and the picture may send instructions of its own; they are dropped so
    // that a test counts what it drew itself.
    rec(3).ins.clear();
  }
  // A reference to the live recording, not a copy: it changes with further drawing and is emptied
  // by a clear, so tests turn it into segments or texts before they go on.
  static const std::vector<std::vector<std::int32_t>>& sent() { return rec(3).ins; }
  // Axes 0..10 (step 2) along x and y.
  static void define_both() {
    // With the default page of 0.15 to 0.85 one user unit is 0.07 page units and one tick step
    // 0.14. Most expected positions below come from these two numbers.
    const float t[2] = {0, 10};
    gfx::DEFAXA(t, 2, 1);
    gfx::DEFAXA(t, 2, 2);
  }
};

TEST(DiagramScales, NiceBoundsAndSteps) {
  struct Case {
    float xmin, xmax;
    int nint;
    float a, b, step;
  };
  // The wanted number of intervals is a hint: 7 / 5 = 1.4 gives step 1 and so seven intervals,
  // while 15.9 / 5 = 3.18 gives step 5. Bounds move out to multiples of the step, but an excess as
  // small as 10.00001 over 10 keeps its own value instead of adding a whole step up to 12.
  for (const Case c : {Case{0, 10, 5, 0, 10, 2}, Case{0, 7, 5, 0, 7, 1},
                       Case{0.3f, 9.7f, 5, 0, 10, 2}, Case{-3.7f, 12.2f, 5, -5, 15, 5},
                       Case{-0.8f, -0.3f, 1, -1.0f, 0.5f, 0.5f},
                       Case{0, 10.00001f, 5, 0, 10.00001f, 2}}) {
    gfx::gfx_reset_for_tests();
    float a = 0, b = 0, s = 0;
    gfx::NICLAB(c.xmin, c.xmax, c.nint, a, b, s);
    EXPECT_FLOAT_EQ(s, c.step) << c.xmin << " " << c.xmax;
    EXPECT_FLOAT_EQ(a, c.a) << c.xmin << " " << c.xmax;
    EXPECT_FLOAT_EQ(b, c.b) << c.xmin << " " << c.xmax;
  }
  // A quotient of 10^10 stays defined: bounds around the range.
  float a = 0, b = 0, s = 0;
  // Floats near 1e6 lie 0.0625 apart, so this range is just two representable steps wide. The step
  // is 1e-4, and 1e6 / 1e-4 = 1e10 does not fit a 32-bit integer, which is why the bounds are
  // checked for being finite and enclosing the range, not for exact values.
  gfx::NICLAB(1.0e6f, 1.0e6f + 0.125f, 1000, a, b, s);
  EXPECT_TRUE(std::isfinite(a) && std::isfinite(b));
  EXPECT_LE(a, 1.0e6f);
  EXPECT_GE(b, 1.0e6f + 0.125f);
  EXPECT_FLOAT_EQ(s, 1.0e-4f);
  // NIGLAB rounds outward to whole numbers, as a decade axis needs: 0.3 to 2.2 becomes 0 to 3.
  // Negative bounds go outward too, -2.5 to -3, and a whole bound such as -1 stays.
  gfx::NIGLAB(0.3f, 2.2f, a, b);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 3);
  gfx::NIGLAB(-2.5f, -1.0f, a, b);
  EXPECT_EQ(a, -3);
  EXPECT_EQ(b, -1);
}

TEST(DiagramScales, MinimumAndMaximumSkipGaps) {
  gfx::gfx_reset_for_tests();
  const float t[] = {5, 1.0e30f, NAN, INFINITY, -INFINITY, 9.9e29f, -1.0e30f, 2e31f};
  float lo = 0, hi = 0;
  // A gap is a value from 1e30 upwards, a NaN or an infinity of either sign. The test on size is
  // one-sided: -1e30 is an ordinary value and becomes the minimum, while 9.9e29 is the largest
  // value still below the limit.
  gfx::MIMATB(t, 8, 1, lo, hi);
  EXPECT_EQ(lo, -1.0e30f);
  EXPECT_EQ(hi, 9.9e29f);
  // With nothing but gaps the results stay inverted, minimum 1e30 above maximum -1e30, so a caller
  // can recognise an empty table by lo > hi.
  gfx::MIMATB(std::span<const float>(t + 1, 3), 3, 1, lo, hi);
  EXPECT_EQ(lo, 1.0e30f);
  EXPECT_EQ(hi, -1.0e30f);
  // Every second value.
  const float u[] = {3, 100, 1, -100, 2};
  // The count is the number of values taken, not the length of the array: 3 values at stride 2 are
  // u[0], u[2] and u[4], that is 3, 1 and 2, and the 100 and -100 between them must not show.
  gfx::MIMATB(u, 3, 2, lo, hi);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 3);
}

TEST_F(Diagram, AxisDefinitionsAndFirstTicks) {
  std::vector<float> t(20);
  for (int i = 0; i < 20; ++i) t[static_cast<std::size_t>(i)] = 0.3f + 0.1f * static_cast<float>(i);
  // A negative count reverses the axis: the rounded range 0 to 2.5 is stored with umin above umax
  // and a negative step. The number of values read is still 20.
  gfx::DEFAXA(t, -20, 1);   // 0.3..2.2 reversed
  const gfx::DiagramState& g = gfx::DG();
  EXPECT_FLOAT_EQ(g.umin[0], 2.5f);
  EXPECT_FLOAT_EQ(g.umax[0], 0.0f);
  EXPECT_FLOAT_EQ(g.step[0], -0.5f);
  gfx::DEFAXX(t, 20, 2);
  EXPECT_EQ(g.umin[1], 0);
  EXPECT_EQ(g.umax[1], 3);
  EXPECT_EQ(g.step[1], 1);
  // Twelve categories with a tick at every second one: ticks at 1, 3, 5, 7, 9 and 11, so six from
  // 1. The axis ends at 12.5, half a category past the last, which leaves room for a full bar
  // there.
  gfx::DEFAXI(12, 2, 1);
  gfx::DGPTRN();
  EXPECT_EQ(g.first[0], 1.0f);
  EXPECT_EQ(g.count[0], 6);
  EXPECT_FLOAT_EQ(g.umax[0], 12.5f);
  // First tick and tick count of continuous axes.
  struct Case {
    float umin, umax, step, first;
    int count;
  };
  // A tick that misses the axis start by a tiny part of a step still counts: from 2.00005 the
  // first tick is 2, giving nine up to 10, but from 2.0002 it is 3, giving eight.
  for (const Case c : {Case{0, 10, 2, 0, 6}, Case{0.5f, 10, 2, 2, 5},
                       Case{2.00005f, 10, 1, 2, 9}, Case{2.0002f, 10, 1, 3, 8},
                       Case{-5, 5, 2.5f, -5, 5}}) {
    const float u[2] = {c.umin, c.umax};
    gfx::DEFAXA(u, 2, 1);
    // DEFAXA would round the bounds outward, so the raw values are written over its results;
    // DGPTRN then derives first and count from them.
    gfx::DG().umin[0] = c.umin, gfx::DG().umax[0] = c.umax, gfx::DG().step[0] = c.step;
    gfx::DGPTRN();
    EXPECT_FLOAT_EQ(g.first[0], c.first) << c.umin;
    EXPECT_EQ(g.count[0], c.count) << c.umin;
  }
}

TEST_F(Diagram, PagePlotAndLengthUnits) {
  define_both();
  float x = 0, y = 0;
  gfx::PLOPAG(5, 10, x, y);
  EXPECT_FLOAT_EQ(x, 0.5f);
  EXPECT_FLOAT_EQ(y, 0.85f);
  // The recording device answers 4 m per normalised unit: 1 mm is 0.00025 units.
  float xmm = -1, ymm = -1;
  for (const char* name : {"PAGE", "page", "PAGES", "ndc"}) {
    gfx::MMLENG(name, xmm, ymm);
    EXPECT_FLOAT_EQ(xmm, 0.00025f) << name;
    EXPECT_FLOAT_EQ(ymm, 0.00025f) << name;
  }
  gfx::MMLENG("PLOT", xmm, ymm);
  EXPECT_FLOAT_EQ(xmm, 0.00025f / 0.07f);
  ReportCapture cap;
  xmm = ymm = 7;
  gfx::MMLENG("N", xmm, ymm);
  // Neither name is accepted. The outputs must keep the 7 they had, and two reports of seven lines
  // come out, without caller lines.
  gfx::MMLENG("XYZ", xmm, ymm);
  EXPECT_EQ(xmm, 7);
  const auto lines = cap.lines();
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[0], report(68, 2, 0, 0, 0, 0)[0]);
  EXPECT_EQ(lines[3], report(0, 0, 0, 699, 0, 0)[3]);
  EXPECT_EQ(lines[5], report(0, 0, 0, 0, 0, -1)[5]);
}

TEST_F(Diagram, QeldBringsThePageBack) {
  gfx::DEFPAG(0.2f, 0.6f, 1);
  EXPECT_EQ(gfx::DG().pmin[0], 0.2f);
  gfx::QELD();
  float lo = 0, hi = 0;
  const float t[1] = {1};
  // The page is checked after this further package call, so the test asks that the defaults are
  // back by then, not that QELD has already written them.
  gfx::MIMATB(t, 1, 1, lo, hi);
  EXPECT_EQ(gfx::DG().pmin[0], 0.15f);
  EXPECT_EQ(gfx::DG().pmax[0], 0.85f);
  EXPECT_EQ(gfx::DG().depth, 0);
}

TEST_F(Diagram, ReportsOutsideThePackageNameItsCallers) {
  define_both();
  // With no picture open the drawing beneath AXIS fails in routine 106, outside the package. The
  // report names that routine and then the package routine on the call stack, 610. The run goes
  // on, so the stack must be empty again afterwards.
  gfx::ENDPIC();
  ReportCapture cap;
  gfx::AXIS(1, 1);
  const auto lines = cap.lines();
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[0], report(8, 2, 0, 0, 0, 0)[0]);
  EXPECT_EQ(lines[3], report(0, 0, 0, 106, 0, 0)[3]);
  EXPECT_EQ(lines[7], " * Called by           610");
  EXPECT_EQ(gfx::DG().depth, 0);
}

TEST(DiagramScales, ReportsInsideThePackageSkipTheFailingRoutine) {
  gfx::gfx_reset_for_tests();
  ReportCapture cap;
  gfx::DGENTR(670);
  gfx::DGENTR(642);
  // The routine on top of the stack, 642, is the failing one and already stands on the routine
  // line, so the caller list starts one below it. Eight lines are the seven of a plain report plus
  // one caller.
  gfx::ERRRPT(682, 1);
  gfx::DGEXIT();
  gfx::DGEXIT();
  const auto lines = cap.lines();
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[3], report(0, 0, 0, 642, 0, 0)[3]);
  EXPECT_EQ(lines[2], report(0, 0, 1, 0, 0, 0)[2]);
  EXPECT_EQ(lines[7], " * Called by           670");
}

using DiagramDeathTest = Diagram;

TEST_F(DiagramDeathTest, SixthNestedCallEndsTheRun) {
  EXPECT_EXIT(
      {
        reports_to_stderr();
        for (int r = 601; r <= 606; ++r) gfx::DGENTR(r);
      },
      ::testing::ExitedWithCode(1),
      "QELD ERROR +16\n.*SEVERITY +3\n.*\n.*ROUTINE NO. +605\n.*\n.*VALUE +5\n.*\n"
      ".*Called by +604\n.*Called by +603\n.*Called by +602\n.*Called by +601\n");
}

TEST_F(DiagramDeathTest, PackageChecksEndTheRun) {
  // The empty pattern matches any output, so the exit code alone is tested. Each statement ends a
  // child process, which leaves the state of the parent untouched for the next one.
  EXPECT_EXIT(gfx::DEFPAG(0.5f, 0.5f, 1), ::testing::ExitedWithCode(1), "");
  float a = 0, b = 0, s = 0;
  EXPECT_EXIT(gfx::NICLAB(1, 1, 5, a, b, s), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(gfx::NICLAB(NAN, 1, 5, a, b, s), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(gfx::NIGLAB(2, -INFINITY, a, b), ::testing::ExitedWithCode(1), "");
  const float t[1] = {0};
  EXPECT_EXIT(gfx::DEFAXA(t, 0, 1), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(gfx::PLOTAB(t, t, 10001, 1), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(gfx::AXTIC(2), ::testing::ExitedWithCode(1), "");
}

TEST_F(Diagram, TableIncrementAppliesToTheNextCurveOnly) {
  define_both();
  rec(3).ins.clear();
  // The repeated 9s show whether the table was read. With an increment of 0.5 x runs 2, 2.5, 3,
  // 3.5 from the first value alone; the second curve must return to the table. Four points make
  // three segments, so curve c starts at segment 3c.
  const float x[4] = {2, 9, 9, 9}, y[4] = {1, 2, 3, 4};
  gfx::AUTINC(0.5f, 1);
  gfx::PLOTAB(x, y, 4, 1);
  gfx::PLOTAB(x, y, 4, 1);
  const auto s = segments(sent());
  ASSERT_GE(s.size(), 6u);
  const float expect_x[2][3] = {{2.5f, 3, 3.5f}, {9, 9, 9}};
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(s[static_cast<std::size_t>(c * 3 + i)].x1, 0.15f + 0.07f * expect_x[c][i], 1e-6f);
}

}  // namespace

namespace {

bool near(float a, float b) { return std::fabs(a - b) < 1e-5f; }

TEST_F(Diagram, AxisLinesAndTicks) {
  define_both();
  rec(3).ins.clear();
  gfx::AXIS(1, 1);
  auto s = segments(sent());
  ASSERT_EQ(s.size(), 7u);
  // The axis line is drawn from its far end back to the start, so the pen finishes where the first
  // tick begins. Seven segments are this line and the ticks at 0, 2, 4, 6, 8 and 10.
  EXPECT_TRUE(near(s[0].x0, 0.85f) && near(s[0].y0, 0.15f) && near(s[0].x1, 0.15f) &&
              near(s[0].y1, 0.15f));
  for (int i = 0; i < 6; ++i) {
    const Seg& t = s[static_cast<std::size_t>(i + 1)];
    EXPECT_TRUE(near(t.x0, 0.15f + 0.14f * static_cast<float>(i)) && near(t.x1, t.x0));
    EXPECT_TRUE(near(t.y0, 0.15f) && near(t.y1, 0.15f - 0.0125f)) << i;
  }
  EXPECT_FLOAT_EQ(gfx::DG().ax.offset, -0.0125f);
  rec(3).ins.clear();
  // A negative axis number puts the axis on the opposite side of the page: y at 0.85, with ticks
  // pointing right, still outward.
  gfx::AXIS(1, -2);
  s = segments(sent());
  ASSERT_EQ(s.size(), 7u);
  EXPECT_TRUE(near(s[0].x0, 0.85f) && near(s[0].y0, 0.85f) && near(s[0].y1, 0.15f));
  EXPECT_TRUE(near(s[1].x0, 0.85f) && near(s[1].x1, 0.8625f) && near(s[1].y1, 0.15f));
  // Minor ticks: 3 between each pair of major ticks, a quarter height, from the axis line.
  rec(3).ins.clear();
  // Works on the axis drawn last, the right-hand one. Five gaps with three minor ticks each give
  // 15; the first lies 0.14 / 4 = 0.035 above the start.
  gfx::AXTIC(4);
  s = segments(sent());
  EXPECT_EQ(s.size(), 15u);
  EXPECT_TRUE(near(s[0].x0, 0.85f) && near(s[0].x1, 0.85625f) && near(s[0].y0, 0.15f + 0.035f));
  // Grid lines across the page, alternately down and up; line code 0 draws nothing.
  gfx::SELAX(1);
  rec(3).ins.clear();
  gfx::AXGRD(2, 0);
  EXPECT_TRUE(sent().empty());
  gfx::AXGRD(1, 1);
  s = segments(sent());
  ASSERT_EQ(s.size(), 6u);
  EXPECT_TRUE(near(s[0].y0, 0.85f) && near(s[0].y1, 0.15f));
  EXPECT_TRUE(near(s[1].y0, 0.15f) && near(s[1].y1, 0.85f));
}

TEST_F(Diagram, DecadeGridAndAxisThroughThePen) {
  const float e[2] = {0, 3}, t[2] = {0, 10};
  gfx::DEFAXX(e, 2, 1);
  gfx::DEFAXA(t, 2, 2);
  gfx::AXIS(-1, 1);   // selected with its ticks, nothing drawn
  EXPECT_TRUE(sent().empty());
  gfx::AXGGRD(9, 3);
  const auto s = segments(sent());
  ASSERT_EQ(s.size(), 28u);   // four decade lines and eight inside each of three decades
  EXPECT_NEAR(s[1].x0 - s[0].x0, std::log10(2.0f) * 0.7f / 3, 1e-5f);
  gfx::LINE(0.3f, 0.5f, 0);
  rec(3).ins.clear();
  // The first argument sets the place: 1 is the page edge, 2 next to the previous axis, 3 through
  // the pen, here y = 0.5, and the negative value above selected the axis without drawing it.
  gfx::AXIS(3, 1);
  const auto a = segments(sent());
  ASSERT_FALSE(a.empty());
  EXPECT_NEAR(a[0].y0, 0.5f, 1e-6f);
}

TEST_F(Diagram, SecondAxisNextToThePreviousOne) {
  define_both();
  gfx::AXIS(1, 1);
  gfx::AXALAB();
  // Copied before the next AXIS call, which works with the same state. The labels have pushed it
  // beyond the tick length of 0.0125.
  const float reached = gfx::DG().ax.offset;
  rec(3).ins.clear();
  gfx::AXIS(2, 1);
  const auto s = segments(sent());
  ASSERT_FALSE(s.empty());
  EXPECT_NEAR(s[0].y0, 0.15f + reached, 1e-6f);
  EXPECT_LT(reached, -0.0125f);
}

TEST(DiagramFormats, ChosenFormatsAndLabelTexts) {
  gfx::gfx_reset_for_tests();
  struct Case {
    float first, last, step;
    int ifmt, nchar, ndec;
  };
  // Format 1 is whole numbers, 2 fixed decimals and 3 an exponent. The width must hold the longest
  // label with its sign: -0.50 needs 5 characters and 2 decimals because the step is 0.25.
  for (const Case c : {Case{0, 12, 2, 1, 2, 0}, Case{0, 1.2f, 0.2f, 2, 3, 1},
                       Case{0, 0.6f, 0.1f, 2, 3, 1}, Case{1.0e6f, 6.0e6f, 1.0e6f, 3, 7, 1},
                       Case{-0.5f, 0.5f, 0.25f, 2, 5, 2}}) {
    int ifmt = 0, nchar = 0, ndec = 0;
    gfx::NICFMT(c.first, c.last, c.step, ifmt, nchar, ndec);
    EXPECT_EQ(ifmt, c.ifmt) << c.first << " " << c.last;
    EXPECT_EQ(nchar, c.nchar) << c.first << " " << c.last;
    EXPECT_EQ(ndec, c.ndec) << c.first << " " << c.last;
  }
  int ifmt = 0, nchar = 0, ndec = 0;
  // The arguments are exponents: 10^-2 = 0.01 asks for two decimals and 10^2 = 100.00 for six
  // characters.
  gfx::NIGFMT(-2, 2, ifmt, nchar, ndec);
  EXPECT_EQ(ifmt, 2);
  EXPECT_EQ(nchar, 6);
  EXPECT_EQ(ndec, 2);
  struct Text {
    float v;
    int ifmt, nchar, ndec;
    const char* text;
  };
  // A field too narrow for the leading zero drops it, so 0.5 is .5 in two characters and 0.5 in
  // three. Halves round away from zero, 2.5 to 3 and -2.5 to -3, where a C printf rounding to even
  // would normally give 2.
  for (const Text t : {Text{0.5f, 2, 2, 1, ".5"}, Text{-0.5f, 2, 3, 1, "-.5"},
                       Text{0.5f, 2, 3, 1, "0.5"}, Text{2.5f, 1, 2, 0, "3"},
                       Text{-2.5f, 1, 2, 0, "-3"}, Text{1.0e6f, 3, 7, 1, "1.0E+06"}}) {
    std::array<char, 30> field{};
    int nc = 0;
    float w = 0;
    gfx::DGLFMT(t.v, t.ifmt, t.nchar, t.ndec, nc, field, w);
    // The text stands at the right end of the 30 characters, and nc is the position of its first
    // character counted from 1, hence the - 1.
    EXPECT_EQ(std::string(field.data() + nc - 1, field.data() + 30), t.text) << t.v;
    EXPECT_GT(w, 0);
  }
}

TEST_F(Diagram, LabelsOfLinearAndDecadeAxes) {
  // Device characters are needed here: texts() sees text instructions, while software characters
  // are drawn as strokes.
  gfx::SOFCHA(0);
  const float t[2] = {0, 1.2f};
  gfx::DEFAXA(t, 2, 1);
  gfx::DEFAXA(t, 2, 2);
  gfx::AXIS(1, 1);
  rec(3).ins.clear();
  gfx::AXALAB();
  EXPECT_EQ(texts(sent()), (std::vector<std::string>{"0.0", "0.2", "0.4", "0.6", "0.8", "1.0",
                                                      "1.2"}));
  const float e[2] = {-2, 1};
  gfx::DEFAXX(e, 2, 1);
  gfx::AXIS(1, 1);
  rec(3).ins.clear();
  gfx::AXXLAB();
  EXPECT_EQ(texts(sent()), (std::vector<std::string>{"0.01", "0.10", "1.00", "10.00"}));
  // Text labels; a title moves OFFSET outward.
  gfx::AXIS(1, 2);
  const std::string_view names[3] = {"A", "", "C  "};
  rec(3).ins.clear();
  // Three names are repeated over the seven ticks as A, blank, C, A, blank, C, A. The blank one
  // uses up its tick but sends no text, and trailing blanks are cut, so five texts remain.
  gfx::AXILAB(names, 3);
  EXPECT_EQ(texts(sent()), (std::vector<std::string>{"A", "C", "A", "C", "A"}));   // 7 ticks
  const float before = gfx::DG().ax.offset;
  gfx::AXTIT("TITLE   ");
  EXPECT_EQ(texts(sent()).back(), "TITLE");
  EXPECT_NEAR(gfx::DG().ax.offset - before, (0.25f + 0.5f + 0.5f) * 0.025f, 1e-6f);
  // A heading of two lines hangs below the pen.
  gfx::LINE(0.5f, 0.95f, 0);
  rec(3).ins.clear();
  gfx::HEADNG("ONE*NTWO");
  EXPECT_EQ(texts(sent()), (std::vector<std::string>{"ONE", "TWO"}));
}

TEST_F(Diagram, CrowdedLabelsAreSlanted) {
  const float t[2] = {0, 10};
  gfx::DEFAXA(t, 2, 1);
  gfx::DEFAXA(t, 2, 2);
  // Three characters of width 0.05 take 0.15 page units against a tick spacing of 0.14.
  gfx::CSIZES(0.05f, 0.025f);   // "10" plus a character is wider than the tick spacing
  gfx::AXIS(1, 1);
  std::int32_t ia[1] = {0};
  float ra[10] = {};
  gfx::AXALAB();
  gfx::DATCHR(ia, 0, ra, 10);
  EXPECT_EQ(ra[7], 0.0f);   // the rotation is restored
  EXPECT_LT(gfx::DG().ax.offset, -0.0125f - 0.025f);
}

TEST_F(Diagram, CurvesBreakAtGaps) {
  define_both();
  const float x[5] = {1, 2, 3, 4, 5};
  for (const float gap : {1.0e30f, NAN, -INFINITY}) {
    const float y[5] = {1, 2, gap, 4, 5};
    rec(3).ins.clear();
    gfx::PLOTAB(x, y, 5, 1);
    const auto s = segments(sent());
    // The gap at the third point removes both segments that touch it, leaving 1 to 2 and 4 to 5.
    ASSERT_EQ(s.size(), 2u) << gap;
    EXPECT_TRUE(near(s[0].x1, 0.15f + 0.14f) && near(s[1].x0, 0.15f + 0.28f)) << gap;
    EXPECT_TRUE(near(s[1].x1, 0.15f + 0.35f)) << gap;
  }
  const float none[3] = {1.0e30f, NAN, INFINITY};
  gfx::LINE(0.3f, 0.4f, 0);
  rec(3).ins.clear();
  gfx::PLOTAB(x, none, 3, 1);
  EXPECT_TRUE(segments(sent()).empty());
  float px = 0, py = 0, pz = 0;
  gfx::DATUSR(px, py, pz);
  // Even a curve without a single point leaves the pen at the right edge of the page, at the
  // height it had before.
  EXPECT_FLOAT_EQ(px, 0.85f);
  EXPECT_FLOAT_EQ(py, 0.4f);
}

TEST_F(Diagram, HatchingSnakesBetweenRings) {
  float x[4] = {0, 1, 1, 0}, y[4] = {0, 0, 1, 1};
  gfx::LINE(0, 0, 0);
  EXPECT_EQ(gfx::DGHTCH(x, y, 4, {}, 0, 0, 0, 0.25f, 0, 1), 0);
  auto s = segments(sent());
  ASSERT_EQ(s.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    const Seg& l = s[static_cast<std::size_t>(i)];
    // The first line lies one spacing inside the lower edge, so that edge gets none, while the
    // upper edge at y = 1 does: 0.25, 0.5, 0.75 and 1. Directions must alternate, which keeps the
    // pen's way between lines short.
    EXPECT_TRUE(near(l.y0, 0.25f * static_cast<float>(i + 1)) && near(l.y1, l.y0));
    EXPECT_TRUE(near(std::fabs(l.x1 - l.x0), 1));
    if (i > 0) {
      EXPECT_NE(l.x1 > l.x0, s[static_cast<std::size_t>(i - 1)].x1 > s[static_cast<std::size_t>(i - 1)].x0);
    }
  }
  // An outer square 0..4 with a hole 1..3: the line y = 2 has two pieces.
  float hx[8] = {0, 4, 4, 0, 1, 3, 3, 1}, hy[8] = {0, 0, 4, 4, 1, 1, 3, 3};
  // Holds the position, counted from 1, of the first vertex of the second ring: vertices 1 to 4
  // are the outer square and 5 to 8 the hole.
  const int ring[1] = {5};
  rec(3).ins.clear();
  EXPECT_EQ(gfx::DGHTCH(hx, hy, 8, ring, 1, 0, 0, 2, 0, 1), 0);
  s = segments(sent());
  ASSERT_EQ(s.size(), 3u);   // y = 2 in two pieces, y = 4
  EXPECT_TRUE(near(std::fabs(s[0].x1 - s[0].x0), 1) && near(std::fabs(s[1].x1 - s[1].x0), 1));
  EXPECT_EQ(hx[4], 1);   // the vertices are the caller's again
}

TEST_F(Diagram, MarkersFilledAndPlain) {
  define_both();
  const float x[3] = {2, 4, 6}, y[3] = {2, 4, 6};
  auto run = [&](int mark) {
    rec(3).ins.clear();
    gfx::PLOMAR(x, y, 3, mark);
    return segments(sent());
  };
  // 3 mm on a device of 4 m per unit: 0.00075 units; a large square's side.
  const auto plain = run(5);
  // Three markers of four sides each. Filling adds strokes to these, so filled markers are
  // recognised by a larger count.
  ASSERT_EQ(plain.size(), 12u);
  EXPECT_NEAR(std::fabs(plain[0].x1 - plain[0].x0), 0.00075f, 1e-7f);
  const auto filled = run(105);
  EXPECT_GT(filled.size(), plain.size());
  EXPECT_EQ(run(45).size(), filled.size());
  const auto zero = run(95);
  EXPECT_EQ(zero.size(), 12u);
  EXPECT_NEAR(std::fabs(zero[0].y1 - zero[0].y0), 0.000375f, 1e-7f);
  EXPECT_EQ(run(-7).size(), 12u);
  float px = 0, py = 0, pz = 0;
  gfx::DATUSR(px, py, pz);
  EXPECT_FLOAT_EQ(px, 0.85f);
}

TEST_F(Diagram, HistogramBars) {
  gfx::DEFAXI(12, 1, 1);
  const float v[2] = {0, 10};
  gfx::DEFAXA(v, 2, 2);
  std::vector<float> tab(12, 5.0f);
  rec(3).ins.clear();
  gfx::PLHIS(tab, 12, 0.99f, -1);
  auto s = segments(sent());
  ASSERT_EQ(s.size(), 48u);
  const float cat = 0.7f / 12;
  for (int i = 0; i < 12; ++i) {
    // An unhatched bar is four segments, so bar i starts at 4i. The negative angle passed above
    // turns hatching off.
    const Seg& top = s[static_cast<std::size_t>(4 * i)];   // right to left at the base
    const float centre = 0.15f + cat * (static_cast<float>(i) + 0.5f);
    EXPECT_NEAR((top.x0 + top.x1) / 2, centre, 1e-5f);
    EXPECT_NEAR(std::fabs(top.x1 - top.x0), 0.99f * cat, 1e-5f);
  }
  // Hatched at 45 degrees: more lines; a value below the axis start draws downward.
  const float low[1] = {-2};
  rec(3).ins.clear();
  gfx::PLHIS(low, 1, 0.8f, 45.0f);
  s = segments(sent());
  ASSERT_GT(s.size(), 4u);
  // The value -2 lies 2 * 0.07 = 0.14 below the axis start. The first segment is already a hatch
  // line, not the outline, and its 45 degrees hold in page units although the two axes have
  // different scales.
  EXPECT_NEAR(s[0].y0, 0.15f - 0.14f, 1e-5f);
  const Seg& h = s[0];
  EXPECT_NEAR(std::fabs(h.y1 - h.y0), std::fabs(h.x1 - h.x0), 1e-5f);
  // Both axes continuous: a warning and nothing drawn; the next curve reads plainly.
  gfx::DEFAXA(v, 2, 1);
  ReportCapture cap;
  rec(3).ins.clear();
  gfx::PLHIS(tab, 12, 0.99f, -1);
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(cap.lines()[0], report(69, 2, 0, 0, 0, 0)[0]);
  // The refused call must not leave another stride behind, or the next table would be read with
  // values skipped.
  EXPECT_EQ(gfx::DG().stride[0], 1);
}

TEST_F(DiagramDeathTest, TooManyBars) {
  gfx::DEFAXI(12, 1, 1);
  const float v[2] = {0, 10};
  gfx::DEFAXA(v, 2, 2);
  std::vector<float> tab(101, 1.0f);
  EXPECT_EXIT(
      {
        reports_to_stderr();
        gfx::PLHIS(tab, 101, 1, -1);
      },
      ::testing::ExitedWithCode(1), "QELD ERROR +11\n.*\n.*\n.*ROUTINE NO. +627\n.*\n.*VALUE +101");
}

}  // namespace
