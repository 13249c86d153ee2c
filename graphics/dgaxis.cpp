// Diagram package: axis definitions with nice scales, table access, the current axis, axis
// lines with their ticks, minor ticks and grids.
#include <algorithm>
#include <cmath>

#include "graphics/dgpack.h"
#include "graphics/gfxerror.h"
#include "graphics/gfxkernel.h"
#include "graphics/gfxline.h"
#include "graphics/gfxtext.h"

namespace gfx {
namespace {

// Turns a one-based direction, side or table number into an array index. Zero would wrap to a huge
// unsigned value, so the number must be at least 1.
std::size_t at(int one_based) { return static_cast<std::size_t>(one_based - 1); }

// Defines direction D from the range of TAB (table kind K); DECADES for exponent axes.
void define_from_table(std::span<const float> tab, int n, int idir, bool decades) {
  // The sign of N carries the orientation: its absolute value is the point count, while a negative
  // N swaps the limits and negates the step, so that the axis runs backwards.
  DiagramState& g = DG();
  DGARGN(2);
  const int m = CHKINT(n < 0 ? -n : n, 1, kDgMaxPoints);
  DGARGN(3);
  idir = CHKINT(idir, 1, 3);
  const int k = idir;
  const std::size_t j = at(g.dmap[at(idir)]);
  float vmin = 0, vmax = 0;
  // Stride 0 marks a table set by AUTINC, of which just the first element is read: start 10,
  // increment 2 and 5 points give 10 to 18. NICLAB and NIGLAB need rising limits, so the increment
  // must be positive here.
  if (g.stride[at(k)] == 0) {
    vmin = tab.empty() ? kUndef : tab[0];
    vmax = vmin + static_cast<float>(m - 1) * g.inc[at(k)];
  } else {
    MIMATB(tab, m, 1, vmin, vmax);
  }
  float a = 0, b = 0, s = 1;
  if (decades) {
    NIGLAB(vmin, vmax, a, b);
  } else {
    NICLAB(vmin, vmax, 5, a, b, s);
  }
  if (n > 0) {
    g.umin[j] = a, g.umax[j] = b, g.step[j] = s;
  } else {
    g.umin[j] = b, g.umax[j] = a, g.step[j] = -s;
  }
  g.kind[j] = 0;
  DGAXCH(static_cast<int>(j) + 1);
}

// Keeps how far outwards the current axis has grown, so that a later return to the same side and
// direction resumes there. Side 0, an axis through a free position, has no slot and is not kept.
void save_offset() {
  DiagramState& g = DG();
  if (g.curside >= 1 && g.curdir >= 1) g.saveoff[at(g.curside)][at(g.curdir)] = g.ax.offset;
}

// The local frame of the current axis with its line at page coordinate POS.
void set_axis_frame(float pos) {
  DiagramState& g = DG();
  g.ax.pos = pos;
  Matrix& m = g.ax.tran;
  m.fill(0);
  m[10] = 1, m[15] = 1;
  // The matrix is stored by columns, with the shift in elements 12 and 13. Positive b points up
  // from a horizontal axis but left from a vertical one, which is why SELAX flips the sign for
  // direction 2.
  if (g.curdir == 1) {   // (a, b) -> (PMIN(1) + a, POS + b)
    m[0] = 1, m[5] = 1, m[12] = g.pmin[0], m[13] = pos;
  } else {               // (a, b) -> (POS - b, PMIN(2) + a)
    m[4] = -1, m[1] = 1, m[12] = pos, m[13] = g.pmin[1];
  }
}

// Axis-local point to page point.
void to_page(float a, float b, float& x, float& y) {
  const Matrix& m = DG().ax.tran;
  x = m[0] * a + m[4] * b + m[12];
  y = m[1] * a + m[5] * b + m[13];
}

void local_line(float a0, float b0, float a1, float b1, int ipen) {
  float x[2], y[2];
  to_page(a0, b0, x[0], y[0]);
  to_page(a1, b1, x[1], y[1]);
  DGPLIN(x, y, 2, 0, ipen);
}

void read_characters() {
  std::int32_t none[1] = {0};
  DATCHR(std::span<std::int32_t>(none, 0), 0, DG().chr, 10);
}

void DGAXLN() {
  DiagramState& g = DG();
  read_characters();
  const float tick = g.ax.sign * g.chr[1] * 0.5f;
  local_line(g.ax.length, g.ax.offset, 0, g.ax.offset, 1);
  for (int i = 1; i <= g.ax.count; ++i) {
    const float a = g.ax.foff + static_cast<float>(i - 1) * g.ax.pstep;
    local_line(a, g.ax.offset, a, g.ax.offset + tick, 1);
  }
  // The offset moves on to the tick ends, so whatever is placed next starts clear of them. AXTIC
  // depends on this step and subtracts it again.
  g.ax.offset += tick;
}

void DGGRID(float frac, int nsub, int d, int ipen, int kind) {
  DiagramState& g = DG();
  const int other = 3 - d;
  float width = g.pmax[at(other)] - g.pmin[at(other)];
  const float limit = g.ax.length + 0.001f;
  float p2 = g.pstep[at(other)];
  const float x0 = g.pmin[0], y0 = g.pmin[1];
  const float pstep = g.ax.pstep;
  if (!(pstep > 0)) return;   // no tick spacing, no grid
  auto grid_line = [&](float a) {
    // A positive width draws from the far edge back, a negative one from the near edge out. With
    // width 100 the first line runs from 100 to 0 and, once the sign is flipped, the next from 0
    // to 100, which saves pen travel.
    const float w = std::max(width, 0.0f);
    if (ipen != 2 && ipen != -1) {
      float x[2], y[2];
      if (d == 1) {
        x[0] = x[1] = x0 + a, y[0] = y0 + w, y[1] = y0 + w - width;
      } else {
        y[0] = y[1] = y0 + a, x[0] = x0 + w, x[1] = x0 + w - width;
      }
      DGPLIN(x, y, 2, 0, ipen);
      if (ipen == 1) width = -width;
      return;
    }
    // Dotted and marked grids place one point per tick of the other direction, counted from the
    // edge where the line starts. Width and p2 change sign together, so the next line walks the
    // same points in reverse.
    const int points = g.count[at(other)];
    for (int i = 0; i < points; ++i) {
      const float s = w - static_cast<float>(i) * p2;
      const float px = d == 1 ? x0 + a : x0 + s;
      const float py = d == 1 ? y0 + s : y0 + a;
      if (ipen == 2) {
        LINE(px, py, 0);
        LINE(px, py, 1);
      } else {
        LINE(px, py, 0);
        // Reset for each point because DGMARK writes the computed size back into it.
        float size = -1.0f;
        DGMARK(3, px, py, size);
      }
    }
    width = -width;
    p2 = -p2;
  };
  // Starting one step before the first tick covers subdivisions between the axis start and that
  // tick; positions below 0 are dropped further down. The second condition ends the loop when a
  // step is too small to change base.
  for (float base = g.ax.foff - pstep; base <= limit && base + pstep > base; base += pstep) {
    for (int jj = 1; jj <= nsub; ++jj) {
      const float c = static_cast<float>(jj - 1) * frac;
      float a = base;
      if (kind == 1) {
        a = base + c * pstep;
      } else if (jj > 1) {
        // Logarithmic spacing within one decade per tick step: with 9 subdivisions c runs from 0
        // to 8, and c = 1 lands at log10(2) = 0.301 of the step. A descending axis measures from
        // the other end, giving 0.699.
        float v = std::log10(1.0f + c);
        if (g.ax.step < 0) v = 1.0f - v;
        a = base + v * pstep;
      }
      if (a >= 0 && a <= limit) grid_line(a);
    }
  }
}

void grid(int routine, int nsub, int ipen, int kind) {
  DGENTR(routine);
  DGARGN(1);
  nsub = CHKINT(nsub, 1, 100);
  DGARGN(2);
  ipen = CHKINT(ipen, -1, 255);
  if (ipen != 0) {
    if (DG().curdir == 0) ERRRPT(633, 0);
    const float frac = (kind == 1 ? 1.0f : 9.0f) / static_cast<float>(nsub);
    DGGRID(frac, nsub, DG().curdir, ipen, kind);
  }
  DGEXIT();
}

}  // namespace

// Stride 0 makes the table a computed series from its first element. DGPEND and DGBARS set the
// stride back to 1, so the call has to precede each plot that needs it.
void AUTINC(float inc, int idir) {
  DGENTR(629);
  DGARGN(2);
  idir = CHKINT(idir, 1, 4);
  DG().stride[at(idir)] = 0;
  DG().inc[at(idir)] = inc;
  DGEXIT();
}

void DEFAXA(std::span<const float> tab, int n, int idir) {
  DGENTR(670);
  define_from_table(tab, n, idir, false);
  DGEXIT();
}

// Takes exponents rather than values: the limits are widened to whole numbers and the step stays
// 1, one decade per tick.
void DEFAXX(std::span<const float> tab, int n, int idir) {
  DGENTR(671);
  define_from_table(tab, n, idir, true);
  DGEXIT();
}

void DEFAXI(int ncat, int istep, int idir) {
  DGENTR(602);
  DiagramState& g = DG();
  DGARGN(3);
  idir = CHKINT(idir, 1, 3);
  const std::size_t j = at(g.dmap[at(idir)]);
  DGARGN(1);
  ncat = CHKINT(ncat, 1, 100);
  DGARGN(2);
  istep = CHKINT(istep, 1, 100);
  g.count[j] = ncat;
  // Category i is centred on the whole number i and owns half a unit on each side, so 5 categories
  // span 0.5 to 5.5.
  g.umin[j] = 0.5f;
  g.umax[j] = static_cast<float>(ncat) + 0.5f;
  g.step[j] = static_cast<float>(istep);
  g.kind[j] = 1;
  DGAXCH(static_cast<int>(j) + 1);
  DGEXIT();
}

// Elements past the end of the table and gaps are skipped. If nothing valid remains, the limits
// come back crossed, which NICLAB and NIGLAB report as an error.
void MIMATB(std::span<const float> tab, int n, int istep, float& xmin, float& xmax) {
  DGENTR(640);
  DGARGN(2);
  n = CHKINT(n, 1, kDgMaxPoints);
  xmin = kUndef;
  xmax = -kUndef;
  for (int i = 1; i <= n; ++i) {
    const long long idx = static_cast<long long>(i - 1) * istep;
    if (idx < 0 || static_cast<std::size_t>(idx) >= tab.size()) continue;
    const float v = tab[static_cast<std::size_t>(idx)];
    if (!std::isfinite(v) || !(v < kUndef)) continue;
    xmin = std::min(xmin, v);
    xmax = std::max(xmax, v);
  }
  DGEXIT();
}

// Picks a step of 1, 2, 5 or 10 times a power of ten and widens the range to multiples of it. For
// 3 to 97 in 5 intervals, d is 18.8, p is 10 and f is 1.88, so the step is 20 and the range 0 to
// 100.
void NICLAB(float xmin, float xmax, int nint, float& a, float& b, float& step) {
  DGENTR(642);
  DGARGN(1);
  if (!std::isfinite(xmin) || !std::isfinite(xmax) || !(xmin < xmax)) ERRRPT(113, 0);
  DGARGN(3);
  nint = CHKINT(nint, 1, 1000);
  const float d = (xmax - xmin) / static_cast<float>(nint);
  double e = std::trunc(std::log(static_cast<double>(d)) / 2.302585);
  // Truncation rounds a negative exponent upwards, so values below 1 need one less; d = 0.05 gives
  // p = 0.01 and f = 5.
  if (d < 1.0f) e -= 1;
  const double p = std::pow(10.0, e);
  const double f = d / p;
  // The thresholds are the geometric means of neighbouring factors: the square roots of 2, 10 and
  // 50.
  const double factor = f < 1.414214 ? 1 : f < 3.162278 ? 2 : f < 7.071068 ? 5 : 10;
  const double s = static_cast<float>(factor * p);
  double q = xmin / s;
  double k = std::trunc(q);
  if (q < 0) k -= 1;
  // Undoes the rounding when xmin already lies on a multiple, or just below one within the
  // tolerance: q = -3 became -4 and returns to -3.
  if (std::fabs(k + 1 - q) < 2.0e-5) k += 1;
  const float lower = static_cast<float>(k * s);
  q = xmax / s;
  k = std::trunc(q);
  if (q >= -1) k += 1;
  if (std::fabs(q + 1 - k) < 2.0e-5) k -= 1;
  const float upper = static_cast<float>(k * s);
  step = static_cast<float>(s);
  // The tolerance may leave a rounded limit slightly inside the data, so the data limits win.
  a = std::min(lower, xmin);
  b = std::max(upper, xmax);
  DGEXIT();
}

// Widens to whole numbers, -1.3 to 2.4 becoming -2 to 3; a limit within 1e-5 of its truncated
// value is not pushed outwards.
void NIGLAB(float xmin, float xmax, float& a, float& b) {
  DGENTR(643);
  DGARGN(1);
  if (!std::isfinite(xmin) || !std::isfinite(xmax) || !(xmin < xmax)) ERRRPT(113, 0);
  double i = std::trunc(static_cast<double>(xmin));
  if (std::fabs(xmin - i) > 1.0e-5 && xmin < 0) i -= 1;
  a = static_cast<float>(i);
  i = std::trunc(static_cast<double>(xmax));
  if (std::fabs(xmax - i) > 1.0e-5 && xmax >= 0) i += 1;
  b = static_cast<float>(i);
  DGEXIT();
}

void SELAX(int iax) {
  DGENTR(603);
  DiagramState& g = DG();
  // Must come before curside and curdir change, or the old offset would be stored under the new
  // axis.
  save_offset();
  DGARGN(1);
  const int k = iax < 0 ? -iax : iax;
  if (k < 1 || k > 3 || g.dmap[at(k)] > 2) ERRRPT(113, iax);
  const int d = g.dmap[at(k)];
  const int side = iax >= 0 ? 1 : 2;
  // The sign makes ticks point out of the diagram: down or left on side 1, up or right on side 2.
  g.ax.sign = iax >= 0 ? -1.0f : 1.0f;
  if (d == 2) g.ax.sign = -g.ax.sign;
  g.curside = side;
  g.curdir = d;
  const float pos = side == 1 ? g.pmin[at(3 - d)] : g.pmax[at(3 - d)];
  g.ax.offset = g.saveoff[at(side)][at(d)];
  set_axis_frame(pos);
  const std::size_t j = at(d);
  g.ax.umin = g.umin[j], g.ax.umax = g.umax[j], g.ax.step = g.step[j];
  g.ax.first = g.first[j], g.ax.count = g.count[j];
  g.ax.foff = g.foff[j], g.ax.pstep = g.pstep[j];
  g.ax.length = g.pmax[j] - g.pmin[j];
  DGEXIT();
}

void AXIS(int ipos, int iax) {
  DGENTR(610);
  DiagramState& g = DG();
  // The layout has to be valid before SELAX copies positions and tick spacing into the current
  // axis.
  if (g.ptvalid == 0) DGPTRN();
  DGARGN(1);
  ipos = CHKINT(ipos, -3, 3);
  const bool draw = ipos >= 0;
  int p = ipos < 0 ? -ipos : ipos;
  // Position 1 starts afresh at the diagram edge, 2 continues outside what is already there, and 0
  // or 3 goes through the current pen position. A negative number sets up the axis without drawing
  // it.
  if (p == 3) p = 0;
  SELAX(iax);
  const int other = 3 - g.curdir;
  float pos = g.ax.pos;
  if (p == 0) {
    float x = 0, y = 0, z = 0;
    DATUSR(x, y, z);
    pos = other == 1 ? x : y;
    g.ax.offset = 0;
    g.curside = 0;
  } else {
    if (p == 2 && g.used[at(g.curside)][at(g.curdir)] == 0) {
      ERRRPT(642, 2);
      p = 1;
    }
    if (p == 2) {
      g.ax.offset = g.saveoff[at(g.curside)][at(g.curdir)];
    } else {
      g.used[at(g.curside)][at(g.curdir)] = 1;
      g.saveoff[at(g.curside)][at(g.curdir)] = 0;
      g.ax.offset = 0;
    }
  }
  set_axis_frame(pos);
  if (draw) DGAXLN();
  DGEXIT();
}

void AXTIC(int nsub) {
  DGENTR(615);
  DiagramState& g = DG();
  if (g.curdir == 0) ERRRPT(633, 0);
  read_characters();
  DGARGN(1);
  nsub = CHKINT(nsub, 1, 100);
  const int n = nsub - 1;
  if (n > 0 && g.ax.pstep > 0) {
    const float len = g.ax.sign * g.chr[1] * 0.25f;
    const float d = g.ax.pstep / static_cast<float>(nsub);
    // Minor ticks are half as long as the main ones, so twice their length leads from the tick
    // ends back to the axis line. This holds only while the offset and character data are as
    // DGAXLN left them.
    const float b = g.ax.offset - 2.0f * len;
    float a = g.ax.foff - g.ax.pstep;
    for (bool done = false; !done;) {
      for (int i = 0; i < n && !done; ++i) {
        const float next = a + d;
        // A step too small to move the position ends the ticks as the axis end does.
        done = next > g.ax.length || next <= a;
        a = next;
        if (!done && a >= 0) local_line(a, b, a, b + len, 1);
      }
      // Steps over the main tick. With spacing 10 and 5 subdivisions, ticks fall at 2, 4, 6 and 8,
      // and 10 is left out.
      a += d;
    }
  }
  DGEXIT();
}

void AXGRD(int nsub, int ipen) { grid(617, nsub, ipen, 1); }
void AXGGRD(int nsub, int ipen) { grid(618, nsub, ipen, 2); }

}  // namespace gfx
