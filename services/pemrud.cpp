// PEMRUD text handling, the fixed texts: blank-padded std::strings whose size is the declared
// length; letter case is ASCII only. The whole texts are in pemrud_whole.cpp, the text arrays
// and string lists in pemrud_arrays.cpp.
#include "services/pemrud.h"

#include <algorithm>
#include <cmath>

#include "platform/edit.h"
#include "platform/recio.h"
#include "services/pemrud_chars.h"
#include "services/wikora.h"

namespace svc {

using namespace text_chars;

namespace {

// NUL counts as padding like a blank, so a field that was never filled or ends in NULs measures as
// empty in LENTXT, FSTCHR and content_span alike.
bool is_pad(char c) { return c == ' ' || c == '\0'; }

// First and one-past-last position of the part between leading and trailing blanks/NULs.
std::pair<std::size_t, std::size_t> content_span(std::string_view text) {
  // The end is found first and bounds the forward scan, so a text of padding only gives {0, 0} and
  // e - b is 0.
  std::size_t end = static_cast<std::size_t>(LENTXT(text));
  std::size_t begin = 0;
  while (begin < end && is_pad(text[begin])) ++begin;
  return {begin, end};
}

// Moves the content of TEXT so that it starts at START (blanks elsewhere).
void place_content(std::string& text, std::size_t start) {
  // The content is copied out before the field is blanked, since old and new positions may
  // overlap. What would pass the field's end is dropped.
  auto [b, e] = content_span(text);
  std::string part = text.substr(b, e - b);
  std::fill(text.begin(), text.end(), ' ');
  for (std::size_t i = 0; i < part.size() && start + i < text.size(); ++i) text[start + i] = part[i];
}

// Puts PART into TEXT at START (0-based), cut at TEXT's end.
void put_at(std::string& text, std::size_t start, std::string_view part) {
  // Only the positions PART covers are written. Callers that want a clean field blank it first;
  // INTTXT relies on the rest staying as it is.
  for (std::size_t i = 0; i < part.size() && start + i < text.size(); ++i) text[start + i] = part[i];
}

// Opens TEXT for a whole-field result of LENGTH characters when the caller gave no field.
void ensure_field(std::string& text, std::size_t length) {
  if (text.empty()) text.assign(length, ' ');
}

}  // namespace

// An empty OUT takes VALUE whole, while any other OUT keeps its size, with VALUE cut or
// blank-padded to it. The size is saved first because assign changes it.
void fill_fixed(std::string& out, std::string_view value) {
  if (out.empty()) {
    out.assign(value);
    return;
  }
  std::size_t n = out.size();
  out.assign(value.substr(0, std::min(n, value.size())));
  out.resize(n, ' ');
}

// ---- Fixed texts ----

void CNVCAS(std::string& text, std::string_view option) {
  // Missing option letters read as blanks, so a lone "L" fits neither "LO" nor "LE" and leaves the
  // text unchanged.
  char o1 = option.size() > 0 ? upper(option[0]) : ' ';
  char o2 = option.size() > 1 ? upper(option[1]) : ' ';
  auto [b, e] = content_span(text);
  if (o1 == 'U') {
    for (char& c : text) c = upper(c);
  } else if (o1 == 'L' && o2 == 'O') {
    for (char& c : text) c = lower(c);
  } else if (o1 == 'I') {
    // A text that already holds a lower-case letter is taken as properly cased and kept. Otherwise
    // each character after a non-blank is lowered: "JOHN SMITH" becomes "John Smith", and "A-B"
    // becomes "A-b" because a hyphen starts no new word.
    if (std::any_of(text.begin(), text.end(), is_lower)) return;
    for (std::size_t i = 1; i < text.size(); ++i)
      if (!is_pad(text[i - 1])) text[i] = lower(text[i]);
  } else if (o1 == 'L' && o2 == 'E') {
    place_content(text, 0);
  } else if (o1 == 'R') {
    if (e > b) place_content(text, text.size() - (e - b));
  } else if (o1 == 'C') {
    if (e <= b) return;
    std::size_t spare = text.size() - (e - b);
    // An odd spare column goes to the right unless the option's seventh letter is L: with 5 spare
    // columns the content starts after 2 blanks, or after 3 with that letter.
    std::size_t start = spare / 2;
    if (spare % 2 == 1 && option.size() > 6 && upper(option[6]) == 'L') ++start;
    place_content(text, start);
  } else if (o1 == '+' && o2 == 'H') {
    // Only the span between the outer blanks is changed, so the padding does not turn into
    // hyphens.
    for (std::size_t i = b; i < e; ++i)
      if (text[i] == ' ') text[i] = '-';
  } else if (o1 == '-' && o2 == 'H') {
    for (std::size_t i = b; i < e; ++i)
      if (text[i] == '-') text[i] = ' ';
  } else if (o1 == 'X' && o2 == ':') {
    // Every character after the colon is a character to remove. The remaining ones close up to the
    // left and blanks restore the field's length.
    std::string_view remove = option.substr(2);
    std::string kept;
    for (char c : text)
      if (remove.find(c) == std::string_view::npos) kept.push_back(c);
    kept.resize(text.size(), ' ');
    text = kept;
  } else if (o1 == '-' && o2 == 'T') {
    for (std::size_t i = b; i < e; ++i)
      if (text[i] == '\t') text[i] = ' ';
  }
}

// The result is a count, equal to the 1-based position of the last character that is not padding.
// It therefore serves directly as a substr length, with 0 for a blank text.
int LENTXT(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && is_pad(text[n - 1])) --n;
  return static_cast<int>(n);
}

// Positions count from 1, so "  AB" gives 3. A blank or empty text gives its size plus 1, one past
// the end.
int FSTCHR(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!is_pad(text[i])) return static_cast<int>(i) + 1;
  return static_cast<int>(text.size()) + 1;
}

void QUOTXT(std::string_view text, std::string& out) {
  auto [b, e] = content_span(text);
  // The body keeps its leading blanks, so " AB" counts as having a blank inside and is quoted as
  // "' AB'". A text whose content already starts with a quote is copied as it stands, which
  // prevents quoting twice.
  std::string_view body = text.substr(0, e);
  bool blank_inside = body.find(' ') != std::string_view::npos;
  bool starts_quoted = b < e && text[b] == '\'';
  if (!blank_inside || starts_quoted) {
    fill_fixed(out, text);
    return;
  }
  std::string q = "'";
  for (char c : body) {
    q.push_back(c);
    // A quote inside the body is doubled so that it does not read as the closing one: DON'T GO
    // becomes 'DON''T GO'.
    if (c == '\'') q.push_back('\'');
  }
  q.push_back('\'');
  fill_fixed(out, q);
}

void CATTXT(std::string& text, int& ntext, int nblank, std::string_view add, int nadd) {
  // NTEXT is held within 0 and the field's size before it serves as an offset. With a field of 10,
  // NTEXT 3, NBLANK 1, ADD "XYZ" and NADD 5, the tail is 6 characters long and NTEXT becomes 9:
  // the blanks that pad ADD to NADD are counted too.
  std::size_t keep = static_cast<std::size_t>(std::clamp(ntext, 0, static_cast<int>(text.size())));
  nblank = std::max(nblank, 0);
  nadd = std::max(nadd, 0);
  std::string tail(static_cast<std::size_t>(nblank), ' ');
  std::string addition(add.substr(0, std::min(add.size(), static_cast<std::size_t>(nadd))));
  addition.resize(static_cast<std::size_t>(nadd), ' ');
  tail += addition;
  // Everything after the kept part is blanked, so older text beyond the new tail does not show
  // through.
  std::fill(text.begin() + static_cast<std::ptrdiff_t>(keep), text.end(), ' ');
  put_at(text, keep, tail);
  // The count never passes the field: a caller using TEXT(1:NTEXT) stays inside it.
  ntext = static_cast<int>(std::min(keep + tail.size(), text.size()));
}

namespace {

// One keyword against WORD by the hyphen-segment rule of ABRMAT: 2 exact, 1 match, 0 none.
int abrmat_one(std::string_view word, std::string_view key) {
  std::size_t lw = static_cast<std::size_t>(LENTXT(word));
  std::size_t lk = static_cast<std::size_t>(LENTXT(key));
  std::size_t i = 0, j = 0;
  bool agree = false;
  bool skipped = false;
  while (i < lw && j < lk) {
    char cw = upper(word[i]);
    char ck = upper(key[j]);
    if (cw == ck) {
      ++i, ++j;
      agree = true;
      continue;
    }
    // A hyphen in WORD that meets another character skips the rest of the keyword's current
    // segment. "S-L" against "SHOW-LIST" matches S, jumps from H to just after the hyphen, then
    // matches L and gives 1. A keyword with no further hyphen before a blank or its end gives 0.
    if (cw == '-') {
      std::size_t p = j;
      while (p < lk && key[p] != '-' && key[p] != ' ') ++p;
      if (p < lk && key[p] == '-') {
        i += 1;
        j = p + 1;
        agree = true;
        skipped = true;
        continue;
      }
    }
    return 0;
  }
  // Each pass of the loop sets AGREE or returns 0, so it is still false here only when WORD or KEY
  // is blank. Blank entries in a keyword list therefore match nothing.
  if (!agree) return 0;
  // A skipped segment rules out an exact result even when both texts are used up: "S-LIST" against
  // "SHOW-LIST" gives 1.
  if (!skipped && i == lw && j == lk) return 2;
  return 1;
}

template <typename Keys>
int abrmat_impl(std::string_view word, const Keys& keys) {
  int found = 0, matches = 0;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    int r = abrmat_one(word, keys[k]);
    // An exact match wins at once over abbreviations counted earlier: "LIST" against "LISTALL" and
    // "LIST" gives 2, not an ambiguity.
    if (r == 2) return static_cast<int>(k) + 1;
    if (r == 1) {
      ++matches;
      found = static_cast<int>(k) + 1;
    }
  }
  // FOUND holds the last match only, so it is used when there was just one. Otherwise the result
  // is 0 for no match or minus the number of matches, such as -2 for two.
  if (matches == 1) return found;
  return -matches;
}

}  // namespace

int ABRMAT(std::string_view word, std::span<const std::string> keys) { return abrmat_impl(word, keys); }
int ABRMAT(std::string_view word, std::span<const std::string_view> keys) { return abrmat_impl(word, keys); }

void INTCH4(std::int32_t ivalue, std::string& text4) {
  auto u = static_cast<std::uint32_t>(ivalue);
  text4.assign(4, ' ');
  // The first character takes the highest byte whatever the machine's byte order: 0x41424344 gives
  // "ABCD". CH4INT reverses this.
  for (int k = 0; k < 4; ++k) text4[static_cast<std::size_t>(k)] = static_cast<char>((u >> (24 - 8 * k)) & 0xFFu);
}

std::int32_t CH4INT(std::string_view text4) {
  std::uint32_t u = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    // The conversion through unsigned char keeps a byte above 127 from spreading its sign over the
    // bytes already gathered. A short text is read as if blank-padded to four.
    unsigned char c = k < text4.size() ? static_cast<unsigned char>(text4[k]) : ' ';
    u = (u << 8) | c;
  }
  return static_cast<std::int32_t>(u);
}

void NAMKEY(std::string_view name, int n, std::int32_t& key) {
  if (n < 1) {
    key = 0;
    return;
  }
  std::uint32_t acc = 0;
  // N is rounded up to whole groups of four, so N 5 reads eight characters, with blanks past the
  // end of NAME. Letters are upper-cased, so the key does not depend on case.
  int groups = (n + 3) / 4;
  for (int g = 0; g < groups; ++g) {
    char four[4];
    for (int k = 0; k < 4; ++k) {
      std::size_t at = static_cast<std::size_t>(4 * g + k);
      four[k] = upper(at < name.size() ? name[at] : ' ');
    }
    auto v = static_cast<std::uint32_t>(CH4INT(std::string_view(four, 4)));
    unsigned r = static_cast<unsigned>(g) % 32u;
    // Each group is rotated by its number, so the same groups in another order generally give
    // another key. Rotation 0 is left out because a shift by 32 bits is undefined.
    if (r != 0) v = (v << r) | (v >> (32u - r));
    acc ^= v;
  }
  key = static_cast<std::int32_t>(acc);
}

void INTJUS(std::int32_t ivalue, std::string_view option, std::string& text, int width, int& nchar) {
  std::string digits = std::to_string(ivalue);
  nchar = static_cast<int>(digits.size());
  char o = option.empty() ? ' ' : upper(option[0]);
  bool in_width = o == 'C' || o == 'R' || o == 'Z';
  // Only C, R and Z use WIDTH. Other options write the digits from the first column and return
  // their count in NCHAR.
  ensure_field(text, static_cast<std::size_t>(in_width ? std::max(width, nchar) : nchar));
  std::fill(text.begin(), text.end(), ' ');
  if (!in_width) {
    put_at(text, 0, digits);
    return;
  }
  width = std::max(width, 0);
  if (nchar > width) {  // no room: the field shows stars, as every too-narrow field does
    put_at(text, 0, std::string(static_cast<std::size_t>(width), '*'));
    nchar = width;
    return;
  }
  std::size_t spare = static_cast<std::size_t>(width - nchar);
  // For -42 in width 6 there are 3 spare columns: C gives " -42  ", R gives "   -42" and Z gives
  // "-00042".
  if (o == 'C') {
    put_at(text, spare / 2, digits);
  } else if (o == 'R') {
    put_at(text, spare, digits);
  } else {
    std::string z(static_cast<std::size_t>(width), '0');
    // The sign is dropped from the digit text rather than by negating the value, which would
    // overflow for the smallest integer. NCHAR includes the sign and fits the width, so the first
    // column is free for it.
    std::string mag = ivalue < 0 ? digits.substr(1) : digits;
    z.replace(z.size() - mag.size(), mag.size(), mag);
    if (ivalue < 0) z[0] = '-';
    put_at(text, 0, z);
  }
  nchar = width;
}

void INTTXT(std::string& text, int nblank, std::int32_t ivalue) {
  std::size_t at = static_cast<std::size_t>(LENTXT(text)) + static_cast<std::size_t>(std::max(nblank, 0));
  std::string digits = std::to_string(ivalue);
  // A number that does not fit leaves the text untouched instead of being cut to a wrong value.
  // "NO" in a field of 6 with one blank takes 123 but not 1234.
  if (at + digits.size() > text.size()) return;
  put_at(text, at, digits);
}

namespace {

// Removes a zero exponent and trailing fraction zeros (one digit stays after the point) and
// closes the number up; the result has no blanks.
std::string tidy_number(std::string_view field) {
  std::string s;
  for (char c : field)
    if (c != ' ') s.push_back(c);
  std::size_t e = s.find_first_of("EeDd");
  std::string mant = s.substr(0, e);
  std::string expo = e == std::string::npos ? std::string() : s.substr(e);
  if (!expo.empty()) {
    // An exponent of zeros and signs only is dropped: "1.2300E+00" becomes "1.23". Zeros go only
    // after a point, so "100" stays, and "5." becomes "5.0".
    bool zero = std::all_of(expo.begin() + 1, expo.end(), [](char c) { return c == '0' || c == '+' || c == '-'; });
    if (zero) expo.clear();
  }
  std::size_t point = mant.find('.');
  if (point != std::string::npos) {
    while (mant.size() > point + 2 && mant.back() == '0') mant.pop_back();
    if (mant.size() == point + 1) mant.push_back('0');
  }
  return mant + expo;
}

// The number text of NUMTXT's significant-digit mode in a field of declared length L.
std::string significant_text(float rvalue, int nsig, int L) {
  double v = rvalue;
  double a = std::fabs(v);
  int d = nsig == 0 ? 6 : std::min(nsig, 35);
  bool negative = v < 0;
  // Tells whether G editing would choose the exponent form: below 0.1 or above what the digits can
  // show. Zero is excepted and stays in plain form.
  auto exponent_form = [&](int digits) { return v != 0 && (a < 0.1 || a > std::pow(10.0, digits)); };
  int w;
  if (exponent_form(d)) {
    w = std::min(L, 24);
    d = std::min(d, w - (negative ? 7 : 6));
  } else {
    int s = negative ? 5 : 4;
    // In plain form G editing leaves blanks where the exponent would stand, so the width may
    // exceed the field here; tidy_number removes them.
    w = std::min(L + s, 24);
    d = std::min(d, w - s);
    // Cutting the digits to the field can itself force the exponent form, so the test is repeated.
    // With L 10, NSIG 12 and 5E10, the first test fails, the digits drop to 10, the second test
    // holds, and width 10 with 4 digits results.
    if (exponent_form(d)) {
      w = std::min(L, 24);
      d = std::min(d, w - (negative ? 7 : 6));
    }
  }
  d = std::max(d, 0);
  return tidy_number(plat::edit_g(v, std::max(w, 1), d, 1));
}

}  // namespace

void NUMTXT(float rvalue, std::string_view just, std::string_view mode, int nsig, std::string& text,
            int width, int& nchar) {
  char m = mode.empty() ? ' ' : upper(mode[0]);
  std::string number;
  bool failed = false;
  int declared = text.empty() ? 24 : static_cast<int>(text.size());
  if (m == 'P') {
    number = significant_text(rvalue, nsig, declared);
  } else if (m == '(') {
    std::vector<plat::EditValue> values{{plat::EditValue::Kind::Real, 0, rvalue, {}}};
    auto out = plat::edit_format(mode.substr(0, static_cast<std::size_t>(LENTXT(mode))), values);
    if (out) {
      auto [b, e] = content_span(*out);
      // Outer blanks from the format are trimmed, so JUST alone decides where the number stands.
      number = out->substr(b, e - b);
    } else {
      failed = true;
    }
  } else {
    ensure_field(text, static_cast<std::size_t>(std::max(width, 0)));
    std::fill(text.begin(), text.end(), ' ');
    nchar = 0;
    return;
  }
  if (failed) {
    width = std::max(width, 0);
    ensure_field(text, static_cast<std::size_t>(width));
    put_at(text, 0, std::string(static_cast<std::size_t>(width), '*'));
    nchar = width;
    return;
  }
  nchar = static_cast<int>(number.size());
  ensure_field(text, static_cast<std::size_t>(std::max(width, nchar)));
  std::fill(text.begin(), text.end(), ' ');
  char j = just.empty() ? ' ' : upper(just[0]);
  // A number longer than WIDTH gets no spare columns and starts in the first one. Only C then
  // reports the width in NCHAR; the other options report the number's own length.
  std::size_t spare = width > nchar ? static_cast<std::size_t>(width - nchar) : 0;
  if (j == 'C') {
    put_at(text, spare / 2, number);
    nchar = std::max(width, nchar);
  } else if (j == 'R') {
    put_at(text, spare, number);
  } else {
    put_at(text, 0, number);
  }
}

// Shortens a text to MAXLEN by cutting the ends of its longest words first, levelling them step by
// step. Separators are kept, and a text with a single word is not cut.
void SPLHYP(std::string& text, int maxlen) {
  int len = LENTXT(text);
  if (len <= maxlen) return;
  // Words and the separators ("-" and blanks) that follow each; after the tenth word the rest
  // of the text is kept as it stands.
  struct Word {
    std::string body, sep;
    int cut_to;
  };
  std::vector<Word> words;
  std::string head;
  std::size_t i = 0, n = static_cast<std::size_t>(len);
  while (i < n && (text[i] == ' ' || text[i] == '-')) head.push_back(text[i++]);
  while (i < n) {
    Word w;
    if (words.size() == 9) {
      w.body = text.substr(i, n - i);
      std::size_t cut = w.body.find_first_of(" -");
      if (cut != std::string::npos) {
        w.sep = w.body.substr(cut);
        w.body.resize(cut);
      }
      i = n;
    } else {
      while (i < n && text[i] != ' ' && text[i] != '-') w.body.push_back(text[i++]);
      while (i < n && (text[i] == ' ' || text[i] == '-')) w.sep.push_back(text[i++]);
    }
    w.cut_to = static_cast<int>(w.body.size());
    words.push_back(std::move(w));
  }
  if (words.size() < 2) return;
  std::vector<std::size_t> order;
  // Words of four characters or fewer are not cut, and longer ones keep at least four. If that is
  // not enough, the result stays longer than MAXLEN.
  for (std::size_t k = 0; k < words.size(); ++k)
    if (words[k].body.size() > 4) order.push_back(k);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return words[a].body.size() > words[b].body.size(); });
  int need = len - maxlen;
  std::size_t group = 0;  // the first GROUP words of ORDER are cut to one common length
  while (need > 0 && !order.empty()) {
    if (group == 0) group = 1;
    while (group < order.size() && words[order[group]].cut_to == words[order[0]].cut_to) ++group;
    int current = words[order[0]].cut_to;
    // The group is cut down to the next shorter word's length, which then joins it. Words of 12
    // and 8 with 6 to lose: the first drops to 8, leaving 2, then both drop to 7.
    int target = group < order.size() ? std::max(words[order[group]].cut_to, 4) : 4;
    int k = static_cast<int>(group);
    int full = k * (current - target);
    if (full <= 0) break;
    if (full >= need) {
      // The last round shares the need evenly, and the last EXTRA words of the group lose one
      // more: two words of 8 with 3 to lose become 7 and 6.
      int each = need / k, extra = need % k;
      for (int g = 0; g < k; ++g)
        words[order[static_cast<std::size_t>(g)]].cut_to = current - each - (g >= k - extra ? 1 : 0);
      need = 0;
      break;
    }
    for (std::size_t g = 0; g < group; ++g) words[order[g]].cut_to = target;
    need -= full;
  }
  std::string joined = head;
  for (const Word& w : words) joined += w.body.substr(0, static_cast<std::size_t>(w.cut_to)) + w.sep;
  std::size_t size = text.size();
  joined.resize(size, ' ');
  text = joined;
}

double TXTDBL(std::string_view text, int& status) {
  std::string_view t = text.substr(0, static_cast<std::size_t>(LENTXT(text)));
  status = 0;
  // A blank text counts as the number 0 with status 0. Text without a single digit gives -3 before
  // the reader is tried; other unreadable text gives kIosBadNumber.
  if (t.find_first_not_of(' ') == std::string_view::npos) return 0.0;
  if (std::none_of(t.begin(), t.end(), is_digit)) {
    status = -3;
    return 0.0;
  }
  auto v = plat::read_real(t, 0);
  if (!v) {
    status = plat::kIosBadNumber;
    return 0.0;
  }
  return *v;
}

std::int32_t TXTINTR(std::string_view text, int& status) {
  double v = TXTDBL(text, status);
  if (status != 0) return 0;
  constexpr double kMax = 2147483647.0;
  // The range test must come before the cast, since converting a double outside the integer range
  // is undefined. The limits are symmetric, so -2147483648 also gives -1 and returns -2147483647.
  if (std::fabs(v) > kMax) {
    status = -1;
    return v < 0 ? -2147483647 : 2147483647;
  }
  double whole = std::trunc(v);
  // Status -2 reports a dropped fraction but the value is still returned: "2.7" gives 2 and "-2.7"
  // gives -2.
  if (whole != v) status = -2;
  return static_cast<std::int32_t>(whole);
}

void PEMVRS(std::string& name, std::string& title, std::string& version, std::string& update,
            std::string& fifth, std::string& date) {
  FillVersion({"PEMRUD", "Text handling routines", "2.5-01", "", "", "10-FEB-2004"},
              name, title, version, update, fifth, date);
}

}  // namespace svc
