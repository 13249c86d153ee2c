// Free values: the text, integer and real readers, the permissions and answer slots of the
// alternative reader, the conversions between texts and numbers, and the case option.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <optional>

#include "cmdinput/cirdan_state.h"
#include "cmdinput/menu_hooks.h"
#include "platform/edit.h"
#include "platform/recio.h"
#include "services/grenot_util.h"
#include "services/pemrud.h"
#include "services/teluma.h"

namespace cmd {

namespace {

// Positive error number of a text that is not a number.
constexpr int kNotANumber = plat::kIosBadNumber;

enum class Kind { Text, Integer, Real };

const char* kind_name(Kind kind) {
  switch (kind) {
    case Kind::Text:
      return "Text";
    case Kind::Integer:
      return "Integer";
    case Kind::Real:
      return "Real";
  }
  return "Text";
}

// One try of a free reader: the outcome of the token just read.
enum class Try { Accepted, Failed, Again };

// The common loop of the three free readers: the menu is told, then up to the maximum number
// of tries the token is read and handed to ATTEMPT. Returns true when a value was accepted.
template <typename Attempt>
bool read_free_value(std::string_view routine, Kind kind, std::string_view prompt,
                     std::string_view deflt, Attempt attempt) {
  auto& s = state();
  std::string shown = s.defaults_allowed == 1 ? std::string(deflt) : std::string("?");
  s.default_text = std::string(kDefaultLength, ' ');
  svc::fill_fixed(s.default_text, shown);
  menu::GPIPRM(prompt, "?", accepted_text());
  menu::GPIEXP(s.terminal_in, s.default_text, s.defaults_allowed == 1 ? 0 : -1, kind_name(kind));
  bool accepted = false;
  int tries = 0;
  while (tries < s.max_tries) {
    int help = 0;
    if (!read_answer(routine, prompt, shown, help)) break;
    Try result = attempt(help == 1);
    if (result == Try::Accepted) {
      accepted = true;
      break;
    }
    if (result == Try::Failed) ++tries;
    if (tries >= s.max_tries) break;
    allow_retry();
  }
  if (!accepted && tries >= s.max_tries) log_given_up();
  if (!accepted) s.alive = 0;
  s.input_state = 0;
  SETNXF();
  return accepted;
}

// The default request of a free reader: an empty answer. For a text, what was typed for the
// answer (the separator before it included) is a lone blank or comma.
bool is_default_request_text() {
  auto& s = state();
  int from = std::max(s.token_start, 1);
  int to = s.token_end;
  if (to < from) return true;
  std::string_view typed = std::string_view(s.accepted).substr(
      static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1));
  return typed.size() == 1 && (typed[0] == ' ' || typed[0] == ',');
}

void give_help(std::string_view what) {
  ECHLIN("   GIVE");
  ECHLIN("       " + std::string(what));
}

// Rejects the token just read: its answer is taken back and the reason shown.
Try reject(std::string_view reason) {
  std::string token(TokenText());
  NEWTRY(1);
  ECHLIN("   ?" + token + "?  " + std::string(reason));
  return Try::Failed;
}

// A help request, or a default request without a default: the help lines and a new try.
Try ask_again(bool help, std::string_view what) {
  give_help(what);
  NEWTRY(1);
  return help ? Try::Again : Try::Failed;
}

// The help request and the empty answer of a number reader (the default, logged as written
// out); nothing for any other token.
std::optional<Try> default_or_help(bool help, std::string_view deflt, std::string_view what) {
  if (help) return ask_again(true, what);
  if (svc::LENTXT(TokenText()) != 0) return std::nullopt;
  if (state().defaults_allowed != 1) return ask_again(false, what);
  std::string logged(deflt);
  FULLOG(logged);
  return Try::Accepted;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whole-number syntax check of TEXT (blanks removed): sign, digits with an optional point, an
// optional exponent (E or D and a signed integer, or a sign and an integer).
bool is_number_syntax(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < t.size() && is_digit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && is_digit(t[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i == t.size()) return true;
  if (t[i] == 'E' || t[i] == 'D' || t[i] == 'e' || t[i] == 'd') ++i;
  else if (t[i] != '+' && t[i] != '-') return false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t exp_digits = 0;
  while (i < t.size() && is_digit(t[i])) ++i, ++exp_digits;
  return exp_digits > 0 && i == t.size();
}

}  // namespace

void NXTTXT(std::string& text, int& length, std::string_view deflt, std::string_view prompt) {
  auto& s = state();
  std::string quoted;
  svc::QUOTXT(trimmed(deflt), quoted);
  if (quoted.size() > static_cast<std::size_t>(kDefaultLength)) quoted.resize(kDefaultLength);
  bool added_quotes = trimmed(quoted) != trimmed(deflt);
  std::string value;
  int value_length = 0;
  bool ok = read_free_value("NXTTXT", Kind::Text, prompt, quoted, [&](bool help) {
    bool default_request = is_default_request_text();
    if (!help && !default_request) {
      value = std::string(TokenText());
      value_length = s.token_length;
      log_typed_text();
      return Try::Accepted;
    }
    if (!help && s.defaults_allowed == 1) {
      if (added_quotes) {
        // The quotes were added for the prompt and the log: the answer is the default itself.
        value = std::string(trimmed(deflt));
        value_length = static_cast<int>(value.size());
      } else {
        std::string_view d = trimmed(deflt);
        int last = 0;
        for (int k = static_cast<int>(d.size()); k >= 1; --k) {
          char c = d[static_cast<std::size_t>(k - 1)];
          if (c != ' ' && c != '\0' && c != '\'') {
            last = k;
            break;
          }
        }
        if (!d.empty() && d.front() == '\'') {
          value = std::string(d.substr(1, static_cast<std::size_t>(std::max(last - 1, 0))));
          value_length = std::max(last - 1, 0);
        } else {
          value = std::string(d.substr(0, static_cast<std::size_t>(last)));
          value_length = last;
        }
      }
      std::string logged = svc::LENTXT(quoted) == 0 ? std::string("' '") : quoted.substr(0, 160);
      FULLOG(logged);
      return Try::Accepted;
    }
    return ask_again(help, "TEXT");
  });
  if (!ok) {
    ECHLIN("     END COMMAND");
    return;
  }
  if (text.empty()) {
    text = value;
  } else {
    svc::fill_fixed(text, value);
  }
  length = value_length;
}

void NXTINT(std::int32_t& ivalue, std::int32_t idefault, std::string_view prompt) {
  std::string deflt = plat::edit_i(idefault, 24);
  std::int32_t value = 0;
  bool ok = read_free_value("NXTINT", Kind::Integer, prompt, deflt, [&](bool help) {
    if (auto t = default_or_help(help, deflt, "<INTEGER>")) {
      if (*t == Try::Accepted) value = idefault;
      return *t;
    }
    std::string_view token = TokenText();
    int ierr = 0;
    std::int32_t v = TXTINT(token, ierr);
    if (ierr == 0) {
      value = v;
      return Try::Accepted;
    }
    return reject(ierr == -1 ? "TOO LARGE <INTEGER>"
                             : (ierr == -2 ? "IS <REAL>, NOT <INTEGER>" : "ILLEGAL <INTEGER>"));
  });
  if (!ok) {
    ECHLIN("   END COMMAND");
    return;
  }
  ivalue = value;
}

void NXTREA(float& rvalue, float rdefault, std::string_view prompt) {
  std::string deflt;
  REATXT(deflt, rdefault);
  float value = 0.0F;
  bool ok = read_free_value("NXTREA", Kind::Real, prompt, deflt, [&](bool help) {
    if (auto t = default_or_help(help, deflt, "<REAL>")) {
      if (*t == Try::Accepted) value = rdefault;
      return *t;
    }
    std::string_view token = TokenText();
    int ierr = 0;
    float v = TXTREA(token, ierr);
    if (ierr != 0) return reject("ILLEGAL <REAL>");
    value = v;
    log_real_as_understood(token, v);
    return Try::Accepted;
  });
  if (!ok) {
    ECHLIN("     END COMMAND");
    return;
  }
  rvalue = value;
}

void log_real_as_understood(std::string_view typed, float value) {
  if (typed.find('.') != std::string_view::npos) return;
  std::string logged;
  REATXT(logged, value);
  int ierr = 0;
  const float back = TXTREA(trimmed(logged), ierr);
  if (ierr != 0 || std::memcmp(&back, &value, sizeof value) != 0) {
    // Seven digits do not always give the value back: the typed digits with a point do.
    std::string digits(trimmed(typed));
    const std::size_t exponent = digits.find_first_of("EeDd+-", 1);
    logged = digits.insert(exponent == std::string::npos ? digits.size() : exponent, ".");
  }
  FULLOG(logged);
}

void ALWINT() {
  state().allow_int = 1;
  state().allow_real = 0;
}
void ALWREA() {
  state().allow_real = 1;
  state().allow_int = 0;
}
void ALWTXT() {
  state().allow_text = 1;
  state().allow_int = 0;
  state().allow_real = 0;
}
void NOTINT() { state().allow_int = 0; }
void NOTREA() { state().allow_real = 0; }
void NOTTXT() { state().allow_text = 0; }

std::int32_t GETAIN() { return state().int_answer; }
void PUTAIN(std::int32_t n) { state().int_answer = n; }
float GETARE() { return state().real_answer; }

void GETATX(std::string& text, int& length) {
  auto& s = state();
  if (text.empty()) {
    text = std::string(trimmed(s.text_answer));
  } else {
    svc::fill_fixed(text, s.text_answer);
  }
  length = s.text_length;
}

double TXTNUM(std::string_view text, int& ierr) {
  ierr = 0;
  int l = svc::LENTXT(text);
  if (l < 1) return 0.0;
  std::string_view t = text.substr(0, static_cast<std::size_t>(l));
  bool digit = false;
  for (char c : t) digit = digit || is_digit(c);
  if (!digit) {
    ierr = -3;
    return 0.0;
  }
  // The reading format carries the width in two digits: a longer text is never a number.
  if (l > 99) {
    ierr = kNotANumber;
    return 0.0;
  }
  std::string packed;
  for (char c : t)
    if (c != ' ') packed.push_back(c);
  if (!is_number_syntax(packed)) {
    ierr = kNotANumber;
    return 0.0;
  }
  std::optional<double> value = plat::read_real(packed);
  if (!value || !std::isfinite(*value)) {
    ierr = kNotANumber;
    return 0.0;
  }
  return *value;
}

std::int32_t TXTINT(std::string_view text, int& ierr) {
  double x = TXTNUM(text, ierr);
  if (ierr != 0) return 0;
  double largest = state().largest;
  if (std::fabs(x) > largest) {
    ierr = -1;
    return static_cast<std::int32_t>(std::copysign(largest, x));
  }
  double n = std::trunc(x);
  ierr = x - n != 0.0 ? -2 : 0;
  return static_cast<std::int32_t>(n);
}

float TXTREA(std::string_view text, int& ierr) {
  double x = TXTNUM(text, ierr);
  if (ierr != 0) return 0.0F;
  // Beyond the range of a 4-byte real the value would turn into an infinity.
  if (std::fabs(x) > FLT_MAX) {
    ierr = kNotANumber;
    return 0.0F;
  }
  return static_cast<float>(x);
}

void REATXT(std::string& text, float value) {
  std::string e = plat::edit_e(value, 24, 7);
  std::string_view f = e;
  std::size_t first = f.find_first_not_of(' ');
  std::size_t epos = f.find('E', first == std::string_view::npos ? 0 : first);
  std::string result;
  if (first == std::string_view::npos || epos == std::string_view::npos) {
    result = std::string(trimmed(f.substr(first == std::string_view::npos ? 0 : first)));
  } else {
    std::string_view mantissa = f.substr(first, epos - first);
    std::size_t point = mantissa.find('.');
    std::size_t keep = point == std::string_view::npos ? mantissa.size() : point + 2;
    std::size_t last = mantissa.find_last_not_of('0');
    if (last != std::string_view::npos && last + 1 > keep) keep = last + 1;
    keep = std::min(keep, mantissa.size());
    result = std::string(mantissa.substr(0, keep));
    std::string_view exponent = trimmed(f.substr(epos));
    if (exponent != "E+00") result += exponent;
  }
  if (text.empty()) text.assign(24, ' ');
  svc::fill_fixed(text, result);
}

void TXTCAS(std::string_view option) {
  std::string word(option.substr(0, std::min<std::size_t>(option.size(), 8)));
  svc::UPCASE(word);
  std::string_view w = trimmed(word);
  auto& s = state();
  if (w == "UPPER") {
    s.case_option = s.case_default = 1;
  } else if (w == "INPUT") {
    s.case_option = s.case_default = 2;
  } else {
    svc::MSGPUT("Illegal case option: $$$$$");
    svc::MSGTXT(trimmed(option));
    svc::MSGSYS("TXTCAS");
  }
}

}  // namespace cmd
