// The rainflow report's damage against Miner's sum of a sine, its tables and the damage-only
// mode, the extreme-value report's lines, and the total damage table of a hotspot sweep.
#include "reports/rfcrep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "reports/evsrep.h"
#include "stats/peaks.h"
#include "report_fixture.h"

namespace {

using Reports = ReportTest;

std::vector<float> sine(int n, double amplitude, double period, double dt = 0.1) {
  std::vector<float> y(n);
  for (int i = 0; i < n; ++i) y[i] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * i * dt / period));
  return y;
}

bool has_line(const std::vector<std::string>& lines, std::string_view text) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l == text; });
}

std::size_t count_prefix(const std::vector<std::string>& lines, std::string_view prefix) {
  return static_cast<std::size_t>(std::count_if(
      lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

TEST_F(Reports, RainflowDamageOfASine) {
  page_form(1, 1000);
  const int cycles = 360;
  const std::vector<float> y = sine(cycles * 100 + 1, 2.0, 10.0);
  const stats::SnCurve curve{.kind = 1, .sd = 1.0, .nd = 1.0e6, .m = 3.0};
  float damage = -1;
  bool failed = true;
  rep::PRIRFC(1, "S1", y, 0.0F, 0, {}, curve, damage, failed);
  EXPECT_FALSE(failed);
  const double expected = cycles * std::pow(4.0, 3.0) / (1.0e6 * std::pow(1.0, 3.0));
  EXPECT_NEAR(damage, expected, 0.02 * expected + 2.0 / cycles * expected);
  const auto& w = window();
  EXPECT_EQ(w[1], std::string(30, ' ') + "RAINFLOW-COUNT-AND-FATIGUE-ANALYSIS");
  EXPECT_TRUE(has_line(w, "NUMBER OF LOAD SAMPLES TO BE COUNTED   :    36001"));
  EXPECT_TRUE(has_line(w, "NO MEAN STRESS CORRECTION PERFORMED"));
  EXPECT_TRUE(has_line(w, "SN - C U R V E  D A T A :"));
  EXPECT_EQ(count_prefix(w, "|                               MINER DAMAGE SUM : "), 1U);
  EXPECT_EQ(count_prefix(w, "|   RANGES BELOW FATIGUE LIMIT"), 0U);
  EXPECT_EQ(count_prefix(w, "| LEVEL |    STRESS INTERVAL"), 0U);  // no interval table
  // The cycle rows: range class 99 holds the full cycles of the sine (its range is 0.98 of
  // the 100 classes).
  EXPECT_EQ(count_prefix(w, "|   99  |    4.02041E+00 |     361.0 |      361.0 |"), 1U) << window_text();

  // Damage-only: nothing printed, the same sum.
  window().clear();
  float again = 0;
  rep::PRIRFC(1, "S1", y, 0.0F, 1, {}, curve, again, failed);
  EXPECT_TRUE(window().empty());
  EXPECT_EQ(again, damage);

  // A constant series: the damage is 0, not the one of the call before.
  const std::vector<float> flat(100, 3.0F);
  rep::PRIRFC(1, "S1", flat, 3.0F, 1, {}, curve, again, failed);
  EXPECT_EQ(again, 0.0F);
}

// A pass that found no peak or no trough says so; the start levels are no stresses.
TEST_F(Reports, RainflowSaysWhenNoPeakOrNoTroughWasDetected) {
  page_form(1, 1000);
  const std::string none = "            NONE";
  struct Case {
    std::vector<float> y;
    std::string peak, trough;
  } cases[] = {
      {{1.0F, 2.0F, 0.5F}, "   2.0000000", none},
      {{2.0F, 1.0F, 1.5F}, none, "  0.99999998"},
      {{1.0F, 2.0F, 3.0F}, none, none},
      {{0.0F, 1.0F, 0.0F, 1.0F, 0.0F}, "  0.99999998", "   0.0000000"},
  };
  for (const Case& c : cases) {
    window().clear();
    float damage = 0;
    bool failed = false;
    rep::PRIRFC(1, "S1", c.y, 0.0F, 0, {}, {}, damage, failed);
    EXPECT_TRUE(has_line(window(), "HIGHEST STRESS PEAK DETECTED           :" + c.peak)) << window_text();
    EXPECT_TRUE(has_line(window(), "LOWEST STRESS TROUGH DETECTED          :" + c.trough)) << window_text();
  }
}

TEST_F(Reports, RainflowWithoutCurveAndWithHaibach) {
  page_form(1, 1000);
  const std::vector<float> y = sine(2001, 1.0, 10.0);
  float damage = 5;
  bool failed = false;
  const stats::RainflowParams linear{.mode = 3, .lower = 0, .strength = 0, .ratio = 0.5F};
  rep::PRIRFC(1, "S1", y, 0.0F, 0, linear, {}, damage, failed);
  EXPECT_EQ(damage, 0.0F);
  const auto& w = window();
  EXPECT_TRUE(has_line(w, "MEAN STRESS SENSITIVITY RATIO          :0.50000"));
  EXPECT_EQ(count_prefix(w, "|                               MINER"), 0U);
  // Eight heading lines in the print window, then all 100 level rows.
  EXPECT_TRUE(has_line(w, "| NUM-  +-------------------------------+ PEAKS IN | TROUGHS IN |"));
  const auto table = std::find(w.begin(), w.end(), "| BER   |     LOWER    |     UPPER      | INTERVAL | INTERVAL   |");
  ASSERT_NE(table, w.end());
  EXPECT_EQ(*(table + 2), "|    1  |  -1.0204     |    -1.0000     |      0.0 |        0.0 |");
  EXPECT_EQ(count_prefix(std::vector<std::string>(table + 2, w.end()), "|  "), 100U) << window_text();

  window().clear();
  const stats::SnCurve haibach{.kind = 2, .sd = 1.0, .nd = 1.0e6, .m = 3.0};
  rep::PRIRFC(1, "S1", y, 0.0F, 0, {}, haibach, damage, failed);
  EXPECT_TRUE(has_line(window(), "|   RANGES BELOW FATIGUE LIMIT CONTRIBUTE TO DAMAGE             |"));
  EXPECT_GT(damage, 0.0F);
}

TEST_F(Reports, TotalDamageTable) {
  page_form(1, 1000);
  const std::vector<rep::HotspotDamage> d = {{0.0123F, 0.5F, false, false},
                                             {0.0F, 2.0e-5F, false, true}};
  rep::PRIDAM(1234, 2, 1, 1, d, 1);
  const auto& w = window();
  EXPECT_EQ(w[4], "ELEMENT NUMBER:        1234");
  EXPECT_EQ(w[5], "END OF ELEMENT:    MIDDEL");
  EXPECT_TRUE(has_line(w, "LOCATION    DAMAGE, BRACE SIDE    DAMAGE, CHORD SIDE"));
  EXPECT_TRUE(has_line(w, "   1            1.2300E-02            5.0000E-01")) << window_text();
  EXPECT_TRUE(has_line(w, "   2            0.0000E+00            2.0000E-05*"));

  window().clear();
  std::vector<rep::HotspotDamage> many(20);
  many[16].chord = 1.0F;
  rep::PRIDAM(7, 1, 0, 1, many, 1);
  EXPECT_EQ(window()[5], "END OF ELEMENT:           1");
  EXPECT_TRUE(has_line(window(), "LOCATION    DAMAGE, CHORD SIDE"));
  EXPECT_TRUE(has_line(window(), "  17            1.0000E+00"));
  EXPECT_EQ(count_prefix(window(), "  20    "), 1U);
}

TEST_F(Reports, ExtremeValueReportLines) {
  page_form(1, 1000);
  std::vector<float> t(3601), y(3601);
  for (int i = 0; i < 3601; ++i) {
    t[i] = 0.1F * static_cast<float>(i);
    y[i] = 1.0F + std::sin(0.2F * static_cast<float>(i)) * (1.0F + 0.3F * std::sin(0.01F * static_cast<float>(i)));
  }
  std::vector<float> y2 = y;
  float window_arg = 10.0F;
  rep::PRIEVS("S3", t, y, {}, 1, rep::kGlobalMaxima, window_arg, 0.8F, 1);
  const auto& w = window();
  EXPECT_EQ(w[1], std::string(30, ' ') + "EXTREME-VALUE-STATISTICS");
  EXPECT_TRUE(has_line(w, "DETECTION OF POSITIVE LOCAL M A X I M A"));
  EXPECT_TRUE(has_line(w, "DURATION OF THE SIGNAL IS      6 MINUTES AND  0.00 SECONDS"));
  EXPECT_EQ(count_prefix(w, "MEAN PEAK PERIOD ( WINDOW: 10.0 PCT. )"), 1U);
  EXPECT_EQ(count_prefix(w, "MEAN VALUE              = "), 1U);  // no definition: mean kept
  EXPECT_EQ(count_prefix(w, "TOTAL EXTREME AMPLITUDE = "), 1U);
  EXPECT_GT(window_arg, 0.0F);

  // REMOVE-MEAN: no mean and total lines; a storm of 1 s: asterisks and a warning.
  window().clear();
  float window2 = 0.0F;
  const rep::ExtremeSettings s{.removal_defined = true, .removal_option = 1,
                               .duration_defined = true, .duration_seconds = 1.0F};
  rep::PRIEVS("S3", t, y2, s, 1, rep::kGlobalMinima, window2, 0.8F, 1);
  EXPECT_TRUE(has_line(window(), "DETECTION OF POSITIVE LOCAL M I N I M A"));
  EXPECT_EQ(count_prefix(window(), "MEAN VALUE              = "), 0U);
  EXPECT_EQ(count_prefix(window(), "EXTREME AMPLITUDE VALUE =  ***********"), 1U);
  EXPECT_NE(messages().find("NO EXTREME AMPLITUDE"), std::string::npos);
}

// The number in columns 28-38 of the line that starts with LABEL; NaN when there is none.
double parameter(const std::vector<std::string>& lines, std::string_view label) {
  for (const std::string& l : lines)
    if (l.rfind(label, 0) == 0 && l.size() >= 38) return std::strtod(l.substr(27, 11).c_str(), nullptr);
  return std::nan("");
}

// Twelve peaks spread over [1, 2] (multiples of 1/1024, so the series' mean is exactly 0), each
// between two falls: 0, p1, -p1, ..., p12, -p12, 0. Fitting the tail above the probability 0.7
// (3 classes), the least-squares step drives the scale below zero and the fit stops (lmder1's
// status -1): the report prints the parameters the fit returns with a warning. Above 0.2 the
// fit converges and the report says nothing of it.
TEST_F(Reports, ExtremeValueReportOfAFitThatDoesNotConverge) {
  page_form(1, 1000);
  std::vector<float> peaks, t, y = {0.0F};
  for (int i = 1; i <= 12; ++i) {
    const double spread = std::fmod(i * 0.6180339887, 1.0);
    peaks.push_back(1.0F + static_cast<float>(std::nearbyint(spread * 1024) / 1024));
    y.push_back(peaks.back());
    y.push_back(-peaks.back());
  }
  y.push_back(0.0F);
  for (std::size_t i = 0; i < y.size(); ++i) t.push_back(0.1F * static_cast<float>(i));
  std::sort(peaks.begin(), peaks.end());
  struct Case {
    float q0;
    bool converges;
  };
  for (const Case c : {Case{0.3F, false}, Case{0.8F, true}}) {
    stats::WeibullFit fit;
    stats::WBLFIT(peaks, c.q0, fit);
    ASSERT_GE(fit.tail_classes, 3) << c.q0;
    ASSERT_EQ(fit.lm_status >= 1 && fit.lm_status <= 4, c.converges) << fit.lm_status;
    window().clear();
    stats_test::capture_messages();
    std::vector<float> values = y;
    float window_arg = 0.0F;
    rep::PRIEVS("S", t, values, {}, 1, rep::kGlobalMaxima, window_arg, c.q0, 1);
    const auto& w = window();
    EXPECT_EQ(messages().find("THE LEAST SQUARES FIT OF THE TAIL DID NOT CONVERGE") != std::string::npos,
              !c.converges) << messages();
    EXPECT_NEAR(parameter(w, "ALPHA                   = "), fit.alfa, 1e-4 * std::fabs(fit.alfa)) << window_text();
    EXPECT_NEAR(parameter(w, "BETA                    = "), fit.beta, 1e-4 * std::fabs(fit.beta));
    EXPECT_NEAR(parameter(w, "GAMMA                   = "), fit.gamma, 1e-4 * std::fabs(fit.gamma));
    // A 6-hour storm at 12 peaks in 2.5 s: the most probable largest of 103680 peaks.
    const double extreme = fit.gamma + fit.alfa * std::pow(std::log(21600.0 * 12 / 2.5), 1.0 / fit.beta);
    EXPECT_NEAR(parameter(w, "EXTREME AMPLITUDE VALUE = "), extreme, 2e-4 * std::fabs(extreme)) << c.q0;
  }
}

}  // namespace
