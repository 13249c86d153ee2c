// A complete diagram drawn by the diagram package into an EPS file and checked with
// ghostscript: it renders without error, its painted box lies inside the declared one, the
// curve is where the axes put it, and a marker measures its 3 mm on paper.
#include <cmath>
#include <filesystem>
#include <functional>
#include <vector>

#include "graphics/dgpack.h"
#include "graphics/gfxdevice.h"
#include "graphics/gfxline.h"
#include "graphics/gfxpicture.h"
#include "tests/devices/gs_helpers.h"
#include "tests/graphics/gfx_fixture.h"

using namespace gfxtest;
using namespace gstest;
namespace fs = std::filesystem;

namespace {

constexpr int kPostScript = 90;
// This comes to 554.88 points, the factor that turns page coordinates into positions on the
// rendered sheet.
constexpr double kPointsPerUnit = 2312 * 0.24;   // A4 portrait: one normalised unit in points

class DiagramEps : public FileGfxTest {
 protected:
  // Runs draw between opening and releasing the device and returns the text of the finished file.
  // NITOPT must come before NITDEV, because its first option carries the output number from
  // PLFNAM. The file is read only after RLSDEV, once the device has let go of it.
  std::string plot(const std::string& name, const std::function<void()>& draw) {
    const std::string path = dir_ + name;
    const std::int32_t opt[4] = {gfx::PLFNAM(1, path), 1, 0, 1};
    gfx::NITOPT(opt, 4);
    gfx::NITDEV(kPostScript);
    gfx::BGNPIC(1);
    draw();
    gfx::ENDPIC();
    gfx::RLSDEV(kPostScript);
    return read_file(path);
  }
};

TEST_F(DiagramEps, CompleteDiagramRendersWhereTheAxesPutIt) {
  if (!have_ghostscript()) GTEST_SKIP() << "ghostscript is not installed";
  constexpr int kN = 10000;
  std::vector<float> x(kN), y(kN);
  for (int i = 0; i < kN; ++i) {
    // Dividing by kN - 1 makes the last abscissa exactly 10, so the data span 0 to 10 inclusive.
    x[static_cast<std::size_t>(i)] = 10.0f * static_cast<float>(i) / (kN - 1);
    y[static_cast<std::size_t>(i)] = std::sin(x[static_cast<std::size_t>(i)]);
  }
  std::vector<std::array<float, 2>> samples;   // page points of the curve
  // The lambda may capture by reference because plot calls it before returning; samples is
  // therefore filled when the pixel checks start.
  const std::string text = plot("diagram.eps", [&] {
    gfx::DEFPAG(0.55f, 0.9f, 2);
    gfx::DEFAXA(x, kN, 1);
    gfx::DEFAXA(y, kN, 2);
    gfx::AXIS(1, 1);
    gfx::AXTIC(2);
    gfx::AXALAB();
    gfx::AXTIT("TIME [S]");
    gfx::AXIS(1, 2);
    gfx::AXALAB();
    gfx::AXTIT("AMPLITUDE");
    // Axis 2 was drawn last, so axis 1 is selected again before the grid call.
    gfx::SELAX(1);
    gfx::AXGRD(1, 3);
    gfx::LINE(0.5f, 0.97f, 0);
    gfx::HEADNG("RESPONSE");
    gfx::PLOTAB(x, y, kN, 1);
    // Takes indices 500, 1500 up to 9500, keeping clear of both curve ends. PLOPAG has to run
    // here, before the histogram below redefines page area and axes.
    for (int k = 0; k < 10; ++k) {
      const std::size_t i = static_cast<std::size_t>(k * 1000 + 500);
      float px = 0, py = 0;
      gfx::PLOPAG(x[i], y[i], px, py);
      samples.push_back({px, py});
    }
    const float mx[3] = {2, 5, 8}, my[3] = {0.5f, -0.5f, 0.5f};
    gfx::PLOMAR(mx, my, 3, 105);
    // A hatched histogram below.
    gfx::DEFPAG(0.1f, 0.4f, 2);
    gfx::DEFAXI(12, 1, 1);
    // Two values are enough to span the axis: the bars run from 1 to 12, so the tallest just
    // reaches the top.
    const float range[2] = {0, 12};
    gfx::DEFAXA(range, 2, 2);
    gfx::AXIS(1, 1);
    gfx::AXIS(1, 2);
    gfx::AXALAB();
    std::vector<float> bars(12);
    for (int i = 0; i < 12; ++i) bars[static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
    gfx::PLHIS(bars, 12, 0.8f, 45.0f);
  });
  const auto declared = boxes(text, "\n%%BoundingBox");
  ASSERT_EQ(declared.size(), 1u);
  const auto painted = painted_boxes(dir_ + "diagram.eps");
  ASSERT_EQ(painted.size(), 1u);
  EXPECT_GE(painted[0].llx, declared[0].llx);
  EXPECT_GE(painted[0].lly, declared[0].lly);
  EXPECT_LE(painted[0].urx, declared[0].urx);
  EXPECT_LE(painted[0].ury, declared[0].ury);

  const std::string ppm = dir_ + "diagram.ppm";
  ASSERT_EQ(render_a4(dir_ + "diagram.eps", ppm, 144, "ppmraw", true), 0);
  const Ppm img = read_ppm(ppm);
  // A4 at 144 dpi is about 1190 pixels wide, while a 72 dpi rendering of about 595 would fail
  // here.
  ASSERT_GT(img.width, 1000);
  for (const auto& p : samples) {
    // At 144 dpi a point is two pixels; 20 and 25 are the page offsets in points. For p[0] = 0.5
    // this gives (20 + 277.44) * 2, cut to 594.
    const int px = static_cast<int>((20 + p[0] * kPointsPerUnit) * 2);
    // Image rows count downwards from the top, page points upwards from the bottom, hence the
    // subtraction.
    const int py = img.height - static_cast<int>((25 + p[1] * kPointsPerUnit) * 2);
    int dark = 0;
    // One dark pixel in this 5 by 5 window suffices, which absorbs truncation to whole pixels.
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) dark += img.dark(px + dx, py + dy);
    EXPECT_GT(dark, 0) << p[0] << " " << p[1];
  }
}

TEST_F(DiagramEps, FilledSquareMarkerMeasuresThreeMillimetres) {
  if (!have_ghostscript()) GTEST_SKIP() << "ghostscript is not installed";
  plot("marker.eps", [] {
    // No axis is drawn, so the painted box is that of the marker alone.
    const float t[2] = {0, 1};
    gfx::DEFAXA(t, 2, 1);
    gfx::DEFAXA(t, 2, 2);
    const float at[1] = {0.5f};
    gfx::PLOMAR(at, at, 1, 105);
  });
  const auto painted = painted_boxes(dir_ + "marker.eps");
  ASSERT_EQ(painted.size(), 1u);
  // About 8.5 points, so sides from roughly 7.5 to 9.5 pass.
  const double mm3 = 3.0 * 72 / 25.4;
  EXPECT_NEAR(painted[0].urx - painted[0].llx, mm3, 1.0);
  EXPECT_NEAR(painted[0].ury - painted[0].lly, mm3, 1.0);
}

}  // namespace
