// The HP-GL/2 driver (driver code 63, device "HPGL-2", number 93): turns drawing instructions
// into an HP-GL/2 command stream, optionally wrapped for a PCL 5 printer, in plotter units of
// 0.025 mm, polylines in the base-32 encoded form. The plot file comes as device option 1
// (from PLFNAM) and is closed at the end of output; without it nothing is written (342), and a
// failed write is reported at the release (352).
#pragma once

#include <string>

namespace dev {

// The driver entry: 2 draws the instruction in DRVCOM, 3 ends the output, 4 control request.
void DRVHG2(int function_code);

// Resets the driver state without closing anything (tests).
void drvhg2_reset_for_tests();
// The characters not yet written (tests).
[[nodiscard]] std::string drvhg2_pending_for_tests();

}  // namespace dev
