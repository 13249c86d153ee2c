// Child processes: a shell command ("/bin/sh -c TEXT") or a program with an argument vector,
// started with posix_spawn and optionally waited for. Nothing here passes text through a
// shell except run_shell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct SpawnResult {
  bool started = false;   // the process was created
  int exit_code = -1;     // its exit code when waited for (128 + signal when killed); -1 else
  int error = 0;          // errno of a failed start
  bool timed_out = false; // still running at the time limit (it was then killed)
  bool left_running = false;  // still running when a termination signal came (left alone)
};

// A program, argument or command holding a NUL character is not started (error EINVAL).
// Runs "/bin/sh -c COMMAND" with the standard streams inherited.
[[nodiscard]] SpawnResult run_shell(std::string_view command, bool wait);
// Runs PROGRAM (a path, not searched) with ARGV (argv[0] included).
[[nodiscard]] SpawnResult run_program(std::string_view program, const std::vector<std::string>& argv,
                                      bool wait);
// The same, waited for at most LIMIT_MS milliseconds: a child still running then is killed and
// reaped, and the result says timed_out. A termination signal (svcsys.h) ends the wait at once,
// also one that came before: the child is left to end on its own, and the result says
// left_running.
[[nodiscard]] SpawnResult run_program_limited(std::string_view program,
                                              const std::vector<std::string>& argv, int limit_ms);
// The first executable file NAME in the folders of PATH; "" when there is none, or when NAME is
// empty or holds a "/".
[[nodiscard]] std::string find_on_path(std::string_view name);
// While ON, no process is started (error EPERM): fuzzing and tests that must never run a
// command the input names.
void refuse_processes_for_tests(bool on);
// The system's text for an errno value.
[[nodiscard]] std::string error_text(int error);

}  // namespace plat
