// TOVRIK, the paged print module: body lines to the print unit with page ejects and up to 5 main,
// 5 sub and 15 table heading lines on every page (WRLINE), and to the print window a screen page
// at a time with the table headings (WRSCR). Set the form and headings before a report; call
// CHGPAG or PAGFUL before a block of lines that must stay together.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace svc {

// The page length that means no paging in practice (the switch PRINT-PAGESIZE 0 gives it).
inline constexpr int kNoPagingLength = 100000;

// Starts the module: unit 6, page length 60 (or the switch PRINT-PAGESIZE; 0 or less there
// means no paging, 100000), width 132, single spacing, clear flag 1; the switch PRINT-FORMFEED
// "FORTRAN" makes the page eject the record "1" instead of a form feed.
void PRTINI();
// Page form: lines per page (headings included), characters per line (at most 132), line
// feeds per body line, clear flag (not 0: a body line's text is blanked after it is written).
void INIPAG(int page_length, int line_width, int line_feeds, int clear_flag);
// Print unit (1 to 99).
void INIUNI(int unit);
// Headings: the first COUNT of LINES. RESET not 0 sets the page (sub-page) number back to 0.
void MAIHDG(std::span<const std::string> lines, int count, int reset);
void SUBHDG(std::span<const std::string> lines, int count, int reset);
void TABHDG(std::span<const std::string> lines, int count);
// Start a new print (screen) page unless N lines still fit; N 0 always starts one.
void CHGPAG(int n);
void CHGSCR(int n);
// Body lines to the print unit (WRLINE) and to the print window (WRSCR). The text's length is
// its size as passed, trailing blanks included; with the clear flag set the caller's text is
// blanked afterwards. A line longer than the width is cut, after a warning.
void WRLINE(std::string& text);
void WRLINE(std::string_view text);
void WRSCR(std::string& text);
void WRSCR(std::string_view text);
// Lines used on the current page, and the page length.
[[nodiscard]] int CURLIN();
[[nodiscard]] int PAGLEN();
// Before N lines: MODE 0 a new print page when they do not fit; any other MODE (screen) asks
// "CONTINUE or END" when they do not fit (always for N 0). STATUS -1 after END, else 0.
void PAGFUL(int mode, int n, int& status);

// Illegal use of the print module: three records on the standard output, the wind-up, the
// walkback and exit code 1.
[[noreturn]] void PRTILL(std::string_view routine, std::string_view text, std::int64_t value);

// Version routines of the print module and of the put/get application routines.
void TOVVRS(std::string& name, std::string& title, std::string& version, std::string& update,
            std::string& fifth, std::string& date);
void LUDVRS(std::string& name, std::string& title, std::string& version, std::string& update,
            std::string& fifth, std::string& date);

// Page and sub-page numbers (for tests) and the reset to the state before PRTINI.
[[nodiscard]] int PrintPageNumber();
[[nodiscard]] int PrintSubPageNumber();
void tovrik_reset_for_tests();

}  // namespace svc
