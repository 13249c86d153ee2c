// The plot-file driver (driver code 14, device number 13, "TALVO-NEUTRAL"): writes pictures as
// pen moves and draws in centimetres on an 80 x 80 cm plot through the plot-call layer, with
// software dashes, markers and font-0 text stroked here. The file's unit is device option 1
// (13 when not given), opened as an unformatted sequential file by the caller.
#pragma once

namespace dev {

// Pending errors answered to the status query.
inline constexpr int kPlotNoFile = 342;       // message 34: no plot file on the unit
inline constexpr int kPlotWriteFailed = 352;  // message 35: a record write failed

// The driver entry: 2 draws, 3 ends the plot, 4 serves the control request; 1 and every other
// code set the defaults.
void DRVPLF(int function_code);

// Resets the driver state (tests).
void drvplf_reset_for_tests();

}  // namespace dev
