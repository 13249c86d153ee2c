// The drawing of the metafile driver. Draws gather into one pending POLYLINE of at most 128
// points; a fill area gathers its vertices into a POLYGON written at its end. Both, and a user
// pattern whose cells are still coming, are held back until the driver opens its next element:
// open_element writes them first, so each element of the metafile follows what was drawn
// before it.
#include "devices/cgm/drvcgm_draw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "devices/cgm/cgmelm.h"
#include "devices/cgm/cgmstate.h"
#include "devices/cgm/drvcgm_attr.h"
#include "graphics/drvins.h"
#include "platform/check.h"

namespace dev::cgm {
namespace {

// Position operations map window points to VDC and store them as the current point C (cx, cy), A
// (ax, ay) or B (bx, by) in the shared state, from which markers, arcs and text take their
// geometry. Draws go to the fill area's vertices while one is open, otherwise to the pending line.
// A primitive sends its attributes first and opens its own element last, because elements cannot
// nest. Afterwards it sets pending_move, so that the next draw starts a new polyline at C.
constexpr int kLinePoints = 128;        // points of one POLYLINE
constexpr int kFillPoints = 10000;      // vertices of one fill area (the library's limit)

// Marker numbers 0-8 as metafile marker types.
constexpr std::array<int, 9> kMarkerTypes = {1, -1, -2, 2, 5, -5, -6, 4, 3};

// A POLYLINE or POLYGON (ID) of POINTS.
void point_list_element(int id, const std::vector<std::array<float, 2>>& points) {
  // CGMELM is called directly here: open_element would call write_held, which finds the line still
  // in its buffer and would come back here without end.
  CGMELM(el::kPrimitive, id);
  // A point takes 8, two coordinates of 4 each, so a full line of 128 points announces 1024.
  CGMLEN(8 * static_cast<int>(points.size()));
  for (const auto& p : points) CGMPNT(p[0], p[1]);
  CGMEND();
}

// A draw: a line from the current point, gathered into the pending polyline.
void CGMLIN(float x, float y) {
  CgmState& s = state();
  // The gathered points belong to the old colour and width, so they go out before the new values
  // are sent.
  if (s.colour != s.sent.line_colour || std::fabs(s.line_width - s.sent.line_width) > 0.00001f) {
    write_polyline();
    CGMATT(Att::IPLCOL, static_cast<float>(s.colour));
    CGMATT(Att::CLWIDT, s.line_width);
  }
  // Line code 2 marks just the end point: a solid line of zero length, given two equal points
  // because write_polyline drops a line with fewer than two.
  if (s.line_code == 2) {
    write_polyline();
    CGMATT(Att::IPLTYP, 1);
    s.line = {{x, y}, {x, y}};
    write_polyline();
  } else {
    // After this write the buffer is empty, so the line starts again at C, the last point written,
    // and the pieces join. With 200 draws the first polyline holds the start and 127 draws, the
    // second the joint and 73.
    if (static_cast<int>(s.line.size()) >= kLinePoints) write_polyline();
    if (s.cgm_line_type != s.sent.line_type) {
      write_polyline();
      CGMATT(Att::IPLTYP, static_cast<float>(s.cgm_line_type));
    }
    // A move by itself writes nothing; the old line is closed here, when a draw follows it.
    if (s.pending_move != 0) write_polyline();
    if (s.line.empty()) s.line.push_back({s.cx, s.cy});
    s.line.push_back({x, y});
  }
  // CGMPAG leaves an open picture without this mark as it is, so a primitive that writes something
  // must set it.
  s.drawn = true;
  s.cx = x;
  s.cy = y;
  s.pending_move = 0;
}

}  // namespace

void write_held() {
  end_pattern();
  write_polyline();
  write_polygon();
}

void open_element(int cls, int id) {
  write_held();
  CGMELM(cls, id);
}

void element_int(int cls, int id, std::int32_t v) {
  open_element(cls, id);
  CGMINT({&v, 1});
  CGMEND();
}

void element_real(int cls, int id, float v) {
  open_element(cls, id);
  CGMREA(v);
  CGMEND();
}

void element_none(int cls, int id) {
  open_element(cls, id);
  CGMEND();
}

void write_polyline() {
  CgmState& s = state();
  if (s.line.size() >= 2) {
    // Draws go to the fill vertices while an area is open, and cgm_fill_area empties the line
    // before opening one, so the two buffers are not in use together.
    MX_CHECK(!s.polygon_open, "an open fill area holds no pending polyline");
    end_pattern();
    point_list_element(1, s.line);
  }
  s.line.clear();
}

void write_polygon() {
  CgmState& s = state();
  if (!s.polygon_open) return;
  // Cleared before anything is written, so a nested or repeated call returns at once.
  s.polygon_open = false;
  end_pattern();
  point_list_element(7, s.fill);
  s.fill.clear();
  s.pending_move = 2;
}

void build_mapping() {
  CgmState& s = state();
  s.map.build(s.u, s.u);
}

std::array<float, 2> mapped(gfx::Point p) {
  build_mapping();
  std::array<float, 2> q{};
  state().map.apply(p, q[0], q[1]);
  return q;
}

void cgm_move(gfx::Point p) {
  CgmState& s = state();
  const auto [x, y] = mapped(p);
  s.cx = x;
  s.cy = y;
  // Inside a fill area a move changes C but adds no vertex and breaks no line.
  if (!s.polygon_open) s.pending_move = 2;
}

void cgm_draw(gfx::Point p) {
  CgmState& s = state();
  const auto [x, y] = mapped(p);
  if (s.polygon_open) {
    // Vertices beyond the limit are dropped, while C still follows them.
    if (static_cast<int>(s.fill.size()) < kFillPoints) s.fill.push_back({x, y});
    s.cx = x;
    s.cy = y;
    return;
  }
  CGMLIN(x, y);
}

void cgm_second_point(gfx::Point p) {
  const auto [x, y] = mapped(p);
  state().ax = x;
  state().ay = y;
}

void cgm_third_point(gfx::Point p) {
  const auto [x, y] = mapped(p);
  state().bx = x;
  state().by = y;
}

void cgm_positions(std::span<const gfx::RunPoint> run) {
  gfx::serve_positions<cgm_move, cgm_draw, cgm_second_point, cgm_third_point>(run);
}

void CGMMRK(int number) {
  CgmState& s = state();
  write_polyline();
  // Numbers outside 0-8 get type 1, the same as number 0; number 3, for example, gives type 2.
  const int type = number >= 0 && number <= 8 ? kMarkerTypes[static_cast<std::size_t>(number)] : 1;
  CGMATT(Att::IMKTYP, static_cast<float>(type));
  CGMATT(Att::IMKCOL, static_cast<float>(s.colour));
  CGMATT(Att::CMARSZ, s.marker_size);
  open_element(el::kPrimitive, 3);
  CGMPNT(s.cx, s.cy);
  CGMEND();
  s.drawn = true;
  s.pending_move = 2;
}

void CGMARC(int other_sense) {
  CgmState& s = state();
  // The radius comes from C alone; A gives just the direction in which the arc ends, so it need
  // not lie exactly on the circle.
  const float r = std::hypot(s.cx - s.bx, s.cy - s.by);
  write_polyline();
  if (std::fabs(s.ax - s.cx) > 0.00001f || std::fabs(s.ay - s.cy) > 0.00001f) {
    CGMATT(Att::IPLTYP, static_cast<float>(s.cgm_line_type));
    CGMATT(Att::IPLCOL, static_cast<float>(s.colour));
    CGMATT(Att::CLWIDT, s.line_width);
    float sx = s.cx, sy = s.cy, ex = s.ax, ey = s.ay;
    // The element runs from its first vector to its second in one fixed sense, so the other sense
    // is had by swapping the ends. The swap is on copies: C still moves to A below.
    if (other_sense == 1) {
      std::swap(sx, ex);
      std::swap(sy, ey);
    }
    open_element(el::kPrimitive, 15);
    CGMPNT(s.bx, s.by);
    CGMPNT(sx - s.bx, sy - s.by);
    CGMPNT(ex - s.bx, ey - s.by);
    CGMREA(r);
    CGMEND();
  } else {
    // A circle is a filled-area element, so it takes the fill colour and interior style in place
    // of the line attributes.
    CGMATT(Att::IFACI, static_cast<float>(s.colour));
    CGMATT(Att::IFAIS, 1);
    open_element(el::kPrimitive, 12);
    CGMPNT(s.bx, s.by);
    CGMREA(r);
    CGMEND();
  }
  s.drawn = true;
  s.cx = s.ax;
  s.cy = s.ay;
  s.pending_move = 2;
}

void CGMTXT(int kind, std::string_view chars) {
  CgmState& s = state();
  if (kind != gfx::txt::kDevice) return;
  write_polyline();
  const int n = static_cast<int>(chars.size());
  // The baseline runs from C to A and the up vector from C to B; the character height is the up
  // length times text_h.
  const float lx = s.ax - s.cx, ly = s.ay - s.cy;
  const float ux = s.bx - s.cx, uy = s.by - s.cy;
  const float len = std::hypot(lx, ly);
  const float h = std::hypot(ux, uy) * s.text_h;
  if (n > 0 && len > 0 && h > 0) {
    Sent& t = s.sent;
    if (std::fabs(h - t.char_height) > 0.00001f) {
      t.char_height = h;
      element_real(el::kAttribute, 15, h);
    }
    // The advance of one character is split between gap and glyph, both measured in heights, so
    // spacing + expansion = per / h. Ten characters on a baseline of 20 with h = 2 and text_w =
    // 0.35 give per = 2, spacing 0.5 and expansion 0.5; text_w = 0.7 gives 0 and 1.
    const float per = len / static_cast<float>(n);
    const float spacing = (1 - s.text_w / 0.7f) * per / h;
    if (std::fabs(spacing - t.spacing) > 0.0001f) {
      t.spacing = spacing;
      element_real(el::kAttribute, 13, spacing);
    }
    const float expansion = per * s.text_w / 0.7f / h;
    if (std::fabs(expansion - t.expansion) > 0.0001f) {
      t.expansion = expansion;
      element_real(el::kAttribute, 12, expansion);
    }
    // Two unit vectors, up and then base. As h already contains text_h, the first pair reduces to
    // the up vector over its own length.
    const std::array<float, 4> o = {ux * s.text_h / h, uy * s.text_h / h, lx / len, ly / len};
    bool differs = false;
    for (std::size_t i = 0; i < 4; ++i) differs = differs || std::fabs(o[i] - t.orientation[i]) > 0.0001f;
    if (differs) {
      t.orientation = o;
      open_element(el::kAttribute, 16);
      for (float v : o) CGMREA(v);
      CGMEND();
    }
  }
  // Text with a zero baseline or height still goes out, with the geometry last sent. Empty text
  // writes nothing but moves C to A all the same.
  if (n > 0) {
    CGMATT(Att::ITXCOL, static_cast<float>(s.colour));
    CGMATT(Att::ILANGC, static_cast<float>(s.charset));
    CGMATT(Att::IFONTC, static_cast<float>(s.font));
    std::string text(chars);
    for (char& c : text) c = static_cast<char>(c & 0x7F);   // seven bits a character
    write_held();
    CGMTEX(s.cx, s.cy, text);
    s.drawn = true;
  }
  s.cx = s.ax;
  s.cy = s.ay;
  s.pending_move = 1;
}

void cgm_fill_area(int v) {
  CgmState& s = state();
  if (v == 0) {
    write_polygon();
    return;
  }
  // The line goes out before the area opens, as write_polyline requires; an area still open from
  // an earlier begin is closed too.
  write_polyline();
  write_polygon();
  int style = 1;
  int pattern = 0, columns = 0, rows = 0;
  if (v == 1) {
    style = 2;
  } else if (v >= 3) {
    // Values from 128 up are shifted by the pattern base: base 1 and v = 130 give 258. Values 3 to
    // 127 stand for themselves.
    const int c = v < 128 ? v : s.pattern_base * 128 + v;
    if (s.hatch_mode == 1) {
      if (c >= 128) {
        style = 4;
        CGMATT(Att::IHTCH, static_cast<float>(c - 127));
      }
    } else if (c >= 3 && c <= 10) {
      style = 3;
      pattern = c - 2;
      columns = s.user_size[static_cast<std::size_t>(pattern)][0];
      rows = s.user_size[static_cast<std::size_t>(pattern)][1];
    } else if (c >= 128) {
      // Pattern numbers run through 24 bitmaps for each of 28 colour pairs, hence the limit 671.
      // For c = 178, k = 50 gives bitmap t = 3 and pair p = 2, sent as pattern 11.
      int k = c - 128;
      if (k > 671) k = 0;
      const int t = k % 24 + 1;
      const int p = k / 24;
      // The table holds one colour pair per bitmap, so a bitmap is defined again when its pair
      // changes; the -1 set at each new picture forces a first definition.
      if (s.pair_loaded[static_cast<std::size_t>(t)] != p) {
        const auto [a, b] = colour_pair(p);
        CGMHPT(t, a, b);
        s.pair_loaded[static_cast<std::size_t>(t)] = p;
      }
      style = 3;
      pattern = t + 8;
      columns = rows = 8;
    }
  }
  if (style == 3) {
    send_pattern_size(columns, rows);
    CGMATT(Att::IPATT, static_cast<float>(pattern));
  }
  CGMATT(Att::IFAIS, static_cast<float>(style));
  if (style != 3) CGMATT(Att::IFACI, static_cast<float>(s.colour));
  // Set after the attributes: an element opened while it is set would write the area out, still
  // empty, and close it.
  s.polygon_open = true;
  s.drawn = true;
  s.fill.clear();
}

void CGMCEL(gfx::Words p) {
  CgmState& s = state();
  if (p.size() < 3) return;
  const int n = static_cast<int>(p.size()) - 2;
  // The run is one cell high, from the row's y down by cell_h. The element takes two opposite
  // corners and then the third one, at (qx, py).
  const float px = static_cast<float>(p[0]) * s.cell_w, py = static_cast<float>(p[1]) * s.cell_h;
  const float qx = px + static_cast<float>(n) * s.cell_w, qy = py - s.cell_h;
  open_element(el::kPrimitive, 9);
  // Two for each cell plus 32: three points (24), three integers (6) and the representation mode
  // (2). A run of 100 cells gives 232.
  CGMLEN(2 * n + 32);
  CGMPNT(px, py);
  CGMPNT(qx, qy);
  CGMPNT(qx, py);
  const std::array<std::int32_t, 3> dims = {n, 1, 0};
  CGMINT(dims);
  // The representation mode depends on the encoding; clear text gets none.
  if (cgm_encoding() == cgm::kBinary) {
    CGMENM(1, "PACKED");
  } else if (cgm_encoding() == cgm::kCharacter) {
    CGMENM(0, "");
  }
  std::vector<std::int32_t> cells(p.begin() + 2, p.end());
  for (std::int32_t& c : cells) c = colour_of(c);
  CGMINT(cells);
  CGMEND();
  s.drawn = true;
}

}  // namespace dev::cgm
