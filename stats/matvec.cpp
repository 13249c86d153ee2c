// Matrix and vector library: column-major single-precision kernels.
//
// Precision: running sums are single precision, rounded after every term, added in index order
// from 0. The line routines (VECPAR, VECCPT) widen the single-precision coordinate differences
// to double and round only S and T.
#include "stats/matvec.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <vector>

#include "services/pemrud.h"
#include "services/wikora.h"

namespace stats {
namespace {

// Element (i, j), both from 1, of a matrix with m rows.
inline std::size_t at(int i, int j, int m) {
  // Widening before the multiplication keeps large offsets from overflowing int. Element (2, 3) of
  // a 4-row matrix is at 1 + 2 * 4 = 9.
  return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(m);
}

inline std::size_t sq(int n) { return static_cast<std::size_t>(n) * static_cast<std::size_t>(n); }

// Coordinate differences B - A, each rounded to single precision, widened.
void difference(std::span<const float> a, std::span<const float> b, int n, double* out) {
  for (int i = 0; i < n; ++i) out[i] = static_cast<double>(b[i] - a[i]);
}

double length(const double* v, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += v[i] * v[i];
  return std::sqrt(s);
}

// True when the lines are parallel within ANGTOL. A direction not longer than MINLEN is
// degenerate: STATUS -1 (first line), -2 (second), -3 (both), and the answer is false.
bool VECPAR(std::span<const float> p1, std::span<const float> p2, std::span<const float> q1,
            std::span<const float> q2, int n, double minlen, double angtol, int& status) {
  std::vector<double> u(static_cast<std::size_t>(std::max(n, 0)));
  std::vector<double> v(u.size());
  difference(p1, p2, n, u.data());
  difference(q1, q2, n, v.data());
  const double l1 = length(u.data(), n);
  const double l2 = length(v.data(), n);
  // The negated comparison makes a NaN length count as degenerate too.
  const bool bad1 = !(l1 > minlen);
  const bool bad2 = !(l2 > minlen);
  status = bad1 && bad2 ? -3 : bad1 ? -1 : bad2 ? -2 : 0;
  if (status != 0) return false;
  double c = 0.0;
  for (int i = 0; i < n; ++i) c += (u[static_cast<std::size_t>(i)] / l1) * (v[static_cast<std::size_t>(i)] / l2);
  // Rounding can push |c| just above 1, where acos gives NaN, hence the cut to 1. The absolute
  // value makes opposite directions count as parallel.
  const double theta = std::acos(std::min(std::fabs(c), 1.0));
  return theta <= angtol;
}

void VECCPT(std::span<const float> p1, std::span<const float> p2, std::span<const float> q1,
            std::span<const float> q2, int n, double minlen, double angtol, float& s, float& t,
            int& status) {
  if (VECPAR(p1, p2, q1, q2, n, minlen, angtol, status)) {
    status = -1;
    return;
  }
  if (status < 0) {
    // VECPAR's -1, -2 and -3 become -2, -3 and -4, because -1 means parallel here.
    status -= 1;
    return;
  }
  const std::size_t nn = static_cast<std::size_t>(n);
  std::vector<double> u(nn), v(nn), w(nn);
  difference(p1, p2, n, u.data());
  difference(q1, q2, n, v.data());
  difference(p1, q1, n, w.data());
  const double l1 = length(u.data(), n);
  const double l2 = length(v.data(), n);
  double a = 0.0, b = 0.0, c = 0.0;
  for (std::size_t i = 0; i < nn; ++i) {
    u[i] /= l1;
    v[i] /= l2;
  }
  for (std::size_t i = 0; i < nn; ++i) {
    a += u[i] * v[i];
    b += u[i] * w[i];
    c += w[i] * v[i];
  }
  const double d = 1.0 - a * a;
  // VECPAR judges by ANGTOL, and a negative one accepts no lines as parallel, so the divisions
  // below need a test of their own.
  if (d == 0.0) {
    status = -1;
    return;
  }
  // u and v are unit vectors, so distances along the lines are divided by l1 and l2 to become
  // fractions of P2 - P1 and Q2 - Q1. For P1 (0,0), P2 (2,0), Q1 (1,-1), Q2 (1,3): a = 0, b = 1, c
  // = -1, d = 1, giving s = 1/2 and t = 1/4, both at the point (1,0).
  s = static_cast<float>((b - a * c) / (d * l1));
  t = static_cast<float>((a * b - c) / (d * l2));
  status = 0;
}

}  // namespace

void MXMULT(std::span<const float> a, std::span<const float> b, std::span<float> c, int m, int k,
            int n) {
  if (m < 1 || n < 1) return;
  assert(c.size() >= static_cast<std::size_t>(m) * static_cast<std::size_t>(n));
  for (int i = 1; i <= m; ++i) {
    for (int j = 1; j <= n; ++j) {
      float sum = 0.0f;
      for (int l = 1; l <= k; ++l) sum += a[at(i, l, m)] * b[at(l, j, k)];
      // C is written while A and B are still being read, so shared storage would spoil later sums.
      c[at(i, j, m)] = sum;
    }
  }
}

void MXCOPY(std::span<const float> a, std::span<float> b, int m, int n) {
  if (m < 1 || n < 1) return;
  std::copy_n(a.begin(), static_cast<std::size_t>(m) * static_cast<std::size_t>(n), b.begin());
}

void MXUNIT(std::span<float> a, int m, int n) {
  if (m < 1 || n < 1) return;
  std::fill_n(a.begin(), static_cast<std::size_t>(m) * static_cast<std::size_t>(n), 0.0f);
  for (int i = 1; i <= std::min(m, n); ++i) a[at(i, i, m)] = 1.0f;
}

void MXTRNP(std::span<float> a, int n) {
  // Each pair above the diagonal is swapped once; running i over the whole column would swap
  // everything back.
  for (int j = 2; j <= n; ++j)
    for (int i = 1; i < j; ++i) std::swap(a[at(i, j, n)], a[at(j, i, n)]);
}

// A step swaps two entries of PIVOT, and the multipliers, stored in place of the eliminated
// elements, stay with their row. With rows (1, 2) and (4, 2), step 1 picks row 2 and PIVOT becomes
// 2, 1; the multiplier 0.25 goes into (1, 1) and (1, 2) becomes 2 - 0.25 * 2 = 1.5.
int MXLUDC(std::span<float> a, std::span<int> pivot, int n) {
  if (n < 1) return -1;
  assert(a.size() >= sq(n) && pivot.size() >= static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) pivot[static_cast<std::size_t>(i - 1)] = i;
  auto piv = [&](int i) -> int& { return pivot[static_cast<std::size_t>(i - 1)]; };
  for (int k = 1; k <= n; ++k) {
    int best = k;
    float big = std::fabs(a[at(piv(k), k, n)]);
    for (int i = k + 1; i <= n; ++i) {
      const float cand = std::fabs(a[at(piv(i), k, n)]);
      if (cand > big) {  // on equal magnitudes the first in pivot order stays
        big = cand;
        best = i;
      }
    }
    std::swap(piv(k), piv(best));
    const int pk = piv(k);
    const float p = a[at(pk, k, n)];
    // No candidate in the column exceeded 0. A is already partly overwritten when a later step
    // ends here.
    if (p == 0.0f) return -2;
    for (int i = k + 1; i <= n; ++i) {
      const int r = piv(i);
      const float mult = a[at(r, k, n)] / p;
      a[at(r, k, n)] = mult;
      for (int j = k + 1; j <= n; ++j) a[at(r, j, n)] = a[at(r, j, n)] - mult * a[at(pk, j, n)];
    }
  }
  return 0;
}

// Forward substitution with the unit lower factor, then back substitution with the upper one, both
// taking rows through PIVOT. For the matrix with rows (1, 2) and (4, 2) and b = (5, 8), the first
// pass leaves x = (3, 8) and the second x = (2, 1); component 1 is X(PIVOT(1)) = X(2) = 1.
int MXLUSL(std::span<const float> a, std::span<const int> pivot, int n, std::span<float> x,
           std::span<const float> b) {
  if (n < 1) return -1;
  assert(a.size() >= sq(n) && pivot.size() >= static_cast<std::size_t>(n));
  auto piv = [&](int i) { return pivot[static_cast<std::size_t>(i - 1)]; };
  auto xv = [&](int r) -> float& { return x[static_cast<std::size_t>(r - 1)]; };
  for (int i = 1; i <= n; ++i) {
    const int r = piv(i);
    // B(r) is read just before X(r) is written and not again, so X may share B's storage.
    float s = b[static_cast<std::size_t>(r - 1)];
    for (int j = 1; j < i; ++j) s = s - a[at(r, j, n)] * xv(piv(j));
    xv(r) = s;
  }
  for (int i = n; i >= 1; --i) {
    const int r = piv(i);
    float s = xv(r);
    for (int j = i + 1; j <= n; ++j) s = s - a[at(r, j, n)] * xv(piv(j));
    const float diag = a[at(r, i, n)];
    if (diag == 0.0f) return -2;
    xv(r) = s / diag;
  }
  return 0;
}

int MXINVS(std::span<const float> a, int n, std::span<float> ainv, std::span<float> w,
           std::span<int> pivot) {
  if (n < 1) return -1;
  assert(w.size() >= static_cast<std::size_t>(n) * static_cast<std::size_t>(n + 2));
  MXCOPY(a, w, n, n);
  const int status = MXLUDC(w.first(sq(n)), pivot, n);
  if (status != 0) return status;
  const std::size_t nn = static_cast<std::size_t>(n);
  // W holds the factors, then the solution, then the right-hand side: for n = 3, offsets 0 to 8, 9
  // to 11 and 12 to 14.
  std::span<float> x = w.subspan(nn * nn, nn);
  std::span<float> rhs = w.subspan(nn * (nn + 1), nn);
  for (int j = 1; j <= n; ++j) {
    std::fill(rhs.begin(), rhs.end(), 0.0f);
    // Solving for unit vector j yields column j of the inverse; reading x through PIVOT below
    // restores the natural order of its components.
    rhs[static_cast<std::size_t>(j - 1)] = 1.0f;
    const int st = MXLUSL(w.first(nn * nn), pivot, n, x, rhs);
    if (st != 0) return st;
    for (int i = 1; i <= n; ++i)
      ainv[at(i, j, n)] = x[static_cast<std::size_t>(pivot[static_cast<std::size_t>(i - 1)] - 1)];
  }
  return 0;
}

float VECDOT(std::span<const float> x, std::span<const float> y, int n) {
  float sum = 0.0f;
  for (int i = 0; i < n; ++i) sum += x[static_cast<std::size_t>(i)] * y[static_cast<std::size_t>(i)];
  return sum;
}

void VECNRM(std::span<const float> x, int n, std::span<float> y) {
  // The length is complete before Y is written, which is what lets Y share X.
  const float len = std::sqrt(VECDOT(x, x, n));
  for (int i = 0; i < n; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    y[k] = len > 0.0f ? x[k] / len : x[k];
  }
}

float VECDST(int n, std::span<const float> p, std::span<const float> q) {
  float sum = 0.0f;
  for (int i = 0; i < n; ++i) {
    const float d = p[static_cast<std::size_t>(i)] - q[static_cast<std::size_t>(i)];
    sum += d * d;
  }
  return std::sqrt(sum);
}

void VECCRS(std::span<const float> a, std::span<const float> b, std::span<float> c) {
  // All three components are computed before the first store, or a C shared with A or B would
  // spoil the later ones.
  const float c1 = a[1] * b[2] - a[2] * b[1];
  const float c2 = a[2] * b[0] - a[0] * b[2];
  const float c3 = a[0] * b[1] - a[1] * b[0];
  c[0] = c1;
  c[1] = c2;
  c[2] = c3;
}

int VECANG(std::span<const float> p1, std::span<const float> p2, std::span<const float> q1,
           std::span<const float> q2, int n, float angtol, float& s, float& t) {
  int status = 0;
  // With a minimum length of 0, only a direction whose length is not above 0 counts as degenerate.
  VECCPT(p1, p2, q1, q2, n, 0.0, static_cast<double>(angtol), s, t, status);
  return status;
}

void VESVRS(std::string& name, std::string& title, std::string& version, std::string& impl,
            std::string& text5, std::string& date) {
  // The texts are matched by position, so they must keep the field order of VersionTexts.
  svc::FillVersion({"VESTRA", "KELM Mathematical Library", "5.3-09", " ", " ", "10-FEB-2004"},
                   name, title, version, impl, text5, date);
}

}  // namespace stats
