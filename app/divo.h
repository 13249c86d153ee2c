// DIVO: ties a new data base to the results it works on. CMDREA asks for the results file
// (DUXOPR: a direct-access results file opened as it is, or time-series tables imported into
// one), lets the user choose a superelement, makes its selection current and records the file
// in it; CNTTSR names the series of that superelement in the data base. An old data base's
// open calls CMDREA with "OLD": it makes a selection current and re-opens its results file.
#pragma once

#include <string>

namespace app {

// DBSTAT ("NEW" or "OLD", 3 characters; "NEW" becomes "OLD" after success); STATUS 0 or the
// failing status. With "OLD": the re-open path of an old data base (STATUS 0 also when the
// results file could not be opened: the selection stays current).
void CMDREA(std::string& dbstat, int& status);
// KIND (in: the file type offered, 1 direct access, 2 table; out: 1 after a direct-access
// open), PREFIX (in/out); STATUS 0 or -1.
void DUXOPR(int& kind, std::string& prefix, int& status);
// Names the series of the current superelement in the current selection; STATUS 0 or the
// results layer's status.
void CNTTSR(int& status);
// Lists the selections of the data base and the current one.
void LSTSEL();

// True when the data base holds at least one selection.
[[nodiscard]] bool DataBaseHasSelection();

// Back to the state at program start (tests).
void divo_reset_for_tests();

}  // namespace app
