// Child processes by posix_spawn; waiting retries interrupted calls.
#include "platform/process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace plat {

namespace {

bool processes_refused = false;

int wait_for(pid_t pid) {
  int st = 0;
  while (waitpid(pid, &st, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(st)) return WEXITSTATUS(st);
  if (WIFSIGNALED(st)) return 128 + WTERMSIG(st);
  return -1;
}

SpawnResult spawn(const std::string& program, const std::vector<std::string>& argv, bool wait) {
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
  int rc = posix_spawn(&pid, program.c_str(), nullptr, nullptr, args.data(), environ);
  if (rc != 0) {
    r.error = rc;
    return r;
  }
  r.started = true;
  if (wait) r.exit_code = wait_for(pid);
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

std::string error_text(int error) { return std::strerror(error); }

}  // namespace plat
