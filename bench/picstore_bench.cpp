// The picture store: one segment of a polyline (50,000 and 500,000 points) recorded in a picture
// buffer of 1,000,000 words and replayed from it to a counting device of segment class 4 at the
// segment's end, beside a Cairo recording surface that records the same path and is replayed
// into a second recording surface.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "devices/drivers.h"
#include "graphics/drvcom.h"
#include "graphics/drvops.h"
#include "graphics/gfxdevice.h"
#include "graphics/gfxkernel.h"
#include "graphics/gfxpicture.h"
#include "graphics/gfxsegment.h"

namespace {

constexpr int kBufferWords = 1000000;

struct Path {
  std::vector<float> x, y;
};
const Path& path(int n) {
  static Path p;
  if (static_cast<int>(p.x.size()) != n) {
    p.x.resize(static_cast<std::size_t>(n));
    p.y.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(n);
      p.x[static_cast<std::size_t>(i)] = t;
      p.y[static_cast<std::size_t>(i)] = 0.5f + 0.4f * std::sin(100.0f * t);
    }
  }
  return p;
}

// A device that keeps no segments of its own and only counts the points that reach it. It
// takes runs of positions as the screen and the file drivers do, through a positions operation
// that looks at every point; a device that keeps every instruction as it stands (a record
// operation) is handed each position of a run apart, and no such device takes runs.
std::int64_t g_points = 0;
void count_point(gfx::Point) { ++g_points; }
constexpr gfx::DriverOps kCounter{
    .open = [](const gfx::OpenRequest&) { return gfx::OpenAnswer{.segment_class = 4}; },
    .move = count_point,
    .draw = count_point,
    .second_point = count_point,
    .third_point = count_point,
    .positions = gfx::serve_positions<count_point, count_point, count_point, count_point>,
};
void counter(int function_code) { gfx::run_driver(kCounter, function_code); }

void BM_StoredPolylineRecordedAndReplayed(benchmark::State& state) {
  const Path& p = path(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    gfx::gfx_reset_for_tests();
    dev::install_drivers();
    gfx::set_driver(3, counter, true);   // it takes runs
    gfx::NITDEV(2);
    gfx::RETAIN(1);
    int buffer = 0;
    gfx::ALOBUF(kBufferWords, 0, 0, buffer);
    g_points = 0;
    gfx::BGNPIC(1);
    for (std::size_t i = 0; i < p.x.size(); ++i) {
      const float xyz[3] = {p.x[i], p.y[i], 0};
      gfx::SNDPAR(5, i == 0 ? 1 : 3, std::span<const float>(xyz));
    }
    gfx::ENDPIC();   // the segment is drawn from the store
    gfx::RLSDEV(2);
    if (g_points != static_cast<std::int64_t>(p.x.size())) state.SkipWithError("points lost");
    benchmark::DoNotOptimize(g_points);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CairoRecordingSurface(benchmark::State& state) {
  const Path& p = path(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    cairo_surface_t* first = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    cairo_t* cr = cairo_create(first);
    cairo_set_line_width(cr, 0.001);
    for (std::size_t i = 0; i < p.x.size(); ++i) {
      if (i == 0) {
        cairo_move_to(cr, p.x[i], p.y[i]);
      } else {
        cairo_line_to(cr, p.x[i], p.y[i]);
      }
    }
    cairo_stroke(cr);
    cairo_destroy(cr);
    cairo_surface_t* second = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    cairo_t* cr2 = cairo_create(second);
    cairo_set_source_surface(cr2, first, 0, 0);
    cairo_paint(cr2);
    cairo_destroy(cr2);
    cairo_surface_finish(second);
    cairo_surface_destroy(second);
    cairo_surface_destroy(first);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_StoredPolylineRecordedAndReplayed)->Arg(50000)->Arg(500000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoRecordingSurface)->Arg(50000)->Arg(500000)->Unit(benchmark::kMillisecond);

}  // namespace
