// Input sources and interrupts: the input file and the command input file named on the command
// line, the terminal, the step mode count, the interrupt test with its abort question, the
// forced exit, menu or line input, the prompt and echo output, and the data base questions.
//
// The input source (current_in, input_index):
//   TERMINAL --OPNCIF: /COMMAND-FILE opened (SETINP)--> COMMAND FILE
//   TERMINAL --OPNCIF: /INPUT opened on the terminal unit, forced exit off--> TERMINAL (on the file)
//   TERMINAL --SETINP(unit, n): a unit that holds a file--> COMMAND FILE;  not connected--> TERMINAL
//   COMMAND FILE --end of file: SETTRM, then EXIT when the exit was forced--> TERMINAL
//   COMMAND FILE --a read error, a refused line, an abort confirmed by CHKBRK: SETTRM--> TERMINAL
//   TERMINAL --end of file--> the tries are used up: the reader gives up
#include <algorithm>
#include <string>

#include "cmdinput/cirdan_state.h"
#include "cmdinput/menu_hooks.h"
#include "platform/cmdtty.h"
#include "platform/recio.h"
#include "platform/sysfile.h"
#include "services/files.h"
#include "services/frontend_hooks.h"
#include "services/grenot.h"
#include "services/grenot_util.h"
#include "services/pemrud.h"
#include "services/switches.h"
#include "services/teluma.h"

namespace cmd {

namespace {

constexpr int kFileNameLength = 512;
constexpr int kCommandFileCount = 100000000;

// Refuses to read the command log as input: reading the file while it grows never ends.
bool is_log_file(std::string_view file) {
  if (!IsCommandLogFile(file)) return false;
  svc::MSGPUT(kInputIsCommandLog);
  svc::MSGUSE(2);
  return true;
}

void issue_with_name(std::string_view text, std::string_view name, int severity) {
  svc::MSGPUT(text);
  svc::MSGAPP(1, name);
  svc::MSGUSE(severity);
}

// The abort question on the controlling terminal; without one (a batch run) the answer is YES.
bool confirm_abort() {
  for (;;) {
    std::optional<std::string> answer =
        plat::ask_controlling_terminal("Enter YES to abort command, NO to continue ");
    if (!answer) return true;
    std::string word(trimmed(*answer));
    std::size_t first = word.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    word = word.substr(first);
    if (MATALT(word, "YES") == 1) return true;
    if (MATALT(word, "NO") == 1) return false;
  }
}

}  // namespace

namespace {

// False, with the message REFUSAL and the name, when FILE is neither a regular file nor the
// terminal: a FIFO would block the run and a device such as /dev/zero would never end. A
// missing file is left to the open.
bool readable_source(std::string_view file, std::string_view refusal) {
  std::int64_t size = 0;
  if (plat::source_kind(std::string(file), size) != plat::SourceKind::Other) return true;
  issue_with_name(refusal, file, 2);
  return false;
}

}  // namespace

void OPNCIF(int unit, std::string_view suffix) {
  auto& s = state();
  std::string name(kFileNameLength, ' ');
  int status = 0;
  svc::SWTCHR("INPUT", name, status);
  std::string_view input = trimmed(name);
  if (status == 0 && !input.empty()) {
    if (is_log_file(input)) return;
    if (!readable_source(input, "INPUT FILE IS NOT A REGULAR FILE:")) return;
    int ios = 0;
    svc::OPNFIL(s.terminal_in, "", input, "", "DIVO", "FORMATTED", ios);
    if (ios == 0) {
      issue_with_name("INPUT FILE FOUND:", input, 0);
      (void)FRCEXI("OFF");
      INPMOD(0);
    } else {
      // A file named to be read that cannot be is a file given up: the exit code says so.
      issue_with_name("INPUT FILE NOT FOUND:", input, 2);
      svc::MarkCommandInputGivenUp();
    }
    return;
  }
  name.assign(kFileNameLength, ' ');
  svc::SWTCHR("COMMAND-FILE", name, status);
  if (status != 0 || trimmed(name).empty()) return;
  const std::string file = svc::WithSuffixOnce(trimmed(name), suffix);
  if (is_log_file(file)) return;
  if (!readable_source(file, "COMMAND INPUT FILE IS NOT A REGULAR FILE:")) return;
  int ios = 0;
  svc::OPNAPP(unit, "", file, "", "OLD", ios);
  if (ios == 0) {
    SETINP(unit, kCommandFileCount);
    issue_with_name("READING COMMAND INPUT FILE:", file, 0);
  } else {
    issue_with_name("COMMAND INPUT FILE NOT FOUND:", file, 2);
    svc::MarkCommandInputGivenUp();
  }
}

void SETINP(int unit, int n) {
  auto& s = state();
  if (unit != s.terminal_in && !plat::ru_connected(unit)) {
    // Never read a unit that holds no file: input stays where it is.
    svc::MSGPUT("NO COMMAND INPUT FILE IS OPEN");
    svc::MSGUSE(2);
    return;
  }
  s.current_in = unit;
  s.input_index = std::max(n, 0);
  // A file taken up again (the "#" command reads a few commands at a time) goes on counting.
  std::string name = plat::ru_name(unit);
  if (unit != s.file_unit || name != s.file_name) {
    s.file_unit = unit;
    s.file_name = std::move(name);
    s.file_lines = 0;
  }
}

void count_command_file_line() {
  if (!ISTERM()) ++state().file_lines;
}

void tell_command_file_given_up() {
  if (ISTERM()) return;
  auto& s = state();
  s.given_up_file = s.file_name.empty() ? "ON UNIT " + std::to_string(s.current_in) : s.file_name;
  s.given_up_line = std::max(s.file_lines, 1);
  svc::MarkCommandInputGivenUp();
}

void say_command_file_given_up() {
  auto& s = state();
  if (s.given_up_line == 0) return;
  svc::MSGPUT("COMMAND INPUT FILE");
  svc::MSGAPP(1, s.given_up_file);
  svc::MSGAPP(1, "GIVEN UP AT LINE " + std::to_string(s.given_up_line));
  svc::MSGUSE(1);
  s.given_up_line = 0;
}

void SETTRM() {
  auto& s = state();
  s.current_in = s.terminal_in;
  s.input_index = -1;
}

bool ISTERM() { return state().input_index < 0; }

bool CHKBRK() {
  end_if_terminated();
  auto& s = state();
  ++s.break_count;
  if (s.break_count >= s.break_spacing) {
    s.break_spacing = std::min(2 * s.break_spacing, 10000);
    s.break_count = 0;
    svc::NULHOK();
  }
  // The terminal's Ctrl+C is asked about here; a screen window's abort key was confirmed in its
  // own box already.
  const int key = svc::break_key();
  if (key != 0 && (key != svc::kAbortKey || confirm_abort())) {
    s.alive = 0;
    svc::MSGPUT("TERMINATED BY CONTROL-C OR <SHIFT><ESC>");
    svc::MSGUSE(1);
    if (s.current_in != s.terminal_in) {
      svc::MSGPUT("STOPPED READING FROM COMMAND INPUT FILE");
      svc::MSGUSE(0);
      SETTRM();
    }
  }
  s.read_permission = 1;
  return s.alive == 0;
}

int FRCEXI(std::string_view option) {
  auto& s = state();
  if (s.forced_exit_read == 0) {
    s.forced_exit_read = 1;
    std::string value(3, ' ');
    int status = 0;
    svc::SWTCHR("FORCED-EXIT", value, status);
    s.forced_exit = status == 0 && trimmed(value) == "ON" ? 1 : 0;
  }
  std::string word(option.substr(0, std::min<std::size_t>(option.size(), 3)));
  svc::UPCASE(word);
  std::string_view w = trimmed(word);
  if (w == "ON") {
    s.forced_exit = 1;
  } else if (w == "OFF") {
    s.forced_exit = 0;
  }
  return s.forced_exit;
}

void INPMOD(int flag) {
  auto& s = state();
  if (flag == 0) {
    menu::NITPCK(2);
    s.line_mode = 1;
    return;
  }
  menu::NITPCK(1);
  CLRALV();
  s.line_mode = 0;
}

// One line through the message window and the message unit, not logged.
void ECHLIN(std::string_view text) {
  auto& s = state();
  std::string_view t = trimmed(text);
  if (t.empty()) t = " ";
  if (svc::message_window_open()) svc::message_window_line(t, static_cast<int>(t.size()));
  (void)plat::ru_write_line(s.terminal_out, " " + std::string(t));
}

void PRTLIN(int unit, std::string_view text) {
  if (state().line_mode != 1) return;
  std::string prompt = " " + std::string(text);
  (void)plat::ru_write_prompt(unit, prompt);
  svc::prompt_window_text(unit, prompt);
}

void DBFPRM(std::string_view prompt, std::string& prefix, std::string& name, std::string& status,
            int& given, int& ierr) {
  constexpr std::string_view kNotAsk = "_NOT_ASK_";
  given = 0;
  ierr = 0;
  struct Given {
    bool found = false;
    std::string value;
  };
  auto read_switch = [&](std::string_view sw, const std::string& field, Given& g) {
    g.value.assign(field.empty() ? std::size_t{260} : field.size(), ' ');
    int st = 0;
    svc::SWTCHR(sw, g.value, st);
    if (st == svc::kSwtTooLong) return false;
    g.found = st == 0;
    if (g.found) given = 1;
    return true;
  };
  Given gp;
  Given gn;
  Given gs;
  // The status switch is read whole: a value that names neither OLD nor NEW is refused below
  // with its own message.
  if (!read_switch("PREFIX", prefix, gp) || !read_switch("NAME", name, gn) ||
      !read_switch("STATUS", std::string(), gs)) {
    ierr = -4;
    return;
  }
  bool no_prompt = trimmed(status) == "NO-PROMPT";
  if (no_prompt) given = 0;
  std::string p(trimmed(prompt).substr(0, std::min<std::size_t>(trimmed(prompt).size(), 40)));
  auto question = [&](std::string_view standard, std::string_view word) {
    return p.empty() ? std::string(standard) : p + " " + std::string(word);
  };
  auto ask_text = [&](std::string& field, const Given& g, std::string_view standard,
                      std::string_view word) {
    if (trimmed(field) == kNotAsk) return true;
    if (given == 1) {
      if (g.found) svc::fill_fixed(field, g.value);
      return true;
    }
    std::string deflt = no_prompt && g.found ? g.value : field;
    std::string answer(field.size(), ' ');
    int length = 0;
    NXTTXT(answer, length, trimmed(deflt), question(standard, word));
    if (CHKBRK()) return false;
    svc::fill_fixed(field, answer);
    return true;
  };
  if (!ask_text(prefix, gp, "Database File Prefix", "Prefix")) return;
  if (!ask_text(name, gn, "Database File Name", "Name")) return;
  if (no_prompt) return;
  if (trimmed(status) == kNotAsk) return;
  const std::vector<std::string> choices = {"OLD", "NEW"};
  int choice = trimmed(status) == "NEW" ? 2 : 1;
  if (given == 1) {
    if (gs.found && !trimmed(gs.value).empty()) {
      int k = svc::ABRMAT(trimmed(gs.value), std::span<const std::string>(choices));
      if (k <= 0) {
        svc::MSGPUT("DATA BASE STATUS GIVEN BY SWITCH IS NEITHER OLD NOR NEW:");
        svc::MSGPUT(trimmed(gs.value).substr(0, 72));
        svc::MSGUSE(-1);
        ierr = -5;
        return;
      }
      choice = k;
    }
  } else {
    int answer = choice;
    NXTALT(answer, choice, question("Database File Status", "Status"), choices);
    if (CHKBRK()) return;
    choice = answer;
  }
  svc::fill_fixed(status, choices[static_cast<std::size_t>(choice - 1)]);
}

}  // namespace cmd
