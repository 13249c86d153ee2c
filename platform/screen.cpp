// The screen over Cairo and Xlib. Each window owns one Cairo image surface; drawing marks the
// window dirty and screen_flush_windows copies dirty surfaces to their X windows (also on
// expose), so the window and the surface never differ once the events are read.
//
// This file: the screen opened, and its windows made, adopted, shown, moved, reparented,
// resized and destroyed. The shared state: screen_state.h.
#include "platform/screen_state.h"

namespace plat {

using namespace screen_detail;

// Opening happens once: any mode other than closed is returned as it stands, so a failed or
// headless open is not tried again. On success the mode is left as open_x set it.
ScreenMode screen_open() {
  ScreenState& s = st();
  if (s.mode != ScreenMode::closed) return s.mode;
  if (s.force_headless || !open_x()) {
    // A failed mode left by open_x is kept, so callers can tell it from a headless run that was
    // asked for; the headless size applies in both cases.
    if (s.mode != ScreenMode::failed) s.mode = ScreenMode::headless;
    s.size = s.headless;
  }
  return s.mode;
}

// Both sides are clamped to 1..kMaxSide and the result is stored for a later screen_open. It
// becomes the current size at once only when running without a server; an open display keeps its
// own.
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
  // Slots run from 1, because parent 0 means "no parent". A slot in use is refused rather than
  // replaced, which would lose its surface and X window.
  if (w < 1 || w > kScreenWindows || s.win[w].made) return false;
  Window& win = s.win[w];
  win = Window{};
  win.made = true;
  win.parent = valid(parent) ? parent : 0;
  win.width = clamp_side(width);
  win.height = clamp_side(height);
  win.background = background;
  grow_surface(win, win.width, win.height);
  // Without a display the window is just its table entry and surface, and the call still succeeds.
  if (s.dpy != nullptr) {
    // Only a zero UNDER is resolved here: to the parent's X window if it has one, else to the root
    // window.
    if (under == 0)
      under = win.parent != 0 && s.win[win.parent].xw != 0 ? s.win[win.parent].xw : RootWindow(s.dpy, s.xscreen);
    win.xw = XCreateSimpleWindow(s.dpy, under, x, y, static_cast<unsigned>(win.width),
                                 static_cast<unsigned>(win.height), 0,
                                 BlackPixel(s.dpy, s.xscreen), background);
    // XStoreName needs a terminated string, which a string_view does not promise.
    const std::string t(title);
    XStoreName(s.dpy, win.xw, t.c_str());
    XSizeHints hints{};
    // Marking position and size as the user's choice asks the window manager to honour them
    // instead of placing the window itself.
    hints.flags = USPosition | USSize;
    hints.x = x;
    hints.y = y;
    hints.width = win.width;
    hints.height = win.height;
    XSetWMNormalHints(s.dpy, win.xw, &hints);
    XSetWMProtocols(s.dpy, win.xw, &s.wm_delete, 1);
    // Events are selected before the window is mapped; otherwise its first Expose could be missed.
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
  // A failed call still leaves a usable 1 by 1 size.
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
  // The range test must come first, since it guards the index into the table.
  if (w < 1 || w > kScreenWindows || st().win[w].made || !drawable_foreign(handle, a)) return false;
  // The parent is 0 because the foreign window has no table entry; it is passed only as the X
  // window to create under.
  return make_window(w, 0, static_cast<::Window>(handle), x, y, width, height, title, hidden, background);
}

bool screen_adopt(int w, std::int64_t handle, std::uint32_t background) {
  ScreenState& s = st();
  XWindowAttributes a{};
  if (w < 1 || w > kScreenWindows || s.win[w].made || !drawable_foreign(handle, a)) return false;
  // Two entries sharing one X window would each try to manage and release it.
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
  // IsViewable also requires every ancestor to be mapped, so a mapped window inside an unmapped
  // one counts as not mapped.
  win.mapped = a.map_state == IsViewable;
  // Other programs may take the same events of the window, except the button presses, which
  // only one program can: when its owner takes them, the window gives no presses here.
  XSelectInput(s.dpy, win.xw, ExposureMask | StructureNotifyMask | PointerMotionMask | KeyPressMask);
  (void)without_errors([&] {
    // If another client already selects button presses, the server refuses this whole request, and
    // the mask from the call above stays in force.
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
    // The range is checked before the cast, so that a handle too large for an X id is not turned
    // into some other window's id.
    if (handle <= 0 || handle > kLargestXid) return;
    owner = static_cast<::Window>(handle);
  }
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = owner;
  e.xclient.message_type = s.new_window;
  e.xclient.format = 32;
  // Xlib carries format 32 data in longs, even where a long has 64 bits.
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
    // win.xw has to be 0 after this, or the XDestroyWindow below would destroy the other program's
    // window; hence the copy taken first.
    forget_x_window(win);
    (void)without_errors([&] { XSelectInput(s.dpy, xw, NoEventMask); });
  }
  // A Cairo surface drawing on an X window has to be released before that window is destroyed.
  if (win.xsurface != nullptr) cairo_surface_destroy(win.xsurface);
  if (s.dpy != nullptr && win.xw != 0) {
    XDestroyWindow(s.dpy, win.xw);
    XFlush(s.dpy);
  }
  drop_context(win);
  if (win.surface != nullptr) cairo_surface_destroy(win.surface);
  // Clearing the entry frees the slot for another create or adopt.
  win = Window{};
}

bool screen_exists(int w) { return valid(w); }

// HOW 1 maps and raises the window, 2 iconifies it, and any other value unmaps it. Only 1 leaves
// it marked as mapped.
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
  // An adopted window's position is left to the program that owns it.
  if (!on_server(w) || st().win[w].adopted) return;
  XMoveWindow(st().dpy, st().win[w].xw, x, y);
  XFlush(st().dpy);
}

bool screen_reparent(int w, int parent) {
  ScreenState& s = st();
  if (!valid(w) || !valid(parent) || w == parent) return false;
  // The walk goes up from the new parent to the top. With 3 under 2 and 2 under 1, moving 1 under
  // 3 visits 3, 2, 1 and is refused; a cycle would make this walk and screen_destroy's recursion
  // endless.
  for (int p = parent; p != 0; p = s.win[p].parent)
    if (p == w) return false;  // a window cannot go under its own child
  // The link is recorded even without X windows, so destroying the parent still takes this window
  // along.
  s.win[w].parent = parent;
  if (s.dpy != nullptr && s.win[w].xw != 0 && s.win[parent].xw != 0) {
    XWindowAttributes a{};
    // The position is relative to the present parent and is reused in the new one: a window at
    // (40, 30) lands at (40, 30) there. If the query fails it goes to the corner.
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
  // The foreign window is not in the table, so the old link is cut; destroying the former parent
  // no longer destroys this window.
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
  // For an adopted window only the recorded size and the surface change; its X window is not
  // resized.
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

// Reports the surface's own dimensions, held apart from the window's width and height, and 0 by 0
// for a window that does not exist.
void screen_surface(int w, int& width, int& height) {
  width = height = 0;
  if (!valid(w)) return;
  width = st().win[w].sw;
  height = st().win[w].sh;
}

void screen_on_lost(std::function<void()> handler) { st().on_lost = std::move(handler); }

void screen_reset_for_tests() {
  ScreenState& s = st();
  // The windows go while the display is still open, because screen_destroy sends requests on it.
  for (int w = 1; w <= kScreenWindows; ++w) screen_destroy(w);
  if (s.dpy != nullptr) XCloseDisplay(s.dpy);
  const bool force = s.force_headless;
  // This also drops the on_lost handler and the stored headless size; only the force_headless
  // choice is carried over, so tests stay off the server.
  s = ScreenState{};
  s.force_headless = force;
}

// Read only by a screen_open that finds the mode closed; a screen already open is unaffected.
void screen_force_headless(bool on) { st().force_headless = on; }

}  // namespace plat
