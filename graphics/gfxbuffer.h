// Picture buffers: blocks of library memory that keep the stored picture segments of the devices
// whose segments the library keeps. G1BUF is the store's one entry for the picture brackets and
// the routing (begin, close, delete, clear a device, pass a display-file code, move the open
// segment to an extension block); the other routines find, walk and compact stored segments.
// A block is named by its handle (BUFALC), a word inside it by its number from 1.
#pragma once

#include <cstdint>
#include <span>

#include "graphics/gfxindex.h"

namespace gfx {

inline constexpr int kMaxSegmentId = 268435455;     // 2^28 - 1
inline constexpr int kBlockGuard = 12345;
inline constexpr int kBlockHeaderWords = 9;
inline constexpr int kVisibleBit = 30, kDetectableBit = 31;

// Codes of G1BUF.
namespace buf {
inline constexpr int kBegin = 1, kClose = 2, kDelete = 3, kClear = 4, kDisplayFile = 5,
                     kMove = 6;
}  // namespace buf

// The segment key of identifier ID on device slot SLOT (1..4).
[[nodiscard]] constexpr std::int32_t segment_key(int slot, int id) {
  return static_cast<std::int32_t>((slot - 1) * (1 << 28) + id);
}
// The key of a stored header word (the visible and detectable bits dropped).
[[nodiscard]] constexpr std::int32_t header_key(std::int32_t header) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(header) & 0x3FFFFFFFu);
}

// The store's state besides the kernel's chain head, current block and target.
struct BufferState {
  int stored = 0;                 // position of the segment being stored in the current block
  int saved_direct = 1, saved_record = 0, saved_both = 0;   // SEGOPN's saved routing flags
  int switched_from = 0;          // slot SEGOPN left with flag 1 (0: none)
};
BufferState& BS();
void buffer_reset_for_tests();

// CODE 1..6 (others act as 1) with its argument; code 6 answers 0 or -1 in ARG.
void G1BUF(int code, int& arg);
// The kernel's hook: G1BUF with VALUE; code 6 answers the new current block or -1.
[[nodiscard]] int picture_buffer_hook(int code, int value);

// The current device's segment ID (checked 1..268435455): its block and position, position 0
// and error 092 when it is not stored.
void SEGLOC(int& id, int& block, int& pos);
// Segment ID of SLOT over every block of the chain from BLOCK (a main block), PREFERRED (0 or
// a block) searched last. BLOCK and POS out (POS 0 when absent), IX the block's index.
void SEGFND(int slot, int id, int& block, int& pos, Index& ix, int preferred);
// The next stored segment of SLOT after identifier ID, from BLOCK on (0: the chain head) over all
// blocks of all buffers; ID, BLOCK, POS out, ID 0 and POS 0 at the end.
void SEGNXT(int slot, int& id, int& block, int& pos, Index& ix);
// Announces the segment at POS of BLOCK to the display-file layer (control code 4) with MODE
// (0 work on it, 1 about to move, 2 moved here; -1 only restores the routing). FLAGS 1: switch
// to the segment's own device first; 2: switch back afterwards.
void SEGOPN(int block, int pos, int mode, int flags);
// A new extension block of SIZE words behind the last block of BLOCK's buffer.
[[nodiscard]] int BLKNEW(int block, int size);
// The block of the current buffer with the most usable free words, made current.
void BLKSEL(Index& ix, int& usable, int& may_extend, int& changed);
// Compacts BLOCK: the live segments slide down over the deleted ones, in their order.
void BLKPAK(int block);

// Routine 8: makes buffer IBUF current and the output target.
void SELBUF(int ibuf);
// Routine 303: INFO(1) free words of the main block, INFO(2) its low-water mark (then reset),
// INFO(3) its size, INFO(4) the number of extension blocks, as far as N allows.
void DATBUF(std::span<std::int32_t> info, int n);

// The picture-library store: no library is ever opened, so code 5 (close all) finds nothing
// and every other code is illegal.
void G1LIB(int code, int arg);

// Deletes in place every stored segment of SLOT whose window is in WINDOWS (empty: all): header
// word 0, its words counted as deleted in its block, its key out of the index. Nothing reaches
// a device.
void delete_device_segments(int slot, std::span<const std::int32_t> windows);

// The main block of BLOCK's buffer; the next block in chain order (0 at the end).
[[nodiscard]] int main_block_of(int block);
[[nodiscard]] int next_block(int block);
// The index of BLOCK after its guard word is checked (error 194 when damaged).
[[nodiscard]] Index block_index(int block);
// Word I of BLOCK, checked (error 194 outside).
[[nodiscard]] std::int32_t& block_word(int block, int i);

}  // namespace gfx
