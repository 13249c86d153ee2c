// A pick that hits nothing, so the search reads every stored primitive: 10,000 stored segments
// of 100 points each (one named group of 99 line pieces), searched with an aperture through
// SMPHIT, beside a plain loop that tests the same line pieces, held as float arrays, against the
// same box, and beside the bare visit of the segments in priority order that the search makes
// (each segment's routine returns at once). The search reports the visit passes it needed.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "devices/drivers.h"
#include "graphics/drvcom.h"
#include "graphics/drvops.h"
#include "graphics/gfxdevice.h"
#include "graphics/gfxdisplay.h"
#include "graphics/gfxhit.h"
#include "graphics/gfxinput.h"
#include "graphics/gfxkernel.h"
#include "graphics/gfxpicture.h"
#include "graphics/gfxsegment.h"

namespace {

constexpr int kSegments = 10000, kPoints = 100;
constexpr float kPickX = 0.5f, kPickY = 0.5f, kAperture = 0.01f;

// The curves: segment i runs across the unit square in a band that leaves the pick point free.
struct Picture {
  std::vector<float> x, y;   // kPoints per segment, segment after segment
};
const Picture& picture() {
  static Picture p;
  if (!p.x.empty()) return p;
  p.x.resize(static_cast<std::size_t>(kSegments) * kPoints);
  p.y.resize(p.x.size());
  for (int s = 0; s < kSegments; ++s) {
    const float band = static_cast<float>(s % 1000) / 1000.0f;
    const float c = band < 0.5f ? 0.05f + 0.74f * band : 0.21f + 0.74f * band;   // 0.05-0.42, 0.58-0.95
    for (int j = 0; j < kPoints; ++j) {
      const float t = static_cast<float>(j) / (kPoints - 1);
      const auto k = static_cast<std::size_t>(s) * kPoints + static_cast<std::size_t>(j);
      p.x[k] = t;
      p.y[k] = c + 0.03f * std::sin(37.0f * t + static_cast<float>(s));
    }
  }
  return p;
}

// A device of segment class 4 whose pick answer leaves the search to the library: the pick
// point and the aperture in window 1.
constexpr gfx::DriverOps kPickDevice{
    .open = [](const gfx::OpenRequest&) { return gfx::OpenAnswer{.segment_class = 4}; },
    .read_input = [](gfx::DriverBlock& d) {
      const int n = d.CP(2);
      for (int k = 1; k <= n; ++k) d.iw(k) = -1;
      d.iw(n + 1) = 1;
      d.set_rw(1, kPickX);
      d.set_rw(2, kPickY);
      d.set_rw(3, kAperture);
      d.set_rw(4, kAperture);
    },
};
void pick_device(int function_code) { gfx::run_driver(kPickDevice, function_code); }

// Stores the picture once for the whole run; DISTINCT gives every segment a priority of its
// own (so the visit needs a pass for every 50 segments), else they share one.
void store_picture(bool distinct) {
  static bool stored = false;
  static bool priorities = false;
  if (stored && priorities != distinct) {
    for (int s = 0; s < kSegments; ++s) gfx::PRIPIC(s + 1, distinct ? s % 32768 : 0);
    priorities = distinct;
  }
  if (stored) return;
  stored = true;
  const Picture& p = picture();
  gfx::gfx_reset_for_tests();
  dev::install_drivers();
  gfx::set_driver(3, pick_device);
  gfx::NITDEV(2);
  gfx::RETAIN(1);
  int buffer = 0;
  gfx::ALOBUF(2000000, 0, 0, buffer);
  for (int s = 0; s < kSegments; ++s) {
    gfx::BGNPIC(s + 1);
    gfx::BGNNAM(1);
    for (int j = 0; j < kPoints; ++j) {
      const auto k = static_cast<std::size_t>(s) * kPoints + static_cast<std::size_t>(j);
      const float xyz[3] = {p.x[k], p.y[k], 0};
      gfx::SNDPAR(5, j == 0 ? 1 : 3, std::span<const float>(xyz));
    }
    gfx::ENDNAM();
    gfx::ENDPIC();
    gfx::LPSPIC(s + 1, 1);
  }
  store_picture(distinct);
}

void BM_PickThatHitsNothing(benchmark::State& state) {
  store_picture(state.range(0) != 0);
  int count = -1;
  for (auto _ : state) {
    std::array<std::int32_t, 10> words{};
    gfx::SMPHIT(gfx::kHitTool, 10, words, count);
    benchmark::DoNotOptimize(words);
  }
  if (count != 0) state.SkipWithError("something was hit");
  if (gfx::HS().segments_tested != kSegments) state.SkipWithError("not every segment was tested");
  state.counters["passes"] = gfx::DS().visit.passes;
  state.counters["pieces"] = static_cast<double>(kSegments) * (kPoints - 1);
}

// The same box tests on the float pieces: outcodes, the shared-bit rejection, the product and
// the slope test.
void BM_PlainLoopOverTheSamePieces(benchmark::State& state) {
  const Picture& p = picture();
  const float left = kPickX - kAperture / 2, right = kPickX + kAperture / 2;
  const float bottom = kPickY - kAperture / 2, top = kPickY + kAperture / 2;
  auto outcode = [&](float x, float y) {
    return (x < left ? 1 : x > right ? 8 : 0) | (y < bottom ? 2 : y > top ? 4 : 0);
  };
  for (auto _ : state) {
    int hits = 0;
    for (int s = 0; s < kSegments; ++s) {
      const std::size_t base = static_cast<std::size_t>(s) * kPoints;
      int c1 = outcode(p.x[base], p.y[base]);
      for (std::size_t j = base + 1; j < base + kPoints; ++j) {
        const int c2 = outcode(p.x[j], p.y[j]);
        if ((c1 & c2) == 0) {
          const int product = c1 * c2;
          if (product == 0 || product == 8) {
            ++hits;
          } else {
            const float slope = (p.x[j] - p.x[j - 1]) / (p.y[j] - p.y[j - 1]);
            const float xc = p.x[j - 1] + (kPickY - p.y[j - 1]) * slope;
            if (std::fabs(xc - kPickX) <= std::fabs(kAperture / 2 * slope) + kAperture / 2) ++hits;
          }
        }
        c1 = c2;
      }
    }
    benchmark::DoNotOptimize(hits);
    if (hits != 0) state.SkipWithError("the plain loop found a hit");
  }
  state.counters["pieces"] = static_cast<double>(kSegments) * (kPoints - 1);
}

// The visit alone: every stored segment in descending priority, nothing read.
void BM_VisitOfTheSegments(benchmark::State& state) {
  store_picture(state.range(0) != 0);
  static int visited = 0;
  for (auto _ : state) {
    visited = 0;
    gfx::DS().window_filter = 1;
    gfx::DFLTRV(gfx::K().cur_slot, 3, [](int, int) {
      ++visited;
      return 1;
    });
    benchmark::DoNotOptimize(visited);
  }
  if (visited != kSegments) state.SkipWithError("not every segment was visited");
  state.counters["passes"] = gfx::DS().visit.passes;
}

// Argument 0: the segments share one priority; 1: each has its own.
BENCHMARK(BM_PickThatHitsNothing)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLoopOverTheSamePieces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VisitOfTheSegments)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
