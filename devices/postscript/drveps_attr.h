// The line attributes of the PostScript driver: colour, line type, dash scale and line width,
// each written only when it differs from the value last written on the page, and the colour
// table. Only the PostScript driver's own files include it.
#pragma once

#include "graphics/drvops.h"

namespace dev {

// Colour-table entries FIRST.. from red, green, blue triples; a changed current colour is
// written again.
void EPSCOL(int first, gfx::Words rgb);
// A picture segment begins: the attributes go back to their defaults, written where they
// differ from the page's.
void eps_segment_begin(int);
// A picture segment ends: the path is ended and the buffer written.
void eps_segment_end();
// Line type 0-9 (others count as 1), written when it changes.
void eps_line_type(int type);
// Line width by index: below 128 a fraction of the base width, from 128 up to 12 units.
void eps_line_width(int index);
// Line width in tenths of the base width, written when it changes at all.
void eps_width_tenths(int tenths);
// Dash scale in tenths; a dashed line type is written again with it.
void eps_dash_scale(int tenths);
// Colour index 0-255 (others count as 1), written when it changes.
void eps_colour(int index);

}  // namespace dev
