// The time-series diagrams of the end-to-end checks: the table of a 10 Hz series imported into
// R1.DUV, and the checks of a rendered diagram (its axes frame and the sine drawn in it),
// shared by the hardcopy devices' checks.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/devices/gs_helpers.h"
#include "tests/devices/hpgl_helpers.h"

namespace diagramtest {

// The table import of t.DAT into R1.DUV with the general series S1 and S2.
inline constexpr const char* kImport = "DIVO\nTIMESERIES-TABLE\nKEEP\n\nR1\n\nt\n\n\nGenerate\nS\n\n\nEND\n\n";
inline constexpr float kPeriod = 20.0F;   // of the sine S1, seconds

inline float sine(float t) { return std::sin(2.0F * static_cast<float>(M_PI) * t / kPeriod); }

// N steps 0.1 s apart from 0: S1 the sine, S2 VALUE2(t).
inline std::string table(int n, const std::function<float(float)>& value1 = sine,
                  const std::function<float(float)>& value2 = [](float t) { return 0.5F * t; }) {
  std::string text = "GENERATED 10 HZ SERIES\n";
  char line[80];
  for (int i = 0; i < n; ++i) {
    const float t = 0.1F * static_cast<float>(i);
    std::snprintf(line, sizeof line, "%.6f %.7g %.7g\n", 0.1 * i, value1(t), value2(t));
    text += line;
  }
  return text;
}

// N steps 0.1 s apart: S1 the sine, S2 twice it with a little noise (a transfer function of
// about 2 at its frequency), S3 noise of a fixed seed (many peaks).
inline std::string table3(int n) {
  std::mt19937 gen(26);
  std::normal_distribution<float> noise(0.0F, 1.0F);
  std::string text = "GENERATED 10 HZ SERIES\n";
  char line[96];
  for (int i = 0; i < n; ++i) {
    const float t = 0.1F * static_cast<float>(i);
    const float a = noise(gen), b = noise(gen);
    std::snprintf(line, sizeof line, "%.6f %.7g %.7g %.7g\n", 0.1 * i, sine(t),
                  2.0F * sine(t) + 0.05F * a, b);
    text += line;
  }
  return text;
}

// A grey picture: ghostscript's pixel map or hp2xx's PNG through pngtopnm.
struct Picture {
  int width = 0, height = 0;
  std::vector<int> grey;
  [[nodiscard]] int at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 255;
    return grey[static_cast<std::size_t>(y) * width + x];
  }
  // Anything drawn: darker than the paper.
  [[nodiscard]] bool marked(int x, int y) const { return at(x, y) < 245; }
  [[nodiscard]] bool black(int x, int y) const { return at(x, y) < 100; }
};

inline Picture from_ppm(const gstest::Ppm& p) {
  Picture pic{p.width, p.height, {}};
  pic.grey.resize(static_cast<std::size_t>(p.width) * p.height);
  for (std::size_t i = 0; i < pic.grey.size(); ++i)
    pic.grey[i] = (p.rgb[3 * i] + p.rgb[3 * i + 1] + p.rgb[3 * i + 2]) / 3;
  return pic;
}

inline Picture from_pgm(const hpgltest::Pgm& p) { return {p.width, p.height, p.grey}; }

// The axes frame of a diagram as the viewer drew it: the two columns and two rows that hold
// the longest black runs.
struct Frame {
  int left = -1, right = -1, top = -1, bottom = -1;
};
inline Frame find_frame(const Picture& p) {
  auto longest_column = [&](int from, int to) {
    int best = -1, best_n = 0;
    for (int x = from; x < to; ++x) {
      int n = 0;
      for (int y = 0; y < p.height; ++y) n += p.black(x, y) ? 1 : 0;
      if (n > best_n) best = x, best_n = n;
    }
    return best;
  };
  auto longest_row = [&](int from, int to) {
    int best = -1, best_n = 0;
    for (int y = from; y < to; ++y) {
      int n = 0;
      for (int x = 0; x < p.width; ++x) n += p.black(x, y) ? 1 : 0;
      if (n > best_n) best = y, best_n = n;
    }
    return best;
  };
  Frame f;
  // The frame stands left of the legend: its left side in the left half, its right side
  // in the middle of the picture.
  f.left = longest_column(0, p.width / 3);
  f.right = longest_column(p.width / 2, 4 * p.width / 5);
  f.top = longest_row(0, p.height / 2);
  f.bottom = longest_row(p.height / 2, p.height);
  return f;
}

// The sine of S1 (0 to 100 s against -1 to 1 on the axes) is drawn at ten sampled times.
inline void expect_sine_drawn(const Picture& p) {
  const Frame f = find_frame(p);
  ASSERT_GT(f.right - f.left, 50) << "no frame found";
  ASSERT_GT(f.bottom - f.top, 50) << "no frame found";
  int missing = 0;
  for (int k = 0; k < 10; ++k) {
    const float t = 3.0F + 10.0F * static_cast<float>(k);
    const int x = f.left + static_cast<int>(std::lround(t / 100.0F * static_cast<float>(f.right - f.left)));
    const int y = f.bottom - static_cast<int>(std::lround((sine(t) + 1.0F) / 2.0F *
                                                          static_cast<float>(f.bottom - f.top)));
    bool near = false;
    for (int dy = -3; dy <= 3 && !near; ++dy)
      for (int dx = -3; dx <= 3 && !near; ++dx) near = p.marked(x + dx, y + dy);
    if (!near) ++missing;
  }
  EXPECT_EQ(missing, 0);
}

}  // namespace diagramtest
