// Event scripts (format in evscript.h).
//
// Rules:
// 1. A script is either accepted whole or refused whole: a refused script holds no events.
// 2. Every event held is in range: window 1-30, positions 0..1, buttons 1-3, codes 1-255,
//    function keys 1-16, key codes 33-47, sizes 1-32767.
// 3. next() never fails: past the last event it answers close, again and again.
#include "devices/screen/evscript.h"

#include <array>
#include <charconv>
#include <utility>
#include <system_error>

#include "platform/fileops.h"

namespace dev {

namespace {

constexpr int kMaxWindow = 30;
constexpr int kMaxPixels = 32767;
// A script is typed text: anything larger is no script (a device such as /dev/zero never ends).
constexpr std::int64_t kMaxScriptBytes = 4 << 20;
constexpr int kFirstKeyCode = 33;
// Key names in the order of their codes from 33 on.
constexpr std::array<std::string_view, 15> kKeyNames{
    "pageup", "pagedown", "end",      "home",   "left",   "up",     "right", "down",
    "select", "print",    "execute",  "snapshot", "insert", "delete", "help"};

// A carriage return is not a blank here, so parse() has to strip it from the line end before a
// reader sees the line.
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// One line being read, word by word; a fault stops it with the first message.
class LineReader {
 public:
  // Keeps a view, not a copy: the text of the line must outlive the reader and every word taken
  // from it.
  explicit LineReader(std::string_view text) : rest_(text) {}

  // An empty result means the line is used up, which callers report as a missing value. The blank
  // that ended the word stays in rest_, where tail() expects it.
  std::string_view word() {
    while (!rest_.empty() && is_blank(rest_.front())) rest_.remove_prefix(1);
    std::size_t n = 0;
    while (n < rest_.size() && !is_blank(rest_[n])) ++n;
    const std::string_view w = rest_.substr(0, n);
    rest_.remove_prefix(n);
    return w;
  }
  // The rest of the line after the one blank that ends the word before it.
  std::string_view tail() {
    // Just one blank goes, so further ones are typed: for "text 1  a" with two blanks before the
    // a, the tail is " a" and gives two character events.
    if (!rest_.empty()) rest_.remove_prefix(1);
    const std::string_view t = rest_;
    rest_ = {};
    return t;
  }
  bool at_end() {
    while (!rest_.empty() && is_blank(rest_.front())) rest_.remove_prefix(1);
    return rest_.empty();
  }

  // OUT is written only on success. On failure the message is already stored, so a caller just
  // passes the false on.
  bool integer(std::string_view what, int low, int high, int& out) {
    const std::string_view w = word();
    if (w.empty()) return fail("missing " + std::string(what));
    int v = 0;
    const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    // A word made up wholly of digits but too large for an int, such as 99999999999, gets the
    // range message; with a letter after it, it falls through to "is not a number".
    if (ec == std::errc::result_out_of_range && end == w.data() + w.size()) return out_of_range(what, low, high);
    // from_chars stops at the first character it cannot use, so the end check is what refuses
    // "12x". It takes no leading plus sign either, so "+5" is refused.
    if (ec != std::errc() || end != w.data() + w.size())
      return fail(std::string(what) + " is not a number: \"" + std::string(w) + "\"");
    if (v < low || v > high) return out_of_range(what, low, high);
    out = v;
    return true;
  }
  bool unit(std::string_view what, double& out) {
    const std::string_view w = word();
    if (w.empty()) return fail("missing " + std::string(what));
    double v = 0.0;
    const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    if ((ec != std::errc() && ec != std::errc::result_out_of_range) || end != w.data() + w.size())
      return fail(std::string(what) + " is not a number: \"" + std::string(w) + "\"");
    // from_chars also reads "nan". Every comparison with NaN is false, so the negated form refuses
    // it, where v < 0.0 || v > 1.0 would let it in.
    if (ec != std::errc() || !(v >= 0.0 && v <= 1.0))
      return fail(std::string(what) + " must lie in 0..1");
    out = v;
    return true;
  }
  bool fail(std::string message) {
    // The first message wins. The constant false lets a caller report and leave in one return
    // statement.
    if (message_.empty()) message_ = std::move(message);
    return false;
  }
  [[nodiscard]] const std::string& message() const { return message_; }

 private:
  bool out_of_range(std::string_view what, int low, int high) {
    return fail(std::string(what) + " must be " + std::to_string(low) + "-" + std::to_string(high));
  }
  std::string_view rest_;
  std::string message_;
};

bool read_position(LineReader& in, ScriptEvent& e) {
  return in.unit("x", e.x) && in.unit("y", e.y);
}

bool read_key(LineReader& in, int& code) {
  const std::string_view w = in.word();
  if (w.empty()) return in.fail("missing key");
  for (std::size_t i = 0; i < kKeyNames.size(); ++i)
    if (w == kKeyNames[i]) {
      // The place in the table gives the code: "pageup" is 33 + 0 = 33 and "help" is 33 + 14 = 47.
      // Reordering the names would change the codes.
      code = kFirstKeyCode + static_cast<int>(i);
      return true;
    }
  int v = 0;
  const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
  if (ec != std::errc() || end != w.data() + w.size())
    return in.fail("unknown key \"" + std::string(w) + "\"");
  if (v < kFirstKeyCode || v >= kFirstKeyCode + static_cast<int>(kKeyNames.size()))
    return in.fail("key code must be 33-47");
  code = v;
  return true;
}

// The events of one line that is not blank or a comment, appended to OUT.
bool read_line(LineReader& in, std::vector<ScriptEvent>& out) {
  const std::string_view verb = in.word();
  ScriptEvent e;
  if (verb == "answer") {
    e.kind = EventKind::answer;
    // Window 0 marks an event without a window; parse() passes over it when it looks for the last
    // window named.
    e.window = 0;
    const std::string_view w = in.word();
    if (w.empty()) return in.fail("missing answer");
    if (w == "ok") e.value = static_cast<int>(BoxAnswer::ok);
    else if (w == "yes") e.value = static_cast<int>(BoxAnswer::yes);
    else if (w == "no") e.value = static_cast<int>(BoxAnswer::no);
    else return in.fail("unknown answer \"" + std::string(w) + "\" (ok, yes or no)");
    if (!in.at_end()) return in.fail("text after the values");
    out.push_back(e);
    return true;
  }

  // Gives the kind only; the branches below go by the verb, since char, code and text share one
  // kind but read their values differently. Expose and close have no branch because they take
  // nothing after the window.
  static constexpr std::array<std::pair<std::string_view, EventKind>, 11> kVerbs{{
      {"press", EventKind::press},        {"release", EventKind::release},
      {"move", EventKind::motion},        {"char", EventKind::character},
      {"code", EventKind::character},     {"text", EventKind::character},
      {"fkey", EventKind::function_key},  {"key", EventKind::other_key},
      {"resize", EventKind::resize},      {"expose", EventKind::expose},
      {"close", EventKind::close}}};
  bool known = false;
  for (const auto& [name, kind] : kVerbs)
    if (verb == name) {
      e.kind = kind;
      known = true;
    }
  if (!known) return in.fail("unknown event \"" + std::string(verb) + "\"");
  if (!in.integer("window", 1, kMaxWindow, e.window)) return false;

  bool ok = true;
  if (verb == "press" || verb == "release") {
    ok = in.integer("button", 1, 3, e.value) && read_position(in, e);
  } else if (verb == "move") {
    ok = read_position(in, e);
  } else if (verb == "char") {
    const std::string_view c = in.word();
    if (c.empty()) return in.fail("missing character");
    // Counts bytes, so a character that takes several bytes in UTF-8 is refused here.
    if (c.size() != 1) return in.fail("one character expected, not \"" + std::string(c) + "\"");
    // Without the unsigned step, bytes from 128 up would come out negative where char is signed.
    e.value = static_cast<unsigned char>(c.front());
  } else if (verb == "code") {
    ok = in.integer("character code", 1, 255, e.value);
  } else if (verb == "text") {
    const std::string_view text = in.tail();
    if (text.empty()) return in.fail("missing text");
    for (const char c : text) {
      // Characters before the zero byte are already in OUT by now; parse() drops them with the
      // rest of its local list.
      if (c == '\0') return in.fail("text holds a zero byte");
      e.value = static_cast<unsigned char>(c);
      out.push_back(e);
    }
    // Returns without the end check below: tail() took the whole rest of the line, trailing blanks
    // included.
    return true;
  } else if (verb == "fkey") {
    ok = in.integer("function key", 1, 16, e.value);
  } else if (verb == "key") {
    ok = read_key(in, e.value);
  } else if (verb == "resize") {
    ok = in.integer("width", 1, kMaxPixels, e.width) && in.integer("height", 1, kMaxPixels, e.height);
  }
  if (!ok) return false;
  if (!in.at_end()) return in.fail("text after the values");
  out.push_back(e);
  return true;
}

}  // namespace

std::string ScriptFault::text() const {
  return name + ":" + std::to_string(line) + ": " + message;
}

bool EventScript::load(const std::string& path, ScriptFault& fault) {
  std::string bytes;
  if (const int err = plat::read_regular_file(path, bytes, kMaxScriptBytes); err != 0) {
    // A failed load also drops the script held before, so next() then answers close on window 1.
    events_.clear();
    rewind();
    last_window_ = 1;
    const std::string why = err == plat::kNotRegularFile ? std::string("not a regular file")
                            : err == plat::kFileTooLarge ? std::string("larger than 4 MiB")
                                                         : std::error_code(err, std::generic_category()).message();
    fault = {path, 0, "cannot read the script: " + why};
    return false;
  }
  return parse(bytes, path, fault);
}

bool EventScript::parse(std::string_view text, std::string_view name, ScriptFault& fault) {
  // Events gather in a local list and replace events_ only once the last line has passed.
  std::vector<ScriptEvent> events;
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline is still read: find() gives npos, substr() takes all that is
    // left and the text becomes empty.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Counted before blank and comment lines are skipped, so the number in a fault matches the
    // line in the file.
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    LineReader in(line);
    if (in.at_end()) continue;
    // The reader has already moved past the leading blanks, but LINE has not. The loop needs no
    // check for empty, as at_end() has just shown that a non-blank character exists.
    std::string_view first = line;
    while (is_blank(first.front())) first.remove_prefix(1);
    if (first.front() == '#') continue;
    if (!read_line(in, events)) {
      events_.clear();
      rewind();
      last_window_ = 1;
      fault = {std::string(name), number, in.message()};
      return false;
    }
  }
  events_ = std::move(events);
  rewind();
  last_window_ = 1;
  // The last match stays: after "close 3" and then "answer ok" the result is 3.
  for (const ScriptEvent& e : events_)
    if (e.window > 0) last_window_ = e.window;
  return true;
}

ScriptEvent EventScript::next() {
  if (position_ < events_.size()) {
    return events_[position_++];
  }
  // Built anew on each call without moving position_, so spent() stays true until rewind() or a
  // new script.
  ScriptEvent close;
  close.kind = EventKind::close;
  close.window = last_window_;
  return close;
}

}  // namespace dev
