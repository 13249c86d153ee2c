// Devices: option store, open, select, clear, release, presence inquiry and the plot file.
//
// A device slot, and the picture on the current device:
//   FREE --NITDEV: the driver opened with status 0--> OPEN
//   FREE --NITDEV: open status e with e % 10 >= 3: slot forgotten, current device restored--> FREE
//   OPEN --DEVSEL/SELDEV--> OPEN and current;   OPEN --CLRDEV--> OPEN, cleared
//   OPEN --RLSDEV: cleared for release, driver ended, its kept write error reported--> FREE
//   NO PICTURE --BGNPIC (a current device, else error 43)--> PICTURE OPEN --ENDPIC--> NO PICTURE
//   PICTURE OPEN --a device call or BGNPIC: error 72, the picture closed first--> NO PICTURE
#include "graphics/gfxdevice.h"

#include <algorithm>

#include "graphics/drvcom.h"
#include "graphics/drvins.h"
#include "graphics/gfxerror.h"
#include "graphics/gfxkernel.h"
#include "graphics/gfxpicture.h"

namespace gfx {
namespace {

constexpr std::array<int, 8> kDefaultColourCodes = {100, 0, 60, 30, 20, 50, 10, 40};
constexpr std::size_t kTextOption = 40;

// Fields of the device flags: 4-bit count at bit FIRST, plus 2; 127 when 0 or 15.
int flag_field(int flags, int first) {
  const int f = (flags >> first) & 15;
  return f == 0 || f == 15 ? 127 : f + 2;
}

void store_text_option(int k, std::string_view text) {
  Kernel& kern = K();
  const int len = std::min<int>(LENTRM(text), kTextOption);
  std::string t(text.substr(0, static_cast<std::size_t>(len)));
  t.resize(kTextOption, ' ');
  kern.topt[k - 1] = t;
  kern.toptln[k - 1] = len;
}

int slot_of_number(int number) {
  const Kernel& k = K();
  for (int s = 1; s <= kSlots; ++s) {
    const int code = k.slot[s - 1].code;
    if (code != 0 && DEVNUM(code) == number % 100) return s;
  }
  return 0;
}

}  // namespace

int LENTRM(std::string_view text) {
  int n = static_cast<int>(text.size());
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0')) --n;
  return n;
}

void NITOPT(std::span<const std::int32_t> iopt, int n) {
  if (ENTRTN(14, kFree) == 0) return;
  set_argument(2);
  n = CHKINT(n, 0, 10);
  Kernel& k = K();
  for (int i = 0; i < 10; ++i)
    k.iopt[i] = i < n && i < static_cast<int>(iopt.size()) ? iopt[i] : 0;
}

void DEVOPT(std::span<const std::int32_t> ival, int ni, std::span<const float> rval, int nr,
            std::span<const std::string> text, int nt) {
  if (ENTRTN(19, kFree) == 0) return;
  Kernel& k = K();
  set_argument(2);
  ni = CHKINT(ni, -20, 20);
  set_argument(4);
  nr = CHKINT(nr, -20, 20);
  set_argument(6);
  nt = CHKINT(nt, -10, 10);
  if (ni < 0 && !ival.empty()) k.iopt[-ni - 1] = ival[0];
  for (int i = 0; i < ni && i < static_cast<int>(ival.size()); ++i) k.iopt[i] = ival[i];
  if (nr < 0 && !rval.empty()) k.ropt[-nr - 1] = rval[0];
  for (int i = 0; i < nr && i < static_cast<int>(rval.size()); ++i) k.ropt[i] = rval[i];
  if (nt < 0 && !text.empty()) store_text_option(-nt, text[0]);
  for (int i = 0; i < nt && i < static_cast<int>(text.size()); ++i) store_text_option(i + 1, text[i]);
}

void NITDEV(int idev) {
  Kernel& k = K();
  const int remembered = k.cur_number;
  if (ENTRTN(1, kPictureClosed) == 0) return;
  set_argument(1);
  idev = CHKINT(idev, 0, 9999);
  const int variant = idev / 100;
  const int number = idev % 100;
  const int code = driver_code_of(number);
  if (code == 0) ERRRPT(133, idev);
  int free_slot = 0;
  for (int s = kSlots; s >= 1; --s) {
    if (k.slot[s - 1].code == code) ERRRPT(133, idev);
    if (k.slot[s - 1].code == 0) free_slot = s;
  }
  if (free_slot == 0) ERRRPT(133, idev);
  DeviceSlot& slot = k.slot[free_slot - 1];
  slot.code = code;
  DEVSEL(number);
  DRVDSP(kDrvDefaults);

  DriverBlock& d = DRVCOM();
  d.CP(1) = (free_slot - 1) * 4096 + variant;
  d.CP(2) = k.buffer_head;
  d.CP(3) = number * 256 + 2;
  d.CP(4) = d.CP(5) = d.CP(6) = 0;
  for (int i = 0; i < 10; ++i) d.CP(7 + i) = k.iopt[i];
  SNDCTL(16, ctl::letter(ctl::kOpen));
  const int seg_class = d.CP(4), capability = d.CP(5);
  const int flags = number == 1 ? 1 : d.CP(6);

  d.CP(1) = 0;
  SNDCTL(1, ctl::letter(ctl::kStatus));
  const int e = d.CP(1);
  if (e != 0) {
    if (e % 10 >= 3) {
      slot.code = 0;
      // The device never became usable: forget it as current before the report.
      DEVSEL(-1);
      DEVSEL(remembered);
    }
    ERRRPT(e, idev);
  }
  slot.segment_class = seg_class;
  slot.capability = capability;
  slot.flags = flags;
  slot.own_patterns = flag_field(flags, 7);
  slot.own_hatches = flag_field(flags, 11);
  slot.window = 1;
  slot.hatch_defined = {};
  slot.pattern_defined = {};
  slot.colour_codes = kDefaultColourCodes;
  slot.one_colour = false;
  k.iopt.fill(0);
  k.ropt.fill(0);
  k.toptln.fill(0);
}

void DEVSEL(int number) {
  Kernel& k = K();
  if (number == -1) {
    k.cur_number = -1;
    k.cur_slot = 0;
    k.cur_code = 0;
    return;
  }
  if (number == k.cur_number) return;
  number = CHKINT(number, 0, 9999);
  const int s = slot_of_number(number);
  if (s == 0) {
    ERRRPT(133, number);
    return;
  }
  if (k.open_segment != 0 && s != k.cur_slot && k.cur_slot != 0) SNDCTL(0, ctl::letter(ctl::kUpdate));
  k.cur_slot = s;
  k.cur_code = k.slot[s - 1].code;
  k.cur_number = number % 100;
}

void SELDEV(int idev) {
  if (ENTRTN(3, kPictureClosed) == 0) return;
  set_argument(1);
  DEVSEL(CHKINT(idev, 0, 9999));
}

void DEVCLR(int mode) {
  Kernel& k = K();
  SNDATR(ins::kAttribute, atr::kClear, mode);
  const DeviceSlot& slot = k.slot[k.cur_slot - 1];
  const bool stored = slot.segment_class == 1 ||
                      ((slot.segment_class == 3 || slot.segment_class == 4) && k.buffer_mode != 0);
  if (stored && k.hooks.picture_buffer != nullptr) (void)k.hooks.picture_buffer(4, k.cur_slot);
}

void CLRDEV(int idev, int mode) {
  if (ENTRTN(4, kPictureClosed) == 0) return;
  Kernel& k = K();
  set_argument(1);
  idev = CHKINT(idev, 0, 9999);
  set_argument(2);
  mode = CHKINT(mode, 0, 255);
  const int remembered = k.cur_number;
  DEVSEL(idev);
  DEVCLR(mode);
  DEVSEL(remembered);
}

void RLSDEV(int idev) {
  Kernel& k = K();
  const int remembered = k.cur_number;
  if (ENTRTN(2, kPictureClosed) == 0) return;
  set_argument(1);
  idev = CHKINT(idev, 0, 9999);
  DEVSEL(idev);
  DEVCLR(atr::kRelease);
  DRVDSP(kDrvEnd);
  // A file driver closes its file at the end of output; a write error it met waits in the
  // driver and is reported here, so a cut-short plot file never passes for a good one.
  DriverBlock& d = DRVCOM();
  d.CP(1) = 0;
  SNDCTL(1, ctl::letter(ctl::kStatus));
  const int e = d.CP(1);
  const int released = k.cur_number;
  k.slot[k.cur_slot - 1].code = 0;
  DEVSEL(-1);
  if (remembered != released) DEVSEL(remembered);
  if (e != 0) ERRRPT(e, idev);
}

void INQDRV(int idev, int& istat) {
  if (ENTRTN(5, kPictureClosed) == 0) return;
  const int code = driver_code_of(idev);
  if (idev < 0 || idev > 99 || code == 0) {
    istat = -2;
    return;
  }
  Kernel& k = K();
  DriverBlock& d = DRVCOM();
  const int saved = k.cur_code;
  k.cur_code = code;
  d.iw(1) = ins::kEmpty;
  d.nw = 1;
  DRVDSP(kDrvDraw);
  istat = d.iw(1) == ins::kEmpty ? 1 : -1;
  k.cur_code = saved;
}

void DATDEV(std::span<std::int32_t> iarr, int ni, std::span<float> rarr, int nr) {
  if (ENTRTN(300, kDevice) == 0) return;
  DEVINQ(iarr, ni, rarr, nr);
}

void DEVINQ(std::span<std::int32_t> iarr, int ni, std::span<float> rarr, int nr) {
  DriverBlock& d = DRVCOM();
  set_argument(2);
  ni = CHKINT(ni, 0, 80);
  set_argument(4);
  nr = CHKINT(nr, 0, 40);
  for (int i = 1; i <= ni; ++i) d.iw(i) = 0;
  for (int i = 1; i <= nr; ++i) d.set_rw(i, 1.0f);
  d.CP(1) = ni;
  d.CP(2) = 1;
  d.CP(3) = nr;
  d.CP(4) = 81;
  SNDCTL(4, ctl::letter(ctl::kInquire));
  // A device that does not answer the y size of a device unit gets the x size.
  if (nr >= 7 && d.rw(7) > 0.99f) d.set_rw(7, d.rw(5));
  for (int i = 1; i <= ni && i <= static_cast<int>(iarr.size()); ++i) iarr[i - 1] = d.iw(i);
  for (int i = 1; i <= nr && i <= static_cast<int>(rarr.size()); ++i) rarr[i - 1] = d.rw(i);
}

int PLFNAM(int ifunc, std::string_view name) {
  (void)ENTRTN(0, kFree);
  if (ifunc == 3 || ifunc == 8) {
    store_text_option(1, name);
    return 99;
  }
  return OPNWRT(name);
}

}  // namespace gfx
