// The printer page: an A4 sheet at 600 dots per inch, upright and turned.
#include "devices/printer/wprpage.h"

#include <gtest/gtest.h>

namespace {

TEST(PrinterPage, A4At600DotsPerInch) {
  dev::PrinterPage p = dev::open_printer_page(4961, 7016, 210, 297, 0);
  EXPECT_EQ(p.orientation, 0);
  EXPECT_EQ(p.pen_unit, 3);  // 23.6 pixels a millimetre: 0.15 mm is 3 pixels
  EXPECT_EQ(dev::page_pen_width(p, 4), 12);
  EXPECT_EQ(dev::page_pen_width(p, 0), 3);
  EXPECT_EQ(p.x_margin, 23);
  EXPECT_EQ(p.y_margin, 23);
  EXPECT_EQ(p.usable_width, 4915);
  EXPECT_EQ(p.usable_height, 6970);
  EXPECT_EQ(p.scale, 4914);
  EXPECT_FLOAT_EQ(p.metres_per_unit, 0.208f);
  // Driver y runs upward, the page's downward, both inside the margins.
  EXPECT_EQ(dev::page_point(p, 0, 0).x, 23);
  EXPECT_EQ(dev::page_point(p, 0, 0).y, 7016 - 23);
  EXPECT_EQ(dev::page_point(p, 100, 6000).y, 7016 - 6000 - 23);
}

TEST(PrinterPage, TurnedOnlyWhenTheShapeAsks) {
  struct Case { int w_px, h_px, w_mm, h_mm, option, orientation; };
  for (const Case& c : {Case{7016, 4961, 297, 210, 1, 1}, Case{4961, 7016, 210, 297, 1, 0},
                        Case{4961, 7016, 210, 297, 2, -1}, Case{7016, 4961, 297, 210, 2, 0}}) {
    EXPECT_EQ(dev::open_printer_page(c.w_px, c.h_px, c.w_mm, c.h_mm, c.option).orientation,
              c.orientation) << c.w_px << " " << c.option;
  }
  // A landscape sheet turned: x of the picture runs down the page, y across it.
  dev::PrinterPage p = dev::open_printer_page(7016, 4961, 297, 210, 1);
  EXPECT_EQ(p.width_px, 4961);
  EXPECT_EQ(dev::page_point(p, 0, 0).x, dev::page_point(p, 500, 0).x);
  EXPECT_EQ(dev::page_point(p, 0, 0).y - dev::page_point(p, 500, 0).y, 500);
  EXPECT_EQ(dev::page_point(p, 0, 0).x - dev::page_point(p, 0, 500).x, 500);
}

}  // namespace
