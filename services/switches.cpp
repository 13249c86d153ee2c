// Command-line switches. The parser reports on the process's standard output, through one
// message slot, as far as the listing level (ARGINFO) allows.
//
// Rules that always hold:
// 1. A known switch is stored under its full table name; an unknown one under the name as typed.
// 2. The store never holds two names that are equal with letter case ignored.
// 3. While the argument file is read the replace flag is 0, so the command text's values stay.
#include "services/switches.h"

#include <array>
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "platform/host.h"
#include "platform/recio.h"
#include "platform/sysfile.h"
#include "services/pemrud.h"

namespace svc {

namespace {

// Longest argument file read (bytes).
constexpr std::int64_t kMaxArgFileBytes = std::int64_t{1} << 20;

// The names and words are views of string literals, so a copied row owns no text. In a Keyword row
// the place of a word matters twice: its index becomes the stored ivalue, and the first word is
// what a negated switch is set to, as NONE is for /NOHEADER.
struct SwitchRow {
  std::string_view name;
  bool negatable;
  SwitchKind kind;
  std::vector<std::string_view> words;
};

// The table is built on the first call and then shared. Some code uses bare row numbers
// (kArgInfoRow, kInterfaceRow), so a row put in before them shifts their meaning. The count 34 is
// repeated in the loops of name_list and in the range test of set_known_arg.
const std::array<SwitchRow, 34>& switch_table() {
  using K = SwitchKind;
  static const std::array<SwitchRow, 34> table{{
      {"EXECUTABLE", false, K::File, {}},
      {"HEADER", true, K::Keyword, {"NONE", "SHORT"}},
      {"PREFIX", false, K::File, {}},
      {"NAME", false, K::File, {}},
      {"STATUS", false, K::Keyword, {"OLD", "NEW", "UNKNOWN"}},
      {"ARGFILE", true, K::File, {}},
      {"INTERFACE", false, K::Keyword, {"LINE", "WINDOWS", "PICK", "COMMAND"}},
      {"COMPANY-NAME", true, K::Text, {}},
      {"DISPLAY-DEVICE", false, K::Keyword,
       {"3279", "APOLLO", "CDC-721", "DUMMY", "EGA", "SVGA-600x800", "SVGA-1024x768", "TDV-2200",
        "TPAZ-MONO", "TPAZ-COLOUR", "TX4014-15-16-54", "TX4105", "TX4107-09-13-15", "VT125", "VT240",
        "VT340", "VGA", "WESTWARD-3219", "WESTWARD-3220", "X-WINDOW"}},
      {"DISPLAY-COLOUR", false, K::Keyword, {"ON", "OFF"}},
      {"PLOT-COLOUR", false, K::Keyword, {"ON", "OFF", "GREYSCALE"}},
      {"PLOT-FORMAT", false, K::Keyword,
       {"CGM-BINARY", "HPGL-2", "HPGL-7470", "HPGL-7550", "LN03-PLUS", "POSTSCRIPT", "TALVO-NEUTRAL",
        "WINDOWS-PRINTER"}},
      {"PLOT-PAGE-SIZE", false, K::Keyword, {"A0", "A1", "A2", "A3", "A4", "A5"}},
      {"PLOT-ORIENTATION", false, K::Keyword, {"PORTRAIT", "LANDSCAPE"}},
      {"DIVO-SUPERELEMENT", true, K::Integer, {}},
      {"WRITE-SUPERELEMENT", true, K::Integer, {}},
      {"COMMAND-FILE", true, K::File, {}},
      {"FORCED-EXIT", true, K::Flag, {}},
      {"MENUFILE", true, K::File, {}},
      {"HELPFILE", true, K::File, {}},
      {"ARGINFO", true, K::Keyword, {"NONE", "ERROR", "ALL"}},
      {"STRUCTURE-TYPE", false, K::Text, {}},
      {"EYEDIR-X", false, K::Real, {}},
      {"EYEDIR-Y", false, K::Real, {}},
      {"EYEDIR-Z", false, K::Real, {}},
      {"PROGRAM", true, K::Text, {}},
      {"VERSION", true, K::Text, {}},
      {"MODE", true, K::Text, {}},
      {"PARENT-NETADDR", false, K::Integer, {}},
      {"PARENT-NODE", false, K::Text, {}},
      {"NETDEBUG", true, K::Flag, {}},
      {"WINDOW-SIZE", false, K::Integer, {}},
      {"PRINT-FORMFEED", false, K::Keyword, {"ASCII", "FORTRAN"}},
      {"INPUT-FILE", true, K::File, {}},
  }};
  return table;
}

// Row of ARGINFO, counted from 0 at EXECUTABLE. set_known_arg compares with it to know when the
// listing level has to follow a stored value.
constexpr int kArgInfoRow = 20;
// Row of INTERFACE, which the words -L and -LINE set directly, without a name lookup.
constexpr int kInterfaceRow = 6;
// The length counts the line feed at the end of a message, but not the "Cmd.Line: " that
// flush_slot puts in front.
constexpr std::size_t kSlotLength = 103;

// The 49 names for matching: the 34 table names, then "NO" + each negatable name.
struct NameList {
  // The three vectors run in parallel: entry k of names belongs to table row rows[k], and
  // negated[k] marks a NO form. NOHEADER, for example, is entry 34, with row 1 and negated true.
  std::vector<std::string> names;
  std::vector<int> rows;
  std::vector<bool> negated;
};

const NameList& name_list() {
  static const NameList list = [] {
    NameList l;
    const auto& t = switch_table();
    for (int r = 0; r < 34; ++r) {
      l.names.emplace_back(t[static_cast<std::size_t>(r)].name);
      l.rows.push_back(r);
      l.negated.push_back(false);
    }
    for (int r = 0; r < 34; ++r) {
      // A row that may not be negated gets no NO name here, so /NOPREFIX matches nothing in the
      // list and set_by_name stores it as an unknown switch.
      if (!t[static_cast<std::size_t>(r)].negatable) continue;
      l.names.push_back("NO" + std::string(t[static_cast<std::size_t>(r)].name));
      l.rows.push_back(r);
      l.negated.push_back(true);
    }
    return l;
  }();
  return list;
}

// An unset text differs from an empty one: it marks a switch without a value, one stored by
// StoreArg, or a negated one that is neither flag nor keyword. For a Keyword, ivalue is the index
// of the word, or -1 for a value outside the list; for a Flag it is 1 or 0.
struct StoredSwitch {
  std::string name;
  SwitchKind kind;
  std::int32_t ivalue = 0;
  double rvalue = 0.0;
  std::optional<std::string> text;
};

struct SwitchState {
  std::vector<StoredSwitch> store;
  int replace = 1;      // 1: a later value replaces an earlier one
  int level = 1;        // listing level: 0 none, 1 errors, 2 all (-1 lists nothing)
  int positional = 0;   // positional words seen in the whole run
  std::string command_text;
  std::string slot;     // the one pending message
};

SwitchState& state() {
  static SwitchState s;
  return s;
}

// Fills the "%s"/"%d" fields of PATTERN in order with ARGS.
std::string fill_pattern(std::string_view pattern, std::initializer_list<std::string_view> args) {
  // Both field forms take a ready text, so numbers are converted by the caller. Inserted text is
  // not scanned again, so a "%s" typed by the user comes out as typed. A field left over when ARGS
  // runs out is copied literally. The result owns its characters, so temporaries in ARGS need only
  // last for the call.
  std::string out;
  auto arg = args.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == 's' || pattern[i + 1] == 'd') &&
        arg != args.end()) {
      out += *arg++;
      ++i;
    } else {
      out.push_back(pattern[i]);
    }
  }
  return out;
}

// A new message overwrites one still pending, so the parser flushes after each switch and at most
// one problem is reported for it.
void put_slot(std::string message) {
  // A message longer than the slot keeps its first characters and its line end.
  if (message.size() > kSlotLength) {
    // With a slot of 103, a message of 120 characters keeps its first 102 and gets a line feed as
    // the 103rd.
    message.resize(kSlotLength - 1);
    message.push_back('\n');
  }
  state().slot = std::move(message);
}

// Writes the pending message when the level allows and empties the slot; true when one was there.
bool flush_slot() {
  SwitchState& s = state();
  if (s.slot.empty()) return false;
  // The level decides only whether the message is written. The result is true even at level 0, so
  // the error counts of parse_text do not depend on how much is listed.
  if (s.level >= 1) plat::write_stdout("Cmd.Line: " + s.slot);
  s.slot.clear();
  return true;
}

// Only the full name counts here, with letter case ignored, unlike FindGivenArg, which accepts
// abbreviations. Storing an unknown switch H therefore does not overwrite HEADER.
int find_stored_exact(std::string_view name) {
  const auto& st = state().store;
  for (std::size_t k = 0; k < st.size(); ++k)
    if (StrEqNoCase(st[k].name, name)) return static_cast<int>(k);
  return -1;
}

// Stores or replaces a switch; returns its slot, or -2 when the store is full.
int store_switch(std::string_view name, SwitchKind kind, std::int32_t ivalue, double rvalue,
                 std::optional<std::string> text, bool program_switch = false) {
  SwitchState& s = state();
  int k = find_stored_exact(name);
  bool stored = false;
  if (k < 0) {
    // The user's switches stop at 98 entries, and StoreArg may go on to 100. The limit applies
    // only to a new name; replacing an entry needs no room.
    const int limit = program_switch ? kMaxSwitches : kMaxSwitches - kProgramSwitches;
    if (s.store.size() >= static_cast<std::size_t>(limit)) {
      put_slot(fill_pattern("Too many command line arguments. Max %d allowed.\n", {std::to_string(limit)}));
      return -2;
    }
    s.store.push_back({std::string(name), kind, ivalue, rvalue, std::move(text)});
    k = static_cast<int>(s.store.size()) - 1;
    stored = true;
  } else if (s.replace == 1) {
    // The entry keeps the spelling under which it was first stored. When the replace flag is 0
    // this branch is skipped, and the slot of the untouched older entry is returned as if the
    // store had succeeded.
    s.store[static_cast<std::size_t>(k)] = {s.store[static_cast<std::size_t>(k)].name, kind, ivalue, rvalue,
                                            std::move(text)};
    stored = true;
  }
  if (stored && s.level == 2) {
    const StoredSwitch& e = s.store[static_cast<std::size_t>(k)];
    plat::write_stdout("     /" + e.name + " = " + (e.text ? *e.text : std::string("(Not specified)")) + "\n");
  }
  return k;
}

// Checks the value against the row's kind and stores it under the table name. On a problem it
// leaves a message in the slot and stores nothing, so an earlier value of the same switch
// survives; the caller does the flushing.
void set_known_arg(bool negated, int row, const std::optional<std::string>& value) {
  if (row < 0 || row >= 34) {
    put_slot(fill_pattern("SetKnownArg called with illegal index: %d\n", {std::to_string(row)}));
    return;
  }
  const SwitchRow& r = switch_table()[static_cast<std::size_t>(row)];
  if (negated && !r.negatable) {
    put_slot(fill_pattern("Negation (/NO%s) of /%s is not allowed.\n", {r.name, r.name}));
    return;
  }
  std::int32_t ivalue = 0;
  double rvalue = 0.0;
  std::optional<std::string> text;
  switch (r.kind) {
    case SwitchKind::Flag:
      text = negated ? "OFF" : "ON";
      ivalue = negated ? 0 : 1;
      break;
    case SwitchKind::Keyword:
      if (negated) {
        // A value given with a negated keyword switch is ignored. ivalue stays 0, which matches
        // the index of this first word.
        text = std::string(r.words.front());
      } else if (!value) {
        put_slot(fill_pattern("/%s must have a value.\n", {r.name}));
        return;
      } else {
        int k = FindAbbrev(std::span<const std::string_view>(r.words), *value);
        if (k == -1) return;  // ambiguous keyword value: dropped without a message
        if (k >= 0) {
          text = std::string(r.words[static_cast<std::size_t>(k)]);
          ivalue = k;
        } else {
          // A value that is none of the words is kept as typed with index -1, the mark
          // ArgIsNoKeyword looks for. An abbreviation that matches one word is stored as the full
          // word instead.
          text = *value;
          ivalue = -1;
        }
      }
      break;
    case SwitchKind::File:
    case SwitchKind::Text:
      if (!negated) text = value;
      break;
    case SwitchKind::Integer:
    case SwitchKind::Real: {
      // A negated numeric switch is stored with number 0 and no text, so ArgInt on a negated
      // Integer switch returns 0 with status kSwtOk, while ArgText says not given.
      if (negated) break;
      bool integer = r.kind == SwitchKind::Integer;
      bool ok = false;
      if (value) ok = integer ? TextToInt(*value, ivalue) : TextToReal(*value, rvalue);
      if (!ok) {
        std::string what = integer ? "an integer" : "a numerical";
        put_slot(value ? fill_pattern("/%s(=%s) must have %s value.\n", {r.name, *value, what})
                       : fill_pattern("/%s must have %s value.\n", {r.name, what}));
        return;
      }
      text = value;
      break;
    }
  }
  int k = store_switch(r.name, r.kind, ivalue, rvalue, std::move(text));
  // The level is read back from the store and not from ivalue, because under replace flag 0 the
  // older entry wins and the level has to stay with it. A full store gives -2, which must not be
  // used as an index. Since the level changes only now, /ARGINFO=ALL does not list itself.
  if (row == kArgInfoRow && k >= 0) state().level = state().store[static_cast<std::size_t>(k)].ivalue;
}

void set_by_name(std::string_view name, const std::optional<std::string>& value) {
  const NameList& l = name_list();
  // The table names and their NO forms are searched together, so an abbreviation has to be unique
  // among all 49. A result of -1 means ambiguous and -2 means no match.
  int k = FindAbbrev(l.names, name);
  if (k == -1) {
    put_slot(fill_pattern("Ambiguous match: /%s has been ignored.\n", {name}));
    return;
  }
  if (k == -2) {
    store_switch(name, SwitchKind::Text, 0, 0.0, value);
    return;
  }
  set_known_arg(l.negated[static_cast<std::size_t>(k)], l.rows[static_cast<std::size_t>(k)], value);
}

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Parses one text of switches; returns its error count (-1 for a blank text).
int parse_text(std::string_view text) {
  if (IsBlankText(text)) return -1;
  SwitchState& s = state();
  // A message left from an earlier step would otherwise be flushed after the first switch and
  // counted as an error of this text.
  s.slot.clear();
  int errors = 0;
  std::size_t pos = 0, n = text.size();
  auto report = [&](std::string message) {
    put_slot(std::move(message));
    if (flush_slot()) ++errors;
  };
  while (true) {
    while (pos < n && is_white(text[pos])) ++pos;
    if (pos >= n) break;
    char c = text[pos];
    // Every word that starts with -L in either letter case is taken here, up to the next white
    // space. Other words with a leading minus, such as -5, go on to the positional branch.
    if (c == '-' && pos + 1 < n && (text[pos + 1] == 'L' || text[pos + 1] == 'l')) {
      std::size_t b = pos;
      while (pos < n && !is_white(text[pos])) ++pos;
      std::string token = StrUpperDup(text.substr(b, pos - b));
      if (token == "-L" || token == "-LINE") {
        set_known_arg(false, kInterfaceRow, std::string("LINE"));
        if (flush_slot()) ++errors;
      } else {
        // For -LINEAR the message shows -LINE, and for -LX or -LIN it shows -L. The whole word has
        // been consumed by then, so its tail is not parsed as something else.
        std::size_t shown = token.rfind("-LINE", 0) == 0 ? 5 : 2;
        report(fill_pattern("%s must stand by itself.\n", {text.substr(b, shown)}));
      }
      continue;
    }
    if (c == '/') {
      ++pos;
      std::size_t b = pos;
      while (pos < n && !is_white(text[pos]) && text[pos] != '=' && text[pos] != '/') ++pos;
      std::string name(text.substr(b, pos - b));
      // White space is allowed on both sides of the equals sign, so "/HEADER = SHORT" is one
      // switch. The look-ahead uses its own index: without an equals sign, pos stays behind the
      // name and the next word is parsed on its own.
      std::size_t after = pos;
      while (after < n && is_white(text[after])) ++after;
      std::optional<std::string> value;
      if (after < n && text[after] == '=') {
        pos = after + 1;
        while (pos < n && is_white(text[pos])) ++pos;
        if (pos >= n) {
          report(fill_pattern("Missing value after /%s= \n", {name}));
          return errors;
        }
        char q = text[pos];
        if (q == '\'' || q == '"') {
          // The value ends at the next quote of the same sort, so the other sort may stand inside
          // it. There is no escape for the closing quote.
          std::size_t close = text.find(q, pos + 1);
          std::size_t stop = close;
          if (close == std::string_view::npos) {  // runs to the end, without the joining blank
            close = stop = n;
            while (stop > pos + 1 && is_white(text[stop - 1])) --stop;
          }
          value = std::string(text.substr(pos + 1, stop - pos - 1));
          pos = close < n ? close + 1 : n;
        } else {
          // An unquoted value ends at a blank or a slash, which lets "/A=1/B=2" give two switches.
          // A path that holds slashes therefore has to be quoted.
          std::size_t vb = pos;
          while (pos < n && !is_white(text[pos]) && text[pos] != '/') ++pos;
          value = std::string(text.substr(vb, pos - vb));
        }
      }
      if (name.empty()) {
        report("Missing command line argument after / \n");
        continue;
      }
      set_by_name(name, value);
      if (flush_slot()) ++errors;
      continue;
    }
    std::size_t b = pos;
    while (pos < n && !is_white(text[pos]) && text[pos] != '/') ++pos;
    if (pos == b) {  // a lone "=" or similar before a slash: skip the character
      ++pos;
      continue;
    }
    // The count lives in the shared state because the argument file is parsed in many calls;
    // restarting it each time would use ARG1 again. Words after the third are counted but not
    // stored.
    ++s.positional;
    if (s.positional <= 3) {
      store_switch("ARG" + std::to_string(s.positional), SwitchKind::Text, 0, 0.0, std::string(text.substr(b, pos - b)));
      if (flush_slot()) ++errors;
    }
  }
  return errors;
}

// Reads the argument file named by ARGFILE; returns its error count.
int read_argument_file(std::string_view program) {
  SwitchState& s = state();
  // The full name is enough here, since a known switch is stored under its table name. After
  // /NOARGFILE the entry exists without a text, and no file is read.
  int k = find_stored_exact("ARGFILE");
  if (k < 0 || !s.store[static_cast<std::size_t>(k)].text) return 0;
  std::string file = *s.store[static_cast<std::size_t>(k)].text;
  // Only a regular file of reasonable size (or the terminal) is read: a FIFO or a device such
  // as /dev/zero would block or never end.
  std::int64_t size = 0;
  const plat::SourceKind kind = plat::source_kind(file, size);
  if (kind == plat::SourceKind::Other) {
    put_slot(fill_pattern("Arg. file : %s is not a regular file, not read\n", {file}));
    flush_slot();
    return 1;
  }
  if (kind == plat::SourceKind::Regular && size > kMaxArgFileBytes) {
    put_slot(fill_pattern("Arg. file : %s is larger than 1 MiB, not read\n", {file}));
    flush_slot();
    return 1;
  }
  int unit = plat::ru_free_unit();
  plat::OpenSpec spec;
  spec.file = file;
  spec.status = plat::OpenStatus::Old;
  spec.read_only = true;
  // A file that cannot be opened is not an error: the count stays 0, and a line is written only at
  // level 2. The two refusals above do count as one error each.
  if (plat::ru_open(unit, spec) != plat::kIosOk) {
    if (s.level == 2) plat::write_stdout("Arg. file : " + file + " not found\n");
    return 0;
  }
  if (s.level == 2) plat::write_stdout("Reading arg. file: " + file + "\n");
  // From here until the flag is set back, switches in the file only add names that the store does
  // not have yet.
  s.replace = 0;
  int errors = 0;
  bool counted = false;
  std::string line;
  // A line beyond the read limit is taken as far as it was read; the reading goes on.
  for (int ios; (ios = plat::ru_read_line(unit, line, 1 << 20)) == plat::kIosOk || ios == plat::kIosRecordTooLong;) {
    // Lines are taken in pieces of at most 255 characters.
    for (std::size_t at = 0; at < line.size() || (at == 0 && line.empty()); at += 255) {
      // A line of 600 characters gives pieces of 255, 255 and 90. Each is tested for a section
      // head and parsed on its own, so a switch has to lie within one piece.
      std::string_view piece = std::string_view(line).substr(at, 255);
      std::size_t b = 0;
      while (b < piece.size() && is_white(piece[b])) ++b;
      piece.remove_prefix(b);
      if (!piece.empty() && piece.front() == '[') {
        std::size_t close = piece.find(']');
        std::string_view section = piece.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
        // Lines before the first section head are skipped, as are those in sections of other
        // programs. The section name is compared whole, with only letter case ignored.
        counted = StrEqNoCase(section, program) || StrEqNoCase(section, "TALVO");
      } else if (counted && !IsBlankText(piece)) {
        // The first switch in a piece may leave out its slash: "HEADER=SHORT" is parsed as
        // "/HEADER=SHORT". Further switches in the same piece need theirs.
        std::string switches = piece.front() == '/' ? std::string(piece) : "/" + std::string(piece);
        int e = parse_text(switches);
        if (e > 0) {
          errors += e;
          // This line follows the messages parse_text has already written and is not counted as a
          // further error. The slot cuts a long piece to its first 84 characters.
          put_slot(fill_pattern("Cannot interpret: %s\n", {piece}));
          flush_slot();
        }
      }
      if (line.empty()) break;
    }
  }
  (void)plat::ru_close(unit);
  s.replace = 1;
  return errors;
}

std::string plain_name(std::string_view name) {
  // When nothing is left, one blank is returned, so the SWT routines do not pass an empty name to
  // the lookups.
  std::string n(name.substr(0, static_cast<std::size_t>(LENTXT(name))));
  return n.empty() ? std::string(" ") : n;
}

}  // namespace

int ParseArgs(std::string_view program, std::span<const std::string> args) {
  SwitchState& s = state();
  s.command_text = " ";
  for (const auto& a : args) s.command_text += " " + a;
  if (!args.empty()) {
    // The executable is stored before the other texts are parsed, so a user's own /EXECUTABLE
    // switch replaces it. A message from this step is written but not counted.
    set_by_name("EXECUTABLE", args[0]);
    flush_slot();
  }
  std::string rest = " ";
  // The arguments are joined into one text, so a switch may be spread over several of them, as in
  // "/HEADER", "=", "SHORT". An argument that holds blanks is split at them unless it carries
  // quotes of its own.
  for (std::size_t k = 1; k < args.size(); ++k) rest += args[k] + " ";
  // With no user arguments the text is blank and parse_text gives -1, which must not lower the
  // sum.
  int errors = std::max(parse_text(rest), 0);
  if (errors == 1) {
    put_slot("1 error in parsing of command line arguments.\n");
    flush_slot();
  } else if (errors > 1) {
    put_slot(fill_pattern("%d errors in parsing of command line arguments.\n", {std::to_string(errors)}));
    flush_slot();
  }
  // The file comes last because its name may stand in the command text, and because the values
  // given there have to be in the store first. Its errors are in the result but not in the summary
  // line above.
  errors += read_argument_file(program);
  return errors;
}

int FindGivenArg(std::string_view name) {
  const auto& st = state().store;
  if (name.empty() || st.empty()) return -2;
  // The search runs over the names actually stored and not over the table, so an abbreviation that
  // is ambiguous in the table is still accepted when only one of its switches was given. The views
  // point into the store and last only for this call.
  std::vector<std::string_view> names;
  names.reserve(st.size());
  for (const auto& e : st) names.push_back(e.name);
  return FindAbbrev(std::span<const std::string_view>(names), name);
}

// An ambiguous abbreviation gives 0 here, just like a switch that was not given; FindGivenArg
// tells the two apart.
int ArgGiven(std::string_view name) { return FindGivenArg(name) >= 0 ? 1 : 0; }

namespace {

// The stored switch for NAME, or nothing with STATUS 1 (not given) or 2 (ambiguous).
const StoredSwitch* lookup(std::string_view name, int& status) {
  int k = FindGivenArg(name);
  if (k >= 0) {
    status = kSwtOk;
    // The pointer goes into the store's vector, so it must not be kept across a call that stores a
    // switch.
    return &state().store[static_cast<std::size_t>(k)];
  }
  status = k == -1 ? kSwtAmbiguous : kSwtNotGiven;
  return nullptr;
}

}  // namespace

std::optional<std::string> ArgText(std::string_view name, int& status) {
  const StoredSwitch* e = lookup(name, status);
  if (!e) return std::nullopt;
  if (!e->text) {
    status = kSwtNotGiven;
    return std::nullopt;
  }
  return e->text;
}

bool ArgIsNoKeyword(std::string_view name) {
  int status = 0;
  const StoredSwitch* e = lookup(name, status);
  return e != nullptr && e->kind == SwitchKind::Keyword && e->text && e->ivalue == -1;
}

std::int32_t ArgInt(std::string_view name, int& status) {
  const StoredSwitch* e = lookup(name, status);
  if (!e) return 0;
  // Only an Integer switch uses the stored number. A keyword is read from its text, so
  // DISPLAY-DEVICE given as 3279 is read as that number and not as its index 0.
  if (e->kind == SwitchKind::Integer) return e->ivalue;
  if (!e->text) {
    status = kSwtNotGiven;
    return 0;
  }
  std::int32_t v = 0;
  if (!TextToInt(*e->text, v)) {
    status = kSwtWrongKind;
    return 0;
  }
  return v;
}

double ArgReal(std::string_view name, int& status) {
  const StoredSwitch* e = lookup(name, status);
  if (!e) return 0.0;
  if (e->kind == SwitchKind::Integer) return e->ivalue;
  if (e->kind == SwitchKind::Real) return e->rvalue;
  if (!e->text) {
    status = kSwtNotGiven;
    return 0.0;
  }
  double v = 0;
  if (!TextToReal(*e->text, v)) {
    status = kSwtWrongKind;
    return 0.0;
  }
  return v;
}

float ArgFloat(std::string_view name, int& status) {
  double v = ArgReal(name, status);
  // A value outside the range of a 4-byte real is not a 4-byte real.
  if (status == kSwtOk && (v > 3.4028234663852886e38 || v < -3.4028234663852886e38)) {
    status = kSwtWrongKind;
    return 0.0f;
  }
  return static_cast<float>(v);
}

int StoreArg(std::string_view name, std::int32_t value) {
  // Passing true opens the entries reserved for the program. The switch has no text, so ArgInt and
  // ArgReal find its value but ArgText reports it as not given.
  int k = store_switch(name, SwitchKind::Integer, value, 0.0, std::nullopt, true);
  flush_slot();
  return k;
}

std::string ArgLine() { return state().command_text; }

int ListArgs() {
  // The listing is written whatever the level is, in the order in which the names were first
  // stored.
  const auto& st = state().store;
  for (const auto& e : st)
    plat::write_stdout("     /" + e.name + " = " + (e.text ? *e.text : std::string("(no value specified)")) + "\n");
  return static_cast<int>(st.size());
}

void SWTCHR(std::string_view name, std::string& value, int& status) {
  auto text = ArgText(plain_name(name), status);
  std::string t = text.value_or("");
  // The sizes are compared before fill_fixed, which may change an empty VALUE. With a VALUE of 4
  // characters, the text POSTSCRIPT gives status -4 and leaves POST.
  if (!value.empty() && t.size() > value.size() && status == kSwtOk) status = kSwtTooLong;
  fill_fixed(value, t);
}

void SWTINT(std::string_view name, std::int32_t& ivalue, int& status) { ivalue = ArgInt(plain_name(name), status); }

void SWTREA(std::string_view name, float& rvalue, int& status) { rvalue = ArgFloat(plain_name(name), status); }

void SWTRE2(std::string_view name, double& dvalue, int& status) { dvalue = ArgReal(plain_name(name), status); }

void SWTLIN(std::string& text) { fill_fixed(text, ArgLine()); }

int SWTLST() { return ListArgs(); }

// The command text and a pending message are dropped too; the switch table and the name list hold
// no run data and stay.
void switches_reset_for_tests() { state() = SwitchState{}; }

}  // namespace svc
