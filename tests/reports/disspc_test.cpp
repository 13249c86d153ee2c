// The spectrum diagram on the recording devices: the stored settings it reports, the spacing
// check, the legend values against the estimation kernel, the screen copy and flat spectra.
#include "reports/disspc.h"

#include <cmath>
#include <cstdlib>

#include "reports/dgsetup.h"
#include "stats/spectra.h"
#include "tests/reports/diagram_fixture.h"

using namespace dgtest;

namespace {

// Each test fills the work arrays with a synthetic series, stores the settings it needs, calls
// draw, and then reads the result from the recording devices and the captured messages. Settings
// and the menu state have to be in place before draw, because the diagram picks them up while it
// runs. The recorders keep adding items across drawings, so a test that draws twice empties them
// in between or looks at only one drawing.
const rep::SeriesTitle kTitle = {"WAVE ELEVATION", "ELEVATION"};

class Spectrum : public DiagramTest {
 protected:
  static void draw(int n, int mode = rep::kModePlot) {
    rep::DISSPC(n, kTitle, 1, n, mode, 4);
  }
  // The value written after the legend label LABEL.
  static float legend_value(const Device& d, std::string_view label) {
    // A label and its value arrive as two text items, so the value is read from the item directly
    // after the first match. The bound i + 1 keeps that read inside the list, also when nothing
    // was drawn.
    for (std::size_t i = 0; i + 1 < d.items.size(); ++i)
      if (d.items[i].kind == Item::Text && d.items[i].text == label)
        return std::strtof(d.items[i + 1].text.c_str(), nullptr);
    ADD_FAILURE() << "no legend line " << label;
    return 0;
  }
  static void two_sines(int n) {
    // Amplitudes 1 and 0.5 give a variance near 0.5 + 0.125 = 0.625, which is the size to expect
    // for M0.
    put_function(n, 0.1F, [](float t) { return std::sin(0.7F * t) + 0.5F * std::sin(2.1F * t); });
  }
};

TEST_F(Spectrum, AveragingMessagesAndTheirLineCounts) {
  struct Case {
    int stored;   // -1: not defined
    const char* message;
  } cases[] = {
      {-1, "AVERAGING HAS NOT BEEN DEFINED      256 FREQUENCY LINES ARE USED."},  // 250 asked
      {0, "     256 FREQUENCY LINES ARE USED."},
      {64, "      64 FREQ. LINES FOR AVERAGING OF SPECTRUM HAS BEEN DEFINED."},
      {5000, "SET TO      250"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // The second message is also contained in the first one, so text left over from the case
    // before would satisfy the search. The new SetUp also empties both recorders.
    restart();
    SetUp();
    if (c.stored >= 0) define_setting("AVERAGNG", c.stored);
    two_sines(1000);
    draw(1000);
    EXPECT_NE(messages().find(c.message), std::string::npos) << messages();
    EXPECT_NE(text_starting(hardcopy(), "POWER DENSITY SPECTRUM"), "");
  }
}

TEST_F(Spectrum, LegendHoldsTheMomentsOfTheEstimate) {
  define_setting("AVERAGNG", 128);
  define_setting("REMEADRI", 1);
  two_sines(2048);
  // Copied before the drawing, so that the comparison does not depend on what the diagram leaves
  // in the work arrays.
  std::vector<float> x(app::ResultWork().rdata.begin(), app::ResultWork().rdata.begin() + 2048);
  draw(2048);
  // The same estimate straight from the kernel, of the series with its mean removed.
  float mean = 0;
  for (float v : x) mean += v;
  mean /= 2048.0F;
  for (float& v : x) v -= mean;
  int lines = 128;
  std::vector<float> s(4096), f(4096);
  stats::SpectrumMoments mom;
  ASSERT_EQ(stats::PSDEST(0, lines, 0.1F, x, s, f, mom), stats::SpectrumStatus::Done);
  // The legend is rounded text: 0.0005 allows for half a unit in the third decimal, and the
  // relative part for single-precision differences.
  EXPECT_NEAR(legend_value(hardcopy(), "TZ: "), mom.tz, 0.0005 + 1e-3 * mom.tz);
  EXPECT_NEAR(legend_value(hardcopy(), "M0: "), mom.m0, 1e-3 * mom.m0);
  EXPECT_NEAR(legend_value(hardcopy(), "SD: "), std::sqrt(mom.m0), 1e-3 * std::sqrt(mom.m0));
  EXPECT_NEAR(legend_value(hardcopy(), "M2: "), mom.m2, 1e-3 * mom.m2);
  for (std::string_view label : {"M1: ", "M3: ", "M4: "}) EXPECT_NE(text_starting(hardcopy(), label), "");
  EXPECT_NE(messages().find("SMOOTHING HAS NOT BEEN DEFINED"), std::string::npos);
}

TEST_F(Spectrum, UnequalSpacingInEitherDirectionStopsTheSpectrum) {
  for (float first_step : {0.0998F, 0.1002F}) {
    SCOPED_TRACE(first_step);
    restart();
    SetUp();
    two_sines(500);
    // Moving only the second time makes one step too short and the next too long by 0.0002, or the
    // reverse, while all other steps stay at 0.1.
    app::ResultWork().pdata[1] = first_step;
    draw(500);
    EXPECT_NE(messages().find("REQUIRES EQUAL TIME SPACING."), std::string::npos);
    EXPECT_EQ(hardcopy().opens, 0);
  }
}

TEST_F(Spectrum, ScreenCopyAfterAPlotWithTheMenuEnabled) {
  menu_enabled();
  two_sines(1000);
  draw(1000, rep::kModePlot);
  // Two empty lists would also compare equal, so the hardcopy must first be shown to hold texts.
  EXPECT_FALSE(texts(hardcopy()).empty());
  EXPECT_EQ(texts(hardcopy()), texts(display()));
  // A DISPLAY draws once.
  display() = Device{};
  draw(1000, rep::kModeDisplay);
  const std::vector<std::string> shown = texts(display());
  EXPECT_EQ(std::count(shown.begin(), shown.end(), std::string("TZ: ")), 1);
}

TEST_F(Spectrum, WithoutTheMenuAPlotDrawsNoScreenCopy) {
  two_sines(1000);
  draw(1000, rep::kModePlot);
  EXPECT_TRUE(display().items.empty());
}

TEST_F(Spectrum, ZeroSeriesDrawsAFlatSpectrum) {
  put_function(512, 0.1F, [](float) { return 0.0F; });
  draw(512);
  EXPECT_NE(text_starting(hardcopy(), "M0: "), "");
  EXPECT_EQ(messages().find("QELD"), std::string::npos) << messages();
}

TEST_F(Spectrum, SmoothingSwitchKeepsItsValueForAnUnknownDefinition) {
  two_sines(1000);
  define_setting("SMOOTHNG", 1);
  draw(1000);
  EXPECT_NE(messages().find("SMOOTHING HAS BEEN DEFINED ON."), std::string::npos);
  const float smoothed = legend_value(hardcopy(), "M0: ");
  app::ReplaceDefinition(app::FindDefinition("SMOOTHNG"), {"SMOOTHNG", "SETTING", 71, {7}, {}, {}});
  // legend_value returns the first match, so without this reset it would read M0 of the earlier
  // drawing again.
  hardcopy() = Device{};
  draw(1000);   // still on from the drawing before
  EXPECT_FLOAT_EQ(legend_value(hardcopy(), "M0: "), smoothed);
  // Off again, the estimate differs.
  app::ReplaceDefinition(app::FindDefinition("SMOOTHNG"), {"SMOOTHNG", "SETTING", 71, {2}, {}, {}});
  hardcopy() = Device{};
  draw(1000);
  // A difference here shows that smoothing does change M0 for this series, which gives the
  // equality above its meaning.
  EXPECT_NE(legend_value(hardcopy(), "M0: "), smoothed);
}

}  // namespace

namespace {

TEST_F(Spectrum, LongSpectrumIsDrawnInChunks) {
  define_setting("AVERAGNG", 40000);
  put_function(120000, 0.1F, [](float t) { return std::sin(0.7F * t); });
  draw(120000);
  EXPECT_NE(text_starting(hardcopy(), "TZ: "), "");
  EXPECT_EQ(messages().find("QELD"), std::string::npos) << messages();
  // 65537 frequencies: more than six curve calls of 10000 points, each drawn whole.
  std::size_t draws = 0;
  for (const Item& i : hardcopy().items) draws += i.kind == Item::Draw ? 1 : 0;
  // One unbroken curve through 65537 points takes 65536 draws; the strokes of the frame bring the
  // total above that.
  EXPECT_GT(draws, 65536U);
}

}  // namespace
