// The two sequential forms of a results file, as the layer's readers and writers share them.
//
// Formatted: a first line is the name in columns 1-8 and up to four numbers in 16-column
// (1PE16.8) or 24-column (1PE24.16) fields; a continuation line has 8 blanks for the name;
// a keyword line has 16-column fixed-point fields with 2 decimals; text lines stand as they
// are. Unformatted: one record of recio per line: the 8-character name and four single (width
// 16 or less) or double (width 24) values; continuation records of a length-word record hold
// only values, those of other kinds 8 blanks and four values; a text line is its characters.
//
// The field width of a slot is 16 or less, or 24; any other width is refused by the writers and
// makes a read fail, so no line is ever silently left out.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "results/reslayer.h"

namespace res::seq {

// I/O status of a field width that is neither 16 or less nor 24, and of a record size below 1.
inline constexpr int kIosBadLayout = 37;

// The slot of index K (1..10), or nothing.
[[nodiscard]] FileSlot* slot_at(i64 k);
[[nodiscard]] inline FileSlot* input() { return slot_at(layer().input); }
[[nodiscard]] inline FileSlot* output() { return slot_at(layer().output); }
[[nodiscard]] bool formatted(const FileSlot& f);
[[nodiscard]] bool unformatted(const FileSlot& f);

// Width word W: 16 (W <= 16), 24, or 0 for a width the layouts do not have.
[[nodiscard]] int width_of(i64 w);

// One number in the 16- or 24-column exponent field.
void append_e(std::string& out, double v, int width);
// One number in the keyword field (16 columns, 2 decimals).
void append_keyword(std::string& out, double v);
// Continuation lines of VALUES (four a line after 8 blanks) in WIDTH columns, each line sent
// to UNIT; the I/O status.
[[nodiscard]] int write_value_lines(i64 unit, std::span<const double> values, int width);

// Unformatted records: NAME (8 characters) and VALUES as single or double values.
[[nodiscard]] int write_named(i64 unit, std::string_view name, std::span<const double> values, bool dbl);
[[nodiscard]] int write_values(i64 unit, std::span<const double> values, bool dbl);
[[nodiscard]] int write_chars(i64 unit, std::string_view text);

// Reads: a line (without its end), an unformatted record.
[[nodiscard]] int read_line(i64 unit, std::string& text);
[[nodiscard]] int read_record(i64 unit, std::vector<std::byte>& bytes);

// COUNT numbers of WIDTH columns from column FROM (0-based) of TEXT into OUT (missing fields
// read as 0); the I/O status (a field that is not a number: plat::kIosBadNumber).
[[nodiscard]] int parse_fields(std::string_view text, std::size_t from, int width, int count, double* out);
// COUNT values of an unformatted record from byte FROM (single or double); false when short.
[[nodiscard]] bool take_values(const std::vector<std::byte>& bytes, std::size_t from, int count, bool dbl,
                               double* out);

// The report lines of a failed sequential write of ROUTINE (-7316 formatted, -7317 unformatted).
void write_failed(const FileSlot& f, int ios, int& status);

}  // namespace res::seq
