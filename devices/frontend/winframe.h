// The window interface of the front end on an X display: the main window (never mapped), the
// message and print windows of the text-window unit shown as X windows (platform/textwin.h),
// their hardcopies, and message boxes in the screen's modal box. CirInitFrame
// (frontend.h) chooses it when the screen has a display and the interface is not LINE.
#pragma once

#include <cstdint>
#include <string_view>

namespace fe {

// The main window, unmapped: at (0, 0) 500 x 100 with LINE_FLAG, else 100 x 500 just below the
// desktop, titled "<PROGRAM>: System window". Its X id, or 0 without a display.
[[nodiscard]] std::int64_t CirCreateMain(std::int64_t instance, std::string_view program,
                                         int line_flag);
// Connects the text-window unit to the display and places every text window of the table on
// the desktop, the first on its bottom edge and each next one above.
void ConnectTextWindows();
void TextWLayout();
// A modal box with OK: the caption of CODE ("Information", "Warning", "Error" after the bell
// for kBoxError, "Help"; another code none) and TEXT without its trailing blanks.
void WindowMessageBox(int code, std::string_view text, int length);
// The hardcopy of the text window NAME: TEXT's lines (CR LF ends) on the A4 pages of the next
// "<NAME switch>-HARDCOPY-<nnn>.pdf" in the working folder, 70 lines a page; an empty line
// moves one line down. Nothing for an empty TEXT; a document that cannot be made or written
// is told in a severity-1 line naming it. A finished document goes to the print queue of
// talvo.ini ([Printer] Queue) as the printer's do, a queue that fails told in severity 2.
void TextWHardcopy(std::string_view name, std::string_view text);

// Back to the start (tests).
void winframe_reset_for_tests();

}  // namespace fe
