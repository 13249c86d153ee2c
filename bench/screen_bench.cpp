// The screen without a display: a 500,000-point polyline drawn on device 72 (window of
// 1024 x 768 pixels, the segment kept in the picture store) and its REDRAW from the store,
// beside Cairo stroking the same points directly as 200-point polylines on an image surface of
// the same size; and the interrupt test CHKBRK with the screen window open.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "app/start.h"
#include "bench/scratch.h"
#include "bench/sine_path.h"
#include "cmdinput/cmdinput.h"
#include "devices/drivers.h"
#include "devices/screen/drvwsc.h"
#include "devices/screen/wscside.h"
#include "graphics/drvcom.h"
#include "graphics/drvins.h"
#include "graphics/gfxdevice.h"
#include "graphics/gfxdwin.h"
#include "graphics/gfxkernel.h"
#include "graphics/gfxline.h"
#include "graphics/gfxpicture.h"
#include "graphics/gfxsegment.h"
#include "platform/screen.h"

namespace {

constexpr int kPoints = 500000;
constexpr int kScreen = 72;
constexpr int kBufferWords = 4000000;
constexpr int kWidth = 1024, kHeight = 768;

using bench::Path;
const Path& path() {
  static const Path p = bench::sine_path(kPoints);
  return p;
}

// A fresh library with the screen open on a window of 1024 x 768 and a picture store.
void open_screen() {
  std::filesystem::current_path(bench::scratch_folder());
  gfx::gfx_reset_for_tests();
  dev::install_drivers();
  gfx::NITDEV(kScreen);
  gfx::RSZDWI(1, kWidth, kHeight, 1);
  gfx::RETAIN(1);
  int buffer = 0;
  gfx::ALOBUF(kBufferWords, 0, 0, buffer);
}

void draw_polyline() {
  const Path& p = path();
  gfx::BGNPIC(1);
  for (std::size_t i = 0; i < p.x.size(); ++i) gfx::LINE(p.x[i], p.y[i], i == 0 ? 0 : 1);
  gfx::ENDPIC();
}

void BM_ScreenPolyline(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    open_screen();
    state.ResumeTiming();
    draw_polyline();
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_ScreenRedraw(benchmark::State& state) {
  open_screen();
  draw_polyline();
  for (auto _ : state) gfx::REDRAW();
  state.SetItemsProcessed(state.iterations() * kPoints);
}

// The same REDRAW with the page of the drawing before it written ahead of the timed region, by
// the wait for input that writes a headless page: the same pages, only the redrawing timed, as
// the peer writes no file.
void BM_ScreenRedrawPageApart(benchmark::State& state) {
  open_screen();
  draw_polyline();
  for (auto _ : state) {
    state.PauseTiming();
    (void)dev::wsc::screen_side().input_loop({});
    state.ResumeTiming();
    gfx::REDRAW();
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

// The driver alone: the same points handed to DRVWSC as position instructions, without the
// library's line routine and picture store in front of it.
void BM_ScreenDriverOnly(benchmark::State& state) {
  const Path& p = path();
  open_screen();
  gfx::DriverBlock& d = gfx::DRVCOM();
  for (auto _ : state) {
    for (std::size_t i = 0; i < p.x.size(); ++i) {
      d.iw(1) = gfx::instruction_word(gfx::ins::kPosition, i == 0 ? gfx::pos::kMove : gfx::pos::kDraw, 0);
      d.set_iwr(2, p.x[i]);
      d.set_iwr(3, p.y[i]);
      d.set_iwr(4, 0);
      d.nw = 4;
      dev::DRVWSC(gfx::kDrvDraw);
    }
    d.ctl = gfx::ctl::letter(gfx::ctl::kUpdate);
    dev::DRVWSC(gfx::kDrvControl);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

// The same points in the window's pixels (the unit square on its smaller side, y upward),
// stroked 200 at a time, each piece starting at the last point of the one before.
void BM_CairoDirect(benchmark::State& state) {
  const Path& p = path();
  const float s = kHeight - 1;
  for (auto _ : state) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 1);
    std::size_t i = 0;
    while (i + 1 < p.x.size()) {
      const std::size_t end = std::min(i + 199, p.x.size() - 1);
      const auto px = [&](std::size_t k) { return static_cast<int>(s * p.x[k] + 0.5f) + 0.5; };
      const auto py = [&](std::size_t k) { return (kHeight - 1 - static_cast<int>(s * p.y[k] + 0.5f)) + 0.5; };
      cairo_move_to(cr, px(i), py(i));
      for (std::size_t k = i + 1; k <= end; ++k) cairo_line_to(cr, px(k), py(k));
      cairo_stroke(cr);
      i = end;
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    cairo_surface_destroy(surface);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

// CHKBRK with the screen window open and the program's abort keys connected.
void BM_CheckBreak(benchmark::State& state) {
  app::ConnectModules();
  open_screen();
  for (auto _ : state) {
    for (int k = 0; k < 10000000; ++k) benchmark::DoNotOptimize(cmd::CHKBRK());
  }
  state.SetItemsProcessed(state.iterations() * 10000000);
}

BENCHMARK(BM_ScreenPolyline)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ScreenRedraw)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ScreenRedrawPageApart)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ScreenDriverOnly)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_CairoDirect)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_CheckBreak)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
