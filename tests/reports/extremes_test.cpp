// The extreme-value preparation: peaks of a narrow-band Gaussian process give a Weibull shape
// near 2 and the Rayleigh extreme, the minima mirror the maxima, and the messages and refusals
// of missing definitions, no peaks and no positive peak.
#include "reports/extremes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>

#include "report_fixture.h"

namespace {

using Extremes = ReportTest;

// A narrow-band Gaussian process around 0.2 Hz with unit standard deviation at 10 Hz: Gaussian
// coefficients on the frequencies k / T of the band 0.19-0.21 Hz (fixed seed).
void narrow_band(int n, std::vector<float>& t, std::vector<float>& y, float offset = 0) {
  std::mt19937 rng(7);
  const double duration = 0.1 * n;
  const int k0 = static_cast<int>(0.19 * duration), k1 = static_cast<int>(0.21 * duration);
  std::normal_distribution<double> coefficient(0.0, std::sqrt(1.0 / (k1 - k0 + 1)));
  std::vector<double> a, b;
  for (int k = k0; k <= k1; ++k) {
    a.push_back(coefficient(rng));
    b.push_back(coefficient(rng));
  }
  t.resize(n);
  y.resize(n);
  for (int i = 0; i < n; ++i) {
    t[i] = static_cast<float>(0.1 * i);
    double v = 0;
    for (int k = k0; k <= k1; ++k) {
      const double w = 2.0 * M_PI * k / duration * 0.1 * i;
      v += a[k - k0] * std::cos(w) + b[k - k0] * std::sin(w);
    }
    y[i] = static_cast<float>(v) + offset;
  }
}

TEST_F(Extremes, NarrowBandMaximaFollowRayleigh) {
  std::vector<float> t, y;
  narrow_band(36000, t, y, 3.0F);
  stats::WeibullFit fit;
  rep::ExtremePreparation out;
  ASSERT_TRUE(rep::prepare_extremes(t, y, {}, 1, rep::kGlobalMaxima, 0.0F, 0.8F, fit, out));
  EXPECT_NE(messages().find("REMOVAL OF MEAN AND DRIFT HAS NOT BEEN DEFINED."), std::string::npos);
  EXPECT_NE(messages().find("SEASTATE DURATION HAS NOT BEEN GIVEN\nTHE PROGRAM WILL USE A 6 HOURS STORM"),
            std::string::npos);
  EXPECT_EQ(out.removal_class, 1);
  EXPECT_NEAR(out.mean, 3.0F, 0.05F);
  EXPECT_NEAR(std::accumulate(y.begin(), y.end(), 0.0) / y.size(), 0.0, 1e-3);  // mean out in place
  EXPECT_FLOAT_EQ(out.duration, t.back());
  EXPECT_EQ(out.storm_hours, 6.0F);
  EXPECT_NEAR(fit.beta, 2.0F, 0.3F);
  EXPECT_NEAR(out.peak_period, 5.0F, 0.3F);  // about one peak per 0.2 Hz wave
  ASSERT_TRUE(out.extreme_valid);
  EXPECT_NEAR(out.storm_peaks, 6 * 3600 / out.peak_period, 1.0F);
  const double rayleigh = std::sqrt(2.0 * std::log(out.storm_peaks));
  EXPECT_NEAR(out.extreme, rayleigh, 0.2 * rayleigh);  // 720 peaks extrapolated to 4320
  EXPECT_EQ(out.positive, static_cast<int>(out.peaks.size()));
  EXPECT_TRUE(std::is_sorted(out.peaks.begin(), out.peaks.end()));
  EXPECT_EQ(out.highest, out.peaks.back());
  EXPECT_GT(out.lowest, 0.0F);

  // The minima of the mirrored series are the same magnitudes; the extreme turns negative.
  std::vector<float> mirrored(y.size());
  for (std::size_t i = 0; i < y.size(); ++i) mirrored[i] = -y[i];
  stats::WeibullFit fit2;
  rep::ExtremePreparation out2;
  const rep::ExtremeSettings settings{.removal_defined = true, .removal_option = 1,
                                      .duration_defined = true, .duration_seconds = 10800};
  ASSERT_TRUE(rep::prepare_extremes(t, mirrored, settings, 1, rep::kGlobalMinima, 0.0F, 0.8F, fit2, out2));
  EXPECT_EQ(out2.removal_class, 2);
  EXPECT_EQ(out2.storm_hours, 3.0F);
  EXPECT_EQ(out2.positive, out.positive);
  EXPECT_NEAR(out2.highest, out.highest, 1e-5F);
  EXPECT_LT(out2.extreme, 0.0F);
}

TEST_F(Extremes, RefusalsAndTheWindow) {
  const std::vector<float> t = {0, 1, 2, 3, 4, 5, 6};
  stats::WeibullFit fit;
  rep::ExtremePreparation out;
  // A constant series has no peak.
  std::vector<float> flat(7, 1.0F);
  EXPECT_FALSE(rep::prepare_extremes(t, flat, {}, 1, rep::kGlobalMaxima, 0.0F, 0.8F, fit, out));
  EXPECT_NE(messages().find("NO PEAKS FOUND FOR GIVEN TIME SERIES"), std::string::npos) << messages();

  // REMOVE-BOTH-MEAN-AND-DRIFT is removal class 4.
  std::vector<float> line = {0, 1, 2, 3, 2, 1, 0};
  const rep::ExtremeSettings drift{.removal_defined = true, .removal_option = 3};
  ASSERT_TRUE(rep::prepare_extremes(t, line, drift, 1, rep::kGlobalMaxima, 0.0F, 0.8F, fit, out));
  EXPECT_EQ(out.removal_class, 4);
  // A storm shorter than one peak period has no extreme.
  const rep::ExtremeSettings short_storm{.duration_defined = true, .duration_seconds = 1};
  std::vector<float> wave = {0, 1, 0, -1, 0, 1, 0};
  ASSERT_TRUE(rep::prepare_extremes(t, wave, short_storm, 1, rep::kGlobalMaxima, 0.0F, 0.8F, fit, out));
  EXPECT_FALSE(out.extreme_valid);
  EXPECT_EQ(out.extreme, 0.0F);

  // Every local minimum above the mean: no positive minimum magnitude.
  stats_test::captured_lines().clear();
  std::vector<float> low = {-10, 5, 4, 5, 4, 5, -10};
  const rep::ExtremeSettings keep{.removal_defined = true, .removal_option = 4};
  EXPECT_FALSE(rep::prepare_extremes(t, low, keep, 1, rep::kGlobalMinima, 0.0F, 0.8F, fit, out));
  EXPECT_NE(messages().find("ALL VALUES ARE POSITIVE OR ZERO, NO\nWEIBULL DIAGRAM WILL BE CALCULATED\n"
                            "REMOVE MEAN AND DRIFT FROM SIGNAL"),
            std::string::npos)
      << messages();
  // The window height in technical units.
  std::vector<float> w2 = wave;
  ASSERT_TRUE(rep::prepare_extremes(t, w2, keep, 1, rep::kGlobalMaxima, 50.0F, 0.8F, fit, out));
  float mean = 0, sd = 0;
  stats::MEANSD(w2, mean, sd);
  EXPECT_FLOAT_EQ(out.window_height, 0.5F * sd);
}

}  // namespace
