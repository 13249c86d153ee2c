// The command loop and the "#" command.
//
// The commands that work on the current selection are refused with message -19 while no selection
// is current (no DIVO yet): they must not reach the store without a selection directory. A
// refusal ends only that command: a command input file goes on.
#include "app/appcommon.h"
#include "app/docomd.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "app/cmddel.h"
#include "app/cmdset.h"
#include "app/dbase.h"
#include "app/mxtdis.h"
#include "app/divo.h"
#include "app/heading.h"
#include "app/mxtdef.h"
#include "app/mxtpri.h"
#include "app/partab.h"
#include "app/tables.h"
#include "cmdinput/cmdinput.h"
#include "pictures/vemo.h"
#include "services/files.h"
#include "services/pemrud.h"
#include "services/teluma.h"

namespace app {

namespace {

enum Command {
  kDefine = 1,
  kChange,
  kDelete,
  kPrint,
  kDisplay,
  kPlot,
  kSet,
  kDivo,
  kNumber,
  kExit
};

const std::array<std::string, 10> kCommands = {"DEFINE", "CHANGE",  "DELETE", "PRINT",
                                               "DISPLAY", "PLOT",   "SET",    "DIVO",
                                               "#",       "EXIT"};
// Commands whose answers go to the command log.
constexpr std::array<bool, 10> kLogged = {true, true, true, true, false,
                                          true, false, true, false, false};
constexpr int kMaxDataTypes = 20;
constexpr int kAllCommands = 1000000;

// Ends a refused command: the rest of its input line belongs to it and is skipped, and a
// command input file goes on with its next line.
void end_refused_command() {
  cmd::CLRALV();
  cmd::TRMSTA();
}

// The unit of a plot file that the file layer opens.
constexpr int kPlotUnit = 18;

// Message -5 for the plot file that could not be opened, with its whole name.
void report_plot_file_failure(const std::string& suffix, int status) {
  std::string full;
  svc::FILNAM(text_parameter(param::kFilePrefix), text_parameter(param::kDataBaseName), suffix,
              full);
  ReportOpenFailure("PLOT", full, status);
}

// Opens the hardcopy device and its plot file; false (reported, the answer discarded) when
// the file cannot be opened, so that the next PLOT tries again.
bool open_hardcopy() {
  int unit = kPlotUnit;
  std::string suffix = text_parameter(param::kPlotSuffix, 10);
  int status = 0;
  pic::HCPDEV(" ", integer_parameter(param::kHardcopyDevice), unit,
              text_parameter(param::kFilePrefix), text_parameter(param::kDataBaseName), suffix,
              status);
  if (status == 0) return true;
  report_plot_file_failure(std::string(trimmed(suffix)), status);
  cmd::NEWTRY(1);
  return false;
}

// Message -19 for a command that needs a selection when none is current; true when refused.
bool refused_without_selection() {
  if (SelectionCurrent()) return false;
  MXPMSG(-19);
  svc::MSGUSE(2);
  end_refused_command();
  return true;
}

// Runs the handler of COMMAND (DEFINE to PLOT, the commands of the data-type loop) for the
// data type INDEX.
void run_handler(int command, int index, int print_flag) {
  switch (command) {
    case kPrint:
      MXTPRI(print_flag, index);
      break;
    case kDefine:
      MXTDEF(1, index);
      break;
    case kChange:
      MXTDEF(2, index);
      break;
    case kDelete:
      CMDDEL(index);
      break;
    case kDisplay:
    case kPlot:
      MXTDIS(index, command == kDisplay ? 1 : 2);
      break;
  }
}

// The data-type loop of DEFINE to PLOT: the data type question until END.
void data_type_loop(int command, int& print_flag) {
  const std::string& word = kCommands[command - 1];
  // DISPLAY and PLOT read the series of the selection's results file: before a DIVO there are none.
  const bool needs_selection = command == kDefine || command == kChange || command == kDelete ||
                               command == kDisplay || command == kPlot;
  for (;;) {
    if (command == kPrint) {
      print_flag = integer_parameter(param::kPrintToScreen) != 0 ? 1 : 0;
      if (print_flag == 0 && refused_without_selection()) return;
      PRIHDG(print_flag);
    } else if (needs_selection && refused_without_selection()) {
      return;
    }
    cmd::WRILOG();
    int deflt = 0;
    int count = 0;
    std::string set_prompt;
    std::vector<std::string> list;
    ALTSET(-(900 + command), kMaxDataTypes, deflt, set_prompt, list, count);
    std::string prompt =
        std::string(trimmed(word)) + " " + std::string(trimmed(set_prompt));
    if (prompt.size() > 50) prompt.resize(50);
    int data_type = deflt;
    cmd::NXTALT(data_type, deflt, prompt, std::span<const std::string>(list).first(count));
    if (cmd::CHKBRK() || data_type == deflt) return;
    run_handler(command, data_type, print_flag);
    if (cmd::CHKBRK()) return;
  }
}

}  // namespace

void DOCOMD(int& domain, std::string& dbstat, int& exit) {
  exit = 1;
  domain = 0;
  int print_flag = 1;
  bool hardcopy_open = false;
  int command = 1;
  for (;;) {
    cmd::NXTCOM(command, "# ", kCommands);
    if (cmd::CHKBRK()) continue;
    if (command < 0) {
      cmd::WRILOG();
      return;
    }
    if (command < 1 || command > 10) {
      MXPMSG(-1);
      svc::MSGINT(command);
      svc::MSGUSE(5);
      cmd::WRILOG();
      return;
    }
    if (kLogged[command - 1]) {
      cmd::SETLFL();
    } else {
      cmd::CLRLFL();
    }
    switch (command) {
      case kSet:
        CMDSET(print_flag, domain, dbstat, 1);
        if (!cmd::CHKBRK() && domain != 0) {
          exit = 0;
          return;
        }
        break;
      case kDivo:
        // An old data base without a selection was never tied to results: DIVO may do it.
        if (trimmed(dbstat) == "NEW" || !DataBaseHasSelection()) {
          std::string status_text = "NEW";
          int status = 0;
          CMDREA(status_text, status);
          if (status_text == "OLD") dbstat = "OLD";
          if (status != 0 && !cmd::CHKBRK()) end_refused_command();
        } else {
          svc::MSGPUT("READING A RESULTS INTERFACE FILE IS ONLY");
          svc::MSGPUT("ALLOWED WHIT A NEW MARLINEX DATA BASE");
          svc::MSGUSE(2);
          cmd::NEWTRY(1);
        }
        break;
      case kNumber:
        CMDNUM(integer_parameter(param::kCommandInputUnit));
        break;
      case kExit:
        cmd::WRILOG();
        return;
      case kPlot:
        if (!hardcopy_open) {
          if (!open_hardcopy()) break;
          hardcopy_open = true;
        }
        data_type_loop(command, print_flag);
        break;
      default:
        data_type_loop(command, print_flag);
        break;
    }
  }
}

void CMDNUM(int unit) {
  if (!cmd::ISTERM()) {
    cmd::SETTRM();
    return;
  }
  cmd::SETNXF();
  cmd::ALWINT();
  const std::array<std::string, 1> all = {"ALL"};
  int answer = 1;
  cmd::NXTALT(answer, 1, "Number of commands", all);
  if (cmd::CHKBRK()) return;
  const int n = answer == 1 ? kAllCommands : cmd::GETAIN();
  cmd::SETINP(unit, n + 1);
}

}  // namespace app
