// Buffer pool and buffered word transfers.
//
// Rules that always hold between calls:
//  1. Every buffer is in exactly one circular list (the free chain or the list of the file or
//     CD-array it serves), except a buffer whose write-behind is pending (links negative, its
//     file's LADASY = -p).
//  2. A buffer with a non-zero owner is entered in its hash slot and in the block index
//     `blocks`; an empty buffer (owner 0) is in neither.
//  3. A changed buffer (owner > 0) stays changed until its words are on the file: a failed
//     write-back leaves it changed, linked and indexed.
//  4. `tails` holds, for every candidate list of the steal, its last buffer with its stamp,
//     and the first buffer of the area under rank 0, so a steal never walks the lists.
//  5. Walks along a list are bounded by NBUF.
//  6. `modified` counts, for every file, the buffers whose owner word names it (owner > 0):
//     every change of an owner word after BUOP01 goes through SetOwner.
// The checking build checks the cheap ones at the entry of the lookup, the steal, the flush and
// the close (check_rules): the first link of the file's list (1), the block index entry of the
// buffer found last (2), `tails` against the held rank entries (4), the count of changed
// buffers of the file (6).
#include "dov/dovpool.h"

#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "dov/dovarea.h"
#include "dov/dovio.h"
#include "dov/dovmdw.h"
#include "platform/check.h"
#include "platform/edit.h"
#include "services/grenot_util.h"
#include "services/tovrik.h"

namespace dov {
namespace {

// These tables mirror words kept in the buffer area: links, owners, addresses, stamps and hash
// slots. Neither side updates the other on its own, so changes go through HashEnter, HashRemove,
// SetOwner, Touch and the list primitives. BUOP01 rebuilds the index, the counts and the steal
// candidates for the current files, and CLOS02 rebuilds the index after emptying the pool.
struct PoolState {
  // The extended area is requested only while this is true, so a later BUOP01 keeps the area it
  // already has.
  bool first_call = true;
  // Buffered blocks of each file (key |owner|): block address -> buffer.
  std::unordered_map<i64, std::map<i64, i64>> blocks;
  // Steal candidates: rank -> list head (rank 0: the first buffer itself).
  std::vector<i64> rank_head;
  // Rank 0 and the free chain head are not entered here, so refresh_head does nothing for them.
  std::unordered_map<i64, std::size_t> head_rank;
  std::vector<std::optional<std::pair<i64, i64>>> entry;  // rank -> (stamp, buffer) held
  // The set is ordered by stamp and then by rank, so its first element is the oldest candidate,
  // and equal stamps go to the lower rank.
  std::set<std::pair<i64, i64>> tails;                    // (stamp, rank)
  std::unordered_map<i64, i64> modified;  // packet index -> buffers marked with it
  i64 NO = 0;  // word count of the current direct write
  i64 last_found = 0;  // the buffer the last lookup found (checked before it is trusted)
};
PoolState& pool() {
  static PoolState s;
  return s;
}

i64 first_buffer() { return Area().NEXT; }
// List heads lie below NEXT and buffers at or above it, also those of the extended area. This one
// comparison therefore tells a buffer from a head and rejects zero and negative links.
bool is_buffer(i64 x) { return x >= Area().NEXT && Area().NBUF > 0; }
// The hash table starts four words past the free chain head. The key is file index plus block
// address, so blocks of different files can share a slot.
i64 slot_index(i64 key) { return Area().IXHASH + 4 + key % Area().NWHASH; }
i64 abs64(i64 v) { return v < 0 ? -v : v; }
std::span<i64> data_of(i64 p) { return {BAWords(BufData(p), Params().NWR), std::size_t(Params().NWR)}; }

void refresh_rank(std::size_t rank) {
  PoolState& s = pool();
  if (rank >= s.entry.size()) return;
  // The old element must be erased with the stamp recorded here. The buffer's own stamp may have
  // changed since, and a search with the new one would leave a dead element in the set.
  if (s.entry[rank]) {
    s.tails.erase({s.entry[rank]->first, static_cast<i64>(rank)});
    s.entry[rank].reset();
  }
  i64 cand;
  if (rank == 0) {
    if (Area().NBUF <= 0) return;
    cand = first_buffer();
  } else {
    const i64 head = s.rank_head[rank];
    cand = Back(head);
    // An MD-file whose NWSI is negative offers no candidate, so its buffers are not stolen through
    // its list. Ranks above NMDF belong to the CD-array storage and are not tested.
    if (rank <= static_cast<std::size_t>(Params().NMDF) && PkNWSI(head) < 0) return;
  }
  // An empty list links back to its own head, which is no buffer, so the rank stays without a
  // candidate.
  if (!is_buffer(cand)) return;
  s.entry[rank] = std::make_pair(BufStamp(cand), cand);
  s.tails.insert({BufStamp(cand), static_cast<i64>(rank)});
}

void refresh_head(i64 head) {
  auto it = pool().head_rank.find(head);
  if (it != pool().head_rank.end()) refresh_rank(it->second);
}

// The stamp of P changed: P may be the first buffer or the last of its list.
void stamp_changed(i64 p) {
  // The first buffer is a candidate wherever it sits in its list. For other buffers only the last
  // place counts, recognised by a forward link that leads to a head. The negative links of a
  // pending buffer fail that test.
  if (p == first_buffer()) refresh_rank(0);
  const i64 f = Fwd(p);
  if (f > 0 && f < first_buffer()) refresh_head(f);
}

// The cheap rules, in the checking build, at the entry of an operation on file INDX (0: none).
void check_rules(i64 indx) {
  if constexpr (!plat::kChecks) return;
  const PoolState& s = pool();
  if (indx > 0 && is_buffer(Fwd(indx)))
    MX_CHECK(Back(Fwd(indx)) == indx, "pool rule 1: the first buffer of a file's list links back to its head");
  const i64 last = s.last_found;
  if (is_buffer(last) && last < first_buffer() + Area().NBUF && BufOwner(last) != 0) {
    const auto it = s.blocks.find(abs64(BufOwner(last)));
    const bool indexed = it != s.blocks.end() && it->second.count(BufAddr(last)) > 0;
    MX_CHECK(indexed, "pool rule 2: a buffer with an owner is in the block index");
  }
  std::size_t held = 0;
  for (std::size_t rank = 0; rank < s.entry.size(); ++rank) {
    if (!s.entry[rank]) continue;
    ++held;
    MX_CHECK(s.tails.count({s.entry[rank]->first, static_cast<i64>(rank)}) == 1,
             "pool rule 4: every held steal candidate is in the tails");
  }
  MX_CHECK(s.tails.size() == held, "pool rule 4: the tails hold only the held candidates");
  if (indx > 0) {
    // BUST02 removes a count that reaches zero, so an entry that exists must be at least 1.
    const auto it = s.modified.find(indx);
    MX_CHECK(it == s.modified.end() || (it->second > 0 && it->second <= Area().NBUF),
             "pool rule 6: a file's count of changed buffers lies in 1..NBUF");
  }
}

}  // namespace

// The size is worked out in blocks of 1024 words, plus one. With 8 bytes per word, an end address
// of 134217728 words gives 131073 blocks and prints as 1.000GB. The file number is the packet
// index divided by the packet length.
void SizeLine(i64 indx, i64 addr, i64 length) {
  i64 nbyin = 8;
  IDHS00("NBYIN", nbyin, 2);
  const double gb = static_cast<double>((addr + length) / 1024 + 1) * static_cast<double>(nbyin) /
                    1024.0 / 1024.0;
  std::string line = " *** Error writing to file" + I(indx / kPacketLength, 2) + " at pointer" +
                     I(addr, 20) + " length" + I(length, 10) + " file size" +
                     plat::edit_f(gb, 8, 3) + "GB";
  line.resize(132, ' ');
  svc::WRLINE(std::string_view(line));
}

namespace {

// Finishes the pending write-behind of file INDX. RELINK puts the buffer back into the list.
// 0 or the failing status.
i64 finish_pending(i64 indx, bool relink) {
  // LADASY must be negative on entry, since its negated value is used as the buffer index without
  // a test.
  const i64 p = -PkLADASY(indx);
  const i64 unit = PkUNIT(indx);
  i64 st = ICHK00(unit, indx - 18);
  if (st >= 0) st = IWAT00(unit);
  // On failure nothing has been changed yet: the buffer stays pending and marked as changed, and
  // the next call meets the same transfer again.
  if (st < 0) return st;
  // The words are now on the file, so the owner turns negative, which means unchanged, and the
  // count of changed buffers goes down by one.
  SetOwner(p, -indx);
  PkLADASY(indx) = 0;
  // A pending buffer keeps its old neighbours as negated links, so the forward link still tells
  // which buffer it stood in front of.
  if (relink && Back(p) < 0 && Fwd(p) < 0) {
    i64 r = -Fwd(p);
    // The buffer that followed may have gone to another list meanwhile: then the file's tail.
    if (r != indx && abs64(BufOwner(r)) != indx) r = indx;
    Fwd(p) = r;
    Back(p) = Back(r);
    Fwd(Back(p)) = p;
    Back(r) = p;
    // Inserted in front of the head, the buffer is the new last of the list, so the steal
    // candidate of this file has to be renewed.
    if (r == indx) refresh_head(indx);
  }
  return 0;
}

void ibts_pending_failure(i64 p, i64 s, i64 indx) {
  PrintLine(" *** ERROR RETURN FROM IBTS02 ***");
  PrintLine("     ERROR FLAG =" + I(s, 3));
  PrintLine(s == -7 ? "     Unable to extend file size." : "     Wrong status from asynchronous IO ");
  PrintLine("     Buffer index" + I(BufOwner(p), 8) + " File address" + I(BufAddr(p), 12) + " MRC" +
            I(PkMRC(indx), 12));
  if (s != -7) IOTR02(0);
  ERRT02();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// List and index primitives

void Unlink(i64 p) {
  // P keeps its own old links. The caller must put it into another list or overwrite them.
  const i64 b = Back(p), f = Fwd(p);
  Fwd(b) = f;
  Back(f) = b;
  if (f < first_buffer()) refresh_head(f);  // P was the last of its list
}

void InsertFirst(i64 p, i64 head) {
  // Only an insertion into an empty list changes the last buffer, hence the refresh below in that
  // case alone.
  const i64 old = Fwd(head);
  Fwd(p) = old;
  Back(p) = head;
  Back(old) = p;
  Fwd(head) = p;
  if (old == head) refresh_head(head);
}

void AppendFree(i64 p) {
  // The free chain is not a steal candidate list, so no refresh is needed. P must already be out
  // of its former list.
  const i64 ix = Area().IXHASH;
  Fwd(p) = ix;
  Back(p) = Back(ix);
  Fwd(Back(p)) = p;
  Back(ix) = p;
}

// For callers that alter the end of a list without Unlink or InsertFirst; otherwise the steal
// candidate would go stale.
void ListChanged(i64 head) { refresh_head(head); }

void BUST02(i64 old_mark, i64 new_mark, i64 count) {
  // Marks are owner words, and only positive ones are counted. Going from 40 to -40 after a write
  // lowers the count of file 40 by COUNT, and going from -40 to 40 raises it.
  if (old_mark == new_mark) return;
  auto& m = pool().modified;
  if (old_mark > 0) {
    auto it = m.find(old_mark);
    if (it != m.end() && (it->second -= count) == 0) m.erase(it);
  }
  if (new_mark > 0) m[new_mark] += count;
}

void SetOwner(i64 p, i64 owner) {
  // The count must be moved first, while the old owner can still be read from the buffer.
  BUST02(BufOwner(p), owner, 1);
  BufOwner(p) = owner;
}

i64 ModifiedBuffers(i64 indx) {
  const auto& m = pool().modified;
  const auto it = m.find(indx);
  return it == m.end() ? 0 : it->second;
}

void Touch(i64 p) {
  // The clock rises with every touch, so a larger stamp means more recent use.
  BufStamp(p) = Area().clock++;
  stamp_changed(p);
}

// Owner and address must be set before this call, because both the slot and the index key are
// worked out from them.
void HashEnter(i64 p) {
  i64& slot = BA(slot_index(abs64(BufOwner(p)) + BufAddr(p)));
  // A slot holds 0 when empty, the buffer index for a single entry, and minus the number of
  // entries after a collision. Two buffers A and B in one slot take it from 0 to A to -2, and a
  // third makes it -3.
  slot = slot == 0 ? p : (slot > 0 ? -2 : slot - 1);
  pool().blocks[abs64(BufOwner(p))][BufAddr(p)] = p;
}

bool HashRemove(i64 p) {
  // Owner and address must still be the ones used at entry. Clearing them earlier would look in
  // the wrong slot and leave the block in the index.
  const i64 file = abs64(BufOwner(p));
  auto it = pool().blocks.find(file);
  if (it != pool().blocks.end()) {
    auto jt = it->second.find(BufAddr(p));
    if (jt != it->second.end() && jt->second == p) it->second.erase(jt);
  }
  i64& slot = BA(slot_index(file + BufAddr(p)));
  if (slot == p) {
    // Counting up takes -2 to -1 when one of two colliding buffers leaves. The slot then knows
    // that one entry remains but not which; IBTS02 and HCHK02 write the buffer index back when
    // they meet it.
    slot = 0;
  } else if (slot < 0) {
    ++slot;
  } else {
    // The slot is empty or names another buffer, so table and buffers disagree. The block index
    // entry is already gone at this point.
    return false;
  }
  return true;
}

// The two ranges may overlap, and a count of zero or less moves nothing.
void MVWD02(const i64* from, i64* to, i64 n) {
  if (n > 0) std::memmove(to, from, static_cast<std::size_t>(n) * sizeof(i64));
}

void ERRT02() {}

i64 FinishPending(i64 indx) { return finish_pending(indx, true); }

// Writes the changed buffers of one file and commits it. The buffers stay in the pool, linked and
// indexed, so later reads still find them; CLOS02 is the call that empties them. The result is 0
// or the first failure.
i64 FlushBuffers(i64 indx) {
  check_rules(indx);
  DovParams& prm = Params();
  TransferWords& tw = Area().tw;
  const i64 nwr = prm.NWR;
  i64 first_failure = 0;
  // A pending buffer is out of the list, so it has to be finished and linked back before the walk.
  if (PkLADASY(indx) < 0) {
    const i64 st = finish_pending(indx, true);
    if (st < 0) return st;
  }
  i64 count = 0;
  // Buffers lie above all packets, so the walk ends when the link comes back to the head.
  for (i64 x = Fwd(indx); x > indx; x = Fwd(x)) {
    if (++count > Area().NBUF) {
      PrintLine("     ERROR RETURN FROM FLSH02 ERROR FLAG:" + I(-2, 4));
      PrintLine("     CHAIN OF BUFFERS IS LINKED IN LOOP. N:" + I(count, 8));
      ERRT02();
      return -2;
    }
    tw.LAD = x;
    if (BufOwner(x) <= 0) continue;
    tw.N = nwr;
    tw.IP = BufAddr(x);
    tw.INDX = indx;
    if (prm.IPSWMD != 0) IOTR02(2);
    const i64 st = IINP00(PkUNIT(indx), nwr, data_of(x), BufAddr(x), indx - 18);
    if (st != nwr) {
      // A short write gives a count that is not negative, so it is reported as -1. The walk goes
      // on, so one bad block does not keep the others from being written, and only the first
      // failure is kept.
      if (first_failure == 0) first_failure = st < 0 ? st : -1;
      continue;  // stays changed: the block is only here
    }
    tw.IST = st;
    SetOwner(x, -indx);
  }
  // The commit is made even after a failed write, for the blocks that did reach the file. Its own
  // status counts only if nothing failed before.
  const i64 commit = ICOM00(PkUNIT(indx));
  if (first_failure == 0 && commit < 0) first_failure = commit;
  return first_failure;
}

// Writes back every changed buffer, then empties the pool into a fresh free chain. A buffer whose
// write fails is kept with its owner, address and words, and IERR becomes -1.
void CLOS02() {
  NoteFileChange();
  check_rules(0);
  DovParams& prm = Params();
  DovArea& a = Area();
  PoolState& s = pool();
  TransferWords& tw = a.tw;
  // With an error already set, nothing is written and the pool is left as it stands.
  if (prm.IERR < 0) return;
  if (prm.IPSWCD > 0 || prm.IPSWMD > 0) {
    PrintBlank();
    PrintLine("     ENTERING CLOS02");
  }
  const i64 nwr = prm.NWR;
  const i64 lngtbf = nwr + 5;
  tw.IA = 0;
  tw.OP = 6;
  // This must give the same number as BUOP01 used for the buffers inside the area. BUOP01
  // subtracts 199 before it moves NEXT up by 2, hence 197 here.
  const i64 in_area = (prm.LENGT - a.NEXT - 197) / lngtbf;
  i64 failure = 0;
  i64 lad = a.NEXT;
  for (i64 k = 1; k <= a.NBUF; ++k) {
    tw.LAD = lad;
    const i64 owner = BufOwner(lad);
    bool keep = false;
    if (owner != 0) {
      const i64 indx = abs64(owner);
      if (PkLADASY(indx) < 0) {
        const i64 st = finish_pending(indx, true);
        if (st < 0 && failure == 0) failure = st;
      }
      if (BufOwner(lad) > 0) {
        tw.IP = BufAddr(lad);
        tw.INDX = indx;
        if (prm.IPSWMD != 0) IOTR02(2);
        const i64 st = IINP00(PkUNIT(indx), nwr, data_of(lad), BufAddr(lad), indx - 18);
        if (st != nwr) {
          if (failure == 0) failure = st < 0 ? st : -1;
          keep = true;  // changed words that are not on the file stay in the pool
        }
      }
    }
    if (!keep) {
      // Buffers already free are also unlinked and appended again, which leaves the free chain in
      // storage order. Zero or negative links mean the buffer is in no list and must not be
      // unlinked.
      if (Back(lad) > 0 && Fwd(lad) > 0) Unlink(lad);
      AppendFree(lad);
      SetOwner(lad, 0);
      BufStamp(lad) = 0;
      BufAddr(lad) = 0;
      std::memset(BAWords(BufData(lad), nwr), 0, static_cast<std::size_t>(nwr) * sizeof(i64));
    }
    lad += lngtbf;
    // After the last buffer inside the area the walk jumps to the first one of the extended area,
    // whose index BUOP01 stored behind the free chain head.
    if (k == in_area) lad = BA(a.IXHASH + 1);
  }
  a.clock = 1;
  // Hash slots and the block index hold only the buffers kept after a failure.
  for (i64 sidx = 0; sidx < a.NWHASH; ++sidx) BA(a.IXHASH + 4 + sidx) = 0;
  s.blocks.clear();
  lad = a.NEXT;
  for (i64 k = 1; k <= a.NBUF; ++k) {
    // Only kept buffers still have an owner here. They are entered again because the slots and the
    // index have just been cleared.
    if (BufOwner(lad) != 0) HashEnter(lad);
    lad += lngtbf;
    if (k == in_area) lad = BA(a.IXHASH + 1);
  }
  // Emptied lists lose their candidates, and the first buffer may have a new stamp.
  for (std::size_t r = 0; r < s.entry.size(); ++r) refresh_rank(r);
  if (failure != 0) {
    prm.IERR = -1;
    PrintBlank();
    PrintLine(" *** ERROR RETURN FROM CLOS02 ***");
    PrintLine("     Unable to extend file when writing.");
    PrintLine("     ERROR FLAG =" + I(prm.IERR, 3));
  }
  if (prm.IPSWCD > 0 || prm.IPSWMD > 0) {
    PrintBlank();
    PrintLine("     LEAVING CLOS02");
  }
}

// ---------------------------------------------------------------------------------------------
// BUOP01

void BUOP01() {
  // Lays out the pool above the packets: free chain head, hash table, then the buffers, with more
  // buffers in the extended area if there is one. NEXT ends at the first buffer, which is the
  // border is_buffer relies on. NMDF, NCDF, NCDA and the packets must be settled before, because
  // the steal candidates are built from them.
  NoteFileChange();
  DovParams& p = Params();
  DovArea& a = Area();
  PoolState& s = pool();
  if (p.IPSWAL >= 2) {
    PrintBlank();
    PrintLine("     ENTERING BUOP01");
  }
  a.clock = 1;
  if (a.ba.empty() || a.NEXT <= 0) {
    if (!ClearArea()) {
      p.IERR = -5;
      PrintErrorReturn("BUOP01", -5);
      return;
    }
  }
  const i64 nwr = p.NWR;
  // Each buffer takes its NWR data words and five more for links, address, owner and stamp.
  const i64 lngtbf = nwr + 5;
  if (nwr <= 0) {
    p.IERR = -5;
    PrintErrorReturn("BUOP01", -5);
    return;
  }
  if (s.first_call) {
    i64 size = 0;
    svc::GETMSZ("DHSBUF", size);
    const i64 nbyin = p.NBYIN > 0 ? p.NBYIN : 8;
    // The size is divided by the bytes per word and can only raise LENEXT. With NBYIN 8, a size of
    // 8000000 gives 1000000 words, and a LENEXT of 2000000 would stay.
    if (size > 0) p.LENEXT = p.LENEXT <= 0 ? size / nbyin : std::max(p.LENEXT, size / nbyin);
    const i64 bytes = p.LENEXT * nbyin;
    if (p.LENEXT > nwr && AddExtendedArea(p.LENEXT)) {
      // An area too small for a single buffer is cut off again, so that ext_words of 0 reliably
      // means there is none.
      if ((p.LENEXT - 4) / lngtbf <= 0) {
        PrintLine("   * WARNING FROM BUOP01 * EXTENDED BUFFER AREA NOT ALLOCATED.");
        PrintLine("     REQUESTED BYTES:" + I(bytes, 10) + "  GRANTED BYTES:" + I(bytes, 10));
        a.ba.resize(a.ba.size() - static_cast<std::size_t>(a.ext_words));
        a.ext_words = 0;
        a.ext_first = 0;
      }
    }
    s.first_call = false;
  }
  // Free chain head and pool tables above the packets.
  const i64 n = a.NEXT;
  a.IXHASH = n + 2;
  // Both links of the head point to itself, which is the empty circular list that AppendFree
  // expects.
  BA(a.IXHASH - 1) = a.IXHASH;
  BA(a.IXHASH) = a.IXHASH;
  a.NEXT = n + 3;
  const i64 t = a.ext_words > 0 ? (a.ext_words - 3) / lngtbf : 0;
  // A first estimate: each buffer needs NWR + 5 words and about three hash slots, hence NWR + 8,
  // and the extended buffers need 3 T slots here as well. With LENGT 1000000, NEXT 500, NWR 1024
  // and T 0 this is 999301 / 1032, or 968 buffers.
  const i64 h = (p.LENGT - a.NEXT - 3 * t - 199) / (nwr + 8);
  if (h < 3) {
    p.IERR = -5;
    a.NBUF = h;
    PrintBlank(3);
    PrintLine(" *** ERROR RETURN FROM BUOP01 *** ERROR FLAG =" + I(-5, 3));
    PrintBlank();
    PrintLine("     Insufficient buffer area: LENGTH=" + I(p.LENGT, 6) + " NEXT=" + I(a.NEXT, 5) +
              " LNGTBF=" + I(lngtbf, 5));
    PrintLine("     BUFFER AREA=" + I(p.LENGT - a.NEXT, 8) + " BUFFER SIZE=" + I(nwr, 6) +
              " NUMBER OF BUFFERS=" + I(h, 5));
    PrintLine("     LEAVING BUOP01");
    return;
  }
  // Hash size: the smallest prime not below 3 T + 2.
  const i64 three_t = 3 * (h + t);
  // The search runs over odd numbers only. For 968 buffers, 3 T is 2904, so it starts at 2907,
  // which 3 divides, and stops at 2909.
  i64 c = (three_t % 2 == 1 ? three_t : three_t + 1) + 2;
  for (;;) {
    const i64 lim = std::llround(std::sqrt(static_cast<double>(c))) + 1;
    bool composite = false;
    for (i64 d = 3; d <= lim && !composite; d += 2) composite = c % d == 0;
    if (!composite) break;
    c += 2;
  }
  a.NWHASH = c;
  // CLOS02 reads this word to find the first extended buffer.
  BA(a.IXHASH + 1) = t > 0 ? a.ext_first + 1 : 0;
  BA(a.IXHASH + 2) = a.NWHASH;
  for (i64 k = 0; k < a.NWHASH; ++k) BA(a.IXHASH + 4 + k) = 0;
  a.NEXT += a.NWHASH + 2;
  if (p.IPSWAL >= 0)
    PrintLine("     HASHING TABLE WITH " + I(a.NWHASH, 6) + " ENTRIES AT INDEX" + I(a.IXHASH, 5));
  // The count is taken again now that the real table size is known. In the example NEXT is 3411,
  // and 996390 / 1029 gives 968 once more.
  const i64 h2 = (p.LENGT - a.NEXT - 199) / lngtbf;
  a.NBUF = h2;
  a.NEXT += 2;
  auto link = [&](i64 buf) {
    BufAddr(buf) = 0;
    BufOwner(buf) = 0;
    BufStamp(buf) = 0;
    AppendFree(buf);
  };
  for (i64 k = 0; k < h2; ++k) link(a.NEXT + k * lngtbf);
  if (p.IPSWAL >= 0)
    PrintLine("     BUFFER AREA=" + I(p.LENGT - a.NEXT, 8) + " BUFFER SIZE=" + I(nwr, 6) +
              " NUMBER OF BUFFERS=" + I(h2, 5));
  // With fewer than three extended buffers none is linked and NBUF counts only those inside the
  // area.
  if (t >= 3) {
    for (i64 k = 0; k < t; ++k) link(a.ext_first + 1 + k * lngtbf);
    if (p.IPSWAL >= 0) {
      PrintLine("     EXTENDED BUFFER AREA=" + I(a.ext_words - 3, 12) + " BUFFER SIZE=" +
                I(nwr, 6) + " NUMBER OF BUFFERS=" + I(t, 5));
      PrintBlank();
    }
    a.NBUF = h2 + t;
  }
  // Steal candidates in the order the steal examines them.
  s.blocks.clear();
  s.modified.clear();
  s.tails.clear();
  s.rank_head.assign(1, 0);
  s.head_rank.clear();
  // Rank J is the list of MD-file J, which refresh_rank relies on when it compares a rank with
  // NMDF. The master file and the CD-arrays follow.
  for (i64 j = 1; j <= p.NMDF; ++j) s.rank_head.push_back(kPacketLength * j);
  if (p.NCDF > 0 && a.master_indx > 0) {
    s.rank_head.push_back(a.master_indx);
    for (i64 k = 1; k <= p.NCDA; ++k) s.rank_head.push_back(a.cdb + 4 * k);
  }
  for (std::size_t r = 1; r < s.rank_head.size(); ++r) s.head_rank[s.rank_head[r]] = r;
  s.entry.assign(s.rank_head.size(), std::nullopt);
  // The pool is still empty, so rank 0 is normally the only one to get a candidate here.
  for (std::size_t r = 0; r < s.rank_head.size(); ++r) refresh_rank(r);
  if (p.IPSWAL >= 2) {
    PrintBlank();
    PrintLine("     LEAVING BUOP01");
  }
}

// ---------------------------------------------------------------------------------------------
// IBTS02

i64 IBTS02(i64 indx, i64 ip, i64, i64& nw) {
  // Looks for the block holding address IP. A positive result is its buffer, moved to the front of
  // the list, with NW set to 0. A negative result means the block is not buffered, but a later one
  // starts within the NW words; NW is cut to the words before it. With 0 nothing is buffered in
  // that range and NW is unchanged.
  check_rules(indx);
  const DovArea& a = Area();
  const i64 nwr = Params().NWR;
  if (a.IXHASH <= 0 || a.NWHASH <= 0) {
    PrintLine(" *** ERROR Hashing table is corrupted. IXHASH:" + I(a.IXHASH, 8) + " NWHASH:" +
              I(a.NWHASH, 8));
    return kLookupError;
  }
  if (nwr <= 0) {
    PrintLine(" *** ERROR NWR is wrong: " + I(nwr, 8));
    return kLookupError;
  }
  if (ip < 0) return kLookupError;
  // Blocks start at multiples of NWR: with NWR 1024, address 3000 belongs to the block at 2048.
  const i64 b0 = ip - ip % nwr;
  // Runs of transfers mostly come back to the buffer of the last lookup.
  const i64 last = pool().last_found;
  // The remembered buffer may have been stolen or emptied since, so block and file are compared
  // again. It must also not be pending and must already be first in the list, because this way out
  // moves nothing.
  if (last > 0 && is_buffer(last) && BufAddr(last) == b0 && abs64(BufOwner(last)) == indx &&
      BufOwner(last) != 0 && PkLADASY(indx) != -last && Back(last) == indx) {
    nw = 0;
    return last;
  }
  auto fit = pool().blocks.find(indx);
  if (fit == pool().blocks.end() || fit->second.empty()) return 0;
  const auto& m = fit->second;
  auto it = m.lower_bound(b0);
  if (it == m.end()) return 0;
  if (it->first != b0) {
    // For address 3000 and NW 2000 with the next buffered block at 4096, the distance is 1096, so
    // NW becomes 1096 and the buffer is returned negated.
    const i64 d = it->first - ip;
    if (d < nw) {
      nw = d;
      return -it->second;
    }
    return 0;
  }
  const i64 q = it->second;
  i64& slot = BA(slot_index(indx + b0));
  if (slot == 0) {
    slot = q;
    ERRT02();
  } else if (slot == -1) {
    // One entry was left after a collision, and this buffer is it, so the slot can name it again.
    slot = q;
  }
  // A block whose write is still pending may not be handed out, as the caller could change words
  // during the transfer. It is finished and linked back first.
  if (PkLADASY(indx) == -q) {
    const i64 st = finish_pending(indx, true);
    if (st < 0) {
      ibts_pending_failure(q, st, indx);
      return kLookupError;
    }
  }
  if (Fwd(q) != Fwd(indx) || Back(q) != indx) {  // not yet first in the list
    // Keeping the buffer found at the front leaves the least recently used one at the end, where
    // the steal looks.
    Unlink(q);
    InsertFirst(q, indx);
  }
  nw = 0;
  pool().last_found = q;
  return q;
}

// ---------------------------------------------------------------------------------------------
// IBGT02

i64 IBGT02(i64 indx, i64 lad, i64, i64) {
  // Gets a buffer for the list of file INDX, from the free chain or by stealing, and links it
  // first. It comes back with owner 0 and address 0 and in no index, so both must be set before
  // HashEnter. A negative result is a failure.
  check_rules(indx);
  DovArea& a = Area();
  DovParams& prm = Params();
  PoolState& s = pool();
  TransferWords& tw = a.tw;
  const i64 nwr = prm.NWR;
  i64 p = 0;
  i64 relink_back = 0, relink_fwd = 0;  // where a stolen buffer sat in its list
  if (Fwd(a.IXHASH) > a.IXHASH && Back(a.IXHASH) > a.IXHASH) {
    p = Fwd(a.IXHASH);
    if (prm.IPSWMD <= -4)
      PrintLine(" IBGT02 FREE BUFFER: I=" + I(tw.INDX, 6) + " K=" + I(BufOwner(p), 6) + " LAD=" +
                I(p, 6) + I(Back(p), 6) + I(Fwd(p), 6));
    Unlink(p);
  } else {
    // Least recently used among the candidates; a stale index entry is refreshed and retried.
    for (std::size_t guard = 0; guard <= 2 * s.entry.size() + 2; ++guard) {
      if (s.tails.empty()) break;
      const auto [stamp, rank] = *s.tails.begin();
      const auto& e = s.entry[static_cast<std::size_t>(rank)];
      const i64 cand = e ? e->second : 0;
      // The held entry is used only if the buffer still has the recorded stamp and is still last
      // in its list, or is the first buffer for rank 0. Otherwise the rank is refreshed and the
      // next oldest is tried; the loop limit stops endless retries.
      const bool current = e && is_buffer(cand) && BufStamp(cand) == stamp &&
                           (rank == 0 ? cand == first_buffer()
                                      : Back(s.rank_head[static_cast<std::size_t>(rank)]) == cand);
      if (current) {
        p = cand;
        break;
      }
      refresh_rank(static_cast<std::size_t>(rank));
    }
    if (p == 0) {
      PrintLine(" *** ERROR FROM IBGT02 *** NO BUFFER TO STEAL");
      return -6;
    }
    if (prm.NCDF > 0 && prm.IPSWMD <= -4)
      PrintLine(" IBGT02 STOLEN BUFFER: I=" + I(tw.INDX, 6) + " K=" + I(prm.NCDA, 6) + " LAD=" +
                I(p, 6) + I(Back(p), 6) + I(Fwd(p), 6));
    const i64 k = abs64(BufOwner(p));
    // The file of the candidate has a write under way, which is finished before another write to
    // that file is started.
    if (k > 0 && PkLADASY(k) != 0) {
      const i64 pp = -PkLADASY(k);
      // The pending buffer is taken instead when it is at least as old, since its words are then
      // on the file and need no further write. Equal stamps cover a candidate that is itself the
      // pending buffer, which can happen through rank 0.
      const bool take_pending = BufStamp(pp) <= BufStamp(p);
      const i64 st = finish_pending(k, !take_pending);
      if (st < 0) {
        PrintLine(" *** ERROR RETURN FROM IBGT02 ***");
        PrintLine("     ERROR FLAG =" + I(st, 3));
        PrintLine(st == -7 ? "     Unable to extend file size."
                           : "     Wrong status from asynchronous IO ");
        PrintLine("     Buffer index" + I(BufOwner(pp), 8) + " File address" + I(BufAddr(pp), 12) +
                  " MRC" + I(PkMRC(k), 12));
        if (st == -7) prm.IERR = -7;
        SizeLine(k, BufAddr(pp), nwr);
        ERRT02();
        // The steal is given up with no buffer unlinked, so the lists are as they were.
        return -abs64(st);
      }
      if (take_pending) {
        p = pp;
        // A pending buffer is in no list. Zero links make the test below skip the unlinking.
        Back(p) = 0;
        Fwd(p) = 0;
      }
    }
    if (Back(p) > 0 && Fwd(p) > 0) {
      // The neighbours are kept so that a failed write can put the buffer back exactly where it
      // was.
      relink_back = Back(p);
      relink_fwd = Fwd(p);
      Unlink(p);
    }
  }
  const i64 owner = BufOwner(p);
  const i64 k = abs64(owner);
  // Only a positive owner means changed words. An unchanged buffer is given up without a write, as
  // its block can be read again.
  if (owner > 0) {
    if (prm.IPSWMD != 0) IOTR02(2);
    const i64 st = IINP00(PkUNIT(k), nwr, data_of(p), BufAddr(p), k - kPacketLength + 1);
    if (st != nwr) {
      PrintLine(" *** ERROR FROM IBGT02 *** ERROR WRITING BUFFER TO FILE" + I(st, 10) + I(p, 10) +
                I(nwr, 10));
      prm.IPSWMD = 3;
      tw.OP = 3;
      IOTR02(3);
      prm.IPSWMD = 0;
      if (st == -7) prm.IERR = -7;
      std::string line = "     Error writing to file" + I(k / kPacketLength, 2) + " at pointer" +
                         I(BufAddr(p), 20) + " length" + I(nwr, 10) + " file size" +
                         plat::edit_f(static_cast<double>((BufAddr(p) + nwr) / 1024 + 1) *
                                          static_cast<double>(prm.NBYIN) / 1048576.0,
                                      8, 3) +
                         "GB";
      svc::WRLINE(std::string_view(line));
      ERRT02();
      // The block is still only in this buffer: it stays changed, linked and indexed.
      if (relink_fwd != 0) {
        Fwd(p) = relink_fwd;
        Back(p) = relink_back;
        Fwd(relink_back) = p;
        Back(relink_fwd) = p;
        // Unlink had made another buffer the candidate of this list; the returned one is last
        // again.
        if (relink_fwd < first_buffer()) refresh_head(relink_fwd);
      } else {
        InsertFirst(p, k);
        if (Back(k) == p) refresh_head(k);
      }
      const i64 r = st < 0 ? -abs64(st) : -1;
      // A status equal to kLookupError is replaced by -1, so a failed write is not taken for that
      // code.
      return r == kLookupError ? -1 : r;
    }
  }
  if (owner != 0) {
    // This has to come before address and owner are cleared, since both are needed to find the
    // entry.
    if (!HashRemove(p)) {
      const i64 slot = BA(slot_index(k + BufAddr(p)));
      PrintLine(" IBGT02 Undetected error in hashing table." + I(slot, 6) + I(p, 6) +
                I(slot_index(k + BufAddr(p)) - a.IXHASH - 4, 6) + I(a.IXHASH, 6));
      HCHK02();
      return -255;
    }
    BufAddr(p) = 0;
    SetOwner(p, 0);
    BufStamp(p) = 0;
  }
  InsertFirst(p, indx);
  // The stamp may have been set to 0 and the buffer may be the only one of its list or the first
  // of the area, so its candidate entries are renewed.
  stamp_changed(p);
  (void)lad;
  return p;
}

// ---------------------------------------------------------------------------------------------
// HCHK02

void HCHK02() {
  // Checks the hash table from both sides: first every slot against the buffer it names, with
  // counts printed, then every buffer in the lists of the MD-files and the master file against its
  // slot. Wrong slots in the first part are only printed; IERR is set by the second part.
  DovArea& a = Area();
  DovParams& prm = Params();
  TransferWords& tw = a.tw;
  i64 active = 0, previous = 0, collision = 0, unused = 0;
  for (i64 sidx = 0; sidx < a.NWHASH; ++sidx) {
    const i64 v = BA(a.IXHASH + 4 + sidx);
    if (v > 0) {
      ++active;
      const i64 ic = (abs64(BufOwner(v)) + BufAddr(v)) % a.NWHASH;
      if (ic != sidx) {
        PrintLine(" ERROR  HCHK02 Hash table entry is wrong.");
        PrintLine("        IC =" + I(ic, 6) + " is not equal to  IH =" + I(sidx, 6));
        PrintLine("        LAD=" + I(v, 8) + " NRBUF=" + I(BufOwner(v), 8) + " IBUF=" +
                  I(BufAddr(v), 12));
      }
    } else if (v == -1) {
      ++previous;
    } else if (v < 0) {
      // A negative slot stands for that many buffers, so -3 adds three. Together with the single
      // entries this must not exceed NBUF.
      collision += -v;
    } else {
      ++unused;
    }
  }
  PrintLine("     Hashing table size" + I(a.NWHASH, 6));
  PrintLine("     Active entries" + I(active, 6));
  PrintLine("     Previous collision" + I(previous, 6));
  PrintLine("     Collision entries" + I(collision, 6));
  PrintLine("     Unused entries" + I(unused, 6));
  PrintLine("     Free Buffers" + I(a.NBUF - active - previous - collision, 6));
  if (active + previous + collision > a.NBUF)
    PrintLine(" ERROR  HCHK02 Number of Entries exceed Buffers.");
  if (prm.IPSWMD >= 3) {
    PrintBlank();
    PrintLine("     ENTERING HCHK02 : IFILE=" + I(1, 5));
  }
  auto error_tail = [&]() {
    PrintBlank(3);
    PrintLine(" *** ERROR RETURN FROM HCHK02 ***");
    PrintBlank();
    PrintLine("     ERROR FLAG =" + I(prm.IERR, 5));
  };
  std::vector<i64> heads;
  for (i64 j = 1; j <= prm.NMDF; ++j) heads.push_back(kPacketLength * j);
  if (prm.NCDF > 0 && a.master_indx > 0) heads.push_back(a.master_indx);
  i64 walked = 0;
  for (const i64 head : heads) {
    tw.N = PkMRC(head);
    // Files with neither a length nor a maximum length, and those with a negative NWSI, are passed
    // over.
    if ((PkMRC(head) == 0 && PkMaxLength(head) == 0) || PkNWSI(head) < 0) continue;
    if (PkLADASY(head) < 0) {
      const i64 st = finish_pending(head, true);
      if (st < 0) {
        prm.IERR = -211;
        PrintLine(" *** Error from finish of asyncronous transfer. IST:" + I(st, 6));
        error_tail();
        return;
      }
    }
    for (i64 x = Fwd(head); x != head && x > 0; x = Fwd(x)) {
      // The count runs on over all files, because the lists together cannot hold more than NBUF
      // buffers.
      if (++walked > a.NBUF) {
        prm.IERR = -204;
        PrintLine("     CHAIN OF BUFFERS IS LINKED IN LOOP. N:" + I(walked, 8));
        error_tail();
        return;
      }
      if (!is_buffer(x)) break;
      i64& slot = BA(slot_index(abs64(BufOwner(x)) + BufAddr(x)));
      if (slot == -1) slot = x;
      // Any negative slot is accepted, since after a collision it does not say which buffers it
      // stands for. Only an empty slot or one naming another buffer is an error.
      if (slot != x && slot >= 0) {
        prm.IERR = -255;
        PrintLine(" HCHK02 Undetected error in hashing table.");
        PrintLine("        Hash value        " + I(slot_index(abs64(BufOwner(x)) + BufAddr(x)) -
                                                 a.IXHASH - 4, 8));
        PrintLine("        Hash table index  " + I(a.IXHASH, 8));
        PrintLine("        Hash table entry L" + I(slot, 8));
        PrintLine("        Buffer index   LAD" + I(x, 8));
        PrintLine("        NRBUF             " + I(BufOwner(x), 8));
        PrintLine("        Record Address" + I(BufAddr(x), 12));
        tw.OP = 3;
        tw.INDX = head;
        IOTR02(3);
        PrintLine("     Hashing table");
        std::string line = "     ";
        for (i64 sidx = 0; sidx < a.NWHASH; ++sidx) {
          line += I(BA(a.IXHASH + 4 + sidx), 10);
          if (sidx % 10 == 9 || sidx + 1 == a.NWHASH) {
            PrintLine(line);
            line = "     ";
          }
        }
        error_tail();
        return;
      }
    }
  }
  if (prm.IPSWMD > 0) {
    PrintBlank();
    PrintLine("     LEAVING HCHK02 : NW=" + I(tw.N, 8));
  }
}

// ---------------------------------------------------------------------------------------------
// IOTR02

void IOTR02(i64 code) {
  static const char* const kOpNames[] = {"\0\0\0\0", "IBWT", "IBRD", "IERR", "MAWT",
                                         "MARD",     "FLSH", "IAWT", "IARD", "ICHK"};
  DovArea& a = Area();
  const DovParams& prm = Params();
  TransferWords& tw = a.tw;
  // The operation decides what is printed. Operation 3 prints whatever the switches say, the
  // others up to 6 need IPSWCD or IPSWMD of at least 3 in size, and those above 6 depend on IPSWMD
  // alone and use the direct layout.
  const i64 op = tw.OP;
  bool direct;
  if (op == 3) {
    direct = false;
  } else if (op <= 6) {
    if (abs64(prm.IPSWCD) <= 2 && abs64(prm.IPSWMD) <= 2) return;
    direct = false;
  } else {
    if (abs64(prm.IPSWMD) <= 2) return;
    direct = true;
  }
  const std::string name = (op >= 1 && op <= 9) ? kOpNames[op] : "    ";
  const i64 indx = tw.INDX;
  // The line reads from eight words below the index upwards, so a smaller index, or one beyond the
  // area, prints zeros instead of reading outside it.
  const bool has_packet = indx >= 9 && indx + 1 < static_cast<i64>(a.ba.size());
  auto pk = [&](i64 k) { return has_packet ? BA(indx + k) : 0; };
  // The heading is repeated after every 25 lines.
  if (tw.line_counter % 25 == 0) {
    if (direct)
      PrintLine(" TEXT OP UNIT INDX    N      IP   IA    INDI    IST       MRC     INDE    IPF"
                "    IPB     IPOS NWTR      NWSI");
    else
      PrintLine(" TEXT OP UNIT INDX    N      IP   IA    LAD     IST       MRC     L       IRD"
                "    ISKR    IBUF NBUF   IACCL LADASY");
  }
  std::string line = " " + name + I(code, 3) + I(pk(-2), 5) + I(indx, 5) + I(tw.N, 5) +
                     I(tw.IP, 8) + I(tw.IA, 5) + I(tw.LAD, 7) + I(tw.IST, 8) + I(pk(1), 10) +
                     std::string(8, ' ') + I(pk(-1), 8) + I(pk(0), 8);
  if (direct)
    line += I(pk(-8), 8) + I(pk(-7), 5) + std::string(8, ' ') + I(pk(-4), 8);
  else
    line += std::string(21, ' ') + I(pk(-6), 8);
  PrintLine(line);
  const bool list = direct ? abs64(prm.IPSWMD) >= 4
                           : (pk(0) > 0 && (op == 3 || abs64(prm.IPSWCD) >= 4 ||
                                            abs64(prm.IPSWMD) >= 4));
  if (list && has_packet) {
    i64 count = 0;
    // The walk stops at a head, which lies below NEXT, and the count ends it when the links form a
    // loop.
    for (i64 x = BA(indx); x >= a.NEXT && x > 0 && count <= a.NBUF; x = BA(x), ++count) {
      std::string l = std::string(61, ' ') + I(x, 8) + I(BA(x - 1), 8) + I(BA(x), 8);
      if (direct) {
        l += I(BA(x - 8), 8) + I(BA(x - 7), 5);
      } else {
        l += I(BA(x + 1), 8) + I(BA(x + 2), 5) + I(BA(x + 3), 8);
        if (abs64(BA(x + 2)) > kPacketLength * prm.NMDF)
          l += I(BA(x + 4), 8) + I(BA(x + 5), 8) + I(BA(x + 6), 8);
      }
      PrintLine(l);
    }
  }
  ++tw.line_counter;
}

// Only the tables of this module are reset; the words in the buffer area stay as they are.
void dovpool_reset_for_tests() { pool() = PoolState{}; }

}  // namespace dov
