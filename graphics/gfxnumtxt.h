// Number-to-text conversion of the text routines and the axis labels: a number written
// right-justified into a fixed text field, "*" all over when it does not fit. Both return the
// number of leading blanks so that the caller can draw only the characters in use.
#pragma once

#include <span>

namespace gfx {

// IVAL in base IBASE (2..16, digits "0123456789ABCDEF"). Result: leading blanks, -1 when it
// does not fit (TEXT all "*"), -2 for a base outside 2..16 (TEXT unchanged).
[[nodiscard]] int ITOTXT(int ival, int ibase, std::span<char> text);
// X with NDEC decimals: FMT "E"/"e" the exponent form (the letter as given), any other the
// fixed form. Result: leading blanks, or -1 when it does not fit or X is not finite (TEXT all
// "*").
[[nodiscard]] int RTOTXT(float x, char fmt, int ndec, std::span<char> text);

}  // namespace gfx
