// Device windows.
#include "graphics/gfxdwin.h"

#include <bit>

#include "graphics/drvcom.h"
#include "graphics/drvins.h"
#include "graphics/gfxbuffer.h"
#include "graphics/gfxdisplay.h"
#include "graphics/gfxerror.h"
#include "graphics/gfxkernel.h"
#include "graphics/gfxpicture.h"

namespace gfx {
namespace {

// Sends window commands to the current device's driver as one packed instruction word plus
// parameter words, then asks for the outcome. Create, clear, select, show, move and resize share
// one path, DWICMD, which checks the parameters, fills the driver block, sends it and turns a
// driver error into a report. Library state changes only after that path answers status 0, so a
// refused command leaves the current window and stored segments alone. Redraw builds its own word,
// because it may have to go through the display file.
constexpr int kParentMissing = 103, kReferenceMissing = 107;

// The class-2 instruction word; the window number is the driver's to check.
std::int32_t window_word(int operation, int iwin) {
  // Operation 3 on window 2 gives 2 + 48 + 512 = 562. The sum is unsigned, so an out-of-range
  // window number wraps instead of overflowing a signed integer.
  return static_cast<std::int32_t>(2u + 16u * static_cast<std::uint32_t>(operation) +
                                   256u * static_cast<std::uint32_t>(iwin));
}

// Driver words are integers, so a float travels as its bit pattern; a conversion would lose the
// fraction.
std::int32_t bits(float v) { return std::bit_cast<std::int32_t>(v); }

// Slots are numbered from 1, so cur_slot must not be 0 here; DWIDEL tests that first.
DeviceSlot& current_slot() { return K().slot[K().cur_slot - 1]; }

}  // namespace

void DWICMD(int routine, int iwin, int operation, std::span<std::int32_t> params,
            std::span<const ParamCheck> checks, int& status) {
  // A refused entry must read as a failure, so the status starts at 1.
  status = 1;
  if (ENTRTN(routine, kDeviceClosed) == 0) return;
  status = 0;
  // Each check names its argument first, so that a report can point at it, and stores CHKINT's
  // result back before anything is copied to the driver.
  for (const ParamCheck& c : checks) {
    set_argument(c.argument);
    params[c.index] = CHKINT(params[c.index], c.low, c.high);
  }
  DriverBlock& d = DRVCOM();
  for (std::size_t i = 0; i < params.size(); ++i) d.iw(2 + static_cast<int>(i)) = params[i];
  d.iw(1) = window_word(operation, iwin);
  d.nw = 1 + static_cast<int>(params.size());
  OUTINS();
  // Cleared just before the query, so a non-zero value afterwards is the answer to this command.
  d.CP(1) = 0;
  SNDCTL(1, ctl::letter(ctl::kStatus));
  const int e = d.CP(1);
  if (e == 0) return;
  int argument = 1, value = iwin;
  // Dividing by 10 drops the severity digit: 1031 gives 103 and blames the parent, argument 2.
  // Other codes blame the window number itself, and the size tests keep the reads of params in
  // bounds.
  if (e / 10 == kParentMissing && !params.empty()) {
    argument = 2;
    value = params[0];
  } else if (e / 10 == kReferenceMissing && params.size() >= 2) {
    argument = 3;
    value = params[1];
  }
  set_argument(argument);
  ERRRPT(e, value);
  status = 1;
}

void NITDWI(int iwin, int itype, int ipar) {
  std::int32_t params[2] = {itype, ipar};
  static constexpr ParamCheck kChecks[] = {{0, 2, 1, 4}};
  int status = 0;
  DWICMD(400, iwin, dwi::kCreate, params, kChecks, status);
  if (status != 0) return;
  Kernel& k = K();
  // Reached only after the driver accepted the window; a refused creation keeps the old window and
  // options.
  current_slot().window = iwin;
  k.iopt.fill(0);
  k.ropt.fill(0);
  for (auto& t : k.topt) t.clear();
  k.toptln.fill(0);
}

void CLRDWI(int iwin) {
  int status = 0;
  DWICMD(402, iwin, dwi::kClear, {}, {}, status);
  if (status != 0) return;
  // The stored segments go last, so a refused clear does not lose them.
  const std::int32_t list[1] = {iwin};
  DWIDEL(list);
}

void SELDWI(int iwin) {
  int status = 0;
  DWICMD(403, iwin, dwi::kSelect, {}, {}, status);
  if (status == 0) current_slot().window = iwin;
}

void VISDWI(int iwin, int ivis) {
  std::int32_t params[1] = {ivis};
  static constexpr ParamCheck kChecks[] = {{0, 2, 0, 1}};
  int status = 0;
  DWICMD(404, iwin, dwi::kShow, params, kChecks, status);
}

void MOVDWI(int iwin, float x, float y, int iunit, int icorn) {
  std::int32_t params[4] = {bits(x), bits(y), iunit, icorn};
  // The index counts in params, the argument in the routine's own list: IUNIT is params[2] but
  // argument 4.
  static constexpr ParamCheck kChecks[] = {{2, 4, 0, 1}, {3, 5, 1, 4}};
  int status = 0;
  DWICMD(407, iwin, dwi::kMove, params, kChecks, status);
}

void RSZDWI(int iwin, float w, float h, int iunit) {
  std::int32_t params[3] = {bits(w), bits(h), iunit};
  static constexpr ParamCheck kChecks[] = {{2, 4, 0, 1}};
  int status = 0;
  DWICMD(408, iwin, dwi::kResize, params, kChecks, status);
}

void RDRDWI(int iwin) {
  if (ENTRTN(405, kDeviceClosed) == 0) return;
  DriverBlock& d = DRVCOM();
  d.iw(1) = window_word(dwi::kRedraw, iwin);
  d.nw = 1;
  // Class 4 hands the instruction to the display-file layer; other classes send it straight out.
  // Both end with the update control.
  if (current_slot().segment_class == 4) {
    DFLDRV(kDrvDraw);
  } else {
    OUTINS();
  }
  SNDCTL(0, ctl::letter(ctl::kUpdate));
}

void DWIDEL(std::span<const std::int32_t> windows) {
  const Kernel& k = K();
  if (k.cur_slot == 0 || windows.empty()) return;
  const int c = current_slot().segment_class;
  // Class 1 needs no buffer, while classes 3 and 4 have segments to delete only when buffer_mode
  // is set.
  if (!(c == 1 || ((c == 3 || c == 4) && k.buffer_mode != 0))) return;
  std::size_t n = 1;
  while (n < windows.size() && windows[n] > 0) ++n;
  delete_device_segments(k.cur_slot, windows.first(n));
}

}  // namespace gfx
