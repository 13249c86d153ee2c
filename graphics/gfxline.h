// Line and marker primitives, the library's pen: LINE/LINE3/LINER move the pen with or without
// drawing, MARKER marks the current point, CLICTL switches clipping. PENMOV carries every pen
// movement of the library through the user matrix, the division by w and the clipper.
#pragma once

#include <array>
#include <span>

namespace gfx {

void LINE(float x, float y, int ilin);            // routine 106: absolute 2-D, z kept
void LINE3(float x, float y, float z, int ilin);  // routine 104: absolute 3-D
void LINER(float dx, float dy, int ilin);         // routine 107: relative 2-D
void MARKER(int isym);                            // routine 146: marker at the current point
void CLICTL(int iclip);                           // routine 22: clipping off (0) / on (1)
void DATMAR(float& size);                         // routine 318: the marker size

// Internal pen movements: the input point, kind and line code are in the kernel state.
void PENMOV();
void CURMOV();   // 2-D movement of the text routines
void STRMOV();   // one glyph stroke
// Outcode of a window point against the window box (1 x<xmin, 2 x>xmax, 4, 8 y, 16, 32 z).
[[nodiscard]] int CLPCOD(const std::array<float, 3>& p);
// Outcode of a user point, as the pen would reach it from the current point.
[[nodiscard]] int USRCOD(const std::array<float, 3>& p);
// 0 all points inside, 1 some outside, 4 all outside one boundary.
[[nodiscard]] int BOXVIS(std::span<const std::array<float, 3>> points);

}  // namespace gfx
