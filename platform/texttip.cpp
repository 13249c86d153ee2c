// The buttons' tip over Xlib and Cairo.
#include "platform/texttip.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "platform/cairodraw.h"
#include "platform/textpaint.h"
#include "platform/xconn.h"

namespace plat::texttip {
namespace {

constexpr std::uint32_t kFace = 0xFFFFE1;  // black on pale yellow
constexpr std::uint32_t kText = 0x000000;
constexpr std::chrono::milliseconds kDelay{500};  // the pointer rests this long on a button
constexpr int kBelow = 20;  // the tip's top below the pointer, clear of the cursor
constexpr int kPad = 3;

// The tip of button SLOT of window ID (ID 0: NONE).
struct TipState {
  int id = 0, slot = -1;
  std::string text;  // UTF-8
  std::chrono::steady_clock::time_point due{};
  bool shown = false;
  ::Window xw = 0;  // made at the first showing, kept for the next
};
TipState& st() {
  static TipState s;
  return s;
}

// Back to NONE: the tip, when shown, goes from the screen.
void hide() {
  TipState& t = st();
  Display* d = x11::display();
  if (t.shown && t.xw != 0 && d != nullptr) {
    XUnmapWindow(d, t.xw);
    XFlush(d);
  }
  t.id = 0;
  t.slot = -1;
  t.shown = false;
}

// The tip below the pointer, within the screen.
void show() {
  TipState& t = st();
  Display* d = x11::display();
  if (d == nullptr) {
    hide();
    return;
  }
  const int scr = x11::screen_number();
  const ::Window root = RootWindow(d, scr);
  if (t.xw == 0) {
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.save_under = True;
    t.xw = XCreateWindow(d, root, 0, 0, 1, 1, 0, CopyFromParent, InputOutput, CopyFromParent,
                         CWOverrideRedirect | CWSaveUnder, &a);
  }
  cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  cairo_t* measure = cairo_create(scratch);
  textpaint::select_font(measure, false);
  cairo_text_extents_t te;
  cairo_text_extents(measure, t.text.c_str(), &te);
  cairo_font_extents_t fe;
  cairo_font_extents(measure, &fe);
  cairo_destroy(measure);
  cairo_surface_destroy(scratch);
  const int width = static_cast<int>(std::ceil(te.x_advance)) + 2 * kPad + 2;
  const int height = static_cast<int>(std::ceil(fe.height)) + 2 * kPad;
  ::Window r = 0, child = 0;
  int px = 0, py = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  (void)XQueryPointer(d, root, &r, &child, &px, &py, &wx, &wy, &mask);
  const int sw = DisplayWidth(d, scr), sh = DisplayHeight(d, scr);
  const int x = std::clamp(px, 0, std::max(0, sw - width));
  // Above the pointer where there is no room below it.
  const int y = py + kBelow + height <= sh ? py + kBelow : std::max(0, py - height - 4);
  XStoreName(d, t.xw, t.text.c_str());  // its name is its text, as xwininfo lists it
  XMoveResizeWindow(d, t.xw, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
  textpaint::paint_background(t.xw, width, height, [&](cairo_t* cr) {
    draw::set_source(cr, kFace);
    cairo_paint(cr);
    draw::set_source(cr, kText);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, 0.5, 0.5, width - 1, height - 1);
    cairo_stroke(cr);
    textpaint::select_font(cr, false);
    cairo_move_to(cr, kPad + 1, kPad + fe.ascent);
    cairo_show_text(cr, t.text.c_str());
  });
  XMapRaised(d, t.xw);
  XFlush(d);
  t.shown = true;
}

}  // namespace

void entered(int id, int slot, std::string_view text) {
  if (text.empty()) return;
  hide();
  TipState& t = st();
  t.id = id;
  t.slot = slot;
  t.text = draw::utf8_of_latin1(text);
  t.due = std::chrono::steady_clock::now() + kDelay;
}

void left(int id, int slot) {
  if (st().id == id && st().slot == slot) hide();
}

void pressed() { hide(); }

void window_gone(int id) {
  if (st().id == id) hide();
}

int run_timer() {
  TipState& t = st();
  if (t.id == 0 || t.shown) return -1;
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(t.due - std::chrono::steady_clock::now());
  if (wait.count() > 0) return static_cast<int>(wait.count());
  show();
  return -1;
}

void reset_for_tests() {
  Display* d = x11::display();
  if (d != nullptr && st().xw != 0) XDestroyWindow(d, st().xw);
  st() = TipState{};
}

}  // namespace plat::texttip
