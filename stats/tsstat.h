// Time-series statistics of an equally spaced single-precision series: duration, mean, drift,
// standard deviations and extremes (TSSTAT, which also removes mean and/or drift in place),
// extremes with their positions (EXTREM) and the largest or smallest value (ARRMAX).
#pragma once

#include <span>

namespace stats {

// A series counts as equally spaced while its spacings differ by no more than this share of the
// mean spacing; the spacing tests before the statistics, spectra and transfer functions and the
// table import's check of its time column all use it.
inline constexpr float kSpacingTolerance = 0.001F;

// What TSSTAT returns. Drift is the rise of the least-squares line from the first to the last
// point (ordinate units); SDC, the deviation about that line, divides by n + 1.
struct TsStats {
  float dur = 0;    // duration (N - 1) DT
  float mean = 0;
  float drift = 0;
  float sdc = 0;    // standard deviation of the drift-corrected signal
  float roote = 0;  // SDC * sqrt(2)
  float sdr = 0;    // standard deviation of the raw signal (divisor n - 1)
  float xmin = 0, xmax = 0;  // raw series
  float cmin = 0, cmax = 0;  // corrected series; 0 for MODE 1 or below
};

// Statistics of X (N = x.size()) with time step DT. MODE 1 or below: no correction; 2: the
// mean is subtracted; 3: the drift (the mean stays); 4 or above: mean and drift.
// Fewer than two points: zero duration, drift and deviations; the mean is the one value.
void TSSTAT(int mode, float dt, std::span<float> x, TsStats& out);

// Smallest and largest value and their positions (from 1); the last of equal values wins.
// An empty series gives zeros.
void EXTREM(std::span<const float> x, float& xmin, float& xmax, int& imin, int& imax);

// Largest value of X when MODE is 1, otherwise the smallest (strict comparisons); 0 if empty.
[[nodiscard]] float ARRMAX(std::span<const float> x, int mode);

}  // namespace stats
