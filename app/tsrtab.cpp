// Time-series table readers.
//
// Text tables:
//  1. Before the first step, blank lines are skipped, a line holding a token that is not a number
//     is a heading and is skipped, and an end mark ("IEND    " or "ENDFILE " in columns 1-8) or
//     the end of the file ends the table.
//  2. The first step fixes the layout: its first line (time and C(1) values) and the following
//     lines blank in columns 1..E (E the last column of the time), C(k) values each. The first
//     line that is not blank there is held for the next call.
//  3. Later steps are read as free-format statements of the layout (time and C(1) values, then
//     C(k) values each); a statement takes values from as many lines as it needs, separated by
//     blanks or commas, and drops what is left on its last line; "/" ends a statement early.
//     End marks are honoured before each step; a step cut short by the end of the file is not
//     delivered.
//  4. No line is longer than 1024 characters, no step has more than 10,000 values, and no value
//     lies outside the 4-byte real range: each of these is a read error, never cut or stored.
//  5. Lines are counted from 1 at the file's first line, headings and blank lines included; a
//     held line keeps its number. A step is known by the line its time stands on.
// Unformatted tables: a header record (NVAL, NPR), then per step a record of the time and NPR
// values, NVAL div NPR - 1 records of NPR values and one of NVAL mod NPR values when that is not 0.
//
// Lifecycle of the text reader: IDLE --first call--> SEEKING --first step read--> STEPPING;
// STEPPING --end of table or error--> IDLE (the caller sets the first-call flag again).
#include "app/tsrtab.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "app/tables.h"
#include "platform/recio.h"
#include "services/teluma.h"

namespace app {

namespace {

enum class Reader { Formatted, Unformatted };

struct TableState {
  Reader reader = Reader::Formatted;
  // Text tables.
  bool layout_known = false;         // the first step with a value was read
  std::vector<int> line_counts;      // C(1..L)
  std::optional<std::string> held;   // a line read but belonging to the next step
  bool end_pending = false;          // the table ended after the step just delivered
  std::string line;                  // reused line buffer
  int lines_read = 0;                // lines taken from the unit so far
  int line_number = 0;               // the number of LINE
  int held_number = 0;               // the number of the held line
  int step_line = 0;                 // the line of the time of the step last read
  TableToken bad;                    // the token of the last read error, line 0 when none
  // Unformatted tables.
  int nval = 0;
  int npr = 0;
  std::vector<std::byte> record;
};

TableState& state() {
  static TableState s;
  return s;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_end_mark(std::string_view line) {
  return line.substr(0, 8) == "IEND    " || line.substr(0, 8) == "ENDFILE " ||
         line == "IEND" || line == "ENDFILE";
}

bool is_blank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// The 4-byte real of the text FIRST..LAST, converted as it stands, into VALUE; false when it lies
// outside the range or is not a number as a whole. It runs once per value of a table, so it
// answers with a flag and an output word rather than an optional.
bool converted_value(const char* first, const char* last, float& value) {
  auto [end, ec] = std::from_chars(first, last, value);
  if (ec == std::errc::result_out_of_range) {
    // Below the smallest magnitude a value is zero; above the largest it is refused.
    double wide = 0.0;
    auto wide_result = std::from_chars(first, last, wide);
    value = 0.0F;
    return wide_result.ec == std::errc() && std::fabs(wide) < 1.0;
  }
  return ec == std::errc() && end == last && std::isfinite(value);
}

std::optional<float> converted_value(const char* first, const char* last) {
  float value = 0.0F;
  if (!converted_value(first, last, value)) return std::nullopt;
  return value;
}

bool needs_rewrite(std::string_view token) {
  if (!token.empty() && token[0] == '+') return true;
  for (char c : token) {
    if (c == 'D' || c == 'd') return true;
  }
  return false;
}

// A token with a "+" sign or a D exponent: converted from a rewritten copy.
[[gnu::noinline]] std::optional<float> rewritten_value(std::string_view token) {
  char buffer[kMaxTableLine + 1];
  std::size_t n = 0;
  for (char c : token) {
    if (n == kMaxTableLine) return std::nullopt;
    if (c == 'D' || c == 'd') c = 'E';
    if (n == 0 && c == '+') continue;
    buffer[n++] = c;
  }
  return converted_value(buffer, buffer + n);
}

// The 4-byte real of a checked number token; nothing when it lies outside the range.
std::optional<float> token_value(std::string_view token) {
  if (needs_rewrite(token)) return rewritten_value(token);
  return converted_value(token.data(), token.data() + token.size());
}

// The token grammar of a table number.
bool is_number_token(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  int digits = 0;
  bool point = false;
  for (; i < t.size(); ++i) {
    if (is_digit(t[i])) {
      ++digits;
    } else if (t[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (i == t.size()) return true;
  if (t[i] != 'E' && t[i] != 'e' && t[i] != 'D' && t[i] != 'd') return false;
  ++i;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  if (i == t.size()) return false;
  for (; i < t.size(); ++i) {
    if (!is_digit(t[i])) return false;
  }
  return true;
}

// The value of a number token. A token without a leading "+" and without a D exponent is
// converted as it stands: a conversion that takes the whole token and gives a finite value
// accepts exactly the tokens of the grammar. The others are checked by the grammar first.
// REWRITE tells whether the token has a leading "+" or a D exponent.
bool checked_value(std::string_view token, bool rewrite, float& value) {
  if (!rewrite) return converted_value(token.data(), token.data() + token.size(), value);
  if (!is_number_token(token)) return false;
  std::optional<float> v = rewritten_value(token);
  value = v.value_or(0.0F);
  return v.has_value();
}

void report_end() {
  svc::MSGPUT("End of table file.");
  svc::MSGUSE(0);
}

// Remembers TOKEN, on the line being read, as the cause of the read error to come.
void note_bad_token(std::string_view token) {
  TableState& s = state();
  s.bad = {s.line_number, std::string(token.substr(0, kShownTokenLength))};
  if (token.size() > kShownTokenLength) s.bad.text += "...";
}

// The line and the token of a token that is not a number, after the lines of a read error.
void put_bad_token(const TableToken& bad) {
  MXPMSG(-82);
  svc::MSGINT(bad.line);
  svc::MSGAPP(1, "'" + bad.text + "'");
}

// The lines of a read error: what was read, the unit, the I/O status and its text, the reason,
// and the token that is not a number when BAD names one.
void read_error_lines(std::string_view what, int unit, int ios, std::string_view why,
                      const TableToken& bad = {}) {
  svc::MSGPUT(what);
  svc::MSGAPI(1, unit);
  svc::MSGAPP(1, "Fortran I/O Status value:");
  svc::MSGAPI(1, ios);
  svc::MSGOPR(ios);
  if (!why.empty()) svc::MSGPUT(why);
  if (bad.line > 0) put_bad_token(bad);
  svc::MSGUSE(2);
}

int formatted_error(int unit, int ios, std::string_view why = {}) {
  read_error_lines("Error reading formatted file. Unit", unit, ios, why, state().bad);
  svc::MSGPUT("Error return from GREFTS, ERROR FLAG =");
  svc::MSGAPI(1, kTableFormattedError);
  svc::MSGUSE(2);
  return kTableFormattedError;
}

int unformatted_error(int unit, int ios, std::string_view why = {}) {
  read_error_lines("Error reading unformatted file. Unit", unit, ios, why);
  return kTableUnformattedError;
}

constexpr std::string_view kTooManyValues = "TOO MANY VALUES IN ONE TIME STEP";

void report_cut_step() {
  svc::MSGPUT("The last time step is cut short by the end of the file; it is not read.");
  svc::MSGUSE(1);
}

// Next line of a text table into S.line (the held one first). Returns the I/O status.
int next_line(int unit) {
  TableState& s = state();
  if (s.held) {
    s.line = std::move(*s.held);
    s.held.reset();
    s.line_number = s.held_number;
    return plat::kIosOk;
  }
  const int ios = plat::ru_read_line(unit, s.line, kMaxTableLine);
  if (ios == plat::kIosOk) s.line_number = ++s.lines_read;
  return ios;
}

void hold_line() {
  TableState& s = state();
  s.held = std::move(s.line);
  s.held_number = s.line_number;
}


// The tokens of LINE with the last column of each.
struct Token {
  std::string_view text;
  std::size_t last;  // 1-based column of the token's last character
};

void split_blanks(std::string_view line, std::vector<Token>& tokens) {
  tokens.clear();
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    std::size_t j = line.find(' ', i);
    if (j == std::string_view::npos) j = line.size();
    tokens.push_back({line.substr(i, j - i), j});
    i = j;
  }
}

// First step of a text table (rules 1 and 2).
int first_step(float& time, std::vector<float>& values, int& count, int unit) {
  TableState& s = state();
  std::vector<Token> tokens;
  std::size_t time_end = 0;
  for (;;) {
    int ios = next_line(unit);
    if (ios == plat::kIosEnd) return kTableEnd;
    if (ios != plat::kIosOk) return formatted_error(unit, ios);
    if (is_blank(s.line)) continue;
    if (is_end_mark(s.line)) return kTableEnd;
    split_blanks(s.line, tokens);
    bool legal = true;
    for (const Token& t : tokens) legal = legal && is_number_token(t.text) && token_value(t.text);
    if (!legal) continue;  // a heading
    if (tokens.size() - 1 > static_cast<std::size_t>(kMaxTableValues)) {
      return formatted_error(unit, plat::kIosBadNumber, kTooManyValues);
    }
    time = *token_value(tokens[0].text);
    time_end = tokens[0].last;
    s.step_line = s.line_number;
    values.clear();
    for (std::size_t k = 1; k < tokens.size(); ++k) values.push_back(*token_value(tokens[k].text));
    s.line_counts.assign(1, static_cast<int>(tokens.size() - 1));
    break;
  }
  for (;;) {
    int ios = next_line(unit);
    if (ios == plat::kIosEnd) {
      // A table of one step: the step is delivered and the end reported at the next call.
      s.end_pending = true;
      break;
    }
    if (ios != plat::kIosOk) return formatted_error(unit, ios);
    if (is_blank(s.line)) continue;
    if (!is_blank(std::string_view(s.line).substr(0, time_end))) {
      if (is_end_mark(s.line)) {
        s.end_pending = true;
      } else {
        hold_line();
      }
      break;
    }
    split_blanks(s.line, tokens);
    for (const Token& t : tokens) {
      if (!is_number_token(t.text) || !token_value(t.text)) {
        std::string_view shown = std::string_view(s.line).substr(0, std::min(t.last + 1, s.line.size()));
        if (shown.size() > 133) shown = shown.substr(shown.size() - 133);
        svc::MSGPUT("Error: Line contains illegal text:");
        svc::MSGPUT(shown);
        // The line is issued before any field is filled: a "$" of the file's text would be
        // taken for the next field (and "$EG" ends the run as an illegal field).
        svc::MSGUSE(2);
        note_bad_token(t.text);
        put_bad_token(s.bad);
        svc::MSGUSE(2);
        svc::MSGPUT("Error return from GREFTS, ERROR FLAG =");
        svc::MSGAPI(1, kTableIllegalText);
        svc::MSGUSE(2);
        return kTableIllegalText;
      }
      values.push_back(*token_value(t.text));
    }
    if (values.size() > static_cast<std::size_t>(kMaxTableValues)) {
      return formatted_error(unit, plat::kIosBadNumber, kTooManyValues);
    }
    s.line_counts.push_back(static_cast<int>(tokens.size()));
  }
  count = static_cast<int>(values.size());
  s.layout_known = count > 0;
  return kTableStep;
}

// The characters the statement scan stops at: what ends a token, the repeat mark and a D exponent.
enum class CharClass : std::uint8_t { Other, Separator, Star, Exponent };

constexpr std::array<CharClass, 256> kCharClass = [] {
  std::array<CharClass, 256> c{};
  for (char s : {' ', ',', '\t', '/'}) c[static_cast<unsigned char>(s)] = CharClass::Separator;
  c['*'] = CharClass::Star;
  c['D'] = c['d'] = CharClass::Exponent;
  return c;
}();

// The common plain number (an optional "-", digits, an optional point and digits, an optional E
// exponent) ending at a separator or the line's end, converted in the same pass that finds its end.
// The decimal significand and its power of ten are exact in double, so their one division or
// product is the correctly rounded double; rounding that to float is the correctly rounded float
// unless the double lies exactly halfway between two floats. Anything else answers false and
// takes the general path: a repeat mark, a "+" or D exponent, many digits, a halfway case.
bool plain_value(std::string_view line, std::size_t i, std::size_t& end, float& value) {
  static constexpr double kPower[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const std::size_t n = line.size();
  const bool negative = i < n && line[i] == '-';
  if (negative) ++i;
  std::uint64_t m = 0;
  int digits = 0;
  int fraction = 0;
  for (; i < n && is_digit(line[i]); ++i, ++digits) m = m * 10 + static_cast<unsigned>(line[i] - '0');
  if (i < n && line[i] == '.') {
    for (++i; i < n && is_digit(line[i]); ++i, ++digits, ++fraction) {
      m = m * 10 + static_cast<unsigned>(line[i] - '0');
    }
  }
  if (digits == 0 || digits > 15) return false;
  int exponent = 0;
  if (i < n && (line[i] == 'E' || line[i] == 'e')) {
    ++i;
    const bool minus = i < n && line[i] == '-';
    if (i < n && (line[i] == '-' || line[i] == '+')) ++i;
    int e = 0;
    int e_digits = 0;
    for (; i < n && is_digit(line[i]) && e_digits < 4; ++i, ++e_digits) e = e * 10 + (line[i] - '0');
    if (e_digits == 0 || e_digits == 4) return false;
    exponent = minus ? -e : e;
  }
  if (i < n && kCharClass[static_cast<unsigned char>(line[i])] != CharClass::Separator) return false;
  const int k = exponent - fraction;
  if (k < -22 || k > 22) return false;
  const double d = k < 0 ? static_cast<double>(m) / kPower[-k] : static_cast<double>(m) * kPower[k];
  // A double exactly halfway between two floats has its 29 bits below the float's precision
  // equal to binary 1 followed by zeros.
  if ((std::bit_cast<std::uint64_t>(d) & 0x1FFFFFFFu) == 0x10000000u) return false;
  const float f = static_cast<float>(d);
  if (!std::isfinite(f)) return false;
  value = negative ? -f : f;
  end = i;
  return true;
}

// One free-format statement of NEED values, appended to OUT (the first value into TIME when
// TIME is given). Returns 0, kIosEnd (OUT holds what was read) or an I/O status; SLASH tells
// whether a "/" ended the statement early. AT_STEP_START: end marks end the table.
int read_statement(int unit, std::size_t need, float* time, std::vector<float>& out, bool& slash,
                   bool at_step_start, bool& end_mark) {
  TableState& s = state();
  slash = false;
  end_mark = false;
  std::size_t got = 0;
  const std::size_t want = need + (time != nullptr ? 1 : 0);
  while (got < want) {
    int ios = next_line(unit);
    if (ios != plat::kIosOk) return ios;
    if (at_step_start && got == 0) {
      if (is_blank(s.line)) continue;
      if (is_end_mark(s.line)) {
        end_mark = true;
        return plat::kIosOk;
      }
    }
    std::string_view line = s.line;
    std::size_t i = 0;
    while (i < line.size() && got < want) {
      char c = line[i];
      if (c == ' ' || c == ',' || c == '\t') {
        ++i;
        continue;
      }
      if (c == '/') {
        slash = true;
        return plat::kIosOk;
      }
      float plain = 0.0F;
      std::size_t plain_end = 0;
      if (plain_value(line, i, plain_end, plain)) {
        i = plain_end;
        if (time != nullptr && got == 0) {
          *time = plain;
          s.step_line = s.line_number;
        } else {
          if (out.size() >= static_cast<std::size_t>(kMaxTableValues)) return plat::kIosBadNumber;
          out.push_back(plain);
        }
        ++got;
        continue;
      }
      // One pass finds the token's end, its first "*" and any D exponent.
      std::size_t j = i;
      std::size_t star = std::string_view::npos;
      bool d_exponent = false;
      for (; j < line.size(); ++j) {
        const CharClass t = kCharClass[static_cast<unsigned char>(line[j])];
        if (t == CharClass::Other) continue;
        if (t == CharClass::Separator) break;
        if (t == CharClass::Exponent) {
          d_exponent = true;
        } else if (star == std::string_view::npos) {
          star = j - i;
          d_exponent = false;  // only the value after the repeat counts
        }
      }
      const std::string_view whole = line.substr(i, j - i);
      std::string_view token = whole;
      i = j;
      std::size_t repeat = 1;
      if (star != std::string_view::npos) {
        std::size_t r = 0;
        auto [p, ec] = std::from_chars(token.data(), token.data() + star, r);
        if (ec != std::errc() || p != token.data() + star || r == 0) {
          note_bad_token(whole);
          return plat::kIosBadNumber;
        }
        repeat = r;
        token = token.substr(star + 1);
      }
      const bool rewrite = d_exponent || (!token.empty() && token[0] == '+');
      float v = 0.0F;
      if (!checked_value(token, rewrite, v)) {
        note_bad_token(whole);
        return plat::kIosBadNumber;
      }
      for (std::size_t k = 0; k < repeat && got < want; ++k, ++got) {
        if (time != nullptr && got == 0) {
          *time = v;
          s.step_line = s.line_number;
        } else {
          if (out.size() >= static_cast<std::size_t>(kMaxTableValues)) return plat::kIosBadNumber;
          out.push_back(v);
        }
      }
    }
  }
  return plat::kIosOk;
}

// A later step of a text table (rule 3).
int later_step(float& time, std::vector<float>& values, int& count, int unit) {
  TableState& s = state();
  values.clear();
  bool slash = false;
  bool end_mark = false;
  for (std::size_t k = 0; k < s.line_counts.size(); ++k) {
    const bool first = k == 0;
    const std::size_t before = values.size();
    int ios = read_statement(unit, static_cast<std::size_t>(s.line_counts[k]),
                             first ? &time : nullptr, values, slash, first, end_mark);
    if (end_mark) return kTableEnd;
    if (ios == plat::kIosEnd) {
      if (first && values.size() == before) return kTableEnd;
      report_cut_step();
      return kTableEnd;
    }
    if (ios != plat::kIosOk) {
      const bool too_many = ios == plat::kIosBadNumber && values.size() >= static_cast<std::size_t>(kMaxTableValues);
      return formatted_error(unit, ios, too_many ? kTooManyValues : std::string_view{});
    }
    if (slash) break;
  }
  count = static_cast<int>(values.size());
  return kTableStep;
}

float le_float(const std::byte* p) {
  std::uint32_t w = 0;
  for (int k = 3; k >= 0; --k) w = (w << 8) | static_cast<std::uint32_t>(p[k]);
  return std::bit_cast<float>(w);
}

std::int32_t le_int(const std::byte* p) { return std::bit_cast<std::int32_t>(le_float(p)); }

}  // namespace

void TOKREA(std::string_view token, float& value, int& status) {
  std::optional<float> v = is_number_token(token) ? token_value(token) : std::nullopt;
  value = v.value_or(0.0F);
  status = v ? 0 : 1;
}

void GREFTS(float& time, std::vector<float>& values, int& count, int unit, bool& first,
            int& status) {
  TableState& s = state();
  if (first) {
    s.layout_known = false;
    s.line_counts.clear();
    s.held.reset();
    s.end_pending = false;
    s.lines_read = s.line_number = s.held_number = s.step_line = 0;
    first = false;
  }
  s.bad = {};
  if (s.end_pending) {
    status = kTableEnd;
  } else if (s.layout_known) {
    status = later_step(time, values, count, unit);
  } else {
    status = first_step(time, values, count, unit);
  }
  if (status == kTableEnd) {
    report_end();
    s.end_pending = false;
    s.held.reset();
    first = true;
  } else if (status != kTableStep) {
    s.held.reset();
  }
}

void GREUTS(float& time, std::vector<float>& values, int& count, int unit, bool& first,
            int& status) {
  TableState& s = state();
  if (first) {
    first = false;
    int ios = plat::ru_read_record(unit, s.record);
    if (ios == plat::kIosEnd) {
      report_end();
      first = true;
      status = kTableEnd;
      return;
    }
    if (ios == plat::kIosOk && s.record.size() < 8) ios = plat::kIosRecordLength;
    if (ios != plat::kIosOk) {
      status = unformatted_error(unit, ios);
      return;
    }
    s.nval = le_int(s.record.data());
    s.npr = le_int(s.record.data() + 4);
    if (s.nval > kMaxTableValues) {
      status = unformatted_error(unit, plat::kIosBadNumber, kTooManyValues);
      return;
    }
    if (s.npr <= 0 || s.npr > s.nval) {
      status = unformatted_error(unit, plat::kIosBadNumber,
                                 "THE VALUES PER RECORD DO NOT SUIT THE VALUES PER STEP");
      return;
    }
  }
  values.clear();
  const int full = s.nval / s.npr;
  const int rest = s.nval % s.npr;
  const int records = full + (rest > 0 ? 1 : 0);
  for (int r = 0; r < records; ++r) {
    const int n = r < full ? s.npr : rest;
    const std::size_t words = static_cast<std::size_t>(n) + (r == 0 ? 1 : 0);
    int ios = plat::ru_read_record(unit, s.record);
    if (ios == plat::kIosEnd) {
      if (r > 0) report_cut_step();
      report_end();
      first = true;
      status = kTableEnd;
      return;
    }
    if (ios == plat::kIosOk && s.record.size() < words * 4) ios = plat::kIosRecordLength;
    if (ios != plat::kIosOk) {
      status = unformatted_error(unit, ios);
      return;
    }
    const std::byte* p = s.record.data();
    if (r == 0) {
      time = le_float(p);
      p += 4;
    }
    for (int k = 0; k < n; ++k) values.push_back(le_float(p + 4 * k));
  }
  count = static_cast<int>(values.size());
  status = kTableStep;
}

void GRETAB(float& time, std::vector<float>& values, int& count, int unit, bool& first,
            int& status) {
  TableState& s = state();
  if (first) {
    s.step_line = 0;  // an unformatted table has no lines
    std::optional<plat::Form> form = plat::ru_form(unit);
    s.reader = form == plat::Form::Formatted ? Reader::Formatted : Reader::Unformatted;
  }
  if (s.reader == Reader::Formatted) {
    GREFTS(time, values, count, unit, first, status);
  } else {
    GREUTS(time, values, count, unit, first, status);
  }
}

int table_step_line() { return state().step_line; }

void tsrtab_reset_for_tests() { state() = TableState{}; }

}  // namespace app
