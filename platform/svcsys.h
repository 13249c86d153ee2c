// Process services of the program frame: the end of the process, the processor time used, the
// Ctrl+C catcher of the console front end and direct writes to the standard error stream.
#pragma once

#include <cstdint>
#include <string_view>

namespace plat {

// Ends the process with CODE after the C library's clean-up (streams flushed).
[[noreturn]] void exit_process(int code);
// A routine exit_process calls first, for a harness that runs the program's code many times in
// one process (it throws to leave the run; should it return, the process ends). None: 0.
using ExitHook = void (*)(int code);
void set_exit_hook_for_tests(ExitHook hook);
// Processor time used by the process so far, in hundredths of a second (truncated).
[[nodiscard]] std::int64_t cpu_hundredths();
// Catches SIGINT from now on: a press is remembered instead of ending the process. Interrupted
// reads go on (the signal does not break a terminal read).
void catch_interrupts();
// Catches SIGTERM and SIGHUP from now on: the signal is remembered (termination_signal) and a
// read waiting for input gives up, so the run can end through its wind-up.
void catch_termination();
// Ignores SIGPIPE and SIGXFSZ from now on: a write to a closed pipe fails with EPIPE and a write
// past the file-size limit with EFBIG, each reported where it happens, instead of ending the
// process on the spot. Children get both back at their defaults (process.h).
void ignore_write_signals();
// Called on a write to the closed standard output (EPIPE): the run ends as on SIGHUP, with
// SIGPIPE as its termination signal, unless a termination signal came first.
void note_output_closed();
// The number of the termination signal that arrived, or 0.
[[nodiscard]] int termination_signal();
// Marks the start of the run's wind-up. Until then, once a termination signal arrived, an open
// or a stream read is refused (EINTR) instead of waiting; the wind-up itself reads and opens
// as ever, so it can still save the data base.
void begin_wind_up();
// True when a termination signal arrived and the wind-up has not begun: a call that may wait
// without end (an open, a stream read, the next screen event) is not started.
[[nodiscard]] bool termination_refuses_waits();
// True when SIGINT arrived since the last call; the mark is cleared.
[[nodiscard]] bool take_interrupt();
// Writes TEXT to the standard error stream and flushes it.
void write_stderr(std::string_view text);

}  // namespace plat
