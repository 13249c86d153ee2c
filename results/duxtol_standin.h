// Minimal stand-in of the results-file toolkit's start-up, until the toolkit itself is built:
// DUXTOL records that it was called and reports success; it opens nothing.
#pragma once

#include <cstdint>
#include <span>

namespace res {

// Starts the toolkit: message unit, start-up print unit, number of CD-arrays (in and out), the
// units of the CD-array master file and CD-file, NMD MD-files with their units, STATUS (out).
// More than 99 MD-files are refused with "TOO MANY MD-FILES SPECIFIED" and STATUS -1.
void DUXTOL(int unit, int print_unit, int& cd_arrays, std::span<const std::int32_t> cd_units,
            int nmd, std::span<const std::int32_t> md_units, int& status);

// 1 once DUXTOL has run (tests).
[[nodiscard]] int ToolkitStarted();
void duxtol_standin_reset_for_tests();

}  // namespace res
