// Low-level file layer of the data handling system: files of 8-byte words opened by mode and
// moved whole words at 64-bit word addresses (word A is byte 8 A), with one byte-reversal flag
// per handle for files of the other byte order. Callers: the catalogue and the file level.
#pragma once

#include <cstdint>
#include <string_view>

#include "dov/dovpar.h"

namespace dov {

inline constexpr std::size_t kMaxPathLength = 512;

// MODE 1 NEW, 2 OLD, 3 UNKNOWN, 5 SCRATCH (mode 0600, removed when closed), 6 DIVO (read only).
// HANDLE the descriptor or negative; SIZE the length in whole words.
void FilOpen(i64 mode, i64& errnum, i64& handle, i64& size, std::string_view name);
// DIRECTION 1 writes NW words from BUFFER at word address ADDR, any other value reads them.
// RESULT the whole words moved (short at the end of the file) or negative. With the handle's
// swap flag set, every 4-byte group read is byte-reversed; written data are left as given.
void FilMove(i64 handle, i64 direction, i64 addr, i64 nw, i64* buffer, i64& errnum, i64& result);
void FilCommit(i64 handle, i64& errnum, i64& result);
void FilClose(i64 handle, i64& errnum, i64& result);
void FilSetSwap(i64 handle, std::int32_t flag);
[[nodiscard]] std::int32_t FilSwap(i64 handle);
// Renames OLD to NEW atomically, replacing NEW. STATUS 1 OLD missing (nothing done), 0 done,
// -1 rename failed, -17 a name longer than 512 characters, -18 OLD not writable.
void FilRename(std::string_view old_name, std::string_view new_name, i64& errnum, i64& status);

// Trailing blanks removed, the first character always kept (a blank name is one blank).
[[nodiscard]] std::string_view TrimName(std::string_view name);

// A 64-bit word as the two byte-reversed halves of the other byte order give it back: after the
// file layer reversed each 4-byte group, the high half of the value stands first.
[[nodiscard]] inline i64 RebuildSwappedWord(i64 word) {
  const auto u = static_cast<std::uint64_t>(word);
  return static_cast<i64>((u << 32) | (u >> 32));
}

// Back to the state before the first open (tests): the file table.
void dovfil_reset_for_tests();

}  // namespace dov
