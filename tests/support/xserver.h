// An Xvfb server of its own for a test (on a free display, found with -displayfd), and the X
// tools the checks use against it (xwininfo, xwd with ImageMagick), and waiting for a condition.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/images.h"
#include "tests/support/process.h"

namespace mxtest {

// True when the shell finds TOOL.
inline bool have_tool(const std::string& tool) {
  return !shell_output("command -v " + tool + " 2>/dev/null").empty();
}

// Polls DONE every 50 ms until it holds, at most SECONDS long; its last answer.
inline bool wait_for(const std::function<bool()>& done, int seconds = 20) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

// DISPLAY names DISPLAY while this lives, and afterwards what it named before (or nothing).
class DisplayNamed {
 public:
  explicit DisplayNamed(const std::string& display) {
    if (const char* before = std::getenv("DISPLAY")) saved_ = before;
    setenv("DISPLAY", display.c_str(), 1);
  }
  ~DisplayNamed() {
    if (saved_) {
      setenv("DISPLAY", saved_->c_str(), 1);
    } else {
      unsetenv("DISPLAY");
    }
  }
  DisplayNamed(const DisplayNamed&) = delete;
  DisplayNamed& operator=(const DisplayNamed&) = delete;

 private:
  std::optional<std::string> saved_;
};

// An Xvfb server of 1024 x 768 pixels at 100 dots per inch on a free display. It does not reset
// when its last client goes: the checks' own tools come and go, and a reset would drop the
// connection of a run that is just opening the display.
class XServer {
 public:
  bool start() {
    // Only the server gets the write end: a later run holding it would keep the pipe open.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    if (fcntl(fds[1], F_SETFD, 0) != 0) return false;
    std::vector<std::string> args = {"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                     "1024x768x24", "-dpi", "100", "-nolisten", "tcp", "-noreset"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
      // The server goes with the test program, also when a check made it crash. Only calls
      // that are safe after a fork of a program with threads.
      if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent) ::_exit(127);
      const int null = ::open("/dev/null", O_RDWR);
      if (null >= 0) {
        for (int fd = 0; fd < 3; ++fd) (void)::dup2(null, fd);
      }
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (number.find('\n') == std::string::npos && poll(&p, 1, 60000) > 0) {
      char c[16];
      const ssize_t n = ::read(fds[0], c, sizeof c);
      if (n <= 0) break;
      number.append(c, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    if (pid_ < 0 || number.empty()) return false;
    display_ = ":" + number.substr(0, number.find('\n'));
    return true;
  }
  void kill() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      (void)mxtest::wait_process(pid_);
      pid_ = -1;
    }
  }
  ~XServer() { kill(); }
  [[nodiscard]] const std::string& display() const { return display_; }
  // A command run against this server.
  [[nodiscard]] std::string run(const std::string& command) const {
    return shell_output("DISPLAY=" + display_ + " " + command + " 2>/dev/null");
  }
  // The id of the window whose title begins with TITLE, empty when there is none.
  [[nodiscard]] std::string window(const std::string& title) const {
    std::istringstream tree(run("xwininfo -root -tree"));
    for (std::string line; std::getline(tree, line);) {
      if (line.find("\"" + title) == std::string::npos) continue;
      std::istringstream words(line);
      std::string id;
      words >> id;
      return id;
    }
    return {};
  }
  // The window's screenshot as a PNG.
  bool screenshot(const std::string& id, const std::filesystem::path& png) const {
    (void)run("xwd -silent -id " + id + " | convert xwd:- '" + png.string() + "'");
    return std::filesystem::exists(png);
  }

 private:
  int pid_ = -1;
  std::string display_;
};

}  // namespace mxtest
