// Command words and alternatives: abbreviation matching per hyphen segment, the command reader
// with its HELP entry, step mode and forced exit, the alternative reader (which may also take
// a number or a text), and the removal of rejected answers.
#include <algorithm>
#include <vector>

#include "cmdinput/cirdan_state.h"
#include "cmdinput/menu_hooks.h"
#include "platform/edit.h"
#include "platform/recio.h"
#include "services/grenot.h"
#include "services/grenot_util.h"
#include "services/pemrud.h"
#include "services/teluma.h"

namespace cmd {

namespace {

// The grades decide between several candidates in MATCOM: Exact ends the search at once, and a
// lone Full wins over any number of Short ones.
enum class Match { None, Short, Full, Exact };

// Compares WORD with ENTRY: characters agree (letter case aside) until either text ends; a "-"
// in WORD where ENTRY differs skips ENTRY to its next "-" of the same word. An empty entry (an
// empty prefix offered as an alternative) matches only an empty word: every word runs past it.
Match compare_word(std::string_view word, std::string_view entry) {
  std::string_view w = trimmed(word);
  std::string_view e = trimmed(entry);
  if (e.empty()) return w.empty() ? Match::Exact : Match::None;
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < w.size() && j < e.size()) {
    char a = svc::UPCHAR(w[i]);
    char b = svc::UPCHAR(e[j]);
    if (a == b) {
      ++i;
      ++j;
      continue;
    }
    if (a != '-') return Match::None;
    while (j < e.size() && e[j] != '-' && e[j] != ' ') ++j;
    if (j >= e.size() || e[j] != '-') return Match::None;
    ++i;
    ++j;
  }
  // A skip moves j further than i, so equal lengths with both texts used up mean that no segment
  // was abbreviated.
  if (w.size() == e.size() && i == w.size() && j == e.size()) return Match::Exact;
  return e.size() >= w.size() ? Match::Full : Match::Short;
}

// Common end of every return from NXTCOM: input_state leaves the value 2 it had while the command
// was read.
void finish_command_read() {
  auto& s = state();
  s.input_state = 0;
  SETNXF();
  menu::GPIREF();
}

// Step mode: when the command input file's count is used up, asks whether to go on with it.
void step_mode_question(std::string_view prompt) {
  auto& s = state();
  if (ISTERM()) return;
  // A count of 3 becomes 2 and the file goes on unasked; a count of 1 becomes 0 and the question
  // comes. At 0 it stays 0, so the question then comes before each further command from the file.
  s.input_index = std::max(s.input_index - 1, 0);
  if (s.input_index >= 1) return;
  const std::vector<std::string> choices = {"INTERACTIVE-INPUT", "DO-NEXT-FROM-FILE"};
  char prompt_char = prompt.empty() ? '#' : prompt.front();
  menu::GPIPRM(">", " ", " ");
  menu::GPIALT(s.terminal_in, choices, 2, " ", -1, 0, 1);
  std::string line(kLineLength, ' ');
  int status = 0;
  menu::GPIMNU(s.terminal_in, line, status);
  if (status == -1) {
    SETTRM();
    return;
  }
  // Status 0 makes the answer come from a plain line on the terminal instead. Here only its first
  // character is looked at, and end of input counts as leaving the file.
  if (status == 0) {
    PRTLIN(s.terminal_out, ">");
    line.clear();
    int ios = plat::ru_read_line(s.terminal_in, line, kLineLength);
    if (ios == plat::kIosEnd) {
      SETTRM();
      return;
    }
    // FSTCHR counts from 1, hence the "first - 1" below; a position past the end yields a blank
    // instead of an access outside the line.
    int first = svc::FSTCHR(line);
    char c = first <= static_cast<int>(line.size()) ? line[first - 1] : ' ';
    if (c == s.abort_line || c == prompt_char) SETTRM();
    return;
  }
  svc::UPCASE(line);
  int first = svc::FSTCHR(line);
  char c = first <= static_cast<int>(line.size()) ? line[first - 1] : ' ';
  std::string_view word = trimmed(std::string_view(line).substr(first - 1));
  // Number 1 is INTERACTIVE-INPUT, so "INT" is enough. An empty word fits both choices, gives -2
  // and leaves the file in use.
  if (MATCOM(word, choices) == 1 || c == s.abort_line || c == prompt_char) SETTRM();
}

void echo_illegal(std::string_view what) {
  ECHLIN("   ?" + std::string(TokenText()) + "?  " + std::string(what));
}

// The help lines of NXTALT: "GIVE", the kind of free value allowed, and for a help request the
// alternatives that match what was typed before the "?".
void alternative_help(bool help_request, CommandTable table) {
  auto& s = state();
  ECHLIN("   GIVE");
  if (s.allow_int == 1) {
    ECHLIN("       <INTEGER>");
  } else if (s.allow_real == 1) {
    ECHLIN("       <REAL>");
  } else if (s.allow_text == 1) {
    ECHLIN("       <TEXT>");
  }
  if (!help_request) {
    ECHLIN("       <ALTERNATIVE>");
    return;
  }
  // A help request ends in "?", which is cut off here, so the token must not be empty.
  std::string_view typed = TokenText();
  typed.remove_suffix(1);
  bool any = false;
  for (const std::string& entry : table) {
    if (typed.empty() || MATALT(typed, entry) == 1) {
      ECHLIN("       " + std::string(trimmed(entry)));
      any = true;
    }
  }
  if (!any) ECHLIN("       <ALTERNATIVE>");
}

// Tries the token as a number or text of the allowed kind; true when it is accepted. REASON
// tells why a number was refused.
bool take_free_value(std::string& reason) {
  auto& s = state();
  std::string_view token = TokenText();
  int ierr = 0;
  // A text_length of -1 marks a numeric answer. A refused number is not final: when text is
  // allowed too, the same token is taken as text below and the reason goes unused.
  if (s.allow_int == 1) {
    std::int32_t v = TXTINT(token, ierr);
    if (ierr == 0) {
      s.int_answer = v;
      s.text_length = -1;
      return true;
    }
    reason = ierr == -1 ? "OR TOO LARGE <INTEGER>"
                        : (ierr == -2 ? "OR <REAL>, NOT <INTEGER>" : "OR ILLEGAL <INTEGER>");
  } else if (s.allow_real == 1) {
    float v = TXTREA(token, ierr);
    if (ierr == 0) {
      s.real_answer = v;
      s.text_length = -1;
      log_real_as_understood(token, v);
      return true;
    }
    reason = "OR ILLEGAL <REAL>";
  }
  if (s.allow_text == 1) {
    s.text_answer = std::string(kTextAnswerLength, ' ');
    svc::fill_fixed(s.text_answer, token);
    s.text_length = std::min(static_cast<int>(token.size()), kTextAnswerLength);
    log_typed_text();
    return true;
  }
  return false;
}

}  // namespace

// Returns the entry's position from 1, 0 when nothing matches, or minus the number of matches when
// the word is ambiguous. Callers tell "illegal" from "not unique" by that sign.
int MATCOM(std::string_view word, CommandTable table) {
  int matches = 0;
  int full_count = 0;
  int last = 0;
  int last_full = 0;
  for (std::size_t k = 0; k < table.size(); ++k) {
    Match m = compare_word(word, table[k]);
    if (m == Match::None) continue;
    int number = static_cast<int>(k) + 1;
    if (m == Match::Exact) return number;
    ++matches;
    last = number;
    if (m == Match::Full) {
      ++full_count;
      last_full = number;
    }
  }
  if (matches == 1) return last;
  // With "AB" and "ABCD" in the table, "ABC" is Short for the first and Full for the second: two
  // matches, one of them Full, so 2 is returned. Two Full matches would give -2.
  if (matches > 1 && full_count == 1) return last_full;
  return -matches;
}

int MATALT(std::string_view word, std::string_view entry) {
  return compare_word(word, entry) == Match::None ? 0 : 1;
}

// Sets icom only for an accepted command or a forced exit (-1). A help request, a blank or a bad
// word returns with alive at 0 and icom untouched, so the caller must test alive first.
void NXTCOM(int& icom, std::string_view prompt, CommandTable cmdtab) {
  auto& s = state();
  if (cmdtab.size() > static_cast<std::size_t>(kMaxCommands))
    system_error("NXTCOM", "MORE THAN 50 COMMANDS");
  std::vector<std::string> work;
  int help_position = 0;
  for (std::size_t k = 0; k < cmdtab.size(); ++k) {
    std::string entry(cmdtab[k].substr(0, std::min<std::size_t>(cmdtab[k].size(), 60)));
    svc::UPCASE(entry);
    work.push_back(std::string(trimmed(entry)));
    if (trimmed(cmdtab[k]) == "HELP") help_position = static_cast<int>(k) + 1;
  }
  // HELP goes last, so the caller's numbers stay valid: with 12 commands it becomes 13. That
  // number is handled here and is not returned in icom.
  if (help_position == 0 && !s.help_entries.empty() && work.size() < kMaxCommands) {
    work.emplace_back("HELP");
    help_position = static_cast<int>(work.size());
  }

  // Only HELP goes round again; every other outcome returns.
  for (;;) {
    step_mode_question(prompt);
    menu::GPIPRM("#", " ", " ");
    menu::GPIALT(s.terminal_in, work, static_cast<int>(work.size()), " ", -1, 0, 1);
    s.input_state = 2;
    WRILOG();
    s.command_open = false;
    s.alive = 1;

    // Takes the first entry that begins with EXIT without reading anything. If the table has none,
    // the command is read as usual.
    if (ISTERM() && FRCEXI("") == 1) {
      for (std::size_t k = 0; k < work.size(); ++k) {
        if (work[k].compare(0, 4, "EXIT") == 0) {
          icom = static_cast<int>(k) + 1;
          ECHLIN("     PROGRAM EXIT REQUESTED FROM COMMAND LINE");
          finish_command_read();
          return;
        }
      }
    }

    int help = 0;
    GETPAR(prompt, help);
    if (s.token_length < 1) system_error("NXTCOM", "TOKEN LENGTH BELOW 1");
    if (s.alive != 1) {
      // Exhausted input is turned into a live result with icom -1, so that the caller can act on
      // it as on a command.
      if (s.exhausted == 1) {
        s.alive = 1;
        icom = -1;
        ECHLIN("     * FORCED EXIT FROM PROGRAM");
      }
      finish_command_read();
      return;
    }
    std::string_view token = TokenText();
    if (help == 1) {
      std::string_view typed = token.substr(0, token.size() - 1);
      for (const std::string& entry : work)
        if (token == "?" || MATALT(typed, entry) == 1) ECHLIN("     " + entry);
      NEWTRY(1);
      s.alive = 0;
      finish_command_read();
      return;
    }
    if (svc::LENTXT(token) == 0) {
      s.alive = 0;
      finish_command_read();
      return;
    }
    int k = MATCOM(token, work);
    // MATCOM would accept "EX" for EXIT; here it is turned into 0 and so also reported as an
    // illegal command.
    if (k > 0 && work[k - 1].compare(0, 4, "EXIT") == 0 && !svc::StrEqNoCase(token, "EXIT")) {
      svc::MSGPUT("EXIT command may not be abbreviated");
      svc::MSGUSE(1);
      k = 0;
    }
    if (k <= 0) {
      // The token is only a view, and NEWTRY may overwrite the input line, so the text is copied
      // first.
      std::string shown(token);
      NEWTRY(1);
      ECHLIN("   ?" + shown + "?  " + (k == 0 ? "ILLEGAL COMMAND" : "NOT UNIQUE COMMAND"));
      s.alive = 0;
      finish_command_read();
      return;
    }
    if (k == help_position) {
      // Command logging is off while HELP runs and until WRILOG has been called again; the saved
      // value then returns.
      int saved_flag = s.log_command;
      s.log_command = 0;
      s.input_state = 0;
      SETNXF();
      menu::GPIREF();
      if (!CHKBRK()) HLPRUN();
      WRILOG();
      s.log_command = saved_flag;
      continue;
    }
    icom = k;
    s.command_open = true;
    std::string full = work[k - 1];
    FULLOG(full);
    finish_command_read();
    return;
  }
}

// On success ialt is the alternative's number, or 0 when a number or text was given, which then
// lies in the state. On failure alive is 0 and ialt keeps its old value.
void NXTALT(int& ialt, int idef, std::string_view prompt, CommandTable alttab) {
  auto& s = state();
  int n = static_cast<int>(alttab.size());
  int d = std::clamp(idef, 0, n);
  bool kind_allowed = s.allow_int == 1 || s.allow_real == 1 || s.allow_text == 1;
  std::string deflt;
  if (s.defaults_allowed == 1) {
    // A default number from the table comes first; with 0 the default is the value already held in
    // the state for the first kind allowed.
    if (d >= 1) {
      deflt = std::string(trimmed(alttab[d - 1]));
    } else if (s.allow_int == 1) {
      deflt = plat::edit_i(s.int_answer, 24);
    } else if (s.allow_real == 1) {
      REATXT(deflt, s.real_answer);
    } else if (s.allow_text == 1) {
      deflt = std::string(trimmed(s.text_answer));
    } else {
      system_error("NXTALT", "NUMERIC DEFAULT ILLEGAL");
    }
  } else {
    deflt = "?";
  }
  s.default_text = std::string(kDefaultLength, ' ');
  svc::fill_fixed(s.default_text, deflt);

  menu::GPIPRM(prompt, "?", accepted_text());
  menu::GPIALT(s.terminal_in, alttab, n, kind_allowed ? deflt : std::string(" "), d >= 1 ? d : -1,
              kind_allowed ? 1 : 0, 1);

  int answer = 0;
  bool done = false;
  int tries = 0;
  // Help requests do not count as tries; blank answers without a default and illegal answers do.
  while (tries < s.max_tries) {
    int help = 0;
    if (!read_answer("NXTALT", prompt, deflt, help)) break;
    std::string token(TokenText());
    bool blank = svc::LENTXT(token) == 0;
    if (help == 1) {
      alternative_help(true, alttab);
      NEWTRY(1);
      allow_retry();
      continue;
    }
    if (blank) {
      // With d at 0 the value in the state is itself the default, so it is left as it is.
      if (s.defaults_allowed == 1 && (d >= 1 || kind_allowed)) {
        answer = d;
        if (d < 1 && s.allow_text == 0) s.text_length = -1;
        std::string text = deflt;
        FULLOG(text);
        done = true;
        break;
      }
      ++tries;
      // The last failure leaves before NEWTRY, as no further answer will be read.
      if (tries >= s.max_tries) break;
      alternative_help(false, alttab);
      NEWTRY(1);
      allow_retry();
      continue;
    }
    // Alternatives come before free values: a token that matches an entry is not taken as text. An
    // ambiguous one still may be.
    int k = MATCOM(token, alttab);
    if (k > 0) {
      answer = k;
      std::string full(trimmed(alttab[k - 1]));
      FULLOG(full);
      done = true;
      break;
    }
    std::string reason;
    if (take_free_value(reason)) {
      answer = 0;
      done = true;
      break;
    }
    ++tries;
    if (tries >= s.max_tries) break;
    NEWTRY(1);
    echo_illegal(k == 0 ? "ILLEGAL ALTERNATIVE" : "NOT UNIQUE ALTERNATIVE");
    // The 7 covers the "   ?" before the token and the "?  " after it, so the reason stands right
    // under the message.
    if (!reason.empty())
      ECHLIN(std::string(7 + token.size(), ' ') + reason);
    allow_retry();
  }
  if (!done && tries >= s.max_tries) log_given_up();
  if (!done) s.alive = 0;
  s.input_state = 0;
  SETNXF();
  NOTINT();
  NOTREA();
  NOTTXT();
  if (s.alive != 1) {
    ECHLIN("     END COMMAND");
  } else {
    ialt = answer;
  }
  menu::GPIREF();
}

void NEWTRY(int n) {
  auto& s = state();
  if (n < 1) system_error("NEWTRY", "ILLEGAL PARAMETER");
  // Each call uses up the permission, which must be granted again before the next one; NXTALT
  // calls allow_retry after each removal for this.
  if (s.retry_permission != 1) system_error("NEWTRY", "CALLED TWICE");
  s.retry_permission = 0;
  s.fill = std::min(s.token_start, s.fill);
  int removed = 1;
  for (int k = 1; k < n; ++k) {
    if (s.fill <= 0) break;
    char ch = ' ';
    int inquote = 0;
    GETCAO(ch, inquote);   // the separator before the answer just removed
    // Goes back over one earlier answer. Blanks and commas within quotes belong to the answer and
    // do not end it.
    while (s.fill > 0) {
      GETCAO(ch, inquote);
      if (inquote == 0 && (ch == ' ' || ch == ',')) {
        // The separator found was already taken off, so it is put back for the answer that stays.
        ++s.fill;
        break;
      }
    }
    ++removed;
  }
  // Fewer removals than asked for means the line ran out, which is treated like input from a file.
  if (removed == n && ISTERM()) {
    s.input_state = 2;
  } else {
    // Input from a file (or not enough answers to take back): the command is given up, and
    // with it the file, which the end of the run tells.
    tell_command_file_given_up();
    s.previous_separator = ',';
    s.line = std::string(kLineLength, ' ');
    s.line.replace(0, 2, "..");
    s.read_position = 0;
    s.input_state = 0;
  }
  SETTRM();
  s.token_end = std::max(s.fill - 1, 0);
  s.pending_count = 0;
  s.fill = s.token_end;
}

}  // namespace cmd
