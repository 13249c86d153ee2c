// The PostScript driver and its file writer.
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
#include <charconv>
#include <cmath>
#include <vector>

#include "devices/postscript/drveps_fill.h"
#include "devices/postscript/drveps_text.h"
#include "devices/postscript/epsprolog.h"
#include "devices/postscript/epsstate.h"
#include "graphics/drvcom.h"
#include "graphics/drvops.h"
#include "platform/gfxfile.h"

namespace dev {
namespace {

constexpr int kBufferCapacity = 300;
constexpr int kPathSegments = 501;   // segments after which a path is stroked and begun anew
constexpr int kFileAccessError = 342;   // message 34, severity 2: no plot file to write
constexpr int kWriteError = 352;        // message 35, severity 2: the plot file is incomplete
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

// Short name of the state block inside this file.
EpsState& st() { return eps_state(); }

// A flag or code 0-9 as one character.
void digit(int d) { EPSCHR(static_cast<char>('0' + std::clamp(d, 0, 9))); }

// An integer without its trailing blank (the comment lines).
void int_no_blank(std::int64_t v) {
  EPSINT(v);
  EpsState& s = st();
  if (!s.buf.empty() && s.buf.back() == ' ') {
    s.buf.pop_back();
    s.column -= 1;
  }
}

// Half the ink a drawn point may carry beyond its position: half the line width, stretched
// by a miter join at its limit.
float line_pad() {
  const EpsState& s = st();
  return 0.5f * std::max(s.width_last, s.width_req) * std::max(s.miter, 1.0f) + 1;
}

// Builds the mapping from library to device units when it is not valid.
void EPSTRF() {
  EpsState& s = st();
  if (s.map_valid) return;
  s.xs = (s.dev_rect[0] / s.lib_rect[0]) * s.e;
  s.ys = (s.dev_rect[2] / s.lib_rect[2]) * s.e;
  s.xo = s.dev_rect[1] * s.e - s.lib_rect[1] * s.xs;
  s.yo = s.dev_rect[3] * s.e - s.lib_rect[3] * s.ys;
  s.map_valid = true;
}

// Resets mapping, path, buffer, line cap and join and the bounding box at the open.
void EPSRES() {
  EpsState& s = st();
  s.dev_rect = s.lib_rect = {1, 0.5f, 1, 0.5f};
  s.map_valid = false;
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

// One line of the prolog.
void prolog_line(std::string_view text) {
  EPSPUT(text);
  EPSPUT("^");
}

// Writes the header comments and the prolog in its landscape, encapsulated and colour forms.
void EPSPRO() {
  EpsState& s = st();
  auto answer = [](int selector) {
    std::string t = gfx::CRETXT(selector);
    if (t.size() > 40) t.resize(40);
    return t.empty() ? std::string("?") : t;
  };
  for (int line = 1; line <= kPrologLines; ++line) {
    if (s.colour && line >= kColourFirst && line <= kColourLast) {
      if (line == kColourFirst)
        for (std::string_view t : kPrologColour) prolog_line(t);
      continue;
    }
    switch (line) {
      case 3:
        EPSPUT("%%Creator: ");
        prolog_line(answer(1));
        break;
      case 4:
        EPSPUT("%%CreationDate: ");
        prolog_line(answer(5));
        break;
      case 5:
        EPSPUT("%%For: ");
        prolog_line(answer(2));
        break;
      case 11:
        EPSPUT("/PgSta{/qdag save def ");
        EPSINT(s.x0);
        EPSINT(s.landscape ? s.y0 + s.ph : s.y0);
        prolog_line(s.landscape ? "translate -90 rotate" : "translate");
        break;
      case 12:
        prolog_line(s.encapsulated ? kPrologMono[11]
                                   : "0.24 dup scale}def/PgEnd{qdag restore showpage}def");
        break;
      case 61:
        prolog_line(s.colour ? "/RGB{setrgbcolor}def" : kPrologMono[60]);
        break;
      case 93:
        EPSPUT("/PxR 300 ");
        EPSINT(static_cast<std::int64_t>(300 / s.s + 0.5f));
        prolog_line("div def");
        break;
      default:
        prolog_line(kPrologMono[line - 1]);
        break;
    }
  }
}

// Writes the requested colour as grey or as red, green and blue.
void write_colour() {
  EpsState& s = st();
  const int c = s.colour_req;
  if (s.colour) {
    EPSREA(s.rgb[c].r / 255.0f, 2);
    EPSREA(s.rgb[c].g / 255.0f, 2);
    EPSREA(s.rgb[c].b / 255.0f, 2);
    EPSPUT("RGB^");
  } else {
    EPSREA(s.grey[c] / 25500.0f, 3);
    EPSPUT("Gv^");
  }
}

// Ends the page (V >= 0) and begins the next, or with 255 writes the trailer. A clear of a page
// that nothing was drawn on keeps it: the picture layer clears before every diagram, and each
// diagram should begin a page, not leave an empty one before it.
void EPSPAG(int v) {
  EpsState& s = st();
  EPSEND();
  if (v >= 0 && v != 255 && !s.page_marked) return;
  s.page_marked = false;
  if (v >= 0) {
    EPSPUT("PgEnd^");
  } else {
    s.pages = 0;
  }
  if (v == 255) {
    EPSPUT("%%Trailer^Qd$End Qd$Ps restore^%%BoundingBox: ");
    float xmin = s.bxmin, ymin = s.bymin, xmax = s.bxmax, ymax = s.bymax;
    if (xmin > xmax || ymin > ymax) xmin = ymin = xmax = ymax = 0;  // nothing drawn: a point
    // Lower bounds round down, upper ones up, so that the box holds every mark. Points far off
    // any page are held at 2^50 points, so that no magnitude overflows the integers.
    auto lo = [](float v) {
      constexpr float kFar = 1125899906842624.0f;
      return static_cast<std::int64_t>(std::floor(std::clamp(0.24f * v, -kFar, kFar)));
    };
    std::int64_t llx, lly, urx, ury;
    if (s.landscape) {
      llx = s.x0 + lo(ymin);
      lly = s.y0 + s.ph - (lo(xmax) + 1);
      urx = s.x0 + lo(ymax) + 1;
      ury = s.y0 + s.ph - lo(xmin) + 1;
    } else {
      llx = s.x0 + lo(xmin);
      lly = s.y0 + lo(ymin);
      urx = s.x0 + lo(xmax) + 1;
      ury = s.y0 + lo(ymax) + 1;
    }
    EPSINT(llx);
    EPSINT(lly);
    EPSINT(urx);
    int_no_blank(ury);
    EPSPUT("^%%Pages: ");
    int_no_blank(s.pages);
    EPSPUT("^");
  } else {
    s.pages += 1;
    EPSPUT("%%Page: ? ");
    int_no_blank(s.pages);
    EPSPUT("^PgSta^");
    digit(s.cap);
    EPSPUT(" SlC ");
    digit(s.join);
    EPSPUT(" SlJ ");
    EPSREA(s.miter, 3);
    EPSPUT("SmL^");
    s.width_last = s.dash_last = kUnwritten;
    s.colour_last = kUnwritten;
    s.ltype_last = kUnwrittenLineType;
    eps_patterns_unsent();
    eps_text_page();
  }
  EPSFLU();
}

// Opens the device: page geometry from the options, prolog and page 1.
gfx::OpenAnswer EPSOPN(const gfx::OpenRequest& r) {
  EpsState& s = st();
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
  const EpsState& s = st();
  gfx::DeviceCharacteristics c = kCharacteristics;
  c.monochrome = s.colour ? 0 : 1;
  gfx::answer_inquiry(d, c, kCharacteristicWords, s.geometry, kGeometryReals);
}

// Serves the escapes: line cap, line join and miter limit.
void EPSESC(gfx::DriverBlock& d) {
  EpsState& s = st();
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
  EpsState& s = st();
  const int status = s.status;
  s.status = 0;
  return status;
}

// Update: ends the current path and writes the buffer.
void eps_update() {
  EPSEND();
  st().path_state = 2;
  EPSFLU();
}

// Whether a full chunk ends its path: dotted lines and paths of many segments.
bool stroke_now() {
  const EpsState& s = st();
  return s.ltype_last == 2 || s.segments >= kPathSegments;
}

// Starts the polyline buffer again at (X, Y).
void restart_buffer(float x, float y) {
  EpsState& s = st();
  s.px[0] = round_tenth(x);
  s.py[0] = round_tenth(y);
  s.count = 1;
}

// Draws to (X, Y): the point joins the polyline buffer, which is flushed when full.
void EPSDRT(float x, float y) {
  EpsState& s = st();
  if (s.path_state == 0) {
    if (s.arc_open) {
      restart_buffer(s.cx, s.cy);
      s.kind = 1;
      s.arc_open = false;
    } else if (s.count == kChunkPoints) {
      const bool stroke = stroke_now();
      const float lastx = s.px[s.count - 1], lasty = s.py[s.count - 1];
      EPSFLP(stroke ? 1 : 0);
      s.px[0] = lastx;
      s.py[0] = lasty;
      s.count = 1;
      s.kind = stroke ? 0 : 1;
    }
  } else {
    if (s.count >= 2) {
      const bool stroke = stroke_now();
      EPSFLP(stroke ? 1 : 0);
      s.kind = stroke ? 0 : 2;
    } else {
      if (s.arc_open) {
        EPSPUT("QdE^");
        s.arc_open = false;
      } else if (s.pixel_run_open) {
        EPSPUT("PxE^");
        s.pixel_run_open = false;
      }
      s.kind = 0;
    }
    restart_buffer(s.cx, s.cy);
  }
  s.px[s.count] = round_tenth(x);
  s.py[s.count] = round_tenth(y);
  s.count += 1;
  s.path_state = 0;
}

// An arc from the current point to point A about point B.
void EPSARC(int clockwise) {
  EpsState& s = st();
  int new_path = 1;
  if (s.count >= 2) {
    const int flag = s.path_state == 2 ? 1 : 0;
    EPSFLP(flag);
    if (flag == 0) new_path = 0;
  } else if (s.arc_open) {
    if (s.path_state == 2) {
      EPSPUT("QdE^");
    } else {
      new_path = 0;
    }
  } else if (s.pixel_run_open) {
    EPSPUT("PxE^");
    s.pixel_run_open = false;
  }
  const float dx = s.cx - s.bx, dy = s.cy - s.by;
  if (std::fabs(dx) >= 1 || std::fabs(dy) >= 1) {
    const float r = std::sqrt(dx * dx + dy * dy);
    float a1 = angle_of(dx, dy);
    float a2;
    const bool full = !(std::fabs(s.cx - s.ax) >= 2 || std::fabs(s.cy - s.ay) >= 2);
    if (full) {
      a2 = a1 + 360;
      extend_box(s.bx - r, s.by - r, line_pad());
      extend_box(s.bx + r, s.by + r, line_pad());
    } else {
      a2 = angle_of(s.ax - s.bx, s.ay - s.by);
    }
    EPSREA(s.bx, 1);
    EPSREA(s.by, 1);
    EPSREA(r, 1);
    EPSREA(a1, 1);
    EPSREA(a2, 1);
    digit(clockwise);
    EPSCHR(' ');
    digit(new_path);
    EPSPUT(" GcA^");
    s.segments += static_cast<int>(std::fabs(a2 - a1) / 5);
    if (!full) {
      float b1 = a1, b2 = a2;
      if (clockwise == 1) std::swap(b1, b2);
      const int q1 = static_cast<int>(b1 / 90);
      const int q2 = static_cast<int>(b2 / 90) + (b1 > b2 ? 4 : 0);
      for (int k = q1 + 1; k <= q2; ++k) {
        switch (k % 4) {
          case 0: extend_box(s.bx + r, s.by, line_pad()); break;
          case 1: extend_box(s.bx, s.by + r, line_pad()); break;
          case 2: extend_box(s.bx - r, s.by, line_pad()); break;
          default: extend_box(s.bx, s.by - r, line_pad()); break;
        }
      }
      extend_box(s.cx, s.cy, line_pad());
      extend_box(s.ax, s.ay, line_pad());
    }
  }
  s.cx = s.ax;
  s.cy = s.ay;
  s.path_state = 0;
  s.arc_open = true;
}

// A marker of TYPE at the current point.
void EPSMRK(int type) {
  EpsState& s = st();
  EPSEND();
  if (type > 8 || type < 0) type = 0;
  digit(type);
  EPSCHR(' ');
  EPSREA(s.marker_half, 1);
  EPSREA(s.cx, 1);
  EPSREA(s.cy, 1);
  EPSPUT("Mark^");
  // The symbol spans the half-size on each side, plus its own stroke.
  extend_box(s.cx, s.cy, 1.1f * s.marker_half + 1);
  s.path_state = 2;
}

// Colour-table entries FIRST.. from red, green, blue triples; a changed current colour is
// written again.
void EPSCOL(int first, gfx::Words rgb) {
  EpsState& s = st();
  if (first < 0 || first > 255) return;
  const int last = std::min(first + static_cast<int>(rgb.size()) / 3 - 1, 255);
  for (int i = first; i <= last; ++i) {
    const std::size_t base = 3 * static_cast<std::size_t>(i - first);
    s.rgb[i] = Rgb{rgb[base], rgb[base + 1], rgb[base + 2]};
    s.grey[i] = 30 * s.rgb[i].r + 59 * s.rgb[i].g + 11 * s.rgb[i].b;
  }
  eps_patterns_unsent();   // they are sent again in the new colours
  if (s.colour_last >= first && s.colour_last <= last) {
    s.colour_last = kUnwritten;
    EPSEND();
    EPSATT(1);
    EPSFLU();
  }
}

// A picture segment begins: the attributes go back to their defaults, written where they
// differ from the page's.
void eps_segment_begin(int) {
  EpsState& s = st();
  EPSTRF();
  s.width_req = s.width_base;
  s.ltype_req = 1;
  s.dash_req = 1.0f;
  s.colour_req = 1;
  if (s.colour_req != s.colour_last) EPSATT(1);
  if (s.ltype_req != s.ltype_last) EPSATT(2);
  if (s.width_req != s.width_last) EPSATT(3);
  s.kind = -1;
  s.segments = 0;
}

// A picture segment ends: the path is ended and the buffer written.
void eps_segment_end() {
  EPSEND();
  EPSFLU();
}

// Text justification: the x factor places the text along its baseline.
void eps_justify(float x, float) { st().just = x; }

// Marker half-size in device units; a size too small to see gets the standard one.
void eps_marker_size(float size) {
  EpsState& s = st();
  s.marker_half = s.e * size * 0.5f;
  if (s.marker_half < 3.0f) s.marker_half = 14.7f;
}

// Width and height of a letter within its character box.
void eps_letter_fractions(float width, float height) {
  EpsState& s = st();
  s.char_w_ratio = width;
  s.char_h_ratio = height;
}

// The viewport block gives the device rectangle of the mapping.
void eps_viewport(const gfx::Block& b) {
  EpsState& s = st();
  s.dev_rect = {b[0], b[1], b[2], b[3]};
  s.map_valid = false;
}

// The window block gives the library rectangle; the mapping is rebuilt at once.
void eps_window(const gfx::Block& b) {
  EpsState& s = st();
  s.lib_rect = {b[0], b[1], b[2], b[3]};
  s.map_valid = false;
  EPSTRF();
}

// A window point in device units.
std::array<float, 2> device_point(gfx::Point p) {
  EpsState& s = st();
  EPSTRF();
  return {s.xs * p.x + s.xo, s.ys * p.y + s.yo};
}

// Move: the next draw begins a new path at the new current point (inside a filled area the
// polygon goes on).
void eps_move(gfx::Point p) {
  EpsState& s = st();
  const auto [x, y] = device_point(p);
  if (!eps_fill_open()) s.path_state = 2;
  s.cx = x;
  s.cy = y;
  extend_box(x, y, 0);
}

// Draw a line from the current point to the new one, or a vertex of the open filled area.
void eps_draw(gfx::Point p) {
  EpsState& s = st();
  const auto [x, y] = device_point(p);
  if (eps_fill_open()) {
    eps_fill_point(x, y);
  } else {
    EPSDRT(x, y);
  }
  s.cx = x;
  s.cy = y;
  extend_box(x, y, line_pad());
  if (s.count == 2) extend_box(s.px[0], s.py[0], line_pad());
}

// Point A: text baseline end, arc end.
void eps_second_point(gfx::Point p) {
  EpsState& s = st();
  const auto [x, y] = device_point(p);
  s.ax = x;
  s.ay = y;
}

// Point B: text up point, arc centre.
void eps_third_point(gfx::Point p) {
  EpsState& s = st();
  const auto [x, y] = device_point(p);
  s.bx = x;
  s.by = y;
}

// Line type 0-9 (others count as 1), written when it changes.
void eps_line_type(int type) {
  EpsState& s = st();
  s.ltype_req = type <= 9 && type >= 0 ? type : 1;
  if (s.ltype_req != s.ltype_last) {
    EPSEND();
    EPSATT(2);
  }
}

// Line width by index: below 128 a fraction of the base width, from 128 up to 12 units.
void eps_line_width(int index) {
  EpsState& s = st();
  const float w = index < 128 ? std::max(0.01f, index * s.width_base / 128)
                              : s.width_base + (index - 128) * (12 - s.width_base) / 127;
  s.width_req = w;
  if (std::fabs(w - s.width_last) > 0.1f) {
    EPSEND();
    EPSATT(3);
  }
}

// Line width in tenths of the base width, written when it changes at all.
void eps_width_tenths(int tenths) {
  EpsState& s = st();
  s.width_req = tenths == 0 ? 0.01f : tenths / 10.0f * s.width_base;
  if (s.width_req != s.width_last) {
    EPSEND();
    EPSATT(3);
  }
}

// Dash scale in tenths; a dashed line type is written again with it.
void eps_dash_scale(int tenths) {
  EpsState& s = st();
  s.dash_req = tenths == 0 ? 1.0f : tenths / 10.0f;
  if (s.ltype_req > 2 && s.dash_req != s.dash_last) {
    EPSEND();
    EPSATT(2);
  }
}

// Colour index 0-255 (others count as 1), written when it changes.
void eps_colour(int index) {
  EpsState& s = st();
  s.colour_req = index >= 0 && index <= 255 ? index : 1;
  if (s.colour_req != s.colour_last) {
    EPSEND();
    EPSATT(1);
  }
}

// National character set of the text, at most 11.
void eps_language(int language) { st().language = std::min(language, 11); }

// Text font 0-19; others count as 0.
void eps_font(int font) { st().font = font < 20 ? font : 0; }

// End of output (the release): the buffer is written and the plot file closed.
void end_of_output() {
  EpsState& s = st();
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
    .viewport = eps_viewport,
    .window = eps_window,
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

// Appends one character; a full buffer is written.
void EPSCHR(char c) {
  EpsState& s = st();
  s.buf.push_back(c);
  s.column += 1;
  if (static_cast<int>(s.buf.size()) >= kBufferCapacity) EPSFLU();
}

// A line break when the column is past LIMIT.
void EPSBRK(int limit) {
  EpsState& s = st();
  if (s.column > limit) {
    s.buf.push_back('\n');
    s.column = 0;
  }
}

// Appends a literal piece; "^" breaks the line.
void EPSPUT(std::string_view text) {
  for (char c : text) {
    if (c == '^') {
      EPSBRK(0);
    } else {
      EPSCHR(c);
    }
  }
}

// Appends an integer and one blank.
void EPSINT(std::int64_t value) {
  // Coordinates of any size keep all their digits.
  EPSPUT(std::to_string(value));
  EPSCHR(' ');
}

// Appends a real with 1 to 3 decimals, trailing zeros dropped, and one blank.
void EPSREA(float value, int decimals) {
  if (!std::isfinite(value)) value = 0;
  decimals = std::clamp(decimals, 1, 3);
  if (value < 0) EPSCHR('-');
  const float half = decimals == 1 ? 0.05f : (decimals == 2 ? 0.005f : 0.0005f);
  const float s = std::fabs(value) + half;
  const float ip = std::trunc(s);
  char digits[64];
  auto r = std::to_chars(digits, digits + sizeof digits, static_cast<double>(ip),
                         std::chars_format::fixed, 0);
  EPSPUT(std::string_view(digits, static_cast<std::size_t>(r.ptr - digits)));
  float f = s - ip;
  char frac[3];
  int last = 0;
  for (int k = 1; k <= decimals; ++k) {
    const float t = 10 * f;
    const int dg = t < 1 ? 0 : static_cast<int>(t);
    frac[k - 1] = static_cast<char>('0' + dg);
    f = t - static_cast<float>(dg);
    if (dg != 0) last = k;
  }
  if (last > 0) {
    EPSCHR('.');
    for (int k = 0; k < last; ++k) EPSCHR(frac[k]);
  }
  EPSCHR(' ');
}

// Appends a byte as two lower-case hexadecimal digits.
void EPSHEX(int byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  EPSCHR(kHex[(byte >> 4) & 15]);
  EPSCHR(kHex[byte & 15]);
}

// Writes the buffer to the plot file.
void EPSFLU() {
  EpsState& s = st();
  if (s.buf.empty()) return;
  if (s.fd >= 0 && !s.write_failed) {
    std::vector<std::int32_t> words(s.buf.begin(), s.buf.end());
    if (gfx::WRTCHR(s.fd, words) < 0) {
      s.write_failed = true;
      s.status = kWriteError;
    }
  }
  s.buf.clear();
}

// Ends the current path: polyline, arc or pixel run.
void EPSEND() {
  EpsState& s = st();
  if (s.count >= 2) {
    EPSFLP(1);
  } else if (s.arc_open) {
    EPSPUT("QdE^");
    s.arc_open = false;
    s.path_state = 2;
  } else if (s.pixel_run_open) {
    EPSPUT("PxE^");
    s.pixel_run_open = false;
  }
}

// Writes the polyline buffer as one chunk of the path; FLAG 1 strokes it.
void EPSFLP(int flag) {
  EpsState& s = st();
  const int n = s.count;
  if (n < 1) return;
  if (n == 2 && (s.kind == 0 || s.kind == 2) && s.ltype_last == 1 && s.cap == 0) {
    // A butt-capped line shorter than its width would vanish: give it about one width.
    const float w = s.width_last;
    const float dx = s.px[1] - s.px[0], dy = s.py[1] - s.py[0];
    if (std::fabs(dx) < 0.09f && std::fabs(dy) < 0.09f) {
      s.px[0] = s.px[0] - std::trunc(5 * w) / 10;
      s.px[1] = s.px[0] + std::trunc(10 * w) / 10;
      s.py[1] = s.py[0];
    } else {
      const float len = std::sqrt(dx * dx + dy * dy);
      if (len < w) {
        const float tx = std::trunc(5 * dx * (1 - w / len)) / 10;
        const float ty = std::trunc(5 * dy * (1 - w / len)) / 10;
        s.px[0] += tx;
        s.py[0] += ty;
        s.px[1] -= tx;
        s.py[1] -= ty;
      }
    }
  }
  if (s.kind == 0 || s.kind == 10) {
    EPSREA(s.px[0], 1);
    EPSREA(s.py[0], 1);
    EPSPUT("QdS^");
  }
  const bool dotted = s.ltype_last == 2;
  if (!(dotted && s.kind < 10)) {
    digit(flag);
    EPSCHR(' ');
  }
  for (int i = n - 1; i >= 1; --i) {
    EPSREA(s.px[i] - s.px[i - 1], 1);
    EPSREA(s.py[i] - s.py[i - 1], 1);
    EPSBRK(63);
  }
  EPSINT(n - 1);
  if (s.kind == 2) {
    EPSBRK(60);
    EPSREA(s.px[0] - s.lx, 1);
    EPSREA(s.py[0] - s.ly, 1);
    EPSPUT("QdR^");
  } else if (s.kind < 2) {
    EPSPUT(dotted ? "Qd2^" : "QdV^");
  } else {
    EPSPUT("QdP^");
  }
  s.segments += n;
  s.lx = s.px[n - 1];
  s.ly = s.py[n - 1];
  s.count = 0;
  if (flag == 1) {
    s.segments = 0;
    s.kind = -1;
    s.path_state = 2;
  }
}

// Writes attribute KIND: 1 colour, 2 line type, 3 line width.
void EPSATT(int kind) {
  EpsState& s = st();
  if (kind == 1) {
    s.colour_last = s.colour_req;
    write_colour();
  } else if (kind == 2) {
    const int t = s.ltype_req;
    if (s.cap != 1) {
      if (s.ltype_last == 2) {
        digit(s.cap);
        EPSPUT(" SlC^");
      } else if (t == 2) {
        EPSPUT("1 SlC^");
      }
    }
    if (t <= 2 && s.ltype_last > 2) {
      EPSPUT("Lt1^");
    } else if (t > 2) {
      const bool half = t == 6;
      digit(half ? 4 : t);
      EPSCHR(' ');
      EPSINT(static_cast<std::int64_t>(s.dash_req * (half ? 15 : 30) + 0.5f));
      EPSPUT("Ldef^");
    }
    s.ltype_last = t;
    s.dash_last = s.dash_req;
  } else if (kind == 3) {
    s.width_last = s.width_req;
    EPSREA(s.width_req, 2);
    EPSPUT("SlW^");
  }
}

// The driver entry: every call goes through the operation table.
void DRVEPS(int function_code) { gfx::run_driver(kEps, function_code); }

// Resets the driver state (tests).
void drveps_reset_for_tests() {
  st() = EpsState{};
  eps_fill_reset_for_tests();
  eps_text_reset_for_tests();
}

// The unwritten text of the buffer, taken out (tests).
std::string drveps_take_buffer_for_tests() {
  std::string out;
  out.swap(st().buf);
  st().column = 0;
  return out;
}

}  // namespace dev
