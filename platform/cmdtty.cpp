// Controlling terminal through /dev/tty, opened for each question and closed after it.
#include "platform/cmdtty.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace plat {

namespace {

class TtyFd {
 public:
  TtyFd() : fd_(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) {}
  TtyFd(const TtyFd&) = delete;
  TtyFd& operator=(const TtyFd&) = delete;
  ~TtyFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] int get() const { return fd_; }

 private:
  int fd_;
};

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::optional<std::string> ask_controlling_terminal(std::string_view question) {
  TtyFd tty;
  if (tty.get() < 0) return std::nullopt;
  if (!write_all(tty.get(), question)) return std::nullopt;
  std::string answer;
  constexpr std::size_t kMaxAnswer = 256;
  for (;;) {
    char c = 0;
    ssize_t n = ::read(tty.get(), &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return answer.empty() ? std::nullopt : std::optional<std::string>(answer);
    if (c == '\n') return answer;
    if (answer.size() < kMaxAnswer) answer.push_back(c);
  }
}

}  // namespace plat
