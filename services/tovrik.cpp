// TOVRIK, the paged print module: page form, headings, page ejects and body lines on the print
// unit and the print window; the page-full question.
//
// Rules that always hold:
//   1. heading_size == main_count + sub_count + table_count, and after a successful INIPAG or
//      MAIHDG/SUBHDG the heading size is below the page length.
//   2. unit == 0 exactly while the module is not started; every routine but PRTINI refuses it.
//   3. Heading lines are kept blank-padded to 132 characters; records are cut to the width.
#include "services/tovrik.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/edit.h"
#include "platform/recio.h"
#include "services/frontend_hooks.h"
#include "services/grenot.h"
#include "services/grenot_util.h"
#include "services/pemrud.h"
#include "services/switches.h"
#include "services/teluma.h"
#include "services/wikora.h"

namespace svc {
namespace {

// The longest stored heading line. A print record carries the carriage-control blank in front, so
// at most 131 characters of text go out in one record.
constexpr int kMaxWidth = 132;
constexpr int kNoPaging = kNoPagingLength;

struct PrintPageState {
  int unit = 0;
  int page_length = 60;
  int line_width = 132;
  // Page lines taken by one body line, its text included: 1 gives no blank lines between, 3 gives
  // two.
  int line_feeds = 1;
  // Starts at the value PRTINI uses as the page length for unpaged output, so the first body line
  // finds current_line >= page_length and starts a page with headings even when paging is off.
  int current_line = kNoPaging;
  int page_number = 0;
  int sub_page_number = 0;
  int main_count = 0;
  int sub_count = 0;
  int table_count = 0;
  int heading_size = 0;
  char page_eject = '\f';
  int clear_flag = 1;
  std::array<std::string, 5> main_lines;
  std::array<std::string, 5> sub_lines;
  // Kept as the caller passed them, not padded; put_text works on the main and sub lines only.
  std::array<std::string, 15> table_lines;
};

// One instance serves both the print unit and the print window. WRLINE and WRSCR therefore advance
// the same current_line, and mixing them moves both towards the next page.
PrintPageState& state() {
  static PrintPageState s;
  return s;
}

std::string blank_line() { return std::string(kMaxWidth, ' '); }

std::string_view trimmed(std::string_view text) { return text.substr(0, LENTRB(text)); }

// The checks in this module have no return after PRTILL: they rely on its closing PGEXIT(1) to end
// the run before bad values are used.
void require_started(std::string_view routine) {
  if (state().unit == 0) PRTILL(routine, "IMPERMISSIBLE FORTRAN UNIT NO.", 0);
}

// Overwrites from the 1-based COLUMN without changing the line's length. Text past the end is cut
// and a column outside the line writes nothing, which is why heading lines must be padded before
// anything is put into them.
void put_text(std::string& line, int column, std::string_view text) {
  if (column < 1 || column > static_cast<int>(line.size())) return;
  std::size_t n = std::min(text.size(), line.size() - (column - 1));
  line.replace(column - 1, n, text.substr(0, n));
}

void write_record(std::string_view text) {
  std::string_view t = text.substr(0, LENTRB(text));
  (void)plat::ru_write_line(state().unit, t);
}

// A heading record: carriage-control blank and the first min(width, 131) characters.
void write_heading(const std::string& line) {
  PrintPageState& s = state();
  write_record(" " + line.substr(0, std::min(s.line_width, kMaxWidth - 1)));
  ++s.current_line;
}

// An empty line is shown as one blank, so the window gets at least one character.
void screen_line(std::string_view text) {
  int n = std::max(LENTRB(text), 1);
  std::string line(text.substr(0, std::min<std::size_t>(n, text.size())));
  line.resize(n, ' ');
  print_window_line(line, n);
}

// MAIHDG and SUBHDG: heading lines from column 36 (19 at width 79) with a page label.
struct HeadingRules {
  std::string_view routine;
  std::string_view too_many;
  std::string_view too_long;
  // Keeps the text clear of the page label. At width 132 a main line may hold 132 - 50 = 82
  // characters, columns 36 to 117, and its label starts in 121; a sub line holds 78, ending in
  // 113, before its label in 117.
  int long_margin;      // lines may hold width - margin characters
  int narrow_max;       // at width 79
};

void set_heading(const HeadingRules& rules, std::array<std::string, 5>& target, int& count_field,
                 std::span<const std::string> lines, int count, bool main) {
  PrintPageState& s = state();
  require_started(rules.routine);
  if (count > 5) PRTILL(rules.routine, rules.too_many, count);
  // The heading being replaced is left out of the sum; its new count stands in for the old one.
  int size = count + (main ? s.sub_count : s.main_count) + s.table_count;
  if (size >= s.page_length) PRTILL(rules.routine, "PAGE SIZE LESS THAN HEADING SIZE", size);
  count_field = std::max(count, 0);
  s.heading_size = s.main_count + s.sub_count + s.table_count;
  // A count of 0 or less removes the heading. The old text may stay, since CHGPAG writes only as
  // many lines as the count says.
  if (count <= 0) return;
  bool narrow = s.line_width == 79;
  int column = narrow ? 19 : 36;
  int longest = narrow ? rules.narrow_max : s.line_width - rules.long_margin;
  // Clears the old text together with old labels and page numbers, which would otherwise show
  // through when the label moves to another line.
  target.fill(blank_line());
  for (int i = 0; i < count; ++i) {
    // When COUNT exceeds the lines supplied, the rest become blank heading lines.
    std::string_view text = i < static_cast<int>(lines.size()) ? trimmed(lines[i]) : "";
    if (static_cast<int>(text.size()) > longest) PRTILL(rules.routine, rules.too_long, text.size());
    put_text(target[i], column, text);
  }
  if (main) {
    // The label goes by the width in force now, while CHGPAG places the number by the width at the
    // eject, so a new width must be set with INIPAG before the headings. At width 132 the label
    // takes columns 121 to 126 and the number 126 to 131, covering the label's last blank and
    // ending at the last column a heading record can hold.
    put_text(target[0], s.line_width - 11, "PAGE: ");
    if (!narrow) {
      put_text(target[0], 1, "DATE: ");
      put_text(target[0], 19, "TIME: ");
    }
  } else {
    put_text(target[count - 1], s.line_width - 15, "SUB PAGE: ");
  }
}

}  // namespace

void PRTINI() {
  PrintPageState& s = state();
  // Drops everything set earlier: headings, page numbers, width and a unit chosen with INIUNI.
  s = PrintPageState{};
  s.unit = 6;
  s.main_lines.fill(blank_line());
  s.sub_lines.fill(blank_line());
  s.table_lines.fill("");
  std::int32_t size = 0;
  int status = 0;
  SWTINT("PRINT-PAGESIZE", size, status);
  // A size of 0 or less turns paging off; without a usable switch the default of 60 stays.
  if (status == kSwtOk) s.page_length = size > 0 ? size : kNoPaging;
  std::string formfeed(80, ' ');
  SWTCHR("PRINT-FORMFEED", formfeed, status);
  CNVCAS(formfeed, "Upper");
  // '1' in the first column is the Fortran carriage control for a new page; any other switch value
  // leaves the form feed.
  if (trimmed(formfeed) == "FORTRAN") s.page_eject = '1';
  s.clear_flag = 1;
}

void INIPAG(int page_length, int line_width, int line_feeds, int clear_flag) {
  PrintPageState& s = state();
  require_started("INIPAG");
  if (page_length <= s.heading_size) PRTILL("INIPAG", "PAGE SIZE LESS THAN HEADING SIZE", s.heading_size);
  if (line_width >= 133) PRTILL("INIPAG", "TOO MANY CHARACTERS PER LINE", line_width);
  // One body line with its line feeds must fit below the headings. With 60 lines and 5 heading
  // lines at most 54 feeds pass, and the shortest usable page is the heading size plus 2.
  if (line_feeds < 1 || line_feeds > page_length - s.heading_size - 1) {
    PRTILL("INIPAG", "IMPERMISSIBLE NO. OF LINFEEDS", line_feeds);
  }
  s.page_length = page_length;
  s.line_width = line_width;
  s.line_feeds = line_feeds;
  s.clear_flag = clear_flag;
}

// Only the unit changes: the line count and page numbers run on, so the new unit starts in the
// middle of a page unless the caller ejects with CHGPAG(0).
void INIUNI(int unit) {
  if (state().unit == 0 || unit < 1 || unit > 99) PRTILL("INIUNI", "IMPERMISSIBLE FORTRAN UNIT NO.", unit);
  state().unit = unit;
}

void MAIHDG(std::span<const std::string> lines, int count, int reset) {
  static constexpr HeadingRules rules{"MAIHDG", "TOO MANY LINES IN MAIN HEADING",
                                      "MAIN HEADING LINE TOO LONG", 50, 48};
  PrintPageState& s = state();
  set_heading(rules, s.main_lines, s.main_count, lines, count, true);
  // CHGPAG adds 1 before printing, so the next page is number 1.
  if (reset != 0) s.page_number = 0;
}

void SUBHDG(std::span<const std::string> lines, int count, int reset) {
  static constexpr HeadingRules rules{"SUBHDG", "TOO MANY LINES IN SUB HEADING",
                                      "SUB HEADING LINE IS TOO LONG", 54, 44};
  PrintPageState& s = state();
  set_heading(rules, s.sub_lines, s.sub_count, lines, count, false);
  if (reset != 0) s.sub_page_number = 0;
}

void TABHDG(std::span<const std::string> lines, int count) {
  PrintPageState& s = state();
  require_started("TABHDG");
  if (count > 15) PRTILL("TABHDG", "TOO MANY LINES IN TABLE HEADING", count);
  for (int i = 0; i < count && i < static_cast<int>(lines.size()); ++i) {
    int length = LENTRB(lines[i]);
    if (length > s.line_width) PRTILL("TABHDG", "TABLE HEADING LINE TOO LONG", length);
  }
  // The counts are set only after the length checks; lines missing from the span are stored empty
  // but still take a page line.
  s.table_count = std::max(count, 0);
  for (int i = 0; i < s.table_count; ++i) {
    s.table_lines[i] = i < static_cast<int>(lines.size()) ? lines[i] : "";
  }
  s.heading_size = s.main_count + s.sub_count + s.table_count;
}

void CHGPAG(int n) {
  PrintPageState& s = state();
  require_started("CHGPAG");
  // N is the number of body lines to keep together, 0 forces the eject. With 2 line feeds, 50
  // lines used and a page of 60, N = 4 gives 58 and stays, N = 5 gives 60 and ejects. The long
  // long product cannot overflow.
  if (n != 0 && static_cast<long long>(n) * s.line_feeds + s.current_line < s.page_length) return;
  // Must come before the headings, because write_heading counts each line; the count ends at
  // heading_size. The eject record itself is not counted.
  s.current_line = 0;
  write_record(std::string(1, s.page_eject));
  int w = s.line_width;
  if (s.main_count > 0) {
    ++s.page_number;
    std::string& first = s.main_lines[0];
    // At width 79 the heading text starts in column 19, where the time would go: no date/time.
    if (w != 79) {
      std::string date(11, ' '), time(8, ' ');
      DATTXT(date);
      TIMTXT(time);
      put_text(first, 7, date);
      put_text(first, 25, time);
    }
    put_text(first, w - 6, plat::edit_i(s.page_number, 6));
    for (int i = 0; i < s.main_count; ++i) write_heading(s.main_lines[i]);
  }
  if (s.sub_count > 0) {
    ++s.sub_page_number;
    put_text(s.sub_lines[s.sub_count - 1], w - 6, plat::edit_i(s.sub_page_number, 6));
    for (int i = 0; i < s.sub_count; ++i) write_heading(s.sub_lines[i]);
  }
  for (int i = 0; i < s.table_count; ++i) write_heading(s.table_lines[i]);
}

// The window's counterpart of CHGPAG, with the same fit test. It repeats only the table heading
// and leaves the page numbers alone, so the count restarts at table_count.
void CHGSCR(int n) {
  PrintPageState& s = state();
  require_started("CHGSCR");
  if (n != 0 && static_cast<long long>(n) * s.line_feeds + s.current_line < s.page_length) return;
  s.current_line = 0;
  for (int i = 0; i < s.table_count; ++i) {
    screen_line(std::string_view(s.table_lines[i]).substr(0, s.line_width));
    ++s.current_line;
  }
}

namespace {

// WRLINE and WRSCR are twins: one body-line routine over the two destinations.
struct Destination {
  std::string_view routine;
  void (*new_page)(int n);
  void (*truncation_warning)(int length);
  void (*line)(std::string_view text);  // TEXT already cut to the width
  void (*blank_line)();
};

// Writes five records, three empty and two of text, matching the 5 lines that body_line reserves
// and counts.
void print_truncation_warning(int length) {
  PrintPageState& s = state();
  for (int i = 0; i < 3; ++i) (void)plat::ru_write_line(s.unit, "");
  write_record("  ***WARNING*** FROM PRINT MODULE. ");
  write_record(" NEXT LINE HAS " + plat::edit_i(length, 4) + " CHARACTERS - TRUNCATED TO" +
               plat::edit_i(s.line_width, 4));
}

// The record: carriage-control blank and at most 131 characters.
void print_record(std::string_view text) {
  write_record(" " + std::string(text.substr(0, kMaxWidth - 1)));
}

constexpr Destination kPrintFile{
    "WRLINE", CHGPAG, print_truncation_warning, print_record,
    [] { write_record(" "); }};
constexpr Destination kPrintWindow{
    "WRSCR", CHGSCR, [](int) { screen_line("** Print WARNING: Next line truncated"); },
    screen_line, [] { screen_line(" "); }};

void body_line(const Destination& to, std::string_view text) {
  PrintPageState& s = state();
  require_started(to.routine);
  // The full size counts, trailing blanks included, so a blank-padded buffer wider than the page
  // brings the warning even if its text is short.
  int length = static_cast<int>(text.size());
  if (length > s.line_width) {
    // Makes room first: if the page is kept, the count plus 5 is still below the page length, so
    // the test below does not part the warning from its line.
    to.new_page(5);
    s.current_line += 5;
    to.truncation_warning(length);
  }
  // With a page of 60, a line at count 59 is still printed and brings it to 60; the next one
  // ejects first.
  if (s.current_line >= s.page_length) to.new_page(0);
  ++s.current_line;
  // INIPAG sets no lower limit on the width; a negative one would turn into a huge size here, so
  // it is taken as 0.
  to.line(text.substr(0, static_cast<std::size_t>(std::max(s.line_width, 0))));
  for (int k = 1; k < s.line_feeds; ++k) {
    to.blank_line();
    ++s.current_line;
  }
}

void clear_if_asked(std::string& text) {
  if (state().clear_flag != 0) std::fill(text.begin(), text.end(), ' ');
}

}  // namespace

// A modifiable string picks this overload and is blanked after printing, at unchanged length,
// while the clear flag is set. Literals, constants and views take the other one and are never
// altered.
void WRLINE(std::string& text) {
  body_line(kPrintFile, text);
  clear_if_asked(text);
}
void WRLINE(std::string_view text) { body_line(kPrintFile, text); }

void WRSCR(std::string& text) {
  body_line(kPrintWindow, text);
  clear_if_asked(text);
}
void WRSCR(std::string_view text) { body_line(kPrintWindow, text); }

int CURLIN() { return state().current_line; }
int PAGLEN() { return state().page_length; }

// MODE 0 passes N to CHGPAG for the print unit; any other mode asks on the window. STATUS is -1
// only when the user chose END.
void PAGFUL(int mode, int n, int& status) {
  status = 0;
  if (mode == 0) {
    CHGPAG(n);
    return;
  }
  // Two lines stay free for the question: on a page of 60 with 50 used, N = 8 returns silently and
  // N = 9 asks.
  if (n != 0 && static_cast<long long>(CURLIN()) + n <= PAGLEN() - 2LL) return;
  const Hooks& hooks = ServiceHooks();
  static const std::vector<std::string> kAnswers{"CONTINUE", "END     "};
  int answer = hooks.ask_alternative ? hooks.ask_alternative("CONTINUE or END", kAnswers, 1) : 1;
  // Tested after the question, since the command may have been broken while it waited; the answer
  // is then ignored, STATUS stays 0 and no page is started.
  if (hooks.command_broken && hooks.command_broken()) return;
  if (answer == 2) {
    status = -1;
    return;
  }
  CHGSCR(0);
}

// Writes to the standard output unit, not the print unit, so it can also report a module that was
// never started. The wind-up runs before the walkback, and from "anywhere", because the caller's
// position is not known here.
void PRTILL(std::string_view routine, std::string_view text, std::int64_t value) {
  int in = 0, out = 0;
  STDUNI(2, in, out);
  // List-directed records: each begins with the blank of the carriage control.
  (void)plat::ru_write_line(out, " ***** ILLEGAL USE OF \"TOVRIK\" MODULE *****");
  (void)plat::ru_write_line(out, "       SUBROUTINE: " + std::string(routine));
  (void)plat::ru_write_line(out, "      " + std::string(text) + " " + std::to_string(value));
  RunWindUp(WindUpFrom::anywhere);
  WALK();
  PGEXIT(1);
}

void TOVVRS(std::string& name, std::string& title, std::string& version, std::string& update,
            std::string& fifth, std::string& date) {
  FillVersion({"TOVRIK", "TALVO low-level print module", "5.3-03", "", "", "27-AUG-2004"},
              name, title, version, update, fifth, date);
}

void LUDVRS(std::string& name, std::string& title, std::string& version, std::string& update,
            std::string& fifth, std::string& date) {
  FillVersion({"LUDRA", "TALVO PUT/GET application routines", "7.5-02", "", "", "14-JUN-2007"},
              name, title, version, update, fifth, date);
}

int PrintPageNumber() { return state().page_number; }
int PrintSubPageNumber() { return state().sub_page_number; }
// Sets the unit back to 0, so the routines that check it refuse work until PRTINI runs again.
void tovrik_reset_for_tests() { state() = PrintPageState{}; }

}  // namespace svc
