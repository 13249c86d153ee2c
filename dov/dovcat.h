// File catalogue of the data handling system: every file is opened through ICAT00 (direct
// access through the file layer, or sequential on a unit), which writes the file's 7-word file
// entry in the buffer area and detects results files of the other byte order (ISWP00 state).
// DAOP00 keeps the ".bak" copy before a direct-access file is opened "NEW".
#pragma once

#include <string_view>

#include "dov/dovpar.h"

namespace dov {

inline constexpr i64 kMaxDirectLength = 137438952960;  // 2^37 - 512 words
inline constexpr i64 kMaxSequentialLength = 1000000000;
inline constexpr std::size_t kCatalogueNameLength = 260;
inline constexpr int kSwapTableSize = 100;

// Opens a file and writes its file entry at INDU+1..INDU+7. ISTAT: 1 NEW, 2 OLD, 3 UNKNOWN,
// 5 SCRATCH, 6 DIVO on entry; on return 0 (sequential), 3 (direct, holds data), 4 (direct,
// empty), 5 (scratch) or 6 (found in the other byte order: read only). IORG 1 sequential on
// unit IUINP, 2 direct access. Result 0, or -1 .. -5 (bad arguments, failed direct open),
// -6 a name longer than the catalogue keeps, minus the I/O status of a failed sequential open.
[[nodiscard]] i64 ICAT00(i64 indu, i64 nws, i64& mxphys, i64 iuinp, std::string_view cname,
                         i64& istat, i64 iorg);
// A scratch file at the next free place NEXT of the buffer area (IU < 0: sequential on unit
// -IU). IU becomes the file index.
[[nodiscard]] i64 CATUNT(i64& iu, i64 nws, i64& mxphys);
// The same with the caller's name and status UNKNOWN.
[[nodiscard]] i64 CATREG(i64& iu, i64 nws, i64& mxphys, std::string_view cname);
// With ISTAT 1 renames an existing CNAME to CNAME.bak. 0, or -205 when the rename failed.
[[nodiscard]] i64 DAOP00(std::string_view cname, i64 istat);
// Entry I (1..100) of the byte-order state; ISET != 0 is stored first. Positive = the file
// is stored in the other byte order.
[[nodiscard]] i64 ISWP00(i64 iset, i64 i);

// Back to the state before the first open (tests): the catalogue.
void dovcat_reset_for_tests();

}  // namespace dov
