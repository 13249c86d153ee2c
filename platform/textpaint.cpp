// The text windows' fonts and background painting over Cairo and Xlib.
#include "platform/textpaint.h"

#include <cairo-xlib.h>

#include <cmath>

#include "platform/xconn.h"

namespace plat::textpaint {
namespace {

// 8 points at the screen's resolution, in pixels.
double pixel_size() {
  Display* d = x11::display();
  double dpi = 96.0;
  if (d != nullptr) {
    const int mm = DisplayHeightMM(d, x11::screen_number());
    if (mm > 0) dpi = DisplayHeight(d, x11::screen_number()) * 25.4 / mm;
  }
  // At 96 dots per inch this is 8 * 96 / 72 = 10.67, rounded to 11, so the size is a whole number
  // of pixels.
  return std::round(8.0 * dpi / 72.0);
}

}  // namespace

void select_font(cairo_t* cr, bool fixed) {
  cairo_select_font_face(cr, fixed ? "Courier New" : "Arial", CAIRO_FONT_SLANT_NORMAL,
                         CAIRO_FONT_WEIGHT_NORMAL);
  cairo_font_options_t* o = cairo_font_options_create();
  cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_ON);
  cairo_set_font_options(cr, o);
  cairo_font_options_destroy(o);
  cairo_set_font_size(cr, pixel_size());
}

void paint_background(::Window xw, int width, int height, const std::function<void(cairo_t*)>& paint) {
  Display* d = x11::display();
  // X refuses a pixmap with a zero side (BadValue), so an empty size returns before anything is
  // created, and PAINT is not called.
  if (d == nullptr || xw == 0 || width < 1 || height < 1) return;
  const int scr = x11::screen_number();
  const Pixmap pm = XCreatePixmap(d, xw, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                  static_cast<unsigned>(DefaultDepth(d, scr)));
  cairo_surface_t* s = cairo_xlib_surface_create(d, pm, DefaultVisual(d, scr), width, height);
  cairo_t* cr = cairo_create(s);
  paint(cr);
  cairo_destroy(cr);
  // Cairo's pending drawing must have reached the pixmap before Xlib makes it the background.
  cairo_surface_flush(s);
  cairo_surface_destroy(s);
  XSetWindowBackgroundPixmap(d, xw, pm);
  XFreePixmap(d, pm);  // the window keeps it
  // Setting the background changes nothing on the screen by itself; clearing the window draws the
  // new picture at once, without waiting for an expose.
  XClearWindow(d, xw);
}

}  // namespace plat::textpaint
