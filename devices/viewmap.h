// The viewport-window mapping of the drivers (PostScript, metafile, HP-GL/2, pen plotters, plot
// file): library coordinates to device units, and the viewport and window operations that set it.
#pragma once

#include <array>

#include "graphics/drvops.h"

namespace dev {

struct ViewMap {
  // Each rectangle as the kernel sends it: (width, centre x, height, centre y).
  std::array<float, 4> viewport{1, 0.5f, 1, 0.5f}, window{1, 0.5f, 1, 0.5f};
  float xs = 1, ys = 1, xo = 0, yo = 0;
  bool valid = false;

  void set_viewport(const gfx::Block& b) {
    viewport = {b[0], b[1], b[2], b[3]};
    valid = false;
  }
  void set_window(const gfx::Block& b) {
    window = {b[0], b[1], b[2], b[3]};
    valid = false;
  }

  // Builds the scales and offsets, when not valid, for a device w by h units with its
  // origin at (ox, oy).
  void build(float w, float h, float ox = 0, float oy = 0) {
    if (valid) return;
    xs = (viewport[0] / window[0]) * w;
    ys = (viewport[2] / window[2]) * h;
    xo = shifted(ox, viewport[1] * w) - window[1] * xs;
    yo = shifted(oy, viewport[3] * h) - window[3] * ys;
    valid = true;
  }

  void apply(gfx::Point pt, float& x, float& y) const {
    x = xs * pt.x + xo;
    y = ys * pt.y + yo;
  }

 private:
  // An origin of zero adds nothing, so an unshifted device keeps its centre value as it is.
  static float shifted(float origin, float v) { return origin == 0 ? v : origin + v; }
};

// The viewport and window operations of a driver's table, for a driver whose mapping MAP()
// gives and BUILD() rebuilds for its device: a new viewport takes effect at the next position,
// a new window at once.
template <ViewMap& (*Map)()>
void viewport_operation(const gfx::Block& b) {
  Map().set_viewport(b);
}
template <ViewMap& (*Map)(), void (*Build)()>
void window_operation(const gfx::Block& b) {
  Map().set_window(b);
  Build();
}

}  // namespace dev
