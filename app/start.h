// The program's frame: the process entry (StartRoutine: registrations, argument text, front end,
// AppMain, exit), the main routine AppMain with its steps in run order, and the program's own
// version routine.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace app {

// The program's name as the front end and the start-up know it.
inline constexpr std::string_view kProgramName = "MARLINEX";

// The argument text handed to the front end: "/INTERFACE=PICK /STATUS=OLD /NAME=MARLINEX", then,
// when the user gave arguments, one blank and the user's texts separated by blanks. A text that
// holds a blank is quoted again (its value when it is a "/NAME=value" switch), so that the
// switch parser sees it as one item.
[[nodiscard]] std::string BuildArgumentText(std::span<const std::string> user_arguments);

// Connects the modules that lower ones call upward: the front end to the program services and
// the command input, the on-screen menu to the command input.
void ConnectModules();

// The process entry: never returns (ends through PGEXIT with AppMain's exit code, or 1 when the
// front end fails).
[[noreturn]] void StartRoutine(std::span<const std::string> user_arguments);

// The main routine: registrations, start-up, data base, command loop, end of run.
void AppMain();
// The exit code the run of AppMain asks for: 0 after a normal end, 2 when the data base could
// not be opened.
[[nodiscard]] int AppExitCode();
// Its first step: the sixteen version routines of the modules, VERSION_1 to VERSION_16.
void RegisterVersionRoutines();

// The program's version routine (see services/wikora.h).
void MARVRS(std::string& name, std::string& title, std::string& version, std::string& update,
            std::string& fifth, std::string& date);

}  // namespace app
