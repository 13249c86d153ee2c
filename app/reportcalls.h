// The connection of the dialogues, reports and diagrams to the application: ConnectReports
// fills their table of application routines and work arrays (reports/apphooks.h).
#pragma once

namespace app {

// Fills the reports' table; DUXINI calls it at the start of every run.
void ConnectReports();

}  // namespace app
