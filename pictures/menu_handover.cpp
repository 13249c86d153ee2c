// Stand-in for the on-screen menu: it records what it is told and always leaves the reading of
// lines to the command input library (the LINE interface).
#include "pictures/menu_handover.h"

#include "cmdinput/menu_hooks.h"

namespace pic {

namespace {

struct MenuHandoverState {
  int served_unit = -1;
  int mode = 2;
};

MenuHandoverState g_menu;

}  // namespace

void NITPCK(int mode) { g_menu.mode = mode; }

void GPIINU(int unit) { g_menu.served_unit = unit; }

// No menu can be shown yet, whatever NITPCK was told.
void GPIENA(int& flag) { flag = 0; }

void GPIPRM(std::string_view, std::string_view, std::string_view) {}

void GPIEXP(int, std::string_view, int, std::string_view) {}

void GPIALT(int, std::span<const std::string>, int, std::string_view, int, int, int) {}

void GPIMNU(int, std::string& line, int& status) {
  (void)line;
  status = 0;
}

void GPIREF() {}

void ConnectMenu() {
  cmd::SetMenuHooks({.NITPCK = NITPCK,
                     .GPIINU = GPIINU,
                     .GPIENA = GPIENA,
                     .GPIPRM = GPIPRM,
                     .GPIEXP = GPIEXP,
                     .GPIALT = GPIALT,
                     .GPIMNU = GPIMNU,
                     .GPIREF = GPIREF});
}

void menu_handover_reset_for_tests() { g_menu = MenuHandoverState{}; }

}  // namespace pic
