// The report frame of the PRINT reports: OUTHDG starts a report (title, sub-title lines and
// column headings as the print module's sub and table headings, then a new page or screen),
// OUTLIN writes one finished line, OUTROW lays out a table row in fields of 12 characters.
// A report asks report_block before each block of lines and stops when it answers false.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace rep {

// Print mode nonzero: the print window (72 characters, six fields a line); 0: the print file
// (120 characters, ten fields).
[[nodiscard]] constexpr int fields_per_line(int mode) { return mode != 0 ? 6 : 10; }

// What the frame needs of the main program, filled at start-up; an empty entry stands for a
// new-print-file flag that is never set and the number format letter "E".
//   new_print_file: the flag SET PRINT raises when it opens a new print file (OUTHDG restarts
//                   the sub-page numbers with it and clears it).
//   number_format:  the default number format letter of a real table field.
struct FrameHooks {
  int& (*new_print_file)() = nullptr;
  char (*number_format)() = nullptr;
};
void SetFrameHooks(const FrameHooks& hooks);

// Writes LINE (its whole size, trailing blanks included): mode nonzero the print window, 0 the
// print file.
void OUTLIN(std::string_view line, int mode);

// Starts a report with TITLE. COLUMNS[0] and COLUMNS[1] are two sub-title lines (not used when
// NOSUB is nonzero), COLUMNS[2..COUNT-1] column headings of at most 12 characters (at most 12
// of them in the print window, 20 in the print file).
void OUTHDG(int mode, std::string_view title, std::span<const std::string> columns, int count,
            int nosub);

// Field kinds of OUTROW.
inline constexpr int kFieldEmpty = 0, kFieldText = 1, kFieldInteger = 2, kFieldReal = 3;

// One table row of N fields of KINDS; the k-th text, integer and real field shows TEXTS[k],
// INTS[k] and REALS[k]. LETTERS[i] is a text field's alignment (L, C, R; other: right in 10)
// or a real field's format letter (blank: the default letter; F for 0 < |x| < 0.1 or above
// 1.0E6 becomes E). More than a line of fields continues on the next lines and ends with a
// blank line.
void OUTROW(int mode, std::span<const int> kinds, int n, std::span<const std::string> texts,
            std::span<const std::int32_t> ints, std::span<const float> reals,
            std::span<const char> letters);

// Before a block of N lines that must stay together: the page-full question and the interrupt
// test. False when the report must end: after an interrupt at once, after END at the print
// window's "CONTINUE or END" with the table heading cleared and a new screen or page.
[[nodiscard]] bool report_block(int mode, int n);

// A report's first step in the print window: no table heading of an earlier report remains.
void clear_table_heading(int mode);

// A blank line of LENGTH characters into which a report writes its fields, and a text put
// from column FIRST (from 1) of LINE, cut at the line's end.
[[nodiscard]] std::string blank_line(int length = 79);
void put_text(std::string& line, int first, std::string_view text);

// Back to the state at program start (tests).
void frame_reset_for_tests();

}  // namespace rep
