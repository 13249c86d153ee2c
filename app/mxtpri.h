// The PRINT command's handler (MXTPRI): the dialogue of each PRINT data type, the stored
// definitions it needs, the series selection and the report routine of the statistics reports
// it hands each selection to, and the hotspot sweep with its total-damage table.
#pragma once

namespace app {

// Connects the report frame to the program: the new-print-file flag of the print heading and
// the report number format (text parameter 28). Called at start-up.
void ConnectReportFrame();

}  // namespace app
