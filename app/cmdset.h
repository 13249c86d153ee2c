// SET: the run settings of the parameter store (where PRINT writes, the print file, the report
// number format, the page lengths, the graphics settings), the command input file the "#"
// command reads, the user title kept in the data base and the current superelement. CMDSET runs
// the SET menu until END or an interrupt; SETGRA the graphics menu of its GRAPHICS option.
// None of their answers go to the command log (the command loop clears its flag for SET).
#pragma once

#include <string>

namespace app {

// PRINT_FLAG (out) 1 after DESTINATION SCREEN, 0 after FILE; DOMAIN (0: the time domain, the
// only one of this program), DBSTAT and PERMISSION are not used in the time domain.
void CMDSET(int& print_flag, int& domain, std::string& dbstat, int permission);
// The graphics menu; DOMAIN is only read (0 here). Returns at END, an interrupt or INPUT ON.
void SETGRA(int domain);

// Back to the state at program start (tests).
void cmdset_reset_for_tests();

}  // namespace app
