// The report frame. Rules:
//   1. Table lines are cut in fields of 12 columns; field k covers columns 12(k-1)+1..12k.
//   2. OUTHDG builds at most 7 heading lines of 120 characters and hands the print window only
//      their first 72; nothing of a call is kept for the next one.
//   3. OUTHDG hands the new-print-file flag to the print module once and clears it.
#include "reports/frame.h"

#include <algorithm>
#include <array>
#include <vector>

#include "cmdinput/cmdinput.h"
#include "services/grenot_util.h"
#include "services/tovrik.h"

namespace rep {
namespace {

// Builds the titles, table headings and rows of a report and sends them to the print file in mode
// 0 or to the screen in other modes. OUTHDG writes the title block and hands the table heading to
// the print module, OUTROW fills fields of 12 columns and passes full lines to OUTLIN, and
// report_block asks whether a block may still be printed. The shared state holds the hooks to the
// main program and a spare flag, so SetFrameHooks must run before output that depends on them.
constexpr int kField = 12;
constexpr int kWorkWidth = 120;
constexpr int kHeadingLines = 7;
constexpr int kWindowTitleColumn = 31;
constexpr int kWindowWidth = 72;

struct FrameState {
  FrameHooks hooks;
  int unset_flag = 0;  // the flag while no main program is connected
};

FrameState& state() {
  static FrameState s;
  return s;
}

// Returns a reference, so clearing the flag in title_block changes the main program's own variable
// when a hook is set.
int& new_print_file_flag() {
  FrameState& s = state();
  return s.hooks.new_print_file ? s.hooks.new_print_file() : s.unset_flag;
}

char default_number_format() {
  const FrameState& s = state();
  const char letter = s.hooks.number_format ? s.hooks.number_format() : 'E';
  return letter == ' ' ? 'E' : letter;
}

// The result is a view into the argument and is valid only as long as that text lives.
std::string_view without_trailing_blanks(std::string_view text) {
  return text.substr(0, static_cast<std::size_t>(svc::LENTRB(text)));
}

// The title block: four sub heading lines in the print file, three body lines on the screen.
void title_block(int mode, std::string_view title) {
  int& flag = new_print_file_flag();
  const std::string_view text = without_trailing_blanks(title);
  if (mode == 0) {
    const std::size_t n = std::min<std::size_t>(text.size(), kWindowWidth);
    std::vector<std::string> lines(4, std::string(kWindowWidth, ' '));
    lines[1].replace(0, n, text.substr(0, n));
    lines[2].replace(0, n, n, '=');
    svc::SUBHDG(lines, 4, flag);
  } else {
    // No sub heading lines on the screen, but the call is still made because it carries the flag
    // to the print module.
    svc::SUBHDG({}, 0, flag);
    // From column 31 of 72 there is room for 42 characters; a longer title is cut, and its
    // underline with it.
    const std::size_t n = std::min<std::size_t>(text.size(), kWindowWidth - kWindowTitleColumn + 1);
    std::string line(kWindowWidth, ' ');
    OUTLIN(line, mode);
    line.replace(kWindowTitleColumn - 1, n, text.substr(0, n));
    OUTLIN(line, mode);
    line.assign(kWindowWidth, ' ');
    line.replace(kWindowTitleColumn - 1, n, n, '=');
    OUTLIN(line, mode);
  }
  flag = 0;
}

}  // namespace

void SetFrameHooks(const FrameHooks& hooks) { state().hooks = hooks; }

std::string blank_line(int length) { return std::string(static_cast<std::size_t>(length), ' '); }

// FIRST counts from 1. The line keeps its length: 11 characters put at column 75 of a 79-column
// line lose their last 6, and a start outside the line changes nothing.
void put_text(std::string& line, int first, std::string_view text) {
  if (first < 1 || static_cast<std::size_t>(first) > line.size()) return;
  const std::size_t at = static_cast<std::size_t>(first - 1);
  const std::size_t n = std::min(text.size(), line.size() - at);
  line.replace(at, n, text.substr(0, n));
}

void OUTLIN(std::string_view line, int mode) {
  if (mode != 0) {
    svc::WRSCR(line);
  } else {
    svc::WRLINE(line);
  }
}

void OUTHDG(int mode, std::string_view title, std::span<const std::string> columns, int count,
            int nosub) {
  title_block(mode, title);
  const int f = fields_per_line(mode);
  std::array<std::string, kHeadingLines> lines;
  lines.fill(std::string(kWorkWidth, ' '));
  count = std::min<int>(count, static_cast<int>(columns.size()));
  int heading_line = nosub == 0 ? 4 : 1;  // index from 0 of the first heading line
  if (count >= 1 && nosub == 0) {
    put_text(lines[1], 1, columns[0]);
    if (count >= 2) put_text(lines[2], 1, columns[1]);
  }
  std::string& rule = lines[kHeadingLines - 1];
  // Entries from the third on head the fields, right-aligned: FORCE in the first field takes
  // columns 8 to 12, with dashes of equal length beneath.
  for (int j = 1; j <= count - 2; ++j) {
    const std::string_view text = without_trailing_blanks(columns[j + 1]).substr(0, kField);
    const int field = (j - 1) % f;
    const int last = kField * (field + 1);  // the field's last column, from 1
    const int first = last - static_cast<int>(text.size()) + 1;
    put_text(lines[heading_line], first, text);
    put_text(rule, first, std::string(text.size(), '-'));
    if (j % f == 0) ++heading_line;
  }
  int shape = 0;
  if (count >= 1 && count <= 2) {
    shape = 4;
  } else if (count >= 3) {
    const bool two_rows = count - 2 > f;
    // Six lines are two sub headings, one field row, the rule and two blanks; without sub headings
    // three are enough. A second row of fields adds one.
    shape = (nosub == 0 ? 6 : 3) + (two_rows ? 1 : 0);
  }
  // The rule is collected in the last line while the number of rows is open, then moved up
  // directly under the headings.
  if (count >= 3 && shape < kHeadingLines) {
    lines[shape - 1] = rule;
    rule.assign(kWorkWidth, ' ');
  }
  const std::size_t width = mode != 0 ? kWindowWidth : kWorkWidth;
  std::vector<std::string> handed;
  for (int i = 0; i < shape; ++i) handed.push_back(lines[i].substr(0, width));
  svc::TABHDG(handed, shape);
  if (mode == 0) {
    svc::CHGPAG(0);
  } else {
    svc::CHGSCR(0);
  }
}

// KINDS must hold at least N entries. Texts, integers and reals are taken in turn from their own
// lists, and a list that runs out yields blank or 0, while LETTERS goes by the field's position in
// the row.
void OUTROW(int mode, std::span<const int> kinds, int n, std::span<const std::string> texts,
            std::span<const std::int32_t> ints, std::span<const float> reals,
            std::span<const char> letters) {
  const int f = fields_per_line(mode);
  const int width = kField * f;
  std::string line(kWorkWidth, ' ');
  std::size_t next_text = 0, next_int = 0, next_real = 0;
  for (int i = 1; i <= n; ++i) {
    const int p = (i - 1) % f;
    if (p == 0) line.assign(kWorkWidth, ' ');
    const int first = kField * p + 1, last = kField * p + kField;
    const char letter = static_cast<std::size_t>(i - 1) < letters.size() ? letters[i - 1] : ' ';
    switch (kinds[i - 1]) {
      case kFieldEmpty:
        break;
      case kFieldText: {
        std::string_view text =
            next_text < texts.size() ? without_trailing_blanks(texts[next_text]) : "";
        ++next_text;
        if (text.empty()) break;
        if (letter == 'L') {
          put_text(line, first, text.substr(0, kField));
        } else if (letter == 'C') {
          text = text.substr(0, kField);
          // Never past the field's end: a text of 12 characters fills it from its first column.
          const int n_text = static_cast<int>(text.size());
          // A text of 4 characters starts at column 6 of its field. For 12 the first term would
          // give column 2, so the second one limits it to 1.
          const int start = std::min(kField * p + 7 - (n_text - 1) / 2, last - n_text + 1);
          put_text(line, start, text);
        } else {
          // Without a letter the text is cut to 10 characters, which leaves two blanks between it
          // and the field before.
          text = text.substr(0, letter == 'R' ? kField : kField - 2);
          put_text(line, last - static_cast<int>(text.size()) + 1, text);
        }
        break;
      }
      case kFieldInteger:
        svc::INTFLD(line, first, last, next_int < ints.size() ? ints[next_int] : 0);
        ++next_int;
        break;
      case kFieldReal: {
        const float value = next_real < reals.size() ? reals[next_real] : 0.0F;
        ++next_real;
        char form = letter == ' ' ? default_number_format() : letter;
        const float magnitude = value < 0 ? -value : value;
        // Fixed form with 3 decimals would lose the digits of a small value or overrun the field
        // with a large one: 0.05 changes to E, while 0 stays in F.
        if (form == 'F' && value != 0.0F && (magnitude < 0.1F || magnitude > 1000000.0F)) {
          form = 'E';
        }
        svc::REAFLD(line, first, last, form, 3, value);
        break;
      }
      default:
        put_text(line, first, " ** ERROR **");
        break;
    }
    // A line goes out when its last field is filled or the items end, so 8 items at 6 fields a
    // line give lines of 6 and 2.
    if (i == n || i % f == 0) OUTLIN(std::string_view(line).substr(0, width), mode);
  }
  // A row that took several lines is closed with a blank one, so that it can be told from the next
  // row.
  if (n > f) OUTLIN(std::string(width, ' '), mode);
}

// N is the number of lines the caller is about to write. On false the caller must stop printing. A
// stop answer of -1 also drops the table heading and changes the page or screen, whereas a break
// returns at once and leaves the heading set.
bool report_block(int mode, int n) {
  int stop = 0;
  svc::PAGFUL(mode, n, stop);
  if (cmd::CHKBRK()) return false;
  if (stop == -1) {
    svc::TABHDG({}, 0);
    if (mode != 0) {
      svc::CHGSCR(0);
    } else {
      svc::CHGPAG(0);
    }
    return false;
  }
  return true;
}

void clear_table_heading(int mode) {
  // In the print file the previous heading stays until OUTHDG replaces it.
  if (mode == 0) return;
  svc::TABHDG({}, 0);
  svc::CHGSCR(0);
}

void frame_reset_for_tests() { state() = FrameState{}; }

}  // namespace rep
