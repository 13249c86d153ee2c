// Component names of result types: the 8-character names of the components of displacements,
// velocities, accelerations (1-3), stresses (4), strains (5), forces (6) and reaction forces
// (7). CMPNAM turns component numbers into names, COMPNO names into numbers.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace app {

// NAMES[i] = the name of component NUMBERS[i] of RTYPE for i < COUNT, each cut or padded to
// its size. STATUS 0; -1 RTYPE outside 1..7 (nothing written); -2 a number outside the type's
// range: that name becomes "COMP" and the number, a warning is issued and the later names are
// not written.
void CMPNAM(int rtype, int count, std::span<const std::int32_t> numbers,
            std::span<std::string> names, int& status);
// NUMBERS[i] = the component number of NAMES[i] (case-sensitive, trailing blanks ignored).
// STATUS 0; -1 RTYPE outside 1..7; -2 a name not in the table: NUMBERS[i] = -2, an error is
// issued and the later numbers are not written.
void COMPNO(int rtype, int count, std::span<const std::string> names,
            std::span<std::int32_t> numbers, int& status);

}  // namespace app
