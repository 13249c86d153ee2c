// The shared diagram set-up: settings, plot sizes, device selection and viewport, the range
// guard of flat axes and the line formatting through the message buffer.
#include "reports/dgsetup.h"

#include <cmath>

#include "graphics/gfxline.h"
#include "graphics/gfxpicture.h"
#include "graphics/gfxtrans.h"
#include "pictures/vemo.h"
#include "tests/reports/diagram_fixture.h"

using namespace dgtest;

namespace {

// Exercises the steps diagrams share before drawing: reading settings from the parameter store,
// choosing device and viewport by mode, separating flat axis ranges and formatting range lines.
// The device tests read the settings, run the set-up and then draw a diagonal, and only after that
// look at the viewport the recording device received. Which device is current carries over from
// one set-up call to the next, and some tests rely on that.
class DiagramSetup : public DiagramTest {
 protected:
  // A diagonal across the whole window after the set-up; its far end on the device.
  static std::pair<float, float> diagonal_end(Device& d) {
    gfx::WINDW(std::array<float, 4>{0, 1, 0, 1});
    gfx::BGNPIC(1);
    gfx::LINE(0, 0, 0);
    gfx::LINE(1, 1, 1);
    gfx::ENDPIC();
    // Searched from the back because the device may still hold items of earlier pictures; the last
    // draw belongs to this diagonal.
    for (auto it = d.items.rbegin(); it != d.items.rend(); ++it)
      if (it->kind == Item::Draw) return {it->x, it->y};
    return {-1, -1};
  }
};

TEST_F(DiagramSetup, SettingsComeFromTheParameterStore) {
  app::PUTI(163, 2);
  app::PUTI(166, 1);
  app::PUTR(221, 3.5F);
  app::PUTR(224, -2.0F);
  const rep::DiagramSettings s = rep::read_diagram_settings();
  EXPECT_EQ(s.display_device, kDisplay);
  EXPECT_EQ(s.hardcopy_device, kHardcopy);
  EXPECT_EQ(s.character_kind, 1);
  EXPECT_FALSE(s.grid_on());
  EXPECT_TRUE(s.x_fixed());
  EXPECT_FALSE(s.y_fixed());
  EXPECT_EQ(s.colour, 1);
  EXPECT_EQ(s.abscissa, 1);
  EXPECT_FLOAT_EQ(s.xmin, 3.5F);
  EXPECT_FLOAT_EQ(s.ymax, -2.0F);
}

TEST_F(DiagramSetup, PlotSizesAreTheSidesOfA1ToA5) {
  const float expected[] = {0.56F, 0.40F, 0.28F, 0.20F, 0.14F};
  for (int ipap = 1; ipap <= 5; ++ipap) EXPECT_FLOAT_EQ(rep::plot_size(ipap), expected[ipap - 1]);
  // Sizes outside 1 to 5 take the nearest end: 0 gives the size of 1, and 9 that of 5.
  EXPECT_FLOAT_EQ(rep::plot_size(0), 0.56F);
  EXPECT_FLOAT_EQ(rep::plot_size(9), 0.14F);
}

TEST_F(DiagramSetup, PlotOpensTheHardcopyWithAViewportOfThePlotSize) {
  const rep::DiagramSettings s = rep::read_diagram_settings();
  const std::int32_t before = pic::IGDEV();
  // The set-up returns the device that was current before the call, not the one it selects.
  EXPECT_EQ(rep::diagram_device_setup(s, rep::kModePlot, 4), before);
  EXPECT_EQ(hardcopy().opens, 1);
  EXPECT_EQ(display().opens, 0);
  EXPECT_EQ(pic::IGDEV(), kHardcopy);
  // A4 is 0.20 m and one normalised unit of the recorder 0.4 m: the diagram fills half of it.
  diagonal_end(hardcopy());
  ASSERT_FALSE(hardcopy().viewports.empty());
  EXPECT_FLOAT_EQ(hardcopy().viewports.back()[0], 0.5F);
  EXPECT_FLOAT_EQ(hardcopy().viewports.back()[2], 0.5F);
  rep::diagram_device_setup(s, rep::kModePlot, 3);
  diagonal_end(hardcopy());
  // Size 3 is 0.28 m, and 0.28 / 0.4 = 0.7. The hardcopy is already current here, so the new
  // viewport comes without a second open.
  EXPECT_FLOAT_EQ(hardcopy().viewports.back()[0], 0.7F);
  EXPECT_EQ(hardcopy().opens, 1);
}

TEST_F(DiagramSetup, DisplayOpensTheDisplayDeviceWithTheWholeViewport) {
  const rep::DiagramSettings s = rep::read_diagram_settings();
  rep::diagram_device_setup(s, rep::kModeDisplay, 4);
  EXPECT_EQ(display().opens, 1);
  EXPECT_EQ(hardcopy().opens, 0);
  EXPECT_EQ(pic::IGDEV(), kDisplay);
  diagonal_end(display());
  ASSERT_FALSE(display().viewports.empty());
  // The size argument 4 has no effect in this mode; as a plot it would have given 0.5.
  EXPECT_FLOAT_EQ(display().viewports.back()[0], 1.0F);
}

TEST_F(DiagramSetup, AnotherModeKeepsTheCurrentDeviceAndViewport) {
  const rep::DiagramSettings s = rep::read_diagram_settings();
  rep::diagram_device_setup(s, rep::kModePlot, 4);
  // Mode 0 selects nothing, so the size 1 passed here is ignored and the viewport stays at the 0.5
  // set for size 4.
  EXPECT_EQ(rep::diagram_device_setup(s, 0, 1), kHardcopy);
  diagonal_end(hardcopy());
  EXPECT_FLOAT_EQ(hardcopy().viewports.back()[0], 0.5F);
  EXPECT_EQ(display().opens, 0);
}

TEST_F(DiagramSetup, FlatAxisRangesAreSeparated) {
  struct Case {
    float low, high, want_low, want_high;
  } cases[] = {
      {0, 0, -1.0e-7F, 1.0e-7F},
      {1000, 1000, 999.999F, 1000.001F},
      {-5, -5, -5.000005F, -4.999995F},
      {1, 2, 1, 2},
  };
  for (const Case& c : cases) {
    float low = c.low, high = c.high;
    rep::separate_axis_ends(low, high);
    EXPECT_FLOAT_EQ(low, c.want_low) << c.low;
    EXPECT_FLOAT_EQ(high, c.want_high) << c.high;
    EXPECT_LT(low, high);
  }
}

TEST_F(DiagramSetup, RangeLinesAreFormattedWithoutBeingIssued) {
  const auto lines = rep::range_lines(1.5F, 0.0F, 99.9F, 100.0F, 985, 1001);
  EXPECT_EQ(lines[0].size(), 72U);
  EXPECT_TRUE(lines[0].starts_with("Defined time series start: ")) << lines[0];
  EXPECT_NE(lines[0].find("Start of total:"), std::string::npos);
  EXPECT_NE(lines[0].find("1.5"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("99.9"), std::string::npos) << lines[1];
  // The count is right-aligned in the 11 characters after the colon, eight blanks and 985 here,
  // which ends the left half at column 37.
  EXPECT_EQ(lines[2].substr(0, 37), "No. of points            :        985");
  EXPECT_NE(lines[2].find("No. of points :       1001"), std::string::npos) << lines[2];
  EXPECT_EQ(messages(), "");
}

}  // namespace
