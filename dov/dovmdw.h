// Word transfers of MD-files at word pointers: integer (MARI02/MAWI02), single-precision
// 4-byte (MARS02/MAWS02), double-precision (MARD02) and 8-byte words of any kind (MAWT02),
// in the file's direct mode (whole sectors) or through the buffer pool. IPT is the 1-based
// pointer in the member's own word kind and moves past the words on success; the status is
// IERR. MDIP02 tells the file's integer width in single words.
#pragma once

#include <cstdint>
#include <span>

#include "dov/dovpar.h"

namespace dov {

void MARI02(i64 ifile, i64& ipt, i64 nw, std::span<i64> a);
void MAWI02(i64 ifile, i64& ipt, i64 nw, std::span<const i64> a);
void MARS02(i64 ifile, i64& ipt, i64 nw, std::span<std::int32_t> a);
void MARS02(i64 ifile, i64& ipt, i64 nw, std::span<float> a);
void MAWS02(i64 ifile, i64& ipt, i64 nw, std::span<const std::int32_t> a);
void MAWS02(i64 ifile, i64& ipt, i64 nw, std::span<const float> a);
void MARD02(i64 ifile, i64& ipt, i64 nw, std::span<double> a);
void MAWT02(i64 ifile, i64& ipt, i64 nw, std::span<const i64> a);
void MAWT02(i64 ifile, i64& ipt, i64 nw, std::span<const double> a);
[[nodiscard]] i64 MDIP02(i64 ifile);

}  // namespace dov
