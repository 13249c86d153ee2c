// GRENOT, the frame of a run: the standard unit pair, the start-up PRGSTA every program calls
// first (units, identification, output log, input file, banner, installation text), and the
// single program exit PGEXIT. Also a few small numeric routines of the utility module.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace svc {

// OPTION 1 sets the standard input and output units from the arguments, 2 returns them
// (5 and 6 at program start); any other option does nothing.
void STDUNI(int option, int& input_unit, int& output_unit);
// The start-up: program identification, output log (OPNLOG), input file (OPNINP), banner and
// the named value "INSTALLATION". A second call (the results-file toolkit's) keeps an output
// log or input file that is already open on its unit.
void PRGSTA(std::string_view name, std::string_view title, std::string_view version,
            std::string_view update, std::string_view fifth, std::string_view date,
            std::string_view banner_option);
// The output log on UNIT: the named value "OUTNAME" (blank: NAME + ".MLG", an existing log kept
// as ".bak"; "NOOPEN": none; else the file name). Failure: error boxes and exit code 1.
void OPNLOG(std::string_view name, int unit);
// The input file named by "INPNAME" on UNIT, read only; nothing when blank. Failure: as OPNLOG.
void OPNINP(std::string_view name, int unit);
// The one way out of the program: closes every unit and ends the process with CODE, or with
// the code of higher precedence that the run earned on its way. One code a run, highest first:
// 1 (a fatal path), 128 + N (signal N), 2 (data base not opened), 3 (a log or an output file
// incomplete), 4 (a command input file given up), 0.
[[noreturn]] void PGEXIT(int code);
// A log (the command log or the output log) lost a record: the run goes on, and a normal end
// (code 0) becomes exit code 3.
void MarkLogIncomplete();
// The file FILE lost a write with I/O status IOS: said on the terminal with the status's text,
// and the run ends with exit code 3 as for MarkLogIncomplete. PGEXIT says so itself of every
// unit whose close fails there and of every plot file whose close failed during the run.
void ReportFileIncomplete(std::string_view file, int ios);
// A command input file was given up because of an error (an illegal command, a refused answer,
// a line that could not be read): the run goes on, and a normal end becomes exit code 4.
void MarkCommandInputGivenUp();
// The run ends on the termination signal SIGNAL_NUMBER: the wind-up saves and closes the data
// base and both logs, and the process ends with 128 + SIGNAL_NUMBER.
[[noreturn]] void EndRunBySignal(int signal_number);
// T becomes the CPU time used so far in hundredths of a second minus the value passed in.
void CPUSEC(std::int32_t& t);
[[nodiscard]] float GETONE();
void NEGINT(std::int32_t& i);

// The module's version routine (see wikora.h for the convention).
void GRNVRS(std::string& name, std::string& title, std::string& version, std::string& update,
            std::string& fifth, std::string& date);

// Standard units back to 5 and 6 (tests).
void grenot_reset_for_tests();

}  // namespace svc
