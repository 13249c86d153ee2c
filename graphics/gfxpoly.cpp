// Polygon fill: the choice between device and library, the hatch and pattern generators and
// the scan conversion.
//
// Rules that always hold:
//  1. A hatch or pattern definition goes to a device at most once per style and device slot,
//     until the device is opened again (NITDEV clears the slot's flags).
//  2. POLY gives the line layer its clipping flag back on every path that returns.
//  3. A scan runs at most kMaxScanLines lines and keeps at most kMaxCrossings crossings a line;
//     a software pattern fill covers at most kMaxPatternCells pixels, and a vertex without a
//     finite value fills nothing, so no polygon, however large against the spacing or the pixel
//     grid, makes a fill run for ever or sends undefined positions.
#include "graphics/gfxpoly.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "graphics/drvins.h"
#include "graphics/gfxdevice.h"
#include "graphics/gfxerror.h"
#include "graphics/gfxkernel.h"
#include "graphics/gfxline.h"
#include "graphics/gfxpicture.h"
#include "graphics/gfxsat.h"
#include "graphics/gfxtrans.h"

namespace gfx {
namespace {

enum class FillKind { kDevice, kHatch, kPattern };

// Device flags read by the fill.
constexpr int kFlagSomePatterns = 0x2, kFlagSpans = 0x4, kFlagPolygonPatterns = 0x8;
constexpr int kFlagHatches = 0x10, kFlagIndicesArePatterns = 0x20;

constexpr int kMaxVertices = 10000;
constexpr int kMaxCrossings = 20;
constexpr int kPieceCells = 116;   // cells of one pattern definition instruction
constexpr int kRunCells = 117;     // cells of one run instruction
constexpr double kMaxScanLines = 1e6;
constexpr double kMaxPatternCells = 1e8;

// Errors: message * 10 + severity.
constexpr int kErrTooManyVertices = 512, kErrSingular = 503, kErrTooComplex = 533;
constexpr int kErrTooManyLines = 532, kErrOddCrossings = 543;

// The fill list and the clipper's output: kept between calls so that no polygon allocates.
struct PolyState {
  PolygonOut clipped;
  std::vector<float> x, y, z;
};
PolyState& state() {
  static PolyState s;
  return s;
}

DeviceSlot& current_slot() {
  static DeviceSlot none;
  Kernel& k = K();
  return k.cur_slot == 0 ? none : k.slot[k.cur_slot - 1];
}

// Styles above 10 hatch and fill as 3..10.
int wrapped_style(int style) {
  if (style < 3) return 3;
  if (style > 10) return 3 + (style - 11) % 8;
  return style;
}

void send_point(int sub, float x, float y, float z) {
  const float p[3] = {x, y, z};
  SNDPAR(ins::kPosition, sub, std::span<const float>(p));
}

void FILDEF(FillKind kind, int style) {
  Kernel& k = K();
  DeviceSlot& slot = current_slot();
  if (kind == FillKind::kHatch) {
    const std::int32_t p[2] = {style, sat_trunc(k.hatch_angle[style - 3] * 100.0f)};
    SNDPAR(ins::kColour, col::kHatch, std::span<const std::int32_t>(p));
    slot.hatch_defined[style - 3] = 1;
    return;
  }
  const FillPattern& pat = k.pattern[style - 3];
  const int total = std::clamp(pat.nx * pat.ny, 0, kPatternCells);
  std::array<std::int32_t, 3 + kPieceCells> p{};
  int done = 0;
  do {
    const int piece = std::min(kPieceCells, total - done);
    p[0] = style + (done + piece < total ? 256 : 0);
    p[1] = pat.nx;
    p[2] = pat.ny;
    std::copy_n(pat.cells.begin() + done, piece, p.begin() + 3);
    SNDPAR(ins::kColour, col::kPattern, std::span<const std::int32_t>(p.data(), static_cast<std::size_t>(3 + piece)));
    done += piece;
  } while (done < total);
  slot.pattern_defined[style - 3] = 1;
}

// The fill list through the current matrix, divided by w.
void transform_list() {
  const Kernel& k = K();
  if (k.mat_active == 0) return;
  PolyState& s = state();
  for (std::size_t i = 0; i < s.x.size(); ++i) {
    Point4 r{};
    VECMAT(Point4{s.x[i], s.y[i], s.z[i], 1}, k.m, r);
    s.x[i] = r[0] / r[3];
    s.y[i] = r[1] / r[3];
    s.z[i] = r[2] / r[3];
  }
}

// The fill list as a polygon the device fills with STYLE.
void device_polygon(int style) {
  const PolyState& s = state();
  SNDATR(ins::kAttribute, atr::kFillArea, style);
  send_point(pos::kMove, s.x[0], s.y[0], s.z[0]);
  for (std::size_t i = 1; i < s.x.size(); ++i) send_point(pos::kDraw, s.x[i], s.y[i], s.z[i]);
  send_point(pos::kDraw, s.x[0], s.y[0], s.z[0]);
  SNDATR(ins::kAttribute, atr::kFillArea, 0);
}

// Cells of one pixel row of pattern STYLE from x1 to x2, in runs the device paints.
void PATSPN(float x1, float x2, float y, int style) {
  const FillPattern& pat = K().pattern[wrapped_style(style) - 3];
  if (pat.nx < 1 || pat.ny < 1 || pat.nx * pat.ny > kPatternCells) return;
  const int a = sat_trunc(x1 + 0.5f), b = sat_trunc(x2 - 0.5f), r = sat_trunc(y + 0.5f);
  const std::int64_t cells = std::int64_t{sat_trunc(static_cast<double>(b) - a + 0.1)} + 1;
  if (cells < 1) return;
  const int start_x = sat_trunc(a + 0.1), row_y = sat_trunc(r + 0.1);
  const auto modulo = [](int v, int m) { return ((v % m) + m) % m; };
  const int row = pat.ny - modulo(row_y, pat.ny);
  int col = modulo(start_x, pat.nx);
  std::array<std::int32_t, 2 + kRunCells> p{};
  std::int64_t x = start_x;
  for (std::int64_t left = cells; left > 0; left -= kRunCells) {
    const int m = static_cast<int>(std::min<std::int64_t>(kRunCells, left));
    p[0] = static_cast<std::int32_t>(std::clamp<std::int64_t>(x, INT32_MIN, INT32_MAX));
    p[1] = row_y;
    for (int i = 0; i < m; ++i) {
      p[2 + i] = pat.cells[(row - 1) * pat.nx + col];
      col = col + 1 == pat.nx ? 0 : col + 1;
    }
    SNDPAR(ins::kColour, col::kCellRun, std::span<const std::int32_t>(p.data(), static_cast<std::size_t>(2 + m)));
    x += kRunCells;
  }
}

// Scan conversion of the fill list: hatch lines of STYLE, or pixel rows of its pattern.
void SCNFIL(FillKind mode, int style, bool spans) {
  const Kernel& k = K();
  PolyState& s = state();
  const std::size_t n = s.x.size();
  const bool hatch = mode == FillKind::kHatch;
  float c = 1, sn = 0;
  if (hatch) {
    const float a = k.hatch_angle[wrapped_style(style) - 3];
    c = std::cos(a);
    sn = std::sin(a);
    for (std::size_t i = 0; i < n; ++i) {
      const float x = s.x[i], y = s.y[i];
      s.x[i] = c * x + sn * y;
      s.y[i] = c * y - sn * x;
    }
  }
  float ymin = s.y[0], ymax = s.y[0], xmin = s.x[0], xmax = s.x[0];
  for (std::size_t i = 1; i < n; ++i) {
    ymin = std::min(ymin, s.y[i]);
    ymax = std::max(ymax, s.y[i]);
    xmin = std::min(xmin, s.x[i]);
    xmax = std::max(xmax, s.x[i]);
  }
  const double d = hatch ? k.hatch_space : 1.0;
  const double low = hatch ? ymin : ymin - 0.1;
  const double lines = (static_cast<double>(ymax) - low) / d;
  const double area = (lines + 1) * (static_cast<double>(xmax) - xmin + 1);
  const auto all_finite = [](const std::vector<float>& v) {
    return std::all_of(v.begin(), v.end(), [](float c) { return std::isfinite(c); });
  };
  const bool finite = all_finite(s.x) && all_finite(s.y);
  if (!finite || !(lines <= kMaxScanLines) || (!hatch && !(area <= kMaxPatternCells))) {
    ERRRPT(kErrTooManyLines, 0);
    return;
  }
  double y0 = ymax, line = 0;
  if (hatch) {
    y0 = static_cast<double>(c) * k.hatch_ref_y - static_cast<double>(sn) * k.hatch_ref_x;
    line = ymax >= y0 ? std::trunc((ymax - y0) / d) + 1 : -std::trunc((y0 - ymax) / d);
  }
  // Far from the reference point the steps may be lost in the magnitude: the counts bound
  // the loops whatever the arithmetic does.
  for (int i = 0; i < 4 && y0 + line * d > ymax; ++i) line -= 1;
  std::array<float, kMaxCrossings> cx{}, cz{};
  const auto limit = static_cast<std::int64_t>(lines) + 3;
  for (std::int64_t count = 0; count < limit; ++count, line -= 1) {
    const auto y = static_cast<float>(y0 + line * d);
    if (!(y >= low)) break;
    int m = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t j = i + 1 == n ? 0 : i + 1;
      if ((s.y[i] >= y) == (s.y[j] >= y)) continue;
      if (m == kMaxCrossings) {
        ERRRPT(kErrTooComplex, m + 1);
        return;
      }
      const float t = (y - s.y[i]) / (s.y[j] - s.y[i]);
      cx[m] = (1 - t) * s.x[i] + t * s.x[j];
      cz[m] = (1 - t) * s.z[i] + t * s.z[j];
      ++m;
    }
    if (m % 2 != 0) {
      ERRRPT(kErrOddCrossings, m);
      return;
    }
    for (int i = 1; i < m; ++i)
      for (int j = i; j > 0 && cx[j - 1] > cx[j]; --j) {
        std::swap(cx[j - 1], cx[j]);
        std::swap(cz[j - 1], cz[j]);
      }
    if (!hatch) {
      for (int i = 0; i + 1 < m; i += 2) {
        if (spans) {
          const std::int32_t p[3] = {sat_trunc(cx[i]), sat_trunc(cx[i + 1]), sat_trunc(y)};
          SNDPAR(ins::kColour, col::kPixelSpan, std::span<const std::int32_t>(p));
        } else {
          PATSPN(cx[i], cx[i + 1], y, style);
        }
      }
      continue;
    }
    // Every other line runs back, from the right, so the pen travels little between lines.
    const bool forward = count % 2 == 0;
    for (int pair = 0; pair < m / 2; ++pair) {
      const int from = forward ? 2 * pair : m - 1 - 2 * pair;
      const int to = forward ? from + 1 : from - 1;
      send_point(pos::kMove, c * cx[from] - sn * y, sn * cx[from] + c * y, cz[from]);
      send_point(pos::kDraw, c * cx[to] - sn * y, sn * cx[to] + c * y, cz[to]);
    }
  }
}

void HATFIL(int style) {
  Kernel& k = K();
  DeviceSlot& slot = current_slot();
  transform_list();
  if ((slot.flags & kFlagHatches) != 0 && style <= slot.own_hatches) {
    if (style <= 10 && slot.hatch_defined[style - 3] == 0) FILDEF(FillKind::kHatch, style);
    device_polygon(style);
    return;
  }
  if (k.last_ltype != 1) {
    SNDATR(ins::kAttribute, atr::kLineType, 1);
    k.last_ltype = 1;
  }
  SCNFIL(FillKind::kHatch, style, false);
}

// The matrix from window coordinates to the device's pixels.
Matrix PIXMAT() {
  const Kernel& k = K();
  std::array<float, 7> r{};
  DEVINQ({}, 0, r, 7);
  const auto px = static_cast<float>(sat_trunc(1.0 / r[4]));
  const auto py = static_cast<float>(sat_trunc(1.0 / r[6]));
  Matrix m{};
  IDNMAT(m);
  const auto& w = k.win_block;
  const auto& v = k.vp_block;
  m[0] = px * (v[0] / w[0]);
  m[12] = -m[0] * (w[1] - w[0] / 2) + px * (v[1] - v[0] / 2);
  m[5] = py * (v[2] / w[2]);
  m[13] = -m[5] * (w[3] - w[2] / 2) + py * (v[3] - v[2] / 2);
  return m;
}

void PATFIL(int style) {
  Kernel& k = K();
  DeviceSlot& slot = current_slot();
  const bool polygons = (slot.flags & kFlagPolygonPatterns) != 0 && style <= slot.own_patterns;
  const bool spans = (slot.flags & kFlagSpans) != 0 && style <= slot.own_patterns;
  if ((polygons || spans) && style <= 10 && slot.pattern_defined[style - 3] == 0)
    FILDEF(FillKind::kPattern, style);
  if (polygons) {
    transform_list();
    device_polygon(style);
    return;
  }
  Matrix user{};
  if (k.mat_active != 0) {
    user = k.m;
  } else {
    IDNMAT(user);
  }
  Matrix pixels{};
  MATMUL(PIXMAT(), user, pixels);
  PolyState& s = state();
  for (std::size_t i = 0; i < s.x.size(); ++i) {
    Point4 r{};
    VECMAT(Point4{s.x[i], s.y[i], s.z[i], 1}, pixels, r);
    s.x[i] = r[0] / r[3];
    s.y[i] = static_cast<float>(sat_trunc(r[1] / r[3]));
    s.z[i] = r[2] / r[3];
  }
  if (!spans) SNDATR(ins::kFill, fil::kSoftware, 1);
  SCNFIL(FillKind::kPattern, style, spans);
  if (!spans) SNDATR(ins::kFill, fil::kSoftware, 0);
}

// Restores the line layer's clipping flag when POLY leaves.
class ClippingSuspended {
 public:
  ClippingSuspended() : saved_(K().clipping) { K().clipping = 0; }
  ~ClippingSuspended() { K().clipping = saved_; }
  ClippingSuspended(const ClippingSuspended&) = delete;
  ClippingSuspended& operator=(const ClippingSuspended&) = delete;
  [[nodiscard]] int saved() const { return saved_; }

 private:
  int saved_;
};

void POLFIL(std::span<const float> xs, std::span<const float> ys, int n, int itype) {
  Kernel& k = K();
  const DeviceSlot& slot = current_slot();
  FillKind kind = FillKind::kDevice;
  int style = itype;
  if (itype >= 3) {
    kind = (slot.flags & kFlagIndicesArePatterns) != 0 ? FillKind::kPattern : FillKind::kHatch;
    SNDATR(ins::kFill, fil::kKind, kind == FillKind::kHatch ? 1 : 2);
  }
  if (kind == FillKind::kPattern &&
      (slot.flags & (kFlagSomePatterns | kFlagSpans | kFlagPolygonPatterns)) == 0) {
    kind = FillKind::kDevice;
    style = 2;
  }
  const bool device = kind == FillKind::kDevice;
  if (device) SNDATR(ins::kAttribute, atr::kFillArea, style);

  const ClippingSuspended suspended;
  const bool clip = suspended.saved() != 0;
  PolyState& s = state();
  s.clipped.clear();
  s.x.clear();
  s.y.clear();
  s.z.clear();
  const float z = k.cur[2];
  for (int i = 0; i <= n; ++i) {
    const int v = i == 0 || i == n ? 0 : i;
    if (!clip) {
      if (device) {
        k.in = {xs[v], ys[v], z, 1};
        k.kind = 0;
        k.line_code = i == 0 ? 0 : k.last_ltype;
        PENMOV();
      } else if (i > 0) {
        s.x.push_back(xs[v]);
        s.y.push_back(ys[v]);
        s.z.push_back(z);
      }
      continue;
    }
    Point4 p{xs[v], ys[v], z, 1};
    if (k.mat_active != 0) PNTTRN(p);
    POLCLP(i == 0 ? 0 : (i == n ? -1 : 1), device ? 0 : 1, p, s.clipped);
    if (!device && s.clipped.count() >= kMaxVertices) {
      ERRRPT(kErrTooManyVertices, n);
      break;
    }
  }
  k.cur = {xs[0], ys[0], z};
  if (clip || !device) {
    // The device pen stands where the fill left it, not at the new current point.
    Point4 first{xs[0], ys[0], z, 1};
    if (k.mat_active != 0) PNTTRN(first);
    k.cur_win = first;
    k.pen_up = 1;
  }
  if (device) {
    SNDATR(ins::kAttribute, atr::kFillArea, 0);
    return;
  }
  if (clip) {
    // The clipper closes its output with the first point once more.
    const int m = std::max(0, s.clipped.count() - 1);
    s.x.assign(s.clipped.x.begin(), s.clipped.x.begin() + m);
    s.y.assign(s.clipped.y.begin(), s.clipped.y.begin() + m);
    s.z.assign(s.clipped.z.begin(), s.clipped.z.begin() + m);
    if (k.mat_active != 0 && m > 0) {
      Matrix inverse = k.m;
      int flag = 0;
      MATINV(inverse, flag);
      if (flag == -1) {
        ERRRPT(kErrSingular, 0);
        return;
      }
      for (int i = 0; i < m; ++i) {
        Point4 r{};
        VECMAT(Point4{s.x[i], s.y[i], s.z[i], 1}, inverse, r);
        s.x[i] = r[0] / r[3];
        s.y[i] = r[1] / r[3];
        s.z[i] = r[2] / r[3];
      }
    }
  }
  if (s.x.size() < 3) return;
  if (kind == FillKind::kHatch) {
    HATFIL(style);
  } else {
    PATFIL(style);
  }
}

}  // namespace

void POLY(std::span<const float> x, std::span<const float> y, int n, int itype) {
  if (ENTRTN(134, kPrimitive) == 0) return;
  // A count beyond the arrays given is refused like one beyond the limit.
  const int most = static_cast<int>(std::min<std::size_t>({kMaxVertices, x.size(), y.size()}));
  set_argument(3);
  if (n < 3 || n > most) ERRRPT(113, n);
  set_argument(4);
  itype = CHKINT(itype, 1, 127);
  POLFIL(x, y, n, itype);
}

}  // namespace gfx
