// Allocation accounts of the MD-files, kept in CD-array 10 (the account store): the store is
// built at start-up (ALOP03/ALRE03, control headers by ALHD03 = MDCR00), each MD-file's
// account is set up by its open (ALMD03); areas of single, double and integer words are handed
// out (IAMS03/IAMD03/IAMI03) and given back (REMS03/REMD03/REMI03); ALDU03 prints an account.
// MDCI02 sets a run of integer words of an MD-file to one value. Outcomes are in IERR.
#pragma once

#include <span>
#include <string_view>

#include "dov/dovpar.h"

namespace dov {

// Start-up: ALLOC(i) > 0 marks MD-file i as an allocation file, MAXL(i) its maximum length.
void ALOP03(i64 nwr, std::span<const i64> alloc, std::span<const i64> maxl);
void ALRE03(i64 nwr, std::span<const i64> alloc, std::span<const i64> maxl);
// Writes "SCRATCH ", "ALLOCATE" (for files with an account) and "IEND    " at the start of
// every open MD-file.
void ALHD03(i64 nwr, std::span<const i64> alloc, std::span<const i64> maxl);
inline void MDCR00(i64 nwr, std::span<const i64> alloc, std::span<const i64> maxl) {
  ALHD03(nwr, alloc, maxl);
}
// The account of MD-file IFILE by its status keyword ("ANY", "SCRATCH", "UNKNOWN": kept in
// the store; "NEW", "EMPTY": saved in the file too; "OLD", "RESTART", "DIVO": read from the
// "ALLOCATE" record at single-word pointer IPT, which moves behind the record).
void ALMD03(i64 ifile, i64 nwr, i64 alloc, i64& maxl, std::string_view status, i64& ipt);

// Allocation of NW words in MD-file |IFILE| (a negative IFILE lets the area go to a later
// MD-file of the same granule and precision); the pointer in the member's own words, IFILE
// the file used. IERR 0, +3 (made only by the fall-back at the end of the chain), or negative.
[[nodiscard]] i64 IAMS03(i64& ifile, i64 nw);
[[nodiscard]] i64 IAMD03(i64& ifile, i64 nw);
[[nodiscard]] i64 IAMI03(i64& ifile, i64 nw);
// Release of the area of NW words at pointer IP. IERR +1 (+2) when refused as a warning.
void REMS03(i64 ifile, i64 ip, i64 nw);
void REMD03(i64 ifile, i64 ip, i64 nw);
void REMI03(i64 ifile, i64 ip, i64 nw);

// The free area with the highest start becomes the file's current (sequential) free area.
void ALSQ03(i64 ifile);
inline void ALGT03(i64 ifile) { ALSQ03(ifile); }
// Enters the free area [START, END) into the file's account.
void ALFR03(i64 ifile, i64 start, i64 end);
inline void ALPT03(i64 ifile, i64 start, i64 end) { ALFR03(ifile, start, end); }
// Prints the account of MD-file IFILE on the print unit.
void ALDU03(i64 ifile);
inline void ALPR03(i64 ifile) { ALDU03(ifile); }

// Writes the account of MD-file IFILE over its "ALLOCATE" record when the account is saved
// in the file, the file is writable and an allocation or release changed it in this run.
void WriteBackAccount(i64 ifile);

// Sets NW integer words of MD-file IFILE from pointer IP to I; IP moves behind them.
void MDCI02(i64 ifile, i64& ip, i64 nw, i64 i);

// Back to the state before the first open (tests): the allocation accounts.
void dovalloc_reset_for_tests();

}  // namespace dov
