// Hit search: the hit area, the visit of the stored segments and the tests of lines, areas,
// markers, arcs, texts and pixel rows against the box or the hit polygon.
//
// Rules that always hold:
//  1. A search is in progress (DS().hit_search) only from a hit until the next start, drawing
//     instruction, redraw or storage request, or until a continued search runs off the end of
//     the segment it continued in; only then does the visit resume where it stopped.
//  2. Outside any named group nothing is tested: a hit always names a group.
//  3. Outside and inside events exist only in group-containment mode; they are applied before
//     the next record, so a group's end sees the events of its last primitive.
//  4. A continued search re-reads the segment of the last hit without testing, keeping depth
//     and names, up to the first name record at or after the last hit.
#include "graphics/gfxhit.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "graphics/drvcom.h"
#include "graphics/drvins.h"
#include "graphics/gfxbuffer.h"
#include "graphics/gfxdisplay.h"
#include "graphics/gfxkernel.h"

namespace gfx {
namespace {

using I64 = std::int64_t;

// Points use slots 1 to 10000. Slot 0 stays unused and slot 10001 can take the closing copy of
// point 1, which is why hit_polygon_batch sizes the arrays with two more.
constexpr int kMaxPolygonPoints = 10000;
constexpr int kPointAttribute = 2;     // line type 2: pieces and arcs count as points

// trunc(8192 * v), kept within 2^40 units so that sums of positions stay far inside 64 bits.
I64 units(float v) {
  const double u = std::trunc(static_cast<double>(v) * kDflUnits);
  // NaN is the one value unequal to itself. It is caught here because the clamp does not remove it
  // and converting it to an integer is undefined.
  if (!(u == u)) return 0;
  return static_cast<I64>(std::clamp(u, -1099511627776.0, 1099511627776.0));
}

// cur_slot counts from 1, with 0 for no open slot; in that case window 0 is answered.
int current_window() {
  const Kernel& k = K();
  return k.cur_slot != 0 ? k.slot[k.cur_slot - 1].window : 0;
}

bool containment_mode(HitMode m) { return m == HitMode::containment || m == HitMode::group; }

// A0 + trunc(NUM * D / DEN): the product of two coordinate differences may pass 64 bits.
I64 along(I64 a0, I64 num, I64 d, I64 den) {
  // The division truncates toward zero and DEN must not be 0; the callers first check that the
  // edge spans the line it is cut with. For example, along(4, 5, 4, 10) is 4 + 20 / 10 = 6.
  return a0 + static_cast<I64>(static_cast<__int128>(num) * d / den);
}

// The half-open crossing rule of one edge for the ray from (x, y) to the right.
bool edge_crosses_ray(I64 x1, I64 y1, I64 x2, I64 y2, I64 x, I64 y) {
  // The lower end is excluded and the upper one included, so a vertex shared by two rising edges
  // counts once: at y = 10 the edge from 0 to 10 counts and the edge from 10 to 20 does not. A
  // horizontal edge fails both halves, which keeps the divisor below from being 0.
  if (!((y1 < y && y <= y2) || (y2 < y && y <= y1))) return false;
  // A crossing counts when it lies at or to the left of x; for a vertical edge it must lie
  // strictly to the left.
  if (x1 == x2) return x2 < x;
  return along(x1, y - y1, x2 - x1, y2 - y1) <= x;
}

// Limits are inclusive, so boxes that merely touch overlap.
bool boxes_overlap(I64 ax0, I64 ax1, I64 ay0, I64 ay1, I64 bx0, I64 bx1, I64 by0, I64 by1) {
  return ax0 <= bx1 && bx0 <= ax1 && ay0 <= by1 && by0 <= ay1;
}

// Moves the range of atan2 to 0 up to 2 pi, so that DFLARC can take differences of angles modulo a
// full turn.
double angle_of(double dx, double dy) {
  double a = std::atan2(dy, dx);
  if (a < 0) a += 2 * std::numbers::pi;
  return a;
}

// The state of the test of one segment.
class SegmentTest {
 public:
  SegmentTest(I64 dx, I64 dy, std::array<std::int32_t, kHitLevels + 1>& path, int& depth,
              bool continuing)
      : h_(HS()), s_(DS()), dx_(dx), dy_(dy), path_(path), depth_(depth), continuing_(continuing) {}

  int run();

 private:
  enum class Step { go_on, hit, refuse };

  // Groups nested deeper than kHitLevels share the last slot of the name and flag arrays, which
  // bounds the index while depth_ goes on counting.
  [[nodiscard]] int level() const { return std::min(depth_, kHitLevels); }
  // tests_ is a stored result, so this must run again after a change of depth_, detectable_,
  // continuing_ or the clean flag of the current level.
  void decide_tests() {
    tests_ = depth_ >= 1 && h_.clean[static_cast<std::size_t>(level())] && detectable_ == 1 &&
             !continuing_;
  }
  // A primitive lies in the hit area: a hit, or an inside event when groups are judged.
  void inside() {
    // In group mode one primitive inside proves nothing yet, as a later one may lie outside; the
    // verdict waits for the end of the group in name().
    if (h_.mode == HitMode::group) {
      inside_event_ = true;
    } else {
      hit_ = true;
    }
  }
  void outside() {
    if (h_.mode == HitMode::group) outside_event_ = true;
  }
  void apply_events() {
    if (!outside_event_ && !inside_event_) return;
    // A primitive belongs to every group open around it, so the event marks all levels. A subgroup
    // opened later gets a fresh clean flag in name() and can still be hit although its parent has
    // failed.
    for (int l = 1; l <= level(); ++l) {
      if (outside_event_) h_.clean[static_cast<std::size_t>(l)] = false;
      if (inside_event_) h_.inside[static_cast<std::size_t>(l)] = true;
    }
    // One primitive outside settles the current group, so the rest of it is read without testing.
    if (outside_event_) tests_ = false;
    outside_event_ = inside_event_ = false;
  }

  // N values of the stream into v_ (those beyond it are read and dropped); false when the
  // stream ends first.
  bool read(int n) {
    std::int32_t dropped = 0;
    for (int i = 0; i < n; ++i) {
      std::int32_t& to = i < static_cast<int>(v_.size()) ? v_[static_cast<std::size_t>(i)] : dropped;
      if (!next_value(s_, to)) return false;
    }
    return true;
  }
  Step name(int n);
  Step position(int value);
  void line_piece(HitPoint p);
  void exact_piece(HitPoint a, HitPoint b, int c1, int c2);
  void point(HitPoint p);
  Step attribute(int sub, int value);
  void close_area();
  Step text(int n);
  Step pixel_row(int sub, int count);
  void ask_unit_size();

  HitState& h_;
  DisplayState& s_;
  I64 dx_, dy_;
  std::array<std::int32_t, kHitLevels + 1>& path_;
  int& depth_;
  bool continuing_;

  std::array<std::int32_t, 130> v_;   // operands of the record being read
  int record_ = 0;
  bool tests_ = false, hit_ = false;
  bool outside_event_ = false, inside_event_ = false;
  // cur_ is the current point, ref_ and centre_ are the second and third positions that arcs and
  // texts use, and last_ is the latest position of whatever kind.
  HitPoint cur_, ref_, centre_, last_;
  int line_attribute_ = 1, detectable_ = 1;
  // The open area: 0 none; interior_ whether its inside counts.
  bool area_ = false, interior_ = false, first_pending_ = false, area_out_ = false;
  // Set when a vertex of the open area lies outside the box; close_area() then decides a crossing
  // search by parity_.
  bool vertex_out_ = false;
  int parity_ = 0;
  bool last_was_text_ = false;
  HitPoint text_end_;
  bool unit_asked_ = false;
  I64 ux_ = 0, uy_ = 0;                          // displacement in device units
  I64 uleft_ = 0, uright_ = 0, ubottom_ = 0, utop_ = 0;   // the box in device units
  double unit_x_ = 0, unit_y_ = 0;
};

SegmentTest::Step SegmentTest::name(int n) {
  // This must precede the flag handling below: from the record of the last hit onward, names open
  // and close groups with testing back in force.
  if (continuing_ && record_ >= h_.last_hit) continuing_ = false;
  if (n > 0) {
    depth_ += 1;
    path_[static_cast<std::size_t>(level())] = n;
    // While a search is being continued the flags still hold their state at the last hit;
    // resetting them here would lose what the earlier pass found out.
    if (!continuing_) {
      h_.clean[static_cast<std::size_t>(level())] = true;
      h_.inside[static_cast<std::size_t>(level())] = false;
    }
  } else {
    const auto l = static_cast<std::size_t>(level());
    if (h_.mode == HitMode::group && !continuing_ && depth_ >= 1 && h_.clean[l] && h_.inside[l]) {
      // Clearing the flag keeps the group from being reported again: the continued search reads
      // this same end record, finds clean false and goes on to close the group. depth_ is left as
      // it is, so that the answer still includes the name of the group that ends here.
      h_.clean[l] = false;
      decide_tests();
      return Step::hit;
    }
    // A surplus end of a group leaves the depth at 0; run() uses -1 for a refused segment.
    depth_ = std::max(depth_ - 1, 0);
  }
  decide_tests();
  return Step::go_on;
}

SegmentTest::Step SegmentTest::position(int value) {
  const int sub = (value >> kSubShift) & 15;
  HitPoint p;
  // The values go to locals, so the reading state need not be reloaded after each of them.
  std::int32_t a = 0, b = 0;
  // The long form spends two values on each coordinate, the short form one; taking the wrong form
  // would put the reading out of step with the records.
  if ((value & kLongFormBit) != 0) {
    std::int32_t c = 0, e = 0;
    if (!next_value(s_, a) || !next_value(s_, b) || !next_value(s_, c) || !next_value(s_, e))
      return Step::refuse;
    p = {long_position(a, b), long_position(c, e)};
  } else {
    if (!next_value(s_, a) || !next_value(s_, b)) return Step::refuse;
    p = {a, b};
  }
  p.x += dx_;
  p.y += dy_;
  last_ = p;
  // With tests off, a position of any kind just moves the current point.
  if (!tests_) {
    cur_ = p;
    return Step::go_on;
  }
  switch (sub) {
    case pos::kDraw: line_piece(p); break;
    case pos::kSecond: ref_ = p; break;
    case pos::kThird: centre_ = p; break;
    default: cur_ = p; break;
  }
  return hit_ ? Step::hit : Step::go_on;
}

void SegmentTest::line_piece(HitPoint p) {
  if (line_attribute_ == kPointAttribute) {
    point(p);
    cur_ = p;
    return;
  }
  // The start is copied first because cur_ moves on before the early returns below.
  const HitPoint a = cur_;
  const int c1 = outcode(h_.box, a.x, a.y), c2 = outcode(h_.box, p.x, p.y);
  if (area_) {
    // The first piece also has to judge its own start; for later pieces that point was the end of
    // the piece before.
    if (first_pending_) {
      first_pending_ = false;
      if (c1 != 0) vertex_out_ = true;
    }
    // Parity tells whether the outline encloses the reference point. An area whose interior does
    // not count keeps parity 0 and so cannot be hit by enclosing it.
    if (interior_ && h_.mode != HitMode::containment)
      DFLCRS(a.x, a.y, p.x, p.y, parity_);
    if (c2 != 0) vertex_out_ = true;
  }
  cur_ = p;
  // An end outside the box is also outside the polygon, so the exact test is spent only on pieces
  // with both ends in the box.
  if (containment_mode(h_.mode)) {
    if (c1 == 0 && c2 == 0) {
      exact_piece(a, p, c1, c2);
    } else {
      if (area_) area_out_ = true;
      outside();
    }
    return;
  }
  // Both ends lie beyond the same side of the box, so the piece cannot reach it.
  if ((c1 & c2) != 0) return;
  // The product is 0 exactly when at least one end is in the box, which is already enough for a
  // hit in aperture mode.
  const int product = c1 * c2;
  if (product == 8 || (product == 0 && h_.mode == HitMode::aperture)) {
    hit_ = true;
    return;
  }
  if (product != 0) {
    // The x of the piece's line at the box centre's height against the box's half width.
    const double slope = static_cast<double>(p.x - a.x) / static_cast<double>(p.y - a.y);
    const double xc = static_cast<double>(a.x) + std::trunc(static_cast<double>(h_.cy - a.y) * slope);
    if (std::fabs(xc - static_cast<double>(h_.cx)) >
        std::fabs(std::trunc(static_cast<double>(h_.hy) * slope)) + static_cast<double>(h_.hx))
      return;
    if (h_.mode == HitMode::aperture) {
      hit_ = true;
      return;
    }
  }
  exact_piece(a, p, c1, c2);
}

// Aperture searches are settled in line_piece(), so here a cut through a polygon edge means a hit
// for a crossing search and a primitive outside for the containment modes.
void SegmentTest::exact_piece(HitPoint a, HitPoint b, int c1, int c2) {
  if (DFLXPL(a.x, a.y, b.x, b.y)) {
    if (h_.mode == HitMode::crossing) {
      hit_ = true;
    } else {
      if (area_) area_out_ = true;
      outside();
    }
    return;
  }
  // With no edge cut, both ends lie on the same side of the polygon and testing one is enough.
  // Inside an open area the verdict is left to close_area(), which sees the whole outline.
  if (c1 == 0 && c2 == 0 && !area_) {
    if (DFLPIP(b.x, b.y)) {
      inside();
    } else {
      outside();
    }
  }
}

void SegmentTest::point(HitPoint p) {
  if (outcode(h_.box, p.x, p.y) != 0) {
    outside();
  } else if (h_.mode == HitMode::aperture) {
    hit_ = true;
  } else if (DFLPIP(p.x, p.y)) {
    inside();
  } else {
    outside();
  }
}

void SegmentTest::close_area() {
  const bool was_open = area_;
  area_ = false;
  // An area already judged outside has raised its event, and a hit among its pieces has ended the
  // run, so only undecided areas go further.
  if (!was_open || area_out_ || !tests_) return;
  // No piece of the outline was tested, so there is nothing that could lie inside.
  if (first_pending_) {
    outside();
  } else if (h_.mode == HitMode::aperture) {
    // Odd parity means that the centre of the aperture lies within the outline, although none of
    // its pieces touched the box.
    if (parity_ % 2 != 0) hit_ = true;
  } else if (h_.mode == HitMode::crossing && vertex_out_) {
    // With a vertex outside the box, the area cannot lie within the polygon; what remains is that
    // it encloses the polygon, judged by the polygon's first point.
    if (parity_ % 2 != 0) hit_ = true;
  } else if (DFLPIP(last_.x, last_.y)) {
    // No piece has cut the polygon by now, so the whole outline is on one side of it and its last
    // point speaks for all.
    inside();
  } else {
    outside();
  }
}

SegmentTest::Step SegmentTest::attribute(int sub, int value) {
  switch (sub) {
    case atr::kMarker:
      if (tests_) point(cur_);
      break;
    case atr::kLineType: line_attribute_ = value; break;
    case atr::kPick:
      detectable_ = value;
      decide_tests();
      break;
    case atr::kArc: case atr::kArc2:
      if (!tests_) break;
      if (line_attribute_ == kPointAttribute) {
        point(last_);
      } else if (DFLARC(centre_, cur_, ref_, value) == 1) {
        inside();
      } else {
        outside();
      }
      // The arc ends at ref_, and the next piece starts from there.
      cur_ = ref_;
      break;
    case atr::kFillArea:
      if (value > 0) {
        area_ = true;
        interior_ = value != 2;
        first_pending_ = true;
        area_out_ = vertex_out_ = false;
        parity_ = 0;
      } else {
        close_area();
      }
      break;
    case 14:
      // A rectangle from the reference point to the centre point, in aperture mode only.
      if (tests_ && h_.mode == HitMode::aperture && ref_.y <= h_.box.top &&
          centre_.y >= h_.box.bottom && centre_.x >= h_.box.left && ref_.x <= h_.box.right)
        hit_ = true;
      break;
    case atr::kClear: case atr::kUpdateState: return Step::refuse;
    default: break;
  }
  return hit_ ? Step::hit : Step::go_on;
}

SegmentTest::Step SegmentTest::text(int n) {
  // Two characters share a value, so 5 characters take 3 values. They are read only to reach the
  // next record; the driver is given just their number.
  if (!read((n + 1) / 2)) return Step::refuse;
  if (!tests_) {
    cur_ = ref_;
    return Step::go_on;
  }
  if (last_was_text_) {
    const I64 mx = text_end_.x - cur_.x, my = text_end_.y - cur_.y;
    for (HitPoint* q : {&cur_, &ref_, &centre_}) {
      q->x += mx;
      q->y += my;
    }
  }
  DriverBlock& d = DRVCOM();
  const auto real_word = [](I64 u) {
    return std::bit_cast<std::int32_t>(static_cast<float>(u) / static_cast<float>(kDflUnits));
  };
  // The points go out as offsets from the text start, in floating-point user units. The answer
  // comes back in CP(2) to CP(5) as two vectors, which span the parallelogram of the text.
  d.CP(1) = n;
  d.CP(2) = real_word(ref_.x - cur_.x);
  d.CP(3) = real_word(ref_.y - cur_.y);
  d.CP(4) = real_word(centre_.x - cur_.x);
  d.CP(5) = real_word(centre_.y - cur_.y);
  d.ctl = 256 * 5 + ctl::letter(ctl::kTextExtent);
  DRVDSP(kDrvControl);
  // Clears the status that the driver may have set, so that it does not outlast this inquiry.
  d.sta = 0;
  const auto real_of = [&](int k) { return std::bit_cast<float>(d.CP(k)); };
  const I64 a = units(real_of(2)), b = units(real_of(3)), c = units(real_of(4)),
            e = units(real_of(5));
  const HitPoint q0 = cur_, q1{q0.x + a, q0.y + b}, q2{q1.x + c, q1.y + e}, q3{q0.x + c, q0.y + e};
  text_end_ = q1;
  const HitPoint corners[5] = {q0, q1, q2, q3, q0};
  const I64 x0 = std::min({q0.x, q1.x, q2.x, q3.x}), x1 = std::max({q0.x, q1.x, q2.x, q3.x});
  const I64 y0 = std::min({q0.y, q1.y, q2.y, q3.y}), y1 = std::max({q0.y, q1.y, q2.y, q3.y});
  // True when the reference point lies in the text's parallelogram; parity counts its four edges
  // as for a closed area.
  auto reference_inside = [&] {
    int parity = 0;
    for (int i = 0; i < 4; ++i)
      DFLCRS(corners[i].x, corners[i].y, corners[i + 1].x, corners[i + 1].y, parity);
    return parity % 2 != 0;
  };
  auto edge_crosses = [&] {
    for (int i = 0; i < 4; ++i)
      if (DFLXPL(corners[i].x, corners[i].y, corners[i + 1].x, corners[i + 1].y)) return true;
    return false;
  };
  // The midpoint of one diagonal is the centre of the parallelogram: (0, 0), (100, 0), (100, 20),
  // (0, 20) gives (50, 10).
  const I64 mx = (q0.x + q2.x) / 2, my = (q0.y + q2.y) / 2;
  if (h_.mode == HitMode::aperture) {
    // The aperture's size plays no part here: its centre must lie in the text. The box comparison
    // only saves the parity count.
    if (h_.cx >= x0 && h_.cx <= x1 && h_.cy >= y0 && h_.cy <= y1 && reference_inside()) hit_ = true;
  } else if (h_.mode == HitMode::crossing) {
    if (boxes_overlap(x0, x1, y0, y1, h_.xmin, h_.xmax, h_.ymin, h_.ymax)) {
      // Three ways to meet: an edge is cut, the text lies within the polygon, or the polygon lies
      // within the text. The last two matter only when no edge is cut.
      if (edge_crosses()) {
        hit_ = true;
      } else if (DFLPIP(mx, my)) {
        inside();
      } else if (reference_inside()) {
        hit_ = true;
      }
    }
  } else if (x0 >= h_.xmin && x1 <= h_.xmax && y0 >= h_.ymin && y1 <= h_.ymax && !edge_crosses() &&
             DFLPIP(mx, my)) {
    inside();
  } else {
    outside();
  }
  cur_ = ref_;
  return hit_ ? Step::hit : Step::go_on;
}

// Sets up the conversion between stream units and device units for pixel rows. It runs at most
// once per SegmentTest, at the first record that needs it, to spare segments without pixel rows
// the driver call.
void SegmentTest::ask_unit_size() {
  unit_asked_ = true;
  DriverBlock& d = DRVCOM();
  d.set_rw(7, 1.0f);
  d.CP(1) = 0;
  d.CP(3) = 7;
  d.ctl = 256 * 4 + ctl::letter(ctl::kInquire);
  DRVDSP(kDrvControl);
  d.sta = 0;
  // rw(7) went in as 1. If it is still above 0.99 the x unit serves for y too.
  if (d.rw(7) > 0.99f) d.set_rw(7, d.rw(5));
  unit_x_ = d.rw(5);
  unit_y_ = d.rw(7);
  auto to_device = [](I64 u, double unit) {
    // A unit of 0 yields 0 instead of a division by zero. With a unit of 0.25, a length of one
    // user unit becomes 4 device units.
    return unit != 0 ? static_cast<I64>(std::trunc(static_cast<double>(u) / kDflUnits / unit)) : 0;
  };
  ux_ = to_device(dx_, unit_x_);
  uy_ = to_device(dy_, unit_y_);
  uleft_ = to_device(h_.box.left, unit_x_);
  uright_ = to_device(h_.box.right, unit_x_);
  ubottom_ = to_device(h_.box.bottom, unit_y_);
  utop_ = to_device(h_.box.top, unit_y_);
}

SegmentTest::Step SegmentTest::pixel_row(int sub, int count) {
  // The operands are consumed before any early return; otherwise the next record would be looked
  // for among them.
  if (!read(count)) return Step::refuse;
  if (sub >= col::kImageStart && sub <= col::kPixelSpan && !unit_asked_) ask_unit_size();
  // Column, row and at least one further operand are needed below.
  if (sub < col::kCellRun || !tests_ || count < 3) return Step::go_on;
  const I64 y = v_[1] + uy_, x1 = v_[0] + ux_;
  // The last column, inclusive. A span starting at 10 with length 5 ends at 14; a run of 7
  // operands has 5 cells after its x and y and also ends at 10 + 7 - 3 = 14.
  const I64 x2 = sub == col::kPixelSpan ? x1 + v_[2] - 1 : x1 + count - 3;
  const bool misses = y < ubottom_ || y > utop_ || x2 < uleft_ || x1 > uright_;
  if (h_.mode == HitMode::aperture) {
    if (!misses) hit_ = true;
    return hit_ ? Step::hit : Step::go_on;
  }
  auto to_units = [](I64 u, double unit) {
    return static_cast<I64>(std::trunc(static_cast<double>(u) * unit * kDflUnits));
  };
  const HitPoint a{to_units(x1, unit_x_), to_units(y, unit_y_)};
  const HitPoint b{to_units(x2, unit_x_), a.y};
  const HitPoint mid{(a.x + b.x) / 2, a.y};
  if (h_.mode == HitMode::crossing) {
    if (misses) return Step::go_on;
    // The row runs across the full width of the polygon's box at a height within it, so the edge
    // tests can be skipped.
    if (x1 <= uleft_ && x2 >= uright_) {
      hit_ = true;
    } else if (DFLXPL(a.x, a.y, b.x, b.y) || DFLPIP(mid.x, mid.y)) {
      hit_ = true;
    }
    return hit_ ? Step::hit : Step::go_on;
  }
  if (x1 >= uleft_ && x2 <= uright_ && y >= ubottom_ && y <= utop_ && !DFLXPL(a.x, a.y, b.x, b.y) &&
      DFLPIP(mid.x, mid.y)) {
    inside();
  } else {
    outside();
  }
  return hit_ ? Step::hit : Step::go_on;
}

// Reads the segment record by record and returns the group depth at a hit, -1 for a refused
// segment, or the depth left at its end. path_ then holds the names belonging to a hit.
int SegmentTest::run() {
  decide_tests();
  for (;;) {
    std::int32_t value = 0;
    if (!next_value(s_, value)) break;   // the end of the segment
    // Counts records, not values. As a second pass counts the same way, last_hit finds its place
    // again in a continued search.
    ++record_;
    // This comes before the dispatch because a name record changes depth_, and the events belong
    // to the groups open around the previous primitive.
    apply_events();
    const int cls = value & kClassMask, sub = (value >> kSubShift) & 15;
    const bool was_text = last_was_text_;
    // Texts are chained only when their records are adjacent; a record of any other kind in
    // between breaks the chain.
    last_was_text_ = false;
    Step step = Step::go_on;
    switch (cls) {
      case ins::kEmpty: case ins::kFill: break;
      case ins::kName: step = name(value >> kSubShift); break;
      case ins::kParameters:
        if (sub == par::kMarkerSize) {
          if (!read(1)) step = Step::refuse;
        } else if (sub == par::kJustify || sub == par::kLetterFractions) {
          if (!read(2)) step = Step::refuse;
        } else {
          // The operand count of other parameters is not known here, so the reading could not find
          // the next record.
          step = Step::refuse;
        }
        break;
      case ins::kPosition: step = position(value); break;
      case ins::kText:
        last_was_text_ = was_text;
        step = text(value >> kValueShift);
        last_was_text_ = true;
        break;
      case ins::kAttribute: step = attribute(sub, value >> kValueShift); break;
      case ins::kColour: step = pixel_row(sub, value >> kValueShift); break;
      default: step = Step::refuse; break;
    }
    if (step == Step::refuse) {
      depth_ = -1;
      return -1;
    }
    if (step == Step::hit) {
      h_.last_hit = record_;
      return depth_;
    }
  }
  // Reaching the end finishes any continued search, so the segments that follow are tested from
  // their first record.
  s_.hit_search = false;
  return depth_;
}

}  // namespace

// The one hit state is kept between calls; a continued search relies on its box, flags and last
// hit.
HitState& HS() {
  static HitState h;
  return h;
}
void hit_reset_for_tests() { HS() = HitState{}; }

int DFLOUT(std::int64_t x, std::int64_t y) { return outcode(HS().box, x, y); }

// Even-odd rule over points 1 to count, the last being the closing copy of the first. With fewer
// than two points the answer is false.
bool DFLPIP(std::int64_t x, std::int64_t y) {
  const HitState& h = HS();
  bool in = false;
  for (int i = 2; i <= h.count; ++i)
    if (edge_crosses_ray(h.px[static_cast<std::size_t>(i - 1)], h.py[static_cast<std::size_t>(i - 1)],
                         h.px[static_cast<std::size_t>(i)], h.py[static_cast<std::size_t>(i)], x, y))
      in = !in;
  return in;
}

// The caller starts parity at 0 and passes every edge of one outline; it ends at 1 when the
// reference point is inside.
void DFLCRS(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, int& parity) {
  const HitPoint r = HS().reference;
  if (edge_crosses_ray(x1, y1, x2, y2, r.x, r.y)) parity ^= 1;
}

bool DFLXPL(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
  const HitState& h = HS();
  // A piece without length cuts nothing; callers then judge it by a point test.
  if (x1 == x2 && y1 == y2) return false;
  const I64 bx0 = std::min(x1, x2), bx1 = std::max(x1, x2);
  const I64 by0 = std::min(y1, y2), by1 = std::max(y1, y2);
  for (int i = 2; i <= h.count; ++i) {
    const I64 ax = h.px[static_cast<std::size_t>(i - 1)], ay = h.py[static_cast<std::size_t>(i - 1)];
    const I64 bx = h.px[static_cast<std::size_t>(i)], by = h.py[static_cast<std::size_t>(i)];
    if (y1 == y2) {
      // A horizontal piece: an edge crossing its line within the piece.
      if ((ay < y1 && y1 <= by) || (by < y1 && y1 <= ay)) {
        // For a piece at y = 5 from x = 0 to 10 and an edge from (4, 0) to (8, 10), x is 4 + 5 * 4
        // / 10 = 6, within the piece.
        const I64 x = along(ax, y1 - ay, bx - ax, by - ay);
        if (x >= bx0 && x <= bx1) return true;
      }
      continue;
    }
    if (x1 == x2) {
      if ((ax < x1 && x1 <= bx) || (bx < x1 && x1 <= ax)) {
        const I64 y = along(ay, x1 - ax, by - ay, bx - ax);
        if (y >= by0 && y <= by1) return true;
      }
      continue;
    }
    if (!boxes_overlap(std::min(ax, bx), std::max(ax, bx), std::min(ay, by), std::max(ay, by), bx0,
                       bx1, by0, by1))
      continue;
    // Across the piece (sign of the side) and along it (position of the crossing).
    const double ux = static_cast<double>(x2 - x1), uy = static_cast<double>(y2 - y1);
    const double sa = ux * static_cast<double>(ay - y1) - uy * static_cast<double>(ax - x1);
    const double sb = ux * static_cast<double>(by - y1) - uy * static_cast<double>(bx - x1);
    // Both ends of the edge are on the same side, where 0 counts as positive. Past this line sa
    // and sb differ, so the division below is never by 0.
    if ((sa < 0) == (sb < 0)) continue;
    const double ta = ux * static_cast<double>(ax - x1) + uy * static_cast<double>(ay - y1);
    const double tb = ux * static_cast<double>(bx - x1) + uy * static_cast<double>(by - y1);
    const double t = ta + (tb - ta) * sa / (sa - sb);
    // t is the position along the piece times its squared length, which saves a division. For (0,
    // 0) to (10, 10) and the edge (0, 10) to (10, 0), sa = 100, sb = -100 and t = 100, within 0 to
    // 200.
    if (t >= 0 && t <= ux * ux + uy * uy) return true;
  }
  return false;
}

// Returns 1 when the arc satisfies the search mode and 0 otherwise. Cheap box and end-point tests
// come first, and the circle is cut with the box or polygon edges only if they leave the case
// open.
int DFLARC(HitPoint c, HitPoint s, HitPoint e, int direction) {
  const HitState& h = HS();
  const double r = std::hypot(static_cast<double>(s.x - c.x), static_cast<double>(s.y - c.y));
  // The radius is rounded up, 5.2 to 6, so that the integer box does not cut off part of the
  // circle.
  const auto big = static_cast<I64>(std::trunc(r + 0.9999));
  const I64 left = h.box.left, right = h.box.right, bottom = h.box.bottom, top = h.box.top;
  if (!boxes_overlap(c.x - big, c.x + big, c.y - big, c.y + big, left, right, bottom, top)) return 0;
  const bool s_in = DFLOUT(s.x, s.y) == 0, e_in = DFLOUT(e.x, e.y) == 0;
  if (h.mode == HitMode::aperture && (s_in || e_in)) return 1;
  if (containment_mode(h.mode) && !(s_in && e_in)) return 0;

  const bool full = s.x == e.x && s.y == e.y;
  // Swapping the ends for the other direction lets everything below treat the arc as
  // counterclockwise.
  const HitPoint from = direction == 0 ? s : e, to = direction == 0 ? e : s;
  const double a0 = angle_of(static_cast<double>(from.x - c.x), static_cast<double>(from.y - c.y));
  const double a1 = angle_of(static_cast<double>(to.x - c.x), static_cast<double>(to.y - c.y));
  const double two_pi = 2 * std::numbers::pi;
  // Adding a full turn keeps the argument positive: from 350 to 10 degrees the span is 20. Equal
  // ends would give 0, hence the separate case of the full circle.
  const double span = full ? two_pi : std::fmod(a1 - a0 + two_pi, two_pi);
  auto on_arc = [&](double x, double y) {
    if (full) return true;
    const double t = std::fmod(angle_of(x - static_cast<double>(c.x), y - static_cast<double>(c.y)) -
                                   a0 + two_pi, two_pi);
    // The small allowance keeps a point at the very end of the arc from being lost to rounding.
    return t <= span + 1e-12;
  };
  I64 ax0 = std::min(s.x, e.x), ax1 = std::max(s.x, e.x), ay0 = std::min(s.y, e.y),
      ay1 = std::max(s.y, e.y);
  if (full) {
    ax0 = c.x - big, ax1 = c.x + big, ay0 = c.y - big, ay1 = c.y + big;
  } else {
    // The quadrant boundaries the arc passes widen its box to the circle.
    for (int q = 0; q < 4; ++q) {
      const double b = q * std::numbers::pi / 2;
      // An arc from 45 to 135 degrees passes only the boundary at 90, 45 past its start and within
      // its span of 90, so just the top is widened.
      if (std::fmod(b - a0 + two_pi, two_pi) > span) continue;
      if (q == 0) ax1 = c.x + big;
      if (q == 1) ay1 = c.y + big;
      if (q == 2) ax0 = c.x - big;
      if (q == 3) ay0 = c.y - big;
    }
  }
  if (containment_mode(h.mode)) {
    if (ax0 < left || ax1 > right || ay0 < bottom || ay1 > top) return 0;
  } else if (!boxes_overlap(ax0, ax1, ay0, ay1, left, right, bottom, top)) {
    return 0;
  }
  const double cxd = static_cast<double>(c.x), cyd = static_cast<double>(c.y);
  // Both ends are outside the box here, so the arc can reach the box only by crossing one of its
  // edges.
  if (h.mode == HitMode::aperture) {
    // The circle against the lines of the box edges the arc's box reaches.
    for (const I64 x : {left, right}) {
      if (x < ax0 || x > ax1) continue;
      const double dx = static_cast<double>(x) - cxd;
      if (std::fabs(dx) > r) continue;
      const double dy = std::sqrt(r * r - dx * dx);
      for (const double y : {cyd + dy, cyd - dy})
        if (y >= static_cast<double>(bottom) && y <= static_cast<double>(top) &&
            on_arc(static_cast<double>(x), y))
          return 1;
    }
    for (const I64 y : {bottom, top}) {
      if (y < ay0 || y > ay1) continue;
      const double dy = static_cast<double>(y) - cyd;
      if (std::fabs(dy) > r) continue;
      const double dx = std::sqrt(r * r - dy * dy);
      for (const double x : {cxd + dx, cxd - dx})
        if (x >= static_cast<double>(left) && x <= static_cast<double>(right) &&
            on_arc(x, static_cast<double>(y)))
          return 1;
    }
    return 0;
  }
  for (int i = 2; i <= h.count; ++i) {
    const I64 px0 = h.px[static_cast<std::size_t>(i - 1)], py0 = h.py[static_cast<std::size_t>(i - 1)];
    const I64 px1 = h.px[static_cast<std::size_t>(i)], py1 = h.py[static_cast<std::size_t>(i)];
    if (!boxes_overlap(std::min(px0, px1), std::max(px0, px1), std::min(py0, py1),
                       std::max(py0, py1), ax0, ax1, ay0, ay1))
      continue;
    const double ex = static_cast<double>(px1 - px0), ey = static_cast<double>(py1 - py0);
    const double len2 = ex * ex + ey * ey;
    // Skips edges of at most one unit, which also keeps len2 from being 0 as a divisor.
    if (len2 <= 1) continue;
    // |p0 + t e - c|^2 = r^2 for t in 0..1.
    const double fx = static_cast<double>(px0) - cxd, fy = static_cast<double>(py0) - cyd;
    const double b = 2 * (fx * ex + fy * ey), cc = fx * fx + fy * fy - r * r;
    const double disc = b * b - 4 * len2 * cc;
    if (disc < 0) continue;
    const double root = std::sqrt(disc);
    for (const double t : {(-b - root) / (2 * len2), (-b + root) / (2 * len2)}) {
      if (t < 0 || t > 1) continue;
      if (on_arc(static_cast<double>(px0) + t * ex, static_cast<double>(py0) + t * ey))
        return h.mode == HitMode::crossing ? 1 : 0;
    }
  }
  // No edge is cut, so the arc lies wholly on one side of the polygon and its start point decides.
  return DFLPIP(s.x, s.y) ? 1 : 0;
}

void hit_polygon_batch() {
  HitState& h = HS();
  const DriverBlock& d = DRVCOM();
  const int first = d.iw(3), count = d.iw(4);
  if (h.px.size() < kMaxPolygonPoints + 2) {
    h.px.assign(kMaxPolygonPoints + 2, 0);
    h.py.assign(kMaxPolygonPoints + 2, 0);
  }
  if (first == 1) {
    h.xmin = h.ymin = 10000;
    h.xmax = h.ymax = -10000;
  }
  const int m = std::min(std::abs(count), 58);
  for (int j = 0; j < m; ++j) {
    const int i = first + j;
    if (i < 1 || i > kMaxPolygonPoints) break;
    const I64 x = units(d.iwr(5 + 2 * j)), y = units(d.iwr(6 + 2 * j));
    h.px[static_cast<std::size_t>(i)] = x;
    h.py[static_cast<std::size_t>(i)] = y;
    // Each point widens both ends of the box: the first one may be the largest.
    h.xmin = std::min(h.xmin, x);
    h.xmax = std::max(h.xmax, x);
    h.ymin = std::min(h.ymin, y);
    h.ymax = std::max(h.ymax, y);
  }
  // A positive count marks the final batch. With first 59 and count 10, n is 68, slot 69 repeats
  // point 1 and h.count becomes 69.
  if (count > 0) {
    const int n = std::clamp(first + count - 1, 0, kMaxPolygonPoints);
    h.px[static_cast<std::size_t>(n + 1)] = h.px[1];
    h.py[static_cast<std::size_t>(n + 1)] = h.py[1];
    h.count = n + 1;
    // The points are now as sent, with no hit point added; DFLHIT measures its first shift from
    // here.
    h.ox = h.oy = 0;
  }
}

// Tests one stored segment for the traversal. A hit and a refused segment both answer -1, and only
// hit_search tells them apart; 1 means that the segment had no hit.
int DFLHSG(int block, int pos) {
  HitState& h = HS();
  DisplayState& s = DS();
  const int length = block_word(block, pos);
  const auto header = static_cast<std::uint32_t>(block_word(block, pos + 1));
  const I64 dx = block_word(block, pos + 4), dy = block_word(block, pos + 5);
  start_reading(block, pos, pos + length - 1);
  h.segments_tested += 1;

  // Only the segment of the last hit is continued; the depth and names build up again as its
  // name records are read.
  const bool continuing = s.hit_search && block == h.hit_block && pos == h.hit_pos;
  if (!continuing) s.hit_search = false;
  std::array<std::int32_t, kHitLevels + 1> path{};
  int depth = 0;
  const int answer = DFLHTS(dx, dy, path, depth, continuing);
  if (answer > 0) {
    h.words.fill(0);
    // Word 0 takes the low 28 bits of the header; the group names follow from the outermost
    // inward, at most kHitLevels of them.
    h.words[0] = static_cast<std::int32_t>(header & 0x0FFFFFFFu);
    const int names = std::min(answer, kHitLevels);
    for (int k = 1; k <= names; ++k) h.words[static_cast<std::size_t>(k)] = path[static_cast<std::size_t>(k)];
    h.count_words = names + 1;
    h.hit_block = block;
    h.hit_pos = pos;
    s.hit_search = true;
    return -1;
  }
  if (answer < 0) {
    s.hit_search = false;
    return -1;
  }
  return 1;
}

int DFLHTS(std::int64_t dx, std::int64_t dy, std::array<std::int32_t, kHitLevels + 1>& path,
           int& depth, bool continuing) {
  SegmentTest t(dx, dy, path, depth, continuing);
  return t.run();
}

void DFLHIT(int function_code) {
  HitState& h = HS();
  DisplayState& s = DS();
  DriverBlock& d = DRVCOM();
  // Code 5 starts a new search; other codes continue the last one with its mode, area and window.
  if (function_code == 5) {
    s.hit_search = false;
    const float m = d.rw(3);
    // rw(3) is the aperture width when it is -10 or more; below that it selects the mode: -15
    // gives crossing, -25 containment, -35 group.
    h.mode = m >= -10.0f   ? HitMode::aperture
             : m >= -20.0f ? HitMode::crossing
             : m >= -30.0f ? HitMode::containment
                           : HitMode::group;
    const I64 px = units(d.rw(1)), py = units(d.rw(2));
    if (h.mode == HitMode::aperture) {
      h.cx = px;
      h.cy = py;
      h.hx = units(d.rw(3) * 0.5f);
      h.hy = units(d.rw(4) * 0.5f);
      h.reference = {px, py};
    } else {
      // The polygon moves with the hit point.
      const I64 mx = px - h.ox, my = py - h.oy;
      for (int i = 1; i <= h.count; ++i) {
        h.px[static_cast<std::size_t>(i)] += mx;
        h.py[static_cast<std::size_t>(i)] += my;
      }
      h.xmin += mx;
      h.xmax += mx;
      h.ymin += my;
      h.ymax += my;
      h.ox = px;
      h.oy = py;
      h.cx = (h.xmin + h.xmax) / 2;
      h.cy = (h.ymin + h.ymax) / 2;
      h.hx = (h.xmax - h.xmin) / 2;
      h.hy = (h.ymax - h.ymin) / 2;
      h.reference = h.count > 0 ? HitPoint{h.px[1], h.py[1]} : HitPoint{px, py};
    }
    h.box = {h.cx - h.hx, h.cx + h.hx, h.cy - h.hy, h.cy + h.hy};
    h.window = d.iw(1);
    h.clean.fill(false);
    h.inside.fill(false);
    h.hit_block = h.hit_pos = h.last_hit = 0;
  } else if (!s.hit_search) {
    // There is no search to continue. -1 differs from the ten zeros left by a search without a
    // hit.
    d.iw(1) = -1;
    return;
  }
  Kernel& k = K();
  const int cur = current_window();
  // The segments are read in the window of the search, which may not be the current one; the
  // second signal after the traversal switches back.
  if (h.window != cur) DFLSIG(ins::kDeviceWindow, 3, h.window);
  // Cleared before the traversal, so that the words of an earlier hit are not returned when
  // nothing is found.
  h.count_words = 0;
  h.segments_tested = 0;
  s.window_filter = h.window;
  s.last_selected = h.window;
  DFLTRV(k.cur_slot, 3, DFLHSG);
  if (h.window != cur) DFLSIG(ins::kDeviceWindow, 3, cur);
  for (int i = 1; i <= 10; ++i) d.iw(i) = i <= h.count_words ? h.words[static_cast<std::size_t>(i - 1)] : 0;
}

}  // namespace gfx
