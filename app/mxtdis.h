// The DISPLAY and PLOT handler. The command loop calls MXTDIS once for each data type picked
// from the DISPLAY or PLOT list; the handler runs the data type's dialogue and hands each
// selection to its diagram routine with the mode and the paper size: DISPLAY draws on the
// display device and passes size 1, PLOT asks the size (A1-A5, default A4) and draws on the
// hardcopy device, then, with the on-screen menu enabled, once more on the display.
#pragma once

namespace app {

// Data types of the DISPLAY and PLOT list.
namespace distype {
inline constexpr int kTransferFunction = 1, kTimeSeries = 2, kSpectrum = 3,
                     kExtremeValueStatistics = 4, kForceDiagram = 5, kShape = 6, kEnd = 7;
}  // namespace distype

// INDEX the position in the list, MODE 1 DISPLAY, 2 PLOT. Another index: message -53
// (severity 2). Every return writes the accepted answers to the command log.
void MXTDIS(int index, int mode);

}  // namespace app
