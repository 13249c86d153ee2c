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
