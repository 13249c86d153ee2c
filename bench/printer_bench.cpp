// The printer: a 500,000-point polyline drawn on device 6 into a PDF page (the library's line
// routine, the interpreter and the page side, the document finished at the release), beside
// Cairo stroking the same points directly as 200-point polylines on a PDF surface of the same
// A4 page at 600 dots per inch, and beside gnuplot's pdfcairo terminal plotting the same points
// from a data file (the whole gnuplot process).
#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/scratch.h"
#include "bench/sine_path.h"
#include "devices/drivers.h"
#include "devices/printer/drvwpr.h"
#include "graphics/gfxdevice.h"
#include "graphics/gfxkernel.h"
#include "graphics/gfxline.h"
#include "graphics/gfxpicture.h"
#include "platform/pdfdoc.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPoints = 500000;

using bench::Path;
const Path& path() {
  static const Path p = bench::sine_path(kPoints);
  return p;
}

void remove_documents() {
  for (const auto& e : fs::directory_iterator(bench::scratch_folder()))
    if (e.path().extension() == ".pdf") fs::remove(e.path());
}

void BM_PrinterPolyline(benchmark::State& state) {
  const Path& p = path();
  fs::current_path(bench::scratch_folder());
  for (auto _ : state) {
    state.PauseTiming();
    remove_documents();
    gfx::gfx_reset_for_tests();
    dev::install_drivers();
    state.ResumeTiming();
    gfx::NITDEV(dev::kPrinterDevice);
    gfx::BGNPIC(1);
    for (std::size_t i = 0; i < p.x.size(); ++i) gfx::LINE(p.x[i], p.y[i], i == 0 ? 0 : 1);
    gfx::ENDPIC();
    gfx::RLSDEV(dev::kPrinterDevice);
  }
  if (!fs::exists("MARLINEX-PRINT-001.pdf")) {
    state.SkipWithError("no document was written");
    return;
  }
  // The document's size beside the peers' shows the same drawing was written.
  state.counters["bytes"] = static_cast<double>(fs::file_size("MARLINEX-PRINT-001.pdf"));
  state.SetItemsProcessed(state.iterations() * kPoints);
}

// The same points on the page as the driver puts them: the unit length 4914 pixels, 23-pixel
// margins, y from the bottom; 3-pixel pens; 200 points a stroke.
void BM_CairoPdfDirect(benchmark::State& state) {
  const Path& p = path();
  const std::string file = (bench::scratch_folder() / "cairo.pdf").string();
  constexpr float kScale = 4914;
  constexpr int kMargin = 23;
  for (auto _ : state) {
    cairo_surface_t* surface =
        cairo_pdf_surface_create(file.c_str(), plat::kPageWidthPx * 72.0 / plat::kPageDpi,
                                 plat::kPageHeightPx * 72.0 / plat::kPageDpi);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, 72.0 / plat::kPageDpi, 72.0 / plat::kPageDpi);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 3);
    const auto px = [&](std::size_t k) { return static_cast<int>(kScale * p.x[k] + 0.5f) + kMargin + 0.5; };
    const auto py = [&](std::size_t k) {
      return plat::kPageHeightPx - static_cast<int>(kScale * p.y[k] + 0.5f) - kMargin + 0.5;
    };
    std::size_t i = 0;
    while (i + 1 < p.x.size()) {
      const std::size_t end = std::min(i + 199, p.x.size() - 1);
      cairo_move_to(cr, px(i), py(i));
      for (std::size_t k = i + 1; k <= end; ++k) cairo_line_to(cr, px(k), py(k));
      cairo_stroke(cr);
      i = end;
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(file));
  state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_GnuplotPdfcairo(benchmark::State& state) {
  const Path& p = path();
  const std::string gnuplot = plat::find_on_path("gnuplot");
  if (gnuplot.empty()) {
    state.SkipWithError("gnuplot is not installed");
    return;
  }
  const fs::path data = bench::scratch_folder() / "points.dat";
  {
    std::ofstream out(data);
    char line[64];
    for (std::size_t i = 0; i < p.x.size(); ++i) {
      std::snprintf(line, sizeof line, "%.7g %.7g\n", p.x[i], p.y[i]);
      out << line;
    }
  }
  const std::string script = "set terminal pdfcairo size 21cm,29.7cm; set output '" +
                             (bench::scratch_folder() / "gnuplot.pdf").string() +
                             "'; unset key; plot '" + data.string() + "' with lines";
  for (auto _ : state) {
    const plat::SpawnResult r = plat::run_program(gnuplot, {"gnuplot", "-e", script}, true);
    if (!r.started || r.exit_code != 0) state.SkipWithError("gnuplot failed");
  }
  state.counters["bytes"] =
      static_cast<double>(fs::file_size(bench::scratch_folder() / "gnuplot.pdf"));
  state.SetItemsProcessed(state.iterations() * kPoints);
}

// Wall-clock times: gnuplot's work is done in a child process.
BENCHMARK(BM_PrinterPolyline)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_CairoPdfDirect)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_GnuplotPdfcairo)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
