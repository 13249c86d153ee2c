// A session of the command input library for the fuzz targets: the terminal is a file of typed
// lines, the command log is written beside it, and a small command loop in the manner of the
// program's records every answer it was given as text.
#pragma once

#include <string>
#include <vector>

#include "fuzz_support.h"

namespace fuzz {

inline constexpr int kTerminalIn = 15;
inline constexpr int kTerminalOut = 16;
inline constexpr int kCommandFile = 18;
inline constexpr int kLogUnit = 19;

inline void open_unit(int unit, const std::string& name, plat::OpenStatus status) {
  plat::OpenSpec spec;
  spec.file = name;
  spec.status = status;
  if (plat::ru_open(unit, spec) != 0) std::abort();
}

// Starts the library on the terminal file TERMINAL; the log goes to LOG unless it is empty.
inline void start_session(const std::string& terminal, const std::string& log) {
  reset_frame();
  open_unit(kTerminalOut, "out.txt", plat::OpenStatus::Unknown);
  svc::TELUMA(kTerminalOut, 5, 4);
  svc::MSGOPT(1, -1);
  svc::MSGDSU(2);
  open_unit(kTerminalIn, terminal, plat::OpenStatus::Old);
  cmd::CIRINI(10, 10000000, kTerminalIn, kTerminalOut);
  if (!log.empty()) {
    std::filesystem::remove(log);
    open_unit(kLogUnit, log, plat::OpenStatus::Unknown);
    cmd::SETLOG(kLogUnit);
  }
}

// The command loop: DEFINE asks a type (alternatives, or an integer, real or text in their
// place), a text, an integer and a real; DIVO issues a message; EXIT ends. Returns the answers.
inline std::vector<std::string> run_commands() {
  const std::vector<std::string> commands = {"DEFINE", "DELETE", "DISPLAY", "DIVO", "EXIT"};
  const std::vector<std::string> types = {"SN-CURVE", "TIME-RANGE", "TRANSFER-FUNCTION", "END"};
  std::vector<std::string> answers;
  for (int guard = 0; guard < 200; ++guard) {
    int icom = 0;
    cmd::NXTCOM(icom, "# ", commands);
    if (cmd::CHKBRK()) continue;
    cmd::SETLFL();
    if (icom == -1 || icom == 5) {
      cmd::WRILOG();
      answers.push_back("END " + std::to_string(icom));
      return answers;
    }
    answers.push_back("COMMAND " + commands[static_cast<std::size_t>(icom - 1)]);
    if (icom == 4) {
      svc::MSGPUT("DIVO DONE");
      svc::MSGUSE(0);
    }
    if (icom == 2) {
      cmd::ALWINT();
      cmd::ALWREA();
    }
    if (icom == 3) cmd::ALWTXT();
    if (icom > 3) continue;
    int type = 0;
    cmd::NXTALT(type, 4, "Type of data", types);
    if (cmd::CHKBRK()) continue;
    std::string text;
    int length = 0;
    cmd::GETATX(text, length);
    answers.push_back("TYPE " + std::to_string(type) + " " + std::to_string(cmd::GETAIN()) + " " +
                      std::to_string(cmd::GETARE()) + " [" + text + "]");
    std::string name(40, ' ');
    cmd::NXTTXT(name, length, "NONAME", "Name");
    if (cmd::CHKBRK()) continue;
    answers.push_back("NAME [" + name.substr(0, static_cast<std::size_t>(std::max(length, 0))) + "]");
    std::int32_t count = 0;
    cmd::NXTINT(count, 10, "Count");
    if (cmd::CHKBRK()) continue;
    answers.push_back("COUNT " + std::to_string(count));
    float factor = 0;
    cmd::NXTREA(factor, 5.0F, "Factor");
    if (cmd::CHKBRK()) continue;
    answers.push_back("FACTOR " + std::to_string(factor));
  }
  cmd::WRILOG();
  return answers;
}

}  // namespace fuzz
