// Opening, flushing and closing MD-files: MAOP02 opens an MD-file by status word through the
// catalogue and reads or writes the chain of control packets at its start (library header
// with the written length and integer width, file name, results mark, end mark); FLSH02
// writes one file's control words and changed buffers; MACL02 closes one MD-file or all.
// TXSW02 puts the text words of a control packet of a byte-swapped file in order.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "dov/dovpar.h"

namespace dov {

// STATUS "NEW", "OLD", "ANY", "UNKNOWN", "RESTART", "EXTEND", "SCRATCH", "DIVO" or "EMPTY";
// on return it may read "EMPTY", "RESULTS " or "ERROR". NWS 1 the default sector length,
// > 1 a sector length, < 0 no control packets. Outcome in IERR.
void MAOP02(i64 ifile, i64 nws, i64 unit, std::string& name, std::string& status);
// The text part BUF (count word first) of a control packet of MD-file IFILE: NW, with its
// characters put in order when the file was written with its texts in the other byte order;
// 0 for a file of this byte order.
[[nodiscard]] i64 TXSW02(i64 ifile, std::span<std::int32_t> buf);
void FLSH02(i64 ifile);
// 0 closes every MD-file; 1..NMDF one. IERR +209 when the file was not open.
void MACL02(i64 ifil);
// Closes MD-file IFILE with nothing more written to it: its changed buffers are dropped and its
// control words left as they stand; IERR is cleared. For a file whose writes failed (a full
// disk), so that the MD-file number serves the next open.
void discard_md_file(i64 ifile);
// Sets MD-file IFILE up in memory mode: WORDS words (its KMAX) in a region taken at the end of
// the data handling system's memory block, with no file behind it and no control packets; a
// file still behind the packet is closed first. Outcome in IERR: -202 a file number out of
// range, -208 the MD-file is open, -206 WORDS not positive, -2 no memory for the region.
// MACL02 gives the region back.
void open_memory_md_file(i64 ifile, i64 words);

// Text items of control packets, through CHRINT (dov/dovtext.h): TEXT is packed as given
// (trailing blanks count), at most 80 characters; unpacking gives every character of a sound
// item (at least 8, blank-padded) and blanks for an item that is not sound.
void PackText(std::string_view text, std::vector<std::int32_t>& words);
[[nodiscard]] std::string UnpackText(std::span<const std::int32_t> words);

// Back to the state before the first open (tests): the MD-file state.
void dovmdf_reset_for_tests();

}  // namespace dov
