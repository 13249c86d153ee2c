// The extreme-value diagram on the recording display.
#include <cmath>
#include <string>
#include <vector>

#include "app/resins.h"
#include "reports/evsdia.h"
#include "stored_fixture.h"

using namespace dgtest;

namespace {

// The tests reach the diagram by two routes: DISWBL gets ascending peaks and given Weibull
// parameters, while DISEVS starts from a series in the work arrays and has to find the peaks
// itself. Either way the outcome is judged by the recorded markers, the legend texts and the
// captured messages. DISWBL changes the peaks and their count in place, so each call needs freshly
// filled arguments.
class EvsDiagram : public StoredDiagramTest {
 protected:
  static int count_of(Item::Kind kind, int value) {
    int n = 0;
    for (const Item& e : display().items) n += e.kind == kind && e.value == value ? 1 : 0;
    return n;
  }
  // The device text that follows the label LABEL.
  static std::string after(std::string_view label) {
    // Only texts are searched, so moves or colour changes between a label and its value do not
    // matter. The value keeps its leading blanks, and a missing label gives an empty string.
    const auto t = texts(display());
    for (std::size_t i = 0; i + 1 < t.size(); ++i)
      if (t[i] == label) return t[i + 1];
    return "";
  }
  static const rep::SeriesTitle& title() {
    static const rep::SeriesTitle t = {"SERIES HEADING", "PEAK VALUE"};
    return t;
  }
  // A series of 2000 points (0.1 s apart): a sine of period 1 s whose amplitude swells slowly.
  static void series_in_work_arrays() {
    app::ResultWorkArrays& w = app::ResultWork();
    for (int i = 0; i < 2000; ++i) {
      const float t = 0.1F * static_cast<float>(i);
      w.pdata[static_cast<std::size_t>(i)] = t;
      // The amplitude stays between 0.7 and 3.3, so it never vanishes and the waves have peaks of
      // differing height. At 13 points per wave the series holds about 154 waves.
      w.rdata[static_cast<std::size_t>(i)] =
          (2.0F + std::sin(0.05F * t) + 0.3F * std::sin(0.7F * t)) * std::sin(6.2831855F * t / 1.3F);
    }
  }
};

TEST_F(EvsDiagram, PlottedWindowLeavesOutTheSmallestTenthAndTheLargest) {
  std::vector<float> peaks(100);
  for (int i = 0; i < 100; ++i) peaks[static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
  int first = 0, last = 0;
  rep::weibull_plot_window(peaks, 100, first, last);
  // The window counts points from 1: 100 / 10 = 10 is the first point and 100 - 1 = 99 the last.
  EXPECT_EQ(first, 10);
  EXPECT_EQ(last, 99);
  rep::weibull_plot_window(peaks, 1, first, last);
  // A start beyond the end is how an empty window is reported; a single peak is the largest and is
  // left out.
  EXPECT_GT(first, last);
  // Element 20 is point 21 when counted from 1, so the window can start at point 22 at the
  // earliest.
  peaks[20] = 0.0F;   // a peak of 0 moves the start past it
  rep::weibull_plot_window(peaks, 100, first, last);
  EXPECT_EQ(first, 22);
}

TEST_F(EvsDiagram, PeaksBetweenTwoAndFiftyOnTwoDecades) {
  std::vector<float> peaks;
  for (int i = 0; i < 49; ++i) peaks.push_back(2.0F + static_cast<float>(i));
  int n = static_cast<int>(peaks.size());
  // Three hours at one peak per 10 s are 3 * 3600 / 10 = 1080 peaks. With scale 10 and shape 1.5
  // the extreme is about 36.5, inside the two decades from 1 to 100.
  rep::DISWBL(peaks, n, 10.0F, 1.5F, 0.0F, 3.0F, 10.0F, title(), 1, 1, 0.0F, 2);
  EXPECT_TRUE(has_text(display(), "WEIBULL EXTREME VALUE DISTRIBUTION")) << messages();
  EXPECT_TRUE(has_text(display(), "SERIES HEADING"));
  EXPECT_TRUE(has_text(display(), "PROBABILITY"));
  // Two decades, each with its "5".
  const auto t = texts(display());
  EXPECT_EQ(std::count(t.begin(), t.end(), "5"), 2);
  // Points 1..48: those with P = 1 - i/49 above 0.9 are left out (i <= 4).
  EXPECT_EQ(count_of(Item::Marker, 3), 44);
  // The count comes back as the last plotted point, 49 - 1 = 48, and the peaks come back as
  // base-10 logarithms, so a caller cannot use either as the original input afterwards.
  EXPECT_EQ(n, 48);
  EXPECT_FLOAT_EQ(peaks[0], std::log10(2.0F));
  // Mean 0: the total is the extreme, here 10 (ln 1080)^(1/1.5).
  EXPECT_EQ(after("Extreme:"), after("Total  :"));
  EXPECT_NE(after("Mean   :").find("0.000"), std::string::npos) << after("Mean   :");
}

TEST_F(EvsDiagram, NoPointOrNoFitStartDrawsWhatItCan) {
  std::vector<float> one = {5.0F};
  int n = 1;
  rep::DISWBL(one, n, 1.0F, 1.0F, 0.0F, 3.0F, 10.0F, title(), 1, 1, 0.0F, 2);
  EXPECT_NE(messages().find("NO PEAK TO PLOT"), std::string::npos);
  EXPECT_TRUE(display().items.empty());
  // A location far below zero: no table probability gives a positive value, no curve, but the
  // points and the legend.
  std::vector<float> peaks(30);
  for (int i = 0; i < 30; ++i) peaks[static_cast<std::size_t>(i)] = 1.0F + static_cast<float>(i);
  n = 30;
  // Even at an exceedance probability of 1e-6 the value is -1000 + sqrt(ln 1e6), about -996, which
  // has no logarithm to plot.
  rep::DISWBL(peaks, n, 1.0F, 2.0F, -1000.0F, 3.0F, 10.0F, title(), 1, 1, 0.0F, 2);
  EXPECT_GT(count_of(Item::Marker, 3), 0);
  EXPECT_TRUE(has_text(display(), "Hours  :"));
}

TEST_F(EvsDiagram, SelectedSeriesOfMinimaHasANegativeExtreme) {
  series_in_work_arrays();
  float window = 0.0F;
  rep::DISEVS(2000, title(), 1, 2000, 1, 1, window, 0.8F, 1, 1);
  EXPECT_TRUE(has_text(display(), "WEIBULL EXTREME VALUE DISTRIBUTION")) << messages();
  // The number is padded with blanks, so the test compares positions: the first character that is
  // not blank must be the minus sign.
  EXPECT_EQ(after("Extreme:").find_first_not_of(' '), after("Extreme:").find('-'))
      << after("Extreme:");
  // No storm duration was stored, so the default of 6 hours must appear both in the message and in
  // the legend.
  EXPECT_NE(messages().find("THE PROGRAM WILL USE A 6 HOURS STORM"), std::string::npos);
  EXPECT_NE(after("Hours  :").find("6.000"), std::string::npos) << after("Hours  :");
}

TEST_F(EvsDiagram, ConstantSeriesHasNoPeaksAndNoDiagram) {
  app::ResultWorkArrays& w = app::ResultWork();
  for (int i = 0; i < 100; ++i) {
    w.pdata[static_cast<std::size_t>(i)] = static_cast<float>(i);
    w.rdata[static_cast<std::size_t>(i)] = 1000.0F;
  }
  float window = 0.0F;
  rep::DISEVS(100, title(), 1, 100, 1, 2, window, 0.8F, 2, 4);
  EXPECT_TRUE(hardcopy().items.empty());
  EXPECT_FALSE(messages().empty());
  // Times that do not advance.
  for (int i = 0; i < 100; ++i) w.rdata[static_cast<std::size_t>(i)] = std::sin(static_cast<float>(i));
  for (int i = 0; i < 100; ++i) w.pdata[static_cast<std::size_t>(i)] = 1.0F;
  rep::DISEVS(100, title(), 1, 100, 1, 2, window, 0.8F, 2, 4);
  EXPECT_NE(messages().find("TIME SPACING OF THE SERIES IS NOT ABOVE 0"), std::string::npos);
  EXPECT_TRUE(hardcopy().items.empty());
}

}  // namespace
