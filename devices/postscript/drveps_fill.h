// Filled areas, user fill patterns and pixel data of the PostScript driver: the operations the
// driver's table calls for them, and the page and colour-table events that concern them. Only
// the PostScript driver's own files include it.
#pragma once

#include <cstdint>
#include <span>

namespace dev {

// Fill begin (CODE 1 solid, 3-7 user pattern, 128 and up pattern page * 128 + pattern) or end:
// any code while an area is open fills it and closes it.
void eps_fill_area(int code);
// True while an area is open: its draws collect the polygon (eps_fill_point) instead of lines.
[[nodiscard]] bool eps_fill_open();
void eps_fill_point(float x, float y);   // device units
// Pattern page of the pattern codes: the fill-kind value / 4.
void eps_fill_kind(int value);

// User fill pattern cells: pattern (plus 256 when another piece follows), nx, ny, cells.
void EPSUPT(std::span<const std::int32_t> params);
// Pixel samples: start x, y (raster pixels), then colour indices; inside an image the next
// pixels of its rows.
void eps_cell_run(std::span<const std::int32_t> params);
// Image start: x, y of the lower-left corner, pixels per row, rows, pixel width and height
// (raster pixels); image end.
void eps_image_start(std::span<const std::int32_t> params);
void eps_image_end();

// A new page, or a changed colour table: user patterns are sent again before their next use.
void eps_patterns_unsent();
// The driver's reset at the open: no area, image or pixel run open.
void eps_fill_reset();
// Forgets everything, user patterns too (tests).
void eps_fill_reset_for_tests();

}  // namespace dev
