// GRENOT frame of a run: standard units, the start-up PRGSTA, the output log and input file,
// and the single program exit.
#include "services/grenot.h"

#include <string>
#include <vector>

#include "platform/gfxfile.h"
#include "platform/recio.h"
#include "platform/svcsys.h"
#include "services/banner.h"
#include "services/files.h"
#include "services/frontend_hooks.h"
#include "services/grenot_util.h"
#include "services/pemrud.h"
#include "services/teluma.h"
#include "services/wikora.h"

namespace svc {
namespace {

struct GrenotState {
  int input_unit = 5;
  int output_unit = 6;
  // Units on which an earlier start-up of this run opened the output log or the input file;
  // a second PRGSTA (the results-file toolkit's) leaves them as they are.
  int log_unit = -1;
  int input_file_unit = -1;
  bool log_incomplete = false;    // a log or an output file lost a write: exit code 3
  bool input_given_up = false;    // a command input file was given up on an error: exit code 4
};

// Exit codes of a run that found a fault on its way and went on.
constexpr int kIncompleteExit = 3;
constexpr int kGivenUpExit = 4;

// The precedence of exit codes: a higher rank wins when a run has earned more than one.
int exit_rank(int code) {
  if (code == 1) return 5;
  if (code >= 128) return 4;
  if (code == 2) return 3;
  if (code == kIncompleteExit) return 2;
  if (code == kGivenUpExit) return 1;
  return 0;
}

int ranked_exit(int a, int b) { return exit_rank(b) > exit_rank(a) ? b : a; }

GrenotState& state() {
  static GrenotState s;
  return s;
}

std::string trimmed(std::string_view text) { return std::string(text.substr(0, LENTXT(text))); }

// The fatal path of a start-up open: error boxes, then exit code 1.
[[noreturn]] void open_failed(std::string_view file, int ios, std::size_t box_length) {
  std::string text = "Error opening " + std::string(file);
  if (text.size() > box_length) text.resize(box_length);
  message_box(kBoxError, text, static_cast<int>(text.size()));
  if (!ISBTCH()) {
    std::string reason(72, ' ');
    IOSTXT(ios, reason);
    message_box(kBoxError, reason, LENTXT(reason));
  }
  PGEXIT(1);
}

// True when an earlier start-up of this run opened a file on UNIT (KEPT_UNIT) that is still
// connected there: a second start-up leaves it as it is.
bool still_open(int kept_unit, int unit) {
  return kept_unit == unit && plat::ru_connected(unit) && !plat::ru_name(unit).empty();
}

// The output log FILE on UNIT, or the first numbered name beside it that no live run holds;
// a name taken in its place is said on the log and the terminal. Returns the I/O status.
int open_output_log(int unit, const std::string& file) {
  std::string own;
  const int ios = OpenHeldOrNumbered(unit, file, own);
  if (ios == 0 && own != file) {
    const std::string note = "   ** OUTPUT LOG " + file + " IS IN USE BY ANOTHER RUN, THIS RUN'S IS " + own;
    (void)plat::ru_write_line(unit, note);
    message_window_line(note, static_cast<int>(note.size()));
  }
  return ios;
}

// The named value KEY read in LENGTH characters, without trailing blanks.
std::string named_value(std::string_view key, std::size_t length) {
  std::string value(length, ' ');
  NAMVAL("GET", key, value);
  return trimmed(value);
}

}  // namespace

void STDUNI(int option, int& input_unit, int& output_unit) {
  GrenotState& s = state();
  if (option == 1) {
    s.input_unit = input_unit;
    s.output_unit = output_unit;
  } else if (option == 2) {
    input_unit = s.input_unit;
    output_unit = s.output_unit;
  }
}

void PRGSTA(std::string_view name, std::string_view title, std::string_view version,
            std::string_view update, std::string_view fifth, std::string_view date,
            std::string_view banner_option) {
  int in = 0, out = 0;
  STDUNI(2, in, out);
  std::string ident(name);
  PUTIDN("PUT", ident);
  OPNLOG(name, out);
  OPNINP(name, in);
  BANNER(out, name, title, version, update, fifth, date, banner_option);

  // The installation text: identification lines joined by one blank into 80 characters.
  std::vector<std::string> lines(40, std::string(132, ' '));
  int count = 0;
  GETIDS("GET", "INSTALLATION", lines, 40, count);
  std::string joined = count > 0 ? trimmed(std::string_view(lines[0]).substr(0, 80)) : "";
  for (int i = 1; i < count; ++i) {
    if (joined.size() + 2 > 80) break;
    joined += ' ';
    joined += trimmed(lines[i]);
    if (joined.size() > 80) joined.resize(80);
    joined = trimmed(joined);
  }
  if (joined != ",") {
    std::string value = joined;
    NAMVAL("PUT", "INSTALLATION", value);
  }
}

void OPNLOG(std::string_view name, int unit) {
  GrenotState& s = state();
  if (still_open(s.log_unit, unit)) return;
  std::string outname = named_value("OUTNAME", 90);
  int ios = 0;
  std::string file;
  if (outname.empty()) {
    file = trimmed(name) + ".MLG";
  } else if (outname == "NOOPEN") {
    return;
  } else {
    if (plat::ru_unit_of(outname) >= 0) return;
    file = outname;
  }
  ios = open_output_log(unit, file);
  if (ios != 0) open_failed(file, ios, 90);
  s.log_unit = unit;
}

void OPNINP(std::string_view name, int unit) {
  GrenotState& s = state();
  if (still_open(s.input_file_unit, unit)) return;
  std::string inpname = named_value("INPNAME", 256);
  if (inpname.empty()) return;
  int ios = 0;
  OPNFIL(unit, "", inpname, "", "DIVO", "FORMATTED", ios);
  if (ios != 0) open_failed(inpname, ios, 256);
  s.input_file_unit = unit;
}

void PGEXIT(int code) {
  std::vector<plat::CloseFailure> failures;
  plat::ru_close_all(&failures);
  // Every file that lost a write is told on the terminal: the plot files the drivers closed,
  // then the units closed here.
  for (const plat::LostFile& f : plat::gf_take_lost_files())
    ReportFileIncomplete(f.name, plat::ru_ios_of_write_error(f.error));
  for (const plat::CloseFailure& f : failures) ReportFileIncomplete(f.name, f.ios);
  (void)plat::ru_flush(6);
  if (state().log_incomplete) code = ranked_exit(code, kIncompleteExit);
  if (state().input_given_up) code = ranked_exit(code, kGivenUpExit);
  plat::exit_process(code);
}

void MarkLogIncomplete() { state().log_incomplete = true; }

void ReportFileIncomplete(std::string_view file, int ios) {
  std::string text(72, ' ');
  IOSTXT(ios, text);
  (void)plat::ru_write_line(6, "   ** FAILED TO WRITE ON FILE " + std::string(file));
  (void)plat::ru_write_line(6, "      " + trimmed(text));
  MarkLogIncomplete();
}

void MarkCommandInputGivenUp() { state().input_given_up = true; }

void EndRunBySignal(int signal_number) {
  MSGPUT("RUN ENDED BY SIGNAL $$$");
  MSGINT(signal_number);
  MSGUSE(2);
  // Only the command reader's checks end a run by signal, never a graphics call.
  RunWindUp(WindUpFrom::between_commands);
  PGEXIT(128 + signal_number);
}

void CPUSEC(std::int32_t& t) { t = static_cast<std::int32_t>(plat::cpu_hundredths() - t); }

float GETONE() { return 1.0F; }

// Wraps like the hardware for the most negative value instead of overflowing.
void NEGINT(std::int32_t& i) { i = static_cast<std::int32_t>(0U - static_cast<std::uint32_t>(i)); }

void GRNVRS(std::string& name, std::string& title, std::string& version, std::string& update,
            std::string& fifth, std::string& date) {
  FillVersion({"GRENOT", "Utility module", "8.2-02", "", "", " 3-NOV-2010"},
              name, title, version, update, fifth, date);
}

void grenot_reset_for_tests() { state() = GrenotState{}; }

}  // namespace svc
