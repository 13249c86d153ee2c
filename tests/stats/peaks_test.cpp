// Peak detection, the Weibull fit and the MINPACK link.
#include <gtest/gtest.h>

#include <cminpack.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "stats/peaks.h"

namespace stats {
namespace {

TEST(Meansd, DivisorN) {
  float mean, sd;
  MEANSD(std::vector<float>{1, 2, 3, 4}, mean, sd);
  EXPECT_FLOAT_EQ(mean, 2.5f);
  EXPECT_FLOAT_EQ(sd, std::sqrt(1.25f));
  MEANSD(std::vector<float>(7, 0.3f), mean, sd);
  EXPECT_FLOAT_EQ(mean, 0.3f);
  EXPECT_EQ(sd, 0.0f);
  // A spread far below the values (peaks of a regular wave): against sums in extended precision.
  for (const float level : {2.0f, 100.0f, -40.0f}) {
    std::vector<float> x(500);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = level + 0.01f * static_cast<float>(std::sin(0.37 * i));
    long double s = 0, q = 0;
    for (const float v : x) s += v, q += static_cast<long double>(v) * v;
    const long double m = s / x.size();
    MEANSD(x, mean, sd);
    EXPECT_NEAR(mean, static_cast<double>(m), 1e-6 * std::fabs(level)) << level;
    EXPECT_NEAR(sd, std::sqrt(static_cast<double>(q / x.size() - m * m)), 1e-5) << level;
  }
}

std::vector<float> peaks_of(std::vector<float> x, float h, int mode) {
  int count = -1;
  FNDPKS(x, h, mode, count);
  x.resize(static_cast<std::size_t>(count));
  return x;
}

TEST(Fndpks, Cases) {
  struct Case {
    std::vector<float> x;
    float h;
    int mode;
    std::vector<float> peaks;
  };
  const Case cases[] = {
      // Every local maximum followed by a fall; a plateau gives one peak.
      {{0, 2, 1, 3, 3, 3, 1, 4, 0}, 0.0f, 2, {2, 3, 4}},
      {{0, 1, 2, 3, 4, 5}, 0.0f, 2, {}},
      {{0, -5, 0, -3, 0}, 1.0f, 1, {-5, -3}},
      // A drop of less than H/2 below the centre after a rise does not end the peak.
      {{0, 4, 3.6f, 4.1f, 2.9f}, 2.0f, 2, {4.1f}},
      {{0, 4, 3.6f, 4.1f, 3.0f}, 2.0f, 2, {}},
      {{0, 4, 3.6f, 4.1f, 2.9f}, 0.5f, 2, {4.0f, 4.1f}},
      // A rise at the end that never falls out of the window is no peak.
      {{0, 3, 0, 5}, 1.0f, 2, {3}},
  };
  for (const Case& c : cases) EXPECT_EQ(peaks_of(c.x, c.h, c.mode), c.peaks);
}

// The MINPACK example for lmder1: y = x1 + u / (v x2 + w x3) on 15 points from (1, 1, 1).
int example_fcn(void*, int m, int, const double* x, double* f, double* jac, int ldj, int flag) {
  static const double y[15] = {0.14, 0.18, 0.22, 0.25, 0.29, 0.32, 0.35, 0.39,
                               0.37, 0.58, 0.73, 0.96, 1.34, 2.10, 4.39};
  for (int i = 0; i < m; ++i) {
    const double u = i + 1, v = 15 - i, w = std::min(u, v);
    const double den = x[1] * v + x[2] * w;
    if (flag == 1) {
      f[i] = y[i] - (x[0] + u / den);
    } else {
      jac[i] = -1.0;
      jac[i + ldj] = u * v / (den * den);
      jac[i + 2 * ldj] = u * w / (den * den);
    }
  }
  return 0;
}

TEST(Minpack, Lmder1ExampleIsReproduced) {
  double x[3] = {1.0, 1.0, 1.0};
  double fvec[15], fjac[15 * 3], wa[5 * 3 + 15];
  int ipvt[3];
  const int info = lmder1(example_fcn, nullptr, 15, 3, x, fvec, fjac, 15, std::sqrt(dpmpar(1)),
                          ipvt, wa, 5 * 3 + 15);
  EXPECT_EQ(info, 1);
  EXPECT_NEAR(enorm(15, fvec), 0.9063596e-01, 1e-7);
  EXPECT_NEAR(x[0], 0.8241058e-01, 1e-7);
  EXPECT_NEAR(x[1], 0.1133037e+01, 1e-6);
  EXPECT_NEAR(x[2], 0.2343695e+01, 1e-6);
}

// Peaks of a narrow-band Gaussian process follow a Rayleigh distribution: shape 2, and the
// most probable largest of N peaks is near sigma sqrt(2 ln N).
TEST(Wblfit, RayleighPeaksOfANarrowBandProcess) {
  peaks_reset_for_tests();
  std::mt19937 rng(21);
  std::uniform_real_distribution<double> phase(0.0, 2 * M_PI);
  const int n = 500000, waves = 60;
  const double dt = 0.1, w0 = 2 * M_PI / 1.0;  // period 1 s: 10 samples a period
  std::vector<double> omega(waves), ph(waves);
  for (int k = 0; k < waves; ++k) {
    omega[k] = w0 * (0.97 + 0.06 * (k + 0.5) / waves);
    ph[k] = phase(rng);
  }
  const double amp = std::sqrt(2.0 / waves);  // unit variance
  std::vector<float> x(n);
  for (int i = 0; i < n; ++i) {
    double v = 0;
    for (int k = 0; k < waves; ++k) v += amp * std::cos(omega[k] * i * dt + ph[k]);
    x[i] = static_cast<float>(v);
  }
  int count = 0;
  FNDPKS(x, 0.0f, 2, count);
  std::vector<float> peaks;
  for (int i = 0; i < count; ++i)
    if (x[i] > 0) peaks.push_back(x[i]);
  std::sort(peaks.begin(), peaks.end());
  ASSERT_GT(peaks.size(), 46341u);  // past the 32-bit rank product
  WeibullFit fit;
  WBLFIT(peaks, 0.8f, fit);
  EXPECT_NEAR(fit.beta, 2.0, 0.25);
  const double np = static_cast<double>(peaks.size());
  const double extreme = fit.gamma + fit.alfa * std::pow(std::log(np), 1.0 / fit.beta);
  EXPECT_NEAR(extreme, std::sqrt(2.0 * std::log(np)), 0.1 * std::sqrt(2.0 * std::log(np)));
}

TEST(Wblfit, FallbacksOfTheTailFit) {
  std::mt19937 rng(2);
  std::weibull_distribution<float> w(1.5f, 2.0f);
  std::vector<float> peaks(400);
  for (float& v : peaks) v = w(rng);
  std::sort(peaks.begin(), peaks.end());

  WeibullFit full;
  WBLFIT(peaks, 0.8f, full);
  EXPECT_NEAR(full.beta, 1.5, 0.3);
  EXPECT_GT(full.gamma, -1.0f);

  // No class is exceeded with a probability below q0 = 0: first estimate, location 0, even
  // after a call that did fit a tail.
  WeibullFit none;
  WBLFIT(peaks, 0.0f, none);
  EXPECT_EQ(none.gamma, 0.0f);
  EXPECT_GT(none.alfa, 0.0f);
  EXPECT_NEAR(none.beta, 1.5, 0.3);

  // Only the top classes below q0: fewer than three keep the first estimate and half the
  // midpoint of the first tail class as location.
  const std::vector<float> two_tail = {1, 1, 1, 1, 1, 1, 1, 1, 2, 3};
  WeibullFit few;
  WBLFIT(two_tail, 0.15f, few);
  WeibullFit first;
  WBLFIT(two_tail, 0.0f, first);
  EXPECT_EQ(few.alfa, first.alfa);
  EXPECT_EQ(few.beta, first.beta);
  EXPECT_NEAR(few.gamma, 3.0 / 2.0, 0.02);

  // All peaks equal: one class of width 0; the fit stays finite.
  WeibullFit equal;
  WBLFIT(std::vector<float>(50, 2.0f), 0.8f, equal);
  EXPECT_TRUE(std::isfinite(equal.alfa) && std::isfinite(equal.beta));
}

// The tail fit reports how many classes it fitted and the least-squares status, which the
// caller examines; no fit ran gives 0 classes.
TEST(Wblfit, ReportsTheTailFitStatus) {
  std::mt19937 rng(2);
  std::weibull_distribution<float> w(1.5f, 2.0f);
  std::vector<float> peaks(400);
  for (float& v : peaks) v = w(rng);
  std::sort(peaks.begin(), peaks.end());
  WeibullFit fit;
  WBLFIT(peaks, 0.8f, fit);
  EXPECT_GE(fit.tail_classes, 3);
  EXPECT_GE(fit.lm_status, 1);
  EXPECT_LE(fit.lm_status, 4);
  WBLFIT(peaks, 0.0f, fit);
  EXPECT_EQ(fit.tail_classes, 0);
  const std::vector<float> two_tail = {1, 1, 1, 1, 1, 1, 1, 1, 2, 3};
  WBLFIT(two_tail, 0.15f, fit);
  EXPECT_LT(fit.tail_classes, 3);
  EXPECT_EQ(fit.lm_status, 0);  // lmder1 refuses fewer residuals than unknowns
}

}  // namespace
}  // namespace stats
