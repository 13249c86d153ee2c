// Saturating conversions of reals to integers, for device, pixel and cell positions: a value
// beyond the integer range stops at INT_MIN or INT_MAX and NaN gives 0, never undefined code.
#pragma once

#include <climits>
#include <cmath>

namespace gfx {

// Truncation toward zero.
[[nodiscard]] inline int sat_trunc(double v) {
  if (std::isnan(v)) return 0;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(v);
}

// Rounding to the nearest integer, halves away from zero.
[[nodiscard]] inline int sat_round(double v) { return sat_trunc(std::round(v)); }

}  // namespace gfx
