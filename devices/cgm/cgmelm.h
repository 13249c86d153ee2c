// The byte level of the metafile driver: writes metafile elements in the character, binary or
// clear-text encoding chosen at the open. An element is opened (class, id), given its parameters
// one writer call each, and ended; character and binary bytes gather in a buffer written to the
// plot-file handle, clear text goes out one item a line to a record unit.
//
//   CGMELM(5, 2); CGMINT({&type, 1}); CGMEND();        // LINE TYPE
//   CGMELM(4, 1); CGMLEN(8 * n); for (...) CGMPNT(x, y); CGMEND();   // a long POLYLINE
//
// METAFILE DEFAULTS REPLACEMENT (1, 12) is opened and closed by two CGMELM(1, 12)/CGMEND pairs
// around whole elements. After a write error nothing more is written (cgm_write_failed).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace dev {

namespace cgm {
inline constexpr int kCharacter = 2, kBinary = 3, kClearText = 4;   // device option 3
}  // namespace cgm

// Starts a metafile on OUTPUT (a plot-file handle, or for clear text a record unit) in
// ENCODING; the buffer starts empty.
void cgm_writer_open(int encoding, int output);
// Whether a write to the output failed since the open.
[[nodiscard]] bool cgm_write_failed();
// The encoding of the open metafile.
[[nodiscard]] int cgm_encoding();

// Opens the element of CLASS and ID. Whatever the caller holds back for the metafile (a
// pending polyline) it writes before: the writer opens no element of its own but TEXT in
// CGMTEX.
void CGMELM(int cls, int id);
// Ends the open element.
void CGMEND();
// Sets the parameter length in bytes of the open binary element beforehand, so that it can be
// written in pieces (and in partitions beyond 32760 bytes). Other encodings ignore it.
void CGMLEN(int n);
// Integers, indices, colour indices or enumerated values; two or more form one list.
void CGMINT(std::span<const std::int32_t> values);
// An enumerated value: CODE in the binary and character encodings, KEYWORD in clear text.
void CGMENM(int code, std::string_view keyword);
// A real or VDC value.
void CGMREA(float value);
// The scale factor of SCALE MODE: an IEEE single-precision real in the binary encoding, a real
// elsewhere.
void cgm_scale_factor(float value);
// A point of two VDC values; inside POLYLINE and POLYGON the character encoding writes each
// point after the first as its difference from the one before.
void CGMPNT(float x, float y);
// A direct colour.
void CGMCOL(int r, int g, int b);
// A string (at most 254 characters).
void CGMSTR(std::string_view text);
// The whole TEXT element: the point (X, Y), final, and the characters (cut to 254, 240 in clear
// text).
void CGMTEX(float x, float y, std::string_view chars);
// Writes the buffer to the output.
void CGMFLS();

// Resets the writer (tests).
void cgmelm_reset_for_tests();
// Takes the unwritten bytes out of the buffer (tests of the encodings).
[[nodiscard]] std::string cgmelm_take_buffer_for_tests();
// A real as a clear-text item writes it.
[[nodiscard]] std::string cgm_clear_real_for_tests(float value);

}  // namespace dev
