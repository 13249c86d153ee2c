// Transfer-function diagrams: DISRVA draws one to six stored response variables (data type
// 54: transfer and coherence functions and responses of the same form) in one diagram, against
// angular frequency, wave period or wave length, as amplitudes or as real and imaginary parts,
// for the wave directions asked; CRVLAB builds each curve's label and DRWGRF draws one curve
// (with the titles, axes and grid for the first) as one picture segment.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rep {

// Most frequency values of one variable over all its directions, and points of one curve.
inline constexpr int kMaxVariableValues = 2500;
inline constexpr int kMaxCurvePoints = 201;
inline constexpr int kMaxGraphPoints = 500;

// NAMES (NVAR of them, 1-6, 8 characters each), the wave directions DIRS (NDIRS, degrees), MODE
// 1 display or 2 plot, IPAP the plot size 1-5.
void DISRVA(std::span<const std::string> names, int nvar, std::span<const float> dirs, int ndirs,
            int mode, int ipap);

// LABEL (80 characters): NAME, "-", DIRECTION in F8.1 without its leading blanks, "-",
// RESPONSE and, unless UNIT is "NONE", "-" and UNIT (each without trailing blanks).
void CRVLAB(std::string_view name, float direction, std::string_view response,
            std::string_view unit, std::string& label);

// One curve: curve number, marker number (below 0: none), line code, colour code index 1-7.
struct CurveBlock {
  int curve = 1, marker = 1, line_code = 1, colour_index = 1;
};
// Graph flags 3, 4, 5: grid, logarithmic x axis, logarithmic y axis (1 on).
using GraphFlags = std::array<int, 6>;

// Draws one curve of N points X, Y. TITLE holds NTITLE title lines; the range is XMIN, XMAX,
// YMIN, YMAX. STATUS 0, or -1 more than 500 points, -5 an x range of width 1.0E-9 or less, -7 a
// logarithmic x range not above 0, -10 a logarithmic y range not above 0 (no curve then).
void DRWGRF(std::span<const std::string> title, std::string_view xtitle, std::string_view ytitle,
            std::string_view label, int ntitle, const CurveBlock& block, const GraphFlags& flags,
            std::array<float, 4> range, int n, std::span<const float> x, std::span<const float> y,
            int& status);

// The points (from 1) of an N-point curve that get its marker: with more than 20 points the
// five at trunc(N/10), trunc(3N/10), ..., trunc(9N/10), otherwise every point.
[[nodiscard]] std::vector<int> curve_marker_points(int n);

// The colour number of a colour code index (1 -> 0, 2 -> 40, 3 -> 50, 4 -> 30, 5 -> 0, 6 -> 10,
// 7 -> 60; others 0).
[[nodiscard]] int curve_colour(int colour_index);

}  // namespace rep
