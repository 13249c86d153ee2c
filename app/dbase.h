// The program data base: OPNDBF opens (or creates) the data base file named by the switches or
// the questions, checks it and opens the command log beside it; CLSDBF writes it back and closes
// it with the log, a command input file opened by SET and the data handling system's files;
// WINDUP is the fatal-path hook that saves an open data base once; DEFTYP/IRESTP define the
// program's 25 data types in every new selection.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace app {

// The program's own data types, defined in every selection (type numbers in this order).
inline constexpr std::int32_t kProgramTypes[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,
                                                 10, 11, 21, 22, 31, 51, 52, 53, 54,
                                                 55, 56, 57, 58, 71, 72, 73};

// Opens the data base (FIRST 1; SELECTION is not used). STATUS 0 when the data base and the
// command log are open, otherwise the failing status (with the data base named by switches
// the run then ends); FORMATTED 1 and DOMAIN 0 after success; DBSTAT (3 characters) "NEW" or
// "OLD". An abort at the questions returns with STATUS 0 and the data base not open.
void OPNDBF(int first, int selection, int& formatted, int& status, int& domain,
            std::string& dbstat);
// Writes back and closes the data base, the command log (with its closing lines), a command
// input file opened by SET and the data handling system's files.
void CLSDBF();
// The wind-up of a fatal path: the first entry saves and closes an open data base (and reports
// it); a second entry reports the failure and ends the program with code 1.
void WINDUP();
// The hook of the named-data layer: defines the program's data types and the name types in the
// new selection's directory while STATUS stays 0.
void DEFTYP(int& status);
// Defines (or checks) data type TYPE; PROGRAM is not used. A status other than 0, a positive
// one or -12 is a system error naming "IRESTP".
void IRESTP(std::string_view program, std::int32_t type, int& status);

// True between a successful OPNDBF and the close.
[[nodiscard]] bool DataBaseOpen();
// True when a data base selection is current (DIVO or SET DATASET made one).
[[nodiscard]] bool SelectionCurrent();
// Back to the state at program start (tests).
void dbase_reset_for_tests();

}  // namespace app
