// The instruction interpreter of the screen driver and of the printer driver, which is the
// screen's twin on one page surface (see the printer section at the end).
//
// Rules that always hold:
//   1. Every real-to-integer conversion truncates toward zero.
//   2. The polyline buffer holds 2..200 points when it is sent; a later piece of one polyline
//      starts with the last point of the piece before.
//   3. Before anything is drawn into a window, it is the selected one and its size is fresh
//      (ready()): the transformation always belongs to the window drawn into.
//   4. Errors wait as one pending code until control code 3 takes it.
//   5. Each driver has its own state block; an entry makes its block and side current first.
#include "devices/screen/drvwsc.h"

#include "devices/printer/drvwpr.h"
#include "devices/printer/wprside.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "graphics/drvcom.h"
#include "graphics/drvins.h"
#include "graphics/national.h"
#include "graphics/drvops.h"

namespace dev {
namespace {

using wsc::Pen;

constexpr int kWindows = 30;
constexpr int kPiece = 200;
constexpr int kPolygonPoints = 10000;   // the library's largest fill area
constexpr int kMaxSide = 16384;
// Pending error codes (message number x 10 + severity 1).
constexpr int kNotOpen = 1001, kAlreadyOpen = 1011, kFirstWindow = 1021, kParentClosed = 1031,
              kReparentFirst = 1041, kBadNumber = 1051, kForeign = 1061, kBadParent = 1071,
              kBadCode = 411;

struct WinTab {
  int state = 0;         // 0 closed, 1 top-level, 2 child of a device window
  int parent = 0;
  int width = 0, height = 0;   // pixels minus one
  float scale = 1;
  int background = 0;
  int reread = 1;
};

struct Saved {
  float cx = 0, cy = 0, hf = 1;
  int ltype = 1, lwidth = 0, colour = 1, font = 0, lang = 0, window = 1;
  float marker = 0;
};

struct Wsc {
  float sx = 1, sy = 1, ox = 0, oy = 0;
  std::array<float, 4> uwin{1, 0.5f, 1, 0.5f}, uvp{1, 0.5f, 1, 0.5f};
  float cx = 0, cy = 0, dx = 0, dy = 0, ux = 0, uy = 0;
  int colour = 1, ltype = 1, lwidth = 0;
  Pen last{-1, -1, -1};
  int penup = 2;
  std::array<int, kPiece> bx{}, by{};   // the polyline buffer, nb points
  int nb = 0;
  float align = 0;
  int poly = 0, bank = 0, patterns = 0;
  std::vector<int> gx, gy;
  float marker = 0;       // marker size in unit lengths
  int marker_half = 0;
  float wf = 1, hf = 1;
  int font = 0, lang = 0;
  int mode = 0, hcolour = 0;
  int segment = 0;
  int ncol_m1 = 255;
  bool colour_device = true;
  int settable = 235;
  int scr_w_m1 = 1023, scr_h_m1 = 767, scr_mm = 260;
  std::array<WinTab, kWindows + 1> win{};
  int cur = 1, sel = 0;
  // Input.
  std::vector<int> inputs{1};
  bool inputs_follow = false;
  int echo = 0;
  int echo_tool = 0;
  float prompt_x = 0, prompt_y = 0;
  bool waited = false;        // a wait (or sample) since the last answer
  bool answered = false;      // a window answered the last wait
  wsc::InputAnswer answer{};
  float ans_x = 0, ans_y = 0, anc_x = 0, anc_y = 0;
  bool sample = false;
  bool start_set = false;
  float start_x = 0, start_y = 0;
  int start_window = 0;
  bool aperture_set = false;
  float aperture_x = 0, aperture_y = 0;
  int aperture_mode = 0;
  int pick_points = 0;
  bool report_press = false, report_motion = false;
  int inquiry_window = 0;
  int error = 0;
  Saved saved{};
  float page_metres = 0;    // the printer: metres per unit length
};
// The state blocks of the two drivers on this interpreter, the screen's and the printer's, and
// the one of the entry being served (not function-local statics: they are read for every
// point). Each entry makes its block and its side current before it serves a call.
Wsc g_screen_block, g_printer_block;
Wsc* g_block = &g_screen_block;
inline Wsc& S() { return *g_block; }

const wsc::WindowSide* g_side = nullptr;   // a test's window side in place of the screen's
const wsc::WindowSide* g_current_side = nullptr;
const wsc::WindowSide& side() {
  return g_current_side != nullptr ? *g_current_side : wsc::screen_side();
}

int trunc_int(float v) {
  if (!(v > -2.0e9f)) return v != v ? 0 : -2000000000;
  if (v > 2.0e9f) return 2000000000;
  return static_cast<int>(v);
}
int trunc_int(double v) { return trunc_int(static_cast<float>(v)); }

// The device pixels of the draws at the head of the N points at Q, four points at a time:
// X[t] = trunc_int(SX * x + OX) and Y[t] = trunc_int(SY * y + OY), the same values, roundings and
// limits as point by point. Answers how many points were draws (it stops at the first other).
bool is_draw(const gfx::RunPoint& p) { return gfx::position_sub(p.word) == gfx::pos::kDraw; }
#if defined(__SSE2__)
// trunc_int of four values: held to -2e9..2e9, NaN to 0, truncated.
inline __m128i trunc_int4(__m128 v) {
  const __m128 lo = _mm_set1_ps(-2.0e9f), hi = _mm_set1_ps(2.0e9f);
  __m128 c = _mm_and_ps(_mm_cmpord_ps(v, v), _mm_max_ps(v, lo));   // NaN: 0
  c = _mm_min_ps(c, hi);
  return _mm_cvttps_epi32(c);
}
#endif
std::size_t device_pixels(const gfx::RunPoint* q, std::size_t n, float sx, float ox, float sy,
                          float oy, int* x, int* y) {
  std::size_t t = 0;
#if defined(__SSE2__)
  static_assert(sizeof(gfx::RunPoint) == 16 && offsetof(gfx::RunPoint, x) == 4 &&
                offsetof(gfx::RunPoint, y) == 8);
  const __m128 sx4 = _mm_set1_ps(sx), ox4 = _mm_set1_ps(ox), sy4 = _mm_set1_ps(sy), oy4 = _mm_set1_ps(oy);
  const __m128 limit = _mm_set1_ps(2.0e9f);
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  const __m128i sub = _mm_set1_epi32(15 << gfx::kSubShift), draw = _mm_set1_epi32(gfx::pos::kDraw << gfx::kSubShift);
  for (; t + 4 <= n; t += 4) {
    // Word, x, y, z of each point, turned into the four words, the four x and the four y.
    const auto* f = reinterpret_cast<const float*>(q + t);
    const __m128 p0 = _mm_loadu_ps(f), p1 = _mm_loadu_ps(f + 4), p2 = _mm_loadu_ps(f + 8),
                 p3 = _mm_loadu_ps(f + 12);
    const __m128 wx01 = _mm_unpacklo_ps(p0, p1), wx23 = _mm_unpacklo_ps(p2, p3);   // w w x x
    const __m128 yz01 = _mm_unpackhi_ps(p0, p1), yz23 = _mm_unpackhi_ps(p2, p3);   // y y z z
    const __m128i words = _mm_castps_si128(_mm_movelh_ps(wx01, wx23));
    const __m128 draws = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(words, sub), draw));
    const __m128 vx = _mm_add_ps(_mm_mul_ps(_mm_movehl_ps(wx23, wx01), sx4), ox4);
    const __m128 vy = _mm_add_ps(_mm_mul_ps(_mm_movelh_ps(yz01, yz23), sy4), oy4);
    // Draws inside the limits (NaN is not): a plain truncation; a point that is not a draw ends.
    const __m128 inside = _mm_and_ps(_mm_cmplt_ps(_mm_and_ps(vx, magnitude), limit),
                                     _mm_cmplt_ps(_mm_and_ps(vy, magnitude), limit));
    __m128i ix, iy;
    if (_mm_movemask_ps(_mm_and_ps(draws, inside)) == 15) {
      ix = _mm_cvttps_epi32(vx);
      iy = _mm_cvttps_epi32(vy);
    } else {
      if (_mm_movemask_ps(draws) != 15) break;
      ix = trunc_int4(vx);
      iy = trunc_int4(vy);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(x + t), ix);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(y + t), iy);
  }
#endif
  for (; t < n && is_draw(q[t]); ++t) {
    x[t] = trunc_int(sx * q[t].x + ox);
    y[t] = trunc_int(sy * q[t].y + oy);
  }
  return t;
}

void set_error(int code) { S().error = code; }

bool open_window(int w) { return w >= 1 && w <= kWindows && S().win[w].state != 0; }

void recompute() {
  Wsc& s = S();
  const float sc = s.win[s.cur].scale;
  s.sx = s.uvp[0] / s.uwin[0] * sc;
  s.sy = s.uvp[2] / s.uwin[2] * sc;
  s.ox = s.uvp[1] * sc - s.uwin[1] * s.sx + 0.5f;
  s.oy = s.uvp[3] * sc - s.uwin[3] * s.sy + 0.5f;
}

float mm_per_unit() {
  const Wsc& s = S();
  return static_cast<float>(s.scr_mm) * s.win[s.cur].scale / static_cast<float>(std::max(s.scr_w_m1, 1));
}

void set_marker_half() {
  Wsc& s = S();
  const float mpu = mm_per_unit();
  if (mpu <= 0) return;
  const float mm = std::max(mpu * s.marker, 2.5f);
  s.marker_half = trunc_int(mm / mpu * s.win[s.cur].scale) / 2;
}

void ask(int w) {
  Wsc& s = S();
  WinTab& t = s.win[w];
  int wm1 = 0, hm1 = 0;
  side().ask_size(w, true, wm1, hm1);
  t.width = std::clamp(wm1, 0, kMaxSide - 1);
  t.height = std::clamp(hm1, 0, kMaxSide - 1);
  t.scale = static_cast<float>(std::min(t.width, t.height));
  if (t.scale < 1) t.scale = 1;
  t.reread = 0;
}

void flush_line();

// Selects the current window when it is not the selected one or its size must be asked.
void select_current() {
  Wsc& s = S();
  if (!open_window(s.cur)) return;
  flush_line();
  ask(s.cur);
  s.sel = s.cur;
  recompute();
  set_marker_half();
  side().select_window(s.cur);
}
inline void ready() {
  const Wsc& s = S();
  if (s.cur != s.sel || s.win[s.cur].reread != 0) select_current();
}

Pen pen_now() {
  const Wsc& s = S();
  return {s.mode == 1 ? s.win[s.cur].background : s.colour, s.ltype, s.lwidth};
}

void send_line() {
  Wsc& s = S();
  const auto n = static_cast<std::size_t>(s.nb);
  if (n >= 2) side().polyline(std::span<const int>(s.bx.data(), n), std::span<const int>(s.by.data(), n), s.last);
}

void flush_line() {
  Wsc& s = S();
  send_line();
  s.nb = 0;
  s.penup = 2;
}

void fill_polygon() {
  Wsc& s = S();
  if (s.poly == 0) return;
  ready();
  if (!s.gx.empty()) side().polygon(s.gx, s.gy, pen_now().colour, s.poly == 1 ? 1 : 2);
  s.gx.clear();
  s.gy.clear();
  s.poly = 0;
}

void flush_all() {
  fill_polygon();
  flush_line();
}

// ---- positions ----------------------------------------------------------------------------------

void to_device(gfx::Point p, float& x, float& y) {
  ready();
  const Wsc& s = S();
  x = s.sx * p.x + s.ox;
  y = s.sy * p.y + s.oy;
}

void wsc_move(gfx::Point p) {
  Wsc& s = S();
  to_device(p, s.cx, s.cy);
  if (s.poly == 0) s.penup = 2;
}

// Whether a draw now only adds its point to the polyline in hand: the window is ready, no
// polygon is open and the piece was started with the pen of now.
inline bool continues_line() {
  const Wsc& s = S();
  return s.poly == 0 && s.cur == s.sel && s.win[s.cur].reread == 0 && s.penup != 2 && s.nb != 0 &&
         pen_now() == s.last;
}

// A draw in general: into the polygon, or to the polyline, starting or sending a piece.
[[gnu::noinline]] void draw_point(gfx::Point p) {
  Wsc& s = S();
  float x = 0, y = 0;
  to_device(p, x, y);
  if (s.poly != 0) {
    if (static_cast<int>(s.gx.size()) < kPolygonPoints) {
      s.gx.push_back(trunc_int(x));
      s.gy.push_back(trunc_int(y));
    } else {
      s.gx.back() = trunc_int(x);
      s.gy.back() = trunc_int(y);
    }
    s.cx = x;
    s.cy = y;
    return;
  }
  const Pen pen = pen_now();
  if (s.penup == 2 || s.nb == 0 || !(pen == s.last)) {
    flush_line();
    s.last = pen;
    s.bx[0] = trunc_int(s.cx);
    s.by[0] = trunc_int(s.cy);
    s.nb = 1;
    s.penup = 0;
  }
  s.bx[static_cast<std::size_t>(s.nb)] = trunc_int(x);
  s.by[static_cast<std::size_t>(s.nb)] = trunc_int(y);
  if (++s.nb == kPiece) {
    send_line();
    s.bx[0] = s.bx[kPiece - 1];
    s.by[0] = s.by[kPiece - 1];
    s.nb = 1;
  }
  s.cx = x;
  s.cy = y;
}

// A draw that only adds its point to the piece in hand (and does not fill it) takes the short
// way; every other goes to draw_point.
void wsc_draw(gfx::Point p) {
  Wsc& s = S();
  if (s.nb + 1 < kPiece && continues_line()) {
    const float x = s.sx * p.x + s.ox, y = s.sy * p.y + s.oy;
    s.bx[static_cast<std::size_t>(s.nb)] = trunc_int(x);
    s.by[static_cast<std::size_t>(s.nb)] = trunc_int(y);
    ++s.nb;
    s.cx = x;
    s.cy = y;
    return;
  }
  draw_point(p);
}

void wsc_second(gfx::Point p) { to_device(p, S().dx, S().dy); }
void wsc_third(gfx::Point p) { to_device(p, S().ux, S().uy); }

// ---- parameters -------------------------------------------------------------------------------

void wsc_justify(float a, float) { S().align = a; }

void wsc_marker_size(float size) {
  ready();
  S().marker = size;
  set_marker_half();
}

void wsc_fractions(float w, float h) {
  S().wf = w;
  S().hf = h;
}

void wsc_viewport(const gfx::Block& b) {
  Wsc& s = S();
  s.uvp = {b[0], b[1], b[2], b[3]};
  recompute();
}

void wsc_window(const gfx::Block& b) {
  Wsc& s = S();
  s.uwin = {b[0], b[1], b[2], b[3]};
  if (s.uwin[0] == 0) s.uwin[0] = 1;
  if (s.uwin[2] == 0) s.uwin[2] = 1;
  recompute();
}

// ---- markers ------------------------------------------------------------------------------------

struct Stroke { char op; int i, j; };
constexpr Stroke kM0[] = {{'M', 1, 1}, {'L', 1, 3}, {'L', 3, 3}, {'L', 3, 1}, {'L', 1, 1}};
constexpr Stroke kM1[] = {{'M', 0, 0}, {'L', 4, 0}, {'L', 2, 4}, {'L', 0, 0}};
constexpr Stroke kM2[] = {{'M', 2, 0}, {'L', 4, 4}, {'L', 0, 4}, {'L', 2, 0}};
constexpr Stroke kM3[] = {{'M', 2, 0}, {'L', 2, 4}, {'M', 0, 2}, {'L', 4, 2}};
constexpr Stroke kM4[] = {{'M', 0, 0}, {'L', 4, 4}, {'M', 0, 4}, {'L', 4, 0}};
constexpr Stroke kM5[] = {{'M', 0, 0}, {'L', 4, 0}, {'L', 4, 4}, {'L', 0, 4}, {'L', 0, 0}};
constexpr Stroke kM6[] = {{'M', 2, 0}, {'L', 4, 2}, {'L', 2, 4}, {'L', 0, 2}, {'L', 2, 0}};
constexpr Stroke kM7[] = {{'M', 1, 0}, {'L', 3, 0}, {'L', 4, 1}, {'L', 4, 3}, {'L', 3, 4},
                          {'L', 1, 4}, {'L', 0, 3}, {'L', 0, 1}, {'L', 1, 0}};
constexpr std::span<const Stroke> kMarkers[] = {kM0, kM1, kM2, kM3, kM4, kM5, kM6, kM7};

void stroke_marker(int type, int x, int y, int u, Pen pen) {
  std::vector<int> px, py;
  const auto out = [&] {
    if (px.size() >= 2) side().polyline(px, py, pen);
    px.clear();
    py.clear();
  };
  for (const Stroke& st : kMarkers[type]) {
    if (st.op == 'M') out();
    px.push_back(x + (st.i - 2) * u);
    py.push_back(y + (st.j - 2) * u);
  }
  out();
}

void wsc_marker(int type) {
  Wsc& s = S();
  ready();
  flush_line();
  const int x = trunc_int(s.cx), y = trunc_int(s.cy);
  const int u = s.marker_half / 2;
  const Pen pen{pen_now().colour, 1, 0};
  if (type < 0) type = 0;
  if (type >= 8) {
    stroke_marker(3, x, y, u, pen);
    stroke_marker(4, x, y, u, pen);
  } else {
    stroke_marker(type, x, y, u, pen);
  }
}

// ---- attributes ---------------------------------------------------------------------------------

void wsc_line_type(int type) { S().ltype = type < 11 && type >= 0 ? type : 1; }

void wsc_line_width(int value) {
  const int w = trunc_int((static_cast<float>(value) - 115.25f) / 25.5f) + 1;
  S().lwidth = w > 1 ? w : 0;
}

void clear_window(int w) {
  WinTab& t = S().win[w];
  if (t.reread != 0) return;
  side().clear_window(w);
  t.reread = 1;
}

void release() {
  Wsc& s = S();
  flush_all();
  for (int w = 1; w <= kWindows; ++w)
    if (s.win[w].state == 1 || s.win[w].state == 3) side().window_op(1, w, 0, 0);
  side().delete_font();
}

void wsc_clear(int value) {
  Wsc& s = S();
  if (value >= gfx::atr::kRelease) {
    release();
    return;
  }
  flush_all();
  for (int w = 1; w <= kWindows; ++w)
    if (s.win[w].state != 0) clear_window(w);
}

void wsc_arc(int clockwise) {
  Wsc& s = S();
  ready();
  flush_line();
  // The arc end point and centre came as the text direction and up points.
  const float ex = s.dx, ey = s.dy, mx = s.ux, my = s.uy;
  const int rx = trunc_int(s.cx - mx), ry = trunc_int(s.cy - my);
  if (std::abs(rx) >= 1 || std::abs(ry) >= 1) {
    const double r = std::sqrt(static_cast<double>(rx) * rx + static_cast<double>(ry) * ry);
    const auto degrees = [&](float px, float py) {
      double a = std::atan2(static_cast<double>(py - my), static_cast<double>(px - mx)) * 180.0 / M_PI;
      if (a < 0) a += 360.0;
      return trunc_int(a);
    };
    int start = degrees(s.cx, s.cy), end = degrees(ex, ey);
    int extent = end - start;
    if (clockwise == 0) {
      if (extent <= 0) extent += 360;
    } else if (extent >= 0) {
      extent -= 360;
    }
    if (std::abs(trunc_int(ex - s.cx)) < 2 && std::abs(trunc_int(ey - s.cy)) < 2) {
      start = 0;
      extent = 360;
    }
    side().arc(trunc_int(mx - r), trunc_int(my + r), trunc_int(2 * r), start * 64, extent * 64,
               pen_now());
  }
  s.cx = ex;
  s.cy = ey;
  s.penup = 2;
}

void wsc_fill_area(int v) {
  Wsc& s = S();
  if (s.poly != 0) {
    fill_polygon();
    return;
  }
  if (v == 0) return;
  flush_line();
  if (v == 2) {
    s.poly = 0;
  } else if (v == 1 || s.mode != 0) {
    s.poly = 1;
  } else if (v >= 128) {
    const int p = s.bank * 128 + v;
    s.poly = p - 127 <= s.patterns ? p : 0;
  } else {
    s.poly = 0;
  }
  s.gx.clear();
  s.gy.clear();
}

void wsc_language(int v) { S().lang = std::min(v, 11); }
void wsc_font(int v) { S().font = v >= 0 && v < 16 ? v : 0; }

// ---- text ---------------------------------------------------------------------------------------


std::string national(std::string_view chars, int set) {
  std::string out(chars);
  if (set < 2 || set > 11) return out;
  for (char& c : out) c = static_cast<char>(gfx::national_latin1(static_cast<unsigned char>(c), set));
  return out;
}

// Height and angle (tenths of a degree) of a text along D with up vector U; height 0: none.
void text_layout(float dx, float dy, float ux, float uy, int& height, int& angle, float& len) {
  const Wsc& s = S();
  len = std::max(std::sqrt(dx * dx + dy * dy), 1.0f);
  height = trunc_int((dx * uy - dy * ux) / len * s.hf);
  double a = std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * 180.0 / M_PI;
  if (a < 0) a += 360.0;
  if (a >= 359.995) a = 0;
  angle = trunc_int(a) * 10;
}

void wsc_text(int /*kind*/, std::string_view chars) {
  Wsc& s = S();
  ready();
  flush_line();
  if (chars.empty()) return;
  const float dx = s.dx - s.cx, dy = s.dy - s.cy;
  int height = 0, angle = 0;
  float len = 1;
  text_layout(dx, dy, s.ux - s.cx, s.uy - s.cy, height, angle, len);
  if (height < 1) return;
  const int n = static_cast<int>(chars.size());
  const float shift = (len - (1 - s.wf) * len / static_cast<float>(n)) * s.align;
  const float ex = dx / len, ey = dy / len;
  const float x = s.cx - shift * ex, y = s.cy - shift * ey;
  const wsc::TextRecord r{trunc_int(x), trunc_int(y), pen_now().colour, s.font, height, 0, 0};
  const int width = side().text(national(chars, s.lang), r, angle, true);
  if (s.align == 0) {
    s.cx = x + static_cast<float>(width) * ex;
    s.cy = y + static_cast<float>(width) * ey;
  } else {
    s.cx = s.dx;
    s.cy = s.dy;
    s.penup = 2;
  }
}

void wsc_text_extent(gfx::DriverBlock& d) {
  Wsc& s = S();
  if (d.CP(1) > 0) return;
  ready();
  const int n = std::min(-d.CP(1), 120);
  std::string chars(static_cast<std::size_t>(n), ' ');
  for (int i = 0; i < n; ++i) chars[static_cast<std::size_t>(i)] = static_cast<char>(d.w[i] & 255);
  const float sc = s.win[s.cur].scale;
  const float dx = std::bit_cast<float>(d.CP(2)) * sc, dy = std::bit_cast<float>(d.CP(3)) * sc;
  const float ux = std::bit_cast<float>(d.CP(4)) * sc, uy = std::bit_cast<float>(d.CP(5)) * sc;
  int height = 0, angle = 0;
  float len = 1;
  text_layout(dx, dy, ux, uy, height, angle, len);
  int width = 0;
  if (height >= 1 && n > 0) {
    const wsc::TextRecord r{0, 0, pen_now().colour, s.font, height, 0, 0};
    width = side().text(national(chars, s.lang), r, angle, false);
  }
  d.CP(2) = std::bit_cast<std::int32_t>(static_cast<float>(width) / sc);
  d.CP(3) = 0;
}

// ---- segments, colours, pixels ------------------------------------------------------------------

void segment_attributes() {
  Wsc& s = S();
  s.ltype = 1;
  s.lwidth = 0;
  s.colour = s.mode == 1 ? s.win[s.cur].background : 1;
  if (s.mode == 2) side().forced_colour(2, s.hcolour);
}

void wsc_segment_begin(int v) {
  Wsc& s = S();
  s.segment = v;
  if (s.cur != s.sel || s.win[s.cur].reread != 0) {
    ready();
  } else {
    recompute();
  }
  segment_attributes();
}

void wsc_segment_end() {
  flush_line();
  S().segment = 0;
}

void wsc_colour(int index) {
  Wsc& s = S();
  if (s.mode != 0) return;
  flush_line();
  s.colour = index >= 0 && index <= s.ncol_m1 ? index : 1;
}

void wsc_colour_table(int first, gfx::Words rgb) {
  Wsc& s = S();
  if (!s.colour_device || first < 0 || first > s.ncol_m1) return;
  const int most = (s.ncol_m1 - first + 1) * 3;
  const int n = std::min(static_cast<int>(rgb.size()) / 3 * 3, most);
  side().colour_entries(first, rgb.first(static_cast<std::size_t>(n)));
}

void wsc_cell_run(gfx::Words p) {
  Wsc& s = S();
  if (p.size() < 2) return;
  ready();
  flush_line();
  const int x = p[0], y = p[1];
  const auto cells = p.subspan(2);
  const int n = static_cast<int>(cells.size());
  if (n < 1) return;
  if (s.mode != 0) {
    const std::vector<int> lx{x, x + n - 1}, ly{y, y};
    side().polyline(lx, ly, {s.win[s.cur].background, 1, 0});
    return;
  }
  std::vector<int> chunk;
  for (int at = 0; at < n; at += kPiece) {
    const int m = std::min(kPiece, n - at);
    chunk.assign(cells.begin() + at, cells.begin() + at + m);
    for (int& c : chunk)
      if (c < 0 || c > s.ncol_m1) c = 1;
    side().pixel_row(x + at, y, chunk);
  }
}

void wsc_pattern_bank(int v) { S().bank = v / 4; }
void wsc_width_tenths(int v) {
  const int w = std::min(v / 10, 6);
  S().lwidth = w <= 1 ? 0 : w;
}

// ---- display-file signals -------------------------------------------------------------------------

void wsc_replay_clear(int) { wsc_clear(0); }

void wsc_replay_begin() {
  Wsc& s = S();
  flush_all();
  const int keep = s.segment;
  wsc_segment_begin(keep > 0 ? keep : 1);
  s.segment = keep;
  s.penup = 2;
}

void wsc_save_restore(int v) {
  Wsc& s = S();
  if (v == 1) {
    s.saved = {s.cx, s.cy, s.hf, s.ltype, s.lwidth, s.colour, s.font, s.lang, s.cur, s.marker};
    return;
  }
  flush_all();
  const Saved& o = s.saved;
  s.cx = o.cx;
  s.cy = o.cy;
  s.hf = o.hf;
  s.ltype = o.ltype;
  s.lwidth = o.lwidth;
  s.colour = o.colour;
  s.font = o.font;
  s.lang = o.lang;
  s.marker = o.marker;
  if (o.window != s.cur && open_window(o.window)) {
    s.cur = o.window;
    ready();
  }
  set_marker_half();
  s.penup = 2;
}

void wsc_drawing_mode(int v) {
  flush_line();
  S().mode = v == 1 ? 1 : 0;
}

void wsc_highlight(int on, int colour) {
  Wsc& s = S();
  if (on == 1) {
    s.mode = 2;
    s.hcolour = colour;
    side().forced_colour(2, colour);
  } else {
    flush_line();
    s.mode = 0;
    side().forced_colour(0, 0);
  }
}

// ---- device windows -------------------------------------------------------------------------------

float real_of(gfx::Words p, std::size_t i) { return i < p.size() ? std::bit_cast<float>(p[i]) : 0.0f; }
int word_of(gfx::Words p, std::size_t i) { return i < p.size() ? p[i] : 0; }

// Window W's size in pixels minus one: the recorded one, or, while it must be re-read (after
// a resize), the one it has now. The recorded size stays as it is until the next selection.
void size_now(int w, int& W, int& H) {
  const WinTab& t = S().win[w];
  W = t.width;
  H = t.height;
  if (t.reread == 0) return;
  side().ask_size(w, false, W, H);
  W = std::clamp(W, 0, kMaxSide - 1);
  H = std::clamp(H, 0, kMaxSide - 1);
}

// The parent area's width and height minus one of a window of MODE with PARENT.
void parent_area(int mode, int parent, int& W, int& H) {
  const Wsc& s = S();
  if (mode == 2 && open_window(parent)) {
    size_now(parent, W, H);
  } else {
    W = s.scr_w_m1;
    H = s.scr_h_m1;
  }
}

void create(int w, int mode, int parent) {
  Wsc& s = S();
  std::array<std::int32_t, 13> o{};
  std::array<std::string, 2> texts{std::string(40, ' '), std::string(40, ' ')};
  std::array<std::int32_t, 2> lengths{};
  gfx::DEVINF(o, {}, lengths, texts);
  int W = 0, H = 0;
  parent_area(mode, parent, W, H);
  const int m = std::min(W, H);
  int left = o[2], right = o[3], bottom = o[4], top = o[5];
  const auto percent = [m](int v) { return static_cast<int>(static_cast<std::int64_t>(v) * m / 100); };
  if (o[6] % 10 == 0) {
    left = percent(left);
    right = percent(right);
    bottom = percent(bottom);
    top = percent(top);
  }
  if (right <= left || top <= bottom) {
    if (mode == 1) {
      left = percent(40), right = percent(120), bottom = 0, top = percent(60);
    } else {
      left = percent(20), right = percent(80), bottom = percent(25), top = percent(75);
    }
  }
  wsc::CreateWords c;
  c.hidden = o[0];
  c.background = o[1] >= 0 && o[1] <= s.ncol_m1 ? o[1] : 0;
  c.x = left;
  c.y = H - top;
  c.width = std::clamp(right - left, 1, kMaxSide);
  c.height = std::clamp(top - bottom, 1, kMaxSide);
  c.backing = o[7] % 10;
  c.border = o[10];
  std::string title = texts[0];
  title.resize(static_cast<std::size_t>(std::clamp(lengths[0], 0, 40)));
  while (!title.empty() && title.back() == ' ') title.pop_back();
  if (title.empty()) {
    title = "QELD-F 00";
    title[7] = static_cast<char>('0' + w / 10);
    title[8] = static_cast<char>('0' + w % 10);
  }
  side().create_window(w, mode, mode == 2 ? parent : 0, c, title);
  WinTab& t = s.win[w];
  t = WinTab{};
  t.state = mode;
  t.parent = mode == 2 ? parent : 0;
  t.background = c.background;
  ask(w);
  s.cur = w;
  s.sel = 0;
}

void close_window(int w) {
  Wsc& s = S();
  side().window_op(1, w, 1, 0);
  s.win[w].state = 0;
  for (bool more = true; more;) {
    more = false;
    for (int c = 1; c <= kWindows; ++c) {
      WinTab& t = s.win[c];
      if (t.state == 2 && s.win[t.parent].state == 0) {
        side().window_op(1, c, 0, 0);
        t.state = 0;
        more = true;
      }
    }
  }
  std::erase_if(s.inputs, [&](int k) { return !open_window(k); });
  if (!open_window(s.cur)) s.cur = 1;
  if (!open_window(s.sel)) s.sel = 0;
}

void place(int op, int w, gfx::Words p) {
  Wsc& s = S();
  const WinTab& t = s.win[w];
  int W = 0, H = 0;
  parent_area(t.state, t.parent, W, H);
  float x = real_of(p, 0), y = real_of(p, 1);
  if (word_of(p, 2) == 0) {
    const float m = static_cast<float>(std::min(W, H));
    x = x * m / 100;
    y = y * m / 100;
  }
  int ix = trunc_int(x), iy = trunc_int(y);
  if (op == 8) {
    side().window_op(8, w, std::clamp(ix, 1, kMaxSide), std::clamp(iy, 1, kMaxSide));
    s.win[w].reread = 1;
    return;
  }
  // The window's size as it is now: a resize just before the move counts.
  int width = 0, height = 0;
  size_now(w, width, height);
  switch (word_of(p, 3)) {
    case 1: iy = H - iy - height; break;
    case 2: ix = W - ix - width; iy = H - iy - height; break;
    case 3: ix = W - ix - width; break;
    default: break;
  }
  side().window_op(7, w, ix, iy);
}

void wsc_device_window(int op, int w, gfx::Words p) {
  Wsc& s = S();
  if (w < 1 || w > kWindows) {
    set_error(kBadNumber);
    return;
  }
  if (op == 0) {
    if (open_window(w)) {
      set_error(kAlreadyOpen);
      return;
    }
    const int mode = word_of(p, 0), parent = word_of(p, 1);
    if (mode != 1 && !(mode == 2 && parent >= 1 && parent <= kWindows && open_window(parent))) {
      set_error(kBadParent);
      return;
    }
    flush_all();
    create(w, mode, parent);
    return;
  }
  if (op == 5) return;
  if (!open_window(w)) {
    if (op >= 1 && op <= 9) set_error(kNotOpen);
    return;
  }
  switch (op) {
    case 1:
      if (w == 1) {
        set_error(kFirstWindow);
        return;
      }
      flush_all();
      close_window(w);
      break;
    case 2:
      flush_all();
      clear_window(w);
      break;
    case 3:
      flush_all();
      s.cur = w;
      if (s.inputs_follow) s.inputs.assign(1, w);
      break;
    case 4: side().window_op(4, w, word_of(p, 0), word_of(p, 1)); break;
    case 6: side().window_op(6, w, word_of(p, 0), 0); break;
    case 7: case 8:
      if (s.win[w].state == 4) {
        set_error(kForeign);
        return;
      }
      place(op, w, p);
      break;
    case 9: {
      if (w == 1) {
        set_error(kReparentFirst);
        return;
      }
      if (word_of(p, 1) != 0) {
        set_error(kBadParent);
        return;
      }
      const int parent = word_of(p, 0);
      if (parent == w || !open_window(parent)) {
        set_error(kParentClosed);
        return;
      }
      // A window cannot go under one of its own children: the two would leave the tree.
      for (int k = parent; s.win[k].state == 2; k = s.win[k].parent) {
        if (s.win[k].parent == w) {
          set_error(kReparentFirst);
          return;
        }
      }
      // The screen's window follows, so that it goes when its new parent goes.
      flush_all();
      side().window_op(9, w, parent, 0);
      s.win[w].parent = parent;
      s.win[w].state = 2;
      break;
    }
    default: break;
  }
}

// ---- open, inquiry, status --------------------------------------------------------------------------

constexpr int kDefaultColours[18][3] = {
    {255, 0, 0},     {0, 255, 0},    {0, 0, 255},    {0, 255, 255},   {255, 0, 255},
    {255, 255, 0},   {219, 147, 112}, {35, 107, 142}, {255, 127, 0},  {219, 112, 219},
    {204, 127, 50},  {204, 50, 50},  {142, 35, 107}, {165, 42, 42},   {0, 0, 0},
    {192, 192, 192}, {128, 128, 128}, {255, 255, 255}};

gfx::OpenAnswer wsc_open(const gfx::OpenRequest& r) {
  Wsc keep_none{};
  S() = keep_none;
  Wsc& s = S();
  s.lang = r.language;
  std::array<std::int32_t, 16> o{};
  gfx::DEVINF(o, {}, {}, {});
  side().set_handles(o[13], o[14]);
  const wsc::DisplayInfo info = side().open_display(r.option(10), r.option(9));
  s.scr_w_m1 = std::max(info.hres - 1, 1);
  s.scr_h_m1 = std::max(info.vres - 1, 1);
  s.scr_mm = info.width_mm;
  s.ncol_m1 = info.colours_minus_one;
  s.colour_device = s.ncol_m1 > 1;
  s.settable = info.settable;
  const int k = std::min(s.ncol_m1, 26);
  s.patterns = 24 * k * (k + 1) / 2;
  s.inputs.assign(1, 1);
  // Foreign windows are not offered: window 1 is always a window of its own.
  create(1, 1, 0);
  side().default_font();
  if (s.colour_device) {
    const int n = std::min(18, s.ncol_m1 + 1 - 2);
    std::vector<int> rgb;
    for (int i = 0; i < n; ++i) rgb.insert(rgb.end(), kDefaultColours[i], kDefaultColours[i] + 3);
    if (n > 0) side().colour_entries(2, rgb);
  }
  return {.segment_class = 4, .capability = 417, .flags = 35};
}

void wsc_inquire(gfx::DriverBlock& d) {
  Wsc& s = S();
  ready();
  const WinTab& t = s.win[s.cur];
  const bool two = s.ncol_m1 <= 1;
  gfx::DeviceCharacteristics c{};
  const std::array<std::int32_t, 27> w = {
      0, 1, 10, 0, 1, 0, 12, 4, 1, 1, 0, 1, 33, 16, 1, 2, two ? 1 : 0, s.ncol_m1,
      two ? 0 : (s.settable > 0 ? 2 : 1), 2, 0, 0, 1, 4095, 0, 30, 235};
  c.word1 = w[0]; c.locators = w[1]; c.word3 = w[2]; c.word4 = w[3]; c.word5 = w[4];
  c.word6 = w[5]; c.word7 = w[6]; c.word8 = w[7]; c.word9 = w[8]; c.word10 = w[9];
  c.word11 = w[10]; c.word12 = w[11]; c.word13 = w[12]; c.word14 = w[13]; c.word15 = w[14];
  c.device_class = w[15]; c.monochrome = w[16]; c.colours = w[17]; c.palette = w[18];
  c.word20 = w[19]; c.word21 = w[20]; c.word22 = w[21]; c.word23 = w[22]; c.word24 = w[23];
  c.word25 = w[24]; c.word26 = w[25]; c.word27 = w[26];
  gfx::DeviceGeometry g{};
  g.width = static_cast<float>(t.width) / t.scale;
  g.height = static_cast<float>(t.height) / t.scale;
  g.real3 = 10000.0f;
  g.metres_per_unit = mm_per_unit() / 1000.0f;
  g.unit_x = 1.0f / (t.scale + 0.1f);
  g.real6 = 0.1f;
  gfx::answer_inquiry(d, c, 27, g, 6);
}

int wsc_status() {
  const int e = S().error;
  S().error = 0;
  return e;
}

void wsc_flush() {
  flush_all();
  if (side().update != nullptr) side().update();
}

// ---- input ----------------------------------------------------------------------------------------

int request_code(int tool) { return (tool & 255) + 100 * (tool >> 8); }

void wsc_await(gfx::DriverBlock& d) {
  Wsc& s = S();
  flush_all();
  const int code = s.inputs.empty() ? 0 : request_code(d.iw(1));
  d.CP(3) = 0;
  if (code != 3 && code != 201 && code != 211) return;
  for (int w : s.inputs)
    if (open_window(w) && s.win[w].reread != 0) ask(w);
  wsc::InputRequest r;
  r.echo = code == 3 ? s.echo : s.echo_tool;
  r.report_press = s.report_press;
  r.report_motion = s.report_motion;
  r.anchor_units = r.echo == 17 || r.echo == 18;
  if (r.echo > 10) r.echo -= 10;
  r.anchor_x = s.prompt_x;
  r.anchor_y = s.prompt_y;
  r.windows = s.inputs;
  const wsc::InputAnswer a = side().input_loop(r);
  s.waited = true;
  s.answer = a;
  s.answered = a.kind > 0 && open_window(a.window);
  if (s.answered) {
    const WinTab& t = s.win[a.window];
    s.ans_x = static_cast<float>(a.x) / t.scale;
    s.ans_y = static_cast<float>(t.height - a.y) / t.scale;
    s.anc_x = static_cast<float>(a.ax) / t.scale;
    s.anc_y = static_cast<float>(t.height - a.ay) / t.scale;
    d.CP(3) = 1;
  } else {
    s.ans_x = s.ans_y = s.anc_x = s.anc_y = 0;
  }
}

void sample_now() {
  Wsc& s = S();
  int x = 0, y = 0, w = 0, down = 0;
  side().event_poll(1, x, y, w, down);
  s.waited = true;
  const bool listed = std::find(s.inputs.begin(), s.inputs.end(), w) != s.inputs.end();
  s.answered = listed && open_window(w);
  s.answer = {};
  s.answer.window = s.answered ? w : 0;
  if (s.start_set) {
    s.ans_x = s.start_x;
    s.ans_y = s.start_y;
    if (s.start_window >= 1) s.answer.window = s.start_window;
  } else if (s.answered) {
    const WinTab& t = s.win[w];
    s.ans_x = static_cast<float>(x) / t.scale;
    s.ans_y = static_cast<float>(t.height - y) / t.scale;
  } else {
    s.ans_x = s.ans_y = 0;
  }
}

void wsc_read_input(gfx::DriverBlock& d) {
  Wsc& s = S();
  const int code = request_code(d.CP(1));
  const int n = std::clamp(d.CP(2), 0, 78);
  switch (code) {
    case 3: {
      if (s.sample) sample_now();
      if (s.waited) {
        for (int i = 1; i <= n; ++i) d.iw(i) = s.answered ? -1 : 0;
      } else {
        const std::array<int, 4> rec = {s.answer.value, s.answer.kind, s.answer.modifiers,
                                        s.answer.detail};
        for (int i = 1; i <= n; ++i) d.iw(i) = i <= 4 ? rec[static_cast<std::size_t>(i - 1)] : 0;
      }
      s.waited = false;
      d.set_rw(1, s.answered ? s.ans_x : 0);
      d.set_rw(2, s.answered ? s.ans_y : 0);
      d.iw(n + 1) = s.answered ? s.answer.window : 0;
      float ap = 0;
      if (s.aperture_mode >= 1 && s.aperture_mode <= 3) {
        ap = -10.5f * static_cast<float>(s.aperture_mode) - 0.0f;
        ap = s.aperture_mode == 1 ? -10.5f : (s.aperture_mode == 2 ? -20.5f : -30.5f);
        d.set_rw(3, ap);
        d.set_rw(4, ap);
      } else if (s.aperture_set) {
        d.set_rw(3, s.aperture_x);
        d.set_rw(4, s.aperture_y);
      } else {
        const float mm = mm_per_unit();
        ap = mm > 0 ? 3.0f / mm : 0;
        d.set_rw(3, ap);
        d.set_rw(4, ap);
      }
      break;
    }
    case 201: case 211: {
      d.iw(1) = code == 201 ? (s.answer.value & 255) * 16777216 + 0x202020 : s.answer.value;
      const std::array<int, 3> rec = {s.answer.kind, s.answer.modifiers, s.answer.detail};
      for (int i = 2; i <= std::min(n, 4); ++i) d.iw(i) = rec[static_cast<std::size_t>(i - 2)];
      d.set_rw(1, s.ans_x);
      d.set_rw(2, s.ans_y);
      d.set_rw(3, s.anc_x);
      d.set_rw(4, s.anc_y);
      d.iw(n + 1) = s.answered ? s.answer.window : 0;
      break;
    }
    case 401: case 402: case 403: case 404: case 405: {
      int x = 0, y = 0, w = 0, down = 0;
      side().event_poll(code - 400, x, y, w, down);
      const bool listed = std::find(s.inputs.begin(), s.inputs.end(), w) != s.inputs.end();
      d.iw(2) = listed ? w : 0;
      d.iw(1) = s.sample && down != 0 ? 1 : 0;
      break;
    }
    case 811: case 812: {
      const int w = s.inquiry_window;
      if (w < 1 || w > kWindows) {
        set_error(kBadNumber);
        break;
      }
      if (!open_window(w)) {
        set_error(kNotOpen);
        break;
      }
      WinTab& t = s.win[w];
      if (code == 811) {
        int wm1 = 0, hm1 = 0;
        side().ask_size(w, false, wm1, hm1);
        d.iw(1) = w;
        d.iw(2) = t.reread == 0 && (wm1 != t.width || hm1 != t.height) ? 1 : 0;
      } else {
        int W = 0, H = 0;
        parent_area(t.state, t.parent, W, H);
        d.iw(1) = 0;
        d.iw(2) = t.width;
        d.iw(3) = H - t.height;
        d.iw(4) = H;
        d.set_rw(1, static_cast<float>(t.width) / t.scale);
        d.set_rw(2, static_cast<float>(t.height) / t.scale);
        d.set_rw(3, 10000.0f);
        d.set_rw(4, static_cast<float>(s.scr_mm) * t.scale / static_cast<float>(s.scr_w_m1) / 1000.0f);
      }
      break;
    }
    default: set_error(kBadCode); break;
  }
  s.sample = false;
}

void input_list(gfx::DriverBlock& d) {
  Wsc& s = S();
  const int w = d.iw(1);
  if (w == -1) {
    s.inputs_follow = true;
    s.inputs.assign(1, s.cur);
    return;
  }
  s.inputs_follow = false;
  if (w == 0) {
    s.inputs.clear();
    if (d.iw(2) != 0)
      for (int k = 1; k <= kWindows; ++k)
        if (open_window(k)) s.inputs.push_back(k);
    return;
  }
  if (w < 1 || w > kWindows) {
    set_error(kBadNumber);
    return;
  }
  if (!open_window(w)) {
    set_error(kNotOpen);
    return;
  }
  std::erase(s.inputs, w);
  if (d.iw(2) == 1) s.inputs.push_back(w);
}

void wsc_settings(gfx::DriverBlock& d) {
  Wsc& s = S();
  const int code = request_code(d.CP(1));
  const int item = d.iw(1);
  switch (code) {
    case 3:
      if (item == -2) {
        s.sample = true;
      } else if (item == -3) {
        const int count = d.iw(4);
        s.pick_points = std::min(std::abs(count) + std::max(d.iw(3) - 1, 0), 100);
      } else if (item == 5) {
        s.aperture_set = true;
        s.aperture_x = d.rw(1);
        s.aperture_y = d.rw(2);
        s.echo = d.iw(2) == 1 ? -2 : -1;
      } else if (item == 31) {
        s.start_set = d.iw(2) == 1;
        s.start_x = d.rw(1);
        s.start_y = d.rw(2);
        s.start_window = std::min(d.iw(3), kWindows);
      } else if (item == 32) {
        s.report_press = d.iw(2) != 0;
      } else {
        s.prompt_x = d.rw(1);
        s.prompt_y = d.rw(2);
        if (item == 4) s.echo = -1;
        if (item >= 8 && item <= 10) {
          s.aperture_mode = s.pick_points > 0 ? item - 7 : 0;
          s.echo = s.aperture_mode != 0 ? -3 : -2;
          if (d.iw(2) != 1) s.echo = -1;
        }
      }
      break;
    case 201: case 211:
      if (item == 11 || item == 31 || item == 32) {
        s.report_motion = item == 11 ? d.iw(2) != 0 : s.report_motion;
        if (item == 32) s.report_press = d.iw(2) != 0;
      } else {
        s.echo_tool = item;
        s.prompt_x = d.rw(1);
        s.prompt_y = d.rw(2);
      }
      break;
    case 4: side().beep(); break;
    case 801: s.inquiry_window = d.iw(1); break;
    case 802: input_list(d); break;
    case 901: {
      const int w = d.iw(1);
      if (w < 1 || w > kWindows) set_error(kBadNumber);
      else if (!open_window(w)) set_error(kNotOpen);
      else side().cursor(w, d.iw(2));
      break;
    }
    case 902:
      if (open_window(d.iw(1))) s.win[d.iw(1)].reread = d.iw(2) != 0 ? 1 : 0;
      break;
    case 401: case 402: case 403: case 404: case 405:
      if (item == -2) s.sample = true;
      break;
    default: {
      const int n = std::clamp(d.CP(2), 0, 80);
      const std::vector<int> values(d.w.begin() + 1, d.w.begin() + std::max(n, 1));
      if (side().option(code, values) == kBadCode) set_error(kBadCode);
      break;
    }
  }
}

// A run of positions. Draws that continue the polyline in hand go straight into its buffer
// (nothing a draw does there changes the window, the pen or the transformation); every other
// point takes wsc_draw's and its fellows' own path.
void wsc_positions(std::span<const gfx::RunPoint> run) {
  Wsc& s = S();
  std::size_t i = 0;
  while (i < run.size()) {
    if (gfx::position_sub(run[i].word) != gfx::pos::kDraw || !continues_line()) {
      gfx::serve_positions<wsc_move, wsc_draw, wsc_second, wsc_third>(run.subspan(i, 1));
      ++i;
      continue;
    }
    const float sx = s.sx, ox = s.ox, sy = s.sy, oy = s.oy;
    std::size_t nb = static_cast<std::size_t>(s.nb);
    // The draws from i on, as many at a time as the piece in hand takes, up to the first point
    // that is not a draw (the one at i is).
    for (;;) {
      const std::size_t room = std::min(std::size_t{kPiece} - nb, run.size() - i);
      const std::size_t m = device_pixels(&run[i], room, sx, ox, sy, oy, &s.bx[nb], &s.by[nb]);
      nb += m;
      i += m;
      if (nb == std::size_t{kPiece}) {
        s.nb = kPiece;
        send_line();
        s.bx[0] = s.bx[kPiece - 1];
        s.by[0] = s.by[kPiece - 1];
        nb = 1;
      }
      if (m < room || i == run.size()) break;
    }
    s.nb = static_cast<int>(nb);
    s.cx = sx * run[i - 1].x + ox;
    s.cy = sy * run[i - 1].y + oy;
  }
}

constexpr gfx::DriverOps kScreen{
    .open = wsc_open,
    .inquire = wsc_inquire,
    .status = wsc_status,
    .flush = wsc_flush,
    .escape = wsc_settings,
    .await_input = wsc_await,
    .read_input = wsc_read_input,
    .text_extent = wsc_text_extent,
    .justify = wsc_justify,
    .marker_size = wsc_marker_size,
    .letter_fractions = wsc_fractions,
    .viewport = wsc_viewport,
    .window = wsc_window,
    .move = wsc_move,
    .draw = wsc_draw,
    .second_point = wsc_second,
    .third_point = wsc_third,
    .positions = wsc_positions,
    .text = wsc_text,
    .marker = wsc_marker,
    .line_type = wsc_line_type,
    .line_width = wsc_line_width,
    .clear = wsc_clear,
    .arc = wsc_arc,
    .fill_area = wsc_fill_area,
    .language = wsc_language,
    .font = wsc_font,
    .segment_begin = wsc_segment_begin,
    .segment_end = wsc_segment_end,
    .device_window = wsc_device_window,
    .replay_clear = wsc_replay_clear,
    .replay_begin = wsc_replay_begin,
    .save_restore = wsc_save_restore,
    .drawing_mode = wsc_drawing_mode,
    .highlight = wsc_highlight,
    .colour = wsc_colour,
    .colour_table = wsc_colour_table,
    .cell_run = wsc_cell_run,
    .fill_kind = wsc_pattern_bank,
    .width_tenths = wsc_width_tenths,
};

// ---- the printer: the same interpreter on one page ------------------------------------------------
//
// The page is window 1 of the block, its size the usable area minus one, so the transformation,
// the markers and the text extent take the page's scale. Device windows and input are not
// served; a clear (but the release) and the replay's clear start a new page only when something
// was drawn since the page began.

constexpr int kPrinterWords = 25, kPrinterReals = 6;

gfx::OpenAnswer wpr_open(const gfx::OpenRequest& r) {
  S() = Wsc{};
  Wsc& s = S();
  s.lang = r.language;
  std::array<std::int32_t, 15> o{};
  gfx::DEVINF(o, {}, {}, {});
  side().set_handles(o[13], o[14]);
  PrinterPage page;
  int colours_m1 = 1;
  const int e = wpr::open_job(r.option(10), r.option(9), page, colours_m1);
  s.scr_w_m1 = std::max(page.usable_width - 1, 1);
  s.scr_h_m1 = std::max(page.usable_height - 1, 1);
  s.scr_mm = page.width_mm - 2;
  s.page_metres = page.metres_per_unit;
  s.ncol_m1 = colours_m1;
  s.colour_device = s.ncol_m1 > 1;
  const int k = std::min(s.ncol_m1, 26);
  s.patterns = 24 * k * (k + 1) / 2;
  s.inputs.clear();
  WinTab& t = s.win[1];
  t = WinTab{};
  t.state = 1;
  t.background = 0;
  s.cur = 1;
  s.sel = 0;
  ask(1);
  if (e != 0) {
    set_error(e);
  } else {
    side().default_font();
    if (s.colour_device) {
      const int n = std::min(14, s.ncol_m1 + 1 - 2);
      std::vector<int> rgb;
      for (int i = 0; i < n; ++i) rgb.insert(rgb.end(), kDefaultColours[i], kDefaultColours[i] + 3);
      if (n > 0) side().colour_entries(2, rgb);
    }
  }
  return {.segment_class = 4, .capability = 289, .flags = 35};
}

void wpr_inquire(gfx::DriverBlock& d) {
  Wsc& s = S();
  ready();
  const WinTab& t = s.win[1];
  const bool two = s.ncol_m1 <= 1;
  gfx::DeviceCharacteristics c{};
  c.word3 = 10; c.word8 = 4; c.word9 = 1; c.word10 = 1; c.word11 = 1; c.word13 = 33;
  c.word14 = 16; c.word15 = 1; c.device_class = 3; c.monochrome = two ? 1 : 0;
  c.colours = s.ncol_m1; c.palette = two ? 0 : 2; c.word20 = 2; c.word23 = 1; c.word24 = 4095;
  c.word25 = 1;
  gfx::DeviceGeometry g{};
  g.width = static_cast<float>(t.width) / t.scale;
  g.height = static_cast<float>(t.height) / t.scale;
  g.real3 = 10000.0f;
  g.metres_per_unit = s.page_metres;
  g.unit_x = 1.0f / t.scale;
  g.real6 = 0.1f;
  gfx::answer_inquiry(d, c, kPrinterWords, g, kPrinterReals);
}

// A new page, only when something was drawn since the page began.
void wpr_new_page() {
  Wsc& s = S();
  flush_all();
  if (!wpr::page_drawn()) return;
  const int e = wpr::new_page();
  if (e != 0) set_error(e);
  // A marker before the next marker size has no extent; the next line sets its pen afresh.
  s.marker_half = -1;
  s.last.colour = -1;
  s.last.type = -1;
}

void wpr_clear(int value) {
  if (value < gfx::atr::kRelease) wpr_new_page();
}
void wpr_replay_clear(int) { wpr_new_page(); }

void wpr_escape(gfx::DriverBlock&) {
  Wsc& s = S();
  s.error = 0;
  if (s.segment != 0) flush_line();
}

void wpr_end() {
  flush_all();
  side().delete_font();
  const int e = wpr::end_job();
  if (e != 0) set_error(e);
}

constexpr gfx::DriverOps kPrinter{
    .end = wpr_end,
    .open = wpr_open,
    .inquire = wpr_inquire,
    .status = wsc_status,
    .flush = wsc_flush,
    .escape = wpr_escape,
    .text_extent = wsc_text_extent,
    .justify = wsc_justify,
    .marker_size = wsc_marker_size,
    .letter_fractions = wsc_fractions,
    .viewport = wsc_viewport,
    .window = wsc_window,
    .move = wsc_move,
    .draw = wsc_draw,
    .second_point = wsc_second,
    .third_point = wsc_third,
    .positions = wsc_positions,
    .text = wsc_text,
    .marker = wsc_marker,
    .line_type = wsc_line_type,
    .line_width = wsc_line_width,
    .clear = wpr_clear,
    .arc = wsc_arc,
    .fill_area = wsc_fill_area,
    .language = wsc_language,
    .font = wsc_font,
    .segment_begin = wsc_segment_begin,
    .segment_end = wsc_segment_end,
    .replay_clear = wpr_replay_clear,
    .replay_begin = wsc_replay_begin,
    .save_restore = wsc_save_restore,
    .drawing_mode = wsc_drawing_mode,
    .colour = wsc_colour,
    .colour_table = wsc_colour_table,
    .cell_run = wsc_cell_run,
    .fill_kind = wsc_pattern_bank,
    .width_tenths = wsc_width_tenths,
};

}  // namespace

void DRVWSC(int function_code) {
  g_block = &g_screen_block;
  g_current_side = g_side != nullptr ? g_side : &wsc::screen_side();
  gfx::run_driver(kScreen, function_code);
}

void DRVWPR(int function_code) {
  g_block = &g_printer_block;
  g_current_side = &wpr::page_side();
  gfx::run_driver(kPrinter, function_code);
}

void set_window_side(const wsc::WindowSide* s) { g_side = s; }

void drvwsc_reset_for_tests() {
  g_screen_block = Wsc{};
  g_printer_block = Wsc{};
  g_block = &g_screen_block;
  g_side = nullptr;
  g_current_side = nullptr;
  wpr::wprside_reset_for_tests();
}

}  // namespace dev
