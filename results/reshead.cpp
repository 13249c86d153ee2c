// Data-group header records (PHED73 and the restore rules) and record-area chunks (CHNK73).
//
// Header record at IHDTAB (integer words): name item (T = 3 positions), NWH, code as stored
// (100..199 less 100), IPTAB, in-use size, allocated size [, NWTAB2, NWALL2 [, NWTAB3, NWALL3]].
// The 5-integer (compatible) form packs two-reference sizes as 100000 r1 + r2 and
// three-reference sizes as 1000000 r1 + 1000 r2 + r3; the table follows at IHDTAB + T + NWH.
//
// Chunk table rules:
//   1. it has an owner file exactly while its name is not blank;
//   2. every slot's chunk ends on a sector boundary (P mod C = 1 starts a sector).
#include <algorithm>
#include <limits>

#include "dov/dovalloc.h"
#include "dov/dovpar.h"
#include "results/dgroups.h"
#include "results/resfile.h"
#include "results/resio.h"

namespace res {
namespace {

// Writes and updates the header records that describe pointer tables on a result file, decodes
// them again, and hands out small record areas cut from larger chunks. PHED73 works from the
// header words reached through HW: with no IHDTAB address it allocates header and table as one
// area and stores the new addresses in those words, otherwise it checks the stored name and
// rewrites the in-use sizes. restore_entry undoes the packing PHED73 applies. CHNK73 keeps its
// state in one table: the first positive file number becomes the owner, and file 0 releases the
// leftovers and clears it.
constexpr int kNameWords = 3;
constexpr int kChunkSlots = 50;

struct ChunkTable {
  i64 owner = 0;
  std::string name = std::string(8, ' ');
  i64 size = 0;  // C, single words
  // Highest slot number asked for so far. It may exceed kChunkSlots, so loops over slot must be
  // capped.
  i64 nslot = 0;
  // Slots are numbered from 1; element 0 stays unused.
  std::array<ChunkSlot, kChunkSlots + 1> slot{};
};

// One table serves the whole process, so a single file at a time can have chunks.
ChunkTable& chunks() {
  static ChunkTable t;
  return t;
}

// Sets the error code and prints the first eight header words; the caller still has to run its own
// error return.
void corrupted(std::string_view idgr, i64 ind, int& ierr) {
  ierr = -7337;
  line("     Pointer table is empty or corrupted, IDGR:" + name8(idgr));
  static constexpr const char* kNames[] = {"IATAB", "IPTAB", "NWTAB", "NWALL",
                                           "IDSEQ", "IFTAB", "NRTAB", "IPSEQ"};
  for (int w = 1; w <= 8; ++w) line("         " + std::string(kNames[w - 1]) + dov::I(HW(ind, w), 10));
}

// The in-use and allocated words of the compatible form for NREF.
i64 packed(int nref, i64 a, i64 b, i64 c) {
  if (nref == 2) return a * 100000 + b;
  if (nref == 3) return a * 1000000 + b * 1000 + c;
  return a;
}

}  // namespace

void PHED73(std::string_view idgr, int ind, int nref, int& ierr) {
  ierr = 0;
  dov::DovParams& p = dov::Params();
  auto fail = [&]() { error_return("PHED73", ierr); };
  if (!output_addressable()) {
    ierr = -7308;
    line("     Impossible file type.");
    return fail();
  }
  // More than three references is left alone without an error, since the header has no form for
  // it.
  if (nref > 3) return;
  const i64 md = HW(ind, hw::IFTAB);
  const i64 nspi = io::nspi_of(md);
  const int t = kNameWords;
  i64 nwh = 5;
  const i64 ihd = HW(ind, hw::IHDTAB);
  if (ihd > 0) {
    std::string name;
    std::int32_t count = 0;
    const bool sound = io::read_name(md, ihd, name, count);
    std::vector<i64> ints;
    if (!io::dov_ok() || !io::read_ints(md, ihd + t, 1, ints)) {
      ierr = -7324;
      line("     Error reading from to pointer table.");
      return fail();
    }
    // A mismatch means IHDTAB points at some other record, so nothing is written there.
    if (!sound || same_name(name, "") || !same_name(name, name8(idgr))) {
      corrupted(idgr, ind, ierr);
      return fail();
    }
    // The form chosen when the record was created decides where the sizes lie, so it is taken from
    // the file and not worked out again.
    nwh = ints[0];
  } else if (same_name(idgr, "")) {
    corrupted(idgr, ind, ierr);
    return fail();
  }
  const i64 nrtab = HW(ind, hw::NRTAB);
  // 112 is stored as 12, for instance; values outside 100..199 go in unchanged.
  const i64 code = nrtab >= 100 && nrtab <= 199 ? nrtab - 100 : nrtab;
  if (nref >= 2 && HW(ind, hw::NWALL) < 0) {
    corrupted(idgr, ind, ierr);
    return fail();
  }
  // A refused write (-219) gets its own code and clears the dov error; other failures leave p.IERR
  // as it is.
  auto write_failed = [&]() {
    if (p.IERR == -219) {
      ierr = -7319;
      p.IERR = 0;
      line("     Writing is not allowed on this file.");
    } else {
      ierr = -7314;
      line("     Error writing to pointer table.");
    }
    fail();
  };
  const i64 iat = HW(ind, hw::IATAB);
  const i64 nw1 = HW(ind, hw::NWTAB), nw2 = HW(ind, hw::NWTAB2), nw3 = HW(ind, hw::NWTAB3);
  const i64 na1 = HW(ind, hw::NWALL), na2 = HW(ind, hw::NWALL2), na3 = HW(ind, hw::NWALL3);
  if (ihd > 0) {
    if (iat != 0 || md <= 0) return;  // the table is in memory
    if (nref <= 1 && nwh != 5) {
      ierr = -7399;
      p.IERR = 0;
      line("     Error in pointer table header on file.");
      return fail();
    }
    bool ok = true;
    // Only in-use sizes are rewritten. In the expanded form they sit at offsets 3, 5 and 7 after
    // the name, with the allocated sizes between them, which keep their first values.
    if (nwh == 5) {
      ok = io::write_int(md, ihd + t + 3, packed(nref, nw1, nw2, nw3));
    } else {
      ok = io::write_int(md, ihd + t + 3, nw1) && io::write_int(md, ihd + t + 5, nw2);
      if (ok && nref == 3) ok = io::write_int(md, ihd + t + 7, nw3);
    }
    if (!ok) write_failed();
    return;
  }
  if (md <= 0) return;
  // A new record and its table in one area.
  bool compatible = true;
  i64 size = na1;
  if (nref == 2) {
    // The largest packing let through is 21473 * 100000 + 99999 = 2147399999, just under the
    // 4-byte limit 2147483647; a first size of 21474 could pass it.
    compatible = na1 <= 21473 && na2 <= 99999;
    size = na1 * na2;
  } else if (nref == 3) {
    // These limits alone still admit 2147, 484, 0, which packs to 2147484000 and overflows 4
    // bytes, hence the further test.
    compatible = na3 <= 999 && na1 <= 2147 && na2 <= 999;
    // An integer of 4 bytes cannot hold every packing.
    if (compatible && nspi == 1 && packed(3, na1, na2, na3) > std::numeric_limits<std::int32_t>::max())
      compatible = false;
    size = na1 * na2 * na3;
  }
  if (nref >= 2) {
    // Three leading integers plus a used and allocated pair per reference give 7 or 9; the
    // compatible form has a single pair.
    nwh = compatible ? 5 : (nref == 2 ? 7 : 9);
    const std::string form = compatible ? " in compatible form on file." : " in expanded format on file.";
    const i64 need = compatible ? 0 : (nref == 3 ? -2 : 0);
    if (layer().print > need) line("     Pointer table for " + name8(idgr) + form);
  }
  i64 file = md;
  // For two references of 10 by 20 in compatible form this asks for 3 + 5 + 200 + 1 = 209 words.
  const i64 at = dov::IAMI03(file, t + nwh + size + 1);
  if (p.IERR < 0) {
    if (p.IERR == -319) {
      ierr = -7319;
      p.IERR = 0;
      line("     Writing is not allowed on this file.");
      return fail();
    }
    ierr = -7313;
    line(" *** ERROR PHED73, FLAG=" + dov::I(ierr, 6) + " DOV ERROR FLAG=" + dov::I(p.IERR, 6));
    line("     Error in allocation of pointer table." + dov::I(ind, 8));
    return fail();
  }
  HW(ind, hw::IHDTAB) = at;
  // With two or three references an IPTAB already set is kept, and that address is what goes into
  // the header.
  if (nref <= 1 || HW(ind, hw::IPTAB) == 0) HW(ind, hw::IPTAB) = at + t + nwh;
  std::vector<i64> ints = {nwh, code, HW(ind, hw::IPTAB)};
  if (nwh == 5) {
    ints.push_back(packed(nref, nw1, nw2, nw3));
    ints.push_back(packed(nref, na1, na2, na3));
  } else {
    ints.insert(ints.end(), {nw1, na1, nw2, na2});
    if (nwh == 9) ints.insert(ints.end(), {nw3, na3});
  }
  if (!io::write_name(md, at, idgr, t) || !io::write_ints(md, at + t, ints)) write_failed();
}

void restore_entry(std::array<i64, kEntryWords + 1>& e, std::span<const i64> v, std::string_view name) {
  // Integers beyond the end of v read as zero, so a 7-integer header leaves the third sizes at 0
  // when v holds no more.
  auto at = [&](std::size_t k) { return k < v.size() ? v[k] : 0; };
  auto w = [&](int k) -> i64& { return e[static_cast<std::size_t>(k)]; };
  const i64 nwh = at(0);
  w(hw::NRTAB) = at(1);
  w(hw::IPTAB) = at(2);
  w(hw::NWTAB) = at(3);
  w(hw::NWALL) = at(4);
  // The last digit of the stored code is the number of references, which selects how the sizes are
  // split.
  const i64 nref = at(1) % 10;
  if (nwh <= 5) {
    w(hw::NWTAB2) = w(hw::NWTAB3) = w(hw::NWALL2) = w(hw::NWALL3) = 0;
    if (nref == 2) {
      w(hw::NWTAB) = at(3) / 100000;
      w(hw::NWTAB2) = at(3) % 100000;
      w(hw::NWALL) = at(4) / 100000;
      w(hw::NWALL2) = at(4) % 100000;
    } else if (nref == 3) {
      w(hw::NWTAB) = at(3) / 1000000;
      w(hw::NWTAB2) = (at(3) % 1000000) / 1000;
      w(hw::NWTAB3) = at(3) % 1000;
      w(hw::NWALL) = at(4) / 1000000;
      w(hw::NWALL2) = (at(4) % 1000000) / 1000;
      w(hw::NWALL3) = at(4) % 1000;
    }
    if ((nref == 2 || nref == 3) && layer().print > 0)
      line("     Pointer table header " + name8(name) + " expanded in memory.");
    return;
  }
  w(hw::NWTAB2) = at(5);
  w(hw::NWALL2) = at(6);
  w(hw::NWTAB3) = at(7);
  w(hw::NWALL3) = at(8);
  w(hw::IDSEQ2) = w(hw::IDSEQ3) = 0;
  if (layer().print > 2) line("     Expanded pointer table header " + name8(name) + " read from file.");
}

ChunkSlot chunk_slot(int k) {
  if (k < 1 || k > kChunkSlots) return {};
  return chunks().slot[static_cast<std::size_t>(k)];
}
i64 chunk_nslot() { return chunks().nslot; }

// Drops the table without returning unused words to dov, unlike CHNK73 with file 0.
void forget_chunks(i64 ifile) {
  if (chunks().owner == ifile) chunks() = ChunkTable{};
}

void resfile_reset_for_tests() { chunks() = ChunkTable{}; }

void CHNK73(std::string_view idgr, int islot, int /*nref*/, i64 ifile, i64& ipt, i64 nw, int& ierr) {
  ierr = 0;
  ChunkTable& t = chunks();
  dov::DovParams& p = dov::Params();
  auto chunk_error = [&]() {
    if (p.IERR == -319) {
      ierr = -7319;
      p.IERR = 0;
      line("     Writing is not allowed on this file.");
      return;
    }
    ierr = -7318;
    line(" *** ERROR CHNK73, FLAG=" + dov::I(ierr, 6) + " DOV ERROR FLAG=" + dov::I(p.IERR, 6));
    line("     Error in allocation of result file record." + name8(idgr) + dov::I(ifile, 8) + dov::I(nw, 8));
  };
  if (ifile < 0) return;
  if (ifile == 0) {
    if (t.owner != 0) {
      for (int k = 1; k <= std::min<i64>(t.nslot, kChunkSlots); ++k) {
        ChunkSlot& s = t.slot[static_cast<std::size_t>(k)];
        if (s.left > 0) dov::REMS03(t.owner, s.next, s.left);
        if (p.IERR < 0) return chunk_error();
        // Clearing straight after the release means an error at a later slot leaves no released
        // space listed here.
        s = ChunkSlot{};
      }
    }
    t = ChunkTable{};
    return;
  }
  if (t.owner == 0) {
    t = ChunkTable{};
    t.owner = ifile;
    t.name = name8(idgr);
    i64 nwr = 0, nspi = 0;
    dov::IDHS00("NWR", nwr, 2);
    dov::IDHS00("NSPI", nspi, 2);
    t.size = nwr * std::max<i64>(nspi, 1);
  }
  auto direct = [&]() {
    i64 f = ifile;
    const i64 at = dov::IAMS03(f, nw);
    if (p.IERR < 0) return chunk_error();
    ipt = at;
  };
  // Files other than the owner get no chunks; their areas are allocated one by one.
  if (ifile != t.owner) {
    if (nw > 0) direct();
    return;
  }
  const i64 c = t.size;
  // A chunk starting inside a sector gives its overhang back. With c = 512 and at = 700, r is 188,
  // so 187 words from 1025 on are released and 325 remain, ending at 1024.
  auto new_chunk = [&](int k) {
    i64 f = ifile;
    const i64 at = dov::IAMS03(f, c);
    if (p.IERR < 0) return false;
    ChunkSlot& s = t.slot[static_cast<std::size_t>(k)];
    s.next = at;
    s.left = c;
    const i64 r = c > 0 ? at % c : 0;
    if (r >= 2) {
      dov::REMS03(ifile, at + c - (r - 1), r - 1);
      if (p.IERR < 0) return false;
      s.left = c - (r - 1);
    }
    return true;
  };
  if (islot > t.nslot) {
    for (i64 k = t.nslot + 1; k <= std::min<i64>(islot, kChunkSlots); ++k)
      if (!new_chunk(static_cast<int>(k))) return chunk_error();
    t.nslot = islot;
  }
  // A call with no words just sets up the slots and leaves ipt untouched.
  if (nw <= 0) return;
  if (nw >= c) return direct();
  // Beyond 50 slots, neighbours share a chunk: with nslot = 100, slot 51 maps to 50 * 50 / 100 + 1
  // = 26 and slot 100 to 50.
  const i64 k = t.nslot <= kChunkSlots ? islot : kChunkSlots * (islot - 1) / t.nslot + 1;
  if (k < 1 || k > kChunkSlots) return direct();
  const i64 nspi = std::max<i64>(c / std::max<i64>(p.NWR, 1), 1);
  // Rounds up to whole nspi units so the next area starts on the same alignment: 5 words with nspi
  // = 2 take 6.
  const i64 m = (nw + nspi - 1) / nspi * nspi;
  ChunkSlot& s = t.slot[static_cast<std::size_t>(k)];
  // A chunk cut short at its sector end may stay too small: after a few tries the area is
  // allocated on its own.
  for (int tries = 0; s.left < m; ++tries) {
    if (tries == 3) return direct();
    if (!new_chunk(static_cast<int>(k))) return chunk_error();
  }
  ipt = s.next;
  s.next += m;
  s.left -= m;
}

}  // namespace res
