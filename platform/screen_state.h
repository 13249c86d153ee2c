// The state and helpers the screen's files share: screen.cpp (windows and their surfaces),
// screen_x11.cpp (the X connection and its events), screen_draw.cpp (drawing and pages) and
// screen_box.cpp (the message box). Only they include it.
#pragma once

#include "platform/screen.h"

#include "platform/cairodraw.h"
#include "platform/pngpage.h"
#include "platform/svcsys.h"
#include "platform/xconn.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>
#include <cairo.h>
#include <poll.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace plat::screen_detail {

inline constexpr int kHeadlessWidth = 1024, kHeadlessHeight = 768;
inline constexpr double kHeadlessDpi = 100.0;

inline ScreenSize headless_size(int width, int height) {
  return {width, height, static_cast<int>(width / kHeadlessDpi * 25.4),
          static_cast<int>(height / kHeadlessDpi * 25.4)};
}
// Opens of the display before it counts as failed, and the first pause between two.
inline constexpr int kOpenAttempts = 5;
inline constexpr std::chrono::milliseconds kOpenPause{50};
// X window ids have 29 bits: a larger handle names no window.
inline constexpr std::int64_t kLargestXid = 0x1FFFFFFF;

struct Window {
  bool made = false;
  int parent = 0;
  int width = 1, height = 1;          // client size
  cairo_surface_t* surface = nullptr; // the image behind the window
  cairo_t* cr = nullptr;              // the one context drawing on it (made on first use)
  draw::KeptLine line;                // what the polylines left set on it
  int sw = 0, sh = 0;                 // its size
  std::uint32_t background = 0xFFFFFF;
  ::Window xw = 0;
  cairo_surface_t* xsurface = nullptr;
  bool dirty = false;
  bool mapped = false;
  bool adopted = false;               // another program's window, drawn into, never destroyed
};

struct ScreenState {
  ScreenMode mode = ScreenMode::closed;
  bool force_headless = false;
  ScreenSize size{};
  ScreenSize headless = headless_size(kHeadlessWidth, kHeadlessHeight);  // the size without a server
  std::array<Window, kScreenWindows + 1> win{};
  Display* dpy = nullptr;
  int xscreen = 0;
  Atom wm_delete = 0, wm_protocols = 0, clipboard = 0, utf8 = 0, paste_prop = 0, new_window = 0;
  std::deque<ScreenEvent> queue;
  std::function<void()> on_lost;
  bool protocol_error_reported = false;
  x11::ForeignHandler foreign = nullptr;  // the events of the platform's other windows
  x11::ForeignTimer foreign_timer = nullptr;
};
inline ScreenState& st() {
  static ScreenState s;
  return s;
}

inline int clamp_side(int v) { return std::clamp(v, 1, kMaxSide); }

inline bool valid(int w) { return w >= 1 && w <= kScreenWindows && st().win[w].made; }
// Window W is made and has an X window (it may have lost it with another program's window).
inline bool on_server(int w) { return valid(w) && st().dpy != nullptr && st().win[w].xw != 0; }

using draw::set_source;
using draw::utf8_of_latin1;

// The window's drawing context. Every drawing routine leaves its state as it found it (save
// and restore), so the context kept from one drawing to the next is as a fresh one; only the
// polylines leave their colour and line width (see draw::KeptLine), which every drawing sets.
inline cairo_t* begin(int w) {
  Window& win = st().win[w];
  if (win.cr != nullptr && cairo_status(win.cr) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(win.cr);
    win.cr = nullptr;
  }
  if (win.cr == nullptr) {
    win.cr = cairo_create(win.surface);
    cairo_set_antialias(win.cr, CAIRO_ANTIALIAS_NONE);
    win.line = draw::KeptLine{};
  }
  cairo_new_path(win.cr);
  win.dirty = true;
  return win.cr;
}

inline void drop_context(Window& win) {
  if (win.cr != nullptr) cairo_destroy(win.cr);
  win.cr = nullptr;
}

// Pixel (X, Y) of the window's image in COLOUR, as a one-pixel fill would set it.
inline void set_pixel(Window& win, int x, int y, std::uint32_t colour) {
  if (x < 0 || y < 0 || x >= win.sw || y >= win.sh) return;
  cairo_surface_flush(win.surface);
  unsigned char* row = cairo_image_surface_get_data(win.surface) +
                       static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(win.surface);
  reinterpret_cast<std::uint32_t*>(row)[x] = 0xFF000000U | (colour & 0xFFFFFF);
  cairo_surface_mark_dirty_rectangle(win.surface, x, y, 1, 1);
}

inline void fill_surface(cairo_surface_t* s, std::uint32_t colour) {
  cairo_t* cr = cairo_create(s);
  set_source(cr, colour);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
}

// A surface of at least WIDTH x HEIGHT holding the old one at its top-left corner.
inline void grow_surface(Window& win, int width, int height) {
  if (win.surface != nullptr && width <= win.sw && height <= win.sh) return;
  const int nw = std::max(width, win.sw), nh = std::max(height, win.sh);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, nw, nh);
  fill_surface(s, win.background);
  if (win.surface != nullptr) {
    cairo_t* cr = cairo_create(s);
    cairo_set_source_surface(cr, win.surface, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    drop_context(win);
    cairo_surface_destroy(win.surface);
  }
  win.surface = s;
  win.sw = nw;
  win.sh = nh;
  win.dirty = true;
}

// The X connection (screen_x11.cpp).
void copy_to_window(Window& win);
void flush_windows();
void forget_x_window(Window& win);
bool drawable_foreign(std::int64_t handle, XWindowAttributes& a);
bool is_close_request(const XEvent& e);
void translate(XEvent& e);
void read_x_events();
bool open_x();

// Runs CALL with protocol errors counted instead of reported; true when none came. For requests
// on windows of other programs, which may be gone or never were windows.
inline int g_trapped_errors = 0;
int count_x_error(Display*, XErrorEvent*);
template <typename Call>
bool without_errors(Call call) {
  Display* d = st().dpy;
  XSync(d, False);
  g_trapped_errors = 0;
  const auto previous = XSetErrorHandler(count_x_error);
  call();
  XSync(d, False);
  XSetErrorHandler(previous);
  return g_trapped_errors == 0;
}

}  // namespace plat::screen_detail
