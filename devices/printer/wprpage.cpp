// The printer page's arithmetic; every real is truncated toward zero on its way to a pixel.
#include "devices/printer/wprpage.h"

#include <algorithm>
#include <utility>

namespace dev {

// Works in whole pixels and millimetres. A page 4960 px and 210 mm wide has 23.6 px per mm, which
// gives a pen unit of 3 and a margin of 23 px. A size of zero or less returns the default page,
// whose usable area is 0.
PrinterPage open_printer_page(int width_px, int height_px, int width_mm, int height_mm,
                              int orientation_option) {
  PrinterPage p;
  if (width_mm <= 0 || height_mm <= 0) return p;
  float px_per_mm = static_cast<float>(width_px) / static_cast<float>(width_mm);
  p.pen_unit = std::max(1, static_cast<int>(px_per_mm / 10.0f * 1.5f));
  if (orientation_option == 1 && width_mm > height_mm) p.orientation = 1;
  if (orientation_option == 2 && height_mm > width_mm) p.orientation = -1;
  if (p.orientation != 0) {
    std::swap(width_px, height_px);
    std::swap(width_mm, height_mm);
  }
  p.width_px = width_px;
  p.height_px = height_px;
  p.width_mm = width_mm;
  p.height_mm = height_mm;
  p.x_margin = width_px / width_mm;
  p.y_margin = height_px / height_mm;
  p.usable_width = width_px - 2 * p.x_margin;
  p.usable_height = height_px - 2 * p.y_margin;
  p.scale = std::min(p.usable_width - 1, p.usable_height - 1);
  if (p.usable_width > 1) {
    // The millimetres that the scale spans, cut to whole ones: 4960 by 7016 px on 210 by 297 mm
    // gives scale 4913, 208 mm and so 0.208.
    float units = static_cast<float>(width_mm - 2) * static_cast<float>(p.scale) /
                  static_cast<float>(p.usable_width - 1);
    p.metres_per_unit = static_cast<float>(static_cast<int>(units)) / 1000.0f;
  }
  return p;
}

// After a turn width_px holds the sheet's height and height_px its width, so the turned cases
// subtract from the swapped field.
PagePoint page_point(const PrinterPage& p, int x, int y) {
  switch (p.orientation) {
    case 1: return {p.height_px - y - p.x_margin, p.width_px - x - p.y_margin};
    case -1: return {y + p.x_margin, x + p.y_margin};
    default: return {x + p.x_margin, p.height_px - y - p.y_margin};
  }
}

int page_pen_width(const PrinterPage& p, int code) { return p.pen_unit * std::max(code, 1); }

}  // namespace dev
