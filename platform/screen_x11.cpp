// The screen's X connection: its opening and errors, the copy of the surfaces to the X windows,
// the translation of X events into screen events and the wait for them.
#include "platform/screen_state.h"

namespace plat {

using namespace screen_detail;

namespace screen_detail {

// ---- X11 --------------------------------------------------------------------------------------

int on_x_error(Display*, XErrorEvent* e) {
  ScreenState& s = st();
  // Only the first protocol error is printed. Returning lets the program go on, where Xlib's
  // default handler would end it.
  if (!s.protocol_error_reported) {
    s.protocol_error_reported = true;
    char text[128] = {};
    XGetErrorText(s.dpy, e->error_code, text, sizeof text);
    std::fprintf(stderr, "X protocol error: %s (request %d)\n", text, e->request_code);
  }
  return 0;
}

// Xlib ends the process if this handler returns, so it never does. The state is emptied before
// on_lost runs, so that whatever the hook calls finds a null dpy and headless mode and does not
// touch the dead connection. _Exit then skips the atexit routines and static destructors.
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
  // The cairo view of the X window is made at the first copy and kept for later ones.
  if (win.xsurface == nullptr) {
    win.xsurface = cairo_xlib_surface_create(s.dpy, win.xw, DefaultVisual(s.dpy, s.xscreen),
                                             win.width, win.height);
  } else {
    // Cairo cannot see that an X window changed size, so it is told before each copy.
    cairo_xlib_surface_set_size(win.xsurface, win.width, win.height);
  }
  cairo_t* cr = cairo_create(win.xsurface);
  cairo_set_source_surface(cr, win.surface, 0, 0);
  // SOURCE replaces the window's pixels, alpha included, where the default operator would blend
  // over the old ones.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(win.xsurface);
  // Cleared only after a real copy: the early return above leaves a window without an X window
  // dirty.
  win.dirty = false;
}

void flush_windows() {
  ScreenState& s = st();
  if (s.dpy == nullptr) return;
  for (Window& w : s.win)
    if (w.made && w.dirty) copy_to_window(w);
  // Sent even when no window was dirty, so that other requests waiting in Xlib's buffer go out
  // too.
  XFlush(s.dpy);
}

// Slots count from 1, which leaves 0 free to mean that the X window is none of ours.
int window_of(::Window xw) {
  for (int w = 1; w <= kScreenWindows; ++w)
    if (st().win[w].made && st().win[w].xw == xw) return w;
  return 0;
}

int modifiers_of(unsigned state) {
  // Each modifier has its own bit, so Shift with Control gives 1 + 4 = 5. Other state bits, such
  // as held mouse buttons, are dropped.
  return ((state & ShiftMask) ? 1 : 0) + ((state & LockMask) ? 2 : 0) +
         ((state & ControlMask) ? 4 : 0) + ((state & Mod1Mask) ? 8 : 0);
}

// The clipboard's text, or nothing when its owner does not answer within a second.
std::string clipboard_text(::Window requester) {
  ScreenState& s = st();
  if (XGetSelectionOwner(s.dpy, s.clipboard) == None) return {};
  // The answer comes in two steps: the owner stores the text in paste_prop on the requester's
  // window, then a SelectionNotify arrives there.
  XConvertSelection(s.dpy, s.clipboard, s.utf8, s.paste_prop, requester, CurrentTime);
  XFlush(s.dpy);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  XEvent e;
  while (std::chrono::steady_clock::now() < until) {
    // Takes just this event type for this window; everything else stays in Xlib's queue, in order,
    // for read_x_events.
    if (XCheckTypedWindowEvent(s.dpy, requester, SelectionNotify, &e)) {
      // The owner answered but could not give the text as UTF-8.
      if (e.xselection.property == None) return {};
      Atom type = 0;
      int format = 0;
      unsigned long count = 0, rest = 0;
      unsigned char* data = nullptr;
      std::string text;
      // The length limit counts 32-bit units, so 65536 allows 262144 bytes. True deletes the
      // property once it is read to its end.
      if (XGetWindowProperty(s.dpy, requester, s.paste_prop, 0, 65536, True, AnyPropertyType,
                             &type, &format, &count, &rest, &data) == Success && data != nullptr) {
        // UTF-8 down to Latin-1; other characters become '?'.
        for (unsigned long i = 0; i < count; ++i) {
          const unsigned char c = data[i];
          if (c < 128) {
            text += static_cast<char>(c);
          } else if ((c & 0xE0) == 0xC0 && i + 1 < count) {
            // For example C3 A9 gives (3 << 6) | 41 = 233, which is kept as one byte; C4 8D gives
            // 256 + 13 = 269, which becomes '?'.
            const int code = ((c & 31) << 6) | (data[i + 1] & 63);
            text += static_cast<char>(code < 256 ? code : '?');
            ++i;
          } else if ((c & 0xC0) != 0x80) {
            // A longer sequence gives one '?' for its lead byte, and its continuation bytes are
            // skipped: E2 82 AC becomes a single '?'. A two-byte lead at the very end of the text
            // also lands here.
            text += '?';
          }
        }
        XFree(data);
      }
      return text;
    }
    // Sleeps until the connection has input, for 20 ms at most, so the loop neither spins nor
    // overruns its deadline by much.
    pollfd p{ConnectionNumber(s.dpy), POLLIN, 0};
    poll(&p, 1, 20);
  }
  return {};
}

// Results lie between 33 and 47, so 0 can stand for a key that is not in the table.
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


void forget_x_window(Window& win) {
  if (win.xsurface != nullptr) {
    // Destroying the surface may send requests about a window the server has already dropped, so
    // errors are trapped. The drawing in win.surface is not touched.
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
  // The range is checked before the cast, which could otherwise turn an oversized number into some
  // other valid window id.
  if (s.dpy == nullptr || handle <= 0 || handle > kLargestXid) return false;
  Status ok = 0;
  if (!without_errors([&] { ok = XGetWindowAttributes(s.dpy, static_cast<::Window>(handle), &a); }) || ok == 0)
    return false;
  // copy_to_window builds its surface with the default visual, so a window of another visual or
  // depth is refused.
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
  // Events for unknown windows go to the foreign handler first, and true from it ends their
  // handling. Those it leaves go on with window 0: expose, configure and destroy then do nothing,
  // while input and close requests are still queued.
  out.window = window_of(e.xany.window);
  if (out.window == 0 && s.foreign != nullptr && s.foreign(e)) return;
  switch (e.type) {
    case Expose:
      // The count tells how many Expose events still follow. A series counted 2, 1, 0 causes one
      // copy, at the last, and that copy covers the whole window.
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
        // A mere move also sends ConfigureNotify and queues nothing here. The comparison uses
        // clamped sides, so a change beyond the limits is no resize either.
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
      // Gives both the key symbol and its Latin-1 text with Control applied. The symbol is tested
      // first below because Escape and Delete also yield a character; Escape without Shift falls
      // through and is queued as character 27.
      const int n = XLookupString(&e.xkey, buf, sizeof buf, &k, nullptr);
      out.modifiers = modifiers_of(e.xkey.state);
      out.x = e.xkey.x;
      out.y = e.xkey.y;
      if (k == XK_Escape && (e.xkey.state & ShiftMask) != 0) {
        out.kind = ScreenEvent::key;
        out.code = kKeyAbort;
      } else if (k >= XK_F1 && k <= XK_F16) {
        out.kind = ScreenEvent::key;
        // The function key symbols are consecutive, so F1 gives kKeyFunction + 1 and F16 gives
        // kKeyFunction + 16.
        out.code = kKeyFunction + static_cast<int>(k - XK_F1) + 1;
      } else if (const int other = other_key_code(k); other != 0) {
        out.kind = ScreenEvent::key;
        out.code = kKeyOther + other;
      } else if (n == 1 && static_cast<unsigned char>(buf[0]) == 22) {
        for (char c : clipboard_text(e.xkey.window)) {
          ScreenEvent ch = out;
          ch.kind = ScreenEvent::character;
          // Through unsigned char, so that 233 does not turn into -23 where char is signed.
          ch.code = static_cast<unsigned char>(c);
          s.queue.push_back(ch);
        }
        return;
      } else if (n == 1) {
        out.kind = ScreenEvent::character;
        out.code = static_cast<unsigned char>(buf[0]);
      } else {
        // Keys without text, such as Shift pressed alone, queue nothing.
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
  // XNextEvent would block on an empty queue, so XPending is asked before each call.
  while (s.dpy != nullptr && XPending(s.dpy) > 0) {
    XEvent e;
    XNextEvent(s.dpy, &e);
    translate(e);
  }
  // Runs once per call after the queue is drained, whether or not an event came.
  if (s.dpy != nullptr && s.foreign_timer != nullptr) (void)s.foreign_timer();
}

bool open_x() {
  ScreenState& s = st();
  const char* name = std::getenv("DISPLAY");
  // Without a DISPLAY the mode stays as it was; only a display that was named and refused every
  // attempt sets it to failed.
  if (name == nullptr || *name == '\0') return false;
  // A server that resets (its last client went) drops every connection still in its setup,
  // so one refused open does not yet say the display is not there: it is tried again, with
  // growing pauses, before the display counts as failed.
  for (int attempt = 1;; ++attempt) {
    s.dpy = XOpenDisplay(name);
    if (s.dpy != nullptr || attempt == kOpenAttempts) break;
    // The pause doubles each time: 1, 2, then 4 times kOpenPause. The last attempt leaves the loop
    // before sleeping.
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
  // False creates an atom the server does not know yet, instead of returning None.
  s.wm_delete = XInternAtom(s.dpy, "WM_DELETE_WINDOW", False);
  s.wm_protocols = XInternAtom(s.dpy, "WM_PROTOCOLS", False);
  s.clipboard = XInternAtom(s.dpy, "CLIPBOARD", False);
  s.utf8 = XInternAtom(s.dpy, "UTF8_STRING", False);
  s.paste_prop = XInternAtom(s.dpy, "QELD_PASTE", False);
  s.new_window = XInternAtom(s.dpy, "QELD_NEW_WINDOW", False);
  s.mode = ScreenMode::x11;
  return true;
}

// Counts without printing and leaves protocol_error_reported alone, so a later untrapped error is
// still reported.
int count_x_error(Display*, XErrorEvent*) {
  ++g_trapped_errors;
  return 0;
}

}  // namespace screen_detail

bool screen_next_event(ScreenEvent& e, int wait_ms) {
  ScreenState& s = st();
  if (s.dpy == nullptr) return false;
  flush_windows();
  read_x_events();
  // poll sees only the socket, not events Xlib has already read, so the queue must be drained
  // before waiting. A wait_ms of 0 or less never waits. The result can be false before the time is
  // up, when the input that ended the wait queued no screen event.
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

// Leaves the events queued. It does not wait for input, though a Ctrl+V read here can hold it for
// up to a second in clipboard_text.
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
  // Removes every queued press of this key, so two presses give true once and then false.
  // Character events of the same number stay, as does the order of the rest.
  std::erase_if(s.queue, [code](const ScreenEvent& e) {
    return e.kind == ScreenEvent::key && e.code == code;
  });
  return s.queue.size() != n;
}

std::int64_t screen_clock_ms() {
  timespec t{};
  // The coarse clock advances in kernel ticks, so two close calls may give the same value. Only
  // differences mean anything, as its start is arbitrary. For example 12 s and 345678901 ns give
  // 12345.
  clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

namespace x11 {
Display* display() { return st().dpy; }
int screen_number() { return st().xscreen; }
Atom wm_delete_window() { return st().wm_delete; }
Atom wm_protocols() { return st().wm_protocols; }
// There is one handler at a time: a new one replaces the last, and null turns it off.
void set_foreign_handler(ForeignHandler handler) { st().foreign = handler; }
void set_foreign_timer(ForeignTimer timer) { st().foreign_timer = timer; }
void read_events() {
  flush_windows();
  read_x_events();
}
}  // namespace x11

}  // namespace plat
