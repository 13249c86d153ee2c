// The run-wide state of the PostScript driver, shared by its files (the entry, the writer,
// pages, paths, attributes, text, fills and pixels). Only the PostScript driver's own files
// include it.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "devices/viewmap.h"
#include "graphics/drvins.h"

namespace dev {

inline constexpr int kChunkPoints = 100;        // points of one polyline chunk
inline constexpr int kUnwritten = -1;           // no colour, width or dash written on the page
inline constexpr int kUnwrittenLineType = 999;  // no line type written on the page
inline constexpr int kWriteError = 352;         // the plot file is incomplete (message 35)

struct Rgb {
  int r, g, b;
};

struct EpsState {
  // Output.
  int fd = -1;
  std::string buf;
  int column = 0;
  int status = 0;          // pending error code for the status query
  bool write_failed = false;

  // Page.
  int x0 = 0, y0 = 0, ph = 0, pb = 0;
  bool landscape = false, encapsulated = false, colour = false;
  float s = 2.0f;          // device units per raster pixel
  float e = 0;             // device units per library unit
  int pages = 0;
  bool page_marked = false;   // something was drawn on the current page
  gfx::DeviceGeometry geometry{};

  // Mapping: the library's unit square onto E device units.
  ViewMap map;

  // Points in device units: current point, point A, point B.
  float cx = 0, cy = 0, ax = 0, ay = 0, bx = 0, by = 0;

  // Path.
  int path_state = 0;      // 0 polyline being drawn, 1 text may continue, 2 new path next
  std::array<float, kChunkPoints> px{}, py{};
  int count = 0;
  int kind = -1;           // -1 none, 0 new path, 1 continuation, 2 with relative move, 10/11
  int segments = 0;
  float lx = 0, ly = 0;    // last point of the previous chunk
  bool arc_open = false, pixel_run_open = false;

  // Bounding box of the file in device units.
  float bxmin = 0, bymin = 0, bxmax = 0, bymax = 0;

  // Attributes: requested and last written.
  int colour_req = 1, colour_last = kUnwritten;
  int ltype_req = 1, ltype_last = kUnwrittenLineType;
  float dash_req = 1, dash_last = kUnwritten;
  float width_req = 1.5f, width_last = kUnwritten;
  float width_base = 1.5f;
  int cap = 0, join = 0;
  float miter = 2.613f;
  float marker_half = 14.7f;
  float just = 0, char_w_ratio = 0, char_h_ratio = 0;
  int language = 0, font = 0;

  std::array<int, 256> grey{};
  std::array<Rgb, 256> rgb{};
};
// The PostScript driver's one run-wide state.
EpsState& eps_state();

// V rounded to a tenth of a device unit.
inline float round_tenth(float v) { return std::trunc(10 * v + 0.5f) * 0.1f; }

// Extends the file's bounding box by the point (X, Y) with PAD on each side.
inline void extend_box(float x, float y, float pad = 0) {
  EpsState& s = eps_state();
  s.page_marked = true;
  s.bxmin = std::min(s.bxmin, x - pad);
  s.bymin = std::min(s.bymin, y - pad);
  s.bxmax = std::max(s.bxmax, x + pad);
  s.bymax = std::max(s.bymax, y + pad);
}

// Direction of (X, Y) in degrees, 0 up to 360.
inline float angle_of(float x, float y) {
  float a = std::atan2(y, x) * 57.29577951f;
  if (a < 0) a += 360;
  if (a > 359.995f) a = 0;
  return a;
}

}  // namespace dev
