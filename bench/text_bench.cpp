// Text written to an encapsulated PostScript file: 10,000 labels of 10 characters as font-1
// strokes beside the same strokes as one Cairo path on a Cairo PostScript surface, and as
// PostScript font text beside cairo_show_text of the labels.
#include <benchmark/benchmark.h>
#include <cairo-ps.h>
#include <cairo.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/scratch.h"
#include "devices/drivers.h"
#include "devices/postscript/drveps.h"
#include "graphics/gfxdevice.h"
#include "graphics/gfxfont.h"
#include "graphics/gfxkernel.h"
#include "graphics/gfxline.h"
#include "graphics/gfxpicture.h"
#include "graphics/gfxtext.h"
#include "platform/gfxfile.h"

namespace {

constexpr int kPostScript = 90;
constexpr int kLabels = 10000;
constexpr float kWidth = 0.005f, kHeight = 0.008f;   // character size in the unit square
// A width of 555 with the offset of 20 that the Cairo bodies add leaves 20 points on either side
// of their 595-point page.
constexpr double kPage = 555;                         // the unit square in points

// The remainder keeps the number to four digits, so a label is always 10 characters: 42 gives
// "Label 0042".
std::string label(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "Label %04d", i % 10000);
  return buf;
}
// Label I's start on a 50 x 200 grid.
std::array<float, 2> place(int i) { return {(i % 50) * 0.02f, (i / 50) * 0.005f}; }

// Filled on the first call and kept, so later passes take finished strings and don't format them
// again.
const std::vector<std::string>& labels() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> v;
    for (int i = 0; i < kLabels; ++i) v.push_back(label(i));
    return v;
  }();
  return all;
}

std::string out_path(const char* name) { return (bench::scratch_folder() / name).string(); }
// Results are ignored, so a missing file is no error.
void remove_outputs(const std::string& path) {
  std::remove(path.c_str());
  std::remove((path + ".bak").c_str());
}

// The three resets come before the drivers are installed, so every file starts from the same
// state.
void setup_library() {
  gfx::gfx_reset_for_tests();
  dev::drveps_reset_for_tests();
  plat::gf_reset_for_tests();
  dev::install_drivers();
}

// Writes one whole file, from library reset to device release. All of it runs inside the timed
// loop, so set-up and closing count as well as DRAW.
template <class Draw>
void eps_file(const std::string& path, int software, Draw draw) {
  setup_library();
  const std::int32_t opt[3] = {gfx::PLFNAM(1, path), 1, 0};
  // The options, with the file name first, are handed over before NITDEV opens the device.
  gfx::NITOPT(opt, 3);
  gfx::NITDEV(kPostScript);
  gfx::BGNPIC(1);
  gfx::CSIZES(kWidth, kHeight);
  gfx::CFONT(1);
  gfx::SOFCHA(software);
  draw();
  gfx::ENDPIC();
  gfx::RLSDEV(kPostScript);
}

void eps_labels(benchmark::State& state, int software, const char* name) {
  const std::string path = out_path(name);
  for (auto _ : state) {
    eps_file(path, software, [] {
      for (int i = 0; i < kLabels; ++i) {
        const auto p = place(i);
        // Pen 0 only moves: CHARC takes no position, so the label's start is set here.
        gfx::LINE(p[0], p[1], 0);
        gfx::CHARC(labels()[i]);
      }
    });
  }
  state.SetItemsProcessed(state.iterations() * kLabels);
  remove_outputs(path);
}

void BM_EpsStrokedLabels(benchmark::State& state) { eps_labels(state, 1, "strokes.ps"); }
void BM_EpsFontLabels(benchmark::State& state) { eps_labels(state, 0, "font.ps"); }

// The font-1 strokes of every printable character, relative to its origin, with its width.
struct Glyph {
  gfx::GlyphPoints pts;
  float width = 0;
};
const std::array<Glyph, 128>& glyphs() {
  static const std::array<Glyph, 128> all = [] {
    // Resets the library, so the first call must not fall while a device is open. Size and font
    // match eps_file, which makes the strokes comparable.
    setup_library();
    gfx::CSIZES(kWidth, kHeight);
    gfx::CFONT(1);
    std::array<Glyph, 128> g{};
    // Codes below 32 keep width 0.
    for (int c = 32; c < 128; ++c) gfx::GLYPTS(c, 0, g[c].pts, g[c].width);
    return g;
  }();
  return all;
}

template <class Body>
void cairo_file(benchmark::State& state, const char* name, Body body) {
  const std::string path = out_path(name);
  for (auto _ : state) {
    cairo_surface_t* surface = cairo_ps_surface_create(path.c_str(), 595, 842);
    cairo_ps_surface_set_eps(surface, 1);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0, 0, 0);
    body(cr);
    cairo_destroy(cr);
    // Finishing writes out what is left, so the status read after it covers late write errors too;
    // it must be read before the surface is destroyed.
    cairo_surface_finish(surface);
    const bool failed = cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (failed) {
      state.SkipWithError("Cairo could not write its file");
      // SkipWithError does not leave the loop by itself.
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kLabels);
  std::remove(path.c_str());
}

// The peer of the strokes: the same glyph strokes as one path, stroked once.
void BM_CairoStrokedLabels(benchmark::State& state) {
  // Fetched before cairo_file starts its loop, so building the table is not timed.
  const auto& g = glyphs();
  cairo_file(state, "cairo_strokes.ps", [&](cairo_t* cr) {
    cairo_set_line_width(cr, 0.36);
    for (int i = 0; i < kLabels; ++i) {
      // Copies, so x can advance along the label.
      auto [x, y] = place(i);
      for (unsigned char c : labels()[i]) {
        // The mask keeps the index inside the 128 entries.
        const Glyph& gl = g[c & 127];
        for (int k = 0; k < gl.pts.n; ++k) {
          const double px = 20 + (x + gl.pts.x[k]) * kPage, py = 25 + (y + gl.pts.y[k]) * kPage;
          if (gl.pts.pen[k] == 0) {
            cairo_move_to(cr, px, py);
          } else {
            cairo_line_to(cr, px, py);
          }
        }
        x += gl.width;
      }
    }
    // Outside both loops, so all labels form a single path.
    cairo_stroke(cr);
  });
}

// The peer of the font text: each label shown in a PostScript font.
void BM_CairoShowText(benchmark::State& state) {
  cairo_file(state, "cairo_text.ps", [](cairo_t* cr) {
    cairo_select_font_face(cr, "Helvetica", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    // Comes to 0.008 * 0.5 * 555 * 1.37, about 3.04 points.
    cairo_set_font_size(cr, kHeight * 0.5 * kPage * 1.37);
    for (int i = 0; i < kLabels; ++i) {
      const auto p = place(i);
      // Cairo's y runs downward, so it is taken from the page height: row 0 lies at 842 - 25 =
      // 817.
      cairo_move_to(cr, 20 + p[0] * kPage, 842 - (25 + p[1] * kPage));
      cairo_show_text(cr, labels()[i].c_str());
    }
  });
}

// Each library benchmark is registered just before its Cairo peer, so their results print side by
// side.
BENCHMARK(BM_EpsStrokedLabels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoStrokedLabels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EpsFontLabels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoShowText)->Unit(benchmark::kMillisecond);

}  // namespace
