// The window interface: the text-window unit's records shown through platform/textwin.h.
#include "devices/frontend/winframe.h"

#include <array>
#include <string>
#include <vector>

#include "devices/frontend/witextw.h"
#include "platform/pdfdoc.h"
#include "platform/printqueue.h"
#include "platform/process.h"
#include "platform/recio.h"
#include "platform/screen.h"
#include "platform/textwin.h"
#include "services/frontend_hooks.h"
#include "services/teluma.h"
#include "services/switches.h"

namespace fe {
namespace {

// Joins the text-window records to the display in both directions. The model calls down through
// the open, show, retitle, changed and peek_press routines; the display calls back with a window
// number, which record_of turns into the record whose text, selection or state is then read or
// changed. ConnectTextWindows must run before the records are made, because a record opened
// without it has handle 0 and no display window. Hardcopies leave the model through a sink, become
// a PDF and then go to the print queue.
constexpr int kScrollBar = 17;     // the vertical scroll bar's width
constexpr int kScrollArrow = 21;   // the horizontal scroll arrow's width
constexpr int kHardcopyLine = 100; // the line height of a hardcopy, page pixels (12 points)

// Finds the record by its display window number. A record without a display window has handle 0,
// so zero is refused first; otherwise it would match such a record.
TextWindow* record_of(int id) {
  if (id <= 0) return nullptr;
  for (TextWindow* r : {message_window(), print_window()})
    if (r != nullptr && r->window.handle == id) return r;
  return nullptr;
}

Rect rect_of(const plat::TextWinRect& r) { return {r.left, r.top, r.right, r.bottom}; }
plat::TextWinRect textwin_rect(const Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

// Divides the client area between the edit control and the buttons. It must run after a change of
// size, because it also refreshes visible_lines, from which EditAppendText works out how far to
// scroll.
void lay_out_children(TextWindow& r) {
  const int id = r.window.handle;
  int w = 0, h = 0;
  plat::textwin_cell(false, w, h);
  const ChildLayout c = TextWLayoutChildren(r, rect_of(plat::textwin_client(id)), w, h);
  std::vector<std::string> labels(r.labels.begin(), r.labels.begin() + c.button_count);
  std::vector<std::string> tips(r.tooltips.begin(), r.tooltips.begin() + c.button_count);
  std::vector<plat::TextWinRect> places;
  // PLACES stays empty when the buttons do not fit, which leaves them where they were.
  if (c.buttons_moved)
    for (int i = 0; i < c.button_count; ++i) places.push_back(textwin_rect(c.buttons[static_cast<std::size_t>(i)]));
  plat::textwin_layout(id, textwin_rect(c.edit), labels, tips, places);
  r.edit.visible_lines = plat::textwin_visible_lines(id);
}

// ---- the text-window unit's display side ----

void open_window(TextWindow& r) {
  // The default saved rectangle has no width or height, so a new record fails the 20 pixel test
  // and starts 500 x 300.
  Rect at = r.saved;
  // A window never placed yet gets its size from the layout.
  if (at.right - at.left < 20 || at.bottom - at.top < 20) at = {10, 10, 510, 310};
  const int id = plat::textwin_create(r.title, textwin_rect(at));
  r.window.handle = id;
  if (id != 0) lay_out_children(r);
}

void show_window(TextWindow& r) {
  plat::textwin_show(r.window.handle);
  r.window.minimised = false;
}

void retitle_window(TextWindow& r) { plat::textwin_title(r.window.handle, r.title); }

void window_changed(TextWindow& r) { plat::textwin_redraw(r.window.handle); }

bool peek_press(TextWindow& r, int slot) { return plat::textwin_peek_press(r.window.handle, slot); }

// ---- what the windows report ----

plat::TextWinView view(int id) {
  const TextWindow* r = record_of(id);
  if (r == nullptr) return {};
  return {r->edit.text, r->edit.sel_begin, r->edit.sel_end, r->edit.first_visible_line};
}

void button(int id, int slot) {
  TextWindow* r = record_of(id);
  // Slots follow the order of the labels passed to textwin_layout, so the slot indexes button_ids
  // directly.
  if (r != nullptr && slot >= 0 && slot < kTextWMaxButtons)
    (void)TextWCommand(*r, r->button_ids[static_cast<std::size_t>(slot)]);
}

void select(int id, std::size_t begin, std::size_t end) {
  if (TextWindow* r = record_of(id)) {
    // Both ends are cut to the text's length, because the substr in print_selected_action throws
    // when the start lies past the end.
    r->edit.sel_begin = std::min(begin, r->edit.text.size());
    r->edit.sel_end = std::min(end, r->edit.text.size());
  }
}

void scroll(int id, int first_line) {
  if (TextWindow* r = record_of(id)) r->edit.first_visible_line = first_line;
}

void resized(int id, int, int) {
  if (TextWindow* r = record_of(id)) lay_out_children(*r);
}

void closed(int id, const plat::TextWinRect& outer) {
  // TextWDestroyed clears the handle, so later reports with this number find no record; the kept
  // rectangle is what open_window starts from next time.
  if (TextWindow* r = record_of(id)) TextWDestroyed(*r, rect_of(outer));
}

void minimised(int id, bool on) {
  if (TextWindow* r = record_of(id)) r->window.minimised = on;
}

void hardcopy_sink(TextWindow& record, std::string_view text) { TextWHardcopy(record.name, text); }

}  // namespace

std::int64_t CirCreateMain(std::int64_t /*instance*/, std::string_view program, int line_flag) {
  const std::string title = std::string(program) + ": System window";
  if (line_flag != 0) return plat::main_window_create(title, 0, 0, 500, 100);
  return plat::main_window_create(title, 0, plat::textwin_desktop().bottom, 100, 500);
}

// The first table carries calls from the model to the display, the second carries reports from the
// display to the model.
void ConnectTextWindows() {
  set_textw_side({.open = open_window,
                  .show = show_window,
                  .retitle = retitle_window,
                  .changed = window_changed,
                  .peek_press = peek_press});
  plat::textwin_set_hooks({.view = view,
                           .button = button,
                           .select = select,
                           .scroll = scroll,
                           .resized = resized,
                           .closed = closed,
                           .minimised = minimised});
  set_hardcopy_sink(hardcopy_sink);
}

void TextWLayout() {
  const Rect desktop = rect_of(plat::textwin_desktop());
  const std::vector<TextWindow*> records = TextWLaidOut();
  for (std::size_t i = 0; i < records.size(); ++i) {
    TextWindow& r = *records[i];
    int w = 0, h = 0;
    plat::textwin_cell(true, w, h);
    const Rect at = TextWPlace(r, static_cast<int>(i), desktop, w, h, kScrollBar, kScrollArrow, 0, 0);
    plat::textwin_place(r.window.handle, textwin_rect(at));
    r.saved = at;
    // Comes after the move, since the children are laid out in the client area that the new size
    // gives.
    lay_out_children(r);
  }
}

void WindowMessageBox(int code, std::string_view text, int length) {
  std::string_view t = text.substr(0, static_cast<std::size_t>(std::max(length, 0)));
  // The explicit length 5 keeps the NUL in the set; without it the set would end before that
  // character.
  const std::size_t n = t.find_last_not_of(std::string_view(" \t\r\n\0", 5));
  t = n == std::string_view::npos ? std::string_view() : t.substr(0, n + 1);
  std::string caption;
  switch (code) {
    case svc::kBoxInformation: caption = "Information"; break;
    case svc::kBoxWarning: caption = "Warning"; break;
    case svc::kBoxError: caption = "Error"; plat::screen_beep(); break;
    case svc::kBoxHelp: caption = "Help"; break;
    default: break;
  }
  (void)plat::screen_box(caption, t, false);
}

void TextWHardcopy(std::string_view name, std::string_view text) {
  (void)name;  // the document's name: a PDF file is named by the run instead
  if (text.empty()) return;
  int status = 0;
  const std::string stem = svc::ArgText("NAME", status).value_or("MARLINEX") + "-HARDCOPY";
  int err = 0;
  plat::PdfDocument doc = plat::PdfDocument::create(stem, err);
  if (err == 0) {
    // Lines from the top-left corner, one line height apart, pages as full as they hold.
    const plat::ScreenFont font{"Courier New", false, false, kHardcopyLine};
    const double ascent = plat::PdfDocument::font_ascent(font);
    const int per_page = plat::kPageHeightPx / kHardcopyLine;
    int on_page = 0;
    for (std::size_t at = 0; at < text.size();) {
      // Without a further CR the line runs to the end of the text, and the step past it then ends
      // the loop.
      const std::size_t cr = std::min(text.find('\r', at), text.size());
      if (cr > at)
        (void)doc.text(font, text.substr(at, cr - at), 0, on_page * kHardcopyLine + ascent, 0, 0, true);
      at = cr + 2;  // past the CR LF
      // A page is ended here only when more text follows, so text that exactly fills a page leaves
      // no blank page after it.
      if (++on_page == per_page && at < text.size()) {
        doc.end_page();
        on_page = 0;
      }
    }
    err = doc.finish();
  }
  if (err != 0) {
    // When creation failed before a path was set, the message falls back to the next document name
    // for the stem.
    const std::string file = doc.path().empty() ? plat::next_document_name(stem) : doc.path();
    svc::MSGPUT("NO HARDCOPY MADE: " + file + ": " + plat::error_text(err));
    svc::MSGUSE(1);
    return;
  }
  // Printed as the printer driver prints: on the configured queue, the file kept either way.
  const std::string file = doc.path();
  const auto lines = plat::queue_lines(plat::send_to_print_queue(file), file);
  if (lines.empty()) return;
  for (const auto& line : lines) svc::MSGPUT(line);
  svc::MSGUSE(2);
}

// Takes down the display side only; the records and the hardcopy sink belong to the model and are
// cleared by textw_reset_for_tests.
void winframe_reset_for_tests() {
  set_textw_side({});
  plat::ru_set_read_wait(nullptr);
  plat::textwin_reset_for_tests();
}

}  // namespace fe
