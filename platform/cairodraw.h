// The Cairo drawing both surfaces of the platform share: the screen's window images and the
// printed PDF pages. Each routine draws on a context the caller made, in its pixels with y
// downward; colours are 0xRRGGBB. Only platform/ includes this header.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/screen.h"

namespace plat::draw {

void set_source(cairo_t* cr, std::uint32_t colour);
// TEXT (Latin-1) as UTF-8.
[[nodiscard]] std::string utf8_of_latin1(std::string_view text);
// Who fills the end point's own pixel of a thin solid line (owns_end_pixel): the stroke, or a
// caller that sets it in its image itself.
enum class EndPixel { stroked, by_caller };
// The source colour and line width that polylines left on a context they draw on without
// saving and restoring its state (nothing set yet: SET false). Every other drawing saves and
// restores the state and sets the colour and width it needs, and the polylines leave the cap
// and the dash at Cairo's defaults, so the context draws as a fresh one.
struct KeptLine {
  bool set = false;
  std::uint32_t colour = 0;
  double width = 0;
};
// A polyline of N points (one point: a dot) WIDTH pixels wide (at least 1). With BOTTOM the
// points' y count upward and the surface's y is *BOTTOM - y. With KEPT the context's state is
// not saved and restored, and only what differs from KEPT is set.
void stroke_polyline(cairo_t* cr, const int* x, const int* y, int n, std::uint32_t colour, int width,
                     Dash dash, EndPixel end = EndPixel::stroked,
                     std::optional<int> bottom = std::nullopt, KeptLine* kept = nullptr);
// Whether a line of WIDTH and DASH covers its end point's pixel as well (the thin solid one).
[[nodiscard]] inline bool owns_end_pixel(int width, Dash dash) {
  return dash == Dash::solid && width <= 1;
}
// Even-odd filled polygon, outlined thin in OUTLINE.
void fill_polygon(cairo_t* cr, const int* x, const int* y, int n, std::uint32_t fill,
                  std::uint32_t outline);
// The arc of the circle in the square at (X, Y) (top-left) of side SIDE, from START degrees over
// EXTENT degrees (counter-clockwise positive, 0 at three o'clock).
void stroke_arc(cairo_t* cr, int x, int y, int side, double start, double extent,
                std::uint32_t colour, int width);
// Selects FONT on CR (the cell, ascent + descent, is the height asked for).
void select_font(cairo_t* cr, const ScreenFont& font);
// Draws (when DRAW) TEXT (Latin-1) with its baseline starting at (X, Y), turned ANGLE degrees
// counter-clockwise; answers its width in pixels.
double show_text(cairo_t* cr, const ScreenFont& font, std::string_view latin1, double x, double y,
                 double angle, std::uint32_t colour, bool draw);

// Measured on a scratch surface: FONT's ascent, and the width of TEXT (Latin-1), in pixels.
[[nodiscard]] double font_ascent(const ScreenFont& font);
[[nodiscard]] double text_width(const ScreenFont& font, std::string_view latin1);

}  // namespace plat::draw
