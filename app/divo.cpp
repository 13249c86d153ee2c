// DIVO and the re-open of an old data base's results file (see divo.h).
//
// Rules that hold:
// 1. The results file of a selection is recorded in it as "DUVPRFIX" (prefix) and "DUVFILE"
//    (name), both of data type 22 with IDATA(1) the superelement index in the file; a blank name
//    (the scratch file of a table import) means no file survives the run.
// 2. A name already in the selection's name tree is never given to another instance: its
//    entry's pointer is never overwritten.
// 3. A DIVO that failed after its file was opened asks no file questions again: it goes on with
//    the superelement question on the file already open.
#include "app/divo.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/appcommon.h"
#include "app/definitions.h"
#include "app/filenames.h"
#include "app/partab.h"
#include "app/resins.h"
#include "app/tables.h"
#include "app/tsrimp.h"
#include "cmdinput/cmdinput.h"
#include "platform/recio.h"
#include "results/duxtol.h"
#include "results/records.h"
#include "results/reslayer.h"
#include "results/resfile.h"
#include "results/reslist.h"
#include "services/files.h"
#include "services/pemrud.h"
#include "services/teluma.h"
#include "store/bruvik.h"
#include "store/ludra.h"
#include "store/names.h"

namespace app {

namespace {

constexpr int kResultsFile = 1;   // the MD-file of the results file
constexpr int kTextLength = 40;
constexpr int kSuffixLength = 10;
constexpr int kTextAnswerLength = 80;  // the text answer of an alternative question
constexpr int kNameLength = 8;
constexpr std::string_view kPrefixKey = "DUVPRFIX";
constexpr std::string_view kFileKey = "DUVFILE";
constexpr std::string_view kTableSuffixDefault = ".DAT";
// A results file the program only reads is opened for reading only: whether accepted or
// refused, it is never written.
constexpr std::string_view kReadOnly = "DIVO";

struct DivoState {
  int kind = 1;                       // file type of the last direct-access open
  std::string last_duv = "R1";        // last name per file type
  std::string last_table;
  bool file_opened = false;
  std::string results_name;           // the results file the series are in (blank: scratch)
  std::string results_prefix;
};

DivoState& state() {
  static DivoState s;
  return s;
}

std::string fixed(std::string_view text, int width) {
  std::string s(static_cast<std::size_t>(width), ' ');
  svc::fill_fixed(s, text);
  return s;
}

std::string prompt(int number) {
  std::string text;
  GETPRO(number, text);
  return std::string(trimmed(text));
}

// An alternative answer (1-based); false when the command was given up.
bool ask_choice(int& answer, int deflt, std::string_view question, const std::vector<std::string>& choices) {
  answer = deflt;
  cmd::NXTALT(answer, deflt, question, choices);
  return !cmd::CHKBRK();
}

// The pointer of the instance named NAME in the current selection (NULPTR when none).
std::int32_t named_pointer(std::string_view name) {
  std::int32_t entry = store::NULPTR(), second = 0;
  store::GPENAM(fixed(name, kNameLength), kNameLength, entry, second);
  if (entry == store::NULPTR()) return store::NULPTR();
  std::int32_t ivalue = 0, pointer = store::NULPTR();
  store::GNAMP(entry, ivalue, pointer);
  return pointer;
}

// "DUVPRFIX" or "DUVFILE" with TEXT and the superelement INDEX: made, or rewritten in place.
void record_file(std::string_view key, std::string_view text, std::int32_t index) {
  const std::array<std::int32_t, 1> idata = {index};
  const std::string t = fixed(text, kTextLength);
  const std::int32_t p = named_pointer(key);
  if (p == store::NULPTR()) {
    (void)CreateNamedResult(key, kResultsFileType, t, idata);
    return;
  }
  PUTRES(p, 0, key, t, kResultsFileType, 1, 0, 0, idata, {}, {});
}

// The TEXT and IDATA(1) of "DUVPRFIX" or "DUVFILE"; false when missing.
bool read_file_record(std::string_view key, std::string& text, std::int32_t& index) {
  const std::int32_t p = named_pointer(key);
  if (p == store::NULPTR()) return false;
  std::string keynam(80, ' ');
  text.assign(80, ' ');
  int ni = 0, np = 0, nr = 0;
  std::vector<std::int32_t> idata(kMaxIdata, 0);
  GETRES(p, keynam, text, kResultsFileType, ni, np, nr, idata, {}, {});
  index = ni > 0 ? idata[0] : 0;
  text = fixed(trimmed(text), kTextLength);
  return true;
}

void report_status(std::string_view first, std::string_view second, int status) {
  svc::MSGPUT(first);
  svc::MSGPUT(second);
  svc::MSGINT(status);
  svc::MSGUSE(5);
}

// One message line: LEAD, then TEXT in a field of its own, so that a "$" in it stays a character.
void put_line(std::string_view lead, std::string_view text) {
  svc::MSGPUT(std::string(lead) + std::string(std::max<std::size_t>(text.size(), 1), '$'));
  svc::MSGTXT(text);
}

// The I/O status of opening FULL for reading only (0: it opens): the system's reason when the
// results layer refused the file.
int read_status(const std::string& full) {
  const int unit = plat::ru_free_unit();
  if (unit <= 0) return 0;
  int ios = 0;
  svc::OPNFIL(unit, "", full, "", "DIVO", "UNFORMATTED", ios);
  int closed = 0;
  if (ios == 0) svc::CLOUNI(unit, closed);
  return ios;
}

// The refusal of the results file FULL, which OPEN73 gave back as WORD: the file name and why.
// A file that is not there or may not be read says the system's reason; one that opens was
// refused for what it holds.
void not_opened(std::string_view word, const std::string& full, bool created) {
  svc::MSGPUT("FILE NOT OPENED, STATUS= $$$$$$$$$$$ ");
  svc::MSGTXT(trimmed(word));
  constexpr std::size_t kFirst = 68, kLine = 80;  // the name after "FILE NAME = ", then whole lines
  put_line("FILE NAME = ", std::string_view(full).substr(0, kFirst));
  for (std::size_t k = kFirst; k < full.size(); k += kLine) put_line("", std::string_view(full).substr(k, kLine));
  if (created) {
    // A new file: its folder says why it cannot be made.
    const std::size_t slash = full.rfind('/');
    const int ios = read_status(slash == std::string::npos ? "." : full.substr(0, slash + 1));
    if (ios != 0 && ios != plat::kIosOpenFailure) svc::MSGOPR(ios);
    else svc::MSGPUT("THE FILE COULD NOT BE MADE");
  } else if (const int ios = read_status(full); ios != 0) {
    svc::MSGOPR(ios);
  } else {
    svc::MSGPUT("THE FILE IS NOT A RESULTS INTERFACE FILE, OR IT IS DAMAGED");
  }
  svc::MSGUSE(2);
}

// OPEN73 of the file FULL with STATUS_WORD; the status word it gives back, trimmed.
std::string open_results(const std::string& full, std::string_view status_word) {
  std::string word = fixed(status_word, 20);
  res::OPEN73(kResultsFile, "", full, "", word);
  return std::string(trimmed(word));
}

// The results file of the recorded PREFIX and NAME, as the user named it.
std::string results_file(std::string_view prefix, std::string_view name) {
  return svc::NamedFileName(trimmed(prefix), trimmed(name), text_parameter(param::kResultsSuffix, 10));
}

void close_results() {
  int st = 0;
  res::CLOS73(kResultsFile, st);
}

// The DATE text of the results file PREFIX NAME at superelement INDEX, one message per line.
// The file is opened on the results MD-file and closed again; a missing file, a failing open
// or a file without a DATE record prints nothing.
void print_date_text(std::string_view prefix, std::string_view name, std::int32_t index) {
  if (trimmed(name).empty()) return;
  const std::string full = results_file(prefix, name);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(full, ec)) return;
  if (open_results(full, kReadOnly) != "RESULTS") {
    close_results();
    return;
  }
  int se = index, st = 0;
  res::CSEL73(se, st);
  constexpr int kMaxDateLines = 20;
  std::vector<std::string> lines(kMaxDateLines, std::string(80, ' '));
  std::string tname(kNameLength, ' ');
  int ntname = 0, nline = 0;
  const std::array<int, 1> iref = {1};
  if (st >= 0) res::GTXT73("DATE", iref, 0, tname, ntname, kMaxDateLines, lines, nline, st);
  close_results();
  if (st != 0) return;
  for (int k = 0; k < nline && k < kMaxDateLines; ++k) {
    put_line("", trimmed(lines[static_cast<std::size_t>(k)]));
    svc::MSGUSE(0);
  }
}

// Table questions of DUXOPR: name, suffix, form; false when given up.
bool ask_table(std::string& name, std::string& suffix, std::string& form) {
  DivoState& s = state();
  if (!AskFileNamePart(name, kTextLength, s.last_table, "INTERFACE FILE NAME", "FILE NAME", NamePart::Required)) {
    return false;
  }
  s.last_table = std::string(trimmed(name));
  if (!AskFileNamePart(suffix, kSuffixLength, kTableSuffixDefault, "FILE SUFFIX", "FILE SUFFIX")) return false;
  static const std::vector<std::string> kForms = {"FORMATTED", "UNFORMATTED"};
  int f = 1;
  if (!ask_choice(f, 1, "TYPE OF DATA TRANSFER", kForms)) return false;
  form = kForms[static_cast<std::size_t>(f == 2 ? 1 : 0)];
  return true;
}

// Opens the table and imports it into the results file; STATUS 0 or -1.
void import_table(std::string_view prefix, std::string_view name, std::string_view suffix,
                  std::string_view form, int& status) {
  const int unit = integer_parameter(124);
  int ios = 0;
  const std::string full = svc::NamedFileName(trimmed(prefix), trimmed(name), trimmed(suffix));
  svc::OPNRED(unit, "", full, "", "OLD", form, ios);
  if (ios != 0) {
    svc::MSGOPR(ios);
    svc::MSGPUT("FILE NAME = " + fixed(full, 80));
    svc::MSGUSE(2);
    status = -1;
    return;
  }
  const std::string type = text_parameter(param::kResultsFileType, 20);
  int in = kResultsFile, out = kResultsFile, st = 0;
  res::ASGN73(in, type, out, type, 0, st);
  if (st < 0) svc::MSGSYS("DUXOPR");
  MOVTSW(unit, st);
  int close_status = 0;
  svc::CLOSEF(unit, close_status);
  if (st != 0) status = -1;
}

}  // namespace

bool CreateNamedResult(std::string_view name, std::int32_t type, std::string_view text,
                       std::span<const std::int32_t> idata, std::span<const float> pdata,
                       std::span<const float> rdata) {
  std::int32_t entry = store::NULPTR(), second = 0;
  int status = 0;
  store::NEWNAM(fixed(name, kNameLength), kNameLength, entry, second, status);
  if (entry == store::NULPTR()) store::STACHK(status < 0 ? status : -status, "NEWNAM");
  std::int32_t ivalue = 0, pointer = store::NULPTR();
  store::GNAMP(entry, ivalue, pointer);
  if (pointer != store::NULPTR()) return false;
  NEWRES(0, trimmed(name), trimmed(text), type, static_cast<int>(idata.size()),
         static_cast<int>(pdata.size()), static_cast<int>(rdata.size()), idata, pdata, rdata,
         pointer, status);
  if (status != 0) store::STACHK(-status, "NEWRES");
  store::PNAMP(entry, type, pointer);
  return true;
}

void RecordResultsFile(std::int32_t index) {
  const DivoState& s = state();
  record_file(kPrefixKey, s.results_prefix, index);
  record_file(kFileKey, text_parameter(param::kResultsFileName, kTextLength), index);
}

void StoreBodyCharacteristics(std::int32_t n) {
  std::int32_t pointer = store::NULPTR();
  if (GPTFST(kBodyCharacteristicsType, pointer) != store::NULPTR()) return;
  const auto idata = BodyCharacteristicsIdata(n);
  const auto pdata = BodyCharacteristicsPdata();
  const std::array<float, kBodyCharacteristicsNr> rdata{};
  (void)CreateNamedResult(kBodyCharacteristicsKey, kBodyCharacteristicsType, "", idata, pdata,
                          rdata);
}

void DUXOPR(int& kind, std::string& prefix, int& status) {
  DivoState& s = state();
  status = 0;
  static const std::vector<std::string> kTypes = {"DUV-DIRECT-ACCESS", "TIMESERIES-TABLE"};
  int type = kind == 1 || kind == 2 ? kind : 1;
  if (!ask_choice(type, type, "TYPE OF INTERFACE FILE", kTypes)) return;
  const bool table = type == 2;
  std::string answer;
  if (table) {
    static const std::vector<std::string> kKeep = {"KEEP", "SCRATCH"};
    int keep = 2;
    if (!ask_choice(keep, 2, "KEEP INTERFACE FILE", kKeep)) return;
    if (keep == 1) {
      if (!AskFileNamePart(answer, kTextLength, prefix, "FILE PREFIX", "FILE PREFIX")) return;
      prefix = fixed(trimmed(answer), kTextLength);
      std::string name;
      for (;;) {
        if (!AskFileNamePart(name, kTextLength, s.last_duv, "INTERFACE FILE NAME", "FILE NAME", NamePart::Required)) {
          return;
        }
        close_results();
        const std::string full = svc::NamedFileName(trimmed(prefix), trimmed(name), ".DUV");
        const std::string word = open_results(full, "NEW");
        // A results file another live run writes stays its own: this run takes another name.
        if (word == "ERROR" && plat::ru_file_locked(full)) {
          put_line("RESULTS FILE ", full);
          svc::MSGPUT("IS IN USE BY ANOTHER RUN, GIVE ANOTHER NAME");
          svc::MSGUSE(2);
          cmd::NEWTRY(1);
          if (cmd::CHKBRK()) return;
          continue;
        }
        s.last_duv = s.last_table = std::string(trimmed(name));
        if (word == "ERROR") {
          not_opened(word, full, true);
          status = -1;
          return;
        }
        break;
      }
      s.results_name = std::string(trimmed(name));
      s.results_prefix = std::string(trimmed(prefix));
    } else {
      // The series go into the data handling system's scratch file: nothing survives the run.
      s.results_name.clear();
      s.results_prefix = std::string(trimmed(prefix));
    }
  }
  if (!AskFileNamePart(answer, kTextLength, prefix, "FILE PREFIX", "FILE PREFIX")) return;
  prefix = fixed(trimmed(answer), kTextLength);
  if (!table) {
    std::string name;
    if (!AskFileNamePart(name, kTextLength, s.last_duv, "INTERFACE FILE NAME", "FILE NAME", NamePart::Required)) {
      return;
    }
    s.last_duv = std::string(trimmed(name));
    close_results();
    const std::string full = results_file(prefix, name);
    const std::string word = open_results(full, kReadOnly);
    if (word != "RESULTS") {
      not_opened(word, full, false);
      status = -1;
      return;
    }
    kind = 1;
    s.kind = 1;
    s.results_name = std::string(trimmed(name));
    s.results_prefix = std::string(trimmed(prefix));
    return;
  }
  std::string name, suffix, form;
  if (!ask_table(name, suffix, form)) return;
  for (;;) {
    import_table(prefix, name, suffix, form, status);
    if (status != 0) res::give_up_output(kResultsFile);
    if (status != 0 || cmd::CHKBRK()) return;
    // Further tables into the same results file, until END.
    const std::vector<std::string> choices = {std::string(trimmed(prefix)), "END"};
    int choice = 1;
    for (;;) {
      cmd::ALWTXT();
      cmd::NXTALT(choice, 1, "FILE PREFIX", choices);
      if (cmd::CHKBRK() || choice == 2) return;
      if (choice != 0) break;
      std::string typed(kTextAnswerLength, ' ');
      int length = 0;
      cmd::GETATX(typed, length);
      if (FileNamePartFits(length, kTextLength, "FILE PREFIX")) {
        prefix = fixed(trimmed(typed), kTextLength);
        break;
      }
      cmd::NEWTRY(1);
      if (cmd::CHKBRK()) return;
    }
    if (!ask_table(name, suffix, form)) return;
  }
}

void CNTTSR(int& status) {
  status = 0;
  int nrec = 0, nref = 0;
  std::array<int, 3> extent{};
  res::GNRC73("RDSERIES", nrec, extent, nref, status);
  if (status != 0) return;
  int elements = 0, nodes = 0, general = 0;
  std::vector<float>& record = ResultWork().record;
  for (int i = 1; i <= nrec; ++i) {
    const std::array<int, 1> iref = {i};
    int nwr = 0;
    res::GRES73("RDSERIES", nwr, iref, 1, record, kRecordBufferWords, status);
    if (status != 0) return;
    res::i64 kind = 0, ref = 0;
    if (nwr < 4 || !res::real_to_int(record[3], kind) || !res::real_to_int(record[1], ref)) continue;
    if (kind == 1) ++elements;
    if (kind == 2) ++nodes;
    if (kind != 11) continue;
    ++general;
    std::string tname(kNameLength, ' ');
    std::vector<std::string> lines(1, std::string(80, ' '));
    int ntname = 0, nline = 0;
    const std::array<int, 1> tref = {static_cast<int>(ref)};
    res::GTXT73("TDSERIES", tref, 1, tname, ntname, 1, lines, nline, status);
    // A series without a text record (none in the file, or none under its reference) keeps
    // a generated name.
    if (status == 7309 || status == 7306 || status == 7305) {
      status = 0;
      ntname = nline = 0;
    }
    if (status != 0) return;
    const std::string generated = "TSR" + std::to_string(ref);
    std::string name = ntname > 0 && !trimmed(tname).empty() ? std::string(trimmed(tname)) : generated;
    const std::string text = nline > 0 ? fixed(lines[0], 80) : std::string(80, ' ');
    const std::array<std::int32_t, 1> idata = {static_cast<std::int32_t>(ref)};
    // The body characteristics are made after the series: their name is kept free.
    const bool reserved = name == kBodyCharacteristicsKey;
    if (reserved || !CreateNamedResult(name, kGeneralSeriesType, text, idata)) {
      const bool stored = name != generated && CreateNamedResult(generated, kGeneralSeriesType, text, idata);
      svc::MSGPUT(stored ? "TIME SERIES NAME $$$$$$$$ IS ALREADY USED, STORED AS $$$$$$$$"
                         : "TIME SERIES NAME $$$$$$$$ IS ALREADY USED, NOT STORED");
      svc::MSGTXT(name);
      if (stored) svc::MSGTXT(generated);
      svc::MSGUSE(1);
    }
  }
  svc::MSGPUT("AVAILABLE NUMBER OF TIME SERIES FOR ELEMENTS: $$$$$$$$");
  svc::MSGINT(elements);
  svc::MSGPUT("AVAILABLE NUMBER OF TIME SERIES FOR NODES   : $$$$$$$$");
  svc::MSGINT(nodes);
  svc::MSGPUT("AVAILABLE NUMBER OF GENERAL TIME SERIES     : $$$$$$$$");
  svc::MSGINT(general);
  svc::MSGUSE(0);
}

namespace {

// Steps 3 to 13 of a new data base's DIVO, on the results file open.
void choose_superelement(std::string& dbstat, std::string_view prefix, int& status) {
  DivoState& s = state();
  int st = 0;
  int top = 0;
  res::CSEL73(top, st);
  if (st < 0) {
    report_status("ERROR IN SELECTING SUPERELEMENT HIERARCHY", "ISTAT = $$$$$$$$", st);
    status = st;
    return;
  }
  std::vector<int> list(res::kListCapacity, 0);
  int count = 0;
  res::GESLST(1, list, count, st);
  if (st == res::kListFull) {
    svc::MSGPUT("MAXIMUM NUMBER OF 1ST LEVEL SUPERELEMENTS");
    svc::MSGPUT("EXCEEDED. MAX ALLOWED ARE: $$$$");
    svc::MSGINT(res::kListCapacity);
    svc::MSGUSE(5);
    status = -1;
    return;
  }
  if (st < 0) {
    status = st;
    return;
  }
  int n = 1;
  int index = 0;
  for (;;) {
    int listed = 0;
    res::DUXLST(integer_parameter(param::kOutputUnit), list, count, listed);
    std::int32_t answer = 1;
    cmd::NXTINT(answer, 1, prompt(-4102));
    if (cmd::CHKBRK()) {
      status = -1;
      return;
    }
    if (count == 0) break;
    if (answer >= 1 && answer <= count) {
      n = answer;
      index = list[static_cast<std::size_t>(answer - 1)];
      break;
    }
    svc::MSGPUT("GIVEN SUPERELEMENT DOES NOT EXISTS");
    svc::MSGPUT("ON THE RESULTS DATA BASE");
    svc::MSGUSE(2);
    cmd::NEWTRY(1);
    if (cmd::CHKBRK()) {
      status = -1;
      return;
    }
  }
  if (index != 0) {
    res::CSEL73(index, st);
    if (st < 0) {
      report_status(" ERROR IN SELECTING SUPERELEMENT", " ISTAT = $$$$$$$$", st);
      status = st;
      return;
    }
  }
  int exists = 0;
  store::EXSSEL(n, 0, exists, st);
  if (st == 0 && exists == 0) store::NEWSEL(n, 0, st);
  if (st == 0) store::CURSEL(n, 0, st);
  if (st != 0) {
    status = st;
    return;
  }
  PUTI(141, n);
  s.results_prefix = std::string(trimmed(prefix));
  PUTC(param::kResultsFileName, s.results_name);
  RecordResultsFile(index);
  CNTTSR(status);
  if (status != 0) {
    MXPMSG(-53);
    svc::MSGTXT("CNTTSR");
    svc::MSGINT(status);
    svc::MSGUSE(5);
    return;
  }
  dbstat = "OLD";
  StoreBodyCharacteristics(n);
}

// The selection to work on in an old data base: the only one, or the one asked for; false when
// none was made current.
bool current_selection(std::int32_t& a) {
  int selections = 0, records = 0, st = 0;
  store::CNTSEL(selections, records, st);
  if (st != 0 || selections == 0) return false;
  std::int32_t b = 0;
  if (selections == 1) {
    store::GSELNO(1, a, b, st);
    if (st == 0) store::CURSEL(a, b, st);
    return st == 0;
  }
  for (;;) {
    std::int32_t n = 1;
    cmd::NXTINT(n, 1, prompt(-4102));
    if (cmd::CHKBRK()) return false;
    int exists = 0;
    if (n >= 1 && n <= integer_parameter(param::kLargestInteger)) store::EXSSEL(n, 0, exists, st);
    if (exists != 0 && st == 0) {
      a = n;
      store::CURSEL(a, 0, st);
      return st == 0;
    }
    MXPMSG(-9);
    svc::MSGINT(n);
    svc::MSGUSE(-1);
    cmd::NEWTRY(1);
    if (cmd::CHKBRK()) return false;
  }
}

// The re-open of an old data base's results file.
void reopen(int& status) {
  status = 0;
  LSTSEL();
  std::int32_t a = 0;
  if (!current_selection(a)) return;
  svc::MSGPUT("CURRENT DATA SET NUMBER IS $");
  svc::MSGINT(a);
  svc::MSGUSE(0);
  PUTI(141, a);
  std::string prefix, name;
  std::int32_t index = 0, unused = 0;
  const bool have_prefix = read_file_record(kPrefixKey, prefix, unused);
  if (!read_file_record(kFileKey, name, index) || !have_prefix || trimmed(name).empty()) {
    svc::MSGPUT("NO RESULTS FILE IS SPECIFIED");
    svc::MSGPUT("ON THE DATA BASE FOR THIS");
    svc::MSGPUT("SUPERELEMENT");
    svc::MSGUSE(2);
    return;
  }
  PUTC(param::kResultsFileName, name);
  PUTC(param::kFilePrefix, prefix);
  state().results_name = std::string(trimmed(name));
  state().results_prefix = std::string(trimmed(prefix));
  // The toolkit started with the program; a second start returns at once.
  int cd_arrays = 10;
  const std::int32_t cd_units[] = {integer_parameter(param::kToolkitPairFirst), integer_parameter(param::kToolkitPairSecond)};
  const std::int32_t md_units[] = {integer_parameter(param::kToolkitSixth)};
  int started = 0;
  res::DUXTOL(integer_parameter(param::kOutputUnit), integer_parameter(param::kToolkitSecond), cd_arrays, cd_units, 1,
              md_units, started);
  if (started != 0) {
    status = started;
    return;
  }
  const std::string full = results_file(prefix, name);
  const std::string word = open_results(full, kReadOnly);
  if (word == "EMPTY" || word == "ERROR") {
    MXPMSG(-5);
    svc::MSGTXT("DATA BASE");
    svc::MSGTXT(fixed(full, 90));
    svc::MSGUSE(-1);
    return;
  }
  const std::string type = text_parameter(param::kResultsFileType, 20);
  int in = kResultsFile, out = 0, st = 0;
  res::ASGN73(in, type, out, "DEFAULT", 0, st);
  if (st < 0) {
    report_status(" ERROR IN INITIALIZING KAVRIN ", " ISTAT = $$$$$$$$", st);
    status = st;
    return;
  }
  int se = index;
  res::CSEL73(se, st);
  if (st < 0) {
    report_status(" ERROR IN SELECTING SUPERELEMENT", " ISTAT = $$$$$$$$", st);
    status = st;
    return;
  }
  state().file_opened = true;
}

}  // namespace

void CMDREA(std::string& dbstat, int& status) {
  status = 0;
  if (trimmed(dbstat) == "OLD") {
    reopen(status);
    return;
  }
  DivoState& s = state();
  std::string prefix = text_parameter(param::kFilePrefix, kTextLength);
  if (!s.file_opened) {
    int kind = s.kind;
    DUXOPR(kind, prefix, status);
    if (cmd::CHKBRK() || status < 0) return;
    s.file_opened = true;
  }
  choose_superelement(dbstat, s.results_prefix, status);
}

void LSTSEL() {
  int selections = 0, records = 0, st = 0;
  store::CNTSEL(selections, records, st);
  if (st != 0) return;
  for (int rank = 1; rank <= selections; ++rank) {
    std::int32_t a = 0, b = 0;
    store::GSELNO(rank, a, b, st);
    if (st != 0) return;
    svc::MSGPUT("SUPER ELEMENT NUMBER $$$$$$$$ DATA SET NUMBER $$$$$$$$ EXISTS");
    svc::MSGINT(a);
    svc::MSGINT(b);
    svc::MSGUSE(0);
  }
  std::int32_t a = -1, b = -1;
  store::WHCSEL(a, b, st);
  if (st == 0 && a != -1) {
    svc::MSGPUT("CURRENT DATA SET NUMBER IS $");
    svc::MSGINT(a);
    svc::MSGUSE(0);
  }
  // Each selection's recorded file is read with that selection current; the current one is
  // put back afterwards.
  if (selections == 0) return;
  svc::MSGPUT(" DATE CARD DIVO FROM THE GLOBAL RESPONSE INTERFACE FILE:");
  svc::MSGUSE(0);
  for (int rank = 1; rank <= selections; ++rank) {
    std::int32_t sa = 0, sb = 0;
    store::GSELNO(rank, sa, sb, st);
    if (st != 0) break;
    store::CURSEL(sa, sb, st);
    if (st != 0) break;
    std::string prefix, name;
    std::int32_t index = 0, unused = 0;
    if (read_file_record(kPrefixKey, prefix, unused) && read_file_record(kFileKey, name, index))
      print_date_text(prefix, name, index);
  }
  if (a != -1) store::CURSEL(a, b, st);
}

bool DataBaseHasSelection() {
  int selections = 0, records = 0, st = 0;
  store::CNTSEL(selections, records, st);
  return st == 0 && selections > 0;
}

bool ResultsFileOpen() { return state().file_opened; }

void divo_reset_for_tests() { state() = DivoState{}; }

}  // namespace app
