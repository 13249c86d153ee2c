// The HELP menu: entries registered by name ("HELP MENU " + entry) with the call-by-name
// service, the menu run from the command prompt, and the four built-in texts.
#include <algorithm>
#include <vector>

#include "cmdinput/cirdan_state.h"
#include "cmdinput/menu_hooks.h"
#include "services/grenot_util.h"
#include "services/pemrud.h"
#include "services/teluma.h"
#include "services/wikora.h"

namespace cmd {

namespace {

// Keeps a list of HELP entries and runs the chosen one as a callback looked up by name. HLPINS
// normalizes a name, registers its routine under this prefix plus the name, and only then adds it
// to the shared help_entries list. HLPRUN offers that list, rebuilds the same key from the chosen
// entry and calls the routine with the entry name. The built-in texts are such routines and write
// through the message service; CIRINI clears the list and installs them at start-up.
constexpr std::string_view kCallbackPrefix = "HELP MENU ";
// Longer names are cut, so two names that agree in their first 60 characters count as the same
// entry.
constexpr int kEntryLength = 60;

// Registration and call must both build the key here; a key spelled differently would not find the
// routine.
std::string entry_key(std::string_view name) {
  return std::string(kCallbackPrefix) + std::string(trimmed(name));
}

void cannot_install(std::string_view name) {
  svc::MSGPUT("Cannot install " + std::string(trimmed(name)) + " in HELP menu");
}

// Lets a help routine return without output when it is called with a name other than its own.
bool is_entry(std::string_view name, std::string_view own) {
  return svc::StrEqNoCase(trimmed(name), own);
}

// Each field starts as 40 blanks, so one the version routine leaves alone trims to nothing.
struct VersionRecord {
  std::string name = std::string(40, ' ');
  std::string title = std::string(40, ' ');
  std::string version = std::string(40, ' ');
  std::string update = std::string(40, ' ');
  std::string fifth = std::string(40, ' ');
  std::string date = std::string(40, ' ');
};

// Calls the version routine under KEY; false when none is registered.
bool version_record(std::string_view key, VersionRecord& r) {
  svc::CALVRS(key, r.name, r.title, r.version, r.update, r.fifth, r.date);
  int status = 0;
  // The call itself returns no result; its outcome is fetched here, and any nonzero status counts
  // as not registered.
  svc::CALSTA(1, status);
  return status == 0;
}

bool program_registered() {
  VersionRecord r;
  return version_record("VERSION_0", r);
}

// Leaves the message open, so a caller can append more to it, as HLPSUP does with the program
// version.
void put_line_with(std::string_view label, std::string_view value) {
  svc::MSGPUT(label);
  svc::MSGAPP(2, value);
}

}  // namespace

// IERR is 0 when installed, 1 for a duplicate, 2 when the menu is full and -1 when the
// registration fails. The list is unchanged in every case but 0.
void HLPINS(std::string_view name, svc::RoutineText routine, int& ierr) {
  auto& s = state();
  ierr = 0;
  std::string entry(name.substr(0, std::min<std::size_t>(name.size(), kEntryLength)));
  svc::CNVCAS(entry, "Upper");
  entry = std::string(trimmed(entry));
  // Compared after upper-casing and trimming, so "Support " collides with "SUPPORT". Checking
  // before REGRTN leaves the routine of the existing entry untouched.
  if (std::find(s.help_entries.begin(), s.help_entries.end(), entry) != s.help_entries.end()) {
    svc::MSGPUT(entry + " command already exists in HELP menu");
    cannot_install(entry);
    svc::MSGUSE(1);
    ierr = 1;
    return;
  }
  if (static_cast<int>(s.help_entries.size()) >= kMaxHelpEntries) {
    svc::MSGPUT("Too many commands in HELP menu. Max");
    svc::MSGAPI(1, kMaxHelpEntries);
    svc::MSGAPP(1, "allowed");
    cannot_install(entry);
    svc::MSGUSE(1);
    ierr = 2;
    return;
  }
  int status = 0;
  svc::REGRTN(routine, entry_key(entry), status);
  if (status != 0) {
    svc::MSGPUT("Cannot install command callback routine");
    cannot_install(entry);
    svc::MSGUSE(1);
    ierr = -1;
    return;
  }
  // Added last, so the menu does not offer an entry whose registration failed.
  s.help_entries.push_back(entry);
}

void HLPRUN() {
  auto& s = state();
  bool with_status_list = program_registered();
  std::vector<std::string> list;
  // The answer counts from 1 in this filtered list, not in help_entries. With STATUS-LIST fourth
  // and hidden, an entry installed fifth is number 4 here, so the name must be taken from this
  // list.
  for (const std::string& e : s.help_entries)
    if (with_status_list || e != "STATUS-LIST") list.push_back(e);
  if (list.empty()) return;
  int chosen = s.help_default;
  NXTALT(chosen, s.help_default, "Help", list);
  // Leaving before help_default is stored keeps the earlier default when the command is given up.
  if (CHKBRK()) return;
  if (chosen < 1 || chosen > static_cast<int>(list.size())) return;
  s.help_default = chosen;
  // A copy, because the routine gets the name by non-const reference; the error message below
  // reads the list again to show the entry that was chosen.
  std::string name = list[static_cast<std::size_t>(chosen - 1)];
  svc::CALNMT(entry_key(name), name);
  int status = 0;
  svc::CALSTA(1, status);
  if (status != 0) {
    svc::MSGPUT("Cannot execute callback routine for HELP command:");
    svc::MSGAPP(1, list[static_cast<std::size_t>(chosen - 1)]);
    svc::MSGUSE(1);
  }
}

void HLPSUP(std::string& name) {
  if (!is_entry(name, "SUPPORT")) return;
  svc::MSGPUT("For support, contact the program support of your installation.");
  svc::MSGUSE(0);
  svc::MSGPUT("State the program, its version and the data below.");
  svc::MSGUSE(0);
  VersionRecord program;
  // Without a registered main program only the two contact lines above are given.
  if (!version_record("VERSION_0", program)) return;

  svc::MSGPUT("Please enclose the following information at a");
  svc::MSGAPP(1, "support request:");
  svc::MSGPUT(" ");
  put_line_with("Program          :", trimmed(program.name));
  svc::MSGAPP(2, trimmed(program.version));
  svc::MSGUSE(0);

  std::string_view impl = trimmed(program.update);
  // An empty update is spelled out as "None" here, while the library table below turns "None" into
  // a blank.
  put_line_with("Impl. update     :", impl.empty() ? std::string_view("None") : impl);
  put_line_with("Program date     :", trimmed(program.date));
  std::string date(11, ' ');
  std::string time(8, ' ');
  svc::DATTXT(date);
  svc::TIMTXT(time);
  put_line_with("Access time      :", date + " " + time);
  svc::MSGUSE(0);

  std::string installation(25, ' ');
  std::string processor(25, ' ');
  std::string system(25, ' ');
  std::int32_t adapter = 0;
  std::int32_t upper = 0;
  svc::GETINS(installation, processor, system, adapter, upper);
  put_line_with("Installation     :", trimmed(installation));
  put_line_with("Operating system :", trimmed(system));
  put_line_with("Computer         :", trimmed(processor));
  svc::MSGPUT("CPU id           :");
  svc::MSGAPI(2, adapter);
  svc::MSGPUT(" ");
  svc::MSGUSE(0);

  int modules = 0;
  // Libraries are numbered from 1 without gaps: if VERSION_3 is not registered, the loop ends
  // there and VERSION_4 is not listed.
  for (int k = 1;; ++k) {
    VersionRecord m;
    if (!version_record("VERSION_" + std::to_string(k), m)) break;
    // The heading waits for the first library found, so an empty table prints no heading.
    if (modules == 0) {
      svc::MSGPUT(std::string("Library      Version      Date               I") +
                  "mplementation update");
      svc::MSGUSE(0);
    }
    ++modules;
    std::string_view update = trimmed(m.update);
    if (update == "NONE" || update == "none" || update == "None") update = " ";
    // The four MSGTXT calls fill the $ fields from left to right, so their order must follow the
    // heading, and an empty update still passes a blank for the last field.
    svc::MSGPUT("$$$$$$$$$$   $$$$$$$$$    $$$$$$$$$$$$$$$$$  $$$$$$$$$$$$$$$$$$$$$$$");
    svc::MSGTXT(trimmed(m.name));
    svc::MSGTXT(trimmed(m.version));
    svc::MSGTXT(trimmed(m.date));
    svc::MSGTXT(update.empty() ? std::string_view(" ") : update);
    svc::MSGUSE(0);
  }
  if (modules > 0) {
    svc::MSGPUT(" ");
    svc::MSGUSE(0);
  }
}

void HLPSYN(std::string& name) {
  if (!is_entry(name, "GENERAL-SYNTAX")) return;
  auto& s = state();
  auto message = [](std::initializer_list<std::string_view> parts) {
    svc::MSGPUT(" ");
    bool first = true;
    for (std::string_view p : parts) {
      if (first) {
        svc::MSGPUT(p);
      } else {
        svc::MSGAPP(1, p);
      }
      first = false;
    }
  };
  message({"--------------------", "Selection between alternatives", "--------------------"});
  svc::MSGUSE(0);
  message({"Matching is case insensitive and the alternative",
           "can be abbreviated up to each hyphen (-) as long", "as the abbreviation is unique."});
  svc::MSGUSE(0);
  message({"COMMAND-INPUT-FILE may eg. be abbreviated", "as C-I-F or COMM or co-i"});
  svc::MSGUSE(0);
  message({"------------------------------", "Text input", "------------------------------"});
  svc::MSGUSE(0);
  // Built from the reader's current settings, so the text follows them: after CIRINI it reads
  // "special keys ($ .. ;)".
  std::string keys = "contains blanks or special keys (" + std::string(1, s.abort_line) + " " +
                     s.abort_command + " " + std::string(1, s.all_defaults) + ").";
  message({"Text must be given in single quotes ('') if it", keys,
           "To insert a quote in a text, type it twice."});
  if (s.case_default == 1) {
    svc::MSGPUT("In most or all cases, text input will be");
    svc::MSGAPP(1, "converted to upper case.");
  }
  svc::MSGUSE(0);
  message({"----------------------", "See also HELP SPECIAL-KEYS", "----------------------"});
  svc::MSGPUT(" ");
  svc::MSGUSE(0);
}

void HLPKEY(std::string& name) {
  if (!is_entry(name, "SPECIAL-KEYS")) return;
  auto& s = state();
  // The key field is two characters wide, just enough for the ".." abort command.
  constexpr std::string_view kRow = "  $$     $$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$";
  auto row = [&](std::string_view key, std::string_view function) {
    svc::MSGPUT(kRow);
    svc::MSGTXT(key);
    svc::MSGTXT(function);
  };
  svc::MSGPUT(" ");
  svc::MSGPUT("KEY(S)   Function");
  svc::MSGPUT("------   ------------------------------------------");
  svc::MSGUSE(0);
  row("?", "Give short help text");
  row("!", "Prefix operating system command");
  row(std::string(1, s.all_defaults), "Accept as many defaults as possible");
  svc::MSGUSE(0);
  row(",", "Accept one default");
  row(s.abort_command, "Abort the command");
  row(std::string(1, s.abort_line), "Abort input on command line");
  svc::MSGUSE(0);
  svc::MSGPUT(" ");
  svc::MSGUSE(0);
}

// Unlike the other built-in routines it does not check the name, and the status from STALST is not
// passed on.
void HLPSTL(std::string& name) {
  (void)name;
  int status = 0;
  svc::STALST(status);
}

void HLPNUL() {}

// Goes through the hook table, so the flag is 0 while no menu is connected.
void GETPST(int& flag) { menu::GPIENA(flag); }

void CIRVRS(std::string& name, std::string& title, std::string& version, std::string& update,
            std::string& fifth, std::string& date) {
  // The values in braces follow the order of the arguments after them: version third, date last.
  svc::FillVersion({"CIRDAN", "KELM Command Input Library", "7.1-02", "", "", " 2-DEC-2005"},
                   name, title, version, update, fifth, date);
}

}  // namespace cmd
