// The time-series and spectrum statistics reports: their values against a double-precision
// reference, the duration line, the spacing checks and the averaging rules.
#include "reports/serstat.h"

#include <gtest/gtest.h>

#include <cmath>

#include "report_fixture.h"

namespace {

using SeriesReports = ReportTest;

// A sine of AMPLITUDE and PERIOD sampled every DT from 0, N points.
void sine(int n, double dt, double amplitude, double period, std::vector<float>& t,
          std::vector<float>& y) {
  t.resize(n);
  y.resize(n);
  for (int i = 0; i < n; ++i) {
    t[i] = static_cast<float>(i * dt);
    y[i] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * i * dt / period));
  }
}

// The value of the line that starts with LABEL (columns 49-59), or NaN.
double value_of(const std::vector<std::string>& lines, std::string_view label) {
  for (const std::string& l : lines) {
    if (l.rfind(label, 0) == 0 && l.size() >= 59) return std::stod(l.substr(48, 11));
  }
  return std::nan("");
}

TEST_F(SeriesReports, StatisticsOfASine) {
  page_form(1);
  std::vector<float> t, y;
  sine(1256, 0.1, 2.0, 10.0, t, y);
  double sum = 0, sq = 0;
  for (float v : y) sum += v;
  const double mean = sum / y.size();
  for (float v : y) sq += (v - mean) * (v - mean);
  const double sdr = std::sqrt(sq / (y.size() - 1));
  rep::PRITSS("SINE S1", t, y, {}, 1);
  EXPECT_NE(messages().find("REMOVAL OF MEAN AND DRIFT HAS NOT BEEN DEFINED."), std::string::npos);
  const auto& w = window();
  EXPECT_EQ(w[1], std::string(30, ' ') + "TIME-SERIES-STATISTICS");
  EXPECT_EQ(w[5], "        SINE S1");
  // A duration of 125.5 s: 2 minutes and 5.50 seconds.
  EXPECT_NE(std::find(w.begin(), w.end(),
                      "DURATION OF THE SIGNAL IS      2 MINUTES AND  5.50 SECONDS"),
            w.end());
  EXPECT_NEAR(value_of(w, "MEAN VALUE . . . . . . . . . . . . . . . . . ."), mean, 1e-4);
  EXPECT_NEAR(value_of(w, "STANDARD DEVIATION OF RAW SIGNAL . . . . . . ."), sdr, 1e-4 * sdr);
  EXPECT_NEAR(value_of(w, "MAXIMUM VALUE OF RAW SIGNAL  . . . . . . . . ."), 2.0, 1e-3);
  // Nine values, each in the exponent form in columns 49-59.
  EXPECT_EQ(std::count_if(w.begin(), w.end(), [](const std::string& l) { return l.size() > 55 && l[55] == 'E'; }),
            9) << window_text();
}

TEST_F(SeriesReports, SpacingAndSizeChecks) {
  page_form(1);
  std::vector<float> t = {0.0F, 1.0F, 2.002F, 3.006F}, y = {1, 2, 3, 4};
  rep::PRITSS("X", t, y, {}, 1);
  EXPECT_NE(messages().find("COMPUTING OF MEAN AND/OR DRIFT ETC. REQUIRES EQUAL TIME SPACING.\n"
                            "FIRST SPACING:"),
            std::string::npos);
  EXPECT_TRUE(window().empty());
  // A first spacing larger than the mean passes.
  t = {0.0F, 1.01F, 2.0F, 3.0F};
  rep::PRITSS("X", t, y, {}, 1);
  EXPECT_FALSE(window().empty());
  // One point, or no spacing: a message and no values.
  for (std::vector<float> times : {std::vector<float>{5.0F}, std::vector<float>{1.0F, 1.0F}}) {
    window().clear();
    std::vector<float> values(times.size(), 1.0F);
    rep::PRITSS("X", times, values, {}, 1);
    rep::PRISPS("X", times, values, {}, 1);
    EXPECT_TRUE(window().empty());
  }
  EXPECT_NE(messages().find("THE SERIES NEEDS AT LEAST TWO POINTS"), std::string::npos);
}

TEST_F(SeriesReports, RemovalOptionGivesTheMode) {
  struct Case {
    bool defined;
    int option, mode;
  };
  for (const Case c : {Case{false, 1, 1}, Case{true, 0, 1}, Case{true, 1, 2}, Case{true, 3, 4},
                       Case{true, 4, 1}}) {
    rep::SeriesSettings s;
    s.removal_defined = c.defined;
    s.removal_option = c.option;
    EXPECT_EQ(rep::statistics_mode(s), c.mode) << c.option;
  }
}

TEST_F(SeriesReports, SpectrumOfASineAndItsAveraging) {
  page_form(1);
  std::vector<float> t, y;
  sine(1001, 0.1, 2.0, 10.0, t, y);
  rep::PRISPS("SINE", t, y, {}, 1);
  EXPECT_NE(messages().find("AVERAGING HAS NOT BEEN DEFINED      512 FREQUENCY LINES ARE USED."),
            std::string::npos)
      << messages();
  EXPECT_NE(messages().find("SMOOTHING HAS NOT BEEN DEFINED"), std::string::npos);
  const auto& w = window();
  EXPECT_EQ(w[1], std::string(30, ' ') + "RESPONSE-SPECTRUM-STATISTICS");

  // 256 lines of averaging, four periods a segment: TZ of the sine and M0 its variance.
  window().clear();
  sine(4096, 0.1, 2.0, 12.8, t, y);
  const rep::SeriesSettings lines256{.averaging_defined = true, .averaging = 256};
  rep::PRISPS("SINE", t, y, lines256, 1);
  EXPECT_NEAR(value_of(w, "ZERO UP-CROSSING PERIOD (TZ) . . . . . . . . ."), 12.8, 0.1);
  EXPECT_NEAR(value_of(w, "ZERO'TH SPECTRAL MOMENT (M0) . . . . . . . . ."), 2.0, 0.1);

  stats_test::captured_lines().clear();
  sine(1000, 0.1, 2.0, 10.0, t, y);
  rep::SeriesSettings s{.removal_defined = true, .removal_option = 1, .smoothing_defined = true,
                        .smoothing = 1, .averaging_defined = true, .averaging = 2000};
  rep::PRISPS("SINE", t, y, s, 1);
  EXPECT_NE(messages().find("SMOOTHING HAS BEEN DEFINED ON."), std::string::npos);
  EXPECT_NE(messages().find("    2000 FREQ. LINES FOR AVERAGING OF SPECTRUM HAS BEEN DEFINED.\n"
                            "WHICH IS MORE THAN NO. OF POINTS IN TIME SERIES. IT IS THEREFORE\n"
                            "SET TO      500"),
            std::string::npos)
      << messages();

  // Fewer than two lines: a message, and no values of the earlier call.
  window().clear();
  s.averaging = 1;
  rep::PRISPS("SINE", t, y, s, 1);
  EXPECT_TRUE(window().empty());
  EXPECT_NE(messages().find("FEWER THAN 2 FREQUENCY LINES"), std::string::npos);
}

}  // namespace
