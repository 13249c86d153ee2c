// The text-window unit's model: records, appending and trimming, buttons, Stop and the layout.
//
// Rules:
//  1. Records live until the end of the run; the table lists the first ten made.
//  2. The edit text uses CR LF line ends only; a bare LF never enters it.
//  3. Once set, the Stop flag stays set until CirPrintResume: every print line between is dropped.
//  4. The restore-on-next-line flag is cleared by the first print line shown, restored or not,
//     and set again only by CirPrintResume.
#include "devices/frontend/witextw.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace fe {
namespace {

// Holds the message and print windows as text records that work with or without a display. A line
// enters through CirWriteMsg or CirWritePrint, gets its line end, and passes through TextWAppend,
// which opens and shows the window when needed, to EditAppendText, which trims, inserts and
// scrolls. The single state() object keeps the records, the queued buttons, the Stop flag and the
// display hooks. Buttons must be queued before TextWCreate, which takes them over.
struct PendingButton {
  std::string label, tooltip;
  TextWAction action = nullptr;
};

// Records are held by pointer so that their addresses stay valid while the vector grows; table,
// message and print point at the same objects and own nothing.
struct TextWState {
  std::vector<std::unique_ptr<TextWindow>> records;  // every record made (rule 1)
  std::array<TextWindow*, kTextWMaxWindows> table{};
  int table_count = 0;
  std::vector<PendingButton> pending;
  TextWindow* message = nullptr;
  TextWindow* print = nullptr;
  bool stop = false;
  bool restore_on_next_line = true;
  TextWHardcopySink hardcopy = nullptr;
  TextWSide side;
};

TextWState& state() {
  static TextWState s;
  return s;
}

// Puts a CR before an LF that has none and leaves CR LF pairs alone. Only this piece is looked at,
// so an LF at its start gets a CR.
std::string to_crlf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16 + 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

int line_count(const std::string& text) {
  return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Replaces the selection by TEXT, cut to what the character limit leaves room for.
void replace_selection(EditText& edit, std::string_view text) {
  // KEPT is the length without the selection. With a limit of 30000 and 29990 characters kept, a
  // text of 25 loses its last 15; a limit of 0 or less cuts nothing.
  std::size_t kept = edit.text.size() - (edit.sel_end - edit.sel_begin);
  std::size_t room = edit.limit > 0 && kept < static_cast<std::size_t>(edit.limit)
                         ? static_cast<std::size_t>(edit.limit) - kept
                         : 0;
  if (edit.limit <= 0) room = text.size();
  std::string_view put = text.substr(0, std::min(room, text.size()));
  edit.text.replace(edit.sel_begin, edit.sel_end - edit.sel_begin, put);
  edit.sel_begin = edit.sel_end = edit.sel_begin + put.size();
}

bool same_label(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    return up(x) == up(y);
  });
}

// An empty text becomes a blank line. The LF added here turns into CR LF in EditAppendText.
std::string with_line_end(const char* text) {
  std::string line(text);
  if (line.empty() || line.back() != '\n') line += '\n';
  return line;
}

void clear_action(TextWindow& record) { TextWEmpty(record); }

void stop_action(TextWindow& record) {
  if (&record == state().print) state().stop = true;
}

void hardcopy(TextWindow& record, std::string_view text) {
  if (text.empty() || state().hardcopy == nullptr) return;
  state().hardcopy(record, text);
}

void print_all_action(TextWindow& record) { hardcopy(record, record.edit.text); }

void print_selected_action(TextWindow& record) {
  const EditText& e = record.edit;
  hardcopy(record, std::string_view(e.text).substr(e.sel_begin, e.sel_end - e.sel_begin));
}

void set_title(TextWindow& record, std::string_view prefix, std::string_view suffix) {
  record.title = std::string(prefix) + std::string(suffix);
  if (state().side.retitle != nullptr) state().side.retitle(record);
}

void changed(TextWindow& record) {
  if (state().side.changed != nullptr && record.window.exists) state().side.changed(record);
}

}  // namespace

Rect CirRectOnDesktop(const Rect& r, const Rect& desktop) {
  const int width = r.right - r.left, height = r.bottom - r.top;
  // The near edge is applied last, so it wins for a rectangle larger than the desktop. A width of
  // 100 at left 950 on a desktop from 0 to 1000 moves to 900.
  const int left = std::max(desktop.left, std::min(r.left, desktop.right - width));
  const int top = std::max(desktop.top, std::min(r.top, desktop.bottom - height));
  return {left, top, left + width, top + height};
}

Rect CirCentreRect(const Rect& inner, const Rect& outer) {
  const int width = inner.right - inner.left, height = inner.bottom - inner.top;
  const int left = outer.left + (outer.right - outer.left - width) / 2;
  const int top = outer.top + (outer.bottom - outer.top - height) / 2;
  return {left, top, left + width, top + height};
}

void EditAppendText(EditText& edit, std::string_view text, int limit) {
  std::string converted = to_crlf(text);
  const std::size_t n = converted.size();
  const std::size_t c = edit.text.size();
  // With a positive limit, EFFECTIVE equals N when the new text alone fills or exceeds the limit,
  // and the old text is then replaced entirely.
  const std::size_t effective = limit <= 0 ? 0 : std::max(static_cast<std::size_t>(limit), n);
  if (c == 0 || effective == n) {
    edit.text = std::move(converted);  // a whole replacement is not cut by the limit
    edit.sel_begin = edit.sel_end = 0;
  } else {
    if (effective > 0 && c + n > effective) {
      // With a limit of 30000, 29950 old and 82 new characters make 30032, so the search starts at
      // 14975. An LF at 15010 removes 15011 characters and keeps 14939, starting on a whole line.
      // With no LF from the middle on, the old text goes completely.
      std::size_t lf = edit.text.find('\n', c / 2);
      edit.text.erase(0, lf == std::string::npos ? std::string::npos : lf + 1);
    }
    edit.sel_begin = edit.sel_end = edit.text.size();
    replace_selection(edit, converted);
  }
  int lines = line_count(edit.text);
  // Scrolls the last lines into view: 30 lines with 8 visible give 22, counted from 0. The empty
  // line after a final line end counts as a line.
  if (lines > edit.visible_lines) edit.first_visible_line = lines - edit.visible_lines;
}

void TextWAddButton(std::string_view label, std::string_view tooltip, TextWAction action) {
  TextWState& s = state();
  // An empty label would end the button list early for the loops that walk it, so it is refused;
  // an eleventh button is dropped without notice.
  if (label.empty() || action == nullptr || s.pending.size() >= kTextWMaxButtons) return;
  s.pending.push_back({std::string(label), std::string(tooltip), action});
}

TextWindow* TextWCreate(std::int64_t parent, std::string_view name, std::string_view title,
                        std::string_view icon_name, int columns, int rows, int text_limit) {
  TextWState& s = state();
  auto owned = std::make_unique<TextWindow>();
  TextWindow* r = owned.get();
  s.records.push_back(std::move(owned));
  if (s.table_count < kTextWMaxWindows) s.table[static_cast<std::size_t>(s.table_count++)] = r;
  r->parent = parent;
  r->name = std::string(name);
  r->title = std::string(title);
  r->icon_name = std::string(icon_name);
  r->columns = static_cast<std::int16_t>(columns);
  r->rows = static_cast<std::int16_t>(rows);
  r->text_limit = text_limit;
  r->edit.visible_lines = rows;
  // Ids follow the slot, so the third button gets 1002. The labels array has one entry more than
  // the button limit, which leaves an empty label at the end even after ten buttons.
  for (std::size_t i = 0; i < s.pending.size(); ++i) {
    r->labels[i] = s.pending[i].label;
    r->tooltips[i] = s.pending[i].tooltip;
    r->actions[i] = s.pending[i].action;
    r->button_ids[i] = kTextWFirstButtonId + static_cast<int>(i);
  }
  s.pending.clear();
  // Opening comes last because the open hook already reads the title and the labels.
  TextWOpen(*r);
  return r;
}

void TextWOpen(TextWindow& record) {
  if (record.window.exists) return;
  record.window = WindowState{};
  record.window.exists = true;
  record.edit = EditText{};
  record.edit.limit = record.text_limit;
  record.edit.visible_lines = record.rows;
  // Called after the reset, because the hook fills in the handle and visible_lines, which the
  // lines above would overwrite.
  if (state().side.open != nullptr) state().side.open(record);
}

void TextWAppend(TextWindow& record, std::string_view text) {
  // Old text is removed only when trim is set and keep_all is not. Otherwise LIMIT is 0, the old
  // text stays, and replace_selection cuts the new text at edit.limit.
  int limit = record.trim != 0 && record.keep_all == 0 ? record.text_limit : 0;
  if (!record.window.exists) TextWOpen(record);
  if (record.shown == 0) TextWShow(record);
  EditAppendText(record.edit, text, limit);
  if (!record.window.visible) TextWShow(record);
  changed(record);
}

void TextWEmpty(TextWindow& record) {
  record.edit.text.clear();
  record.edit.sel_begin = record.edit.sel_end = 0;
  record.edit.first_visible_line = 0;
  changed(record);
}

void TextWRestore(TextWindow& record) {
  record.window.minimised = false;
  record.window.visible = true;
  if (state().side.show != nullptr) state().side.show(record);
}

void TextWShow(TextWindow& record) {
  record.window.visible = true;
  record.shown = 1;
  if (state().side.show != nullptr) state().side.show(record);
}

void TextWSetKeepAll(TextWindow& record, int keep_all) { record.keep_all = keep_all; }

void TextWSetTrim(TextWindow& record, int trim) {
  // Ignored while the window is closed, so a new record must be opened before its trim is set.
  if (record.window.exists) record.trim = trim;
}

void TextWDestroyed(TextWindow& record, const Rect& window_rect) {
  record.saved = window_rect;
  // Clearing exists makes the next TextWAppend open the window again, and clearing shown makes it
  // show the window.
  record.window = WindowState{};
  record.shown = 0;
}

bool TextWCommand(TextWindow& record, int id) {
  for (std::size_t i = 0; i < kTextWMaxButtons && !record.labels[i].empty(); ++i) {
    if (record.button_ids[i] != id) continue;
    if (record.actions[i] != nullptr) record.actions[i](record);
    return true;
  }
  return false;
}

ChildLayout TextWLayoutChildren(const TextWindow& record, const Rect& client, int cell_w,
                                int cell_h) {
  ChildLayout out;
  while (out.button_count < kTextWMaxButtons &&
         !record.labels[static_cast<std::size_t>(out.button_count)].empty())
    ++out.button_count;
  int bottom = client.bottom;
  if (out.button_count > 0 && cell_h > 0) {
    const int bh = cell_h + 8, m = 4;
    // With a client from 0 to 300 and an 8 x 16 cell, buttons are 24 high and (300 - 8 - 24) / 16
    // gives 16 lines, which is enough. The edit control then ends at 268 and the buttons lie from
    // 272 to 296.
    if ((client.bottom - 2 * m - client.top - bh) / cell_h > 3) {
      bottom = client.bottom - 2 * m - bh;
      out.buttons_moved = true;
      int x = client.left + m;
      const int y = bottom + m;
      for (std::size_t i = 0; i < static_cast<std::size_t>(out.button_count); ++i) {
        // With a cell 8 wide, " Clear " takes 7 * 8 + 10 = 66, from 4 to 70, and the next button
        // begins at 74.
        int width = static_cast<int>(record.labels[i].size()) * cell_w + 10;
        out.buttons[i] = {x, y, x + width, y + bh};
        x += width + m;
      }
    }
  }
  out.edit = {client.left, client.top, client.right, bottom};
  return out;
}

Rect TextWPlace(const TextWindow& record, int index, const Rect& desktop, int cell_w, int cell_h,
                int vbar, int hbar, int frame_w, int frame_h) {
  // An 80 x 8 window with an 8 x 16 cell, bars of 17 and 21 and no frame is 657 x 149, so index 0
  // on a desktop ending at 1080 has its top at 931.
  const int width = vbar + record.columns * cell_w + frame_w;
  const int height = hbar + record.rows * cell_h + frame_h;
  const int top = desktop.bottom - (index + 1) * height;
  return {desktop.left, top, desktop.left + width, top + height};
}

std::vector<TextWindow*> TextWLaidOut() {
  std::vector<TextWindow*> out;
  const TextWState& s = state();
  for (int i = 0; i < s.table_count; ++i) {
    TextWindow* r = s.table[static_cast<std::size_t>(i)];
    // Stopping here instead of skipping keeps each position equal to the table index, which
    // TextWLayout uses for stacking.
    if (!r->window.exists) break;
    out.push_back(r);
  }
  return out;
}

void set_textw_side(const TextWSide& side) { state().side = side; }

void set_hardcopy_sink(TextWHardcopySink sink) { state().hardcopy = sink; }

int CirWriteMsg(const char* text) {
  if (text == nullptr) return 1;
  TextWindow* r = state().message;
  if (r == nullptr) return 0;
  TextWAppend(*r, with_line_end(text));
  return 1;
}

int CirWritePrint(const char* text) {
  if (text == nullptr) return 1;
  TextWState& s = state();
  // Polled before the flag is tested, so a press the display has not dispatched yet already drops
  // this line.
  CirPollStop();
  if (s.stop) return kLineStopped;
  if (s.print == nullptr) return kLineNoWindow;
  TextWAppend(*s.print, with_line_end(text));
  // Done for one line only, so a window the user minimises later stays minimised while more lines
  // arrive.
  if (s.restore_on_next_line) {
    if (s.print->window.minimised) TextWRestore(*s.print);
    s.restore_on_next_line = false;
  }
  return kLineShown;
}

int CirPollStop() {
  TextWindow* r = state().print;
  if (r == nullptr || !r->window.exists) return 0;
  for (std::size_t i = 0; i < kTextWMaxButtons && !r->labels[i].empty(); ++i) {
    // The button is found by its label, so this text must match the one queued in
    // CirPrintWinCreate.
    if (!same_label(r->labels[i], " Stop ")) continue;
    if (state().side.peek_press != nullptr)
      r->window.stop_press_waiting = state().side.peek_press(*r, static_cast<int>(i));
    if (!r->window.stop_press_waiting) return 0;
    state().stop = true;
    return 1;
  }
  return 0;
}

void CirPrintResume() {
  TextWState& s = state();
  s.stop = false;
  s.restore_on_next_line = true;
  if (s.print != nullptr) TextWSetTrim(*s.print, 1);
}

int CirPrintState() {
  CirPollStop();
  if (state().stop) return kLineStopped;
  return state().print != nullptr ? kLineShown : kLineNoWindow;
}

int CirMsgWinCreate(std::string_view title_prefix, std::int64_t main_window) {
  TextWState& s = state();
  // A second call only changes the title. The answer is 1 even when main_window is 0 and nothing
  // is made, so message_window() has to be asked for the record.
  if (s.message != nullptr) {
    set_title(*s.message, title_prefix, "    Message");
  } else if (main_window != 0) {
    std::string title = std::string(title_prefix) + "    Message";
    s.message = TextWCreate(main_window, "Message", title, "MSGWIN", 80, 8, kTextWWindowLimit);
    s.message->keep_all = 0;
    TextWSetTrim(*s.message, 1);
  }
  return 1;
}

int CirPrintWinCreate(std::string_view title_prefix, std::int64_t main_window) {
  TextWState& s = state();
  if (s.print != nullptr) {
    set_title(*s.print, title_prefix, "    Print");
  } else if (main_window != 0) {
    // Queued directly before TextWCreate, which gives the pending buttons to the record it makes.
    // Trim stays 0 here, unlike in the message window.
    TextWAddButton(" Clear ", "Remove all text from window", clear_action);
    TextWAddButton(" Stop ", "Stop adding text to window", stop_action);
    TextWAddButton(" Print All ", "Hardcopy of all text", print_all_action);
    TextWAddButton(" Print Selected ", "Hardcopy of selected text", print_selected_action);
    std::string title = std::string(title_prefix) + "    Print";
    s.print = TextWCreate(main_window, "Print", title, "PRINTWIN", 80, 24, kTextWWindowLimit);
  }
  return 1;
}

TextWindow* message_window() { return state().message; }
TextWindow* print_window() { return state().print; }
bool print_stopped() { return state().stop; }

// Destroys the records, so pointers from TextWCreate, message_window or print_window must not be
// used afterwards; the display hooks and the hardcopy sink are cleared too.
void textw_reset_for_tests() { state() = TextWState{}; }

}  // namespace fe
