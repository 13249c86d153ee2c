// The PRINT command's handler (MXTPRI): the dialogue of each PRINT data type, the stored
// definitions it needs, the series selection and the report routine of the statistics reports
// it hands each selection to, and the hotspot sweep with its total-damage table.
#pragma once

namespace app {

// PRINT data types (the PRINT list, END last).
namespace print {
inline constexpr int kTransferFunction = 1, kStatistics = 2, kSpectrum = 3, kExtremes = 4,
                     kRainflow = 5, kCombination = 6, kGeneral = 7, kElemental = 8, kNodal = 9,
                     kSuperelements = 10;
}  // namespace print

// Runs the dialogue of PRINT data type INDEX; SCREEN 1 prints to the print window, 0 to the
// print file. Refused with message -19 while no selection is current. Returns when the user
// ends the type's dialogue, the command is interrupted, or after the one report of the types
// that print once; the pending command log line is written on every return.
void MXTPRI(int screen, int index);

// Connects the report frame to the program: the new-print-file flag of the print heading and
// the report number format (text parameter 28). Called at start-up.
void ConnectReportFrame();

// Forgets the handler's working state (tests).
void mxtpri_reset_for_tests();

}  // namespace app
