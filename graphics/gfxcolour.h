// Colour selection and colour tables: COTIND selects by index, COLOUR by fixed colour code
// (0 white, 10 magenta, 20 blue, 30 green, 40 yellow, 50 orange, 60 red, 70 cyan, 100 black);
// COTRGB/COTHLS fill the device's colour table, or its eight-entry colour-code table.
#pragma once

#include <span>

namespace gfx {

void COTIND(int index);   // routine 200, 0..32767
void COLOUR(int icol);    // routine 184, 0..255
// Routine 201: entries INDEX .. INDEX+N-1 from red, green, blue (0..1).
void COTRGB(int index, std::span<const float> r, std::span<const float> g,
            std::span<const float> b, int n);
// Routine 202: the same from hue (degrees 0..360), lightness and saturation (0..1).
void COTHLS(int index, std::span<const float> h, std::span<const float> l,
            std::span<const float> s, int n);
void INSCOL(int n);       // routine 163, 0..1
// From now until it is opened again, the current device draws every colour chosen by index or
// by code as index 1, index 0 left as it is: for a plotter loaded with one pen, which would
// leave out whatever is drawn with another.
void set_one_colour(bool on);

// Hue, lightness, saturation to red, green, blue, in place.
void HLSRGB(float& h, float& l, float& s);
// The other way: red, green, blue (0..1) to hue as a fraction of a full turn (0 <= h < 1; 0
// for a grey), lightness and saturation (0..1). HLSRGB takes the hue in degrees: 360 h.
struct Hls {
  float h = 0, l = 0, s = 0;
};
[[nodiscard]] Hls rgb_to_hls(float r, float g, float b);
// The colour code of a colour (components 0..255) quantised to the nine named colours.
[[nodiscard]] int RGBCOD(int r, int g, int b);

}  // namespace gfx
