// The metafile driver (driver code 56, device number 35; the picture layer offers 235, 335
// and 435): writes the library's pictures as a Computer Graphics Metafile, one metafile picture
// per device clear, in the encoding of device option 3 (2 character, 3 binary, 4 clear text).
// Device option 1 is the output: a plot-file handle from PLFNAM, or for clear text a record
// unit; without it nothing is written and the open leaves error 342 pending. A write error stops
// the output and is reported as 352 at the release, which closes the file.
#pragma once

namespace dev {

// The driver entry: 2 draws the instruction in DRVCOM, 3 ends the output, 4 control request.
void DRVCGM(int function_code);

// Resets the driver and its element writer without closing anything (tests).
void drvcgm_reset_for_tests();

}  // namespace dev
