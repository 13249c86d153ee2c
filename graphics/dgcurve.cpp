// Diagram package: curves and markers against the axes, the package's marker symbols, polygon
// hatching with rings, and bars. Tables are read through DGTVAL (so AUTINC applies); values at
// or above UNDEF, and values that are not finite, are gaps.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "graphics/dgpack.h"
#include "graphics/gfxerror.h"
#include "graphics/gfxkernel.h"
#include "graphics/gfxline.h"
#include "graphics/gfxtext.h"

namespace gfx {
namespace {

// Upper bound on polygon edges crossed by a single hatch line; DGHTCH gives up with -1 beyond it.
constexpr int kMaxCrossings = 40;
constexpr float kMarkerFillMm = 0.3f;   // spacing of a filled marker's hatching
constexpr float kBarHatchMm = 2.0f;
constexpr float kDefaultMarkerMm = 3.0f;

// A marker primitive's points on the -40..40 grid; the action ends a polyline (1, open) or a
// polygon (2, closed).
struct MarkPoint {
  std::int8_t x, y, action;
};
// Start and count are bytes, so the point table as a whole must stay below 256 entries; it holds
// 117.
struct Primitive {
  std::uint8_t start, count;
};

constexpr MarkPoint kPoints[] = {
    // 0: small square
    {-20, -20, 0}, {-20, 20, 0}, {20, 20, 0}, {20, -20, 2},
    // 1: triangle
    {-34, -20, 0}, {34, -20, 0}, {0, 40, 2},
    // 2: large square
    {-40, -40, 0}, {40, -40, 0}, {40, 40, 0}, {-40, 40, 2},
    // 3: diamond
    {0, -40, 0}, {40, 0, 0}, {0, 40, 0}, {-40, 0, 2},
    // 4: circle
    {-37, -15, 0}, {-28, -28, 0}, {-15, -37, 0}, {0, -40, 0}, {15, -37, 0}, {28, -28, 0},
    {37, -15, 0}, {40, 0, 0}, {37, 15, 0}, {28, 28, 0}, {15, 37, 0}, {0, 40, 0}, {-15, 37, 0},
    {-28, 28, 0}, {-37, 15, 0}, {-40, 0, 2},
    // 5: flat diamond
    {0, -25, 0}, {40, 0, 0}, {0, 25, 0}, {-40, 0, 2},
    // 6
    {25, 0, 0}, {0, 40, 0}, {-25, 0, 2},
    // 7: plus
    {0, -40, 0}, {0, 40, 1}, {-40, 0, 0}, {40, 0, 1},
    // 8: cross
    {-40, -40, 0}, {40, 40, 1}, {-40, 40, 0}, {40, -40, 1},
    // 9: inverted Y
    {-34, -20, 0}, {0, 0, 0}, {34, -20, 1}, {0, 0, 0}, {0, 40, 1},
    // 10: small cross
    {-20, -20, 0}, {20, 20, 1}, {-20, 20, 0}, {20, -20, 1},
    // 11
    {-28, -28, 0}, {28, 28, 1}, {-28, 28, 0}, {28, -28, 1},
    // 12
    {-40, 0, 0}, {40, 0, 1}, {0, 25, 0}, {0, -25, 1},
    // 13: dot
    {-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 2},
    // 14
    {23, 0, 0}, {0, 40, 0}, {-23, 0, 2},
    // 15
    {-23, 0, 0}, {-34, -20, 0}, {34, -20, 0}, {23, 0, 2},
    // 16
    {40, 0, 0}, {40, 40, 0}, {-40, 40, 0}, {-40, 0, 2},
    // 17: hour-glass
    {-40, -40, 0}, {40, -40, 0}, {0, 0, 0}, {40, 40, 0}, {-40, 40, 0}, {0, 0, 2},
    // 18
    {28, 28, 0}, {15, 37, 0}, {0, 40, 0}, {-15, 37, 0}, {-28, 28, 0}, {0, 0, 0}, {-28, -28, 0},
    {-15, -37, 0}, {0, -40, 0}, {15, -37, 0}, {28, -28, 0}, {0, 0, 2},
    // 19
    {-34, -20, 0}, {0, -20, 0}, {0, 40, 2},
    // 20
    {0, -20, 0}, {34, -20, 0}, {0, 40, 2},
    // 21
    {40, 0, 0}, {0, 25, 0}, {-40, 0, 2},
    // 22
    {40, 0, 0}, {0, 40, 0}, {-40, 0, 2},
    // 23: upper half circle
    {40, 0, 0}, {37, 15, 0}, {28, 28, 0}, {15, 37, 0}, {0, 40, 0}, {-15, 37, 0}, {-28, 28, 0},
    {-37, 15, 0}, {-40, 0, 2},
};

constexpr std::array<Primitive, 24> make_primitives() {
  // The counts must follow the order of kPoints, since each start is the sum of the counts before
  // it: 4 + 3 + 4 + 4 puts the circle at 15.
  constexpr std::uint8_t counts[24] = {4, 3, 4, 4, 16, 4, 3, 4, 4, 5, 4, 4,
                                       4, 4, 3, 4, 4, 6, 12, 3, 3, 3, 3, 9};
  std::array<Primitive, 24> p{};
  std::uint8_t start = 0;
  for (std::size_t i = 0; i < 24; ++i) {
    p[i] = {start, counts[i]};
    start = static_cast<std::uint8_t>(start + counts[i]);
  }
  return p;
}
constexpr std::array<Primitive, 24> kPrimitives = make_primitives();
// Catches a wrong total when points are added, but not two counts whose errors cancel out.
static_assert(kPrimitives[23].start + kPrimitives[23].count == std::size(kPoints));

// A code below 100 is a single part; a larger one holds two, the first in code / 100 and the
// second in code % 100. Thus 51 is primitive 1 after two quarter turns, and 1205 is primitive 12
// followed by primitive 5.
constexpr int kCodes[90] = {
    0,    1,    51,   7,    8,    2,    3,    4,    708,  703,  700,  901,  5951, 1205, 3730,
    702,  703,  704,  904,  5904, 800,  901,  5951, 5,    30,   802,  1003, 1104, 104,  5104,
    1300, 1301, 1351, 1305, 1330, 1302, 1303, 1304, 504,  3004, 0,    1,    51,   5,    30,
    2,    3,    4,    1702, 4202, 0,    1401, 6551, 2105, 630,  1602, 2203, 2304, 1804, 4304,
    0,    1501, 6451, 7105, 5630, 6602, 7203, 7304, 104,  5104, 0,    1901, 7051, 8105, 9630,
    9102, 9703, 9804, 504,  3004, 0,    2001, 6951, 3105, 4630, 4102, 4703, 4804, 502,  3002};

float page_per_mm() {
  float xmm = 0, ymm = 0;
  MMLENG("PAGE", xmm, ymm);
  return xmm;
}

std::size_t at(int one_based) { return static_cast<std::size_t>(one_based - 1); }

// One part of a marker (primitive S mod 25 turned by S / 25 quarter turns).
void draw_part(int s, bool filled, float cx, float cy, float unit, float spacing) {
  const int p = s % 25, r = s / 25;
  if (p >= 24) return;
  const Primitive& prim = kPrimitives[static_cast<std::size_t>(p)];
  // Sixteen places are just enough for the circle, the longest run of points up to an ending
  // action. A longer primitive needs larger arrays.
  std::array<float, 16> xs{}, ys{};
  int n = 0;
  for (int i = 0; i < prim.count; ++i) {
    const MarkPoint& m = kPoints[prim.start + i];
    float x = m.x, y = m.y;
    switch (r) {
      // Turns are clockwise: one quarter turn takes (40, 0) to (0, -40).
      case 1: x = m.y, y = -m.x; break;
      case 2: x = -m.x, y = -m.y; break;
      case 3: x = -m.y, y = m.x; break;
      default: break;
    }
    xs[static_cast<std::size_t>(n)] = cx + unit * x;
    ys[static_cast<std::size_t>(n)] = cy + unit * y;
    ++n;
    if (m.action == 0) continue;
    // Only closed outlines can be filled; open strokes such as the plus look the same either way.
    // Hatching goes first and the outline is drawn over it.
    if (m.action == 2 && filled)
      (void)DGHTCH(xs, ys, n, {}, 0, xs[0], ys[0], spacing, 0.0f, 1);
    DGPLIN(xs, ys, n, m.action == 2 ? 1 : 0, 1);
    n = 0;
  }
}

}  // namespace

void PLOTAB(std::span<const float> xtab, std::span<const float> ytab, int n, int ipen) {
  DGENTR(621);
  DGARGN(3);
  n = CHKINT(n, 1, kDgMaxPoints);
  if (DG().ptvalid == 0) DGPTRN();
  int pen = 0;
  for (int i = 1; i <= n; ++i) {
    const float x = DGTVAL(1, xtab, i), y = DGTVAL(2, ytab, i);
    // A NaN fails both comparisons and so counts as a gap. The pen is lifted after a gap, so the
    // next valid point is reached by a move and no line bridges the hole.
    if (x < kUndef && y < kUndef) {
      DGPEN(x, y, pen);
      pen = ipen;
    } else {
      pen = 0;
    }
  }
  DGPEND();
  DGEXIT();
}

void PLOMAR(std::span<const float> xtab, std::span<const float> ytab, int n, int mark) {
  DGENTR(624);
  DGARGN(3);
  n = CHKINT(n, 1, kDgMaxPoints);
  DGARGN(4);
  mark = CHKINT(mark, -255, 255);
  if (DG().ptvalid == 0) DGPTRN();
  float lx = 0.5f, ly = 0.5f;
  // The negative size asks DGMARK to work it out at the first marker; the result is written back
  // and reused for the rest.
  float size = -1.0f;
  for (int i = 1; i <= n; ++i) {
    const float x = DGTVAL(1, xtab, i), y = DGTVAL(2, ytab, i);
    if (!(x < kUndef && y < kUndef)) continue;
    DGMARK(mark, x, y, size);
    lx = x, ly = y;
  }
  // Drawing a symbol leaves the pen on its outline. Moving to the last marker's centre gives
  // DGPEND the height of the data point; without valid points it is 0.5.
  LINE(lx, ly, 0);
  DGPEND();
  DGEXIT();
}

// Closes a curve: the strides return to 1, which ends the effect of AUTINC, and the pen moves
// without drawing to the right edge at its current height. Call it after the last table access.
void DGPEND() {
  DiagramState& g = DG();
  g.stride = {1, 1, 1, 1};
  float x = 0, y = 0, z = 0;
  DATUSR(x, y, z);
  DGPEN(g.pmax[0], y, 0);
}

void DGMARK(int mark, float x, float y, float& size) {
  int n = 0;
  bool filled = false;
  if (mark >= 0) {
    // Symbols repeat every 100. Numbers 40 to 89 are filled, and adding 100 fills 0 to 7 as well,
    // so 45 and 105 both give the filled large square. Negative marks and remainders from 90 up
    // fall back to symbol 0.
    n = mark % 100;
    if (n >= 90) n = 0;
    filled = n >= 40 || (n < 8 && mark >= 100);
  }
  if (size < 0) {
    float mm = 0;
    DATMAR(mm);
    if (mm == 0) mm = kDefaultMarkerMm;
    size = mm * page_per_mm();
  }
  // The symbol grid is 80 units wide, so one unit is an eightieth of the size.
  const float unit = size / 80.0f;
  const float spacing = filled ? kMarkerFillMm * page_per_mm() : 0.0f;
  const int code = kCodes[n];
  if (code < 100) {
    draw_part(code, filled, x, y, unit, spacing);
  } else {
    draw_part(code / 100, filled, x, y, unit, spacing);
    // The second part stays an outline, so it remains visible on a filled first part.
    draw_part(code % 100, false, x, y, unit, spacing);
  }
}

// Hatches by scan lines in a frame turned so that the lines are horizontal, joining the crossings
// in pairs, which leaves inner rings open. ANGLE is in radians and IRING holds the one-based first
// vertex of each further ring. Returns 0, -1 for too many crossings or -2 for an odd number; lines
// drawn before a failure stay.
int DGHTCH(std::span<float> x, std::span<float> y, int n, std::span<const int> iring, int nring,
           float xref, float yref, float spacing, float angle, int ipen) {
  if (n < 2 || !(spacing > 0) || !std::isfinite(spacing)) return 0;
  const double pi = std::numbers::pi;
  double a = std::fmod(static_cast<double>(angle), pi);
  // A hatch direction repeats every half turn, so 135 degrees becomes -45. Tiny angles count as
  // exactly horizontal, which avoids rounding in the turn.
  if (a > pi / 2) a -= pi;
  const bool turn = std::fabs(a) > 0.001;
  const float c = turn ? static_cast<float>(std::cos(a)) : 1.0f;
  const float s = turn ? static_cast<float>(std::sin(a)) : 0.0f;
  // The polygon moved and turned, in a copy: the caller's vertices are never touched.
  std::vector<float> tx(static_cast<std::size_t>(n)), ty(static_cast<std::size_t>(n));
  float ymin = INFINITY, ymax = -INFINITY;
  for (std::size_t i = 0; i < tx.size(); ++i) {
    const float px = x[i] - xref, py = y[i] - yref;
    tx[i] = px * c + py * s;
    ty[i] = py * c - px * s;
    ymin = std::min(ymin, ty[i]);
    ymax = std::max(ymax, ty[i]);
  }
  // Infinite limits would give the line loop no proper end.
  if (!std::isfinite(ymin) || !std::isfinite(ymax)) return 0;
  // Ring starts (0-based), then the end.
  std::vector<int> starts{0};
  for (int j = 0; j < nring && static_cast<std::size_t>(j) < iring.size(); ++j) {
    const int v = iring[static_cast<std::size_t>(j)] - 1;
    // Ring starts must rise strictly and lie inside the polygon; others are ignored, so no ring is
    // empty.
    if (v > starts.back() && v < n) starts.push_back(v);
  }
  starts.push_back(n);
  // Keeps to lines within the polygon's height: from -3 to 5 with spacing 2, k runs from -1 to 2
  // and the lines lie at -2, 0, 2 and 4.
  const double kfirst = std::ceil(static_cast<double>(ymin) / spacing);
  const double klast = std::floor(static_cast<double>(ymax) / spacing);
  std::array<float, kMaxCrossings> cross{};
  int status = 0;
  for (double k = kfirst; k <= klast; k += 1) {
    const float line = static_cast<float>(k * spacing);
    int nc = 0;
    for (std::size_t r = 0; r + 1 < starts.size() && status == 0; ++r) {
      const int b = starts[r], e = starts[r + 1];
      for (int i = b; i < e; ++i) {
        const std::size_t p = static_cast<std::size_t>(i);
        const std::size_t q = static_cast<std::size_t>(i + 1 < e ? i + 1 : b);
        const float yk = ty[p], yn = ty[q];
        // A vertex exactly on the line counts as above it, so a boundary passing through it is
        // counted once and a peak touching the line not at all. Horizontal edges never qualify,
        // which keeps the division below away from zero.
        if (!((yk >= line && yn < line) || (yn >= line && yk < line))) continue;
        if (nc == kMaxCrossings) {
          status = -1;
          break;
        }
        cross[static_cast<std::size_t>(nc++)] = tx[p] + (line - yk) / (yn - yk) * (tx[q] - tx[p]);
      }
    }
    if (status == 0 && nc % 2 != 0) status = -2;
    if (status != 0) break;
    std::sort(cross.begin(), cross.begin() + nc);
    const bool backward = static_cast<long long>(k - kfirst) % 2 == 1;
    for (int pair = 0; pair < nc / 2; ++pair) {
      // Every other line is drawn from its far end to shorten pen travel: with 4 crossings the
      // strokes go 3 to 2, then 1 to 0.
      const int i0 = backward ? nc - 1 - 2 * pair : 2 * pair;
      const int i1 = backward ? i0 - 1 : i0 + 1;
      float sx[2], sy[2];
      const float ends[2] = {cross[static_cast<std::size_t>(i0)], cross[static_cast<std::size_t>(i1)]};
      for (int e = 0; e < 2; ++e) {
        // Turns the ends back by the angle and restores the reference point.
        sx[e] = ends[e] * c - line * s + xref;
        sy[e] = ends[e] * s + line * c + yref;
      }
      DGPLIN(sx, sy, 2, 0, ipen);
    }
  }
  return status;
}

// Width and height may be negative, as for a bar below its base; the corners still form a closed
// outline.
void DGBOUT(float x0, float y0, float w, float h) {
  const float x[4] = {x0 + w, x0, x0, x0 + w};
  const float y[4] = {y0, y0, y0 + h, y0 + h};
  DGPLIN(x, y, 4, 1, 1);
}

namespace {

void DGBARS(std::span<const float> start, std::span<const float> base, std::span<const float> tab,
            int n, float width, float a, int d, int flag) {
  DiagramState& g = DG();
  std::int32_t none[1] = {0};
  DATCHR(std::span<std::int32_t>(none, 0), 0, g.chr, 10);
  const float angle = g.chr[7], cosine = g.chr[5];
  const bool slanted = std::fabs(cosine) > 0.05f && std::fabs(cosine) < 0.95f;
  // Character rotation is set to zero while bars are drawn if the text is slanted, and the saved
  // angle is put back at the end.
  if (slanted) CROTA(0);
  if (g.ptvalid == 0) DGPTRN();
  // Table 1 is read along the bar positions, tables 2 and 3 both along the bar lengths. The normal
  // mapping must be restored afterwards, or later curves would read the wrong axes.
  g.tmap = {d, 3 - d, 3 - d};
  // Elements 0 and 5 are the diagonal scales of the two directions, turning the width from axis
  // units into page units.
  const float bwp = width * g.ptran[at(d) * 5];
  const float sp = flag < 0 ? kBarHatchMm * page_per_mm() : 0.0f;
  for (int i = 1; i <= n; ++i) {
    const float p = DGTVAL(1, start, i), b = DGTVAL(2, base, i), v = DGTVAL(3, tab, i);
    // A gap in any of the three values drops the bar, so this test has to follow all three DGTVAL
    // calls.
    if (!(g.lastv[0] < kUndef && g.lastv[1] < kUndef && g.lastv[2] < kUndef)) continue;
    const float lo = p - bwp / 2, hi = p + bwp / 2;
    float xs[4], ys[4];
    if (d == 1) {
      xs[0] = lo, ys[0] = v, xs[1] = hi, ys[1] = v, xs[2] = hi, ys[2] = b, xs[3] = lo, ys[3] = b;
    } else {
      xs[0] = v, ys[0] = lo, xs[1] = v, ys[1] = hi, xs[2] = b, ys[2] = hi, xs[3] = b, ys[3] = lo;
    }
    if (flag != 0) {
      // Each bar is hatched from its own centre, so the pattern sits alike in every bar, whatever
      // its position.
      const float rx = d == 1 ? p : (b + v) / 2, ry = d == 1 ? (b + v) / 2 : p;
      (void)DGHTCH(xs, ys, 4, {}, 0, rx, ry, sp, a, 1);
    }
    if (d == 1) {
      DGBOUT(lo, b, bwp, v - b);
    } else {
      DGBOUT(b, lo, v - b, bwp);
    }
  }
  g.tmap = {1, 2, 3};
  // DGPEND is not called for bars, so AUTINC is ended here.
  g.stride[0] = g.stride[1] = g.stride[2] = 1;
  if (slanted) CROTA(angle);
}

}  // namespace

void HACBAR(std::span<const float> start, std::span<const float> base, std::span<const float> tab,
            int n, float width, float angle, int idir) {
  DGENTR(627);
  DGARGN(4);
  n = CHKINT(n, 1, 100);
  DGARGN(7);
  idir = CHKINT(idir, 1, 3);
  const int d = DG().dmap[at(idir)];
  if (d > 2) ERRRPT(113, idir);
  float a = -1.0f;
  int flag = 0;
  if (angle >= 0) {
    // The angle comes in degrees and is turned along with the bars: 45 becomes 135 for direction
    // 2. A negative angle means outlines only.
    a = (d == 2 ? angle + 90.0f : angle) * 0.01745329f;
    flag = -1;
  }
  DGBARS(start, base, tab, n, width, a, d, flag);
  DGEXIT();
}

void PLHIS(std::span<const float> tab, int n, float width, float angle) {
  DGENTR(675);
  DiagramState& g = DG();
  // Yields 1 or 2 when exactly that direction was defined by DEFAXI, and 0 or 3 when neither or
  // both were, which is an error.
  int d = g.kind[0] == 1 ? 1 : 0;
  if (g.kind[1] == 1) d += 2;
  if (d != 1 && d != 2) {
    ERRRPT(692, d);
    return DGEXIT();
  }
  // One-element tables are enough: the base repeats with increment 0, and the positions count 1,
  // 2, 3 to match the category centres. DGBARS resets both strides.
  AUTINC(0.0f, 2);
  AUTINC(1.0f, 1);
  const float first[1] = {1.0f};
  // Bars grow from the start of the value axis, which need not be zero.
  const float base[1] = {g.umin[at(3 - d)]};
  HACBAR(first, base, tab, n, width, angle, d);
  DGEXIT();
}

}  // namespace gfx
