// The account store the allocation files share: dovalloc.cpp (the accounts, their records in
// the files and their print), dovalloc_areas.cpp (areas handed out and given back, the
// free-area table) and dovalloc_fill.cpp (the integer fill). Only they include it.
//
// Account store (CD-array 10), positions:
//   1 NWR, 2 BL = NWR - 3 (length of a free-area table block), 3..9 0, 10 LPTAB = 10 NMDF + 11
//   10 i + 1 .. 10 i + 10  account of MD-file i: IACKND, ISAV, IPSL1, IPSL2, IPL1, IPL2, IPLU,
//                          IPRFI, 0, 0
//   LPTAB .. LPTAB + NCDA - 1  next free position of every CD-array
//   from IPFIRST           free-area table blocks: next block, count C, entries (start, end)
// All account words count file words (8 bytes) from 1; an area is [start, end).
// IACKND: 0 no account, 1 in the store only, 2 saved in the file at single-word pointer ISAV,
// 3 read only.
// Rules that always hold between calls (for a usable account):
//  1. The current free area [IPSL1, IPSL2), when there is one, has the highest start of all
//     free areas; with none (IPSL1 = 0) the table holds no entry.
//  2. IPSL2 < IPL1 <= IPL2; everything from IPL1 on was never handed out.
//  3. A block's count C is cut back past the empty entries at its top.
// Everything read from the store or from a file is checked before it steers a walk.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "dov/dovpar.h"

namespace dov::alloc {

inline constexpr i64 kStore = 10;  // the CD-array of the account store

// The run-wide state of the allocation files.
struct AllocState {
  std::array<bool, 26> changed{};  // an operation of this run changed the file's account
  bool warned_s = false, warned_d = false, warned_i = false;
  std::vector<i64> work;  // the work array of the integer fill, made on first use
};
AllocState& st();

inline i64 abs64(i64 v) { return v < 0 ? -v : v; }

// Word POS of the account store, and its write.
i64 word(i64 pos);
void put(i64 pos, i64 v);
// Word K (1..10) of the account of MD-file F, and its write (which marks the account changed).
i64 acc(i64 f, i64 k);
void set_acc(i64 f, i64 k, i64 v);
// The account store exists (CD-array 10 on an open CD-file).
bool store_exists();
// A trace line after an empty line, five blanks in.
void trace_line(const std::string& line);
// The table blocks of file F in chain order, checked: positions inside the written part of the
// store, counts within a block, no block twice. False (and IERR -1 with a line) when damaged.
bool table_blocks(i64 f, std::vector<i64>& blocks);
// The count of the block at Q, within the block's length BL.
i64 block_count(i64 q, i64 bl);
// Empties entry E of the block at Q (count C) and cuts the count back past empty entries.
void empty_entry(i64 q, i64 e, i64 c);

}  // namespace dov::alloc
