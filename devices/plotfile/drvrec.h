// The driver-record file (driver code 9, device number 8): stores every drawing instruction as
// the kernel hands it to a driver in a file of 280-word unformatted records, each starting with
// the library tag "DLEQ", so that another program can replay the picture on a real device.
#pragma once

#include <cstdint>

namespace dev {

inline constexpr int kRecordWords = 280;
// The library tag: its little-endian bytes spell "DLEQ".
inline constexpr std::int32_t kRecordTag = 0x51454C44;
// Bit 10 of a position word: stored without its z coordinate.
inline constexpr std::int32_t kShortPosition = 1024;

// The driver entry: 1 defaults, 2 stores the instruction, 4 serves the control request; every
// other code ends the file (the last record is written and the unit closed).
void DRVREC(int function_code);

// Resets the driver state (tests).
void drvrec_reset_for_tests();

}  // namespace dev
