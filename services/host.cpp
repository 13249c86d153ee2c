// Host, environment and file services. Host answers are cached per run; files, folders,
// processes and host queries go through platform/.
#include "services/host.h"

#include <algorithm>
#include <array>

#include "platform/fileops.h"
#include "platform/host.h"
#include "platform/ini.h"
#include "platform/process.h"
#include "platform/recio.h"
#include "platform/sysfile.h"
#include "services/files.h"
#include "services/grenot_util.h"
#include "services/pemrud.h"
#include "services/wikora.h"

namespace svc {

namespace {

// Answers host and environment questions and does the file, process and batch work, mostly by
// turning platform results into blank-padded texts or small integer codes. Host names and the
// adapter number are fetched at the first request and kept in one state object. INI settings lead
// to the installation folder, and from there to program files that can be started. The wildcard
// operations share one matching routine, and the path helpers rest on the place of the last slash.
// A batch run writes its shell lines to the file named in the state and then starts a shell on
// that file.
constexpr std::string_view kDefaultBatchFile = "runbatch.sh";

// An unset optional means not fetched yet, so an answer that is itself blank is still kept and not
// asked for again.
struct HostState {
  std::optional<std::string> computer, processor, system, user;
  std::optional<std::int32_t> adapter;
  int echo = 0;  // SystemCommand writes the command first when 1
  std::string batch_file{kDefaultBatchFile};
};

HostState& state() {
  static HostState s;
  return s;
}

std::string trimmed(std::string_view text) { return std::string(text.substr(0, static_cast<std::size_t>(LENTXT(text)))); }

// Only shortens; a shorter text is not padded.
std::string cut(std::string s, std::size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}

// March 2024 gives 2024 * 100 + 3 = 202403.
std::int32_t year_month() {
  plat::LocalTime t = plat::local_time_now();
  return t.year * 100 + t.month;
}

// The folder part ("." for none) and the file pattern of a wildcard path.
std::pair<std::string, std::string> split_pattern(std::string_view pattern) {
  int slash = LastSlash(pattern);
  std::string folder = slash < 0 ? std::string(".") : std::string(pattern.substr(0, static_cast<std::size_t>(slash) + 1));
  std::string file(pattern.substr(static_cast<std::size_t>(slash + 1)));
  return {folder, file};
}

// Paths of the regular files whose names match PATTERN (wildcards "*" and "&", exact case).
std::vector<std::string> matching_files(std::string_view pattern) {
  auto [folder, file] = split_pattern(pattern);
  // A pattern that ends in a slash names no file and therefore stands for each regular file of the
  // folder.
  if (file.empty()) file = "*";
  std::vector<std::string> out;
  for (const std::string& name : plat::regular_files(folder)) {
    // A pattern without wildcards must equal the name exactly, so a file that is not in the folder
    // gives an empty list and not an error.
    if (HasWildcard(file) ? WildMatch(file, name, true) : name == file) out.push_back(JoinPath(folder, name));
  }
  return out;
}

// The target of a copy: into the folder TO under the source's name, else TO itself.
std::string copy_target(const std::string& source, std::string_view to) {
  const std::string target(to);
  // With an existing folder "old", copying "logs/a.txt" goes to "old/a.txt"; if "old" is no
  // folder, it is itself the new file.
  return plat::is_folder(target) ? JoinPath(target, FilePart(source)) : target;
}

}  // namespace

// ---- Host identification ----

// A host name cut to LIMIT, or one blank when the system gives none; fetched once.
static void cached_name(std::optional<std::string>& kept, std::string (*fetch)(), std::size_t limit, std::string& text) {
  if (!kept) {
    std::string name = cut(fetch(), limit);
    // The blank stands in for a missing name, so a caller with an empty text also gets one
    // character.
    kept = name.empty() ? std::string(" ") : name;
  }
  fill_fixed(text, *kept);
}

// The full name is kept once and each caller gets as much of it as its own text has room for.
void GETCMP(std::string& text) { cached_name(state().computer, plat::host_name, 50, text); }

void GETCPU(std::string& text) {
  HostState& s = state();
  if (!s.processor) s.processor = plat::uname_texts().machine;
  fill_fixed(text, *s.processor);
}

void GETADP(std::int32_t& number) {
  HostState& s = state();
  if (!s.adapter) {
    std::int32_t n = 0;
    // The last four of the address's six bytes make the number, highest first. Each is widened
    // before its shift, since a byte shifted by 24 as a signed int could run into the sign bit.
    if (auto mac = plat::first_mac_address()) {
      std::uint32_t v = (std::uint32_t{(*mac)[2]} << 24) | (std::uint32_t{(*mac)[3]} << 16) |
                        (std::uint32_t{(*mac)[4]} << 8) | std::uint32_t{(*mac)[5]};
      // Clearing the top bit keeps the number from being negative: 0x9A010203 becomes 0x1A010203.
      n = static_cast<std::int32_t>(v & 0x7FFFFFFFu);
    }
    // Without an address, or when its four bytes give 0, year and month take its place, so the
    // number is not 0 but can differ between runs in different months.
    s.adapter = n == 0 ? year_month() : n;
  }
  number = *s.adapter;
}

void GETOSV(std::string& text) {
  HostState& s = state();
  if (!s.system) {
    plat::UnameTexts u = plat::uname_texts();
    // Puts the text together as "name release [version]"; an empty system name gives one blank
    // instead of empty brackets.
    s.system = u.sysname.empty() ? std::string(" ") : u.sysname + " " + u.release + " [" + u.version + "]";
  }
  fill_fixed(text, *s.system);
}

void GETUSR(std::string& text) { cached_name(state().user, plat::user_name, 20, text); }

void GETPID(std::int32_t& pid) {
  // The mask keeps the low 31 bits, so the number fits the signed output and is not negative.
  pid = static_cast<std::int32_t>(static_cast<std::uint64_t>(plat::process_id()) & 0x7FFFFFFFu);
}

void USRACC(std::string& user, std::string& account, std::int32_t& batch) {
  GETUSR(user);
  // There is no account to report, so the text is blanked rather than left with the caller's old
  // content.
  fill_fixed(account, "");
  batch = ISBTCH();
}

int UPPERQ() {
  // The buffer has the full length of a named value. A key never stored comes back blank and so
  // counts as not upper case.
  std::string value(90, ' ');
  NAMVAL("GET", "LETTER-CASE", value);
  // The compare is exact: the stored value must itself be in capitals.
  return trimmed(value) == "UPPER" ? 1 : 0;
}

// ---- Environment and installation ----

void GETENV(std::string_view name, std::string& value) {
  std::string n = trimmed(name);
  std::optional<std::string> v;
  // A blank name or one longer than 79 characters is treated like a variable that is not set and
  // gives blanks.
  if (!n.empty() && n.size() <= 79) v = plat::env_value(n);
  fill_fixed(value, v ? cut(*v, 255) : std::string());
}

std::optional<std::string> IniValue(std::string_view section, std::string_view key, std::string_view file) {
  auto v = plat::ini_value(file, section, key);
  // The text "notfound" as a value counts as a missing key, so callers go on to their fallback.
  if (!v || *v == "notfound") return std::nullopt;
  return cut(*v, 255);
}

std::optional<std::string> InstallFolder() {
  // The general setting wins; the second INI file is asked only when the first has no such key.
  if (auto v = IniValue("General", "FERNHOLM_HOME", "fernholm.ini")) return v;
  return IniValue("Talvo", "TALVO_HOME", "talvo.ini");
}

void GETINI(std::string_view file, std::string_view section, std::string_view key, std::string& value) {
  // Section, key and file lose their trailing blanks first, because callers may pass padded texts.
  fill_fixed(value, IniValue(trimmed(section), trimmed(key), trimmed(file)).value_or(""));
}

void GETHOM(std::string& value) { fill_fixed(value, InstallFolder().value_or("")); }

std::optional<std::string> SuiteExe(bool use_env, std::string_view name) {
  if (use_env) {
    // A path from the environment is run without a shell, so it must be a program file.
    if (auto path = plat::env_value("TALVO_" + std::string(name)); path && plat::is_executable_file(*path))
      return path;
  }
  auto folder = InstallFolder();
  if (!folder) return std::nullopt;
  // The file name is in lower case while the environment name keeps its case: "VARDEN_MOTIF" looks
  // at TALVO_VARDEN_MOTIF first and then at bin/varden_motif.
  std::string path = JoinPath(*folder, "bin/" + StrLowerDup(name));
  if (plat::is_executable_file(path)) return path;
  return std::nullopt;
}

int SpawnProgram(std::string_view program, std::string_view argument, bool no_wait) {
  std::vector<std::string> argv{std::string(program)};
  // ARGUMENT is handed over as one argument, so a blank inside it does not split it.
  if (!argument.empty()) argv.emplace_back(argument);
  // The platform call's flag says to wait, the opposite of NO_WAIT.
  plat::SpawnResult r = plat::run_program(program, argv, !no_wait);
  if (!r.started) return -1;
  // Without waiting there is no exit code yet, so 0 only says that the program was started.
  return no_wait ? 0 : r.exit_code;
}

// ---- Files and folders ----

int FileAccess(std::string_view path, std::string_view mode) {
  bool read = false, write = false;
  for (char c : mode) {
    char u = UPCHAR(c);
    // R and X both ask for read access; letters other than R, X and W are ignored.
    if (u == 'R' || u == 'X') read = true;
    if (u == 'W') write = true;
  }
  return plat::access_ok(path, read, write, false) ? 1 : 0;
}

void RenameReplace(std::string_view old_name, std::string_view new_name, int& status) {
  std::string from = trimmed(old_name), to = trimmed(new_name);
  // Both names are measured after trimming, and a name of 256 characters or more gives -2 before
  // any file is touched.
  if (from.size() >= 256 || to.size() >= 256) {
    status = -2;
    return;
  }
  // A missing source has its own code, 1, so callers can tell it from a rename that failed, -1.
  switch (plat::rename_replace(from, to)) {
    case plat::RenameResult::Done: status = 0; break;
    case plat::RenameResult::Missing: status = 1; break;
    case plat::RenameResult::Failed: status = -1; break;
  }
}

int DeleteFiles(std::string_view pattern) {
  int removed = 0;
  // The list is complete before the first file goes, so removing files does not disturb the
  // search. A file that cannot be removed is not counted and the rest are still tried.
  for (const auto& p : matching_files(pattern)) {
    if (plat::remove_file(p) == 0) ++removed;
  }
  return removed;
}

int RenameFile(std::string_view old_name, std::string_view new_name) {
  const std::string from(old_name), to(new_name);
  if (plat::path_exists(from)) (void)plat::rename_replace(from, to);
  // The answer tells whether the new name exists afterwards.
  return plat::path_exists(to) ? 1 : 0;
}

int CopyFile(std::string_view from, std::string_view to) {
  // Wildcards count only in the file part, not in the folder. This branch answers 1 however many
  // files matched, even none.
  if (HasWildcard(FilePart(from))) {
    for (const auto& p : matching_files(from)) (void)plat::copy_file(p, copy_target(p, to));
    return 1;
  }
  const std::string source(from);
  if (!plat::path_exists(source)) return 0;
  // The target is worked out before the copy, so the test below looks at the file inside a folder
  // TO and not at the folder.
  const std::string target = copy_target(source, to);
  (void)plat::copy_file(source, target);
  return plat::path_exists(target) ? 1 : 0;
}

int AppendFile(std::string_view from, std::string_view to) {
  const std::string source(from), target(to);
  // A missing FROM appends nothing; a failed read or write of the append is a failure.
  if (plat::path_exists(source) && plat::append_file(source, target) != 0) return 0;
  // The answer is whether TO can be written, so a missing FROM still gives 1 when TO is writable.
  return FileAccess(to, "W");
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  // An empty folder adds no slash; otherwise a plain name would turn into a path from the root.
  if (folder.empty()) return std::string(name);
  std::string p(folder);
  // The slash is added only when absent: "a" and "a/" both join with "b" to "a/b".
  if (p.back() != '/') p.push_back('/');
  return p + std::string(name);
}

std::string FolderPath(std::string_view folder, std::string_view sub) {
  // The result ends in one slash, so "a" and "b" give "a/b/" and a file name can be put directly
  // behind it.
  std::string p = JoinPath(folder, sub);
  if (p.empty() || p.back() != '/') p.push_back('/');
  return p;
}

int MakeFolder(std::string_view folder, std::string_view sub) {
  return plat::make_folder(FolderPath(folder, sub)) ? 1 : 0;
}

std::string CurrentFolder() { return plat::current_folder(); }

int ChangeFolder(std::string_view path) { return plat::change_folder(std::string(path)) ? 1 : 0; }

int RemoveTree(std::string_view folder) {
  // A blank folder name is refused before anything can be removed.
  if (trimmed(folder).empty()) return 0;
  return plat::remove_tree(std::string(folder)) ? 1 : 0;  // symbolic links are removed, never followed
}

void ListFiles(std::string_view pattern, std::vector<std::string>& names, int& count) {
  names.clear();
  // An empty pattern lists the current folder. The names come without their folder part.
  for (const auto& p : matching_files(pattern.empty() ? std::string_view("*") : pattern))
    names.push_back(FilePart(p));
  count = static_cast<int>(names.size());
}

int LastSlash(std::string_view path) {
  std::size_t p = path.rfind('/');
  // The -1 is relied on by the other path helpers: adding 1 gives 0, so a path without a slash is
  // all file name.
  return p == std::string_view::npos ? -1 : static_cast<int>(p);
}

int ExtensionDot(std::string_view path) {
  std::size_t from = static_cast<std::size_t>(LastSlash(path) + 1);
  std::size_t p = path.rfind('.');
  // A dot before the last slash belongs to a folder: "v1.2/readme" has its dot at 2, before the
  // file part at 5, and gives -1.
  return (p == std::string_view::npos || p < from) ? -1 : static_cast<int>(p);
}

std::string FolderPart(std::string_view path) {
  // The slash stays on the folder part, so FolderPart and FilePart put together give the path
  // again.
  return std::string(path.substr(0, static_cast<std::size_t>(LastSlash(path) + 1)));
}

std::string FilePart(std::string_view path) { return std::string(path.substr(static_cast<std::size_t>(LastSlash(path) + 1))); }

std::string StemPart(std::string_view path) {
  std::string file = FilePart(path);
  int dot = ExtensionDot(file);
  // Only the last extension goes: "a/run.tar.gz" gives "run.tar". The folder is removed first, so
  // the dot's place counts within the file name.
  return dot < 0 ? file : file.substr(0, static_cast<std::size_t>(dot));
}

std::string ExtensionPart(std::string_view path) {
  int dot = ExtensionDot(path);
  // The dot belongs to the extension, and a name without one gives an empty text.
  return dot < 0 ? std::string() : std::string(path.substr(static_cast<std::size_t>(dot)));
}

// ---- Other routines ----

void CLSUNI(int unit, int& status) { status = plat::ru_close(unit); }

void OPNSDF(int unit, std::string_view prefix, std::string_view name, std::string_view suffix,
            std::string_view status, int recl, std::string_view form, int& iostat, bool lock) {
  std::string file(255, ' ');
  FILNAM(prefix, name, suffix, file);
  file = trimmed(file);
  std::string st = StrUpperDup(trimmed(status));
  std::string fm = StrUpperDup(trimmed(form));
  plat::OpenSpec spec;
  spec.access = plat::Access::Direct;
  spec.form = fm == "UNFORMATTED" ? plat::Form::Unformatted : plat::Form::Formatted;
  // An unformatted record length is given in words of 4 bytes, so 128 becomes 512 bytes; a
  // formatted one is already in characters.
  spec.record_length = fm == "UNFORMATTED" ? 4 * static_cast<std::int64_t>(recl) : recl;
  if (st == "SCRATCH") {
    // A scratch file takes no name, so the lock test and the backup are skipped.
    spec.status = plat::OpenStatus::Scratch;
  } else {
    // The test must come before the rename below: otherwise a file locked elsewhere would be moved
    // to ".bak" before the open is refused.
    if (lock && !file.empty() && plat::ru_file_locked(file)) {
      iostat = plat::kIosFileLocked;
      return;
    }
    spec.lock = lock;
    if (st == "NEW" && !file.empty()) {
      // An existing file is kept under ".bak" so that NEW does not meet it. RS is not looked at,
      // since usually there is nothing to rename; the open below reports what is still in the way.
      int rs = 0;
      RenameReplace(file, file + ".bak", rs);
    }
    spec.file = file;
    if (st == "OLD") spec.status = plat::OpenStatus::Old;
    else if (st == "NEW") spec.status = plat::OpenStatus::New;
    else if (st == "UNKNOWN") spec.status = plat::OpenStatus::Unknown;
    else {
      // An unknown STATUS word ends with the keyword error before a unit is opened.
      iostat = plat::kIosKeyword;
      return;
    }
  }
  iostat = plat::ru_open(unit, spec);
}

void FILHDR(std::string_view program, std::string_view version, std::string_view version2,
            int nlines, std::vector<std::string>& lines) {
  nlines = std::max(nlines, 0);
  if (lines.size() < static_cast<std::size_t>(nlines)) lines.resize(static_cast<std::size_t>(nlines));
  for (int k = 0; k < nlines; ++k) {
    std::string& l = lines[static_cast<std::size_t>(k)];
    // An empty line becomes 72 blanks; a line with a length keeps it and is only blanked.
    if (l.empty()) l.assign(72, ' ');
    std::fill(l.begin(), l.end(), ' ');
  }
  // The header needs four lines and 72 columns in the first. With less room the lines stay blank
  // rather than holding part of a header.
  if (nlines < 4 || lines[0].size() < 72) return;
  std::string date(11, ' '), time(8, ' ');
  DATTXT(date);
  TIMTXT(time);
  std::string inst(50, ' '), cpu(50, ' '), os(50, ' ');
  std::int32_t adapter = 0, upper = 0;
  GETINS(inst, cpu, os, adapter, upper);
  std::string user(20, ' ');
  GETUSR(user);
  // Each row is a left label and value, then a right label and value; the columns for these four
  // are fixed in the loop below.
  const std::array<std::array<std::string, 4>, 4> rows{{
      {"DATE:", date, "TIME:", time},
      {"PROGRAM:", "TALVO " + trimmed(program), "VERSION:", trimmed(version) + " " + trimmed(version2)},
      {"COMPUTER:", trimmed(cpu) + " " + trimmed(os), "INSTALLATION:", trimmed(inst)},
      {"USER:", user, "ACCOUNT:", std::string(20, ' ')},
  }};
  for (std::size_t r = 0; r < 4; ++r) {
    std::string& l = lines[r];
    auto put = [&l](std::size_t column, std::string_view text, std::size_t limit) {
      // Characters past the limit or the line's end are dropped, so a long value cannot run into
      // its neighbour or write outside the line.
      for (std::size_t i = 0; i < text.size() && column - 1 + i < std::min(limit, l.size()); ++i) l[column - 1 + i] = text[i];
    };
    // The left value ends in column 37: a blank stays between it and the right label.
    put(9, rows[r][0], l.size());
    // Columns 19 to 37 give this value 19 characters.
    put(19, rows[r][1], 37);
    put(39, rows[r][2], l.size());
    put(53, rows[r][3], l.size());
  }
  // Runs over all NLINES lines after the texts are in, so user names and versions also come out in
  // capitals.
  for (int k = 0; k < nlines; ++k) UPCASE(lines[static_cast<std::size_t>(k)]);
}

// Unit 0 stands for the standard output unit 6.
void WRIUNI(int unit, std::string_view text) {
  (void)plat::ru_write_line(unit == 0 ? 6 : unit, text);
}

namespace {

// Glyphs seven rows high; the table order is the order of kGlyphChars.
constexpr std::string_view kGlyphChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789. ";
// Entry K draws character K of kGlyphChars, 38 of each, so both must be changed together. The rows
// of one glyph need equal width, because BIGTXT measures only the first; "1" and "." are 5 wide,
// the others 7.
constexpr std::array<std::array<std::string_view, 7>, 38> kGlyphs{{
    {"  ###  ", " #   # ", "#     #", "#######", "#     #", "#     #", "#     #"},  // A
    {"###### ", "#     #", "#     #", "###### ", "#     #", "#     #", "###### "},  // B
    {" ##### ", "#     #", "#      ", "#      ", "#      ", "#     #", " ##### "},  // C
    {"###### ", "#     #", "#     #", "#     #", "#     #", "#     #", "###### "},  // D
    {"#######", "#      ", "#      ", "#####  ", "#      ", "#      ", "#######"},  // E
    {"#######", "#      ", "#      ", "#####  ", "#      ", "#      ", "#      "},  // F
    {" ##### ", "#     #", "#      ", "#  ####", "#     #", "#     #", " ##### "},  // G
    {"#     #", "#     #", "#     #", "#######", "#     #", "#     #", "#     #"},  // H
    {" ##### ", "   #   ", "   #   ", "   #   ", "   #   ", "   #   ", " ##### "},  // I
    {"  #####", "     # ", "     # ", "     # ", "     # ", "#    # ", " ####  "},  // J
    {"#    #", "#   # ", "#  #  ", "###   ", "#  #  ", "#   # ", "#    #"},         // K
    {"#      ", "#      ", "#      ", "#      ", "#      ", "#      ", "#######"},  // L
    {"#     #", "##   ##", "# # # #", "#  #  #", "#     #", "#     #", "#     #"},  // M
    {"#     #", "##    #", "# #   #", "#  #  #", "#   # #", "#    ##", "#     #"},  // N
    {" ##### ", "#     #", "#     #", "#     #", "#     #", "#     #", " ##### "},  // O
    {"###### ", "#     #", "#     #", "###### ", "#      ", "#      ", "#      "},  // P
    {" ##### ", "#     #", "#     #", "#     #", "#   # #", "#    # ", " #### #"},  // Q
    {"###### ", "#     #", "#     #", "###### ", "#   #  ", "#    # ", "#     #"},  // R
    {" ##### ", "#     #", "#      ", " ##### ", "      #", "#     #", " ##### "},  // S
    {"#######", "   #   ", "   #   ", "   #   ", "   #   ", "   #   ", "   #   "},  // T
    {"#     #", "#     #", "#     #", "#     #", "#     #", "#     #", " ##### "},  // U
    {"#     #", "#     #", "#     #", " #   # ", " #   # ", "  # #  ", "   #   "},  // V
    {"#     #", "#     #", "#     #", "#  #  #", "# # # #", "##   ##", "#     #"},  // W
    {"#     #", " #   # ", "  # #  ", "   #   ", "  # #  ", " #   # ", "#     #"},  // X
    {"#     #", " #   # ", "  # #  ", "   #   ", "   #   ", "   #   ", "   #   "},  // Y
    {"#######", "     # ", "    #  ", "   #   ", "  #    ", " #     ", "#######"},  // Z
    {" ##### ", "#    ##", "#   # #", "#  #  #", "# #   #", "##    #", " ##### "},  // 0
    {"  #  ", " ##  ", "# #  ", "  #  ", "  #  ", "  #  ", "#####"},                // 1
    {" ##### ", "#     #", "      #", " ##### ", "#      ", "#      ", "#######"},  // 2
    {" ##### ", "#     #", "      #", "  #### ", "      #", "#     #", " ##### "},  // 3
    {"#      ", "#    # ", "#    # ", "#######", "     # ", "     # ", "     # "},  // 4
    {"#######", "#      ", "#      ", "###### ", "      #", "#     #", " ##### "},  // 5
    {" ##### ", "#      ", "#      ", "###### ", "#     #", "#     #", " ##### "},  // 6
    {"#######", "#    # ", "    #  ", "   #   ", "  #    ", "  #    ", "  #    "},  // 7
    {" ##### ", "#     #", "#     #", " ##### ", "#     #", "#     #", " ##### "},  // 8
    {" ##### ", "#     #", "#     #", " ######", "      #", "#     #", " ##### "},  // 9
    {"     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "},                // .
    {"       ", "       ", "       ", "       ", "       ", "       ", "       "},  // blank
}};

}  // namespace

void BIGTXT(std::string_view text, std::vector<std::string>& lines, int width, int& nchar) {
  width = std::max(width, 0);
  lines.resize(7);
  for (auto& l : lines) {
    if (l.empty()) l.assign(static_cast<std::size_t>(width), ' ');
    std::fill(l.begin(), l.end(), ' ');
  }
  // Only the first line is measured, so lines that come in with a length must all be equally long.
  std::size_t limit = std::min(static_cast<std::size_t>(width), lines[0].size());
  std::size_t column = 0;
  nchar = 0;
  for (char c : text) {
    std::size_t g = kGlyphChars.find(UPCHAR(c));
    // A character without a glyph is passed over and leaves no gap.
    if (g == std::string_view::npos) continue;
    const auto& glyph = kGlyphs[g];
    // Two blank columns separate glyphs: in "AB" the A fills 0 to 6, the B starts at 9 and the
    // text ends after 16 columns.
    std::size_t start = column == 0 ? 0 : column + 2;
    // A glyph that does not fit whole ends the text, so no letter is drawn in part.
    if (start + glyph[0].size() > limit) break;
    for (std::size_t r = 0; r < 7; ++r)
      for (std::size_t i = 0; i < glyph[r].size(); ++i)
        if (glyph[r][i] == '#') lines[r][start + i] = '#';
    column = start + glyph[0].size();
    // NCHAR counts the columns used so far and not the letters drawn.
    nchar = static_cast<int>(column);
  }
}

void DATE8(std::string& text) {
  plat::LocalTime t = plat::local_time_now();
  // 5 March 2024 gives 20240000 + 300 + 5 = "20240305", so month and day keep their leading zeros.
  std::string d = std::to_string(t.year * 10000 + t.month * 100 + t.day);
  fill_fixed(text, d);
}

void NTHFLD(std::string_view option, std::string& text, int n, std::string& value) {
  std::string op = StrUpperDup(trimmed(option));
  // A view into TEXT: PUT must build its result in a separate string before TEXT is overwritten.
  std::string_view t(text);
  t = t.substr(0, static_cast<std::size_t>(LENTXT(t)));
  // Start and end of each blank-separated field.
  std::vector<std::pair<std::size_t, std::size_t>> fields;
  // Only blanks separate fields, so a comma or a tab is part of a field.
  for (std::size_t i = 0; i < t.size();) {
    while (i < t.size() && t[i] == ' ') ++i;
    if (i >= t.size()) break;
    std::size_t b = i;
    while (i < t.size() && t[i] != ' ') ++i;
    fields.emplace_back(b, i);
  }
  if (op == "GET") {
    if (n >= 1 && static_cast<std::size_t>(n) <= fields.size()) {
      auto [b, e] = fields[static_cast<std::size_t>(n - 1)];
      fill_fixed(value, t.substr(b, e - b));
    } else {
      // A field number below 1 or past the last field gives blanks, which callers such as GETIDS
      // use as the end of the list.
      fill_fixed(value, "");
    }
  } else if (op == "PUT" && n >= 1) {
    std::string result;
    if (static_cast<std::size_t>(n) <= fields.size()) {
      // Everything from field N on is dropped: putting "X" as field 2 of "A B C" gives "A X".
      result = std::string(t.substr(0, fields[static_cast<std::size_t>(n - 1)].first));
    } else {
      result = std::string(t);
      if (!result.empty()) result.push_back(' ');
      // Each field missing before N is filled with a lone comma, which then counts as a field: "A"
      // with "X" put as field 4 becomes "A , , X".
      for (std::size_t k = fields.size(); k + 1 < static_cast<std::size_t>(n); ++k) result += ", ";
    }
    result += trimmed(value);
    fill_fixed(text, result);
  }
}

int SystemCommand(std::optional<std::string_view> command) {
  // The echo comes before the run, so the command stands ahead of its own output; a missing
  // command is echoed as a message.
  if (state().echo == 1)
    plat::write_stdout(command ? std::string(*command) + "\n" : std::string("Attempt to pass NULL string to system!\n"));
  // No command gives -1 and nothing is run.
  if (!command) return -1;
  return RunCommand(*command, false);
}

void SystemOption(std::string_view name, std::string_view letter, int& value) {
  if (!StrEqNoCase(trimmed(name), "SYSTEM") || letter.empty()) return;
  char l = UPCHAR(letter[0]);
  // G reads the echo setting into VALUE, P or S stores it; other letters leave both alone. Only a
  // stored 1 turns the echo on.
  if (l == 'G') value = state().echo;
  if (l == 'P' || l == 'S') state().echo = value;
}

// ---- Batch runs ----

namespace {

// TEXT in single quotes for the shell; an inner quote closes, is escaped and opens again.
std::string shell_quoted(std::string_view text) {
  // Inside single quotes the shell expands nothing, so only the quote itself needs care: it's
  // becomes 'it'\''s'.
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += "'\\''";
    else out.push_back(c);
  }
  out.push_back('\'');
  return out;
}

}  // namespace

void SetBatchFile(std::string_view name) {
  // An empty name brings the default file back.
  state().batch_file = std::string(name.empty() ? kDefaultBatchFile : name);
}

std::vector<std::string> BatchLines(const BatchRun& run) {
  std::vector<std::string> lines{"# Run a program in batch", "#"};
  // The "--" keeps a folder name beginning with "-" from being read as an option. If the change
  // fails the script stops, so the program does not run in the wrong folder.
  if (!run.folder.empty()) lines.push_back("cd -- " + shell_quoted(run.folder) + " || exit 1");
  // "." looks a name without a slash up along PATH only: a set-up file named without a folder
  // is the one in the folder the batch runs in.
  if (!run.setup.empty())
    lines.push_back(". " + shell_quoted(run.setup.find('/') == std::string::npos ? "./" + run.setup : run.setup));
  std::string command = shell_quoted(run.program);
  // Each argument is quoted on its own, so blanks inside it do not split it.
  for (const std::string& a : run.arguments) command += " " + shell_quoted(a);
  // The redirections follow the cd line, so relative input and output names count from the batch
  // folder.
  if (!run.input.empty()) command += " < " + shell_quoted(run.input);
  if (!run.output.empty()) command += " > " + shell_quoted(run.output);
  lines.push_back(command);
  // The script ends with the program's own exit code.
  lines.push_back("exit $?");
  return lines;
}

int RunBatch(const BatchRun& run) {
  std::string text;
  for (const std::string& line : BatchLines(run)) text += line + "\n";
  const std::string& file = state().batch_file;
  int err = 0;
  // The file is created or emptied first, so nothing of an earlier, longer script remains behind
  // the new lines.
  plat::File f = plat::File::open(file, plat::OpenMode{.write = true, .create = true, .truncate = true}, err);
  // The tests run in order and stop at the first failure. The file is closed before the shell
  // starts, so the shell reads a complete script.
  if (err != 0 || f.write(text.data(), text.size()) != 0 || f.close() != 0) return -1;
  plat::SpawnResult r = plat::run_program("/bin/sh", {"/bin/sh", file}, false);
  // The shell is not waited for: 0 means it was started, and the program's exit code is not known
  // here. -2 means the script was written but the shell did not start.
  return r.started ? 0 : -2;
}

int RunForeground(std::string_view program, const std::vector<std::string>& arguments,
                  std::string_view fallback) {
  // FALLBACK is tried only when PROGRAM is empty or cannot be started; a program that ran and
  // ended with an error code is not followed by it.
  for (std::string_view p : {program, fallback}) {
    if (p.empty()) continue;
    std::vector<std::string> argv{std::string(p)};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    plat::SpawnResult r = plat::run_program(p, argv, true);
    if (r.started) return r.exit_code;
  }
  // Neither name could be started.
  return -1;
}

// Besides the kept host answers, this also brings back the echo setting and the default batch
// file.
void host_reset_for_tests() { state() = HostState{}; }

}  // namespace svc
