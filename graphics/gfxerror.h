// Error reports of the graphics library: ERRRPT with code = message * 10 + severity writes the
// seven report lines to the standard output unit; severities 3 and 4 release every device
// (LIBEND) and end the program through the program's wind-up and exit code 1.
#pragma once

#include <string_view>
#include <vector>

namespace gfx {

// Reports CODE with VALUE; returns for severities 0-2, never returns for 3 and 4.
void ERRRPT(int code, int value);
// The seven report lines of the current error context.
void ERRLIN();
// One diagnostic line: a blank, LABEL, a blank, VALUE right-justified in 10 columns.
void DIAGLN(std::string_view label, int value);
// The library's shut-down on the fatal path.
void LIBEND();

// How a fatal report ends the run; by default the program's wind-up and PGEXIT(1). Tests and
// the diagram package may put a context hook in front (the hook must not return into the
// library; it is called after LIBEND).
using FatalExit = void (*)();
void set_fatal_exit(FatalExit fn);

// The reports made since the library's state was last reset (a restart of the library keeps
// them): how many, and the message and routine number of the last one. Tests watch them.
struct ReportTally {
  int count = 0;
  int message = 0;
  int routine = 0;
};
[[nodiscard]] const ReportTally& reported_errors();
void reported_errors_reset();

// The catalogue text of message NUMBER, one entry per line; empty when unknown.
[[nodiscard]] std::vector<std::string_view> message_text(int number);

}  // namespace gfx
