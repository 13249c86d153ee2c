// The screen's message box: a small X window of its own with the text and one or two
// buttons, waited on until a button or a key answers.
#include "platform/screen_state.h"

namespace plat {

using namespace screen_detail;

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

}  // namespace plat
