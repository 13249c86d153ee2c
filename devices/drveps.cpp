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
//  2. An attribute is written only when it differs from the value last written on the page
//     (-1, or 999 for the line type, = not yet written).
//  3. After a write error nothing more reaches the file and the error waits in the status word.
#include "devices/drveps.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

#include "devices/epsprolog.h"
#include "graphics/drvcom.h"
#include "platform/gfxfile.h"

namespace dev {
namespace {

// DRVEPS routes a call to drawing, control or the final close, and the parts share one static
// state. EPSDRW decodes an instruction word, maps its points with EPSTRF and hands draws to
// EPSDRT, which gathers them until EPSFLP writes them as path operators. Output runs through
// EPSCHR into a text buffer that EPSFLU passes to the file. PostScript applies colour, width and
// dash when a path is stroked, so EPSEND must finish the path before an attribute, page or marker
// is written. EPSOPN comes first: it sets the scale and page on which the rest depends.
constexpr int kBufferCapacity = 300;
// Also the size of px and py; a full chunk holds 99 segments, as its first point is the start.
constexpr int kChunkPoints = 100;
constexpr int kPathSegments = 501;   // segments after which a path is stroked and begun anew
constexpr int kFileAccessError = 342;   // message 34, severity 2: no plot file to write
constexpr int kWriteError = 352;        // message 35, severity 2: the plot file is incomplete

struct Rgb {
  int r, g, b;
};
// The colours of indices 0-15, loaded again at each open. Index 1, black, is the one requested at
// the start of a segment and for an index out of range.
constexpr Rgb kDefaultColours[16] = {
    {255, 255, 255}, {0, 0, 0},       {255, 0, 0},    {0, 255, 0},     {0, 0, 255},
    {0, 255, 255},   {255, 0, 255},   {255, 255, 0},  {219, 147, 112}, {35, 107, 142},
    {255, 127, 0},   {219, 112, 219}, {204, 127, 50}, {204, 50, 50},   {142, 35, 107},
    {165, 42, 42}};

// The answers to the characteristics query, in order; EPSINQ replaces the seventeenth according to
// the colour option.
constexpr std::array<int, 24> kCharacteristics = {0, 0, 0, 0, 0, 0, 0,   0, 0, 1, 0, 1,
                                                  33, 20, 1, 3, 1, 255, 1, 2, 5, 0, 1, 0};

// The whole state of the driver, in one instance. EPSRES resets just a part of it; the page,
// colours and file are set by EPSOPN, and the last-written attributes by EPSPAG.
struct EpsState {
  // Output.
  int fd = -1;
  std::string buf;
  // Characters since the last line break. A flush empties buf but leaves this alone, since the
  // line goes on in the file.
  int column = 0;
  int status = 0;          // pending error code for the status query
  bool write_failed = false;

  // Page.
  int x0 = 0, y0 = 0, ph = 0, pb = 0;
  bool landscape = false, encapsulated = false, colour = false;
  float s = 2.0f;          // device units per raster pixel
  // The length of the shorter usable side of the page, so library coordinates 0 to 1 span that
  // side.
  float e = 0;             // device units per library unit
  int pages = 0;
  std::array<float, 6> geometry{};

  // Mapping: rectangles as (width, centre x, height, centre y).
  std::array<float, 4> dev_rect{1, 0.5f, 1, 0.5f}, lib_rect{1, 0.5f, 1, 0.5f};
  float xs = 0, ys = 0, xo = 0, yo = 0;
  bool map_valid = false;

  // Points in device units.
  float cx = 0, cy = 0, ax = 0, ay = 0, bx = 0, by = 0;

  // Path.
  int path_state = 0;      // 0 polyline being drawn, 1 text may continue, 2 new path next
  std::array<float, kChunkPoints> px{}, py{};
  int count = 0;
  int kind = -1;           // -1 none, 0 new path, 1 continuation, 2 with relative move, 10/11
  int segments = 0;
  float lx = 0, ly = 0;    // last point of the previous chunk
  bool arc_open = false, pixel_run_open = false;

  // Bounding box of the file in device units.
  float bxmin = 0, bymin = 0, bxmax = 0, bymax = 0;

  // Attributes: requested and last written.
  int colour_req = 1, colour_last = -1;
  int ltype_req = 1, ltype_last = 999;
  float dash_req = 1, dash_last = -1;
  float width_req = 1.5f, width_last = -1;
  float width_base = 1.5f;
  int cap = 0, join = 0;
  float miter = 2.613f;
  float marker_half = 14.7f;
  float just = 0, char_w_ratio = 0, char_h_ratio = 0;
  int language = 0, font = 0;

  // Luminance as 30 r + 59 g + 11 b, from 0 to 25500; write_colour divides by 25500.
  std::array<int, 256> grey{};
  std::array<Rgb, 256> rgb{};
};
EpsState& st() {
  static EpsState s;
  return s;
}

// Buffered points are held to the one decimal that is written, so the relative moves between them
// add up without drift: 12.34 becomes 12.3.
float round_tenth(float v) { return std::trunc(10 * v + 0.5f) * 0.1f; }

// One character without a trailing blank; values outside 0-9 are held at the ends.
void digit(int d) { EPSCHR(static_cast<char>('0' + std::clamp(d, 0, 9))); }

// An integer without its trailing blank (the comment lines).
void int_no_blank(std::int64_t v) {
  EPSINT(v);
  EpsState& s = st();
  // If the blank filled the buffer, it has been flushed already and stays in the file.
  if (!s.buf.empty() && s.buf.back() == ' ') {
    s.buf.pop_back();
    s.column -= 1;
  }
}

void extend_box(float x, float y, float pad) {
  EpsState& s = st();
  s.bxmin = std::min(s.bxmin, x - pad);
  s.bymin = std::min(s.bymin, y - pad);
  s.bxmax = std::max(s.bxmax, x + pad);
  s.bymax = std::max(s.bymax, y + pad);
}

// Half the ink a drawn point may carry beyond its position: half the line width, stretched
// by a miter join at its limit.
float line_pad() {
  const EpsState& s = st();
  // The wider of the two widths counts, because the requested one may not be written yet. Width
  // 1.5 with miter 2.613 gives 0.75 * 2.613 + 1, about 2.96 units.
  return 0.5f * std::max(s.width_last, s.width_req) * std::max(s.miter, 1.0f) + 1;
}

// Builds the scale and offset that put the centre of the library rectangle on the centre of the
// device rectangle. With both at their unit defaults the scale is e and the offset 0. Setting
// either rectangle clears map_valid, and the next use builds them again.
void EPSTRF() {
  EpsState& s = st();
  if (s.map_valid) return;
  s.xs = (s.dev_rect[0] / s.lib_rect[0]) * s.e;
  s.ys = (s.dev_rect[2] / s.lib_rect[2]) * s.e;
  s.xo = s.dev_rect[1] * s.e - s.lib_rect[1] * s.xs;
  s.yo = s.dev_rect[3] * s.e - s.lib_rect[3] * s.ys;
  s.map_valid = true;
}

// Needs s.e already set, and clears the status, so EPSOPN reports a missing file after this call.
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
  // The box starts inside out, lower bounds above upper ones, which EPSPAG reads as nothing drawn.
  s.bxmin = s.bymin = 10 * s.e;
  s.bxmax = s.bymax = 0;
  s.width_base = 1.5f;
  s.pixel_run_open = s.arc_open = false;
}

void prolog_line(std::string_view text) {
  EPSPUT(text);
  EPSPUT("^");
}

// Writes the prolog table line by line, putting in the lines that depend on the run: texts, page
// origin, page end, colour operator and pixel ratio. Its case numbers are positions in the table,
// so a line added to or taken from the table shifts them.
void EPSPRO() {
  EpsState& s = st();
  auto answer = [](int selector) {
    std::string t = gfx::CRETXT(selector);
    if (t.size() > 40) t.resize(40);
    return t.empty() ? std::string("?") : t;
  };
  for (int line = 1; line <= kPrologLines; ++line) {
    // The colour lines replace this block as a whole: they are written at its first line and the
    // rest of it is skipped.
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
        // In landscape the origin moves to the top of the usable area and the axes turn by -90
        // degrees, so device x runs down the sheet. The bounding box in EPSPAG relies on this.
        EPSINT(s.landscape ? s.y0 + s.ph : s.y0);
        prolog_line(s.landscape ? "translate -90 rotate" : "translate");
        break;
      case 12:
        // A page that is not encapsulated ends with showpage.
        prolog_line(s.encapsulated ? kPrologMono[11]
                                   : "0.24 dup scale}def/PgEnd{qdag restore showpage}def");
        break;
      case 61:
        prolog_line(s.colour ? "/RGB{setrgbcolor}def" : kPrologMono[60]);
        break;
      case 93:
        EPSPUT("/PxR 300 ");
        // Pixels per inch from units per pixel: 2 units give 150, so PxR comes out as 300 / 150 =
        // 2.
        EPSINT(static_cast<std::int64_t>(300 / s.s + 0.5f));
        prolog_line("div def");
        break;
      default:
        prolog_line(kPrologMono[line - 1]);
        break;
    }
  }
}

void write_colour() {
  EpsState& s = st();
  const int c = s.colour_req;
  if (s.colour) {
    EPSREA(s.rgb[c].r / 255.0f, 2);
    EPSREA(s.rgb[c].g / 255.0f, 2);
    EPSREA(s.rgb[c].b / 255.0f, 2);
    EPSPUT("RGB^");
  } else {
    // Pure red has grey 7650 and is written as 0.3; white gives 1.
    EPSREA(s.grey[c] / 25500.0f, 3);
    EPSPUT("Gv^");
  }
}

// Ends the page and begins the next one. A negative V, passed by the open, has no page to end and
// restarts the count; 255 writes the trailer in place of a new page.
void EPSPAG(int v) {
  EpsState& s = st();
  EPSEND();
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
    // Device x runs down the sheet here, so the largest x gives the lower edge and y gives the
    // left and right edges.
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
    // Cap, join and miter are written out here because a page begins with a fresh graphics state
    // and EPSATT does not send them as attributes of their own.
    digit(s.cap);
    EPSPUT(" SlC ");
    digit(s.join);
    EPSPUT(" SlJ ");
    EPSREA(s.miter, 3);
    EPSPUT("SmL^");
    // What the last page set is gone after its restore, so these marks make the next request write
    // its value again.
    s.width_last = s.dash_last = -1;
    s.colour_last = -1;
    s.ltype_last = 999;
  }
  EPSFLU();
}

// Opens the output from the option words. The order matters: paper and margins give the scale e,
// EPSRES uses e and clears the status, EPSPRO writes the origin and resolution into the prolog,
// and the first page follows it.
void EPSOPN() {
  EpsState& s = st();
  gfx::DriverBlock& d = gfx::DRVCOM();
  auto option = [&](int k) { return d.CP(6 + k); };
  // Paper sizes and margins in millimetres; beyond 100 m they stand for 100 m, so that the
  // page extents in points stay integers.
  auto millimetres = [&](int k) { return std::min(option(k), 100000); };
  // The plot file is the one PLFNAM opened; without it nothing is written (and it is said).
  s.fd = plat::gf_is_open(option(1)) ? option(1) : -1;
  s.language = d.CP(3) & 255;
  d.CP(4) = 0;
  d.CP(5) = 0;
  d.CP(6) = 683;
  s.encapsulated = option(2) == 1;
  s.colour = option(3) == 1;
  int paper = option(4);
  if (paper > 3 || paper < 0) paper = 0;
  static constexpr int kPaper[4][2] = {{297, 210}, {210, 297}, {420, 297}, {297, 420}};
  int width = kPaper[paper][0], height = kPaper[paper][1];
  // An own size replaces just the dimensions; the orientation still comes from the paper code.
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
  // For the default paper, 297 x 210 mm gives 841 x 595 points. Margins of 25 and 20 on both sides
  // leave ph = 791 and pb = 555, so e = 555 / 72 * 300 cut to 2312.
  const int wp = static_cast<int>(static_cast<float>(width) / 25.4f * 72);
  const int hp = static_cast<int>(static_cast<float>(height) / 25.4f * 72);
  if (s.landscape) {
    s.ph = wp - 2 * s.y0;
    s.pb = hp - 2 * s.x0;
  } else {
    s.ph = wp - 2 * s.x0;
    s.pb = hp - 2 * s.y0;
  }
  // The lower limit of 1 keeps the divisions below defined when the margins take up the whole
  // sheet.
  const int m = std::max(1, std::min(s.ph, s.pb));
  s.e = std::trunc(static_cast<float>(m) / 72 * 300);
  s.geometry = {static_cast<float>(s.ph) / m, static_cast<float>(s.pb) / m, 10000.0f,
                s.e / 300 * 0.0254f, s.s / (s.e + 0.1f), 5.0f};
  s.write_failed = false;
  EPSRES();
  if (s.fd < 0) s.status = kFileAccessError;
  EPSPRO();
  EPSPAG(-1);
}

void EPSINQ() {
  gfx::DriverBlock& d = gfx::DRVCOM();
  const EpsState& s = st();
  // The caller says how many integers and reals it wants; the answers stop at the 24 and 6 that
  // exist.
  const int n = std::min(d.CP(1), 24);
  for (int i = 1; i <= n; ++i) d.iw(i) = kCharacteristics[i - 1];
  if (n >= 17) d.iw(17) = s.colour ? 0 : 1;
  const int k = std::min(d.CP(3), 6);
  for (int i = 1; i <= k; ++i) d.set_rw(i, s.geometry[i - 1]);
}

void EPSESC() {
  EpsState& s = st();
  gfx::DriverBlock& d = gfx::DRVCOM();
  s.status = 0;
  // Lines already drawn are stroked first, so they keep the cap, join and miter they were drawn
  // with.
  EPSEND();
  if (d.CP(1) == 2335 && d.CP(2) >= 1) {
    s.cap = std::clamp(d.iw(1), 0, 2);
    EPSINT(s.cap);
    EPSPUT("SlC^");
  } else if (d.CP(1) == 2336) {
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

void EPSCTL() {
  EpsState& s = st();
  const int code = gfx::DRVCOM().ctl % 64;
  if (code <= 0) {
    EPSOPN();
  } else if (code == 1) {
    EPSINQ();
  } else if (code == 3) {
    // Reading the status also clears it, so an error is reported once.
    gfx::DRVCOM().CP(1) = s.status;
    s.status = 0;
  } else if (code == 7) {
    EPSEND();
    // The path was ended, so the next draw must begin a new one at the current point.
    s.path_state = 2;
    EPSFLU();
  } else if (code == 9) {
    EPSESC();
  }
}

bool stroke_now() {
  const EpsState& s = st();
  // Dotted lines are stroked chunk by chunk; other paths go on until they reach the segment limit.
  return s.ltype_last == 2 || s.segments >= kPathSegments;
}

void restart_buffer(float x, float y) {
  EpsState& s = st();
  s.px[0] = round_tenth(x);
  s.py[0] = round_tenth(y);
  s.count = 1;
}

// Adds a line from C to (x, y) to the chunk, deciding first how the chunk joins what came before.
// The caller moves C afterwards, because a new chunk starts from the old C.
void EPSDRT(float x, float y) {
  EpsState& s = st();
  if (s.path_state == 0) {
    // An open arc ends at C, so the line goes on in the same path without a new start.
    if (s.arc_open) {
      restart_buffer(s.cx, s.cy);
      s.kind = 1;
      s.arc_open = false;
    } else if (s.count == kChunkPoints) {
      const bool stroke = stroke_now();
      // The last point becomes the first of the next chunk, so the polyline stays unbroken. It is
      // saved before EPSFLP, and kind is set after it, because a stroking flush resets kind to -1.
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
      // A move inside an unstroked path is written as a relative move from the end of the previous
      // chunk; after a stroke the path starts afresh.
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
  // There is room for this point: a full buffer was flushed and restarted above.
  s.px[s.count] = round_tenth(x);
  s.py[s.count] = round_tenth(y);
  s.count += 1;
  s.path_state = 0;
}

// The angle in degrees from 0 up to 359.995; a direction just short of a full turn counts as 0.
float angle_of(float x, float y) {
  float a = std::atan2(y, x) * 57.29577951f;
  if (a < 0) a += 360;
  if (a > 359.995f) a = 0;
  return a;
}

// Draws an arc from C to A about B. It joins the open path when no move came between, which
// new_path = 0 tells the procedure; otherwise the old path is ended first.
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
  // With both offsets under one unit there is no arc to write; C still moves to A.
  if (std::fabs(dx) >= 1 || std::fabs(dy) >= 1) {
    const float r = std::sqrt(dx * dx + dy * dy);
    float a1 = angle_of(dx, dy);
    float a2;
    // Ends less than 2 units apart in both directions make a full circle: C = (100, 0) and A =
    // (101, 1), for instance.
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
    // An arc counts as one segment per 5 degrees towards the path limit, so a quarter circle adds
    // 18.
    s.segments += static_cast<int>(std::fabs(a2 - a1) / 5);
    if (!full) {
      // The box must take in the points where the arc crosses an axis, besides its two ends. From
      // 45 to 200 degrees, k runs over 1 and 2: top and left. From 300 to 30 the end quadrant is
      // raised by 4, and k = 4 gives the right-hand point.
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

void EPSMRK(int type) {
  EpsState& s = st();
  EPSEND();
  // Marker numbers outside 0-8 become 0.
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

void EPSCOL() {
  EpsState& s = st();
  gfx::DriverBlock& d = gfx::DRVCOM();
  const int first = d.iw(2);
  if (first < 0 || first > 255) return;
  // Two words precede the triples: nw = 8 and first = 4 hold two colours, for indices 4 and 5.
  // Indices beyond 255 are left out.
  const int last = std::min(first + (d.nw - 2) / 3 - 1, 255);
  for (int i = first; i <= last; ++i) {
    const int base = 3 + 3 * (i - first);
    s.rgb[i] = Rgb{d.iw(base), d.iw(base + 1), d.iw(base + 2)};
    s.grey[i] = 30 * s.rgb[i].r + 59 * s.rgb[i].g + 11 * s.rgb[i].b;
  }
  // The colour in use has been redefined. Finished lines are stroked in the old one before the new
  // value is written under the same index.
  if (s.colour_last >= first && s.colour_last <= last) {
    s.colour_last = -1;
    EPSEND();
    EPSATT(1);
    EPSFLU();
  }
}

// A segment starts from the default colour, line type, dash and width; those that differ from the
// last written are sent, and the path bookkeeping starts over.
void segment_begin() {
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

void EPSDRW() {
  EpsState& s = st();
  gfx::DriverBlock& d = gfx::DRVCOM();
  const std::int32_t word = d.iw(1);
  if (word == -1) return;
  // The low four bits are the class, the next four the subcode, the rest the argument: 65352 is
  // class 8, subcode 4, argument 255, which ends the file through EPSPAG.
  const int cls = word & 15;
  const int sub = (word >> 4) & 15;
  const int arg = cls == 7 ? word / 256 : word >> 8;
  switch (cls) {
    case 4:
      if (sub == 4) {
        s.just = d.iwr(2);
      } else if (sub == 6) {
        // The size is given in library units; a half-size under 3 device units falls back to the
        // default.
        s.marker_half = s.e * d.iwr(2) * 0.5f;
        if (s.marker_half < 3.0f) s.marker_half = 14.7f;
      } else if (sub == 7) {
        s.char_w_ratio = d.iwr(2);
        s.char_h_ratio = d.iwr(3);
      } else if (sub == 8 || sub == 9) {
        s.dev_rect = {d.iwr(2), d.iwr(3), d.iwr(4), d.iwr(5)};
        s.map_valid = false;
      } else if (sub == 10 || sub == 11) {
        s.lib_rect = {d.iwr(2), d.iwr(3), d.iwr(4), d.iwr(5)};
        s.map_valid = false;
        EPSTRF();
      }
      break;
    case 5: {
      EPSTRF();
      const float x = s.xs * d.iwr(2) + s.xo;
      const float y = s.ys * d.iwr(3) + s.yo;
      if (sub == 3) {
        EPSDRT(x, y);
      } else if (sub <= 2) {
        // A move writes nothing; the next draw decides how its line starts.
        s.path_state = 2;
      } else if (sub == 5) {
        s.ax = x;
        s.ay = y;
      } else if (sub == 9) {
        s.bx = x;
        s.by = y;
      }
      if (sub <= 3) {
        // C changes after EPSDRT, which needs the old value as the start of the line.
        s.cx = x;
        s.cy = y;
        extend_box(x, y, sub == 3 ? line_pad() : 0);
        // With two points in the buffer a line has just begun, so its start gets the pad that the
        // move did not give it.
        if (sub == 3 && s.count == 2) extend_box(s.px[0], s.py[0], line_pad());
      }
      break;
    }
    case 8:
      switch (sub) {
        case 0: EPSMRK(arg); break;
        case 1:
          s.ltype_req = arg <= 9 && arg >= 0 ? arg : 1;
          if (s.ltype_req != s.ltype_last) {
            EPSEND();
            EPSATT(2);
          }
          break;
        case 2: {
          // Arguments 0-127 scale from 0 up to the base width, 128-255 from the base up to 12.
          // With base 1.5, 64 gives 0.75, 128 gives 1.5 and 255 gives 12. The floor 0.01 keeps a
          // width of 0 from being written.
          const float w = arg < 128 ? std::max(0.01f, arg * s.width_base / 128)
                                    : s.width_base + (arg - 128) * (12 - s.width_base) / 127;
          s.width_req = w;
          // Changes of 0.1 or less are not written, which saves breaking the path for them.
          if (std::fabs(w - s.width_last) > 0.1f) {
            EPSEND();
            EPSATT(3);
          }
          break;
        }
        case 4: EPSPAG(arg); break;
        case 8: case 9: EPSARC(arg); break;
        case 12: s.language = std::min(arg, 11); break;
        case 13: s.font = arg < 20 ? arg : 0; break;
        default: break;
      }
      break;
    case 10:
      if ((word >> 4) > 0) {
        segment_begin();
      } else {
        EPSEND();
        EPSFLU();
      }
      break;
    case 11:
      if (sub == 0) {
        const int c = d.iw(2);
        s.colour_req = c >= 0 && c <= 255 ? c : 1;
        if (s.colour_req != s.colour_last) {
          EPSEND();
          EPSATT(1);
        }
      } else if (sub == 1) {
        EPSCOL();
      }
      break;
    case 12:
      if (sub == 2) {
        // Here the argument is in tenths of the base width: 20 gives twice the base, 3 units.
        s.width_req = arg == 0 ? 0.01f : arg / 10.0f * s.width_base;
        if (s.width_req != s.width_last) {
          EPSEND();
          EPSATT(3);
        }
      } else if (sub == 3) {
        s.dash_req = arg == 0 ? 1.0f : arg / 10.0f;
        // For solid and dotted types the scale is just kept; EPSATT uses it when a dashed type is
        // next chosen.
        if (s.ltype_req > 2 && s.dash_req != s.dash_last) {
          EPSEND();
          EPSATT(2);
        }
      }
      break;
    default:
      break;
  }
}

void end_of_output() {
  EpsState& s = st();
  EPSFLU();
  if (s.fd >= 0) {
    // A failed close counts as a failed write. The descriptor is then dropped, so a second call
    // does not close it again.
    if (plat::gf_close(s.fd) != 0) s.write_failed = true;
    s.fd = -1;
  }
  // The release asks for the status last: an incomplete file is said there even when an
  // earlier status query or escape took the pending code away.
  if (s.write_failed) s.status = kWriteError;
}

}  // namespace

void EPSCHR(char c) {
  EpsState& s = st();
  s.buf.push_back(c);
  s.column += 1;
  if (static_cast<int>(s.buf.size()) >= kBufferCapacity) EPSFLU();
}

void EPSBRK(int limit) {
  EpsState& s = st();
  // With limit 0 a break is added unless the line is already empty, so repeated '^' marks leave no
  // blank lines.
  if (s.column > limit) {
    s.buf.push_back('\n');
    s.column = 0;
  }
}

void EPSPUT(std::string_view text) {
  for (char c : text) {
    // '^' stands for a line break, so it cannot be written as text through this function.
    if (c == '^') {
      EPSBRK(0);
    } else {
      EPSCHR(c);
    }
  }
}

void EPSINT(std::int64_t value) {
  // Coordinates of any size keep all their digits.
  EPSPUT(std::to_string(value));
  EPSCHR(' ');
}

// Writes a rounded number without trailing zeros, followed by a blank. For 2.5 with two decimals,
// half a unit is added to give 2.505; the digits are 5 and 0, last stays at 1, and "2.5 " comes
// out. A value that is not finite is written as 0.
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

void EPSHEX(int byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  EPSCHR(kHex[(byte >> 4) & 15]);
  EPSCHR(kHex[byte & 15]);
}

void EPSFLU() {
  EpsState& s = st();
  if (s.buf.empty()) return;
  // Without a file, or after a failed write, the text is dropped, so the buffer cannot grow while
  // the driver goes on running.
  if (s.fd >= 0 && !s.write_failed) {
    std::vector<std::int32_t> words(s.buf.begin(), s.buf.end());
    if (gfx::WRTCHR(s.fd, words) < 0) {
      s.write_failed = true;
      s.status = kWriteError;
    }
  }
  s.buf.clear();
}

// Finishes whatever is open: a polyline is stroked, an arc or pixel run gets its closing operator.
// With nothing open it does nothing, so callers need not check.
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

// Writes the gathered chunk. FLAG 1 strokes the path and makes the next draw start a new one; FLAG
// 0 leaves the path open for another chunk or an arc.
void EPSFLP(int flag) {
  EpsState& s = st();
  const int n = s.count;
  if (n < 1) return;
  if (n == 2 && (s.kind == 0 || s.kind == 2) && s.ltype_last == 1 && s.cap == 0) {
    // A butt-capped line shorter than its width would vanish: give it about one width.
    const float w = s.width_last;
    const float dx = s.px[1] - s.px[0], dy = s.py[1] - s.py[0];
    if (std::fabs(dx) < 0.09f && std::fabs(dy) < 0.09f) {
      // For w = 3 the start moves back by 1.5 and the end is set 3 beyond it, centring the dash on
      // the point.
      s.px[0] = s.px[0] - std::trunc(5 * w) / 10;
      s.px[1] = s.px[0] + std::trunc(10 * w) / 10;
      s.py[1] = s.py[0];
    } else {
      const float len = std::sqrt(dx * dx + dy * dy);
      if (len < w) {
        // The factor is negative while len < w, so both ends move outwards. For dx = 1, dy = 0 and
        // w = 3, tx = -1 and the line grows from 1 to 3.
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
  // The moves go out last to first, because the operand stack gives back the latest value first.
  // Points (0,0), (10,0), (10,5) give "0 5 10 0 2": two moves, the first one nearest the top.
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
  // Kept for a chunk of kind 2, whose start is written relative to this point.
  s.lx = s.px[n - 1];
  s.ly = s.py[n - 1];
  s.count = 0;
  if (flag == 1) {
    s.segments = 0;
    s.kind = -1;
    s.path_state = 2;
  }
}

// Writes one requested attribute (1 colour, 2 line type, 3 width) and records it as last written.
// An open path must be ended before the call, or its lines would be stroked with the new value.
void EPSATT(int kind) {
  EpsState& s = st();
  if (kind == 1) {
    s.colour_last = s.colour_req;
    write_colour();
  } else if (kind == 2) {
    const int t = s.ltype_req;
    // Dotted lines need round caps: type 2 switches them on, and leaving it restores the user's
    // cap. With round caps already chosen, nothing is sent.
    if (s.cap != 1) {
      if (s.ltype_last == 2) {
        digit(s.cap);
        EPSPUT(" SlC^");
      } else if (t == 2) {
        EPSPUT("1 SlC^");
      }
    }
    // The mark 999 for not yet written is above 2, so the first solid line of a page also resets
    // the dash.
    if (t <= 2 && s.ltype_last > 2) {
      EPSPUT("Lt1^");
    } else if (t > 2) {
      // Type 6 is type 4 at half length: with dash scale 1 it passes 15 in place of 30.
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

void DRVEPS(int function_code) {
  if (function_code == gfx::kDrvDraw) EPSDRW();
  if (function_code == gfx::kDrvControl) EPSCTL();
  // The end of output is the release of the device: the plot file is complete and closed.
  if (function_code == gfx::kDrvEnd) end_of_output();
}

void drveps_reset_for_tests() { st() = EpsState{}; }

// Hands over the text not yet flushed and empties the buffer; text that has already gone through
// EPSFLU is not in it.
std::string drveps_take_buffer_for_tests() {
  std::string out;
  out.swap(st().buf);
  st().column = 0;
  return out;
}

}  // namespace dev
