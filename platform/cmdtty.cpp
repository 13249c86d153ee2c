// Controlling terminal through /dev/tty, opened for each question and closed after it.
#include "platform/cmdtty.h"

#include "platform/sysfile.h"

namespace plat {

// Sends the question, then collects the answer byte by byte; a bare newline gives an empty string,
// not nullopt.
std::optional<std::string> ask_controlling_terminal(std::string_view question) {
  OpenMode mode;
  mode.write = true;
  mode.no_controlling_terminal = true;
  int err = 0;
  File tty = File::open("/dev/tty", mode, err);
  if (!tty.is_open()) return std::nullopt;
  if (tty.write(question.data(), question.size()) != 0) return std::nullopt;
  std::string answer;
  constexpr std::size_t kMaxAnswer = 256;
  for (;;) {
    char c = 0;
    const std::int64_t n = tty.read(&c, 1);
    // End of input or a read error still returns a partial answer.
    if (n <= 0) return answer.empty() ? std::nullopt : std::optional<std::string>(answer);
    if (c == '\n') return answer;
    // Bytes past 256 are dropped, yet reading goes on to the line's end.
    if (answer.size() < kMaxAnswer) answer.push_back(c);
  }
}

}  // namespace plat
