// Text attributes and text output: CHARC draws a text at the current point with escape
// sequences (new line, carriage return, case, shift, end), CHARE/CHARF/CHARI a number formatted
// into a field; the attribute routines set size, letter proportions, angle, shear, justification,
// font, language, escape character and software or device characters; DATCHR, DATCXC and
// DATCBX answer the attributes, the extent of a text and its box. Texts are drawn whole,
// trailing blanks included.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace gfx {

void CHARC(std::string_view text);                  // routine 145
void CHARE(float rval, int nchar, int ndec);         // routine 143: exponent form
void CHARF(float rval, int nchar, int ndec);         // routine 144: fixed form
void CHARI(int ival, int nchar);                     // routine 142
void CSIZES(float w, float h);                       // routine 190: character width, height
void CSIZEL(float a, float b);                       // routine 191: letter fractions
void CSHEA(float sh);                                // routine 192
void CROTA(float ang);                               // routine 193: radians
void CROTAD(float deg);                              // routine 194: degrees
void CJUST(float jx, float jy);                      // routine 195
void CFONT(int nfont);                               // routine 196: 0..127
void CLANG(int nlang);                               // routine 197: 0..127
void SOFCHA(int isoft);                              // routine 90: 0 device, 1 software text
void CESCAP(char ch);                                // routine 91
// Routine 313: IA(1..min(NI,4)) software switch, escape word, language, font; RA(1..min(NR,10))
// W, H, A, B, sine, cosine, shear, angle, jx, jy.
void DATCHR(std::span<std::int32_t> ia, int ni, std::span<float> ra, int nr);
// Routine 316: the widest line and the number of lines of TEXT as CHARC would draw it.
void DATCXC(std::string_view text, float& xlen, int& nlin);
// Routine 317: the box of a text block of width XLEN and NLIN lines placed at (X, Y).
void DATCBX(float x, float y, float xlen, int nlin, float& xc, float& yc, std::span<float, 4> xbox,
            std::span<float, 4> ybox);

}  // namespace gfx
