// Buffer pool: N buffers of one file record each, found by (unit, record), reused pseudo-
// randomly among the unfixed ones, written back on save and close.
//
// Invariants:
// 1. order[] is a permutation of 1..N and where[order[p]] == p; positions 1..F-1 hold the fixed
//    buffers (fix > 0), F..U the unfixed buffers in use, U+1..N the free ones.
// 2. A directory word s holds -b exactly when buffer b holds a data or key index record of that
//    directory with owner == the directory's buffer and slot == s; only record numbers are
//    ever written to disk (SAVDIR puts them back first).
// 3. A buffer with record -1 holds nothing; FREBUF moves such buffers to the free region.
// The checking build checks rule 1 at the entry of every operation (CheckPoolRules from ABCHEC).
#include <cassert>
#include <cstring>

#include "platform/check.h"
#include "services/grenot_util.h"
#include "services/teluma.h"
#include "store/bruvik_state.h"

namespace store {
namespace detail {

void CheckPoolRules() {
  if constexpr (!plat::kChecks) return;
  const auto& s = S();
  const int n = s.nbuf;
  if (n <= 0) return;
  MX_CHECK(static_cast<int>(s.order.size()) > n && static_cast<int>(s.where.size()) > n,
           "store pool rule 1: an order position for every buffer");
  MX_CHECK(1 <= s.first_unfixed && s.first_unfixed <= s.last_used + 1 && s.last_used <= n,
           "store pool rule 1: fixed, in-use and free regions in order");
  for (int p = 1; p <= n; ++p) {
    const int b = s.order[p];
    MX_CHECK(b >= 1 && b <= n && s.where[b] == p, "store pool rule 1: order is a permutation and where its inverse");
    if (p < s.first_unfixed) MX_CHECK(s.fix[b] > 0, "store pool rule 1: positions 1..F-1 hold fixed buffers");
    else if (p <= s.last_used) MX_CHECK(s.fix[b] <= 0, "store pool rule 1: positions F..U hold unfixed buffers");
  }
}

namespace {

void swap_positions(int p, int q) {
  auto& s = S();
  const int a = s.order[p], b = s.order[q];
  s.order[p] = b;
  s.order[q] = a;
  s.where[b] = p;
  s.where[a] = q;
}

// A directory record's header must be consistent before any of its words is used as an index.
// A record just read (FRESH) holds only record numbers in its slots (2 .. the highest record of
// the file for the main directory), never the buffer links of the pool.
bool directory_ok(int b, std::int64_t recno, bool fresh) {
  const std::int32_t ident = bw(b, kDirIdent);
  if (ident != (recno == 1 ? kMainIdent : recno)) return false;
  const std::int32_t n = bw(b, kDirTypeCount);
  if (n == -1) return recno == 1;
  if (n < 0 || n > (kRecordWords - 11) / kEntryWords) return false;
  const std::int32_t s3 = bw(b, kDirSlotStart), s4 = bw(b, kDirLastWord);
  if (s3 != kDirFirstEntry + kEntryWords * n || bw(b, kDirFirstSlot) != s3 || s4 < s3 - 1 ||
      s4 > kRecordWords)
    return false;
  // Each type's counters must fit its slots: the data records its words need and, with search
  // keys, equal index groups large enough for every instance made.
  std::int32_t prev = s3;
  for (int i = 0; i < n; ++i) {
    const int e = kDirFirstEntry + kEntryWords * i;
    const std::int32_t end = bw(b, e + kTeSlotEnd);
    if (end < prev || end > s4 + 1) return false;
    const std::int32_t attr = bw(b, e + kTeAttr), c = bw(b, e + kTeCreated),
                       x = bw(b, e + kTeDeleted), w = bw(b, e + kTeWords);
    if (attr < 0 || attr > 1023 || c < 0 || x < 0 || x > c || w < 0) return false;
    const int slots = end - prev, keys = attr >> 4;
    const int d = w >= 1 ? (w - 1) / kRecordWords + 1 : 0;
    if (d > slots) return false;
    if (keys > 0 && ((slots - d) % keys != 0 ||
                     2 * static_cast<std::int64_t>(c) >
                         static_cast<std::int64_t>((slots - d) / keys) * kRecordWords))
      return false;
    prev = end;
  }
  if (n != 0 && prev != s4 + 1) return false;
  if (!fresh) return true;
  const std::int32_t highest = recno == 1 ? bw(b, kDirHighest) : 0x7fffffff;
  for (std::int32_t w = s3; w <= s4; ++w) {
    if (bw(b, w) < 2 || bw(b, w) > highest) return false;
  }
  return true;
}

void write_buffer(std::string_view routine, int b) {
  auto& s = S();
  int ios = 0;
  WRIFIL(s.unit[b], s.record[b], std::span<const std::int32_t>(&bw(b, 1), kRecordWords), ios);
  if (ios != 0) {
    FILMSG(-7);
    svc::MSGOPR(ios);
    SystemError(routine);
  }
  s.changed[b] = 0;
}

// Writes back buffer B if changed: a directory through SAVDIR, any other record directly.
void write_back(std::string_view routine, int b) {
  auto& s = S();
  if (!s.changed[b] || s.record[b] < 1) return;
  if (s.owner[b] == kOwnerDirectory) {
    SAVDIR(b, buf_pos(b));
  } else {
    write_buffer(routine, b);
  }
}

void check_area(std::string_view routine, PoolPos pos, int n) {
  auto& s = S();
  int entry = 0;
  ABCHEC(entry);
  const std::int64_t b = pos >= 1 ? (pos - 1) / kRecordWords + 1 : 0;
  if (b < 1 || b > s.nbuf) fail(routine, entry, -22);
  if (n < 1 || (pos + n - 2) / kRecordWords + 1 != b) fail(routine, entry, -23, n, 0, 1);
}

int buffer_of(PoolPos pos) { return static_cast<int>((pos - 1) / kRecordWords + 1); }

}  // namespace

void clear_buffer(int b) {
  auto& s = S();
  s.unit[b] = -1;
  s.record[b] = -1;
  s.owner[b] = kOwnerNone;
  s.slot[b] = -1;
  s.changed[b] = 0;
}

int find_buffer(int unit, std::int64_t recno) {
  auto& s = S();
  for (int b = 1; b <= s.nbuf; ++b) {
    if (s.record[b] == recno && s.unit[b] == unit) return b;
  }
  return 0;
}

void forget_unit(int unit) {
  auto& s = S();
  forget_key_batches(unit);
  for (int b = 1; b <= s.nbuf; ++b) {
    if (s.unit[b] != unit) continue;
    if (b == s.cur_buf) s.cur_buf = 0;
    RELREC(b, 1);
    clear_buffer(b);
  }
}

float RANNUM(std::int32_t& seed) {
  constexpr std::int64_t m = 67099547;
  std::int64_t v = seed < 0 ? -static_cast<std::int64_t>(seed) : seed;
  if (v == 0) v = 1;
  v = (v % m) * 32 % m;
  v = v * 32 % m;
  v = v * 8 % m;
  seed = static_cast<std::int32_t>(v);
  return static_cast<float>(static_cast<double>(v) / static_cast<double>(m));
}

int RANIDX(int low, int high, std::int32_t& seed) {
  const float r = RANNUM(seed);
  const float count = static_cast<float>(high - low + 1);
  int p = low + static_cast<int>(r * count);
  if (p > high) p = high;
  return p;
}

void FREBUF(int /*option*/, int& buffer, PoolPos& pos) {
  auto& s = S();
  // Tidy: buffers that hold no record go to the free region, fixed or not.
  for (int p = s.last_used; p >= 1; --p) {
    const int k = s.order[p];
    if (s.record[k] != -1) continue;
    if (p < s.first_unfixed) {
      s.fix[k] = 0;
      swap_positions(p, s.first_unfixed - 1);
      --s.first_unfixed;
      swap_positions(s.first_unfixed, s.last_used);
    } else {
      swap_positions(p, s.last_used);
    }
    --s.last_used;
    s.changed[k] = 0;
  }
  int b = 0;
  if (s.last_used < s.nbuf) {
    ++s.last_used;
    b = s.order[s.last_used];
  } else if (s.first_unfixed <= s.last_used) {
    b = s.order[RANIDX(s.first_unfixed, s.last_used, s.seed)];
    if (s.owner[b] == kOwnerDirectory) {
      SAVDIR(b, buf_pos(b));
    } else {
      if (s.changed[b] && s.record[b] >= 1) write_buffer("FREBUF", b);
      if (s.owner[b] >= 1 && s.slot[b] != -1) bw(s.owner[b], s.slot[b]) =
          static_cast<std::int32_t>(s.record[b]);
    }
  } else {
    fatal("FREBUF", -30);
  }
  clear_buffer(b);
  buffer = b;
  pos = buf_pos(b);
}

void FIXREC(int b) {
  auto& s = S();
  const int p = s.where[b];
  if (p >= s.first_unfixed && p <= s.last_used) {
    swap_positions(p, s.first_unfixed);
    ++s.first_unfixed;
    s.fix[b] = 1;
  } else if (p < s.first_unfixed) {
    if (s.fix[b] > 29999) fatal("FIXREC", -31);
    ++s.fix[b];
  }
}

void RELREC(int b, int force) {
  auto& s = S();
  const int p = s.where[b];
  if (p >= s.first_unfixed) return;
  --s.fix[b];
  if (s.fix[b] < 1 || force > 0) {
    s.fix[b] = 0;
    --s.first_unfixed;
    swap_positions(p, s.first_unfixed);
  }
}

void SAVDIR(int b, PoolPos /*pos*/) {
  auto& s = S();
  // Every record of this directory loses its link, so the buffer may be reused for anything.
  for (int k = 1; k <= s.nbuf; ++k) {
    if (s.owner[k] != b || k == b) continue;
    if (s.slot[k] != -1) bw(b, s.slot[k]) = static_cast<std::int32_t>(s.record[k]);
    s.owner[k] = kOwnerNone;
    s.slot[k] = -1;
  }
  if (s.changed[b]) write_buffer("SAVDIR", b);
}

void GFIREC(int unit, std::int64_t recno, int owner, int& buffer, PoolPos& pos, int& mode) {
  auto& s = S();
  int b = find_buffer(unit, recno);
  bool fresh = false;
  if (b == 0) {
    FREBUF(0, b, pos);
    int ios = 0;
    REAFIL(unit, recno, std::span<std::int32_t>(&bw(b, 1), kRecordWords), ios);
    if (ios != 0) {
      clear_buffer(b);
      FILMSG(-29);
      svc::MSGOPR(ios);
      if (mode != 0) SystemError("GFIREC");
      svc::MSGUSE(2);
      mode = ios;
      return;
    }
    s.unit[b] = unit;
    s.record[b] = recno;
    s.owner[b] = owner;
    s.slot[b] = -1;
    s.changed[b] = 0;
    fresh = true;
  }
  buffer = b;
  pos = buf_pos(b);
  if (owner == kOwnerDirectory && !directory_ok(b, recno, fresh)) {
    if (fresh) clear_buffer(b);
    FILMSG(-4);
    if (mode != 0) SystemError("GFIREC");
    svc::MSGUSE(2);
    mode = -4;
  }
}

void GDAREC(std::int64_t w, int first_slot, int last_slot, std::int64_t words_in_use,
            PoolPos& pos, int& buffer) {
  auto& s = S();
  if (w < 1 || w > words_in_use) fatal("GDAREC", -18);
  const std::int64_t i = (w - 1) / kRecordWords + 1;
  const std::int64_t sl = first_slot + i - 1;
  if (sl < first_slot || sl > last_slot) fatal("GDAREC", -28);
  const int slot = static_cast<int>(sl);
  const std::int32_t v = dw(slot);
  int b = 0;
  if (v < 0) {
    b = -v;
    if (b > s.nbuf || s.owner[b] != s.cur_buf || s.slot[b] != slot) fatal("GDAREC", -6);
  } else {
    if (v < 1) fatal("GDAREC", -28);
    int mode = 1;
    PoolPos p = 0;
    GFIREC(s.unit[s.cur_buf], v, s.cur_buf, b, p, mode);
    if (s.slot[b] != -1 || s.owner[b] == kOwnerDirectory) fatal("GDAREC", -6);
    s.owner[b] = s.cur_buf;
    s.slot[b] = slot;
    dw(slot) = -b;
  }
  buffer = b;
  pos = buf_pos(b) + (w - (i - 1) * kRecordWords) - 1;
}

void move_slots(std::string_view routine, int from, int to, int delta) {
  auto& s = S();
  if (to < from || delta == 0) return;
  std::memmove(&dw(from + delta), &dw(from), sizeof(std::int32_t) * (to - from + 1));
  for (int k = from + delta; k <= to + delta; ++k) {
    const std::int32_t v = dw(k);
    if (v >= 0) continue;
    const int b = -v;
    if (b > s.nbuf || s.owner[b] != s.cur_buf || s.unit[b] != s.unit[s.cur_buf] ||
        s.slot[b] != k - delta)
      fatal(routine, -6);
    s.slot[b] = k;
  }
}

}  // namespace detail

using namespace detail;

void FSSIZE(int option, int& count) {
  auto& s = S();
  if (option == 1) {
    s.default_buffers = count < 50 ? 50 : count;
  } else if (option == 2) {
    std::int64_t bytes = 0;
    svc::GETMSZ("BUFFER", bytes);
    std::int64_t n = bytes == 0 ? s.default_buffers : bytes / 65536;
    if (n < 50) n = 50;
    if (n > 0x7fffffff / kRecordWords) n = 0x7fffffff / kRecordWords;
    count = static_cast<int>(n);
  } else {
    SystemError("FSSIZE");
  }
}

void FIXBUF(PoolPos pos, int n) {
  check_area("FIXBUF", pos, n);
  FIXREC(buffer_of(pos));
}

void RELBUF(PoolPos pos, int n) {
  check_area("RELBUF", pos, n);
  RELREC(buffer_of(pos), 0);
}

void CNGBUF(PoolPos pos, int n) {
  check_area("CNGBUF", pos, n);
  S().changed[buffer_of(pos)] = 1;
}

void SAVFIL() {
  int entry = 0;
  ABCHEC(entry);
  flush_key_batch();
  auto& s = S();
  for (int b = 1; b <= s.nbuf; ++b) write_back("SAVFIL", b);
}

void CLSFIL(int unit, int backup) {
  int entry = 0;
  ABCHEC(entry);
  if (backup != -1) {
    svc::MSGPUT("BACKUP-FILE NOT IMPLEMENTED.");
    SystemError("CLSFIL");
  }
  flush_key_batch();
  auto& s = S();
  for (int b = 1; b <= s.nbuf; ++b) {
    if (s.unit[b] == unit) write_back("CLSFIL", b);
  }
  forget_unit(unit);
}

void DropFileBuffers(int unit) { detail::forget_unit(unit); }

}  // namespace store
