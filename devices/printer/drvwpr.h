// The printer driver of device 6 ("WINDOWS-PRINTER", driver code 7): the interpreter it shares
// with the screen driver (screen/wscinterp.h) on one page surface, the page side of wprside.h. A
// print job begins at the open and ends with the release; every page is a PDF document of its
// own.
#pragma once

namespace dev {

inline constexpr int kPrinterDevice = 6;

// The driver entry.
void DRVWPR(int function_code);

}  // namespace dev
