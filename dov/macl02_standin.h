// Minimal stand-in of the data handling system's close of its MD-files, until that close is
// built: with nothing opened by the toolkit stand-in there is nothing to write back or close.
#pragma once

#include <cstdint>

namespace dov {

// Closes MD-file IFIL (0: every MD-file and the CD-array storage). The stand-in does nothing;
// it is a weak definition, so the data handling system's own MACL02 replaces it when it lands.
void MACL02(std::int64_t ifil);

}  // namespace dov
