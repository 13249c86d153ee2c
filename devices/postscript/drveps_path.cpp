// Lines, arcs and markers of the PostScript driver. Polylines are written as chunks of at most
// 100 points of relative moves; consecutive polylines in the same attributes join one path with
// relative moves ("QdR"), and a path of about 500 segments is stroked and begun anew.
#include "devices/postscript/drveps_path.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "devices/postscript/drveps.h"
#include "devices/postscript/drveps_fill.h"
#include "devices/postscript/epsstate.h"

namespace dev {
namespace {

constexpr int kPathSegments = 501;   // segments after which a path is stroked and begun anew

// Half the ink a drawn point may carry beyond its position: half the line width, stretched
// by a miter join at its limit.
float line_pad() {
  const EpsState& s = eps_state();
  return 0.5f * std::max(s.width_last, s.width_req) * std::max(s.miter, 1.0f) + 1;
}

// A window point in device units.
std::array<float, 2> device_point(gfx::Point p) {
  EPSTRF();
  std::array<float, 2> q{};
  eps_state().map.apply(p, q[0], q[1]);
  return q;
}

// Whether a full chunk ends its path: dotted lines and paths of many segments.
bool stroke_now() {
  const EpsState& s = eps_state();
  return s.ltype_last == 2 || s.segments >= kPathSegments;
}

// Starts the polyline buffer again at (X, Y).
void restart_buffer(float x, float y) {
  EpsState& s = eps_state();
  s.px[0] = round_tenth(x);
  s.py[0] = round_tenth(y);
  s.count = 1;
}

}  // namespace

void EPSTRF() {
  EpsState& s = eps_state();
  s.map.build(s.e, s.e);
}

void EPSDRT(float x, float y) {
  EpsState& s = eps_state();
  if (s.path_state == 0) {
    if (s.arc_open) {
      restart_buffer(s.cx, s.cy);
      s.kind = 1;
      s.arc_open = false;
    } else if (s.count == kChunkPoints) {
      const bool stroke = stroke_now();
      const float lastx = s.px[s.count - 1], lasty = s.py[s.count - 1];
      EPSFLP(stroke ? 1 : 0);
      s.px[0] = lastx;
      s.py[0] = lasty;
      s.count = 1;
      s.kind = stroke ? 0 : 1;
    }
  } else {
    if (s.count >= 2) {
      const bool stroke = stroke_now();
      EPSFLP(stroke ? 1 : 0);
      s.kind = stroke ? 0 : 2;
    } else {
      if (s.arc_open) {
        EPSPUT("QdE^");
        s.arc_open = false;
      } else if (s.pixel_run_open) {
        EPSPUT("PxE^");
        s.pixel_run_open = false;
      }
      s.kind = 0;
    }
    restart_buffer(s.cx, s.cy);
  }
  s.px[s.count] = round_tenth(x);
  s.py[s.count] = round_tenth(y);
  s.count += 1;
  s.path_state = 0;
}

void EPSARC(int clockwise) {
  EpsState& s = eps_state();
  int new_path = 1;
  if (s.count >= 2) {
    const int flag = s.path_state == 2 ? 1 : 0;
    EPSFLP(flag);
    if (flag == 0) new_path = 0;
  } else if (s.arc_open) {
    if (s.path_state == 2) {
      EPSPUT("QdE^");
    } else {
      new_path = 0;
    }
  } else if (s.pixel_run_open) {
    EPSPUT("PxE^");
    s.pixel_run_open = false;
  }
  const float dx = s.cx - s.bx, dy = s.cy - s.by;
  if (std::fabs(dx) >= 1 || std::fabs(dy) >= 1) {
    const float r = std::sqrt(dx * dx + dy * dy);
    float a1 = angle_of(dx, dy);
    float a2;
    const bool full = !(std::fabs(s.cx - s.ax) >= 2 || std::fabs(s.cy - s.ay) >= 2);
    if (full) {
      a2 = a1 + 360;
      extend_box(s.bx - r, s.by - r, line_pad());
      extend_box(s.bx + r, s.by + r, line_pad());
    } else {
      a2 = angle_of(s.ax - s.bx, s.ay - s.by);
    }
    EPSREA(s.bx, 1);
    EPSREA(s.by, 1);
    EPSREA(r, 1);
    EPSREA(a1, 1);
    EPSREA(a2, 1);
    eps_digit(clockwise);
    EPSCHR(' ');
    eps_digit(new_path);
    EPSPUT(" GcA^");
    s.segments += static_cast<int>(std::fabs(a2 - a1) / 5);
    if (!full) {
      float b1 = a1, b2 = a2;
      if (clockwise == 1) std::swap(b1, b2);
      const int q1 = static_cast<int>(b1 / 90);
      const int q2 = static_cast<int>(b2 / 90) + (b1 > b2 ? 4 : 0);
      for (int k = q1 + 1; k <= q2; ++k) {
        switch (k % 4) {
          case 0: extend_box(s.bx + r, s.by, line_pad()); break;
          case 1: extend_box(s.bx, s.by + r, line_pad()); break;
          case 2: extend_box(s.bx - r, s.by, line_pad()); break;
          default: extend_box(s.bx, s.by - r, line_pad()); break;
        }
      }
      extend_box(s.cx, s.cy, line_pad());
      extend_box(s.ax, s.ay, line_pad());
    }
  }
  s.cx = s.ax;
  s.cy = s.ay;
  s.path_state = 0;
  s.arc_open = true;
}

void EPSMRK(int type) {
  EpsState& s = eps_state();
  EPSEND();
  if (type > 8 || type < 0) type = 0;
  eps_digit(type);
  EPSCHR(' ');
  EPSREA(s.marker_half, 1);
  EPSREA(s.cx, 1);
  EPSREA(s.cy, 1);
  EPSPUT("Mark^");
  // The symbol spans the half-size on each side, plus its own stroke.
  extend_box(s.cx, s.cy, 1.1f * s.marker_half + 1);
  s.path_state = 2;
}

// Ends the current path: polyline, arc or pixel run.
void EPSEND() {
  EpsState& s = eps_state();
  if (s.count >= 2) {
    EPSFLP(1);
  } else if (s.arc_open) {
    EPSPUT("QdE^");
    s.arc_open = false;
    s.path_state = 2;
  } else if (s.pixel_run_open) {
    EPSPUT("PxE^");
    s.pixel_run_open = false;
  }
}

// Writes the polyline buffer as one chunk of the path; FLAG 1 strokes it.
void EPSFLP(int flag) {
  EpsState& s = eps_state();
  const int n = s.count;
  if (n < 1) return;
  if (n == 2 && (s.kind == 0 || s.kind == 2) && s.ltype_last == 1 && s.cap == 0) {
    // A butt-capped line shorter than its width would vanish: give it about one width.
    const float w = s.width_last;
    const float dx = s.px[1] - s.px[0], dy = s.py[1] - s.py[0];
    if (std::fabs(dx) < 0.09f && std::fabs(dy) < 0.09f) {
      s.px[0] = s.px[0] - std::trunc(5 * w) / 10;
      s.px[1] = s.px[0] + std::trunc(10 * w) / 10;
      s.py[1] = s.py[0];
    } else {
      const float len = std::sqrt(dx * dx + dy * dy);
      if (len < w) {
        const float tx = std::trunc(5 * dx * (1 - w / len)) / 10;
        const float ty = std::trunc(5 * dy * (1 - w / len)) / 10;
        s.px[0] += tx;
        s.py[0] += ty;
        s.px[1] -= tx;
        s.py[1] -= ty;
      }
    }
  }
  if (s.kind == 0 || s.kind == 10) {
    EPSREA(s.px[0], 1);
    EPSREA(s.py[0], 1);
    EPSPUT("QdS^");
  }
  const bool dotted = s.ltype_last == 2;
  if (!(dotted && s.kind < 10)) {
    eps_digit(flag);
    EPSCHR(' ');
  }
  for (int i = n - 1; i >= 1; --i) {
    EPSREA(s.px[i] - s.px[i - 1], 1);
    EPSREA(s.py[i] - s.py[i - 1], 1);
    EPSBRK(63);
  }
  EPSINT(n - 1);
  if (s.kind == 2) {
    EPSBRK(60);
    EPSREA(s.px[0] - s.lx, 1);
    EPSREA(s.py[0] - s.ly, 1);
    EPSPUT("QdR^");
  } else if (s.kind < 2) {
    EPSPUT(dotted ? "Qd2^" : "QdV^");
  } else {
    EPSPUT("QdP^");
  }
  s.segments += n;
  s.lx = s.px[n - 1];
  s.ly = s.py[n - 1];
  s.count = 0;
  if (flag == 1) {
    s.segments = 0;
    s.kind = -1;
    s.path_state = 2;
  }
}

void eps_move(gfx::Point p) {
  EpsState& s = eps_state();
  const auto [x, y] = device_point(p);
  if (!eps_fill_open()) s.path_state = 2;
  s.cx = x;
  s.cy = y;
  extend_box(x, y, 0);
}

void eps_draw(gfx::Point p) {
  EpsState& s = eps_state();
  const auto [x, y] = device_point(p);
  if (eps_fill_open()) {
    eps_fill_point(x, y);
  } else {
    EPSDRT(x, y);
  }
  s.cx = x;
  s.cy = y;
  extend_box(x, y, line_pad());
  if (s.count == 2) extend_box(s.px[0], s.py[0], line_pad());
}

void eps_second_point(gfx::Point p) {
  EpsState& s = eps_state();
  const auto [x, y] = device_point(p);
  s.ax = x;
  s.ay = y;
}

void eps_third_point(gfx::Point p) {
  EpsState& s = eps_state();
  const auto [x, y] = device_point(p);
  s.bx = x;
  s.by = y;
}

}  // namespace dev
