// The command loop: DOCOMD reads command words at "# " and runs DEFINE, CHANGE, DELETE, PRINT,
// DISPLAY and PLOT once per data type until END, SET, DIVO and "#" once, until EXIT or the end
// of all input; CMDNUM is the "#" command (the next commands come from the command input file).
#pragma once

#include <string>

namespace app {

// DOMAIN (set 0 at entry), DBSTAT ("NEW" or "OLD", 3 characters), EXIT (1 at EXIT or at the
// end of input; 0 when SET has set DOMAIN non-zero).
void DOCOMD(int& domain, std::string& dbstat, int& exit);
// UNIT: the command input file unit (integer parameter 104).
void CMDNUM(int unit);

}  // namespace app
