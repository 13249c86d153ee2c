// Allocation accounts: the account store built at start-up (ALOP03, ALRE03, the control
// headers by ALHD03), each MD-file's account set up by its open from or into the "ALLOCATE"
// record of the file (ALMD03) and written back (WriteBackAccount), and the account print
// (ALDU03). The store's layout and rules: dov/dovalloc_store.h.
#include "dov/dovalloc.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "dov/dovalloc_store.h"
#include "dov/dovarea.h"
#include "dov/dovcda.h"
#include "dov/dovmdf.h"
#include "dov/dovmdw.h"

namespace dov {
namespace alloc {

// The state is built on first use and shared by the whole module. Its changed flags are indexed by
// the file number itself, starting at 1, and decide which accounts WriteBackAccount saves.
AllocState& st() {
  static AllocState s;
  return s;
}

// Store positions count from 1. A failed read shows in Params().IERR and not in the value, so
// callers that act on the value test IERR first.
i64 word(i64 pos) { return ICDR00(kStore, pos); }
void put(i64 pos, i64 v) {
  i64 p = pos;
  const std::array<i64, 1> w{v};
  NCDW01(kStore, p, 1, w);
}
// Account F fills store words 10F+1 to 10F+10, so the account of file 1 starts at word 11, behind
// the ten head words. K counts from 1 here while the record arrays count from 0: acc(f, 8) is
// rec[7].
i64 acc(i64 f, i64 k) { return word(10 * f + k); }
// Unlike a bare put, this also marks the account as changed, without which WriteBackAccount would
// leave the copy in the file as it was.
void set_acc(i64 f, i64 k, i64 v) {
  put(10 * f + k, v);
  st().changed[static_cast<std::size_t>(f)] = true;
}

// The tenth of the NCDA words behind the accounts holds the next free store position (see ALOP03),
// so a store with fewer than ten has no place for it.
bool store_exists() { return Params().NCDA >= 10 && Params().NCDF != 0 && Area().master_indx > 0; }

void trace_line(const std::string& line) {
  PrintBlank();
  PrintLine("     " + line);
}

// Follows the chain of free-area blocks of file F from account word 8; the first word of a block
// is the position of the next one and 0 ends the chain. On false, BLOCKS may hold the part walked
// so far and IERR is negative.
bool table_blocks(i64 f, std::vector<i64>& blocks) {
  blocks.clear();
  const i64 bl = word(2);
  i64 q = acc(f, 8);
  if (Params().IERR < 0) return false;
  const i64 written = BA(Area().cdb + 4 * kStore + 1);
  while (q > 0) {
    // A block must lie wholly within the written part of the store. Together with the search for a
    // position already visited, this keeps a damaged link from leading outside the store or round
    // in a circle.
    const bool inside = bl >= 5 && q >= 1 && q + bl - 1 <= written;
    if (!inside || static_cast<i64>(blocks.size()) > written / std::max<i64>(bl, 1) ||
        std::find(blocks.begin(), blocks.end(), q) != blocks.end()) {
      Params().IERR = -1;
      PrintLine("     Free-area table of MD-file" + I(f, 5) + " is damaged at position" + I(q, 12));
      return false;
    }
    blocks.push_back(q);
    q = word(q);
    if (Params().IERR < 0) return false;
  }
  return true;
}

// The count is the second word of a block. Two of the BL words are link and count and each entry
// takes two, so a block of 100 words holds at most 49 entries; clamping keeps a damaged count from
// leading past the block.
i64 block_count(i64 q, i64 bl) {
  const i64 c = word(q + 1);
  return std::clamp<i64>(c, 0, (bl - 2) / 2);
}

// Entry E, counted from 1, has its start at q + 2e and its end one word later. Clearing an entry
// before the last leaves a hole and the count as it is. Clearing the last one also drops the empty
// entries before it: with entries 2 and 3 of 4 already empty, clearing entry 4 sets the count to
// 1.
void empty_entry(i64 q, i64 e, i64 c) {
  put(q + 2 * e, 0);
  put(q + 2 * e + 1, 0);
  if (e != c) return;
  i64 n = c - 1;
  while (n > 0 && word(q + 2 * n + 1) == 0 && Params().IERR >= 0) --n;
  put(q + 1, n);
}

}  // namespace alloc

using namespace alloc;

namespace {

// ---------------------------------------------------------------------------------------------
// Account records in the control header of a file

// The ten account words as NSPI single words each. False when a word does not fit a 4-byte
// single word (NSPI 1): it is refused, never cut.
bool to_singles(const std::array<i64, 10>& rec, i64 per_word, std::vector<std::int32_t>& out) {
  // With two or more singles per word the low half goes first, then the high half, then zeros as
  // filling: 2^32 + 5 becomes 5, 1.
  out.clear();
  for (const i64 v : rec) {
    if (per_word == 1) {
      if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        return false;
      out.push_back(static_cast<std::int32_t>(v));
      continue;
    }
    const auto u = static_cast<std::uint64_t>(v);
    out.push_back(static_cast<std::int32_t>(u & 0xffffffffu));
    out.push_back(static_cast<std::int32_t>(u >> 32));
    for (i64 k = 2; k < per_word; ++k) out.push_back(0);
  }
  return true;
}

// The reverse of to_singles. W must hold at least 10 times PER_WORD singles; those beyond the
// second of each word are ignored.
void from_singles(std::span<const std::int32_t> w, i64 per_word, std::array<i64, 10>& rec) {
  for (std::size_t k = 0; k < 10; ++k) {
    if (per_word == 1) {
      rec[k] = w[k];
    } else {
      // The low word combines unsigned.
      const std::uint64_t v = static_cast<std::uint32_t>(w[k * static_cast<std::size_t>(per_word)]) |
                              (static_cast<std::uint64_t>(static_cast<std::uint32_t>(
                                   w[k * static_cast<std::size_t>(per_word) + 1]))
                               << 32);
      rec[k] = static_cast<i64>(v);
    }
  }
}

void cannot_convert(i64 ifile) {
  Params().IERR = -9;
  PrintBlank();
  PrintLine("     Unable to convert integer data. Allocation account of MD-file" + I(ifile, 5));
}

// "ALLOCATE" and its count at IPT, then the record. False on a failed transfer.
bool write_allocate(i64 ifile, i64& ipt, std::array<i64, 10>& rec, i64 nspi, bool set_isav) {
  // The count includes its own word: with NSPI 2 it is 21, for the count and 20 singles of record.
  // The name and count take four singles, which ALMD03 steps over when it reads the record back.
  std::vector<std::int32_t> w;
  PackText("ALLOCATE", w);
  w.push_back(static_cast<std::int32_t>(10 * nspi + 1));
  MAWS02(ifile, ipt, static_cast<i64>(w.size()), std::span<const std::int32_t>(w));
  if (Params().IERR < 0) return false;
  // IPT now stands at the record itself. Setting the position before the conversion puts it into
  // both the file's copy and the caller's REC, where WriteBackAccount finds it later.
  if (set_isav) rec[1] = ipt;
  if (!to_singles(rec, nspi, w)) {
    cannot_convert(ifile);
    return false;
  }
  MAWS02(ifile, ipt, static_cast<i64>(w.size()), std::span<const std::int32_t>(w));
  return Params().IERR >= 0;
}

void write_record(i64 ifile, const std::array<i64, 10>& rec) {
  i64 p = 10 * ifile + 1;
  NCDW01(kStore, p, 10, rec);
}

std::array<i64, 10> read_record(i64 ifile) {
  std::array<i64, 10> rec{};
  i64 p = 10 * ifile + 1;
  NCDR01(kStore, p, 10, rec);
  return rec;
}

void error_lines(const char* routine) { PrintErrorReturn(routine, Params().IERR); }

// The record at IPT: 1 an "ALLOCATE" record with the count 10 W + 1, 0 none (a failed read
// leaves IERR 0), -1 an "ALLOCATE" record of another length.
int allocate_record_at(i64 ifile, i64 ipt, i64 per_word) {
  // A failed read clears IERR because a file without this record is an ordinary case that ALMD03
  // handles by its status.
  DovParams& p = Params();
  std::array<std::int32_t, 6> w{};
  i64 at = ipt;
  MARS02(ifile, at, 6, std::span<std::int32_t>(w));
  if (p.IERR < 0) {
    p.IERR = 0;
    return 0;
  }
  (void)TXSW02(ifile, w);
  if (w[0] != 256 * 8 + 3 || UnpackText(std::span<const std::int32_t>(w.data(), 3)) != "ALLOCATE")
    return 0;
  return w[3] == 10 * per_word + 1 ? 1 : -1;
}

// A record read from a file must describe an account the operations can work on.
bool sound_record(const std::array<i64, 10>& r) {
  // The order required is 1 <= IPLU <= IPL1, and a main free area, if there is one, must have a
  // positive length and end before IPL1. An empty area is 0 to 0. Kind 0 describes no account, so
  // its other words are not looked at.
  const i64 kind = r[0], s1 = r[2], s2 = r[3], h = r[4], lim = r[5], u = r[6];
  if (kind < 0 || kind > 3) return false;
  if (kind == 0) return true;
  if (u < 1 || h < u || lim < 0) return false;
  if (s1 == 0) return s2 == 0;
  return s1 >= 1 && s1 < s2 && s2 < h;
}

void damaged_record(i64 ifile) {
  Params().IERR = -1;
  PrintBlank();
  PrintLine("     Allocation record of MD-file" + I(ifile, 5) + " is damaged.");
  error_lines("ALMD03");
}
}  // namespace

// ---------------------------------------------------------------------------------------------

void ALOP03(i64 nwr, std::span<const i64> alloc, std::span<const i64> maxl) {
  DovParams& p = Params();
  if (p.IERR < 0) return;
  const i64 nacc = p.NMDF;
  const i64 bl = nwr - 3;
  // The store starts with ten head words and ten words per account, so this table of NCDA words
  // follows them directly.
  const i64 lptab = 10 * nacc + 11;
  // The first free-area block starts on the next multiple of BL, plus one. With BL 100, LPTAB 61
  // and NCDA 40 the table ends at word 100 and the blocks start at 101; with NCDA 41 they start at
  // 201.
  const i64 ipfirst = bl * ((lptab + p.NCDA - 2) / bl + 1) + 1;
  i64 next = ipfirst;
  std::array<i64, 10> head{nwr, bl, 0, 0, 0, 0, 0, 0, 0, lptab};
  i64 pos = 1;
  NCDW01(kStore, pos, 10, head);
  for (i64 i = 1; i <= nacc; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    const i64 a = k < alloc.size() ? alloc[k] : 0;
    const i64 m = k < maxl.size() ? maxl[k] : 0;
    std::array<i64, 10> rec{};
    // A file with an account gets one block of BL words for its free-area table. Without one the
    // kind stays 0, though the limits below are still filled in.
    if (a > 0) {
      rec[0] = 1;
      rec[7] = next;
      next += bl;
    }
    // The first NWR words are kept for the control header, so the free space starts at NWR + 1.
    // The limit is likewise stored as one past the last word.
    rec[4] = nwr + 1;
    rec[5] = m + 1;
    rec[6] = nwr + 1;
    write_record(i, rec);
  }
  std::vector<i64> ones(static_cast<std::size_t>(p.NCDA), 1);
  pos = lptab;
  NCDW01(kStore, pos, p.NCDA, ones);
  // A zeroed block is a valid empty table: no next block and no entries.
  std::vector<i64> zeros(static_cast<std::size_t>(next - ipfirst), 0);
  pos = ipfirst;
  NCDW01(kStore, pos, next - ipfirst, zeros);
  // Must follow the writing of the ones, which covers this word too. ALMD03 takes new blocks from
  // the position kept here.
  put(lptab + 9, next);
  st().changed.fill(false);
  if (p.IERR < 0) {
    p.IERR = -1;
    return error_lines("ALOP03");
  }
  if (p.IPSWAL >= 0) {
    PrintLine("     ALLOCATION ACCOUNT OPENED FOR" + I(p.NCDA, 4) + " CD-ARRAYS");
    for (i64 i = 1; i <= nacc; ++i) {
      const auto k = static_cast<std::size_t>(i - 1);
      if (k < alloc.size() && alloc[k] > 0)
        PrintLine("     ALLOCATION ACCOUNT OPENED FOR MD-FILE NO." + I(i, 4));
    }
  }
}

void ALRE03(i64 nwr, std::span<const i64> alloc, std::span<const i64> maxl) {
  DovParams& p = Params();
  if (p.IERR < 0 || p.NCDA < 10) return;
  // Replaces the block length, and below the limits, in a store that already exists; the used
  // positions and free areas of the accounts stay as they are.
  put(2, nwr - 3);
  for (i64 i = 1; i <= p.NMDF; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    if (k >= alloc.size() || k >= maxl.size() || maxl[k] <= 0 || alloc[k] <= 0) continue;
    // The limit arrives in units that the file's precision divides: 1000 with precision 2 gives
    // 500 words and is stored as 501. A precision of 0 counts as 1 to keep the division defined.
    i64 prec = MDPR02(i);
    if (prec == 0) prec = 1;
    put(10 * i + 6, maxl[k] / prec + 1);
  }
  if (p.IERR < 0) {
    p.IERR = -1;
    return error_lines("ALRE03");
  }
  if (p.IPSWAL >= 0)
    for (i64 i = 1; i <= p.NMDF; ++i) {
      const auto k = static_cast<std::size_t>(i - 1);
      if (k < alloc.size() && alloc[k] > 0)
        PrintLine("     ALLOCATION ACCOUNT MODIFIED FOR MD-FILE NO." + I(i, 4));
    }
}

void ALHD03(i64, std::span<const i64>, std::span<const i64>) {
  DovParams& p = Params();
  if (p.IERR < 0) return;
  for (i64 i = 1; i <= p.NMDF && p.IERR >= 0; ++i) {
    const i64 indx = kPacketLength * i;
    // Files with direct transfers carry no control packets.
    if (PkMaxLength(indx) <= 0 || PkNWSI(indx) < 0) continue;
    i64 nspi = 2;
    IDHS00("NSPI", nspi, 2);
    std::vector<std::int32_t> w;
    PackText("SCRATCH ", w);
    const i64 mrc = PkMRC(indx);
    // The count 6 covers itself and the five words after it. ALMD03 relies on this to find the end
    // of the record.
    w.insert(w.end(), {6, static_cast<std::int32_t>(static_cast<std::uint64_t>(mrc) & 0xffffffffu),
                       static_cast<std::int32_t>(PkPrecision(indx)), static_cast<std::int32_t>(nspi),
                       0, 0});
    i64 ipt = 1;
    MAWS02(i, ipt, static_cast<i64>(w.size()), std::span<const std::int32_t>(w));
    // IPT runs on from one write to the next, so the optional account record falls between SCRATCH
    // and IEND. An error here leaves the loop before IEND is written.
    if (store_exists() && acc(i, 1) > 0) {
      std::array<i64, 10> rec = read_record(i);
      if (p.IERR < 0 || !write_allocate(i, ipt, rec, nspi, false)) break;
    }
    PackText("IEND    ", w);
    w.insert(w.end(), {5, 0, 0, 0, 0});
    MAWS02(i, ipt, static_cast<i64>(w.size()), std::span<const std::int32_t>(w));
  }
}

void ALMD03(i64 ifile, i64 nwr, i64 alloc, i64& maxl, std::string_view status_in, i64& ipt) {
  DovParams& p = Params();
  if (p.IERR < 0) return;
  std::string status(status_in);
  while (!status.empty() && status.back() == ' ') status.pop_back();
  i64 nspi = 2;
  IDHS00("NSPI", nspi, 2);
  if (nspi < 1) nspi = 1;
  const i64 lptab = word(10);
  const bool restart = status == "RESTART";
  // N is the first free store position and M what it becomes; they differ when this open takes a
  // new free-area block. RESTART takes none, so it does without N.
  const i64 n = restart ? 0 : word(lptab + 9);
  i64 m = n;
  std::array<i64, 10> rec{};
  // Also serves as the error exit: after a failed write_allocate IERR is negative, and this turns
  // it into -1 and reports it.
  auto opened = [&]() {
    if (p.IERR < 0) {
      p.IERR = -1;
      return error_lines("ALMD03");
    }
    st().changed[static_cast<std::size_t>(ifile)] = false;
    if (p.IPSWAL >= 0) PrintLine("     MD-FILE" + I(ifile, 5) + " ALLOCATION ACCOUNT OPENED");
  };
  // Writes the account, clears the new block from N up to M and then moves the free position on.
  // With REC still all zeros it marks the file as having no account.
  auto store = [&]() {
    write_record(ifile, rec);
    if (m > n) {
      std::vector<i64> zeros(static_cast<std::size_t>(m - n), 0);
      i64 pos = n;
      NCDW01(kStore, pos, m - n, zeros);
    }
    put(lptab + 9, m);
    opened();
  };
  auto fresh = [&](i64 kind) {
    rec = {kind, 0, 0, 0, nwr + 1, maxl + 1, nwr + 1, 0, 0, 0};
  };
  if (ifile < 1 || ifile > p.NMDF || (!restart && (lptab < 11 || n < 1))) {
    p.IERR = -1;
    return error_lines("ALMD03");
  }
  const i64 w = MDIP02(ifile) < 1 ? 1 : MDIP02(ifile);
  if (status == "ANY" || status == "SCRATCH" || status == "UNKNOWN") {
    // The record goes to the file before rec[7] is set, so the file's copy has no table position;
    // that position has a meaning only in this store. Kind 1 is also given no saved position, as
    // WriteBackAccount skips it.
    if (alloc > 0) {
      fresh(1);
      if (!write_allocate(ifile, ipt, rec, nspi, false)) return opened();
      rec[7] = n;
      m = n + nwr - 3;
    }
    return store();
  }
  if (status == "NEW" || status == "EMPTY") {
    if (alloc > 0) {
      // At position 1 a header record may already be there and must not be overwritten. Its three
      // words of name and its count are stepped over: a SCRATCH record with count 6 moves IPT to
      // 10. If nothing readable is found IPT stays 1.
      if (ipt == 1) {
        std::array<std::int32_t, 6> h{};
        i64 at = 1;
        MARS02(ifile, at, 6, std::span<std::int32_t>(h));
        if (p.IERR >= 0) {
          const std::string key = UnpackText(std::span<const std::int32_t>(h.data(), 3));
          if ((key == "KAVRIN  " || key == "SCRATCH ") && h[3] >= 1 && h[3] <= 26) ipt = 1 + 3 + h[3];
        }
        p.IERR = 0;
      }
      fresh(2);
      if (!write_allocate(ifile, ipt, rec, nspi, true)) return opened();
      rec[7] = n;
      m = n + nwr - 3;
    }
    return store();
  }
  const bool old = status == "OLD", divo = status == "DIVO";
  if (!old && !divo && !restart) {
    p.IERR = -2;
    PrintBlank();
    PrintLine("     UNKNOWN FILE STATUS KEYWORD:" + status);
    return error_lines("ALMD03");
  }
  // OLD and DIVO read the record in the word size of the file, RESTART in that given by NSPI.
  const i64 per_word = restart ? nspi : w;
  const int found = allocate_record_at(ifile, ipt, per_word);
  if (found < 0) return damaged_record(ifile);
  if (found == 0) {
    // OLD stores an empty account, DIVO leaves the store's account untouched and just reports the
    // open, and RESTART does nothing.
    if (old) return store();  // no account: a non-allocation file
    if (divo) return opened();
    return;
  }
  ipt += 4;
  std::vector<std::int32_t> singles(static_cast<std::size_t>(10 * per_word));
  MARS02(ifile, ipt, 10 * per_word, std::span<std::int32_t>(singles));
  if (p.IERR < 0) {
    p.IERR = 0;
    if (old) return store();
    if (divo) return opened();
    return;
  }
  from_singles(singles, per_word, rec);
  // The file counts single words while the store counts words of two. Starts round up and ends
  // round down, so that a free area never grows: 102 to 202 becomes 52 to 101. The limit 1001
  // gives MAXL 500.
  const bool narrow = per_word == 1 && nspi == 2;
  if (narrow && old) {
    rec[2] = rec[2] / nspi + 1;
    rec[3] = (rec[3] + 1) / nspi;
    rec[4] = rec[4] / nspi + 1;
    maxl = (rec[5] - 1) / nspi;
    rec[6] = (rec[6] + 1) / nspi;
  }
  if (narrow && divo) maxl = rec[5] - 1;
  // The scaling turns an empty area of 0 to 0 into 1 to 0, which sound_record would refuse as
  // damaged.
  if (rec[2] == 1 && narrow && old) rec[2] = 0;  // an empty area stays empty
  if (!sound_record(rec)) return damaged_record(ifile);
  if (restart) {
    // For kind 1 the store's account stays in force and just its limit changes; unless that
    // account is of kind 2, the packet's MRC is set to the last word before its IPL1. For kind 2
    // the record saved in the file replaces the store's, with the limit taken from MAXL.
    if (rec[0] == 1) {
      put(10 * ifile + 6, maxl + 1);
      const std::array<i64, 10> now = read_record(ifile);
      if (now[0] != 2) PkMRC(kPacketLength * ifile) = now[4] - 1;
    } else if (rec[0] == 2) {
      rec[5] = abs64(maxl) + 1;
      write_record(ifile, rec);
    } else {
      p.IERR = 0;
      return;
    }
    if (p.IERR < 0) {
      p.IERR = -1;
      return error_lines("ALMD03");
    }
    if (p.IPSWAL >= 0) PrintLine("     MD-FILE" + I(ifile, 5) + " ALLOCATION ACCOUNT MODIFIED");
    return;
  }
  // DIVO keeps the positions from the file but gets kind 3 and no free-area table, so nothing is
  // taken from the store and WriteBackAccount passes it by.
  if (divo) {
    rec[0] = 3;
    rec[7] = 0;
    write_record(ifile, rec);
    return opened();
  }
  if (rec[0] == 1) return opened();
  if (rec[0] == 2) {
    // The caller's limit replaces the saved one and must not lie below IPL1. The table position in
    // the file belongs to the store that wrote it, so a new empty block takes its place.
    rec[5] = abs64(maxl) + 1;
    if (rec[4] > rec[5]) return damaged_record(ifile);
    rec[7] = n;
    m = n + nwr - 3;
  } else {
    rec = {};
  }
  store();
}


void ALDU03(i64 ifile) {
  DovParams& p = Params();
  PrintBlank();
  PrintLine(" Dump of allocation account of file" + I(ifile, 3));
  if (p.IERR < 0) {
    PrintBlank();
    PrintLine("     Dump is prohibited by the error flag");
    return;
  }
  // The store is tested first because reading the account needs it. A failed read also looks like
  // a missing account, hence the IERR test before the message.
  if (!store_exists() || ifile < 1 || ifile > p.NMDF || acc(ifile, 1) <= 0) {
    if (p.IERR < 0) return;
    PrintBlank();
    PrintLine("     This is a Non-Allocation file");
    return;
  }
  const std::array<i64, 10> r = read_record(ifile);
  if (p.IERR < 0) return;
  PrintLine("     Main parameters: ISAV=" + I(r[1], 6) + " IPSL1=" + I(r[2], 15) + " IPSL2=" + I(r[3], 15));
  PrintLine(std::string(33, ' ') + " IPL1 =" + I(r[4], 15) + " IPL2 =" + I(r[5], 15));
  PrintLine(std::string(21, ' ') + " IPLU=" + I(r[6], 6) + " IPRFI=" + I(r[7], 12));
  PrintBlank();
  PrintLine("     Internal free areas:   START      LENGTH    DISTANCE");
  // The main free area is counted in the total but is not one of the table's entries.
  i64 total = r[3] - r[2];
  if (total > 0) PrintLine(std::string(21, ' ') + I(r[2], 12) + I(total, 12));
  else total = 0;
  i64 listed = 0, empty = 0, previous = 0;
  bool seen = false;
  std::vector<i64> blocks;
  if (r[7] > 0 && table_blocks(ifile, blocks)) {
    const i64 bl = word(2);
    for (const i64 q : blocks) {
      const i64 c = block_count(q, bl);
      if (c >= 1) seen = true;
      std::vector<i64> e(static_cast<std::size_t>(2 * c));
      i64 pos = q + 2;
      if (c > 0) NCDR01(kStore, pos, 2 * c, e);
      if (p.IERR < 0) return;
      // The distance is the gap from the end of the entry before: after 101 to 111, an area
      // starting at 151 shows 40. Below print level 3 the lines stop after 999 areas, while the
      // total still takes in the rest.
      for (i64 k = 0; k < c; ++k) {
        const i64 s = e[static_cast<std::size_t>(2 * k)], en = e[static_cast<std::size_t>(2 * k + 1)];
        if (en - s <= 0) {
          ++empty;
        } else {
          ++listed;
          total += en - s;
          if (p.IPSWAL >= 3 || listed < 1000)
            PrintLine(std::string(21, ' ') + I(s, 12) + I(en - s, 12) + I(s - previous, 12));
        }
        previous = en;
      }
    }
  }
  if (seen) {
    PrintBlank();
    PrintLine("     Internal free areas total length:" + I(total, 10) + "   Number of empty entries" +
              I(empty, 6));
  } else {
    PrintLine(std::string(26, ' ') + "None");
  }
}

void WriteBackAccount(i64 ifile) {
  DovParams& p = Params();
  if (p.IERR < 0 || !store_exists() || ifile < 1 || ifile > p.NMDF) return;
  // Kind 2 is the one kind saved, and just when set_acc has touched it since the open or the last
  // save.
  if (!st().changed[static_cast<std::size_t>(ifile)]) return;
  const i64 indx = kPacketLength * ifile;
  if (PkMaxLength(indx) <= 0 || PkNWSI(indx) < 0) return;
  std::array<i64, 10> rec = read_record(ifile);
  if (p.IERR < 0 || rec[0] != 2) return;
  i64 nspi = 2;
  IDHS00("NSPI", nspi, 2);
  const i64 f = std::max<i64>(MDIP02(ifile), 1);
  // The reverse of the scaling in ALMD03: word 51 becomes single word 101. An empty area of 0 to 0
  // is saved as -1 to -1, which an OLD open reads as 1 to 0 and makes empty again.
  if (f == 1 && nspi == 2)
    for (std::size_t k = 2; k <= 6; ++k) rec[k] = (rec[k] - 1) * nspi + 1;
  const i64 s = rec[1];
  // The saved copy lies in the control header, inside the file's first block.
  if (s < 1 || s + 10 * f - 1 > p.NWR * std::max<i64>(f, 1)) {
    p.IERR = -1;
    PrintLine("     Allocation record of MD-file" + I(ifile, 5) + " has no place in the file.");
    return;
  }
  std::vector<std::int32_t> w;
  if (!to_singles(rec, f, w)) return cannot_convert(ifile);
  i64 at = s;
  MAWS02(ifile, at, static_cast<i64>(w.size()), std::span<const std::int32_t>(w));
  // After a failed write the mark stays, so a later call tries again.
  if (p.IERR >= 0) st().changed[static_cast<std::size_t>(ifile)] = false;
}


void dovalloc_reset_for_tests() { st() = AllocState{}; }

}  // namespace dov
