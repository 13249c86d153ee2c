// PRINT through the real marlinex on results files written here: RAINFLOW-COUNTING over all
// hotspots of an element station (the chord side and then the brace side swept, the S-N curve
// asked once, one total-damage table with every hotspot location), and series that hold a value
// that is not a number or miss a block.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/app_fixture.h"
#include "tests/app/series_file.h"
#include "tests/support/process.h"

namespace {

using apptest::SeriesFile;

constexpr int kSteps = 1001;  // 100 periods of 10 steps
constexpr float kForceAmplitude = 1.0F;

class PrintSweep : public AppTest {
 protected:
  // Element 301 with HOTSPOTS hotspots at station 1: hotspot h gives the stress
  // 3 (10 r + h) times the unit force series on side r (1 brace, 2 chord); hotspot CONSTANT
  // has no factors and so a constant (zero) stress.
  void write_file(const std::string& name, int hotspots, int constant) {
    new_data_base_with_selection("WRITER");
    SeriesFile f(name);
    f.element(1, 301);
    for (int comp : {1, 11, 12}) {
      SeriesFile::Series s;
      s.loc_ref = 1;
      s.point = 1;
      s.rtype = 6;
      s.comp = comp;
      s.t = SeriesFile::times(kSteps, 0.0F, 1.0F);
      for (int i = 0; i < kSteps; ++i) s.y.push_back(kForceAmplitude * std::sin(2.0F * 3.1415927F * static_cast<float>(i) / 10.0F));
      f.series(s);
    }
    f.record("RDBFOST", {1, 1, 2, 0, 1, 2, 1, 4, 2});
    f.record("RDBHSLOC", {1, 0, 0, static_cast<float>(hotspots)});
    const float code = static_cast<float>(100 * hotspots + 6);
    std::vector<float> scf = {1, 0, 0, code};
    for (int h = 1; h <= hotspots; ++h) scf.insert(scf.end(), {1, 0, 0, 0, 1, 1});
    f.record("RDMATRIX", scf);
    std::vector<float> sides = {2, 0, 3, code};
    for (int r = 1; r <= 2; ++r)
      for (int h = 1; h <= hotspots; ++h) {
        const float v = h == constant ? 0.0F : 10.0F * static_cast<float>(r) + static_cast<float>(h);
        sides.insert(sides.end(), {v, 0, 0, 0, v, v});
      }
    f.record("RDMATRIX", sides);
    f.finish();
    int st = 0;
    res::CLOS73(SeriesFile::kUnit, st);
  }
  std::string run(const std::string& input) {
    {
      std::ofstream in(dir_ / "stdin.txt");
      in << input;
    }
    const std::vector<std::string> args = {MARLINEX_BINARY, "/INTERFACE=LINE", "/STATUS=NEW", "/NAME=SWEEP"};
    EXPECT_EQ(mxtest::run_in_folder(args, dir_, "stdin.txt", "stdout.txt", "stderr.txt"), 0);
    std::ifstream in(dir_ / "stdout.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  // The damage of location K in column FIRST (16 brace, 38 chord) of the table's line.
  static double damage(const std::string& out, int k, std::size_t first) {
    char head[8];
    std::snprintf(head, sizeof head, "\n%4d  ", k);
    const std::size_t at = out.rfind(head);
    if (at == std::string::npos) return std::nan("");
    return std::strtod(out.substr(at + 1 + first - 1, 11).c_str(), nullptr);
  }
};

// Miner's sum of 100 cycles of the range 2 (3 v) a on the curve N = 1E6 (1 / S)^3; a is the
// largest sample of the unit sine at ten steps a period, sin 72 degrees.
double expected(float v) {
  const double a = kForceAmplitude * std::sin(2.0 * M_PI * 2.0 / 10.0);
  return 100.0 * std::pow(2.0 * 3.0 * v * a, 3.0) / 1.0e6;
}

TEST_F(PrintSweep, BothSidesOfThreeHotspotsInOneTable) {
  write_file("HOTS", 3, 2);
  const std::string out =
      run("DIVO\nDUV-DIRECT-ACCESS\n\nHOTS\n\n"
          "DEFINE\nSN-CURVE\nCURVE1\n\n1\n1E6\n3\nEND\nEND\n"
          "PRINT\nRAINFLOW-COUNTING\nELEMENT\n301\nST1\nHOTSPOT-STRESS\nALL\nDUVFILE\nCURVE1\n"
          "END\nEND\nEND\nEND\nEND\nEND\nEXIT\n");
  EXPECT_EQ(out.find("SYSTEM ERROR"), std::string::npos) << out;
  // Asked once for the sweep: the refused DUVFILE, then CURVE1.
  EXPECT_EQ(count(out.substr(out.find("Select hotspot")), "Name of the SN-curve"), 2) << out;
  EXPECT_NE(out.find("DUVFILE  IS NOT A SN-CURVE"), std::string::npos);
  EXPECT_EQ(count(out, "TOTAL-DAMAGE-IN-ALL-HOTSPOTS"), 1) << out;
  EXPECT_EQ(count(out, "RAINFLOW-COUNT-AND-FATIGUE-ANALYSIS"), 0);  // the sweep prints no count
  EXPECT_NE(out.find("ELEMENT NUMBER:         301"), std::string::npos);
  EXPECT_NE(out.find("END OF ELEMENT:           1"), std::string::npos);
  EXPECT_NE(out.find("LOCATION    DAMAGE, BRACE SIDE    DAMAGE, CHORD SIDE"), std::string::npos);
  for (int h : {1, 3}) {
    EXPECT_NEAR(damage(out, h, 16), expected(10.0F + h), 0.03 * expected(10.0F + h)) << h << out;
    EXPECT_NEAR(damage(out, h, 38), expected(20.0F + h), 0.03 * expected(20.0F + h)) << h;
  }
  // The constant hotspot: no amplitude, damage 0 on both sides (not the previous hotspot's).
  EXPECT_EQ(damage(out, 2, 16), 0.0);
  EXPECT_EQ(damage(out, 2, 38), 0.0);
  EXPECT_NE(out.find("THE SIGNAL DOES NOT HAVE ANY AMPLITUDES"), std::string::npos);
}

TEST_F(PrintSweep, TwentyHotspotsGiveTwentyLocations) {
  write_file("HOT20", 20, 0);
  const std::string out =
      run("DIVO\nDUV-DIRECT-ACCESS\n\nHOT20\n\n"
          "DEFINE\nSN-CURVE\nCURVE1\n\n1\n1E6\n3\nEND\nEND\n"
          "PRINT\nRAINFLOW-COUNTING\nELEMENT\n301\nST1\nHOTSPOT-STRESS\nALL\nCURVE1\n\n\n"
          "END\nEND\nEND\nEND\nEND\nEND\nEXIT\n");
  EXPECT_EQ(out.find("SYSTEM ERROR"), std::string::npos) << out;
  EXPECT_EQ(count(out, "TOTAL-DAMAGE-IN-ALL-HOTSPOTS"), 1) << out;
  for (int h : {1, 17, 20}) {
    EXPECT_NEAR(damage(out, h, 38), expected(20.0F + h), 0.03 * expected(20.0F + h)) << h << out;
  }
}

TEST_F(PrintSweep, BadSeriesEndTheirReports) {
  new_data_base_with_selection("WRITER");
  SeriesFile f("BAD");
  SeriesFile::Series nan;
  nan.location = 11;
  nan.t = SeriesFile::times(100, 0.0F, 0.1F);
  for (int i = 0; i < 100; ++i) nan.y.push_back(i == 50 ? std::nanf("") : std::sin(0.5F * static_cast<float>(i)));
  f.series(nan);
  SeriesFile::Series gap = nan;
  gap.y.assign(100, 1.0F);
  gap.block = 50;
  gap.steps = 150;  // a third block is claimed and missing
  gap.t = SeriesFile::times(100, 0.0F, 0.1F);
  f.series(gap);
  f.finish();
  int st = 0;
  res::CLOS73(SeriesFile::kUnit, st);
  const std::string out =
      run("DIVO\nDUV-DIRECT-ACCESS\n\nBAD\n\n"
          "PRINT\nTIME-SERIES-STATISTICS\nGENERAL\nTSR1\nEND\nEND\n"
          "SPECTRUM-STATISTICS\nGENERAL\nTSR1\nEND\nEND\n"
          "EXTREME-VALUE-STATISTICS\nGENERAL\nTSR1\nWEIBULL\nGLOBAL-MAXIMA\n0\n0.2\nEND\nEND\n"
          "RAINFLOW-COUNTING\nGENERAL\nTSR1\nNONE\nEND\nEND\n"
          // The missing block ends the data type: the next line is the next data type.
          "TIME-SERIES-STATISTICS\nGENERAL\nTSR2\n"
          "GENERAL-TIME-SERIES\nALL\nEND\nEND\nEXIT\n");
  EXPECT_EQ(out.find("SYSTEM ERROR"), std::string::npos) << out;
  EXPECT_EQ(count(out, "THE SIGNAL HOLDS VALUES THAT ARE NOT NUMBERS OR ARE INFINITE"), 4) << out;
  const std::string before_gap = out.substr(0, out.find("TSR2"));
  for (const char* report : {"MEAN VALUE . .", "ZERO UP-CROSSING", "BETA    ", "MINER DAMAGE", "NUMBER OF DATA POINTS"}) {
    EXPECT_EQ(before_gap.find(report), std::string::npos) << report;
  }
  // The missing block: the reader's report ends the data type without a report of the values
  // it holds, and the next data type works.
  const std::size_t gap_report = out.find("HOLDS      100 VALUES,");
  ASSERT_NE(gap_report, std::string::npos) << out;
  EXPECT_NE(out.find("ITS HEADER CLAIMS        150", gap_report), std::string::npos) << out;
  const std::string after_gap = out.substr(gap_report);
  EXPECT_EQ(after_gap.find("DURATION OF THE SIGNAL"), std::string::npos) << after_gap;
  EXPECT_EQ(after_gap.find("MEAN VALUE . ."), std::string::npos) << after_gap;
  EXPECT_LT(after_gap.find("PRINT type of data?"), after_gap.find("Name of general time series?")) << after_gap;
  EXPECT_NE(after_gap.find("NAME: TSR2"), std::string::npos) << out;
}

// The rainflow count of 5 + 2 sin (ten steps a period) into the print file: without a removal
// definition the mean passed is 0 and the highest peak stands at 5 + 2 sin 72 degrees; with
// REMOVE-BOTH-MEAN-AND-DRIFT the mean of the ordinates (5) is passed, so the peak is 2 sin 72
// degrees above it; NO-REMOVAL passes 0 again.
TEST_F(PrintSweep, RainflowMeanFollowsTheRemovalSetting) {
  new_data_base_with_selection("WRITER");
  SeriesFile f("OFS");
  SeriesFile::Series s;
  s.location = 11;
  s.t = SeriesFile::times(kSteps, 0.0F, 1.0F);
  for (int i = 0; i < kSteps; ++i) s.y.push_back(5.0F + 2.0F * std::sin(2.0F * 3.1415927F * static_cast<float>(i) / 10.0F));
  f.series(s);
  f.finish();
  int st = 0;
  res::CLOS73(SeriesFile::kUnit, st);
  const std::string count_it = "PRINT\nRAINFLOW-COUNTING\nGENERAL\nTSR1\nNONE\nEND\nEND\nEND\n";
  const std::string out = run("DIVO\nDUV-DIRECT-ACCESS\n\nOFS\n\nSET\nPRINT\nDESTINATION\nFILE\nEND\nEND\n" + count_it +
                              "DEFINE\nREMOVAL-OF-MEAN-AND-DRIFT\nREMOVE-BOTH-MEAN-AND-DRIFT\nEND\n" + count_it +
                              "CHANGE\nREMOVAL-OF-MEAN-AND-DRIFT\nNO-REMOVAL\nEND\n" + count_it + "EXIT\n");
  EXPECT_EQ(out.find("SYSTEM ERROR"), std::string::npos) << out;
  std::ifstream in(dir_ / "SWEEP.LIS");
  std::stringstream lis;
  lis << in.rdbuf();
  const std::string text = lis.str();
  const std::string label = "HIGHEST STRESS PEAK DETECTED           :";
  std::vector<double> highest;
  for (std::size_t at = text.find(label); at != std::string::npos; at = text.find(label, at + 1))
    highest.push_back(std::strtod(text.c_str() + at + label.size(), nullptr));
  ASSERT_EQ(highest.size(), 3U) << text << out;
  const double peak = 2.0 * std::sin(2.0 * M_PI * 2.0 / 10.0);
  EXPECT_NEAR(highest[0], 5.0 + peak, 1e-3);
  EXPECT_NEAR(highest[1], peak, 1e-3);
  EXPECT_NEAR(highest[2], 5.0 + peak, 1e-3);
}

}  // namespace
