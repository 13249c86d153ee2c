// Polygon fill and hatching, seen through a recording device with the capabilities each case
// declares.
#include <cmath>

#include "graphics/gfxdevice.h"
#include "graphics/gfxline.h"
#include "graphics/gfxpicture.h"
#include "graphics/gfxpoly.h"
#include "graphics/gfxtrans.h"
#include "gfx_fixture.h"

using namespace gfxtest;

namespace {

using Ins = std::vector<std::int32_t>;

constexpr int kPatterns = 0x20, kSpans = 0x4, kHatches = 0x10, kSomePatterns = 0x2;

class Fill : public GfxTest {
 protected:
  void open(int flags, float pixel = 0) {
    rec(3).flags = flags;
    if (pixel > 0) rec(3).reals[4] = pixel;
    const float w[4] = {0, 1, 0, 1};
    gfx::WINDW(w);
    gfx::NITDEV(kRecA);
    gfx::BGNPIC(1);
    rec(3).ins.clear();
  }
  static std::vector<Ins>& sent() { return rec(3).ins; }
  static void poly(std::vector<std::array<float, 2>> p, int type) {
    std::vector<float> x, y;
    for (auto [a, b] : p) x.push_back(a), y.push_back(b);
    gfx::POLY(x, y, static_cast<int>(p.size()), type);
  }
  static void square(float x0, float y0, float x1, float y1, int type) {
    poly({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, type);
  }
};

float fx(const Ins& i, int k) { return std::bit_cast<float>(i[k]); }

// One hatch segment: where it starts and ends.
struct Segment {
  float x0, y0, x1, y1;
};
// The move/draw pairs of the instructions from FIRST on.
std::vector<Segment> segments(const std::vector<Ins>& ins, std::size_t first = 0) {
  std::vector<Segment> out;
  for (std::size_t i = first; i + 1 < ins.size(); i += 2) {
    EXPECT_EQ(ins[i][0], 5 + 16 * 1) << i;
    EXPECT_EQ(ins[i + 1][0], 5 + 16 * 3) << i;
    out.push_back({fx(ins[i], 1), fx(ins[i], 2), fx(ins[i + 1], 1), fx(ins[i + 1], 2)});
  }
  return out;
}

TEST_F(Fill, SolidPolygonGoesToTheDeviceAsOneOutline) {
  open(0);
  square(0.1f, 0.2f, 0.3f, 0.4f, 1);
  const std::vector<Ins> expected = {
      words({8 + 16 * 11 + 256}), pos(1, 0.1f, 0.2f), pos(3, 0.3f, 0.2f), pos(3, 0.3f, 0.4f),
      pos(3, 0.1f, 0.4f),         pos(3, 0.1f, 0.2f), words({8 + 16 * 11})};
  EXPECT_EQ(sent(), expected);
  float x, y, z;
  gfx::DATUSR(x, y, z);
  EXPECT_EQ(x, 0.1f);
  EXPECT_EQ(y, 0.2f);
}

TEST_F(Fill, SoftwareHatchRunsBackAndForthAtTheSpacing) {
  open(0);
  square(0.205f, 0.205f, 0.295f, 0.295f, 6);   // angle 0
  ASSERT_FALSE(sent().empty());
  EXPECT_EQ(sent()[0], words({12 + 16 + 256}));
  const auto seg = segments(sent(), 1);
  ASSERT_EQ(seg.size(), 9u);
  for (std::size_t i = 0; i < seg.size(); ++i) {
    EXPECT_NEAR(seg[i].y0, 0.29f - 0.01f * i, 1e-6) << i;
    EXPECT_EQ(seg[i].y0, seg[i].y1);
    const bool forward = i % 2 == 0;
    EXPECT_NEAR(seg[i].x0, forward ? 0.205f : 0.295f, 1e-6) << i;
    EXPECT_NEAR(seg[i].x1, forward ? 0.295f : 0.205f, 1e-6) << i;
  }
}

TEST_F(Fill, StylesAboveTenHatchAsThreeToTen) {
  open(0);
  square(0.2f, 0.2f, 0.3f, 0.3f, 3);
  const auto as_three = sent();
  sent().clear();
  square(0.2f, 0.2f, 0.3f, 0.3f, 11);
  EXPECT_EQ(sent(), as_three);
  // Style 3 runs at 3/4 pi: every segment rises to the left.
  for (const Segment& s : segments(as_three, 1))
    EXPECT_NEAR((s.y1 - s.y0) / (s.x1 - s.x0), -1, 1e-3);
}

TEST_F(Fill, DeviceHatchesAreDefinedOncePerStyle) {
  open(kHatches);
  square(0.2f, 0.2f, 0.3f, 0.3f, 3);
  square(0.2f, 0.2f, 0.3f, 0.3f, 3);
  square(0.2f, 0.2f, 0.3f, 0.3f, 11);
  std::vector<Ins> heads;
  for (const Ins& i : sent())
    if ((i[0] & 15) != 5) heads.push_back(i);
  const Ins hatch_kind = words({12 + 16 + 256}), end = words({8 + 16 * 11});
  const std::vector<Ins> expected = {
      hatch_kind, words({11 + 16 * 3 + 256 * 2, 3, 235}), words({8 + 16 * 11 + 256 * 3}), end,
      hatch_kind, words({8 + 16 * 11 + 256 * 3}),         end,
      hatch_kind, words({8 + 16 * 11 + 256 * 11}),        end};
  EXPECT_EQ(heads, expected);
}

// A scan line through a vertex: a valley vertex (both edges above) adds no crossing, a peak
// (both edges below) adds two; the line through it is drawn either way.
TEST_F(Fill, ScanLinesThroughVerticesKeepTheCountEven) {
  struct Case {
    std::vector<std::array<float, 2>> outline;
    std::vector<std::array<int, 2>> at_025;   // x ends of the segments at y = 0.25, in 1/1000
  };
  const Case cases[] = {
      {{{0.205f, 0.205f}, {0.295f, 0.205f}, {0.295f, 0.295f}, {0.25f, 0.25f}, {0.205f, 0.295f}},
       {{205, 295}}},
      {{{0.205f, 0.295f}, {0.205f, 0.205f}, {0.25f, 0.25f}, {0.295f, 0.205f}, {0.295f, 0.295f}},
       {{205, 250}, {250, 295}}}};
  for (const Case& c : cases) {
    open(0);
    poly(c.outline, 6);
    std::vector<std::array<int, 2>> found;
    const auto milli = [](float v) { return static_cast<int>(std::lround(v * 1000)); };
    for (const Segment& s : segments(sent(), 1))
      if (s.y0 == 0.25f)
        found.push_back({milli(std::min(s.x0, s.x1)), milli(std::max(s.x0, s.x1))});
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, c.at_025);
    gfx::ENDPIC();
    gfx::RLSDEV(kRecA);
    rec(3) = Recorded{};
  }
}

TEST_F(Fill, ClippedPolygonIsHatchedOnlyInsideTheWindow) {
  open(0);
  gfx::CLICTL(1);
  square(0.905f, 0.405f, 1.5f, 0.495f, 6);
  const auto seg = segments(sent(), 1);
  ASSERT_EQ(seg.size(), 9u);
  for (const Segment& s : seg) {
    EXPECT_NEAR(std::min(s.x0, s.x1), 0.905f, 1e-6);
    EXPECT_NEAR(std::max(s.x0, s.x1), 1.0f, 1e-6);
  }
  EXPECT_EQ(gfx::K().clipping, 1);
}

// Fills that cannot be done whole are reported and the run goes on: a polygon far too tall for
// the spacing and one whose first vertex has no value fill nothing; 10000 clipped vertices are
// filled as far as they go.
TEST_F(Fill, OversizedFillsAreReportedAndTheRunGoesOn) {
  open(0);
  ReportCapture cap;
  square(0.2f, 0.0f, 0.3f, 1e5f, 6);
  poly({{0.2f, std::nanf("")}, {0.3f, 0.2f}, {0.3f, 0.3f}}, 6);
  for (const Ins& i : sent()) EXPECT_NE(i[0] & 15, 5);
  gfx::CLICTL(1);
  std::vector<std::array<float, 2>> circle;
  for (int i = 0; i < 10000; ++i)
    circle.push_back({0.5f + 0.05f * std::cos(i * 6.2831853e-4f),
                      0.5f + 0.05f * std::sin(i * 6.2831853e-4f)});
  poly(circle, 6);
  EXPECT_EQ(segments(sent(), 3).size(), 10u);   // lines 0.54 down to 0.45
  const auto lines = cap.lines();
  ASSERT_EQ(lines.size(), 21u);
  for (auto [at, message] : {std::array<int, 2>{0, 53}, {7, 53}, {14, 51}}) {
    EXPECT_EQ(lines[at], report(message, 2, 0, 0, 0, 0)[0]);
    EXPECT_EQ(lines[at + 1], report(message, 2, 0, 0, 0, 0)[1]);
  }
}

using FillDeathTest = Fill;
TEST_F(FillDeathTest, MoreThanTwentyCrossingsOnALineEndTheRun) {
  open(0);
  std::vector<std::array<float, 2>> comb = {{0.1f, 0.1f}};
  for (int t = 0; t < 11; ++t) {
    comb.push_back({0.2f + 0.06f * t, 0.295f});
    comb.push_back({0.23f + 0.06f * t, 0.15f});
  }
  comb.push_back({0.9f, 0.1f});
  EXPECT_EXIT(
      {
        reports_to_stderr();
        poly(comb, 6);
      },
      ::testing::ExitedWithCode(1), "QELD ERROR +53\n.*SEVERITY +3\n");
}

TEST_F(Fill, SpanDeviceGetsOneDefinitionThenSpans) {
  open(kPatterns | kSpans, 0.01f);   // 100 pixels a window unit
  square(0.2f, 0.2f, 0.3f, 0.3f, 3);
  square(0.2f, 0.2f, 0.3f, 0.3f, 3);
  const std::vector<Ins>& ins = sent();
  const Ins definition = words({11 + 16 * 2 + 256 * 7, 3, 2, 2, 0, 1, 1, 0});
  EXPECT_EQ(std::count(ins.begin(), ins.end(), definition), 1);
  ASSERT_GE(ins.size(), 3u);
  EXPECT_EQ(ins[0], words({12 + 16 + 256 * 2}));
  EXPECT_EQ(ins[1], definition);
  EXPECT_EQ(ins[2], words({11 + 16 * 8 + 256 * 3, 20, 30, 30}));
  int spans = 0;
  for (const Ins& i : ins) {
    EXPECT_NE(i[0] & 255, 12) << "no software-fill bracket";
    spans += i[0] == 11 + 16 * 8 + 256 * 3;
  }
  EXPECT_EQ(spans, 2 * 10);   // rows 30 down to 21: row 20 only touches the lower edge

  // Released and opened again, the device is told the pattern again.
  gfx::ENDPIC();
  gfx::RLSDEV(kRecA);
  open(kPatterns | kSpans, 0.01f);
  square(0.2f, 0.2f, 0.3f, 0.3f, 3);
  EXPECT_EQ(std::count(sent().begin(), sent().end(), definition), 1);
}

TEST_F(Fill, PatternWithoutDeviceSupportIsFilledByTheDeviceAsStyleTwo) {
  open(kPatterns);
  square(0.2f, 0.2f, 0.3f, 0.3f, 4);
  ASSERT_EQ(sent().size(), 8u);
  EXPECT_EQ(sent()[0], words({12 + 16 + 256 * 2}));
  EXPECT_EQ(sent()[1], words({8 + 16 * 11 + 256 * 2}));
  EXPECT_EQ(sent()[7], words({8 + 16 * 11}));
}

// Software pattern runs: the cells of the pattern row that belongs to the pixel row, from the
// column of the first pixel on, 117 cells an instruction.
TEST_F(Fill, LibraryRunsRepeatThePatternAlongTheRow) {
  open(kPatterns | kSomePatterns, 0.01f);
  square(0.0f, 0.105f, 2.5f, 0.125f, 8);   // pixels 0..250 on rows 12 and 11
  const std::vector<Ins>& ins = sent();
  ASSERT_GE(ins.size(), 3u);
  EXPECT_EQ(ins[1], words({12 + 256}));
  EXPECT_EQ(ins.back(), words({12}));
  std::vector<Ins> runs(ins.begin() + 2, ins.end() - 1);
  // Row 12: trunc(x + 0.5) = 0 to trunc(250 - 0.5) = 249: 250 cells in 117 + 117 + 16.
  ASSERT_EQ(runs.size(), 6u);
  EXPECT_EQ(runs[0][0], 11 + 16 * 6 + 256 * 119);
  EXPECT_EQ(runs[2][0], 11 + 16 * 6 + 256 * 18);
  EXPECT_EQ(runs[1][1], 117);
  EXPECT_EQ(runs[1][2], 12);
  EXPECT_EQ(runs[3][2], 11);
  // Pattern 8 is 4 x 4 with cells 3, 7, 9, 10, 11, 12, 15 set; row 12 uses pattern row
  // 4 - 12 mod 4 = 4 (cells 13-16: 0 0 1 0).
  for (int i = 0; i < 117; ++i) EXPECT_EQ(runs[0][3 + i], i % 4 == 2 ? 1 : 0) << i;
  EXPECT_EQ(runs[1][3], 0);   // column 117 mod 4 = 1
  EXPECT_EQ(runs[1][4], 1);
}

}  // namespace
