// The program data base: open with its questions and checks, close, the wind-up of the fatal
// paths and the program's data types.
//
// Rules that hold:
// 1. The data base counts as open only from a successful OPNDBF (file, log, set-up and both
//    checks passed) until CLSDBF; WINDUP closes nothing unless it is open.
// 2. A data base that failed a check is never written: its buffers are dropped unwritten before
//    the unit is closed.
// 3. The command log is either open on its unit with SETLOG done, or closed with LOGOFF done.
//
//   CLOSED --OPNDBF: file, log, set-up, identification and format checks passed--> OPEN
//   CLOSED --OPNDBF refused (a check failed, or the walk of an old file met damage): buffers dropped unwritten, unit and log
//            closed, the questions asked again--> CLOSED
//   OPEN --CLSDBF: saved, counters kept, unit, log and command input closed--> CLOSED
//   OPEN --WINDUP (first entry): wind-up count kept, saved and closed (between commands, the
//            devices released after)--> CLOSED
//   CLOSED --WINDUP (first entry)--> CLOSED;   any --WINDUP again (the flag set)--> exit 1
#include "app/appcommon.h"
#include "app/dbase.h"

#include "app/divo.h"
#include "app/partab.h"
#include "app/resins.h"
#include "app/start.h"
#include "app/tables.h"
#include "cmdinput/cmdinput.h"
#include "dov/dovmdf.h"
#include "pictures/vemo.h"
#include "platform/fileops.h"
#include "platform/recio.h"
#include "services/files.h"
#include "services/grenot.h"
#include "services/pemrud.h"
#include "services/teluma.h"
#include "store/bruvik.h"
#include "store/ludra.h"
#include "store/names.h"

namespace app {

namespace {

struct DbaseState {
  int switch_flag = 0;        // the data base was named by switches
  std::int32_t open_counter = 0;
  bool open = false;
};

DbaseState g_db;

// Message -5 "ERROR WHEN OPENING ... FILE" with WHAT, the full file name and the I/O text.
void report_open_failure(std::string_view what, std::string_view prefix, std::string_view name,
                         std::string_view suffix, int ios) {
  MXPMSG(-5);
  svc::MSGTXT(what);
  std::string file(90, ' ');
  svc::FILNAM(prefix, name, suffix, file);
  svc::MSGTXT(file);
  svc::MSGOPR(ios);
  svc::MSGUSE(-1);
}

// Closes the data base unit and stores it back as parameter 108.
void close_data_base_unit(int unit) {
  int ios = 0;
  svc::CLOFIL(unit, ios);
  PUTI(param::kDataBaseUnit, unit);
}

// Stops the command log and closes its unit, with the closing lines when FLAG is -1.
void close_log(int flag) {
  cmd::LOGOFF();
  const bool closing_lines = flag == -1;
  svc::CLODAT(integer_parameter(param::kLogUnit), flag);
  // The close reports the first write the log lost (a full disk): said once, and the run's
  // exit code tells that the log is incomplete.
  if (closing_lines && flag != 0) {
    std::string text(72, ' ');
    svc::IOSTXT(flag, text);
    svc::MSGPUT("FAILED TO WRITE ON LOG FILE");
    svc::MSGPUT(trimmed(text));
    svc::MSGUSE(2);
    svc::MarkLogIncomplete();
  }
}

// A file that failed the name or version check: its buffers are dropped without being written,
// its unit and the command log are closed, so the next attempt starts clean.
void drop_unsuitable_file(int unit) {
  store::DropFileBuffers(unit);
  close_data_base_unit(unit);
  close_log(-1);
}

// A file that opening with status NEW keeps as ".bak": what was there before the open.
struct KeptFile {
  std::string file;
  bool existed = false, bak_existed = false;
};

KeptFile before_new_open(std::string_view prefix, std::string_view name, std::string_view suffix) {
  KeptFile k;
  std::string file(512, ' ');
  svc::FILNAM(prefix, name, suffix, file);
  k.file = trimmed(file);
  k.existed = !k.file.empty() && plat::path_exists(k.file);
  k.bak_existed = k.existed && plat::path_exists(k.file + ".bak");
  return k;
}

// Says where the earlier file went: one ".bak" is kept, so a second new run over the same name
// replaces the first one's, and the user is told so.
void say_kept(const KeptFile& k, std::string_view what) {
  if (!k.existed || !plat::path_exists(k.file + ".bak")) return;
  svc::MSGPUT("THE EARLIER " + std::string(what) + " IS KEPT AS:");
  svc::MSGAPP(1, k.file + ".bak");
  if (k.bak_existed) svc::MSGPUT("WHICH REPLACES THE .bak KEPT BY AN EARLIER RUN");
  svc::MSGUSE(0);
}

// Opens the command log beside the data base; an old data base whose log is missing gets a new
// one (with its opening lines).
void open_log(std::string_view prefix, std::string_view name, std::string_view dbstat, int& ios) {
  const int unit = integer_parameter(param::kLogUnit);
  const std::string suffix = text_parameter(param::kLogSuffix, 10);
  const bool old = trimmed(dbstat) == "OLD";
  const KeptFile kept = before_new_open(prefix, name, suffix);
  svc::OPNAPP(unit, prefix, name, suffix, old ? "APPEND" : "NEW", ios);
  if (old && ios == plat::kIosFileNotFound) svc::OPNAPP(unit, prefix, name, suffix, "NEW", ios);
  if (!old && ios == 0) say_kept(kept, "COMMAND LOG");
}

// The log's header lines from the program's version routine.
void write_log_header(int& ios) {
  std::string name(8, ' '), title(100, ' '), version(10, ' '), update(10, ' '), fifth(100, ' '),
      date(11, ' ');
  MARVRS(name, title, version, update, fifth, date);
  svc::WRIHDR(integer_parameter(param::kLogUnit), name, version, date, ios);
}

void report_current_device(std::int32_t device) {
  std::vector<std::string> names(1, std::string(15, ' '));
  std::vector<std::int32_t> numbers(1, device);
  int n = 0;
  int status = 0;
  pic::DEVLST("DISPLAY-DEFAULT", names, numbers, 1, n, status, 15);
  svc::MSGPUT("CURRENT DEVICE IS : $$$$$$$$$$$$$$$$$$$$$$$$$");
  svc::MSGTXT(names[0]);
  svc::MSGUSE(0);
}

// The close; true when every step was done.
bool close_data_base() {
  store::SAVFIL();
  cmd::WRILOG();
  std::int32_t counter = 0;
  float unused = 0.0F;
  int status = 0;
  store::GDBVDT(counter, 1, unused, 0, status);
  if (status != 0) return false;
  store::PDBVDT(counter - 1, 1, 0.0F, 0, status);
  if (status != 0) return false;
  store::SAVFIL();
  const int unit = integer_parameter(param::kDataBaseUnit);
  store::CLSFIL(unit, -1);
  int ios = 0;
  svc::CLOFIL(unit, ios);
  PUTI(param::kDataBaseUnit, unit);
  g_db.open = false;
  close_log(-1);
  if (integer_parameter(param::kCommandInputOpen) == 1) {
    int flag = 0;
    svc::CLODAT(integer_parameter(param::kCommandInputUnit), flag);
    PUTI(param::kCommandInputOpen, 0);
  }
  dov::MACL02(0);
  return ios == 0;
}

}  // namespace

void OPNDBF(int /*first*/, int /*selection*/, int& formatted, int& status, int& domain,
            std::string& dbstat) {
  status = 0;
  const std::int32_t device = pic::IGDEV();
  for (;;) {
    if (g_db.switch_flag != 0) return;

    std::string prefix = text_parameter(param::kFilePrefix, 40);
    std::string name = text_parameter(param::kDataBaseName, 40);
    std::string word = "OLD";
    int given = 0;
    int ierr = 0;
    cmd::DBFPRM(" ", prefix, name, word, given, ierr);
    if (given != 0) g_db.switch_flag = 1;
    if (ierr != 0) {
      // A switch value longer than its field: the data base cannot be named. A status switch
      // of neither OLD nor NEW was reported by the questions.
      if (ierr == -4) {
        svc::MSGPUT("DATA BASE PREFIX OR NAME GIVEN BY SWITCH IS TOO LONG");
        svc::MSGUSE(-1);
      }
      g_db.switch_flag = 1;
      status = ierr;
      continue;
    }
    if (cmd::CHKBRK()) return;
    PUTC(param::kFilePrefix, prefix);
    PUTC(param::kDataBaseName, name);
    PUTC(param::kPrintFileName, name);

    int unit = integer_parameter(param::kDataBaseUnit);
    const std::string suffix = text_parameter(param::kDataBaseSuffix, 10);
    int ios = 0;
    const KeptFile kept = before_new_open(prefix, name, suffix);
    svc::OPNDAF(unit, prefix, name, suffix, word, integer_parameter(param::kRecordLength), ios);
    if (ios == 0 && word == "NEW") say_kept(kept, "DATA BASE");
    if (ios != 0) {
      if (ios == plat::kIosFileLocked) {
        // One data base, one run: another run has this file open.
        svc::MSGPUT("THE DATA BASE FILE IS IN USE BY ANOTHER RUN");
        svc::MSGUSE(-1);
      } else if (ios == plat::kIosMixedAccess) {
        // A FIFO, a device or the like: nothing to read and write records in.
        svc::MSGPUT("THE DATA BASE FILE IS NOT A REGULAR FILE");
        svc::MSGUSE(-1);
      }
      report_open_failure("MARLINEX", prefix, name, suffix, ios);
      cmd::TRMSTA();
      status = ios;
      continue;
    }
    PUTI(param::kDataBaseUnit, unit);

    open_log(prefix, name, word, ios);
    if (ios != 0) {
      report_open_failure("LOG", prefix, name, text_parameter(param::kLogSuffix, 10), ios);
      close_data_base_unit(unit);
      cmd::TRMSTA();
      status = ios;
      continue;
    }
    write_log_header(ios);
    if (ios != 0) {
      status = ios;
      return;
    }
    cmd::SETLOG(integer_parameter(param::kLogUnit));

    std::string ident(10, ' ');
    std::int32_t version = 0;
    int st = 0;
    store::NPGFIL(unit, integer_parameter(param::kDataBaseCreation), word == "NEW" ? 1 : 0, ident, version, st);
    if (st != 0) {
      MXPMSG(-6);
      svc::MSGUSE(-1);
      close_data_base_unit(unit);
      close_log(0);
      status = st;
      continue;
    }
    std::string expected(10, ' ');
    svc::fill_fixed(expected, trimmed(text_parameter(param::kIdentCode, 6)));
    if (ident != expected) {
      MXPMSG(-7);
      svc::MSGTXT(ident);
      svc::MSGUSE(-1);
      drop_unsuitable_file(unit);
      status = -7;
      continue;
    }
    if (version != integer_parameter(param::kDataBaseFormat)) {
      MXPMSG(-8);
      svc::MSGINT(integer_parameter(param::kDataBaseFormat));
      svc::MSGINT(version);
      svc::MSGUSE(-1);
      drop_unsuitable_file(unit);
      status = -8;
      continue;
    }
    if (word != "NEW") {
      // Everything a run reads is walked once: a file whose contents do not hold together is
      // refused here, unwritten, instead of ending a later command in a system error.
      store::CheckFile(kProgramTypes, st, &CheckStoredResult);
      if (st != 0) {
        store::TPGMSG(-114);
        svc::MSGINT(0);
        svc::MSGUSE(-1);
        MXPMSG(-6);
        svc::MSGUSE(-1);
        store::DropFileBuffers(unit);
        close_data_base_unit(unit);
        close_log(0);
        status = st;
        continue;
      }
    }

    status = 0;
    dbstat = word;
    formatted = 1;
    domain = 0;
    g_db.open = true;
    report_current_device(device);
    ++g_db.open_counter;
    store::PDBVDT(g_db.open_counter, 1, 0.0F, 0, st);
    if (st != 0) {
      status = st;
      return;
    }
    store::SAVFIL();
    const float eye[] = {0.5F, -1.0F, 0.5F};
    const int up_axis[] = {3};
    pic::GPIVEW(eye, up_axis, 1);
    if (word == "OLD") {
      // An old data base goes on with its selection and the results file recorded in it.
      std::string old_status = "OLD";
      CMDREA(old_status, st);
    }
    return;
  }
}

namespace {

// The wind-up's save of an open data base, its wind-up count kept.
void save_in_wind_up(int out) {
  if (!g_db.open) return;
  std::int32_t count = 0;
  float unused = 0.0F;
  int status = 0;
  store::GDBVDT(count, 2, unused, 0, status);
  if (status != 0) return;
  store::PDBVDT(count + 1, 2, 0.0F, 0, status);
  if (status != 0) return;
  if (close_data_base()) {
    (void)plat::ru_write_line(out, " ----- FILES SAVED BY \"MARLINEX:WINDUP\"");
  }
}

}  // namespace

void CLSDBF() { (void)close_data_base(); }

void WINDUP() {
  int in = 0;
  int out = 0;
  svc::STDUNI(2, in, out);
  int flag = 0;
  svc::FLGGET(flag);
  if (flag != 0) {
    (void)plat::ru_write_line(out, " ***** ERROR WHEN SAVING FILES");
    (void)plat::ru_write_line(out, "       PROGRAM TERMINATED BY \"MARLINEX:WINDUP\"");
    svc::WALK();
    svc::PGEXIT(1);
  }
  svc::FLGSET();
  save_in_wind_up(out);
  // Between commands no graphics call is under way: the devices are released as at the normal
  // end, so an open plot file gets its trailer. After the save, so a release that fails (and
  // enters the wind-up again) cannot cost the data base.
  if (svc::WindUpBetweenCommands()) pic::GPIRLS(0);
}

void DEFTYP(int& status) {
  for (std::int32_t type : kProgramTypes) {
    if (status != 0) break;
    IRESTP("MARLINEX ", type, status);
  }
  if (status == 0) store::NTPNAM("MARLINEX ", status);
}

void IRESTP(std::string_view /*program*/, std::int32_t type, int& status) {
  store::NEWTYP(type, 2, 1, 1, 1, 0, 1, 0, status);
  if (status != 0) store::STACHK(status, "IRESTP");
}

bool DataBaseOpen() { return g_db.open; }

bool SelectionCurrent() {
  if (!g_db.open) return false;
  std::int32_t a = -1;
  std::int32_t b = -1;
  int status = 0;
  store::WHCSEL(a, b, status);
  return status == 0 && a != -1;
}

void dbase_reset_for_tests() { g_db = DbaseState{}; }

}  // namespace app
