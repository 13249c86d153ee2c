// Buffer pool and buffered word transfers of the data handling system: the pool is built in
// the buffer area by BUOP01 (free chain, hash slots, buffers of NWR words); IBTS02 finds the
// buffer of a block, IBGT02 hands out a free or least recently used buffer; IBRD02/IBWT02 move
// words of a file at a 1-based word pointer through the pool (long aligned runs go direct);
// FlushBuffers/CLOS02 write changed buffers back; HCHK02 checks and prints the hash table;
// IOTR02 traces the current-transfer words.
#pragma once

#include <span>

#include "dov/dovpar.h"

namespace dov {

// Result of IBTS02 when the lookup itself failed (never a buffer index or minus one).
inline constexpr i64 kLookupError = -(i64{1} << 62);

// Builds the buffer pool in the buffer area above the packets; IERR -5 when it does not fit.
void BUOP01();
// The buffer holding word address IP of file INDX (> 0, NW set to 0, first in the file's
// list); 0 when no block of the NW words from IP is in the pool; -q when a later block of the
// request is in buffer q (NW cut to the words before it); kLookupError on failure.
[[nodiscard]] i64 IBTS02(i64 indx, i64 ip, i64 unused, i64& nw);
// An empty buffer first in the list of file INDX, or negative on failure.
[[nodiscard]] i64 IBGT02(i64 indx, i64 lad, i64 hint, i64 unused);
void HCHK02();
// Copies N words from FROM to TO in ascending order; nothing when N <= 0.
void MVWD02(const i64* from, i64* to, i64 n);

// Reads (writes) NW words of the file of packet index INDX from word pointer IP (from 1)
// into (from) A. NW on success with IP moved on by NW; a negative flag with a report.
[[nodiscard]] i64 IBRD02(i64 indx, i64 nw, std::span<i64> a, i64& ip);
[[nodiscard]] i64 IBWT02(i64 indx, i64 nw, std::span<const i64> a, i64& ip);

// Writes every changed buffer of file INDX back (after finishing a pending write-behind) and
// commits the file. 0, or the first failing status; a buffer that could not be written stays
// changed and in the list. -2 when the list loops.
[[nodiscard]] i64 FlushBuffers(i64 indx);
// Writes back and empties the whole pool; IERR -1 after the first failure (every changed
// buffer is still tried; one that failed stays changed and linked).
void CLOS02();

// Hash entry of buffer P (block address and owner set): enter and remove.
void HashEnter(i64 p);
// false when the slot did not know the buffer (an inconsistency).
[[nodiscard]] bool HashRemove(i64 p);
// List operations that keep the pool's least-recently-used index up to date.
void Unlink(i64 p);
void InsertFirst(i64 p, i64 head);
void AppendFree(i64 p);
// The links of list head HEAD were set directly (a list lent and given back).
void ListChanged(i64 head);
// Finishes the pending write-behind of file INDX; 0 or the failing status.
[[nodiscard]] i64 FinishPending(i64 indx);
// Stamps P with the access clock and moves the clock on.
void Touch(i64 p);

// Statistics of modified buffers, kept per file by the packet index of the file. A buffer's
// mark is its owner word: a positive mark names the file the buffer must be written to; 0
// (empty) and a negative mark (unchanged) name no file.
// Moves COUNT buffers from the file OLD_MARK names to the file NEW_MARK names; nothing when the
// marks are equal. It changes no buffer.
void BUST02(i64 old_mark, i64 new_mark, i64 count);
// Sets the mark (owner word) of buffer P and moves it in the statistics.
void SetOwner(i64 p, i64 owner);
// The modified buffers counted for the file of packet index INDX.
[[nodiscard]] i64 ModifiedBuffers(i64 indx);

// " *** Error writing to file" with the file, the address, the length and the file size in GB,
// through the paged print output.
void SizeLine(i64 indx, i64 addr, i64 length);

// Prints the trace of the current transfer words when the print switches ask for it.
void IOTR02(i64 code);
// Hook of the error trace after a pool error; prints nothing.
void ERRT02();

// Back to the state before the first open (tests): the buffer pool.
void dovpool_reset_for_tests();

}  // namespace dov
