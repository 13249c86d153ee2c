// Process services of the program frame (exit, processor time, Ctrl+C, standard error).
#include "platform/svcsys.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/sysfile.h"

namespace plat {
namespace {

// Set by the signal handler, taken by take_interrupt. Lock-free so the handler may touch it.
std::atomic<int> interrupt_pending{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void on_interrupt(int) { interrupt_pending.store(1); }

std::atomic<int> termination_pending{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void on_termination(int signal_number) { termination_pending.store(signal_number); }

// Set once by begin_wind_up; only the main line of the program touches it.
bool wind_up_begun = false;

ExitHook exit_hook = nullptr;

}  // namespace

void set_exit_hook_for_tests(ExitHook hook) { exit_hook = hook; }

void exit_process(int code) {
  if (exit_hook != nullptr) exit_hook(code);
  std::fflush(nullptr);
  std::exit(code);
}

std::int64_t cpu_hundredths() {
  timespec ts{};
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts) != 0) return 0;
  return static_cast<std::int64_t>(ts.tv_sec) * 100 + ts.tv_nsec / 10000000;
}

void catch_interrupts() {
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
}

void catch_termination() {
  struct sigaction action {};
  action.sa_handler = on_termination;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;   // a waiting read returns (EINTR) instead of going on
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

void ignore_write_signals() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(SIGPIPE, &action, nullptr);
  sigaction(SIGXFSZ, &action, nullptr);
}

void note_output_closed() {
  int none = 0;
  (void)termination_pending.compare_exchange_strong(none, SIGPIPE);
}

int termination_signal() { return termination_pending.load(); }

void begin_wind_up() { wind_up_begun = true; }

bool termination_refuses_waits() { return !wind_up_begun && termination_pending.load() != 0; }

bool take_interrupt() { return interrupt_pending.exchange(0) != 0; }

void write_stderr(std::string_view text) {
  std::fflush(stdout);
  (void)sys_write(STDERR_FILENO, text.data(), text.size(), -1);
}

}  // namespace plat
