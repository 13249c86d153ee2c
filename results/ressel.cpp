// Superelements: selection through the file key table (CSEL73) and saving (PSEL73).
//
// Everything read from the file is checked before use: keyword items are 8-character items,
// RESULTS, IEXT and IEND records have L = 5 and other keyword records 1 <= L <= 100; an IEXT
// target lies in the written file and is visited once; a PTAB or header record has T = 3, NWH
// 5, 7 or 9, IPTAB = A + T + NWH, in-use sizes within the allocated ones and its table within
// the written file. A walk reads at most kMaxRecords records.
#include <algorithm>
#include <set>

#include "dov/dovalloc.h"
#include "dov/dovcda.h"
#include "dov/dovmdf.h"
#include "dov/dovpar.h"
#include "results/dgroups.h"
#include "results/resfile.h"
#include "results/resio.h"

namespace res {
namespace {

// Single words of a keyword item: one descriptor and two for the 8 characters. The length word L
// follows, so the next record starts at at + 3 + L.
constexpr int kT = 3;
constexpr i64 kBlock = 512;
// Limit on keyword records that a walk has no use for, kept apart from the limit on all records.
constexpr int kMaxOthers = 1000;
constexpr i64 kMaxRecords = 1000000;
constexpr i64 kSlotMod = 8192;

using Entry = std::array<i64, kEntryWords + 1>;

// data[0] is the length word itself. In a RESULTS record data[1] is therefore the superelement
// reference, and the address starts at data[2].
struct KeyRecord {
  std::string key;
  i64 len = 0;                    // L
  std::vector<std::int32_t> data;  // the L words from the length word on (when read)
};

// The two failures are kept apart because callers answer them differently: for a group header in
// CSEL73, Failed ends the selection, while Damaged may just pass the group over.
enum class Read { Ok, Failed, Damaged };

bool fixed_length(const std::string& key) { return key == "RESULTS " || key == "IEXT    " || key == "IEND    "; }

// The keyword and length of the record at single word AT; the L words too when WHOLE.
Read read_key(i64 md, i64 at, bool whole, KeyRecord& r) {
  std::vector<std::int32_t> w;
  // Six words cover the item, the length and the first two words after it, enough to identify the
  // record and find the next one.
  if (!io::read_singles(md, at, 6, w)) return Read::Failed;
  (void)dov::TXSW02(md, std::span<std::int32_t>(w));
  if (w[0] != 256 * 8 + 3) return Read::Damaged;
  r.key = unpack_name(w);
  r.len = w[3];
  if (fixed_length(r.key) ? r.len != 5 : (r.len < 1 || r.len > 100)) return Read::Damaged;
  // Without WHOLE, data holds just three words, so callers read the record again with WHOLE before
  // they use its contents.
  r.data.assign(w.begin() + 3, w.end());
  if (whole && !io::read_singles(md, at + kT, r.len, r.data)) return Read::Failed;
  return Read::Ok;
}

// With nspi 2 the address is split into a low and a high half. The low half goes through uint32 so
// that its sign bit does not spread: low -1 and high 0 give 4294967295. Words beyond the data read
// count as 0.
i64 address_of(const KeyRecord& r, i64 nspi) {
  auto d = [&](std::size_t k) { return k < r.data.size() ? r.data[k] : 0; };
  if (nspi == 2)
    return static_cast<i64>(static_cast<std::uint32_t>(d(2)) |
                            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(d(3))) << 32));
  return d(2);
}

// The header or PTAB record at integer address A: its name and NWH integers. Failed: the
// transfer failed or A, a file word, lies outside the written file; Damaged: the record breaks
// the rules above (COUNT 0: an empty record).
Read read_header(i64 md, i64 a, std::string& name, std::int32_t& count, std::vector<i64>& ints, Entry& e) {
  // The results are reset first, so a caller can still print the name or test COUNT after an early
  // return.
  ints.clear();
  name.assign(8, ' ');
  count = 0;
  if (!io::inside(md, a, kT + 1)) return Read::Failed;
  const bool sound = io::read_name(md, a, name, count);
  if (!io::dov_ok()) return Read::Failed;
  if (!sound) return Read::Damaged;
  // NWH is read alone because it gives the length of the header. The second read starts at the
  // same address, so ints[0] is NWH again.
  if (!io::read_ints(md, a + kT, 1, ints)) return Read::Failed;
  const i64 nwh = ints[0];
  if (nwh != 5 && nwh != 7 && nwh != 9) return Read::Damaged;
  if (!io::read_ints(md, a + kT, nwh, ints)) return Read::Failed;
  e.fill(0);
  restore_entry(e, ints, name);
  const i64 nref = e[hw::NRTAB] % 10;
  // The units digit of NRTAB tells how many size pairs count: 2 or 3 give that many, any other
  // digit gives one.
  const int levels = nref == 2 ? 2 : (nref == 3 ? 3 : 1);
  const int inuse[] = {hw::NWTAB, hw::NWTAB2, hw::NWTAB3};
  const int alloc[] = {hw::NWALL, hw::NWALL2, hw::NWALL3};
  i64 size = 1;
  for (int i = 0; i < levels; ++i) {
    const i64 u = e[static_cast<std::size_t>(inuse[i])], n = e[static_cast<std::size_t>(alloc[i])];
    if (u < 0 || n < 0 || u > n || n > (i64{1} << 31)) return Read::Damaged;
    size *= n;
    if (size > (i64{1} << 40)) return Read::Damaged;
  }
  // The table must follow its header directly: A = 100 with NWH = 5 puts IPTAB at 108. The table
  // takes the word at IPTAB plus SIZE words, so its last word is IPTAB + SIZE.
  if (e[hw::IPTAB] != a + kT + nwh || e[hw::IPTAB] + size > io::written_ints(md)) return Read::Damaged;
  return Read::Ok;
}

void file_line(i64 md, i64 pointer, std::string_view text) {
  line("     File:" + dov::I(md, 4) + " Pointer:" + dov::I(pointer, 12) + " Text:" + std::string(text));
}

bool kept_group(const std::string& name) {
  return name == "HIERARCH" || name == "HSUPTRAN" || name == "HSUPSTAT";
}

// Leaves s.n alone; the caller lowers it when the blank entry is the last one.
void clear_entry(i64 k) {
  LayerState& s = layer();
  for (int w = 1; w <= kEntryWords; ++w) HW(index_of(k), w) = 0;
  s.name[static_cast<std::size_t>(k)] = std::string(8, ' ');
}

bool blank_entry(i64 k) { return same_name(layer().name[static_cast<std::size_t>(k)], ""); }

std::string record_trace(std::string_view routine, std::string_view key, std::span<const i64> v) {
  std::string t = "     " + std::string(routine) + ", Text: " + std::string(key) + " Record:";
  for (std::size_t k = 0; k < std::min<std::size_t>(v.size(), 5); ++k) t += dov::I(v[k], 8);
  return t;
}

std::vector<i64> widen(const std::vector<std::int32_t>& d) { return {d.begin(), d.end()}; }

}  // namespace

// Works in two stages: a walk through the key table finds the address of the PTAB record, then the
// slots of that table lead to the group headers, which become entries of the header table. IREF 0
// takes the first RESULTS record and returns its reference. A positive IERR is a warning: 7345 for
// a reference not found, 7337 for groups passed over.
void CSEL73(int& iref, int& ierr) {
  ierr = 0;
  LayerState& s = layer();
  dov::DovParams& p = dov::Params();
  const i64 md = input_md();
  if (md == 0) return;
  FileSlot& slot = s.slot[static_cast<std::size_t>(s.input)];
  if (iref == slot.superelement) return;
  // Set before anything is read, so that a selection that fails leaves the file without a current
  // superelement and a repeated call tries again.
  slot.superelement = -1;
  // The input file's entries leave the table, but for the kept hierarchy groups.
  for (i64 k = s.n; k >= 1; --k) {
    const i64 ind = index_of(k);
    if (!blank_entry(k) && HW(ind, hw::IFTAB) == md &&
        !(HW(ind, hw::NWTAB) != 0 && kept_group(s.name[static_cast<std::size_t>(k)]))) {
      const i64 nref = HW(ind, hw::NRTAB) % 10;
      if (HW(ind, hw::NWTAB) != 0 && HW(ind, hw::IATAB) > 0 && HW(ind, hw::NWALL) != -1 && nref >= 0 && nref <= 3) {
        i64 size = HW(ind, hw::NWALL);
        if (nref == 2) size *= HW(ind, hw::NWALL2);
        if (nref == 3) size *= HW(ind, hw::NWALL2) * HW(ind, hw::NWALL3);
        // The extra word is the one at IPTAB, which lies ahead of the table elements.
        dov::RECD03(HW(ind, hw::IATAB), HW(ind, hw::IPTAB), size + 1);
      }
      clear_entry(k);
    }
    // Entries that were already blank are dropped here too, so s.n ends on the last entry in use.
    if (blank_entry(k) && k == s.n) --s.n;
  }
  s.loc_cache = 0;
  // A transfer error left in p.IERR becomes -7325 unless a more specific negative code is already
  // set.
  auto finish = [&]() {
    if (p.IERR < 0 && ierr >= 0) {
      ierr = -7325;
      line("     Error reading addressable result file.");
      file_line(md, 0, "");
    }
    if (ierr < 0) {
      error_return("CSEL73", ierr);
      // The damage is reported: the data handling system stays usable for the next file.
      p.IERR = 0;
    }
  };
  auto damaged = [&](i64 at) {
    ierr = -7325;
    line("     Error reading addressable result file.");
    file_line(md, at, "");
    finish();
  };
  // Words per address. The KAVRIN or SCRATCH record sets it during the walk, before the addresses
  // that follow are decoded.
  i64 nspi = 1;
  i64 ptab = 0;
  bool again = false;
  // A second pass happens only when reference 1 was not found; it then accepts any reference.
  for (bool found = false; !found;) {
    i64 at = 1, records = 0;
    int others = 0;
    // Fresh for each pass, since the second one follows the same IEXT records again.
    std::set<i64> visited;
    for (;;) {
      KeyRecord r;
      if (++records > kMaxRecords) return damaged(at);
      const Read got = read_key(md, at, false, r);
      if (got == Read::Failed) {
        // Makes sure that finish sees an error even when the failed read left p.IERR at zero or
        // above.
        p.IERR = std::min<i64>(p.IERR, -1);
        return finish();
      }
      if (got == Read::Damaged) return damaged(at);
      if (s.print > 2) line("     CSEL73, Text: " + r.key + " Record:");
      if (r.key == "KAVRIN  " || r.key == "SCRATCH ") {
        if (read_key(md, at, true, r) != Read::Ok) return damaged(at);
        nspi = r.len >= 4 ? r.data[3] : 1;
        if (nspi != 1 && nspi != 2) return damaged(at);
      } else if (r.key == "RESULTS ") {
        if (read_key(md, at, true, r) != Read::Ok) return damaged(at);
        if (s.print > 4) line(record_trace("CSEL73", r.key, widen(r.data)));
        if (r.data[1] == iref || iref == 0) {
          iref = r.data[1];
          ptab = address_of(r, nspi);
          found = true;
          break;
        }
      } else if (r.key == "IEXT    ") {
        if (read_key(md, at, true, r) != Read::Ok) return damaged(at);
        const i64 b = address_of(r, nspi);
        if (b < 1 || b > io::written_singles(md) || !visited.insert(b).second) return damaged(at);
        at = b;
        // Skips the step to the next record below, because AT already points into the extension.
        continue;
      } else if (r.key == "IEND    ") {
        ierr = 7345;
        p.IERR = 0;
        if (s.print > 0) line("     Specified Reference not found. IREF:" + dov::I(iref, 8));
        // Reference 1 falls back to the first superelement on the file. As IREF is 0 from here on,
        // a second miss cannot start a third pass and returns with 7345.
        if (iref == 1 && !again) {
          iref = 0;
          again = true;
          break;
        }
        return;
      } else if (r.key != "ALLOCATE") {
        if (++others >= kMaxOthers) {
          ierr = -7346;
          p.IERR = 0;
          if (s.print > 0) {
            line("     Superelement result data not found. IREF:" + dov::I(iref, 8));
            line("     CSEL73, Text: " + r.key + " Record:");
          }
          return finish();
        }
      }
      at += kT + r.len;
    }
  }
  // The PTAB record of the superelement.
  std::string name;
  std::int32_t count = 0;
  std::vector<i64> ints;
  Entry pe{};
  const Read got = read_header(md, ptab, name, count, ints, pe);
  auto pointer_error = [&](i64 at) {
    ierr = -7324;
    line("     Error reading pointer table.");
    file_line(md, at, "");
    finish();
  };
  if (got == Read::Failed) return pointer_error(ptab);
  if (got == Read::Damaged || name != "PTAB    ") {
    ierr = -7337;
    line(" *** Pointer table header is empty or destroyed.");
    file_line(md, ptab, name);
    return finish();
  }
  if (s.print > 4) line(record_trace("CSEL73", name, ints));
  // The slot count is the remainder: a stored 8195 means 3 slots.
  const i64 ns = pe[hw::NWTAB] % kSlotMod;
  const i64 table = pe[hw::IPTAB];
  if (table + ns > io::written_ints(md)) return pointer_error(table);
  i64 last = 0;
  bool empty_group = false;
  // The slots begin one word after TABLE, as PSEL73 keeps the reference in the word at TABLE. They
  // are read in runs of at most kWorkWords; with ns = kWorkWords + 10 the second run has 10.
  for (i64 first = 1; first <= ns; first += kWorkWords) {
    std::vector<i64> slots;
    const i64 run = std::min<i64>(kWorkWords, ns - first + 1);
    if (!io::read_ints(md, table + first, run, slots)) return pointer_error(table);
    for (i64 j = 0; j < run; ++j) {
      const i64 a = slots[static_cast<std::size_t>(j)];
      // PSEL73 writes 0 for entries that do not belong to the superelement.
      if (a <= 0) continue;
      Entry e{};
      const Read h = read_header(md, a, name, count, ints, e);
      if (h == Read::Failed) return pointer_error(a);
      if (h == Read::Damaged && count == 0 && io::dov_ok()) {
        // An empty header record: the group is passed over.
        empty_group = true;
        line(" *** Pointer table header is empty or destroyed.");
        file_line(md, a, "");
        std::vector<i64> six;
        std::string head = "     Header:";
        if (io::read_ints(md, a, 6, six))
          for (const i64 v : six) head += dov::I(v, 10);
        p.IERR = 0;
        line(head);
        continue;
      }
      // Without a proper name item the slot does not point to a header at all, which ends the
      // selection. A good name with bad numbers is milder and loses just that group, below.
      if (h == Read::Damaged && (count != 256 * 8 + 3 || same_name(name, ""))) {
        ierr = -7337;
        line(" *** Pointer table header is empty or destroyed.");
        file_line(md, a, name);
        return finish();
      }
      if (h == Read::Damaged) {
        empty_group = true;  // a broken header record: the group is passed over
        line(" *** Pointer table header is empty or destroyed.");
        file_line(md, a, name);
        continue;
      }
      // The entry: a kept one of this name, else the next one of the input file with this
      // name or a free one.
      i64 k = 0;
      // Looks through the whole table first, so that a hierarchy group kept above is overwritten
      // in place and not entered twice.
      for (i64 q = 1; q <= s.n && k == 0; ++q)
        if (!blank_entry(q) && same_name(s.name[static_cast<std::size_t>(q)], name) &&
            HW(index_of(q), hw::IFTAB) == md)
          k = q;
      // Searching on from the last entry used keeps the groups in slot order. An entry is free
      // when its name is blank or it lies past s.n, and its file word is 0.
      for (i64 q = last + 1; k == 0 && q <= kMaxEntries; ++q) {
        const bool own = !blank_entry(q) && q <= s.n && same_name(s.name[static_cast<std::size_t>(q)], name) &&
                         HW(index_of(q), hw::IFTAB) == md;
        const bool free = (blank_entry(q) || q > s.n) && HW(index_of(q), hw::IFTAB) == 0;
        if (own || free) k = q;
      }
      if (k == 0) {
        ierr = -7334;
        line("     Maximum number of Pointer tables exceeded.");
        return finish();
      }
      last = k;
      s.n = std::max(s.n, k);
      s.name[static_cast<std::size_t>(k)] = name;
      // Clears the 7345 that the first pass may have left: the fallback has now delivered a group.
      ierr = 0;
      if (s.print > 4) line(record_trace("CSEL73", name, ints));
      const i64 ind = index_of(k);
      e[hw::IFTAB] = md;
      e[hw::IHDTAB] = a;
      // A restored group has no array in memory yet, so these words start at zero whatever the
      // header gave.
      e[hw::IATAB] = e[hw::IDSEQ] = e[hw::IPSEQ] = 0;
      e[hw::IOPTAB] = s.header_source;
      e[hw::ISLTAB] = table + first + j;
      // PSEL73 compares this word with its reference to decide which groups it saves.
      e[hw::ISETAB] = iref;
      for (int w = 1; w <= kEntryWords; ++w) HW(ind, w) = e[static_cast<std::size_t>(w)];
      if (s.print > 2)
        line("     CSEL73, Data group restored, IDGR: " + name + dov::I(ind, 8) + dov::I(HW(ind, hw::NRTAB), 8) +
             dov::I(HW(ind, hw::NWTAB), 8));
    }
  }
  // Reached only when the slots were gone through without a fatal error; the early returns leave
  // -1 here.
  slot.superelement = iref;
  if (empty_group && ierr == 0) ierr = 7337;
  finish();
}

// Builds a PTAB table with one slot per entry, fills the slots with the addresses of the group
// headers, and then enters the PTAB header in the key table. An existing RESULTS record of this
// reference is redirected, with IERR 7342; otherwise a new one is added at the end.
void PSEL73(int iref, int& ierr) {
  ierr = 0;
  LayerState& s = layer();
  dov::DovParams& p = dov::Params();
  const i64 md = output_md();
  if (md == 0) return;
  auto finish = [&]() {
    if (ierr < 0) {
      error_return("PSEL73", ierr);
      p.IERR = 0;
    }
  };
  if (iref == 0) {
    line("  ** Superelement reference" + dov::I(iref, 4) + " should not be used." +
         "     it may not be uniquely restored.");
  }
  // Taken before PTAB73 adds its own entry, so the table has slots for the groups that were there
  // before.
  const i64 n0 = s.n;
  PTAB73("PTAB    ", {static_cast<int>(n0), 0, 0}, 1, ierr);
  if (ierr < 0) return finish();
  int pind = 0, nref = 0, irec = 0, st = 0;
  DGRLOC("PTAB    ", pind, nref, irec, st);
  s.loc_cache = 0;
  if (pind == 0) {
    ierr = -7314;
    return finish();
  }
  if (HW(pind, hw::NWALL) == -1) {
    PTCL73("PTAB    ", ierr);
    if (ierr < 0) return finish();
  }
  // Read after PTCL73, which has to close the open table before its address is used.
  const i64 ptab = HW(pind, hw::IPTAB);
  auto pointer_error = [&](std::string_view name, i64 file, i64 pointer, i64 size) {
    line("     Error writing to pointer table.IDGR: " + name8(name));
    line("     FILE:" + dov::I(file, 4) + " POINTER:" + dov::I(pointer, 12) + " SIZE:" + dov::I(size, 12));
  };
  if (ptab > 2 && HW(pind, hw::IFTAB) > 0) {
    // The word at ptab holds the reference and slot k is at ptab + k. With NWH = 5, ptab - 2 is
    // the fourth header integer, the one that the size of a replaced table is taken from below.
    if (!io::write_int(md, ptab, iref) || !io::write_int(md, ptab - 2, n0)) {
      ierr = -7314;
      pointer_error("PTAB    ", md, ptab, n0);
      return finish();
    }
  }
  bool bad_group = false;
  auto write_slot = [&](i64 k, i64 v) {
    // Entries past the table, such as a PTAB entry added at the end, have no slot and count as
    // written.
    if (k > n0) return true;
    return io::write_int(md, ptab + k, v);
  };
  for (i64 k = s.n; k >= 1; --k) {
    const i64 ind = index_of(k);
    const std::string name = s.name[static_cast<std::size_t>(k)];
    bool ok = true;
    if (name == "PTAB    ") {
      // Only the name goes here. The words of the entry are still needed after the loop, for the
      // header address.
      s.name[static_cast<std::size_t>(k)] = std::string(8, ' ');
      if (k == s.n) --s.n;
      ok = write_slot(k, 0);
    } else if (blank_entry(k) || HW(ind, hw::IFTAB) != md) {
      ok = write_slot(k, 0);
    } else {
      // A group not yet tied to a superelement joins the one being saved. One that belongs to
      // another reference gets slot 0 and stays out.
      if (HW(ind, hw::ISETAB) == 0) HW(ind, hw::ISETAB) = iref;
      if (HW(ind, hw::ISETAB) != iref) {
        ok = write_slot(k, 0);
      } else {
        if (HW(ind, hw::NWALL) == -1) {
          int cst = 0;
          PTCL73(name, cst);
          if (cst < 0) {
            ierr = cst;
            return finish();
          }
        }
        if (HW(ind, hw::IPTAB) <= 2 || HW(ind, hw::IFTAB) <= 0) {
          pointer_error(name, HW(ind, hw::IFTAB), HW(ind, hw::IPTAB), HW(ind, hw::NWTAB));
          // Remembered instead of returned, so the other groups are still saved; the error is set
          // at the very end.
          bad_group = true;
        } else {
          int hst = 0;
          // Comes before the slot is written, because the slot takes the header address from
          // IHDTAB.
          PHED73(name, static_cast<int>(ind), static_cast<int>(HW(ind, hw::NRTAB) % 10), hst);
          if (hst < 0) {
            ierr = -7314;
            pointer_error("PTAB    ", md, ptab, n0);
            return finish();
          }
        }
        ok = write_slot(k, std::max<i64>(HW(ind, hw::IHDTAB), 0));
        HW(ind, hw::ISLTAB) = ptab + k;
        if (s.print > 2)
          line("     PSEL73, Data group header saved, IDGR: " + name + " NREF:" + dov::I(HW(ind, hw::NRTAB) % 10, 4) +
               " IND:" + dov::I(ind, 4) + " NWALL:" + dov::I(HW(ind, hw::NWALL), 10));
      }
    }
    if (!ok) {
      ierr = -7314;
      pointer_error("PTAB    ", md, ptab, n0);
      return finish();
    }
  }
  // The key table.
  const i64 header = HW(pind, hw::IHDTAB);
  // e_last is the last word of the current key table block, and x the size for a new one.
  i64 nspi = 1, e_last = kBlock, x = kBlock, at = 1, records = 0;
  int others = 0;
  std::set<i64> visited;
  auto read_error = [&]() {
    ierr = -7324;
    line("     Error reading pointer table.");
    finish();
  };
  // Splits an address into the halves that address_of joins again. The result is false when a
  // single word has to hold it and it exceeds 2147483647. With nspi 2, 4294967301 becomes low 5
  // and high 1.
  auto address_words = [&](i64 a, std::int32_t& lo, std::int32_t& hi) {
    const auto u = static_cast<std::uint64_t>(a);
    lo = static_cast<std::int32_t>(u & 0xffffffffu);
    hi = static_cast<std::int32_t>(u >> 32);
    return nspi == 2 || a <= 2147483647;
  };
  auto key_error = [&](std::string_view key) {
    ierr = -7315;
    line("     Error writing to addressable results file.CTEXT: " + std::string(key) + " FILE:" + dov::I(md, 4));
    finish();
  };
  for (;;) {
    KeyRecord r;
    if (++records > kMaxRecords) return read_error();
    const Read got = read_key(md, at, true, r);
    if (got != Read::Ok) return read_error();
    if (r.key == "KAVRIN  " || r.key == "SCRATCH ") {
      nspi = r.len >= 4 ? r.data[3] : 1;
      if (nspi != 1 && nspi != 2) return read_error();
    } else if (r.key == "ALLOCATE") {
      const std::size_t w = static_cast<std::size_t>(8 * nspi - 1);
      if (w < r.data.size()) x = r.data[w] - 1;
    } else if (r.key == "RESULTS " && r.data[1] == iref) {
      // Saved before data is overwritten with the new address, since the old PTAB record is dealt
      // with afterwards.
      const i64 old = address_of(r, nspi);
      std::int32_t lo = 0, hi = 0;
      if (!address_words(header, lo, hi)) {
        ierr = -7318;
        line("     Error in allocation of result file record.");
        return finish();
      }
      r.data[2] = lo;
      if (nspi == 2) r.data[3] = hi;
      if (!io::write_singles(md, at + kT, r.data)) return key_error(r.key);
      ierr = 7342;
      // The new address is written and flushed before REMI03 is called on the old record, so the
      // key table no longer refers to that record by then.
      dov::FLSH02(md);
      if (!io::dov_ok()) return key_error(r.key);
      std::string name;
      std::int32_t count = 0;
      std::vector<i64> ints;
      Entry e{};
      const Read h = read_header(md, old, name, count, ints, e);
      if (h == Read::Failed) return read_error();
      if (h == Read::Ok && name == "PTAB    ") {
        // Name item, header, table and the extra word at its start: NWH 5 and size 20 give 3 + 5 +
        // 20 + 1 = 29. The remainder keeps the part of the size word below 2^30.
        dov::REMI03(md, old, kT + ints[0] + (ints[3] % (i64{1} << 30)) + 1);
        if (!io::dov_ok()) return read_error();
      }
      if (s.print > 1)
        line("     Superelement reference already exists, IDGR: " + name + " IREF:" + dov::I(iref, 8));
      break;
    } else if (r.key == "IEXT    ") {
      const i64 b = address_of(r, nspi);
      // The block size sits right after the address, so its place depends on whether the address
      // takes one word or two. A block at 1025 of size 512 ends at e_last = 1536.
      const i64 size = nspi == 2 ? r.data[4] : r.data[3];
      if (b < 1 || b > io::written_singles(md) || !visited.insert(b).second) return read_error();
      e_last = b + size - 1;
      at = b;
      continue;
    } else if (r.key == "IEND    ") {
      i64 q = at;
      std::vector<std::int32_t> item;
      // A RESULTS and an IEND record need 8 words each, 16 from q on. With e_last = 512, q = 495
      // still goes into this block and q = 496 asks for a new one. The IEXT record then takes the
      // 8 words of the old IEND.
      if (q + 2 * kT + 10 >= e_last) {
        const i64 want = x <= 0 ? kBlock : x;
        i64 file = md;
        const i64 b = dov::IAMS03(file, want);
        std::int32_t lo = 0, hi = 0;
        if (!io::dov_ok() || !address_words(b, lo, hi)) {
          ierr = -7318;
          line("     Error in allocation of result file record.");
          return finish();
        }
        if (b > 2147483640) line("     Large extension pointer" + dov::I(b, 15));
        (void)pack_name("IEXT    ", item);
        if (nspi == 2) {
          item.insert(item.end(), {5, 0, lo, hi, static_cast<std::int32_t>(want)});
        } else {
          item.insert(item.end(), {5, 0, lo, static_cast<std::int32_t>(want), 0});
        }
        if (!io::write_singles(md, q, item)) return key_error("IEXT    ");
        q = b;
      }
      // From here q is either the place of the old IEND or the start of the new block.
      std::int32_t lo = 0, hi = 0;
      if (!address_words(header, lo, hi)) {
        ierr = -7318;
        line("     Error in allocation of result file record.");
        return finish();
      }
      (void)pack_name("RESULTS ", item);
      if (nspi == 2) {
        item.insert(item.end(), {5, iref, lo, hi, 0});
      } else {
        item.insert(item.end(), {5, iref, lo, 0, 0});
      }
      std::vector<std::int32_t> end;
      (void)pack_name("IEND    ", end);
      end.insert(end.end(), {5, 0, 0, 0, 0});
      item.insert(item.end(), end.begin(), end.end());
      // The new IEND goes out together with the RESULTS record, so the table is closed again by
      // the same write.
      if (!io::write_singles(md, q, item)) return key_error("RESULTS ");
      dov::FLSH02(md);
      if (!io::dov_ok()) return key_error("RESULTS ");
      break;
    } else if (r.key != "RESULTS ") {
      if (++others >= kMaxOthers) {
        ierr = -7344;
        line("     Impossible to update file key table.");
        return finish();
      }
    }
    at += kT + r.len;
  }
  // With its name already blank, a zero file word makes the PTAB entry free for CSEL73 to use.
  HW(pind, hw::IFTAB) = HW(pind, hw::IPTAB) = 0;
  s.slot[static_cast<std::size_t>(s.output)].superelement = iref;
  // Overrides the 7342 of a replaced reference. By now the key table is updated and the output
  // file has its current superelement, so the sound groups are saved even though the call reports
  // an error.
  if (bad_group && ierr >= 0) {
    ierr = -7314;
    finish();
  }
}

}  // namespace res
