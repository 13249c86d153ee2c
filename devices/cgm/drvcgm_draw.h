// The drawing of the metafile driver: the mapping to VDC, what the driver holds back for the
// next element (the pending polyline, the open fill area's vertices, an open user pattern) and
// the primitives. Only the metafile driver's own files include it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "graphics/drvops.h"

namespace dev::cgm {

// Writes what the driver holds back: an open user pattern is ended, then the pending polyline
// or the open fill area's POLYGON goes out. Every element but the defaults' brackets is opened
// after it.
void write_held();
// Opens the element of CLS and ID once what is held back is written.
void open_element(int cls, int id);
// One-parameter elements, opened by open_element.
void element_int(int cls, int id, std::int32_t v);
void element_real(int cls, int id, float v);
void element_none(int cls, int id);
// Writes the pending polyline when it has two or more points, after ending an open pattern;
// the buffer is empty after.
void write_polyline();
// Writes the gathered vertices of the open fill area as its POLYGON, after ending an open
// pattern; the area is closed.
void write_polygon();

// The mapping from window coordinates to VDC, rebuilt when not valid.
void build_mapping();
[[nodiscard]] std::array<float, 2> mapped(gfx::Point p);

// The position operations of the driver's table.
void cgm_move(gfx::Point p);
void cgm_draw(gfx::Point p);
void cgm_second_point(gfx::Point p);
void cgm_third_point(gfx::Point p);
// A run of positions in one call: the draws of a long polyline reach the line without a
// dispatch each.
void cgm_positions(std::span<const gfx::RunPoint> run);
// A marker of NUMBER at the current point.
void CGMMRK(int number);
// An arc from the current point C to point A about the centre B, or a circle when A is C.
void CGMARC(int other_sense);
// Text at the current point C along the baseline to A, with B the top of its box.
void CGMTXT(int kind, std::string_view chars);
// A fill area: V = 0 ends it (its POLYGON is written), other values begin one in the interior
// style and pattern they name.
void cgm_fill_area(int v);
// A run of cells of the raster: column, row, then the cells' colour indices.
void CGMCEL(gfx::Words p);

}  // namespace dev::cgm
