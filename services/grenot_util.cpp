// GRENOT utility values: named values, identification, identification store, host
// identification cache, memory sizes, batch test, status-list tool, dates, small routines.
#include "services/grenot_util.h"

#include <algorithm>
#include <charconv>

#include "platform/edit.h"
#include "platform/host.h"
#include "platform/ini.h"
#include "services/host.h"
#include "services/pemrud.h"
#include "services/switches.h"
#include "services/wikora.h"

namespace svc {

namespace {

// Keeps the run's shared values in one process-wide state object and adds date, case and
// number-edit helpers over blank-padded texts. Named values and identification lines are stored
// first and then read by key. GETINS builds on both: it takes the INSTALLATION field through
// GETIDS, adds the host services' answers and keeps the result. That result and the batch answer
// are fixed at their first request, so the values they rest on must be set before. The date
// routines first bring their input to upper case and tell its form by its length.
constexpr int kNotYet = -9999;
constexpr std::size_t kIdentLength = 20;
constexpr std::size_t kStoreLineLength = 70;
constexpr std::size_t kHostTextLength = 50;

// One object holds everything that outlives a call here, so a single assignment can put the whole
// module back to its start values.
struct UtilityState {
  std::vector<std::pair<std::string, std::string>> named;  // key and value, trimmed
  std::string ident = std::string(kIdentLength, ' ');
  std::vector<std::string> ident_store;                    // lines of 70 characters
  std::string installation, processor, system;             // host identification cache
  // The marker cannot collide with a real adapter number, because GETADP gives no negative values.
  std::int32_t adapter = kNotYet;
  std::int32_t upper = 0;
  // -1 means not asked yet; ISBTCH replaces it with 0 or 1.
  int batch = -1;
};

UtilityState& state() {
  static UtilityState s;
  return s;
}

// Leading blanks stay, which matters for a date such as " 5-MAR-2024": it must keep its 11
// characters.
std::string trimmed(std::string_view text) { return std::string(text.substr(0, static_cast<std::size_t>(LENTXT(text)))); }

std::string fixed(std::string_view text, std::size_t length) {
  std::string s(length, ' ');
  fill_fixed(s, text);
  return s;
}

constexpr std::string_view kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Has no check of its own: callers test with all_digits first and pass at most four digits, so the
// sum cannot overflow.
int to_int(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

// A month abbreviation (upper case) as 1..12, 0 when unknown.
int month_number(std::string_view mon) {
  // The compare is exact, so callers bring the text to upper case first.
  for (int m = 0; m < 12; ++m)
    if (kMonths[m] == mon) return m + 1;
  return 0;
}

std::string two_digits(int v) { return plat::edit_i(v, 2, 2); }

// A day field whose first digit is blank takes a leading zero.
std::string day_digits(std::string_view day) {
  std::string d(day);
  if (!d.empty() && d[0] == ' ') d[0] = '0';
  return d;
}

// The date of TEXT (11 characters DD-MON-CCYY or 8 digits CCYYMMDD); false when malformed.
bool read_date(std::string_view text, int& year, int& month, int& day) {
  // Only trailing blanks go before the length test, so the length alone decides which of the two
  // forms is read.
  std::string t = StrUpperDup(trimmed(text));
  if (t.size() == 11) {
    std::string dd = day_digits(t.substr(0, 2));
    if (t[2] != '-' || t[6] != '-' || !all_digits(dd) || !all_digits(t.substr(7, 4))) return false;
    day = to_int(dd);
    // An unknown month becomes 0 here and is refused by the range test at the end.
    month = month_number(t.substr(3, 3));
    year = to_int(t.substr(7, 4));
  } else if (t.size() == 8) {
    if (!all_digits(t)) return false;
    year = to_int(t.substr(0, 4));
    month = to_int(t.substr(4, 2));
    day = to_int(t.substr(6, 2));
  } else {
    return false;
  }
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// Integer divisions make the Julian day number: 1 January 2000 gives 734000 - 3500 + 30 + 1 +
// 1721014 = 2451545. There is no century term, so the numbers hold from March 1900 to February
// 2100.
std::int32_t day_number(int y, int m, int d) {
  return 367 * y - (7 * (y + (m + 9) / 12)) / 4 + (275 * m) / 9 + d + 1721014;
}

// M indexes the month table, so it must be 1..12; read_date has made sure of that for DATFMT.
std::string long_date(int y, int m, int d) {
  return two_digits(d) + "-" + std::string(kMonths[m - 1]) + "-" + plat::edit_i(y, 4, 4);
}

std::string short_date(int y, int m, int d) { return plat::edit_i(y, 4, 4) + two_digits(m) + two_digits(d); }

// Writes the characters of FIELD into columns FIRST..LAST (from 1) of TEXT.
void put_columns(std::string& text, int first, int last, std::string_view field) {
  // FIELD must hold at least LAST - FIRST + 1 characters, since it is indexed by column without a
  // test of its length.
  if (first < 1 || last < first) return;
  // Only an empty TEXT is widened: columns 5..8 of an empty text give 8 characters. A text that
  // has a length keeps it, and columns past its end are dropped.
  if (text.size() < static_cast<std::size_t>(last) && text.empty()) text.assign(static_cast<std::size_t>(last), ' ');
  for (int c = first; c <= last && static_cast<std::size_t>(c) <= text.size(); ++c)
    text[static_cast<std::size_t>(c - 1)] = field[static_cast<std::size_t>(c - first)];
}

// The number edits fill a field with stars when the value does not fit, so a star tells of
// overflow.
bool has_stars(std::string_view s) { return s.find('*') != std::string_view::npos; }

}  // namespace

void NAMVAL(std::string_view operation, std::string_view key, std::string& value) {
  std::string op = trimmed(operation);
  // PUT and GET cut the key alike, so a key longer than the limit is still found again by its
  // first 90 characters.
  std::string k = trimmed(key.substr(0, std::min(key.size(), static_cast<std::size_t>(kNamedValueLength))));
  auto& named = state().named;
  auto it = std::find_if(named.begin(), named.end(), [&](const auto& e) { return e.first == k; });
  if (op == "PUT") {
    std::string v = trimmed(std::string_view(value).substr(0, std::min(value.size(), static_cast<std::size_t>(kNamedValueLength))));
    // The search comes before the size test, so a key already stored can take a new value even
    // when the table is full.
    if (it != named.end()) {
      it->second = v;
    } else if (named.size() < static_cast<std::size_t>(kMaxNamedValues)) {
      named.emplace_back(k, v);
    }
  } else if (op == "GET") {
    // A key that is not stored gives blanks, the same answer as a stored blank value.
    fill_fixed(value, it != named.end() ? std::string_view(it->second) : std::string_view());
  }
}

void PUTIDN(std::string_view operation, std::string& ident) {
  if (!operation.empty() && (operation[0] == 'P' || operation[0] == 'p')) {
    // A blank IDENT leaves the former identification in place.
    if (LENTXT(ident) > 0) state().ident = fixed(ident, kIdentLength);
    return;
  }
  fill_fixed(ident, state().ident);
}

void SetIdentStore(std::vector<std::string> lines) {
  // Padding or cutting each line here lets GETIDS rely on the fixed length when it looks at the
  // column after a key.
  for (auto& l : lines) l = fixed(l, kStoreLineLength);
  state().ident_store = std::move(lines);
}

void GETIDS(std::string_view operation, std::string_view key, std::vector<std::string>& lines,
            int maxlin, int& count) {
  // The results are cleared before the operation is looked at, so an unknown operation or key
  // gives blank lines and a count of 0.
  count = 0;
  maxlin = std::max(maxlin, 0);
  if (lines.size() < static_cast<std::size_t>(maxlin)) lines.resize(static_cast<std::size_t>(maxlin));
  for (int k = 0; k < maxlin; ++k) fill_fixed(lines[static_cast<std::size_t>(k)], "");
  std::string k = trimmed(key.substr(0, std::min<std::size_t>(key.size(), 50)));
  std::string op = trimmed(operation);
  const auto& store = state().ident_store;
  // A plain prefix test: an empty key fits each line, and GET and GET-TAIL add a test of the
  // character after the key.
  auto begins = [&](const std::string& line) { return line.compare(0, k.size(), k) == 0; };
  if (op == "IDENTS") {
    for (const auto& line : store) {
      if (count >= maxlin) break;
      if (!begins(line)) continue;
      std::size_t blank = line.find(' ');
      // The blank after the word is taken along; a line without a blank is given whole. With key
      // "TER" the line "TERM1 x" gives "TERM1 ".
      fill_fixed(lines[static_cast<std::size_t>(count++)], line.substr(0, blank == std::string::npos ? line.size() : blank + 1));
    }
  } else if (op == "GET-TAIL") {
    for (const auto& line : store) {
      // The colon must follow the key directly, so key "ABC" does not take the line "ABCD: x".
      if (!begins(line) || line.size() <= k.size() || line[k.size()] != ':') continue;
      std::size_t colon = k.size();
      if (colon + 1 >= kStoreLineLength) continue;  // a colon in the last column gives nothing
      std::string tail;
      // A blank after the colon asks for the whole rest of the line, otherwise only the next word
      // counts: "KEY: a b" gives " a b", while "KEY:a b" gives "a".
      if (line[colon + 1] == ' ') {
        tail = line.substr(colon + 1);
      } else {
        std::size_t blank = line.find(' ', colon + 1);
        if (blank != std::string::npos) tail = line.substr(colon + 1, blank - colon - 1);
      }
      if (maxlin > 0) fill_fixed(lines[0], tail);
      // The count is 1 even for an empty tail, so the caller can tell a found key from a missing
      // one.
      count = 1;
      break;
    }
  } else if (op == "GET") {
    for (std::size_t i = 0; i < store.size(); ++i) {
      const std::string& line = store[i];
      if (!begins(line) || line.size() <= k.size() || line[k.size()] != ' ') continue;
      // The key line and its continuation lines (those beginning with a blank); the key word
      // itself is not a field.
      for (std::size_t j = i; j < store.size() && (j == i || store[j][0] == ' '); ++j) {
        // "LIST A B" followed by the line " C" gives the fields A, B and C, since only the key
        // line has its first word cut off.
        std::string rest = j == i ? store[j].substr(k.size()) : store[j];
        for (int f = 1;; ++f) {
          std::string field;
          NTHFLD("GET", rest, f, field);
          // NTHFLD answers blank past the last field, which ends the line; a full LINES ends it
          // too.
          if (LENTXT(field) == 0 || count >= maxlin) break;
          fill_fixed(lines[static_cast<std::size_t>(count++)], trimmed(field));
        }
        while (count > 0 && LENTXT(lines[static_cast<std::size_t>(count - 1)]) == 0) --count;
      }
      // Only the first line with this key is used, together with its continuation lines.
      break;
    }
  }
}

void GETINS(std::string& installation, std::string& processor, std::string& system,
            std::int32_t& adapter, std::int32_t& upper) {
  UtilityState& s = state();
  if (s.adapter == kNotYet) {
    // Room for one line means that only the first field of the INSTALLATION entry is taken.
    std::vector<std::string> line{std::string(kHostTextLength, ' ')};
    int count = 0;
    GETIDS("GET", "INSTALLATION", line, 1, count);
    std::string inst = trimmed(line[0]);
    std::string computer(80, ' ');
    GETCMP(computer);
    std::string cmp = trimmed(computer);
    std::string joined = inst.empty() ? cmp : inst + " " + cmp;
    // The computer name is added only when both fit: 10 + 1 + 12 = 23 characters are joined, but
    // with 30 + 1 + 25 = 56 the installation text stands alone.
    if (joined.size() <= kHostTextLength) inst = joined;
    s.installation = fixed(inst, kHostTextLength);
    std::string cpu(kHostTextLength, ' '), os(kHostTextLength, ' ');
    GETCPU(cpu);
    GETOSV(os);
    s.processor = cpu;
    s.system = os;
    // This replaces the marker tested above, so later calls skip the whole block.
    GETADP(s.adapter);
    // The flag is frozen here: a LETTER-CASE value put after the first GETINS no longer changes
    // its answer.
    s.upper = UPPERQ();
  }
  fill_fixed(installation, s.installation);
  fill_fixed(processor, s.processor);
  fill_fixed(system, s.system);
  adapter = s.adapter;
  upper = s.upper;
}

void GETMSZ(std::string_view name, std::int64_t& size) {
  size = 0;
  std::string program = GetVrsText("VERSION_0", "PROGRAM").value_or("");
  std::string computer(80, ' ');
  GETCMP(computer);
  std::string cmp = trimmed(std::string_view(computer).substr(0, 20));
  std::string n = trimmed(name);
  std::vector<std::string> keys;
  // Without a computer name these keys would begin with a dot, so they are left out.
  if (!cmp.empty()) {
    keys.push_back(cmp + "." + program + "." + n);
    keys.push_back(cmp + "." + program);
  }
  keys.push_back(program + "." + n);
  keys.push_back(program);
  // Keys run from the most special to the most general, and the first one present ends the search
  // even when its value is unusable.
  for (const auto& key : keys) {
    auto v = plat::ini_value("talvo.ini", "Memory", key);
    if (!v) continue;
    std::int64_t bytes = 0;
    auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), bytes);
    // The whole value must be a positive number: "1048576" is taken, while "64M" stops at the M
    // and gives 0.
    size = (ec == std::errc() && end == v->data() + v->size() && bytes > 0) ? bytes : 0;
    return;
  }
}

int ISBTCH() {
  UtilityState& s = state();
  if (s.batch < 0) {
    std::string mode(20, ' ');
    int status = 0;
    // STATUS is not looked at: whatever leaves MODE different from BATCH counts as not batch.
    SWTCHR("RUN-MODE", mode, status);
    UPCASE(mode);
    s.batch = trimmed(mode) == "BATCH" ? 1 : 0;
  }
  return s.batch;
}

void STALST(int& status) {
  std::string program = GetVrsText("VERSION_0", "PROGRAM").value_or("");
  std::string version = GetVrsText("VERSION_0", "VERSION").value_or("");
  std::string argument;
  if (!StrEqNoCase(program, "TALVO MANAGER")) {
    argument = "/program=" + program;
    version = version.substr(0, version.find(' '));
    // The version is cut at its first blank and loses a leading V, so "V3.2 X" is passed on as
    // "3.2".
    if (!version.empty() && version[0] == 'V') version.erase(0, 1);
    // After that cut, a version beginning with D or M is not passed on; the tool then gets the
    // program name alone.
    if (!version.empty() && version[0] != 'D' && version[0] != 'M') argument += "/version=" + version;
  }
  auto tool = SuiteExe(true, "VARDEN_MOTIF");
  if (!tool) tool = SuiteExe(true, "status");
  if (!tool) {
    status = 1;
    return;
  }
  (void)SpawnProgram(*tool, argument, true);
  status = 0;
}

void DATTIM(std::string& text) { DATE8(text); }

void DATTXT(std::string& text) {
  std::string digits(8, ' ');
  DATE8(digits);
  // The output's size chooses the form in MONDAT: 8 digits in and 11 characters of room give
  // DD-MON-CCYY.
  std::string out(11, ' ');
  MONDAT(digits, out);
  fill_fixed(text, out);
}

void TIMTXT(std::string& text) {
  plat::LocalTime t = plat::local_time_now();
  fill_fixed(text, two_digits(t.hour) + ":" + two_digits(t.minute) + ":" + two_digits(t.second));
}

void MONDAT(std::string_view date_in, std::string& date_out) {
  std::string in = StrUpperDup(trimmed(date_in));
  // An empty output takes any form, so it counts as the largest room needed.
  std::size_t room = date_out.empty() ? 11 : date_out.size();
  std::string result;
  if (in.size() == 6 && room > 8) {  // YYMMDD -> DD-MON-YY
    // Non-digits become month 0 and end the call with DATE_OUT untouched. "240305" gives
    // "05-MAR-24".
    int m = all_digits(in.substr(2, 2)) ? to_int(in.substr(2, 2)) : 0;
    if (m < 1 || m > 12) return;
    result = in.substr(4, 2) + "-" + std::string(kMonths[m - 1]) + "-" + in.substr(0, 2);
  } else if (in.size() == 8 && room >= 11) {  // CCYYMMDD -> DD-MON-CCYY
    int m = all_digits(in.substr(4, 2)) ? to_int(in.substr(4, 2)) : 0;
    if (m < 1 || m > 12) return;
    result = in.substr(6, 2) + "-" + std::string(kMonths[m - 1]) + "-" + in.substr(0, 4);
  } else if (in.size() == 9 && room > 5) {  // DD-MON-YY -> YYMMDD
    int m = month_number(in.substr(3, 3));
    if (m == 0) return;
    // " 5-MAR-24" gives "24" + "03" + "05" = "240305"; the blank in the day must become a zero to
    // keep the digits in place.
    result = in.substr(7, 2) + two_digits(m) + day_digits(in.substr(0, 2));
  } else if (in.size() == 11 && room >= 8) {  // DD-MON-CCYY -> CCYYMMDD
    int m = month_number(in.substr(3, 3));
    if (m == 0) return;
    result = in.substr(7, 4) + two_digits(m) + day_digits(in.substr(0, 2));
  } else {
    return;
  }
  fill_fixed(date_out, result);
}

void DATFMT(std::string_view option, std::string& date1, std::string& date2, std::int32_t& result) {
  std::string opt = StrUpperDup(trimmed(option.substr(0, std::min<std::size_t>(option.size(), 20))));
  // The caller's own strings are changed to upper case, even when a date is then refused.
  UPCASE(date1);
  UPCASE(date2);
  int y1 = 0, m1 = 0, d1 = 0;
  // Set before the first test, so each early return and each unknown option leaves -1.
  result = -1;
  std::string first = trimmed(date1);  // read before DATE2 is written: they may be one string
  if (!read_date(first, y1, m1, d1)) return;
  if (opt == "DIF") {
    int y2 = 0, m2 = 0, d2 = 0;
    if (!read_date(date2, y2, m2, d2)) return;
    // Positive when DATE1 is the later one: 01-MAR-2024 against 28-FEB-2024 gives 2.
    result = day_number(y1, m1, d1) - day_number(y2, m2, d2);
  } else if (opt == "JULIAN") {
    result = day_number(y1, m1, d1);
  } else if (opt == "FORMAT") {
    // read_date has let only 8 or 11 characters through, so 1 stands for CCYYMMDD and 2 for
    // DD-MON-CCYY.
    result = first.size() == 8 ? 1 : 2;
  } else if (opt == "LONG") {
    // A DATE2 too short for the result is refused rather than given a cut date; an empty one takes
    // the full text.
    if (!date2.empty() && date2.size() < 11) return;
    fill_fixed(date2, long_date(y1, m1, d1));
    result = 0;
  } else if (opt == "SHORT") {
    if (!date2.empty() && date2.size() < 8) return;
    fill_fixed(date2, short_date(y1, m1, d1));
    result = 0;
  }
}

int LENTRB(std::string_view text) { return LENTXT(text); }

int NBLPOS(std::string_view text) {
  int p = FSTCHR(text);
  return p > static_cast<int>(text.size()) ? -1 : p;
}

void UPCASE(std::string& text) {
  for (char& c : text) c = UPCHAR(c);
}

// Compares with the plain letters and not the locale, so other characters pass unchanged.
char UPCHAR(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

void UPTEXT(std::string& text) { CNVCAS(text, "I"); }

void INTFLD(std::string& text, int first, int last, std::int64_t ivalue) {
  if (first < 1 || last < first) return;
  put_columns(text, first, last, plat::edit_i(ivalue, last - first + 1));
}

void REAFLD(std::string& text, int first, int last, char letter, int decimals, double rvalue) {
  if (first < 1 || last < first) return;
  int w = last - first + 1;
  char l = UPCHAR(letter);
  std::string field;
  if (l == 'F') {
    field = plat::edit_f(rvalue, w, decimals);
  } else if (l == 'G') {
    field = plat::edit_g(rvalue, w, decimals, 1);
  } else {
    // Letters other than F and G end here; only D changes the exponent letter.
    field = plat::edit_e(rvalue, w, decimals, 1, 0, l == 'D' ? 'D' : 'E');
  }
  // Sign, leading digit, point and a four-character exponent take 7 columns, the rest are
  // decimals. In 10 columns 123456.0 with F and 4 decimals needs 11, so it becomes 1.235E+05.
  if (has_stars(field) && w > 6) field = plat::edit_e(rvalue, w, w - 7, 1);
  // The field must leave here exactly W long, because put_columns reads it column by column.
  if (has_stars(field) || field.size() != static_cast<std::size_t>(w)) field.assign(static_cast<std::size_t>(w), '*');
  put_columns(text, first, last, field);
}

void grenot_util_reset_for_tests() { state() = UtilityState{}; }

}  // namespace svc
