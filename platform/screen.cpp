// The screen over Cairo and Xlib. Each window owns one Cairo image surface; drawing marks the
// window dirty and screen_flush_windows copies dirty surfaces to their X windows (also on
// expose), so the window and the surface never differ once the events are read.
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

namespace plat {
namespace {

constexpr int kHeadlessWidth = 1024, kHeadlessHeight = 768;
constexpr double kHeadlessDpi = 100.0;

ScreenSize headless_size(int width, int height) {
  return {width, height, static_cast<int>(width / kHeadlessDpi * 25.4),
          static_cast<int>(height / kHeadlessDpi * 25.4)};
}
// Opens of the display before it counts as failed, and the first pause between two.
constexpr int kOpenAttempts = 5;
constexpr std::chrono::milliseconds kOpenPause{50};
// X window ids have 29 bits: a larger handle names no window.
constexpr std::int64_t kLargestXid = 0x1FFFFFFF;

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
ScreenState& st() {
  static ScreenState s;
  return s;
}

int clamp_side(int v) { return std::clamp(v, 1, kMaxSide); }

bool valid(int w) { return w >= 1 && w <= kScreenWindows && st().win[w].made; }
// Window W is made and has an X window (it may have lost it with another program's window).
bool on_server(int w) { return valid(w) && st().dpy != nullptr && st().win[w].xw != 0; }

using draw::set_source;
using draw::utf8_of_latin1;

// The window's drawing context. Every drawing routine leaves its state as it found it (save
// and restore), so the context kept from one drawing to the next is as a fresh one; only the
// polylines leave their colour and line width (see draw::KeptLine), which every drawing sets.
cairo_t* begin(int w) {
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

void drop_context(Window& win) {
  if (win.cr != nullptr) cairo_destroy(win.cr);
  win.cr = nullptr;
}

// Pixel (X, Y) of the window's image in COLOUR, as a one-pixel fill would set it.
void set_pixel(Window& win, int x, int y, std::uint32_t colour) {
  if (x < 0 || y < 0 || x >= win.sw || y >= win.sh) return;
  cairo_surface_flush(win.surface);
  unsigned char* row = cairo_image_surface_get_data(win.surface) +
                       static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(win.surface);
  reinterpret_cast<std::uint32_t*>(row)[x] = 0xFF000000U | (colour & 0xFFFFFF);
  cairo_surface_mark_dirty_rectangle(win.surface, x, y, 1, 1);
}

void fill_surface(cairo_surface_t* s, std::uint32_t colour) {
  cairo_t* cr = cairo_create(s);
  set_source(cr, colour);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
}

// A surface of at least WIDTH x HEIGHT holding the old one at its top-left corner.
void grow_surface(Window& win, int width, int height) {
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

// ---- X11 --------------------------------------------------------------------------------------

int on_x_error(Display*, XErrorEvent* e) {
  ScreenState& s = st();
  if (!s.protocol_error_reported) {
    s.protocol_error_reported = true;
    char text[128] = {};
    XGetErrorText(s.dpy, e->error_code, text, sizeof text);
    std::fprintf(stderr, "X protocol error: %s (request %d)\n", text, e->request_code);
  }
  return 0;
}

int on_x_io_error(Display*) {
  ScreenState& s = st();
  s.dpy = nullptr;
  s.mode = ScreenMode::headless;
  for (Window& w : s.win) {
    w.xw = 0;
    w.xsurface = nullptr;  // gone with the connection
  }
  if (s.on_lost) s.on_lost();
  std::_Exit(1);
}

void copy_to_window(Window& win) {
  ScreenState& s = st();
  if (s.dpy == nullptr || win.xw == 0) return;
  if (win.xsurface == nullptr) {
    win.xsurface = cairo_xlib_surface_create(s.dpy, win.xw, DefaultVisual(s.dpy, s.xscreen),
                                             win.width, win.height);
  } else {
    cairo_xlib_surface_set_size(win.xsurface, win.width, win.height);
  }
  cairo_t* cr = cairo_create(win.xsurface);
  cairo_set_source_surface(cr, win.surface, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(win.xsurface);
  win.dirty = false;
}

void flush_windows() {
  ScreenState& s = st();
  if (s.dpy == nullptr) return;
  for (Window& w : s.win)
    if (w.made && w.dirty) copy_to_window(w);
  XFlush(s.dpy);
}

int window_of(::Window xw) {
  for (int w = 1; w <= kScreenWindows; ++w)
    if (st().win[w].made && st().win[w].xw == xw) return w;
  return 0;
}

int modifiers_of(unsigned state) {
  return ((state & ShiftMask) ? 1 : 0) + ((state & LockMask) ? 2 : 0) +
         ((state & ControlMask) ? 4 : 0) + ((state & Mod1Mask) ? 8 : 0);
}

// The clipboard's text, or nothing when its owner does not answer within a second.
std::string clipboard_text(::Window requester) {
  ScreenState& s = st();
  if (XGetSelectionOwner(s.dpy, s.clipboard) == None) return {};
  XConvertSelection(s.dpy, s.clipboard, s.utf8, s.paste_prop, requester, CurrentTime);
  XFlush(s.dpy);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  XEvent e;
  while (std::chrono::steady_clock::now() < until) {
    if (XCheckTypedWindowEvent(s.dpy, requester, SelectionNotify, &e)) {
      if (e.xselection.property == None) return {};
      Atom type = 0;
      int format = 0;
      unsigned long count = 0, rest = 0;
      unsigned char* data = nullptr;
      std::string text;
      if (XGetWindowProperty(s.dpy, requester, s.paste_prop, 0, 65536, True, AnyPropertyType,
                             &type, &format, &count, &rest, &data) == Success && data != nullptr) {
        // UTF-8 down to Latin-1; other characters become '?'.
        for (unsigned long i = 0; i < count; ++i) {
          const unsigned char c = data[i];
          if (c < 128) {
            text += static_cast<char>(c);
          } else if ((c & 0xE0) == 0xC0 && i + 1 < count) {
            const int code = ((c & 31) << 6) | (data[i + 1] & 63);
            text += static_cast<char>(code < 256 ? code : '?');
            ++i;
          } else if ((c & 0xC0) != 0x80) {
            text += '?';
          }
        }
        XFree(data);
      }
      return text;
    }
    pollfd p{ConnectionNumber(s.dpy), POLLIN, 0};
    poll(&p, 1, 20);
  }
  return {};
}

int other_key_code(KeySym k) {
  switch (k) {
    case XK_Prior: return 33;
    case XK_Next: return 34;
    case XK_End: return 35;
    case XK_Home: return 36;
    case XK_Left: return 37;
    case XK_Up: return 38;
    case XK_Right: return 39;
    case XK_Down: return 40;
    case XK_Select: return 41;
    case XK_Print: return 42;
    case XK_Execute: return 43;
    case XK_Insert: return 45;
    case XK_Delete: return 46;
    case XK_Help: return 47;
    default: return 0;
  }
}

// Runs CALL with protocol errors counted instead of reported; true when none came. For requests
// on windows of other programs, which may be gone or never were windows.
int g_trapped_errors = 0;
int count_x_error(Display*, XErrorEvent*) {
  ++g_trapped_errors;
  return 0;
}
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

void forget_x_window(Window& win) {
  if (win.xsurface != nullptr) {
    cairo_surface_t* gone = win.xsurface;
    (void)without_errors([gone] { cairo_surface_destroy(gone); });
  }
  win.xsurface = nullptr;
  win.xw = 0;
  win.mapped = false;
}

// The attributes of HANDLE when it names a window of this screen that the screen can draw in
// (of the default visual); false otherwise.
bool drawable_foreign(std::int64_t handle, XWindowAttributes& a) {
  ScreenState& s = st();
  if (s.dpy == nullptr || handle <= 0 || handle > kLargestXid) return false;
  Status ok = 0;
  if (!without_errors([&] { ok = XGetWindowAttributes(s.dpy, static_cast<::Window>(handle), &a); }) || ok == 0)
    return false;
  return a.screen == ScreenOfDisplay(s.dpy, s.xscreen) && a.visual == DefaultVisual(s.dpy, s.xscreen) &&
         a.depth == DefaultDepth(s.dpy, s.xscreen);
}

// A window manager's close request: only a WM_PROTOCOLS message holds WM_DELETE_WINDOW in its
// first word (another type, the owner's message say, may hold any number there).
bool is_close_request(const XEvent& e) {
  const ScreenState& s = st();
  return e.type == ClientMessage && e.xclient.message_type == s.wm_protocols &&
         static_cast<Atom>(e.xclient.data.l[0]) == s.wm_delete;
}

// Turns one X event into queued screen events.
void translate(XEvent& e) {
  ScreenState& s = st();
  ScreenEvent out;
  out.window = window_of(e.xany.window);
  if (out.window == 0 && s.foreign != nullptr && s.foreign(e)) return;
  switch (e.type) {
    case Expose:
      if (out.window != 0 && e.xexpose.count == 0) {
        copy_to_window(s.win[out.window]);
        out.kind = ScreenEvent::expose;
        s.queue.push_back(out);
      }
      return;
    case ConfigureNotify:
      if (out.window != 0) {
        Window& win = s.win[out.window];
        const int nw = clamp_side(e.xconfigure.width), nh = clamp_side(e.xconfigure.height);
        if (nw != win.width || nh != win.height) {
          win.width = nw;
          win.height = nh;
          grow_surface(win, nw, nh);
          out.kind = ScreenEvent::resize;
          out.width = nw;
          out.height = nh;
          s.queue.push_back(out);
        }
      }
      return;
    case ButtonPress: case ButtonRelease:
      if (e.xbutton.button > 3) return;
      out.kind = e.type == ButtonPress ? ScreenEvent::press : ScreenEvent::release;
      out.button = static_cast<int>(e.xbutton.button);
      out.x = e.xbutton.x;
      out.y = e.xbutton.y;
      out.modifiers = modifiers_of(e.xbutton.state);
      s.queue.push_back(out);
      return;
    case MotionNotify:
      out.kind = ScreenEvent::motion;
      out.x = e.xmotion.x;
      out.y = e.xmotion.y;
      out.modifiers = modifiers_of(e.xmotion.state);
      s.queue.push_back(out);
      return;
    case KeyPress: {
      char buf[8] = {};
      KeySym k = 0;
      const int n = XLookupString(&e.xkey, buf, sizeof buf, &k, nullptr);
      out.modifiers = modifiers_of(e.xkey.state);
      out.x = e.xkey.x;
      out.y = e.xkey.y;
      if (k == XK_Escape && (e.xkey.state & ShiftMask) != 0) {
        out.kind = ScreenEvent::key;
        out.code = kKeyAbort;
      } else if (k >= XK_F1 && k <= XK_F16) {
        out.kind = ScreenEvent::key;
        out.code = kKeyFunction + static_cast<int>(k - XK_F1) + 1;
      } else if (const int other = other_key_code(k); other != 0) {
        out.kind = ScreenEvent::key;
        out.code = kKeyOther + other;
      } else if (n == 1 && static_cast<unsigned char>(buf[0]) == 22) {
        for (char c : clipboard_text(e.xkey.window)) {
          ScreenEvent ch = out;
          ch.kind = ScreenEvent::character;
          ch.code = static_cast<unsigned char>(c);
          s.queue.push_back(ch);
        }
        return;
      } else if (n == 1) {
        out.kind = ScreenEvent::character;
        out.code = static_cast<unsigned char>(buf[0]);
      } else {
        return;
      }
      s.queue.push_back(out);
      return;
    }
    case ClientMessage:
      if (is_close_request(e)) {
        out.kind = ScreenEvent::close;
        s.queue.push_back(out);
      }
      return;
    case DestroyNotify:
      // Our window went with another program's window it lived in (or that window itself):
      // the surface stays and keeps the drawing, with nothing left to show it in, and a wait
      // is told as of a close, since no input can come from it any more.
      if (out.window != 0 && e.xdestroywindow.window == s.win[out.window].xw) {
        forget_x_window(s.win[out.window]);
        out.kind = ScreenEvent::close;
        s.queue.push_back(out);
      }
      return;
    default:
      return;
  }
}

void read_x_events() {
  ScreenState& s = st();
  while (s.dpy != nullptr && XPending(s.dpy) > 0) {
    XEvent e;
    XNextEvent(s.dpy, &e);
    translate(e);
  }
  if (s.dpy != nullptr && s.foreign_timer != nullptr) (void)s.foreign_timer();
}

bool open_x() {
  ScreenState& s = st();
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') return false;
  // A server that resets (its last client went) drops every connection still in its setup,
  // so one refused open does not yet say the display is not there: it is tried again, with
  // growing pauses, before the display counts as failed.
  for (int attempt = 1;; ++attempt) {
    s.dpy = XOpenDisplay(name);
    if (s.dpy != nullptr || attempt == kOpenAttempts) break;
    std::this_thread::sleep_for(kOpenPause * (1 << (attempt - 1)));
  }
  if (s.dpy == nullptr) {
    s.mode = ScreenMode::failed;
    return false;
  }
  XSetErrorHandler(on_x_error);
  XSetIOErrorHandler(on_x_io_error);
  s.xscreen = DefaultScreen(s.dpy);
  s.size.width = DisplayWidth(s.dpy, s.xscreen);
  s.size.height = DisplayHeight(s.dpy, s.xscreen);
  s.size.width_mm = DisplayWidthMM(s.dpy, s.xscreen);
  s.size.height_mm = DisplayHeightMM(s.dpy, s.xscreen);
  s.wm_delete = XInternAtom(s.dpy, "WM_DELETE_WINDOW", False);
  s.wm_protocols = XInternAtom(s.dpy, "WM_PROTOCOLS", False);
  s.clipboard = XInternAtom(s.dpy, "CLIPBOARD", False);
  s.utf8 = XInternAtom(s.dpy, "UTF8_STRING", False);
  s.paste_prop = XInternAtom(s.dpy, "QELD_PASTE", False);
  s.new_window = XInternAtom(s.dpy, "QELD_NEW_WINDOW", False);
  s.mode = ScreenMode::x11;
  return true;
}

}  // namespace

ScreenMode screen_open() {
  ScreenState& s = st();
  if (s.mode != ScreenMode::closed) return s.mode;
  if (s.force_headless || !open_x()) {
    if (s.mode != ScreenMode::failed) s.mode = ScreenMode::headless;
    s.size = s.headless;
  }
  return s.mode;
}

void screen_headless_size(int width, int height) {
  ScreenState& s = st();
  s.headless = headless_size(std::clamp(width, 1, kMaxSide), std::clamp(height, 1, kMaxSide));
  if (s.mode == ScreenMode::headless || s.mode == ScreenMode::failed) s.size = s.headless;
}

ScreenMode screen_mode() { return st().mode; }
ScreenSize screen_size() { return st().size; }

namespace {
// Window W's surface, and on the server its X window under UNDER at (X, Y).
bool make_window(int w, int parent, ::Window under, int x, int y, int width, int height,
                 std::string_view title, bool hidden, std::uint32_t background) {
  ScreenState& s = st();
  if (w < 1 || w > kScreenWindows || s.win[w].made) return false;
  Window& win = s.win[w];
  win = Window{};
  win.made = true;
  win.parent = valid(parent) ? parent : 0;
  win.width = clamp_side(width);
  win.height = clamp_side(height);
  win.background = background;
  grow_surface(win, win.width, win.height);
  if (s.dpy != nullptr) {
    if (under == 0)
      under = win.parent != 0 && s.win[win.parent].xw != 0 ? s.win[win.parent].xw : RootWindow(s.dpy, s.xscreen);
    win.xw = XCreateSimpleWindow(s.dpy, under, x, y, static_cast<unsigned>(win.width),
                                 static_cast<unsigned>(win.height), 0,
                                 BlackPixel(s.dpy, s.xscreen), background);
    const std::string t(title);
    XStoreName(s.dpy, win.xw, t.c_str());
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.x = x;
    hints.y = y;
    hints.width = win.width;
    hints.height = win.height;
    XSetWMNormalHints(s.dpy, win.xw, &hints);
    XSetWMProtocols(s.dpy, win.xw, &s.wm_delete, 1);
    XSelectInput(s.dpy, win.xw,
                 ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask |
                     PointerMotionMask | KeyPressMask);
    if (!hidden) {
      XMapRaised(s.dpy, win.xw);
      win.mapped = true;
    }
    XFlush(s.dpy);
  }
  return true;
}
}  // namespace

bool screen_create(int w, int parent, int x, int y, int width, int height, std::string_view title,
                   bool hidden, std::uint32_t background) {
  return make_window(w, parent, 0, x, y, width, height, title, hidden, background);
}

bool screen_foreign_size(std::int64_t handle, int& width, int& height) {
  width = height = 1;
  XWindowAttributes a{};
  if (!drawable_foreign(handle, a)) return false;
  width = clamp_side(a.width);
  height = clamp_side(a.height);
  return true;
}

bool screen_create_in(int w, std::int64_t handle, int x, int y, int width, int height,
                      std::string_view title, bool hidden, std::uint32_t background) {
  XWindowAttributes a{};
  if (w < 1 || w > kScreenWindows || st().win[w].made || !drawable_foreign(handle, a)) return false;
  return make_window(w, 0, static_cast<::Window>(handle), x, y, width, height, title, hidden, background);
}

bool screen_adopt(int w, std::int64_t handle, std::uint32_t background) {
  ScreenState& s = st();
  XWindowAttributes a{};
  if (w < 1 || w > kScreenWindows || s.win[w].made || !drawable_foreign(handle, a)) return false;
  for (const Window& other : s.win)
    if (other.made && other.xw == static_cast<::Window>(handle)) return false;  // one of ours
  Window& win = s.win[w];
  win = Window{};
  win.made = true;
  win.adopted = true;
  win.width = clamp_side(a.width);
  win.height = clamp_side(a.height);
  win.background = background;
  grow_surface(win, win.width, win.height);
  win.xw = static_cast<::Window>(handle);
  win.mapped = a.map_state == IsViewable;
  // Other programs may take the same events of the window, except the button presses, which
  // only one program can: when its owner takes them, the window gives no presses here.
  XSelectInput(s.dpy, win.xw, ExposureMask | StructureNotifyMask | PointerMotionMask | KeyPressMask);
  (void)without_errors([&] {
    XSelectInput(s.dpy, win.xw,
                 ExposureMask | StructureNotifyMask | PointerMotionMask | KeyPressMask |
                     ButtonPressMask | ButtonReleaseMask);
  });
  XFlush(s.dpy);
  return true;
}

void screen_tell_owner(int w, int parent, std::int64_t handle) {
  ScreenState& s = st();
  if (!on_server(w)) return;
  ::Window owner = 0;
  if (parent != 0) {
    if (!on_server(parent)) return;
    owner = s.win[parent].xw;
  } else {
    if (handle <= 0 || handle > kLargestXid) return;
    owner = static_cast<::Window>(handle);
  }
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = owner;
  e.xclient.message_type = s.new_window;
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(s.win[w].xw);
  // To the program that made the owner; an owner gone already is no error of ours.
  (void)without_errors([&] { XSendEvent(s.dpy, owner, False, NoEventMask, &e); });
}

void screen_destroy(int w) {
  if (!valid(w)) return;
  ScreenState& s = st();
  // Children first: they go with their parent.
  for (int c = 1; c <= kScreenWindows; ++c)
    if (c != w && s.win[c].made && s.win[c].parent == w) screen_destroy(c);
  Window& win = s.win[w];
  if (win.adopted && s.dpy != nullptr && win.xw != 0) {
    // Another program's window stays; it only stops sending its events here.
    const ::Window xw = win.xw;
    forget_x_window(win);
    (void)without_errors([&] { XSelectInput(s.dpy, xw, NoEventMask); });
  }
  if (win.xsurface != nullptr) cairo_surface_destroy(win.xsurface);
  if (s.dpy != nullptr && win.xw != 0) {
    XDestroyWindow(s.dpy, win.xw);
    XFlush(s.dpy);
  }
  drop_context(win);
  if (win.surface != nullptr) cairo_surface_destroy(win.surface);
  win = Window{};
}

bool screen_exists(int w) { return valid(w); }

void screen_show(int w, int how) {
  if (!on_server(w)) return;
  ScreenState& s = st();
  Window& win = s.win[w];
  if (how == 1) {
    XMapRaised(s.dpy, win.xw);
  } else if (how == 2) {
    XIconifyWindow(s.dpy, win.xw, s.xscreen);
  } else {
    XUnmapWindow(s.dpy, win.xw);
  }
  win.mapped = how == 1;
  XFlush(s.dpy);
}

void screen_raise(int w) {
  if (!on_server(w)) return;
  XRaiseWindow(st().dpy, st().win[w].xw);
}

void screen_move(int w, int x, int y) {
  if (!on_server(w) || st().win[w].adopted) return;
  XMoveWindow(st().dpy, st().win[w].xw, x, y);
  XFlush(st().dpy);
}

bool screen_reparent(int w, int parent) {
  ScreenState& s = st();
  if (!valid(w) || !valid(parent) || w == parent) return false;
  for (int p = parent; p != 0; p = s.win[p].parent)
    if (p == w) return false;  // a window cannot go under its own child
  s.win[w].parent = parent;
  if (s.dpy != nullptr && s.win[w].xw != 0 && s.win[parent].xw != 0) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(s.dpy, s.win[w].xw, &a) == 0) a.x = a.y = 0;
    XReparentWindow(s.dpy, s.win[w].xw, s.win[parent].xw, a.x, a.y);
    XFlush(s.dpy);
  }
  return true;
}

bool screen_reparent_in(int w, std::int64_t handle) {
  ScreenState& s = st();
  XWindowAttributes a{};
  if (!valid(w) || s.win[w].adopted || !drawable_foreign(handle, a)) return false;
  s.win[w].parent = 0;
  if (s.win[w].xw != 0) {
    XWindowAttributes mine{};
    if (XGetWindowAttributes(s.dpy, s.win[w].xw, &mine) == 0) mine.x = mine.y = 0;
    XReparentWindow(s.dpy, s.win[w].xw, static_cast<::Window>(handle), mine.x, mine.y);
    XFlush(s.dpy);
  }
  return true;
}

void screen_resize(int w, int width, int height) {
  if (!valid(w)) return;
  ScreenState& s = st();
  Window& win = s.win[w];
  win.width = clamp_side(width);
  win.height = clamp_side(height);
  grow_surface(win, win.width, win.height);
  if (on_server(w) && !win.adopted) {
    XResizeWindow(s.dpy, win.xw, static_cast<unsigned>(win.width),
                  static_cast<unsigned>(win.height));
    XFlush(s.dpy);
  }
}

void screen_client(int w, int& width, int& height) {
  width = height = 1;
  if (!valid(w)) return;
  ScreenState& s = st();
  if (s.dpy != nullptr) read_x_events();  // takes in size changes
  width = s.win[w].width;
  height = s.win[w].height;
}

void screen_surface(int w, int& width, int& height) {
  width = height = 0;
  if (!valid(w)) return;
  width = st().win[w].sw;
  height = st().win[w].sh;
}

void screen_fill(int w, std::uint32_t colour) {
  if (!valid(w)) return;
  Window& win = st().win[w];
  win.background = colour;
  fill_surface(win.surface, colour);
  win.dirty = true;
}

namespace {
// The client rows of the surface moved down by DY (up when negative), the rows left behind in
// BACKGROUND. The surface beyond the client area keeps its drawing.
void scroll_surface(Window& win, int dy, std::uint32_t background) {
  const int width = std::min(win.width, win.sw), height = std::min(win.height, win.sh);
  drop_context(win);  // the context's kept line state was set for the old pixels' place
  cairo_surface_flush(win.surface);
  unsigned char* data = cairo_image_surface_get_data(win.surface);
  const std::ptrdiff_t stride = cairo_image_surface_get_stride(win.surface);
  const int moved = height - std::abs(dy);
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
  if (moved > 0 && dy != 0) {
    // Row by row in the order that never reads a row already written.
    for (int k = 0; k < moved; ++k) {
      const int to = dy > 0 ? height - 1 - k : k;
      std::memmove(data + to * stride, data + (to - dy) * stride, row_bytes);
    }
  }
  const int strip_top = dy > 0 ? 0 : std::max(moved, 0);
  const int strip_rows = std::min(std::abs(dy), height);
  for (int y = strip_top; y < strip_top + strip_rows; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
    std::fill(row, row + width, 0xFF000000U | (background & 0xFFFFFF));
  }
  cairo_surface_mark_dirty(win.surface);
  win.dirty = true;
}
}  // namespace

void screen_scroll(int w, int dy, std::uint32_t background) {
  if (!valid(w)) return;
  ScreenState& s = st();
  Window& win = s.win[w];
  const int height = std::min(win.height, win.sh);
  dy = std::clamp(dy, -height, height);
  if (s.dpy != nullptr && win.xw != 0 && win.mapped) {
    // The server moves what the window shows, without exposures (the scroll is no repaint the
    // program is told of), and the strip it leaves is filled, as the surface's is below.
    const unsigned width = static_cast<unsigned>(std::min(win.width, win.sw));
    const int moved = height - std::abs(dy);
    XGCValues v{};
    v.graphics_exposures = False;
    v.foreground = background;
    const GC gc = XCreateGC(s.dpy, win.xw, GCGraphicsExposures | GCForeground, &v);
    if (moved > 0 && dy != 0)
      XCopyArea(s.dpy, win.xw, win.xw, gc, 0, dy > 0 ? 0 : -dy, width, static_cast<unsigned>(moved), 0,
                dy > 0 ? dy : 0);
    if (dy != 0)
      XFillRectangle(s.dpy, win.xw, gc, 0, dy > 0 ? 0 : std::max(moved, 0), width,
                     static_cast<unsigned>(std::abs(dy)));
    XFreeGC(s.dpy, gc);
  }
  // The window's pixels into its surface: the same scroll applied to the surface, which held
  // the window's pixels before it. Reading the window back instead would bring in undefined
  // pixels wherever another window covers it; the update then repaints those from the surface.
  scroll_surface(win, dy, background);
  if (s.dpy != nullptr) {
    copy_to_window(win);
    XFlush(s.dpy);
  }
}

namespace {
// A polyline on window W; with BOTTOM its points' y count upward (the surface's y is BOTTOM - y).
void polyline_on(int w, const int* x, const int* y, int n, std::optional<int> bottom,
                 std::uint32_t colour, int width, Dash dash) {
  if (!valid(w) || n < 1) return;
  cairo_t* cr = begin(w);
  // The end pixel straight into the image: a fill of one pixel costs as much as a short stroke.
  draw::stroke_polyline(cr, x, y, n, colour, width, dash, draw::EndPixel::by_caller, bottom,
                        &st().win[w].line);
  const int last_y = bottom ? *bottom - y[n - 1] : y[n - 1];
  if (draw::owns_end_pixel(width, dash)) set_pixel(st().win[w], x[n - 1], last_y, colour);
}
}  // namespace

void screen_polyline(int w, const int* x, const int* y, int n, std::uint32_t colour, int width,
                     Dash dash) {
  polyline_on(w, x, y, n, std::nullopt, colour, width, dash);
}

void screen_polyline_upward(int w, const int* x, const int* y, int n, int bottom,
                            std::uint32_t colour, int width, Dash dash) {
  polyline_on(w, x, y, n, bottom, colour, width, dash);
}

void screen_polygon(int w, const int* x, const int* y, int n, std::uint32_t fill,
                    std::uint32_t outline) {
  if (!valid(w) || n < 1) return;
  draw::fill_polygon(begin(w), x, y, n, fill, outline);
}

void screen_pixels(int w, int x, int y, const std::uint32_t* colours, int n) {
  if (!valid(w) || n < 1) return;
  Window& win = st().win[w];
  if (y < 0 || y >= win.sh) return;
  cairo_surface_flush(win.surface);
  unsigned char* data = cairo_image_surface_get_data(win.surface);
  const int stride = cairo_image_surface_get_stride(win.surface);
  auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
  for (int i = 0; i < n; ++i) {
    const int px = x + i;
    if (px >= 0 && px < win.sw) row[px] = colours[i] & 0xFFFFFF;
  }
  cairo_surface_mark_dirty(win.surface);
  win.dirty = true;
}

void screen_arc(int w, int x, int y, int side, double start, double extent, std::uint32_t colour,
                int width) {
  if (!valid(w) || side < 1) return;
  draw::stroke_arc(begin(w), x, y, side, start, extent, colour, width);
}

double screen_font_ascent(const ScreenFont& font) { return draw::font_ascent(font); }

double screen_text(int w, const ScreenFont& font, std::string_view latin1, double x, double y,
                   double angle, std::uint32_t colour, bool draw) {
  if (!draw || !valid(w)) return draw::text_width(font, latin1);
  return draw::show_text(begin(w), font, latin1, x, y, angle, colour, true);
}

namespace {

// Window W's client area as the pages take it: the surface's top-left part.
struct ClientImage {
  const std::uint32_t* pixels;
  int stride, width, height;
};
ClientImage client_image(int w) {
  Window& win = st().win[w];
  cairo_surface_flush(win.surface);
  return {reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(win.surface)),
          cairo_image_surface_get_stride(win.surface) / 4, std::min(win.width, win.sw),
          std::min(win.height, win.sh)};
}

}  // namespace

bool screen_write_png(int w, const std::string& path) {
  if (!valid(w)) return false;
  const ClientImage c = client_image(w);
  return write_png(path, c.pixels, c.stride, c.width, c.height);
}

int screen_create_page(int w, const std::string& head, std::string& path) {
  if (!valid(w)) return EINVAL;
  const ClientImage c = client_image(w);
  return create_numbered_png(head, c.pixels, c.stride, c.width, c.height, path);
}

std::uint64_t screen_digest(int w) {
  if (!valid(w)) return 0;
  const auto [pixels, stride, width, height] = client_image(w);
  // FNV-1a over the size and the RGB of each pixel (the image's top byte is unused).
  std::uint64_t h = 14695981039346656037ULL;
  const auto mix = [&h](std::uint32_t v) {
    for (int k = 0; k < 4; ++k) {
      h ^= (v >> (8 * k)) & 0xFFU;
      h *= 1099511628211ULL;
    }
  };
  mix(static_cast<std::uint32_t>(width));
  mix(static_cast<std::uint32_t>(height));
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x) mix(row[x] & 0xFFFFFFU);
  }
  return h;
}

void screen_band(int w, bool rectangle, int x0, int y0, int x1, int y1) {
  if (!on_server(w)) return;
  Window& win = st().win[w];
  copy_to_window(win);
  cairo_t* cr = cairo_create(win.xsurface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, 1);
  if (rectangle) {
    cairo_rectangle(cr, std::min(x0, x1) + 0.5, std::min(y0, y1) + 0.5, std::abs(x1 - x0),
                    std::abs(y1 - y0));
  } else {
    cairo_move_to(cr, x0 + 0.5, y0 + 0.5);
    cairo_line_to(cr, x1 + 0.5, y1 + 0.5);
  }
  cairo_stroke(cr);
  cairo_destroy(cr);
  cairo_surface_flush(win.xsurface);
  XFlush(st().dpy);
}

void screen_band_clear(int w) {
  if (!on_server(w)) return;
  copy_to_window(st().win[w]);
  XFlush(st().dpy);
}

void screen_cursor(int w, int shape) {
  if (!on_server(w)) return;
  ScreenState& s = st();
  const Cursor c = XCreateFontCursor(s.dpy, static_cast<unsigned>(shape));
  XDefineCursor(s.dpy, s.win[w].xw, c);
  XFreeCursor(s.dpy, c);
  XFlush(s.dpy);
}

void screen_beep() {
  if (st().dpy != nullptr) {
    XBell(st().dpy, 0);
    XFlush(st().dpy);
  }
}

bool screen_next_event(ScreenEvent& e, int wait_ms) {
  ScreenState& s = st();
  if (s.dpy == nullptr) return false;
  flush_windows();
  read_x_events();
  if (s.queue.empty() && wait_ms > 0) {
    pollfd p{ConnectionNumber(s.dpy), POLLIN, 0};
    if (poll(&p, 1, wait_ms) > 0) read_x_events();
    flush_windows();
  }
  if (s.queue.empty()) return false;
  e = s.queue.front();
  s.queue.pop_front();
  return true;
}

void screen_update() { flush_windows(); }

bool screen_pending() {
  ScreenState& s = st();
  if (s.dpy == nullptr) return false;
  flush_windows();
  read_x_events();
  return !s.queue.empty();
}

bool screen_take_key(int code) {
  ScreenState& s = st();
  if (s.dpy == nullptr) return false;
  flush_windows();
  read_x_events();
  const auto n = s.queue.size();
  std::erase_if(s.queue, [code](const ScreenEvent& e) {
    return e.kind == ScreenEvent::key && e.code == code;
  });
  return s.queue.size() != n;
}

std::int64_t screen_clock_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

bool screen_box(std::string_view caption, std::string_view text, bool yes_no, std::int64_t owner) {
  ScreenState& s = st();
  if (s.dpy == nullptr) return false;
  flush_windows();
  constexpr int kW = 420, kH = 120, kBw = 80, kBh = 28;
  const int sw = DisplayWidth(s.dpy, s.xscreen), sh = DisplayHeight(s.dpy, s.xscreen);
  const ::Window box = XCreateSimpleWindow(s.dpy, RootWindow(s.dpy, s.xscreen), (sw - kW) / 2,
                                           (sh - kH) / 2, kW, kH, 1, 0, 0xE0E0E0);
  const std::string cap(caption);
  XStoreName(s.dpy, box, cap.c_str());
  XSetWMProtocols(s.dpy, box, &s.wm_delete, 1);
  XSelectInput(s.dpy, box, ExposureMask | ButtonPressMask | KeyPressMask | StructureNotifyMask);
  XSetTransientForHint(s.dpy, box, owner != 0 ? static_cast<::Window>(owner) : RootWindow(s.dpy, s.xscreen));
  XMapRaised(s.dpy, box);
  cairo_surface_t* xs =
      cairo_xlib_surface_create(s.dpy, box, DefaultVisual(s.dpy, s.xscreen), kW, kH);
  struct Button { const char* label; int x; bool answer; };
  const Button yes{"Yes", kW / 2 - kBw - 10, true}, no{"No", kW / 2 + 10, false},
      ok{"OK", (kW - kBw) / 2, true};
  std::array<Button, 2> buttons{yes, no};
  const int nb = yes_no ? 2 : 1;
  if (!yes_no) buttons[0] = ok;
  const int by = kH - kBh - 14;
  const auto paint = [&] {
    cairo_t* cr = cairo_create(xs);
    cairo_set_source_rgb(cr, 0.88, 0.88, 0.88);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_select_font_face(cr, "Arial", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 14);
    const std::string t = utf8_of_latin1(text);
    cairo_move_to(cr, 16, 36);
    cairo_show_text(cr, t.c_str());
    for (int i = 0; i < nb; ++i) {
      cairo_rectangle(cr, buttons[i].x + 0.5, by + 0.5, kBw, kBh);
      cairo_set_source_rgb(cr, 0.97, 0.97, 0.97);
      cairo_fill_preserve(cr);
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
      cairo_move_to(cr, buttons[i].x + 28, by + 19);
      cairo_show_text(cr, buttons[i].label);
    }
    cairo_destroy(cr);
    cairo_surface_flush(xs);
    XFlush(s.dpy);
  };
  bool answer = false;
  for (bool done = false; !done;) {
    // Once a termination signal has come the box closes as a close (also in the wind-up that
    // follows: nobody may be there to answer), and the run ends.
    if (termination_signal() != 0) {
      answer = !yes_no;
      break;
    }
    // Asleep until the next event, the other windows' timer or a signal (a termination signal
    // breaks the poll at once; the 200 ms bound covers one that came just before it).
    if (XPending(s.dpy) == 0) {
      int due = 200;
      if (s.foreign_timer != nullptr) {
        if (const int timer = s.foreign_timer(); timer >= 0) due = std::min(due, timer);
      }
      pollfd p{ConnectionNumber(s.dpy), POLLIN, 0};
      (void)poll(&p, 1, due);
      continue;
    }
    XEvent e;
    XNextEvent(s.dpy, &e);
    if (e.xany.window != box) {
      translate(e);  // the device windows keep their events and repaint themselves
      continue;
    }
    switch (e.type) {
      case Expose:
        if (e.xexpose.count == 0) paint();
        break;
      case ButtonPress:
        for (int i = 0; i < nb; ++i) {
          if (e.xbutton.x >= buttons[i].x && e.xbutton.x < buttons[i].x + kBw &&
              e.xbutton.y >= by && e.xbutton.y < by + kBh) {
            answer = buttons[i].answer;
            done = true;
          }
        }
        break;
      case KeyPress: {
        char buf[4] = {};
        KeySym k = 0;
        XLookupString(&e.xkey, buf, sizeof buf, &k, nullptr);
        if (k == XK_Return) { answer = true; done = true; }
        if (k == XK_Escape) { answer = !yes_no; done = true; }
        if (yes_no && (k == XK_y || k == XK_Y)) { answer = true; done = true; }
        if (yes_no && (k == XK_n || k == XK_N)) { answer = false; done = true; }
        break;
      }
      case ClientMessage:
        if (is_close_request(e)) {
          answer = !yes_no;
          done = true;
        }
        break;
      default: break;
    }
  }
  cairo_surface_destroy(xs);
  XDestroyWindow(s.dpy, box);
  XFlush(s.dpy);
  return answer;
}

void screen_on_lost(std::function<void()> handler) { st().on_lost = std::move(handler); }

void screen_reset_for_tests() {
  ScreenState& s = st();
  for (int w = 1; w <= kScreenWindows; ++w) screen_destroy(w);
  if (s.dpy != nullptr) XCloseDisplay(s.dpy);
  const bool force = s.force_headless;
  s = ScreenState{};
  s.force_headless = force;
}

void screen_force_headless(bool on) { st().force_headless = on; }

namespace x11 {
Display* display() { return st().dpy; }
int screen_number() { return st().xscreen; }
Atom wm_delete_window() { return st().wm_delete; }
Atom wm_protocols() { return st().wm_protocols; }
void set_foreign_handler(ForeignHandler handler) { st().foreign = handler; }
void set_foreign_timer(ForeignTimer timer) { st().foreign_timer = timer; }
void read_events() {
  flush_windows();
  read_x_events();
}
}  // namespace x11

}  // namespace plat
