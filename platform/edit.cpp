// Edit descriptors: output editing of integers, reals and texts into fixed-width fields, the
// interpreter of run-time formats, and input conversion of fields and list-directed lists.
//
// Rules that always hold:
//  1. A field is exactly its width (width 0: the shortest form); a value that does not fit is a
//     field of "*".
//  2. Rounding is the C library's correct decimal rounding of the binary value (nearest, ties
//     to even on exact ties); every digit of a field comes from one conversion (snprintf, or
//     to_chars for the exponent form, which rounds alike and is many times faster).
//  3. A value that rounds to zero carries no minus sign ("0.00", never "-0.00").
//  4. The optional zero before the decimal point of a magnitude below one is dropped only when
//     the field would not fit with it.
#include "platform/edit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <system_error>

namespace plat {

namespace {

std::string stars(int width) { return std::string(static_cast<std::size_t>(std::max(width, 0)), '*'); }

// Right-justifies BODY in WIDTH; stars when it does not fit; width 0 keeps the body as it is.
std::string right_justify(const std::string& body, int width) {
  if (width == 0) return body;
  if (static_cast<int>(body.size()) > width) return stars(width);
  return std::string(static_cast<std::size_t>(width) - body.size(), ' ') + body;
}

// printf-style conversion of one double into a std::string of any length.
std::string format_double(const char* fmt, int precision, double value) {
  char small[64];
  int n = std::snprintf(small, sizeof small, fmt, precision, value);
  if (n < 0) return {};
  if (static_cast<std::size_t>(n) < sizeof small) return std::string(small, static_cast<std::size_t>(n));
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), fmt, precision, value);
  big.resize(static_cast<std::size_t>(n));
  return big;
}

// "%.*e" of VALUE: the digits d.ddde+xx, correctly rounded.
std::string scientific(int precision, double value) {
  char small[96];
  if (precision >= 0 && precision < 64) {
    const auto r = std::to_chars(small, small + sizeof small, value, std::chars_format::scientific,
                                 precision);
    if (r.ec == std::errc()) return std::string(small, r.ptr);
  }
  return format_double("%.*e", precision, value);
}

bool only_zero_digits(std::string_view s) {
  for (char c : s)
    if (c >= '1' && c <= '9') return false;
  return true;
}

// Infinity and NaN as the usual run-time library writes them: "Infinity" when the width allows,
// else "Inf"; a minus sign for negative infinity; stars when even that does not fit.
std::string edit_nonfinite(double value, int width) {
  std::string body;
  if (std::isnan(value)) {
    body = "NaN";
  } else {
    const bool neg = std::signbit(value);
    const int room = width == 0 ? 9 : width - (neg ? 1 : 0);
    body = std::string(neg ? "-" : "") + (room >= 8 ? "Infinity" : "Inf");
  }
  return right_justify(body, width);
}

// Places SIGN + BODY (BODY starting with the optional "0." zero when ZERO_OPTIONAL) in WIDTH.
std::string place_number(bool negative, std::string body, bool zero_optional, int width) {
  if (negative) body.insert(0, 1, '-');
  if (width > 0 && static_cast<int>(body.size()) > width && zero_optional) {
    body.erase(negative ? 1 : 0, 1);
  }
  return right_justify(body, width);
}

// The plain Ew.d form (no scale factor, a two-digit exponent) built in one buffer: the same
// field as the general path below, for the long lists of reals that metafiles carry. Nothing when
// the value needs the general path.
std::optional<std::string> edit_e_plain(double value, int width, int decimals, char letter) {
  if (width < 1 || width > 64 || decimals < 1 || decimals > 40 || !std::isfinite(value)) return {};
  char sci[64];
  char field[80];
  bool negative = std::signbit(value);
  int exponent = 0;
  char* p = field + 8;   // room for the blanks of the right-justified field
  char* const start = p;
  if (negative) *p++ = '-';
  *p++ = '0';
  *p++ = '.';
  if (value == 0) {
    negative = false;
    start[0] = '0';
    p = start + 1;
    *p++ = '.';
    for (int k = 0; k < decimals; ++k) *p++ = '0';
  } else {
    const auto r = std::to_chars(sci, sci + sizeof sci, std::fabs(value),
                                 std::chars_format::scientific, decimals - 1);
    if (r.ec != std::errc()) return {};
    *p++ = sci[0];
    const char* e = std::find(sci, r.ptr, 'e');
    for (const char* d = sci + 2; d < e; ++d) *p++ = *d;
    int mag = 0;
    for (const char* d = e + 2; d < r.ptr; ++d) mag = 10 * mag + (*d - '0');
    exponent = (e[1] == '-' ? -mag : mag) + 1;
  }
  const int shown = std::abs(exponent);
  if (shown > 99) return {};
  *p++ = letter;
  *p++ = exponent < 0 ? '-' : '+';
  *p++ = static_cast<char>('0' + shown / 10);
  *p++ = static_cast<char>('0' + shown % 10);
  const char* body = start;
  int length = static_cast<int>(p - start);
  if (length > width) {
    // The zero before the point gives way first.
    char* zero = start + (negative ? 1 : 0);
    std::memmove(zero, zero + 1, static_cast<std::size_t>(p - zero - 1));
    length -= 1;
  }
  if (length > width) return stars(width);
  std::string out(static_cast<std::size_t>(width - length), ' ');
  out.append(body, static_cast<std::size_t>(length));
  return out;
}

std::string edit_e_full(double value, int width, int decimals, int scale, int exp_digits, char letter) {
  if (scale == 0 && exp_digits == 0) {
    if (auto plain = edit_e_plain(value, width, decimals, letter)) return *std::move(plain);
  }
  if (width < 0 || decimals < 0 || exp_digits < 0) return stars(width);
  // The scale factor must leave at least one significant digit: -d < k < d + 2.
  if (scale <= -decimals || scale >= decimals + 2) return stars(width);
  if (!std::isfinite(value)) return edit_nonfinite(value, width);

  const int sig = scale <= 0 ? decimals + scale : decimals + 1;
  bool negative = std::signbit(value);
  std::string digits;
  int exponent = 0;  // the value is 0.DIGITS x 10^exponent
  if (value == 0) {
    digits.assign(static_cast<std::size_t>(sig), '0');
    negative = false;
  } else {
    // "d.ddde+xx" with sig digits.
    std::string s = scientific(sig - 1, std::fabs(value));
    const std::size_t epos = s.find('e');
    digits = s.substr(0, 1) + (sig > 1 ? s.substr(2, static_cast<std::size_t>(sig - 1)) : "");
    exponent = std::atoi(s.c_str() + epos + 1) + 1;
  }

  std::string body;
  if (scale <= 0) {
    body = "0." + std::string(static_cast<std::size_t>(-scale), '0') + digits;
  } else {
    body = digits.substr(0, static_cast<std::size_t>(scale)) + "." + digits.substr(static_cast<std::size_t>(scale));
  }

  const int shown = value == 0 ? 0 : exponent - scale;
  const int mag = std::abs(shown);
  std::string expo;
  const char sign = shown < 0 ? '-' : '+';
  if (exp_digits == 0) {
    char buf[16];
    if (mag <= 99) {
      // The common case without a conversion call: long lists of reals pass here.
      buf[0] = letter;
      buf[1] = sign;
      buf[2] = static_cast<char>('0' + mag / 10);
      buf[3] = static_cast<char>('0' + mag % 10);
      buf[4] = '\0';
    } else if (mag <= 999) {
      std::snprintf(buf, sizeof buf, "%c%03d", sign, mag);  // the letter gives way to a third digit
    } else {
      return stars(width);
    }
    expo = buf;
  } else {
    std::string d = std::to_string(mag);
    if (static_cast<int>(d.size()) > exp_digits) return stars(width);
    expo = std::string(1, letter) + sign + std::string(static_cast<std::size_t>(exp_digits) - d.size(), '0') + d;
  }
  // Only the form 0.ddd has an optional zero; with k > 0 the leading digit is significant.
  return place_number(negative, body + expo, scale <= 0, width);
}

std::string edit_g_full(double value, int width, int decimals, int scale, int exp_digits) {
  if (width < 0 || decimals < 0) return stars(width);
  if (!std::isfinite(value)) return edit_nonfinite(value, width);
  if (decimals == 0) return edit_e_full(value, width, 0, scale, exp_digits, 'E');
  // F form in w - n columns followed by n blanks, where n is the width of an exponent field.
  const int n = exp_digits == 0 ? 4 : exp_digits + 2;
  const int fwidth = width == 0 ? 0 : width - n;
  int fdecimals;
  if (value == 0) {
    fdecimals = decimals - 1;
  } else {
    // The decade of the value rounded to d significant digits decides the form.
    std::string s = scientific(decimals - 1, std::fabs(value));
    const int k = std::atoi(s.c_str() + s.find('e') + 1) + 1;  // 10^(k-1) <= rounded < 10^k
    if (k < 0 || k > decimals) return edit_e_full(value, width, decimals, scale, exp_digits, 'E');
    fdecimals = decimals - k;
  }
  if (width != 0 && fwidth <= 0) return stars(width);
  std::string f = edit_f(value, fwidth, fdecimals);
  if (!f.empty() && f[0] == '*') return stars(width);
  return width == 0 ? f : f + std::string(static_cast<std::size_t>(n), ' ');
}

}  // namespace

std::string edit_i(std::int64_t value, int width, int min_digits) {
  if (width < 0 || min_digits < 0 || (width > 0 && min_digits > width)) return stars(width);
  const bool negative = value < 0;
  std::uint64_t mag = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::string digits = std::to_string(mag);
  if (static_cast<int>(digits.size()) < min_digits)
    digits.insert(0, static_cast<std::size_t>(min_digits) - digits.size(), '0');
  if (negative) digits.insert(0, 1, '-');
  return right_justify(digits, width);
}

std::string edit_f(double value, int width, int decimals) {
  if (width < 0 || decimals < 0) return stars(width);
  if (!std::isfinite(value)) return edit_nonfinite(value, width);
  std::string body = format_double("%#.*f", decimals, std::fabs(value));
  const bool negative = std::signbit(value) && !only_zero_digits(body);
  // The zero of "0.dd" is optional; with no decimals it is the only digit and must stay.
  const bool zero_optional = decimals > 0 && body.size() >= 2 && body[0] == '0' && body[1] == '.';
  return place_number(negative, body, zero_optional, width);
}

// The common 1PEw.d of a finite value in one conversion: "d.dddE+xx" (a three-digit exponent
// takes the letter's place), as edit_e_full writes it.
bool edit_e_scaled(double value, int width, int decimals, char letter, std::string& out) {
  if (width <= 0 || decimals < 1 || decimals > 40 || !std::isfinite(value)) return false;
  char buf[96];
  const double v = value == 0 ? 0.0 : value;
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, decimals);
  if (r.ec != std::errc()) return false;
  char* e = std::find(buf, r.ptr, 'e');
  if (e == r.ptr) return false;
  int mag = 0;
  for (const char* d = e + 2; d < r.ptr; ++d) mag = 10 * mag + (*d - '0');
  char* p = e;
  if (mag <= 99) {
    *p++ = letter;
    *p++ = e[1];
    *p++ = static_cast<char>('0' + mag / 10);
    *p++ = static_cast<char>('0' + mag % 10);
  } else if (mag <= 999) {
    const char sign = e[1];
    *p++ = sign;
    *p++ = static_cast<char>('0' + mag / 100);
    *p++ = static_cast<char>('0' + mag / 10 % 10);
    *p++ = static_cast<char>('0' + mag % 10);
  } else {
    return false;
  }
  const auto n = static_cast<int>(p - buf);
  if (n > width) {
    out = stars(width);
    return true;
  }
  out.assign(static_cast<std::size_t>(width - n), ' ');
  out.append(buf, static_cast<std::size_t>(n));
  return true;
}

std::string edit_e(double value, int width, int decimals, int scale, int exp_digits, char letter) {
  if (scale == 1 && exp_digits == 0) {
    std::string out;
    if (edit_e_scaled(value, width, decimals, letter, out)) return out;
  }
  return edit_e_full(value, width, decimals, scale, exp_digits, letter);
}

std::string edit_g(double value, int width, int decimals, int scale) {
  return edit_g_full(value, width, decimals, scale, 0);
}

std::string edit_a(std::string_view text, int width) {
  if (width <= 0) return std::string(text);
  // Texts are blank-padded fields: a shorter text is padded on the right, as if it had been
  // given at its declared length.
  std::string out(text.substr(0, static_cast<std::size_t>(width)));
  out.resize(static_cast<std::size_t>(width), ' ');
  return out;
}

// ---------------------------------------------------------------------------------------------
// Run-time formats. The format is parsed into a tree, expanded into a flat list of operations
// and run over the values; when values remain at the end of the format, a new record ("\n")
// begins and the format starts again at its last top-level group (or its start).

namespace {

enum class OpKind { Int, Fixed, Exp, General, Text, Skip, Slash, Literal, Scale, Colon };

struct Op {
  Op() = default;
  explicit Op(OpKind k) : kind(k) {}
  OpKind kind = OpKind::Colon;
  int w = 0, d = 0, e = 0;  // width, decimals (minimum digits for I), exponent digits
  bool has_w = false;
  char letter = 'E';
  std::string literal;
};

struct Item {
  int repeat = 1;
  Op op{OpKind::Colon};
  bool group = false;
  std::vector<Item> children;
};

// Largest number of operations a format may expand to (repeat counts multiply).
constexpr std::size_t kMaxOps = 1u << 20;

class FormatParser {
 public:
  explicit FormatParser(std::string_view s) : s_(s) {}

  // Parses "( list )" with nothing after it but blanks.
  std::optional<std::vector<Item>> parse() {
    skip_blanks();
    if (!eat('(')) return std::nullopt;
    auto list = parse_list();
    if (!list || !eat(')')) return std::nullopt;
    skip_blanks();
    if (p_ != s_.size()) return std::nullopt;
    return list;
  }
  std::size_t last_group_index() const { return last_top_group_; }
  bool has_top_group() const { return has_top_group_; }

 private:
  std::string_view s_;
  std::size_t p_ = 0;
  static constexpr int kMaxDepth = 32;
  int depth_ = 0;
  std::size_t last_top_group_ = 0;
  bool has_top_group_ = false;

  void skip_blanks() {
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t')) ++p_;
  }
  char peek() {
    skip_blanks();
    return p_ < s_.size() ? s_[p_] : '\0';
  }
  bool eat(char c) {
    if (peek() != c) return false;
    ++p_;
    return true;
  }
  static char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
  static bool digit(char c) { return c >= '0' && c <= '9'; }
  // An unsigned number, blanks allowed before it; none when no digit follows.
  std::optional<int> number() {
    skip_blanks();
    if (p_ >= s_.size() || !digit(s_[p_])) return std::nullopt;
    long v = 0;
    while (p_ < s_.size() && digit(s_[p_])) {
      v = v * 10 + (s_[p_] - '0');
      if (v > 1000000) return std::nullopt;
      ++p_;
    }
    return static_cast<int>(v);
  }

  std::optional<std::vector<Item>> parse_list() {
    std::vector<Item> items;
    if (peek() == ')') return items;  // "()" is an empty format
    // Groups nested deeper than kMaxDepth are a format error (the parser recurses per group).
    if (depth_ >= kMaxDepth) return std::nullopt;
    ++depth_;
    while (true) {
      char c = peek();
      if (c == '/' || c == ':') {
        ++p_;
        Item mark;
        mark.op = Op{c == '/' ? OpKind::Slash : OpKind::Colon};
        items.push_back(std::move(mark));
      } else {
        auto item = parse_item();
        if (!item) return std::nullopt;
        items.push_back(std::move(*item));
        if (depth_ == 1 && items.back().group) {
          has_top_group_ = true;
          last_top_group_ = items.size() - 1;
        }
      }
      c = peek();
      if (c == ',') {
        ++p_;
        continue;
      }
      if (c == ')') break;
      // A comma may be left out after a scale factor, before or after a slash or colon.
      const OpKind last = items.back().group ? OpKind::Int : items.back().op.kind;
      if (c != '\0' && (c == '/' || c == ':' || last == OpKind::Scale || last == OpKind::Slash ||
                         last == OpKind::Colon))
        continue;
      return std::nullopt;
    }
    --depth_;
    return items;
  }

  std::optional<Item> parse_item() {
    Item item;
    char c = peek();
    if (c == '\'' || c == '"') {
      ++p_;
      std::string lit;
      while (true) {
        if (p_ >= s_.size()) return std::nullopt;
        if (s_[p_] == c) {
          if (p_ + 1 < s_.size() && s_[p_ + 1] == c) {
            lit += c;
            p_ += 2;
            continue;
          }
          ++p_;
          break;
        }
        lit += s_[p_++];
      }
      item.op = Op{OpKind::Literal};
      item.op.literal = std::move(lit);
      return item;
    }
    // A signed number can only be a scale factor.
    bool negative = false;
    bool signed_number = false;
    if (c == '-' || c == '+') {
      negative = c == '-';
      signed_number = true;
      ++p_;
    }
    std::optional<int> count = number();
    if (signed_number && !count) return std::nullopt;
    c = upper(peek());
    if (c == 'P') {
      if (!count) return std::nullopt;
      ++p_;
      item.op = Op{OpKind::Scale};
      item.op.w = negative ? -*count : *count;
      return item;
    }
    if (signed_number) return std::nullopt;
    if (count) {
      if (*count == 0) return std::nullopt;
      item.repeat = *count;
    }
    if (c == '(') {
      ++p_;
      auto list = parse_list();
      if (!list || !eat(')')) return std::nullopt;
      item.group = true;
      item.children = std::move(*list);
      return item;
    }
    if (c == '/' && count) {
      ++p_;
      item.op = Op{OpKind::Slash};
      return item;
    }
    if (c == 'X') {
      ++p_;
      item.op = Op{OpKind::Skip};
      item.op.w = item.repeat;  // nX: the count is the number of blanks
      item.repeat = 1;
      return item;
    }
    if (c == '\0') return std::nullopt;
    ++p_;
    Op op{OpKind::Colon};
    auto w = number();
    switch (c) {
      case 'A':
        op.kind = OpKind::Text;
        op.has_w = w.has_value();
        op.w = w.value_or(0);
        if (op.has_w && op.w == 0) return std::nullopt;
        break;
      case 'I':
        if (!w) return std::nullopt;
        op.kind = OpKind::Int;
        op.w = *w;
        if (eat('.')) {
          auto m = number();
          if (!m) return std::nullopt;
          op.d = *m;
        }
        break;
      case 'F':
      case 'E':
      case 'D':
      case 'G': {
        if (!w || !eat('.')) return std::nullopt;
        auto d = number();
        if (!d) return std::nullopt;
        op.kind = c == 'F' ? OpKind::Fixed : c == 'G' ? OpKind::General : OpKind::Exp;
        op.letter = c == 'D' ? 'D' : 'E';
        op.w = *w;
        op.d = *d;
        if ((c == 'E' || c == 'G') && upper(peek()) == 'E') {
          ++p_;
          auto e = number();
          if (!e || *e == 0) return std::nullopt;
          op.e = *e;
        }
        break;
      }
      default:
        return std::nullopt;
    }
    item.op = op;
    return item;
  }
};

// The number of operations ITEMS expand to, at most kMaxOps + 1.
std::size_t expanded_size(const std::vector<Item>& items) {
  std::size_t total = 0;
  for (const Item& item : items) {
    const std::size_t one = item.group ? expanded_size(item.children) : 1;
    total += std::min<std::size_t>(one * static_cast<std::size_t>(item.repeat), kMaxOps + 1);
    if (total > kMaxOps) return kMaxOps + 1;
  }
  return total;
}

// Appends the expansion of ITEMS to OPS; false when it grows beyond kMaxOps.
bool expand(const std::vector<Item>& items, std::vector<Op>& ops) {
  for (const Item& item : items) {
    // A group that expands to nothing is not repeated: nested repeats of it would take
    // forever while adding no operation.
    if (item.group && expanded_size(item.children) == 0) continue;
    for (int r = 0; r < item.repeat; ++r) {
      if (item.group) {
        if (!expand(item.children, ops)) return false;
      } else {
        ops.push_back(item.op);
      }
      if (ops.size() > kMaxOps) return false;
    }
  }
  return true;
}

bool is_data(OpKind k) {
  return k == OpKind::Int || k == OpKind::Fixed || k == OpKind::Exp || k == OpKind::General ||
         k == OpKind::Text;
}

// One value through one data edit descriptor; none when the kinds do not match.
std::optional<std::string> edit_value(const Op& op, const EditValue& v, int scale) {
  using K = EditValue::Kind;
  switch (op.kind) {
    case OpKind::Int:
      if (v.kind != K::Int) return std::nullopt;
      return edit_i(v.i, op.w, op.d);
    case OpKind::Fixed:
      if (v.kind != K::Real) return std::nullopt;
      // On output kP with F multiplies by 10^k.
      return edit_f(scale == 0 ? v.r : v.r * std::pow(10.0, scale), op.w, op.d);
    case OpKind::Exp:
      if (v.kind != K::Real) return std::nullopt;
      return edit_e_full(v.r, op.w, op.d, scale, op.e, op.letter);
    case OpKind::General:
      if (v.kind == K::Int) return edit_i(v.i, op.w, 0);
      if (v.kind == K::Text) return edit_a(v.t, op.w);
      return edit_g_full(v.r, op.w, op.d, scale, op.e);
    case OpKind::Text:
      if (v.kind != K::Text) return std::nullopt;
      return edit_a(v.t, op.has_w ? op.w : 0);
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<std::string> edit_format(std::string_view format, const std::vector<EditValue>& values) {
  FormatParser parser(format);
  auto items = parser.parse();
  if (!items) return std::nullopt;
  std::vector<Op> ops;
  if (expanded_size(*items) > kMaxOps || !expand(*items, ops)) return std::nullopt;
  // Where the format starts again when values remain at its end.
  std::size_t revert = 0;
  if (parser.has_top_group()) {
    std::vector<Item> head(items->begin(), items->begin() + static_cast<std::ptrdiff_t>(parser.last_group_index()));
    std::vector<Op> head_ops;
    expand(head, head_ops);
    revert = head_ops.size();
  }
  bool data_after_revert = false;
  for (std::size_t i = revert; i < ops.size(); ++i) data_after_revert = data_after_revert || is_data(ops[i].kind);
  if (!values.empty() && !data_after_revert) {
    bool any = false;
    for (const Op& op : ops) any = any || is_data(op.kind);
    if (!any) return std::nullopt;  // values but nothing to edit them with
  }

  std::string out;
  std::size_t next = 0;      // next value
  std::size_t pending = 0;   // blanks of X editing, written only when something follows
  int scale = 0;
  std::size_t i = 0;
  while (true) {
    if (i == ops.size()) {
      if (next == values.size()) break;
      if (!data_after_revert) return std::nullopt;  // the format would loop without an edit
      out += '\n';
      pending = 0;
      i = revert;
      continue;
    }
    const Op& op = ops[i++];
    switch (op.kind) {
      case OpKind::Skip:
        pending += static_cast<std::size_t>(op.w);
        break;
      case OpKind::Slash:
        out += '\n';
        pending = 0;
        break;
      case OpKind::Scale:
        scale = op.w;
        break;
      case OpKind::Colon:
        if (next == values.size()) return out;
        break;
      case OpKind::Literal:
        out.append(pending, ' ');
        pending = 0;
        out += op.literal;
        break;
      default: {
        if (next == values.size()) return out;
        auto field = edit_value(op, values[next++], scale);
        if (!field) return std::nullopt;
        out.append(pending, ' ');
        pending = 0;
        out += *field;
      }
    }
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Input conversion.

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string without_blanks(std::string_view field) {
  std::string s;
  s.reserve(field.size());
  for (char c : field)
    if (!is_blank(c)) s += c;
  return s;
}

}  // namespace

std::optional<std::int64_t> read_int(std::string_view field) {
  const std::string s = without_blanks(field);
  if (s.empty()) return 0;  // a blank field reads as zero
  std::size_t p = 0;
  bool negative = false;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    ++p;
  }
  if (p == s.size()) return std::nullopt;
  std::uint64_t mag = 0;
  const std::uint64_t limit = negative ? static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1
                                       : static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  for (; p < s.size(); ++p) {
    if (s[p] < '0' || s[p] > '9') return std::nullopt;
    const std::uint64_t d = static_cast<std::uint64_t>(s[p] - '0');
    if (mag > (limit - d) / 10) return std::nullopt;
    mag = mag * 10 + d;
  }
  if (negative) return mag == limit ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(mag);
  return static_cast<std::int64_t>(mag);
}

std::optional<double> read_real(std::string_view field, int implied_decimals) {
  // The usual field, a number with a point and blanks only around it, in one conversion.
  {
    std::size_t b = field.find_first_not_of(' '), e = field.find_last_not_of(' ');
    if (b != std::string_view::npos) {
      const std::string_view t = field.substr(b, e - b + 1);
      const char c0 = t[0];
      if ((c0 == '-' || c0 == '.' || (c0 >= '0' && c0 <= '9')) && t.find('.') != std::string_view::npos &&
          t.find_first_of(" dDqQ") == std::string_view::npos) {
        double v = 0;
        const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
        if (r.ec == std::errc() && r.ptr == t.data() + t.size() && std::isfinite(v)) return v;
      }
    }
  }
  const std::string s = without_blanks(field);
  if (s.empty()) return 0.0;
  std::size_t p = 0;
  bool negative = false;
  if (s[p] == '+' || s[p] == '-') {
    negative = s[p] == '-';
    ++p;
  }
  // Mantissa: digits with at most one point, at least one digit.
  std::string digits;
  int point_at = -1;  // digits before the point
  for (; p < s.size(); ++p) {
    const char c = s[p];
    if (c >= '0' && c <= '9') {
      digits += c;
    } else if (c == '.' && point_at < 0) {
      point_at = static_cast<int>(digits.size());
    } else {
      break;
    }
  }
  if (digits.empty()) return std::nullopt;
  // Exponent: a letter E, D or Q (either case) with an optional sign, or a sign alone.
  long exponent = 0;
  if (p < s.size()) {
    const char c = s[p];
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q') ++p;
    else if (c != '+' && c != '-') return std::nullopt;
    bool eneg = false;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) {
      eneg = s[p] == '-';
      ++p;
    }
    if (p == s.size()) return std::nullopt;
    for (; p < s.size(); ++p) {
      if (s[p] < '0' || s[p] > '9') return std::nullopt;
      if (exponent < 100000) exponent = exponent * 10 + (s[p] - '0');
    }
    if (eneg) exponent = -exponent;
  }
  // Without a point the last IMPLIED_DECIMALS digits are the fraction.
  if (point_at < 0) exponent -= implied_decimals;
  else exponent -= static_cast<long>(digits.size()) - point_at;
  // The value is DIGITS x 10^exponent.
  const std::string text = digits + "e" + std::to_string(exponent);
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // Underflow reads as zero; overflow is not a number.
    const std::size_t lead = digits.find_first_not_of('0');
    if (lead == std::string::npos) value = 0;
    else if (static_cast<long>(digits.size() - lead) + exponent < 0) value = 0;
    else return std::nullopt;
  } else if (ec != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  if (!std::isfinite(value)) return std::nullopt;
  return negative ? -value : value;
}

std::optional<std::vector<double>> read_list_reals(std::string_view text) {
  // A hostile repeat count must not allocate without bound.
  constexpr std::size_t kMaxValues = 1u << 24;
  std::vector<double> out;
  std::size_t p = 0;
  const std::size_t n = text.size();
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  bool expect_value = true;  // after a comma a value (or a null) must come
  while (true) {
    while (p < n && blank(text[p])) ++p;
    if (p == n || text[p] == '/') break;
    if (text[p] == ',') {
      if (expect_value) return std::nullopt;  // a null value: nothing to give
      expect_value = true;
      ++p;
      continue;
    }
    std::size_t q = p;
    while (q < n && !blank(text[q]) && text[q] != ',' && text[q] != '/') ++q;
    std::string_view item = text.substr(p, q - p);
    p = q;
    std::size_t repeat = 1;
    if (auto star = item.find('*'); star != std::string_view::npos) {
      std::string_view count = item.substr(0, star);
      item = item.substr(star + 1);
      if (count.empty() || item.empty()) return std::nullopt;
      repeat = 0;
      for (char c : count) {
        if (c < '0' || c > '9') return std::nullopt;
        repeat = repeat * 10 + static_cast<std::size_t>(c - '0');
        if (repeat > kMaxValues) return std::nullopt;
      }
      if (repeat == 0) return std::nullopt;
    }
    auto v = read_real(item, 0);
    if (!v) return std::nullopt;
    if (out.size() + repeat > kMaxValues) return std::nullopt;
    out.insert(out.end(), repeat, *v);
    expect_value = false;
  }
  return out;
}

}  // namespace plat
