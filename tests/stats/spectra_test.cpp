// FFT against FFTW, spectrum estimates of known signals, transfer and coherence functions.
#include <gtest/gtest.h>

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "message_capture.h"
#include "stats/spectra.h"
#include "stats/transfer.h"
#include "tests/support/test_support.h"

namespace stats {
namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(Cfft, SmallTransformsAreExact) {
  std::vector<float> d = {1, 0, 0, 0, 0, 0, 0, 0};
  CFFT(d, 4, -1);
  EXPECT_EQ(d, (std::vector<float>{1, 0, 1, 0, 1, 0, 1, 0}));
  d = {0, 0, 1, 0, 0, 0, 0, 0};
  CFFT(d, 4, 1);
  EXPECT_EQ(d, (std::vector<float>{1, 0, 0, 1, -1, 0, 0, -1}));
  d = {0, 0, 1, 0, 0, 0, 0, 0};
  CFFT(d, 4, -1);
  EXPECT_EQ(d, (std::vector<float>{1, 0, 0, -1, -1, 0, 0, 1}));
  d = {1, 2, 3, 4};
  CFFT(d, 2, 1);
  EXPECT_EQ(d, (std::vector<float>{4, 6, -2, -2}));
  d = {5, 6};
  CFFT(d, 1, 1);
  EXPECT_EQ(d, (std::vector<float>{5, 6}));
}

// Relative RMS difference to FFTW's single-precision transform, N = 2 .. 2^20, both signs.
TEST(Cfft, AgreesWithFftw) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (int lg = 1; lg <= 20; ++lg) {
    const int n = 1 << lg;
    for (int sign : {1, -1}) {
      std::vector<float> x(2 * static_cast<std::size_t>(n));
      for (float& v : x) v = u(rng);
      std::vector<float> ref = x;
      fftwf_plan plan = fftwf_plan_dft_1d(n, reinterpret_cast<fftwf_complex*>(ref.data()),
                                          reinterpret_cast<fftwf_complex*>(ref.data()),
                                          sign >= 0 ? FFTW_BACKWARD : FFTW_FORWARD, FFTW_ESTIMATE);
      fftwf_execute(plan);
      fftwf_destroy_plan(plan);
      CFFT(x, n, sign);
      double num = 0, den = 0;
      for (std::size_t i = 0; i < x.size(); ++i) {
        num += (double(x[i]) - ref[i]) * (double(x[i]) - ref[i]);
        den += double(ref[i]) * ref[i];
      }
      // The twiddle recurrence in single precision loses about a digit per factor 16 in N.
      const double tol = 2e-7 * std::pow(2.0, 0.25 * lg) * (lg >= 19 ? 8 : 1);
      EXPECT_LT(std::sqrt(num / den), tol) << "N = 2^" << lg << " sign " << sign;
    }
  }
}

// Sizes above 2^22 run passes beyond those a spectrum needs; a unit impulse gives all ones.
TEST(Cfft, ImpulseAtTwoToThe23) {
  const int n = 1 << 23;
  std::vector<float> d(2 * static_cast<std::size_t>(n), 0.0f);
  d[0] = 1.0f;
  CFFT(d, n, -1);
  for (std::size_t k = 0; k < d.size(); k += 2) {
    ASSERT_EQ(d[k], 1.0f) << k / 2;
    ASSERT_EQ(d[k + 1], 0.0f) << k / 2;
  }
  spectra_reset_for_tests();  // give the tables back
}

std::vector<float> sine(int n, float dt, double freq, float amp, float offset = 0.0f) {
  std::vector<float> x(n);
  for (int i = 0; i < n; ++i) x[i] = offset + amp * static_cast<float>(std::sin(2 * kPi * freq * i * dt));
  return x;
}

TEST(Psdest, LineCounts) {
  EXPECT_EQ(FRQLIN(1000, 100), 128);
  EXPECT_EQ(FRQLIN(1000, 0), 64);
  EXPECT_EQ(FRQLIN(1000, 64), 64);
  EXPECT_EQ(FRQLIN(30, 0), 1);
  EXPECT_EQ(FRQLIN(10, 1 << 22), 1 << 20);

  stats_test::capture_messages();
  const std::vector<float> x = sine(1000, 0.1f, 1.0, 1.0f);
  std::vector<float> s(129, -1.0f), f(129, -1.0f);
  SpectrumMoments mom;
  int l = 100;
  ASSERT_EQ(PSDEST(0, l, 0.1f, x, s, f, mom), SpectrumStatus::Done);
  EXPECT_EQ(l, 128);
  EXPECT_EQ(f[0], 0.0f);
  EXPECT_NEAR(f[128], 5.0f, 1e-5f);  // the Nyquist frequency 1/(2 DT)

  // Fewer than two lines: nothing changes.
  const std::vector<float> shortx(30, 1.0f);
  l = 0;
  s.assign(129, -1.0f);
  EXPECT_EQ(PSDEST(0, l, 0.1f, shortx, s, f, mom), SpectrumStatus::NoLines);
  EXPECT_EQ(l, 0);
  EXPECT_EQ(s[0], -1.0f);

  // More lines than the arrays hold: refused with a message.
  l = 300;
  EXPECT_EQ(PSDEST(0, l, 0.1f, x, s, f, mom), SpectrumStatus::TooMany);
  EXPECT_EQ(l, 512);
  EXPECT_NE(stats_test::captured_text().find("'NLIN' EXPANDED TO A"), std::string::npos);
}

// Without the window, M0 is (by Parseval) the mean over the K = ceil(N/L') segments of each
// segment's own variance (divisor its length), each weighted by its share len/M of a full
// segment. N = 1000 and L = 0 give L' = 64, 16 segments of 128 points starting 64 apart, the
// last two short (104 and 40 points). The amplitude grows along the series, so a wrong
// segment count, start, length or weight changes M0.
TEST(Psdest, SegmentsAverageTheirOwnVariance) {
  const int n = 1000;
  std::vector<float> x(n);
  for (int i = 0; i < n; ++i)
    x[i] = 5.0f + static_cast<float>((1.0 + i / 100.0) * std::sin(0.7 * i) + 0.3 * std::cos(2.1 * i));
  double expect = 0, weight = 0;
  int segments = 0;
  for (int start = 0; start < n; start += 64, ++segments) {
    const int len = std::min(128, n - start);
    double mean = 0, var = 0;
    for (int j = 0; j < len; ++j) mean += x[start + j];
    mean /= len;
    for (int j = 0; j < len; ++j) var += (x[start + j] - mean) * (x[start + j] - mean);
    expect += var / 128;
    weight += len / 128.0;
  }
  expect /= weight;
  ASSERT_EQ(segments, 16);
  std::vector<float> s(65), f(65);
  SpectrumMoments mom;
  int l = 0;
  ASSERT_EQ(PSDEST(0, l, 0.1f, x, s, f, mom), SpectrumStatus::Done);
  EXPECT_EQ(l, 64);
  EXPECT_NEAR(mom.m0, expect, 1e-4 * expect);
}

// The spectrum report's default asks N/2 lines, so M = 2 L' is at least N: one long padded
// segment and a short tail that lies inside it. Weighted by its points, a tail of 1, 32 or
// 3233 points changes little; scaled up to a full segment's power it would lose a third or a
// half of M0 (a tail of one point is all mean) or turn its edge into a broad spectrum (TZ of
// a 10 s sine near 3 s at 32800 points). Off the bin frequencies the rectangular segment
// leaks into high bins, so without the window TZ comes out up to 2 % short; the window takes
// most of that away.
TEST(Psdest, ShortTailWeighsWhatItsPointsHold) {
  struct Case {
    int n, smooth;
    double tz_tolerance;
  };
  for (const Case c : {Case{32769, 0, 0.02}, Case{32800, 0, 0.02}, Case{36001, 0, 0.02},
                       Case{32800, 1, 0.005}, Case{36001, 1, 0.005}}) {
    const std::vector<float> x = sine(c.n, 0.1f, 0.1, 2.0f);
    int l = c.n / 2;
    std::vector<float> s(FRQLIN(c.n, l) + 1), f(s.size());
    SpectrumMoments mom;
    ASSERT_EQ(PSDEST(c.smooth, l, 0.1f, x, s, f, mom), SpectrumStatus::Done);
    EXPECT_NEAR(mom.m0, 2.0, 0.01 * 2.0) << c.n << " smooth " << c.smooth;
    EXPECT_NEAR(mom.tz, 10.0, c.tz_tolerance * 10.0) << c.n << " smooth " << c.smooth;
  }
}

// The one-sided density doubles every bin, the Nyquist bin too, and the moments weight that
// bin by one half: a signal alternating +-A puts its power in the Nyquist bin, S close to
// 2 M DT A^2 (the last segment, always short, leaks a little into odd bins), and M0 is its
// variance A^2 (either rule alone would move M0 by half).
TEST(Psdest, NyquistBinIsDoubledAndHalfWeighted) {
  const float a = 1.5f, dt = 0.2f;
  std::vector<float> x(1024);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = i % 2 == 0 ? a : -a;
  std::vector<float> s(65), f(65);
  SpectrumMoments mom;
  int l = 64;
  ASSERT_EQ(PSDEST(0, l, dt, x, s, f, mom), SpectrumStatus::Done);
  EXPECT_NEAR(s[64], 2 * 128 * dt * a * a, 0.04 * 2 * 128 * dt * a * a);
  EXPECT_NEAR(s[10], 0.0f, 1e-6);
  EXPECT_NEAR(mom.m0, a * a, 1e-5);
}

TEST(Psdest, SineOnABinFrequency) {
  const int n = 500000;
  const float dt = 0.05f;
  const int lines = 1024;
  const double freq = 37.0 / (2 * lines * dt);  // bin 37
  const float amp = 3.0f;
  for (int smooth : {0, 1}) {
    const std::vector<float> x = sine(n, dt, freq, amp);
    std::vector<float> s(lines + 1), f(lines + 1);
    SpectrumMoments mom;
    int l = lines;
    ASSERT_EQ(PSDEST(smooth, l, dt, x, s, f, mom), SpectrumStatus::Done);
    EXPECT_NEAR(mom.m0, amp * amp / 2, 0.01 * amp * amp / 2) << smooth;
    EXPECT_NEAR(mom.tz, 1.0 / freq, 0.005 / freq) << smooth;
    // M2/M0 is the squared angular frequency of the line.
    EXPECT_NEAR(mom.m2 / mom.m0, std::pow(2 * kPi * freq, 2), 0.01 * std::pow(2 * kPi * freq, 2));
  }
}

TEST(Psdest, WhiteNoiseGivesItsVariance) {
  std::mt19937 rng(3);
  std::normal_distribution<float> g(0.0f, 1.5f);
  std::vector<float> x(500000);
  for (float& v : x) v = g(rng);
  std::vector<float> s(25001 * 2), f(s.size());
  SpectrumMoments mom;
  int l = 0;  // N/20 = 25000 -> 32768 lines
  ASSERT_EQ(PSDEST(0, l, 0.1f, x, s, f, mom), SpectrumStatus::Done);
  EXPECT_EQ(l, 32768);
  EXPECT_NEAR(mom.m0, 2.25, 0.03 * 2.25);
  // A flat spectrum: density close to variance / Nyquist frequency.
  EXPECT_NEAR(s[l / 2], 2.25 / 5.0, 0.2 * 2.25 / 5.0);
}

// The mean is taken out of each segment before a short segment is scaled and padded, so a
// large mean does not leave a step at the padding (the default averaging of the spectrum
// report makes every segment short).
TEST(Psdest, LargeMeanGivesTheSameSpectrum) {
  std::mt19937 rng(5);
  std::normal_distribution<float> g(0.0f, 1.0f);
  const int n = 1000;
  std::vector<float> x(n), offset(n);
  for (int i = 0; i < n; ++i) {
    x[i] = g(rng) + static_cast<float>(std::sin(0.3 * i));
    offset[i] = x[i] + 100.0f;
  }
  const int lines = 500;  // L' = 512, M = 1024 > N: both segments short
  std::vector<float> s1(513), f1(513), s2(513), f2(513);
  SpectrumMoments m1, m2;
  int l1 = lines, l2 = lines;
  ASSERT_EQ(PSDEST(0, l1, 1.0f, x, s1, f1, m1), SpectrumStatus::Done);
  ASSERT_EQ(PSDEST(0, l2, 1.0f, offset, s2, f2, m2), SpectrumStatus::Done);
  EXPECT_NEAR(m2.m0, m1.m0, 1e-3 * m1.m0);
  EXPECT_NEAR(m2.tz, m1.tz, 1e-3 * m1.tz);
  double var = 0, mean = 0;
  for (float v : x) mean += v;
  mean /= n;
  for (float v : x) var += (v - mean) * (v - mean);
  var /= n - 1;
  EXPECT_NEAR(m1.m0, var, 0.15 * var);
}

TEST(Psdest, ConstantSeriesHasNoMoments) {
  const std::vector<float> x(1000, 4.0f);
  std::vector<float> s(65), f(65);
  SpectrumMoments mom;
  mom.tz = 9;
  int l = 64;
  ASSERT_EQ(PSDEST(1, l, 0.1f, x, s, f, mom), SpectrumStatus::Done);
  EXPECT_EQ(mom.m0, 0.0f);
  EXPECT_EQ(mom.tz, 0.0f);
  EXPECT_EQ(mom.m2, 0.0f);
}

struct TransferArrays {
  explicit TransferArrays(std::size_t n) : hre(n), him(n), coh(n), f(n) {}
  std::vector<float> hre, him, coh, f;
};

TEST(Trffft, DoubledOutput) {
  std::mt19937 rng(9);
  std::normal_distribution<float> g(0.0f, 1.0f);
  std::vector<float> x(4096), y(4096);
  for (std::size_t i = 0; i < x.size(); ++i) {
    x[i] = g(rng);
    y[i] = 2.0f * x[i];
  }
  TransferArrays r(257);
  int l = 256;
  ASSERT_EQ(TRFFFT(0, l, 0.1f, x, y, r.hre, r.him, r.coh, r.f), SpectrumStatus::Done);
  for (int k = 1; k <= 256; ++k) {
    EXPECT_NEAR(r.hre[k], 2.0f, 1e-4f) << k;
    EXPECT_NEAR(r.him[k], 0.0f, 1e-4f) << k;
    EXPECT_NEAR(r.coh[k], 1.0f, 1e-4f) << k;
  }
}

TEST(Trffft, DelayGivesLinearPhase) {
  std::mt19937 rng(13);
  std::normal_distribution<float> g(0.0f, 1.0f);
  const int n = 1 << 15, delay = 3;
  const float dt = 0.1f;
  std::vector<float> src(n + delay), x(n), y(n);
  for (float& v : src) v = g(rng);
  for (int i = 0; i < n; ++i) {
    x[i] = src[i + delay];
    y[i] = src[i];  // y(t) = x(t - delay dt)
  }
  TransferArrays r(513);
  int l = 512;
  ASSERT_EQ(TRFFFT(0, l, dt, x, y, r.hre, r.him, r.coh, r.f), SpectrumStatus::Done);
  for (int k = 1; k < 128; ++k) {  // low frequencies, where the phase has not wrapped
    const double omega = 2 * kPi * r.f[k];
    const double phase = std::atan2(r.him[k], r.hre[k]);
    EXPECT_NEAR(phase, -omega * delay * dt, 0.05) << k;
  }
}

TEST(Trffft, IndependentNoiseLowersTheCoherence) {
  std::mt19937 rng(17);
  std::normal_distribution<float> g(0.0f, 1.0f);
  const int n = 1 << 17;
  std::vector<float> x(n), y(n);
  for (int i = 0; i < n; ++i) {
    x[i] = g(rng);
    y[i] = x[i] + 0.5f * g(rng);  // Snn / Sxx = 0.25
  }
  TransferArrays r(257);
  int l = 256;
  ASSERT_EQ(TRFFFT(0, l, 1.0f, x, y, r.hre, r.him, r.coh, r.f), SpectrumStatus::Done);
  double mean = 0;
  for (int k = 1; k < 256; ++k) {
    EXPECT_NEAR(r.coh[k], 0.8, 0.06) << k;
    mean += r.coh[k];
  }
  EXPECT_NEAR(mean / 255, 0.8, 0.01);
}

// A noiseless linear system, y(i) = x(i) + 0.8 x(i - 3), over 4100 points and 256 lines: the
// last segment holds 4 points. Weighted by its points it leaves the coherence near 1 (the
// segments' edges cost a little); scaled up to a full segment's power, its four points would
// pull the coherence down to about 0.88 over the whole band.
TEST(Trffft, ShortTailLeavesALinearSystemCoherent) {
  std::mt19937 rng(19);
  std::normal_distribution<float> g(0.0f, 1.0f);
  const int n = 4100, delay = 3;
  std::vector<float> x(n), y(n);
  for (float& v : x) v = g(rng);
  for (int i = 0; i < n; ++i) y[i] = x[i] + (i >= delay ? 0.8f * x[i - delay] : 0.0f);
  TransferArrays r(257);
  int l = 256;
  ASSERT_EQ(TRFFFT(0, l, 1.0f, x, y, r.hre, r.him, r.coh, r.f), SpectrumStatus::Done);
  double coherence = 0, error = 0;
  for (int k = 1; k <= 256; ++k) {
    const std::complex<double> h = 1.0 + 0.8 * std::polar(1.0, -2 * kPi * r.f[k] * delay);
    coherence += r.coh[k];
    error += std::abs(std::complex<double>(r.hre[k], r.him[k]) - h);
  }
  EXPECT_GT(coherence / 256, 0.95);
  EXPECT_LT(error / 256, 0.04);
}

TEST(Trffft, TooManyLinesAreRefused) {
  stats_test::capture_messages();
  std::vector<float> x(200000, 1.0f);
  TransferArrays r(10);
  int l = 100000;
  EXPECT_EQ(TRFFFT(0, l, 1.0f, x, x, r.hre, r.him, r.coh, r.f), SpectrumStatus::TooMany);
  EXPECT_EQ(l, 131072);
  const std::string text = stats_test::captured_text();
  EXPECT_NE(text.find("131073"), std::string::npos) << text;
  EXPECT_NE(text.find("500000"), std::string::npos) << text;
}

class Caltrf : public testing::Test {
 protected:
  void SetUp() override {
    mxtest::reset_all_modules();
    transfer_reset_for_tests();
    stats_test::capture_messages();
  }
  std::vector<float> times(int n, float dt) {
    std::vector<float> t(n);
    for (int i = 0; i < n; ++i) t[i] = i * dt;
    return t;
  }
};

TEST_F(Caltrf, DefaultsAndSpacingWarning) {
  const int n = 1000;
  std::vector<float> tin = times(n, 0.1f), tout = times(n, 0.1002f);
  std::vector<float> xin = sine(n, 0.1f, 0.5, 1.0f, 3.0f), xout = xin;
  for (float& v : xout) v *= 2.0f;
  TransferArrays r(300);
  int l = 0;
  ASSERT_EQ(CALTRF(1, n, tin, xin, tout, xout, TransferOptions{}, r.hre, r.him, r.coh, r.f, l),
            TransferStatus::Done);
  EXPECT_EQ(l, 256);  // N/4 = 250 lines asked, and said as the 256 used
  const std::string text = stats_test::captured_text();
  EXPECT_NE(text.find("SERIES REQUIRES EQUAL TIME SPACING IN THE TWO SERIES."), std::string::npos) << text;
  EXPECT_NE(text.find("REMOVAL OF MEAN AND DRIFT HAS NOT BEEN DEFINED."), std::string::npos);
  EXPECT_NE(text.find("SMOOTHING HAS NOT BEEN DEFINED"), std::string::npos);
  EXPECT_NE(text.find("AVERAGING HAS NOT BEEN DEFINED      256 FREQUENCY LINES ARE USED."),
            std::string::npos) << text;
  EXPECT_NEAR(r.f[256], 5.0f, 1e-4f);  // spaced by the 'INPUT' series

  // 0.1 against 0.1001 is within the tolerance: no warning.
  stats_test::captured_lines().clear();
  tout = times(n, 0.1001f);
  ASSERT_EQ(CALTRF(1, n, tin, xin, tout, xout, TransferOptions{}, r.hre, r.him, r.coh, r.f, l),
            TransferStatus::Done);
  EXPECT_EQ(stats_test::captured_text().find("IN THE TWO SERIES"), std::string::npos);
}

TEST_F(Caltrf, UnequalSpacingWithinASeries) {
  const int n = 100;
  std::vector<float> tin = times(n, 0.1f), tout = times(n, 0.1f);
  // First spacing 0.1, mean spacing 0.1002.
  const float last = 0.1002f * (n - 1);
  for (int i = 1; i < n; ++i) tout[i] = 0.1f + (i - 1) * (last - 0.1f) / (n - 2);
  std::vector<float> xin(n, 1.0f), xout(n, 1.0f);
  TransferArrays r(40);
  r.hre.assign(40, 7.0f);
  int l = 5;
  EXPECT_EQ(CALTRF(1, n, tin, xin, tout, xout, TransferOptions{}, r.hre, r.him, r.coh, r.f, l),
            TransferStatus::UnequalSpacing);
  EXPECT_EQ(l, 5);
  EXPECT_EQ(r.hre[0], 7.0f);
  EXPECT_NE(stats_test::captured_text().find("FIRST SPACING FOR 'OUTPUT' TIME SERIES:"), std::string::npos);
}

TEST_F(Caltrf, StoredChoices) {
  const int n = 1000;
  std::vector<float> t = times(n, 0.1f);
  std::vector<float> xin = sine(n, 0.1f, 0.5, 1.0f, 3.0f), xout = xin;
  TransferOptions opt;
  opt.removal = {0, 1};  // REMOVE-MEAN: the series are corrected in place
  opt.smoothing = {0, 1};
  opt.averaging = {0, 5000};
  TransferArrays r(300);
  int l = 0;
  ASSERT_EQ(CALTRF(1, n, t, xin, t, xout, opt, r.hre, r.him, r.coh, r.f, l), TransferStatus::Done);
  EXPECT_EQ(l, 256);
  const std::string text = stats_test::captured_text();
  EXPECT_NE(text.find("5000 FREQ. LINES FOR AVERAGING OF SPECTRUM HAS BEEN DEFINED."), std::string::npos) << text;
  EXPECT_NE(text.find("WHICH IS MORE THAN NO. OF POINTS IN TIME SERIES. IT IS THEREFORE"), std::string::npos);
  EXPECT_NE(text.find("SET TO      250"), std::string::npos) << text;
  EXPECT_NE(text.find("SMOOTHING HAS BEEN DEFINED ON."), std::string::npos);
  double mean = 0;
  for (float v : xin) mean += v;
  EXPECT_NEAR(mean / n, 0.0, 1e-4);
}

TEST(CaltrfDeathTest, PointsOutsideTheArraysAreASystemError) {
  std::vector<float> t(10, 0.0f), x(10, 0.0f);
  TransferArrays r(10);
  int l = 0;
  EXPECT_EXIT((void)CALTRF(1, 11, t, x, t, x, TransferOptions{}, r.hre, r.him, r.coh, r.f, l),
              testing::ExitedWithCode(1), "");
  EXPECT_EXIT((void)CALTRF(0, 5, t, x, t, x, TransferOptions{}, r.hre, r.him, r.coh, r.f, l),
              testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace stats
