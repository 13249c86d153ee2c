// The PostScript driver (driver code 58, device "POSTSCRIPT", number 90): turns drawing
// instructions into an Encapsulated PostScript file, one page per device clear, with a prolog
// of short procedures and a trailer carrying the bounding box and the page count. The plot file
// descriptor comes as device option 1 (from PLFNAM); the file is closed at the end of output.
#pragma once

#include <cstdint>
#include <string>

namespace dev {

// The driver entry: 2 draws the instruction in DRVCOM, 3 ends the output, 4 control request.
void DRVEPS(int function_code);

// Writer routines of the file format (append to the output buffer).
void EPSCHR(char c);
void EPSBRK(int limit);
void EPSPUT(std::string_view text);       // "^" stands for EPSBRK(0)
void EPSINT(std::int64_t value);          // digits and one blank
void EPSREA(float value, int decimals);   // 1 to 3 decimals, trailing zeros dropped, one blank
void EPSHEX(int byte);
void eps_digit(int d);                    // a flag or code 0-9 as one character
void EPSFLU();                            // writes the buffer to the file

// Internal parts used by the text and fill code: end the path, flush the polyline buffer as a
// chunk (FLAG 1 strokes it), write attribute KIND (1 colour, 2 line type, 3 width).
void EPSEND();
void EPSFLP(int flag);
void EPSATT(int kind);

// Resets the driver state without closing anything (tests).
void drveps_reset_for_tests();
// Takes the unwritten text out of the output buffer (tests of the writer routines).
[[nodiscard]] std::string drveps_take_buffer_for_tests();

}  // namespace dev
