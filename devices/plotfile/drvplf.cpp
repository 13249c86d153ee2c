// The plot-file driver.
//
// Every stroke goes through PLFPLT, the one path to the plot-call layer, which clips y to the
// plot and x, y to 0 and writes nothing while no plot file is open.
//
// Rules that always hold:
//  1. unit != 0 exactly while a plot is open on a connected unformatted unit (not 5 or 6);
//     with unit 0 nothing reaches the plot-call layer.
//  2. Pen and frame changes wait (pending flag) until the next line; text and markers do not
//     write them.
//  3. owed is 2 when a pen-up move to the current point must come before the next draw, 1
//     after text (the same move), 0 when the pen stands at the current point.
//  4. drawn is true exactly when a stroke went to the plot since its open or its last frame:
//     a clear starts a new frame only then, so no empty frame is written.
//  5. dash_state is the line type whose pattern runs on into the next segment, -1 when the
//     next dashed line starts its pattern afresh; dash_left is what is left of element
//     dash_index.
//
//   NO PLOT --open on a usable unit: header--> PLOTTING --end of output: end records--> NO PLOT
//   NO PLOT --open on a unit not usable: error 342 pending--> NO PLOT
//   PLOTTING --a record write failed: the layer writes nothing more--> end gives error 352
#include "devices/plotfile/drvplf.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <utility>

#include "devices/plotfile/pltcal.h"
#include "devices/viewmap.h"
#include "graphics/drvcom.h"
#include "graphics/drvins.h"
#include "graphics/drvops.h"
#include "graphics/gfxfont.h"
#include "platform/recio.h"

namespace dev {
namespace {

constexpr int kDefaultUnit = 13;
constexpr int kPenCount = 7;
constexpr int kUp = 3, kDown = 2;   // plot codes: move with the pen up, draw

struct Xy {
  float x = 0, y = 0;
};

struct PlfState {
  float width = 80, height = 80;        // the plot in centimetres
  ViewMap map;                          // library -> centimetres
  float x_limit = 0;
  Xy next, cur, a, b;                   // new point, current point, points A and B
  int owed = 0;
  int line_type = 0;
  float marker_half = 0.1f;
  float width_ratio = 0.7f, height_ratio = 0.5f;
  int language = 0;
  int pen = -1;
  bool pen_pending = false, frame_pending = false, pending = false;
  bool drawn = false;
  float dash_scale = 1;
  int dash_state = -1, dash_index = 0;
  float dash_left = 0;
  int unit = 0;
  int status = 0;
};
PlfState& st() {
  static PlfState s;
  return s;
}

// ---- Dash patterns: element lengths in centimetres, pen down on the even elements.

struct DashPattern {
  std::array<float, 4> length;
  int elements;
};
constexpr DashPattern kDashes[3] = {
    {{0.02f, 0.25f, 0, 0}, 2},              // 3
    {{0.25f, 0.25f, 0, 0}, 2},              // 4
    {{0.25f, 0.125f, 0.0f, 0.125f}, 4},     // 5
};
constexpr int kFirstDashed = 3, kLastDashed = 5;

// ---- Marker strokes on a 5 x 5 grid: bit 6 draw, bits 3-5 column, bits 0-2 row.

constexpr int mv(int c, int r) { return 8 * c + r; }
constexpr int dr(int c, int r) { return 64 + 8 * c + r; }
constexpr int kMarkerStrokes[40] = {
    mv(1, 1), dr(1, 3), dr(3, 3), dr(3, 1), dr(1, 1),             // 0 small square
    mv(0, 0), dr(4, 0), dr(2, 4), dr(0, 0),                       // 1 triangle, apex up
    mv(2, 0), dr(4, 4), dr(0, 4), dr(2, 0),                       // 2 triangle, apex down
    mv(2, 0), dr(2, 4), mv(0, 2), dr(4, 2),                       // 3 plus
    mv(0, 0), dr(4, 4), mv(0, 4), dr(4, 0),                       // 4 cross
    mv(0, 0), dr(4, 0), dr(4, 4), dr(0, 4), dr(0, 0),             // 5 square
    mv(2, 0), dr(4, 2), dr(2, 4), dr(0, 2), dr(2, 0),             // 6 diamond
    mv(1, 0), dr(3, 0), dr(4, 1), dr(4, 3), dr(3, 4), dr(1, 4),   // 7 octagon
    dr(0, 3), dr(0, 1), dr(1, 0)};
// Start index (from 1) of each marker's strokes; marker m runs to the start of m + 1.
constexpr int kMarkerStart[9] = {1, 6, 10, 14, 18, 22, 27, 32, 41};
constexpr int kPlus = 3, kCross = 4, kStar = 8;

// ---- The one path to the plot-call layer.

void PLFPLT(float x, float y, int code) {
  PlfState& s = st();
  if (s.unit == 0) return;
  if (code == -999) {
    PLTFRM();
    return;
  }
  if (code == 999) {
    PLTCAL(0, 0, 999);
    return;
  }
  y = std::min(y, s.height);
  if (y < 0) y = 0;
  if (x < 0) x = 0;
  if (code == kDown) s.drawn = true;
  PLTCAL(x, y, code);
}

void plot(Xy p, int code) { PLFPLT(p.x, p.y, code); }

ViewMap& view_map() { return st().map; }

// Builds the library-to-centimetre mapping when it is not valid.
void PLFTRF() {
  PlfState& s = st();
  if (s.map.valid) return;
  s.map.build(s.width, s.height);
  s.x_limit = std::max((2 * s.map.viewport[1] + s.map.viewport[0]) * s.width, 2 * s.width);
}

// Defaults, also before every open.
void PLFDEF() {
  PlfState& s = st();
  s.width = s.height = 80;
  s.map = ViewMap{};
  s.marker_half = 0.1f;
  s.width_ratio = 0.7f;
  s.height_ratio = 0.5f;
  s.dash_scale = 1;
  s.dash_state = -1;
  s.pen = -1;
  s.pen_pending = true;
  s.pending = true;
  s.frame_pending = false;
  s.drawn = false;
  s.owed = 0;
}

// Open: the plot goes to the unit of device option 1 (13 when not given); a unit without an
// unformatted file, or the standard input or output, leaves error 342 pending and no plot.
gfx::OpenAnswer PLFOPN(const gfx::OpenRequest& r) {
  PlfState& s = st();
  int unit = std::max(r.option(1), 1);
  if (unit == 1) unit = kDefaultUnit;
  s.status = 0;
  s.unit = 0;
  if (unit == 5 || unit == 6 || plat::ru_form(unit) != plat::Form::Unformatted) {
    s.status = kPlotNoFile;
  } else {
    s.unit = unit;
    PLOTS(0, unit);
  }
  s.language = r.language;
  return {.segment_class = 0, .capability = 0, .flags = 1};
}

void PLFINQ(gfx::DriverBlock& d) {
  static constexpr gfx::DeviceCharacteristics kCharacteristics{
      .word13 = 33, .word14 = 1, .device_class = 1, .colours = kPenCount};
  const gfx::DeviceGeometry geometry{.width = 45.0f, .height = 1.0f, .real3 = 10000.0f,
                                     .metres_per_unit = st().height / 100,
                                     .unit_x = 0.0000625f, .real6 = 1.0f};
  gfx::answer_inquiry(d, kCharacteristics, 24, geometry, 6);
}

// The dash-scale escape. A scale not above 0 is refused: the patterns would never advance.
void PLFESC(gfx::DriverBlock& d) {
  if (d.CP(1) == gfx::esc::kDashScale && d.CP(4) > 0 && d.rw(1) > 0) st().dash_scale = d.rw(1);
}

int plf_status() { return std::exchange(st().status, 0); }

// End of output: the end of the plot; a record write that failed on the way is said here.
void plf_end() {
  PlfState& s = st();
  if (s.unit == 0) return;
  PLFPLT(0, 0, 999);
  const bool failed = pltcal_write_failed() || plat::ru_flush(s.unit) != plat::kIosOk;
  s.unit = 0;
  if (failed) s.status = kPlotWriteFailed;
}

// ---- Lines.

// The point DIST along the segment from FROM in direction U.
Xy along(Xy from, Xy u, float dist) { return {from.x + u.x * dist, from.y + u.y * dist}; }

int dash_code(int index) { return index % 2 == 0 ? kDown : kUp; }

// A dashed segment from the current point to the new one, continuing the running pattern
// when it is of the same line type.
void dashed(int type) {
  PlfState& s = st();
  const DashPattern& p = kDashes[type - kFirstDashed];
  const float dx = s.next.x - s.cur.x, dy = s.next.y - s.cur.y;
  const float d = std::sqrt(dx * dx + dy * dy);
  if (d == 0) return;
  const Xy u{dx / d, dy / d};
  float done = 0;
  if (s.dash_state == type) {
    if (s.dash_left > d) {
      s.dash_left -= d;
      plot(s.next, dash_code(s.dash_index));
      return;
    }
    done = s.dash_left;
    plot(along(s.cur, u, done), dash_code(s.dash_index));
    s.dash_index = (s.dash_index + 1) % p.elements;
  } else {
    s.dash_state = type;
    s.dash_index = 0;
  }
  s.dash_left = p.length[static_cast<std::size_t>(s.dash_index)] * s.dash_scale;
  while (s.dash_left <= d - done) {
    done += s.dash_left;
    plot(along(s.cur, u, done), dash_code(s.dash_index));
    s.dash_index = (s.dash_index + 1) % p.elements;
    s.dash_left = p.length[static_cast<std::size_t>(s.dash_index)] * s.dash_scale;
  }
  s.dash_left -= d - done;
  plot(s.next, dash_code(s.dash_index));
}

// A line to the new point, drawn when DOWN, else a move that is owed until the next draw.
void PLFLIN(bool down) {
  PlfState& s = st();
  if (s.pending) {
    s.pending = false;
    if (s.frame_pending) {
      s.frame_pending = false;
      PLFPLT(0, 0, -999);
    }
    if (s.pen_pending) {
      s.pen_pending = false;
      if (s.unit != 0) PLTPEN(s.pen);
    }
  }
  if (!down) {
    s.owed = 2;
    s.dash_state = -1;
    return;
  }
  if (s.line_type == 2) {
    plot(s.next, kUp);
    plot(s.next, kDown);
    s.dash_state = 2;
    s.owed = 0;
    return;
  }
  if (s.owed != 0) plot(s.cur, kUp);
  if (s.line_type >= kFirstDashed && s.line_type <= kLastDashed) {
    dashed(s.line_type);
  } else {
    plot(s.next, kDown);
  }
  s.dash_state = s.line_type;
  s.owed = 0;
}

enum class PointKind { Move, Draw, A, B };

void PLFPNT(PointKind kind, gfx::Point p) {
  PlfState& s = st();
  PLFTRF();
  Xy q;
  s.map.apply(p, q.x, q.y);
  switch (kind) {
    case PointKind::Move: case PointKind::Draw:
      // The new point is held to the x limit before it is stored: a store of one coordinate
      // just before the point is read whole would hold the read up.
      q.x = std::min(q.x, s.x_limit);
      s.next = q;
      PLFLIN(kind == PointKind::Draw);
      s.cur = q;
      break;
    case PointKind::A: s.a = q; break;
    case PointKind::B: s.b = q; break;
  }
}

// ---- Markers and text.

void marker_strokes(int m) {
  const PlfState& s = st();
  const float h = s.marker_half / 2;
  for (int i = kMarkerStart[m]; i < kMarkerStart[m + 1]; ++i) {
    const int w = kMarkerStrokes[i - 1];
    const Xy g{s.cur.x + static_cast<float>(((w >> 3) & 7) - 2) * h,
               s.cur.y + static_cast<float>((w & 7) - 2) * h};
    plot(g, (w & 64) != 0 ? kDown : kUp);
  }
}

// A marker at the current point; numbers outside 0..8 draw the small square.
void PLFMRK(int number) {
  if (number < 0 || number > kStar) number = 0;
  if (number == kStar) {
    marker_strokes(kPlus);
    marker_strokes(kCross);
  } else {
    marker_strokes(number);
  }
  st().owed = 2;
}

// Where and how large one character is drawn.
struct CharacterFrame {
  Xy origin;
  float ux, uy;     // one grid unit across and up
  float shear, cs, sn;
};

// One font-0 character stroked on the plot: moves are only remembered, so a glyph writes
// a pen-up move just before each run of draws.
void PLFGLY(int code, const CharacterFrame& f) {
  Xy last = f.origin;
  bool after_move = true;
  gfx::walk_font0_glyph(code & 127, st().language, [&](int gx, int gy, int pen) {
    const float a = static_cast<float>(gx) * f.ux, b = static_cast<float>(gy) * f.uy;
    const float sheared = a + b * f.shear;
    const Xy p{sheared * f.cs - b * f.sn + f.origin.x, b * f.cs + sheared * f.sn + f.origin.y};
    if (pen == 0) {
      last = p;
      after_move = true;
      return;
    }
    if (after_move) plot(last, kUp);
    plot(p, kDown);
    after_move = false;
  });
}

// Text from the current point to point A with its box top at point B, stroked with font 0.
void PLFTXT(std::string_view chars) {
  PlfState& s = st();
  const int n = static_cast<int>(chars.size());
  if (n == 0) return;
  const float dx = s.a.x - s.cur.x, dy = s.a.y - s.cur.y;
  const float len = std::sqrt(dx * dx + dy * dy);
  const float cross = dx * (s.b.y - s.cur.y) - dy * (s.b.x - s.cur.x);
  if (len < 0.01f || std::abs(cross) < 0.0001f) return;
  CharacterFrame f;
  f.sn = dy / len;
  f.cs = dx / len;
  const float height = cross / len;
  f.shear = ((s.b.x - s.cur.x) * dx + (s.b.y - s.cur.y) * dy) / cross;
  const Xy step{dx / static_cast<float>(n), dy / static_cast<float>(n)};
  f.ux = len / static_cast<float>(n) * s.width_ratio / 4;
  f.uy = height * s.height_ratio / 6;
  for (int i = 0; i < n; ++i) {
    f.origin = {s.cur.x + step.x * static_cast<float>(i), s.cur.y + step.y * static_cast<float>(i)};
    PLFGLY(static_cast<unsigned char>(chars[static_cast<std::size_t>(i)]), f);
  }
  s.cur = s.a;
  s.owed = 1;
}

// ---- The operations of the table.

void plf_marker_size(float size) {
  PlfState& s = st();
  s.marker_half = s.width * size * 0.5f;
  if (!(s.marker_half > 0.00001f)) s.marker_half = 0.1f;
}

void plf_letter_fractions(float w, float h) {
  st().width_ratio = w;
  st().height_ratio = h;
}

void plf_move(gfx::Point p) { PLFPNT(PointKind::Move, p); }
void plf_draw(gfx::Point p) { PLFPNT(PointKind::Draw, p); }
void plf_second(gfx::Point p) { PLFPNT(PointKind::A, p); }
void plf_third(gfx::Point p) { PLFPNT(PointKind::B, p); }

// Solid draws from where the pen stands with nothing pending, from the start of RUN: what
// PLFPNT and PLFLIN do for each, the triples stored straight into the record in progress.
// Answers how many points it drew (0 when the first is no such draw).
std::size_t plain_draws(std::span<const gfx::RunPoint> run) {
  PlfState& s = st();
  if (!s.map.valid || s.pending || s.owed != 0 || (s.line_type >= 2 && s.line_type <= kLastDashed))
    return 0;
  const ViewMap map = s.map;
  const float x_limit = s.x_limit, height = s.height;
  // The point as PLFPNT stores it, and the triple PLFPLT hands on for it.
  auto mapped = [&](const gfx::RunPoint& p) {
    Xy q;
    map.apply(gfx::Point{p.x, p.y, p.z}, q.x, q.y);
    q.x = std::min(q.x, x_limit);
    return q;
  };
  auto store = [&](float* w, Xy q) {
    float y = std::min(q.y, height);
    if (y < 0) y = 0;
    w[0] = q.x < 0 ? 0 : q.x;
    w[1] = y;
    w[2] = static_cast<float>(kDown);
  };
  std::size_t n = 0;
  Xy last;
  while (n < run.size() && gfx::position_sub(run[n].word) == gfx::pos::kDraw) {
    if (s.unit == 0) {
      last = mapped(run[n++]);
      continue;
    }
    const std::span<float> room = pltcal_room();
    const std::size_t fit = std::min(room.size() / 3, run.size() - n);
    std::size_t i = 0;
    for (; i < fit && gfx::position_sub(run[n + i].word) == gfx::pos::kDraw; ++i) {
      last = mapped(run[n + i]);
      store(room.data() + 3 * i, last);
    }
    pltcal_filled(static_cast<int>(i));
    if (i != 0) s.drawn = true;
    n += i;
    if (i < fit || n == run.size() || gfx::position_sub(run[n].word) != gfx::pos::kDraw) break;
    // The record is full up to its end: this triple goes through the layer, which writes it.
    last = mapped(run[n++]);
    float w[3];
    store(w, last);
    PLTCAL(w[0], w[1], kDown);
  }
  if (n != 0) {
    s.next = last;
    s.cur = last;
    s.dash_state = s.line_type;
  }
  return n;
}

void plf_positions(std::span<const gfx::RunPoint> run) {
  for (std::size_t i = 0; i < run.size();) {
    if (const std::size_t n = plain_draws(run.subspan(i)); n != 0) {
      i += n;
      continue;
    }
    gfx::serve_positions<plf_move, plf_draw, plf_second, plf_third>(run.subspan(i, 1));
    ++i;
  }
}

void plf_text(int kind, std::string_view chars) {
  if (kind == gfx::txt::kDevice) PLFTXT(chars);
}

void plf_line_type(int type) { st().line_type = type; }

// A new frame waits for the next line, and only a drawn frame is ended: the picture layer
// clears before every diagram. The release's clear ends nothing here.
void plf_clear(int mode) {
  PlfState& s = st();
  if (mode == gfx::atr::kRelease || !s.drawn) return;
  s.drawn = false;
  s.frame_pending = true;
  s.pending = true;
}

// Arcs are not drawn: the pen only moves to their end.
void plf_arc(int) {
  st().cur = st().a;
  st().owed = 2;
}

void plf_language(int language) { st().language = language; }

void change_pen(int pen) {
  PlfState& s = st();
  if (pen == s.pen) return;
  s.pen = pen;
  s.pen_pending = true;
  s.pending = true;
}

// A segment begins with solid lines and pen 1.
void plf_segment_begin(int) {
  PLFTRF();
  st().line_type = 1;
  change_pen(1);
}

void plf_colour(int index) { change_pen(index <= kPenCount ? index : 1); }

constexpr gfx::DriverOps kPlotFile{
    .defaults = PLFDEF,
    .end = plf_end,
    .open = PLFOPN,
    .inquire = PLFINQ,
    .status = plf_status,
    .escape = PLFESC,
    .marker_size = plf_marker_size,
    .letter_fractions = plf_letter_fractions,
    .viewport = viewport_operation<view_map>,
    .window = window_operation<view_map, PLFTRF>,
    .move = plf_move,
    .draw = plf_draw,
    .second_point = plf_second,
    .third_point = plf_third,
    .positions = plf_positions,
    .text = plf_text,
    .marker = PLFMRK,
    .line_type = plf_line_type,
    .clear = plf_clear,
    .arc = plf_arc,
    .language = plf_language,
    .segment_begin = plf_segment_begin,
    .colour = plf_colour,
};

}  // namespace

// PLFDRW and PLFCTL are the table's decoder: drawing instructions reach the operations above.
void DRVPLF(int function_code) {
  switch (function_code) {
    case gfx::kDrvDraw: case gfx::kDrvEnd: case gfx::kDrvControl: case gfx::kDrvRun:
      gfx::run_driver(kPlotFile, function_code);
      break;
    default: gfx::run_driver(kPlotFile, gfx::kDrvDefaults); break;
  }
}

void drvplf_reset_for_tests() { st() = PlfState{}; }

}  // namespace dev
