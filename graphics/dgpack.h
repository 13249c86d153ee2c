// Diagram package of the graphics library (routines 600-699): a page on the drawing surface,
// axes with nice scales, ticks, labels, titles and grids, and data drawn against them (curves,
// markers, bars). Callers open a picture, set window and character size, call DEFPAG, define
// both axes, draw them and the data. Every routine runs inside DGENTR/DGEXIT, which keep the
// package's call stack for the "* Called by" lines of error reports (DGCALR).
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "graphics/gfxkernel.h"

namespace gfx {

inline constexpr float kUndef = 1.0e30f;   // a table value at or above this is a gap
inline constexpr int kDgStackDepth = 5;
inline constexpr int kDgMaxPoints = 10000;

// The package's run-wide state; per-direction arrays are indexed by direction - 1.
struct DiagramState {
  std::array<float, 3> pstep{}, foff{};
  std::array<int, 4> stride{1, 1, 1, 1};
  std::array<float, 4> inc{};
  std::array<std::array<int, 3>, 2> used{};        // [side - 1][direction - 1]
  std::array<int, 3> dmap{1, 2, 3}, tmap{1, 2, 3};
  std::array<float, 4> lastv{};
  std::array<float, 10> chr{};                     // W, H, A, B, sine, cosine, shear, angle, jx, jy
  std::array<float, 3> pmin{0.15f, 0.15f, 0.15f}, pmax{0.85f, 0.85f, 0.85f};
  std::array<float, 3> umin{}, umax{}, step{};
  int curside = 0, curdir = 0;
  Matrix ptran{};
  std::array<int, kDgStackDepth> stack{};
  int depth = 0;
  int ptvalid = 0;
  std::array<int, 3> axchg{}, defined{}, pgchg{};
  std::array<int, 3> kind{};
  std::array<float, 3> first{};
  std::array<int, 3> count{};
  int call0 = 0;
  std::array<std::array<float, 3>, 2> saveoff{};   // [side - 1][direction - 1]
  // The current axis.
  struct Axis {
    float umin = 0, umax = 0, step = 0, first = 0, length = 0, foff = 0, pstep = 0;
    int count = 0;
    float offset = 0, sign = -1.0f;
    float pos = 0;
    Matrix tran{};
  } ax;
};
DiagramState& DG();
void dg_reset_for_tests();

// Entry, page and page transformation.
void DGENTR(int number);
void DGEXIT();
void DGARGN(int n);
void DGINIT();
// The error report: the standard lines, then one "* Called by" line per package caller.
void DGCALR(ErrorContext& context);
void DGPTRN();
void DGAXCH(int d);
void DEFPAG(float start, float end, int idir);               // 600
void PLOPAG(float xv, float yv, float& xp, float& yp);      // 650
void MMLENG(std::string_view system, float& xmm, float& ymm);   // 699

// Tables and axis definitions.
[[nodiscard]] float DGTVAL(int k, std::span<const float> tab, int i);
void AUTINC(float inc, int idir);                                          // 629
void DEFAXA(std::span<const float> tab, int n, int idir);                  // 670
void DEFAXX(std::span<const float> tab, int n, int idir);                  // 671
void DEFAXI(int ncat, int istep, int idir);                                // 602
void MIMATB(std::span<const float> tab, int n, int istep, float& xmin, float& xmax);  // 640
void NICLAB(float xmin, float xmax, int nint, float& a, float& b, float& step);      // 642
void NIGLAB(float xmin, float xmax, float& a, float& b);                             // 643

// Current axis, axis lines, ticks and grids; the package's pen.
void DGPEN(float x, float y, int ipen);
void DGPLIN(std::span<const float> x, std::span<const float> y, int n, int iclose, int ipen);
void SELAX(int iax);                  // 603
void AXIS(int ipos, int iax);         // 610
void AXTIC(int nsub);                 // 615
void AXGRD(int nsub, int ipen);       // 617
void AXGGRD(int nsub, int ipen);      // 618

// Labels, formats, titles and headings.
void NICFMT(float first, float last, float step, int& ifmt, int& nchar, int& ndec);   // 644
void NIGFMT(float emin, float emax, int& ifmt, int& nchar, int& ndec);               // 645
// VALUE right-aligned into TEXT (30 characters); NC the first character (1-based), W its width.
void DGLFMT(float value, int ifmt, int nchar, int ndec, int& nc, std::span<char, 30> text,
            float& w);
void AXALAB();                                                 // 672
void AXXLAB();                                                 // 673
void AXLAB(int ifmt, int nchar, int ndec);                     // 611
void AXGLAB(int ifmt, int nchar, int ndec);                    // 613
void AXILAB(std::span<const std::string_view> texts, int n);   // 612
void AXTIT(std::string_view text);                             // 614
void HEADNG(std::string_view text);                            // 630

// Curves, markers and hatching.
void PLOTAB(std::span<const float> xtab, std::span<const float> ytab, int n, int ipen);   // 621
void PLOMAR(std::span<const float> xtab, std::span<const float> ytab, int n, int mark);   // 624
void DGPEND();
void DGMARK(int mark, float x, float y, float& size);
// Hatches the polygon X, Y of N vertices in NRING + 1 rings (ring j + 1 starts at vertex
// IRING(j), 1-based). Status 0 done, -1 more than 40 crossings on a line, -2 an odd count.
[[nodiscard]] int DGHTCH(std::span<float> x, std::span<float> y, int n, std::span<const int> iring,
                         int nring, float xref, float yref, float spacing, float angle, int ipen);

// Histograms and bars.
void PLHIS(std::span<const float> tab, int n, float width, float angle);   // 675
void HACBAR(std::span<const float> start, std::span<const float> base, std::span<const float> tab,
            int n, float width, float angle, int idir);                     // 627
void DGBOUT(float x0, float y0, float w, float h);

}  // namespace gfx
