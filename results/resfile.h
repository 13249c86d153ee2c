// Addressable results files: opening, assigning and closing (OPEN73, ASGN73, CLOS73), the
// data-group header records (PHED73), the record-area chunks (CHNK73), pointer tables (PTAB73
// creates or resizes one, PTCL73 completes a temporary one) and superelements (CSEL73 selects
// one of the input file through the file key table, PSEL73 saves the output file's data
// groups as one). Statuses follow the layer's convention (reslayer.h); lines go to the data
// handling system's print unit.
//
// File layout, from word 1 in single words: keyword records (a text item of an 8-character
// keyword, then the length word L counting itself, then L - 1 words): "KAVRIN  " (word 4 =
// NSPI), "SCRATCH ", "ALLOCATE", "FILENAME", "RESULTS " (L 5: L, IREF, P [, P high], 0),
// "IEXT    " (L 5: L, 0, B [, B high], S), "IEND    ". P addresses a PTAB record in integer
// words: a header record named "PTAB    " followed by its table, slot 0 the superelement
// reference and slot k the header-record address of data group k. A header record: the name
// item (T = 3 positions), NWH (5, 7 or 9), code, IPTAB, in-use and allocated sizes (packed in
// the 5-integer form), then the pointer table at IPTAB.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "results/reslayer.h"

namespace res {

// Opens the file PREFIX NAME SUFFIX on MD-file IFILE and assigns it as input ("OLD", "DIVO":
// STATUS becomes "RESULTS") or output. STATUS "ERROR" on any failure.
void OPEN73(int ifile, std::string_view prefix, std::string_view name, std::string_view suffix,
            std::string& status);
// Type words "KAVRIN", "FORMATTED", "UNFORMATTED", "DEFAULT" (side unchanged), "CURRENT"
// (returns the side's unit); anything else empties the side. A negative unit releases the slot.
void ASGN73(int& input_unit, std::string_view input_type, int& output_unit,
            std::string_view output_type, int print, int& status);
// Releases the data groups and closes the addressable and formatted files assigned.
void CLOS73(int ifile, int& status);
// After a failed write of records into the output file on MD-file IFILE (an import given up):
// the layer forgets the file's data groups and record-area chunks; a file OPEN73 created for it
// in this run is closed with nothing more written, removed, and its slots freed. The data
// handling system's error state is cleared, so the next open works.
void give_up_output(int ifile);

// Writes the header record of data group IDGR (entry IND, NREF references).
void PHED73(std::string_view idgr, int ind, int nref, int& ierr);
// Header-entry words 1..18 (E[1..18]) from a header record's NWH integers (positions
// T .. T + NWH - 1): NRTAB, IPTAB and the sizes.
void restore_entry(std::array<i64, kEntryWords + 1>& e, std::span<const i64> integers, std::string_view name);

// Hands out NW words of record area for data group IDGR from chunk slot ISLOT at IPT.
void CHNK73(std::string_view idgr, int islot, int nref, i64 ifile, i64& ipt, i64 nw, int& ierr);
// Forgets the chunk table when MD-file IFILE owns it, as the file on IFILE is replaced.
void forget_chunks(i64 ifile);

// Creates or resizes the pointer table of data group IDGR (ITAB, NTAB dimensions).
void PTAB73(std::string_view idgr, std::array<int, 3> itab, int ntab, int& ierr);
// Completes the temporary pointer table of data group IDGR.
void PTCL73(std::string_view idgr, int& ierr);

// Gives the scratch CD-array IATAB of a temporary table back: to the scratch-array list when it
// was lent from there, else to the CD-array status table; the status table's status.
[[nodiscard]] int give_back_scratch(i64 iatab);

// Selects superelement IREF of the input file through the file key table.
void CSEL73(int& iref, int& ierr);
// Saves the output file's data groups as superelement IREF.
void PSEL73(int iref, int& ierr);

// Chunk table inquiry (tests): slot K's next free pointer and words left; NSLOT.
struct ChunkSlot {
  i64 next = 0, left = 0;
};
[[nodiscard]] ChunkSlot chunk_slot(int k);
[[nodiscard]] i64 chunk_nslot();
// The chunk table back at its start state, owned by no file (tests).
void resfile_reset_for_tests();

}  // namespace res
