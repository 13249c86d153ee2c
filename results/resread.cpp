// Reading records from the addressable input file (GRES73, GNRC73, TXTCHK; see records.h).
//
// Rules:
// 1. A slot is read only inside the bounds of its table; a data group with more than three
//    reference values has no slot and is refused.
// 2. A record never fills more than NDIM words of the caller's array; double words are
//    converted in chunks of at most kChunk words, whatever the record's length.
// 3. A record's length word that is not a finite number in 32-bit range counts as destroyed.
// 4. TXTCHK touches no word beyond NWR and stops at an item shorter than 2 words.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include "dov/dovcat.h"
#include "dov/dovmdf.h"
#include "dov/dovmdw.h"
#include "platform/edit.h"
#include "results/dgroups.h"
#include "results/records.h"
#include "results/resgrec.h"
#include "results/resio.h"

namespace res {
namespace {

// Both conversion buffers below are allocated with this length, so a run must not be longer than
// it.
constexpr i64 kChunk = 1024;

// Stops at the end of IREF even when N is larger, so report lines can be built from a list that is
// too short.
std::string refs_text(std::span<const int> iref, int n, int width = 8) {
  std::string t;
  for (int k = 0; k < n && k < static_cast<int>(iref.size()); ++k) t += dov::I(iref[static_cast<std::size_t>(k)], width);
  return t;
}

// A missing reference value reads as 0. Since reference values start at 1, slot_position then
// refuses it where the table needs that value.
int ref_at(std::span<const int> iref, int k) {
  return k < static_cast<int>(iref.size()) ? iref[static_cast<std::size_t>(k)] : 0;
}

std::string input_type() {
  const LayerState& s = layer();
  // Slots are numbered from 1. An input number outside the range gives eleven blanks in place of
  // an index beyond the array.
  if (s.input < 1 || s.input > kSlotCount) return std::string(11, ' ');
  return s.slot[static_cast<std::size_t>(s.input)].type;
}


// The slot position of reference values R (1..3) in the table of entry IND; false out of bounds.
bool slot_position(i64 ind, int nref, const std::array<i64, 3>& r, i64& pos) {
  // For NREF 0 and 1 the limit is NWTAB, the slots in use; for NREF 2 and 3 it is the allocated
  // dimensions, so a position inside them may still hold an empty slot. A matrix with NWALL not
  // above 0 has no usable layout and is refused. With NWALL2 = 10, (3, 4) gives slot 0 + 24.
  const i64 t = HW(ind, hw::IPTAB), nwtab = HW(ind, hw::NWTAB), nwall = HW(ind, hw::NWALL);
  const i64 nwall2 = HW(ind, hw::NWALL2), nwall3 = HW(ind, hw::NWALL3);
  switch (nref) {
    case 0:
    case 1:
      if (nwtab == 0 || r[0] < 1 || r[0] > nwtab) return false;
      pos = t + r[0];
      return true;
    case 2:
      if (nwall <= 0 || r[0] < 1 || r[0] > nwall || r[1] < 1 || r[1] > nwall2) return false;
      pos = t + (r[0] - 1) * nwall2 + r[1];
      return true;
    case 3:
      if (nwall <= 0 || r[0] < 1 || r[0] > nwall || r[1] < 1 || r[1] > nwall2 || r[2] < 1 || r[2] > nwall3)
        return false;
      pos = t + ((r[0] - 1) * nwall2 + (r[1] - 1)) * nwall3 + r[2];
      return true;
    default:
      return false;
  }
}

// The slot position of the record with reference values R (IREF as the caller got them) in the
// table of entry IND, the values noted in the entry; false, with the report line at a print
// level above 0 (GROUP names the data group as the caller's line does), when they lie outside.
bool locate_record(i64 ind, int nref, const std::array<i64, 3>& r, std::span<const int> iref, const std::string& group,
                   int nshow, i64& pos) {
  if (!slot_position(ind, nref, r, pos)) {
    if (layer().print > 0)
      line("     Reference outside pointer table. " + group + " NREF:" + dov::I(nref, 4) + " IREF:" +
           refs_text(iref, nshow));
    return false;
  }
  // The values are noted before the slot is read, so they stay in the entry even if the caller
  // then finds no record there.
  HW(ind, hw::IDSEQ) = r[0];
  if (nref >= 2) HW(ind, hw::IDSEQ2) = r[1];
  if (nref == 3) HW(ind, hw::IDSEQ3) = r[2];
  return true;
}

// N words of precision P from pointer IP into OUT (single precision).
bool read_record_words(i64 md, i64 ip, i64 n, bool dbl, std::span<float> out) {
  // OUT must have room for N words; callers limit N beforehand. With nothing to read, the result
  // reports the current state of the data handling system.
  if (n <= 0) return io::dov_ok();
  i64 p = ip;
  if (!dbl) {
    dov::MARS02(md, p, n, out.subspan(0, static_cast<std::size_t>(n)));
    return io::dov_ok();
  }
  static std::vector<double> buf(kChunk);
  for (i64 done = 0; done < n;) {
    const i64 run = std::min(kChunk, n - done);
    // P is not stepped in this loop, which relies on MARD02 to move it past the words just read.
    dov::MARD02(md, p, run, std::span<double>(buf).subspan(0, static_cast<std::size_t>(run)));
    if (!io::dov_ok()) return false;
    for (i64 k = 0; k < run; ++k) out[static_cast<std::size_t>(done + k)] = static_cast<float>(buf[static_cast<std::size_t>(k)]);
    done += run;
  }
  return true;
}

}  // namespace

// Gives the 1-based word of a record that holds each reference value; word 1 is the length. For
// IREC 5 the second value is word 6, the same place from which PTCL73 takes it when it builds the
// matrix.
std::array<int, 3> reference_words(int irec) {
  if (irec == 3) return {3, 3, 4};
  if (irec == 5) return {2, 6, 4};
  return {2, 3, 4};
}

// Reads one whole record into RDATA. The reference values lead to a slot, the slot to the record,
// and the record's length word tells how much to read; the reference values stored in the record
// are then compared with those asked for. Negative statuses are errors, positive ones report a
// condition such as a missing or shortened record.
void GRES73(std::string_view idgr, int& nwr, std::span<const int> iref, int niref, std::span<float> rdata,
            int ndim, int& status) {
  LayerState& s = layer();
  status = 0;
  nwr = 0;
  const std::string type = input_type();
  if (type != kAddressable) {
    status = -7308;
    line("     Impossible file type for operation." + type);
    return error_return("GRES73", status);
  }
  const std::string name = name8(idgr);
  if (s.print >= 4) line("     GRES73, IDGR: " + name + refs_text(iref, std::max(niref, 1)));
  int ind = 0, nref = 0, irec = 0, st = 0;
  DGRLOC(idgr, ind, nref, irec, st);
  if (ind == 0) {
    status = 7309;
    if (s.print > 0) line("     Pointer table does not exist, IDGR:" + name);
    return;
  }
  // Too few reference values end the call, because the slot could not be determined. Too many are
  // reported, and the read goes on with the first NREF of them. With NREF 0 the number is not
  // checked.
  if (nref > 0 && nref != niref) {
    line("     Wrong number of Reference values. IDGR:" + name + " NIREF:" + dov::I(niref, 4) + " NREF:" +
         dov::I(nref, 4));
    if (niref < nref) {
      status = -7338;
      return error_return("GRES73", status);
    }
  }
  if (nref > 3) {
    status = -7339;
    line("     Unsupported data group type. IDGR:" + name + " NREF:" + dov::I(nref, 4));
    return error_return("GRES73", status);
  }
  const int nshow = std::max(nref, 1);
  const std::array<i64, 3> r = {ref_at(iref, 0), ref_at(iref, 1), ref_at(iref, 2)};
  i64 pos = 0;
  if (!locate_record(ind, nref, r, iref, "IDGR:" + name, nshow, pos)) {
    status = 7305;
    return;
  }

  const i64 iatab = HW(ind, hw::IATAB), md = HW(ind, hw::IFTAB);
  std::vector<i64> slot;
  if (!io::read_slots(iatab, md, pos, 1, slot)) {
    status = -7324;
    line("     Error reading from pointer table.");
    return error_return("GRES73", status);
  }
  const i64 ptr = slot[0];
  // Zero is an empty slot, not damage, so the caller gets a positive status and the report depends
  // on the print level.
  if (ptr <= 0) {
    status = 7306;
    if (s.print > 0)
      line("     Record does not exist. IDGR:" + name + " NREF:" + dov::I(nref, 4) + " IREF:" + refs_text(iref, nshow));
    return;
  }
  const bool dbl = HW(ind, hw::NRTAB) >= 200;
  // The pointer comes from the file and is tested against the file's bounds before it is used, so
  // a damaged slot ends here and not in the read below.
  if (!io::inside(md, ptr, 1, !dbl)) {
    status = -7324;
    line("     Error reading from pointer table.");
    return error_return("GRES73", status);
  }
  if (irec == 5) {
    // The chain pointer lies directly in front of the record data, which is why its width is
    // subtracted from PTR. A positive value means another record with the same reference values
    // follows (7351), zero that this is the last (7352). IPSEQ keeps the pointer.
    const i64 width = dbl ? 2 : dov::MDIP02(md);
    i64 chain = 0;
    if (io::read_chain(md, ptr - width, width, chain)) {
      HW(ind, hw::IPSEQ) = chain;
      if (chain > 0) status = 7351;
      if (chain == 0) status = 7352;
    }
  }
  // NDIM is not trusted beyond the real length of RDATA, and a negative value counts as 0.
  const i64 cap = std::clamp<i64>(ndim, 0, static_cast<i64>(rdata.size()));
  std::array<float, 6> head{};
  const i64 nhead = std::min<i64>(6, 1);
  bool read_ok = read_record_words(md, ptr, nhead, dbl, head);
  i64 words = 0;
  // The length word must be a positive whole number before it steers a read. If it is not, the
  // data read is skipped and the record is reported as destroyed further down.
  const bool sound_length = read_ok && real_to_int(head[0], words) && words > 0;
  if (read_ok && sound_length) {
    i64 n = words;
    // A record longer than the array is cut and reported with 7304, which replaces a chain status
    // set above. With 40 words and NDIM 25, the caller gets 25 words and NWR = 25.
    if (n > cap) {
      status = 7304;
      n = cap;
    }
    read_ok = read_record_words(md, ptr, n, dbl, rdata);
    nwr = static_cast<int>(n);
    // The reference words, also when the caller's array is shorter than they reach.
    const i64 nref_words = std::min<i64>(words, 6);
    // HEAD needs up to 6 words for the comparison. If NDIM is 2 and the record has 10 words, RDATA
    // does not reach them, so they are read again from the file; otherwise they are copied from
    // RDATA.
    if (read_ok && n < nref_words) read_ok = read_record_words(md, ptr, nref_words, dbl, head);
    if (read_ok && n >= nref_words)
      std::copy_n(rdata.begin(), static_cast<std::size_t>(nref_words), head.begin());
  }
  if (!read_ok) {
    status = -7325;
    line("     Error reading from results file.");
    return error_return("GRES73", status);
  }
  // Comparing the stored values with the requested ones catches a slot that points at the wrong
  // record. A reference word beyond the record's length also fails: IREC 5 with NREF 2 needs word
  // 6, so a record of 5 words is rejected.
  bool same = sound_length;
  if (same && nref > 0) {
    const std::array<int, 3> at = reference_words(irec);
    for (int k = 0; k < nref && same; ++k) {
      const int w = at[static_cast<std::size_t>(k)];
      i64 v = 0;
      same = w <= std::min<i64>(words, 6) && real_to_int(head[static_cast<std::size_t>(w - 1)], v) &&
             v == r[static_cast<std::size_t>(k)];
    }
  }
  if (same) {
    // Text is put in order only after the record has passed the comparison, and only over the NWR
    // words that were delivered.
    TXTCHK(idgr, md, rdata, nwr);
    if (s.print >= 3) {
      std::string t(19, ' ');
      t += name;
      for (int k = 0; k < 4 && k < nwr; ++k) t += plat::edit_e(rdata[static_cast<std::size_t>(k)], 16, 8);
      line(t);
    }
    return;
  }
  status = -7356;
  line("     Record is empty or destroyed. IDGR:" + name);
  line("     POINTER:" + dov::I(ptr, 12) + " NWG:" + dov::I(words, 8));
  line("     NREF:" + dov::I(nref, 4) + " IREF:" + refs_text(iref, nshow));
  // HEAD holds at most 6 words, and the dump prints five to a line.
  const i64 ndump = std::clamp<i64>(words, 0, 6);
  for (i64 k = 0; k < ndump; k += 5) {
    std::string t = "     RECORD:";
    for (i64 j = k; j < std::min(ndump, k + 5); ++j) t += plat::edit_e(head[static_cast<std::size_t>(j)], 12, 4, 1);
    line(t);
  }
  error_return("GRES73", status);
}

// Counts the records of a data group and returns the extents in use through IREF. The count is the
// number of slots with a positive pointer, so gaps in the table are left out. For NREF 0 no slot
// is read and NREC is simply NWTAB.
void GNRC73(std::string_view idgr, int& nrec, std::span<int> iref, int& nref, int& status) {
  LayerState& s = layer();
  status = 0;
  nrec = 0;
  auto set_ref = [&](int k, i64 v) {
    // Values beyond the end of the caller's IREF are dropped silently, so a short array is
    // allowed.
    if (k < static_cast<int>(iref.size())) iref[static_cast<std::size_t>(k)] = static_cast<int>(v);
  };
  if (input_type() != kAddressable) {
    status = -7308;
    line(" *** ERROR GNRC73, FLAG=" + dov::I(status, 6) + " Impossible file type for operation.");
    return;
  }
  const std::string name = name8(idgr);
  int ind = 0, irec = 0;
  DGRLOC(idgr, ind, nref, irec, status);
  if (status == 7309) {
    if (s.print > 0) line(" No records of type " + name);
    for (int k = 0; k < std::max(nref, 1); ++k) set_ref(k, 0);
    return;
  }
  if (status == 7331) {
    if (s.print > 0) line(" Unknown data group type " + name);
    set_ref(0, 0);
    return;
  }
  if (ind <= 0) return;
  const i64 nwtab = HW(ind, hw::NWTAB), nwtab2 = HW(ind, hw::NWTAB2), nwtab3 = HW(ind, hw::NWTAB3);
  const i64 nwall = HW(ind, hw::NWALL), nwall2 = HW(ind, hw::NWALL2), nwall3 = HW(ind, hw::NWALL3);
  const i64 iatab = HW(ind, hw::IATAB), md = HW(ind, hw::IFTAB), t = HW(ind, hw::IPTAB);
  i64 count = 0;
  bool failed = false;
  // Slots FIRST .. FIRST + N - 1 in runs of the work buffer.
  auto count_run = [&](i64 first, i64 n) {
    std::vector<i64> w;
    // Long runs are split to fit the work buffer. FAILED is shared with the loops outside, which
    // stop at the first read error.
    for (i64 done = 0; done < n && !failed; done += kWorkWords) {
      const i64 run = std::min<i64>(kWorkWords, n - done);
      if (!io::read_slots(iatab, md, first + done, run, w)) {
        failed = true;
        return;
      }
      std::copy(w.begin(), w.end(), s.work.begin());
      count += std::count_if(s.work.begin(), s.work.begin() + run, [](i64 v) { return v > 0; });
    }
  };
  if (nref == 0) {
    nrec = static_cast<int>(nwtab);
    set_ref(0, nwtab);
  } else if (nref == 1) {
    set_ref(0, nwtab);
    if (nwtab > 0) count_run(t + 1, nwtab);
  } else if (nref == 2) {
    // Rows lie NWALL2 slots apart, but only the first NWTAB2 of each are in use. With NWALL2 = 20
    // and NWTAB2 = 7, row 2 is counted from offset 21 to 27. The minimum keeps a run from reaching
    // into the next row.
    if (nwtab != 0 && nwtab2 != 0 && nwall2 != 0 && nwall != 0)
      for (i64 r1 = 1; r1 <= nwtab && !failed; ++r1) count_run(t + (r1 - 1) * nwall2 + 1, std::min(nwtab2, nwall2));
    set_ref(0, nwtab);
    set_ref(1, nwtab2);
  } else if (nref == 3) {
    if (nwtab != 0 && nwtab2 != 0 && nwtab3 != 0 && nwall != 0 && nwall2 != 0 && nwall3 != 0)
      for (i64 r1 = 1; r1 <= nwtab && !failed; ++r1)
        for (i64 r2 = 1; r2 <= nwtab2 && !failed; ++r2)
          count_run(t + ((r1 - 1) * nwall2 + (r2 - 1)) * nwall3 + 1, std::min(nwtab3, nwall3));
    set_ref(0, nwtab);
    set_ref(1, nwtab2);
    set_ref(2, nwtab3);
  }
  // On a read error NREC is still 0, as the partial count is assigned only after this test.
  if (failed) {
    status = -7324;
    line(" *** ERROR GNRC73, FLAG=" + dov::I(status, 6) + "     Error reading pointer table.");
    return;
  }
  if (nref >= 1) nrec = static_cast<int>(count);
  if (s.print >= 4) {
    std::string tr = "     GNRC73, IDGR: " + name + " NREC:" + dov::I(nrec, 8) + " IREF:";
    for (int k = 0; k < std::max(nref, 1) && k < static_cast<int>(iref.size()); ++k) tr += dov::I(iref[static_cast<std::size_t>(k)], 8);
    line(tr);
  }
}

namespace {

// The slot and length word of the record GREM73 read last, kept while no file has changed, so
// that the next stretch of the same record reads neither again. Only for a table on the file.
struct StretchRecord {
  bool valid = false;
  i64 md = 0, pos = 0, ptr = 0, nw = 0;
  bool dbl = false;
  // The value of dov::FileChanges() when the record was looked up. A different value later means
  // the kept pointer and length may be out of date, and they are read again.
  std::uint64_t changes = 0;
};
// One record is kept for both precisions of the caller's array, since GREM73 and GREM73_D share
// this object.
StretchRecord stretch_record;

// Reads a stretch of one record, from word IPOS on and at most NREC words, into an array of either
// precision. Sequential files are handed to seq::grem_sequential; for the addressable file the
// slot and length word are looked up, or taken from the kept record, and then the stretch is read
// directly.
template <class Real>
void grem(std::string_view idgr, int& nwr, std::span<const int> iref, int nref, int ipos, std::span<Real> array,
          int& nrec, int& status) {
  LayerState& s = layer();
  int ind = 0, dnref = 0, irec = 0;
  DGRLOC(idgr, ind, dnref, irec, status);
  const std::string name = name8(idgr);
  const std::string type = input_type();
  if (type == kFormatted || type == kUnformatted) {
    if (status == 7331) irec = 0;
    return seq::grem_sequential(s.slot[static_cast<std::size_t>(s.input)], idgr, irec, nwr, ipos, array, nrec, status);
  }
  if (type != kAddressable) {
    status = -7308;
    line("     Impossible file type for operation. " + type);
    return error_return("GREM73", status);
  }
  const int nshow = std::max(nref, 1);
  if (s.print > 3) line("     GREM73, IDGR: " + name + refs_text(iref, nshow));
  if (ind == 0) {
    status = 7309;
    if (s.print > 0) line("     Pointer table does not exist, IDGR: " + name);
    return;
  }
  if (nref < 0 || nref > 3) {
    status = -7338;
    line("     Wrong number of Reference values. IDGR:" + name + " NREF:" + dov::I(nref, 4));
    return error_return("GREM73", status);
  }
  // For NREF 2 a table with NWALL not above 0 is reported with its own status 7321 here;
  // slot_position would otherwise refuse it as a reference outside the table.
  if (nref == 2 && HW(ind, hw::NWALL) <= 0) {
    status = 7321;
    if (s.print > 0) line("     Pointer table is temporary and not completed." + name);
    return;
  }
  const std::array<i64, 3> r = {ref_at(iref, 0), ref_at(iref, 1), ref_at(iref, 2)};
  i64 pos = 0;
  if (!locate_record(ind, nref, r, iref, "IDGR: " + name, nshow, pos)) {
    status = 7305;
    return;
  }
  const i64 iatab = HW(ind, hw::IATAB), md = HW(ind, hw::IFTAB);
  const bool dbl = HW(ind, hw::NRTAB) >= 200;
  StretchRecord& kept = stretch_record;
  const dov::DovParams& dp = dov::Params();
  // All of these must agree before the lookup is skipped: file, slot position, precision, change
  // count and no pending error. Tables in a CD-array are left out.
  const bool same_record = kept.valid && iatab <= 0 && kept.md == md && kept.pos == pos && kept.dbl == dbl &&
                           kept.changes == dov::FileChanges() && dp.IERR >= 0 && dp.IPSWMD == 0;
  // The kept record is dropped first and set again only after a successful lookup, so an error
  // return in between cannot leave old values behind for the next call.
  kept.valid = false;
  i64 ptr = 0, nw = 0;
  if (same_record) {
    ptr = kept.ptr;
    nw = kept.nw;
  } else {
    // One slot a call: the buffer is kept between calls, so a stretch costs no allocation.
    static std::vector<i64> slot;
    if (!io::read_slots(iatab, md, pos, 1, slot)) {
      status = -7324;
      line("     Error reading from pointer table. IDGR: " + name);
      return error_return("GREM73", status);
    }
    ptr = slot[0];
    if (ptr <= 0) {
      status = 7306;
      if (s.print > 0)
        line("     Record does not exist. IDGR: " + name + " NREF:" + dov::I(nref, 4) + " IREF:" + refs_text(iref, nshow));
      return;
    }
    if (!io::inside(md, ptr, 1, !dbl)) {
      status = -7324;
      line("     Error reading from pointer table. IDGR: " + name);
      return error_return("GREM73", status);
    }
    std::array<float, 1> head{};
    const bool read_ok = read_record_words(md, ptr, 1, dbl, head);
    if (!read_ok || !real_to_int(head[0], nw) || nw <= 0) {
      status = -7356;
      line("     Record is empty or destroyed. IDGR:" + name);
      line("     POINTER:" + dov::I(ptr, 12) + " NWG:" + dov::I(nw, 8));
      line("     NREF:" + dov::I(nref, 4) + " IREF:" + refs_text(iref, nshow));
      return error_return("GREM73", status);
    }
  }
  // Kept before IPOS is checked, so a call with a position outside the record still saves the next
  // call the lookup.
  if (iatab <= 0 && md > 0) kept = {true, md, pos, ptr, nw, dbl, dov::FileChanges()};
  // When IPOS lies outside the record, the caller gets its full length in NWR together with 7332;
  // otherwise NWR becomes the number of words delivered.
  nwr = static_cast<int>(nw);
  if (ipos < 1 || ipos > nw) {
    status = 7332;
    if (s.print > 0) line("     Pointer is outside record size. " + name + dov::I(r[0], 8) + dov::I(ipos, 8));
    return;
  }
  // Words from IPOS to the end, both included: a record of 100 words read from 91 leaves 10. With
  // NREC = 4 the caller gets 4 of them and status 7304.
  i64 n = nw - ipos + 1;
  const i64 cap = std::clamp<i64>(nrec, 0, static_cast<i64>(array.size()));
  if (n > cap) {
    n = cap;
    status = 7304;
  }
  nwr = static_cast<int>(n);
  bool ok = true;
  // A float array goes through read_record_words, which narrows double records. A double array
  // takes double words straight from the file, and single words by way of NARROW, one chunk at a
  // time.
  if constexpr (std::is_same_v<Real, float>) {
    ok = read_record_words(md, ptr + ipos - 1, n, dbl, array);
  } else {
    static std::vector<float> narrow(kChunk);
    // P runs on through all chunks, with the read calls relied on to advance it; DONE only places
    // the words in the caller's array.
    i64 p = ptr + ipos - 1;
    for (i64 done = 0; done < n && ok; done += kChunk) {
      const i64 run = std::min(kChunk, n - done);
      if (dbl) {
        dov::MARD02(md, p, run, array.subspan(static_cast<std::size_t>(done), static_cast<std::size_t>(run)));
      } else {
        dov::MARS02(md, p, run, std::span<float>(narrow).subspan(0, static_cast<std::size_t>(run)));
        for (i64 k = 0; k < run; ++k) array[static_cast<std::size_t>(done + k)] = narrow[static_cast<std::size_t>(k)];
      }
      ok = io::dov_ok();
    }
  }
  if (!ok) {
    status = -7325;
    line("     Error reading from results file. IDGR: " + name + dov::I(ipos, 8) + dov::I(nrec, 8));
    return error_return("GREM73", status);
  }
  if (s.print > 3) {
    std::string t(19, ' ');
    t += name;
    for (i64 k = 0; k < 4 && k < n; ++k) t += plat::edit_e(static_cast<double>(array[static_cast<std::size_t>(k)]), 16, 8);
    line(t);
  }
}

}  // namespace

void GREM73(std::string_view idgr, int& nwr, std::span<const int> iref, int nref, int ipos, std::span<float> array,
            int& nrec, int& status) {
  grem<float>(idgr, nwr, iref, nref, ipos, array, nrec, status);
}

void GREM73_D(std::string_view idgr, int& nwr, std::span<const int> iref, int nref, int ipos,
              std::span<double> array, int& nrec, int& status) {
  grem<double>(idgr, nwr, iref, nref, ipos, array, nrec, status);
}

// Passes the text items of a record through TXSW02 when ISWP00 returns a positive value for the
// file. The items follow one another, each starting with a word that gives its length, and are
// handled until the delivered words end or a length makes no sense.
void TXTCHK(std::string_view idgr, i64 ifile, std::span<float> rdata, int nwr) {
  if (dov::ISWP00(0, ifile) <= 0) return;
  static std::vector<std::string> td_names;
  static bool collected = false;
  // The names of the predefined data groups with code 41 are gathered at the first call that gets
  // this far and reused afterwards.
  if (!collected) {
    for (int k = 1; k <= kPredefinedRows; ++k)
      if (predefined_row(k).code == 41) td_names.emplace_back(predefined_row(k).name);
    collected = true;
  }
  // The 1-based word where the text items begin. It stays 0 for data groups without text, and the
  // loop below is then not entered.
  i64 itx = 0;
  if (same_name(idgr, "DATE") || same_name(idgr, "TEXT")) {
    itx = 6;
  } else if (std::any_of(td_names.begin(), td_names.end(), [&](const std::string& n) { return same_name(n, idgr); })) {
    itx = 5;
  }
  const i64 n = std::min<i64>(nwr, static_cast<i64>(rdata.size()));
  std::array<std::int32_t, 21> item{};
  while (itx > 0 && itx <= n) {
    std::int32_t count = 0;
    // The word is an integer stored in a float array, so its bits are copied; a numeric conversion
    // would change them.
    std::memcpy(&count, &rdata[static_cast<std::size_t>(itx - 1)], 4);
    // The length is the count modulo 256 and includes the count word itself: 1029 gives 5. A
    // negative count gives a remainder of 0 or less and ends the loop.
    const i64 len = count % 256;
    // The upper limit of 21 is the size of ITEM, and the lower one guarantees that the loop
    // advances. An item cut off by a short NWR is left as it was: at word 18 with length 5 and N =
    // 20, it would end at word 22.
    if (len < 2 || len > 21 || itx + len - 1 > n) return;
    std::memcpy(item.data(), &rdata[static_cast<std::size_t>(itx - 1)], static_cast<std::size_t>(4 * len));
    (void)dov::TXSW02(ifile, std::span<std::int32_t>(item).subspan(0, static_cast<std::size_t>(len)));
    std::memcpy(&rdata[static_cast<std::size_t>(itx - 1)], item.data(), static_cast<std::size_t>(4 * len));
    itx += len;
  }
}

}  // namespace res
