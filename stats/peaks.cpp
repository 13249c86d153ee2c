// Peaks and the Weibull fit.
//
// Fit data (one block for the run, overwritten by every WBLFIT): 100 classes between the
// smallest peak and slightly above the largest; per class its count C, bounds B and midpoint
// M (single precision); for the m classes holding peaks their midpoint X, exceedance
// probability Q (single) and Y = ln(-ln Q); the first class J0 of the tail fit.
#include "stats/peaks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include <cminpack.h>

#include "stats/numerical.h"

namespace stats {
namespace {

constexpr int kClasses = 100;
constexpr int kLdj = 100;          // leading dimension of the Jacobian
constexpr int kWork = 5 * 3 + kClasses;  // lmder1 needs 5 n + m

struct PeaksState {
  int npeaks = 0;
  std::array<int, kClasses + 1> count{};    // C(1..100)
  std::array<float, kClasses + 1> bound{};  // B(0..100)
  std::array<float, kClasses + 1> mid{};    // M(1..100)
  int filled = 0;                           // m
  std::array<double, kClasses + 1> x{};     // X(1..m)
  std::array<float, kClasses + 1> q{};      // Q(1..m)
  std::array<double, kClasses + 1> y{};     // Y(1..m)
  int j0 = 1;
  float alfa2 = 0.0f;
  // Least-squares work areas.
  std::array<double, 3> p{};
  std::array<double, kClasses> fvec{};
  std::array<double, kLdj * 3> fjac{};
  std::array<int, 3> ipvt{};
  std::array<double, kWork> wa{};
  int info = 0;
};

PeaksState g_peaks;

// E_k corrections of the class midpoint rule: D is the slope of the log Weibull density at M.
inline double density_slope(double c, double m, double a) {
  return (c - 1.0) / m - c * std::pow(m, c - 1.0) / std::pow(a, c);
}

}  // namespace

void MEANSD(std::span<const float> x, float& mean, float& sd) {
  const float n = static_cast<float>(x.size());
  mean = 0.0f;
  float s = 0.0f;
  bool stopped = false;
  for (const float v : x) {
    const float t = v / n;
    mean += t;
    if (t > 1e16f) {
      stopped = true;
      break;
    }
    s += t * t;
  }
  float var = n * s - mean * mean;
  if (!stopped) {
    // The squares about the mean: n s - mean^2 in single precision leaves nothing of a spread
    // below about 1e-3 of the values (peaks of 100 +- 0.01 gave 0).
    double squares = 0.0;
    for (const float v : x) {
      const double d = static_cast<double>(v) - mean;
      squares += d * d;
    }
    var = static_cast<float>(squares / static_cast<double>(x.size()));
  }
  sd = var > 0.0f ? std::sqrt(var) : 0.0f;
}

void PKWIND(PeakWindow& w, float x, int& index) {
  if (x < w.level - w.h) {
    w.level = x + w.h / 2.0f;
    if (w.state == 1) index = w.imax;
    w.state = -1;
  } else if (x > w.level) {
    w.level = x + w.h / 2.0f;
    w.state = 1;
    w.max = x;
    w.imax = index;
  } else if (x >= w.max) {
    w.max = x;
    w.imax = index;
  }
}

void FNDPKS(std::span<float> x, float h, int mode, int& count) {
  count = 0;
  if (x.empty()) return;
  const bool maxima = mode == 2;
  PeakWindow w;
  w.h = h;
  w.level = (maxima ? x[0] : -x[0]) + h / 2.0f;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (!maxima) x[i] = -x[i];
    const int at = static_cast<int>(i) + 1;
    int index = at;
    PKWIND(w, x[i], index);
    if (index != at) {
      // count <= i: the element written has been scanned already.
      x[static_cast<std::size_t>(count)] = maxima ? w.max : -w.max;
      ++count;
      w.max = -1e30f;
    }
  }
}

double WBLSHP(double c) {
  PeaksState& st = g_peaks;
  if (c < 0.01) return 0.0;
  const double n = st.npeaks;
  double s1 = 0.0;
  for (int k = 1; k <= kClasses; ++k)
    if (st.count[k] > 0) s1 += st.count[k] * std::pow(static_cast<double>(st.mid[k]), c);
  const double a0 = static_cast<float>(std::pow(s1 / n, 1.0 / c));

  // Class widths; the first class is taken no wider than twice its midpoint.
  auto width = [&](int k) {
    const double mk = st.mid[k];
    if (k >= 2) return mk - st.mid[k - 1];
    return std::min(static_cast<double>(st.mid[2]) - mk, 2.0 * mk);
  };
  double s3 = 0.0;
  for (int k = 1; k <= kClasses; ++k) {
    if (st.count[k] == 0) continue;
    const double m = st.mid[k];
    const double h2 = width(k) * width(k);
    const double d = density_slope(c, m, a0);
    s3 += st.count[k] * (c * (c - 1.0) * std::pow(m, c - 2.0) * h2 / 24.0 +
                         c * std::pow(m, c - 1.0) * h2 * d / 12.0);
  }
  const double s = s1 + s3;
  st.alfa2 = static_cast<float>(std::pow(s / n, 1.0 / c));
  if (!(st.alfa2 > 0.0f)) return 0.0;  // also a negative corrected sum (no real root)

  const double alfa2 = st.alfa2;
  const double lna = std::log(alfa2);
  double b = 0.0, t = 0.0;
  for (int k = 1; k <= kClasses; ++k) {
    if (st.count[k] == 0) continue;
    const double m = st.mid[k];
    const double h2 = width(k) * width(k);
    const double d = density_slope(c, m, alfa2);
    const double lnm = std::log(m);
    b += st.count[k] * (lnm - h2 / (24.0 * m * m) + h2 * d / (12.0 * m));
    t += st.count[k] * (std::pow(m, c) * lnm + std::pow(m, c - 1.0) * (1.0 + c * lnm) * h2 * d / 12.0 +
                        std::pow(m, c - 2.0) * (2.0 * c - 1.0 + c * (c - 1.0) * lnm) * h2 / 24.0);
  }
  return 1.0 - c * lna + (c / n) * (b - std::pow(alfa2, -c) * (t - lna * s));
}

int WBLRES(void* /*unused*/, int m, int /*n*/, const double* p, double* f, double* jac, int ldj,
           int flag) {
  const PeaksState& st = g_peaks;
  const double thr = 11.0 * D1MACH(1);
  if (p[0] <= thr) return -1;  // scale too small: stop the fit
  if (flag != 1 && flag != 2) return 0;
  const double lnthr = std::log(thr);
  const double lna = std::log(p[0]);
  for (int i = 0; i < m; ++i) {
    const int j = st.j0 + i;
    const double d = st.x[static_cast<std::size_t>(j)] - p[2];
    // Below the threshold a steep penalty keeps the location under every fitted class.
    const double g = d > thr ? std::log(d) : lnthr * (thr - d + 1.0);
    if (flag == 1) {
      f[i] = p[1] * (g - lna) - st.y[static_cast<std::size_t>(j)];
    } else {
      jac[i] = -p[1] / p[0];
      jac[i + ldj] = g - lna;
      jac[i + 2 * ldj] = d > thr ? -p[1] / d : p[1] * lnthr;
    }
  }
  return 0;
}

void WBLFIT(std::span<const float> peaks, float q0, WeibullFit& result) {
  PeaksState& st = g_peaks;
  result = WeibullFit{};
  if (peaks.empty()) return;
  const std::size_t n = peaks.size();
  st.npeaks = static_cast<int>(n);

  // Classes: 100 of equal width from the smallest peak to slightly above the largest.
  const double lo = peaks.front();
  const double hi = peaks.back();
  const double top = hi + (hi - lo) / (100.0 * static_cast<double>(n));
  const double w = (top - lo) / 100.0;
  st.bound[0] = static_cast<float>(lo);
  for (int k = 1; k <= kClasses; ++k) st.bound[k] = static_cast<float>(top - (kClasses - k) * w);
  st.count.fill(0);
  int k = 1;
  for (const float v : peaks) {
    while (k < kClasses && v > st.bound[k]) ++k;
    ++st.count[k];
  }
  for (k = 1; k <= kClasses; ++k) st.mid[k] = (st.bound[k - 1] + st.bound[k]) / 2.0f;

  // Empirical exceedance per filled class: the geometric mean of the ranks of its first and
  // last peak over n + 1 (the product in 64 bits: it passes 2^31 above 46,340 peaks).
  st.filled = 0;
  std::int64_t total = 0;
  for (k = 1; k <= kClasses; ++k) {
    if (st.count[k] == 0) continue;
    const std::int64_t before = total;
    total += st.count[k];
    const int j = ++st.filled;
    st.x[static_cast<std::size_t>(j)] =
        (static_cast<double>(st.bound[k - 1]) + static_cast<double>(st.bound[k])) / 2.0;
    const double fe = std::sqrt(static_cast<double>((before + 1) * total)) / static_cast<double>(n + 1);
    st.q[static_cast<std::size_t>(j)] = static_cast<float>(1.0 - fe);
    st.y[static_cast<std::size_t>(j)] = std::log(-std::log(static_cast<double>(st.q[static_cast<std::size_t>(j)])));
  }

  // Maximum-likelihood shape and scale.
  const double tol = static_cast<double>(0.002f);
  const double c0 = ZEROIN(0.5, 3.0, WBLSHP, tol);
  (void)WBLSHP(c0);
  result.alfa = st.alfa2;
  result.beta = static_cast<float>(c0);

  // Tail: the classes from the first one exceeded with probability below q0.
  int j0 = 0;
  for (int j = 1; j <= st.filled; ++j) {
    if (st.q[static_cast<std::size_t>(j)] < q0) {
      j0 = j;
      break;
    }
  }
  if (j0 == 0) return;  // nothing to fit: the first estimate with location 0
  st.j0 = j0;
  const int mfit = st.filled - j0 + 1;
  st.p = {static_cast<double>(st.alfa2), c0, st.x[static_cast<std::size_t>(j0)] / 2.0};
  // lmder1 refuses fewer residuals than unknowns and leaves p at the start values.
  st.info = lmder1(WBLRES, nullptr, mfit, 3, st.p.data(), st.fvec.data(), st.fjac.data(), kLdj, 1e-6,
                   st.ipvt.data(), st.wa.data(), kWork);
  result.alfa = static_cast<float>(st.p[0]);
  result.beta = static_cast<float>(st.p[1]);
  result.gamma = static_cast<float>(st.p[2]);
  result.tail_classes = mfit;
  result.lm_status = st.info;
}

void peaks_reset_for_tests() { g_peaks = PeaksState{}; }

}  // namespace stats
