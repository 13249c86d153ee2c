// The HP-GL/2 driver.
//
// Stream layout: with the PCL wrapper a printer reset and page set-up, then HP-GL/2 mode; "IN",
// the pen count, transparency and the label terminator (character 7), the default colours; per
// page the drawing commands, then the page end ("PG;" or the wrapper's form feed / reset).
//
// Rules that always hold:
//  1. An attribute is written only when it differs from the value last sent; a page starts
//     from values no request can have (-1), so the first use on a page is always sent.
//  2. Polyline points go out relative, base-32 encoded after "PE7"; any other command first
//     closes the encoded run with ";" (close_pe).
//  3. A move outside a polygon writes nothing: the point is owed and sent before the next draw,
//     so of two moves only the second reaches the stream.
//  4. Nothing reaches a descriptor that option 1 did not give as an open plot file.
#include "devices/hpgl/drvhg2.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "devices/hpgl/hpglout.h"
#include "devices/viewmap.h"
#include "graphics/drvcom.h"
#include "graphics/drvops.h"
#include "platform/gfxfile.h"

namespace dev {
namespace {

constexpr char kEsc = 27;
constexpr char kLabelEnd = 7;

constexpr std::array<int, 12> kSymbolSet = {3, 21, 4, 19, 39, 38, 37, 9, 83, 21, 4, 19};
constexpr std::array<int, 8> kTypeface = {48, 52, 5, 5, 52, 101, 5, 3};
constexpr std::array<int, 8> kWeight = {0, 0, 0, 0, 3, 0, 3, 0};
constexpr std::array<int, 8> kPosture = {0, 0, 0, 1, 0, 0, 0, 0};
constexpr std::array<char, 10> kPattern = {'0', '0', '0', '1', '2', '5', '3', '4', '6', '8'};
constexpr std::array<int, 7> kShading = {2, 5, 15, 30, 40, 60, 90};
constexpr std::array<std::int32_t, 24> kDefaultColours = {255, 255, 255, 0,   0,   0,   255, 0,
                                                          0,   0,   255, 0,   0,   0,   255, 0,
                                                          255, 255, 255, 0,   255, 255, 255, 0};
constexpr float kBaseWidth = 0.2f, kMostWidth = 5.0f, kRoundWidth = 0.36f;
constexpr float kUnsent = -1.0f;
constexpr float kNeverSent = 1.0e30f;  // text values no label can have

enum class Pending { None = 0, AfterText = 1, Move = 2 };

struct Hg2State {
  HpglBuffer out;
  int status = 0;
  // Page.
  int width = 0, height = 0;
  float p = 1;
  bool portrait = false, pcl = false;
  int colour_mode = 0;
  gfx::DeviceGeometry geometry;
  // Mapping: (width, centre x, height, centre y).
  ViewMap map;
  // Pen position.
  float cx = 0, cy = 0;
  std::int32_t lastx = 0, lasty = 0;
  Pending pending = Pending::None;
  bool abs_owed = false, pen_down = false, pe_open = false;
  bool page_marked = false;   // something was drawn since the open or the last page end
  float ax = 0, ay = 0, bx = 0, by = 0;
  // Attributes requested and last sent.
  int pen = 1, pen_sent = -1, fill_colour = 1;
  int ltype = 1, ltype_sent = -1;
  float lt_scale = 1, lt_scale_sent = kUnsent;
  float width_mm = kBaseWidth, width_sent = kUnsent;
  float marker = 80;
  float wfac = 0.67f, hfac = 0.5f;
  int language = 2, style = 0;
  bool changed = true;
  // Text values last sent.
  float si_w = kUnsent, si_h = kUnsent, di_run = kUnsent, di_rise = kUnsent;
  float es_sent = kNeverSent, slant_sent = kNeverSent;
  int set_sent = -1, face_sent = -1, weight_sent = -1, posture_sent = -1;
  // Fill.
  int poly_mode = 0, fill_value = 0, fill_key_sent = -1, saved_pen = -1;
  int max_pen = 1, max_fill = 255, hatch_limit = 7;
  std::array<int, 256> grey{};
  bool pattern_continues = false;
};

Hg2State& st() {
  static Hg2State s;
  return s;
}

HpglBuffer& out() { return st().out; }

// Closes an open encoded run: every command but a polyline point begins with this.
void close_pe() {
  Hg2State& s = st();
  if (s.pe_open) {
    out().put(';');
    s.pe_open = false;
  }
}

// A command mnemonic (or any other text that is not a point).
void cmd(std::string_view text) {
  close_pe();
  out().put(text);
}

ViewMap& view_map() { return st().map; }

void map_if_needed() { st().map.build(st().p, st().p); }

void mapped(gfx::Point pt, float& x, float& y) {
  map_if_needed();
  st().map.apply(pt, x, y);
}

// One value of the encoded form: sign in the lowest bit, base 32, the last digit marked.
void pe_value(std::int64_t v) {
  std::uint64_t n = v >= 0 ? 2 * static_cast<std::uint64_t>(v) : 2 * static_cast<std::uint64_t>(-v) + 1;
  while (n >= 32) {
    out().put(static_cast<char>(63 + n % 32));
    n /= 32;
  }
  out().put(static_cast<char>(95 + n));
}

// HG2PLT: sends the point (X, Y), pen up or down.
void HG2PLT(std::int32_t x, std::int32_t y, bool up) {
  Hg2State& s = st();
  if (s.abs_owed) {
    close_pe();
    if (s.pen_down) {
      out().put("PU");
      s.pen_down = false;
    }
    out().put("PA");
    out().integer(x);
    out().put(',');
    out().integer(y);
    s.abs_owed = false;
  } else {
    const std::int64_t dx = static_cast<std::int64_t>(x) - s.lastx;
    const std::int64_t dy = static_cast<std::int64_t>(y) - s.lasty;
    if (dx == 0 && dy == 0) return;
    if (!s.pe_open) {
      out().put("PE7");
      s.pe_open = true;
    }
    if (up) out().put('<');
    pe_value(dx);
    pe_value(dy);
    if (up) out().put("__");
    s.pen_down = true;
    if (!up) s.page_marked = true;
  }
  s.lastx = x;
  s.lasty = y;
}

void send_current(bool up) {
  const Hg2State& s = st();
  HG2PLT(hpgl_trunc(s.cx), hpgl_trunc(s.cy), up);
}

// HG2ATT: pen, line type with its scale, pen width.
void HG2ATT() {
  Hg2State& s = st();
  s.changed = false;
  if (s.pen != s.pen_sent) {
    cmd("SP");
    out().integer(s.pen);
    s.pen_sent = s.pen;
  }
  const int digit = s.ltype % 10;
  const bool round = digit == 2 || digit == 3;
  if (s.ltype != s.ltype_sent || s.lt_scale != s.lt_scale_sent) {
    int tens = s.ltype / 10;
    bool adaptive = false;
    if (tens >= 10) {
      tens -= 10;
      adaptive = true;
    }
    const int before = s.ltype_sent < 0 ? -1 : s.ltype_sent % 10;
    if (round) {
      cmd("LA1,4");
    } else if (before == 2 || before == 3) {
      cmd("LA");
    }
    cmd("LT");
    if (digit >= 3) {
      const char pattern = kPattern[static_cast<std::size_t>(digit)];
      float length = tens == 0 ? s.lt_scale * 5 : static_cast<float>(tens);
      if (digit == 3) length /= 2;
      if (pattern > '5') length *= 2;
      if (adaptive) out().put('-');
      out().put(pattern);
      out().put(',');
      out().real(length);
      out().put(',');
      out().put(tens == 0 ? '1' : '0');
    }
    s.ltype_sent = s.ltype;
    s.lt_scale_sent = s.lt_scale;
  }
  const float width = round ? std::max(s.width_mm, kRoundWidth) : s.width_mm;
  if (width != s.width_sent) {
    cmd("PW");
    out().real(width);
    s.width_sent = width;
  }
  // The raised width belongs to this line type only: look again at the next use.
  if (round && width != s.width_mm) s.changed = true;
}

void attributes_if_changed() {
  if (st().changed) HG2ATT();
}

// ---- Control requests ----

void HG2COL(int first, gfx::Words rgb);

gfx::OpenAnswer HG2OPN(const gfx::OpenRequest& r) {
  Hg2State& s = st();
  const bool keep_continues = s.pattern_continues;
  s = Hg2State{};
  s.pattern_continues = keep_continues;
  auto option = [&](int k) { return r.option(k); };
  s.pcl = option(3) == 0;
  s.colour_mode = option(5) >= 0 && option(5) <= 3 ? option(5) : 0;
  s.portrait = option(8) > 0;
  if (option(6) > 0 && option(7) > 0) {
    // Millimetres, 15 mm less each way; held below a kilometre so that the units stay integers.
    s.width = std::min(option(6), 1000000) * 40 - 600;
    s.height = std::min(option(7), 1000000) * 40 - 600;
  } else {
    const bool mode2 = s.colour_mode == 2;
    switch (option(4)) {
      case 10: s.width = 46080; s.height = 33200; break;
      case 1: s.width = 32160; s.height = 22280; break;
      case 2: s.width = 23320; s.height = 15320; break;
      case 3: s.width = mode2 ? 15320 : 16000; s.height = mode2 ? 11440 : 11200; break;
      default: s.width = mode2 ? 10440 : 11200; s.height = 7800; break;
    }
  }
  s.width = std::max(s.width, 1);
  s.height = std::max(s.height, 1);
  s.language = r.language;
  s.out.reset(plat::gf_is_open(option(1)) ? option(1) : -1);
  if (s.out.descriptor() < 0) s.status = kHpglNoOutput;

  s.p = static_cast<float>(std::min(s.width, s.height));
  const float xa = static_cast<float>(s.portrait ? s.height : s.width) / s.p;
  const float ya = static_cast<float>(s.portrait ? s.width : s.height) / s.p;
  s.geometry = {.width = xa, .height = ya, .real3 = 10000.0f, .metres_per_unit = s.p / 40000,
                .unit_x = 1 / s.p, .real6 = kMostWidth};

  HpglBuffer& o = s.out;
  if (s.pcl) {
    o.put(kEsc);
    o.put('E');
    o.put(kEsc);
    o.put("&l26a");
    o.put(s.portrait ? "0o" : "1o");
    o.put(option(2) == 0 ? "1h" : "2h");
    o.put("0E");
    o.put(kEsc);
    o.put("*p0x0Y");
    o.put(kEsc);
    o.put("*c");
    // The picture frame in decipoints, a quarter inch added.
    o.integer(static_cast<std::int64_t>(s.p * xa * 0.709f + 0.5f) + 180);
    o.put('x');
    o.integer(static_cast<std::int64_t>(s.p * ya * 0.709f + 0.5f) + 180);
    o.put("y0T");
    o.put(kEsc);
    o.put("%0B");
  }
  o.put("IN");
  if (s.portrait && !s.pcl) o.put("RO90;IP;");
  if (s.colour_mode == 2) {
    o.put("NP8");
    s.max_pen = 7;
  } else if (s.colour_mode == 1 || s.colour_mode == 3) {
    o.put("NP256");
    s.max_pen = 255;
    s.hatch_limit = 49;
  }
  if (s.colour_mode != 2) o.put("TR0AC");
  o.put(";DT");
  o.put(kLabelEnd);
  if (s.colour_mode != 2) HG2COL(0, kDefaultColours);
  o.flush();
  return {.segment_class = 0, .capability = 0, .flags = s.colour_mode == 2 ? 1 : 1033};
}

void HG2INQ(gfx::DriverBlock& d) {
  const Hg2State& s = st();
  gfx::DeviceCharacteristics c{.word10 = 1, .word12 = 1, .word13 = 33, .word14 = 8, .word15 = 1,
                               .colours = s.max_pen, .word20 = 1, .word21 = 8};
  switch (s.colour_mode) {
    case 1: c.device_class = 3; c.monochrome = 0; c.palette = 1; break;
    case 2: c.device_class = 1; c.monochrome = 0; c.palette = 0; break;
    default: c.device_class = 3; c.monochrome = 1; c.palette = 1; break;
  }
  gfx::answer_inquiry(d, c, 24, s.geometry, 6);
}

int hg2_status() { return std::exchange(st().status, 0); }

void hg2_flush() { out().flush(); }

// HG2ESC: raw characters (escape 2324: DRVCP(2) words from DRVIW(1)).
void HG2ESC(gfx::DriverBlock& d) {
  Hg2State& s = st();
  attributes_if_changed();
  close_pe();
  if (d.CP(1) == 2324 && d.CP(2) > 0) {
    const int n = std::min(d.CP(2), static_cast<int>(d.w.size()));
    for (int i = 1; i <= n; ++i) out().put(static_cast<char>(d.iw(i) & 255));
    out().flush();
  }
  s.pending = Pending::Move;
  s.abs_owed = true;
}

// End of output: the file is closed; a failed write waits for the release's status query.
void hg2_end() {
  Hg2State& s = st();
  if (!out().close()) s.status = kHpglWriteFailed;
}

// ---- Drawing instructions ----

void hg2_marker_size(float size) {
  Hg2State& s = st();
  s.marker = s.p * size;
  if (!(s.marker >= 5)) s.marker = 80;
}

void hg2_letter_fractions(float width, float height) {
  st().wfac = width;
  st().hfac = height;
}

void hg2_move(gfx::Point pt) {
  Hg2State& s = st();
  mapped(pt, s.cx, s.cy);
  if (s.poly_mode == 0) {
    s.pending = Pending::Move;
    return;
  }
  s.abs_owed = true;
  send_current(true);
  out().put("PM");
  s.pending = Pending::None;
}

void hg2_draw(gfx::Point pt) {
  Hg2State& s = st();
  attributes_if_changed();
  const bool dots = s.ltype == 2;
  if (s.pending != Pending::None && !dots) send_current(true);
  mapped(pt, s.cx, s.cy);
  send_current(dots);
  s.pending = Pending::None;
}

void hg2_second_point(gfx::Point pt) { mapped(pt, st().ax, st().ay); }
void hg2_third_point(gfx::Point pt) { mapped(pt, st().bx, st().by); }

// HG2TXT: font, size, direction, spacing and slant when changed, then the label.
void HG2TXT(int, std::string_view chars) {
  Hg2State& s = st();
  attributes_if_changed();
  close_pe();
  if (s.pending == Pending::Move) {
    s.abs_owed = true;
    send_current(true);
  }
  // Languages outside the table take the symbol set of language 2.
  const int set = s.language >= 0 && s.language < 12 ? kSymbolSet[static_cast<std::size_t>(s.language)]
                                                     : kSymbolSet[2];
  const auto style = static_cast<std::size_t>(s.style);
  if (set != s.set_sent || kTypeface[style] != s.face_sent || kWeight[style] != s.weight_sent ||
      kPosture[style] != s.posture_sent) {
    cmd("SD1,");
    out().integer(set);
    out().put(",2,");
    out().integer(s.style == 7 ? 0 : 1);
    out().put(",5,");
    out().integer(kPosture[style]);
    out().put(",6,");
    out().integer(kWeight[style]);
    out().put(",7,");
    out().integer(kTypeface[style]);
    out().put("SS");
    s.set_sent = set;
    s.face_sent = kTypeface[style];
    s.weight_sent = kWeight[style];
    s.posture_sent = kPosture[style];
  }
  const float a1 = s.ax - s.cx, a2 = s.ay - s.cy, b1 = s.bx - s.cx, b2 = s.by - s.cy;
  const float len = std::sqrt(a1 * a1 + a2 * a2);
  const int n = static_cast<int>(chars.size());
  if (len >= 1) {
    const float cross = a1 * b2 - a2 * b1;
    const float w = len / static_cast<float>(std::max(n, 1)) * s.wfac / 400;
    const float h = std::fabs(cross) / len * s.hfac / 400;
    if (std::fabs(w - s.si_w) > 0.0005f || std::fabs(h - s.si_h) > 0.0005f) {
      cmd("SI");
      out().real(w);
      out().put(',');
      out().real(h);
      s.si_w = w;
      s.si_h = h;
    }
    const float big = std::max(std::fabs(a1), std::fabs(a2));
    const float k = big > 127 ? 127 / big : 1;
    const float run = a1 * k, rise = a2 * k;
    if (std::fabs(run - s.di_run) > 1.0f || std::fabs(rise - s.di_rise) > 1.0f) {
      cmd("DI");
      out().real(run);
      out().put(',');
      out().real(rise);
      s.di_run = run;
      s.di_rise = rise;
    }
    const float slant = cross != 0 ? (a1 * b1 + a2 * b2) / cross : 0;
    if (slant != s.slant_sent) {
      cmd("SL");
      if (std::fabs(slant) >= 0.01f) out().real(slant);
      s.slant_sent = slant;
    }
  }
  const float e = s.wfac != 0 ? (0.7f - s.wfac) / s.wfac : 0;
  if (std::fabs(e - s.es_sent) > 0.0005f) {
    cmd("ES");
    out().real(e);
    s.es_sent = e;
  }
  if (!out().room_for(n + 6)) out().flush();
  cmd("LB");
  s.page_marked = true;
  for (char c : chars) out().put(static_cast<char>(c & 127));
  out().put(kLabelEnd);
  s.cx = s.ax;
  s.cy = s.ay;
  s.pending = Pending::AfterText;
  s.abs_owed = true;
}

// HG2MRK: the marker's strokes around the current point, in solid line.
void HG2MRK(int marker) {
  Hg2State& s = st();
  const int kept = s.ltype;
  s.ltype = 1;
  s.changed = true;
  HG2ATT();
  for (const MarkerStroke& k : marker_strokes(marker > 8 ? 0 : marker, hpgl_trunc(s.cx),
                                              hpgl_trunc(s.cy), s.marker))
    HG2PLT(k.x, k.y, !k.draw);
  s.ltype = kept;
  s.changed = true;
  s.pending = Pending::Move;
}

void hg2_line_type(int type) {
  Hg2State& s = st();
  const int digit = ((type % 10) + 10) % 10;
  if (type < 0) type = 1;
  if (digit <= 2) {
    s.ltype = digit;
    if (digit == 2) s.ltype_sent = -1;
  } else {
    s.ltype = type;
  }
  s.changed = true;
}

// HG2PAG: end of page; 255 ends the last one. A page that nothing was drawn on is not ended:
// the picture layer clears before every diagram, which must not feed an empty sheet.
void HG2PAG(int mode) {
  Hg2State& s = st();
  if (mode < 255 && !s.page_marked) return;
  s.page_marked = false;
  if (!s.pcl) {
    HG2PLT(0, 0, true);
    s.pe_open = false;
    out().put(';');
    if (mode == 255) out().put("SP");
    out().put("PG;");
  } else {
    close_pe();
    out().put(kEsc);
    out().put("%0A");
    if (mode < 255) {
      out().put('\f');
      out().put(kEsc);
      out().put("%0B");
    } else {
      out().put(kEsc);
      out().put('E');
    }
  }
  s.pen_sent = s.ltype_sent = s.fill_key_sent = -1;
  s.width_sent = s.lt_scale_sent = kUnsent;
  s.changed = true;
  out().put("\r\n");
  out().flush();
}

// HG2ARC: an arc from the current point to point A around point B.
void HG2ARC(int sense) {
  Hg2State& s = st();
  attributes_if_changed();
  close_pe();
  if (s.pending != Pending::None) {
    s.abs_owed = true;
    send_current(true);
    s.pending = Pending::None;
  }
  if (!s.pen_down) {
    cmd("PD");
    s.pen_down = true;
  }
  const auto arc = arc_sweep(s.cx, s.cy, s.ax, s.ay, s.bx, s.by, sense);
  if (!arc) return;
  cmd("AA");
  s.page_marked = true;
  put_arc(out(), s.bx, s.by, *arc);
  out().put(';');
  s.cx = s.ax;
  s.cy = s.ay;
  s.lastx = hpgl_trunc(s.ax);
  s.lasty = hpgl_trunc(s.ay);
}

// Fill areas: a code opens a polygon (at the next move), any code closes an open one.
void hg2_fill_area(int code) {
  Hg2State& s = st();
  if (s.poly_mode != 0) {
    cmd("PM2");
    out().put("FP");
    if (s.saved_pen >= 0) {
      s.pen = s.saved_pen;
      s.saved_pen = -1;
      if (s.pen != s.pen_sent) s.changed = true;
    }
    s.poly_mode = 0;
    s.pending = Pending::Move;
    s.abs_owed = true;
    return;
  }
  if (code == 0 || s.colour_mode == 2) return;
  int type = 0, value = 0;
  if (code == 1) {
    type = 1;
    if (s.colour_mode == 0 && s.pen > 0) {
      type = 10;
      value = s.grey[static_cast<std::size_t>(s.fill_colour)];
    }
  } else if (code >= 3 && code <= 10) {
    type = 11;
    value = code - 2;
  } else if (code >= 128 && code - 127 <= s.hatch_limit) {
    s.saved_pen = s.pen;
    s.pen = (code - 128) / 7 + 1;
    type = 10;
    value = kShading[static_cast<std::size_t>((code - 128) % 7)];
  }
  if (type == 0) return;
  s.poly_mode = type;
  s.fill_value = value;
  if (s.ltype != 1) s.ltype = 1;
  HG2ATT();
  close_pe();
  if (type * 100 + value != s.fill_key_sent) {
    out().put("FT");
    out().integer(type);
    if (type >= 10) {
      out().put(',');
      out().integer(value);
    }
    s.fill_key_sent = type * 100 + value;
  }
}

void hg2_language(int language) { st().language = language; }

void hg2_font(int style) { st().style = style >= 0 && style <= 7 ? style : 0; }

void hg2_picture_begin(int) {
  Hg2State& s = st();
  map_if_needed();
  s.lt_scale = 1;
  s.ltype = 1;
  s.width_mm = kBaseWidth;
  s.pen = 1;
  s.fill_colour = 1;
  s.changed = true;
  s.abs_owed = true;
}

void hg2_picture_end() {
  Hg2State& s = st();
  close_pe();
  if (s.pen_down) {
    out().put("PU;");
    s.pen_down = false;
  }
  out().flush();
}

void hg2_colour(int index) {
  Hg2State& s = st();
  s.pen = index >= 0 && index <= s.max_pen ? index : 1;
  s.fill_colour = index >= 0 && index <= s.max_fill ? index : 1;
  if (s.pen != s.pen_sent) s.changed = true;
}

// HG2COL: pen colours (colour modes 1 and 3) or the grey table (mode 0).
void HG2COL(int first, gfx::Words rgb) {
  Hg2State& s = st();
  const int count = static_cast<int>(rgb.size()) / 3;
  const int most = s.colour_mode == 0 ? 255 : s.max_pen;
  if (s.colour_mode == 2 || first > most) return;
  for (int i = std::max(first, 0); i <= std::min(first + count - 1, most); ++i) {
    const auto k = static_cast<std::size_t>(3 * (i - first));
    if (s.colour_mode == 0) {
      s.grey[static_cast<std::size_t>(i)] =
          100 - (30 * (rgb[k] & 255) + 59 * (rgb[k + 1] & 255) + 11 * (rgb[k + 2] & 255)) / 255;
    } else {
      cmd("PC");
      out().integer(i);
      for (std::size_t c = 0; c < 3; ++c) {
        out().put(',');
        out().integer(rgb[k + c]);
      }
    }
  }
}

// HG2PAT: a raster fill pattern, possibly continued over several instructions.
void HG2PAT(gfx::Words p) {
  Hg2State& s = st();
  if (s.colour_mode == 2 || p.size() < 3) return;
  const auto index = static_cast<std::int8_t>(p[0] & 255);
  if (index > 10) return;
  if (!s.pattern_continues) {
    cmd("RF");
    out().integer(index - 2);
    out().put(',');
    out().integer(std::min(p[1], 64));
    out().put(',');
    out().integer(std::min(p[2], 64));
  }
  for (std::size_t i = 3; i < p.size(); ++i) {
    out().put(',');
    out().integer(p[i] > s.max_pen ? 1 : p[i]);
  }
  s.pattern_continues = p[0] / 256 != 0;
  if (!s.pattern_continues) out().put(';');
}

void hg2_width_tenths(int tenths) {
  Hg2State& s = st();
  s.width_mm = tenths > 0 ? std::min(static_cast<float>(tenths) / 10 * kBaseWidth, kMostWidth)
                          : kBaseWidth;
  s.changed = true;
}

void hg2_dash_scale(int tenths) {
  Hg2State& s = st();
  s.lt_scale = tenths != 0 ? static_cast<float>(tenths) / 10 : 1.0f;
  s.changed = true;
}

constexpr gfx::DriverOps kHg2{
    .end = hg2_end,
    .open = HG2OPN,
    .inquire = HG2INQ,
    .status = hg2_status,
    .flush = hg2_flush,
    .escape = HG2ESC,
    .marker_size = hg2_marker_size,
    .letter_fractions = hg2_letter_fractions,
    .viewport = viewport_operation<view_map>,
    .window = window_operation<view_map, map_if_needed>,
    .move = hg2_move,
    .draw = hg2_draw,
    .second_point = hg2_second_point,
    .third_point = hg2_third_point,
    .text = HG2TXT,
    .marker = HG2MRK,
    .line_type = hg2_line_type,
    .clear = HG2PAG,
    .arc = HG2ARC,
    .fill_area = hg2_fill_area,
    .language = hg2_language,
    .font = hg2_font,
    .segment_begin = hg2_picture_begin,
    .segment_end = hg2_picture_end,
    .colour = hg2_colour,
    .colour_table = HG2COL,
    .pattern = HG2PAT,
    .width_tenths = hg2_width_tenths,
    .dash_scale = hg2_dash_scale,
};

}  // namespace

void DRVHG2(int function_code) { gfx::run_driver(kHg2, function_code); }

void drvhg2_reset_for_tests() { st() = Hg2State{}; }

std::string drvhg2_pending_for_tests() { return std::string(st().out.pending()); }

}  // namespace dev
