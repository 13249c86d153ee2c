// SET and SET GRAPHICS (see cmdset.h).
//
// Rules that hold:
// 1. Every question is followed by the interrupt test; when it reports the command given up,
//    SET returns without another question (so ".." or Ctrl+C at any question ends SET).
// 2. The print unit is open exactly while the print-file-open flag is set, and then holds the
//    file named in the state: a new print file that cannot be opened gives the old one back.
// 3. No page length below the smallest page the reports fit on (heading.h) is stored but 0,
//    which means no paging.
// 4. A device number reaches the picture module only when the display list holds it.
//
//   print file: NONE --DESTINATION FILE, opened--> OPEN(name) --FILE NAME other, opened-->
//   OPEN(other);  OPEN(name) --FILE NAME other, refused: name reopened for appending--> OPEN(name)
#include "app/cmdset.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/altsef.h"
#include "app/appcommon.h"
#include "app/dbase.h"
#include "app/definitions.h"
#include "app/divo.h"
#include "app/filenames.h"
#include "app/heading.h"
#include "app/partab.h"
#include "app/resins.h"
#include "app/start.h"
#include "app/tables.h"
#include "cmdinput/cmdinput.h"
#include "pictures/vemo.h"
#include "results/resfile.h"
#include "results/reslist.h"
#include "services/banner.h"
#include "services/files.h"
#include "services/pemrud.h"
#include "services/teluma.h"
#include "store/bruvik.h"
#include "store/ludra.h"
#include "store/names.h"

namespace app {

namespace {

constexpr int kEntryLength = 35;
constexpr int kMaxAlternatives = 20;
constexpr int kTextLength = 40;
constexpr int kMaxDevices = 20;
constexpr int kDeviceNameLength = 26;
// Integer 6 of the data base's global value record: the display device.
constexpr int kDeviceGlobal = 6;
constexpr std::string_view kTitleKey = "TEXT6";

struct SetState {
  bool print_file_open = false;
  std::string print_file;  // full name of the open print file
  std::string print_file_asked;  // the name it was asked under (another when a live run held that)
};

SetState& state() {
  static SetState s;
  return s;
}

// An alternative set of SET: its prompt, entries and default position.
struct Menu {
  std::string prompt;
  std::vector<std::string> entries;
  int deflt = 0;
};

Menu alternative_set(int number) {
  Menu m;
  int count = 0;
  ALTSEF(-number, kMaxAlternatives, m.deflt, m.prompt, m.entries, count, kEntryLength);
  m.entries.resize(static_cast<std::size_t>(count));
  return m;
}

std::string prompt(int number) {
  std::string text;
  GETPRO(number, text);
  return std::string(trimmed(text));
}

// The answer to MENU with default DEFLT (1-based); false when the command was given up.
bool ask(const Menu& m, int& answer, int deflt) {
  answer = deflt;
  cmd::NXTALT(answer, deflt, trimmed(m.prompt), m.entries);
  return !cmd::CHKBRK();
}

// A text answer of WIDTH characters with default DEFLT; false when the command was given up.
bool ask_text(std::string& text, int width, std::string_view deflt, std::string_view question) {
  text.assign(static_cast<std::size_t>(width), ' ');
  int length = 0;
  cmd::NXTTXT(text, length, trimmed(deflt), question);
  return !cmd::CHKBRK();
}

// Discards the refused answer; false when that gave up the command (input from a file).
bool try_again() {
  cmd::NEWTRY(1);
  return !cmd::CHKBRK();
}

std::string full_name(std::string_view prefix, std::string_view name, std::string_view suffix) {
  return svc::NamedFileName(trimmed(prefix), trimmed(name), trimmed(suffix));
}

// ---- PRINT ----

// Opens FULL as the new print file with the long banner, its lock held while it is open; when
// another live run holds FULL, the first numbered name beside it that none holds, said on the
// terminal and the output log. The I/O status.
int open_print_file(const std::string& full) {
  const int unit = integer_parameter(param::kPrintUnit);
  std::string taken;
  const int ios = svc::OpenHeldOrNumbered(unit, full, taken);
  if (ios != 0) {
    ReportOpenFailure("PRINT", full, ios);
    return ios;
  }
  if (taken != full) {
    svc::MSGPUT("PRINT FILE " + std::string(full.size(), '$') + " IS IN USE BY ANOTHER RUN, THIS RUN'S IS " +
                std::string(taken.size(), '$'));
    svc::MSGTXT(full);
    svc::MSGTXT(taken);
    svc::MSGUSE(1);
  }
  std::string name(8, ' '), title(100, ' '), version(10, ' '), update(10, ' '), fifth(100, ' '),
      date(11, ' ');
  MARVRS(name, title, version, update, fifth, date);
  svc::BANNER(unit, name, title, version, update, fifth, date, "LONG ");
  SetState& s = state();
  s.print_file_open = true;
  s.print_file = taken;
  s.print_file_asked = full;
  return 0;
}

std::string print_file_of(std::string_view name) {
  return full_name(text_parameter(param::kFilePrefix), name, text_parameter(param::kPrintSuffix));
}

void to_screen(int& print_flag) {
  print_flag = 1;
  PUTI(param::kPrintToScreen, 1);
}

bool set_destination(int& print_flag) {
  const Menu m = alternative_set(1203);
  for (;;) {
    int choice = 0;
    if (!ask(m, choice, m.deflt)) return false;
    if (choice != 2) {
      to_screen(print_flag);
      cmd::TRMSTA();
      return true;
    }
    if (!state().print_file_open &&
        open_print_file(print_file_of(text_parameter(param::kPrintFileName))) != 0) {
      if (!try_again()) return false;
      continue;
    }
    print_flag = 0;
    PUTI(param::kPrintToScreen, 0);
    cmd::TRMSTA();
    return true;
  }
}

// The print file under another name: the open one is closed and the new one opened; when that
// fails the old one is reopened for appending, so that the print destination stays open.
bool reopen_print_file(const std::string& full, int& print_flag) {
  SetState& s = state();
  const int unit = integer_parameter(param::kPrintUnit);
  int ios = 0;
  svc::CLOSEU(unit, ios);
  s.print_file_open = false;
  if (open_print_file(full) == 0) {
    PageResetFlag() = 1;
    return true;
  }
  svc::OPNAPP(unit, "", s.print_file, "", "APPEND", ios);
  if (ios == 0) {
    s.print_file_open = true;
  } else {
    ReportOpenFailure("PRINT", s.print_file, ios);
    s.print_file.clear();
    to_screen(print_flag);
  }
  return false;
}

bool set_print_file(int& print_flag) {
  const Menu m = alternative_set(1204);
  for (;;) {
    int choice = 0;
    if (!ask(m, choice, m.deflt)) return false;
    if (choice == 2) {
      PUTI(param::kPrintFileKind, 0);
      cmd::TRMSTA();
      return true;
    }
    std::string name;
    if (!AskFileNamePart(name, kTextLength, text_parameter(param::kPrintFileName), prompt(-1205),
                         "FILE NAME", NamePart::Required)) {
      return false;
    }
    const std::string full = print_file_of(name);
    if (state().print_file_open && full != state().print_file_asked &&
        !reopen_print_file(full, print_flag)) {
      if (!try_again()) return false;
      continue;
    }
    PUTC(param::kPrintFileName, name);
    PUTI(param::kPrintFileKind, 1);
    cmd::TRMSTA();
    return true;
  }
}

bool set_format() {
  const Menu m = alternative_set(1206);
  int choice = 0;
  if (!ask(m, choice, m.deflt)) return false;
  PUTC(param::kNumberFormat, trimmed(m.entries[static_cast<std::size_t>(choice - 1)]));
  return true;
}

bool set_page_size() {
  const Menu m = alternative_set(1207);
  int choice = 0;
  if (!ask(m, choice, m.deflt)) return false;
  if (choice == 3) return true;
  const int number = choice == 2 ? param::kFilePageLength : param::kScreenPageLength;
  const std::int32_t current = integer_parameter(number);
  for (;;) {
    std::int32_t lines = current;
    cmd::NXTINT(lines, current, prompt(-1208));
    if (cmd::CHKBRK()) return false;
    lines = std::max(lines, 0);
    if (lines == 0 || lines >= kSmallestPageLength) {
      PUTI(number, lines);
      cmd::TRMSTA();
      return true;
    }
    MXPMSG(-34);
    svc::MSGINT(kSmallestPageLength);
    svc::MSGUSE(-1);
    if (!try_again()) return false;
  }
}

bool set_print(int& print_flag) {
  const Menu m = alternative_set(1202);
  for (;;) {
    int choice = 0;
    if (!ask(m, choice, m.deflt)) return false;
    bool go_on = true;
    switch (choice) {
      case 1: go_on = set_destination(print_flag); break;
      case 2: go_on = set_print_file(print_flag); break;
      case 3: go_on = set_format(); break;
      case 4: go_on = set_page_size(); break;
      default: return true;
    }
    if (!go_on) return false;
  }
}

// ---- COMMAND-INPUT-FILE ----

bool set_command_input_file() {
  for (;;) {
    std::string prefix, name;
    if (!AskFileNamePart(prefix, kTextLength, text_parameter(param::kFilePrefix), prompt(-1104),
                         "FILE PREFIX")) {
      return false;
    }
    if (!AskFileNamePart(name, kTextLength, "", prompt(-1209), "FILE NAME", NamePart::MayBeEmpty, false)) return false;
    // Read from a command input file: the file the "#" command reads is not changed.
    if (!cmd::ISTERM()) return true;
    const std::string file = full_name(prefix, name, text_parameter(param::kLogSuffix));
    const bool log_name = trimmed(name) == trimmed(text_parameter(param::kDataBaseName)) &&
                          trimmed(prefix) == trimmed(text_parameter(param::kFilePrefix));
    if (log_name || cmd::IsCommandLogFile(file)) {
      MXPMSG(-67);
      svc::MSGUSE(-1);
      if (!try_again()) return false;
      continue;
    }
    PUTC(param::kCommandInputName, name);
    cmd::TRMSTA();
    const int unit = integer_parameter(param::kCommandInputUnit);
    if (integer_parameter(param::kCommandInputOpen) == 1) {
      int flag = 0;
      svc::CLODAT(unit, flag);
      PUTI(param::kCommandInputOpen, 0);
    }
    int ios = 0;
    svc::OPNAPP(unit, "", file, "", "OLD", ios);
    if (ios != 0) {
      ReportOpenFailure("INPUT", file, ios);
      if (!try_again()) return false;
      continue;
    }
    PUTI(param::kCommandInputOpen, 1);
    return true;
  }
}

// ---- SUPERELEMENT ----

void report_status(std::string_view first, int status) {
  svc::MSGPUT(first);
  svc::MSGPUT("ISTAT = $$$$$$$$");
  svc::MSGINT(status);
  svc::MSGUSE(5);
}

// The selection (N, 0) made current, made first (with the results file recorded) when missing;
// false when the data base refused.
bool make_selection_current(std::int32_t n, std::int32_t index) {
  int exists = 0, status = 0;
  store::EXSSEL(n, 0, exists, status);
  if (status != 0) return false;
  if (exists == 0) {
    store::NEWSEL(n, 0, status);
    if (status != 0) return false;
  }
  store::CURSEL(n, 0, status);
  if (status != 0) return false;
  if (exists == 0) RecordResultsFile(index);
  return true;
}

bool set_superelement() {
  // Without a results file the results layer answers from its scratch file: nothing to choose.
  if (!ResultsFileOpen()) {
    MXPMSG(-19);
    svc::MSGUSE(2);
    return false;
  }
  for (;;) {
    int top = 0, status = 0;
    res::CSEL73(top, status);
    if (status < 0) {
      report_status("ERROR IN SELECTING SUPERELEMENT HIERARCHY", status);
      return false;
    }
    std::vector<int> list(res::kListCapacity, 0);
    int count = 0;
    res::GESLST(1, list, count, status);
    if (status < 0) return false;
    int listed = 0;
    res::DUXLST(integer_parameter(param::kOutputUnit), list, count, listed);
    const std::int32_t current = integer_parameter(param::kCurrentSuperelement);
    std::int32_t n = current;
    cmd::NXTINT(n, current, prompt(-4102));
    if (cmd::CHKBRK()) return false;
    if (n <= 0 || n > integer_parameter(param::kLargestInteger)) {
      MXPMSG(-9);
      svc::MSGINT(n);
      svc::MSGUSE(-1);
      if (!try_again()) return false;
      continue;
    }
    int index = 0;
    if (count == 0) {
      n = 1;  // the top superelement, selected above
    } else if (n > count) {
      svc::MSGPUT("GIVEN SUPERELEMENT DOES NOT EXSISTS");
      svc::MSGPUT("ON THE RESULTS DATA BASE");
      svc::MSGUSE(2);
      if (!try_again()) return false;
      continue;
    } else {
      index = list[static_cast<std::size_t>(n - 1)];
      res::CSEL73(index, status);
      if (status < 0) {
        report_status("ERROR IN SELECTING SUPERELEMENT", status);
        return false;
      }
    }
    if (!make_selection_current(n, index)) return false;
    PUTI(param::kCurrentSuperelement, n);
    StoreBodyCharacteristics(n);
    cmd::TRMSTA();
    return true;
  }
}

// ---- GLOBAL-VARIABLES ----

// The user title "TEXT6": made, or its text rewritten.
void set_user_title() {
  std::int32_t entry = store::NULPTR(), second = 0;
  std::string key(kKeyNameLength, ' ');
  svc::fill_fixed(key, kTitleKey);
  store::GPENAM(key, kKeyNameLength, entry, second);
  std::int32_t type = 0, pointer = store::NULPTR();
  if (entry != store::NULPTR()) store::GNAMP(entry, type, pointer);
  if (pointer != store::NULPTR() && type != kUserTitleType) {
    // The name belongs to a definition of another kind: GETDAT says so, nothing is changed.
    ResultWorkArrays& w = ResultWork();
    std::string text(kMaxResultText, ' ');
    int ni = 0, np = 0, nr = 0, istat = 0;
    GETDAT(key, kUserTitleType, text, ni, np, nr, w.idata, w.pdata, w.rdata, istat);
    return;
  }
  ResultWorkArrays& w = ResultWork();
  std::string keynam(kMaxResultText, ' ');
  std::string text(kMaxResultText, ' ');
  int ni = 0, np = 0, nr = 0;
  if (pointer != store::NULPTR()) {
    GETRES(pointer, keynam, text, kUserTitleType, ni, np, nr, w.idata, w.pdata, w.rdata);
  } else {
    svc::fill_fixed(text, "TALVO:MARLINEX " + text_parameter(param::kVersion, 7));
  }
  std::string answer;
  if (!ask_text(answer, kMaxResultText, std::string_view(text).substr(0, kTextLength),
                prompt(-1225))) {
    return;
  }
  if (pointer != store::NULPTR()) {
    PUTRES(pointer, 0, keynam, answer, kUserTitleType, ni, np, nr, w.idata, w.pdata, w.rdata);
    return;
  }
  const std::array<std::int32_t, 1> idata = {0};
  (void)CreateNamedResult(kTitleKey, kUserTitleType, answer, idata);
}

bool set_global_variables() {
  const Menu set = alternative_set(1222);
  // Only TEXT and END: the other entries belong to the frequency domain.
  Menu m{set.prompt, {set.entries[1], set.entries[3]}, 2};
  for (;;) {
    int choice = 0;
    if (!ask(m, choice, m.deflt)) return false;
    if (choice != 1) return true;
    // The title lives in the current selection: without one there is no name tree to keep it.
    if (!SelectionCurrent()) {
      MXPMSG(-19);
      svc::MSGUSE(2);
      if (!try_again()) return false;
      continue;
    }
    set_user_title();
    if (cmd::CHKBRK()) return false;
  }
}

// ---- GRAPHICS ----

// The position chosen in the alternative set NUMBER with default DEFLT; false when given up.
bool choose(int number, int deflt, int& position) {
  return ask(alternative_set(number), position, deflt);
}

bool set_symbol_size() {
  float current = 0.0F;
  GETR(param::kSymbolSize, current);
  for (;;) {
    float size = current;
    cmd::NXTREA(size, current, prompt(-1212));
    if (cmd::CHKBRK()) return false;
    if (size >= 1.0F && size <= 100.0F) {
      PUTR(param::kSymbolSize, size);
      svc::MSGPUT("SORRY, NOT IMPLEMENTED. NO CHANGE");
      svc::MSGPUT("OF THE SYMBOL-SIZE IN THE PLOT");
      svc::MSGUSE(-1);
      return true;
    }
    MXPMSG(-68);
    svc::MSGUSE(-1);
    if (!try_again()) return false;
  }
}

// The device number answered: a listed name, or a number the display list holds.
bool ask_device(std::int32_t& number) {
  const Menu m = alternative_set(1214);
  std::vector<std::string> names;
  std::vector<std::int32_t> numbers;
  int n = 0, position = 0;
  pic::DEVLST("DISPLAY-LIST", names, numbers, kMaxDevices, n, position, kDeviceNameLength);
  if (position < 0) {
    svc::MSGPUT("MORE DISPLAY DEVICES THAN $$$$ IN THE DEVICE TABLE");
    svc::MSGINT(kMaxDevices);
    svc::MSGSYS("SETGRA");
  }
  if (n == 0) position = 0;
  for (;;) {
    cmd::ALWINT();
    int answer = position;
    cmd::NXTALT(answer, position, trimmed(m.prompt), names);
    if (cmd::CHKBRK()) return false;
    if (answer > n) {
      svc::MSGPUT("DEVICE POSITION $$$$ BEYOND THE DISPLAY LIST");
      svc::MSGINT(answer);
      svc::MSGSYS("SETGRA");
    }
    if (answer > 0) {
      number = numbers[static_cast<std::size_t>(answer - 1)];
      return true;
    }
    number = cmd::GETAIN();
    if (std::find(numbers.begin(), numbers.end(), number) != numbers.end()) return true;
    // A number without a driver must never reach the graphics library: its missing driver
    // would end the run.
    svc::MSGPUT("DEVICE NUMBER $$$$$$$$ IS NOT A DISPLAY DEVICE");
    svc::MSGINT(number);
    svc::MSGUSE(2);
    if (!try_again()) return false;
  }
}

bool set_device() {
  std::int32_t number = 0;
  if (!ask_device(number)) return false;
  std::vector<std::string> names(1, std::string(kDeviceNameLength, ' '));
  std::vector<std::int32_t> numbers(1, number);
  int n = 0, status = 0;
  pic::DEVLST("DISPLAY-DEFAULT", names, numbers, 1, n, status, kDeviceNameLength);
  const std::int32_t alternative = integer_parameter(param::kAlternativeScreen);
  if (alternative > 0) number += 100 * alternative;
  PUTI(param::kDisplayDevice, number);
  if (number == pic::IGDEV()) return true;
  pic::GPISEL(number);
  store::PDBVDT(number, kDeviceGlobal, 0.0F, 0, status);
  return status == 0;
}

bool set_alternative_screen() {
  std::int32_t alternative = integer_parameter(param::kAlternativeScreen);
  const int deflt = alternative > 0 ? 1 : 2;
  int position = 0;
  if (!choose(1215, deflt, position)) return false;
  if (position == deflt) return true;
  alternative = -alternative;
  PUTI(param::kAlternativeScreen, alternative);
  std::int32_t number = pic::IGDEV() % 100;
  if (alternative > 0) number += 100 * alternative;
  pic::GPISEL(number);
  PUTI(param::kDisplayDevice, number);
  return true;
}

// A fixed axis: lower and upper value (the upper one asked again until it is the greater).
bool fix_axis(int lower_number, int upper_number, int flag_number, int lower_prompt,
              int upper_prompt) {
  float lower_default = 0.0F, upper_default = 0.0F;
  GETR(lower_number, lower_default);
  GETR(upper_number, upper_default);
  float lower = lower_default;
  cmd::NXTREA(lower, lower_default, prompt(lower_prompt));
  if (cmd::CHKBRK()) return false;
  for (;;) {
    float upper = upper_default;
    cmd::NXTREA(upper, upper_default, prompt(upper_prompt));
    if (cmd::CHKBRK()) return false;
    if (upper > lower) {
      PUTR(lower_number, lower);
      PUTR(upper_number, upper);
      PUTI(flag_number, 1);
      return true;
    }
    MXPMSG(-31);
    svc::MSGUSE(-1);
    if (!try_again()) return false;
  }
}

bool set_fixed_axes() {
  const Menu m = alternative_set(1226);
  for (;;) {
    int choice = 0;
    if (!ask(m, choice, m.deflt)) return false;
    switch (choice) {
      case 1:
        if (!fix_axis(param::kYAxisLower, param::kYAxisUpper, param::kYAxisFixed, -1227, -1228)) {
          return false;
        }
        break;
      case 2: PUTI(param::kYAxisFixed, 0); break;
      case 3:
        if (!fix_axis(param::kXAxisLower, param::kXAxisUpper, param::kXAxisFixed, -1231, -1232)) {
          return false;
        }
        break;
      case 4: PUTI(param::kXAxisFixed, 0); break;
      default: return true;
    }
    cmd::TRMSTA();
  }
}

// An option whose answer is stored as VALUES[position - 1] in parameter NUMBER.
struct Choice {
  int set;
  int number;
  std::array<std::int32_t, 3> values;
};

bool set_choice(const Choice& c, int deflt) {
  int position = 0;
  if (!choose(c.set, deflt, position)) return false;
  PUTI(c.number, c.values[static_cast<std::size_t>(position - 1)]);
  return true;
}

}  // namespace

void CMDSET(int& print_flag, int& domain, std::string& /*dbstat*/, int /*permission*/) {
  // The first three entries of the set; the rest of it belongs to the frequency domain.
  Menu m = alternative_set(1201);
  m.entries.resize(3);
  for (std::string_view entry : {"SUPERELEMENT", "GLOBAL-VARIABLES", "END"}) {
    std::string e(kEntryLength, ' ');
    svc::fill_fixed(e, entry);
    m.entries.push_back(e);
  }
  m.deflt = 6;
  for (;;) {
    int choice = 0;
    if (!ask(m, choice, m.deflt)) return;
    bool go_on = true;
    switch (choice) {
      case 1: go_on = set_print(print_flag); break;
      case 2:
        SETGRA(domain);
        go_on = !cmd::CHKBRK();
        break;
      case 3: go_on = set_command_input_file(); break;
      case 4: go_on = set_superelement(); break;
      case 5: go_on = set_global_variables(); break;
      default: return;
    }
    if (!go_on) return;
  }
}

void SETGRA(int /*domain*/) {
  const Menu m = alternative_set(1211);
  for (;;) {
    int choice = 0;
    if (!ask(m, choice, m.deflt)) return;
    bool go_on = true;
    switch (choice) {
      case 1: go_on = set_symbol_size(); break;
      case 2:
        go_on = set_choice({1213, param::kCharacterType, {0, 1}},
                           integer_parameter(param::kCharacterType) + 1);
        break;
      case 3: go_on = set_device(); break;
      case 4: go_on = set_alternative_screen(); break;
      case 5: go_on = set_choice({1216, param::kComplexDisplay, {2, 1}}, 2); break;
      case 6: go_on = set_choice({1217, param::kAbscissaAxis, {1, 2, 3}}, 1); break;
      case 7: go_on = set_choice({1218, param::kGrid, {1, 2}}, 1); break;
      // ON is the default, against the set's own.
      case 8: go_on = set_choice({1221, param::kColour, {1, 0}}, 1); break;
      case 9: go_on = set_choice({1219, param::kXAxisLog, {1, 2}}, 1); break;
      case 10: go_on = set_choice({1220, param::kYAxisLog, {1, 2}}, 1); break;
      case 11:
        if (!set_fixed_axes()) return;
        continue;
      case 12: {
        int position = 0;
        if (!choose(1233, 2, position)) return;
        if (position == 1) {
          cmd::INPMOD(1);
          return;
        }
        cmd::INPMOD(0);
        continue;
      }
      default: return;
    }
    if (!go_on) return;
    cmd::TRMSTA();
  }
}

void cmdset_reset_for_tests() { state() = SetState{}; }

}  // namespace app
