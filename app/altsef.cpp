// Alternative sets of SET, SET GRAPHICS and the plot size; the fetch of a stored definition.
#include "app/altsef.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "app/appcommon.h"
#include "app/resins.h"
#include "app/tables.h"
#include "services/pemrud.h"
#include "services/teluma.h"
#include "store/bruvik.h"
#include "store/names.h"

namespace app {

namespace {

// One selectable set: ALTSEF finds the row by number, hands out the alternatives through
// FillAltList and copies deflt to the caller.
struct SetEntry {
  int number;
  std::initializer_list<std::string_view> alternatives;
  // Counted from 1, so 8 in set 1201 means "END"; 0 goes with set 1214, which lists no
  // alternatives of its own.
  int deflt;
};

// The prompts of these sets are entries of the prompt table (prompt number = -set number).
const SetEntry kSets[] = {
    {1201,
     {"PRINT", "GRAPHICS", "COMMAND-INPUT-FILE", "MARLINEX-DATABASE-FILE", "DATASET", "DOMAIN",
      "GLOBAL-VARIABLES", "END"},
     8},
    {1202, {"DESTINATION", "FILE", "FORMAT", "PAGESIZE", "END"}, 5},
    {1203, {"SCREEN", "FILE"}, 1},
    {1204, {"NAME", "LINEPRINTER"}, 1},
    {1206, {"E", "F", "G"}, 1},
    {1207, {"SCREEN", "FILE", "END"}, 1},
    {1211,
     {"SIZE-SYMBOLS", "CHARACTER-TYPE", "DEVICE", "ALTERNATIVE-SCREEN-DEVICE", "COMPLEX-DISPLAY",
      "ABSCISSA-AXIS", "GRID", "COLOUR", "X-AXIS-LOG-LINEAR", "Y-AXIS-LOG-LINEAR",
      "FIXED/FREE-AXIS", "INPUT", "END"},
     13},
    {1213, {"SOFTWARE", "HARDWARE"}, 1},
    {1214, {}, 0},
    {1215, {"ON", "OFF"}, 2},
    {1216, {"REAL-IMAGINARY", "AMPLITUDE-PHASE"}, 2},
    {1217, {"ANGULAR-FREQUENCY", "PERIOD", "WAVE-LENGTH"}, 1},
    {1218, {"ON", "OFF"}, 2},
    {1219, {"LINEAR", "LOG"}, 1},
    {1220, {"LINEAR", "LOG"}, 1},
    {1221, {"ON", "OFF"}, 2},
    {1222, {"FREQUENCY-RANGE", "TEXT", "CHARACTERISTIC-DATA", "END"}, 4},
    {1226, {"Y-AXIS-FIX", "Y-AXIS-FREE", "X-AXIS-FIX", "X-AXIS-FREE", "END"}, 5},
    {1233, {"ON", "OFF"}, 2},
    {1304, {"A1", "A2", "A3", "A4", "A5"}, 4},
};

constexpr int kMaxKeyLength = 8;

}  // namespace

void ALTSEF(int iset, int maxalt, int& idef, std::string& prompt, std::vector<std::string>& alts,
            int& nalt, int entry_length) {
  // Callers pass the set number negated: iset -1203 looks up row 1203.
  const int n = -iset;
  const SetEntry* set = nullptr;
  // A number below 1000 skips both prompt and search, so set stays null and the error branch below
  // answers it.
  if (n >= 1000) {
    GETPRO(-n, prompt);
    for (const SetEntry& e : kSets) {
      // The search runs on after a match, so row numbers must stay unique: of two equal rows the
      // later would win.
      if (e.number == n) set = &e;
    }
  }
  // On this path idef keeps the caller's value; only the list and its count are cleared.
  if (set == nullptr) {
    nalt = 0;
    alts.clear();
    MXPMSG(-3);
    svc::MSGINT(iset);
    svc::MSGUSE(5);
    return;
  }
  // Taken from the table whatever maxalt is, so a caller needs room for the whole set if the
  // default is to lie within the list.
  idef = set->deflt;
  FillAltList(set->alternatives, maxalt, alts, nalt, entry_length);
}

// Works in two lookups, name to entry and entry to type and pointer, before GETRES reads the data.
// With istat 1 or 2 it returns before that read, so text, the counts and the arrays keep what the
// caller put in them.
void GETDAT(std::string& keyword, std::int32_t itype, std::string& text, int& ni, int& np,
            int& nr, std::span<std::int32_t> idata, std::span<float> pdata,
            std::span<float> rdata, int& istat) {
  istat = 0;
  const int length = static_cast<int>(keyword.size());
  if (length < 1 || length > kMaxKeyLength) {
    svc::MSGPUT(
        "SYSTEM ERROR: NUMBER OF CHARACTERS: $$$$$$$$ IN THE KEY WORD WHEN READING $$$$$$$$");
    svc::MSGPUT("FROM DATA BASE, IS 0 OR GREATER THAN: $$$$$$$$");
    // The values follow the order of the $ fields across both lines: length, key word, limit.
    svc::MSGINT(length);
    svc::MSGTXT(keyword);
    svc::MSGINT(kMaxKeyLength);
    svc::MSGSYS("GETDAT");
  }
  // The lookup takes a full eight-character name, so "TEXT6" is searched with three trailing
  // blanks.
  std::string name(kMaxKeyLength, ' ');
  svc::fill_fixed(name, keyword);
  std::int32_t entry = store::NULPTR();
  std::int32_t second = 0;
  store::GPENAM(name, kMaxKeyLength, entry, second);
  if (entry == store::NULPTR()) {
    istat = 1;
    return;
  }
  std::int32_t stored_type = 0;
  std::int32_t pointer = store::NULPTR();
  store::GNAMP(entry, stored_type, pointer);
  // Tested before the pointer, so an entry of another type gives istat 2 even when it has no data.
  if (stored_type != itype) {
    istat = 2;
    svc::MSGPUT(
        "USER ERROR: WHEN READING $$$$$$$$ FROM DATA BASE, RESULT TYPE: $$$$$$$$ IS NOT CORRECT");
    svc::MSGPUT("RESULT TYPE STORED ON DATA BASE IS: $$$$$$$$");
    svc::MSGTXT(keyword);
    svc::MSGINT(itype);
    svc::MSGINT(stored_type);
    svc::MSGUSE(2);
    return;
  }
  if (pointer == store::NULPTR()) {
    svc::MSGPUT(
        "SYSTEM ERROR: POINTER TO DATA INSTANT FOR $$$$$$$$ FOUND, BUT NO DATA HAS BEEN STORED");
    svc::MSGTXT(keyword);
    svc::MSGSYS("GETDAT");
  }
  GETRES(pointer, keyword, text, itype, ni, np, nr, idata, pdata, rdata);
}

}  // namespace app
