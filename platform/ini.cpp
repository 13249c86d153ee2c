// Our own INI reader: headings "[name]", lines "key=value", comments ";" / "#".
#include "platform/ini.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "platform/fileops.h"
#include "platform/host.h"

namespace plat {

namespace {

// The result is a view into the caller's text, so it lives no longer than that text; a line of
// blanks only gives an empty view. The casts matter because isspace is undefined for negative char
// values.
std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool same_no_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// A settings file larger than this is no settings file.
constexpr std::int64_t kMaxIniBytes = 1 << 20;

struct IniState {
  std::set<std::string> refused;  // files already said to be unreadable this run
};

IniState& ini_state() {
  static IniState s;
  return s;
}

}  // namespace

void ini_reset_for_tests() { ini_state() = IniState{}; }

std::string ini_folder() {
  const char* env = std::getenv("TALVO_CONFIG");
  if (env && *env) return env;
  return "/etc/talvo";
}

std::optional<std::string> ini_lookup(std::string_view text, std::string_view section,
                                      std::string_view key) {
  bool in_section = false;
  std::size_t pos = 0;
  // The last line needs no newline: for "a=1" end becomes 3 and pos 4, which ends the loop. Text
  // ending in a newline gives one more, empty line, skipped below.
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = trim(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      std::size_t close = line.find(']');
      // The name starts after the bracket, so its length is close - 1: in "[ab]" close is 3 and
      // the length 2. Without "]" the rest of the line is the name.
      std::string_view name = line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
      // A section may appear in several places; each matching heading switches the search on
      // again.
      in_section = same_no_case(trim(name), section);
      continue;
    }
    if (!in_section) continue;
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    // Only the first "=" splits, so "a=b=c" gives "b=c". "a=" gives an empty string, not none, and
    // a ";" after the value stays part of it.
    if (same_no_case(trim(line.substr(0, eq)), key)) return std::string(trim(line.substr(eq + 1)));
  }
  return std::nullopt;
}

std::optional<std::string> ini_value(std::string_view file, std::string_view section,
                                     std::string_view key) {
  std::string path(file);
  if (path.find('/') == std::string::npos) path = ini_folder() + "/" + path;
  std::string all;
  const int err = read_regular_file(path, all, kMaxIniBytes);
  if (err == kNotRegularFile || err == kFileTooLarge) {
    // Said once a run for each file: settings are asked for again and again.
    if (ini_state().refused.insert(path).second)
      write_stdout("Settings file " + path +
                   (err == kNotRegularFile ? " is not a regular file, not read\n" : " is larger than 1 MiB, not read\n"));
  }
  // The two refusals are negative and end here too; an errno, such as for a missing file, gives
  // none without a message.
  if (err != 0) return std::nullopt;
  return ini_lookup(all, section, key);
}

}  // namespace plat
