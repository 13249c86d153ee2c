// The front end as the program services and the command input reach it: the message window,
// the print window, the prompt, message boxes and the interrupt key, through a table of entries
// the front end fills at its start-up (fe::ConnectFrontEnd). An entry left empty does nothing:
// no window is open, nothing is shown and no key was pressed.
#pragma once

#include <string_view>

namespace svc {

// Message box type codes.
inline constexpr int kBoxInformation = 100;
inline constexpr int kBoxWarning = 101;
inline constexpr int kBoxError = 102;
inline constexpr int kBoxHelp = 110;
// The key number the interrupt test reports for Ctrl+C.
inline constexpr int kAbortKey = 1;

//   message_window_open: OPEN 1 when the message window exists, else 0.
//   message_line, print_line: the first LENGTH characters of TEXT as one line of the message
//                (print) window.
//   prompt_text: a prompt of the input unit UNIT, answered on the same line.
//   message_box: "caption: text" with the caption of CODE (kBox...).
//   break_key:   FLAG kAbortKey when Ctrl+C was pressed since the last call, else 0.
struct FrontEndHooks {
  int (*message_window_open)(int& open) = nullptr;
  void (*message_line)(std::string_view text, int length) = nullptr;
  void (*print_line)(std::string_view text, int length) = nullptr;
  void (*prompt_text)(int unit, std::string_view text) = nullptr;
  void (*message_box)(int code, std::string_view text, int length) = nullptr;
  void (*break_key)(int& flag) = nullptr;
};
// Replaces the whole table (the front end's start-up).
void SetFrontEndHooks(const FrontEndHooks& hooks);
[[nodiscard]] const FrontEndHooks& FrontEnd();

// The entries, each doing nothing while empty.
[[nodiscard]] bool message_window_open();
void message_window_line(std::string_view text, int length);
void print_window_line(std::string_view text, int length);
void prompt_window_text(int unit, std::string_view text);
void message_box(int code, std::string_view text, int length);
// kAbortKey when Ctrl+C was pressed since the last call, else 0.
[[nodiscard]] int break_key();

// Empties the table (tests).
void frontend_hooks_reset_for_tests();

}  // namespace svc
