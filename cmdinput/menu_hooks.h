// The on-screen command menu as the command input library reaches it: a table of hand-over
// entries the picture module fills at its start-up (pic::ConnectMenu). An entry left empty
// answers as a switched-off menu does: GPIMNU leaves the reading to the caller (STATUS 0),
// GPIENA reports the menu disabled and the showing calls do nothing.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace cmd {

//   NITPCK: menu interface on (MODE 1) or off (any other MODE).
//   GPIINU: UNIT is the command input unit the menu serves.
//   GPIENA: FLAG 1 when the menu is enabled, else 0.
//   GPIPRM: the prompt, its mark ("?" for values and alternatives, blank for command words)
//           and the accepted-input line so far.
//   GPIEXP: the next answer is a free value of KIND ("Text", "Integer", "Real") with DEFAULT
//           (DEFFLAG 0 valid, -1 none).
//   GPIALT: the alternatives of the next answer with the default entry (-1 none) and, when
//           VALUEFLAG is 1, a free-value field holding VALUETEXT.
//   GPIMNU: STATUS 0 the caller reads LINE itself; 1 LINE holds a line from the menu; -1 the
//           menu ends the input.
//   GPIREF: refreshes the menu after a read.
struct MenuHooks {
  void (*NITPCK)(int mode) = nullptr;
  void (*GPIINU)(int unit) = nullptr;
  void (*GPIENA)(int& flag) = nullptr;
  void (*GPIPRM)(std::string_view prompt, std::string_view mark, std::string_view line) = nullptr;
  void (*GPIEXP)(int unit, std::string_view deflt, int defflag, std::string_view kind) = nullptr;
  void (*GPIALT)(int unit, std::span<const std::string> list, int n, std::string_view valuetext,
                 int deflt, int valueflag, int mode) = nullptr;
  void (*GPIMNU)(int unit, std::string& line, int& status) = nullptr;
  void (*GPIREF)() = nullptr;
};
// Replaces the whole table (the picture module's start-up).
void SetMenuHooks(const MenuHooks& hooks);
[[nodiscard]] const MenuHooks& Menu();
// Empties the table (tests).
void menu_hooks_reset_for_tests();

// The hand-over calls through the table, with the answers of a switched-off menu while empty.
namespace menu {
void NITPCK(int mode);
void GPIINU(int unit);
void GPIENA(int& flag);
void GPIPRM(std::string_view prompt, std::string_view mark, std::string_view line);
void GPIEXP(int unit, std::string_view deflt, int defflag, std::string_view kind);
void GPIALT(int unit, std::span<const std::string> list, int n, std::string_view valuetext,
            int deflt, int valueflag, int mode);
void GPIMNU(int unit, std::string& line, int& status);
void GPIREF();
}  // namespace menu

}  // namespace cmd
