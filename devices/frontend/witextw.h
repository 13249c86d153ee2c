// The text-window unit: the message window and the print window of the window interface, as a
// text model that needs no display. A record keeps its text, selection and buttons; the window
// side (a display layer) mirrors it and reports presses, minimising and the font cell through the
// record's window state. CirWriteMsg and CirWritePrint are what the front end's line hooks call.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fe {

inline constexpr int kTextWMaxWindows = 10;
inline constexpr int kTextWMaxButtons = 10;
inline constexpr int kTextWEditId = 900;
inline constexpr int kTextWFirstButtonId = 1000;
inline constexpr int kTextWDefaultLimit = 10000;
inline constexpr int kTextWWindowLimit = 30000;  // both text windows

// Answers of CirWritePrint.
inline constexpr int kLineNoWindow = 0, kLineShown = 1, kLineStopped = 2;

struct TextWindow;
using TextWAction = void (*)(TextWindow& record);

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// R moved, its size kept, so that it lies inside DESKTOP; one larger than DESKTOP lies on its
// left (top) edge. Nothing in the program calls it.
[[nodiscard]] Rect CirRectOnDesktop(const Rect& r, const Rect& desktop);
// INNER moved, its size kept, so that it is centred on OUTER (halves truncated toward zero).
// Nothing in the program calls it.
[[nodiscard]] Rect CirCentreRect(const Rect& inner, const Rect& outer);

// The edit control: the text with CR LF line ends, the selection [sel_begin, sel_end), the
// character limit (cuts inserted text, never a whole replacement), and the scroll position.
struct EditText {
  std::string text;
  std::size_t sel_begin = 0, sel_end = 0;
  int limit = kTextWDefaultLimit;
  int visible_lines = 24;  // window height / line height, set by the window side
  int first_visible_line = 0;
};

// What the window side knows of a record's window. exists stands for the window handle.
struct WindowState {
  bool exists = false;
  int handle = 0;  // the display's window number (0: none, or no display)
  bool visible = false;
  bool minimised = false;
  bool stop_press_waiting = false;  // a left-button press on " Stop " not yet dispatched
};

struct TextWindow {
  std::string name, title, icon_name;
  std::int64_t parent = 0;  // the main window handle given at creation
  WindowState window;
  EditText edit;
  int edit_id = kTextWEditId;
  std::array<std::string, kTextWMaxButtons + 1> labels{};  // an empty label ends the list
  std::array<std::string, kTextWMaxButtons> tooltips{};
  std::array<int, kTextWMaxButtons> button_ids{};
  std::array<TextWAction, kTextWMaxButtons> actions{};
  std::int32_t text_limit = kTextWDefaultLimit;
  std::int16_t rows = 24, columns = 80;
  std::int32_t keep_all = 0;
  std::int32_t trim = 0;
  std::int16_t shown = 0;
  Rect saved{10, 10, 10, 10};
};

// Appends TEXT to the edit control E: LF becomes CR LF; with a positive LIMIT the oldest half of
// the text (through the first line end at or after its middle) goes first when the text would
// outgrow the limit, and a text that fills the limit alone replaces everything.
void EditAppendText(EditText& edit, std::string_view text, int limit);

// Queues a button for the next TextWCreate (at most ten pending).
void TextWAddButton(std::string_view label, std::string_view tooltip, TextWAction action);
// A new record with the pending buttons; the window is opened but not shown.
TextWindow* TextWCreate(std::int64_t parent, std::string_view name, std::string_view title,
                        std::string_view icon_name, int columns, int rows, int text_limit);
void TextWOpen(TextWindow& record);
// Appends TEXT to the record's window, opening and showing it first.
void TextWAppend(TextWindow& record, std::string_view text);
void TextWEmpty(TextWindow& record);
void TextWRestore(TextWindow& record);
void TextWShow(TextWindow& record);
void TextWSetKeepAll(TextWindow& record, int keep_all);
void TextWSetTrim(TextWindow& record, int trim);
// The user closed the window: its place is kept, its text is lost.
void TextWDestroyed(TextWindow& record, const Rect& window_rect);
// The button with id ID was pressed: runs its action. False when no button has that id.
bool TextWCommand(TextWindow& record, int id);

// Places of the edit control and the buttons in the client rectangle CLIENT, for a button
// font whose character cell is CELL_W x CELL_H. The buttons keep their old places (moved false)
// when fewer than four text lines would fit above them.
struct ChildLayout {
  Rect edit;
  bool buttons_moved = false;
  std::array<Rect, kTextWMaxButtons> buttons{};
  int button_count = 0;
};
[[nodiscard]] ChildLayout TextWLayoutChildren(const TextWindow& record, const Rect& client,
                                              int cell_w, int cell_h);

// Where a record's window is placed on the desktop DESKTOP when it is the INDEX-th (from 0) of
// the table: columns and rows of a CELL_W x CELL_H text cell plus the scroll bars (VBAR wide,
// HBAR high) make the client size, FRAME_W x FRAME_H the window's frame adds; the windows stack
// upward from the desktop's bottom edge.
[[nodiscard]] Rect TextWPlace(const TextWindow& record, int index, const Rect& desktop, int cell_w,
                              int cell_h, int vbar, int hbar, int frame_w, int frame_h);
// The records of the table in order, up to the first without a window.
[[nodiscard]] std::vector<TextWindow*> TextWLaidOut();

// The display side of the records' windows; an empty entry does nothing (no display).
//   open: makes the record's window (hidden) at its saved rectangle and sets window.handle;
//   show: shows it (also out of a minimised state); retitle: the record's title is new;
//   changed: text, selection or scroll position changed; peek_press: a press of button SLOT
//   waits (it is left waiting).
struct TextWSide {
  void (*open)(TextWindow& record) = nullptr;
  void (*show)(TextWindow& record) = nullptr;
  void (*retitle)(TextWindow& record) = nullptr;
  void (*changed)(TextWindow& record) = nullptr;
  bool (*peek_press)(TextWindow& record, int slot) = nullptr;
};
void set_textw_side(const TextWSide& side);

// Receives the text of " Print All " and " Print Selected " (nothing is sent for an empty text).
using TextWHardcopySink = void (*)(TextWindow& record, std::string_view text);
void set_hardcopy_sink(TextWHardcopySink sink);

// The front end's side. CirWriteMsg: 1 for a null text, 0 without a message window, else the
// line is appended and 1. CirWritePrint: the same for the print window, but 2 (line dropped)
// once " Stop " was pressed; the first line shown restores a minimised print window.
int CirWriteMsg(const char* text);
int CirWritePrint(const char* text);
// Sets the Stop flag when a press on the print window's " Stop " is waiting; answers whether one
// was (the press is left for the window side to dispatch).
int CirPollStop();
// Undoes Stop: the Stop flag is cleared, the next print line restores a minimised print window
// again, and the print window's text is trimmed at its limit from now on. Nothing calls it.
void CirPrintResume();
// After polling Stop: kLineStopped after Stop, else kLineShown when the print window exists and
// kLineNoWindow when not. Nothing calls it.
int CirPrintState();
int CirMsgWinCreate(std::string_view title_prefix, std::int64_t main_window);
int CirPrintWinCreate(std::string_view title_prefix, std::int64_t main_window);

[[nodiscard]] TextWindow* message_window();
[[nodiscard]] TextWindow* print_window();
[[nodiscard]] bool print_stopped();

// Back to the state before start-up (tests).
void textw_reset_for_tests();

}  // namespace fe
