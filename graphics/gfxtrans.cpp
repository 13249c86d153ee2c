// Transformations, windows, viewports, matrix helpers and polygon clipping.
#include "graphics/gfxtrans.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "graphics/drvins.h"
#include "graphics/gfxerror.h"
#include "graphics/gfxpicture.h"

namespace gfx {
namespace {

// The smallest extent of a window or viewport; both are used as divisors later.
constexpr float kMinExtent = 0.000001f;

float& at(Matrix& m, int i, int j) { return m[4 * j + i]; }  // 0-based row i, column j
float at(const Matrix& m, int i, int j) { return m[4 * j + i]; }

// The clipping box bound of PLANE (1..6) and the coordinate it limits (0 x, 1 y, 2 z).
float plane_bound(int plane) { return K().win_limits[plane - 1]; }
// Planes 1 and 2 limit x, 3 and 4 y, 5 and 6 z; the odd one of a pair is the lower bound.
int plane_axis(int plane) { return (plane - 1) / 2; }

// Takes a point that passed all planes. Modes 1 and 2 collect it in out, modes 0 and 2 send it to
// the device. The first point is remembered, so that POLCLP can close the outline with it.
void clip_output(const Point4& v, int mode, PolygonOut& out) {
  Kernel& k = K();
  ClipperState& c = k.clipper;
  const float x = v[0] / v[3], y = v[1] / v[3], z = v[2] / v[3];
  if (c.pen == 1) {
    c.first_out = {x, y, z};
    if (k.last_ltype != 1) {
      SNDATR(ins::kAttribute, atr::kLineType, 1);
      k.last_ltype = 1;
    }
  }
  if (mode == 1 || mode == 2) {
    // At the limit the point is dropped, and in mode 2 it is not sent either.
    if (out.count() >= kMaxPolygonPoints) return;
    out.x.push_back(x);
    out.y.push_back(y);
    out.z.push_back(z);
  }
  if (mode == 0 || mode == 2) {
    const float p[3] = {x, y, z};
    SNDPAR(ins::kPosition, c.pen == 1 ? pos::kMove : pos::kDraw, std::span<const float>(p));
  }
  c.pen = 3;
  c.any_output = 1;
}

// Passes V into plane P of the pipeline (planes run from the highest down to 1).
void clip_at(int p, const Point4& v, int mode, PolygonOut& out) {
  if (p == 0) {
    clip_output(v, mode, out);
    return;
  }
  // Each plane remembers its first and last vertex. An edge that changes sides yields its cut
  // point first and then, if the new vertex is inside, the vertex itself. This order keeps the
  // outline in sequence.
  ClipperState& c = K().clipper;
  ClipperPlane& s = c.plane[p];
  const int outside = CLPTST(v, p);
  if (s.has_first == 0) {
    s.has_first = 1;
    s.first = s.last = v;
    s.last_outside = outside;
    // Records how far down any vertex got, so that closing can skip planes that saw none.
    c.lowest = std::min(c.lowest, p);
  } else if (outside != s.last_outside) {
    // The cut needs the previous vertex, so it is computed before s.last is replaced.
    const Point4 cut = CLPCUT(v, s.last, p);
    s.last = v;
    s.last_outside = outside;
    s.pending = -1;
    clip_at(p - 1, cut, mode, out);
    s.pending = 0;
  } else {
    s.last = v;
  }
  if (outside == 0) clip_at(p - 1, v, mode, out);
}

// In two dimensions the z planes 5 and 6 are left out.
int top_plane() { return K().dim_mode == 2 ? 4 : 6; }

}  // namespace

void IDEN() {
  if (ENTRTN(26, kFree) == 0) return;
  IDNMAT(K().m);
  // With the matrix marked inactive, the next MATCMP takes its matrix over as it is, without a
  // product.
  K().mat_active = 0;
}

void MODTRN(int mode) {
  if (ENTRTN(23, kFree) == 0) return;
  set_argument(2);
  K().comp_mode = CHKINT(mode, 0, 1);
}

void COMP(const Matrix& t) {
  if (ENTRTN(25, kFree) == 0) return;
  MATCMP(t);
}

void SAVTRN(Matrix& t) {
  if (ENTRTN(34, kFree) == 0) return;
  t = K().m;
}

void BGNTRN() {
  if (ENTRTN(35, kFree) == 0) return;
  Kernel& k = K();
  if (k.depth == kStackLevels) {
    ERRRPT(162, k.depth);
    return;
  }
  // The composition modes are stacked as bits, the newest lowest: modes 1, 0, 1 give 1, 2 and then
  // 5. ENDTRN takes them off again with the remainder by 2 and a halving.
  if (k.depth == 0) k.mode_bits = 0;
  k.stack_m[k.depth] = k.m;
  k.stack_active[k.depth] = k.mat_active;
  k.depth += 1;
  k.mode_bits = 2 * k.mode_bits + k.comp_mode;
}

void ENDTRN() {
  if (ENTRTN(36, kFree) == 0) return;
  Kernel& k = K();
  if (k.depth == 0) {
    ERRRPT(162, 0);
    return;
  }
  k.depth -= 1;
  // Matrix, active flag and composition mode must come back together, or MATCMP would combine the
  // next matrix wrongly.
  k.m = k.stack_m[k.depth];
  k.mat_active = k.stack_active[k.depth];
  k.comp_mode = k.mode_bits % 2;
  k.mode_bits /= 2;
}

void WINDW(std::span<const float, 4> w) {
  if (ENTRTN(20, kFree) == 0) return;
  WINSET(2, w);
}

void VPORT(std::span<const float, 4> v) {
  if (ENTRTN(40, kPictureClosed) == 0) return;
  VPTSET(2, v);
}

// Takes pairs of low and high bound. Each is kept as extent and centre and also as limits: 0 and
// 10 give 10 and 5. An error names the position of the pair's low bound.
void WINSET(int n, std::span<const float> w) {
  Kernel& k = K();
  k.win_pending = n;
  for (int i = 1; i <= n; ++i) {
    const float lo = w[2 * i - 2], hi = w[2 * i - 1];
    const float d = hi - lo;
    if (!(d >= kMinExtent)) {  // also a NaN
      ERRRPT(152, 2 * i - 1);
      return;
    }
    k.win_block[2 * i - 2] = d;
    k.win_block[2 * i - 1] = lo + 0.5f * d;
    k.win_limits[2 * i - 2] = lo;
    k.win_limits[2 * i - 1] = hi;
  }
  k.dim_mode = n;
  k.tolerance = k.win_block[0] * 0.000001f;
  // Until CSIZES is called, the text follows the window: 1/80 of its width and 1/40 of its height,
  // so 1.25 and 2.5 for a window of 100 by 100.
  if (k.text.size_set == 0) {
    k.text.char_width = std::fabs(k.win_limits[1] - k.win_limits[0]) * 0.0125f;
    k.text.char_height = std::fabs(k.win_limits[3] - k.win_limits[2]) * 0.025f;
  }
  if (k.open_segment != 0) SNDPAR(ins::kParameters, par::kWindow, std::span<const float>(k.win_block));
}

void VPTSET(int n, std::span<const float> v) {
  Kernel& k = K();
  for (int i = 1; i <= n; ++i) {
    const float lo = v[2 * i - 2], hi = v[2 * i - 1];
    const float d = hi - lo;
    if (!(d >= kMinExtent)) {
      ERRRPT(152, 2 * i - 1);
      return;
    }
    k.vp_block[2 * i - 2] = d;
    k.vp_block[2 * i - 1] = lo + 0.5f * d;
  }
  // Set after all pairs have passed, so a refused viewport is not marked as pending.
  k.vp_pending = n;
}

void USRWIN(float x, float y, float z, float& xw, float& yw, float& zw) {
  if (ENTRTN(250, kFree) == 0) return;
  Point4 p{x, y, z, 1};
  if (K().mat_active != 0) PNTTRN(p);
  xw = p[0] / p[3];
  yw = p[1] / p[3];
  zw = p[2] / p[3];
}

void WINUSR(int init, float xw, float yw, float zw, float& xu, float& yu, float& zu) {
  if (ENTRTN(249, kFree) == 0) return;
  Kernel& k = K();
  set_argument(1);
  init = CHKINT(init, 0, 1);
  // While inverse_valid is set, init 0 uses the stored inverse as it is; a caller who changed the
  // matrix asks for a new one with init 1.
  if (init == 1 || k.inverse_valid == 0) {
    const ErrorContext before = k.err;
    Matrix copy{};
    SAVTRN(copy);
    int flag = 0;
    MATINV(copy, flag);
    if (flag == -1) ERRRPT(503, flag);
    // SAVTRN is a routine entry of its own, so the caller's error context is put back after it.
    k.err.call = before.call;
    k.err.routine = before.routine;
    k.inverse = copy;
    k.inverse_valid = 1;
  }
  Point4 r{};
  VECMAT(Point4{xw, yw, zw, 1}, k.inverse, r);
  xu = r[0] / r[3];
  yu = r[1] / r[3];
  zu = r[2] / r[3];
}

void WINNDC(float xw, float yw, float zw, float& xn, float& yn, float& zn) {
  if (ENTRTN(248, kFree) == 0) return;
  const Kernel& k = K();
  const float in[3] = {xw, yw, zw};
  float o[3];
  for (int a = 0; a < 3; ++a) {
    const float vext = k.vp_block[2 * a], vcen = k.vp_block[2 * a + 1];
    // Scales the distance from the window's low edge to the viewport and adds the viewport's low
    // edge. For window 0 to 10 and a viewport of extent 0.5 and centre 0.5, 2 gives 0.2 * 0.5 +
    // 0.25 = 0.35.
    o[a] = (in[a] - k.win_limits[2 * a]) / k.win_block[2 * a] * vext + (vcen - vext / 2);
  }
  xn = o[0];
  yn = o[1];
  zn = o[2];
}

void NDCWIN(float xn, float yn, float zn, float& xw, float& yw, float& zw) {
  if (ENTRTN(247, kFree) == 0) return;
  const Kernel& k = K();
  const float in[3] = {xn, yn, zn};
  float o[3];
  for (int a = 0; a < 3; ++a) {
    const float vext = k.vp_block[2 * a], vcen = k.vp_block[2 * a + 1];
    // The reverse of WINNDC: 0.35 gives (0.35 - 0.25) * 10 / 0.5 = 2.
    o[a] = (in[a] - (vcen - vext / 2)) * k.win_block[2 * a] / vext + k.win_limits[2 * a];
  }
  xw = o[0];
  yw = o[1];
  zw = o[2];
}

void VECMAT(const Point4& p, const Matrix& m, Point4& result) {
  // Summed in a local copy, because PNTTRN passes the same point as input and result.
  Point4 r{0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) continue;
    for (int j = 0; j < 4; ++j) r[j] += p[i] * at(m, j, i);
  }
  result = r;
}

void MATMUL(const Matrix& a, const Matrix& b, Matrix& c) {
  // The local result allows c to be one of the factors, as in MATCMP.
  Matrix r{};
  for (int j = 0; j < 4; ++j) {
    for (int l = 0; l < 4; ++l) {
      const float blj = at(b, l, j);
      if (blj == 0) continue;
      for (int i = 0; i < 4; ++i) at(r, i, j) += at(a, i, l) * blj;
    }
  }
  c = r;
}

// Inverts in place, but works on a copy: every exit with flag -1 leaves m as it came.
void MATINV(Matrix& m, int& flag) {
  flag = 0;
  float a[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) a[i][j] = at(m, i, j);
  // Equilibrate: rows by their largest element, then small columns by theirs.
  float rs[4], cs[4];
  for (int i = 0; i < 4; ++i) {
    float big = 0;
    for (int j = 0; j < 4; ++j) big = std::max(big, std::fabs(a[i][j]));
    if (!(big > 0)) {
      flag = -1;
      return;
    }
    rs[i] = 1 / big;
    for (int j = 0; j < 4; ++j) a[i][j] *= rs[i];
  }
  for (int j = 0; j < 4; ++j) {
    float big = 0;
    for (int i = 0; i < 4; ++i) big = std::max(big, std::fabs(a[i][j]));
    cs[j] = big < 1 && big > 0 ? 1 / big : 1;
    for (int i = 0; i < 4; ++i) a[i][j] *= cs[j];
  }
  // Gauss-Jordan elimination with full pivoting.
  int ipiv[4] = {0, 0, 0, 0}, indxr[4], indxc[4];
  // Each step takes the largest element among the unused rows and columns as pivot and swaps it
  // onto the diagonal. The swaps are recorded to be undone at the end.
  for (int step = 0; step < 4; ++step) {
    float big = -1;
    int irow = 0, icol = 0;
    for (int j = 0; j < 4; ++j) {
      if (ipiv[j] == 1) continue;
      for (int l = 0; l < 4; ++l) {
        if (ipiv[l] == 0 && std::fabs(a[j][l]) > big) {
          big = std::fabs(a[j][l]);
          irow = j;
          icol = l;
        }
      }
    }
    // A column chosen twice means that no usable pivot was left, as with a NaN in the matrix.
    if (++ipiv[icol] > 1) {
      flag = -1;
      return;
    }
    if (irow != icol)
      for (int l = 0; l < 4; ++l) std::swap(a[irow][l], a[icol][l]);
    indxr[step] = irow;
    indxc[step] = icol;
    // The rows and columns were scaled above, which is what makes a fixed limit meaningful for
    // matrices of any size.
    if (!(std::fabs(a[icol][icol]) > 1e-6f)) {
      flag = -1;
      return;
    }
    const float pivinv = 1 / a[icol][icol];
    // The inverse grows in the place of the matrix: the pivot becomes 1 before its row is scaled,
    // just as a[r][icol] becomes 0 before its row is reduced.
    a[icol][icol] = 1;
    for (int l = 0; l < 4; ++l) a[icol][l] *= pivinv;
    for (int r = 0; r < 4; ++r) {
      if (r == icol) continue;
      const float f = a[r][icol];
      a[r][icol] = 0;
      for (int l = 0; l < 4; ++l) a[r][l] -= a[icol][l] * f;
    }
  }
  // Row swaps turn into column swaps of the inverse and must be undone in reverse order.
  for (int l = 3; l >= 0; --l) {
    if (indxr[l] != indxc[l])
      for (int r = 0; r < 4; ++r) std::swap(a[r][indxr[l]], a[r][indxc[l]]);
  }
  // inverse(A) = C inverse(R A C) R.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) at(m, i, j) = cs[i] * a[i][j] * rs[j];
}

void MATCMP(const Matrix& t) {
  Kernel& k = K();
  if (k.mat_active == 0) {
    k.mat_active = 1;
    k.m = t;
    return;
  }
  // Mode 0 applies the new matrix to points before the current one, mode 1 after it.
  if (k.comp_mode == 0) {
    MATMUL(k.m, t, k.m);
  } else {
    MATMUL(t, k.m, k.m);
  }
}

void PNTTRN(Point4& p) { VECMAT(p, K().m, p); }

int CLPTST(const Point4& p, int plane) {
  // Multiplying the bound by w avoids a division: with bound 10, w 2 and x 15, 15 is not above 20,
  // so the point is inside. A point on the bound is inside too.
  const float bound = plane_bound(plane) * p[3];
  const float a = p[plane_axis(plane)];
  return plane % 2 == 1 ? (a < bound ? 1 : 0) : (a > bound ? 1 : 0);
}

Point4 CLPCUT(const Point4& p, const Point4& l, int plane) {
  const int axis = plane_axis(plane);
  const float c = plane_bound(plane);
  const float d = c * p[3] - p[axis];
  // The two points must lie on different sides, which keeps the divisor from being zero. With
  // bound 10, w 1 and x 14 and 6, t is -4 / -8 = 0.5.
  const float t = d / (d - (c * l[3] - l[axis]));
  Point4 r{};
  for (int i = 0; i < 4; ++i) r[i] = p[i] + t * (l[i] - p[i]);
  // Puts the cut exactly on the plane, free of the rounding of the interpolation.
  r[axis] = c * r[3];
  return r;
}

void POLCLP(int flag, int mode, const Point4& v, PolygonOut& out) {
  ClipperState& c = K().clipper;
  const int top = top_plane();
  // Flag 0 starts a new polygon and passes its first vertex, -1 closes it without using v, and
  // other values add a vertex.
  if (flag == 0) {
    c = ClipperState{};
  }
  if (flag != -1) {
    clip_at(top, v, mode, out);
    return;
  }
  // Each plane clips its closing edge from last to first vertex. The order from the top down is
  // needed because a cut handed on becomes the last vertex of the planes below, and it may lower
  // c.lowest during the loop.
  for (int p = top; p >= c.lowest && p >= 1; --p) {
    ClipperPlane& s = c.plane[p];
    if (s.has_first == 0) continue;
    if (CLPTST(s.last, p) != CLPTST(s.first, p)) {
      s.pending = 1;
      clip_at(p - 1, CLPCUT(s.first, s.last, p), mode, out);
    }
  }
  // Repeating the first output point closes the outline. It was already divided by w, hence the 1
  // here; with nothing visible nothing is sent.
  if (c.any_output != 0) clip_output(Point4{c.first_out[0], c.first_out[1], c.first_out[2], 1},
                                     mode, out);
  c.pen = 3;
}

}  // namespace gfx
