// Time-series statistics against plain double-precision sums.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "stats/tsstat.h"

namespace stats {
namespace {

// Checks TSSTAT, EXTREM and ARRMAX on short series that can be worked by hand and on long ones
// whose reference sums are formed here in double or long double. The references read the stored
// float values, so rounding while a series is built affects both sides alike. TSSTAT may overwrite
// its series, depending on the mode in its first argument, so the series is built anew before
// another mode is tried.
std::vector<float> ramp() {
  std::vector<float> x(10);
  for (int i = 0; i < 10; ++i) x[i] = static_cast<float>(i);
  return x;
}

// For 0 to 9 the mean is 45 / 10 = 4.5 and the squared deviations add up to 82.5, which sdr
// divides by n - 1 = 9. Drift is the rise over the whole series, slope 1 times 9 steps; mode 4
// takes out both it and the mean.
TEST(TsStat, RampByMode) {
  std::vector<float> x = ramp();
  TsStats s;
  TSSTAT(4, 0.5f, x, s);
  EXPECT_FLOAT_EQ(s.dur, 4.5f);
  EXPECT_FLOAT_EQ(s.mean, 4.5f);
  EXPECT_FLOAT_EQ(s.drift, 9.0f);
  EXPECT_NEAR(s.sdr, std::sqrt(82.5 / 9.0), 1e-6);
  EXPECT_NEAR(s.sdc, 0.0f, 1e-3f);
  EXPECT_FLOAT_EQ(s.xmin, 0.0f);
  EXPECT_FLOAT_EQ(s.xmax, 9.0f);
  for (float v : x) EXPECT_NEAR(v, 0.0f, 1e-5f);
  EXPECT_NEAR(s.cmin, 0.0f, 1e-5f);
  EXPECT_NEAR(s.cmax, 0.0f, 1e-5f);

  x = ramp();
  TSSTAT(3, 0.5f, x, s);
  for (float v : x) EXPECT_NEAR(v, 4.5f, 1e-5f);

  // Mode 1 only measures: the series stays as it was, and cmin and cmax are 0 rather than the
  // series' extremes 0 and 9.
  x = ramp();
  TSSTAT(1, 0.5f, x, s);
  EXPECT_EQ(x, ramp());
  EXPECT_EQ(s.cmin, 0.0f);
  EXPECT_EQ(s.cmax, 0.0f);

  // Mode 2 takes out the mean alone, so the ends become 0 - 4.5 and 9 - 4.5.
  x = ramp();
  TSSTAT(2, 0.5f, x, s);
  EXPECT_FLOAT_EQ(x[0], -4.5f);
  EXPECT_FLOAT_EQ(s.cmax, 4.5f);
}

TEST(TsStat, RandomSeriesAgainstDoubleSums) {
  std::mt19937 rng(7);
  std::normal_distribution<float> g(3.0f, 2.0f);
  const int n = 500000;
  std::vector<float> x(n);
  for (int i = 0; i < n; ++i) x[i] = g(rng) + 1e-5f * i;  // mean 3, drift 5
  double s = 0, sq = 0, si = 0, sii = 0, six = 0;
  for (int i = 0; i < n; ++i) {
    s += x[i];
    sq += double(x[i]) * x[i];
    si += i;
    sii += double(i) * i;
    six += double(i) * x[i];
  }
  const double mean = s / n;
  const double var = (sq - s * mean) / (n - 1);
  const double slope = (six - si * mean) / (sii - si * si / n);
  const double rss = (sq - s * mean) - slope * slope * (sii - si * si / n);
  TsStats st;
  TSSTAT(4, 0.1f, x, st);
  EXPECT_NEAR(st.mean, mean, 1e-5 * std::fabs(mean));
  EXPECT_NEAR(st.drift, slope * (n - 1), 1e-3);
  EXPECT_NEAR(st.sdr, std::sqrt(var), 1e-5);
  EXPECT_NEAR(st.sdc, std::sqrt(rss / (n + 1)), 1e-5);  // divisor n + 1
  EXPECT_FLOAT_EQ(st.roote, st.sdc * 1.4142135f);
  EXPECT_NEAR(st.dur, 0.1 * (n - 1), 1e-2);
  double cs = 0;
  for (float v : x) cs += v;
  EXPECT_NEAR(cs / n, 0.0, 1e-4);
}

// A small sine on an offset, and a straight line: the deviations against one-pass sums in
// extended precision. Single-precision factors or a rounded mean inside leave nothing of the
// sine's spread, or a spread about the line that the line does not have.
TEST(TsStat, SmallSignalOnAnOffsetKeepsItsDeviation) {
  struct Case { int n; float offset, amplitude, rise; };
  const Case cases[] = {{401, 10.0f, 1e-3f, 0.0f},  {1001, 10.0f, 1e-3f, 0.0f}, {10000, 10.0f, 1e-3f, 0.0f},
                        {401, 1000.0f, 0.1f, 0.0f}, {4001, -250.0f, 1e-2f, 0.0f}, {1001, 0.0f, 1.0f, 0.0f},
                        {401, -3.0f, 0.0f, 0.125f}, {1001, 7.0f, 0.0f, 0.5f}};
  const double pi = std::acos(-1.0);
  for (const Case& c : cases) {
    std::vector<float> x(static_cast<std::size_t>(c.n));
    long double s = 0, q = 0, si = 0, sii = 0, six = 0;
    for (int i = 0; i < c.n; ++i) {
      x[i] = c.offset + c.amplitude * static_cast<float>(std::sin(2.0 * pi * i / 20.0)) + c.rise * i;
      const long double v = x[i];
      s += v, q += v * v, si += i, sii += static_cast<long double>(i) * i, six += i * v;
    }
    const long double n = c.n, sxx = q - s * s / n, tt = sii - si * si / n, tx = six - si * s / n;
    const double sdr = std::sqrt(static_cast<double>(sxx / (n - 1)));
    // For a straight line both terms are equal and rounding could leave a tiny negative
    // difference, so it is held at zero before the root.
    const double sdc = std::sqrt(static_cast<double>(std::max(sxx - tx * tx / tt, 0.0L) / (n + 1)));
    TsStats st;
    TSSTAT(1, 0.5f, x, st);
    SCOPED_TRACE(testing::Message() << "n " << c.n << " offset " << c.offset << " rise " << c.rise);
    EXPECT_NEAR(st.mean, static_cast<double>(s / n), 1e-6 * (std::fabs(c.offset) + 1.0));
    EXPECT_NEAR(st.drift, static_cast<double>(tx / tt) * (c.n - 1), 1e-5 * (c.amplitude + c.rise * c.n));
    EXPECT_NEAR(st.sdr, sdr, 1e-5 * sdr);
    // With a period of 20 the sine's mean square is about half the squared amplitude: at amplitude
    // 1, the squares of 401 points add up to 200, and 200 / 402 is 0.4975.
    if (c.rise == 0.0f) {
      EXPECT_NEAR(st.sdc, sdc, 1e-4 * sdc);
      EXPECT_NEAR(st.sdc, c.amplitude / std::sqrt(2.0), 5e-3 * c.amplitude);
    } else {
      EXPECT_LT(st.sdc, 1e-6 * sdr);  // the line's points are exact: no spread about it
    }
  }
}

TEST(TsStat, ShortSeries) {
  std::vector<float> one = {2.5f};
  TsStats s;
  TSSTAT(4, 1.0f, one, s);
  EXPECT_EQ(s.mean, 2.5f);
  EXPECT_EQ(s.sdr, 0.0f);
  EXPECT_EQ(s.sdc, 0.0f);
  EXPECT_EQ(one[0], 0.0f);
  // The struct still holds the mean 2.5 from the call above, so the zero below shows that an empty
  // series resets it.
  std::vector<float> none;
  TSSTAT(4, 1.0f, none, s);
  EXPECT_EQ(s.mean, 0.0f);
}

// Positions count from 1 and the last of equal values is reported: the ones stand at 2 and 3, the
// fives at 4 and 5.
TEST(TsStat, ExtremesAndArrayMaximum) {
  const std::vector<float> x = {3, 1, 1, 5, 5};
  float lo, hi;
  int ilo, ihi;
  EXTREM(x, lo, hi, ilo, ihi);
  EXPECT_EQ(lo, 1.0f);
  EXPECT_EQ(ilo, 3);
  EXPECT_EQ(hi, 5.0f);
  EXPECT_EQ(ihi, 5);
  const std::vector<float> y = {2, 7, 7};
  EXPECT_EQ(ARRMAX(y, 1), 7.0f);
  EXPECT_EQ(ARRMAX(y, 0), 2.0f);
}

}  // namespace
}  // namespace stats
