// Lines, arcs and markers of the PostScript driver: the mapping to device units, the polyline
// buffer written as path chunks, and the positions of the driver's table. Only the PostScript
// driver's own files include it.
#pragma once

#include <array>

#include "graphics/drvops.h"

namespace dev {

// Builds the mapping from library to device units when it is not valid.
void EPSTRF();
// Draws to (X, Y): the point joins the polyline buffer, which is flushed when full.
void EPSDRT(float x, float y);
// An arc from the current point to point A about point B.
void EPSARC(int clockwise);
// A marker of TYPE at the current point.
void EPSMRK(int type);
// Move: the next draw begins a new path at the new current point (inside a filled area the
// polygon goes on).
void eps_move(gfx::Point p);
// Draw a line from the current point to the new one, or a vertex of the open filled area.
void eps_draw(gfx::Point p);
// Point A: text baseline end, arc end.
void eps_second_point(gfx::Point p);
// Point B: text up point, arc centre.
void eps_third_point(gfx::Point p);

}  // namespace dev
