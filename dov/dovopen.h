// Start-up of the data handling system: OPEN00 checks the configuration and opens, in order,
// the MD-files (MDOP00), the save-files (SAOP00) and the CD-array storage (CDOP00) in packets
// at the bottom of the buffer area, then builds the buffer pool; the outcome is in IERR.
// BUAL01/BURL01 hand out the extended buffer area as word indices beyond the area.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "dov/dovpar.h"

namespace dov {

// NCDA 0..200 CD-arrays; NMDF 0..25 MD-files; NSF 0..25 save files (negative: restart, made
// positive; refused with IERR -1 when NCDA > 0, since CD storage lives in scratch files); NWR the block size (below 2: returns the current one). MNWSR(1..NSF) save-file
// record lengths, MNWS(1..NMDF) MD-file size words, MCDFU(1..2) master and CD-file units,
// MMDFU(1..NMDF) MD-file units, MSFU(1..NSF) save-file units. Spans hold at least the counts.
void OPEN00(i64& ncda, i64 nmdf, i64& nsf, i64& nwr, std::span<i64> mnwsr,
            std::span<const i64> mnws, std::span<const i64> mcdfu, std::span<const i64> mmdfu,
            std::span<const i64> msfu);

// Opens the NMDF MD-files on their units; LEN gets each file's maximum length.
void MDOP00(i64 nmdf, i64& nwr, std::span<const i64> mnws, std::span<const i64> mmdfu,
            std::span<i64> len);
// Opens the NSF save files on their units with their record lengths MNWSR.
void SAOP00(i64 nsf, std::span<i64> mnwsr, std::span<const i64> msfu);
// Opens the CD-array master file and CD-file for NCDA CD-arrays of block size NWR.
void CDOP00(i64& ncda, i64& nwr, std::span<const i64> mcdfu);

// The registry key (svc::REGRTN) of the finite-element data library's version routine, which
// the program registers at its start-up; VERS00 reports its version and date.
inline constexpr std::string_view kLibraryVersionKey = "ZIRIRIZ";
// The library version text (30 characters).
void VERS00(std::string& text);

// Extended buffer area: INDEX gets the buffer-area index of the first word of a block of
// NBYTES bytes beyond the area, 0 when it cannot be had in full. BURL01 gives it back.
void BUAL01(i64 nbytes, i64& index);
void BURL01(i64& index);

// Every module of the data handling system back to its start state (tests).
void dov_reset_all_for_tests();

}  // namespace dov
