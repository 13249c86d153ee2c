// The small routines at the end of the driver library: the empty text routine the put/get
// layer calls, the driver library's version routine, the wall-clock and processor-time
// utility (ELAPSD, CPUSCS, CHNSCS and the timing report TIMUSE on the standard output unit),
// and a debugging box (DBGBOX).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dev {

// Returns at once.
void DUMTXT(std::string_view text);
// "QELDDRV", "QELD driver library", "1.3-01", " ", " ", "10-FEB-2004", each cut or
// blank-padded to its output's size (an empty output takes the text as it is).
void QDRVRS(std::string& name, std::string& title, std::string& version, std::string& update,
            std::string& fifth, std::string& date);
// Seconds of the day since REFERENCE, whole seconds; a midnight in between counts.
[[nodiscard]] float ELAPSD(float reference);
// The same for a given time of day NOW (seconds).
[[nodiscard]] float elapsed_between(float now, float reference);
// Processor seconds used since REFERENCE (hundredths).
[[nodiscard]] float CPUSCS(float reference);
// Channel seconds since REFERENCE: there is no source, so minus the reference.
[[nodiscard]] float CHNSCS(float reference);
// MODE 0 starts a measurement (WALL, CPU, CHANNEL receive the current values), 1 turns them
// into the time used since; 2 and 3 do the same and print; -1 prints the three values, a
// mode below -1 prints them in one line.
void TIMUSE(float& wall, float& cpu, float& channel, int mode);

// A modal box over the X window OWNER (0: none) with CAPTION, VALUE in decimal as its text and
// an OK button; returns once the box is closed, at once without a display.
void DBGBOX(std::int64_t owner, std::string_view caption, std::int32_t value);

// Resets the day counter of TIMUSE (tests).
void drvmisc_reset_for_tests();

}  // namespace dev
