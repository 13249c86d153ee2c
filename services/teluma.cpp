// TELUMA, the message module: the 24 x 80 message buffer, its "$" fields, the issue of a message
// with its star prefix, and the fatal paths (system error, illegal use, walkback).
//
// Rules that always hold:
//   1. 0 <= line_count <= 24; lines beyond line_count are blank.
//   2. 1 <= search_position <= 1921 (1921 only after a failed field search).
//   3. mstaru <= 10 and nstars >= mstaru, so a star prefix never has a negative count of blanks.
//   4. The box collection holds at most 24 lines and is emptied by every closing of a message.
#include "services/teluma.h"

#include <algorithm>
#include <array>
#include <cassert>

#include "platform/edit.h"
#include "platform/recio.h"
#include "platform/svcsys.h"
#include "services/files.h"
#include "services/frontend_hooks.h"
#include "services/grenot.h"
#include "services/pemrud.h"
#include "services/wikora.h"

namespace svc {
namespace {

constexpr int kMaxLines = 24;
constexpr int kLineLength = 80;
constexpr int kPositions = kMaxLines * kLineLength;  // 1920
constexpr int kMaxLevel = 10;

// One message is built up in buffer and line_count, issued by MSGUSE and then cleared. The other
// members are options and caches that outlive a message.
struct TelumaState {
  std::string buffer = std::string(kPositions, ' ');  // line i at 80 * (i - 1)
  int line_count = 0;
  int search_position = 1;
  int unit = 0;
  int log_switch = 0;
  int log_level = 0;
  int nstars = 5;
  int mstaru = 4;
  int lstaru = 0;
  // A counter for each level from 0 to 10, not a switch: a level is silent while its counter is
  // above 0, so nested OFF and ON calls can be paired.
  std::array<int, kMaxLevel + 1> level_off{};
  int iwar = 2;
  int ierr = 4;
  bool initialised = false;
  bool started_before = false;
  std::vector<std::string> box;  // lines shown in the message window since the last closing
  int connection_unit = 0;       // the unit whose connection was asked, and the answer
  int connection_known = 0;
  bool connected = false;
  int abort_flag = 1;   // 0: the next illegal-use report is not fatal
  int windup_flag = 0;  // 1 once the wind-up has begun
  bool windup_between_commands = false;
  Hooks hooks;
};

TelumaState& state() {
  static TelumaState s;
  return s;
}

// Length without trailing blanks and NULs.
int text_length(std::string_view text) { return LENTXT(text); }

std::string_view trimmed(std::string_view text) { return text.substr(0, text_length(text)); }

// Lines count from 1. The view looks into the buffer itself and shows later changes, so copy it
// before you alter the line.
std::string_view buffer_line(int line) {
  return std::string_view(state().buffer).substr((line - 1) * kLineLength, kLineLength);
}

void set_line(int line, std::string_view text) {
  std::string& b = state().buffer;
  // The text is cut and then padded to exactly 80 characters, so the replace keeps the buffer at
  // 1920 and the offsets of the other lines stay right.
  std::string padded(text.substr(0, kLineLength));
  padded.resize(kLineLength, ' ');
  b.replace((line - 1) * kLineLength, kLineLength, padded);
}

void report_no_abort(std::string_view routine, std::string_view text, std::int64_t value) {
  // The first call only arms the flag and writes nothing. The second writes the report and,
  // finding the flag at 0, sets it back to 1 and returns, so the permission covers one report.
  MSGILL("NO ABORT", "", 0);
  MSGILL(routine, text, value);
}

// Adds one line at the end; the caller has made room.
void add_line(std::string_view text) {
  TelumaState& s = state();
  assert(s.line_count < kMaxLines);
  ++s.line_count;
  set_line(s.line_count, text);
}

bool is_format_letter(char c) { return c == '.' || c == 'E' || c == 'F' || c == 'G'; }

struct Field {
  int position = 0;  // first position (1-based) in the buffer
  int width = 0;
  int decimals = 0;
  char kind = ' ';   // 'I', 'E', 'F', 'G', or ' ' when no field was found
};

// FINDLC: the next field from the search position, across line ends.
Field find_field() {
  // "$$$$" is an integer field of width 4, and "$$$.$$" is an F field of width 6 with 2 decimals.
  // The search position moves behind the field, so successive calls to MSGTXT, MSGINF and MSGREA
  // fill the fields from left to right.
  TelumaState& s = state();
  const std::string& b = s.buffer;
  auto at = [&](int p) { return b[p - 1]; };
  for (int p = s.search_position; p <= kPositions; ++p) {
    bool dollar = at(p) == '$';
    // A field may begin with its letter, as ".$$" does. In text such as "LINE$$$" the E is
    // therefore taken into the field, and a blank has to stand between a word and its field to
    // prevent that.
    bool letter = is_format_letter(at(p)) && p < kPositions && at(p + 1) == '$';
    if (!dollar && !letter) continue;
    Field f;
    f.position = p;
    int q = p;
    while (q <= kPositions && at(q) == '$') ++q;
    if (q <= kPositions && is_format_letter(at(q))) {
      // A point behind the signs also makes the field real: "$$$." is an F field of width 4 with 0
      // decimals.
      f.kind = at(q) == '.' ? 'F' : at(q);
      ++q;
      int second = q;
      while (q <= kPositions && at(q) == '$') ++q;
      f.decimals = q - second;
      // A second letter or point directly behind the decimals, as in "$$.$$.", is reported without
      // the NO ABORT call, so it normally ends the program.
      if (q <= kPositions && is_format_letter(at(q))) {
        s.search_position = q;
        MSGILL("FINDLC", "$$ FIELD MAY NOT END WITH . E F G", q);
      }
    } else {
      f.kind = 'I';
    }
    f.width = q - p;
    s.search_position = q;
    return f;
  }
  // Position 1921 makes later searches fail at once, until MSGCLR sets it to 1 or MSGGET moves it
  // back by a line.
  s.search_position = kPositions + 1;
  report_no_abort("FINDLC", "$$ FIELD NOT FOUND, J=", s.search_position);
  return Field{};
}

void fill_field(const Field& f, std::string_view text) {
  // The value is made exactly as wide as the field, so the replace neither moves the text behind
  // it nor changes the buffer size.
  std::string value(text.substr(0, f.width));
  value.resize(f.width, ' ');
  state().buffer.replace(f.position - 1, f.width, value);
}

void fill_stars(const Field& f) { fill_field(f, std::string(f.width, '*')); }

// A real in the run-time format of the field's kind; stars when it does not fit.
std::string edit_real(const Field& f, float value) {
  // A real value given for an integer field shows as stars, as does a field wider than 99.
  if (f.kind == 'I' || f.width > 99 || f.decimals > 99) return std::string(f.width, '*');
  switch (f.kind) {
    case 'E': return plat::edit_e(value, f.width, f.decimals, 1);
    case 'G': return plat::edit_g(value, f.width, f.decimals);
    default: return plat::edit_f(value, f.width, f.decimals);
  }
}

// MSGWRI: one line to the message unit, split into records at line feeds.
void write_unit(std::string_view text) {
  TelumaState& s = state();
  if (s.unit <= 0) return;
  // The connection is asked about once for each change of unit number and the answer is kept, so
  // opening or closing the same unit later is not noticed here.
  if (!s.connection_known || s.connection_unit != s.unit) {
    s.connection_unit = s.unit;
    s.connection_known = 1;
    s.connected = plat::ru_connected(s.unit);
  }
  if (!s.connected) return;
  std::string_view rest = trimmed(text);
  while (true) {
    std::size_t lf = rest.find('\n');
    // Each record starts with a blank of its own, in front of the star prefix. An empty text still
    // gives one record.
    std::string record = " ";
    record += rest.substr(0, lf);
    (void)plat::ru_write_line(s.unit, record);
    if (lf == std::string_view::npos) break;
    rest.remove_prefix(lf + 1);
  }
}

// MSGOUT with code -1: one line to the command log, the message window and the message unit.
void out_line(int log_kind, std::string_view text) {
  TelumaState& s = state();
  // At least one character is kept, so a blank line still goes out as one blank. Text beyond 127
  // characters is dropped for all three receivers.
  int n = std::clamp(text_length(text), 1, 127);
  std::string line(text.substr(0, std::min<std::size_t>(n, text.size())));
  line.resize(n, ' ');
  if (log_kind >= 0 && s.hooks.log_message) s.hooks.log_message(log_kind, line);
  if (message_window_open()) {
    message_window_line(line, n);
    // Lines are collected only while the message window is open, so without a window the box stays
    // empty and close_message shows nothing.
    if (s.box.size() < kMaxLines) s.box.push_back(line.substr(0, kLineLength));
  }
  write_unit(line);
}

// MSGOUT with a closing code.
void close_message(int code) {
  TelumaState& s = state();
  // The last two digits are the severity class 0, 1 or 2, and 100 added asks for the box. The
  // forced code 110 gives 10 and leaves here, so the collected lines stay for the next closing.
  // Code 102 shows the first collected line; the others only empty the collection.
  if (code % 100 > 2) return;
  if (code == 102 && !s.box.empty()) {
    std::string_view first = trimmed(s.box.front());
    message_box(kBoxError, first, static_cast<int>(first.size()));
  }
  s.box.clear();
}

[[noreturn]] void wind_up_and_exit() {
  RunWindUp(WindUpFrom::anywhere);
  WALK();
  PGEXIT(1);
}

void write_output_record(int unit, std::string_view text) { (void)plat::ru_write_line(unit, text); }

}  // namespace

// ---- Hooks ----

void SetLogMessageHook(void (*log_message)(int, std::string_view)) {
  state().hooks.log_message = log_message;
}
void SetWindupHook(void (*windup)()) { state().hooks.windup = windup; }
void SetAskAlternativeHook(int (*ask)(std::string_view, const std::vector<std::string>&, int)) {
  state().hooks.ask_alternative = ask;
}
void SetCommandBrokenHook(bool (*broken)()) { state().hooks.command_broken = broken; }
const Hooks& ServiceHooks() { return state().hooks; }

// ---- Start and options ----

void TELUMA(int unit, int nstars, int mstaru) {
  // The limits are applied in this order because the second depends on the first. TELUMA(6, 3, 12)
  // first brings mstaru down to 10 and then raises nstars from 3 to 10.
  if (mstaru > kMaxLevel) {
    report_no_abort("TELUMA", "MSTARU TOO LARGE. MAX VALUE USED:", kMaxLevel);
    mstaru = kMaxLevel;
  }
  if (mstaru < 0) mstaru = 0;
  if (nstars < mstaru) {
    report_no_abort("TELUMA", "NSTARS AND MSTARU INCOMPATIBLE. USING NSTARS:", mstaru);
    nstars = mstaru;
  }
  TelumaState& s = state();
  s.unit = unit;
  s.nstars = nstars;
  s.mstaru = mstaru;
  // A second start (the results-file toolkit's) keeps the command-log options.
  if (!s.started_before) {
    s.log_switch = 0;
    s.log_level = 0;
  }
  s.started_before = true;
  s.lstaru = 0;
  MSGCLR();
  MSGLVL("RESET", 0);
  // Level 4 and above then count as errors, and levels 2 and 3 as warnings.
  MSGSEV(4, 2);
  MSGICK(0);
}

// The first TELUMA call sets both options to 0, so call this after it. A log_level of -1 sends
// every level to the log, provided that log_switch is not 0.
void MSGOPT(int log_switch, int log_level) {
  state().log_switch = log_switch;
  state().log_level = log_level;
}

void MSGDSU(int lstaru) {
  TelumaState& s = state();
  // lstaru is the level MSGUSE takes for the codes -1 and 99. It is held within mstaru because the
  // star prefix and the level table rely on that bound.
  int clipped = std::clamp(lstaru, 0, s.mstaru);
  if (clipped != lstaru) report_no_abort("MSGDSU", "ILLEGAL VALUE OF LSTARU. USING:", clipped);
  s.lstaru = clipped;
}

void MSGSEV(int ierr, int iwar) {
  TelumaState& s = state();
  // MSGUSE tests ierr first, so with iwar at or above it no level could ever count as a warning.
  if (iwar >= ierr) {
    report_no_abort("MSGSEV", "CALL IGNORED: IWAR MUST BE < IERR. IERR:", ierr);
    return;
  }
  s.ierr = ierr;
  s.iwar = iwar;
}

void MSGLVL(std::string_view option, int level) {
  TelumaState& s = state();
  std::string_view opt = trimmed(option);
  // Levels above the highest one do not exist; keep the counters inside their table.
  int top = std::min(level, s.mstaru);
  if (opt == "OFF") {
    // OFF with level 2 silences levels 0, 1 and 2 and leaves 3 audible. Two such calls need two ON
    // calls with level 2, or one RESET.
    for (int i = 0; i <= top; ++i) ++s.level_off[i];
  } else if (opt == "ON") {
    for (int i = 0; i <= top; ++i) {
      if (s.level_off[i] == 0) {
        report_no_abort("MSGLVL", "ILLEGAL \"ON: CALL. LEVEL=", level);
        return;
      }
      --s.level_off[i];
    }
  } else if (opt == "RESET") {
    s.level_off.fill(0);
  } else {
    MSGILL("MSGLVL", "ILLEGAL VALUE OF OPTION = " + std::string(opt), 0);
  }
}

// Zero marks the module as started, which TELUMA does as its last step. Any other value checks the
// mark and ends in the fatal path of MSGILL when it is missing.
void MSGICK(int check) {
  if (check == 0) {
    state().initialised = true;
    return;
  }
  if (!state().initialised) MSGILL("MSGICK", "TELUMA HAS NOT BEEN INITIALISED", 0);
}

// ---- Building a message ----

void MSGPUT(std::string_view text) {
  MSGICK(1);
  TelumaState& s = state();
  if (s.line_count >= kMaxLines) {
    // The report comes before the clearing because MSGILL prints the buffer, so the 24 lines about
    // to be lost are still shown.
    report_no_abort("MSGPUT", "CLEARING BUFFER: TOO MANY LINES IN BUFFER:", s.line_count);
    MSGCLR();
  }
  std::string_view t = trimmed(text);
  if (t.size() <= static_cast<std::size_t>(kLineLength)) {
    add_line(t);
    return;
  }
  // Long texts: 78 characters and " &", then "& " + 76 + " &" lines, then "& " + the rest.
  add_line(std::string(t.substr(0, 78)) + " &");
  t.remove_prefix(78);
  while (s.line_count < kMaxLines) {
    if (t.size() <= 78) {
      add_line("& " + std::string(t));
      return;
    }
    add_line("& " + std::string(t.substr(0, 76)) + " &");
    t.remove_prefix(76);
  }
}

void MSGTXT(std::string_view text) {
  Field f = find_field();
  // Without a field the text is not lost: it is appended to the last line after one blank. MSGINF
  // and MSGREA fall back in the same way.
  if (f.kind == ' ') {
    MSGAPP(1, text);
    return;
  }
  std::string_view t = trimmed(text);
  if (t.size() <= static_cast<std::size_t>(f.width)) {
    fill_field(f, t);
  } else {
    fill_stars(f);
  }
}

void MSGINT(std::int64_t value) {
  std::int64_t copy = value;
  MSGINF(copy);
}

void MSGINF(std::int64_t value) {
  Field f = find_field();
  if (f.kind == ' ') {
    MSGAPI(1, value);
    return;
  }
  if (f.width > 99) {
    fill_stars(f);
    return;
  }
  fill_field(f, plat::edit_i(value, f.width));
}

void MSGREA(float value) {
  Field f = find_field();
  if (f.kind == ' ') {
    MSGLFT(1, value, "Pretty", 0);
    return;
  }
  fill_field(f, edit_real(f, value));
}

void MSGAPP(int nblanks, std::string_view text) {
  MSGICK(1);
  TelumaState& s = state();
  if (s.line_count == 0) add_line("");
  std::string_view t = trimmed(text);
  int n = static_cast<int>(t.size());
  if (n == 0) return;
  int last_length = text_length(buffer_line(s.line_count));
  // Counted from 1. A last line of 60 characters and one blank give start 62, so a text of 10
  // characters would end in column 71.
  int start = last_length + std::max(nblanks, 0) + 1;
  // MSGUSE puts nstars characters and a blank in front. With nstars 5 the limit is 73, and an
  // issued line takes at most 79 columns.
  int limit = std::min(78 - s.nstars, kLineLength);
  auto place = [&](std::string_view piece) {
    std::string line(buffer_line(s.line_count));
    line.replace(start - 1, piece.size(), piece);
    set_line(s.line_count, line);
  };
  if (start + n - 1 <= limit) {
    place(t);
    return;
  }
  if (start > limit) {
    MSGPUT(t);
    return;
  }
  // Break at the last blank that still fits.
  std::size_t room = static_cast<std::size_t>(limit - start + 1);
  // With start 62 and limit 73 there is room for 12 characters. The part up to the last blank
  // among them stays on this line and the rest goes to a new one; without such a blank the whole
  // text moves.
  std::size_t blank = t.substr(0, room).rfind(' ');
  if (blank == std::string_view::npos) {
    MSGPUT(t);
    return;
  }
  place(t.substr(0, blank + 1));
  MSGPUT(t.substr(blank + 1));
}

void MSGAPI(int nblanks, std::int64_t value) {
  // Twenty places hold every 64-bit value, since the longest has a sign and 19 digits. The leading
  // blanks are removed so that nblanks alone sets the gap.
  std::string digits = plat::edit_i(value, 20);
  digits.erase(0, digits.find_first_not_of(' '));
  MSGAPP(nblanks, digits);
}

void MSGLFT(int nblanks, float value, std::string_view form, int digits) {
  std::string text(30, ' ');
  int nchar = 0;
  NUMTXT(value, "Left", form, digits, text, 30, nchar);
  MSGAPP(nblanks, text);
}

void MSGOPR(int ios) {
  TelumaState& s = state();
  // MSGPUT makes the same test, but done here the report names MSGOPR as the routine.
  if (s.line_count >= kMaxLines) {
    report_no_abort("MSGOPR", "CLEARING BUFFER: TOO MANY LINES IN BUFFER:", s.line_count);
    MSGCLR();
  }
  std::string text(72, ' ');
  IOSTXT(ios, text);
  MSGPUT(text);
}

void MSGGET(std::string& text, int& length) {
  TelumaState& s = state();
  if (s.line_count == 0) {
    fill_fixed(text, "");
    if (text.empty()) text.assign(kLineLength, ' ');
    // A length of -1 tells the caller that the buffer is empty, so a loop that takes lines one by
    // one can end on it.
    length = -1;
    return;
  }
  std::string first(buffer_line(1));
  fill_fixed(text, first);
  length = std::min(text_length(first), static_cast<int>(text.size()));
  s.buffer.erase(0, kLineLength);
  s.buffer.append(kLineLength, ' ');
  --s.line_count;
  // All lines move up by one, so the position moves back by 80 to stay on the same text: 100
  // becomes 20, and a position within the removed line becomes 1.
  s.search_position = std::max(s.search_position - kLineLength, 1);
}

// ---- Issuing ----

void MSGUSE(int isev) {
  // Codes 0 to 98 are the level itself, and from 100 on the level is the code less 100, with the
  // box asked for. With the starting values, code 3 gives level 3 and a warning, while 104 gives
  // level 4 and closes with 102. Levels above mstaru are lowered to it.
  TelumaState& s = state();
  bool forced = false;
  int level = 0;
  if (isev == -100) {
    forced = true;
  } else if (isev <= -2) {
    report_no_abort("MSGUSE", "ILLEGAL VALUE OF ISEV=", isev);
    level = s.lstaru;
  } else if (isev == -1 || isev == 99) {
    level = s.lstaru;
  } else if (isev <= 98) {
    level = std::min(isev, s.mstaru);
  } else {
    level = std::min(isev - 100, s.mstaru);
  }
  // A silenced message is still cleared, so its lines do not turn up in the next one. The forced
  // code -100 runs at level 0 and is silenced with it.
  if (s.level_off[level] > 0) {
    MSGCLR();
    return;
  }
  int log_kind = (s.log_switch != 0 && !forced && (level >= s.log_level || s.log_level == -1)) ? 2 : -1;
  // Nothing is issued or closed for an empty buffer. The search position is reset because a failed
  // field search may have left it at 1921.
  if (s.line_count == 0) {
    s.search_position = 1;
    return;
  }
  for (int i = 1; i <= s.line_count; ++i) {
    std::string_view body = buffer_line(i).substr(0, std::max(text_length(buffer_line(i)), 1));
    std::string line;
    if (i == 1) {
      // With nstars 5 and level 3 the first line starts with two blanks and "***". Later lines get
      // 5 blanks, so their text starts in the same column.
      line.assign(s.nstars - level, ' ');
      line.append(level, '*');
    } else {
      line.assign(s.nstars, ' ');
    }
    line += ' ';
    line += body;
    out_line(log_kind, line);
  }
  int code = 0;
  if (forced) {
    code = 110;
  } else {
    code = level >= s.ierr ? 2 : (level >= s.iwar ? 1 : 0);
    if (isev >= 99) code += 100;
  }
  close_message(code);
  MSGCLR();
}

void MSGCLR() {
  TelumaState& s = state();
  s.buffer.assign(kPositions, ' ');
  s.line_count = 0;
  s.search_position = 1;
}

// ---- Fatal paths ----

void MSGSYS(std::string_view routine) {
  TelumaState& s = state();
  // A system error is logged as if its level were nstars. The level counters are not consulted, so
  // MSGLVL cannot silence it.
  int log_kind = (s.log_switch != 0 && (s.log_level == -1 || s.log_level <= s.nstars)) ? 2 : -1;
  std::string first(s.nstars, '*');
  first += " SYSTEM ERROR IN ROUTINE: ";
  first += routine;
  first += ' ';
  out_line(log_kind, first);
  for (int i = 1; i <= s.line_count; ++i) {
    std::string line(s.nstars + 1, ' ');
    line += buffer_line(i).substr(0, std::max(text_length(buffer_line(i)), 1));
    out_line(log_kind, line);
  }
  out_line(log_kind, std::string(100, ' '));
  close_message(102);
  MSGCLR();
  wind_up_and_exit();
}

void MSGILL(std::string_view routine, std::string_view text, std::int64_t value) {
  // The report goes straight to the output unit that STDUNI gives, and not through out_line, so
  // neither the log nor the message window receives it. The buffer is printed but not changed, and
  // after a report that does not abort the message can still be completed.
  TelumaState& s = state();
  if (trimmed(routine) == "NO ABORT") {
    s.abort_flag = 0;
    return;
  }
  int in = 0, out = 0;
  STDUNI(2, in, out);
  write_output_record(out, "***** ILLEGAL USE OF \"TELUMA\" MODULE *****");
  write_output_record(out, "      SUBROUTINE: " + std::string(routine));
  write_output_record(out, "      " + std::string(text) + " " + plat::edit_i(value, 8));
  if (s.line_count > 0) {
    write_output_record(out, "      CONTENTS OF MESSAGE BUFFER:");
    for (int i = 1; i <= s.line_count; ++i) {
      std::string_view line = trimmed(buffer_line(i));
      write_output_record(out, "      " + std::string(line.empty() ? " " : line));
    }
  } else {
    write_output_record(out, "      MESSAGE BUFFER IS EMPTY.");
  }
  write_output_record(out, " ");
  if (s.abort_flag == 0) {
    s.abort_flag = 1;
    return;
  }
  // The wind-up starts with the flag at 0, even when FLGSET was called earlier.
  FLGCLR();
  wind_up_and_exit();
}

void DisplayLost() {
  // The line is added to whatever the buffer already holds, so an unfinished message is issued
  // with it.
  MSGPUT("DISPLAY CONNECTION LOST");
  MSGUSE(3);
  // Called from inside the screen driver: the wind-up must not go back into the graphics kernel.
  RunWindUp(WindUpFrom::anywhere);
  PGEXIT(1);
}

void WALK() {
  int in = 0, out = 0;
  STDUNI(2, in, out);
  write_output_record(out, "        ");
  write_output_record(out, "        ");
  write_output_record(out, " %PROGRAM WALKBACK BY GRENOT:WALK:");
  write_output_record(out, " " + std::string(33, '_'));
  write_output_record(out, "        ");
  write_output_record(out, " %NOT IMPLEMENTED");
}

void RunWindUp(WindUpFrom from) {
  plat::begin_wind_up();
  // The value holds only while the hook runs, so WindUpBetweenCommands is meant to be asked from
  // inside the hook; afterwards it is false again.
  state().windup_between_commands = from == WindUpFrom::between_commands;
  if (state().hooks.windup) state().hooks.windup();
  state().windup_between_commands = false;
}

bool WindUpBetweenCommands() { return state().windup_between_commands; }

// RunWindUp neither reads nor sets this flag; FLGSET and FLGCLR change it.
void FLGGET(int& value) { value = state().windup_flag; }
void FLGSET() { state().windup_flag = 1; }
void FLGCLR() { state().windup_flag = 0; }

void TELVRS(std::string& name, std::string& title, std::string& version, std::string& update,
            std::string& fifth, std::string& date) {
  FillVersion({"TELUMA", "Message and simple error handling", "6.1-06", "", "", "18-MAR-2005"},
              name, title, version, update, fifth, date);
}

// ---- For tests ----

std::vector<std::string> MessageBufferLines() {
  std::vector<std::string> lines;
  // Each line is copied at its full 80 characters, trailing blanks included.
  for (int i = 1; i <= state().line_count; ++i) lines.emplace_back(buffer_line(i));
  return lines;
}

int MessageSearchPosition() { return state().search_position; }

// The hooks and the start mark go as well, so a test has to set its hooks and call TELUMA again
// before it builds a message.
void teluma_reset_for_tests() { state() = TelumaState{}; }

}  // namespace svc
