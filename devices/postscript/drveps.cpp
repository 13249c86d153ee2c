// The PostScript driver: its entry and table, the open, the inquiry, the escapes and the settings.
// The file writer is in drveps_write, the prolog and pages in drveps_page, lines, arcs and
// markers in drveps_path, the line attributes in drveps_attr, text in drveps_text, fill areas
// and pixels in drveps_fill.
//
// File layout: header comments, the prolog (a dictionary of short procedures), pages bracketed
// by "%%Page: ? n" / PgSta ... PgEnd, and at the release a trailer with "%%BoundingBox:" and
// "%%Pages:". Coordinates after the prolog are device units of 1/300 inch (PgSta scales by
// 0.24 to points). Polylines are written as chunks of at most 100 points of relative moves.
//
// Rules that always hold:
//  1. The polyline buffer holds the points of one unwritten chunk; its first point is the pen
//     position the chunk starts from.
//  2. An attribute is written only when it differs from the value last written on the page;
//     a page starts from values no request can have (kUnwritten, kUnwrittenLineType).
//  3. After a write error nothing more reaches the file and the error waits in the status word.
//  4. A page is ended (by a clear) only when a mark was made on it; every mark passes through
//     extend_box, which notes it.
#include "devices/postscript/drveps.h"

#include <algorithm>
#include <array>

#include "devices/postscript/drveps_attr.h"
#include "devices/postscript/drveps_fill.h"
#include "devices/postscript/drveps_page.h"
#include "devices/postscript/drveps_path.h"
#include "devices/postscript/drveps_text.h"
#include "devices/postscript/epsstate.h"
#include "devices/viewmap.h"
#include "graphics/drvcom.h"
#include "graphics/drvops.h"
#include "platform/gfxfile.h"

namespace dev {
namespace {

constexpr int kFileAccessError = 342;   // message 34, severity 2: no plot file to write
constexpr int kOpenFlags = 683;         // indices 3 up are patterns; the device fills polygons

constexpr Rgb kDefaultColours[16] = {
    {255, 255, 255}, {0, 0, 0},       {255, 0, 0},    {0, 255, 0},     {0, 0, 255},
    {0, 255, 255},   {255, 0, 255},   {255, 255, 0},  {219, 147, 112}, {35, 107, 142},
    {255, 127, 0},   {219, 112, 219}, {204, 127, 50}, {204, 50, 50},   {142, 35, 107},
    {165, 42, 42}};

// The integer words answered to the inquiry; the monochrome word is set from the open.
constexpr gfx::DeviceCharacteristics kCharacteristics{
    .word10 = 1, .word12 = 1, .word13 = 33, .word14 = 20, .word15 = 1, .device_class = 3,
    .monochrome = 1, .colours = 255, .palette = 1, .word20 = 2, .word21 = 5, .word23 = 1};
constexpr int kCharacteristicWords = 24;
constexpr int kGeometryReals = 6;

// Resets mapping, path, buffer, line cap and join and the bounding box at the open.
void EPSRES() {
  EpsState& s = eps_state();
  s.map = ViewMap{};
  s.count = 0;
  s.status = 0;
  s.path_state = 0;
  s.just = 0;
  s.buf.clear();
  s.column = 0;
  s.cap = s.join = 0;
  s.miter = 2.613f;
  s.bxmin = s.bymin = 10 * s.e;
  s.bxmax = s.bymax = 0;
  s.width_base = 1.5f;
  s.pixel_run_open = s.arc_open = false;
  eps_fill_reset();
}

// Opens the device: page geometry from the options, prolog and page 1.
gfx::OpenAnswer EPSOPN(const gfx::OpenRequest& r) {
  EpsState& s = eps_state();
  auto option = [&](int k) { return r.option(k); };
  // Paper sizes and margins in millimetres; beyond 100 m they stand for 100 m, so that the
  // page extents in points stay integers.
  auto millimetres = [&](int k) { return std::min(option(k), 100000); };
  // The plot file is the one PLFNAM opened; without it nothing is written (and it is said).
  s.fd = plat::gf_is_open(option(1)) ? option(1) : -1;
  s.language = r.language;
  s.encapsulated = option(2) == 1;
  s.colour = option(3) == 1;
  int paper = option(4);
  if (paper > 3 || paper < 0) paper = 0;
  static constexpr int kPaper[4][2] = {{297, 210}, {210, 297}, {420, 297}, {297, 420}};
  int width = kPaper[paper][0], height = kPaper[paper][1];
  if (option(6) > 0 && option(7) > 0) {
    width = millimetres(6);
    height = millimetres(7);
  }
  s.landscape = paper == 0 || paper == 2;
  s.s = option(5) != 0 ? 300.0f / static_cast<float>(option(5)) : 2.0f;
  for (int i = 0; i < 16; ++i) {
    s.rgb[i] = kDefaultColours[i];
    s.grey[i] = 30 * kDefaultColours[i].r + 59 * kDefaultColours[i].g + 11 * kDefaultColours[i].b;
  }
  auto points = [](int mm) { return static_cast<int>(static_cast<float>(mm) / 25.4f * 72 + 0.5f); };
  s.x0 = option(8) > 0 ? points(millimetres(8)) : 20;
  s.y0 = option(9) > 0 ? points(millimetres(9)) : 25;
  const int wp = static_cast<int>(static_cast<float>(width) / 25.4f * 72);
  const int hp = static_cast<int>(static_cast<float>(height) / 25.4f * 72);
  if (s.landscape) {
    s.ph = wp - 2 * s.y0;
    s.pb = hp - 2 * s.x0;
  } else {
    s.ph = wp - 2 * s.x0;
    s.pb = hp - 2 * s.y0;
  }
  const int m = std::max(1, std::min(s.ph, s.pb));
  s.e = std::trunc(static_cast<float>(m) / 72 * 300);
  s.geometry = {.width = static_cast<float>(s.ph) / m,
                .height = static_cast<float>(s.pb) / m,
                .real3 = 10000.0f,
                .metres_per_unit = s.e / 300 * 0.0254f,
                .unit_x = s.s / (s.e + 0.1f),
                .real6 = 5.0f};
  s.write_failed = false;
  EPSRES();
  if (s.fd < 0) s.status = kFileAccessError;
  EPSPRO();
  EPSPAG(-1);
  return {.segment_class = 0, .capability = 0, .flags = kOpenFlags};
}

// Answers the inquiry: the characteristics and the page geometry of the open.
void EPSINQ(gfx::DriverBlock& d) {
  const EpsState& s = eps_state();
  gfx::DeviceCharacteristics c = kCharacteristics;
  c.monochrome = s.colour ? 0 : 1;
  gfx::answer_inquiry(d, c, kCharacteristicWords, s.geometry, kGeometryReals);
}

// Serves the escapes: line cap, line join and miter limit.
void EPSESC(gfx::DriverBlock& d) {
  EpsState& s = eps_state();
  s.status = 0;
  EPSEND();
  if (d.CP(1) == gfx::esc::kLineCap && d.CP(2) >= 1) {
    s.cap = std::clamp(d.iw(1), 0, 2);
    EPSINT(s.cap);
    EPSPUT("SlC^");
  } else if (d.CP(1) == gfx::esc::kLineJoin) {
    if (d.CP(2) >= 1) {
      s.join = std::clamp(d.iw(1), 0, 2);
      EPSINT(s.join);
      EPSPUT("SlJ^");
    }
    if (d.CP(4) >= 1) {
      s.miter = d.rw(1);
      EPSREA(s.miter, 3);
      EPSPUT("SmL^");
    }
  }
}

// Takes the pending error code away for the status query.
int eps_status() {
  EpsState& s = eps_state();
  const int status = s.status;
  s.status = 0;
  return status;
}

// Update: ends the current path and writes the buffer.
void eps_update() {
  EPSEND();
  eps_state().path_state = 2;
  EPSFLU();
}

// Text justification: the x factor places the text along its baseline.
void eps_justify(float x, float) { eps_state().just = x; }

// Marker half-size in device units; a size too small to see gets the standard one.
void eps_marker_size(float size) {
  EpsState& s = eps_state();
  s.marker_half = s.e * size * 0.5f;
  if (s.marker_half < 3.0f) s.marker_half = 14.7f;
}

// Width and height of a letter within its character box.
void eps_letter_fractions(float width, float height) {
  EpsState& s = eps_state();
  s.char_w_ratio = width;
  s.char_h_ratio = height;
}

ViewMap& view_map() { return eps_state().map; }

// National character set of the text, at most 11.
void eps_language(int language) { eps_state().language = std::min(language, 11); }

// Text font 0-19; others count as 0.
void eps_font(int font) { eps_state().font = font < 20 ? font : 0; }

// End of output (the release): the buffer is written and the plot file closed.
void end_of_output() {
  EpsState& s = eps_state();
  EPSFLU();
  if (s.fd >= 0) {
    if (plat::gf_close(s.fd) != 0) s.write_failed = true;
    s.fd = -1;
  }
  // The release asks for the status last: an incomplete file is said there even when an
  // earlier status query or escape took the pending code away.
  if (s.write_failed) s.status = kWriteError;
}

constexpr gfx::DriverOps kEps{
    .end = end_of_output,
    .open = EPSOPN,
    .inquire = EPSINQ,
    .status = eps_status,
    .flush = eps_update,
    .escape = EPSESC,
    .justify = eps_justify,
    .marker_size = eps_marker_size,
    .letter_fractions = eps_letter_fractions,
    .viewport = viewport_operation<view_map>,
    .window = window_operation<view_map, EPSTRF>,
    .move = eps_move,
    .draw = eps_draw,
    .second_point = eps_second_point,
    .third_point = eps_third_point,
    .text = EPSTXT,
    .marker = EPSMRK,
    .line_type = eps_line_type,
    .line_width = eps_line_width,
    .clear = EPSPAG,
    .arc = EPSARC,
    .fill_area = eps_fill_area,
    .language = eps_language,
    .font = eps_font,
    .segment_begin = eps_segment_begin,
    .segment_end = eps_segment_end,
    .colour = eps_colour,
    .colour_table = EPSCOL,
    .pattern = EPSUPT,
    .image_start = eps_image_start,
    .image_end = eps_image_end,
    .cell_run = eps_cell_run,
    .fill_kind = eps_fill_kind,
    .width_tenths = eps_width_tenths,
    .dash_scale = eps_dash_scale,
};

}  // namespace

// The driver's one state block.
EpsState& eps_state() {
  static EpsState s;
  return s;
}

// The driver entry: every call goes through the operation table.
void DRVEPS(int function_code) { gfx::run_driver(kEps, function_code); }

// Resets the driver state (tests).
void drveps_reset_for_tests() {
  eps_state() = EpsState{};
  eps_fill_reset_for_tests();
  eps_text_reset_for_tests();
}

}  // namespace dev
