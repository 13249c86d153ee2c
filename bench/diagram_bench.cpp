// Curves drawn by the diagram package: 500,000 points through PLOTAB in chunks of 10,000 into
// an encapsulated PostScript file, beside the same polyline stroked by Cairo onto a Cairo
// PostScript surface; and 50,000 and 500,000 points through a recording device, to show that a
// curve costs linear time down to the driver.
#include <benchmark/benchmark.h>
#include <cairo-ps.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "devices/drivers.h"
#include "devices/postscript/drveps.h"
#include "graphics/dgpack.h"
#include "graphics/drvcom.h"
#include "graphics/drvops.h"
#include "graphics/gfxdevice.h"
#include "graphics/gfxkernel.h"
#include "graphics/gfxpicture.h"
#include "platform/gfxfile.h"
#include "scratch.h"

namespace {

constexpr int kPostScript = 90;
constexpr int kChunk = 10000;
constexpr double kPage = 555;   // the unit square in points

std::string out_path(const char* name) { return (bench::scratch_folder() / name).string(); }

struct Curve {
  std::vector<float> x, y;
};
const Curve& curve(int n) {
  static Curve c;
  if (static_cast<int>(c.x.size()) != n) {
    c.x.resize(static_cast<std::size_t>(n));
    c.y.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      c.x[static_cast<std::size_t>(i)] = 100.0f * static_cast<float>(i) / static_cast<float>(n);
      c.y[static_cast<std::size_t>(i)] = std::sin(c.x[static_cast<std::size_t>(i)]);
    }
  }
  return c;
}

void setup_library() {
  gfx::gfx_reset_for_tests();
  dev::drveps_reset_for_tests();
  plat::gf_reset_for_tests();
  dev::install_drivers();
}

// The axes of the curve, then the curve in chunks (each chunk starts where the last ended).
void draw_curve(const Curve& c) {
  const float xr[2] = {0, 100}, yr[2] = {-1, 1};
  gfx::DEFAXA(xr, 2, 1);
  gfx::DEFAXA(yr, 2, 2);
  const int n = static_cast<int>(c.x.size());
  for (int from = 0; from < n; from += kChunk - 1) {
    const int count = std::min(kChunk, n - from);
    if (count < 2) break;
    gfx::PLOTAB(std::span<const float>(c.x).subspan(static_cast<std::size_t>(from)),
                std::span<const float>(c.y).subspan(static_cast<std::size_t>(from)), count, 1);
  }
}

void BM_EpsDiagramCurve(benchmark::State& state) {
  const Curve& c = curve(static_cast<int>(state.range(0)));
  const std::string path = out_path("curve.eps");
  for (auto _ : state) {
    setup_library();
    const std::int32_t opt[3] = {gfx::PLFNAM(1, path), 1, 0};
    gfx::NITOPT(opt, 3);
    gfx::NITDEV(kPostScript);
    gfx::BGNPIC(1);
    draw_curve(c);
    gfx::ENDPIC();
    gfx::RLSDEV(kPostScript);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CairoCurve(benchmark::State& state) {
  const Curve& c = curve(static_cast<int>(state.range(0)));
  const std::string path = out_path("curve_cairo.eps");
  for (auto _ : state) {
    cairo_surface_t* surface = cairo_ps_surface_create(path.c_str(), 595, 842);
    cairo_ps_surface_set_eps(surface, 1);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 0.5);
    // The page mapping of the diagram: axis values onto 0.15..0.85 of the unit square.
    for (std::size_t i = 0; i < c.x.size(); ++i) {
      const double px = (0.15 + 0.7 * c.x[i] / 100.0) * kPage;
      const double py = 842 - (0.15 + 0.7 * (c.y[i] + 1) / 2) * kPage;
      if (i == 0) {
        cairo_move_to(cr, px, py);
      } else {
        cairo_line_to(cr, px, py);
      }
    }
    cairo_stroke(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A device that only counts what reaches it.
std::int64_t g_words = 0;
constexpr gfx::DriverOps kCounter{
    .open = [](const gfx::OpenRequest&) { return gfx::OpenAnswer{}; },
    .record = [](const gfx::DriverBlock& d) { g_words += d.nw; },
};
void counter(int function_code) { gfx::run_driver(kCounter, function_code); }

void BM_RecorderDiagramCurve(benchmark::State& state) {
  const Curve& c = curve(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    setup_library();
    gfx::set_driver(3, counter);
    gfx::NITDEV(2);
    gfx::BGNPIC(1);
    draw_curve(c);
    gfx::ENDPIC();
    gfx::RLSDEV(2);
  }
  benchmark::DoNotOptimize(g_words);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_EpsDiagramCurve)->Arg(500000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoCurve)->Arg(500000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecorderDiagramCurve)->Arg(50000)->Arg(500000)->Unit(benchmark::kMillisecond);

}  // namespace
