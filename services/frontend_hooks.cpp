// The front end's entry table and the calls through it.
#include "services/frontend_hooks.h"

namespace svc {

namespace {

// The table is built on the first call, with each entry null, so it is ready however early a
// caller comes.
FrontEndHooks& state() {
  static FrontEndHooks s;
  return s;
}

}  // namespace

void SetFrontEndHooks(const FrontEndHooks& hooks) { state() = hooks; }

// The reference is to the live table: a later SetFrontEndHooks shows through it.
const FrontEndHooks& FrontEnd() { return state(); }

bool message_window_open() {
  int open = 0;
  // The entry answers through OPEN and its return value is dropped; 0 stands when the entry is
  // empty, and only exactly 1 counts as open.
  if (state().message_window_open) state().message_window_open(open);
  return open == 1;
}

void message_window_line(std::string_view text, int length) {
  if (state().message_line) state().message_line(text, length);
}

void print_window_line(std::string_view text, int length) {
  if (state().print_line) state().print_line(text, length);
}

void prompt_window_text(int unit, std::string_view text) {
  if (state().prompt_text) state().prompt_text(unit, text);
}

void message_box(int code, std::string_view text, int length) {
  if (state().message_box) state().message_box(code, text, length);
}

int break_key() {
  int flag = 0;
  if (state().break_key) state().break_key(flag);
  return flag;
}

void frontend_hooks_reset_for_tests() { state() = FrontEndHooks{}; }

}  // namespace svc
