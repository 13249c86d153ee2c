// Filled areas written to an encapsulated PostScript file: solid squares and pattern-filled
// rectangles through the polygon routine and the PostScript driver, beside Cairo filling the
// same squares on its PostScript surface.
#include <benchmark/benchmark.h>
#include <cairo-ps.h>
#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "devices/drivers.h"
#include "devices/postscript/drveps.h"
#include "graphics/gfxdevice.h"
#include "graphics/gfxkernel.h"
#include "graphics/gfxpicture.h"
#include "graphics/gfxpoly.h"
#include "platform/gfxfile.h"
#include "scratch.h"

namespace {

constexpr int kPostScript = 90;
constexpr int kSquares = 10000, kRectangles = 1000;

// Square I of a 100 x 100 grid over the unit square.
struct Square {
  float x, y, side;
};
Square square(int i) { return {(i % 100) * 0.01f, (i / 100) * 0.01f, 0.008f}; }

std::string out_path(const char* name) { return (bench::scratch_folder() / name).string(); }
// The file and the backup the plot-file open keeps of the previous round.
void remove_outputs(const std::string& path) {
  std::remove(path.c_str());
  std::remove((path + ".bak").c_str());
}

// One file: the device opened, DRAW inside one picture, the device released.
template <class Draw>
void eps_file(const std::string& path, Draw draw) {
  gfx::gfx_reset_for_tests();
  dev::drveps_reset_for_tests();
  plat::gf_reset_for_tests();
  dev::install_drivers();
  const std::int32_t opt[3] = {gfx::PLFNAM(1, path), 1, 0};
  gfx::NITOPT(opt, 3);
  gfx::NITDEV(kPostScript);
  gfx::BGNPIC(1);
  draw();
  gfx::ENDPIC();
  gfx::RLSDEV(kPostScript);
}

void BM_EpsSolidSquares(benchmark::State& state) {
  const std::string path = out_path("solid.ps");
  for (auto _ : state) {
    eps_file(path, [] {
      for (int i = 0; i < kSquares; ++i) {
        const Square s = square(i);
        const float x[4] = {s.x, s.x + s.side, s.x + s.side, s.x};
        const float y[4] = {s.y, s.y, s.y + s.side, s.y + s.side};
        gfx::POLY(x, y, 4, 1);
      }
    });
  }
  state.SetItemsProcessed(state.iterations() * kSquares);
  remove_outputs(path);
}

void BM_EpsPatternRectangles(benchmark::State& state) {
  const std::string path = out_path("pattern.ps");
  for (auto _ : state) {
    eps_file(path, [] {
      for (int i = 0; i < kRectangles; ++i) {
        const float x0 = (i % 25) * 0.04f, y0 = (i / 25) * 0.025f;
        const float x[4] = {x0, x0 + 0.035f, x0 + 0.035f, x0};
        const float y[4] = {y0, y0, y0 + 0.02f, y0 + 0.02f};
        gfx::POLY(x, y, 4, 3 + i % 5);
      }
    });
  }
  state.SetItemsProcessed(state.iterations() * kRectangles);
  remove_outputs(path);
}

// The peer: the same squares on a Cairo PostScript surface of the same page, in points.
void BM_CairoSolidSquares(benchmark::State& state) {
  const std::string path = out_path("cairo.ps");
  constexpr double kPage = 555;   // the unit square in points
  for (auto _ : state) {
    cairo_surface_t* surface = cairo_ps_surface_create(path.c_str(), 595, 842);
    cairo_ps_surface_set_eps(surface, 1);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    for (int i = 0; i < kSquares; ++i) {
      const Square s = square(i);
      cairo_move_to(cr, 20 + s.x * kPage, 25 + s.y * kPage);
      cairo_line_to(cr, 20 + (s.x + s.side) * kPage, 25 + s.y * kPage);
      cairo_line_to(cr, 20 + (s.x + s.side) * kPage, 25 + (s.y + s.side) * kPage);
      cairo_line_to(cr, 20 + s.x * kPage, 25 + (s.y + s.side) * kPage);
      cairo_close_path(cr);
      cairo_fill(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const bool failed = cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (failed) {
      state.SkipWithError("Cairo could not write its file");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kSquares);
  std::remove(path.c_str());
}

BENCHMARK(BM_EpsSolidSquares)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoSolidSquares)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EpsPatternRectangles)->Unit(benchmark::kMillisecond);

}  // namespace
