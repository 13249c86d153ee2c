// Child processes by posix_spawn; waiting retries interrupted calls.
#include "platform/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/host.h"
#include "platform/svcsys.h"

extern char** environ;

namespace plat {

namespace {

bool processes_refused = false;

// The program ignores SIGPIPE and SIGXFSZ (svcsys.h), and an ignored signal stays ignored
// across exec: a child gets both back at their defaults, as a program expects them.
struct DefaultSignals {
  posix_spawnattr_t attr;
  DefaultSignals() {
    posix_spawnattr_init(&attr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    sigaddset(&set, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attr, &set);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  }
  ~DefaultSignals() { posix_spawnattr_destroy(&attr); }
  DefaultSignals(const DefaultSignals&) = delete;
  DefaultSignals& operator=(const DefaultSignals&) = delete;
};

const DefaultSignals& default_signals() {
  static const DefaultSignals d;
  return d;
}

int exit_code_of(int st) {
  if (WIFEXITED(st)) return WEXITSTATUS(st);
  if (WIFSIGNALED(st)) return 128 + WTERMSIG(st);
  return -1;
}

int wait_for(pid_t pid) {
  int st = 0;
  while (waitpid(pid, &st, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return exit_code_of(st);
}

// Polls the child until it ends or LIMIT_MS have passed; then kills and reaps it. Once a
// termination signal has come the wait ends at once and the child is left to end on its own.
void wait_limited(pid_t pid, int limit_ms, SpawnResult& r) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    int st = 0;
    const pid_t done = waitpid(pid, &st, WNOHANG);
    if (done == pid) {
      r.exit_code = exit_code_of(st);
      return;
    }
    if (done < 0 && errno != EINTR) return;
    if (termination_signal() != 0) {
      r.left_running = true;
      return;
    }
    if (std::chrono::steady_clock::now() >= until) break;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
  r.timed_out = true;
  (void)kill(pid, SIGKILL);
  r.exit_code = wait_for(pid);
}

SpawnResult spawn(const std::string& program, const std::vector<std::string>& argv, bool wait,
                  int limit_ms = -1) {
  SpawnResult r;
  if (processes_refused) {
    r.error = EPERM;
    return r;
  }
  // The system takes terminated texts: a NUL inside would start a shorter, other command.
  bool has_nul = program.find('\0') != std::string::npos;
  for (const auto& a : argv) has_nul = has_nul || a.find('\0') != std::string::npos;
  if (has_nul) {
    r.error = EINVAL;
    return r;
  }
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), nullptr, &default_signals().attr, args.data(), environ);
  if (rc != 0) {
    r.error = rc;
    return r;
  }
  r.started = true;
  if (limit_ms >= 0) {
    wait_limited(pid, limit_ms, r);
  } else if (wait) {
    r.exit_code = wait_for(pid);
  }
  return r;
}

}  // namespace

void refuse_processes_for_tests(bool on) { processes_refused = on; }

SpawnResult run_shell(std::string_view command, bool wait) {
  return spawn("/bin/sh", {"sh", "-c", std::string(command)}, wait);
}

SpawnResult run_program(std::string_view program, const std::vector<std::string>& argv, bool wait) {
  return spawn(std::string(program), argv, wait);
}

SpawnResult run_program_limited(std::string_view program, const std::vector<std::string>& argv,
                                int limit_ms) {
  return spawn(std::string(program), argv, true, std::max(limit_ms, 0));
}

std::string find_on_path(std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos) return "";
  const std::string path = env_value("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find(':', start);
    std::string folder = path.substr(start, end == std::string::npos ? end : end - start);
    if (folder.empty()) folder = ".";
    const std::string candidate = folder + "/" + std::string(name);
    if (is_executable_file(candidate)) return candidate;
    if (end == std::string::npos) return "";
    start = end + 1;
  }
}

std::string error_text(int error) { return std::strerror(error); }

}  // namespace plat
