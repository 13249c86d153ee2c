// CD-arrays of the data handling system: numbered arrays of 64-bit words (positions from 1)
// held in pages of the buffer pool, their blocks on the CD-file and their block index on the
// master file. NCDR01/NCDW01 move runs, ICDR00 reads one word, CDAC01 fills, IACD03/RECD03
// hand out and give back runs at an array's end; IWRB01 finds or creates a page's block.
#pragma once

#include <span>

#include "dov/dovpar.h"

namespace dov {

// Reads NW words of CD-array IA from position IP into ARR; IP moves on by NW on success.
void NCDR01(i64 ia, i64& ip, i64 nw, std::span<i64> arr);
// Writes NW words of ARR into CD-array IA from position IP; IP moves on by NW.
void NCDW01(i64 ia, i64& ip, i64 nw, std::span<const i64> arr);
// The word at position IP of CD-array IA (0 after an error).
[[nodiscard]] i64 ICDR00(i64 ia, i64 ip);
// Writes ICD into NW positions of CD-array IARR from IP; IP moves on.
void CDAC01(i64 iarr, i64& ip, i64 nw, i64 icd);
// Hands out NW words at the end of CD-array IARR: the first position of the run (NW = 0: the
// next free position, unchanged).
[[nodiscard]] i64 IACD03(i64 iarr, i64 nw);
// Gives back the run of NW words at IP when it is the last one handed out.
void RECD03(i64 iarr, i64 ip, i64 nw);
// Words that can still be written to CD-array IARR from position IP.
[[nodiscard]] i64 CDAV01(i64 iarr, i64 ip);
// Brings the block of CD-array IA that holds position JJ into a buffer first in the array's
// list (descriptor INDI); the offset of JJ in the block, the buffer in the current-transfer
// word LAD. -1 impossible list links, -2 CD-file error, -3 master-file error, -4 no storage.
[[nodiscard]] i64 IWRB01(i64 ia, i64 jj, i64 indi);

// Back to the state before the first open (tests): the CD-arrays.
void dovcda_reset_for_tests();

}  // namespace dov
