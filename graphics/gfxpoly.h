// Polygon fill and hatching: POLY draws a closed polygon with a fill type. Types 1 and 2, and
// the hatches and patterns a device declares it can make, are drawn by the device; the others
// are made here, as hatch lines or as runs of pattern cells on the device's pixel grid.
#pragma once

#include <span>

namespace gfx {

// Routine 134 (a picture segment must be open): the polygon X(1..N), Y(1..N), N in 3..10000,
// with fill type ITYPE in 1..127. The current point becomes (X(1), Y(1)); its z stays.
void POLY(std::span<const float> x, std::span<const float> y, int n, int itype);

}  // namespace gfx
