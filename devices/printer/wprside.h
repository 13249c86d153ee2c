// The printer driver's page side: what the instruction interpreter (drvwpr.h) draws on one page
// surface instead of windows. A print job is a run of PDF documents "<NAME>-PRINT-<nnn>.pdf" in
// the working folder (platform/pdfdoc.h), one a page: a new page ends the document that was
// drawn on and starts the next one. A document nothing was drawn on leaves no file. A finished
// document goes to the print queue when talvo.ini names one (platform/printqueue.h).
#pragma once

#include "devices/printer/wprpage.h"
#include "devices/screen/wscside.h"

namespace dev::wpr {

// Pending error codes of the page side (message number x 10 + severity).
inline constexpr int kCannotCreate = 342;   // a document could not be made: nothing is drawn
inline constexpr int kWriteFailed = 352;    // a document could not be written whole

// The drawing operations of the interpreter on the page (pixels of the usable area, y upward).
[[nodiscard]] const wsc::WindowSide& page_side();

// Starts a job with its first document: the page (A4 at 600 dots per inch, turned by
// ORIENTATION_OPTION) and the colours minus one of PALETTE_OPTION. 0 or kCannotCreate.
[[nodiscard]] int open_job(int palette_option, int orientation_option, PrinterPage& page,
                           int& colours_minus_one);
// Whether anything was drawn since the page began.
[[nodiscard]] bool page_drawn();
// Ends the drawn document and starts the next: 0, kCannotCreate or kWriteFailed.
[[nodiscard]] int new_page();
// Ends the job: 0 or kWriteFailed.
[[nodiscard]] int end_job();

// Back to the start (tests): an open document is dropped.
void wprside_reset_for_tests();

}  // namespace dev::wpr
