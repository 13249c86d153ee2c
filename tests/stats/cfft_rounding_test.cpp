// CFFT against the plain transform it replaced: the same bit reversal, radix-2 and radix-4
// passes and twiddle recurrence, one element at a time in scalar code. A faster CFFT may order
// its work differently but must stay within rounding of this one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "stats/spectra.h"

namespace stats {
namespace {

struct Complex {
  float re, im;
};

Complex operator+(Complex a, Complex b) { return {a.re + b.re, a.im + b.im}; }
Complex operator-(Complex a, Complex b) { return {a.re - b.re, a.im - b.im}; }
Complex operator*(Complex x, Complex w) {
  return {x.re * w.re - x.im * w.im, x.im * w.re + x.re * w.im};
}

// The radix-4 pass of span 4q: c times w^j, b times w^2j, d times w^3j, w = exp(+-2 pi i/4q),
// with w^j from the single-precision recurrence and w^2j, w^3j as products of it.
void radix4_pass(std::vector<Complex>& x, std::size_t q, bool plus) {
  const float pi = 12.566371f / 4.0f;
  const float theta = pi / static_cast<float>(4 * q);
  const float sn = std::sin(theta);
  const float cs = std::cos(theta);
  const float wpr = -2.0f * sn * sn;
  const float wpi = 2.0f * sn * cs;
  Complex w{1.0f, 0.0f};
  for (std::size_t j = 0; j < q; ++j) {
    const Complex w2{w.re * w.re - w.im * w.im, w.re * w.im + w.im * w.re};
    const Complex w3 = w2 * w;
    const float s = plus ? 1.0f : -1.0f;
    for (std::size_t base = j; base < x.size(); base += 4 * q) {
      const Complex a = x[base];
      const Complex b = x[base + q] * Complex{w2.re, s * w2.im};
      const Complex c = x[base + 2 * q] * Complex{w.re, s * w.im};
      const Complex d = x[base + 3 * q] * Complex{w3.re, s * w3.im};
      const Complex s1 = a + b, s2 = c + d, d1 = a - b, e = c - d;
      const Complex t = plus ? Complex{-e.im, e.re} : Complex{e.im, -e.re};
      x[base] = s1 + s2;
      x[base + q] = d1 + t;
      x[base + 2 * q] = s1 - s2;
      x[base + 3 * q] = d1 - t;
    }
    w = Complex{w.re + (w.re * wpr - w.im * wpi), w.im + (w.re * wpi + w.im * wpr)};
  }
}

void reference_transform(std::vector<Complex>& x, bool plus) {
  const std::size_t n = x.size();
  if (n <= 1) return;
  int log2n = 0;
  while ((std::size_t{1} << log2n) < n) ++log2n;
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t r = 0;
    for (int k = 0; k < log2n; ++k) r |= ((i >> k) & 1) << (log2n - 1 - k);
    if (i < r) std::swap(x[i], x[r]);
  }
  std::size_t q = 1;
  if (log2n % 2 == 1) {
    for (std::size_t k = 0; k < n; k += 2) {
      const Complex a = x[k], b = x[k + 1];
      x[k] = a + b;
      x[k + 1] = a - b;
    }
    q = 2;
  }
  // The first radix-4 pass multiplies by no twiddle at all (w^0 = 1 exactly).
  for (; 4 * q <= n; q *= 4) radix4_pass(x, q, plus);
}

// Seeded inputs of both signs at every size 2^0 .. 2^20: each output element stays within
// 8 log2 N units of 2^-24 of the largest output magnitude.
TEST(Cfft, WithinRoundingOfThePlainTransform) {
  std::mt19937 rng(2027);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (int lg = 0; lg <= 20; ++lg) {
    const int n = 1 << lg;
    for (int sign : {1, -1}) {
      std::vector<float> data(2 * static_cast<std::size_t>(n));
      for (float& v : data) v = u(rng);
      std::vector<Complex> ref(static_cast<std::size_t>(n));
      for (std::size_t k = 0; k < ref.size(); ++k) ref[k] = {data[2 * k], data[2 * k + 1]};
      reference_transform(ref, sign >= 0);
      CFFT(data, n, sign);
      float peak = 0.0f;
      for (const Complex& c : ref) peak = std::max({peak, std::abs(c.re), std::abs(c.im)});
      const double bound = 8.0 * lg * std::ldexp(1.0, -24) * peak;
      double worst = 0.0;
      std::size_t at = 0;
      for (std::size_t k = 0; k < ref.size(); ++k) {
        const double e = std::max(std::abs(double(data[2 * k]) - ref[k].re),
                                  std::abs(double(data[2 * k + 1]) - ref[k].im));
        if (e > worst) worst = e, at = k;
      }
      EXPECT_LE(worst, bound) << "N = 2^" << lg << " sign " << sign << " element " << at;
    }
  }
}

}  // namespace
}  // namespace stats
