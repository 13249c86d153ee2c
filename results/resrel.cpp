// Releasing data groups (RSELOP, RSEL73; see resrel.h).
#include "results/resrel.h"

#include <algorithm>
#include <array>

#include "results/resfile.h"
#include "results/reslayer.h"

namespace res {
namespace {

// The option outlives a call: RSELOP stores it with PUT and reads it with GET. It starts at 0, a
// code that no row in holds lists, so until a PUT every known option answers false.
struct ReleaseState {
  std::int64_t option = 0;
};

ReleaseState& state() {
  static ReleaseState s;
  return s;
}

// Matches the text first and the code second, so KNOWN can tell an unknown option from a known one
// that does not hold. With code 4 stored, SPLIT, MATRIX and SPLIT+MATRIX hold and SPLIT+SUPER does
// not.
bool holds(std::string_view option, std::int64_t code, bool& known) {
  struct Row {
    std::string_view text;
    std::array<int, 4> codes;
  };
  // Rows with fewer than four codes are filled up with -1.
  static constexpr std::array<Row, 5> kRows = {{{"SPLIT", {1, 2, 4, 5}},
                                                {"SPLIT+SUPER", {2, 5, -1, -1}},
                                                {"SPLIT+SUPER+MATRIX", {5, -1, -1, -1}},
                                                {"MATRIX", {3, 4, 5, -1}},
                                                {"SPLIT+MATRIX", {4, 5, -1, -1}}}};
  for (const Row& r : kRows) {
    if (!same_name(r.text, option)) continue;
    known = true;
    return std::find(r.codes.begin(), r.codes.end(), code) != r.codes.end();
  }
  known = false;
  return false;
}

FileSlot* slot_of(i64 index) {
  if (index < 1 || index > kSlotCount) return nullptr;
  return &layer().slot[static_cast<std::size_t>(index)];
}

}  // namespace

void resrel_reset_for_tests() { state() = ReleaseState{}; }

bool RSELOP(std::string_view mode, std::string_view option, std::int64_t& code) {
  if (same_name(mode, "PUT")) {
    state().option = code;
    return false;
  }
  if (!same_name(mode, "GET")) return false;
  // Cleared before the lookup, so an unknown option text hands back 0 and not the caller's old
  // value.
  code = 0;
  bool known = false;
  const bool answer = holds(option, state().option, known);
  if (known) code = state().option;
  return answer;
}

void RSEL73(int& status) {
  status = 0;
  LayerState& s = layer();
  FileSlot* out = slot_of(s.output);
  FileSlot* in = slot_of(s.input);
  const bool out_addr = out != nullptr && out->type == kAddressable;
  const bool in_addr = in != nullptr && in->type == kAddressable;
  if (out_addr && s.n > 0) {
    const i64 in_unit = in != nullptr ? in->unit : 0;
    std::int64_t code = 0;
    const bool split = RSELOP("GET", "SPLIT", code);
    // Runs downwards because s.n shrinks only when the last entry goes. With n = 5 and entries 5,
    // 4 and 2 released, n ends at 3 and entry 2 stays as a blank hole.
    for (i64 k = s.n; k >= 1; --k) {
      const i64 ind = index_of(k);
      const i64 f = HW(ind, hw::IFTAB);
      const std::string& nm = s.name[static_cast<std::size_t>(k)];
      // Zero has to be ruled out first: in_unit is 0 when there is no input slot, and entries
      // without a file would then match it.
      const bool ours = f != 0 && (f == in_unit || f == out->unit);
      const bool kept = !split && (same_name(nm, "HIERARCH") || same_name(nm, "HSUPTRAN"));
      if (ours && !kept) {
        if (s.print > 2)
          line("     RSEL73, Release of data group, IDGR: " + name8(nm) + dov::I(HW(ind, hw::NRTAB) % 10, 8) +
               dov::I(ind, 8) + dov::I(HW(ind, hw::NWALL), 8));
        // The array goes back before the words are cleared, since IATAB holds its address. A
        // failure returns at once: this entry, the lower ones and both superelement fields stay as
        // they are.
        if (HW(ind, hw::NWALL) < 0 && HW(ind, hw::IATAB) > 0) {
          const int st = give_back_scratch(HW(ind, hw::IATAB));
          if (st < 0) {
            status = -7311;
            line(" *** ERROR RSEL73, FLAG=" + dov::I(status, 6) + " Scratch array not located.");
            return;
          }
          if (st > 0) status = st;
          HW(ind, hw::IATAB) = 0;
        }
        for (int w = hw::IATAB; w <= hw::ISETAB; ++w) HW(ind, w) = 0;
        s.name[static_cast<std::size_t>(k)] = std::string(8, ' ');
        if (k == s.n) s.n -= 1;
      }
      s.loc_cache = 0;
    }
  }
  // With -1 here, a later CSEL73 for the same reference does not take its early return but reads
  // the file again.
  if (out_addr) out->superelement = -1;
  if (in_addr) in->superelement = -1;
}

}  // namespace res
