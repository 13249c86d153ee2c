// The printer driver's own part of the screen's interpreter (wscinterp.h), on one page surface:
// the print job from the open to the release, its pages, and the inquiry of the page.
//
// The page is window 1 of the block, its size the usable area minus one, so the transformation,
// the markers and the text extent take the page's scale. Device windows and input are not
// served; a clear (but the release) and the replay's clear start a new page only when something
// was drawn since the page began.
#include "devices/printer/drvwpr.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "devices/printer/wprside.h"
#include "devices/screen/wscinterp.h"
#include "graphics/drvcom.h"
#include "graphics/drvops.h"

namespace dev {
namespace {

using namespace wsi;

constexpr int kPrinterWords = 25, kPrinterReals = 6;

gfx::OpenAnswer wpr_open(const gfx::OpenRequest& r) {
  Wsc& s = begin_open(r);
  PrinterPage page;
  int colours_m1 = 1;
  const int e = wpr::open_job(r.option(10), r.option(9), page, colours_m1);
  s.scr_w_m1 = std::max(page.usable_width - 1, 1);
  s.scr_h_m1 = std::max(page.usable_height - 1, 1);
  s.scr_mm = page.width_mm - 2;
  s.page_metres = page.metres_per_unit;
  set_colour_count(colours_m1);
  s.inputs.clear();
  WinTab& t = s.win[1];
  t = WinTab{};
  t.state = 1;
  t.background = 0;
  s.cur = 1;
  s.sel = 0;
  ask(1);
  if (e != 0) {
    set_error(e);
  } else {
    side().default_font();
    load_default_colours(14);
  }
  return {.segment_class = 4, .capability = 289, .flags = 35};
}

void wpr_inquire(gfx::DriverBlock& d) {
  Wsc& s = state();
  ready();
  const WinTab& t = s.win[1];
  const bool two = s.ncol_m1 <= 1;
  gfx::DeviceCharacteristics c{};
  c.word3 = 10; c.word8 = 4; c.word9 = 1; c.word10 = 1; c.word11 = 1; c.word13 = 33;
  c.word14 = 16; c.word15 = 1; c.device_class = 3; c.monochrome = two ? 1 : 0;
  c.colours = s.ncol_m1; c.palette = two ? 0 : 2; c.word20 = 2; c.word23 = 1; c.word24 = 4095;
  c.word25 = 1;
  gfx::DeviceGeometry g{};
  g.width = static_cast<float>(t.width) / t.scale;
  g.height = static_cast<float>(t.height) / t.scale;
  g.real3 = 10000.0f;
  g.metres_per_unit = s.page_metres;
  g.unit_x = 1.0f / t.scale;
  g.real6 = 0.1f;
  gfx::answer_inquiry(d, c, kPrinterWords, g, kPrinterReals);
}

// A new page, only when something was drawn since the page began.
void wpr_new_page() {
  Wsc& s = state();
  flush_all();
  if (!wpr::page_drawn()) return;
  const int e = wpr::new_page();
  if (e != 0) set_error(e);
  // A marker before the next marker size has no extent; the next line sets its pen afresh.
  s.marker_half = -1;
  s.last.colour = -1;
  s.last.type = -1;
}

void wpr_clear(int value) {
  if (value < gfx::atr::kRelease) wpr_new_page();
}
void wpr_replay_clear(int) { wpr_new_page(); }

void wpr_escape(gfx::DriverBlock&) {
  Wsc& s = state();
  s.error = 0;
  if (s.segment != 0) flush_line();
}

void wpr_end() {
  flush_all();
  side().delete_font();
  const int e = wpr::end_job();
  if (e != 0) set_error(e);
}

constexpr gfx::DriverOps kPrinter = driver_ops({
    .end = wpr_end,
    .open = wpr_open,
    .inquire = wpr_inquire,
    .escape = wpr_escape,
    .clear = wpr_clear,
    .replay_clear = wpr_replay_clear,
});

}  // namespace

void DRVWPR(int function_code) {
  enter(g_interp.printer, wpr::page_side());
  gfx::run_driver(kPrinter, function_code);
}

}  // namespace dev
