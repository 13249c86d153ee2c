// Time-series statistics: three passes for the sums (the sum, the sums about the mean, the
// residuals about the fitted line), one for the correction, one per extremes search; no work
// array (series of up to 500000 points).
#include "stats/tsstat.h"

#include <cmath>
#include <cstddef>

namespace stats {

void EXTREM(std::span<const float> x, float& xmin, float& xmax, int& imin, int& imax) {
  if (x.empty()) {
    xmin = xmax = 0.0f;
    imin = imax = 0;
    return;
  }
  float lo = x[0], hi = x[0];
  std::size_t ilo = 0, ihi = 0;
  for (std::size_t i = 1; i < x.size(); ++i) {
    const float v = x[i];
    if (v <= lo) {
      lo = v;
      ilo = i;
    }
    if (v >= hi) {
      hi = v;
      ihi = i;
    }
  }
  xmin = lo;
  xmax = hi;
  imin = static_cast<int>(ilo) + 1;
  imax = static_cast<int>(ihi) + 1;
}

float ARRMAX(std::span<const float> x, int mode) {
  if (x.empty()) return 0.0f;
  float v = x[0];
  for (std::size_t i = 1; i < x.size(); ++i) {
    if (mode == 1 ? x[i] > v : x[i] < v) v = x[i];
  }
  return v;
}

void TSSTAT(int mode, float dt, std::span<float> x, TsStats& out) {
  out = TsStats{};
  int imin = 0, imax = 0;
  EXTREM(x, out.xmin, out.xmax, imin, imax);
  const std::size_t count = x.size();
  if (count == 0) return;
  if (count == 1) {
    // One point: no spread and no slope; the correction can only take out the mean.
    out.mean = x[0];
    if (mode <= 1) return;
    if (mode != 3) x[0] = 0.0f;
    out.cmin = out.cmax = x[0];
    return;
  }

  const float n = static_cast<float>(count);
  const float c = 1.0f / (n - 1.0f);
  out.dur = (n - 1.0f) * dt;

  // The sums are taken about the mean, in double precision, and only the results are rounded:
  // sums about zero lose the spread of a small signal on a large offset (1e-3 on 10 gives no
  // deviation at all in single precision), and so would single-precision factors 1/n.
  const double nd = static_cast<double>(count);
  double s = 0.0;
  for (const float v : x) s += v;
  const double mean = s / nd;
  const double centre = (nd + 1.0) / 2.0;  // the middle point, counted from 1
  double ss = 0.0, sxy = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    const double d = x[i] - mean;
    ss += d * d;
    sxy += (static_cast<double>(i + 1) - centre) * d;
  }
  // Least-squares line through (i, x(i)): slope per point sxy / (n (n^2 - 1) / 12).
  const double slope = 12.0 * sxy / (nd * (nd * nd - 1.0));
  // The residuals about the line summed once more, not as a difference of two large sums: for
  // a straight line that difference is rounding residue far above the line's own.
  double sr = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    const double r = (x[i] - mean) - (static_cast<double>(i + 1) - centre) * slope;
    sr += r * r;
  }
  out.mean = static_cast<float>(mean);
  out.drift = static_cast<float>(slope * (nd - 1.0));
  out.sdr = static_cast<float>(std::sqrt(ss / (nd - 1.0)));
  // The drift-corrected variance divides by n + 1, whatever the mode.
  out.sdc = static_cast<float>(std::sqrt(sr / (nd + 1.0)));
  out.roote = out.sdc * 1.4142135f;

  if (mode <= 1) return;  // cmin = cmax = 0

  // The correction itself is in single precision, from the rounded mean and drift.
  float p = 0.0f, step = 0.0f;
  if (mode == 2) {
    p = out.mean;
  } else if (mode == 3) {
    p = (out.mean - out.drift / 2.0f) - out.mean;
    step = out.drift * c;
  } else {
    p = out.mean - out.drift / 2.0f;
    step = out.drift * c;
  }
  for (std::size_t i = 0; i < count; ++i)
    x[i] = (x[i] - p) - static_cast<float>(i) * step;
  EXTREM(x, out.cmin, out.cmax, imin, imax);
}

}  // namespace stats
