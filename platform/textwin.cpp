// Text windows over Xlib and Cairo. Each window is a top-level X window with one child for the
// text area (text, selection, scroll bar) and one child per button. A child is painted into a
// pixmap that becomes its background, so the server repaints it on every expose by itself.
// A button's tip is platform/texttip.h's.
#include "platform/textwin.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo.h>
#include <poll.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/cairodraw.h"
#include "platform/textpaint.h"
#include "platform/texttip.h"
#include "platform/xconn.h"

namespace plat {
namespace {

constexpr std::uint32_t kFace = 0xC0C0C0;       // window and button face
constexpr std::uint32_t kText = 0x000000;
constexpr std::uint32_t kSelection = 0x000080;  // selected text: white on dark blue
constexpr std::uint32_t kTrack = 0xE0E0E0;
constexpr std::uint32_t kThumb = 0x909090;
constexpr int kBar = 16;      // scroll bar width (and the horizontal one's height)
constexpr int kPad = 2;       // text inset from the area's border
constexpr int kWheelLines = 3;

// One button child. Its index in TextWin::buttons is the slot number given to the button hook and
// to the tip, so buttons are appended and keep their order.
struct Button {
  ::Window xw = 0;
  std::string label;
  std::string tip;     // empty: none
  TextWinRect place;
  bool down = false;   // pressed, release not yet seen
};

struct TextWin;
using AreaProc = void (*)(int id, TextWin& w, XEvent& e);
void area_event(int id, TextWin& w, XEvent& e);

// The state of one text window. The text, its selection and the first line in view are not kept
// here: view_of asks for them when they are needed, and changes go out through the select and
// scroll hooks. The first column in view is the window's own.
struct TextWin {
  ::Window top = 0, area = 0;
  AreaProc area_proc = area_event;   // what handles the text area's events
  TextWinRect area_place;
  std::vector<Button> buttons;
  int width = 1, height = 1;         // client size as last configured
  bool shown = false;                // mapped by us
  bool minimised = false;
  // The mouse in the text area: a selection drag from ANCHOR, or a scroll-bar drag.
  bool selecting = false, thumb_drag = false, column_drag = false;
  int first_col = 0;                 // the first column in view (the horizontal scroll bar)
  // An offset into the view's text, where the press that began the selection fell.
  std::size_t anchor = 0;
  // Pixels from the thumb's start to the pressed point, for whichever of the two bars is dragged.
  int drag_offset = 0;
};

struct TextWinState {
  // A destroyed window leaves a null entry behind, so the numbers of the other windows stay valid
  // and its own number is not given out again.
  std::vector<std::unique_ptr<TextWin>> wins;  // index + 1 is the number
  TextWinHooks hooks;
  std::vector<::Window> main_windows;
};
TextWinState& st() {
  static TextWinState s;
  return s;
}

// Null for 0, for a number not given out and for a destroyed window; callers test this one result
// for all three.
TextWin* win(int id) {
  auto& w = st().wins;
  if (id < 1 || id > static_cast<int>(w.size())) return nullptr;
  return w[static_cast<std::size_t>(id - 1)].get();
}

using draw::set_source;

std::string utf8(std::string_view latin1) { return draw::utf8_of_latin1(latin1); }

struct Cell {
  int w = 7, h = 13;
  double ascent = 10;
};
// Measures on a one-pixel image surface, since only the font's metrics are wanted and no window
// need exist.
Cell cell_of(bool fixed) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  cairo_t* cr = cairo_create(s);
  textpaint::select_font(cr, fixed);
  cairo_text_extents_t te;
  cairo_text_extents(cr, "abcdefghIJKLMNOP", &te);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  Cell c;
  // The average advance of the sixteen letters, cut to whole pixels: 115 / 16 = 7.19 gives 7.
  c.w = std::max(1, static_cast<int>(te.x_advance / 16));
  c.h = std::max(1, static_cast<int>(std::ceil(fe.height)));
  c.ascent = fe.ascent;
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return c;
}
const Cell& text_cell() {
  // Measured at the first call and kept, because painting and hit testing ask for it again and
  // again.
  static const Cell c = cell_of(true);
  return c;
}
// The fixed font's advance, which places the columns of the text.
double text_advance() {
  // Kept as a fraction so that the error does not grow along a line: at 7.2 pixels column 50 lies
  // at 360, where a whole 7 would put it at 350.
  static const double a = [] {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    cairo_t* cr = cairo_create(s);
    textpaint::select_font(cr, true);
    cairo_text_extents_t te;
    cairo_text_extents(cr, "MMMMMMMMMM", &te);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return std::max(1.0, te.x_advance / 10);
  }();
  return a;
}

// The starts of the lines of TEXT; as in an edit control, the empty line after the last line
// end is a line too.
std::vector<std::size_t> line_starts(std::string_view text) {
  // The list is not empty even for empty text, which gives {0}. "ab\ncd" gives {0, 3}, and so does
  // "ab\n", whose second line is empty.
  std::vector<std::size_t> starts{0};
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') starts.push_back(i + 1);
  return starts;
}
// Line K of TEXT without its line end.
std::string_view line_at(std::string_view text, const std::vector<std::size_t>& starts, std::size_t k) {
  const std::size_t b = starts[k];
  std::size_t e = k + 1 < starts.size() ? starts[k + 1] : text.size();
  while (e > b && (text[e - 1] == '\n' || text[e - 1] == '\r')) --e;
  return text.substr(b, e - b);
}

TextWinView view_of(int id) {
  return st().hooks.view != nullptr ? st().hooks.view(id) : TextWinView{};
}

int area_width(const TextWin& w) { return w.area_place.right - w.area_place.left; }
int area_height(const TextWin& w) { return w.area_place.bottom - w.area_place.top; }
// The text's part of the area: inside the border, left of and above the scroll bars.
int text_width(const TextWin& w) { return std::max(1, area_width(w) - kBar - 2); }
// An area 200 pixels high leaves 200 - 16 - 2 = 182: the bar's 16 and one pixel of border on each
// side. The floor of 1 keeps tracks positive before a layout and in tiny windows.
int text_height(const TextWin& w) { return std::max(1, area_height(w) - kBar - 2); }
// Whole lines only: 182 pixels with 13-pixel cells give 180 / 13 = 13. At least 1, so that a page
// step always moves by something.
int lines_shown(const TextWin& w) { return std::max(1, (text_height(w) - kPad) / text_cell().h); }
int columns_shown(const TextWin& w) {
  return std::max(1, static_cast<int>((text_width(w) - kPad) / text_advance()));
}

// Counted in bytes, which are columns because the text is Latin-1, one byte to a character.
int longest_line(std::string_view text, const std::vector<std::size_t>& starts) {
  std::size_t longest = 0;
  for (std::size_t k = 0; k < starts.size(); ++k) longest = std::max(longest, line_at(text, starts, k).size());
  return static_cast<int>(longest);
}

// A scroll bar's thumb on a track of TRACK pixels for COUNT items, SHOWN of them in view from
// FIRST: its START on the track and its LENGTH.
void thumb(int track, int count, int shown, int first, int& start, int& length) {
  // When everything fits the thumb fills the track. This also keeps zero out of the divisions
  // below, since SHOWN is at least 1 and COUNT is then larger.
  if (count <= shown) {
    start = 0;
    length = track;
    return;
  }
  // At least 8 pixels, so that the thumb of a long text can still be grabbed, but not longer than
  // the track.
  length = std::min(track, std::max(8, track * shown / count));
  // With a track of 180, 100 items, 20 shown and first 40, the length is 36 and the start 144 * 40
  // / 80 = 72. At the last position, 80, the start is 144 and the thumb touches the track's end.
  start = static_cast<int>(static_cast<long long>(track - length) * first / (count - shown));
}
// The first item in view when the thumb of LENGTH starts at START.
int first_at(int track, int count, int shown, int length, int start) {
  // The inverse of thumb(): start 72 gives 72 * 80 / 144 = 40. The floor of 1 covers a thumb that
  // fills the track. A start beyond the track gives an item out of range, which the scroll
  // functions bring back.
  const int room = std::max(1, track - length);
  return static_cast<int>(static_cast<long long>(start) * std::max(0, count - shown) / room);
}

void paint_area(int id) {
  TextWin* w = win(id);
  if (w == nullptr || w->area == 0) return;
  const TextWinView v = view_of(id);
  const Cell& c = text_cell();
  const double adv = text_advance();
  const int aw = std::max(1, area_width(*w)), ah = std::max(1, area_height(*w));
  const int tw = text_width(*w), th = text_height(*w);
  const auto starts = line_starts(v.text);
  // Empty text counts as no lines here, although line_starts reports one, so no row is drawn and
  // the vertical thumb fills its track.
  const int lines = v.text.empty() ? 0 : static_cast<int>(starts.size());
  const int longest = longest_line(v.text, starts);
  // The text may have become shorter or the window wider since the last scroll, so the column is
  // held here, at every painting: with a longest line of 100 and 80 columns in view, 40 becomes
  // 20.
  w->first_col = std::clamp(w->first_col, 0, std::max(0, longest - columns_shown(*w)));
  // Negative once scrolled: at 7.2 pixels and first column 5 it is 2 - 36 = -34. Lines are drawn
  // from their first character, and the clip cuts off what lies to the left.
  const double x_text = kPad - w->first_col * adv;
  textpaint::paint_background(w->area, aw, ah, [&](cairo_t* cr) {
    set_source(cr, kFace);
    cairo_paint(cr);
    set_source(cr, 0x808080);
    cairo_set_line_width(cr, 1);
    // A line one pixel wide centred on a half coordinate fills one row or column of pixels; on a
    // whole one it would blur over two.
    cairo_rectangle(cr, 0.5, 0.5, aw - 1, ah - 1);
    cairo_stroke(cr);
    cairo_save(cr);
    // Text and selection may run past the text's part, so they are clipped to it. The scroll bars
    // lie outside, which is why the state is restored before they are drawn.
    cairo_rectangle(cr, 1, 1, tw, th);
    cairo_clip(cr);
    textpaint::select_font(cr, true);
    const int shown = lines_shown(*w);
    // One row more than the whole lines shown, so that a line partly in view at the bottom is
    // drawn too and cut by the clip.
    for (int row = 0; row <= shown; ++row) {
      const int k = v.first_line + row;
      if (k < 0 || k >= lines) continue;
      const std::string_view line = line_at(v.text, starts, static_cast<std::size_t>(k));
      const double y = kPad + row * c.h;
      const std::size_t b = starts[static_cast<std::size_t>(k)], e = b + line.size();
      // The selection cut to this line. For a line from 10 to 15 and a selection from 12 to 30, SB
      // is 12 and SE 15, and the box grows by one cell because 30 lies past the line's end. A
      // selection elsewhere leaves SB equal to SE.
      const std::size_t sb = std::clamp(v.sel_begin, b, e), se = std::clamp(v.sel_end, b, e);
      set_source(cr, kText);
      cairo_move_to(cr, x_text, y + c.ascent);
      cairo_show_text(cr, utf8(line).c_str());
      // The selection: its line end shows as one cell when it is selected too.
      const bool end_selected = v.sel_begin <= e && v.sel_end > e;
      if (se > sb || end_selected) {
        const double x0 = x_text + static_cast<double>(sb - b) * adv;
        const double x1 = x_text + static_cast<double>(se - b) * adv + (end_selected ? adv : 0);
        set_source(cr, kSelection);
        cairo_rectangle(cr, x0, y, x1 - x0, c.h);
        cairo_fill(cr);
        set_source(cr, 0xFFFFFF);
        cairo_move_to(cr, x0, y + c.ascent);
        // The whole line was drawn in black before; the selected part is drawn again in white over
        // its box, at the same column.
        cairo_show_text(cr, utf8(line.substr(sb - b, se - sb)).c_str());
      }
    }
    cairo_restore(cr);
    // The scroll bars: vertical at the right, horizontal at the bottom.
    set_source(cr, kTrack);
    // The two tracks leave the square in the bottom right corner in the face colour; area_event
    // ignores presses there.
    cairo_rectangle(cr, 1 + tw, 1, kBar, th);
    cairo_rectangle(cr, 1, 1 + th, tw, kBar);
    cairo_fill(cr);
    int start = 0, length = 0;
    set_source(cr, kThumb);
    thumb(th, lines, shown, v.first_line, start, length);
    cairo_rectangle(cr, 2 + tw, 1 + start, kBar - 2, length);
    thumb(tw, longest, columns_shown(*w), w->first_col, start, length);
    cairo_rectangle(cr, 1 + start, 2 + th, length, kBar - 2);
    cairo_fill(cr);
  });
}

void paint_button(Button& b) {
  const int bw = b.place.right - b.place.left, bh = b.place.bottom - b.place.top;
  textpaint::paint_background(b.xw, bw, bh, [&](cairo_t* cr) {
    set_source(cr, kFace);
    cairo_paint(cr);
    cairo_set_line_width(cr, 1);
    // Light upper and left edges with dark lower and right ones look raised; swapping the two
    // colours while the button is down makes it look pressed in.
    set_source(cr, b.down ? 0x404040 : 0xFFFFFF);
    cairo_move_to(cr, 0.5, bh - 0.5);
    cairo_line_to(cr, 0.5, 0.5);
    cairo_line_to(cr, bw - 0.5, 0.5);
    cairo_stroke(cr);
    set_source(cr, b.down ? 0xFFFFFF : 0x404040);
    cairo_move_to(cr, bw - 0.5, 0.5);
    cairo_line_to(cr, bw - 0.5, bh - 0.5);
    cairo_line_to(cr, 0.5, bh - 0.5);
    cairo_stroke(cr);
    textpaint::select_font(cr, false);
    const std::string t = utf8(b.label);
    cairo_text_extents_t te;
    cairo_text_extents(cr, t.c_str(), &te);
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    set_source(cr, kText);
    // Centred by the font's height and not by the label's own ink, so labels with and without
    // descenders share a baseline on buttons of equal height.
    cairo_move_to(cr, (bw - te.x_advance) / 2, (bh - fe.height) / 2 + fe.ascent);
    cairo_show_text(cr, t.c_str());
  });
}

// Xlib buffers requests, so without a flush a change could stay unseen until something else sends
// the buffer.
void flush() {
  if (Display* d = x11::display()) XFlush(d);
}

// The character offset under (X, Y) of the text area.
std::size_t offset_at(int id, int x, int y) {
  TextWin* w = win(id);
  const TextWinView v = view_of(id);
  if (w == nullptr || v.text.empty()) return 0;
  const auto starts = line_starts(v.text);
  // A point above the text gives row -1, the line before the first in view. It needs its own case
  // because integer division rounds toward zero and would give row 0 just above the inset.
  const int row = y < kPad ? -1 : (y - kPad) / text_cell().h;
  const long long k = std::clamp<long long>(v.first_line + row, 0,
                                            static_cast<long long>(starts.size()) - 1);
  const std::string_view line = line_at(v.text, starts, static_cast<std::size_t>(k));
  // Rounded to the nearest gap between characters: at 7.2 pixels x = 12 gives 1.39, so column 1,
  // and x = 14 gives 1.67, so column 2.
  const double col = std::max(0.0, std::round((x - kPad) / text_advance()) + w->first_col);
  // A point right of the line's last character gives the offset just after it, before the line
  // end.
  return starts[static_cast<std::size_t>(k)] + std::min(line.size(), static_cast<std::size_t>(col));
}

void scroll_to(int id, int first) {
  TextWin* w = win(id);
  const TextWinView v = view_of(id);
  if (w == nullptr) return;
  const int lines = v.text.empty() ? 0 : static_cast<int>(line_starts(v.text).size());
  // The last page stays full: 100 lines with 13 shown stop at 87. Callers may therefore pass any
  // value, below zero or past the end.
  first = std::clamp(first, 0, std::max(0, lines - lines_shown(*w)));
  if (first != v.first_line && st().hooks.scroll != nullptr) st().hooks.scroll(id, first);
  // paint_area asks for the view again, so the picture follows the first line the view reports
  // after the hook.
  paint_area(id);
}

void scroll_columns_to(int id, int first) {
  if (TextWin* w = win(id)) {
    w->first_col = std::max(0, first);  // held to the longest line when painted
    paint_area(id);
  }
}

// One scroll bar of the area: its track in pixels, the items it scrolls, how many are in view
// from which first one, and how the area is scrolled along it.
struct Bar {
  int track, count, shown, first;
  // Either scroll_to or scroll_columns_to. Both take a first item out of range and limit it, so
  // the code for the bars does no clamping.
  void (*scroll)(int id, int first);
};

// A press of button 1 at P along bar B: beside the thumb the track pages; on the thumb a drag
// starts (answers true, with the press's DRAG_OFFSET into the thumb).
bool press_bar(int id, const Bar& b, int p, int& drag_offset) {
  int start = 0, length = 0;
  thumb(b.track, b.count, b.shown, b.first, start, length);
  // The track begins one pixel inside the area, after the border, hence P - 1.
  if (p - 1 < start) {
    b.scroll(id, b.first - b.shown);
  } else if (p - 1 >= start + length) {
    b.scroll(id, b.first + b.shown);
  } else {
    // Kept so that the thumb does not jump under the pointer: a press at 80 on a thumb that starts
    // at 72 gives 80 - 1 - 72 = 7.
    drag_offset = p - 1 - start;
    return true;
  }
  return false;
}

// The thumb of bar B dragged to P, DRAG_OFFSET into it.
void drag_bar(int id, const Bar& b, int p, int drag_offset) {
  int start = 0, length = 0;
  // The length is worked out anew at each step, so a text that grows during the drag is allowed
  // for. For a track of 180 with 20 of 100 items shown, P = 98 and offset 7 give start 90 and
  // first item 90 * 80 / 144 = 50.
  thumb(b.track, b.count, b.shown, b.first, start, length);
  b.scroll(id, first_at(b.track, b.count, b.shown, length, p - 1 - drag_offset));
}

void area_event(int id, TextWin& w, XEvent& e) {
  // Taken afresh for each event, since the text, the selection and the scroll position can change
  // between two events.
  const TextWinView v = view_of(id);
  const auto starts = line_starts(v.text);
  const int lines = v.text.empty() ? 0 : static_cast<int>(starts.size());
  const int longest = longest_line(v.text, starts);
  const int tw = text_width(w), th = text_height(w);
  const Bar line_bar{th, lines, lines_shown(w), v.first_line, scroll_to};
  const Bar column_bar{tw, longest, columns_shown(w), w.first_col, scroll_columns_to};
  switch (e.type) {
    case ButtonPress: {
      const int x = e.xbutton.x, y = e.xbutton.y;
      // X reports the wheel as presses of button 4 (up) and button 5 (down).
      if (e.xbutton.button == 4 || e.xbutton.button == 5) {
        scroll_to(id, v.first_line + (e.xbutton.button == 4 ? -kWheelLines : kWheelLines));
      } else if (e.xbutton.button != 1 || (x > tw && y > th)) {
        // other buttons, the corner
      } else if (x > tw) {
        if (press_bar(id, line_bar, y, w.drag_offset)) w.thumb_drag = true;
      } else if (y > th) {
        if (press_bar(id, column_bar, x, w.drag_offset)) w.column_drag = true;
      } else {
        w.selecting = true;
        w.anchor = offset_at(id, x, y);
        // An empty selection at the anchor, which replaces the earlier one until the pointer
        // moves.
        if (st().hooks.select != nullptr) st().hooks.select(id, w.anchor, w.anchor);
        paint_area(id);
      }
      break;
    }
    // A release is handled like a last motion, so the drag ends where the button was let go. While
    // the button is held X keeps sending these events even outside the area, so X and Y may be
    // negative or beyond its size.
    case MotionNotify:
    case ButtonRelease: {
      const int x = e.type == MotionNotify ? e.xmotion.x : e.xbutton.x;
      const int y = e.type == MotionNotify ? e.xmotion.y : e.xbutton.y;
      if (w.selecting) {
        const std::size_t at = offset_at(id, x, y);
        if (st().hooks.select != nullptr)
          st().hooks.select(id, std::min(at, w.anchor), std::max(at, w.anchor));
        paint_area(id);
      } else if (w.thumb_drag) {
        drag_bar(id, line_bar, y, w.drag_offset);
      } else if (w.column_drag) {
        drag_bar(id, column_bar, x, w.drag_offset);
      }
      // Only button 1 ends a drag: turning the wheel meanwhile sends releases of buttons 4 and 5.
      if (e.type == ButtonRelease && e.xbutton.button == 1) w.selecting = w.thumb_drag = w.column_drag = false;
      break;
    }
    default: break;
  }
}

// The text area's key filter: Enter (Return or the keypad's Enter), pressed or released, is
// swallowed; every other event goes on to the area's own handling.
void TextEditProc(int id, TextWin& w, XEvent& e) {
  if (e.type == KeyPress || e.type == KeyRelease) {
    // Index 0 is the key's symbol without modifiers, so Enter is recognised with Shift held as
    // well.
    const KeySym k = XLookupKeysym(&e.xkey, 0);
    if (k == XK_Return || k == XK_KP_Enter) return;
  }
  area_event(id, w, e);
}

void button_event(int id, Button& b, int slot, XEvent& e) {
  if (e.type == EnterNotify) {
    // The pointer crossing in as a grab ends (after a press) does not start a tip again.
    if (e.xcrossing.mode == NotifyNormal) texttip::entered(id, slot, b.tip);
    return;
  }
  if (e.type == LeaveNotify) {
    texttip::left(id, slot);
    return;
  }
  // Any button hides the tip, the wheel's included, while only button 1 presses the button down.
  if (e.type == ButtonPress) texttip::pressed();
  if (e.type == ButtonPress && e.xbutton.button == 1) {
    b.down = true;
    paint_button(b);
  } else if (e.type == ButtonRelease && e.xbutton.button == 1 && b.down) {
    b.down = false;
    paint_button(b);
    const int bw = b.place.right - b.place.left, bh = b.place.bottom - b.place.top;
    // X delivers the release to the button that got the press, wherever the pointer is by then.
    // Letting go outside therefore raises the button again without triggering it.
    const bool inside = e.xbutton.x >= 0 && e.xbutton.y >= 0 && e.xbutton.x < bw && e.xbutton.y < bh;
    // The hook comes last: it could call textwin_destroy, after which B no longer exists, so
    // nothing below it may touch B.
    if (inside && st().hooks.button != nullptr) st().hooks.button(id, slot);
  }
}

// Finds the owner of the event's window and handles the event. True means that the window is one
// of ours, even when the event was ignored; false means that it is not.
bool take_event(XEvent& e) {
  TextWinState& s = st();
  const ::Window xw = e.xany.window;
  for (::Window m : s.main_windows)
    if (m == xw) return true;
  for (std::size_t i = 0; i < s.wins.size(); ++i) {
    TextWin* w = s.wins[i].get();
    if (w == nullptr) continue;
    const int id = static_cast<int>(i) + 1;
    if (xw == w->top) {
      switch (e.type) {
        case ConfigureNotify:
          // A mere move is not reported, nor is a size that textwin_place has already stored.
          if (e.xconfigure.width != w->width || e.xconfigure.height != w->height) {
            w->width = std::max(1, e.xconfigure.width);
            w->height = std::max(1, e.xconfigure.height);
            if (s.hooks.resized != nullptr) s.hooks.resized(id, w->width, w->height);
          }
          break;
        case UnmapNotify:
          texttip::window_gone(id);
          // An unmapping counts as minimising only after textwin_show has mapped the window, and
          // is reported once.
          if (w->shown && !w->minimised) {
            w->minimised = true;
            if (s.hooks.minimised != nullptr) s.hooks.minimised(id, true);
          }
          break;
        case MapNotify:
          // The first mapping finds MINIMISED false and calls no hook; only a return from the
          // minimised state does.
          if (w->minimised) {
            w->minimised = false;
            if (s.hooks.minimised != nullptr) s.hooks.minimised(id, false);
          }
          break;
        case ClientMessage:
          // Only the window manager's close request closes; any other message is let be.
          if (e.xclient.message_type == x11::wm_protocols() &&
              static_cast<Atom>(e.xclient.data.l[0]) == x11::wm_delete_window()) {
            // The place must be read before the window goes, since textwin_outer gives an empty
            // result afterwards. W dangles after the destruction, so the hook gets just the number
            // and the saved place.
            const TextWinRect outer = textwin_outer(id);
            textwin_destroy(id);
            if (s.hooks.closed != nullptr) s.hooks.closed(id, outer);
          }
          break;
        default: break;
      }
      return true;
    }
    if (xw == w->area) {
      w->area_proc(id, *w, e);
      return true;
    }
    for (std::size_t b = 0; b < w->buttons.size(); ++b) {
      if (xw != w->buttons[b].xw) continue;
      button_event(id, w->buttons[b], static_cast<int>(b), e);
      return true;
    }
  }
  return false;
}

void ensure_handler() {
  x11::set_foreign_handler(take_event);
  x11::set_foreign_timer(texttip::run_timer);
}

}  // namespace

void textwin_set_hooks(const TextWinHooks& hooks) { st().hooks = hooks; }

void textwin_cell(bool fixed, int& width, int& height) {
  // The fixed font's cell is the kept one; the proportional font's is measured at each call.
  const Cell c = fixed ? text_cell() : cell_of(false);
  width = c.w;
  height = c.h;
}

TextWinRect textwin_desktop() {
  Display* d = x11::display();
  if (d == nullptr) return {0, 0, 1024, 768};
  return {0, 0, DisplayWidth(d, x11::screen_number()), DisplayHeight(d, x11::screen_number())};
}

// Answers the new window's number, from 1 up, or 0 without a connection. The window stays unmapped
// until textwin_show, and its area is one pixel until textwin_layout places it.
int textwin_create(std::string_view title, const TextWinRect& outer) {
  Display* d = x11::display();
  if (d == nullptr) return 0;
  ensure_handler();
  const int scr = x11::screen_number();
  auto w = std::make_unique<TextWin>();
  w->width = std::max(1, outer.right - outer.left);
  w->height = std::max(1, outer.bottom - outer.top);
  w->top = XCreateSimpleWindow(d, RootWindow(d, scr), outer.left, outer.top,
                               static_cast<unsigned>(w->width), static_cast<unsigned>(w->height), 0,
                               BlackPixel(d, scr), kFace);
  XSizeHints hints{};
  // Marks place and size as the user's choice, which window managers generally honour instead of
  // placing the window themselves.
  hints.flags = USPosition | USSize;
  hints.x = outer.left;
  hints.y = outer.top;
  hints.width = w->width;
  hints.height = w->height;
  XSetWMNormalHints(d, w->top, &hints);
  Atom del = x11::wm_delete_window();
  // Without this protocol a close request makes the window manager cut the client's connection
  // instead of sending the message that take_event waits for.
  XSetWMProtocols(d, w->top, &del, 1);
  // This mask brings the configure, map and unmap events; client messages arrive without one.
  XSelectInput(d, w->top, StructureNotifyMask);
  w->area = XCreateSimpleWindow(d, w->top, 0, 0, 1, 1, 0, BlackPixel(d, scr), kFace);
  XSelectInput(d, w->area, ButtonPressMask | ButtonReleaseMask | Button1MotionMask);
  XMapWindow(d, w->area);
  st().wins.push_back(std::move(w));
  const int id = static_cast<int>(st().wins.size());
  // Comes after the push_back because textwin_title looks the window up by its number.
  textwin_title(id, title);
  return id;
}

void textwin_destroy(int id) {
  TextWin* w = win(id);
  if (w == nullptr) return;
  texttip::window_gone(id);
  if (Display* d = x11::display()) {
    // The server destroys the area and the buttons along with their parent.
    XDestroyWindow(d, w->top);
    XFlush(d);
  }
  st().wins[static_cast<std::size_t>(id - 1)].reset();
}

bool textwin_exists(int id) { return win(id) != nullptr; }

void textwin_filter_enter(int id) {
  TextWin* w = win(id);
  Display* d = x11::display();
  if (w == nullptr || d == nullptr || w->area_proc == TextEditProc) return;
  w->area_proc = TextEditProc;
  // XSelectInput replaces the whole mask, so the mouse events chosen at creation must be named
  // again beside the keys.
  XSelectInput(d, w->area, ButtonPressMask | ButtonReleaseMask | Button1MotionMask | KeyPressMask | KeyReleaseMask);
  XFlush(d);
}

void textwin_title(int id, std::string_view title) {
  TextWin* w = win(id);
  Display* d = x11::display();
  if (w == nullptr || d == nullptr) return;
  const std::string t(title);
  // WM_NAME gets the Latin-1 bytes as they are and _NET_WM_NAME the same title in UTF-8: an e
  // acute is the byte E9 in the first and C3 A9 in the second.
  XStoreName(d, w->top, t.c_str());
  const std::string u = utf8(title);
  XChangeProperty(d, w->top, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False),
                  8, PropModeReplace, reinterpret_cast<const unsigned char*>(u.data()),
                  static_cast<int>(u.size()));
  flush();
}

void textwin_show(int id) {
  TextWin* w = win(id);
  Display* d = x11::display();
  if (w == nullptr || d == nullptr) return;
  // Mapped where it stands in the stacking order: it does not cover windows made after it.
  XMapWindow(d, w->top);
  w->shown = true;
  // Cleared before the MapNotify arrives, so showing a minimised window from here does not call
  // the minimised hook.
  w->minimised = false;
  flush();
}

void textwin_place(int id, const TextWinRect& outer) {
  TextWin* w = win(id);
  Display* d = x11::display();
  if (w == nullptr || d == nullptr) return;
  // Stored at once, so the ConfigureNotify that confirms this size calls no resized hook. A
  // different size granted by the window manager is still reported.
  w->width = std::max(1, outer.right - outer.left);
  w->height = std::max(1, outer.bottom - outer.top);
  XMoveResizeWindow(d, w->top, outer.left, outer.top, static_cast<unsigned>(w->width),
                    static_cast<unsigned>(w->height));
  flush();
}

TextWinRect textwin_outer(int id) {
  TextWin* w = win(id);
  Display* d = x11::display();
  if (w == nullptr || d == nullptr) return {};
  XWindowAttributes a{};
  XGetWindowAttributes(d, w->top, &a);
  int x = 0, y = 0;
  ::Window child = 0;
  // A window manager may put the window inside a frame, and the attributes' x and y are then
  // relative to that frame; translating the origin gives its place on the screen. The size is
  // without the frame.
  XTranslateCoordinates(d, w->top, RootWindow(d, x11::screen_number()), 0, 0, &x, &y, &child);
  return {x, y, x + a.width, y + a.height};
}

TextWinRect textwin_client(int id) {
  TextWin* w = win(id);
  if (w == nullptr) return {};
  return {0, 0, w->width, w->height};
}

void textwin_layout(int id, const TextWinRect& text, std::span<const std::string> labels,
                    std::span<const std::string> tips, std::span<const TextWinRect> buttons) {
  TextWin* w = win(id);
  Display* d = x11::display();
  if (w == nullptr || d == nullptr) return;
  const int scr = x11::screen_number();
  w->area_place = text;
  XMoveResizeWindow(d, w->area, text.left, text.top,
                    static_cast<unsigned>(std::max(1, text.right - text.left)),
                    static_cast<unsigned>(std::max(1, text.bottom - text.top)));
  for (std::size_t i = 0; i < labels.size(); ++i) {
    // A button is made when its slot first gets a label and is reused by later layouts.
    if (i >= w->buttons.size()) {
      Button b;
      b.xw = XCreateSimpleWindow(d, w->top, 0, 0, 1, 1, 0, BlackPixel(d, scr), kFace);
      XSelectInput(d, b.xw, ButtonPressMask | ButtonReleaseMask | EnterWindowMask | LeaveWindowMask);
      w->buttons.push_back(b);
    }
    Button& b = w->buttons[i];
    b.tip = i < tips.size() ? tips[i] : std::string();
    if (b.label != labels[i]) {
      b.label = labels[i];
      XStoreName(d, b.xw, b.label.c_str());
    }
    if (i >= buttons.size()) continue;  // not moved
    const TextWinRect& r = buttons[i];
    // X refuses an empty size, so such a button keeps its former place, or stays unmapped if it
    // had none.
    if (r.right <= r.left || r.bottom <= r.top) continue;
    b.place = r;
    XMoveResizeWindow(d, b.xw, r.left, r.top, static_cast<unsigned>(r.right - r.left),
                      static_cast<unsigned>(r.bottom - r.top));
    XMapWindow(d, b.xw);
    // The background pixmap has the button's old size and would repeat or be cut off at a new one,
    // so it is painted again.
    paint_button(b);
  }
  paint_area(id);
  flush();
}

int textwin_visible_lines(int id) {
  TextWin* w = win(id);
  // An unknown window answers 1, as lines_shown gives at least 1, so callers can page or divide by
  // the result.
  return w == nullptr ? 1 : lines_shown(*w);
}

void textwin_redraw(int id) {
  paint_area(id);
  flush();
}

bool textwin_peek_press(int id, int slot) {
  TextWin* w = win(id);
  Display* d = x11::display();
  if (w == nullptr || d == nullptr || slot < 0 || slot >= static_cast<int>(w->buttons.size()))
    return false;
  const Button& b = w->buttons[static_cast<std::size_t>(slot)];
  // The press has been handled already and its release has not, so the queue need not be searched.
  if (b.down) return true;
  (void)XEventsQueued(d, QueuedAfterReading);  // into the queue, nothing handled
  // Xlib takes a plain function as the predicate, so the lambda can capture nothing and gets the
  // window sought and the answer through its argument.
  struct Look {
    ::Window target;
    bool found;
  } look{b.xw, false};
  // Filled only when the predicate accepts an event, which this one does not, so it is not read.
  XEvent e;
  (void)XCheckIfEvent(
      d, &e,
      [](Display*, XEvent* ev, XPointer arg) -> Bool {
        auto* l = reinterpret_cast<Look*>(arg);
        if (ev->type == ButtonPress && ev->xbutton.window == l->target && ev->xbutton.button == 1)
          l->found = true;
        return False;  // nothing is taken from the queue
      },
      reinterpret_cast<XPointer>(&look));
  return look.found;
}

std::int64_t main_window_create(std::string_view title, int x, int y, int width, int height) {
  Display* d = x11::display();
  if (d == nullptr) return 0;
  ensure_handler();
  const int scr = x11::screen_number();
  const ::Window w = XCreateSimpleWindow(d, RootWindow(d, scr), x, y, static_cast<unsigned>(width),
                                         static_cast<unsigned>(height), 0, BlackPixel(d, scr),
                                         WhitePixel(d, scr));
  const std::string t(title);
  XStoreName(d, w, t.c_str());
  XFlush(d);
  // Remembered so that take_event claims the window's events, which it then drops.
  st().main_windows.push_back(w);
  return static_cast<std::int64_t>(w);
}

void textwin_read_events() { x11::read_events(); }

void textwin_wait_readable(int fd) {
  for (;;) {
    Display* d = x11::display();
    if (d == nullptr) return;
    // Read before polling: events that Xlib has already moved into its own queue no longer make
    // the connection readable, and poll would sleep on them.
    x11::read_events();
    pollfd p[2] = {{fd, POLLIN, 0}, {ConnectionNumber(d), POLLIN, 0}};
    // The timeout is the time until a waiting tip is due, or -1 to wait without limit. After a
    // timeout the next round's run_timer shows the tip. A failed poll, one broken by a signal
    // included, ends the wait.
    if (poll(p, 2, texttip::run_timer()) < 0) return;
    // A hangup or an error on FD counts as readable too, since waiting on would not bring data.
    // Events on the X connection alone start another round.
    if ((p[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0) return;
  }
}

void textwin_reset_for_tests() {
  // textwin_destroy empties entries without removing them, so the indices hold during the loop,
  // and windows already gone are passed over.
  for (std::size_t i = 0; i < st().wins.size(); ++i) textwin_destroy(static_cast<int>(i) + 1);
  texttip::reset_for_tests();
  st() = TextWinState{};
}

}  // namespace plat
