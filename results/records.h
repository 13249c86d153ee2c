// Records of data groups: reading from the addressable input file by reference values (GRES73,
// GNRC73 counts them, TXTCHK restores the texts of a byte-swapped file), writing to the output
// file (PRES73 single precision, PRES73_D double precision) and the text records (PTXT73 builds
// and writes one, GTXT73 reads one back). Statuses follow the layer's convention (reslayer.h);
// lines go to the data handling system's print unit.
//
// A record is an array of reals: word 1 its word count, the reference values in words 2..4
// (word 3 for record kind 3, words 2 and 6 for kind 5). On the file the words are single or
// double precision by the type code's hundreds digit (2 or more: double); kind-5 records have
// a chain word (one file integer) just before them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "results/reslayer.h"

namespace res {

inline constexpr int kTextBuffer = 1024;  // words of a text record

// The record IDGR / IREF(1..NIREF) of the input file into RDATA (capacity NDIM); NWR its words.
void GRES73(std::string_view idgr, int& nwr, std::span<const int> iref, int niref, std::span<float> rdata,
            int ndim, int& status);
// Records of IDGR in the current superelement and the extents of its reference values.
void GNRC73(std::string_view idgr, int& nrec, std::span<int> iref, int& nref, int& status);
// From record word IPOS (at least 1) on, at most NREC words of the record IDGR / IREF(1..NREF)
// of the addressable input file into ARRAY; NWR the words delivered (+7304 when cut).
void GREM73(std::string_view idgr, int& nwr, std::span<const int> iref, int nref, int ipos, std::span<float> array,
            int& nrec, int& status);
void GREM73_D(std::string_view idgr, int& nwr, std::span<const int> iref, int nref, int ipos,
              std::span<double> array, int& nrec, int& status);
// The next record of the input file: on the addressable form the next one of data group IDGR
// (+7303 after its last), on the sequential forms the file's next record, whose name comes back
// in IDGR (+7301 / +7302 at an end record, +7354 when the other precision's member must go on).
// WORDS the words filled; ALEN is given back lowered where a sequential record stops early.
void GREC73_R(std::string& idgr, int& words, std::span<float> array, int& alen, int& status);
void GREC73(std::string& idgr, int& words, std::span<double> array, int& alen, int& status);
// A further stretch of a record written by PRES73_R / PRES73_D: from word IPREC of the
// record IDGR / IREF(1..NIREF) on the addressable output (lengthened to NWG words first when
// shorter), or appended to the sequential output as the record's next NWG words.
void PREM73(std::string_view idgr, int nwg, std::span<const int> iref, int niref, int iprec,
            std::span<const float> array, int& nrec, int& status);
void PREM73_D(std::string_view idgr, int nwg, std::span<const int> iref, int niref, int iprec,
              std::span<const double> array, int& nrec, int& status);
// Copies the input file's records to the output file (OPTION: 10 a + b, see rescopy.cpp).
void MRES73(int option, int& status);
// The copy's kept record buffers and counts back at their start values (tests).
void rescopy_reset_for_tests();
// Puts the text items of record RDATA(1..NWR) of IDGR back in order when MD-file IFILE is stored
// in the other byte order.
void TXTCHK(std::string_view idgr, i64 ifile, std::span<float> rdata, int nwr);

// The record words (1-based) of the first, second and third reference value of record kind IREC.
[[nodiscard]] std::array<int, 3> reference_words(int irec);

// Stores record REC (NWREC words; the caller's array holds LENREC) of IDGR on the output file,
// in any of the three forms. PRES73_R and PRES73_D give LENREC back as the words taken when the
// record is cut (+7304); PRES73 is PRES73_R for a caller that does not need it.
void PRES73(std::string_view idgr, int nwrec, std::span<const float> rec, int lenrec, int& ierr);
void PRES73_R(std::string_view idgr, int nwrec, std::span<const float> rec, int& lenrec, int& ierr);
void PRES73_D(std::string_view idgr, int nwrec, std::span<const double> rec, int& lenrec, int& ierr);

// Text records: kind 40 (DATE, TEXT: two reference values, lines) and kind 41 (the TD groups:
// one reference value, name items, lines). LINES hold their declared length.
void PTXT73(std::string_view idgr, std::span<const int> iref, int nref, std::string_view tname, int ntname,
            std::span<const std::string> lines, int nline, int& status);
// TNAME and LINES come back at their declared lengths (the lengths they hold on entry).
void GTXT73(std::string_view idgr, std::span<const int> iref, int nref, std::string& tname, int& ntname,
            int maxlin, std::span<std::string> lines, int& nline, int& status);

}  // namespace res
