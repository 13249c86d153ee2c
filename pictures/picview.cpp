// Viewing transformation of three-dimensional pictures and the fit of the model into the
// viewports. A model point p of viewport i is shown at
//   box centre + scale * R (p - centre),
// R the upper 3 x 3 block of the rotation; the viewing matrix is rebuilt (VEWMAT) whenever eye,
// rotation, scale, centre or box change.
#include <algorithm>
#include <array>
#include <cmath>

#include "pictures/picmsg.h"
#include "pictures/picstate.h"
#include "pictures/vemo.h"
#include "services/teluma.h"
#include "stats/matvec.h"

namespace pic {
namespace {

float length3(std::span<const float, 3> v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

Matrix4 identity() {
  Matrix4 m{};
  for (int k = 1; k <= 4; ++k) m[mat_index(k, k)] = 1.0F;
  return m;
}

// The result is built in its own matrix, so a caller may assign it back to one of the operands, as
// ROTVEW does.
Matrix4 product(const Matrix4& a, const Matrix4& b) {
  Matrix4 c{};
  stats::MXMULT(a, b, c, 4, 4, 4);
  return c;
}

// The smaller side of viewport I's box.
float span_of(int i) {
  // Elements 0 to 2 are the box's low corner and 3 to 5 its high corner; a box 2 wide and 1 high
  // gives 1.
  const std::array<float, 6>& b = state().vpbox[i - 1];
  return std::min(b[3] - b[0], b[4] - b[1]);
}

}  // namespace

// The rotation must be in place before VEWMAT, which reads it to rebuild the viewing matrix.
void SETEYE(int viewport, std::span<const float, 3> eye, int iax) {
  PictureState& s = state();
  ViewportView& v = s.views[viewport - 1];
  std::copy(eye.begin(), eye.end(), v.eye.begin());
  AXONY(eye, s.gaptol, iax, v.rotation);
  VEWMAT(viewport);
}

void INIEYE(std::span<float, 3> eye) {
  const std::array<float, 3>& e = state().initial_eye;
  std::copy(e.begin(), e.end(), eye.begin());
}

// Builds the rotation from three perpendicular unit rows: u to the right, w upwards and d towards
// the eye. Eye (0, 0, 5) with IAX 2 gives d = (0, 0, 1), u = (1, 0, 0) and w = (0, 1, 0).
void AXONY(std::span<const float, 3> eye, float tolerance, int iax, std::array<float, 16>& m) {
  const float len = length3(eye);
  // Written as a negation so that a length that is not a number is refused as well; M is then left
  // untouched.
  if (!(len > tolerance)) {
    PICMSG(kMsgZeroEyeDirection);
    svc::MSGUSE(1);
    return;
  }
  const std::array<float, 3> d = {eye[0] / len, eye[1] / len, eye[2] / len};
  if (iax == 0 || iax < -3 || iax > 3) {
    PICMSG(kMsgWrongIax);
    svc::MSGSYS("AXONY");
  }
  std::array<float, 3> up{};
  // The size of IAX names the model axis shown upwards and its sign the direction: -2 gives (0,
  // -1, 0).
  up[static_cast<std::size_t>(std::abs(iax) - 1)] = iax > 0 ? 1.0F : -1.0F;
  std::array<float, 3> u{};
  std::array<float, 3> w{};
  stats::VECCRS(up, d, u);
  const float ulen = length3(u);
  // Both vectors have length 1, so ulen is the sine of the angle between them and drops to 0 when
  // the eye lies on the up axis. Dividing by it there would give a meaningless direction.
  if (ulen > tolerance) {
    for (float& x : u) x /= ulen;
    stats::VECCRS(d, u, w);
  } else {
    // The eye looks along the up axis: the table's direction is shown upwards.
    switch (iax) {
      case -3: w = {0, -1, 0}; break;
      case -2: w = {-1, 0, 0}; break;
      case -1: w = {0, 0, -1}; break;
      case 1: w = {0, 0, 1}; break;
      case 2: w = {1, 0, 0}; break;
      default: w = {0, 1, 0}; break;
    }
    stats::VECCRS(w, d, u);
  }
  // Only the 3 x 3 block and element (4, 4) are written; the rest of M must already be zero.
  for (int c = 1; c <= 3; ++c) {
    m[mat_index(1, c)] = u[c - 1];
    m[mat_index(2, c)] = w[c - 1];
    m[mat_index(3, c)] = d[c - 1];
  }
  m[mat_index(4, 4)] = 1.0F;
}

// ANGLE is in degrees, and an axis other than 2 or 3 is taken as x. The matrix is stored by
// columns: 90 degrees about axis 3 turns (1, 0, 0) into (0, 1, 0).
void ROTAXS(int axis, float angle, std::array<float, 9>& m) {
  m = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const float a = angle * 3.1415927F / 180.0F;
  const float c = std::cos(a);
  const float s = std::sin(a);
  auto at = [](int r, int col) { return static_cast<std::size_t>((col - 1) * 3 + (r - 1)); };
  if (axis == 3) {
    m[at(1, 1)] = c, m[at(1, 2)] = -s, m[at(2, 1)] = s, m[at(2, 2)] = c;
  } else if (axis == 2) {
    m[at(1, 1)] = c, m[at(1, 3)] = s, m[at(3, 1)] = -s, m[at(3, 3)] = c;
  } else {
    m[at(2, 2)] = c, m[at(2, 3)] = -s, m[at(3, 2)] = s, m[at(3, 3)] = c;
  }
}

void ROTVEW(int viewport, const std::array<float, 9>& q, int order) {
  ViewportView& v = state().views[viewport - 1];
  // Element (4, 4) stays 0 and so becomes 0 in the rotation too. VEWMAT is unaffected, because
  // SCLROW writes the last row anew.
  Matrix4 p{};
  for (int r = 1; r <= 3; ++r) {
    for (int c = 1; c <= 3; ++c) p[mat_index(r, c)] = q[static_cast<std::size_t>((c - 1) * 3 + (r - 1))];
  }
  // Multiplying from the left turns the picture about the device axes, from the right about the
  // model's own axes.
  v.rotation = order == 0 ? product(p, v.rotation) : product(v.rotation, p);
  VEWMAT(viewport);
}

// The steps apply in the order shift, rotate, scale, shift. Scaling comes before the move to the
// box centre, which would otherwise be scaled too. With scale 0.5 and box centre x = 1, a point 2
// units to the right of the model centre lands at x = 2.
void VEWMAT(int viewport) {
  ViewportView& v = state().views[viewport - 1];
  const std::array<float, 6>& box = state().vpbox[viewport - 1];
  Matrix4 t1 = identity();
  t1[mat_index(1, 4)] = -v.centre[0];
  t1[mat_index(2, 4)] = -v.centre[1];
  t1[mat_index(3, 4)] = -v.centre[2];
  Matrix4 a = product(v.rotation, t1);
  SCLROW(v.scale, a, 4, a);
  Matrix4 t2 = identity();
  t2[mat_index(1, 4)] = (box[0] + box[3]) / 2;
  t2[mat_index(2, 4)] = (box[1] + box[4]) / 2;
  t2[mat_index(3, 4)] = (box[2] + box[5]) / 2;
  v.view = product(t2, a);
}

// Scales all rows but the last, which is set to 0 ... 0 1 whatever M held there. Each element
// depends only on its own place, so RESULT may be M itself, as in VEWMAT.
void SCLROW(float factor, std::span<const float> m, int n, std::span<float> result) {
  for (int c = 1; c <= n; ++c) {
    for (int r = 1; r < n; ++r) {
      const std::size_t k = static_cast<std::size_t>((c - 1) * n + (r - 1));
      result[k] = factor * m[k];
    }
    result[static_cast<std::size_t>((c - 1) * n + (n - 1))] = c == n ? 1.0F : 0.0F;
  }
}

// The sums are collected in a local array, so R may be the same storage as P. The matrix's last
// row is not used.
void TRNPNT(const std::array<float, 16>& m, std::span<const float, 3> p, std::span<float, 3> r) {
  std::array<float, 3> out{};
  for (int row = 1; row <= 3; ++row) {
    float sum = m[mat_index(row, 4)];
    for (int c = 1; c <= 3; ++c) sum += m[mat_index(row, c)] * p[c - 1];
    out[row - 1] = sum;
  }
  std::copy(out.begin(), out.end(), r.begin());
}

// The third row of the viewing matrix carries the scale, so D has the scale as its length rather
// than 1.
void DEPDIR(int viewport, std::span<float, 3> d) {
  const Matrix4& m = state().views[viewport - 1].view;
  for (int c = 1; c <= 3; ++c) d[c - 1] = m[mat_index(3, c)];
}

// A point outside every active viewport gets number 0 and leaves its REL unchanged. Edges count as
// inside, so on a shared edge the lower number wins. In a box from x = 0 to 2, x = 0.5 gives 0.25.
void VPTFND(std::span<const float, 3> p1, std::span<const float, 3> p2, int& vp1,
            std::span<float, 3> rel1, int& vp2, std::span<float, 3> rel2) {
  const PictureState& s = state();
  auto find = [&s](std::span<const float, 3> p, int& vp, std::span<float, 3> rel) {
    vp = 0;
    for (int i = 1; i <= s.nviews && i <= kViewports; ++i) {
      if (s.vpstat[i - 1][0] == 0) continue;
      const std::array<float, 6>& b = s.vpbox[i - 1];
      const float rx = (p[0] - b[0]) / (b[3] - b[0]);
      const float ry = (p[1] - b[1]) / (b[4] - b[1]);
      if (rx >= 0 && rx <= 1 && ry >= 0 && ry <= 1) {
        vp = i;
        rel[0] = rx;
        rel[1] = ry;
        return;
      }
    }
  };
  find(p1, vp1, rel1);
  find(p2, vp2, rel2);
}

void FITALL() {
  PictureState& s = state();
  const Extents& e = s.extents;
  if (e.empty != 0) return;
  const std::array<float, 3> c = {(e.xmax + e.xmin) / 2, (e.ymax + e.ymin) / 2,
                                  (e.zmax + e.zmin) / 2};
  const float dx = e.xmax - e.xmin, dy = e.ymax - e.ymin, dz = e.zmax - e.zmin;
  // The diagonal fits whatever the rotation, and 1.1 leaves a margin: extents of 3, 4 and 0 give
  // 5.5. A model of a single point gives 0 and is not fitted.
  const float size = 1.1F * std::sqrt(dx * dx + dy * dy + dz * dz);
  if (!(size > 0)) return;
  // Viewport 1 has to come first, since SCLTRN takes the centre and size of the others from it.
  for (int i = 1; i <= s.nviews && i <= kViewports; ++i) {
    s.views[i - 1].rescale = 1;
    SCLTRN(size, c, i);
    s.views[i - 1].rescale = 0;
  }
}

// Only viewport 1 uses SIZE and CENTRE; the others copy what it stored. Without the rescale flag a
// viewport keeps its old scale and just moves to the new centre.
void SCLTRN(float size, std::span<const float, 3> centre, int viewport) {
  PictureState& s = state();
  ViewportView& v = s.views[viewport - 1];
  const float m = span_of(viewport);
  if (viewport == 1) {
    if (s.zoomfl == 1) {
      // Leaving a zoom flags viewports 1, 3 and 7. The first is rescaled in this call, the other
      // two when SCLTRN is next called for them.
      s.views[0].rescale = s.views[2].rescale = s.views[6].rescale = 1;
      s.zoomfl = 0;
    }
    v.centre = {centre[0], centre[1], centre[2], size};
    if (v.rescale == 1) CMPSCL(m, 1);
  } else {
    const float size1 = s.views[0].centre[3];
    if (!(size1 > 0)) {
      PICMSG(kMsgDivisionByZero);
      svc::MSGSYS("SCLTRN");
    }
    if (v.rescale == 1) {
      const float span1 = span_of(1);
      // Both forms equal m / size1; the first goes through viewport 1's scale and needs a span
      // above 0. With span1 = 2, size1 = 5 and m = 1 it gives 0.4 * 1 / 2 = 0.2.
      v.scale = span1 > 0 ? (span1 / size1) * m / span1 : m / size1;
    }
    v.centre = s.views[0].centre;
  }
  VEWMAT(viewport);
}

// Needs the fit size already stored in centre[3], and changes the scale alone: the picture follows
// only after VEWMAT.
void CMPSCL(float value, int viewport) {
  ViewportView& v = state().views[viewport - 1];
  if (!(v.centre[3] > 0)) {
    PICMSG(kMsgDivisionByZero);
    svc::MSGSYS("CMPSCL");
  }
  v.scale = value / v.centre[3];
}

int RSCGET(int viewport) { return state().views[viewport - 1].rescale; }

// The flag must be 1 before SCLTRN for a new scale to be computed; FITALL sets it back to 0.
void RSCSET(int viewport, int value) { state().views[viewport - 1].rescale = value; }

int ZOOMGT() { return state().zoomfl; }

// A value of 1 makes the next SCLTRN of viewport 1 rescale and clear the flag.
void ZOOMST(int value) { state().zoomfl = value; }

}  // namespace pic
