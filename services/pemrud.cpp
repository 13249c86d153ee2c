// PEMRUD text handling. Fixed texts are blank-padded std::strings whose size is the declared
// length; letter case is ASCII only.
#include "services/pemrud.h"

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/edit.h"
#include "platform/recio.h"
#include "services/wikora.h"

namespace svc {

namespace {

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool is_pad(char c) { return c == ' ' || c == '\0'; }

// First and one-past-last position of the part between leading and trailing blanks/NULs.
std::pair<std::size_t, std::size_t> content_span(std::string_view text) {
  std::size_t end = static_cast<std::size_t>(LENTXT(text));
  std::size_t begin = 0;
  while (begin < end && is_pad(text[begin])) ++begin;
  return {begin, end};
}

// Moves the content of TEXT so that it starts at START (blanks elsewhere).
void place_content(std::string& text, std::size_t start) {
  auto [b, e] = content_span(text);
  std::string part = text.substr(b, e - b);
  std::fill(text.begin(), text.end(), ' ');
  for (std::size_t i = 0; i < part.size() && start + i < text.size(); ++i) text[start + i] = part[i];
}

// Puts PART into TEXT at START (0-based), cut at TEXT's end.
void put_at(std::string& text, std::size_t start, std::string_view part) {
  for (std::size_t i = 0; i < part.size() && start + i < text.size(); ++i) text[start + i] = part[i];
}

// Opens TEXT for a whole-field result of LENGTH characters when the caller gave no field.
void ensure_field(std::string& text, std::size_t length) {
  if (text.empty()) text.assign(length, ' ');
}

}  // namespace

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
  char o1 = option.size() > 0 ? upper(option[0]) : ' ';
  char o2 = option.size() > 1 ? upper(option[1]) : ' ';
  auto [b, e] = content_span(text);
  if (o1 == 'U') {
    for (char& c : text) c = upper(c);
  } else if (o1 == 'L' && o2 == 'O') {
    for (char& c : text) c = lower(c);
  } else if (o1 == 'I') {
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
    std::size_t start = spare / 2;
    if (spare % 2 == 1 && option.size() > 6 && upper(option[6]) == 'L') ++start;
    place_content(text, start);
  } else if (o1 == '+' && o2 == 'H') {
    for (std::size_t i = b; i < e; ++i)
      if (text[i] == ' ') text[i] = '-';
  } else if (o1 == '-' && o2 == 'H') {
    for (std::size_t i = b; i < e; ++i)
      if (text[i] == '-') text[i] = ' ';
  } else if (o1 == 'X' && o2 == ':') {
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

int LENTXT(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && is_pad(text[n - 1])) --n;
  return static_cast<int>(n);
}

int FSTCHR(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!is_pad(text[i])) return static_cast<int>(i) + 1;
  return static_cast<int>(text.size()) + 1;
}

void QUOTXT(std::string_view text, std::string& out) {
  auto [b, e] = content_span(text);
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
    if (c == '\'') q.push_back('\'');
  }
  q.push_back('\'');
  fill_fixed(out, q);
}

void CATTXT(std::string& text, int& ntext, int nblank, std::string_view add, int nadd) {
  std::size_t keep = static_cast<std::size_t>(std::clamp(ntext, 0, static_cast<int>(text.size())));
  nblank = std::max(nblank, 0);
  nadd = std::max(nadd, 0);
  std::string tail(static_cast<std::size_t>(nblank), ' ');
  std::string addition(add.substr(0, std::min(add.size(), static_cast<std::size_t>(nadd))));
  addition.resize(static_cast<std::size_t>(nadd), ' ');
  tail += addition;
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
  if (!agree) return 0;
  if (!skipped && i == lw && j == lk) return 2;
  return 1;
}

template <typename Keys>
int abrmat_impl(std::string_view word, const Keys& keys) {
  int found = 0, matches = 0;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    int r = abrmat_one(word, keys[k]);
    if (r == 2) return static_cast<int>(k) + 1;
    if (r == 1) {
      ++matches;
      found = static_cast<int>(k) + 1;
    }
  }
  if (matches == 1) return found;
  return -matches;
}

}  // namespace

int ABRMAT(std::string_view word, std::span<const std::string> keys) { return abrmat_impl(word, keys); }
int ABRMAT(std::string_view word, std::span<const std::string_view> keys) { return abrmat_impl(word, keys); }

void INTCH4(std::int32_t ivalue, std::string& text4) {
  auto u = static_cast<std::uint32_t>(ivalue);
  text4.assign(4, ' ');
  for (int k = 0; k < 4; ++k) text4[static_cast<std::size_t>(k)] = static_cast<char>((u >> (24 - 8 * k)) & 0xFFu);
}

std::int32_t CH4INT(std::string_view text4) {
  std::uint32_t u = 0;
  for (std::size_t k = 0; k < 4; ++k) {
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
  int groups = (n + 3) / 4;
  for (int g = 0; g < groups; ++g) {
    char four[4];
    for (int k = 0; k < 4; ++k) {
      std::size_t at = static_cast<std::size_t>(4 * g + k);
      four[k] = upper(at < name.size() ? name[at] : ' ');
    }
    auto v = static_cast<std::uint32_t>(CH4INT(std::string_view(four, 4)));
    unsigned r = static_cast<unsigned>(g) % 32u;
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
  if (o == 'C') {
    put_at(text, spare / 2, digits);
  } else if (o == 'R') {
    put_at(text, spare, digits);
  } else {
    std::string z(static_cast<std::size_t>(width), '0');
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
  auto exponent_form = [&](int digits) { return v != 0 && (a < 0.1 || a > std::pow(10.0, digits)); };
  int w;
  if (exponent_form(d)) {
    w = std::min(L, 24);
    d = std::min(d, w - (negative ? 7 : 6));
  } else {
    int s = negative ? 5 : 4;
    w = std::min(L + s, 24);
    d = std::min(d, w - s);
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
    int target = group < order.size() ? std::max(words[order[group]].cut_to, 4) : 4;
    int k = static_cast<int>(group);
    int full = k * (current - target);
    if (full <= 0) break;
    if (full >= need) {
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
  if (std::fabs(v) > kMax) {
    status = -1;
    return v < 0 ? -2147483647 : 2147483647;
  }
  double whole = std::trunc(v);
  if (whole != v) status = -2;
  return static_cast<std::int32_t>(whole);
}

void PEMVRS(std::string& name, std::string& title, std::string& version, std::string& update,
            std::string& fifth, std::string& date) {
  FillVersion({"PEMRUD", "Text handling routines", "2.5-01", "", "", "10-FEB-2004"},
              name, title, version, update, fifth, date);
}

// ---- Owned texts ----

std::size_t StrLen0(const CText& text) { return text ? text->size() : 0; }

CText StrDup(const CText& text) { return text; }

CText StrNDup(const CText& text, int n) {
  if (!text) return std::nullopt;
  return text->substr(0, static_cast<std::size_t>(std::max(n, 0)));
}

bool IsEmptyText(const CText& text) { return !text || text->empty(); }

CText StrJoin(const CText& a, const CText& b) {
  if (!a && !b) return std::nullopt;
  return a.value_or(std::string()) + b.value_or(std::string());
}

void StrAppend(CText& place, const CText& b) {
  if (b) place = StrJoin(place, b);
}

void StrFree(CText& place) { place.reset(); }

void StrReplace(CText& place, CText new_text) { place = std::move(new_text); }

std::optional<std::vector<std::int32_t>> WordCalloc(int n) {
  if (n < 1) return std::nullopt;
  return std::vector<std::int32_t>(static_cast<std::size_t>(n), 0);
}

// ---- Whole texts ----

bool IsBlankText(std::string_view text) { return std::all_of(text.begin(), text.end(), is_space); }

std::optional<std::string> StrTrimDup(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && is_space(text[b])) ++b;
  while (e > b && is_space(text[e - 1])) --e;
  if (b == e) return std::nullopt;
  return std::string(text.substr(b, e - b));
}

int StrCase(std::string& text, std::string_view option) {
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

std::optional<std::string> QuotedToken(std::string_view text, char quote, std::size_t& pos) {
  if (pos >= text.size() || text[pos] != quote) return std::nullopt;
  std::string item;
  for (std::size_t i = pos + 1; i < text.size(); ++i) {
    if (text[i] != quote) {
      item.push_back(text[i]);
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == quote) {
      item.push_back(quote);
      ++i;
      continue;
    }
    pos = i + 1;
    if (item.empty()) item = " ";
    return item;
  }
  return std::nullopt;
}

std::optional<std::string> NextToken(std::string_view text, char quote, std::size_t& pos) {
  while (pos < text.size() && is_space(text[pos])) ++pos;
  if (pos >= text.size()) return std::nullopt;
  if (text[pos] == quote) return QuotedToken(text, quote, pos);
  std::size_t b = pos;
  while (pos < text.size() && !is_space(text[pos])) ++pos;
  return std::string(text.substr(b, pos - b));
}

std::string QuoteText(std::string_view text, char quote) {
  if (text.empty()) return std::string{quote, ' ', quote};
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
  if (text.empty() || text.find(' ') != std::string_view::npos) return QuoteText(text, quote);
  return std::string(text);
}

bool StrEq(std::string_view a, std::string_view b) { return a == b; }

bool StrEqNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && StrNEqNoCase(a, b, a.size());
}

namespace {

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

int NaturalCompare(std::string_view a, std::string_view b) {
  std::string x(a), y(b);
  std::size_t da = trailing_digits(a), db = trailing_digits(b);
  if (a.size() != b.size() && da > 0 && db > 0) {
    std::size_t width = std::max(a.size(), b.size());
    auto spread = [width](std::string& s, std::size_t digits) {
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
  if (x.size() == y.size()) return 0;
  return x.size() < y.size() ? -1 : 1;
}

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
  if (word.size() == key.size()) return -1;
  if (key == "EXIT") return 0;
  return static_cast<int>(key.size());
}

namespace {

template <typename Texts>
int find_abbrev_impl(const Texts& texts, std::string_view word) {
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
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool WordMatch(std::string_view keyword, std::string_view word) {
  if (HasWildcard(word)) return WildMatch(word, keyword, false);
  return AbbrevMatch(keyword, word) != 0;
}

bool TextToReal(std::string_view text, double& value) {
  std::size_t end = text.size();
  while (end > 0 && is_space(text[end - 1])) --end;
  if (end == 0) return false;
  if (std::string_view("0123456789.+-").find(text[0]) == std::string_view::npos) return false;
  std::string s(text.substr(0, end));
  for (char& c : s) {
    if (c == 'd' || c == 'D') c = 'e';
    // Only the characters of a decimal number: no hexadecimal forms, no "inf" or "nan".
    if (std::string_view("0123456789.+-eE").find(c) == std::string_view::npos) return false;
  }
  char* stop = nullptr;
  double v = std::strtod(s.c_str(), &stop);
  if (stop != s.c_str() + s.size() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

bool TextToInt(std::string_view text, std::int32_t& value) {
  double v = 0;
  if (!TextToReal(text, v) || v != std::trunc(v) || v <= -2147483647.0 || v >= 2147483647.0) return false;
  value = static_cast<std::int32_t>(v);
  return true;
}

bool TextToFloat(std::string_view text, float& value) {
  double v = 0;
  if (!TextToReal(text, v) || v <= -static_cast<double>(FLT_MAX) || v >= static_cast<double>(FLT_MAX)) return false;
  value = static_cast<float>(v);
  return true;
}

std::string IntToText(std::int64_t value) { return std::to_string(value); }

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
    for (auto [name, number] : kMonths)
      if (name.substr(0, std::min(name.size(), letters.size())) == letters && letters.size() <= name.size()) {
        month = number;
        break;
      }
  }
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

template <typename T>
int decimal_digits() {
  int n = 0;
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
  static const int digits = decimal_digits<float>();
  return format_real(value, digits - 1);
}

std::string FormatReal(double value) {
  static const int digits = decimal_digits<double>();
  return format_real(value, digits - 1);
}

// ---- Text arrays ----

std::size_t LongestText(std::span<const std::string> texts) {
  std::size_t n = 0;
  for (const auto& t : texts) n = std::max(n, t.size());
  return n;
}

std::vector<std::string> SplitFields(std::string_view text, std::span<const int> widths, int gap) {
  std::vector<std::string> fields;
  std::size_t at = 0;
  gap = std::max(gap, 0);
  for (std::size_t k = 0; k < widths.size(); ++k) {
    std::size_t w = static_cast<std::size_t>(std::max(widths[k], 0));
    std::string f(at < text.size() ? text.substr(at, w) : std::string_view());
    f.resize(w, ' ');
    fields.push_back(std::move(f));
    at += w + static_cast<std::size_t>(gap);
  }
  return fields;
}

std::string JoinFields(std::span<const std::string> texts, int width, int gap) {
  std::string out;
  std::size_t w = static_cast<std::size_t>(std::max(width, 0));
  for (std::size_t k = 0; k < texts.size(); ++k) {
    if (k > 0) out.append(static_cast<std::size_t>(std::max(gap, 0)), ' ');
    std::string f = texts[k].substr(0, std::min(w, texts[k].size()));
    f.resize(w, ' ');
    out += f;
  }
  return out;
}

int IndexOfText(std::span<const std::string> texts, std::string_view word, bool ignore_case) {
  for (std::size_t k = 0; k < texts.size(); ++k)
    if (ignore_case ? StrEqNoCase(texts[k], word) : texts[k] == word) return static_cast<int>(k);
  return -1;
}

int WildFlags(std::span<const std::string> texts, std::string_view pattern, bool exact_case,
              std::vector<int>& flags) {
  flags.assign(texts.size(), 0);
  int count = 0;
  for (std::size_t k = 0; k < texts.size(); ++k)
    if (WildMatch(pattern, texts[k], exact_case)) flags[k] = 1, ++count;
  return count;
}

int NumberFlags(std::span<const std::string> texts, double value, std::vector<int>& flags) {
  flags.assign(texts.size(), 0);
  int count = 0;
  for (std::size_t k = 0; k < texts.size(); ++k) {
    double v = 0;
    if (TextToReal(texts[k], v) && v == value) flags[k] = 1, ++count;
  }
  return count;
}

void SortNatural(std::span<std::string> texts) {
  std::size_t n = texts.size();
  std::size_t gap = 1;
  while (gap * 2 + 1 < n) gap = gap * 2 + 1;
  for (; gap > 0; gap /= 2)
    for (std::size_t i = gap; i < n; ++i)
      for (std::size_t j = i; j >= gap && NaturalCompare(texts[j - gap], texts[j]) > 0; j -= gap)
        std::swap(texts[j - gap], texts[j]);
}

// ---- String lists ----

int StringList::find(std::string_view text, bool ignore_case) const {
  return IndexOfText(items_, text, ignore_case);
}

int StringList::find_containing(std::string_view word, bool exact_case, int& position) const {
  for (std::size_t k = 0; k < items_.size(); ++k) {
    int p = exact_case ? StrFind(word, items_[k]) : StrFindNoCase(word, items_[k]);
    if (p >= 0) {
      position = p;
      return static_cast<int>(k);
    }
  }
  position = -1;
  return -1;
}

void StringList::insert_after(int index, std::string_view text) {
  std::size_t at = static_cast<std::size_t>(std::clamp(index + 1, 0, static_cast<int>(items_.size())));
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), std::string(text));
}

void StringList::insert_before(int index, std::string_view text) { insert_after(index - 1, text); }

int StringList::add_unique(std::string_view text) {
  int k = find(text, false);
  if (k >= 0) return k;
  items_.emplace_back(text);
  return static_cast<int>(items_.size()) - 1;
}

bool StringList::remove(std::string_view text) {
  int k = find(text, false);
  if (k < 0) return false;
  items_.erase(items_.begin() + k);
  return true;
}

std::optional<std::string> StringList::step(int index, int n) const {
  long at = static_cast<long>(index) + n;
  if (at < 0 || at >= static_cast<long>(items_.size())) return std::nullopt;
  return items_[static_cast<std::size_t>(at)];
}

int StringList::find_abbrev(std::string_view word) const { return FindAbbrev(items_, word); }

int StringList::wild_flags(std::string_view pattern, bool exact_case, std::vector<int>& flags) const {
  return WildFlags(items_, pattern, exact_case, flags);
}

}  // namespace svc
