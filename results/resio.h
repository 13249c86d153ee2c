// Word transfers of the results layer on an MD-file: runs of single or integer words at a
// pointer (the pointer is not moved), true when the data handling system's status stays
// non-negative. Text items of records are read as single words, at the single-word pointer of
// an integer address when the file holds two single words per integer.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "results/reslayer.h"

namespace res::io {

// True while the data handling system's status is not negative.
[[nodiscard]] bool dov_ok();
// Reads N single words of MD-file MD at IP into W.
[[nodiscard]] bool read_singles(i64 md, i64 ip, i64 n, std::vector<std::int32_t>& w);
// Writes the single words W to MD-file MD at IP.
[[nodiscard]] bool write_singles(i64 md, i64 ip, std::span<const std::int32_t> w);
// Reads N integer words of MD-file MD at IP into W.
[[nodiscard]] bool read_ints(i64 md, i64 ip, i64 n, std::vector<i64>& w);
// Writes the integer words W to MD-file MD at IP.
[[nodiscard]] bool write_ints(i64 md, i64 ip, std::span<const i64> w);
// Writes the one integer word V to MD-file MD at IP.
[[nodiscard]] bool write_int(i64 md, i64 ip, i64 v);
// Single words per integer word of MD-file MD (1 or 2): 1 also for a file written with 4-byte
// integers, whose integer and single words coincide.
[[nodiscard]] i64 nspi_of(i64 md);
// The single-word pointer of integer word K; 0, which no transfer accepts, for a K whose
// pointer no integer holds.
[[nodiscard]] i64 single_of(i64 md, i64 k);
// True when the N words (N >= 0) from integer address A lie in the written part of MD-file MD;
// SINGLE: A and N count single words. Every address read from a file is checked so before any
// arithmetic is done on it: one outside the file is damaged.
[[nodiscard]] bool inside(i64 md, i64 a, i64 n, bool single = false);
// N pointer-table slots from position POS: from CD-array IATAB when it is positive, else from
// MD-file IFTAB; false after a failed read or when neither is positive.
[[nodiscard]] bool read_slots(i64 iatab, i64 iftab, i64 pos, i64 n, std::vector<i64>& w);
// The chain word (NSPI single words) at single word C.
[[nodiscard]] bool read_chain(i64 md, i64 c, i64 nspi, i64& v);
[[nodiscard]] bool write_chain(i64 md, i64 c, i64 nspi, i64 v);
// Written length of MD-file MD in file words, in single words and in integer words.
[[nodiscard]] i64 written_length(i64 md);
[[nodiscard]] i64 written_singles(i64 md);
[[nodiscard]] i64 written_ints(i64 md);

// The name item at integer address A (T must be 3): the name, or false after a failed read or
// when the item is not a sound 8-character item (COUNT gets its count word).
[[nodiscard]] bool read_name(i64 md, i64 a, std::string& name, std::int32_t& count);
// Writes the name item at integer address A (T positions; on a file with two single words per
// integer the rest of the T integer words is blank).
[[nodiscard]] bool write_name(i64 md, i64 a, std::string_view name, int t);

}  // namespace res::io
