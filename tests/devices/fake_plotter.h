// A fake plotter for the live dialogue of the pen-plotter driver: a pseudo-terminal whose
// other end keeps every byte the driver sends and answers each question it finds there from a
// table (status words, limits, digitised points), or never answers.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace hpgltest {

class FakePlotter {
 public:
  // ANSWERS: question -> reply line (with its line feed); an empty table never answers.
  explicit FakePlotter(std::map<std::string, std::string> answers) : answers_(std::move(answers)) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    struct termios t {};
    ::tcgetattr(master_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(master_, TCSANOW, &t);
    name_ = ::ptsname(master_);
    thread_ = std::thread([this] { serve(); });
  }
  ~FakePlotter() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (master_ >= 0) ::close(master_);
  }
  FakePlotter(const FakePlotter&) = delete;
  FakePlotter& operator=(const FakePlotter&) = delete;

  // The terminal the driver opens.
  [[nodiscard]] const std::string& line() const { return name_; }
  // Everything received so far.
  [[nodiscard]] std::string received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return got_;
  }
  // Waits until the driver closed its end (at most 20 s), then everything received.
  [[nodiscard]] std::string received_to_the_end() {
    for (int i = 0; i < 200 && !closed_; ++i) ::usleep(100000);
    return received();
  }

 private:
  void serve() {
    std::size_t scanned = 0;
    bool opened = false;
    while (!stop_) {
      struct pollfd p {master_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buf[256];
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) {
        // No slave open (yet, or any more).
        if (opened) closed_ = true;
        ::usleep(20000);
        continue;
      }
      opened = true;
      std::string replies;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        got_.append(buf, static_cast<std::size_t>(n));
        // Each question found in order gets its answer.
        for (;;) {
          std::size_t best = std::string::npos;
          const std::string* answer = nullptr;
          std::size_t length = 0;
          for (const auto& [question, reply] : answers_) {
            const std::size_t at = got_.find(question, scanned);
            if (at != std::string::npos && at < best) {
              best = at;
              answer = &reply;
              length = question.size();
            }
          }
          if (answer == nullptr) break;
          replies += *answer;
          scanned = best + length;
        }
      }
      if (!replies.empty()) (void)!::write(master_, replies.data(), replies.size());
    }
  }

  std::map<std::string, std::string> answers_;
  int master_ = -1;
  std::string name_;
  std::thread thread_;
  std::mutex mutex_;
  std::string got_;
  volatile bool stop_ = false;
  volatile bool closed_ = false;
};

}  // namespace hpgltest
