// Drawing on the screen's windows: fill, scroll, lines, polygons, text and pixels on the
// surfaces, their pages and digests, the rubber band, the cursor and the bell.
#include "platform/screen_state.h"

namespace plat {

using namespace screen_detail;

void screen_fill(int w, std::uint32_t colour) {
  if (!valid(w)) return;
  Window& win = st().win[w];
  win.background = colour;
  fill_surface(win.surface, colour);
  win.dirty = true;
}

namespace {
// The client rows of the surface moved down by DY (up when negative), the rows left behind in
// BACKGROUND. The surface beyond the client area keeps its drawing.
void scroll_surface(Window& win, int dy, std::uint32_t background) {
  const int width = std::min(win.width, win.sw), height = std::min(win.height, win.sh);
  drop_context(win);  // the context's kept line state was set for the old pixels' place
  cairo_surface_flush(win.surface);
  unsigned char* data = cairo_image_surface_get_data(win.surface);
  const std::ptrdiff_t stride = cairo_image_surface_get_stride(win.surface);
  const int moved = height - std::abs(dy);
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
  if (moved > 0 && dy != 0) {
    // Row by row in the order that never reads a row already written.
    for (int k = 0; k < moved; ++k) {
      const int to = dy > 0 ? height - 1 - k : k;
      std::memmove(data + to * stride, data + (to - dy) * stride, row_bytes);
    }
  }
  const int strip_top = dy > 0 ? 0 : std::max(moved, 0);
  const int strip_rows = std::min(std::abs(dy), height);
  for (int y = strip_top; y < strip_top + strip_rows; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
    std::fill(row, row + width, 0xFF000000U | (background & 0xFFFFFF));
  }
  cairo_surface_mark_dirty(win.surface);
  win.dirty = true;
}
}  // namespace

void screen_scroll(int w, int dy, std::uint32_t background) {
  if (!valid(w)) return;
  ScreenState& s = st();
  Window& win = s.win[w];
  const int height = std::min(win.height, win.sh);
  dy = std::clamp(dy, -height, height);
  if (s.dpy != nullptr && win.xw != 0 && win.mapped) {
    // The server moves what the window shows, without exposures (the scroll is no repaint the
    // program is told of), and the strip it leaves is filled, as the surface's is below.
    const unsigned width = static_cast<unsigned>(std::min(win.width, win.sw));
    const int moved = height - std::abs(dy);
    XGCValues v{};
    v.graphics_exposures = False;
    v.foreground = background;
    const GC gc = XCreateGC(s.dpy, win.xw, GCGraphicsExposures | GCForeground, &v);
    if (moved > 0 && dy != 0)
      XCopyArea(s.dpy, win.xw, win.xw, gc, 0, dy > 0 ? 0 : -dy, width, static_cast<unsigned>(moved), 0,
                dy > 0 ? dy : 0);
    if (dy != 0)
      XFillRectangle(s.dpy, win.xw, gc, 0, dy > 0 ? 0 : std::max(moved, 0), width,
                     static_cast<unsigned>(std::abs(dy)));
    XFreeGC(s.dpy, gc);
  }
  // The window's pixels into its surface: the same scroll applied to the surface, which held
  // the window's pixels before it. Reading the window back instead would bring in undefined
  // pixels wherever another window covers it; the update then repaints those from the surface.
  scroll_surface(win, dy, background);
  if (s.dpy != nullptr) {
    copy_to_window(win);
    XFlush(s.dpy);
  }
}

namespace {
// A polyline on window W; with BOTTOM its points' y count upward (the surface's y is BOTTOM - y).
void polyline_on(int w, const int* x, const int* y, int n, std::optional<int> bottom,
                 std::uint32_t colour, int width, Dash dash) {
  if (!valid(w) || n < 1) return;
  cairo_t* cr = begin(w);
  // The end pixel straight into the image: a fill of one pixel costs as much as a short stroke.
  draw::stroke_polyline(cr, x, y, n, colour, width, dash, draw::EndPixel::by_caller, bottom,
                        &st().win[w].line);
  const int last_y = bottom ? *bottom - y[n - 1] : y[n - 1];
  if (draw::owns_end_pixel(width, dash)) set_pixel(st().win[w], x[n - 1], last_y, colour);
}
}  // namespace

void screen_polyline(int w, const int* x, const int* y, int n, std::uint32_t colour, int width,
                     Dash dash) {
  polyline_on(w, x, y, n, std::nullopt, colour, width, dash);
}

void screen_polyline_upward(int w, const int* x, const int* y, int n, int bottom,
                            std::uint32_t colour, int width, Dash dash) {
  polyline_on(w, x, y, n, bottom, colour, width, dash);
}

void screen_polygon(int w, const int* x, const int* y, int n, std::uint32_t fill,
                    std::uint32_t outline) {
  if (!valid(w) || n < 1) return;
  draw::fill_polygon(begin(w), x, y, n, fill, outline);
}

void screen_pixels(int w, int x, int y, const std::uint32_t* colours, int n) {
  if (!valid(w) || n < 1) return;
  Window& win = st().win[w];
  if (y < 0 || y >= win.sh) return;
  cairo_surface_flush(win.surface);
  unsigned char* data = cairo_image_surface_get_data(win.surface);
  const int stride = cairo_image_surface_get_stride(win.surface);
  auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
  for (int i = 0; i < n; ++i) {
    const int px = x + i;
    if (px >= 0 && px < win.sw) row[px] = colours[i] & 0xFFFFFF;
  }
  cairo_surface_mark_dirty(win.surface);
  win.dirty = true;
}

void screen_arc(int w, int x, int y, int side, double start, double extent, std::uint32_t colour,
                int width) {
  if (!valid(w) || side < 1) return;
  draw::stroke_arc(begin(w), x, y, side, start, extent, colour, width);
}

double screen_font_ascent(const ScreenFont& font) { return draw::font_ascent(font); }

double screen_text(int w, const ScreenFont& font, std::string_view latin1, double x, double y,
                   double angle, std::uint32_t colour, bool draw) {
  if (!draw || !valid(w)) return draw::text_width(font, latin1);
  return draw::show_text(begin(w), font, latin1, x, y, angle, colour, true);
}

namespace {

// Window W's client area as the pages take it: the surface's top-left part.
struct ClientImage {
  const std::uint32_t* pixels;
  int stride, width, height;
};
ClientImage client_image(int w) {
  Window& win = st().win[w];
  cairo_surface_flush(win.surface);
  return {reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(win.surface)),
          cairo_image_surface_get_stride(win.surface) / 4, std::min(win.width, win.sw),
          std::min(win.height, win.sh)};
}

}  // namespace

bool screen_write_png(int w, const std::string& path) {
  if (!valid(w)) return false;
  const ClientImage c = client_image(w);
  return write_png(path, c.pixels, c.stride, c.width, c.height);
}

int screen_create_page(int w, const std::string& head, std::string& path) {
  if (!valid(w)) return EINVAL;
  const ClientImage c = client_image(w);
  return create_numbered_png(head, c.pixels, c.stride, c.width, c.height, path);
}

std::uint64_t screen_digest(int w) {
  if (!valid(w)) return 0;
  const auto [pixels, stride, width, height] = client_image(w);
  // FNV-1a over the size and the RGB of each pixel (the image's top byte is unused).
  std::uint64_t h = 14695981039346656037ULL;
  const auto mix = [&h](std::uint32_t v) {
    for (int k = 0; k < 4; ++k) {
      h ^= (v >> (8 * k)) & 0xFFU;
      h *= 1099511628211ULL;
    }
  };
  mix(static_cast<std::uint32_t>(width));
  mix(static_cast<std::uint32_t>(height));
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x) mix(row[x] & 0xFFFFFFU);
  }
  return h;
}

void screen_band(int w, bool rectangle, int x0, int y0, int x1, int y1) {
  if (!on_server(w)) return;
  Window& win = st().win[w];
  copy_to_window(win);
  cairo_t* cr = cairo_create(win.xsurface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, 1);
  if (rectangle) {
    cairo_rectangle(cr, std::min(x0, x1) + 0.5, std::min(y0, y1) + 0.5, std::abs(x1 - x0),
                    std::abs(y1 - y0));
  } else {
    cairo_move_to(cr, x0 + 0.5, y0 + 0.5);
    cairo_line_to(cr, x1 + 0.5, y1 + 0.5);
  }
  cairo_stroke(cr);
  cairo_destroy(cr);
  cairo_surface_flush(win.xsurface);
  XFlush(st().dpy);
}

void screen_band_clear(int w) {
  if (!on_server(w)) return;
  copy_to_window(st().win[w]);
  XFlush(st().dpy);
}

void screen_cursor(int w, int shape) {
  if (!on_server(w)) return;
  ScreenState& s = st();
  const Cursor c = XCreateFontCursor(s.dpy, static_cast<unsigned>(shape));
  XDefineCursor(s.dpy, s.win[w].xw, c);
  XFreeCursor(s.dpy, c);
  XFlush(s.dpy);
}

void screen_beep() {
  if (st().dpy != nullptr) {
    XBell(st().dpy, 0);
    XFlush(st().dpy);
  }
}

}  // namespace plat
