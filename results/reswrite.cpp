// Writing records to the output file (PRES73, PRES73_D; see records.h): one implementation for
// both precisions of the caller's array. The words on the file take the precision of the data
// group's type code.
//
// Rules:
// 1. A slot that already holds a pointer (positive, or negative outside a kind-5 chain) is
//    never written over: +7307, nothing stored.
// 2. A record area is max(NWREC, W1) words; the words beyond those the caller's array gives
//    are written as zeros, so no stale file words show through.
// 3. A chain walk of kind-5 records ends at a failed read and after as many links as the file
//    has words (a looped chain on a damaged file).
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "dov/dovalloc.h"
#include "dov/dovcda.h"
#include "dov/dovmdw.h"
#include "results/dgroups.h"
#include "results/records.h"
#include "results/resfile.h"
#include "results/resio.h"
#include "results/resseqw.h"

namespace res {

namespace {

// Stores one record of a data group on the current output file, by pointer table on an addressable
// file and through seq::put_sequential on a formatted or unformatted one. On the addressable path
// the group's header words give a slot position, and the slot's old value decides between
// refusing, appending to a kind-5 chain and allocating a new area. The pointer goes into the slot
// before the data words are written. Put carries the group's name, references and the caller's
// ierr through the helpers; one that returns false has already set the status and reported it, so
// its caller just returns.
dov::DovParams& dovp() { return dov::Params(); }

// Rounds word number word, counted from 1, to an integer: 2.9999 gives 3. A word past lenrec or
// the span, a value that is not finite and a magnitude above 2147483647 all give 0.
template <class Real>
i64 nearest(std::span<const Real> rec, int lenrec, int word) {
  if (word < 1 || word > lenrec || word > static_cast<int>(rec.size())) return 0;
  const double v = static_cast<double>(rec[static_cast<std::size_t>(word - 1)]);
  if (!std::isfinite(v) || std::fabs(v) > 2147483647.0) return 0;
  return static_cast<i64>(std::lround(v));
}

// Error context of one call. ierr refers to the caller's own status, so setting it here is what
// the caller sees. nref and r are filled in as they become known, and a report made before that
// shows zeros.
struct Put {
  std::string_view idgr;
  std::string name;
  int nref = 0;
  std::array<i64, 3> r{};
  int& ierr;

  // Both flags are read at the time of printing, so they must be set before the call. One
  // reference is shown even when nref is 0, and no more than the three that r holds.
  void report() const {
    line(" *** ERROR RETURN FROM PRES73, ERROR FLAG =" + dov::I(ierr, 6) + dov::I(dovp().IERR, 6));
    if (layer().print >= 0) {
      std::string t = "     Pointer table error. IDGR:" + name + dov::I(nref, 8);
      for (int k = 0; k < std::max(nref, 1) && k < 3; ++k) t += dov::I(r[static_cast<std::size_t>(k)], 8);
      line(t);
    }
  }
  void fail(int status, std::string_view text = {}) {
    ierr = status;
    if (!text.empty()) line(text);
    report();
  }
  // A failed transfer after an allocation (CODE -319) or a write (CODE -219).
  void dov_fail(i64 protect_code, int other, std::string_view other_text) {
    if (dovp().IERR == protect_code) {
      // Cleared before fail() prints, so the report shows 0 beside -7319. With another failure the
      // library's flag is kept and shown.
      dovp().IERR = 0;
      return fail(-7319, "     Writing is not allowed on this file.");
    }
    fail(other, other_text);
  }
  void corrupted(i64 ind) {
    ierr = -7337;
    line("     Pointer table is empty or corrupted, IDGR:" + name);
    // The labels must stay in the order of header words 1 to 8, since entry w is printed beside
    // HW(ind, w + 1).
    static constexpr std::array<const char*, 8> kWords = {"IATAB", "IPTAB", "NWTAB", "NWALL",
                                                          "IDSEQ", "IFTAB", "NRTAB", "IPSEQ"};
    for (int w = 0; w < 8; ++w) line(std::string("         ") + kWords[static_cast<std::size_t>(w)] + dov::I(HW(ind, w + 1), 10));
    report();
  }
};

// Asks PTAB73 for a table with at least the given bounds, clipped to the int range. Success leaves
// the positive status 7305, which stays unless a later step replaces it. The table may have moved
// or changed its layout afterwards, so slot positions must be worked out after this call, from the
// header.
bool extend(Put& put, i64 ind, std::array<i64, 3> req) {
  int st = 0;
  const auto clip = [](i64 v) { return static_cast<int>(std::clamp<i64>(v, 0, 2147483647)); };
  PTAB73(put.idgr, {clip(req[0]), clip(req[1]), clip(req[2])}, static_cast<int>(HW(ind, hw::NRTAB) % 100), st);
  if (st < 0 || !io::dov_ok()) {
    put.ierr = st < 0 ? st : put.ierr;
    put.report();
    return false;
  }
  put.ierr = 7305;
  if (layer().print >= 1) line("     Pointer table extended." + std::string(put.idgr) + dov::I(put.nref, 8));
  return true;
}

// Called once the in-use counts in the header have been raised and before the slot is written. A
// negative status from PHED73 is handed on in ierr and ends the write. Temporary tables do not
// come here.
bool header(Put& put, i64 ind) {
  int st = 0;
  PHED73(put.idgr, static_cast<int>(ind), put.nref, st);
  if (st < 0) {
    put.ierr = st;
    put.report();
    return false;
  }
  return true;
}

// The slot is written through NCDW01 when IATAB is positive, otherwise directly under IFTAB. Both
// ways are judged by the library's flag, which is why the result of write_ints is dropped.
bool write_slot(Put& put, i64 iatab, i64 iftab, i64 pos, i64 v) {
  const i64 one[] = {v};
  i64 p = pos;
  if (iatab > 0) {
    dov::NCDW01(iatab, p, 1, one);
  } else {
    (void)io::write_ints(iftab, pos, one);
  }
  if (io::dov_ok()) return true;
  put.dov_fail(-219, -7314, "     Error writing to pointer table.");
  return false;
}

// Converts n words to the file's precision and writes them at ptr, followed by zeros up to area: n
// = 3 and area = 5 give three values and two zeros. n must not exceed the size of rec.
template <class Real>
void write_words(Put& put, i64 md, i64 ptr, bool dbl, std::span<const Real> rec, i64 n, i64 area) {
  i64 p = ptr;
  const i64 zeros = std::max<i64>(area - n, 0);
  if (dbl) {
    std::vector<double> w(static_cast<std::size_t>(n + zeros), 0.0);
    for (i64 k = 0; k < n; ++k) w[static_cast<std::size_t>(k)] = static_cast<double>(rec[static_cast<std::size_t>(k)]);
    dov::MAWT02(md, p, n + zeros, std::span<const double>(w));
  } else if constexpr (std::is_same_v<Real, float>) {
    dov::MAWS02(md, p, n, rec.subspan(0, static_cast<std::size_t>(n)));
    // The zeros carry on from p, which relies on the first MAWS02 call having moved it past the n
    // words. They are skipped if that call failed.
    if (zeros > 0 && io::dov_ok()) {
      const std::vector<float> z(static_cast<std::size_t>(zeros), 0.0f);
      dov::MAWS02(md, p, zeros, std::span<const float>(z));
    }
  } else {
    std::vector<float> w(static_cast<std::size_t>(n + zeros), 0.0f);
    for (i64 k = 0; k < n; ++k) w[static_cast<std::size_t>(k)] = static_cast<float>(rec[static_cast<std::size_t>(k)]);
    dov::MAWS02(md, p, n + zeros, std::span<const float>(w));
  }
  if (!io::dov_ok()) put.dov_fail(-219, -7315, "     Error writing to addressable results file.");
}

// Status 7307 means the record was not stored, while 7304 and 7305 accompany a record that goes on
// to be written. If the table was extended and the record is also short, 7304 replaces 7305.
template <class Real>
void put_addressable(std::string_view idgr, int nwrec, std::span<const Real> rec, int& lenrec_io, int& ierr) {
  LayerState& s = layer();
  // A negative count becomes 0 and one above the span's size is cut to it, so later indexing by
  // lenrec stays inside rec.
  int lenrec = static_cast<int>(std::min<i64>(std::max(lenrec_io, 0), static_cast<i64>(rec.size())));
  Put put{idgr, name8(idgr), 0, {}, ierr};
  int ind = 0, irec = 0;
  DGRFND(idgr, ind, put.nref, irec, ierr);
  if (ierr == 7331) {
    put.nref = 1;
    irec = 0;
  }
  if (ierr == 7309 || ierr == 7331) {
    int st = 0;
    // The code is 10 * kind + references, so kind 5 with two references gives 52. Status 7331 gets
    // code 1, kind 0 with one reference, matching the values set above.
    PTAB73(idgr, {-1, 0, 0}, ierr == 7331 ? 1 : 10 * irec + put.nref, st);
    if (st < 0) return put.fail(st);
    // Looked up again because ind and the status from the first search date from before the table
    // was made.
    DGRFND(idgr, ind, put.nref, irec, ierr);
  }
  if (!io::dov_ok()) return put.report();
  if (ind <= 0) return put.corrupted(ind);
  const int nref = put.nref;
  const i64 w1 = nearest(rec, lenrec, 1);
  // Tested on the raw value, since nearest() would turn -0.3 into 0 and lose the sign.
  const bool negative_first = lenrec >= 1 && static_cast<double>(rec[0]) < 0;
  if (nref >= 1 && negative_first) return;  // a table definition is not stored on this form
  const i64 nrtab = HW(ind, hw::NRTAB);
  // NRTAB holds the type code from the hundreds upward and the kind and reference count below: 211
  // is type 2, kind 1, one reference.
  const bool dbl = nrtab / 100 >= 2;
  // The chain branch below allocates through IAMS03, the single-precision call, so kind 5 is
  // refused for double-precision groups.
  if (irec == 5 && dbl) {
    ierr = -7339;
    line("     Unsupported data group type. IDGR:" + put.name);
    return put.report();
  }
  if (nref > 3 || (HW(ind, hw::IATAB) <= 0 && HW(ind, hw::IFTAB) <= 0)) return put.corrupted(ind);
  const std::array<int, 3> at = reference_words(irec);
  for (int k = 0; k < nref; ++k) put.r[static_cast<std::size_t>(k)] = nearest(rec, lenrec, at[static_cast<std::size_t>(k)]);
  auto& r = put.r;
  if (nref >= 1 && s.print >= 4) {
    std::string t = "     PRES73, IDGR: " + put.name;
    for (int k = 0; k < nref; ++k) t += dov::I(r[static_cast<std::size_t>(k)], 8);
    line(t);
  }
  // Slots are numbered from 1. A reference word that is missing or not finite came back from
  // nearest() as 0 and is stopped here too.
  if (nref >= 1 && std::any_of(r.begin(), r.begin() + nref, [](i64 v) { return v < 1; })) {
    ierr = -7336;
    std::string t = "     Reference is zero or negative. IDGR:" + put.name + "  NREF:" + dov::I(nref, 8) + "  IREF:";
    for (int k = 0; k < nref; ++k) t += dov::I(r[static_cast<std::size_t>(k)], 8);
    line(t);
    return put.report();
  }
  const i64 nwall = HW(ind, hw::NWALL);
  const bool temporary = nwall == -1;
  i64 pos = 0, old = 0;
  bool have_old = false;  // the old pointer is known without a slot read
  if (nref == 0) {
    if (s.print >= 2) line("     PRES73, IDGR: " + put.name);
    // Without references the record takes the slot after the last one in use. With NWTAB and NWALL
    // both 4, seq is 5 and the table is first extended to 5.
    const i64 seq = HW(ind, hw::NWTAB) + 1;
    HW(ind, hw::IDSEQ) = seq;
    if (nwall == 0 || nwall < -1) return put.corrupted(ind);
    if (nwall > 0) {
      if (seq > nwall && !extend(put, ind, {seq, 0, 0})) return;
      HW(ind, hw::NWTAB) = seq;
      if (!header(put, ind)) return;
    } else {
      have_old = true;
    }
    pos = HW(ind, hw::IPTAB) + seq;
    HW(ind, hw::NWTAB) = std::max(HW(ind, hw::NWTAB), seq);
  } else if (nref == 1) {
    const i64 r1 = r[0];
    if (temporary) {
      pos = HW(ind, hw::IPTAB) + r1;
      if (r1 <= HW(ind, hw::NWTAB)) {
        std::vector<i64> w;
        if (!io::read_slots(HW(ind, hw::IATAB), 0, pos, 1, w)) return put.fail(-7324, "     Error reading from pointer table.");
        old = w[0];
      } else {
        // Slots skipped over are filled with 0, or a later read of one would take leftover
        // contents for a pointer. With NWTAB 3 and r1 6, slots 4 and 5 are filled and slot 6 is
        // taken as empty.
        i64 from = HW(ind, hw::IPTAB) + HW(ind, hw::NWTAB) + 1;
        if (pos - from > 0) dov::CDAC01(HW(ind, hw::IATAB), from, pos - from, 0);
        old = 0;
      }
      have_old = true;
    } else if (nwall >= 0) {
      if (r1 > nwall && !extend(put, ind, {r1, 0, 0})) return;
      pos = HW(ind, hw::IPTAB) + r1;
      if (r1 > HW(ind, hw::NWTAB)) {
        HW(ind, hw::NWTAB) = r1;
        if (!header(put, ind)) return;
      }
    } else {
      return put.corrupted(ind);
    }
    // This raises the count for a temporary table; on the other path it is already at least r1.
    HW(ind, hw::NWTAB) = std::max(HW(ind, hw::NWTAB), r1);
    HW(ind, hw::IDSEQ) = r1;
  } else {
    const int inuse[] = {hw::NWTAB, hw::NWTAB2, hw::NWTAB3};
    const int alloc[] = {hw::NWALL, hw::NWALL2, hw::NWALL3};
    const int seqw[] = {hw::IDSEQ, hw::IDSEQ2, hw::IDSEQ3};
    if (temporary) {
      // A temporary table with two or three references is not indexed by them: the record takes
      // the next slot in sequence and the references just raise the in-use maxima.
      HW(ind, hw::IDSEQ) += 1;
      pos = HW(ind, hw::IPTAB) + HW(ind, hw::IDSEQ);
      old = 0;
      have_old = true;
      for (int k = 0; k < nref; ++k) HW(ind, inuse[k]) = std::max(HW(ind, inuse[k]), r[static_cast<std::size_t>(k)]);
    } else if (nwall >= 0) {
      bool grow = false, raise = false;
      std::array<i64, 3> req{};
      for (int k = 0; k < nref; ++k) {
        const i64 rk = r[static_cast<std::size_t>(k)];
        grow = grow || rk > HW(ind, alloc[k]);
        raise = raise || rk > HW(ind, inuse[k]);
        // A bound is requested at no less than its present size, so growing one does not shrink
        // another: bounds 10 by 4 with references 12, 2 ask for 12 by 4.
        req[static_cast<std::size_t>(k)] = std::max(rk, HW(ind, alloc[k]));
      }
      if (grow && !extend(put, ind, req)) return;
      if (raise) {
        for (int k = 0; k < nref; ++k) HW(ind, inuse[k]) = std::max(HW(ind, inuse[k]), r[static_cast<std::size_t>(k)]);
        if (!header(put, ind)) return;
      }
      // Slots by the bounds the table has now: an extension lays the table out anew.
      const i64 d2 = HW(ind, hw::NWALL2), d3 = nref == 3 ? HW(ind, hw::NWALL3) : 1;
      // The last reference varies fastest. With NWALL2 = 4, references (3, 2) give 2 * 4 + 2 = 10;
      // with NWALL2 = 4 and NWALL3 = 5, references (2, 3, 1) give 20 + 10 + 1 = 31.
      const i64 s2 = nref == 3 ? (r[0] - 1) * d2 * d3 + (r[1] - 1) * d3 + r[2] : (r[0] - 1) * d2 + r[1];
      pos = HW(ind, hw::IPTAB) + s2;
      for (int k = 0; k < nref; ++k) HW(ind, seqw[k]) = r[static_cast<std::size_t>(k)];
    } else {
      return put.corrupted(ind);
    }
  }
  const i64 iatab = HW(ind, hw::IATAB), md = HW(ind, hw::IFTAB);
  // The temporary branches have settled old by now, so no slot is read here.
  if (temporary) {
    HW(ind, hw::IPSEQ) = pos;
  } else if (!have_old) {
    std::vector<i64> w;
    if (!io::read_slots(iatab, md, pos, 1, w)) return put.fail(-7324, "     Error reading from pointer table.");
    old = w[0];
  }
  // The record's first word can claim more room than nwrec: 10 against 6 reserves 10 words, the
  // last four zero.
  const i64 area = std::max<i64>(nwrec, w1);
  const i64 n = std::min(nwrec, lenrec);
  i64 ptr = 0;
  // A negative value in a one-reference slot is not followed as a chain; it drops to the branch
  // that refuses with 7307.
  if (irec == 5 && !(old < 0 && nref == 1)) {
    const i64 k = io::nspi_of(md);
    const bool append = old > 0 && (nref == 1 || nwall > 0);
    i64 link = 0;
    if (append) {
      // Walk to the last link; a chain longer than the file has words is looped.
      const i64 limit = std::max<i64>(io::written_length(md) * 2, 1);
      i64 next = old;
      for (i64 steps = 0; next != 0; ++steps) {
        if (steps > limit || next < 0) return put.fail(-7325, "     Error reading from results file.");
        // Pointers address the data, and the link to the next record sits k words before it: k = 2
        // and pointer 101 put the link at 99. A link of 0 ends the walk and leaves its position in
        // link.
        link = next - k;
        if (!io::read_chain(md, link, k, next)) return put.fail(-7325, "     Error reading from results file.");
      }
    }
    i64 f = md;
    // k extra words are allocated for the record's own link, and ptr is moved past them to the
    // data.
    ptr = dov::IAMS03(f, area + k) + k;
    if (!io::dov_ok()) return put.dov_fail(-319, -7318, "     Error in allocation of result file record.");
    if (append) {
      if (!io::write_chain(md, link, k, ptr)) return put.dov_fail(-219, -7314, "     Error writing to pointer table.");
      HW(ind, hw::IPSEQ) = link;
    } else if (!write_slot(put, iatab, md, pos, ptr)) {
      return;
    }
    // Zero marks the new record as the end of the chain; without it a later walk would follow
    // whatever those words held.
    if (!io::write_chain(md, ptr - k, k, 0)) return put.dov_fail(-219, -7314, "     Error writing to pointer table.");
  } else if (old != 0) {
    ierr = 7307;
    if (s.print >= 0) {
      std::string first = "     Record is already established. IDGR:" + put.name + dov::I(nref, 8);
      for (int j = 0; j < std::max(nref, 1) && j < 3; ++j) first += dov::I(r[static_cast<std::size_t>(j)], 8);
      first += dov::I(ind, 8);
      std::string second(20, ' ');
      for (i64 v : {iatab, md, pos, old}) second += dov::I(v, std::is_same_v<Real, float> ? 12 : 10);
      line(first);
      line(second);
    }
    return;
  } else {
    // Two-reference groups in single precision get their space from CHNK73, which is also given
    // the first reference; the rest allocate an area of their own.
    if (nref == 2 && !dbl) {
      int st = 0;
      CHNK73(idgr, static_cast<int>(r[0]), nref, md, ptr, area, st);
      if (st < 0 || !io::dov_ok()) return put.fail(st < 0 ? st : -7318);
    } else {
      i64 f = md;
      ptr = dbl ? dov::IAMD03(f, area) : dov::IAMS03(f, area);
      if (!io::dov_ok()) return put.dov_fail(-319, -7318, "     Error in allocation of result file record.");
    }
    if (!write_slot(put, iatab, md, pos, ptr)) return;
  }
  // Set after the slot is written, so an earlier failure is not hidden by 7304. lenrec_io hands
  // back the number of words that were really there.
  if (lenrec < nwrec) {
    ierr = 7304;
    lenrec_io = lenrec;
  }
  write_words(put, md, ptr, dbl, rec, std::max<i64>(n, 0), area);
}

template <class Real>
void pres(std::string_view idgr, int nwrec, std::span<const Real> rec, int& lenrec, int& ierr) {
  ierr = 0;
  FileSlot* out = seq::output();
  // With no output slot the type is blank, so the call ends at -7308.
  const std::string type = out != nullptr ? out->type : std::string(11, ' ');
  if (type == kAddressable) return put_addressable(idgr, nwrec, rec, lenrec, ierr);
  if (type == kFormatted || type == kUnformatted) {
    seq::put_sequential(*out, idgr, nwrec, rec, lenrec, ierr);
    if (ierr < 0) {
      line(" *** ERROR RETURN FROM PRES73, ERROR FLAG =" + dov::I(ierr, 6) + dov::I(dov::Params().IERR, 6));
      if (layer().print >= 0) line("     Pointer table error. IDGR:" + name8(idgr) + dov::I(0, 8));
    }
    return;
  }
  ierr = -7308;
  line("     Impossible file type.");
  line(" *** ERROR RETURN FROM PRES73, ERROR FLAG =" + dov::I(ierr, 6) + dov::I(dov::Params().IERR, 6));
}

}  // namespace

// lenrec is taken by value, so the caller learns of a short record from 7304 alone; PRES73_R also
// hands back the length.
void PRES73(std::string_view idgr, int nwrec, std::span<const float> rec, int lenrec, int& ierr) {
  pres<float>(idgr, nwrec, rec, lenrec, ierr);
}

void PRES73_R(std::string_view idgr, int nwrec, std::span<const float> rec, int& lenrec, int& ierr) {
  pres<float>(idgr, nwrec, rec, lenrec, ierr);
}

// The values are narrowed to float when the group's type code is below 2.
void PRES73_D(std::string_view idgr, int nwrec, std::span<const double> rec, int& lenrec, int& ierr) {
  pres<double>(idgr, nwrec, rec, lenrec, ierr);
}

}  // namespace res
