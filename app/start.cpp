// The process entry of marlinex and the program's version routine.
#include "app/start.h"

#include "devices/frontend/frontend.h"
#include "devices/screen/wscside.h"
#include "devices/screen/wscside.h"
#include "pictures/menu_handover.h"
#include "services/frontend_hooks.h"
#include "services/grenot.h"
#include "services/pemrud.h"
#include "services/wikora.h"

namespace app {
namespace {

// TEXT quoted with a quote character it does not hold (double quotes unless it holds one).
std::string quoted(std::string_view text) {
  char q = text.find('"') == std::string_view::npos ? '"' : '\'';
  return q + std::string(text) + q;
}

std::string requote(const std::string& argument) {
  if (argument.find_first_of(" \t") == std::string::npos) return argument;
  std::size_t eq = argument.find('=');
  if (!argument.empty() && argument[0] == '/' && eq != std::string::npos) {
    return argument.substr(0, eq + 1) + quoted(std::string_view(argument).substr(eq + 1));
  }
  return quoted(argument);
}

}  // namespace

std::string BuildArgumentText(std::span<const std::string> user_arguments) {
  std::string text = "/INTERFACE=PICK /STATUS=OLD /NAME=" + std::string(kProgramName);
  std::string user;
  for (const std::string& argument : user_arguments) {
    if (!user.empty()) user += ' ';
    user += requote(argument);
  }
  // One blank between the defaults and the user's text, so "-L" is not read as part of NAME.
  if (!user.empty()) text += ' ' + user;
  return text;
}

namespace {
// The abort keys: Ctrl+C on the terminal, then Shift+Esc in a screen window (confirmed there).
void break_keys(int& flag) {
  fe::BRKCHK(flag);
  if (flag == 0) dev::wsc::BRKCHK(flag);
}
}  // namespace

void ConnectModules() {
  fe::ConnectFrontEnd();
  svc::FrontEndHooks hooks = svc::FrontEnd();
  hooks.break_key = break_keys;
  svc::SetFrontEndHooks(hooks);
  pic::ConnectMenu();
  pic::SetScreenInputHook(dev::wsc::screen_gives_input);
}

void StartRoutine(std::span<const std::string> user_arguments) {
  ConnectModules();
  svc::REGVRS(MARVRS);
  int status = 0;
  svc::REGRTN(svc::Routine0{AppMain}, "AppMain", status);
  std::string arguments = BuildArgumentText(user_arguments);
  int code = 0;
  if (fe::CirInitFrame(0, kProgramName, arguments, 0) == 0) {
    AppMain();
    code = AppExitCode();
  } else {
    code = 1;
  }
  svc::PGEXIT(code);
}

void MARVRS(std::string& name, std::string& title, std::string& version, std::string& update,
            std::string& fifth, std::string& date) {
  svc::FillVersion(
      {kProgramName, "Postprocessor for General Response Statistics", "6.1-10", "", "",
       "23-MAR-2011"},
      name, title, version, update, fifth, date);
}

}  // namespace app
