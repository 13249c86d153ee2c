// The metafile driver: which elements are written, with which parameters, in which order. This
// file holds its entry and table, the open, the inquiry, the settings and the end of output;
// the header and pictures are in drvcgm_picture, the attribute elements in drvcgm_attr, the
// drawing and what it holds back in drvcgm_draw.
//
// A metafile is the header (with a defaults replacement), then pictures: BEGIN PICTURE,
// BACKGROUND COLOUR, [SCALE MODE], BEGIN PICTURE BODY, the drawing, END PICTURE; END METAFILE at
// the release. Coordinates are VDC reals: the library's unit square maps onto U, the smaller
// side of the VDC extent.
//
// Rules that always hold:
//  1. A pending polyline (two or more points), an open fill area and an open user pattern are
//     written out before any other element: the driver writes them (write_held) before it
//     opens another element (open_element) or hands text to CGMTEX. An open fill area holds
//     no pending polyline: a fill begins by writing it.
//  2. An attribute element is written only when its value differs from the one last sent in
//     the picture; every picture starts from the metafile's own defaults, its colours and
//     line width unsent.
//  3. A clear ends the picture only when something was drawn in it: the picture layer clears
//     before every diagram, and each diagram should be a picture of its own, not follow an
//     empty one. The release ends the open picture, drawn in or not.
//  4. Only a handle PLFNAM opened (or for clear text a connected unit other than 5 and 6) is
//     written to; after a write error nothing more is, and 352 waits for the release.
//
//   CLOSED --open: header, picture 1--> PICTURE --clear v < 255, drawn in--> PICTURE (the next)
//   PICTURE --clear 255--> ENDED --end of output: file closed--> CLOSED
#include "devices/cgm/drvcgm.h"

#include <algorithm>
#include <array>

#include "devices/cgm/cgmelm.h"
#include "devices/cgm/cgmstate.h"
#include "devices/cgm/drvcgm_attr.h"
#include "devices/cgm/drvcgm_draw.h"
#include "devices/cgm/drvcgm_picture.h"
#include "devices/viewmap.h"
#include "graphics/drvcom.h"
#include "graphics/drvops.h"
#include "platform/gfxfile.h"
#include "platform/recio.h"

namespace dev {
namespace cgm {
namespace {

constexpr int kFileAccessError = 342;   // no plot file to write
constexpr int kWriteError = 352;        // the plot file is incomplete
constexpr int kOpenFlags = 1067;

// Line type codes 0-6 as metafile line types (codes 7 up: minus the code).
constexpr std::array<int, 7> kLineTypes = {3, 1, 1, 3, 2, 4, 5};

constexpr gfx::DeviceCharacteristics kCharacteristics{
    .word12 = 1, .word13 = 33, .word14 = 1, .word15 = 1, .device_class = 4, .colours = 255,
    .palette = 1, .word20 = 2, .word21 = 8, .word23 = 1};
constexpr int kCharacteristicWords = 24;

// Opens the device: output, encoding, VDC extent and raster from the options, the header and
// picture 1.
gfx::OpenAnswer CGMOPN(const gfx::OpenRequest& r) {
  CgmState& s = state();
  s = CgmState{};
  s.opened = true;
  s.language = r.language;
  s.encoding = r.option(3) >= 2 && r.option(3) <= 4 ? r.option(3) : cgm::kCharacter;
  const int out = r.option(1);
  // The output is the file the picture layer opened for this device, nothing else: never the
  // standard streams or another open file.
  if (s.encoding == cgm::kClearText) {
    s.output = out != 5 && out != 6 && plat::ru_connected(out) ? out : -1;
  } else {
    s.output = plat::gf_is_open(out) ? out : -1;
  }
  if (s.output < 0) s.status = kFileAccessError;
  const int o6 = r.option(6), o7 = r.option(7);
  if (o6 < 0 || o7 < 0) s.write_extent = false;
  const int w6 = o6 < 0 ? -o6 : o6, w7 = o7 < 0 ? -o7 : o7;
  s.metric = r.option(2) >= 1;
  if (s.metric) {
    s.width = w6 == 0 ? 27.0f : static_cast<float>(w6);
    s.height = w7 == 0 ? 19.0f : static_cast<float>(w7);
  } else {
    s.width = w6 < 1 ? 1.42f : static_cast<float>(w6) / 100;
    s.height = w7 < 1 ? 1.0f : static_cast<float>(w7) / 100;
  }
  s.columns = r.option(4);
  s.rows = r.option(5);
  if (s.columns < 1) s.columns = s.rows = 512;
  if (s.rows < 1) s.rows = s.columns;
  s.inverse_defaults = r.option(8) != 0;
  s.one_colour = r.option(9) == 1;
  s.u = std::min(s.width, s.height);
  s.cell_w = s.u / static_cast<float>(s.columns);
  s.cell_h = s.u / static_cast<float>(s.rows);
  s.pair_loaded.fill(-1);
  s.charset = s.language;
  s.marker_size = s.metric ? 0.3f : 0.003f;
  cgm_writer_open(s.encoding, s.output);
  CGMDSC();
  CGMPAG(0);
  return {.segment_class = 0, .capability = 0, .flags = kOpenFlags};
}

// The inquiry: the characteristics and the seven geometry reals (or the first M of them).
void CGMINQ(gfx::DriverBlock& d) {
  const CgmState& s = state();
  const auto words = kCharacteristics.words();
  const int n = std::clamp(d.CP(1), 0, kCharacteristicWords);
  for (int i = 1; i <= n; ++i) d.iw(i) = words[static_cast<std::size_t>(i - 1)];
  const std::array<float, 7> reals = {s.width / s.u,
                                      s.height / s.u,
                                      10000.0f,
                                      s.metric ? s.u / 100 : s.u,
                                      1 / (static_cast<float>(s.columns) + 0.1f),
                                      10.0f,
                                      1 / (static_cast<float>(s.rows) + 0.1f)};
  const int m = d.CP(3);
  const int k = m >= 1 && m <= 6 ? m : 7;
  for (int i = 1; i <= k; ++i) d.set_rw(i, reals[static_cast<std::size_t>(i - 1)]);
}

int cgm_status() {
  CgmState& s = state();
  const int status = s.status;
  s.status = 0;
  return status;
}

void cgm_flush() {
  if (state().line.size() >= 2) write_polyline();
}

void cgm_marker_size(float size) {
  CgmState& s = state();
  const float limit = s.metric ? 0.3f : 0.003f;
  s.marker_size = s.u * size;
  if (s.marker_size < limit / 3.1f) s.marker_size = limit;
}

void cgm_letter_fractions(float width, float height) {
  state().text_w = width;
  state().text_h = height;
}

ViewMap& view_map() { return state().map; }

void cgm_line_type(int code) {
  CgmState& s = state();
  s.line_code = code;
  s.cgm_line_type = code >= 0 && code <= 6 ? kLineTypes[static_cast<std::size_t>(code)] : -code;
}

void cgm_line_width(int value) {
  state().line_width = value <= 128 ? static_cast<float>(value) / 128
                                 : static_cast<float>(value - 127) / 16 + 1;
}

void cgm_width_tenths(int value) { state().line_width = std::max(0.1f, static_cast<float>(value) * 0.1f); }

void cgm_fill_kind(int value) {
  state().hatch_mode = value & 3;
  state().pattern_base = value >> 2;
}

void cgm_language(int value) { state().charset = value; }

void cgm_font(int value) { state().font = value + 1; }

void cgm_segment_begin(int) {
  CgmState& s = state();
  build_mapping();
  s.cgm_line_type = 1;
  s.line_code = 1;
  s.colour = 1;
  s.line_width = 1.0f;
}

void cgm_segment_end() {
  write_polyline();
  CGMFLS();
}

void cgm_colour(int index) { state().colour = colour_of(index); }

// End of output (the release): the metafile is ended, the buffer written and the file closed.
void end_of_output() {
  CgmState& s = state();
  if (!s.opened) return;
  if (!s.ended) CGMPAG(gfx::atr::kRelease);
  CGMFLS();
  bool failed = cgm_write_failed();
  if (s.output >= 0) {
    if (s.encoding == cgm::kClearText) {
      if (plat::ru_close(s.output) != plat::kIosOk) failed = true;
    } else if (plat::gf_close(s.output) != 0) {
      failed = true;
    }
    s.output = -1;
  }
  if (failed) s.status = kWriteError;
  s.opened = false;
}

constexpr gfx::DriverOps kCgm{
    .end = end_of_output,
    .open = CGMOPN,
    .inquire = CGMINQ,
    .status = cgm_status,
    .flush = cgm_flush,
    .marker_size = cgm_marker_size,
    .letter_fractions = cgm_letter_fractions,
    .viewport = viewport_operation<view_map>,
    .window = window_operation<view_map, build_mapping>,
    .move = cgm_move,
    .draw = cgm_draw,
    .second_point = cgm_second_point,
    .third_point = cgm_third_point,
    .positions = cgm_positions,
    .text = CGMTXT,
    .marker = CGMMRK,
    .line_type = cgm_line_type,
    .line_width = cgm_line_width,
    .clear = CGMPAG,
    .arc = CGMARC,
    .fill_area = cgm_fill_area,
    .language = cgm_language,
    .font = cgm_font,
    .segment_begin = cgm_segment_begin,
    .segment_end = cgm_segment_end,
    .colour = cgm_colour,
    .colour_table = CGMCTB,
    .pattern = CGMPAT,
    .cell_run = CGMCEL,
    .fill_kind = cgm_fill_kind,
    .width_tenths = cgm_width_tenths,
};

}  // namespace

CgmState& state() {
  static CgmState s;
  return s;
}

}  // namespace cgm

void DRVCGM(int function_code) {
  // Drawing reaches only an open metafile that has not ended.
  const cgm::CgmState& s = cgm::state();
  const bool drawing = function_code == gfx::kDrvRun ||
                       (function_code == gfx::kDrvDraw && gfx::DRVCOM().iw(1) != 0);
  if (drawing && (!s.opened || s.ended)) return;
  gfx::run_driver(cgm::kCgm, function_code);
}

void drvcgm_reset_for_tests() {
  cgm::state() = cgm::CgmState{};
  cgmelm_reset_for_tests();
}

}  // namespace dev
