// The command log: each command's answers as the program understood them (full words, defaults
// written out), the message lines issued meanwhile behind "%% ", and the user's comments. The
// file replays as a command input file.
//
// Log file records (formatted text lines):
//   " " + accepted-input text     a command record (at most 512 characters of answers)
//   "%% " + message line          skipped on replay
//   "%  " + text, or " %..."      a comment, echoed and copied on replay
#include <algorithm>
#include <tuple>
#include <utility>

#include "cmdinput/cirdan_state.h"
#include "platform/recio.h"
#include "services/files.h"
#include "services/grenot.h"
#include "services/pemrud.h"

namespace cmd {

namespace {

bool logging() {
  auto& s = state();
  return s.log_open == 1 && s.log_command == 1 && s.log_unit >= 0;
}

// A message that cannot wait writes the pending message lines and the answers before the last
// one. The last answer stays in the accepted-input line: until the next read it may still be
// refused (NEWTRY), and a refused answer written to the log would replay as given. The record
// is cut before the separator of that answer, as the replacement of an answer does.
void write_messages_keeping_last_answer() {
  auto& s = state();
  if (s.token_end <= 0) {
    WRILOG();
    return;
  }
  const int start = std::clamp(s.token_start, 0, std::min(s.fill, kLineLength));
  int cut = start;
  if (cut > 0 && (s.accepted[static_cast<std::size_t>(cut - 1)] == ' ' ||
                  s.accepted[static_cast<std::size_t>(cut - 1)] == ','))
    --cut;
  const int end = std::max(s.token_end - start, 0);
  const std::string kept = s.accepted.substr(static_cast<std::size_t>(start),
                                             static_cast<std::size_t>(std::max(s.fill - start, 0)));
  s.token_end = cut;
  WRILOG();
  s.accepted = std::string(kLineLength, ' ');
  s.accepted.replace(0, kept.size(), kept);
  s.fill = static_cast<int>(kept.size());
  s.token_start = 0;
  s.token_end = kept.empty() ? -1 : end;
}

// The accepted-input line is cut before the answer being read (at its token start).
void cut_at_answer() {
  auto& s = state();
  s.fill = std::clamp(std::min(s.token_start, s.fill), 0, kLineLength);
}

// The accepted-input line ends in a separator.
bool ends_in_separator() {
  const auto& s = state();
  if (s.fill <= 0) return false;
  const char last = s.accepted[static_cast<std::size_t>(s.fill - 1)];
  return last == ' ' || last == ',';
}

}  // namespace

bool write_log_record(std::string_view text) {
  auto& s = state();
  int ios = plat::ru_write_line(s.log_unit, text);
  if (ios == 0) return true;
  ECHLIN("     FAILED TO WRITE ON LOG FILE");
  std::string msg;
  svc::IOSTXT(ios, msg);
  ECHLIN(trimmed(msg));
  LOGOFF();
  svc::MarkLogIncomplete();
  return false;
}

void SETLOG(int unit) {
  auto& s = state();
  s.log_unit = unit;
  s.log_open = 1;
  s.log_command = 0;
}

void LOGOFF() {
  auto& s = state();
  s.log_unit = -1;
  s.log_open = 0;
  s.log_command = 0;
}

void SETLFL() { state().log_command = 1; }
void CLRLFL() { state().log_command = 0; }

void WRILOG() {
  auto& s = state();
  if (s.token_end > 0) {
    int end = std::min(s.token_end, kLineLength);
    std::string_view text = std::string_view(s.accepted).substr(0, static_cast<std::size_t>(end));
    if (ISTERM()) ECHLIN(text);
    if (logging()) (void)write_log_record(" " + std::string(text));
    int rest = std::max(std::min(s.fill, kLineLength) - end, 0);
    std::string tail = s.accepted.substr(static_cast<std::size_t>(end), static_cast<std::size_t>(rest));
    s.accepted = std::string(kLineLength, ' ');
    s.accepted.replace(0, tail.size(), tail);
    s.fill = rest;
    s.token_end = -1;
    s.token_start = 0;
  }
  if (s.pending_count >= 0) {
    for (int k = 0; k < s.pending_count && logging(); ++k) {
      std::string_view line = trimmed(s.pending[static_cast<std::size_t>(k)]);
      if (line.empty()) line = " ";
      if (!write_log_record(line)) break;
    }
    s.pending_count = 0;
  }
}

void FULLOG(std::string& text) {
  auto& s = state();
  if (s.fill < 0) system_error("FULLOG", "FILL POSITION BELOW 0");
  while (s.token_start < s.token_end &&
         s.accepted[static_cast<std::size_t>(s.token_start)] == ' ')
    ++s.token_start;

  std::size_t lead = text.find_first_not_of(' ');
  std::string value = lead == std::string::npos ? std::string() : text.substr(lead);
  value.resize(static_cast<std::size_t>(svc::LENTXT(value)));
  if (LOGSCN(value) == 1) {
    if (value.empty() || value.front() != '\'') value.insert(value.begin(), '\'');
    if (value.size() < 2 || value.back() != '\'') value.push_back('\'');
  }
  if (value.size() > static_cast<std::size_t>(kLineLength)) value.resize(kLineLength);
  // The caller's text gets the logged form, left-justified.
  if (text.size() < value.size()) {
    text = value;
  } else {
    svc::fill_fixed(text, value);
  }

  auto build = [&]() {
    std::string prefix = s.accepted.substr(0, static_cast<std::size_t>(s.token_start));
    std::string tail = s.accepted.substr(static_cast<std::size_t>(s.token_end),
                                         static_cast<std::size_t>(std::max(s.fill - s.token_end, 0)));
    if (!prefix.empty()) {
      char& c = prefix.back();
      if (c == ',') {
        if (prefix.size() == 1) {
          prefix.clear();
        } else {
          c = ' ';
        }
      } else if (c != ' ') {
        prefix.push_back(' ');
      }
    }
    return std::pair{prefix, tail};
  };
  auto [prefix, tail] = build();
  if (prefix.size() + value.size() + tail.size() > static_cast<std::size_t>(kLineLength) &&
      s.token_start > 0) {
    // Writes what precedes the answer and goes on at the front of an empty line. The
    // separator before the answer stays out of the written record: a record ending in ","
    // would replay as one more (empty) answer.
    int cut = s.token_start;
    char before = s.accepted[static_cast<std::size_t>(cut - 1)];
    if (before == ',' || before == ' ') --cut;
    int length = s.token_end - s.token_start;
    int separator_kept = s.token_start > cut ? 1 : 0;
    s.token_end = cut;
    WRILOG();
    s.token_start = separator_kept;
    s.token_end = s.token_start + length;
    std::tie(prefix, tail) = build();
    prefix.clear();
  }
  std::string line = prefix + value + tail;
  if (line.size() > static_cast<std::size_t>(kLineLength)) line.resize(kLineLength);
  s.accepted = std::string(kLineLength, ' ');
  s.accepted.replace(0, line.size(), line);
  s.token_start = static_cast<int>(prefix.size());
  s.token_end = std::min(s.token_start + static_cast<int>(value.size()), kLineLength);
  s.fill = static_cast<int>(line.size());
}

void log_given_up() {
  auto& s = state();
  cut_at_answer();
  while (ends_in_separator()) --s.fill;
  if (s.fill > kLineLength - 3) {
    s.token_end = s.fill;
    WRILOG();
  }
  std::string mark = (s.fill > 0 ? " " : "") + s.abort_command;
  s.accepted.replace(static_cast<std::size_t>(s.fill), mark.size(), mark);
  s.fill += static_cast<int>(mark.size());
  s.token_start = s.fill - static_cast<int>(s.abort_command.size());
  s.token_end = s.fill;
}

void log_without_last_answer() {
  auto& s = state();
  cut_at_answer();
  if (ends_in_separator()) --s.fill;  // the one put before the answer
  s.token_start = s.fill;
  s.token_end = s.fill > 0 ? s.fill : -1;
}

void log_typed_text() {
  auto& s = state();
  std::string_view token = TokenText();
  if (s.token_start >= 0 && s.token_start < s.token_end &&
      s.accepted[static_cast<std::size_t>(s.token_start)] == '\'')
    return;
  if (LOGSCN(token) == 0) return;
  std::string quoted = "'";
  for (char c : token) {
    quoted.push_back(c);
    if (c == '\'') quoted.push_back(c);
  }
  quoted.push_back('\'');
  FULLOG(quoted);
}

int LOGSCN(std::string_view text) {
  auto& s = state();
  std::string_view t = trimmed(text);
  if (t.find(s.abort_line) != std::string_view::npos) return 1;
  if (t.find(s.abort_command) != std::string_view::npos) return 1;
  if (t.find(s.all_defaults) != std::string_view::npos) return 1;
  // The first significant character as the line reader finds it (blanks and NULs skipped).
  std::size_t first = static_cast<std::size_t>(svc::FSTCHR(t) - 1);
  if (first >= t.size()) return 1;
  // At the start of a record these would make a comment or an operating-system command of it.
  if (t[first] == '%' || t[first] == '!') return 1;
  std::size_t inner = t.find(' ', first);
  return inner != std::string_view::npos ? 1 : 0;
}

void LOGMSG(int kind, std::string_view text) {
  auto& s = state();
  if (s.log_open != 1 || s.log_command != 1) return;
  if (s.pending_count >= static_cast<int>(s.pending.size())) write_messages_keeping_last_answer();
  auto cut = [&](std::size_t n) { return std::string(text.substr(0, std::min(text.size(), n))); };
  if (kind == 0) {
    write_messages_keeping_last_answer();
    s.pending[static_cast<std::size_t>(s.pending_count++)] = cut(80);
    write_messages_keeping_last_answer();
    return;
  }
  std::string line = (kind == 2 ? "%% " : "%  ") + cut(77);
  s.pending[static_cast<std::size_t>(s.pending_count++)] = line;
}

void LOGTXT(std::string_view text) {
  auto& s = state();
  s.token_start = s.fill;
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return;
  std::size_t end = text.find(' ', first);
  std::string_view word = text.substr(first, end == std::string_view::npos ? text.size() - first : end - first);
  int none = 0;
  PUTCAR(' ', none);
  for (char c : word) PUTCAR(c, none);
  s.token_end = s.fill;
}

bool IsCommandLogFile(std::string_view file) {
  auto& s = state();
  if (s.log_open != 1 || s.log_unit < 0) return false;
  return plat::ru_unit_of(trimmed(file)) == s.log_unit;
}

}  // namespace cmd
