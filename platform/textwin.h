// Text windows on the X server of the screen (platform/screen.h): a top-level window holding a
// read-only text area with scroll bars and a row of push buttons, drawn with Cairo.
// The text, its selection and its scroll position belong to the caller: the window asks for
// them (TextWinHooks::view) whenever it paints and reports what the user does (a click on a
// button, a selection dragged with the mouse, the scroll bar, a new size, a close, a minimise)
// through the other hooks. Every window paints into its background, so the server shows the
// text also while nobody reads the events. A button's tip (textwin_layout) shows by itself once
// the pointer has rested on the button for half a second, while events are read. Also the program's main window: an X window that
// is never mapped.
//
// Rules:
//   1. Nothing here works without the screen's X connection: every creation answers 0 then.
//   2. Events are only read when the caller reads them (textwin_read_events, the screen's own
//      reads and its modal box, textwin_wait_readable); textwin_peek_press reads none away.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace plat {

struct TextWinRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// What the text area shows: TEXT (lines ending in CR LF, Latin-1), the selected characters
// [SEL_BEGIN, SEL_END) and the first line at the top.
struct TextWinView {
  std::string_view text;
  std::size_t sel_begin = 0, sel_end = 0;
  int first_line = 0;
};

// ID is the window's number (textwin_create).
struct TextWinHooks {
  TextWinView (*view)(int id) = nullptr;
  void (*button)(int id, int slot) = nullptr;   // pressed and released on button SLOT
  void (*select)(int id, std::size_t begin, std::size_t end) = nullptr;
  void (*scroll)(int id, int first_line) = nullptr;
  void (*resized)(int id, int width, int height) = nullptr;  // the new client size
  void (*closed)(int id, const TextWinRect& outer) = nullptr;  // the user closed it
  void (*minimised)(int id, bool minimised) = nullptr;
};
void textwin_set_hooks(const TextWinHooks& hooks);

// The character cell of the text font (FIXED) or the button font: the width of
// "abcdefghIJKLMNOP" / 16 and the line height, in pixels.
void textwin_cell(bool fixed, int& width, int& height);
// The desktop: the root window's rectangle; (0, 0, 1024, 768) without a connection.
[[nodiscard]] TextWinRect textwin_desktop();

// A hidden text window with TITLE at OUTER (the window's rectangle on the desktop): its number
// (1 or more), or 0 without a connection.
[[nodiscard]] int textwin_create(std::string_view title, const TextWinRect& outer);
void textwin_destroy(int id);
[[nodiscard]] bool textwin_exists(int id);
// Puts the key filter TextEditProc before window ID's text area, which from then on also gets
// the keys: Enter, pressed or released, is swallowed there, every other event handled as before.
// Nothing in the program installs it.
void textwin_filter_enter(int id);
void textwin_title(int id, std::string_view title);
// Maps the window (shown, not minimised), not raised above the windows made after it.
void textwin_show(int id);
void textwin_place(int id, const TextWinRect& outer);
[[nodiscard]] TextWinRect textwin_outer(int id);
// The client rectangle (0, 0, width, height).
[[nodiscard]] TextWinRect textwin_client(int id);
// Places the text area and the buttons (client pixels; an empty rectangle hides a button).
// TIPS[i] is shown while the pointer rests on button i (none when empty or missing).
void textwin_layout(int id, const TextWinRect& text, std::span<const std::string> labels,
                    std::span<const std::string> tips, std::span<const TextWinRect> buttons);
// Lines of the text area's height.
[[nodiscard]] int textwin_visible_lines(int id);
// Paints the text area again from the view.
void textwin_redraw(int id);
// True when a press of button SLOT waits unread, or was read and its release not yet.
[[nodiscard]] bool textwin_peek_press(int id, int slot);

// The main window: never mapped; its X id, or 0 without a connection.
[[nodiscard]] std::int64_t main_window_create(std::string_view title, int x, int y, int width,
                                              int height);

// Reads and handles every waiting event (the screen's windows keep theirs).
void textwin_read_events();
// Handles the events of the windows until FD can be read (a line of standard input waits).
void textwin_wait_readable(int fd);

// Destroys every text window (tests).
void textwin_reset_for_tests();

}  // namespace plat
