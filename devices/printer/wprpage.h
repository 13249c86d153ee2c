// The printer driver's page: from the page's resolution (pixels) and size (millimetres) the pen
// unit (0.15 mm), the one-millimetre margins, the turn of the page, the usable area and the
// scale, and the mapping of driver pixels (y upward) onto the page (y downward).
#pragma once

namespace dev {

struct PrinterPage {
  int width_px = 0, height_px = 0;  // after the turn
  int width_mm = 0, height_mm = 0;
  int orientation = 0;  // 0 upright, 1 or -1 a quarter turn
  int pen_unit = 1;
  int x_margin = 0, y_margin = 0;
  int usable_width = 0, usable_height = 0;
  int scale = 0;                  // the smaller of the usable width and height, minus one
  float metres_per_unit = 0.0f;
};

// ORIENTATION_OPTION 1 turns a page wider than high, 2 one higher than wide.
[[nodiscard]] PrinterPage open_printer_page(int width_px, int height_px, int width_mm,
                                            int height_mm, int orientation_option);

struct PagePoint { int x, y; };
[[nodiscard]] PagePoint page_point(const PrinterPage& page, int x, int y);
// The pen width of line width code CODE.
[[nodiscard]] int page_pen_width(const PrinterPage& page, int code);

}  // namespace dev
