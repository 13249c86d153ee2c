// PEMRUD text handling, the owned and the whole texts (std::string): trimming, letter case,
// tokens and quoting, comparison and abbreviation, wild cards, numbers and dates as text.
#include <algorithm>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "services/pemrud.h"
#include "services/pemrud_chars.h"

namespace svc {

using namespace text_chars;

// ---- Owned texts ----

std::size_t StrLen0(const CText& text) { return text ? text->size() : 0; }

CText StrDup(const CText& text) { return text; }

CText StrNDup(const CText& text, int n) {
  if (!text) return std::nullopt;
  // A count beyond the size is cut by substr, and a negative one becomes 0 before the unsigned
  // conversion would turn it into a huge count.
  return text->substr(0, static_cast<std::size_t>(std::max(n, 0)));
}

bool IsEmptyText(const CText& text) { return !text || text->empty(); }

CText StrJoin(const CText& a, const CText& b) {
  if (!a && !b) return std::nullopt;
  return a.value_or(std::string()) + b.value_or(std::string());
}

void StrAppend(CText& place, const CText& b) {
  // The join is built as a new text before PLACE is assigned, so PLACE and B may be the same
  // object. A missing PLACE becomes a copy of B.
  if (b) place = StrJoin(place, b);
}

// The result is the missing text, not an empty one. IsEmptyText accepts both, while StrJoin tells
// them apart.
void StrFree(CText& place) { place.reset(); }

void StrReplace(CText& place, CText new_text) { place = std::move(new_text); }

std::optional<std::vector<std::int32_t>> WordCalloc(int n) {
  if (n < 1) return std::nullopt;
  return std::vector<std::int32_t>(static_cast<std::size_t>(n), 0);
}

// ---- Whole texts ----

bool IsBlankText(std::string_view text) { return std::all_of(text.begin(), text.end(), is_space); }

// Two indices close in from both ends and the text is copied once. A text of white space only
// makes them meet, which gives none just as an empty text does.
std::optional<std::string> StrTrimDup(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && is_space(text[b])) ++b;
  while (e > b && is_space(text[e - 1])) --e;
  if (b == e) return std::nullopt;
  return std::string(text.substr(b, e - b));
}

int StrCase(std::string& text, std::string_view option) {
  // Only the first character of OPTION counts, in either case. An empty OPTION becomes a blank and
  // so returns 0, which an empty TEXT also returns under a valid option.
  char o = option.empty() ? ' ' : upper(option[0]);
  if (o == 'L') {
    for (char& c : text) c = lower(c);
  } else if (o == 'U') {
    for (char& c : text) c = upper(c);
  } else {
    return 0;
  }
  return static_cast<int>(text.size());
}

std::string StrUpperDup(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = upper(c);
  return s;
}

std::string StrLowerDup(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = lower(c);
  return s;
}

// POS is written only on success, so after a failure it still points where the caller left it.
// 'it''s' yields it's, with POS just behind the last quote.
std::optional<std::string> QuotedToken(std::string_view text, char quote, std::size_t& pos) {
  if (pos >= text.size() || text[pos] != quote) return std::nullopt;
  std::string item;
  for (std::size_t i = pos + 1; i < text.size(); ++i) {
    if (text[i] != quote) {
      item.push_back(text[i]);
      continue;
    }
    // A quote followed by another one is data, and both are consumed here. This test must come
    // before the closing case, or the item would end at the first inner quote.
    if (i + 1 < text.size() && text[i + 1] == quote) {
      item.push_back(quote);
      ++i;
      continue;
    }
    pos = i + 1;
    // An empty quoted item is returned as one blank, the same form QuoteText uses for an empty
    // text.
    if (item.empty()) item = " ";
    return item;
  }
  return std::nullopt;
}

std::optional<std::string> NextToken(std::string_view text, char quote, std::size_t& pos) {
  while (pos < text.size() && is_space(text[pos])) ++pos;
  if (pos >= text.size()) return std::nullopt;
  // A quote matters only at the start of a token; within a word it is an ordinary character. When
  // the item is not closed, the result is none with POS left on the opening quote, whereas at the
  // end of the text POS equals the size.
  if (text[pos] == quote) return QuotedToken(text, quote, pos);
  std::size_t b = pos;
  while (pos < text.size() && !is_space(text[pos])) ++pos;
  return std::string(text.substr(b, pos - b));
}

std::string QuoteText(std::string_view text, char quote) {
  if (text.empty()) return std::string{quote, ' ', quote};
  // Only the two end characters are examined, not the inner quotes. The size test keeps a single
  // quote character from counting as both ends; it becomes four quotes instead.
  if (text.size() >= 2 && text.front() == quote && text.back() == quote) return std::string(text);
  std::string q(1, quote);
  for (char c : text) {
    q.push_back(c);
    if (c == quote) q.push_back(quote);
  }
  q.push_back(quote);
  return q;
}

std::string QuoteIfBlank(std::string_view text, char quote) {
  // Only the space character leads to quoting here; a text with a tab but no space is copied as it
  // is.
  if (text.empty() || text.find(' ') != std::string_view::npos) return QuoteText(text, quote);
  return std::string(text);
}

bool StrEq(std::string_view a, std::string_view b) { return a == b; }

bool StrEqNoCase(std::string_view a, std::string_view b) {
  // With the sizes known to be equal, the comparison never runs past an end.
  return a.size() == b.size() && StrNEqNoCase(a, b, a.size());
}

namespace {

// The shared core of the comparisons and searches. With N = 5, "AB" and "AB" agree because both
// end together, but "AB" and "ABC" do not. N = 0 always agrees.
bool n_equal(std::string_view a, std::string_view b, std::size_t n, bool ignore_case) {
  for (std::size_t i = 0; i < n; ++i) {
    bool ea = i >= a.size(), eb = i >= b.size();
    if (ea || eb) return ea && eb;
    char ca = ignore_case ? upper(a[i]) : a[i];
    char cb = ignore_case ? upper(b[i]) : b[i];
    if (ca != cb) return false;
  }
  return true;
}

// Tries each start from the left and returns the first hit. An empty needle is found at 0, even in
// an empty text.
int find_text(std::string_view needle, std::string_view text, bool ignore_case) {
  if (needle.size() > text.size()) return -1;
  for (std::size_t i = 0; i + needle.size() <= text.size(); ++i)
    if (n_equal(text.substr(i, needle.size()), needle, needle.size(), ignore_case)) return static_cast<int>(i);
  return -1;
}

// The length of the trailing digit group.
std::size_t trailing_digits(std::string_view s) {
  std::size_t n = 0;
  while (n < s.size() && is_digit(s[s.size() - 1 - n])) ++n;
  return n;
}

}  // namespace

bool StrNEq(std::string_view a, std::string_view b, std::size_t n) { return n_equal(a, b, n, false); }
bool StrNEqNoCase(std::string_view a, std::string_view b, std::size_t n) { return n_equal(a, b, n, true); }
int StrFind(std::string_view needle, std::string_view text) { return find_text(needle, text, false); }
int StrFindNoCase(std::string_view needle, std::string_view text) { return find_text(needle, text, true); }

// Texts of different size that both end in digits are first brought to the same size by blanks
// before the digit group of the shorter one. "A9" against "A10" becomes "A 9" against "A10", and
// the blank sorts before "1", so A9 comes first. Other texts are compared as they stand.
int NaturalCompare(std::string_view a, std::string_view b) {
  std::string x(a), y(b);
  std::size_t da = trailing_digits(a), db = trailing_digits(b);
  if (a.size() != b.size() && da > 0 && db > 0) {
    std::size_t width = std::max(a.size(), b.size());
    auto spread = [width](std::string& s, std::size_t digits) {
      // The digit group is saved before the cut and put back after the blanks, which right-aligns
      // it at WIDTH.
      std::string group = s.substr(s.size() - digits);
      s.resize(s.size() - digits);
      s.append(width - s.size() - group.size(), ' ');
      s += group;
    };
    if (x.size() < width) spread(x, da);
    if (y.size() < width) spread(y, db);
  }
  std::size_t n = std::min(x.size(), y.size());
  for (std::size_t i = 0; i < n; ++i) {
    char ca = upper(x[i]), cb = upper(y[i]);
    if (ca == cb) continue;
    if (ca == '0' && is_digit(cb)) return -1;
    if (is_digit(ca) && cb == '0') return 1;
    return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb) ? -1 : 1;
  }
  // When one text is the beginning of the other, the shorter sorts first.
  if (x.size() == y.size()) return 0;
  return x.size() < y.size() ? -1 : 1;
}

// Walks WORD and the keyword together. At a hyphen in WORD that does not match, the keyword skips
// to just behind its next hyphen. "L-A" against "LIST-ALL" matches L, jumps to ALL, matches A and
// returns 8.
int AbbrevMatch(std::string_view keyword, std::string_view word) {
  if (word.empty()) return 0;
  std::string key = StrUpperDup(keyword);
  bool key_has_blank = key.find(' ') != std::string::npos;
  std::size_t i = 0, j = 0;
  while (i < word.size()) {
    char cw = upper(word[i]);
    if (j < key.size() && cw == key[j]) {
      ++i, ++j;
      continue;
    }
    // The skip needs at least one character before the hyphen and is off for keywords holding a
    // blank, where a hyphen must match literally.
    if (cw == '-' && i > 0 && !key_has_blank) {
      std::size_t p = key.find('-', j);
      if (p == std::string::npos) break;
      j = p + 1;
      ++i;
      continue;
    }
    return 0;
  }
  if (i < word.size()) return 0;  // every character of the word must be used
  // Each character of WORD uses up at least one of the keyword, and a skip uses more, so equal
  // sizes mean that nothing was skipped or left over.
  if (word.size() == key.size()) return -1;
  if (key == "EXIT") return 0;
  return static_cast<int>(key.size());
}

namespace {

template <typename Texts>
int find_abbrev_impl(const Texts& texts, std::string_view word) {
  // Exact and abbreviated matches are counted apart, so an exact "LIST" wins although "LISTING"
  // also matches. Two exact matches are ambiguous just as two abbreviations are.
  int exact = -2, exact_count = 0, abbrev = -2, abbrev_count = 0;
  for (std::size_t k = 0; k < texts.size(); ++k) {
    int r = AbbrevMatch(texts[k], word);
    if (r == -1) {
      exact = static_cast<int>(k);
      ++exact_count;
    } else if (r > 0) {
      abbrev = static_cast<int>(k);
      ++abbrev_count;
    }
  }
  if (exact_count == 1) return exact;
  if (exact_count > 1) return -1;
  if (abbrev_count == 1) return abbrev;
  return abbrev_count > 1 ? -1 : -2;
}

}  // namespace

int FindAbbrev(std::span<const std::string> texts, std::string_view word) { return find_abbrev_impl(texts, word); }
int FindAbbrev(std::span<const std::string_view> texts, std::string_view word) { return find_abbrev_impl(texts, word); }

bool HasWildcard(std::string_view text) { return text.find_first_of("*&") != std::string_view::npos; }

// Works without recursion by remembering only the latest "*". STAR is its place in the pattern and
// MARK the text position where the characters after it are being tried.
bool WildMatch(std::string_view pattern, std::string_view text, bool exact_case) {
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  auto same = [exact_case](char a, char b) { return exact_case ? a == b : upper(a) == upper(b); };
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && (pattern[p] == '&' || same(pattern[p], text[t]))) {
      ++p, ++t;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last "*" takes one more character and matching resumes behind it. With
      // "A*C" and "ABCC" the star first takes "B", then "BC", and the final C matches the end.
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The text is used up here, so what remains of the pattern may only be stars, which match
  // nothing.
  return p == pattern.size();
}

bool WordMatch(std::string_view keyword, std::string_view word) {
  // The wildcard text is WORD, so it becomes the pattern and the keyword the text. Wildcards in
  // the keyword have no effect.
  if (HasWildcard(word)) return WildMatch(word, keyword, false);
  return AbbrevMatch(keyword, word) != 0;
}

bool TextToReal(std::string_view text, double& value) {
  std::size_t end = text.size();
  while (end > 0 && is_space(text[end - 1])) --end;
  if (end == 0) return false;
  // Checking the first character refuses leading white space, which strtod would skip.
  if (std::string_view("0123456789.+-").find(text[0]) == std::string_view::npos) return false;
  std::string s(text.substr(0, end));
  for (char& c : s) {
    // The exponent letter is replaced because strtod does not know the D form: "1D3" is read as
    // 1000.
    if (c == 'd' || c == 'D') c = 'e';
    // Only the characters of a decimal number: no hexadecimal forms, no "inf" or "nan".
    if (std::string_view("0123456789.+-eE").find(c) == std::string_view::npos) return false;
  }
  char* stop = nullptr;
  double v = std::strtod(s.c_str(), &stop);
  // The whole text must be used, so "1-2" fails, and a number too large for a double fails because
  // strtod returns infinity. VALUE keeps its old content on every failure.
  if (stop != s.c_str() + s.size() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

bool TextToInt(std::string_view text, std::int32_t& value) {
  double v = 0;
  // The check is on the value and not on the spelling, so "1E3" and "5.0" are integers while "2.5"
  // is not. The range is tested before the cast, since converting a double that does not fit is
  // undefined.
  if (!TextToReal(text, v) || v != std::trunc(v) || v <= -2147483647.0 || v >= 2147483647.0) return false;
  value = static_cast<std::int32_t>(v);
  return true;
}

bool TextToFloat(std::string_view text, float& value) {
  double v = 0;
  // The range is tested on the double before narrowing. Both limits are excluded, so the largest
  // float itself is refused.
  if (!TextToReal(text, v) || v <= -static_cast<double>(FLT_MAX) || v >= static_cast<double>(FLT_MAX)) return false;
  value = static_cast<float>(v);
  return true;
}

std::string IntToText(std::int64_t value) { return std::to_string(value); }

// Reads from left to right with the shared index I: day, one separator, month, one separator,
// year. DAY, MONTH and YEAR are written as they are read, so they may have changed even when the
// result is false.
bool ParseDate(std::string_view text, int& day, int& month, int& year) {
  auto trimmed = StrTrimDup(text);
  if (!trimmed) return false;
  std::string s = StrUpperDup(*trimmed);
  std::size_t i = 0;
  auto digits = [&](int& out) {
    std::size_t b = i;
    long v = 0;
    while (i < s.size() && is_digit(s[i]) && i - b < 9) v = v * 10 + (s[i++] - '0');
    out = static_cast<int>(v);
    return i > b;
  };
  if (!digits(day) || i >= s.size()) return false;
  // The separator may be any single character, and the two need not be the same.
  ++i;  // separator
  if (i < s.size() && is_digit(s[i])) {
    if (!digits(month)) return false;
  } else {
    std::size_t b = i;
    while (i < s.size() && s[i] >= 'A' && s[i] <= 'Z') ++i;
    std::string_view letters(s.data() + b, i - b);
    if (letters.empty()) return false;
    static constexpr std::pair<std::string_view, int> kMonths[] = {
        {"JANUARY", 1}, {"FEBRUARY", 2}, {"MARCH", 3}, {"MARTS", 3}, {"APRIL", 4}, {"MAY", 5},
        {"MAJ", 5}, {"JUNE", 6}, {"JUNI", 6}, {"JULY", 7}, {"JULI", 7}, {"AUGUST", 8},
        {"SEPTEMBER", 9}, {"OCTOBER", 10}, {"OKTOBER", 10}, {"NOVEMBER", 11}, {"DECEMBER", 12}};
    month = 0;
    // The first name in table order that begins with the letters wins, so the order decides short
    // forms: "MA" is 3, "JU" is 6 and "J" is 1. English and Danish spellings share a number.
    for (auto [name, number] : kMonths)
      if (name.substr(0, std::min(name.size(), letters.size())) == letters && letters.size() <= name.size()) {
        month = number;
        break;
      }
  }
  // This also catches letters that match no name, since MONTH is then still 0.
  if (month < 1 || month > 12 || i >= s.size()) return false;
  ++i;  // separator
  if (!digits(year) || i != s.size()) return false;
  return true;
}

std::optional<std::string> FormatDate(int day, int month, int year) {
  static constexpr std::string_view kMon[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                              "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  if (day < 1 || day > 31 || month < 1 || month > 12 || year < 1) return std::nullopt;
  std::string s = (day < 10 ? "0" : "") + std::to_string(day) + "-" + std::string(kMon[month - 1]) + "-" +
                  std::to_string(year);
  return s;
}

namespace {

// Divides by ten until adding the quotient to 1 no longer changes it, and counts the steps that
// did. With IEEE types this gives 7 for float and 15 for double.
template <typename T>
int decimal_digits() {
  int n = 0;
  // volatile makes each value be stored as a T, so that extra register precision cannot raise the
  // count.
  volatile T x = 1;
  while (true) {
    x = x / 10;
    volatile T sum = static_cast<T>(1) + x;
    if (sum == static_cast<T>(1)) break;
    ++n;
  }
  return n;
}

std::string format_real(double value, int precision) {
  // Fixed or exponent form as "%.*g" writes it: at most PRECISION digits, sign, point and a
  // five-character exponent.
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, precision);
  std::string s(buf, ec == std::errc() ? end : buf);
  std::size_t e = s.find('e');
  std::string mant = s.substr(0, e);
  std::string expo = e == std::string::npos ? std::string() : s.substr(e);
  if (!expo.empty() && expo.find_first_not_of("e+-0") == std::string::npos) expo.clear();
  // A mantissa of sign and digits only gets a fraction, so that the text reads as a real: "5"
  // becomes "5.0", and "1e+06" becomes "1.0e+06". "inf" and "nan" pass through unchanged.
  if (mant.find_first_not_of("+-0123456789") == std::string::npos) {
    mant += ".0";
  } else if (mant.find('.') != std::string::npos) {
    while (mant.back() == '0') mant.pop_back();
    if (mant.back() == '.') mant.push_back('0');
  }
  return mant + expo;
}

}  // namespace

std::string FormatReal(float value) {
  // The digits are counted once, at the first call. Using one digit less hides the error of the
  // binary form: 0.1f widened to double is about 0.1000000015, but six digits give "0.1".
  static const int digits = decimal_digits<float>();
  return format_real(value, digits - 1);
}

std::string FormatReal(double value) {
  static const int digits = decimal_digits<double>();
  return format_real(value, digits - 1);
}

}  // namespace svc
