// Print heading and titles: PRIHDG sets the page form, print unit and main heading before a
// PRINT report (screen: no heading; print file: the program's identification and the user's
// title); GETTIT gives the title lines that headings and plot titles use.
#pragma once

#include <span>
#include <string>

namespace app {

// The smallest page length the reports fit on: the largest heading block a report sets (4
// main heading lines, 4 sub heading lines and the 8 table heading lines of the rainflow
// table), one body line and the line left for the line feed. SET refuses shorter pages.
inline constexpr int kSmallestPageLength = 4 + 4 + 8 + 2;

// FLAG not 0: the screen (output unit, parameters 137/138); 0: the print file (unit 103,
// parameters 139/140) with the heading lines. A page length of 0 means no paging.
void PRIHDG(int flag);
// TITLE[0] = the TEXT of the user title "TEXT6", else "TALVO:MARLINEX " and the version;
// TITLE[1] = the TEXT of the first title instance when there is one (NLINES 2), else NLINES 1.
// Each title is cut or padded to its size. Reads through the current-result work arrays.
void GETTIT(std::span<std::string> title, int& nlines);
// The page-number reset flag handed to the print module with the main heading; SET sets it to
// 1 when it opens a new print file.
[[nodiscard]] int& PageResetFlag();
// The flag back at its start value (tests).
void heading_reset_for_tests();

}  // namespace app
