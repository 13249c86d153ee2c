// Device windows: the windows a device shows, numbered within the device (1 is its main
// window). Each routine sends one class-2 instruction (2 + 16 * operation + 256 * window) and asks
// the driver for its status; a refused command is reported with severity 1 and changes nothing.
// Stored segments belong to the window that was current when they were drawn.
#pragma once

#include <cstdint>
#include <span>

namespace gfx {

// Operations of the class-2 instruction.
namespace dwi {
inline constexpr int kCreate = 0, kClear = 2, kSelect = 3, kShow = 4, kRedraw = 5, kMove = 7,
                     kResize = 8;
}  // namespace dwi

// Routine 400: creates window IWIN of type ITYPE (1..4) with parent or foreign window IPAR.
void NITDWI(int iwin, int itype, int ipar);
// Routine 402: clears window IWIN and deletes its stored segments.
void CLRDWI(int iwin);
// Routine 403: makes window IWIN current.
void SELDWI(int iwin);
// Routine 404: shows (IVIS 1) or hides (0) window IWIN.
void VISDWI(int iwin, int ivis);
// Routine 407: places corner ICORN (1..4) of window IWIN at X, Y in unit IUNIT (0..1).
void MOVDWI(int iwin, float x, float y, int iunit, int icorn);
// Routine 408: window IWIN gets width W and height H in unit IUNIT (0..1).
void RSZDWI(int iwin, float w, float h, int iunit);
// Routine 405: redraws window IWIN from the store.
void RDRDWI(int iwin);
// A parameter checked after the entry: PARAMS[INDEX] in LOW..HIGH, reported as ARGUMENT.
struct ParamCheck {
  int index, argument, low, high;
};
// The common body: entry, the checks, PARAMS into DRVIW(2..), the instruction and the status
// query; STATUS 0 done, 1 refused or failed.
void DWICMD(int routine, int iwin, int operation, std::span<std::int32_t> params,
            std::span<const ParamCheck> checks, int& status);
// Deletes the stored segments of the current device whose window is in WINDOWS (the list ends
// at the first word that is not positive).
void DWIDEL(std::span<const std::int32_t> windows);

}  // namespace gfx
