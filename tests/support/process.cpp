// Process start through posix_spawn: no shell between the test and the program it runs.
#include "tests/support/process.h"

#include <fcntl.h>

#include <cerrno>
#include <string_view>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts programs with posix_spawn and turns their end into one exit code. Every launch goes
// through start_process, which builds the redirections, arguments and environment; run_process
// adds wait_process, while start_piped returns at once and leaves the caller to close the input
// end and wait for the id. The helpers for folders and child modes only fill a ProcessSpec and
// call run_process.
extern char** environ;

namespace mxtest {

int run_process(const std::vector<std::string>& argv, const ProcessSpec& spec) {
  const int pid = start_process(argv, spec);
  return pid < 0 ? -1 : wait_process(pid);
}

int start_process(const std::vector<std::string>& argv, const ProcessSpec& spec, int input_fd) {
  if (argv.empty()) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string input = spec.input.empty() ? "/dev/null" : spec.input.string();
  const std::string output = spec.output.string(), error = spec.error.string();
  if (input_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, input_fd, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  }
  if (!output.empty())
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Duplicating descriptor 1 gives both streams one file offset; opening the file twice would let
  // them overwrite each other.
  if (!error.empty() && error == output) {
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  } else if (!error.empty()) {
    posix_spawn_file_actions_addopen(&actions, 2, error.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  const std::string folder = spec.folder.string();
  // File actions run in the order added, so relative redirection paths above are opened from our
  // folder, before the child changes its own.
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());

  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  // An environment entry the test passes takes the place of ours of the same name (the first one found wins).
  const auto replaced = [&](const char* e) {
    const std::string_view ours(e);
    for (const std::string& mine : spec.env) {
      const std::size_t eq = mine.find('=');
      // The comparison includes the "=": "PATH=x" replaces "PATH=/bin" but not "PATHS=y".
      if (eq != std::string::npos && ours.substr(0, eq + 1) == std::string_view(mine).substr(0, eq + 1))
        return true;
    }
    return false;
  };
  for (char** e = environ; *e != nullptr; ++e)
    if (!replaced(*e)) env.push_back(*e);
  for (const std::string& e : spec.env) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);

  pid_t pid = 0;
  // The result is an error number, not -1 with errno, and args[0] is not searched for in PATH.
  const int started = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  return pid;
}

int wait_process(int pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    // A signal handled in the parent can interrupt the wait; the child is still running then, so
    // wait again.
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child killed by signal 9 gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

int run_in_folder(const std::vector<std::string>& argv, const std::filesystem::path& folder,
                  const std::string& input, const std::string& output, const std::string& error) {
  ProcessSpec spec;
  spec.folder = folder;
  // An empty input must stay empty to select /dev/null; joined, it would name the folder.
  if (!input.empty()) spec.input = folder / input;
  spec.output = folder / output;
  spec.error = folder / error;
  return run_process(argv, spec);
}

int run_child(const std::string& mode, const std::vector<std::string>& args,
              const std::filesystem::path& log) {
  std::vector<std::string> argv{self_path(), "--child", mode};
  argv.insert(argv.end(), args.begin(), args.end());
  ProcessSpec spec;
  spec.output = log;
  spec.error = log;
  return run_process(argv, spec);
}

// The link holds the binary's full path, so it works after the test has changed folder.
std::string self_path() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

PipedProcess start_piped(std::vector<std::string> argv, const ProcessSpec& spec, bool as_nobody) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return {};
  // setpriv and env each replace themselves with the next program, so the returned id is that of
  // the program itself.
  if (as_nobody && ::geteuid() == 0)
    argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                               "/usr/bin/env", "TMPDIR=/tmp"});
  // The copy made on descriptor 0 loses close-on-exec, so the child keeps its input while both
  // original pipe ends close.
  const int pid = start_process(argv, spec, fds[0]);
  ::close(fds[0]);
  if (pid <= 0) {
    ::close(fds[1]);
    return {};
  }
  return {pid, fds[1]};
}

bool give_to_nobody(const std::filesystem::path& dir) {
  if (::geteuid() != 0) return true;
  if (::chown(dir.c_str(), 65534, 65534) != 0) return false;
  for (const auto& f : std::filesystem::directory_iterator(dir))
    if (::chown(f.path().c_str(), 65534, 65534) != 0) return false;
  return true;
}

}  // namespace mxtest
