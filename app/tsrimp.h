// The import of a time-series table into the current results file: MOVTSW reads the table on a
// unit step by step (GRETAB) and stores its times and columns as results-interface series of
// superelement 1 of the output file, with their header records and, at the user's choice, names.
#pragma once

namespace app {

// Steps of one abscissa or ordinate record, and its words (4 header words before the steps).
inline constexpr int kImportBlockSteps = 1000;
inline constexpr int kImportBlockWords = kImportBlockSteps + 4;
// The status of a step whose value count differs from the first step's.
inline constexpr int kInconsistentComponents = -7711;

// Imports the table open on UNIT. STATUS 0 done (also when the naming was given up), else the
// failing status of the results layer or of the table reader; blocks stored before a failure
// stay in the file. The table unit is closed.
void MOVTSW(int unit, int& status);

}  // namespace app
