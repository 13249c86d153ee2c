// Values of the statistics reports and the spectrum diagram through the real marlinex where the
// kernels' own results would mislead: the corrected extremes of a series nothing was removed
// from, and the spectral moments of a series whose removal of mean and drift leaves only
// rounding residue.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/devices/gs_helpers.h"
#include "tests/e2e/diagram_checks.h"
#include "tests/e2e/session_fixture.h"

namespace {

using e2e_test::TableSession;

class StatisticsValues : public TableSession {
 protected:
  // The number printed after the OCCURRENCE-th LABEL on the terminal; NaN when there is none.
  double value_after(const std::string& label, int occurrence = 1) const {
    return e2e_test::printed_value(out_, label, occurrence);
  }
};

// N steps DT apart, one column per function of the time.
std::string table(int n, double dt, const std::vector<std::function<double(double)>>& columns) {
  std::string text = "GENERATED TABLE\n";
  char cell[32];
  for (int i = 0; i < n; ++i) {
    const double t = dt * i;
    std::snprintf(cell, sizeof cell, "%.3f", t);
    text += cell;
    for (const auto& c : columns) {
      std::snprintf(cell, sizeof cell, " %.7g", c(t));
      text += cell;
    }
    text += "\n";
  }
  return text;
}

constexpr const char* kRawMin = "MINIMUM VALUE OF RAW SIGNAL  . . . . . . . . .";
constexpr const char* kRawMax = "MAXIMUM VALUE OF RAW SIGNAL  . . . . . . . . .";
constexpr const char* kCorrectedMin = "MINIMUM VALUE OF CORRECTED SIGNAL  . . . . . .";
constexpr const char* kCorrectedMax = "MAXIMUM VALUE OF CORRECTED SIGNAL  . . . . . .";

TEST_F(StatisticsValues, CorrectedExtremesOfAnUncorrectedSeriesAreItsRawExtremes) {
  // A sine of amplitude 2 about 0.5: raw extremes -1.5 and 2.5, mean 0.5.
  const double pi = std::acos(-1.0);
  const std::string t = table(1001, 0.1, {[pi](double x) { return 0.5 + 2.0 * std::sin(2.0 * pi * x / 10.0); }});
  const std::string report = "PRINT\nTIME-SERIES-STATISTICS\nGENERAL\nS1\nEND\nEND\nEND\n";
  run_new("C", t,
          report +                                                          // no definition
              "DEFINE\nREMOVAL-OF-MEAN-AND-DRIFT\nNO-REMOVAL\nEND\n" + report +  // nothing removed
              "CHANGE\nREMOVAL-OF-MEAN-AND-DRIFT\nREMOVE-MEAN\nEND\n" + report);
  ASSERT_EQ(count(out_, kCorrectedMin), 3) << out_;
  for (int k = 1; k <= 2; ++k) {
    EXPECT_NEAR(value_after(kRawMin, k), -1.5, 1e-3) << k;
    EXPECT_NEAR(value_after(kRawMax, k), 2.5, 1e-3) << k;
    EXPECT_EQ(value_after(kCorrectedMin, k), value_after(kRawMin, k)) << k;
    EXPECT_EQ(value_after(kCorrectedMax, k), value_after(kRawMax, k)) << k;
  }
  // With the mean removed the corrected extremes are the removal's own.
  EXPECT_NEAR(value_after(kCorrectedMin, 3), -2.0, 1e-3);
  EXPECT_NEAR(value_after(kCorrectedMax, 3), 2.0, 1e-3);
}

constexpr const char* kPeriod = "ZERO UP-CROSSING PERIOD (TZ) . . . . . . . . .";
constexpr const char* kMoments[] = {
    "ZERO'TH SPECTRAL MOMENT (M0) . . . . . . . . .", "FIRST ORDER SPECTRAL MOMENT (M1) . . . . . . .",
    "SECOND ORDER SPECTRAL MOMENT (M2). . . . . . .", "THIRD ORDER SPECTRAL MOMENT (M3) . . . . . . .",
    "FOURTH ORDER SPECTRAL MOMENT (M4). . . . . . ."};

// 401 steps 0.5 s apart: S1 a constant, S2 a straight line, S3 a sine of period 10 s and
// amplitude 0.001 on an offset of 10, S4 zero throughout.
std::string flat_table() {
  const double pi = std::acos(-1.0);
  return table(401, 0.5,
               {[](double) { return 1.3; }, [](double x) { return 0.25 * x - 3.0; },
                [pi](double x) { return 10.0 + 1.0e-3 * std::sin(2.0 * pi * x / 10.0); },
                [](double) { return 0.0; }});
}

TEST_F(StatisticsValues, RoundingResidueOfTheRemovalGivesNoMomentsAndNoPeriod) {
  std::string commands = "DEFINE\nREMOVAL-OF-MEAN-AND-DRIFT\nREMOVE-BOTH-MEAN-AND-DRIFT\nEND\nPRINT\n";
  for (const char* s : {"S1", "S2", "S3"}) commands += std::string("SPECTRUM-STATISTICS\nGENERAL\n") + s + "\nEND\nEND\n";
  run_new("R", flat_table(), commands + "END\n");
  ASSERT_EQ(count(out_, kPeriod), 3) << out_;
  for (int k = 1; k <= 2; ++k) {
    EXPECT_EQ(value_after(kPeriod, k), 0.0) << "S" << k;
    for (const char* m : kMoments) EXPECT_EQ(value_after(m, k), 0.0) << "S" << k << " " << m;
  }
  // A real variation far below the offset but far above its resolution keeps its period.
  EXPECT_NEAR(value_after(kPeriod, 3), 10.0, 0.5) << out_;
  EXPECT_NEAR(value_after(kMoments[0], 3), 0.5e-6, 0.1e-6);
}

constexpr const char* kSdc = "STANDARD DEVIATION OF DRIFT-CORRECTED SIGNAL .";
constexpr const char* kSdr = "STANDARD DEVIATION OF RAW SIGNAL . . . . . . .";
constexpr const char* kStdv = "STANDARD DEVIATION (STDV). . . . . . . . . . .";

TEST_F(StatisticsValues, SmallSignalOnAnOffsetKeepsItsDeviationAndALineHasNone) {
  // References from the table's values in double precision: the sine's deviation about its
  // mean (divisor n - 1) and about its fitted line (divisor n + 1); the line has no spread.
  std::string commands = "PRINT\n";
  for (const char* s : {"S3", "S2"}) commands += std::string("TIME-SERIES-STATISTICS\nGENERAL\n") + s + "\nEND\nEND\n";
  commands += "SPECTRUM-STATISTICS\nGENERAL\nS3\nEND\nEND\nEND\n";
  run_new("O", flat_table(), commands);
  ASSERT_EQ(count(out_, kSdc), 2) << out_;
  EXPECT_NEAR(value_after(kSdr, 1), 7.0731e-4, 0.0001e-4);
  EXPECT_NEAR(value_after(kSdc, 1), 7.0503e-4, 0.0001e-4);
  EXPECT_NEAR(value_after(kStdv), 7.0503e-4, 0.0001e-4);
  EXPECT_NEAR(value_after(kSdr, 2), 14.488, 0.001);
  EXPECT_EQ(value_after(kSdc, 2), 0.0) << out_;
}

TEST_F(StatisticsValues, SpectrumDiagramOfRoundingResidueShowsTheLegendOfAZeroSeries) {
  if (!gstest::have_ghostscript()) GTEST_SKIP() << "ghostscript is not installed";
  std::string commands = "DEFINE\nREMOVAL-OF-MEAN-AND-DRIFT\nREMOVE-BOTH-MEAN-AND-DRIFT\nEND\nPLOT\n";
  for (const char* s : {"S2", "S4", "S3"}) commands += std::string("SPECTRUM\nA4\nGENERAL\n") + s + "\nEND\n";
  run_new("D", flat_table(), commands + "END\n", {"/PLOT-FORMAT=POSTSCRIPT"});
  const std::string pattern = (dir_ / "page%d.ppm").string();
  ASSERT_EQ(gstest::run_gs({"-sDEVICE=ppmraw", "-r100", "-sOutputFile=" + pattern, (dir_ / "D.PS").string()}), 0);
  std::vector<diagramtest::Picture> pages;
  for (int k = 1; k <= 3; ++k)
    pages.push_back(diagramtest::from_ppm(gstest::read_ppm((dir_ / ("page" + std::to_string(k) + ".ppm")).string())));
  // The legend stands right of the frame and of its tick marks, level with the frame.
  const diagramtest::Frame f = diagramtest::find_frame(pages[1]);
  ASSERT_GT(f.right - f.left, 50) << "no frame found";
  auto differing_legend_pixels = [&](const diagramtest::Picture& a, const diagramtest::Picture& b) {
    int n = 0;
    for (int y = f.top; y <= f.bottom; ++y)
      for (int x = f.right + 20; x < a.width; ++x) n += a.marked(x, y) != b.marked(x, y) ? 1 : 0;
    return n;
  };
  // The straight line's legend (TZ and M0 to M4) is the zero series' one, pixel for pixel; the
  // sine's is not.
  EXPECT_EQ(differing_legend_pixels(pages[0], pages[1]), 0);
  EXPECT_GT(differing_legend_pixels(pages[2], pages[1]), 100);
}

}  // namespace
