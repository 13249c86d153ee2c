// PLOT TIME-SERIES of a 500,000-point series already in the work arrays: the time-history
// diagram (frame, statistics legend, the curve in chunks) into a PostScript plot file through
// the picture layer, beside Cairo stroking the same polyline onto a Cairo PostScript surface.
#include <benchmark/benchmark.h>
#include <cairo-ps.h>
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/dbase.h"
#include "app/defdialog.h"
#include "app/duxini.h"
#include "app/partab.h"
#include "app/resins.h"
#include "app/start.h"
#include "pictures/vemo.h"
#include "reports/disthi.h"
#include "scratch.h"
#include "services/switches.h"
#include "services/wikora.h"
#include "store/ludra.h"

namespace {

constexpr int kPoints = 500000;
constexpr int kPostScript = 90;

float time_of(int i) { return 0.1f * static_cast<float>(i); }
float value_of(int i) { return std::sin(0.05f * static_cast<float>(i)) + 0.001f * time_of(i); }

// The program started as a run does, up to a data base with a selection, in the scratch
// folder; the series in the work arrays and no removal defined (no message each drawing).
void start_program() {
  static bool started = false;
  if (started) return;
  started = true;
  std::filesystem::current_path(bench::scratch_folder());
  const std::vector<std::string> args = {"marlinex", "/INTERFACE=LINE", "/STATUS=NEW",
                                         "/NAME=BENCH", "/PLOT-FORMAT=POSTSCRIPT"};
  (void)svc::ParseArgs("MARLINEX", args);
  svc::REGVRS(app::MARVRS);
  app::DEFPAR();
  app::DUXINI();
  int formatted = 0, status = 0, domain = 0;
  std::string dbstat = "   ";
  app::OPNDBF(1, 0, formatted, status, domain, dbstat);
  store::NEWSEL(1, 0, status);
  store::CURSEL(1, 0, status);
  app::CreateDefinition({"REMEADRI", "REMOVAL OF MEAN AND DRIFT", 71, {4}, {}, {}});
  app::ResultWorkArrays& w = app::ResultWork();
  for (int i = 0; i < kPoints; ++i) {
    w.pdata[static_cast<std::size_t>(i)] = time_of(i);
    w.rdata[static_cast<std::size_t>(i)] = value_of(i);
  }
}

void BM_TimeHistoryPlotToPostScript(benchmark::State& state) {
  start_program();
  const rep::SeriesTitle title = {"GENERATED SERIES", "RESPONSE"};
  std::int64_t bytes = 0;
  for (auto _ : state) {
    int unit = 18, status = 0;
    std::string suffix(10, ' ');
    pic::HCPDEV(" ", kPostScript, unit, "", "BENCH", suffix, status);
    if (status != 0) {
      state.SkipWithError("the plot file cannot be opened");
      break;
    }
    int first = 1, last = kPoints;
    rep::DISTHI(kPoints, title, first, last, 2, 4);
    pic::GPIRLS(kPostScript);   // the trailer: the file is complete
    std::int32_t display = 0;
    app::GETI(110, display);
    pic::GPISEL(display);       // the display is chosen again, as after the start
    bytes = static_cast<std::int64_t>(std::filesystem::file_size("BENCH.PS"));
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["file_bytes"] = static_cast<double>(bytes);
}

// The peer: the same polyline on the same square of an A4 page.
void BM_CairoPolylineToPostScript(benchmark::State& state) {
  const std::string path = (bench::scratch_folder() / "cairo.ps").string();
  std::vector<float> x(kPoints), y(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    x[static_cast<std::size_t>(i)] = time_of(i);
    y[static_cast<std::size_t>(i)] = value_of(i);
  }
  constexpr double kSide = 0.20 / 0.0254 * 72;   // A4 diagram side in points
  std::int64_t bytes = 0;
  for (auto _ : state) {
    cairo_surface_t* surface = cairo_ps_surface_create(path.c_str(), 595, 842);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 0.5);
    for (std::size_t i = 0; i < x.size(); ++i) {
      const double px = 56 + (0.15 + 0.59 * x[i] / 50000.0) * kSide;
      const double py = 786 - (0.23 + 0.59 * (y[i] + 2) / 4) * kSide;
      if (i == 0) {
        cairo_move_to(cr, px, py);
      } else {
        cairo_line_to(cr, px, py);
      }
    }
    cairo_stroke(cr);
    cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    bytes = static_cast<std::int64_t>(std::filesystem::file_size(path));
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["file_bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_TimeHistoryPlotToPostScript)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CairoPolylineToPostScript)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
