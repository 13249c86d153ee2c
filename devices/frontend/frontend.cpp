// The console (LINE) front end: the terminal is the main, message and print window.
#include "devices/frontend/frontend.h"

#include <algorithm>
#include <string>
#include <vector>

#include "devices/frontend/witextw.h"
#include "platform/recio.h"
#include "platform/host.h"
#include "platform/svcsys.h"
#include "services/grenot.h"
#include "services/switches.h"

namespace fe {
namespace {

struct FrontEndState {
  bool open = false;      // the console windows exist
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

int CirInitFrame(std::int64_t /*instance*/, std::string_view program, std::string_view arguments,
                 int /*reserved*/) {
  FrontEndState& s = state();
  s.program = std::string(program);
  std::vector<std::string> args{std::string(program), std::string(arguments)};
  if (svc::ParseArgs(program, args) == svc::kSwtNoMemory) return 1;
  if (svc::StoreArg("HWND", 0) < 0 || svc::StoreArg("HINST", 0) < 0) return 1;
  plat::catch_interrupts();
  plat::catch_termination();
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

void frontend_reset_for_tests() { state() = FrontEndState{}; }

}  // namespace fe
