// The HP-GL pen-plotter driver: open, limits and mapping, points, line types, markers, arcs,
// labels with national characters, pages and the end of the plot.
//
// Rules that always hold:
//  1. Points go out as "PA" x,y (coordinate mode Absolute), "PR" dx,dy (Relative) or as the
//     next ",dx,dy" of an open "PR" list (List). Any command ends the list (hpl_cmd).
//  2. The line type, character set, size, direction, spacing and slant are written only when
//     they differ from the last sent; -1 (or a value no label has) means not yet sent.
//  3. A pending page or pen change is carried out before the next position, text or marker.
//  4. Nothing reaches a descriptor that option 1 did not give as an open file or line.
#include "devices/hpgl/drvhpl.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "devices/hpgl/hplstate.h"
#include "graphics/drvcom.h"
#include "graphics/drvops.h"
#include "platform/gfxfile.h"

namespace dev {
namespace {

constexpr char kLabelEnd = 7;

// Character set by language 1-11: the plotters without the extended set, and all others.
constexpr std::array<int, 11> kSetsPlain = {0, 3, 3, 2, 2, 0, 2, 4, 4, 3, 2};
constexpr std::array<int, 11> kSetsExtended = {0, 32, 30, 33, 34, 35, 36, 37, 38, 39, 31};
constexpr std::array<char, 6> kPattern = {'1', '2', '5', '3', '4', '6'};  // digits 3-8
constexpr std::array<char, 15> kSymbols = {'O', 'C', 'H', 'D', 'E', 'A', 'F', 'B',
                                           'L', 'G', 'I', 'J', 'K', 'N', 'M'};
constexpr gfx::DeviceGeometry kFixedGeometry{.width = 1.424f, .height = 1.0f, .real3 = 10000.0f,
                                             .metres_per_unit = 0.19125f, .unit_x = 0.0001307f,
                                             .real6 = 0.6f};

// The national replacements of the eleven characters ' @ [ \ ] ^ ` { | } ~ by variant 1-8.
constexpr std::string_view kNationalChars = "'@[\\]^`{|}~";
constexpr std::array<std::array<std::string_view, 11>, 8> kNational = {{
    {"'", "@", "\\", "[", "A|", " ", "`", "^", "]", "a~", " "},
    {"'", "@", "A{", "O{", "A|", " ", "`", "a}", "o}", "a~", " "},
    {"~", "@", "A{", "O{", "U{", " ^", " `", "a}", "o}", "u}", " "},
    {"~", "a`", " |", "\\", " ", " ^", " `", "e'", "u`", "e`", " }"},
    {"~", "@", " |", "\\", "e'", " ^", "u`", "a`", "o`", "e`", "i`"},
    {" '", "@", "\\", "N|", "#", " ^", "`", " ", "n~", "c", " ~"},
    {" '", "@", "A|", "C", "O|", " ^", "`", "a~", "c", "o~", " "},
    {"~", "E", "A{", "O{", "A|", "U{", "e'", "a}", "o}", "a|", "u}"},
}};
// Variant by language 1-11 (0: none).
constexpr std::array<int, 11> kVariant = {0, 1, 2, 3, 4, 0, 5, 6, 7, 2, 8};

HplState& st() { return hpl(); }
HpglBuffer& out() { return hpl().out; }

// The language's index 0-10; languages outside 1-11 take the set of language 2.
std::size_t language_index() {
  const int l = st().language;
  return static_cast<std::size_t>(l >= 1 && l <= 11 ? l - 1 : 1);
}

ViewMap& view_map() { return st().map; }

void map_if_needed() {
  HplState& s = st();
  s.map.build(s.p, s.p, s.ox, s.oy);
}

void mapped(gfx::Point pt, float& x, float& y) {
  map_if_needed();
  st().map.apply(pt, x, y);
}

void send_current(bool down) { HPLPLT(hpgl_trunc(st().cx), hpgl_trunc(st().cy), down); }

// Before positions, texts and markers: the plotter on, a pending page or pen change done.
void prepare() {
  HplState& s = st();
  HPLONF(true);
  if (s.page_request || s.pen_change) HPLPAG(true);
  s.page_marked = true;
}

// HPLLTY: the line type (2 counts as 1) with its pattern length.
void HPLLTY() {
  HplState& s = st();
  const int t = s.ltype == 2 ? 1 : s.ltype;
  if (t == s.ltype_sent) return;
  int d = t % 10;
  if (d < 3 || d > 8) d = 1;
  int tens = t / 10;
  bool adaptive = false;
  if (s.model > 7549 && tens >= 10) {
    tens -= 10;
    adaptive = true;
  }
  hpl_cmd("LT");
  if (d != 1) {
    const char pattern = kPattern[static_cast<std::size_t>(d - 3)];
    float length = tens != 0 ? static_cast<float>(tens) : s.ll_factor * s.lt_scale;
    if (tens == 0 && d == 3) length /= 2;
    if (tens == 0 && s.line_length_mode && pattern > '3') length *= 2;
    if (adaptive) out().put('-');
    out().put(pattern);
    out().put(',');
    out().real(length);
  }
  s.ltype_sent = t;
  s.lt_scale_sent = s.lt_scale;
}

// ---- Control requests ----

gfx::OpenAnswer HPLOPN(const gfx::OpenRequest& r) {
  HplState& s = st();
  s = HplState{};
  auto option = [&](int k) { return r.option(k); };
  s.language = r.language;
  const int fd = plat::gf_is_open(option(1)) ? option(1) : -1;
  s.out.reset(fd);
  if (fd < 0) s.status = kHpglNoOutput;
  switch (r.number) {
    case 4: s.model = 7475; s.pens = 6; break;
    case 9: s.model = 7470; s.pens = 2; break;
    case 18: s.model = 7580; s.pens = 8; break;
    case 80: s.model = 7550; s.pens = 8; break;
    case 83: s.model = 7440; s.pens = 8; break;
    default: s.model = 0; s.pens = 0; break;
  }
  s.line_length_mode = option(6) == 0;
  // HPLRST.
  if (s.model <= 7470) {
    s.p = 7649;
    s.ll_factor = s.line_length_mode ? 1.623f : 2.0f;
    s.geometry = kFixedGeometry;
  }
  s.page_request = s.model < 7476;
  s.reply_ms = plotter_reply_seconds() * 1000;
  // A live plotter only behind a line: a plot file is driven offline, whatever option 3 says.
  s.framed = fd >= 0 && plat::gf_is_device(fd);
  s.offline = option(3) != 0 || !s.framed;
  if (s.framed) plat::gf_set_read_limit(fd, s.reply_ms);
  if (s.offline) {
    if (r.number == 83) s.extended = option(4) == 1;
    if (r.number == 4 || r.number == 80) s.paper = std::clamp(option(4), 3, 4);
    if (r.number == 18) {
      s.paper = option(4) < 0 ? 1 : option(4);
      s.page_feed = false;
      const int m = option(5);
      if (m == -7586) {
        s.model = 7586;
      } else if (m == 9001 || m == 7586) {
        s.model = m;
        s.page_feed = true;
      } else if (m == 7585 || m == 7580) {
        s.model = m;
      } else {
        s.model = 7580;
      }
      if (s.paper == 0 && s.model == 7580) s.paper = 1;
    }
  }
  HPLONF(true);
  hpl_handshake();
  hpl_cmd("DF");
  if (s.model > 7549) out().put("AP7CA5");
  out().put("DT");
  out().put(kLabelEnd);
  out().put("VS;");
  hpl_startup_checks();
  if (s.model == 7475 || s.model == 7550 || (s.model >= 7580 && !s.page_request)) {
    if (s.model == 7550) hpl_cmd("CV0;");
    HPLCLP();
  }
  hpl_end_burst();
  s.national_table = (s.model == 7440 && !s.extended) || s.model == 7470 || s.model == 0;
  return {.segment_class = 0, .capability = 1, .flags = 1};
}

void HPLINQ(gfx::DriverBlock& d) {
  HplState& s = st();
  if (s.model > 7549 && s.page_request) HPLPAG(false);
  const bool narrow = s.model == 7470 || (s.model == 7440 && !s.extended);
  const gfx::DeviceCharacteristics c{.word5 = 1, .word10 = 1, .word13 = 33, .word14 = 1,
                                     .word15 = 1, .device_class = narrow ? 0 : 1,
                                     .colours = s.pens};
  gfx::answer_inquiry(d, c, 24, s.model <= 7470 ? kFixedGeometry : s.geometry, 6);
}

int hpl_status() { return std::exchange(st().status, 0); }

// HPLEND: the pen put away and the paper released, then the file closed.
void HPLEND() {
  HplState& s = st();
  if (!s.exchange_pending) {
    HPLONF(true);
    hpl_cmd("SP");
    if (s.model < 7500) {
      HPLPLT(0, 0, false);
    } else if (!s.page_feed && s.model != 7550) {
      hpl_cmd("NR");
    } else {
      hpl_cmd(s.model == 9001 ? "AH" : "PG");
    }
    out().put(';');
    HPLONF(false);
  }
  if (!out().close()) s.status = kHpglWriteFailed;
}

// ---- Drawing instructions ----

void hpl_marker_size(float size) {
  HplState& s = st();
  prepare();
  if (s.model < 7476) {
    s.marker = s.p * size;
    if (!(s.marker >= 5)) s.marker = 80;
  } else {
    s.marker = size * s.metres * 100;  // centimetres
    if (!(s.marker >= 0.1f)) s.marker = 0.3f;
  }
}

void hpl_letter_fractions(float width, float height) {
  HplState& s = st();
  s.hfac = height;
  if (s.model > 7549) s.wfac = width;
}

void hpl_move(gfx::Point pt) {
  HplState& s = st();
  prepare();
  mapped(pt, s.cx, s.cy);
  s.pending = HplPending::Move;
}

void hpl_draw(gfx::Point pt) {
  HplState& s = st();
  prepare();
  const bool dots = s.ltype == 2;
  if (s.pending != HplPending::None && !dots) send_current(false);
  HPLLTY();
  mapped(pt, s.cx, s.cy);
  if (dots) send_current(false);
  send_current(true);
  s.pending = HplPending::None;
}

void hpl_second_point(gfx::Point pt) {
  prepare();
  mapped(pt, st().ax, st().ay);
}

void hpl_third_point(gfx::Point pt) {
  prepare();
  mapped(pt, st().bx, st().by);
}

// One character of a label, through the national table where the character set has one.
void label_char(char ch, int set) {
  HplState& s = st();
  const char c = static_cast<char>(ch & 127);
  const int variant = kVariant[language_index()];
  if (set >= 2 && set <= 4) {
    if (variant > 0) {
      if (const auto k = kNationalChars.find(c); k != std::string_view::npos) {
        out().put(kNational[static_cast<std::size_t>(variant - 1)][k]);
        return;
      }
    }
    if (c == '_') {
      out().put(" _");
      return;
    }
    if (c == '#' && (s.language == 8 || s.language == 9)) {
      out().put(' ');
      return;
    }
  }
  out().put(c);
}

// A command with two real parameters.
void cmd_pair(std::string_view text, float a, float b) {
  hpl_cmd(text);
  out().real(a);
  out().put(',');
  out().real(b);
}

// "SI" when the character size differs by more than 0.01 cm from the one last sent.
void size_if_changed(float w, float h) {
  HplState& s = st();
  if (std::fabs(w - s.si_w) > 0.01f || std::fabs(h - s.si_h) > 0.01f) {
    cmd_pair("SI", w, h);
    s.si_w = w;
    s.si_h = h;
  }
}

// HPLTXT: character set, size, direction, spacing and slant when changed, then the label.
void HPLTXT(int, std::string_view chars) {
  HplState& s = st();
  prepare();
  const int set = (s.national_table ? kSetsPlain : kSetsExtended)[language_index()];
  if (set != s.cset_sent) {
    hpl_cmd("CS");
    out().integer(set);
    s.cset_sent = set;
  }
  if (s.pending == HplPending::Move) send_current(false);
  if (s.pen_down) {
    hpl_cmd("PU");
    s.pen_down = false;
  }
  const float a1 = s.ax - s.cx, a2 = s.ay - s.cy, b1 = s.bx - s.cx, b2 = s.by - s.cy;
  const float len = std::sqrt(a1 * a1 + a2 * a2);
  const int n = static_cast<int>(chars.size());
  if (len >= 1) {
    if (s.alternate && s.model > 7549) {
      hpl_cmd("SS");
      s.alternate = false;
    }
    const float cross = a1 * b2 - a2 * b1;
    const float w = len / static_cast<float>(std::max(n, 1)) * s.wfac / 400;
    const float h = std::fabs(cross) / len * s.hfac / 400;
    size_if_changed(w, h);
    const float big = std::max(std::fabs(a1), std::fabs(a2));
    const float k = big > 127 ? 127 / big : 1;
    if (std::fabs(a1 * k - s.di_run) > 1.0f || std::fabs(a2 * k - s.di_rise) > 1.0f) {
      cmd_pair("DI", a1 * k, a2 * k);
      s.di_run = a1 * k;
      s.di_rise = a2 * k;
    }
    if (s.model > 7549 && s.wfac != 0 && s.hfac != 0) {
      const float e1 = 2 / (3 * s.wfac) - 1, e2 = 1 / (2 * s.hfac) - 1;
      if (e1 != s.es1 || e2 != s.es2) {
        cmd_pair("ES", e1, e2);
        s.es1 = e1;
        s.es2 = e2;
      }
    }
    const float slant = cross != 0 ? (a1 * b1 + a2 * b2) / cross : 0;
    if (slant != s.slant) {
      hpl_cmd("SL");
      if (std::fabs(slant) >= 0.01f) out().real(slant);
      s.slant = slant;
    }
  }
  if (!out().room_for(n + 6)) out().flush();
  hpl_cmd("LB");
  for (char c : chars) label_char(c, set);
  out().put(kLabelEnd);
  s.cx = s.ax;
  s.cy = s.ay;
  s.pending = HplPending::AfterText;
  s.coord = HplCoord::Absolute;
}

// HPLMRK: a symbol label on the larger plotters, strokes on the others.
void HPLMRK(int marker) {
  HplState& s = st();
  prepare();
  if (s.model > 7475) {
    if (s.pending == HplPending::Move) send_current(false);
    if (marker < 0 || marker > 14) marker = 0;
    if (!s.alternate) {
      hpl_cmd("SA");
      s.alternate = true;
    }
    const float w = s.marker, h = s.marker * 5 / 3.75f;
    size_if_changed(w, h);
    if (s.di_rise != 0) {
      hpl_cmd("DI20.0,.0");
      s.di_run = 20;
      s.di_rise = 0;
    }
    if (s.slant != 0) {
      hpl_cmd("SL");
      s.slant = 0;
    }
    hpl_cmd("LB");
    out().put(kSymbols[static_cast<std::size_t>(marker)]);
    out().put(kLabelEnd);
    s.coord = HplCoord::Absolute;
  } else {
    const int kept = s.ltype;
    s.ltype = 1;
    HPLLTY();
    for (const MarkerStroke& k :
         marker_strokes(marker, hpgl_trunc(s.cx), hpgl_trunc(s.cy), s.marker))
      HPLPLT(k.x, k.y, k.draw);
    s.ltype = kept;
  }
  s.pending = HplPending::Move;
}

void hpl_line_type(int type) { st().ltype = type; }

// A clear asks for a new page only when something was drawn on the current one: the picture
// layer clears before every diagram, which must not feed an empty sheet first.
void hpl_clear(int mode) {
  HplState& s = st();
  if (mode < 255 && s.page_marked) {
    s.page_request = true;
    s.page_marked = false;
  }
}

// HPLARC: an arc from the current point to point A around point B, where the model can.
void HPLARC(int sense) {
  HplState& s = st();
  if (s.model < 7471 && !(s.model == 7440 && s.extended)) {
    s.cx = s.ax;
    s.cy = s.ay;
    s.pending = HplPending::Move;
    return;
  }
  HPLONF(true);
  if (s.pending != HplPending::None) send_current(false);
  s.pending = HplPending::None;
  HPLLTY();
  if (!s.pen_down) {
    hpl_cmd("PD");
    s.pen_down = true;
  }
  if (s.model < 7476 && (std::fabs(s.bx) > 32767 || std::fabs(s.by) > 32767)) {
    HPLPLT(hpgl_trunc(s.ax), hpgl_trunc(s.ay), true);
  } else if (const auto arc = arc_sweep(s.cx, s.cy, s.ax, s.ay, s.bx, s.by, sense)) {
    hpl_cmd("AA");
    put_arc(out(), s.bx, s.by, *arc);
  } else {
    return;
  }
  s.cx = s.ax;
  s.cy = s.ay;
  s.lastx = hpgl_trunc(s.ax);
  s.lasty = hpgl_trunc(s.ay);
  s.coord = HplCoord::Absolute;
}

void hpl_language(int language) { st().language = language; }

void hpl_picture_begin(int value) {
  HplState& s = st();
  s.picture = value;
  map_if_needed();
  s.coord = HplCoord::Absolute;
  s.lt_scale = 1;
  s.ltype = 1;
  s.pen = 1;
  s.pen_change = true;
}

void hpl_picture_end() {
  HplState& s = st();
  s.picture = 0;
  HPLONF(true);
  hpl_cmd("PU;");
  s.pen_down = false;
  hpl_end_burst();
}

void hpl_colour(int index) {
  HplState& s = st();
  const bool by_hand = s.model == 7470 && !s.offline;
  s.pen = (index > s.pens && !by_hand) || index < 0 ? 1 : index;
  s.pen_change = true;
}

void hpl_dash_scale(int tenths) {
  HplState& s = st();
  s.lt_scale = tenths != 0 ? static_cast<float>(tenths) / 10 : 1.0f;
  if (s.lt_scale != s.lt_scale_sent && s.ltype_sent > 2) s.ltype_sent = -1;
}

void hpl_flush() { hpl_end_burst(); }

constexpr gfx::DriverOps kHpl{
    .end = HPLEND,
    .open = HPLOPN,
    .inquire = HPLINQ,
    .status = hpl_status,
    .flush = hpl_flush,
    .escape = hpl_escape,
    .await_input = hpl_await_input,
    .read_input = hpl_read_input,
    .marker_size = hpl_marker_size,
    .letter_fractions = hpl_letter_fractions,
    .viewport = viewport_operation<view_map>,
    .window = window_operation<view_map, map_if_needed>,
    .move = hpl_move,
    .draw = hpl_draw,
    .second_point = hpl_second_point,
    .third_point = hpl_third_point,
    .text = HPLTXT,
    .marker = HPLMRK,
    .line_type = hpl_line_type,
    .clear = hpl_clear,
    .arc = HPLARC,
    .language = hpl_language,
    .segment_begin = hpl_picture_begin,
    .segment_end = hpl_picture_end,
    .colour = hpl_colour,
    .dash_scale = hpl_dash_scale,
};

}  // namespace

HplState& hpl() {
  static HplState s;
  return s;
}

void hpl_cmd(std::string_view text) {
  HplState& s = hpl();
  if (s.coord == HplCoord::List) s.coord = HplCoord::Relative;
  s.out.put(text);
}

void HPLPLT(std::int32_t x, std::int32_t y, bool down) {
  HplState& s = hpl();
  if (down && !s.pen_down) {
    hpl_cmd("PD");
    s.pen_down = true;
  } else if (!down && s.pen_down) {
    hpl_cmd("PU");
    s.pen_down = false;
  }
  switch (s.coord) {
    case HplCoord::Absolute:
      s.out.put("PA");
      s.out.integer(x);
      s.out.put(',');
      s.out.integer(y);
      s.coord = HplCoord::Relative;
      break;
    case HplCoord::Relative:
    case HplCoord::List:
      s.out.put(s.coord == HplCoord::Relative ? "PR" : ",");
      s.out.integer(static_cast<std::int64_t>(x) - s.lastx);
      s.out.put(',');
      s.out.integer(static_cast<std::int64_t>(y) - s.lasty);
      s.coord = HplCoord::List;
      break;
  }
  s.lastx = x;
  s.lasty = y;
}

void HPLCLP() {
  HplState& s = hpl();
  // The limits by model and paper; a live plotter's own answer replaces them.
  const int m = s.model, paper = s.paper;
  std::array<std::int32_t, 4> c{};
  if (m == 7475) {
    c = paper == 3 ? std::array<std::int32_t, 4>{0, 0, 16158, 11040}
                   : std::array<std::int32_t, 4>{0, 0, 11040, 7721};
  } else if (m == 7550) {
    c = paper == 3 ? std::array<std::int32_t, 4>{0, 0, 15970, 10870}
                   : std::array<std::int32_t, 4>{0, 0, 10870, 7600};
  } else {
    std::int32_t x = 0, y = 0;
    switch (paper) {
      case 0: x = 22790; y = 16340; break;
      case 1: x = 15720; y = 11360; break;
      case 2: x = m == 7580 ? 10880 : 7475; y = m == 7580 ? 7860 : 11385; break;
      case 3: x = 7380; y = 5430; break;
      case 4: x = 3300; y = 5430; break;
      default:
        x = std::clamp(paper / 100, 0, 10000) * 200;
        y = std::clamp(paper % 100, 0, 10000) * 200;
        break;
    }
    c = {-x, -y, x, y};
  }
  s.clip = c;
  if (!s.offline) {
    if (m > 7549) hpl_wait_ready();
    hpl_cmd("OH;");
    s.out.flush();
    (void)HPLRPL();
  }
  const float xside = std::fabs(static_cast<float>(s.clip[2]) - static_cast<float>(s.clip[0]));
  const float yside = std::fabs(static_cast<float>(s.clip[3]) - static_cast<float>(s.clip[1]));
  s.p = std::max(1.0f, std::min(xside, yside));
  const float unit = m == 7475 ? 0.000024875622f : 0.000025f;  // metres per plotter unit
  s.metres = s.p * unit;
  if (m >= 7580) {
    s.ox = static_cast<float>(s.clip[0]);
    s.oy = static_cast<float>(s.clip[1]);
  } else {
    s.ox = s.oy = 0;
  }
  if (!s.line_length_mode) {
    s.ll_factor = 2.0f;
  } else {
    s.ltype_sent = -1;
    if (m <= 7550) {
      s.ll_factor = yside <= 10000 ? 1.623f : 1.099f;
    } else {
      const float dx = xside * unit * 100 - 3, dy = yside * unit * 100 - 3;
      s.ll_factor = 50 / std::sqrt(dx * dx + dy * dy);
    }
  }
  s.geometry = {.width = xside / s.p, .height = yside / s.p, .real3 = 10000.0f,
                .metres_per_unit = s.metres, .unit_x = 1 / s.p, .real6 = 0.6f};
  if (m > 7549) s.map.valid = false;
}

void hpl_end_burst() {
  if (hpl().framed) {
    HPLONF(false);
  } else {
    hpl().out.flush();
  }
}

void DRVH05(int function_code) { gfx::run_driver(kHpl, function_code); }
void DRVH10(int function_code) { gfx::run_driver(kHpl, function_code); }
void DRVH18(int function_code) { gfx::run_driver(kHpl, function_code); }
void DRVH44(int function_code) { gfx::run_driver(kHpl, function_code); }
void DRVH47(int function_code) { gfx::run_driver(kHpl, function_code); }

void drvhpl_reset_for_tests() { hpl() = HplState{}; }

std::array<std::int32_t, 4> drvhpl_clip_for_tests() { return hpl().clip; }

std::array<std::int32_t, 3> drvhpl_digitised_for_tests() { return hpl().digitised; }

}  // namespace dev
