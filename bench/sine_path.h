// The polyline the line benchmarks draw: POINTS points of a sine of 100 radians across the
// unit square, x rising evenly from 0.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace bench {

struct Path {
  std::vector<float> x, y;
};

inline Path sine_path(int points) {
  Path p;
  p.x.resize(static_cast<std::size_t>(points));
  p.y.resize(static_cast<std::size_t>(points));
  for (int i = 0; i < points; ++i) {
    const float t = static_cast<float>(i) / points;
    p.x[static_cast<std::size_t>(i)] = t;
    p.y[static_cast<std::size_t>(i)] = 0.5f + 0.4f * std::sin(100.0f * t);
  }
  return p;
}

}  // namespace bench
