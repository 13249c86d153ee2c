// AppMain, the spine of a run. Each step is one routine below, called in run order; a module
// that joins the program later adds its calls to the step it belongs to.
#include <cstdint>
#include <string>

#include "app/oskem.h"
#include "app/partab.h"
#include "app/start.h"
#include "cmdinput/cmdinput.h"
#include "pictures/vemo_version.h"
#include "results/results_version.h"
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

// Run state of the main routine.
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

std::string text_parameter(int number) {
  std::string text;
  GETC(number, text);
  return text;
}

std::int32_t integer_parameter(int number) {
  std::int32_t value = 0;
  GETI(number, value);
  return value;
}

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
  svc::REGVRS(pic::VSKVRS);
  svc::REGVRS(svc::GRNVRS);
  svc::REGVRS(svc::PEMVRS);
  svc::REGVRS(svc::WIKVRS);
}

namespace {

// Step 2: the parameter defaults; the program's version and date come from the registry.
void set_parameter_defaults() {
  WriteConstantDefaults();
  std::string version(7, ' '), date(11, ' ');
  svc::GETVRS("VERSION_0", "VERSION", version);
  svc::GETVRS("VERSION_0", "DATE", date);
  PUTC(25, version);
  PUTC(26, date);
}

// Steps 3 and 4: the program's identification into the parameters and the run state.
void identify_program(AppRunState& run) {
  std::string name(8, ' '), version(7, ' '), date(11, ' ');
  MARVRS(name, run.title, version, run.update, run.fifth, date);
  PUTC(1, name);
  PUTC(25, version);
  PUTC(26, date);
  run.banner_option = "SHORT";
  PUTC(1, kProgramName);
}

// Step 5: standard units, identification, output log, input file, banner, installation.
void start_utilities(const AppRunState& run) {
  svc::PRGSTA(text_parameter(1), run.title, text_parameter(25), run.update, run.fifth,
              text_parameter(26), run.banner_option);
}

// Step 6: the module start-up, in order.
void start_modules() {
  svc::FLGCLR();
  svc::TELUMA(integer_parameter(102), integer_parameter(113), integer_parameter(114));
  svc::MSGOPT(1, -1);
  svc::MSGDSU(integer_parameter(115));
  svc::PRTINI();
  cmd::CIRINI(integer_parameter(117), integer_parameter(118), integer_parameter(101),
              integer_parameter(102));
  cmd::CIRMOD(4);
}

// Step 8: the interface switch. The console front end is the LINE interface; the on-screen
// menu of "PICK" comes with the graphics devices.
void choose_interface(AppRunState& run) {
  svc::SWTCHR("INTERFACE", run.interface_text, run.status_word);
}

// Steps 9 to 14 (data base, command input file, command loop, release of the devices and the
// close of the data base) run here once their modules are in the program; until then the run
// goes on as when no data base is open.
void run_commands(AppRunState& run) { run.status_word = 1; }

// Step 15: close the output log and, when an input file was named, the standard input.
void end_of_run() {
  int in = 0, out = 0, ios = 0;
  svc::STDUNI(2, in, out);
  svc::CLOUNI(out, ios);
  std::string input_file(80, ' ');
  svc::NAMVAL("GET", "INPFILE", input_file);
  if (svc::LENTXT(input_file) > 0) svc::CLOUNI(in, ios);
}

}  // namespace

void AppMain() {
  AppRunState run;
  RegisterVersionRoutines();
  set_parameter_defaults();
  identify_program(run);
  start_utilities(run);
  start_modules();
  choose_interface(run);
  run_commands(run);
  end_of_run();
}

}  // namespace app
