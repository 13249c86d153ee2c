// Word transfers of MD-files at word pointers: integer (MARI02/MAWI02), single-precision
// 4-byte (MARS02/MAWS02), double-precision (MARD02) and 8-byte words of any kind (MAWT02),
// in the file's direct mode (whole sectors) or through the buffer pool. IPT is the 1-based
// pointer in the member's own word kind and moves past the words on success; the status is
// IERR. MDIP02 tells the file's integer width in single words.
#pragma once

#include <cstdint>
#include <span>

#include "dov/dovarea.h"
#include "dov/dovpar.h"

namespace dov {

// Reads NW integer words of file IFILE at IPT into A.
void MARI02(i64 ifile, i64& ipt, i64 nw, std::span<i64> a);
// Writes NW integer words of A to file IFILE at IPT.
void MAWI02(i64 ifile, i64& ipt, i64 nw, std::span<const i64> a);
// Reads NW 4-byte words of file IFILE at IPT into A (as stored).
void MARS02(i64 ifile, i64& ipt, i64 nw, std::span<std::int32_t> a);
// Reads NW single-precision reals of file IFILE at IPT into A.
void MARS02(i64 ifile, i64& ipt, i64 nw, std::span<float> a);
// Writes NW 4-byte words of A to file IFILE at IPT.
void MAWS02(i64 ifile, i64& ipt, i64 nw, std::span<const std::int32_t> a);
// Writes NW single-precision reals of A to file IFILE at IPT.
void MAWS02(i64 ifile, i64& ipt, i64 nw, std::span<const float> a);
// Reads NW double-precision reals of file IFILE at IPT into A.
void MARD02(i64 ifile, i64& ipt, i64 nw, std::span<double> a);
// Writes NW 8-byte words of A (integers) to file IFILE at IPT.
void MAWT02(i64 ifile, i64& ipt, i64 nw, std::span<const i64> a);
// Writes NW 8-byte words of A (reals) to file IFILE at IPT.
void MAWT02(i64 ifile, i64& ipt, i64 nw, std::span<const double> a);
[[nodiscard]] i64 MDIP02(i64 ifile);

// Counts the events that may change the words of a file: writes, opens, closes. It only ever
// grows, so a reader may keep what it read while the count stays the same.
[[nodiscard]] std::uint64_t FileChanges();
void NoteFileChange();
// Back to the state before the first transfer (tests): the last memory element written.
void dovmdw_reset_for_tests();

// Spare IO packets, for the transfers recorded while an earlier one is still recorded on the
// file's packet (LMASY set). OPEN00 reserves COUNT of them at the top of the packet array.
void ReserveSparePackets(i64 count);
// Claims a free spare packet for the file of the transfer record (TW.INDX): copies the file's
// packet into it and chains it to the file's packet. Its packet index, or -1 with the error
// report when none is free.
[[nodiscard]] i64 GTPK02(const TransferWords& tw);
// Gives the claimed packet Q back (the transfer recorded on it is complete).
void ReleasePacket(i64 q);

}  // namespace dov
