// The print queue: the configured name, its check, and lp by argument vector.
#include "platform/printqueue.h"

#include <algorithm>

#include "platform/ini.h"
#include "platform/process.h"
#include "platform/svcsys.h"

namespace plat {

// The empty test comes first because front() on an empty view is undefined and all_of would accept
// it. Characters are compared by range, so the locale plays no part: "lp-2.a" passes, "-o" and "a
// b" do not.
bool plain_queue_name(std::string_view name) {
  if (name.empty() || name.front() == '-') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
  });
}

QueueResult send_to_print_queue(const std::string& file, int limit_ms) {
  QueueResult r;
  // A missing key and an empty value end alike, with status none and no message.
  r.queue = ini_value("talvo.ini", "Printer", "Queue").value_or("");
  if (r.queue.empty()) return r;
  if (!plain_queue_name(r.queue)) {
    r.status = QueueStatus::refused;
    return r;
  }
  // A run that is ending on a signal keeps its documents: lp could hold its wind-up for as long
  // as the time limit.
  if (termination_signal() != 0) {
    r.status = QueueStatus::run_ending;
    r.detail = termination_signal();
    return r;
  }
  // The full path is needed because run_program_limited does not search PATH.
  const std::string lp = find_on_path("lp");
  if (lp.empty()) {
    r.status = QueueStatus::no_program;
    return r;
  }
  // The first "lp" is argv[0]; "--" ends the options, so a file name starting with "-" is still
  // taken as a file.
  const SpawnResult run = run_program_limited(lp, {"lp", "-d", r.queue, "--", file}, limit_ms);
  // The order of these tests matters: a child left running keeps exit code -1, and one killed at
  // the limit normally gives 128 + 9 = 137, so testing the exit code earlier would report both as
  // failed.
  if (!run.started) {
    r.status = QueueStatus::not_started;
    r.detail = run.error;
  } else if (run.left_running) {
    r.status = QueueStatus::left_running;
    r.detail = termination_signal();
  } else if (run.timed_out) {
    r.status = QueueStatus::timed_out;
  } else if (run.exit_code != 0) {
    r.status = QueueStatus::failed;
    // An lp killed by a signal from elsewhere also lands here, with 128 plus the signal.
    r.detail = run.exit_code;
  } else {
    r.status = QueueStatus::sent;
  }
  return r;
}

std::vector<std::string> queue_lines(const QueueResult& r, const std::string& file) {
  std::string first;
  switch (r.status) {
    case QueueStatus::none:
    case QueueStatus::sent: return {};
    case QueueStatus::refused: first = "PRINT QUEUE NAME REFUSED: " + r.queue; break;
    case QueueStatus::no_program: first = "NO lp PROGRAM ON PATH FOR PRINT QUEUE " + r.queue; break;
    case QueueStatus::not_started:
      first = "lp COULD NOT BE STARTED: " + error_text(r.detail);
      break;
    case QueueStatus::failed:
      first = "lp ENDED WITH EXIT CODE " + std::to_string(r.detail) + " FOR QUEUE " + r.queue;
      break;
    case QueueStatus::timed_out:
      first = "lp DID NOT END WITHIN " + std::to_string(kQueueTimeLimitMs / 1000) +
              " SECONDS FOR QUEUE " + r.queue;
      break;
    case QueueStatus::run_ending:
      first = "THE RUN ENDS ON SIGNAL " + std::to_string(r.detail) + ": NOTHING HANDED TO QUEUE " + r.queue;
      break;
    case QueueStatus::left_running:
      // This case returns its own pair, since lp may still print the document and the shared
      // closing line would deny that.
      return {"THE RUN ENDS ON SIGNAL " + std::to_string(r.detail) + ": lp IS LEFT TO END ON ITS OWN FOR QUEUE " +
                  r.queue,
              "THE DOCUMENT " + file + " IS KEPT, PRINTED ONLY IF lp ENDS WELL"};
  }
  return {first, "THE DOCUMENT " + file + " IS KEPT, NOT PRINTED"};
}

}  // namespace plat
