// The console (LINE) front end: the terminal is the main, message and print window.
#include "devices/frontend/frontend.h"

#include <algorithm>
#include <string>
#include <vector>

#include "devices/frontend/winframe.h"
#include "devices/frontend/witextw.h"
#include "platform/recio.h"
#include "platform/host.h"
#include "platform/screen.h"
#include "platform/svcsys.h"
#include "platform/textwin.h"
#include "services/grenot.h"
#include "services/pemrud.h"
#include "services/switches.h"
#include "services/teluma.h"
#include "services/wikora.h"

namespace fe {
namespace {

struct FrontEndState {
  bool open = false;      // the console windows exist
  bool windows = false;   // the window interface: text windows and boxes on the display
  std::string program;    // the caption of message boxes of an unknown type
};

FrontEndState& state() {
  static FrontEndState s;
  return s;
}

// The line without trailing white space and NULs, cut to LENGTH.
std::string_view clean_line(std::string_view text, int length) {
  text = text.substr(0, static_cast<std::size_t>(std::max(length, 0)));
  std::size_t n = text.find_last_not_of(std::string_view(" \t\r\n\0", 5));
  return n == std::string_view::npos ? std::string_view() : text.substr(0, n + 1);
}

// True while the standard output unit is the process's own standard output: its records are
// on the terminal already.
bool output_unit_is_console() {
  int in = 0, out = 0;
  svc::STDUNI(2, in, out);
  return out == 6 && plat::ru_connected(out) && plat::ru_name(out).empty();
}

void console_line(std::string_view text) {
  std::string line(text);
  line += '\n';
  plat::write_stdout(line);
}

}  // namespace

void ConnectFrontEnd() {
  svc::SetFrontEndHooks({.message_window_open = CirMsgWinOpen,
                         .message_line = CirMsgLine,
                         .print_line = CirPrintLine,
                         .prompt_text = CirPromptText,
                         .message_box = CirMessageBox,
                         .break_key = BRKCHK});
}

namespace {

// True when INTERFACE asks for the line interface.
bool line_interface() {
  if (svc::ArgGiven("INTERFACE") == 0) return false;
  int status = 0;
  const auto value = svc::ArgText("INTERFACE", status);
  return value && svc::AbbrevMatch(*value, "LINE") != 0;
}

// The window interface: the main window, then the message and print windows laid out on the
// desktop. False when the main window cannot be made.
bool open_windows(std::int64_t instance, std::string_view program) {
  plat::screen_on_lost(svc::DisplayLost);  // Xlib cannot go on without its server
  const std::int64_t main = CirCreateMain(instance, program, 0);
  if (main == 0) return false;
  if (svc::StoreArg("HWND", static_cast<std::int32_t>(main)) < 0 || svc::StoreArg("HINST", 1) < 0)
    return false;
  ConnectTextWindows();
  std::string prefix = std::string(program) + "  ";
  if (auto version = svc::GetVrsText("Version_0", "Version")) prefix += *version;
  CirMsgWinCreate(prefix, main);
  CirPrintWinCreate(prefix, main);
  TextWLayout();
  // Message boxes come up on the display; the line hooks find the text windows themselves.
  svc::FrontEndHooks hooks = svc::FrontEnd();
  hooks.message_box = WindowMessageBox;
  svc::SetFrontEndHooks(hooks);
  // The windows answer the mouse while the program waits for a line of its input.
  plat::ru_set_read_wait(plat::textwin_wait_readable);
  return true;
}

}  // namespace

int CirInitFrame(std::int64_t instance, std::string_view program, std::string_view arguments,
                 int default_line) {
  FrontEndState& s = state();
  s.program = std::string(program);
  std::vector<std::string> args{std::string(program), std::string(arguments)};
  if (svc::ParseArgs(program, args) == svc::kSwtNoMemory) return 1;
  // The window interface needs a display; LINE keeps the terminal, also with FORCED-EXIT.
  const bool line = default_line != 0 || line_interface();
  s.windows = !line && plat::screen_open() == plat::ScreenMode::x11 && open_windows(instance, program);
  if (!s.windows && (svc::StoreArg("HWND", 0) < 0 || svc::StoreArg("HINST", 0) < 0)) return 1;
  plat::catch_interrupts();
  plat::catch_termination();
  plat::ignore_write_signals();
  s.open = true;
  return 0;
}

int CirMsgWinOpen(int& open) {
  open = state().open ? 1 : 0;
  return open;
}

// A line for a text window: cleaned, with its CR LF.
std::string window_line(std::string_view text, int length) {
  return std::string(clean_line(text, length)) + "\r\n";
}

void CirMsgLine(std::string_view text, int length) {
  if (message_window() != nullptr) {
    CirWriteMsg(window_line(text, length).c_str());
    return;
  }
  if (!state().open || output_unit_is_console()) return;
  console_line(clean_line(text, length));
}

void CirPrintLine(std::string_view text, int length) {
  if (print_window() != nullptr) {
    CirWritePrint(window_line(text, length).c_str());  // a stopped window drops the line
    return;
  }
  if (!state().open) return;
  console_line(clean_line(text, length));
}

void CirPromptText(int unit, std::string_view text) {
  if (!state().open) return;
  if (plat::ru_connected(unit) && plat::ru_name(unit).empty()) return;
  plat::write_stdout(text);
}

void CirMessageBox(int code, std::string_view text, int length) {
  std::string caption;
  switch (code) {
    case kBoxInformation: caption = "Information"; break;
    case kBoxWarning: caption = "Warning"; break;
    case kBoxError: caption = "Error"; break;
    case kBoxHelp: caption = "Help"; break;
    default: caption = state().program.empty() ? "Error" : state().program; break;
  }
  std::string line = caption + ": " + std::string(clean_line(text, length)) + "\n";
  plat::write_stderr(line);
}

void BRKCHK(int& flag) { flag = plat::take_interrupt() ? kAbortKey : 0; }

void frontend_reset_for_tests() {
  state() = FrontEndState{};
  winframe_reset_for_tests();
}

}  // namespace fe
