// The memory pseudo-device (driver code 1, device number 0, and every code outside 1..64):
// records drawing instructions as words in a storage area the kernel hands it (control code 2),
// position instructions compressed against the last stored point; reports a full area through
// DRVSTA = 1 so that the kernel can give a new area and repeat the instruction.
#pragma once

namespace dev {

// The driver entry: 2 stores the instruction in DRVCOM, 4 serves the control request.
void DRVMEM(int function_code);

// Resets the driver state (tests).
void drvmem_reset_for_tests();

}  // namespace dev
