// The menu hand-over table and the calls through it.
#include "cmdinput/menu_hooks.h"

namespace cmd {

namespace {

// Holds the one hook table behind all menu calls; each call tests its own entry before using it.
// Being a local static, the table is built on first use, whatever the start-up order.
MenuHooks& state() {
  static MenuHooks s;
  return s;
}

}  // namespace

// Replaces rather than merges: entries left null in HOOKS switch off those set earlier.
void SetMenuHooks(const MenuHooks& hooks) { state() = hooks; }

const MenuHooks& Menu() { return state(); }

void menu_hooks_reset_for_tests() { state() = MenuHooks{}; }

namespace menu {

void NITPCK(int mode) {
  if (state().NITPCK) state().NITPCK(mode);
}

void GPIINU(int unit) {
  if (state().GPIINU) state().GPIINU(unit);
}

void GPIENA(int& flag) {
  // Cleared first, so a caller's old value cannot pass for an enabled menu.
  flag = 0;
  if (state().GPIENA) state().GPIENA(flag);
}

void GPIPRM(std::string_view prompt, std::string_view mark, std::string_view line) {
  if (state().GPIPRM) state().GPIPRM(prompt, mark, line);
}

void GPIEXP(int unit, std::string_view deflt, int defflag, std::string_view kind) {
  if (state().GPIEXP) state().GPIEXP(unit, deflt, defflag, kind);
}

void GPIALT(int unit, std::span<const std::string> list, int n, std::string_view valuetext,
            int deflt, int valueflag, int mode) {
  if (state().GPIALT) state().GPIALT(unit, list, n, valuetext, deflt, valueflag, mode);
}

void GPIMNU(int unit, std::string& line, int& status) {
  // With no hook this 0 makes GETLIN read the line from the unit itself.
  status = 0;
  if (state().GPIMNU) state().GPIMNU(unit, line, status);
}

void GPIREF() {
  if (state().GPIREF) state().GPIREF();
}

}  // namespace menu

}  // namespace cmd
