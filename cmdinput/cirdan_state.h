// The one run-wide state record of the command input library, shared by its source files.
// Positions in the input line and the accepted-input line are 1-based, as in the log layout.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cmdinput/cmdinput.h"

namespace cmd {

struct CommandInputState {
  // Special keys.
  char abort_line = '$';
  std::string abort_command = "..";
  char all_defaults = ';';

  char previous_separator = ' ';
  std::string line = std::string(kLineLength, ' ');   // the line last read
  int read_position = 0;                              // 0..513; 513: the line is used up

  // Accepted-input line: positions 1..token_end are accepted and not yet written; the answer
  // being read follows up to fill.
  std::string accepted = std::string(kLineLength, ' ');
  int fill = 0;
  int token_start = 0;
  int token_end = -1;
  // A command word was accepted and the next command word is not yet asked for: the command's
  // record is open in the log even when its answers so far were written already.
  bool command_open = false;

  std::string token = std::string(kLineLength, ' ');
  int token_length = 0;
  int quote_closed_by_line_end = 0;   // the last quoted text was still open at the line's end

  std::string default_text = std::string(kDefaultLength, ' ');

  int terminal_in = 5;
  int terminal_out = 6;
  int current_in = 5;
  int input_index = -1;   // -1 the terminal; >= 0 commands left in the command input file
  int file_unit = -1;     // the unit of the command input file last read, and its lines read
  int file_lines = 0;
  std::string file_name;
  std::string given_up_file;  // said before the next line is read: the file given up and its
  int given_up_line = 0;      // refused line (0: nothing to say)

  int input_state = 2;    // 0 go on in the line, 1 skip past the next ";", 2 read a new line
  int alive = 1;
  int read_permission = 1;
  int retry_permission = 0;
  int exhausted = 0;
  int defaults_allowed = 1;

  int allow_int = 0;
  int allow_real = 0;
  int allow_text = 0;
  std::int32_t int_answer = 0;
  float real_answer = 0.0F;
  std::string text_answer = std::string(kTextAnswerLength, ' ');
  int text_length = 0;

  int max_tries = 10;
  float largest = 10000000.0F;
  int mode = 0;

  // Command log.
  int log_unit = -1;
  int log_open = 0;
  int log_command = 0;
  std::array<std::string, 5> pending;
  int pending_count = 0;

  int case_option = 1;    // 1 "UPPER", 2 "INPUT"
  int case_default = 1;
  int line_mode = 1;

  // HELP menu.
  std::vector<std::string> help_entries;
  int help_default = 1;

  // Interrupt test.
  int break_count = 50;
  int break_spacing = 50;

  // Forced exit.
  int forced_exit = 0;
  int forced_exit_read = 0;
};

// The library's one run-wide state.
CommandInputState& state();

// Puts TEXT into the message buffer and raises the system error under ROUTINE.
[[noreturn]] void system_error(std::string_view routine, std::string_view text);
// TEXT without trailing blanks and NULs.
[[nodiscard]] std::string_view trimmed(std::string_view text);
// The accepted-input line up to its fill position.
[[nodiscard]] std::string_view accepted_text();
// Writes one record to the command log unit; a write error is reported and ends logging for
// the rest of the run (false).
[[nodiscard]] bool write_log_record(std::string_view text);
// After a real typed without a decimal point, its answer in the accepted-input line becomes
// the REATXT form, so the command log always shows a real with a point.
void log_real_as_understood(std::string_view typed, float value);
// A command given up after the last failed try: its refused answer leaves the accepted-input
// line and the give-up mark ".." takes its place, so the log record replays as given up.
void log_given_up();
// The last answer (with the separator before it) leaves the accepted-input line: an answer
// that belongs to no command, as the one to the print module's page-full question.
void log_without_last_answer();
// A typed text answer (the last token) that was not typed in quotes and must be quoted in the
// log (LOGSCN: a "$" after a quote earlier in the line, a leading "%" or "!") is put into the
// accepted-input line in quotes, inner quotes doubled: as typed, its record would not replay.
void log_typed_text();
// Counts a line read from the command input file (input not from the terminal).
void count_command_file_line();
// A command input file that is left unread from here (input not from the terminal): its end
// tells the run it was given up, and the next line read first says which file and the line
// that was refused (after the refusal and the end of the command).
void tell_command_file_given_up();
void say_command_file_given_up();
// Ends the run through the wind-up when a termination signal arrived (SIGTERM, SIGHUP).
void end_if_terminated();
// Lets a reader try again after a failed answer (read permission and command alive).
void allow_retry();
// One answer of a reader: the prompt with its default (shown when defaults are allowed) is
// built and the token read. Returns false when the command is no longer alive; HELP as GETPAR.
[[nodiscard]] bool read_answer(std::string_view routine, std::string_view prompt,
                               std::string_view deflt, int& help);

}  // namespace cmd
