// Hand-over between the command input library and the on-screen command menu. Until the menu
// exists these calls answer as a switched-off menu does: GPIMNU returns 0 (the caller reads the
// line itself), GPIENA reports it disabled, and the showing calls do nothing.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace pic {

// Switches the menu interface on (MODE 1) or off (any other MODE).
void NITPCK(int mode);
// Records UNIT as the command input unit the menu serves.
void GPIINU(int unit);
// FLAG = 1 when the menu is enabled, else 0.
void GPIENA(int& flag);
// The prompt, its mark ("?" for values and alternatives, blank for command words) and the
// accepted-input line so far, to show with the menu.
void GPIPRM(std::string_view prompt, std::string_view mark, std::string_view line);
// The next answer is a free value of KIND ("Text", "Integer", "Real") with DEFAULT (DEFFLAG 0
// valid, -1 none).
void GPIEXP(int unit, std::string_view deflt, int defflag, std::string_view kind);
// The alternatives of the next answer with the default entry (-1 none) and, when VALUEFLAG is
// 1, a free-value field holding VALUETEXT.
void GPIALT(int unit, std::span<const std::string> list, int n, std::string_view valuetext,
            int deflt, int valueflag, int mode);
// STATUS 0: the menu is off or serves another unit, the caller reads LINE itself; 1: LINE holds
// a line from the menu; -1: the menu ends the input.
void GPIMNU(int unit, std::string& line, int& status);
// Refreshes the menu after a read.
void GPIREF();

// Fills the command input's menu table (cmd::SetMenuHooks) with the calls above; the program's
// start-up calls it before the command input reads.
void ConnectMenu();

// Back to the switched-off state (tests).
void menu_handover_reset_for_tests();

}  // namespace pic
