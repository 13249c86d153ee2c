// Directories: a new file, making, choosing and deleting directories. All directories of a
// file form a circular two-way list through header words 5 and 6, anchored at record 1; a new
// directory goes right after the main directory.
#include <cstring>

#include "services/teluma.h"
#include "store/bruvik_state.h"

namespace store {

using namespace detail;

namespace {

void check_backup(std::string_view routine, int backup) {
  if (backup == -1) return;
  svc::MSGPUT("BACKUP-FILE NOT IMPLEMENTED.");
  SystemError(routine);
}

// The entry check and the backup check of a directory operation; STATUS starts at 0.
void enter(std::string_view routine, int backup, int& status) {
  int entry = 0;
  ABCHEC(entry);
  check_backup(routine, backup);
  status = 0;
}

// The returned buffer is not fixed, so a caller must fix it or be done with it before it fetches
// another record.
int fetch_directory(int unit, std::int64_t recno) {
  int b = 0, mode = 1;
  PoolPos p = 0;
  GFIREC(unit, recno, kOwnerDirectory, b, p, mode);
  return b;
}

// The type count of -1 marks the main directory as not in use. Word 1 at -1 is an empty free
// chain, words 5 and 6 at 1 close the directory ring on the record itself, and a last slot word of
// 11 below the start of 12 means no slots.
void set_main_header(int b) {
  const std::int32_t words[11] = {-1, 12, 12, 11, 1, 1, kMainIdent, -1, 1, -1, 12};
  for (int k = 0; k < 11; ++k) bw(b, k + 1) = words[k];
}

}  // namespace

void NITFIL(int unit, int backup, int& status) {
  auto& s = S();
  enter("NITFIL", backup, status);
  int b = 0;
  PoolPos pos = 0;
  FREBUF(0, b, pos);
  std::memset(&bw(b, 1), 0, sizeof(std::int32_t) * kRecordWords);
  int ios = 0;
  // On disk the record holds only zeros after this; the header set below lives in the pool until
  // the changed buffer is written back.
  WRIFIL(unit, 1, std::span<const std::int32_t>(&bw(b, 1), kRecordWords), ios);
  if (ios != 0) {
    status = ios;
    issue(-2, ios);
    return;
  }
  // Older buffers of the unit go before the new one is registered, or it would be forgotten along
  // with them.
  forget_unit(unit);
  s.unit[b] = unit;
  s.record[b] = 1;
  s.owner[b] = kOwnerDirectory;
  s.slot[b] = -1;
  set_main_header(b);
  s.changed[b] = 1;
}

std::int32_t NEWDIR(int unit, int backup, std::int32_t identifier, int& status) {
  auto& s = S();
  enter("NEWDIR", backup, status);
  std::int64_t rec = 0;
  int b = 0, mb = 0, st = 0;
  PoolPos pos = 0, mpos = 0;
  CREREC(unit, rec, kOwnerDirectory, b, pos, mb, mpos, st);
  if (st != 0) {
    issue(-3);
    status = st;
    return -1;
  }
  FIXREC(b);
  bw(b, kDirAfterTypes) = 12;
  bw(b, kDirSlotStart) = 12;
  bw(b, kDirLastWord) = 11;
  const std::int32_t expected = rec == 1 ? kMainIdent : static_cast<std::int32_t>(rec);
  // CREREC leaves the identifier word negated as the mark of an unfinished directory: record 7
  // arrives with -7, passes the test as 7 and is then stored positive.
  if (-bw(b, kDirIdent) != expected) fatal("NEWDIR", -4);
  bw(b, kDirIdent) = expected;
  bw(b, kDirCaller) = identifier;
  bw(b, kDirTypeCount) = 0;
  bw(b, kDirFirstSlot) = 12;
  s.changed[b] = 1;
  if (rec == 1) {
    RELREC(b, 0);
    return 1;
  }
  mb = fetch_directory(unit, 1);
  FIXREC(mb);
  // Inserts after the main directory. With the ring 1, 5, 1 and new record 7, 7 points on to 5, 1
  // to 7, and the back link of 5 changes from 1 to 7. In a ring of the main directory alone, its
  // own back link is the one changed.
  bw(b, kDirNext) = bw(mb, kDirNext);
  bw(mb, kDirNext) = static_cast<std::int32_t>(rec);
  bw(b, kDirPrev) = 1;
  s.changed[mb] = 1;
  const std::int32_t next = bw(b, kDirNext);
  const int nb = next == 1 ? mb : fetch_directory(unit, next);
  if (bw(nb, kDirPrev) != 1) fatal("NEWDIR", -5);
  bw(nb, kDirPrev) = static_cast<std::int32_t>(rec);
  s.changed[nb] = 1;
  RELREC(mb, 0);
  RELREC(b, 0);
  return static_cast<std::int32_t>(rec);
}

void CURDIR(int unit, int backup, std::int32_t directory, std::int32_t& identifier,
            std::int32_t& previous, std::int32_t& next, int& status) {
  auto& s = S();
  enter("CURDIR", backup, status);
  flush_key_batch();  // a batch belongs to the current directory
  int b = 0, mode = 0;
  PoolPos pos = 0;
  GFIREC(unit, directory, kOwnerDirectory, b, pos, mode);
  if (mode != 0) {
    status = mode;
    return;
  }
  previous = bw(b, kDirPrev) == 1 ? -1 : bw(b, kDirPrev);
  next = bw(b, kDirNext) == 1 ? -1 : bw(b, kDirNext);
  if (directory == 1 && bw(b, kDirTypeCount) == -1) {
    status = -38;
    issue(-38);
    return;
  }
  identifier = bw(b, kDirCaller);
  // The release comes before the new fix, so choosing the directory that is already current still
  // leaves its buffer fixed.
  if (s.cur_buf != 0) RELREC(s.cur_buf, 1);
  FIXREC(b);
  s.cur_buf = b;
  s.last_type_index = -1;
}

void DELDIR(int unit, int backup, std::int32_t directory, int& status) {
  auto& s = S();
  enter("DELDIR", backup, status);
  flush_key_batch();
  int b = 0, mode = 0;
  PoolPos pos = 0;
  GFIREC(unit, directory, kOwnerDirectory, b, pos, mode);
  if (mode != 0) {
    issue(-39);
    status = mode;
    return;
  }
  if (b == s.cur_buf) {
    RELREC(b, 1);
    s.cur_buf = 0;
  }
  FIXREC(b);
  // The directory's records in the pool are dropped; their numbers go back into the slots.
  for (int k = 1; k <= s.nbuf; ++k) {
    // A data record's owner is the buffer index of its directory, which is why the directory had
    // to be fixed before this loop.
    if (k == b || s.owner[k] != b) continue;
    if (s.slot[k] != -1) bw(b, s.slot[k]) = static_cast<std::int32_t>(s.record[k]);
    RELREC(k, 1);
    clear_buffer(k);
  }
  if (directory == 1) {
    const std::int32_t first = bw(b, kDirSlotStart), last = bw(b, kDirLastWord);
    std::int32_t freed = 0;
    int fb = 0;
    // With slots 20 to 23, the record in slot 20 becomes the free record and its words 21 to 23
    // list the others; CREREC then hands out the entry in word 23 first and the record itself
    // last. A single slot gives start 21 above last 20, an empty stack.
    if (last >= first) {
      // The first slot's record becomes a free record listing the other slots' records.
      freed = bw(b, first);
      mode = 1;
      GFIREC(unit, freed, kOwnerNone, fb, pos, mode);
      FIXREC(fb);
      bw(fb, 3) = first + 1;
      bw(fb, 4) = last;
      for (int w = first + 1; w <= last; ++w) bw(fb, w) = bw(b, w);
      s.changed[fb] = 1;
    }
    // Words 1 to 10 survive the wipe, so the free chain, the ring of other directories and the
    // highest record number stay valid.
    std::memset(&bw(b, 11), 0, sizeof(std::int32_t) * (kRecordWords - 10));
    bw(b, kDirSlotStart) = 12;
    bw(b, kDirLastWord) = 11;
    bw(b, kDirIdent) = kMainIdent;
    bw(b, kDirCaller) = -1;
    bw(b, kDirTypeCount) = -1;
    bw(b, kDirFirstSlot) = 12;
    s.changed[b] = 1;
    if (freed != 0) {
      DELREC(unit, freed);
      RELREC(fb, 0);
    }
  } else {
    const std::int32_t prev = bw(b, kDirPrev), next = bw(b, kDirNext);
    bw(b, kDirPrev) = -1;
    bw(b, kDirNext) = -1;
    s.changed[b] = 1;
    int pb = fetch_directory(unit, prev);
    bw(pb, kDirNext) = next;
    // Marked before the next fetch, which may need this unfixed buffer for another record.
    s.changed[pb] = 1;
    int nb = fetch_directory(unit, next);
    bw(nb, kDirPrev) = prev;
    s.changed[nb] = 1;
    // The slot start and last word stay in the record, so it serves at once as a free record whose
    // stack lists its data records.
    DELREC(unit, directory);
  }
  RELREC(b, 0);
}

}  // namespace store
