// LUDRA, the named-data layer. File shape: directory 1 holds types 1000 (selection entries,
// key 1 = the first number), 1010 (one record made with the file), 1020 (the global value
// record) and 1030 (defined only); each selection has a directory of its own (identifier 2).
// Every operation that needs directory 1 makes it current and afterwards makes the current
// selection's directory current again.
#include "store/ludra.h"

#include <vector>

#include "services/pemrud.h"
#include "services/teluma.h"
#include "store/bruvik.h"
#include "store/bruvik_state.h"
#include "store/names.h"

namespace store {
namespace {

constexpr std::int32_t kSelectionType = 1000;
constexpr std::int32_t kRecordType = 1010;
constexpr std::int32_t kGlobalType = 1020;
constexpr std::int32_t kSpareType = 1030;
// NEWDIR must return this number for the first directory of a new file: NPGFIL ends the run
// otherwise, and NEWSEL refuses the number for a selection. Later calls go to directory 1 by this
// constant and never look it up.
constexpr std::int32_t kMainDirectory = 1;
constexpr std::int32_t kMainIdentifier = 1;
constexpr std::int32_t kSelectionIdentifier = 2;

// One shared instance, reached through L(). NITPGA sets the sizes and the identification, NPGFIL
// the unit and backup, and CURSEL the selection. sel_dir and sel_entry are always set or cleared
// together, so testing either one tells whether a selection is current.
struct LudraState {
  int unit = -1;
  int backup = -1;
  std::int32_t sel_dir = -1;    // directory record of the current selection, -1 none
  std::int32_t sel_entry = -1;  // its selection entry in directory 1
  std::string ident = std::string(20, ' ');
  std::int32_t version = 0;
  int ni = 20, nr = 20, r = 1, l = 1, b = 4;
  void (*define_types)(int& status) = nullptr;

  int text_words() const { return 20 / b; }
  // With the defaults (ni 20, nr 20, r 1, b 4) the text takes 5 words and the size is 20 + 20 + 5
  // + 7 = 52. Integers then lie at offsets 10 to 29 and reals at 31 to 50, as global_values
  // computes them, so a change here must be matched there.
  int global_size() const { return nr * r + ni + text_words() + 7; }
  // NEWSEL writes offsets 0 to 2 and the last word, l + 2 + 6 * r. With l = r = 1 that is offset 9
  // of 10 words.
  int selection_size() const { return l + 6 * r + 3; }
  int record_size() const { return 3 * l + 6 + 12 * r; }
};

LudraState& L() {
  static LudraState s;
  return s;
}

// Works on the unit and backup kept by NPGFIL, so NPGFIL has to store them before anything comes
// here.
void make_current(std::int32_t directory, std::string_view routine) {
  std::int32_t id = 0, prev = 0, next = 0;
  int st = 0;
  CURDIR(L().unit, L().backup, directory, id, prev, next, st);
  STACHK(st, routine);
}

void to_main(std::string_view routine) { make_current(kMainDirectory, routine); }

// Without a selection the main directory simply stays current, which is the state CURSEL(-1)
// promises.
void back_to_selection(std::string_view routine) {
  if (L().sel_dir != -1) make_current(L().sel_dir, routine);
}

std::int32_t get_int(const SizedData& in, int offset) {
  std::int32_t v = 0;
  GEINVA(in.pos, offset, in.size, v);
  return v;
}

// The selection entry (A, B) in directory 1 (current), NULPTR when none.
std::int32_t find_selection(std::int32_t a, std::int32_t b) {
  // Several entries may share A, so the search starts at the rank GPTKEY reports and steps down
  // until B matches, the key changes or rank 1 has been tried. With keys 3, 5, 5, 7 and a start at
  // rank 3 for A = 5, ranks 3 and 2 are compared and rank 1, holding 3, ends the search.
  int rank = 0;
  std::int32_t p = GPTKEY(kSelectionType, 1, a, rank);
  while (p != NULPTR()) {
    if (get_int(FetchSized(kSelectionType, p, "FNDSEL"), 1) == b) return p;
    if (--rank < 1) break;
    std::int32_t value = 0;
    p = GPTSEQ(kSelectionType, 1, rank, value);
    if (value != a) break;
  }
  return NULPTR();
}

// Refuses the file through STATUS instead of SystemError, so the caller can carry on. VALUE
// appears in the message: the identification word found, or 0 when the check failed before that
// word could be compared.
void not_this_kind(std::int64_t value, int unit, int& status) {
  TPGMSG(-114);
  svc::MSGINT(value);
  svc::MSGUSE(-1);
  // Nothing of the refused file may serve a later file on the same unit.
  detail::forget_unit(unit);
  status = kNotThisKind;
}

void check_old_file(int unit, int backup, std::string& ident, std::int32_t& version,
                    int& status);

// The name goes in before the number because message 12 has its places in that order. Callers use
// the refused value or pointer right afterwards, so they depend on SystemError not returning.
void illegal_value(std::string_view what, std::int64_t value, std::string_view routine) {
  TPGMSG(-12);
  svc::MSGTXT(what);
  svc::MSGINT(value);
  SystemError(routine);
}

}  // namespace

// Has to run before NPGFIL, which computes record sizes and text offsets from these numbers. The
// unit, the backup and the define-types hook are left as they were.
void NITPGA(std::string_view text, std::int32_t version, int ni, int nr, int r, int l, int b) {
  auto& s = L();
  s.ident.assign(20, ' ');
  svc::fill_fixed(s.ident, text);
  s.version = version;
  s.ni = ni;
  s.nr = nr;
  s.r = r;
  s.l = l;
  // text_words divides by b, so 0 is replaced by 4 here.
  s.b = b == 0 ? 4 : b;
  s.sel_dir = -1;
  s.sel_entry = -1;
}

void NPGFIL(int unit, int backup, int new_file, std::string& ident, std::int32_t& version,
            int& status) {
  auto& s = L();
  // Stored before any other step because to_main reads both from the shared state.
  s.unit = unit;
  s.backup = backup;
  s.sel_dir = -1;
  s.sel_entry = -1;
  status = 0;
  const int tw = s.text_words();
  if (new_file != 0) {
    NITFIL(unit, backup, status);
    STACHK(status, "NPGFIL");
    // STACHK lets positive statuses and -12 come back, so they must stop the set-up here and are
    // handed to the caller.
    if (status != 0) return;
    const std::int32_t d = NEWDIR(unit, backup, kMainIdentifier, status);
    STACHK(status, "NPGFIL");
    if (status != 0) return;
    if (d != kMainDirectory) {
      TPGMSG(-104);
      svc::MSGINT(d);
      SystemError("NPGFIL");
    }
    // NEWTYP and NEWDAT take no directory argument and work in the current one, so directory 1 has
    // to be current before the types and records are made.
    to_main("NPGFIL");
    for (std::int32_t type : {kGlobalType, kSpareType, kSelectionType, kRecordType}) {
      // Only the global type gets 0 where the others get 1. Its record is found with GPTNXT, while
      // types 1000 and 1010 have their key 1 set through CNGKEY.
      NEWTYP(type, 1, 1, 1, 0, 0, type == kGlobalType ? 0 : 1, 0, status);
      STACHK(status, "NPGFIL");
    }
    std::int32_t p = NEWDAT(kGlobalType, s.global_size(), status);
    STACHK(status, "NPGFIL");
    if (p == NULPTR()) return;
    SizedData in = FetchSized(kGlobalType, p, "NPGFIL");
    PUINVA(in.pos, 0, in.size, kFileIdentification);
    PUINVA(in.pos, 1, in.size, s.version);
    PUCHVA(in.pos, 2, in.size, s.ident, 20);
    // The counts go into the file because global_values checks indexes against these stored words,
    // not against what NITPGA was given.
    PUINVA(in.pos, 3 + tw, in.size, s.ni);
    PUINVA(in.pos, 4 + tw, in.size, s.nr);
    p = NEWDAT(kRecordType, s.record_size(), status);
    STACHK(status, "NPGFIL");
    if (p == NULPTR()) return;
    in = FetchSized(kRecordType, p, "NPGFIL");
    // Null pointers go at 0, l and 2 * l, and the five integers follow from 3 * l. With l = 1 that
    // fills offsets 0 to 2 and 3 to 7.
    for (int offset : {0, s.l, 2 * s.l}) PUINVA(in.pos, offset, in.size, NULPTR());
    const std::int32_t values[5] = {0, 1, 0, 1, 0};
    for (int i = 0; i < 5; ++i) PUINVA(in.pos, 3 * s.l + i, in.size, values[i]);
    CNGKEY(kRecordType, p, 1, 0);
    svc::fill_fixed(ident, s.ident);
    version = s.version;
    status = 0;
    return;
  }
  // Old file: anything that is not a data base of this kind is refused with -2000, damage met
  // on the way included.
  CheckScope scope;
  // Damage met inside the scope arrives as FileDamaged, and this turns it into the same refusal as
  // a failed check.
  try {
    check_old_file(unit, backup, ident, version, status);
  } catch (const FileDamaged&) {
    not_this_kind(0, unit, status);
  }
}

namespace {

void check_old_file(int unit, int backup, std::string& ident, std::int32_t& version,
                    int& status) {
  const int tw = L().text_words();
  std::int32_t id = 0, prev = 0, next = 0;
  int st = 0;
  // CURDIR is called directly because make_current would pass a bad status to STACHK and end the
  // run, where an old file should only be refused.
  CURDIR(unit, backup, kMainDirectory, id, prev, next, st);
  if (st != 0) return not_this_kind(0, unit, status);
  // Records are written as the file grows, so its highest record must be readable; a file cut
  // short is refused here rather than ending the run at the first missing record.
  {
    std::vector<std::int32_t> scratch(kRecordWords);
    // The words read are thrown away; only the status counts.
    REAFIL(unit, detail::dw(detail::kDirHighest), scratch, st);
    if (st != 0) return not_this_kind(0, unit, status);
  }
  int not_found = 0, keys = 0;
  std::array<bool, 4> flags{};
  INFTYP(kGlobalType, not_found, flags, keys, st);
  if (st != 0 || not_found != 0 || !flags[0]) return not_this_kind(0, unit, status);
  const std::int32_t p = GPTNXT(kGlobalType, 1);
  if (p == NULPTR()) return not_this_kind(0, unit, status);
  PoolPos pos = 0;
  int size = 0;
  BUFDAT(kGlobalType, p, pos, size);
  // The record must reach the end of the text: with 5 text words, offsets 0 to 6, so at least 7
  // words. BUFDAT is used instead of FetchSized so that a negative size is refused here too and
  // does not end the run.
  if (size < 2 + tw) return not_this_kind(0, unit, status);
  std::int32_t value = 0;
  GEINVA(pos, 0, size, value);
  if (value != kFileIdentification) return not_this_kind(value, unit, status);
  GEINVA(pos, 1, size, version);
  std::string text(20, ' ');
  GECHVA(pos, 2, size, text, 20);
  svc::fill_fixed(ident, text);
}

}  // namespace

// Makes the directory, lets the hook define its types there, then adds the entry in directory 1.
// The new selection does not become current; the caller needs CURSEL for that.
void NEWSEL(std::int32_t a, std::int32_t b, int& status) {
  auto& s = L();
  status = 0;
  int exists = 0;
  EXSSEL(a, b, exists, status);
  if (exists != 0) {
    TPGMSG(-102);
    svc::MSGINT(a);
    svc::MSGINT(b);
    SystemError("NEWSEL");
  }
  const std::int32_t d = NEWDIR(s.unit, s.backup, kSelectionIdentifier, status);
  if (status != 0) {
    STACHK(status, "NEWSEL");
    return;
  }
  if (d == kMainDirectory) {
    TPGMSG(-105);
    svc::MSGINT(d);
    SystemError("NEWSEL");
  }
  std::int32_t id = 0, prev = 0, next = 0;
  // The hook defines types in whatever directory is current, so the new one must be current first.
  CURDIR(s.unit, s.backup, d, id, prev, next, status);
  if (status == 0 && s.define_types != nullptr) s.define_types(status);
  if (status == 0) {
    to_main("NEWSEL");
    const std::int32_t p = NEWDAT(kSelectionType, s.selection_size(), status);
    if (status == 0) {
      const SizedData in = FetchSized(kSelectionType, p, "NEWSEL");
      PUINVA(in.pos, 0, in.size, a);
      PUINVA(in.pos, 1, in.size, b);
      PUINVA(in.pos, 2, in.size, d);
      PUINVA(in.pos, s.l + 2 + 6 * s.r, in.size, 0);
      // find_selection searches by this key, so the entry can be found under A only once it is
      // set.
      CNGKEY(kSelectionType, p, 1, a);
    }
  }
  // A directory without a finished entry could not be reached by CURSEL, so it is deleted again.
  // If the deletion fails as well, its status replaces the first one.
  if (status != 0) {
    int st = 0;
    DELDIR(s.unit, s.backup, d, st);
    if (st != 0) status = st;
    STACHK(status, "NEWSEL");
  }
  // back_to_selection does nothing when there is no selection, and a failed hook leaves the new
  // directory current, so this case needs its own way back to directory 1.
  if (s.sel_dir != -1) {
    back_to_selection("NEWSEL");
  } else {
    to_main("NEWSEL");
  }
}

void CURSEL(std::int32_t a, std::int32_t b, int& status) {
  auto& s = L();
  status = 0;
  if (a == -1) {
    s.sel_dir = -1;
    s.sel_entry = -1;
    to_main("CURSEL");
    return;
  }
  to_main("CURSEL");
  const std::int32_t p = find_selection(a, b);
  if (p == NULPTR()) {
    TPGMSG(-101);
    svc::MSGINT(a);
    svc::MSGINT(b);
    SystemError("CURSEL");
  }
  // Word 2 is the directory number NEWSEL stored.
  const std::int32_t d = get_int(FetchSized(kSelectionType, p, "CURSEL"), 2);
  make_current(d, "CURSEL");
  // Recorded only after the switch, so the state never names a directory that was not made
  // current.
  s.sel_dir = d;
  s.sel_entry = p;
}

void EXSSEL(std::int32_t a, std::int32_t b, int& exists, int& status) {
  status = 0;
  to_main("EXSSEL");
  exists = find_selection(a, b) != NULPTR() ? 1 : 0;
  back_to_selection("EXSSEL");
}

void CNTSEL(int& selections, int& records, int& status) {
  status = 0;
  to_main("CNTSEL");
  ANTDAT(kSelectionType, selections);
  ANTDAT(kRecordType, records);
  back_to_selection("CNTSEL");
}

void GSELNO(int rank, std::int32_t& a, std::int32_t& b, int& status) {
  status = 0;
  to_main("GSELNO");
  std::int32_t value = 0;
  // The key value GPTSEQ hands back is A itself, so only B is read from the entry. A rank without
  // an entry ends the run.
  const std::int32_t p = GPTSEQ(kSelectionType, 1, rank, value);
  if (p == NULPTR()) illegal_value("ISELSQ", rank, "GSELNO");
  a = value;
  b = get_int(FetchSized(kSelectionType, p, "GSELNO"), 1);
  back_to_selection("GSELNO");
}

void WHCSEL(std::int32_t& a, std::int32_t& b, int& status) {
  auto& s = L();
  status = 0;
  a = -1;
  b = -1;
  if (s.sel_entry == -1) return;
  // sel_entry points into directory 1, so it can be fetched only while that directory is current.
  to_main("WHCSEL");
  const SizedData in = FetchSized(kSelectionType, s.sel_entry, "WHCSEL");
  a = get_int(in, 0);
  b = get_int(in, 1);
  back_to_selection("WHCSEL");
}

namespace {

// The global value record with the positions of global integer I and real J (0: none).
template <typename Action>
void global_values(std::string_view routine, int iindex, int rindex, Action action) {
  auto& s = L();
  to_main(routine);
  const std::int32_t p = GPTNXT(kGlobalType, 1);
  const SizedData in = FetchSized(kGlobalType, p, routine);
  const int tw = s.text_words();
  const std::int32_t ni = get_int(in, 3 + tw), nr = get_int(in, 4 + tw);
  if (iindex > 0 && iindex > ni) illegal_value("IXIARR", iindex, routine);
  if (rindex > 0 && rindex > nr) illegal_value("IXRARR", rindex, routine);
  // With 5 text words, 20 integers and r = 1, integer 1 is at offset 10, real 1 at 31 and real 3
  // at 33.
  const int ioff = 5 + tw + iindex - 1;
  const int roff = ni + tw + 6 + (rindex - 1) * s.r;
  action(in, iindex > 0 ? ioff : -1, rindex > 0 ? roff : -1);
  back_to_selection(routine);
}

}  // namespace

// A skipped value leaves the caller's variable unchanged.
void GDBVDT(std::int32_t& ivalue, int iindex, float& rvalue, int rindex, int& status) {
  status = 0;
  global_values("GDBVDT", iindex, rindex, [&](const SizedData& in, int ioff, int roff) {
    if (ioff >= 0) GEINVA(in.pos, ioff, in.size, ivalue);
    if (roff >= 0) GEREVA(in.pos, roff, in.size, rvalue);
  });
}

void PDBVDT(std::int32_t ivalue, int iindex, float rvalue, int rindex, int& status) {
  status = 0;
  global_values("PDBVDT", iindex, rindex, [&](const SizedData& in, int ioff, int roff) {
    if (ioff >= 0) PUINVA(in.pos, ioff, in.size, ivalue);
    if (roff >= 0) PUREVA(in.pos, roff, in.size, rvalue);
  });
}

// A return does not mean success: -12 and positive values pass, so callers that can meet them test
// the status themselves. For example -12 returns and -13 ends the run.
void STACHK(int status, std::string_view routine) {
  if (status < 0 && status != -12) SystemError(routine);
}

void NCMNAM(std::string_view /*text*/, int count1, int count2) {
  if (count1 == 1 && count2 == 1) return;
  TPGMSG(-301);
  SystemError("NCMNAM");
}

// N is matched with its sign turned, so -102 puts the two lines of entry 102. The $ fields are
// filled by the MSGTXT and MSGINT calls that follow, so those must come in the order of the
// fields.
void TPGMSG(int n) {
  struct Text {
    int number;
    const char* lines[3];
  };
  // The texts this program issues; the family's other numbers have none here.
  static constexpr Text kTexts[] = {
      {4, {"ILLEGAL SIZE OF DATA INSTANCE, NSIZE = $$$$$$", nullptr, nullptr}},
      {8, {"LENGHT OF $$$$$$ TO LONG ,N=$$$$, M=$$$$", nullptr, nullptr}},
      {9, {"PREVIOUS LENGTH OF $$$$$$ <> NEW, N=$$$$,M=$$$$", nullptr, nullptr}},
      {10, {"UNKOWN SIZE OF DATA INSTANCE", nullptr, nullptr}},
      {11, {"DATA INSTANCE TYPE <> NEW IN PUT", nullptr, nullptr}},
      {12, {"ILLEGAL VALUE OF $$$$$$ = $$$$$$$$$$", nullptr, nullptr}},
      {101, {"SUPER ELEMENT DONOT EXIST", "ISUTP = $$$$$$$$ , ISUIN = $$$$$$$$", nullptr}},
      {102, {"SUPER ELEMENT ALREADY EXISTS", "ISUTP = $$$$$$$$ , ISUIN = $$$$$$$$", nullptr}},
      {104,
       {"ERROR WHEN INITIALIZING NEW FILE - ", "ILLEGAL DIRECTOTY POINTER FOR ADMINISTRATION",
        "DIRECTORY, IPADR = $$$$$$$$"}},
      {105,
       {"ERROR WHEN INITIALIZING NEW SUPER ELEMENT -",
        "ILLEGAL DIRECTOTY POINTER, IPADR = $$$$$$$$", nullptr}},
      {114, {"VERSION OF MODEL FILE TOO OLD = $$$$$$$$$", nullptr, nullptr}},
      {301, {"PARAMETER SETTING INCONSISTENCY. RECOMPILE", nullptr, nullptr}},
  };
  if (n < 0) {
    for (const Text& t : kTexts) {
      if (t.number != -n) continue;
      for (const char* line : t.lines) {
        if (line != nullptr) svc::MSGPUT(line);
      }
      return;
    }
  }
  // Reached by 0, by positive numbers and by negative ones without an entry in the table.
  svc::MSGILL("TPGMSG", "NO ERRROR MESSAGE CORRESPONDING TO I=", n);
}

// Only a negative size counts as unknown; a size of 0 is returned as it is.
SizedData FetchSized(std::int32_t type, std::int32_t p, std::string_view routine) {
  SizedData in;
  BUFDAT(type, p, in.pos, in.size);
  if (in.size < 0) {
    TPGMSG(-10);
    SystemError(routine);
  }
  return in;
}

void SetDefineTypesHook(void (*define_types)(int& status)) { L().define_types = define_types; }

void ludra_reset_for_tests() { L() = LudraState{}; }

namespace {

// Instances walked per type and keyed ranks read per key, so a damaged chain cannot loop.
constexpr int kWalkLimit = 100000;

// Every instance of TYPE (which must be defined) in the current directory, in data-space order and in the order of
// each of its keys.
void walk_type(std::int32_t type, InstanceCheck check = nullptr) {
  // The reads are themselves the test: inside CheckFile's scope damage leaves as an exception, so
  // most results are dropped.
  int not_found = 0, keys = 0, st = 0;
  std::array<bool, 4> flags{};
  INFTYP(type, not_found, flags, keys, st);
  // A run takes every type of its directories as there.
  if (st != 0 || not_found != 0) throw FileDamaged{};
  int count = 0;
  ANTDAT(type, count);
  std::int32_t p = 1;
  for (int k = 0; k < kWalkLimit && (p = GPTNXT(type, p)) != NULPTR(); ++k) {
    PoolPos pos = 0;
    int size = 0;
    BUFDAT(type, p, pos, size);
    if (check != nullptr) check(type, pos, size);
  }
  for (int key = 1; key <= keys; ++key) {
    std::int32_t value = 0;
    for (int rank = 1; rank <= std::min(count, kWalkLimit); ++rank) {
      if (GPTSEQ(type, key, rank, value) == NULPTR()) break;
    }
  }
}

}  // namespace

// Walks directory 1 first, since the selections are listed there, and then each selection's
// directory in rank order.
void CheckFile(std::span<const std::int32_t> types, int& status, InstanceCheck check) {
  auto& s = L();
  status = 0;
  CheckScope scope;
  try {
    to_main("CHKFIL");
    for (std::int32_t type : {kSelectionType, kRecordType, kGlobalType, kSpareType}) walk_type(type);
    std::int32_t value = 0;
    float real = 0.0F;
    // The loops run to NITPGA's counts while global_values checks against the file's. A file that
    // records 15 integers where 20 are expected therefore fails at i = 16.
    for (int i = 1; i <= s.ni; ++i) GDBVDT(value, i, real, 0, status);
    for (int i = 1; i <= s.nr; ++i) GDBVDT(value, 0, real, i, status);
    int selections = 0, records = 0;
    CNTSEL(selections, records, status);
    for (int rank = 1; rank <= std::min(selections, kWalkLimit) && status == 0; ++rank) {
      std::int32_t a = 0, b = 0;
      GSELNO(rank, a, b, status);
      // Makes the selection's directory current for the walks below. GSELNO in the next round goes
      // to directory 1 and comes back here before CURSEL moves on.
      if (status == 0) CURSEL(a, b, status);
      if (status != 0) break;
      for (std::int32_t type : types) walk_type(type, check);
      walk_type(kNameEntryType);
      walk_type(kNameNodeType);
      CheckNames(kWalkLimit);
    }
    CURSEL(-1, -1, status);
  } catch (const FileDamaged&) {
    // Cleared by hand because CURSEL would go back to the file that has just failed.
    s.sel_dir = -1;
    s.sel_entry = -1;
    status = kNotThisKind;
  }
}

}  // namespace store
