// What the text windows and their buttons' tips paint with: the two fonts, and a window painted
// into a pixmap that becomes its background, so the server repaints it on every expose by
// itself. Only platform/ includes this header.
#pragma once

#include <X11/Xlib.h>
#include <cairo.h>

#include <functional>

namespace plat::textpaint {

// The fixed pitch font of the text (FIXED) or the proportional one of the buttons, 8 points at
// the screen's resolution.
void select_font(cairo_t* cr, bool fixed);
// Paints window XW (WIDTH x HEIGHT) with PAINT into a new background pixmap (nothing without a
// connection).
void paint_background(::Window xw, int width, int height, const std::function<void(cairo_t*)>& paint);

}  // namespace plat::textpaint
