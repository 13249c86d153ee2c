// Picture buffers.
//
// Block layout (words from 1; N = block size):
//   1 main: next main block of the chain (0 last)     extension: its main block
//   2 position of the free-space word   3 N   4 low-water mark of the free space
//   5 words of deleted segments         6 main: -(extensions allowed)  extension: 1, 2, ...
//   7 main: first extension (0 none)    extension: next extension      8 extension size
//   9 .. : segments, each framed by its length and header word, then the free-space word
//   above the free space the segment index, its control words at N-4..N-2, N-1 = N-4, N = 12345.
//
// Rules that always hold:
//  1. A key is stored at most once over all buffers.
//  2. The frames from word 9 up to the free-space word tile the block: each frame's length
//     word is at least 2 and the next frame starts right after it.
//  3. While a segment is open its length word still holds the free space and header word 2
//     still points at it, so an open segment that is abandoned leaves the block consistent.
//  4. Every block word is reached through block_word, which ends in error 194 outside the block.
#include "graphics/gfxbuffer.h"

#include <algorithm>
#include <array>
#include <string>

#include "graphics/drvcom.h"
#include "graphics/drvins.h"
#include "graphics/gfxdisplay.h"
#include "graphics/gfxerror.h"
#include "graphics/gfxkernel.h"
#include "graphics/gfxpicture.h"
#include "platform/recio.h"
#include "services/grenot.h"

namespace gfx {
namespace {

constexpr int kCopyPiece = 30;       // words moved by one copy
constexpr int kMinUsable = 10;       // a segment needs its frame and the display-file words

// Header words.
constexpr int kLink = 1, kFreePos = 2, kSize = 3, kLowWater = 4, kDeleted = 5, kExtInfo = 6,
              kExtLink = 7, kExtSize = 8;

int ext_sequence(int block) {
  const int w6 = block_word(block, kExtInfo);
  return w6 > 0 ? w6 : 0;
}

int last_block_of(int main) {
  int last = main;
  for (int guard = 0; block_word(last, kExtLink) != 0; ++guard) {
    if (guard > 1 << 20) ERRRPT(194, last);
    last = block_word(last, kExtLink);
  }
  return last;
}

int free_words(int block) { return block_word(block, block_word(block, kFreePos)); }

// Writes the header, index and end words of a fresh block of N words.
void build_block(int h, int n) {
  IDXNIT(Index{h, n - 4});
  block_word(h, n - 1) = n - 4;
  block_word(h, n) = kBlockGuard;
  block_word(h, kFreePos) = kBlockHeaderWords;
  block_word(h, kSize) = n;
  block_word(h, kDeleted) = 0;
  block_word(h, kExtLink) = 0;
  block_word(h, kLowWater) = block_word(h, kBlockHeaderWords) =
      n - (kBlockHeaderWords - 1) - kIndexFreshWords;
}

// Copies N words of BLOCK from word FROM to word TO of block DEST in pieces, lowest first
// (a slide downwards inside one block is safe).
void copy_words(int block, int from, int dest, int to, int n) {
  std::array<std::int32_t, kCopyPiece> piece{};
  for (int done = 0; done < n; done += kCopyPiece) {
    const int m = std::min(kCopyPiece, n - done);
    for (int i = 0; i < m; ++i) piece[i] = block_word(block, from + done + i);
    for (int i = 0; i < m; ++i) block_word(dest, to + done + i) = piece[i];
  }
}

// Inserts KEY -> POS into BLOCK's index; the free space at POS gives up the words the index
// took from below its allocation mark.
void index_insert(int block, std::int32_t key, int pos) {
  const Index ix = block_index(block);
  const int mark = block_word(block, ix.base + 2);
  IDXINS(ix, key, pos, 1);
  const int moved = mark - block_word(block, ix.base + 2);
  if (moved > 0) {
    block_word(block, pos) -= moved;
    block_word(block, kLowWater) -= moved;
  }
}

void index_remove(int block, std::int32_t key) {
  const Index ix = block_index(block);
  int node = 0, entry = 0, found = 0;
  IDXSRC(ix, key, node, entry, found);
  if (found != 0) IDXDEL(ix, key);
}

// Routing while a segment of the current device is worked on: a device of segment class 4
// takes its stored primitives through the display-file layer only.
void set_store_routing() {
  Kernel& k = K();
  if (k.cur_slot != 0 && k.slot[k.cur_slot - 1].segment_class == 4) {
    k.route_direct = 0;
    k.route_record = 1;
  }
}
void set_normal_routing() {
  Kernel& k = K();
  k.route_direct = 1;
  k.route_record = 0;
}

void BUFBEG(int id) {
  Kernel& k = K();
  BufferState& s = BS();
  DriverBlock& d = DRVCOM();
  const int slot = k.cur_slot;
  int block = k.buffer_head, pos = 0;
  Index ix;
  SEGFND(slot, id, block, pos, ix, k.buffer_current);
  if (pos != 0) {
    ERRRPT(102, id);
    int arg = id;
    G1BUF(buf::kDelete, arg);
  }
  if (k.buffer_current == 0) return;
  int usable = 0, may_extend = 0, changed = 0;
  BLKSEL(ix, usable, may_extend, changed);
  if (usable < kMinUsable) {
    if (may_extend == 0) {
      s.stored = 0;
      for (int i = 1; i <= 6; ++i) d.CP(i) = 0;
      ERRRPT(13, id);
      return;
    }
    k.buffer_current = BLKNEW(k.buffer_current, block_word(k.buffer_current, kExtSize));
  }
  const int b = k.buffer_current;
  const int p = block_word(b, kFreePos);
  block_word(b, p + 1) = segment_key(slot, id) + (1 << kVisibleBit);
  s.stored = p;
  index_insert(b, segment_key(slot, id), p);
  d.CP(1) = p;
  d.CP(2) = block_word(b, p);
  d.CP(3) = 2;
  d.CP(4) = 2;
  d.CP(5) = b;
  d.CP(6) = p;
  set_store_routing();
}

void BUFEND() {
  Kernel& k = K();
  BufferState& s = BS();
  const int p = s.stored;
  if (p == 0 || k.buffer_current == 0) return;
  const int b = k.buffer_current;
  int length = DRVCOM().CP(1);
  if (length == 0) length = 2;
  const int free = block_word(b, p);
  // A length beyond the area cannot come from a sound recorder: the block would be broken.
  if (length < 2 || length > free) ERRRPT(194, length);
  block_word(b, p + length) = free - length;
  block_word(b, p) = length;
  block_word(b, kFreePos) = p + length;
  block_word(b, kLowWater) = std::min(block_word(b, kLowWater), free - length);
  // A segment deleted while it was open gives its words back at the next compaction.
  if (block_word(b, p + 1) == 0) block_word(b, kDeleted) += length;
  set_normal_routing();
  s.stored = 0;
}

// Moves the open segment into a new extension block; 0 done, -1 when no larger area can be
// had (the segment, its frame and its index entry then stay as they are).
int BUFMOV() {
  Kernel& k = K();
  BufferState& s = BS();
  const int p = s.stored;
  const int old = k.buffer_current;
  if (p == 0 || old == 0) return -1;
  const int area = block_word(old, p);
  const std::int32_t header = block_word(old, p + 1);
  const int main = main_block_of(old);
  const int last = last_block_of(main);
  if (ext_sequence(last) >= -block_word(main, kExtInfo)) return -1;
  const int ext_size = block_word(main, kExtSize);
  // An empty extension block offers its size less the header, index and end words.
  if (area >= ext_size - (kBlockHeaderWords - 1) - kIndexFreshWords) return -1;
  const int nb = BLKNEW(main, ext_size);
  block_word(old, p + 1) = 0;
  index_remove(old, header_key(header));
  const int np = block_word(nb, kFreePos);
  block_word(nb, np + 1) = header;
  index_insert(nb, header_key(header), np);
  copy_words(old, p + 2, nb, np + 2, area - 2);
  k.buffer_current = nb;
  s.stored = np;
  DriverBlock& d = DRVCOM();
  d.CP(1) = np;
  d.CP(2) = block_word(nb, np);
  d.CP(3) = area;
  d.CP(4) = 2;
  d.CP(5) = nb;
  d.CP(6) = np;
  SNDCTL(6, ctl::letter(ctl::kStorage));
  return 0;
}

void BUFDEL(int id) {
  Kernel& k = K();
  int block = 0, pos = 0;
  SEGLOC(id, block, pos);
  if (pos == 0) return;
  const bool open = block == k.buffer_current && pos == BS().stored;
  SEGOPN(block, pos, 0, 0);
  DriverBlock& d = DRVCOM();
  d.iw(1) = one_value_word(ins::kDeleteSegment, id);
  d.nw = 1;
  OUTINS();
  const std::int32_t header = block_word(block, pos + 1);
  // The open segment's length word still holds the free space: BUFEND counts its words.
  if (!open) block_word(block, kDeleted) += block_word(block, pos);
  block_word(block, pos + 1) = 0;
  SEGOPN(block, pos, -1, 0);
  index_remove(block, header != 0 ? header_key(header) : segment_key(k.cur_slot, id));
}

void BUFCLR(int slot) {
  if (slot < 1 || slot > kSlots) return;
  delete_device_segments(slot, {});
}

}  // namespace

BufferState& BS() {
  static BufferState s;
  return s;
}
void buffer_reset_for_tests() { BS() = BufferState{}; }

std::int32_t& block_word(int block, int i) {
  std::span<std::int32_t> w = block_words(block);
  if (i < 1 || i > static_cast<int>(w.size())) {
    ERRRPT(194, i);
    static std::int32_t dummy;   // not reached: error 194 ends the run
    return dummy = 0;
  }
  return w[static_cast<std::size_t>(i) - 1];
}

Index block_index(int block) {
  std::span<std::int32_t> w = block_words(block);
  const int n = static_cast<int>(w.size());
  if (n < kBlockHeaderWords + kIndexFreshWords || w[n - 1] != kBlockGuard || w[n - 2] != n - 4)
    ERRRPT(194, n >= 2 ? w[n - 2] : 0);
  return Index{block, n - 4};
}

int main_block_of(int block) {
  const int w6 = block_word(block, kExtInfo);
  return w6 > 0 ? block_word(block, kLink) : block;
}

int next_block(int block) {
  const int ext = block_word(block, kExtLink);
  if (ext != 0) return ext;
  return block_word(main_block_of(block), kLink);
}

void delete_device_segments(int slot, std::span<const std::int32_t> windows) {
  int id = 0, block = 0, pos = 0;
  Index ix;
  for (;;) {
    SEGNXT(slot, id, block, pos, ix);
    if (pos == 0) return;
    if (!windows.empty() &&
        std::find(windows.begin(), windows.end(), block_word(block, pos + 2)) == windows.end())
      continue;
    const std::int32_t header = block_word(block, pos + 1);
    block_word(block, kDeleted) += block_word(block, pos);
    block_word(block, pos + 1) = 0;
    index_remove(block, header_key(header));
  }
}

void G1BUF(int code, int& arg) {
  switch (code) {
    case buf::kClose: BUFEND(); break;
    case buf::kDelete: BUFDEL(arg); break;
    case buf::kClear: BUFCLR(arg); break;
    case buf::kDisplayFile: DFLDRV(arg); break;
    case buf::kMove: arg = BUFMOV(); break;
    default: BUFBEG(arg); break;
  }
}

int picture_buffer_hook(int code, int value) {
  G1BUF(code, value);
  if (code == buf::kMove) return value == 0 ? K().buffer_current : -1;
  return 0;
}

void SEGLOC(int& id, int& block, int& pos) {
  Kernel& k = K();
  id = CHKINT(id, 1, kMaxSegmentId);
  Index ix;
  block = k.buffer_head;
  pos = 0;
  if (k.cur_slot != 0 && block != 0) SEGFND(k.cur_slot, id, block, pos, ix, k.buffer_current);
  if (pos == 0) ERRRPT(92, id);
}

void SEGFND(int slot, int id, int& block, int& pos, Index& ix, int preferred) {
  const std::int32_t key = segment_key(slot, id);
  pos = 0;
  auto look = [&](int b) {
    const Index bix = block_index(b);
    std::int32_t data = 0;
    int found = 0;
    IDXGET(bix, key, data, 0, found);
    if (found == 0) return false;
    block = b;
    pos = data;
    ix = bix;
    return true;
  };
  for (int b = block; b != 0; b = next_block(b)) {
    if (b == preferred) continue;
    if (look(b)) return;
  }
  if (preferred != 0 && look(preferred)) return;
  block = 0;
}

void SEGNXT(int slot, int& id, int& block, int& pos, Index& ix) {
  const std::int32_t end = static_cast<std::int32_t>(slot * (1 << 28));
  if (block == 0) block = K().buffer_head;
  while (block != 0) {
    ix = block_index(block);
    std::int32_t key = segment_key(slot, id), data = 0;
    int ok = 0;
    IDXNXT(ix, key, data, 1, ok);
    if (ok != 0 && key < end && key > segment_key(slot, 0)) {
      id = key - segment_key(slot, 0);
      pos = data;
      return;
    }
    block = next_block(block);
    id = 0;
  }
  id = 0;
  pos = 0;
}

void SEGOPN(int block, int pos, int mode, int flags) {
  Kernel& k = K();
  BufferState& s = BS();
  if (mode < 0) {
    k.route_direct = s.saved_direct;
    k.route_record = s.saved_record;
    k.route_both = s.saved_both;
    return;
  }
  if ((flags & 1) != 0) {
    const int slot = ((block_word(block, pos + 1) >> 28) & 3) + 1;
    s.switched_from = k.cur_slot;
    if (k.slot[slot - 1].code != 0) {
      k.cur_slot = slot;
      k.cur_code = k.slot[slot - 1].code;
      k.cur_number = DEVNUM(k.cur_code);
    }
  }
  s.saved_direct = k.route_direct;
  s.saved_record = k.route_record;
  s.saved_both = k.route_both;
  set_store_routing();
  if (k.cur_slot != 0) {
    DriverBlock& d = DRVCOM();
    d.CP(1) = pos;
    d.CP(2) = mode;
    d.CP(3) = block;
    d.CP(4) = pos;
    SNDCTL(4, ctl::letter(ctl::kStoredSegment));
  }
  if ((flags & 2) != 0 && s.switched_from != 0) {
    const int slot = s.switched_from;
    k.cur_slot = slot;
    k.cur_code = k.slot[slot - 1].code;
    k.cur_number = k.cur_code != 0 ? DEVNUM(k.cur_code) : -1;
    s.switched_from = 0;
  }
}

int BLKNEW(int block, int size) {
  const int main = main_block_of(block);
  const int last = last_block_of(main);
  const int h = size < kBlockHeaderWords + kIndexFreshWords + 4 + kMinUsable ? 0 : BUFALC(size);
  if (h == 0) {
    ERRRPT(194, size);
    return 0;
  }
  block_word(last, kExtLink) = h;
  block_word(h, kLink) = main;
  block_word(h, kExtInfo) = ext_sequence(last) + 1;
  block_word(h, kExtSize) = block_word(main, kExtSize);
  build_block(h, size);
  return h;
}

void BLKSEL(Index& ix, int& usable, int& may_extend, int& changed) {
  Kernel& k = K();
  changed = 0;
  usable = 0;
  may_extend = 0;
  if (k.buffer_current == 0) return;
  const int main = main_block_of(k.buffer_current);
  int best = 0, last = main;
  for (int b = main; b != 0; b = block_word(b, kExtLink)) {
    if (b != main && block_word(b, kExtInfo) <= 0) ERRRPT(194, b);
    const Index bix = block_index(b);
    if (free_words(b) < block_word(b, kDeleted)) {
      BLKPAK(b);
      changed = 1;
    }
    const int u = free_words(b) - IDXSIZ(bix);
    if (best == 0 || u > usable) {
      best = b;
      usable = u;
      ix = bix;
    }
    last = b;
  }
  may_extend = ext_sequence(last) < -block_word(main, kExtInfo) ? 1 : 0;
  if (best != k.buffer_current) changed = 1;
  k.buffer_current = best;
}

void BLKPAK(int block) {
  Kernel& k = K();
  if (block_word(block, kDeleted) == 0) return;
  const int saved_direct = k.route_direct, saved_record = k.route_record,
            saved_both = k.route_both;
  const Index ix = block_index(block);
  const int end = block_word(block, kFreePos);
  const int free = block_word(block, end);
  int q = kBlockHeaderWords, dest = kBlockHeaderWords;
  while (q < end) {
    const int length = block_word(block, q);
    if (length < 2 || q + length > end) ERRRPT(194, q);
    const std::int32_t header = block_word(block, q + 1);
    if (header != 0 && dest != q) {
      SEGOPN(block, q, 1, 1);
      copy_words(block, q, block, dest, length);
      std::int32_t data = dest;
      int found = 0;
      IDXGET(ix, header_key(header), data, 1, found);
      SEGOPN(block, dest, 2, 2);
    }
    if (header != 0) dest += length;
    q += length;
  }
  block_word(block, kDeleted) = 0;
  block_word(block, kFreePos) = dest;
  block_word(block, dest) = free + (end - dest);
  k.route_direct = saved_direct;
  k.route_record = saved_record;
  k.route_both = saved_both;
}

void SELBUF(int ibuf) {
  if (ENTRTN(8, kPictureClosed) == 0) return;
  Kernel& k = K();
  set_argument(1);
  int prev = 0, found = 0;
  if (k.buffer_mode != 0) BUFFND(ibuf, prev, found);
  if (found == 0) {
    ERRRPT(22, ibuf);
    return;
  }
  if (prev != 0) {
    block_word(prev, kLink) = block_word(ibuf, kLink);
    block_word(ibuf, kLink) = k.buffer_head;
    k.buffer_head = ibuf;
  }
  k.buffer_current = ibuf;
  k.target = 1;
}

void DATBUF(std::span<std::int32_t> info, int n) {
  if (ENTRTN(303, kPictureClosed) == 0) return;
  Kernel& k = K();
  if (n < 1) {
    set_argument(2);
    ERRRPT(112, n);
    return;
  }
  if (k.buffer_current == 0) {
    ERRRPT(32, 0);
    return;
  }
  const int main = main_block_of(k.buffer_current);
  int extensions = 0;
  for (int b = main; b != 0; b = block_word(b, kExtLink)) {
    (void)block_index(b);
    BLKPAK(b);
    if (b != main) ++extensions;
  }
  const int free = free_words(main);
  const std::array<std::int32_t, 4> answer{free, block_word(main, kLowWater),
                                           block_word(main, kSize), extensions};
  block_word(main, kLowWater) = free;
  for (int i = 0; i < n && i < 4 && i < static_cast<int>(info.size()); ++i) info[i] = answer[i];
}

void G1LIB(int code, int /*arg*/) {
  if (code == 5) return;   // close all: no library is ever open
  int in_unit = 5, out_unit = 6;
  svc::STDUNI(2, in_unit, out_unit);
  (void)plat::ru_write_line(out_unit, " G1LIB: Illegal code");
}

}  // namespace gfx
