// The screen draws each window with one kept Cairo context (its lines set only the colour and
// width that differ from the line before, without saving and restoring the context), sets the
// end pixel of a thin solid line straight into its image, and takes lines with y counted upward
// as well: the page
// must hold exactly the pixels of the same drawing done with a fresh context per call, the y
// given downward and the end pixel filled by Cairo (ImageMagick compares).
#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <random>
#include <vector>

#include "platform/cairodraw.h"
#include "platform/screen.h"
#include "tests/support/images.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr int kW = 300, kH = 200;

// One drawing made on the screen window and, the old way, on REFERENCE.
struct Drawer {
  cairo_surface_t* reference;
  cairo_t* fresh() const {
    cairo_t* cr = cairo_create(reference);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    return cr;
  }
  void polyline(const std::vector<int>& x, const std::vector<int>& y, std::uint32_t colour, int width,
                plat::Dash dash, bool upward) const {
    const int n = static_cast<int>(x.size());
    if (upward) {
      std::vector<int> up(y.size());
      for (std::size_t i = 0; i < y.size(); ++i) up[i] = kH - 1 - y[i];
      plat::screen_polyline_upward(1, x.data(), up.data(), n, kH - 1, colour, width, dash);
    } else {
      plat::screen_polyline(1, x.data(), y.data(), n, colour, width, dash);
    }
    cairo_t* cr = fresh();
    plat::draw::stroke_polyline(cr, x.data(), y.data(), n, colour, width, dash);
    cairo_destroy(cr);
  }
  void polygon(const std::vector<int>& x, const std::vector<int>& y, std::uint32_t fill) const {
    const int n = static_cast<int>(x.size());
    plat::screen_polygon(1, x.data(), y.data(), n, fill, 0x000000);
    cairo_t* cr = fresh();
    plat::draw::fill_polygon(cr, x.data(), y.data(), n, fill, 0x000000);
    cairo_destroy(cr);
  }
  void arc(int x, int y, int side, std::uint32_t colour, int width) const {
    plat::screen_arc(1, x, y, side, 30, 250, colour, width);
    cairo_t* cr = fresh();
    plat::draw::stroke_arc(cr, x, y, side, 30, 250, colour, width);
    cairo_destroy(cr);
  }
  void text(double x, double y, double angle, std::uint32_t colour) const {
    const plat::ScreenFont f{"Arial", false, false, 18};
    (void)plat::screen_text(1, f, "Wave \xE4 1", x, y, angle, colour, true);
    cairo_t* cr = fresh();
    (void)plat::draw::show_text(cr, f, "Wave \xE4 1", x, y, angle, colour, true);
    cairo_destroy(cr);
  }
};

TEST(ScreenDrawing, AKeptContextAndSetEndPixelsGiveTheFreshContextsPixels) {
  plat::screen_reset_for_tests();
  plat::screen_force_headless(true);
  ASSERT_EQ(plat::screen_open(), plat::ScreenMode::headless);
  ASSERT_TRUE(plat::screen_create(1, 0, 0, 0, kW, kH, "T", false, 0xFFFFFF));
  cairo_surface_t* ref = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kW, kH);
  {
    cairo_t* cr = cairo_create(ref);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
  }
  const Drawer d{ref};
  std::mt19937 pick(5);
  std::uniform_int_distribution<int> px(-20, kW + 20), py(-20, kH + 20);
  const plat::Dash dashes[] = {plat::Dash::solid, plat::Dash::dotted, plat::Dash::dashed,
                               plat::Dash::dash_dot};
  // Lines of 1..6 points (some ends outside the window), every width and dash, between
  // polygons, arcs and text so the kept context's state must come back after each; every
  // other line with y upward, and now and then a long wandering one of 250..650 points.
  for (int k = 0; k < 60; ++k) {
    const bool wander = k % 10 == 3;
    const int n = wander ? 250 + static_cast<int>(pick() % 401) : 1 + static_cast<int>(pick() % 6);
    std::vector<int> x(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      if (wander && i > 0) {
        x[static_cast<std::size_t>(i)] = x[static_cast<std::size_t>(i - 1)] + static_cast<int>(pick() % 7) - 3;
        y[static_cast<std::size_t>(i)] = y[static_cast<std::size_t>(i - 1)] + static_cast<int>(pick() % 7) - 3;
      } else {
        x[static_cast<std::size_t>(i)] = px(pick);
        y[static_cast<std::size_t>(i)] = py(pick);
      }
    }
    const std::uint32_t colour = pick() & 0xFFFFFF;
    d.polyline(x, y, colour, static_cast<int>(pick() % 4), dashes[pick() % 4], k % 2 == 1);
    if (k % 13 == 0) d.polygon({20, 120, 60, 200}, {20, 40, 150, 90}, colour ^ 0x808080);
    if (k % 11 == 0) d.arc(px(pick), py(pick), 40, colour, 1 + k % 3);
    if (k % 19 == 0) d.text(px(pick), py(pick), k % 2 == 0 ? 0 : 35, colour);
  }
  const fs::path dir = mxtest::make_scratch_dir("screendraw");
  ASSERT_TRUE(plat::screen_write_png(1, (dir / "screen.png").string()));
  ASSERT_EQ(cairo_surface_write_to_png(ref, (dir / "fresh.png").c_str()), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(mxtest::differing_pixels(dir / "screen.png", dir / "fresh.png"), 0);
  cairo_surface_destroy(ref);
  plat::screen_reset_for_tests();
  fs::remove_all(dir);
}

}  // namespace

namespace {

// Every point of the line handed to Cairo, as the lines were stroked before repeated points were
// left out.
void stroke_every_point(cairo_t* cr, const std::vector<int>& x, const std::vector<int>& y,
                        std::uint32_t colour, int width, plat::Dash dash) {
  const int n = static_cast<int>(x.size());
  const double lw = std::max(width, 1);
  cairo_save(cr);
  plat::draw::set_source(cr, colour);
  cairo_set_line_width(cr, lw);
  cairo_set_line_cap(cr, n == 1 ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_BUTT);
  const double dotted[] = {lw, 2 * lw}, dashed[] = {6 * lw, 3 * lw}, dash_dot[] = {6 * lw, 2 * lw, lw, 2 * lw};
  if (dash == plat::Dash::dotted) cairo_set_dash(cr, dotted, 2, 0);
  if (dash == plat::Dash::dashed) cairo_set_dash(cr, dashed, 2, 0);
  if (dash == plat::Dash::dash_dot) cairo_set_dash(cr, dash_dot, 4, 0);
  const double off = static_cast<int>(lw) % 2 == 1 ? 0.5 : 0.0;
  cairo_move_to(cr, x[0] + off, y[0] + off);
  for (int i = 1; i < n; ++i) cairo_line_to(cr, x[static_cast<std::size_t>(i)] + off, y[static_cast<std::size_t>(i)] + off);
  if (n == 1) cairo_close_path(cr);
  cairo_stroke(cr);
  if (plat::draw::owns_end_pixel(width, dash)) {
    cairo_rectangle(cr, x.back(), y.back(), 1, 1);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

cairo_surface_t* white_surface() {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kW, kH);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_destroy(cr);
  return s;
}

}  // namespace

// A point that repeats the one before it is not handed to Cairo (after the first segment): the
// lines keep every pixel of all their points stroked, with runs of repeats of every length at
// every place (also right after the first point, whole lines of one point, repeats far outside
// the surface), every width and dash, y given downward and upward.
TEST(ScreenDrawing, LinesLeavingOutRepeatedPointsKeepThePixelsOfEveryPointStroked) {
  cairo_surface_t* ours = white_surface();
  cairo_surface_t* every = white_surface();
  std::mt19937 pick(11);
  const plat::Dash dashes[] = {plat::Dash::solid, plat::Dash::dotted, plat::Dash::dashed,
                               plat::Dash::dash_dot};
  for (int k = 0; k < 120; ++k) {
    const int n = k % 15 == 0 ? 1 + k % 4 : 2 + static_cast<int>(pick() % 300);
    std::vector<int> x(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(n));
    x[0] = static_cast<int>(pick() % kW);
    y[0] = static_cast<int>(pick() % kH);
    const bool far = k % 9 == 4;
    for (std::size_t i = 1; i < x.size(); ++i) {
      // Mostly repeats, some steps, now and then a jump (far outside on some lines).
      const unsigned r = pick() % 10;
      const int step = r < 6 || k % 15 == 0 ? 0 : r < 9 ? static_cast<int>(pick() % 3) - 1 : static_cast<int>(pick() % 41) - 20;
      x[i] = x[i - 1] + step;
      y[i] = y[i - 1] + (r == 7 ? step : -step / 2);
      if (far && r == 9) x[i] = i % 2 == 0 ? 100000 : -100000;
    }
    const std::uint32_t colour = pick() & 0xFFFFFF;
    const int width = static_cast<int>(pick() % 4);
    const plat::Dash dash = dashes[pick() % 4];
    cairo_t* cr = cairo_create(ours);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    if (k % 2 == 0) {
      plat::draw::stroke_polyline(cr, x.data(), y.data(), n, colour, width, dash);
    } else {
      std::vector<int> up(y.size());
      for (std::size_t i = 0; i < y.size(); ++i) up[i] = kH - 1 - y[i];
      plat::draw::stroke_polyline(cr, x.data(), up.data(), n, colour, width, dash,
                                  plat::draw::EndPixel::stroked, kH - 1);
    }
    cairo_destroy(cr);
    cr = cairo_create(every);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    stroke_every_point(cr, x, y, colour, width, dash);
    cairo_destroy(cr);
  }
  const fs::path dir = mxtest::make_scratch_dir("screenrepeats");
  ASSERT_EQ(cairo_surface_write_to_png(ours, (dir / "ours.png").c_str()), CAIRO_STATUS_SUCCESS);
  ASSERT_EQ(cairo_surface_write_to_png(every, (dir / "every.png").c_str()), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(mxtest::differing_pixels(dir / "ours.png", dir / "every.png"), 0);
  cairo_surface_destroy(ours);
  cairo_surface_destroy(every);
  fs::remove_all(dir);
}
