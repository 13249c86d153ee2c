// The front end. CirInitFrame reads the switches from the argument text and chooses the window
// interface (winframe.h: main window, message and print windows and message boxes on the
// display) when the screen has a display and INTERFACE is not LINE; otherwise the console
// interface, where the terminal stands in for the main window, the message window and the print
// window: message and print lines go to standard output, message boxes to standard error as
// "caption: text". BRKCHK reports the abort key once after the user pressed Ctrl+C.
#pragma once

#include <cstdint>
#include <string_view>

#include "services/frontend_hooks.h"

namespace fe {

// Message box type codes.
inline constexpr int kBoxInformation = svc::kBoxInformation;
inline constexpr int kBoxWarning = svc::kBoxWarning;
inline constexpr int kBoxError = svc::kBoxError;
inline constexpr int kBoxHelp = svc::kBoxHelp;
// The key number BRKCHK reports for Ctrl+C.
inline constexpr int kAbortKey = svc::kAbortKey;

// Fills the front-end table of the program services (svc::SetFrontEndHooks) with the routines
// below; the program's start-up calls it first.
void ConnectFrontEnd();

// Parses ARGUMENTS (switches separated by blanks; a value holding blanks is quoted) with the
// switch parser under PROGRAM, opens the window interface (the main window's id as "HWND",
// "HINST" 1) or, with DEFAULT_LINE, INTERFACE=LINE or no display, the console one ("HWND" and
// "HINST" 0), and catches Ctrl+C. Returns 0 when the frame is ready.
[[nodiscard]] int CirInitFrame(std::int64_t instance, std::string_view program,
                               std::string_view arguments, int default_line);
// OPEN and the result: 1 when the message window exists (after CirInitFrame), else 0.
int CirMsgWinOpen(int& open);
// The first LENGTH characters of TEXT without trailing blanks and NULs, as one line of the
// message window (the print window). When the standard output unit is still the terminal
// itself, the line is not written twice: the unit's copy is the one shown.
void CirMsgLine(std::string_view text, int length);
void CirPrintLine(std::string_view text, int length);
// A prompt: TEXT without a line end on the terminal, so the answer is typed after it. Written
// only when the prompt's own unit (UNIT) is not the terminal already.
void CirPromptText(int unit, std::string_view text);
// "Caption: text" on standard error; captions "Information", "Warning", "Error", "Help". The
// window interface puts its own box in the table (WindowMessageBox, winframe.h).
void CirMessageBox(int code, std::string_view text, int length);
// FLAG = kAbortKey when Ctrl+C was pressed since the last call, else 0; the key is cleared.
void BRKCHK(int& flag);

// Back to the state before CirInitFrame (tests).
void frontend_reset_for_tests();

}  // namespace fe
