// Toolkit start-up and CD-array status table (see duxtol.h).
#include "results/duxtol.h"

#include <array>
#include <vector>

#include "dov/dovopen.h"
#include "dov/dovpar.h"
#include "results/results_version.h"
#include "services/grenot.h"
#include "services/teluma.h"

namespace res {
namespace {

// Starts the data handling system and keeps, in one process-wide state, the table of 99 CD-array
// slots and the units of the MD-files. DUXTOL fills both and has to run first: until then the
// slots are in state -2, so GETMDF finds nothing to lend. GETMDF, FNDMDF and RELMDF then lend,
// find and free scratch slots, moving them between free (0) and in use (1) and leaving reserved
// ones (2) as they are.
constexpr int kMaxMdFiles = 99;

// Index 0 of SLOT and UNIT stays unused, so CD-arrays and MD-files keep their numbering from 1.
// CURSOR is the slot FNDMDF found last.
struct ToolkitState {
  bool started = false;
  std::array<StatusSlot, kStatusSlots + 1> slot;  // 1..99
  int cursor = 0;
  std::int64_t nmd = 0;
  std::array<std::int64_t, kMaxMdFiles + 1> unit{};
};

ToolkitState& tk() {
  static ToolkitState s;
  return s;
}

// Cuts or pads to N characters. Owners are stored and looked up at length 6, which lets FNDMDF
// compare them with ==.
std::string fixed(std::string_view text, std::size_t n) {
  std::string s(text.substr(0, std::min(text.size(), n)));
  s.resize(n, ' ');
  return s;
}

void set_slot(int k, int state, std::string_view owner, std::string_view use) {
  StatusSlot& s = tk().slot[static_cast<std::size_t>(k)];
  s.state = state;
  s.owner = fixed(owner, 6);
  s.use = fixed(use, 50);
}

void make_free(int k) { set_slot(k, 0, "<NONE>", "FREE"); }

void put(std::string_view text) { svc::MSGPUT(text); }

}  // namespace

void DUXTOL(int unit, int print_unit, int& cd_arrays, std::span<const std::int32_t> cd_units,
            int nmd, std::span<const std::int32_t> md_units, int& status) {
  status = 0;
  ToolkitState& t = tk();
  if (t.started) return;
  int first = 5, second = unit;
  svc::STDUNI(1, first, second);
  std::string name, title, version(8, ' '), update, fifth, date(11, ' ');
  REREDEZD(name, title, version, update, fifth, date);
  put("Reredez    version $$$$$$$$ $$$$$$$$$$$");
  svc::MSGTXT(version);
  svc::MSGTXT(date);
  svc::MSGUSE(0);
  put(" ");
  svc::MSGUSE(0);
  auto finish = [&]() {
    if (status == 0) return;
    put("ERROR RETURN FROM DUXTOL, ERROR FLAG = $$$$$$ ");
    svc::MSGINT(status);
    svc::MSGUSE(2);
  };
  // Refused before the table is touched: UNIT has places for 1..99, and a larger NMD would be
  // written past its end below.
  if (nmd > kMaxMdFiles) {
    put("*****    REREDEZ ACCESS IS REFUSED      *****");
    put("*****   TOO MANY MD-FILES SPECIFIED     *****");
    put("*****      NMD= $$$$$$$, MAX= $$$$$     *****");
    svc::MSGINT(nmd);
    svc::MSGINT(kMaxMdFiles);
    svc::MSGUSE(0);
    status = -1;
    return finish();
  }
  dov::DovParams& p = dov::Params();
  p.IW = print_unit;
  if (print_unit == -1) {
    p.IW = unit;
    p.IPSWCD = p.IPSWMD = p.IPSWAL = p.IPSWSA = -1;
  }
  if (cd_arrays == 10) cd_arrays = 30;
  // The table has 99 slots: a larger count opens no slot beyond them.
  const int ncda = std::min(cd_arrays, kStatusSlots);
  // The order matters, as later calls overwrite earlier ones: not opened, then free, then
  // reserved. With 30 arrays, 7..10 are reserved and 26 stay free; with 60, 10..50 are reserved
  // and 1..9 and 51..60 stay free.
  for (int k = 1; k <= kStatusSlots; ++k) set_slot(k, -2, "<NONE>", "NOT OPENED");
  for (int k = 1; k <= ncda; ++k) make_free(k);
  if (ncda >= 50)
    for (int k = 10; k <= 50; ++k) set_slot(k, 2, "KAVRIN", "INTERNAL KAVRIN ARRAY");
  auto toolkit = [&](int k) { set_slot(k, 2, "DUXTOL", "INTERNAL REREDEZ ARRAY"); };
  toolkit(10);
  if (ncda < 50) {
    for (int k = 7; k <= 9; ++k) toolkit(k);
  } else {
    for (int k = 45; k <= 50; ++k) toolkit(k);
  }
  const int n = std::max(nmd, 0);
  t.nmd = n;
  std::vector<dov::i64> mmdfu(static_cast<std::size_t>(n)), mnws(static_cast<std::size_t>(n), 1);
  for (int i = 0; i < n; ++i) {
    const std::int64_t u = static_cast<std::size_t>(i) < md_units.size() ? md_units[static_cast<std::size_t>(i)] : 0;
    // A negative unit reaches OPEN00 as 0 but is kept positive in the table: -12 gives 0 here and
    // 12 from md_unit.
    mmdfu[static_cast<std::size_t>(i)] = u < 0 ? 0 : u;
    t.unit[static_cast<std::size_t>(i + 1)] = u < 0 ? -u : u;
  }
  dov::i64 dcda = cd_arrays, nsf = 0, nwr = 0;
  std::vector<dov::i64> mnwsr(1, 0), msfu(1, 0);
  std::vector<dov::i64> mcdfu = {cd_units.size() > 0 ? cd_units[0] : 0, cd_units.size() > 1 ? cd_units[1] : 0};
  dov::OPEN00(dcda, n, nsf, nwr, mnwsr, mnws, mcdfu, mmdfu, msfu);
  p.IW = unit;
  // STARTED stays false after a failed start, so a later call runs the whole start-up again.
  if (p.IERR < 0) {
    put("*****    REREDEZ ACCESS IS REFUSED      *****");
    put("*****    CANNOT INITIATE I/O SYSTEM     *****");
    put("*****        (  KAVRIN/DOV  )           *****");
    svc::MSGUSE(0);
    status = static_cast<int>(p.IERR);
    return finish();
  }
  t.started = true;
}

// Lends the lowest-numbered free slot. SLOT is left unchanged when STATUS is -1.
void GETMDF(std::string_view owner, std::string_view use, int& slot, int& status) {
  status = -1;
  for (int k = 1; k <= kStatusSlots; ++k) {
    if (tk().slot[static_cast<std::size_t>(k)].state != 0) continue;
    slot = k;
    set_slot(k, 1, owner, use);
    status = 0;
    return;
  }
}

void RELMDF(int slot, int& status) {
  status = 0;
  if (slot == -1) {
    for (int k = 1; k <= kStatusSlots; ++k)
      if (tk().slot[static_cast<std::size_t>(k)].state == 1) make_free(k);
    return;
  }
  if (slot < 1 || slot > kStatusSlots) {
    status = -1;
    return;
  }
  const int state = tk().slot[static_cast<std::size_t>(slot)].state;
  if (state == 2) {
    status = -2;
    return;
  }
  if (state != 1) {
    // A slot not in use stays as it is: a not-opened CD-array never becomes free.
    status = 1;
    return;
  }
  make_free(slot);
}

// USE is both key and result: its length on entry fixes how much of the stored text comes back,
// and a blank USE matches whatever slot OWNER has in use.
void FNDMDF(std::string_view owner, std::string& use, int& start, int& status) {
  status = 1;
  const std::string own = fixed(owner, 6);
  std::size_t len = use.size();
  while (len > 0 && use[len - 1] == ' ') --len;
  const std::string prefix = use.substr(0, len);
  auto matches = [&](int k) {
    const StatusSlot& s = tk().slot[static_cast<std::size_t>(k)];
    return s.state == 1 && s.owner == own && s.use.compare(0, prefix.size(), prefix) == 0;
  };
  std::vector<int> order;
  const bool from_start = start >= 1 && start <= kStatusSlots;
  // With START 0 and the cursor at 12 the walk is 13..99, then 1..12, so repeated calls step
  // through an owner's matches and wrap round.
  const int first = from_start ? start : tk().cursor + 1;
  for (int k = first; k <= kStatusSlots; ++k) order.push_back(k);
  for (int k = 1; k <= (from_start ? start : tk().cursor); ++k) order.push_back(k);
  for (const int k : order) {
    if (k < 1 || !matches(k)) continue;
    const std::string& text = tk().slot[static_cast<std::size_t>(k)].use;
    const std::size_t n = use.size();
    use = fixed(text, n);
    start = k;
    tk().cursor = k;
    status = 0;
    return;
  }
}

std::int64_t md_unit(std::int64_t ifile) {
  if (ifile < 1 || ifile > tk().nmd) return 0;
  return tk().unit[static_cast<std::size_t>(ifile)];
}
std::int64_t md_count() { return tk().nmd; }

StatusSlot status_slot(int slot) {
  if (slot < 1 || slot > kStatusSlots) return {};
  return tk().slot[static_cast<std::size_t>(slot)];
}

int ToolkitStarted() { return tk().started ? 1 : 0; }

// Clears the table alone; what OPEN00 started is not closed here.
void duxtol_reset_for_tests() { tk() = ToolkitState{}; }

}  // namespace res
