// The token reader of the command input library: start-up, reading one line, splitting it into
// answers with separators, quotes and special keys, and the accepted-input line that becomes
// the command log record.
//
// Rules that always hold:
//  1. 0 <= read_position <= 513; 513 means the input line is used up.
//  2. 0 <= token_start <= fill <= 512 and token_end <= fill; token_end -1: nothing accepted.
//  3. The accepted-input line holds the answers as typed (quotes included), or the full words
//     and default texts that FULLOG put in their place; nothing else reaches the log record.
#include <algorithm>
#include <cassert>

#include "cmdinput/cirdan_state.h"
#include "cmdinput/menu_hooks.h"
#include "platform/recio.h"
#include "platform/svcsys.h"
#include "services/files.h"
#include "services/grenot.h"
#include "services/grenot_util.h"
#include "services/pemrud.h"
#include "services/teluma.h"
#include "services/wikora.h"

namespace cmd {

namespace {

CommandInputState g_state;

constexpr char kQuote = '\'';

bool is_separator(char c) { return c == ' ' || c == ',' || c == ';'; }

char line_char(int position) { return g_state.line[static_cast<std::size_t>(position - 1)]; }

// Skips the blanks after the current read position; false when the line ends first (the read
// position is then past the line).
bool skip_blanks() {
  auto& s = g_state;
  while (s.read_position + 1 <= kLineLength && line_char(s.read_position + 1) == ' ')
    ++s.read_position;
  if (s.read_position + 1 > kLineLength) {
    s.read_position = kLineLength + 1;
    return false;
  }
  return true;
}

// Code of the first control character of LINE other than a tab (NUL, DEL and the codes below
// 32 included), or -1. Such a line is refused: what the reader skips and what the command log
// writes would no longer agree, and a replay could run a line as another command.
int control_character(std::string_view line) {
  for (char c : line) {
    const auto code = static_cast<unsigned char>(c);
    if ((code < 32 && c != '\t') || code == 127) return code;
  }
  return -1;
}

// The comment line of the input as a command log record: without its first character when
// that is a blank, up to the last non-blank, behind one blank.
void copy_comment_to_log(std::string_view line) {
  auto& s = g_state;
  if (s.log_open != 1 || s.log_unit < 0) return;
  std::string_view body = trimmed(line);
  if (!body.empty() && body.front() == ' ') body.remove_prefix(1);
  (void)write_log_record(" " + std::string(body));
}

// A command input file that could not be read on is left for the terminal, and the end of the
// run tells it was given up.
void give_up_command_file() {
  tell_command_file_given_up();
  SETTRM();
}

// Gets a new line for GETPAR (comments, operating-system commands, the end of a command input
// file and read errors are handled here). Ends with the line taken or "..", exhausted set.
void take_new_line(std::string_view prompt) {
  auto& s = g_state;
  s.exhausted = 0;
  int count = 0;
  bool taken = false;
  std::string line;
  while (count < s.max_tries) {
    say_command_file_given_up();
    PRTLIN(s.terminal_out, prompt);
    int eof = 0;
    int ios = 0;
    GETLIN(s.current_in, line, eof, ios);
    end_if_terminated();
    if (eof != 1) count_command_file_line();
    if (eof == 1) {
      if (ISTERM()) {
        ECHLIN("* TERMINATED BY END-OF-FILE OR CONTROL-Z");
        count = s.max_tries;
        continue;
      }
      ECHLIN("END OF COMMAND INPUT FILE");
      SETTRM();
      if (FRCEXI("") == 1) {
        ECHLIN("PROGRAM EXIT REQUESTED FROM COMMAND LINE");
        line = "EXIT";
        taken = true;
        break;
      }
      continue;
    }
    if (ios == kIosLineRefused) {
      // Told why in GETLIN; like a read error, the line is not used and a command input
      // file is left.
      ++count;
      give_up_command_file();
      continue;
    }
    if (ios != 0) {
      std::string text;
      svc::IOSTXT(ios, text);
      ECHLIN(trimmed(text));
      ++count;
      give_up_command_file();
      continue;
    }
    int first = svc::FSTCHR(line);
    char c = first <= static_cast<int>(line.size()) ? line[first - 1] : ' ';
    if (c == '%') {
      WRILOG();
      bool silent = first < static_cast<int>(line.size()) && line[first] == '%';
      if (silent) continue;
      copy_comment_to_log(line);
      if (!ISTERM()) ECHLIN(trimmed(line));
      continue;
    }
    if (c == '!') {
      // Operating-system command: run and never logged, so a replayed log runs nothing.
      std::string_view rest = std::string_view(line).substr(static_cast<std::size_t>(first));
      if (svc::LENTXT(rest) > 0) svc::SYSCMD(trimmed(rest));
      continue;
    }
    if (!ISTERM()) ECHLIN(trimmed(line));
    taken = true;
    break;
  }
  if (!taken) {
    line = "..";
    s.exhausted = 1;
  }
  // "$" before any quote gives up the whole line.
  for (char ch : line) {
    if (ch == kQuote) break;
    if (ch == s.abort_line) {
      line = "..";
      break;
    }
  }
  line.resize(kLineLength, ' ');
  s.line = line;
  s.read_position = 0;
}

}  // namespace

CommandInputState& state() { return g_state; }

void system_error(std::string_view routine, std::string_view text) {
  svc::MSGPUT(text);
  svc::MSGSYS(routine);
}

std::string_view trimmed(std::string_view text) {
  return text.substr(0, static_cast<std::size_t>(svc::LENTXT(text)));
}

std::string_view accepted_text() {
  auto& s = g_state;
  return std::string_view(s.accepted).substr(0, static_cast<std::size_t>(std::max(s.fill, 0)));
}

void end_if_terminated() {
  const int signal_number = plat::termination_signal();
  if (signal_number == 0) return;
  // A command in progress is logged as given up, so its record replays as it ended; also one
  // whose answers so far are written already (a question waits with nothing typed): without
  // the mark a replay would take the next run's first command as that question's answer.
  auto& s = g_state;
  if (s.fill > 0 || s.token_end > 0 || s.command_open) {
    s.token_start = s.fill;
    log_given_up();
  }
  svc::EndRunBySignal(signal_number);
}

void allow_retry() {
  g_state.read_permission = 1;
  g_state.alive = 1;
}

bool read_answer(std::string_view routine, std::string_view prompt, std::string_view deflt,
                 int& help) {
  std::string line;
  int len = 0;
  PRMDEF(line, len, prompt, deflt, g_state.defaults_allowed, 0);
  GETPAR(std::string_view(line).substr(0, static_cast<std::size_t>(len)), help);
  if (g_state.token_length < 1) system_error(routine, "TOKEN LENGTH BELOW 1");
  return g_state.alive == 1;
}

namespace {

bool command_broken_hook() { return CHKBRK(); }

void log_message_hook(int kind, std::string_view text) { LOGMSG(kind, text); }

// The print module's page-full question goes through NXTALT; a given-up command keeps the
// default and reads nothing. Where a page breaks depends on the print destination and the page
// sizes, which a command input file cannot know: read from one, the question takes its default
// unasked, and an answer typed to it stays out of the log, so a log replays wherever its
// reports print.
int ask_alternative_hook(std::string_view prompt, const std::vector<std::string>& alternatives,
                         int default_number) {
  int answer = default_number;
  if (g_state.alive != 1 || !ISTERM()) return answer;
  g_state.read_permission = 1;
  NXTALT(answer, default_number, prompt, alternatives);
  // A command given up at the question keeps its give-up mark.
  if (g_state.alive == 1) log_without_last_answer();
  return answer;
}

}  // namespace

void CIRINI(int maxtry, std::int32_t largest, int inunit, int outunit) {
  auto& s = g_state;
  s.abort_line = '$';
  s.abort_command = "..";
  s.all_defaults = ';';
  TXTCAS("UPPER");
  s.max_tries = maxtry;
  s.largest = static_cast<float>(largest);
  s.terminal_in = inunit;
  s.terminal_out = outunit;
  menu::GPIINU(inunit);
  SETTRM();
  LOGOFF();
  SETNXF();
  NOTINT();
  NOTREA();
  NOTTXT();
  s.fill = 0;
  s.token_start = 0;
  s.token_end = -1;
  s.pending_count = 0;
  s.input_state = 2;
  s.alive = 1;
  s.read_permission = 1;
  s.line_mode = 1;
  s.default_text = std::string(kDefaultLength, ' ');
  s.help_entries.clear();
  svc::SetLogMessageHook(&log_message_hook);
  svc::SetCommandBrokenHook(&command_broken_hook);
  svc::SetAskAlternativeHook(&ask_alternative_hook);
  int ierr = 0;
  HLPINS("SUPPORT", &HLPSUP, ierr);
  HLPINS("GENERAL-SYNTAX", &HLPSYN, ierr);
  HLPINS("SPECIAL-KEYS", &HLPKEY, ierr);
  HLPINS("STATUS-LIST", &HLPSTL, ierr);
}

void CIRMOD(int mode) { g_state.mode = mode; }

void GETLIN(int unit, std::string& line, int& eof, int& iostat) {
  int status = 0;
  line.assign(kLineLength, ' ');
  menu::GPIMNU(unit, line, status);
  eof = 0;
  iostat = 0;
  if (status == -1) {
    eof = 1;
    return;
  }
  if (status == 0) {
    std::string read;
    int ios = plat::ru_read_line(unit, read, kLineLength);
    if (ios == plat::kIosEnd) {
      eof = 1;
      return;
    }
    if (ios == plat::kIosRecordTooLong) {
      int first = svc::FSTCHR(read);
      if (first <= static_cast<int>(read.size()) && read[static_cast<std::size_t>(first - 1)] == '!') {
        // A cut operating-system command would be another command: it is not run at all.
        svc::MSGPUT("OPERATING SYSTEM COMMAND LONGER THAN $$$ CHARACTERS, NOT RUN");
        svc::MSGINT(kLineLength);
        svc::MSGUSE(2);
        iostat = kIosLineRefused;
        return;
      }
      // Not cut silently: the first 512 characters are used, and the user is told.
      svc::MSGPUT("INPUT LINE LONGER THAN $$$ CHARACTERS, THE REST IS IGNORED");
      svc::MSGINT(kLineLength);
      svc::MSGUSE(2);
    } else if (ios != 0) {
      iostat = ios;
      return;
    }
    line = read;
    line.resize(kLineLength, ' ');
  }
  line.resize(kLineLength, ' ');
  if (int code = control_character(line); code >= 0) {
    svc::MSGPUT("INPUT LINE WITH CONTROL CHARACTER CODE $$$ REFUSED");
    svc::MSGINT(code);
    svc::MSGUSE(2);
    iostat = kIosLineRefused;
    return;
  }
  int first = svc::FSTCHR(line);
  if (first <= kLineLength && line[first - 1] == '!') return;
  if (g_state.case_option == 1) svc::UPCASE(line);
  svc::CNVCAS(line, "-Tab");
}

void GETCAI(char& ch, int& quotes, int& inquote) {
  auto& s = g_state;
  quotes = 0;
  if (s.read_position < 0) system_error("GETCAI", "READ POSITION BELOW 1");
  for (;;) {
    ++s.read_position;
    if (s.read_position > kLineLength) {
      s.read_position = kLineLength + 1;
      if (inquote != 0) {
        inquote = 0;
        ++quotes;
        s.quote_closed_by_line_end = 1;
      }
      ch = ',';
      return;
    }
    char c = line_char(s.read_position);
    if (c == kQuote) {
      ++quotes;
      if (inquote == 0) {
        inquote = 1;
        continue;
      }
      // A quote inside a quoted text: doubled it stands for one, otherwise it closes the text.
      ++s.read_position;
      if (s.read_position > kLineLength) {
        s.read_position = kLineLength + 1;
        inquote = 0;
        ch = ',';
        return;
      }
      c = line_char(s.read_position);
      if (c == kQuote) {
        ch = kQuote;
        return;
      }
      inquote = 0;
    }
    if (inquote != 0) {
      ch = c;
      return;
    }
    if (c == ' ') {
      if (!skip_blanks()) {
        ch = ',';
        return;
      }
      char next = line_char(s.read_position + 1);
      if (next == ',') {
        ++s.read_position;
        if (!skip_blanks()) {
          ch = ',';
          return;
        }
        ch = ',';
        return;
      }
      if (next == ';') {
        ++s.read_position;
        ch = ';';
        return;
      }
      ch = ' ';
      return;
    }
    if (c == ',') {
      (void)skip_blanks();
      ch = ',';
      return;
    }
    ch = c;
    return;
  }
}

void PUTCAR(char ch, int& quotes) {
  auto& s = g_state;
  if (s.fill < 0) system_error("PUTCAR", "FILL POSITION BELOW 0");
  if (s.fill >= kLineLength - quotes) {
    WRILOG();
    if (s.fill < 0) system_error("PUTCAR", "FILL POSITION BELOW 0");
  }
  for (; quotes > 0; --quotes)
    if (s.fill < kLineLength) s.accepted[static_cast<std::size_t>(s.fill++)] = kQuote;
  quotes = 0;
  if (s.fill < kLineLength) s.accepted[static_cast<std::size_t>(s.fill++)] = ch;
  if (s.token_length < 0) system_error("PUTCAR", "TOKEN LENGTH BELOW 0");
  if (s.token_length < kLineLength) s.token[static_cast<std::size_t>(s.token_length++)] = ch;
}

void GETCAO(char& ch, int& inquote) {
  auto& s = g_state;
  if (s.fill > kLineLength) system_error("GETCAO", "FILL POSITION ABOVE 512");
  if (s.fill <= 0) {
    s.fill = 0;
    ch = ',';
    inquote = 0;
    return;
  }
  ch = s.accepted[static_cast<std::size_t>(s.fill - 1)];
  --s.fill;
  if (ch != kQuote) return;
  if (s.fill > 0 && s.accepted[static_cast<std::size_t>(s.fill - 1)] == kQuote) {
    --s.fill;   // two quotes: one quote inside the text
    return;
  }
  inquote = inquote == 0 ? 1 : 0;
}

void GETPAR(std::string_view prompt, int& help) {
  auto& s = g_state;
  if (s.alive != 1 || s.read_permission != 1) {
    svc::MSGPUT(prompt);
    system_error("GETPAR", "NOT CALLED TRMNAT OR NXTCOM.");
  }
  if (s.pending_count > 0) WRILOG();
  s.retry_permission = 1;
  s.read_permission = 0;
  char ch = s.previous_separator;
  int quotes = 0;
  int inquote = 0;
  s.quote_closed_by_line_end = 0;

  if (s.input_state == 1) {
    WRILOG();
    while (s.read_position <= kLineLength) {
      GETCAI(ch, quotes, inquote);
      if (ch == ';' && inquote == 0) break;
    }
    GETCAI(ch, quotes, inquote);
    s.input_state = 0;
  }
  bool new_line = false;
  if (s.input_state == 2 || s.read_position > kLineLength) {
    take_new_line(prompt);
    s.input_state = 0;
    new_line = true;
    GETCAI(ch, quotes, inquote);
    if (inquote == 0 && (ch == ';' || ch == ',')) {
      s.previous_separator = ',';
    } else if (s.fill > 0) {
      s.previous_separator = s.accepted[static_cast<std::size_t>(s.fill - 1)] == ',' ? ',' : ' ';
    }
  }
  // A leading separator is consumed; one that closes an empty quoted text ('') is the answer.
  if (inquote == 0 && quotes == 0 && (ch == ' ' || ch == ',')) {
    s.previous_separator = ch;
    GETCAI(ch, quotes, inquote);
  }
  if (!(new_line && s.fill == 0)) {
    int none = 0;
    PUTCAR(s.previous_separator, none);
  }
  s.token_length = 0;
  s.token_start = s.fill;
  help = 0;

  bool dots_outside = true;
  for (;;) {
    if (inquote == 0 && is_separator(ch)) break;
    bool outside = inquote == 0;
    PUTCAR(ch, quotes);
    if (s.token_length <= 2 && !outside) dots_outside = false;
    if (s.token_length == 2 && dots_outside &&
        std::string_view(s.token).substr(0, 2) == s.abort_command) {
      s.alive = 0;
      s.token_end = s.fill;
      return;
    }
    s.alive = 1;
    if (ch == '?' && outside) {
      help = s.alive == 1 ? 1 : 0;
      s.token_end = s.fill;
      return;
    }
    GETCAI(ch, quotes, inquote);
  }
  // A quote left open runs to the end of the line: the blanks after the last typed character
  // are not part of the text (nor of the log record).
  if (s.quote_closed_by_line_end == 1) {
    while (s.token_length > 1 && s.token[static_cast<std::size_t>(s.token_length - 1)] == ' ')
      --s.token_length;
    while (s.fill > s.token_start + 1 && s.accepted[static_cast<std::size_t>(s.fill - 1)] == ' ')
      --s.fill;
    s.quote_closed_by_line_end = 0;
  }
  // The token ends at a separator: its closing quotes stay in the accepted-input line.
  PUTCAR(' ', quotes);
  if (s.fill > 0 && s.accepted[static_cast<std::size_t>(s.fill - 1)] == ' ') --s.fill;
  s.token_length = std::max(s.token_length - 1, 1);
  if (ch == ';') {
    ch = ',';
    --s.read_position;
  }
  s.previous_separator = ch;
  s.token_end = s.fill;
}

void PRMDEF(std::string& out, int& outlen, std::string_view prompt, std::string_view deflt,
            int defflag, int caseopt) {
  std::string p(trimmed(prompt));
  if (caseopt == 1 || caseopt == 2) svc::UPCASE(p);
  std::string text = p;
  if (defflag == 0) {
    text += "? ";
  } else {
    std::string_view d = trimmed(deflt);
    while (!d.empty() && (d.front() == ' ' || d.front() == '\0')) d.remove_prefix(1);
    text += "? /";
    text += d;
    text += "/ ";
  }
  std::size_t capacity = out.empty() ? static_cast<std::size_t>(kLineLength) : out.size();
  if (text.size() > capacity) {
    text.resize(capacity);
    for (std::size_t k = 4; k < capacity; ++k) text[k] = '*';
    outlen = static_cast<int>(capacity);
  } else {
    outlen = static_cast<int>(text.size());
  }
  if (out.empty()) {
    out = text;
  } else {
    out.assign(capacity, ' ');
    out.replace(0, text.size(), text);
  }
}

void TRMSTA() { g_state.input_state = 1; }
void SETNXF() { g_state.defaults_allowed = 1; }
void CLRNXF() { g_state.defaults_allowed = 0; }
void CLRALV() { g_state.alive = 0; }

std::string_view TokenText() {
  return std::string_view(g_state.token).substr(0, static_cast<std::size_t>(g_state.token_length));
}

bool CommandAlive() { return g_state.alive == 1; }

void cmdinput_reset_for_tests() { g_state = CommandInputState{}; }

}  // namespace cmd
