// Handing a finished document to the print queue that talvo.ini names in section [Printer], key
// Queue: "lp -d QUEUE -- FILE", with lp found on PATH and started with an argument vector (never
// through a shell), waited for at most 30 seconds. A queue name that is not a plain name is
// refused and nothing is run. Once a termination signal has come lp is not started, and a wait
// for it ends at once. The caller issues the lines of queue_lines as its message.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plat {

inline constexpr int kQueueTimeLimitMs = 30000;

enum class QueueStatus {
  none,         // no queue named: nothing to do
  sent,         // lp ran and ended with code 0
  refused,      // the name is not a plain name
  no_program,   // no lp on PATH
  not_started,  // lp could not be started (detail: the errno)
  failed,       // lp ended with another code (detail: the code)
  timed_out,    // lp ran over the time limit and was killed
  run_ending,   // a termination signal had come: lp not started (detail: the signal)
  left_running, // a termination signal came while lp ran: left to end alone (detail: the signal)
};
struct QueueResult {
  QueueStatus status = QueueStatus::none;
  std::string queue;
  int detail = 0;
};

// Letters, digits, "-", "_" and "."; not empty and no leading "-".
[[nodiscard]] bool plain_queue_name(std::string_view name);
// Prints FILE on the configured queue (see above).
[[nodiscard]] QueueResult send_to_print_queue(const std::string& file,
                                              int limit_ms = kQueueTimeLimitMs);
// The lines that report R for FILE; none for none and sent.
[[nodiscard]] std::vector<std::string> queue_lines(const QueueResult& r, const std::string& file);

}  // namespace plat
