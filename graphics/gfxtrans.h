// Transformations, windows and viewports of the graphics library: the 4 x 4 user matrix with
// its stack, the window (user/window coordinates) and the viewport (normalised device space),
// the coordinate conversions, the matrix helpers and the reentrant polygon clipper.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "graphics/gfxkernel.h"

namespace gfx {

using Point4 = std::array<float, 4>;   // homogeneous x, y, z, w

void IDEN();                                  // routine 26
void MODTRN(int mode);                        // routine 23, mode 0 or 1
void COMP(const Matrix& t);                   // routine 25
void SAVTRN(Matrix& t);                       // routine 34
void BGNTRN();                                // routine 35: push
void ENDTRN();                                // routine 36: pop
void WINDW(std::span<const float, 4> w);      // routine 20: xmin, xmax, ymin, ymax
void VPORT(std::span<const float, 4> v);      // routine 40: viewport in normalised coordinates
void USRWIN(float x, float y, float z, float& xw, float& yw, float& zw);   // routine 250
// Routine 249: window point to user point; INIT 1 inverts the current matrix first, INIT 0
// reuses the last inverse (computed now when there is none yet).
void WINUSR(int init, float xw, float yw, float zw, float& xu, float& yu, float& zu);
void WINNDC(float xw, float yw, float zw, float& xn, float& yn, float& zn);  // routine 248
void NDCWIN(float xn, float yn, float zn, float& xw, float& yw, float& zw);  // routine 247

// The bodies of WINDW and VPORT for N coordinate pairs.
void WINSET(int n, std::span<const float> w);
void VPTSET(int n, std::span<const float> v);

// Matrix helpers (column-major, points are column vectors).
void VECMAT(const Point4& p, const Matrix& m, Point4& result);   // result = M p
void MATMUL(const Matrix& a, const Matrix& b, Matrix& c);        // C = A B
void MATINV(Matrix& m, int& flag);                               // in place; flag -1 singular
void MATCMP(const Matrix& t);                                    // composes into the user matrix
void PNTTRN(Point4& p);                                          // p = M p

// The polygon clipper's output: vertices after the division by w, at most kMaxPolygonPoints.
inline constexpr int kMaxPolygonPoints = 10000;
struct PolygonOut {
  std::vector<float> x, y, z;
  [[nodiscard]] int count() const { return static_cast<int>(x.size()); }
  void clear() { x.clear(), y.clear(), z.clear(); }
};
// Clips V as the next vertex of a polygon against the window box: FLAG 0 first vertex, 1 a
// further vertex, -1 close. MODE 0 draws, 1 collects into OUT, 2 both.
void POLCLP(int flag, int mode, const Point4& v, PolygonOut& out);
// 1 when P is outside clipping plane PLANE (1..6), else 0.
[[nodiscard]] int CLPTST(const Point4& p, int plane);
// The point where the edge P-L meets PLANE, exactly on the plane.
[[nodiscard]] Point4 CLPCUT(const Point4& p, const Point4& l, int plane);

}  // namespace gfx
