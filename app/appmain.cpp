// AppMain, the spine of a run. Each step is one routine below, called in run order.
#include <cstdint>
#include <string>

#include "app/appcommon.h"
#include "app/dbase.h"
#include "app/docomd.h"
#include "app/duxini.h"
#include "app/oskem.h"
#include "app/partab.h"
#include "app/start.h"
#include "cmdinput/cmdinput.h"
#include "dov/dovopen.h"
#include "pictures/menu_handover.h"
#include "pictures/vemo.h"
#include "pictures/vemo_version.h"
#include "results/results_version.h"
#include "platform/recio.h"
#include "services/files.h"
#include "services/grenot.h"
#include "services/grenot_util.h"
#include "services/pemrud.h"
#include "services/switches.h"
#include "services/teluma.h"
#include "services/tovrik.h"
#include "services/wikora.h"
#include "stats/matvec.h"
#include "stats/numerical.h"
#include "store/bruvik.h"

namespace app {
namespace {

// The module's run-wide state: the exit code asked of the start routine.
struct AppMainState {
  int exit_code = 0;
};

// Run state of the main routine, for one run of AppMain.
struct AppRunState {
  int exit_flag = 0;
  int domain_flag = 0;
  int status_word = 0;
  std::string data_base_status = "   ";
  std::string interface_text = std::string(20, ' ');
  std::string title = std::string(100, ' ');
  std::string update = std::string(10, ' ');
  std::string fifth = std::string(100, ' ');
  std::string banner_option = "SHORT";
};

}  // namespace

// Step 1: the sixteen version routines, VERSION_1 to VERSION_16.
void RegisterVersionRoutines() {
  svc::REGVRS(MARVRS);
  svc::REGVRS(cmd::CIRVRS);
  svc::REGVRS(OSKVRS);
  svc::REGVRS(svc::LUDVRS);
  svc::REGVRS(svc::TOVVRS);
  svc::REGVRS(pic::VEMVRS);
  svc::REGVRS(store::BRUVRS);
  svc::REGVRS(svc::TELVRS);
  svc::REGVRS(stats::OMRVRS);
  svc::REGVRS(stats::VESVRS);
  svc::REGVRS(res::REREDEZD);
  svc::REGVRS(res::ZIRIRIZ);
  int status = 0;
  svc::REGRTN(res::ZIRIRIZ, dov::kLibraryVersionKey, status);
  svc::REGVRS(pic::VSKVRS);
  svc::REGVRS(svc::GRNVRS);
  svc::REGVRS(svc::PEMVRS);
  svc::REGVRS(svc::WIKVRS);
}

namespace {

// Exit code of the data base that could not be opened: scripts running the program see it.
constexpr int kNoDataBaseExit = 2;

AppMainState g_main;

// Steps 3 and 4: the program's identification into the parameters and the run state.
void identify_program(AppRunState& run) {
  std::string name(8, ' '), version(7, ' '), date(11, ' ');
  MARVRS(name, run.title, version, run.update, run.fifth, date);
  PUTC(param::kProgramName, name);
  PUTC(param::kVersion, version);
  PUTC(param::kDate, date);
  run.banner_option = "SHORT";
  PUTC(param::kProgramName, kProgramName);
}

// Step 5: standard units, identification, output log, input file, banner, installation.
void start_utilities(const AppRunState& run) {
  svc::PRGSTA(text_parameter(param::kProgramName), run.title, text_parameter(param::kVersion), run.update, run.fifth,
              text_parameter(param::kDate), run.banner_option);
}

// Steps 7 and 8: the picture module and, for the interface "PICK", the on-screen menu.
void start_pictures(AppRunState& run) {
  std::string title(14, ' ');
  svc::fill_fixed(title, "TALVO " + text_parameter(param::kProgramName));
  pic::NITP3(title);
  pic::NITLRN();
  svc::SWTCHR("INTERFACE", run.interface_text, run.status_word);
  if (svc::ArgIsNoKeyword("INTERFACE")) {
    // Neither the line interface nor the menu: the window front end has taken the windows.
    svc::MSGPUT("Illegal interface specified $$$$$$$$$$$$");
    svc::MSGTXT(trimmed(run.interface_text));
    svc::MSGPUT("The interface WINDOWS is taken");
    svc::MSGUSE(1);
  }
  std::string pick(20, ' ');
  svc::fill_fixed(pick, "PICK");
  if (run.interface_text == pick) pic::NITPCK(1);
}

// Steps 11 to 14: command input file, command loop, release of the devices, data base close.
// The loop runs in the time domain; should the domain flag ever change, the run still ends
// through the normal close so that nothing of the data base is lost.
void run_commands(AppRunState& run) {
  std::string version(7, ' ');
  GETC(param::kVersion, version);
  pic::GPIPRG(text_parameter(param::kProgramName), version);
  std::string suffix(10, ' ');
  GETC(param::kLogSuffix, suffix);
  cmd::OPNCIF(integer_parameter(param::kCommandInputUnit), suffix);
  while (run.exit_flag == 0 && run.domain_flag == 0) {
    DOCOMD(run.domain_flag, run.data_base_status, run.exit_flag);
  }
  pic::GPIRLS(0);
  CLSDBF();
}

// Step 15: close the output log and, when an input file was named, the standard input.
void end_of_run() {
  int in = 0, out = 0, ios = 0;
  svc::STDUNI(2, in, out);
  const std::string name = plat::ru_name(out);
  svc::CLOUNI(out, ios);
  // The output log lost records (a full disk): said on the terminal, and the exit code tells
  // that a log is incomplete.
  if (ios != 0) svc::ReportFileIncomplete(name, ios);
  std::string input_file(80, ' ');
  svc::NAMVAL("GET", "INPFILE", input_file);
  if (svc::LENTXT(input_file) > 0) svc::CLOUNI(in, ios);
}

}  // namespace

void AppMain() {
  AppRunState run;
  g_main.exit_code = 0;
  RegisterVersionRoutines();
  DEFPAR();
  identify_program(run);
  start_utilities(run);
  DUXINI();
  start_pictures(run);
  int formatted = 0;
  OPNDBF(1, 0, formatted, run.status_word, run.domain_flag, run.data_base_status);
  if (run.status_word != 0) {
    g_main.exit_code = kNoDataBaseExit;
    if (DataBaseOpen()) CLSDBF();  // opened, then its counter could not be stored
  } else if (!cmd::CHKBRK()) {
    run_commands(run);
  } else if (DataBaseOpen()) {
    CLSDBF();  // an abort right after the open: nothing of the data base is left unsaved
  }
  end_of_run();
}

int AppExitCode() { return g_main.exit_code; }

}  // namespace app
