// Pointer tables: creation and resizing (PTAB73), completion of temporary tables (PTCL73).
//
// A table is slot 0 and the slots, one integer word each holding a record's data pointer:
//   NREF 0, 1: slot k at IPTAB + k;  NREF 2: (r1, r2) at IPTAB + (r1 - 1) NWALL2 + r2;
//   NREF 3: (r1, r2, r3) at IPTAB + ((r1 - 1) NWALL2 + r2 - 1) NWALL3 + r3.
// Permanent tables follow their header record on the file; temporary ones (NWALL -1) live in a
// scratch CD-array taken from the toolkit's status table, for NREF 2 and 3 as a list of the
// records' data pointers in the order written (IDSEQ of them), made into the matrix when the
// table is completed. Rules:
//   1. a table is temporary exactly while IATAB > 0 and NWALL < 0;
//   2. a completed or extended table's superelement slot (ISLTAB) holds its header record;
//   3. a failure to copy or complete leaves the entry as it was before the call.
#include <algorithm>
#include <cstring>
#include <set>

#include "dov/dovalloc.h"
#include "dov/dovcda.h"
#include "dov/dovpar.h"
#include "results/dgroups.h"
#include "results/duxtol.h"
#include "results/resfile.h"
#include "results/resio.h"
#include "results/resseqw.h"

namespace res {
namespace {

// Upper limit for the number of slots in a matrix table, slot 0 not counted. PTCL73 and PTAB73
// compare the product of the dimensions with it before they allocate, in 64-bit arithmetic; 1000 x
// 1000 x 3000 = 3000000000 is refused. It lies below 2147483647, the largest signed 32-bit
// integer.
constexpr i64 kMaxTableSize = 2147300000;

using Words = std::array<i64, kEntryWords + 1>;

// Element 0 stays unused so that w[k] corresponds to HW(ind, k). PTAB73 depends on this when it
// reads its snapshot with the same hw:: constants it uses on the live entry.
Words save_entry(i64 ind) {
  Words w{};
  for (int k = 1; k <= kEntryWords; ++k) w[static_cast<std::size_t>(k)] = HW(ind, k);
  return w;
}

void put_back(i64 ind, const Words& w) {
  for (int k = 1; k <= kEntryWords; ++k) HW(ind, k) = w[static_cast<std::size_t>(k)];
}

// The count leaves out slot 0, so callers that clear, copy or release a whole table add 1.
// Dimensions beyond NREF are ignored, and NREF 0 and 1 use A alone: (2, 5, 10, 7) gives 50.
i64 table_size(int nref, i64 a, i64 b, i64 c) {
  if (nref == 2) return a * b;
  if (nref == 3) return a * b * c;
  return a;
}

// Moves N words from (CD-array SRC_CDA or MD-file SRC_MD) at FROM to the same kinds at TO, in
// runs through the work buffer. False when the data handling system failed.
bool move_words(i64 src_cda, i64 src_md, i64 from, i64 dst_cda, i64 dst_md, i64 to, i64 n) {
  // The buffer belongs to the layer and is shared, so a caller must not hold data of its own there
  // across this call.
  std::array<i64, kWorkWords>& work = layer().work;
  while (n > 0 && io::dov_ok()) {
    const i64 run = std::min<i64>(n, kWorkWords);
    std::span<i64> part(work.data(), static_cast<std::size_t>(run));
    // The two kinds of source step differently. The loop relies on NCDR01 to move FROM on by
    // itself, while read_ints leaves it alone and needs the explicit step; the same holds for TO
    // on the writing side. Adding a step to the CD-array branches would skip words.
    if (src_cda > 0) {
      dov::NCDR01(src_cda, from, run, part);
    } else {
      std::vector<i64> v;
      if (io::read_ints(src_md, from, run, v)) std::copy(v.begin(), v.end(), part.begin());
      from += run;
    }
    // A failed read must stop here, or stale buffer contents would be written to the target.
    if (!io::dov_ok()) break;
    if (dst_cda > 0) {
      dov::NCDW01(dst_cda, to, run, part);
    } else {
      (void)io::write_ints(dst_md, to, part);
      to += run;
    }
    n -= run;
  }
  return io::dov_ok();
}

void scratch_missing(std::string_view routine, int& ierr) {
  ierr = -7311;
  line(" *** ERROR " + std::string(routine) + ", FLAG=" + dov::I(ierr, 6) + " Scratch array not available.");
}

// A scratch CD-array for a temporary table of IDGR: one pass over the arrays the pointer tables
// hold, completing each, until one is free. 0 when none is to be had.
i64 take_scratch(std::string_view idgr) {
  // "POINTER TABLE " takes 14 characters, so the data group name starts at offset 14. The
  // substr(14, 8) below depends on this layout to learn whose table holds an array that can be
  // freed.
  std::string use = "POINTER TABLE " + name8(idgr);
  use.resize(64, ' ');
  // Each pass that finds no free array completes one other table, which gives its array back. The
  // bound of kStatusSlots + 1 passes makes the search end even if the status table keeps reporting
  // the same entry.
  for (int pass = 0; pass <= kStatusSlots; ++pass) {
    int slot = 0, st = 0;
    GETMDF("PTAB73", use, slot, st);
    if (st == 0) return slot;
    std::string found = "POINTER TABLE";
    found.resize(64, ' ');
    int start = 0;
    FNDMDF("PTAB73", found, start, st);
    if (st != 0) return 0;
    int cst = 0;
    PTCL73(found.substr(14, 8), cst);
    if (cst < 0) return 0;
  }
  return 0;
}

void record_line(std::string_view idgr, int nref, const std::array<i64, 3>& r, i64 ind, i64 iatab,
                 i64 iftab, i64 s, i64 v) {
  std::vector<i64> vals = {nref, r[0], r[1]};
  if (nref == 3) vals.push_back(r[2]);
  vals.insert(vals.end(), {ind, iatab, iftab, s, v});
  std::string first = "     Record is already established. IDGR:" + name8(idgr);
  for (std::size_t k = 0; k < 3; ++k) first += dov::I(vals[k], 8);
  std::string second(20, ' ');
  for (std::size_t k = 3; k < vals.size(); ++k) second += dov::I(vals[k], 8);
  line(first);
  line(second);
}

}  // namespace

// Gives the scratch CD-array IATAB back: to the scratch-array list when it was lent from
// there, else to the status table. The status of the status table.
int give_back_scratch(i64 iatab) {
  LayerState& s = layer();
  for (i64 j = 1; j <= s.scratch_count; ++j) {
    // A negative number in the scratch list marks an array that is lent out. Turning the sign
    // positive makes it free again, and its entry reference is cleared with it.
    if (s.scratch[static_cast<std::size_t>(j)] == -iatab) {
      s.scratch[static_cast<std::size_t>(j)] = iatab;
      s.scratch_entry[static_cast<std::size_t>(j)] = 0;
      return 0;
    }
  }
  int st = 0;
  RELMDF(static_cast<int>(iatab), st);
  return st;
}

// Turns the temporary table of IDGR into a permanent one on the output file. The entry gets its
// final sizes first, PHED73 then writes the header and supplies the new table position, and the
// slots are filled from the scratch array, which is given back last. A data group without a table,
// or whose table is already permanent, is left untouched.
void PTCL73(std::string_view idgr, int& ierr) {
  i64 nspi = 0;
  dov::IDHS00("NSPI", nspi, 2);
  // Number of integer words in a chain pointer, which stands directly in front of a record's data.
  // Anything other than 1 counts as 2.
  nspi = nspi == 1 ? 1 : 2;
  const i64 md = output_md();
  if (md == 0) return;
  int ind = 0, nref = 0, irec = 0;
  DGRFND(idgr, ind, nref, irec, ierr);
  if (ind == 0 || HW(ind, hw::NWALL) >= 0) return;
  dov::DovParams& p = dov::Params();
  // The sizes and positions are overwritten before the header and slots are known to be written,
  // so the error paths below need this snapshot to bring back the temporary state.
  const Words before = save_entry(ind);
  auto fail = [&](int status, std::string_view text) {
    ierr = status;
    line(" *** ERROR FROM PTCL73, ERROR FLAG=" + dov::I(ierr, 6));
    if (!text.empty()) line(text);
    put_back(ind, before);
  };
  const i64 iatab = HW(ind, hw::IATAB);
  if (nref <= 1) {
    const i64 q = HW(ind, hw::IPTAB);
    // The old position and the length, slot 0 included, must be picked up before IPTAB is cleared;
    // after PHED73 the same field means the place on the file. With NWTAB = 40, 41 words are
    // moved.
    const i64 n = HW(ind, hw::NWTAB) + 1;
    HW(ind, hw::NWALL) = HW(ind, hw::NWTAB);
    HW(ind, hw::IHDTAB) = HW(ind, hw::IPTAB) = 0;
    HW(ind, hw::IFTAB) = md;
    PHED73(idgr, ind, nref, ierr);
    if (ierr < 0) return put_back(ind, before);
    if (!move_words(iatab, 0, q, 0, md, HW(ind, hw::IPTAB), n))
      return fail(-7314, "     Error writing to pointer table.");
    HW(ind, hw::IDSEQ) = 0;
  } else if (nref <= 3) {
    // For NREF 2 and 3 the scratch array holds a plain list of record pointers, not a matrix. It
    // starts one word after slot 0 and has IDSEQ items; the place of each record in the matrix is
    // worked out from the record itself.
    const i64 q = HW(ind, hw::IPTAB) + 1;
    const i64 count = HW(ind, hw::IDSEQ);
    HW(ind, hw::NWALL) = HW(ind, hw::NWTAB);
    HW(ind, hw::NWALL2) = HW(ind, hw::NWTAB2);
    if (nref == 3) HW(ind, hw::NWALL3) = HW(ind, hw::NWTAB3);
    HW(ind, hw::IHDTAB) = HW(ind, hw::IPTAB) = 0;
    HW(ind, hw::IFTAB) = md;
    const i64 a1 = HW(ind, hw::NWALL), a2 = HW(ind, hw::NWALL2), a3 = nref == 3 ? HW(ind, hw::NWALL3) : 1;
    // Checked before PHED73 runs, so that an impossible size leaves nothing on the file. A
    // negative dimension is caught separately because two of them would multiply to a positive
    // size.
    if (a1 < 0 || a2 < 0 || a3 < 0 || table_size(nref, a1, a2, a3) > kMaxTableSize)
      return fail(-7313, "     Error in allocation of pointer table.");
    PHED73(idgr, ind, nref, ierr);
    if (ierr < 0) return put_back(ind, before);
    const i64 iptab = HW(ind, hw::IPTAB);
    i64 at = iptab;
    // Clearing the whole matrix is necessary, since a zero slot is how the loop below recognises a
    // first record for its reference values. AT is a copy, which keeps IPTAB at slot 0 whatever
    // the call does to its position argument.
    dov::MDCI02(md, at, table_size(nref, a1, a2, a3) + 1, 0);
    if (!io::dov_ok()) {
      const std::string text = "     Error in allocation of pointer table." + dov::I(ind, 8) + dov::I(iatab, 8) +
                               dov::I(iptab, 8) + dov::I(HW(ind, hw::NWTAB), 8);
      return fail(-7313, text);
    }
    // Enough leading words to reach the last reference value. Word 1 is the length, so plain NREF
    // 2 needs 3 words and NREF 3 needs 4, while IREC 5 needs 6 because its second reference value
    // is word 6.
    const i64 nwh = std::max(nref, irec) + 1;
    i64 pos = q;
    std::vector<i64> list;
    for (i64 done = 0; done < count;) {
      const i64 run = std::min<i64>(count - done, kWorkWords);
      std::span<i64> part(layer().work.data(), static_cast<std::size_t>(run));
      dov::NCDR01(iatab, pos, run, part);
      if (!io::dov_ok()) return fail(-7324, "     Error reading from pointer table.");
      // The pointers are copied out of the shared work buffer before records are read, so that any
      // use of that buffer in the calls below cannot disturb the list.
      list.assign(part.begin(), part.end());
      done += run;
      for (const i64 a : list) {
        if (a == 0) continue;
        std::vector<std::int32_t> w;
        if (!io::read_singles(md, a, nwh, w)) return fail(-7324, "     Error reading from pointer table.");
        std::array<float, 6> f{};
        for (std::size_t k = 0; k < w.size() && k < f.size(); ++k) std::memcpy(&f[k], &w[k], 4);
        std::array<i64, 3> r{};
        const bool r1 = real_to_int(f[1], r[0]);
        // The word chosen for the second reference value must agree with reference_words, which
        // GRES73 uses to check a record after reading it.
        const bool r2 = real_to_int(irec == 5 ? f[5] : f[2], r[1]);
        const bool r3 = nref != 3 || real_to_int(f[3], r[2]);
        const bool inside = r1 && r2 && r3 && r[0] >= 1 && r[0] <= a1 && r[1] >= 1 && r[1] <= a2 &&
                            (nref != 3 || (r[2] >= 1 && r[2] <= a3));
        if (!inside) {
          // A record outside the matrix is never entered.
          ierr = 7307;
          record_line(idgr, nref, r, ind, iatab, md, 0, 0);
          continue;
        }
        // The slot position follows the row-major formula with the final dimensions. With a2 = 10,
        // reference values (3, 4) give IPTAB + 24; with a2 = 4 and a3 = 5, (2, 3, 1) gives IPTAB +
        // 31.
        const i64 s = nref == 2 ? iptab + (r[0] - 1) * a2 + r[1] : iptab + ((r[0] - 1) * a2 + r[1] - 1) * a3 + r[2];
        std::vector<i64> v;
        if (!io::read_ints(md, s, 1, v)) return fail(-7324, "     Error reading from pointer table.");
        // An empty slot takes the pointer directly. IPSEQ is left at the place where the pointer
        // was written, here the slot and in the chained case below the chain word.
        if (v[0] == 0) {
          (void)io::write_int(md, s, a);
          if (nref == 2) HW(ind, hw::IPSEQ) = s;
        } else if (v[0] > 0 && irec == 5 && nref == 2) {
          // Records of IREC 5 may share their reference values. The slot keeps pointing at the
          // first of them, and the walk follows the chain pointers until one is not positive,
          // leaving C at the chain word of the last record. The set of visited positions and the
          // limit on its size end the walk when a damaged chain loops back on itself.
          i64 c = v[0] - nspi, next = 0;
          std::set<i64> seen;
          for (;;) {
            const bool read = seen.insert(c).second && seen.size() <= static_cast<std::size_t>(count) + 1 &&
                              io::read_chain(md, c, nspi, next);
            if (!read) {
              if (io::dov_ok()) p.IERR = -1;
              ierr = -7399;
              line(" *** ERROR FROM PTCL73, ERROR FLAG=" + dov::I(ierr, 6));
              line("     Error in chaining of records. IDGR:" + name8(idgr));
              line(std::string(16, ' ') + dov::I(next, 8) + dov::I(c, 8) + dov::I(irec, 8) + dov::I(nref, 8) +
                   dov::I(r[0], 8) + dov::I(r[1], 8) + dov::I(a1, 8) + dov::I(a2, 8));
              p.IERR = 0;
              return put_back(ind, before);
            }
            if (next <= 0) break;
            c = next - nspi;
          }
          // The last record is linked to the new one, and the new one's own chain pointer is then
          // set to 0 so that it ends the chain. Without that 0 a later walk could run on into
          // whatever the word held before.
          if (io::write_chain(md, c, nspi, a)) (void)io::write_chain(md, a - nspi, nspi, 0);
          HW(ind, hw::IPSEQ) = c;
        } else if (v[0] > 0) {
          // A second record for an occupied slot that cannot be chained is not entered: the first
          // one keeps the slot and the caller gets the positive status 7307, while completion goes
          // on.
          ierr = 7307;
          if (layer().print >= 1) record_line(idgr, nref, r, ind, iatab, md, s, v[0]);
        }
        if (!io::dov_ok()) return fail(-7314, "     Error writing to pointer table.");
      }
    }
    HW(ind, hw::IDSEQ) = 0;
  }
  // The scratch array is the source of the copy, so it can be given back only when all slots are
  // on the file.
  const int st = give_back_scratch(iatab);
  if (st < 0) {
    scratch_missing("PTCL73", ierr);
    return;
  }
  HW(ind, hw::IATAB) = 0;
  // The superelement slot has to follow the header to its new place on the file. The data group
  // PTAB itself is left out of this.
  if (!same_name(idgr, "PTAB") && HW(ind, hw::ISLTAB) > 0)
    (void)io::write_int(HW(ind, hw::IFTAB), HW(ind, hw::ISLTAB), HW(ind, hw::IHDTAB));
  if (layer().print >= 2)
    line("     Pointer table completed. IDGR: " + name8(idgr) + dov::I(HW(ind, hw::NWTAB), 8));
}

// Creates the table of IDGR, or resizes it when one exists. Positive sizes in ITAB ask for a
// permanent table on the file; otherwise the table goes into a scratch or temporary CD-array. For
// a resize the entry is first rebuilt for the new table, the old slots are then copied from the
// place kept in a snapshot, and the old space is released last. IERR 7310 tells that the table
// existed already.
void PTAB73(std::string_view idgr, std::array<int, 3> itab, int ntab, int& ierr) {
  const i64 md = output_md();
  if (md == 0) {
    // The sequential forms keep no table: an information record tells a reader the type.
    if (FileSlot* f = seq::output(); f != nullptr && (seq::formatted(*f) || seq::unformatted(*f)))
      seq::table_info(*f, idgr, itab, ntab, ierr);
    return;
  }
  LayerState& s = layer();
  dov::DovParams& p = dov::Params();
  int ind = 0, nref = 0, irec = 0, st = 0;
  DGRFND(idgr, ind, nref, irec, st);
  const std::string name = name8(idgr);
  auto itab_text = [&](int n, int width) {
    std::string t;
    for (int k = 0; k < std::clamp(n, 0, 3); ++k) t += dov::I(itab[static_cast<std::size_t>(k)], width);
    return t;
  };
  auto create_failed = [&]() {
    ierr = -7312;
    line(" *** ERROR PTAB73, FLAG=" + dov::I(ierr, 6) + " Failure to create pointer table. IDGR: " + name +
         dov::I(ntab, 8) + itab_text(ntab, 8));
  };
  i64 pdigit = 1;
  bool had_old = false;
  Words old{};
  if (ind == 0) {
    // With status 7331 the type comes from the digits of NTAB: tens for IREC, units for NREF, so
    // 213 means IREC 1 and NREF 3. With 7309 the values DGRFND returned are kept, and other
    // statuses end the call.
    if (st == 7331) {
      irec = (ntab % 100) / 10;
      nref = ntab % 10;
    } else if (st != 7309) {
      return create_failed();
    }
    // The hundreds digit is the precision, taken as at least 1: NTAB 52 is stored in NRTAB as 152.
    // Readers treat NRTAB from 200 up as double precision.
    pdigit = std::max(ntab / 100, 1);
    ierr = 0;
    if (s.n >= kMaxEntries) {
      ierr = -7334;
      line(" *** ERROR PTAB73, ERROR FLAG=" + dov::I(ierr, 6) + " NGROUP:" + dov::I(s.n + 1, 4));
      line("     Too many pointer tables. IDGR: " + name);
      return;
    }
    ++s.n;
    ind = static_cast<int>(index_of(s.n));
    s.name[static_cast<std::size_t>(s.n)] = name;
    for (int w = 1; w <= kEntryWords; ++w) HW(ind, w) = 0;
    if (s.print >= 3) {
      line("     Pointer table to be created. IDGR: " + name + " IND:" + dov::I(ind, 8));
      line("     NTAB:" + dov::I(ntab, 8) + " NREF:" + dov::I(nref, 8) + " IREC:" + dov::I(irec, 8) +
           " ITAB:" + itab_text(std::max(nref, 1), 8));
    }
  } else {
    pdigit = irec == 4 ? 1 : std::max<i64>(HW(ind, hw::NRTAB) / 100, 1);
    // A temporary table is completed before it is resized, so that the snapshot taken next
    // describes finished slots and not a list of pointers.
    if (HW(ind, hw::NWALL) < 0) {
      PTCL73(idgr, ierr);
      if (ierr < 0) return;
    }
    old = save_entry(ind);
    had_old = true;
    ierr = 7310;
    if (s.print >= 1) line(" Pointer table already exists. IDGR: " + name);
    if (nref <= 3) {
      const int used = std::max(nref, 1);
      const int inuse[] = {hw::NWTAB, hw::NWTAB2, hw::NWTAB3};
      const int alloc[] = {hw::NWALL, hw::NWALL2, hw::NWALL3};
      bool same = true;
      for (int i = 0; i < used; ++i) {
        const i64 want = itab[static_cast<std::size_t>(i)];
        // A size below what is in use would drop slots, so the request ends with 7333 before the
        // entry is changed. Zero passes this test because it asks for a table without a fixed
        // size: with 50 slots in use, 30 is refused but 0 and 80 go on.
        if (want > 0 && want < HW(ind, inuse[i])) {
          if (s.print >= 0) {
            line("     WARNING PTAB73, IDGR: " + name);
            line("     Attempt to reduce pointer table size is ignored.");
          }
          ierr = 7333;
          return;
        }
        same = same && want == HW(ind, alloc[i]);
      }
      if (same) {
        if (s.print >= 1) line("     Pointer table already has requested size. IDGR: " + name);
        return;
      }
    }
  }
  if (nref < 0 || nref > 3) return create_failed();
  HW(ind, hw::IFTAB) = md;
  HW(ind, hw::NRTAB) = 100 * pdigit + 10 * irec + nref;
  auto alloc_failed = [&]() {
    if (p.IERR == -319) {
      ierr = -7319;
      p.IERR = 0;
      line("     Writing is not allowed on this file.");
      return;
    }
    ierr = -7313;
    line(" *** ERROR PTAB73, FLAG=" + dov::I(ierr, 6) + " DOV ERROR FLAG=" + dov::I(p.IERR, 6));
    line("     Error in allocation of pointer table." + dov::I(ind, 8) + dov::I(HW(ind, hw::IATAB), 8) +
         dov::I(HW(ind, hw::IPTAB), 8) + dov::I(HW(ind, hw::NWTAB), 8));
  };
  auto temporary_in_scratch = [&]() {
    const i64 cda = take_scratch(idgr);
    if (cda == 0) {
      scratch_missing("PTAB73", ierr);
      return false;
    }
    HW(ind, hw::IATAB) = cda;
    HW(ind, hw::IPTAB) = dov::IACD03(cda, 0);
    if (!io::dov_ok()) {
      alloc_failed();
      return false;
    }
    return true;
  };
  auto header = [&]() {
    int hst = 0;
    // A status of 0 from PHED73 leaves IERR alone, so the 7310 of an existing table survives a
    // successful header.
    PHED73(idgr, ind, nref, hst);
    if (hst != 0) ierr = hst;
  };
  auto clear_table = [&](i64 size) {
    i64 at = HW(ind, hw::IPTAB);
    // One word more than SIZE, because slot 0 is cleared too. The position is again passed as a
    // copy to keep IPTAB unchanged.
    dov::MDCI02(md, at, size + 1, 0);
    if (!io::dov_ok()) {
      alloc_failed();
      return false;
    }
    return true;
  };
  const i64 a1 = itab[0], a2 = itab[1], a3 = itab[2];
  if (nref <= 1) {
    if (a1 > 0) {
      HW(ind, hw::NWALL) = a1;
      HW(ind, hw::NWTAB) = HW(ind, hw::IATAB) = HW(ind, hw::IDSEQ) = HW(ind, hw::IPSEQ) = 0;
      HW(ind, hw::IOPTAB) = s.header_source;
      HW(ind, hw::IHDTAB) = 0;
      header();
      if (ierr < 0 && ierr != 7310) return;
      if (!clear_table(a1)) return;
    } else {
      if (!temporary_in_scratch()) return;
      // For NREF 0 and 1 the scratch array holds real slots rather than a list, so it starts with
      // a zeroed slot 0. NWALL becomes -1 only after that write has succeeded, since the negative
      // value is what marks the table as temporary.
      i64 at = HW(ind, hw::IPTAB);
      const i64 zero[] = {0};
      dov::NCDW01(HW(ind, hw::IATAB), at, 1, zero);
      if (!io::dov_ok()) return alloc_failed();
      HW(ind, hw::NWALL) = -1;
      HW(ind, hw::NWTAB) = HW(ind, hw::NWTAB2) = HW(ind, hw::NWTAB3) = 0;
      HW(ind, hw::IDSEQ) = HW(ind, hw::IPSEQ) = 0;
    }
    if (s.print >= 2) {
      line("     Pointer table created. IDGR: " + name + " IND:" + dov::I(ind, 8));
      line("     NREF:" + dov::I(nref, 8) + "ITAB:" + dov::I(a1, 8));
    }
  } else {
    const i64 size = table_size(nref, a1, a2, a3);
    // All dimensions that NREF uses must be positive for a permanent matrix. One missing
    // dimension, as in (20, 0), sends the request to the CD-array branches.
    const bool positive = a1 > 0 && a2 > 0 && (nref == 2 || a3 > 0);
    if (positive && size > kMaxTableSize) {
      ierr = -7335;
      line(" *** ERROR PTAB73, ERROR FLAG=" + dov::I(ierr, 6));
      line("     Maximum reference value exceeded. IDGR: " + name + " NTAB:" + dov::I(ntab, 4) + " ITAB:" +
           itab_text(ntab, 6));
      return;
    }
    if (positive) {
      HW(ind, hw::IHDTAB) = HW(ind, hw::IPTAB) = HW(ind, hw::IATAB) = HW(ind, hw::IPSEQ) = 0;
      HW(ind, hw::IOPTAB) = s.header_source;
      HW(ind, hw::NWTAB) = HW(ind, hw::NWTAB2) = HW(ind, hw::NWTAB3) = 0;
      HW(ind, hw::NWALL) = a1;
      HW(ind, hw::NWALL2) = a2;
      HW(ind, hw::NWALL3) = nref == 3 ? a3 : 0;
      HW(ind, hw::IDSEQ) = nref == 2 ? 1 : 0;
      HW(ind, hw::IDSEQ2) = HW(ind, hw::IDSEQ3) = 0;
      header();
      if (ierr < 0) return;
      if (!clear_table(size)) return;
      if (nref == 2 && pdigit == 1 && irec == 0) {
        i64 at = HW(ind, hw::IPTAB);
        int cst = 0;
        CHNK73(idgr, static_cast<int>(a1), nref, md, at, 0, cst);
        if (cst < 0) ierr = cst;
      }
    } else if (irec == 1) {
      // Missing dimensions beyond the first count as 1, so (5, 0) reserves 5 cells plus slot 0,
      // six words in all. This space comes from the shared array temp_cda, which is why the error
      // path further down must not give that array back.
      const i64 cells = a1 * std::max<i64>(a2, 1) * (nref == 3 ? std::max<i64>(a3, 1) : 1);
      HW(ind, hw::IATAB) = s.temp_cda;
      HW(ind, hw::IPTAB) = dov::IACD03(s.temp_cda, std::max<i64>(cells, 0) + 1);
      i64 at = HW(ind, hw::IPTAB);
      if (io::dov_ok()) dov::CDAC01(s.temp_cda, at, std::max<i64>(cells, 0) + 1, 0);
      if (!io::dov_ok()) return alloc_failed();
      HW(ind, hw::NWTAB) = HW(ind, hw::IPSEQ) = 0;
      HW(ind, hw::IOPTAB) = s.header_source;
      if (nref == 2) {
        // Both sizes are packed into one word for NREF 2, with the factor 100000 kept in IDSEQ:
        // (12, 0) is stored as 1200000. Code that reads NWALL of such an entry cannot take it as
        // the plain first dimension.
        HW(ind, hw::NWALL) = a1 * 100000 + a2;
        HW(ind, hw::IDSEQ) = 100000;
      } else {
        HW(ind, hw::NWTAB2) = HW(ind, hw::NWTAB3) = 0;
        HW(ind, hw::NWALL) = a1;
        HW(ind, hw::NWALL2) = a2;
        HW(ind, hw::NWALL3) = a3;
        HW(ind, hw::IDSEQ) = HW(ind, hw::IDSEQ2) = HW(ind, hw::IDSEQ3) = 0;
      }
    } else {
      if (!temporary_in_scratch()) return;
      HW(ind, hw::NWTAB) = HW(ind, hw::IDSEQ) = HW(ind, hw::IPSEQ) = 0;
      if (nref == 3) HW(ind, hw::NWTAB2) = HW(ind, hw::NWTAB3) = HW(ind, hw::NWALL2) = HW(ind, hw::NWALL3) = 0;
      if (nref == 3) HW(ind, hw::IDSEQ2) = HW(ind, hw::IDSEQ3) = 0;
      HW(ind, hw::IOPTAB) = s.header_source;
      HW(ind, hw::NWALL) = -1;
    }
  }
  // From here the entry describes the new table and the snapshot the old one. A new entry, or an
  // old one without a position, has nothing to copy.
  if (had_old && old[hw::IPTAB] > 0) {
    using W = std::size_t;
    const i64 o1 = old[W{hw::NWALL}], o2 = old[W{hw::NWALL2}], o3 = old[W{hw::NWALL3}];
    const i64 oiat = old[W{hw::IATAB}], oft = old[W{hw::IFTAB}], opt = old[W{hw::IPTAB}];
    const i64 iat = HW(ind, hw::IATAB), ipt = HW(ind, hw::IPTAB);
    const bool permanent = HW(ind, hw::NWALL) >= 0 && iat == 0;
    const i64 src_md = oiat > 0 ? 0 : oft;
    bool ok = true;
    if (nref <= 1) {
      ok = move_words(oiat, src_md, opt, iat, md, ipt, old[W{hw::NWTAB}] + 1);
    } else if (permanent) {
      const i64 n2 = HW(ind, hw::NWALL2), n3 = HW(ind, hw::NWALL3);
      // The rows are moved one at a time because their spacing changes with the allocated second
      // dimension. Going from 10 to 20 columns, row 3 moves from offset 21 to offset 41; a single
      // block copy would leave it under the wrong reference values.
      for (i64 r1 = 1; ok && r1 <= old[W{hw::NWTAB}]; ++r1) {
        if (nref == 2) {
          ok = move_words(0, oft, opt + (r1 - 1) * o2 + 1, 0, md, ipt + (r1 - 1) * n2 + 1, old[W{hw::NWTAB2}]);
        } else {
          // The same holds for both inner dimensions. When (4, 5) grows to (6, 8), the run for (2,
          // 3) moves from offset 31 to offset 65.
          for (i64 r2 = 1; ok && r2 <= old[W{hw::NWTAB2}]; ++r2)
            ok = move_words(0, oft, opt + ((r1 - 1) * o2 + r2 - 1) * o3 + 1, 0, md,
                            ipt + ((r1 - 1) * n2 + r2 - 1) * n3 + 1, old[W{hw::NWTAB3}]);
        }
      }
    } else {
      const i64 n = o1 > 0 ? table_size(nref, o1, o2, o3) + 1 : (o1 < 0 ? old[W{hw::IDSEQ}] : old[W{hw::NWTAB}] + 1);
      ok = move_words(oiat, src_md, opt, iat, md, ipt, n);
    }
    if (!ok) {
      // The status is kept aside and IERR cleared further down, so that the release of the new
      // table starts without the earlier error pending.
      const i64 status = p.IERR;
      if (status == -219) {
        ierr = -7319;
        line("     Writing is not allowed on this file.");
      } else {
        ierr = -7314;
        line(" *** ERROR PTAB73, ERROR FLAG=" + dov::I(ierr, 6));
        line("     Error writing to pointer table.");
      }
      // The new table is given back and the old one stays the data group's.
      p.IERR = 0;
      if (iat > 0 && iat != s.temp_cda) {
        (void)give_back_scratch(iat);
      } else if (iat == 0 && HW(ind, hw::IHDTAB) > 0) {
        // The length spans header and slots. With the header at 1000, slot 0 at 1010 and a 5 x 10
        // matrix, it is 10 + 50 + 1 = 61 words.
        dov::REMI03(md, HW(ind, hw::IHDTAB),
                    ipt - HW(ind, hw::IHDTAB) + table_size(nref, HW(ind, hw::NWALL), HW(ind, hw::NWALL2), HW(ind, hw::NWALL3)) + 1);
      }
      put_back(ind, old);
      p.IERR = ierr == -7319 ? 0 : status;
      return;
    }
    // The extents in use and the last reference values were reset while the new table was set up.
    // They are brought back from the snapshot, while the allocated sizes and positions stay those
    // of the new table.
    const int back2[] = {hw::NWTAB, hw::NWTAB2, hw::IDSEQ, hw::IDSEQ2};
    const int back_all[] = {hw::NWTAB, hw::NWTAB2, hw::NWTAB3, hw::IDSEQ, hw::IDSEQ2, hw::IDSEQ3};
    if (nref == 2 && permanent) {
      for (const int w : back2) HW(ind, w) = old[static_cast<W>(w)];
    } else if (nref == 2) {
      HW(ind, hw::NWTAB) = old[W{hw::NWTAB}];
      HW(ind, hw::IDSEQ) = old[W{hw::IDSEQ}];
    } else {
      for (const int w : back_all) HW(ind, w) = old[static_cast<W>(w)];
    }
    HW(ind, hw::IOPTAB) = old[W{hw::IOPTAB}];
    // The old table is given back.
    if (o1 > 0) {
      const i64 ohd = old[W{hw::IHDTAB}];
      const i64 len = opt - ohd + table_size(nref, o1, o2, o3) + 1;
      if (oiat > 0) {
        dov::RECD03(oiat, ohd, len);
      } else {
        dov::REMI03(oft, ohd, len);
      }
      if (!io::dov_ok()) {
        if (p.IERR == -219) {
          ierr = -7319;
          p.IERR = 0;
          line("     Writing is not allowed on this file.");
          return;
        }
        ierr = -7322;
        line(" *** ERROR PTAB73, ERROR FLAG=" + dov::I(ierr, 6));
        line("     Error releasing pointer table.");
        return;
      }
    } else if (o1 < 0 && oiat > 0) {
      if (give_back_scratch(oiat) != 0) return scratch_missing("PTAB73", ierr);
    }
  }
  // A permanent table puts its header position into the superelement slot. While the table lives
  // in a CD-array there is no header on the file, and 0 is written instead.
  if (!same_name(idgr, "PTAB") && HW(ind, hw::ISLTAB) > 0)
    (void)io::write_int(md, HW(ind, hw::ISLTAB), HW(ind, hw::IATAB) == 0 ? HW(ind, hw::IHDTAB) : 0);
  if (nref == 3 && s.print >= 2) {
    line("     Pointer table created. IDGR: " + name + " IND:" + dov::I(ind, 8));
    line("     NREF:" + dov::I(nref, 8) + "ITAB:" + itab_text(3, 8));
  }
}

}  // namespace res
