// Cairo drawing shared by the screen and the printed pages.
#include "platform/cairodraw.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__GNUC__) && !defined(__clang__)
// Cairo's line_to is called for every point of a polyline: through the address in the global
// offset table, without the jump of the procedure linkage table.
extern "C" void cairo_line_to(cairo_t* cr, double x, double y) __attribute__((noplt));
#endif

namespace plat::draw {

void set_source(cairo_t* cr, std::uint32_t c) {
  cairo_set_source_rgb(cr, ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0);
}

std::string utf8_of_latin1(std::string_view s) {
  std::string out;
  out.reserve(s.size() * 2);
  for (unsigned char c : s) {
    if (c < 128) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 63));
    }
  }
  return out;
}

namespace {

// Pixel coordinates as Cairo takes them: x + OFF, and y + OFF or, counted upward from BOTTOM,
// (BOTTOM + OFF) - y, which is the same number as (BOTTOM - y) + OFF (all of them are exact).
class Coordinates {
 public:
  Coordinates(double off, std::optional<int> bottom)
      : off_(off), sign_(bottom ? -1.0 : 1.0), base_(bottom ? *bottom + off : off) {}
  [[nodiscard]] double x(int v) const { return v + off_; }
  [[nodiscard]] double y(int v) const { return base_ + sign_ * v; }

 private:
  double off_, sign_, base_;
};

// The line_to of points 1..N-1 of a polyline begun at point 0, leaving out every point from the
// third on that repeats the point before it: Cairo adds nothing to the path for a point equal
// to the current one once a segment follows the move (equal pixels give equal coordinates), so
// the path and every pixel stay the same. Repeats are passed over four at a time.
void line_to_changes(cairo_t* cr, const int* x, const int* y, int n, const Coordinates& c) {
  cairo_line_to(cr, c.x(x[1]), c.y(y[1]));
  int i = 2;
#if defined(__SSE2__)
  auto at = [](const int* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  for (; i + 4 <= n; i += 4) {
    const __m128i same = _mm_and_si128(_mm_cmpeq_epi32(at(x + i), at(x + i - 1)),
                                       _mm_cmpeq_epi32(at(y + i), at(y + i - 1)));
    const int repeats = _mm_movemask_ps(_mm_castsi128_ps(same));
    if (repeats == 15) continue;
    for (int k = 0; k < 4; ++k)
      if ((repeats & (1 << k)) == 0) cairo_line_to(cr, c.x(x[i + k]), c.y(y[i + k]));
  }
#endif
  for (; i < n; ++i)
    if (x[i] != x[i - 1] || y[i] != y[i - 1]) cairo_line_to(cr, c.x(x[i]), c.y(y[i]));
}

}  // namespace

void stroke_polyline(cairo_t* cr, const int* x, const int* y, int n, std::uint32_t colour, int width,
                     Dash dash, EndPixel end, std::optional<int> bottom, KeptLine* kept) {
  if (n < 1) return;
  const double lw = std::max(width, 1);
  if (kept == nullptr) {
    cairo_save(cr);
    set_source(cr, colour);
    cairo_set_line_width(cr, lw);
  } else {
    if (!kept->set || kept->colour != colour) set_source(cr, colour);
    if (!kept->set || kept->width != lw) cairo_set_line_width(cr, lw);
    *kept = KeptLine{true, colour, lw};
  }
  if (n == 1 || kept == nullptr) cairo_set_line_cap(cr, n == 1 ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_BUTT);
  switch (dash) {
    case Dash::dotted: { const double d[] = {lw, 2 * lw}; cairo_set_dash(cr, d, 2, 0); break; }
    case Dash::dashed: { const double d[] = {6 * lw, 3 * lw}; cairo_set_dash(cr, d, 2, 0); break; }
    case Dash::dash_dot: {
      const double d[] = {6 * lw, 2 * lw, lw, 2 * lw};
      cairo_set_dash(cr, d, 4, 0);
      break;
    }
    case Dash::solid: break;
  }
  // Pixel centres: a thin line covers the pixels its points name.
  const double off = (static_cast<int>(lw) % 2 == 1) ? 0.5 : 0.0;
  const Coordinates c(off, bottom);
  cairo_move_to(cr, c.x(x[0]), c.y(y[0]));
  if (n == 1) {
    cairo_close_path(cr);
  } else {
    line_to_changes(cr, x, y, n, c);
  }
  cairo_stroke(cr);
  // The end points belong to the line as well.
  if (end == EndPixel::stroked && owns_end_pixel(width, dash)) {
    cairo_rectangle(cr, x[n - 1], bottom ? *bottom - y[n - 1] : y[n - 1], 1, 1);
    cairo_fill(cr);
  }
  if (kept == nullptr) {
    cairo_restore(cr);
    return;
  }
  // The kept context's cap and dash go back to Cairo's defaults, which the other drawings take.
  if (n == 1) cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  if (dash != Dash::solid) cairo_set_dash(cr, nullptr, 0, 0);
}

void fill_polygon(cairo_t* cr, const int* x, const int* y, int n, std::uint32_t fill,
                  std::uint32_t outline) {
  if (n < 1) return;
  cairo_save(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_move_to(cr, x[0] + 0.5, y[0] + 0.5);
  for (int i = 1; i < n; ++i) cairo_line_to(cr, x[i] + 0.5, y[i] + 0.5);
  cairo_close_path(cr);
  set_source(cr, fill);
  cairo_fill_preserve(cr);
  set_source(cr, outline);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void stroke_arc(cairo_t* cr, int x, int y, int side, double start, double extent,
                std::uint32_t colour, int width) {
  if (side < 1) return;
  cairo_save(cr);
  set_source(cr, colour);
  cairo_set_line_width(cr, std::max(width, 1));
  const double r = side / 2.0;
  const double cx = x + r + 0.5, cy = y + r + 0.5;
  // y runs downward: counter-clockwise on the surface is a negative angle for Cairo.
  const double a0 = -start * M_PI / 180.0, a1 = -(start + extent) * M_PI / 180.0;
  cairo_new_path(cr);
  if (extent >= 0) {
    cairo_arc_negative(cr, cx, cy, r, a0, a1);
  } else {
    cairo_arc(cr, cx, cy, r, a0, a1);
  }
  cairo_stroke(cr);
  cairo_restore(cr);
}

void select_font(cairo_t* cr, const ScreenFont& font) {
  cairo_select_font_face(cr, font.face.c_str(),
                         font.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                         font.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_font_options_t* o = cairo_font_options_create();
  cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_NONE);
  cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, o);
  cairo_font_options_destroy(o);
  cairo_set_font_size(cr, 1.0);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  const double cell = fe.ascent + fe.descent;
  cairo_set_font_size(cr, cell > 0 ? font.cell / cell : font.cell);
}

double show_text(cairo_t* cr, const ScreenFont& font, std::string_view latin1, double x, double y,
                 double angle, std::uint32_t colour, bool draw) {
  const std::string text = utf8_of_latin1(latin1);
  cairo_save(cr);
  select_font(cr, font);
  cairo_text_extents_t te;
  cairo_text_extents(cr, text.c_str(), &te);
  if (draw) {
    set_source(cr, colour);
    cairo_move_to(cr, x, y);
    cairo_rotate(cr, -angle * M_PI / 180.0);
    cairo_show_text(cr, text.c_str());
  }
  cairo_restore(cr);
  return te.x_advance;
}

namespace {
cairo_t* measuring_context() {
  static cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  return cairo_create(s);
}
}  // namespace

double font_ascent(const ScreenFont& font) {
  cairo_t* cr = measuring_context();
  select_font(cr, font);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  cairo_destroy(cr);
  return fe.ascent;
}

double text_width(const ScreenFont& font, std::string_view latin1) {
  cairo_t* cr = measuring_context();
  const double width = show_text(cr, font, latin1, 0, 0, 0, 0, false);
  cairo_destroy(cr);
  return width;
}

}  // namespace plat::draw
