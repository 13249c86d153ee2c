// Starting a process from a test: an argument vector (no shell), its folder, its standard
// input, output and error redirected to files, and extra environment entries.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace mxtest {

struct ProcessSpec {
  std::filesystem::path folder;       // the current folder of the process; empty: ours
  std::filesystem::path input;        // standard input; empty: /dev/null
  std::filesystem::path output;       // standard output; empty: ours
  std::filesystem::path error;        // standard error; empty: ours (same as output: shared)
  std::vector<std::string> env;       // "NAME=value" entries in place of ours of that name
};

// Starts ARGV[0] (a path) with ARGV and waits for it: its exit code, 128 + the signal that
// ended it, or -1 when it could not be started.
[[nodiscard]] int run_process(const std::vector<std::string>& argv, const ProcessSpec& spec = {});

// Starts ARGV as run_process does, standard input from INPUT_FD when it is 0 or more, without
// waiting: the process id, or -1.
[[nodiscard]] int start_process(const std::vector<std::string>& argv, const ProcessSpec& spec,
                                int input_fd = -1);
// Waits for a process of start_process: its exit code, 128 + its signal, or -1.
[[nodiscard]] int wait_process(int pid);

// A process whose standard input the test writes piece by piece: its id (-1 when it could
// not be started) and the write end of its input (-1 then too).
struct PipedProcess {
  int pid = -1;
  int input = -1;
};
// Starts ARGV as start_process does, its standard input a pipe; as user nobody (its scratch
// files in /tmp) when AS_NOBODY and the test runs as root. Both ends are close-on-exec: the
// process must not hold the write end of its own input, or it never sees the end of it.
[[nodiscard]] PipedProcess start_piped(std::vector<std::string> argv, const ProcessSpec& spec,
                                       bool as_nobody = false);
// When the test runs as root, the folder DIR and the files in it handed to user nobody, for a
// run of start_piped as nobody: false when one could not be.
[[nodiscard]] bool give_to_nobody(const std::filesystem::path& dir);

// ARGV started in FOLDER, standard input from the file INPUT there (empty: /dev/null), standard
// output and error to the files OUTPUT and ERROR there.
[[nodiscard]] int run_in_folder(const std::vector<std::string>& argv,
                                const std::filesystem::path& folder, const std::string& input,
                                const std::string& output, const std::string& error);

// This binary started again in its child mode MODE with ARGS, standard output and error to
// the file LOG (see child_mode.h).
[[nodiscard]] int run_child(const std::string& mode, const std::vector<std::string>& args,
                            const std::filesystem::path& log);

// This test binary's own path, for the child modes (see child_mode.h).
[[nodiscard]] std::string self_path();

}  // namespace mxtest
