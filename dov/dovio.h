// File level of the data handling system: word transfers of direct-access files at sector-
// aligned 64-bit word addresses (IOUT00/IINP00) with the transfer counters, commit and close,
// the sequential record routines, IREC00, and the message line routine CMSG00.
// Files are named by their catalogue file index INDU (file entry at BA(INDU+1..INDU+7)).
#pragma once

#include <span>
#include <string_view>

#include "dov/dovpar.h"

namespace dov {

// INDX > 0 reads NW words at word address IPOS of file INDX into BUFFER, INDX < 0 writes NW
// words (rounded up to whole sectors, which BUFFER must hold). Words moved, or -1 bad call,
// -3 end of data, -7 no space left, -100 a write moved nothing, or the file layer's negative
// result. The words moved are counted in the transfer counter of file INDI.
[[nodiscard]] i64 IOUT00(i64 indx, i64 nw, std::span<i64> buffer, i64 ipos, i64 indi);
[[nodiscard]] i64 IINP00(i64 indx, i64 nw, std::span<i64> buffer, i64 ipos, i64 indi);
// Transfer counters (transfers are synchronous: they only record what happened).
i64 ITRB00(i64 indx);
i64 ITRA00(i64 indx);
[[nodiscard]] i64 ICHK00(i64 indx, i64 j);
i64 IWAT00(i64 indx);
// Flushes a direct-access file to the disk: 0 or negative (sequential: 0).
[[nodiscard]] i64 ICOM00(i64 indx);
// Closes the file: 0, or negative when the close failed (reported).
[[nodiscard]] i64 ICLO00(i64 indx);
// Sequential files: one record of NWS words (INDX > 0 read, < 0 write), rewind, backspace.
void ITPO00(i64 indx, std::span<i64> buffer);
void ITPI00(i64 indx, std::span<i64> buffer);
[[nodiscard]] i64 ITPR00(i64 indx);
[[nodiscard]] i64 ITPB00(i64 indx);
[[nodiscard]] i64 ILEN00(i64 indx);
// OP 1 writes NW words as direct-access record RECNO of UNIT, OP 2 reads one. The I/O status;
// -3 for a missing record or the end of the file, -999 for another OP.
[[nodiscard]] i64 IREC00(i64 op, i64 unit, i64 recno, std::span<i64> buffer, i64 nw);

// Writes " ROUTINE CMSG00 CALLED:" and one blank followed by the first L characters of TEXT on
// the print unit.
void CMSG00(std::string_view text, i64 length);
i64 MSGA00(std::string_view text);
void MSGH00(i64 nchar, std::span<const i64> words);
i64 MSGW00();

// A report line handed to CMSG00 and then to the paged print output, both with LENGTH
// characters (the line blank-padded to it).
void PassLine(std::string_view line, std::size_t length);
// The system error text of ERRNUM in columns 6..131 of a line, passed up to its end.
void PassErrnoLine(i64 errnum);

// Back to the state before the first open (tests): the I/O state.
void dovio_reset_for_tests();

}  // namespace dov
