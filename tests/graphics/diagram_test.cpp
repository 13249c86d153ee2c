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

struct Seg {
  float x0, y0, x1, y1;
};

// The drawn segments of a recorded stream (moves start them, draws end them).
std::vector<Seg> segments(const std::vector<std::vector<std::int32_t>>& ins) {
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
    rec(3).ins.clear();
  }
  static const std::vector<std::vector<std::int32_t>>& sent() { return rec(3).ins; }
  // Axes 0..10 (step 2) along x and y.
  static void define_both() {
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
  gfx::NICLAB(1.0e6f, 1.0e6f + 0.125f, 1000, a, b, s);
  EXPECT_TRUE(std::isfinite(a) && std::isfinite(b));
  EXPECT_LE(a, 1.0e6f);
  EXPECT_GE(b, 1.0e6f + 0.125f);
  EXPECT_FLOAT_EQ(s, 1.0e-4f);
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
  gfx::MIMATB(t, 8, 1, lo, hi);
  EXPECT_EQ(lo, -1.0e30f);
  EXPECT_EQ(hi, 9.9e29f);
  gfx::MIMATB(std::span<const float>(t + 1, 3), 3, 1, lo, hi);
  EXPECT_EQ(lo, 1.0e30f);
  EXPECT_EQ(hi, -1.0e30f);
  // Every second value.
  const float u[] = {3, 100, 1, -100, 2};
  gfx::MIMATB(u, 3, 2, lo, hi);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 3);
}

TEST_F(Diagram, AxisDefinitionsAndFirstTicks) {
  std::vector<float> t(20);
  for (int i = 0; i < 20; ++i) t[static_cast<std::size_t>(i)] = 0.3f + 0.1f * static_cast<float>(i);
  gfx::DEFAXA(t, -20, 1);   // 0.3..2.2 reversed
  const gfx::DiagramState& g = gfx::DG();
  EXPECT_FLOAT_EQ(g.umin[0], 2.5f);
  EXPECT_FLOAT_EQ(g.umax[0], 0.0f);
  EXPECT_FLOAT_EQ(g.step[0], -0.5f);
  gfx::DEFAXX(t, 20, 2);
  EXPECT_EQ(g.umin[1], 0);
  EXPECT_EQ(g.umax[1], 3);
  EXPECT_EQ(g.step[1], 1);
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
  for (const Case c : {Case{0, 10, 2, 0, 6}, Case{0.5f, 10, 2, 2, 5},
                       Case{2.00005f, 10, 1, 2, 9}, Case{2.0002f, 10, 1, 3, 8},
                       Case{-5, 5, 2.5f, -5, 5}}) {
    const float u[2] = {c.umin, c.umax};
    gfx::DEFAXA(u, 2, 1);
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
  gfx::MIMATB(t, 1, 1, lo, hi);
  EXPECT_EQ(gfx::DG().pmin[0], 0.15f);
  EXPECT_EQ(gfx::DG().pmax[0], 0.85f);
  EXPECT_EQ(gfx::DG().depth, 0);
}

TEST_F(Diagram, ReportsOutsideThePackageNameItsCallers) {
  define_both();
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
