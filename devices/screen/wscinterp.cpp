// The interpreter both the screen and the printer drivers run: positions into polylines and
// polygons in device pixels, attributes, markers, hardware text, arcs, segments, colours and
// pixel runs, all into the calls of the current side (wscinterp.h).
//
// Rules that always hold:
//   1. Every real-to-integer conversion truncates toward zero.
//   2. The polyline buffer holds 2..200 points when it is sent; a later piece of one polyline
//      starts with the last point of the piece before.
//   3. Before anything is drawn into a window, it is the selected one and its size is fresh
//      (ready()): the transformation always belongs to the window drawn into.
//   4. Errors wait as one pending code until control code 3 takes it.
//   5. Each driver has its own state block; an entry makes its block and side current first.
#include "devices/screen/wscinterp.h"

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

namespace dev::wsi {

Interp g_interp{.screen = {}, .printer = {}, .block = &g_interp.screen, .side = nullptr};

void wscinterp_reset_for_tests() {
  g_interp.screen = Wsc{};
  g_interp.printer = Wsc{};
  g_interp.block = &g_interp.screen;
  g_interp.side = nullptr;
}

int trunc_int(float v) {
  if (!(v > -2.0e9f)) return v != v ? 0 : -2000000000;
  if (v > 2.0e9f) return 2000000000;
  return static_cast<int>(v);
}
int trunc_int(double v) { return trunc_int(static_cast<float>(v)); }

namespace {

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

}  // namespace

void set_error(int code) { state().error = code; }

bool open_window(int w) { return w >= 1 && w <= kWindows && state().win[w].state != 0; }


static void recompute() {
  Wsc& s = state();
  const float sc = s.win[s.cur].scale;
  s.sx = s.uvp[0] / s.uwin[0] * sc;
  s.sy = s.uvp[2] / s.uwin[2] * sc;
  s.ox = s.uvp[1] * sc - s.uwin[1] * s.sx + 0.5f;
  s.oy = s.uvp[3] * sc - s.uwin[3] * s.sy + 0.5f;
}

float mm_per_unit() {
  const Wsc& s = state();
  return static_cast<float>(s.scr_mm) * s.win[s.cur].scale / static_cast<float>(std::max(s.scr_w_m1, 1));
}

static void set_marker_half() {
  Wsc& s = state();
  const float mpu = mm_per_unit();
  if (mpu <= 0) return;
  const float mm = std::max(mpu * s.marker, 2.5f);
  s.marker_half = trunc_int(mm / mpu * s.win[s.cur].scale) / 2;
}

void ask(int w) {
  Wsc& s = state();
  WinTab& t = s.win[w];
  int wm1 = 0, hm1 = 0;
  side().ask_size(w, true, wm1, hm1);
  t.width = std::clamp(wm1, 0, kMaxSide - 1);
  t.height = std::clamp(hm1, 0, kMaxSide - 1);
  t.scale = static_cast<float>(std::min(t.width, t.height));
  if (t.scale < 1) t.scale = 1;
  t.reread = 0;
}

// Selects the current window when it is not the selected one or its size must be asked.
void select_current() {
  Wsc& s = state();
  if (!open_window(s.cur)) return;
  flush_line();
  ask(s.cur);
  s.sel = s.cur;
  recompute();
  set_marker_half();
  side().select_window(s.cur);
}

static Pen pen_now() {
  const Wsc& s = state();
  return {s.mode == 1 ? s.win[s.cur].background : s.colour, s.ltype, s.lwidth};
}

static void send_line() {
  Wsc& s = state();
  const auto n = static_cast<std::size_t>(s.nb);
  if (n >= 2) side().polyline(std::span<const int>(s.bx.data(), n), std::span<const int>(s.by.data(), n), s.last);
}

void flush_line() {
  Wsc& s = state();
  send_line();
  s.nb = 0;
  s.penup = 2;
}

static void fill_polygon() {
  Wsc& s = state();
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

static void to_device(gfx::Point p, float& x, float& y) {
  ready();
  const Wsc& s = state();
  x = s.sx * p.x + s.ox;
  y = s.sy * p.y + s.oy;
}

void wsc_move(gfx::Point p) {
  Wsc& s = state();
  to_device(p, s.cx, s.cy);
  if (s.poly == 0) s.penup = 2;
}

// Whether a draw now only adds its point to the polyline in hand: the window is ready, no
// polygon is open and the piece was started with the pen of now.
static inline bool continues_line() {
  const Wsc& s = state();
  return s.poly == 0 && s.cur == s.sel && s.win[s.cur].reread == 0 && s.penup != 2 && s.nb != 0 &&
         pen_now() == s.last;
}

// A draw in general: into the polygon, or to the polyline, starting or sending a piece.
[[gnu::noinline]] static void draw_point(gfx::Point p) {
  Wsc& s = state();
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
  Wsc& s = state();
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

void wsc_second(gfx::Point p) { to_device(p, state().dx, state().dy); }
void wsc_third(gfx::Point p) { to_device(p, state().ux, state().uy); }

// ---- parameters -------------------------------------------------------------------------------

void wsc_justify(float a, float) { state().align = a; }

void wsc_marker_size(float size) {
  ready();
  state().marker = size;
  set_marker_half();
}

void wsc_fractions(float w, float h) {
  state().wf = w;
  state().hf = h;
}

void wsc_viewport(const gfx::Block& b) {
  Wsc& s = state();
  s.uvp = {b[0], b[1], b[2], b[3]};
  recompute();
}

void wsc_window(const gfx::Block& b) {
  Wsc& s = state();
  s.uwin = {b[0], b[1], b[2], b[3]};
  if (s.uwin[0] == 0) s.uwin[0] = 1;
  if (s.uwin[2] == 0) s.uwin[2] = 1;
  recompute();
}

// ---- markers ------------------------------------------------------------------------------------

namespace {
struct Stroke { char op; int i, j; };
}  // namespace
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

static void stroke_marker(int type, int x, int y, int u, Pen pen) {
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
  Wsc& s = state();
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

void wsc_line_type(int type) { state().ltype = type < 11 && type >= 0 ? type : 1; }

void wsc_line_width(int value) {
  const int w = trunc_int((static_cast<float>(value) - 115.25f) / 25.5f) + 1;
  state().lwidth = w > 1 ? w : 0;
}

void wsc_arc(int clockwise) {
  Wsc& s = state();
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
  Wsc& s = state();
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

void wsc_language(int v) { state().lang = std::min(v, 11); }
void wsc_font(int v) { state().font = v >= 0 && v < 16 ? v : 0; }

// ---- text ---------------------------------------------------------------------------------------


static std::string national(std::string_view chars, int set) {
  std::string out(chars);
  if (set < 2 || set > 11) return out;
  for (char& c : out) c = static_cast<char>(gfx::national_latin1(static_cast<unsigned char>(c), set));
  return out;
}

// Height and angle (tenths of a degree) of a text along D with up vector U; height 0: none.
static void text_layout(float dx, float dy, float ux, float uy, int& height, int& angle, float& len) {
  const Wsc& s = state();
  len = std::max(std::sqrt(dx * dx + dy * dy), 1.0f);
  height = trunc_int((dx * uy - dy * ux) / len * s.hf);
  double a = std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * 180.0 / M_PI;
  if (a < 0) a += 360.0;
  if (a >= 359.995) a = 0;
  angle = trunc_int(a) * 10;
}

void wsc_text(int /*kind*/, std::string_view chars) {
  Wsc& s = state();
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
  Wsc& s = state();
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

static void segment_attributes() {
  Wsc& s = state();
  s.ltype = 1;
  s.lwidth = 0;
  s.colour = s.mode == 1 ? s.win[s.cur].background : 1;
  if (s.mode == 2) side().forced_colour(2, s.hcolour);
}

void wsc_segment_begin(int v) {
  Wsc& s = state();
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
  state().segment = 0;
}

void wsc_colour(int index) {
  Wsc& s = state();
  if (s.mode != 0) return;
  flush_line();
  s.colour = index >= 0 && index <= s.ncol_m1 ? index : 1;
}

void wsc_colour_table(int first, gfx::Words rgb) {
  Wsc& s = state();
  if (!s.colour_device || first < 0 || first > s.ncol_m1) return;
  const int most = (s.ncol_m1 - first + 1) * 3;
  const int n = std::min(static_cast<int>(rgb.size()) / 3 * 3, most);
  side().colour_entries(first, rgb.first(static_cast<std::size_t>(n)));
}

void wsc_cell_run(gfx::Words p) {
  Wsc& s = state();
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

void wsc_pattern_bank(int v) { state().bank = v / 4; }
void wsc_width_tenths(int v) {
  const int w = std::min(v / 10, 6);
  state().lwidth = w <= 1 ? 0 : w;
}


// ---- display-file signals -------------------------------------------------------------------------

void wsc_replay_begin() {
  Wsc& s = state();
  flush_all();
  const int keep = s.segment;
  wsc_segment_begin(keep > 0 ? keep : 1);
  s.segment = keep;
  s.penup = 2;
}

void wsc_save_restore(int v) {
  Wsc& s = state();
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
  state().mode = v == 1 ? 1 : 0;
}

// ---- open, status ------------------------------------------------------------------------------

namespace {
constexpr int kDefaultColours[18][3] = {
    {255, 0, 0},     {0, 255, 0},    {0, 0, 255},    {0, 255, 255},   {255, 0, 255},
    {255, 255, 0},   {219, 147, 112}, {35, 107, 142}, {255, 127, 0},  {219, 112, 219},
    {204, 127, 50},  {204, 50, 50},  {142, 35, 107}, {165, 42, 42},   {0, 0, 0},
    {192, 192, 192}, {128, 128, 128}, {255, 255, 255}};
}  // namespace

Wsc& begin_open(const gfx::OpenRequest& r) {
  state() = Wsc{};
  Wsc& s = state();
  s.lang = r.language;
  std::array<std::int32_t, 16> o{};
  gfx::DEVINF(o, {}, {}, {});
  side().set_handles(o[13], o[14]);
  s.main_window = o[13];
  s.child_of_main = o[15] != 0;
  return s;
}

void set_colour_count(int colours_minus_one) {
  Wsc& s = state();
  s.ncol_m1 = colours_minus_one;
  s.colour_device = s.ncol_m1 > 1;
  const int k = std::min(s.ncol_m1, 26);
  s.patterns = 24 * k * (k + 1) / 2;
}

void load_default_colours(int most) {
  const Wsc& s = state();
  if (!s.colour_device) return;
  const int n = std::min(most, s.ncol_m1 + 1 - 2);
  std::vector<int> rgb;
  for (int i = 0; i < n; ++i) rgb.insert(rgb.end(), kDefaultColours[i], kDefaultColours[i] + 3);
  if (n > 0) side().colour_entries(2, rgb);
}

int wsc_status() {
  const int e = state().error;
  state().error = 0;
  return e;
}

void wsc_flush() {
  flush_all();
  if (side().update != nullptr) side().update();
}

// A run of positions. Draws that continue the polyline in hand go straight into its buffer
// (nothing a draw does there changes the window, the pen or the transformation); every other
// point takes wsc_draw's and its fellows' own path.
void wsc_positions(std::span<const gfx::RunPoint> run) {
  Wsc& s = state();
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


}  // namespace dev::wsi
