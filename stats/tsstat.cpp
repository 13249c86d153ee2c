// Time-series statistics: one pass for the sums, one for the correction, one per extremes
// search; no work array (series of up to 500000 points).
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
  const float a = 1.0f / n;
  const float b = 1.0f / (n + 1.0f);
  const float c = 1.0f / (n - 1.0f);
  out.dur = (n - 1.0f) * dt;

  double s = 0.0, t = 0.0, q = 0.0;
  const double bd = b;
  for (std::size_t i = 0; i < count; ++i) {
    const double v = x[i];
    s += v;
    t += static_cast<double>(i + 1) * v * bd;
    q += v * v;
  }
  out.drift = static_cast<float>((t - 0.5 * s) * 12.0 * a);
  out.mean = static_cast<float>(s * a);

  const float var = static_cast<float>((q - s * out.mean) * c);
  out.sdr = std::sqrt(std::fmax(var, 0.0f));
  const double w = static_cast<double>(out.drift) * out.drift * c * n / 12.0;
  float varc = static_cast<float>(static_cast<double>(var) * b / c - w);
  if (varc < 0.0f) varc = 0.0f;
  out.sdc = std::sqrt(varc);
  out.roote = out.sdc * 1.4142135f;

  if (mode <= 1) return;  // cmin = cmax = 0

  float p = 0.0f, slope = 0.0f;
  if (mode == 2) {
    p = out.mean;
  } else if (mode == 3) {
    p = (out.mean - out.drift / 2.0f) - out.mean;
    slope = out.drift * c;
  } else {
    p = out.mean - out.drift / 2.0f;
    slope = out.drift * c;
  }
  for (std::size_t i = 0; i < count; ++i)
    x[i] = (x[i] - p) - static_cast<float>(i) * slope;
  EXTREM(x, out.cmin, out.cmax, imin, imax);
}

}  // namespace stats
