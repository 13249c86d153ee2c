// Files by status word: OPNFIL and its wrappers, the "%%" dated lines of log files, closes,
// renames, the scratch name and the texts of I/O status numbers.
#include "services/files.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/fileops.h"
#include "platform/host.h"
#include "platform/edit.h"
#include "platform/process.h"
#include "platform/recio.h"
#include "services/grenot_util.h"
#include "services/host.h"
#include "services/pemrud.h"

namespace svc {
namespace {

struct FilesState {
  std::string scratch_name;    // built at the first SCRNAM, kept for the run
  std::string private_folder;  // the folder of our own it lies in
};

FilesState& state() {
  static FilesState s;
  return s;
}

std::string trimmed(std::string_view text) { return std::string(text.substr(0, LENTXT(text))); }

// The three "%%" records with the date and time, WHAT "OPENED" or "CLOSED".
int write_date_lines(int unit, std::string_view what) {
  std::string date(11, ' '), time(8, ' ');
  DATTXT(date);
  TIMTXT(time);
  int ios = plat::ru_write_line(unit, "%%");
  if (ios == 0) {
    ios = plat::ru_write_line(unit, "%% " + std::string(what) + " DATE: " + date + "  " + time);
  }
  if (ios == 0) ios = plat::ru_write_line(unit, "%%");
  return ios;
}

struct IosEntry {
  int number;
  std::string_view text;
};

constexpr std::array<IosEntry, 56> kIosTexts{{
    {21, "DUPLICATE FILE SPECIFICATIONS"},
    {22, "INPUT RECORD TOO LONG"},
    {23, "BACKSPACE ERROR"},
    {24, "END-OF-FILE DURING DIVO"},
    {25, "RECORD NUMBER OUTSIDE RANGE"},
    {26, "OPEN OR DEFINE FILE REQUIRED"},
    {27, "TOO MANY RECORDS IN I/O STATEMEMT"},
    {28, "CLOSE ERROR"},
    {29, "FILE NOT FOUND"},
    {30, "OPEN FAILURE"},
    {31, "MIXED FILE ACCESS MODE"},
    {32, "INVALID LOGICAL UNIT NUMBER"},
    {33, "ENDFILE ERROR"},
    {34, "UNIT ALREADY OPEN"},
    {35, "SEGMENTED RECORD FORMAT ERROR"},
    {36, "ATTEMPT TO ACCESS NON-EXISTENT RECORD"},
    {37, "INCONSISTENT RECORD LENGTH"},
    {38, "ERROR DURING WRITE"},
    {39, "ERROR DURING DIVO"},
    {40, "RECURSIVE I/O OPERATION"},
    {41, "INSUFFICIENT VIRTUAL MEMORY"},
    {42, "NO SUCH DEVICE"},
    {43, "FILE NAME SPECIFICATION ERROR"},
    {44, "INCONSISTENT RECORD TYPE"},
    {45, "KEYWORD VALUE ERROR IN OPEN STATEMENT"},
    {46, "INCONSISTENT OPEN/CLOSE PARAMETERS"},
    {47, "WRITE TO READONLY FILE"},
    {48, "INVALID ARGUMENT TO FORTRAN RUN-TIME LIBRARY"},
    {49, "INVALID KEY SPECIFICATION"},
    {50, "INCONSISTENT KEY CHANGE OR DUPLICATE KEY"},
    {51, "INCONSISTENT FILE ORGANIZATION"},
    {52, "SPECIFIED RECORD LOCKED"},
    {53, "NO CURRENT RECORD"},
    {54, "REWRITE ERROR"},
    {55, "DELETE ERROR"},
    {56, "UNLOCK ERROR"},
    {57, "FIND ERROR"},
    {59, "LIST-DIRECTED I/O SYNTAX ERROR"},
    {60, "INFINITE FORMAT LOOP"},
    {61, "FORMAT/VARIABLE-TYPE MISMATCH"},
    {62, "SYNTAX ERROR IN FORMAT"},
    {63, "OUTPUT CONVERSION ERROR"},
    {64, "INPUT CONVERSION ERROR"},
    {66, "OUTPUT STATEMENT OVERFLOWS RECORD"},
    {67, "INPUT STATEMENT REQUIRES TOO MUCH DATA"},
    {68, "VARIABLE FORMAT EXPRESSION VALUE ERROR"},
    {600, "ACCESS NOT ALLOWED"},
    {601, "FILE ALREADY EXISTS"},
    {602, "FILE NOT FOUND"},
    {603, "TOO MANY OPEN FILES"},
    {605, "ILLEGAL STRUCTURE FOR UNFORMATTED FILE"},
    {607, "FILE DIVO-ONLY OR LOCKED AGAINST WRITING"},
    {608, "NO SPACE LEFT ON DEVICE"},
    {612, "FILE NOT OPEN FOR READING OR FILE LOCKED"},
    {613, "END OF FILE ENCOUNTERED"},
    {616, "INVALID NUMBER IN INPUT"},
}};

}  // namespace

void OPNFIL(int unit, std::string_view prefix, std::string_view name, std::string_view suffix,
            std::string_view status, std::string_view form, int& ios) {
  std::string file(255, ' ');
  FILNAM(prefix, name, suffix, file);
  file = trimmed(file);

  // The form, with an optional "=nnnn" record length.
  std::string form_word(form.substr(0, 20));
  std::int64_t record_length = 0;
  if (std::size_t eq = form_word.find('='); eq != std::string::npos) {
    std::string digits = form_word.substr(eq + 1, 4);
    record_length = plat::read_int(digits).value_or(0);
    form_word.resize(eq);
  }
  form_word = trimmed(form_word);
  if (form_word == "IEEE-UNFORMATTED") form_word = "UNFORMATTED";

  std::string word = trimmed(status);
  plat::OpenSpec spec;
  spec.file = file;
  spec.access = plat::Access::Sequential;
  spec.record_length = record_length > 0 ? record_length : 0;
  if (word == "OLD") {
    spec.status = plat::OpenStatus::Old;
  } else if (word == "DIVO") {
    spec.status = plat::OpenStatus::Old;
    spec.read_only = true;
  } else if (word == "APPEND") {
    spec.status = plat::OpenStatus::Old;
    spec.append = true;
  } else if (word == "NEW" || word == "PRINT") {
    if (!file.empty()) {
      int ignored = 0;
      RENFIL(file, file + ".bak", ignored);
    }
    spec.status = plat::OpenStatus::New;
  } else if (word == "SCRATCH") {
    spec.status = plat::OpenStatus::Scratch;
  } else if (word == "UNKNOWN") {
    spec.status = plat::OpenStatus::Unknown;
  } else {
    return;  // no open; the caller's status stays
  }
  if (form_word == "FORMATTED" || form_word.empty()) {
    spec.form = plat::Form::Formatted;
  } else if (form_word == "UNFORMATTED") {
    spec.form = plat::Form::Unformatted;
  } else {
    ios = plat::kIosKeyword;
    return;
  }
  ios = plat::ru_open(unit, spec);
  if (ios == 0 && !spec.append) (void)plat::ru_rewind(unit);
}

void OPNOLD(int unit, std::string_view prefix, std::string_view name, std::string_view suffix,
            std::string_view /*status*/, std::string_view form, int& ios) {
  OPNFIL(unit, prefix, name, suffix, "OLD", form, ios);
}

void OPNRED(int unit, std::string_view prefix, std::string_view name, std::string_view suffix,
            std::string_view status, std::string_view form, int& ios) {
  const std::string_view word = trimmed(status) == "OLD" ? "OLD" : "DIVO";
  OPNFIL(unit, prefix, name, suffix, word, form, ios);
  if (ios != plat::kIosFileNotFound) return;
  const std::string found = ExistingFileName(prefix, name, suffix);
  std::string file(255, ' ');
  FILNAM(prefix, name, suffix, file);
  if (found == trimmed(file)) return;
  OPNFIL(unit, "", found, "", word, form, ios);
}

namespace {

// The one entry of CANDIDATES whose name is WANTED but for letter case; empty when none or more
// than one.
std::string only_match(const std::vector<std::string>& candidates, std::string_view wanted) {
  std::string found;
  for (const std::string& candidate : candidates) {
    if (!StrEqNoCase(candidate, wanted)) continue;
    if (!found.empty()) return {};  // more than one: none is taken
    found = candidate;
  }
  return found;
}

}  // namespace

std::string ExistingFileName(std::string_view prefix, std::string_view name,
                             std::string_view suffix) {
  std::string file(255, ' ');
  FILNAM(prefix, name, suffix, file);
  const std::string path(trimmed(file));
  if (path.empty() || plat::path_exists(path)) return path;
  // Answers are read in upper case: a file to be read is also found when only the letter case
  // of its name, or of the folders on its way, differs, as long as one entry matches at each step.
  std::string found = path.front() == '/' ? "/" : "";
  std::size_t start = found.size();
  for (;;) {
    const std::size_t slash = path.find('/', start);
    const bool last = slash == std::string::npos;
    const std::string part = path.substr(start, last ? std::string::npos : slash - start);
    const std::string folder = found.empty() ? "." : found;
    std::string step = part;
    // A folder step wants a folder: a file of the same letters does not stand in its way.
    const bool there = last ? plat::path_exists(found + part) : plat::is_folder(found + part);
    if (!part.empty() && part != "." && part != ".." && !there) {
      step = only_match(last ? plat::regular_files(folder) : plat::sub_folders(folder), part);
      // A new file: the folders found on the way, and its own name as given.
      if (step.empty() && last) return found + part;
      if (step.empty()) return path;
    }
    found += step;
    if (last) return found;
    found += '/';
    start = slash + 1;
  }
}

std::string WithSuffixOnce(std::string_view name, std::string_view suffix) {
  const std::string typed = trimmed(name);
  const std::string end = trimmed(suffix);
  if (end.empty()) return typed;
  if (typed.size() >= end.size() && StrEqNoCase(std::string_view(typed).substr(typed.size() - end.size()), end)) {
    return typed;
  }
  return typed + end;
}

std::string NamedFileName(std::string_view prefix, std::string_view name,
                          std::string_view suffix) {
  return ExistingFileName(prefix, WithSuffixOnce(name, suffix), "");
}

int MoveAsideUnlessHeld(const std::string& file, bool* moved) {
  if (moved != nullptr) *moved = false;
  if (file.empty()) return 0;
  if (plat::ru_file_locked(file)) return plat::kIosFileLocked;
  int status = 0;
  RENFIL(file, file + ".bak", status);
  if (moved != nullptr) *moved = status == 0;
  return 0;
}

int OpenHeldNew(int unit, const std::string& file) {
  if (MoveAsideUnlessHeld(file) != 0) return plat::kIosFileLocked;
  const plat::OpenSpec spec{.file = file, .status = plat::OpenStatus::New, .lock = true};
  const int ios = plat::ru_open(unit, spec);
  // Another run made the file between the move and the create, and holds it now.
  if (ios == plat::kIosFileExists && plat::ru_file_locked(file)) return plat::kIosFileLocked;
  return ios;
}

namespace {

// Numbered names tried beside a file that another live run holds.
constexpr int kNumberedNames = 99;

// FILE with "-N" before its suffix (MARLINEX.MLG: MARLINEX-2.MLG), or after it when it has none.
std::string numbered_name(const std::string& file, int n) {
  const std::size_t slash = file.rfind('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  std::size_t at = file.rfind('.');
  if (at == std::string::npos || at <= base) at = file.size();
  return file.substr(0, at) + "-" + std::to_string(n) + file.substr(at);
}

}  // namespace

int OpenHeldOrNumbered(int unit, const std::string& file, std::string& taken) {
  taken = file;
  int ios = OpenHeldNew(unit, file);
  for (int n = 2; ios == plat::kIosFileLocked && n <= kNumberedNames; ++n) {
    taken = numbered_name(file, n);
    ios = OpenHeldNew(unit, taken);
  }
  if (ios != 0) taken = file;
  return ios;
}

void OPNPRT(int unit, std::string_view prefix, std::string_view name, std::string_view suffix,
            std::string_view status, int& ios) {
  OPNFIL(unit, prefix, name, suffix, trimmed(status) == "NEW" ? "NEW" : "PRINT", "FORMATTED", ios);
}

void OPNSCR(int unit, std::string_view form, int& ios) {
  OPNFIL(unit, "", "", "", "SCRATCH", form, ios);
}

void OPNAPP(int unit, std::string_view prefix, std::string_view name, std::string_view suffix,
            std::string_view status, int& ios) {
  OPNFIL(unit, prefix, name, suffix, status, "FORMATTED", ios);
  std::string word = trimmed(status);
  if (ios == 0 && (word == "APPEND" || word == "NEW")) ios = write_date_lines(unit, "OPENED");
}

void WRIHDR(int unit, std::string_view program, std::string_view version,
            std::string_view version2, int& ios) {
  std::vector<std::string> lines(4, std::string(72, ' '));
  FILHDR(program, version, version2, 4, lines);
  ios = 0;
  for (int i = 1; i < 4; ++i) {
    std::string_view line = lines[i];
    std::string tail = line.size() > 8 ? trimmed(line.substr(8)) : "";
    ios = plat::ru_write_line(unit, "%% " + tail);
    if (ios != 0) return;
  }
  ios = plat::ru_write_line(unit, "%%");
}

void OPNDAF(int unit, std::string_view prefix, std::string_view name, std::string_view suffix,
            std::string_view status, int recl, int& ios) {
  ios = 0;
  // One data base, one run: the file's lock is held while it is open.
  OPNSDF(unit, prefix, name, suffix, status, recl, "UNFORMATTED", ios, true);
}

void CLODAT(int unit, int& flag) {
  if (flag == -1) {
    (void)write_date_lines(unit, "CLOSED");
    (void)plat::ru_endfile(unit);
  }
  int ios = 0;
  CLOUNI(unit, ios);
  flag = ios;
}

void CLOUNI(int unit, int& ios) { ios = plat::ru_close(unit); }
void CLOSEU(int unit, int& ios) { CLOUNI(unit, ios); }
void CLOSEF(int unit, int& ios) { CLOUNI(unit, ios); }

void CLOFIL(int unit, int& status) {
  if (unit >= 0) CLSUNI(unit, status);
}

void FILNAM(std::string_view prefix, std::string_view name, std::string_view suffix,
            std::string& out) {
  std::string joined = trimmed(prefix) + trimmed(name) + trimmed(suffix);
  fill_fixed(out, joined);
}

void RENFIL(std::string_view old_name, std::string_view new_name, int& status) {
  std::string from = trimmed(old_name), to = trimmed(new_name);
  if (from.size() >= 256 || to.size() >= 256) {
    status = -2;
    return;
  }
  RenameReplace(from, to, status);
}

void SCRNAM(std::string& name) {
  FilesState& s = state();
  if (s.scratch_name.empty()) {
    std::string folder(255, ' ');
    GETENV("TMPDIR", folder);
    // Scratch files live in a folder of our own: a guessable name in a shared folder could be
    // taken over by another user before we create the file.
    std::string prefix = plat::make_private_folder(trimmed(folder));
    s.private_folder = prefix;
    if (prefix.empty()) prefix = trimmed(folder);
    if (!prefix.empty()) prefix += '/';
    std::string user(20, ' ');
    GETUSR(user);
    std::string who = trimmed(user);
    if (who.empty()) who = "TMP";
    std::int32_t pid = 0;
    GETPID(pid);
    std::string digits = plat::edit_i(pid % 10000, 10, 10);
    std::string joined(80, ' ');
    FILNAM(prefix, who, digits, joined);
    s.scratch_name = joined;
  }
  fill_fixed(name, s.scratch_name);
}

void IOSTXT(int ios, std::string& text) {
  if (text.empty()) text.assign(72, ' ');
  std::fill(text.begin(), text.end(), ' ');
  std::string number = plat::edit_i(ios, 6);
  for (const IosEntry& e : kIosTexts) {
    if (plat::edit_i(e.number, 6) == number) {
      std::string entry = number + ":" + std::string(e.text);
      text.replace(0, std::min(entry.size(), text.size()), entry.substr(0, text.size()));
      return;
    }
  }
  std::string_view head = "OPERATING SYSTEM MESSAGE NO.:";
  text.replace(0, std::min(head.size(), text.size()), head.substr(0, text.size()));
  if (text.size() >= 36) text.replace(30, 6, number);
}

void ErrnoText(int errnum, std::string& text) {
  std::string message = plat::error_text(errnum);
  if (text.empty()) {
    text = message;
    return;
  }
  std::size_t n = std::min(message.size(), text.size());
  text.replace(0, n, message.substr(0, n));
  std::fill(text.begin() + static_cast<std::ptrdiff_t>(n), text.end(), '\0');
}

void files_reset_for_tests() {
  // Tests start many runs in one process: each run's scratch folder goes once it is empty.
  if (!state().private_folder.empty()) plat::remove_empty_folder(state().private_folder);
  state() = FilesState{};
}

}  // namespace svc
