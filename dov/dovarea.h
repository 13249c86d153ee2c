// The buffer area of the data handling system: one array of 64-bit words BA(1..LENGT+1) (plus
// the extended buffer area numbered on beyond it) holding the file entries, the 19-word IO
// packets, the pool tables and the buffers; its scalars; and the current-transfer words.
// Word k is BA(k); every index and link is a word index of this array, never an address.
#pragma once

#include <cstdint>
#include <vector>

#include "dov/dovpar.h"

namespace dov {

inline constexpr i64 kPacketLength = 19;  // LP, BA(1)

// The transfer in hand, printed by the trace IOTR02.
struct TransferWords {
  i64 INDX = 0, N = 0, IP = 0, IA = 0, LAD = 0, IST = 0, OP = 0;
  i64 line_counter = 0;  // trace entries printed so far
  i64 last_layer = 0;    // 2 once an MD-file routine has ended
};

struct DovArea {
  std::vector<i64> ba;    // ba[k] is BA(k); ba[0] unused
  i64 NEXT = 0;           // last word in use while opening; first buffer after BUOP01
  i64 IXHASH = 0;         // head of the free chain
  i64 NWHASH = 0;         // hash slots
  i64 NBUF = 0;           // buffers in the pool
  i64 clock = 1;          // access clock
  i64 ext_first = 0;      // F: index of the first word of the extended area (0 = none)
  i64 ext_words = 0;      // its length LENEXT, kept for later opens
  i64 master_indx = 0;    // packet index of the CD master file (0: CD storage not on files)
  i64 cdb = 0;            // CD-array descriptor base: CD-array k at CDB + 4 k
  i64 master_blocks = 0;  // blocks in use on the master file (one directory block an array)
  i64 cd_blocks = 0;      // blocks in use on the CD-file
  i64 spare_first = 0;    // packet index of the first spare IO packet (0: none)
  i64 spare_count = 0;    // spare packets, 19 words apart, claimed by the MD-file transfers
  // The memory block of the MD-files in memory mode: memory[k] is element k (k >= 1), a file's
  // word w element IMORG + w - 1. Regions are taken at the end and given back from the end.
  std::vector<i64> memory;
  // CD storage in virtual memory (CDOP00 with a negative master unit): the words of CD-array k
  // in cd_memory[k], growing as they are written; its descriptor d: BA(d - 1) = k, BA(d) the
  // words held, BA(d + 1) the written length.
  bool cd_in_memory = false;
  std::vector<std::vector<i64>> cd_memory;
  TransferWords tw;
};

// The one buffer area of the run. Inline, with BA below: every word access goes through them.
[[nodiscard]] inline DovArea& Area() {
  static DovArea area;
  return area;
}
void dovarea_reset_for_tests();

// Clears BA(2..LENGT+1) (keeping an extended area), BA(1) = 19, NEXT = 1. False when the
// array of LENGT words cannot be had.
[[nodiscard]] bool ClearArea();
// Adds the extended area of WORDS words behind the array; false when no memory.
[[nodiscard]] bool AddExtendedArea(i64 words);

// Word K of the buffer area; an index outside it is an impossible state (system error).
[[noreturn]] void BadAreaIndex(i64 k);
[[nodiscard]] inline i64& BA(i64 k) {
  auto& ba = Area().ba;
  if (k < 1 || k >= static_cast<i64>(ba.size())) [[unlikely]]
    BadAreaIndex(k);
  return ba[static_cast<std::size_t>(k)];
}
// N consecutive words from K, checked once.
[[nodiscard]] i64* BAWords(i64 k, i64 n);

// File entry of file index INDU (written by the catalogue).
inline i64& NWFILE(i64 indu) { return BA(indu + 1); }
inline i64& NXTWRD(i64 indu) { return BA(indu + 2); }
inline i64& IUINP(i64 indu) { return BA(indu + 3); }
inline i64& NWS(i64 indu) { return BA(indu + 4); }
inline i64& IORG(i64 indu) { return BA(indu + 5); }
inline i64& NWTRC(i64 indu) { return BA(indu + 6); }
inline i64& IUIDNT(i64 indu) { return BA(indu + 7); }

// IO packet of packet index INDX (19 j for MD-file j).
inline i64& PkMark(i64 indx) { return BA(indx - 7); }
inline i64& PkLADASY(i64 indx) { return BA(indx - 6); }
inline i64& PkPrecision(i64 indx) { return BA(indx - 5); }
inline i64& PkNWSI(i64 indx) { return BA(indx - 4); }
inline i64& PkMaxLength(i64 indx) { return BA(indx - 3); }
inline i64& PkUNIT(i64 indx) { return BA(indx - 2); }
inline i64& PkMRC(i64 indx) { return BA(indx + 1); }
// IMORG of an MD-file in memory mode (LSECT = 0): the element of the memory block that holds
// its word 1. The packet's UNIT word stays 0: such a file has no catalogue file.
inline i64& PkMemoryOrigin(i64 indx) { return BA(indx - 8); }

// Buffer header of buffer P (also list heads for the two links).
inline i64& Back(i64 p) { return BA(p - 1); }
inline i64& Fwd(i64 p) { return BA(p); }
inline i64& BufAddr(i64 p) { return BA(p + 1); }
inline i64& BufOwner(i64 p) { return BA(p + 2); }
inline i64& BufStamp(i64 p) { return BA(p + 3); }
inline i64 BufData(i64 p) { return p + 4; }  // index of data word 1

// NWR + 5: a buffer with its header.
[[nodiscard]] inline i64 LNGTBF() { return Params().NWR + 5; }

// Allocation granule of MD-file IFILE in words (0 for a file not defined).
[[nodiscard]] i64 NWSI02(i64 ifile);
// Precision code of MD-file IFILE.
[[nodiscard]] i64 MDPR02(i64 ifile);

}  // namespace dov
