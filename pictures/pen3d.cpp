// Model-space drawing through the viewing transformation: the three-dimensional pen with
// clipping of zoomed pictures, the model extents, the extents box with its hidden edges left
// out, the axis triad, and the boxes of named groups of geometry kept in a keyed record table.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "graphics/gfxkernel.h"
#include "graphics/gfxline.h"
#include "graphics/gfxpicture.h"
#include "graphics/gfxtext.h"
#include "pictures/picmsg.h"
#include "pictures/picstate.h"
#include "pictures/veskal.h"
#include "pictures/vemo.h"
#include "services/teluma.h"
#include "stats/matvec.h"

namespace pic {
namespace {

using Point = std::array<float, 3>;

constexpr int kFeedbackSegment = 1;
constexpr int kBoxColour = 8, kBoxYColour = 14, kBoxZColour = 17;

void line3(const Point& p, int code) { gfx::LINE3(p[0], p[1], p[2], code); }

// Outside flags of a point against the rectangle.
int outside_flags(const Point& p, float xlo, float xhi, float ylo, float yhi) {
  // Bits 1 and 2 mark low and high x, 4 and 8 low and high y; a coordinate equal to a limit counts
  // as outside. Against 0 to 1 in both directions, the point (0, 2) gives 1 + 8 = 9.
  int f = 0;
  if (p[0] <= xlo) {
    f |= 1;
  } else if (p[0] >= xhi) {
    f |= 2;
  }
  if (p[1] <= ylo) {
    f |= 4;
  } else if (p[1] >= yhi) {
    f |= 8;
  }
  return f;
}

Point between(const Point& a, const Point& b, float t) {
  return {a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2])};
}

// The box holds the three maxima first, then the three minima. The first point after GRPBEG
// overwrites all six, otherwise the preceding group's box would leak into this one.
void extend_group_box(float x, float y, float z) {
  PictureState& s = state();
  std::array<float, 6>& b = s.group_box;
  if (s.group_first != 0) {
    b = {x, y, z, x, y, z};
    s.group_first = 0;
    return;
  }
  b[0] = std::max(b[0], x), b[1] = std::max(b[1], y), b[2] = std::max(b[2], z);
  b[3] = std::min(b[3], x), b[4] = std::min(b[4], y), b[5] = std::min(b[5], z);
}

// The stored box of key (K1, K2); false when there is no table or no entry.
bool stored_box(std::int32_t k1, std::int32_t k2, std::array<float, 6>& box) {
  const std::int32_t t = state().group_table;
  if (t == 0) return false;
  const std::array<std::int32_t, 2> key = {k1, k2};
  std::array<std::int32_t, 6> words{};
  int ord = kOrdAny;
  int status = 0;
  TBLGET(t, key, ord, words, status);
  if (status != 1) return false;
  // The table stores integer words, so the floats travel as bit patterns; GRPEND does the reverse
  // conversion.
  for (std::size_t k = 0; k < 6; ++k) box[k] = std::bit_cast<float>(words[k]);
  return true;
}

}  // namespace

void MOVDR3(std::span<const float, 3> p, int pen) {
  PictureState& s = state();
  // The extents grow before the viewport check, so a point counts even when nothing can be drawn.
  EXTADD(p[0], p[1], p[2]);
  const int c = s.curvpt;
  if (c < 1 || c > kViewports || s.vpstat[c - 1][0] == 0) return;
  ViewportView& v = s.views[c - 1];
  // With viewport 1 or 8 active, pen-up moves go straight to the library. Otherwise they are only
  // remembered, and each draw first repeats the move to this viewport's own pen position.
  const bool single = s.vpstat[0][0] != 0 || s.vpstat[7][0] != 0;
  Point next{};
  TRNPNT(v.view, p, next);
  if (pen == 0) {
    v.last_pen = next;
    if (single) line3(next, 0);
    return;
  }
  if (v.rescale == 1) {
    if (!single) line3(v.last_pen, 0);
    v.last_pen = next;
    line3(next, pen);
    return;
  }
  Point a = v.last_pen;
  // The unclipped end becomes the pen position before clipping, so the next segment starts at its
  // true point even when this one is cut or rejected. CLPSEG may move the start, hence the
  // separate copy in a.
  v.last_pen = next;
  Point out{};
  int status = 0;
  CLPSEG(a, next, std::span<const float, 24>(s.vpedge[c - 1]), s.tintol, out, status);
  if (status != 0) return;
  line3(a, 0);
  line3(out, pen);
}

void EXTADD(float x, float y, float z) {
  PictureState& s = state();
  Extents& e = s.extents;
  if (e.empty != 0) {
    // The first point is both maximum and minimum on each axis, and storing it clears the empty
    // flag.
    e = {0, x, x, y, y, z, z};
  } else {
    e.xmax = std::max(e.xmax, x), e.xmin = std::min(e.xmin, x);
    e.ymax = std::max(e.ymax, y), e.ymin = std::min(e.ymin, y);
    e.zmax = std::max(e.zmax, z), e.zmin = std::min(e.zmin, z);
  }
  if (s.group_recording != 0) extend_group_box(x, y, z);
}

void EXTGET(float& xmin, float& ymin, float& zmin, float& xmax, float& ymax, float& zmax) {
  const Extents& e = state().extents;
  if (e.empty != 0) {
    xmin = ymin = zmin = xmax = ymax = zmax = 0.0F;
    return;
  }
  xmin = e.xmin, ymin = e.ymin, zmin = e.zmin;
  xmax = e.xmax, ymax = e.ymax, zmax = e.zmax;
}

// Clips in x and y only; z is interpolated along with them. On status 0 the visible part runs from
// a to out, and a is overwritten only if the start lay outside. On status -1 there is nothing to
// draw and out is not set.
void CLPSEG(std::span<float, 3> a, std::span<const float, 3> b, std::span<const float, 24> edges,
            float tolerance, std::span<float, 3> out, int& status) {
  status = 0;
  const Point pa = {a[0], a[1], a[2]};
  const Point pb = {b[0], b[1], b[2]};
  // These indices rely on the edge order VPTEDG writes: left, top, right, bottom, six floats each.
  // Index 12 is the x of the right edge, 19 the y of the bottom, 7 the y of the top.
  const float xlo = edges[0], xhi = edges[12], ylo = edges[19], yhi = edges[7];
  const int fa = outside_flags(pa, xlo, xhi, ylo, yhi);
  const int fb = outside_flags(pb, xlo, xhi, ylo, yhi);
  // A shared bit puts both ends beyond the same edge: flags 1 and 5 share bit 1 and are rejected.
  // Flags 1 and 8 share none, so the segment may still cross a corner region and goes on to the
  // edge loop.
  if ((fa & fb) != 0) {
    status = -1;
    return;
  }
  if (fa == 0 && fb == 0) {
    std::copy(pb.begin(), pb.end(), out.begin());
    return;
  }
  const std::array<float, 2> q1 = {pa[0], pa[1]}, q2 = {pb[0], pb[1]};
  bool have_first = false;
  float first_t = 0;
  for (int e = 0; e < 4; ++e) {
    const std::size_t o = static_cast<std::size_t>(6 * e);
    const std::array<float, 2> p1 = {edges[o], edges[o + 1]}, p2 = {edges[o + 3], edges[o + 4]};
    float u = 0, t = 0;
    if (stats::VECANG(p1, p2, q1, q2, 2, tolerance, u, t) != 0) continue;
    if (!(u > 0 && u < 1 && t > 0 && t < 1)) continue;
    if (fa == 0) {
      const Point p = between(pa, pb, t);
      std::copy(p.begin(), p.end(), out.begin());
      return;
    }
    if (fb == 0) {
      const Point p = between(pa, pb, t);
      std::copy(p.begin(), p.end(), a.begin());
      std::copy(pb.begin(), pb.end(), out.begin());
      return;
    }
    if (!have_first) {
      have_first = true;
      first_t = t;
      continue;
    }
    // Crossings are found in edge order, not along the segment; sorting t keeps the direction from
    // a to b. From x = 2 to x = -1 across 0 to 1, the left edge gives t = 2/3 first, then the
    // right gives 1/3, so the part runs from x = 1 to x = 0.
    const Point start = between(pa, pb, std::min(first_t, t));
    const Point end = between(pa, pb, std::max(first_t, t));
    std::copy(start.begin(), start.end(), a.begin());
    std::copy(end.begin(), end.end(), out.begin());
    return;
  }
  status = -1;
}

void BOXDRW(float x1, float x2, float y1, float y2, float z1, float z2, int colour) {
  Point d{};
  DEPDIR(1, d);
  // The signs of the depth direction give a case from 1 to 8, and each case hides the three edges
  // meeting at one corner. For d = (1, -1, 1), k is 5, which hides the edges at (x1, y2, z1).
  const int k = 1 + (d[0] <= 0 ? 1 : 0) + (d[1] > 0 ? 2 : 0) + (d[2] > 0 ? 4 : 0);
  struct Step {
    Point from;  // a move first when from[0] is not NaN
    Point to;
    std::array<int, 2> hidden;
    int colour;  // 0: keep the colour; -1: the caller's
  };
  const float none = std::nanf("");
  const std::array<Step, 12> steps = {{
      {{none, 0, 0}, {x2, y1, z1}, {7, 8}, kBoxColour},
      {{none, 0, 0}, {x2, y2, z1}, {6, 8}, -1},
      {{none, 0, 0}, {x1, y2, z1}, {5, 6}, 0},
      {{none, 0, 0}, {x1, y1, z1}, {5, 7}, kBoxYColour},
      {{none, 0, 0}, {x1, y1, z2}, {3, 7}, kBoxZColour},
      {{none, 0, 0}, {x2, y1, z2}, {3, 4}, -1},
      {{none, 0, 0}, {x2, y2, z2}, {2, 4}, 0},
      {{none, 0, 0}, {x1, y2, z2}, {1, 2}, 0},
      {{none, 0, 0}, {x1, y1, z2}, {1, 3}, 0},
      {{x2, y1, z2}, {x2, y1, z1}, {4, 8}, 0},
      {{x2, y2, z1}, {x2, y2, z2}, {2, 6}, 0},
      {{x1, y2, z2}, {x1, y2, z1}, {1, 5}, 0},
  }};
  gfx::BGNPIC(kFeedbackSegment);
  SETCLR(kBoxColour);
  MOVDR3(Point{x1, y1, z1}, 0);
  for (const Step& st : steps) {
    if (st.colour > 0) SETCLR(st.colour);
    // Colours are set even for hidden edges, because later steps with colour 0 inherit them.
    if (st.colour < 0) SETCLR(colour);
    if (!std::isnan(st.from[0])) MOVDR3(st.from, 0);
    const bool hidden = k == st.hidden[0] || k == st.hidden[1];
    // A hidden edge becomes a pen-up move, so the pen still reaches the corner where the next edge
    // starts. Every corner also enters the model extents through MOVDR3.
    MOVDR3(st.to, hidden ? 0 : 1);
  }
  gfx::ENDPIC();
}

void AXTRIA() {
  const PictureState& s = state();
  std::array<float, 4> r{};
  DEVSIZ(r);
  if (r[3] == 0.0F) svc::MSGSYS("AXTRIA");
  // Converts millimetres to device units, r[3] being metres per unit: a length of 10 with r[3] =
  // 0.2 gives 0.05.
  const float full = s.rpopt[5] * 0.001F / r[3];
  gfx::BGNPIC(kFeedbackSegment);
  SETCLR(s.ipopt[5]);
  for (int i = 1; i <= s.nviews && i <= kViewports; ++i) {
    const float len = i >= 4 ? 0.6F * full : full;
    if (s.vpstat[i - 1][0] == 0) continue;
    const ViewportView& v = s.views[i - 1];
    // The triad sits at the viewport's last pen position, so MOVDR3 must have placed that pen
    // beforehand.
    const float ox = v.last_pen[0], oy = v.last_pen[1];
    for (int a = 1; a <= 3; ++a) {
      gfx::LINE(ox, oy, 0);
      // Rows 1 and 2 of the rotation give the axis on the picture plane; row 3 is left out, so an
      // axis pointing along the depth shrinks towards a point.
      const float tx = ox + len * v.rotation[mat_index(1, a)];
      const float ty = oy + len * v.rotation[mat_index(2, a)];
      gfx::LINE(tx, ty, 1);
      // The label starts 5 percent beyond the tip.
      gfx::LINE(ox + 1.05F * (tx - ox), oy + 1.05F * (ty - oy), 0);
      CHRSIZ(s.rpopt[4]);
      PAXLAB(a);
    }
  }
  gfx::ENDPIC();
}

void PAXLAB(int axis) {
  static constexpr std::array<std::string_view, 3> kLetters = {"X", "Y", "Z"};
  if (axis < 1 || axis > 3) {
    PICMSG(kMsgWrongNumber);
    svc::MSGSYS("AXLAB");
  }
  gfx::CHARC(kLetters[static_cast<std::size_t>(axis - 1)]);
}

void GRPRST() {
  PictureState& s = state();
  // Nothing refers to the table once it is forgotten: its memory goes back.
  TBLDEL(s.group_table);
  // Zero makes stored_box report no entry and lets the next GRPBEG create a new table.
  s.group_table = 0;
  s.group_recording = 0;
}

void GRPBEG(std::int32_t k1, std::int32_t k2) {
  PictureState& s = state();
  if (s.group_table == 0) TBLNEW(s.group_table, 2, 6, 1, 0, 0);
  std::array<float, 6> box{};
  // The old record goes first, so GRPEND inserts a key that is not yet there. Until then the group
  // has no box, and GRPVIS reports it visible.
  if (stored_box(k1, k2, box)) TBLREM(s.group_table, std::array<std::int32_t, 2>{k1, k2}, 1);
  s.group_key = {k1, k2};
  s.group_first = 1;
  s.group_recording = 1;
}

void GRPEND() {
  PictureState& s = state();
  if (s.group_recording == 0) return;
  std::array<std::int32_t, 6> words{};
  for (std::size_t k = 0; k < 6; ++k) words[k] = std::bit_cast<std::int32_t>(s.group_box[k]);
  int status = 0;
  TBLINS(s.group_table, s.group_key, words, status);
  s.group_recording = 0;
}

// Two opposite corners are enough to merge an axis-aligned box. The model extents are not touched
// here.
void GRPMRG(std::int32_t k1, std::int32_t k2) {
  std::array<float, 6> box{};
  if (state().group_recording == 0 || !stored_box(k1, k2, box)) return;
  extend_group_box(box[0], box[1], box[2]);
  extend_group_box(box[3], box[4], box[5]);
}

int GRPVIS(std::int32_t k1, std::int32_t k2) {
  const PictureState& s = state();
  std::array<float, 6> box{};
  if (!stored_box(k1, k2, box)) return 1;
  bool any = false;
  float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  for (int i = 1; i <= s.nviews && i <= kViewports; ++i) {
    if (s.vpstat[i - 1][0] == 0) continue;
    // Rotation can make any corner the outermost, so all eight are transformed. Bits 1, 2 and 4
    // select maximum x, y and z: corner 5 is maximum x, minimum y, maximum z.
    for (int corner = 0; corner < 8; ++corner) {
      const Point p = {(corner & 1) != 0 ? box[0] : box[3], (corner & 2) != 0 ? box[1] : box[4],
                       (corner & 4) != 0 ? box[2] : box[5]};
      Point q{};
      TRNPNT(s.views[i - 1].view, p, q);
      if (!any) {
        xmin = xmax = q[0];
        ymin = ymax = q[1];
        any = true;
      }
      xmin = std::min(xmin, q[0]), xmax = std::max(xmax, q[0]);
      ymin = std::min(ymin, q[1]), ymax = std::max(ymax, q[1]);
    }
  }
  // With no active viewport the group counts as visible.
  int visible = 1;
  if (any) {
    std::array<float, 6> w{};
    gfx::DATWIN(w);
    // The test compares one rectangle spanning all active viewports with the window; touching its
    // border counts as visible.
    visible = xmax >= w[0] && xmin <= w[1] && ymax >= w[2] && ymin <= w[3] ? 1 : 0;
  }
  // The stored box enters the extents whatever the answer, and also the box of a group being
  // recorded.
  EXTADD(box[0], box[1], box[2]);
  EXTADD(box[3], box[4], box[5]);
  return visible;
}

void GRPDEL(std::int32_t k1, std::int32_t k2) {
  std::array<float, 6> box{};
  if (stored_box(k1, k2, box)) TBLREM(state().group_table, std::array<std::int32_t, 2>{k1, k2}, 1);
}

// The size is the transformed box diagonal in units of px, rounded down: a distance of 0.5 with px
// = 0.2 gives 2.
int GRPSIZ(std::int32_t k1, std::int32_t k2) {
  const PictureState& s = state();
  std::array<float, 6> box{};
  // An unknown group has no size.
  if (!stored_box(k1, k2, box)) return 0;
  const ViewportView& v = s.views[static_cast<std::size_t>(std::clamp(s.curvpt, 1, kViewports) - 1)];
  Point a{}, b{};
  TRNPNT(v.view, Point{box[0], box[1], box[2]}, a);
  TRNPNT(v.view, Point{box[3], box[4], box[5]}, b);
  float w = 0, h = 0, unit = 0, px = 0, py = 0;
  MNUSIZ(w, h, unit, px, py);
  // The negated comparison also catches NaN, so the division sees only a positive px.
  if (!(px > 0)) return 0;
  return static_cast<int>(std::floor(stats::VECDST(3, a, b) / px));
}

}  // namespace pic
