// Choosing, opening, clearing and releasing devices over the four device slots, the colour
// map of a newly opened device, and the viewport boxes and tolerances from the device size.
//
// Rules of the slots:
//   1. The current slot is the first slot, in slot order, in state 2 (chosen) or 3 (current);
//      at most one slot is in state 2 or 3.
//   2. A free slot holds device number -1; numbers are compared modulo 100.
//   3. CURSLT names the slot whose device is open and current in the graphics library (0 before
//      the first open and after that slot is released).
//   FREE --GPISEL--> CHOSEN --INIDEV: opened--> CURRENT --GPISEL (another)--> OPEN
//   OPEN --GPISEL (it again)--> CURRENT (INIDEV only selects it)
//   CHOSEN --GPISEL (another, once a slot is taken)--> FREE;  OPEN/CURRENT --GPIRLS--> FREE
#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "graphics/gfxcolour.h"
#include "graphics/gfxdevice.h"
#include "graphics/gfxtext.h"
#include "graphics/gfxdwin.h"
#include "pictures/menu_handover.h"
#include "pictures/picmsg.h"
#include "pictures/picstate.h"
#include "pictures/vemo.h"
#include "platform/pdfdoc.h"
#include "platform/screen.h"
#include "services/switches.h"
#include "services/teluma.h"

namespace pic {
namespace {

constexpr int kTitleLength = 28;
constexpr int kWindowTitleLength = 21;
constexpr int kParameterPicturesStarted = 149;
// Value of the display-failure word after the screen could not be opened.
constexpr int kDisplayFailed = 23;

bool is_measuring(std::int32_t dev) { return dev == kMeasuringDevice || dev == kMeasuringVariant; }

bool menu_enabled() {
  int flag = 0;
  GPIENA(flag);
  return flag != 0;
}

// The slot (from 1) chosen or current; 0 when none.
int chosen_slot() {
  const PictureState& s = state();
  for (int k = 0; k < kSlots; ++k) {
    if (s.sltsta[k] == kSlotChosen || s.sltsta[k] == kSlotCurrent) return k + 1;
  }
  return 0;
}

[[noreturn]] void no_current_device(std::string_view routine) {
  PICMSG(kMsgNoCurrentDevice);
  svc::MSGSYS(routine);
}

void integer_option(int k, std::int32_t value) {
  const std::array<std::int32_t, 1> v = {value};
  gfx::DEVOPT(v, -k, {}, 0, {}, 0);
}

// Integer options 2, 3, ... = VALUES, one at a time.
void integer_options(std::initializer_list<std::int32_t> values) {
  int k = 2;
  for (std::int32_t v : values) integer_option(k++, v);
}

// Four characters of TEXT from POS as one word, the first character in the lowest byte.
std::int32_t text_word(const std::string& text, std::size_t pos) {
  std::uint32_t w = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const unsigned char c = pos + i < text.size() ? static_cast<unsigned char>(text[pos + i]) : ' ';
    w |= static_cast<std::uint32_t>(c) << (8 * i);
  }
  return static_cast<std::int32_t>(w);
}

std::string padded(std::string_view text, std::size_t length) {
  std::string out(text.substr(0, std::min(text.size(), length)));
  out.resize(length, ' ');
  return out;
}

std::int32_t switch_value(std::string_view name) {
  std::int32_t value = 0;
  int status = 0;
  svc::SWTINT(name, value, status);
  return status == 0 ? value : 0;
}

// The devices of colour-mapping kind 4 whatever the colour option.
bool draws_in_one_pen(std::int32_t dev) {
  const int r = dev % 100;
  return r == 80 || r == 87 || r == 9 || r == 13;
}

// The start options of device DEV before it is opened; returns its colour-mapping kind.
int hand_start_options(std::int32_t dev) {
  const PictureState& s = state();
  const int r = dev % 100;
  const int c = s.picopt == 2 ? 0 : s.picopt;
  switch (r) {
    case 34: {
      std::array<std::int32_t, 10> opt = {0, 0, s.titlen};
      for (int k = 0; k < 7; ++k) opt[3 + k] = text_word(s.tittxt, static_cast<std::size_t>(4 * k));
      gfx::NITOPT(opt, 10);
      return 1;
    }
    case kScreenDevice: {
      const std::array<std::int32_t, 10> opt = {
          0, 0, s.winpos[0], s.winpos[1], s.winpos[2], s.winpos[3], 0, 0, 0, 15};
      gfx::NITOPT(opt, 10);
      const std::string prg(padded(s.prgnam, 10));
      const std::array<std::string, 2> titles = {
          padded(prg + " " + padded(s.prgvrs, 10), kWindowTitleLength),
          padded(prg, kWindowTitleLength)};
      gfx::DEVOPT({}, 0, {}, 0, titles, 2);
      integer_option(14, switch_value("HWND"));
      integer_option(15, switch_value("HINST"));
      return 3;
    }
    case 80:
    case 87:
    case 9:
      integer_options({0, 1});
      return 4;
    case 90:
      integer_options({0, c, s.papori, 0, s.papwid, s.paphgt});
      return c == 1 ? 2 : 4;
    case 93:
      integer_options({0, 0, 0, c, s.paphgt, s.papwid, 1});
      return c == 1 ? 2 : 4;
    case 35:
      // Option 9: black and white, the metafile's default colours all the foreground.
      integer_options({1, dev / 100, 0, 0, s.papwid / 10, s.paphgt / 10, 1, s.picopt == 0 ? 1 : 0});
      return s.picopt == 1 ? 2 : 4;
    case 6:
      if (s.picopt == 1) return 2;
      integer_options({0, 0, 0, 0, 0, 0, 0, 0, 1});
      return 4;
    case 13:
      return 4;
    case 33: {
      const std::array<std::int32_t, 10> opt = {0, 0, 55, 140, 15, 100, 1, 0, 0, 0};
      gfx::NITOPT(opt, 10);
      return 1;
    }
    default:
      return is_measuring(dev) ? 6 : 1;
  }
}

// The unit length (metres per normalised device unit) of the current device.
float unit_length() {
  std::array<float, 4> r{};
  DEVSIZ(r);
  return r[3];
}

void report_display_failure() {
  svc::MSGPUT("Cannot open display");
  svc::MSGPUT("Display may be undefined or protected");
  svc::MSGPUT("Use \"setenv DISPLAY xxx\" on unix,");
  svc::MSGPUT("    \"SET DISP/CREATE/NODE=xxx\" on VMS");
  svc::MSGPUT(" ");
  svc::MSGPUT("Using dummy device for display");
  svc::MSGUSE(3);
}

// The menu character size: on a device wider than high the menu letters are 0.7 by 0.7.
void menu_character_size() {
  std::array<float, 4> r{};
  DEVSIZ(r);
  if (r[0] > r[1]) gfx::CSIZEL(0.7F, 0.7F);
}

}  // namespace

std::int32_t IGDEV() {
  const int k = chosen_slot();
  if (k == 0) no_current_device("IGDEV");
  return state().sltdev[k - 1];
}

void GPISEL(std::int32_t idev) {
  PictureState& s = state();
  const auto before_dev = s.sltdev;
  const auto before_sta = s.sltsta;
  const int r = idev % 100;
  int taken = 0;
  for (int k = 0; k < kSlots; ++k) {
    const bool same = s.sltdev[k] >= 0 && s.sltdev[k] % 100 == r;
    const int st = s.sltsta[k];
    if (same && (st == kSlotChosen || st == kSlotCurrent)) {
      s.sltdev[k] = idev;
      return;
    }
    if (st == kSlotCurrent) {
      s.sltsta[k] = kSlotOpen;
    } else if (st == kSlotChosen) {
      if (taken == 0) {
        s.sltdev[k] = idev;
        taken = k + 1;
      } else {
        s.sltdev[k] = -1;
        s.sltsta[k] = kSlotFree;
      }
    } else if (same && st == kSlotOpen) {
      // The device is open in this slot: a slot taken for it before is given up, so the
      // device is never chosen twice and opened a second time.
      if (taken != 0) {
        s.sltdev[taken - 1] = -1;
        s.sltsta[taken - 1] = kSlotFree;
      }
      s.sltsta[k] = kSlotCurrent;
      s.sltdev[k] = idev;
      taken = k + 1;
    } else if ((s.sltdev[k] == -1 || (same && st == kSlotFree)) && taken == 0) {
      s.sltdev[k] = idev;
      s.sltsta[k] = kSlotChosen;
      taken = k + 1;
    }
  }
  if (taken != 0) return;
  // No slot for a fifth device: it is refused and the device current before stays current.
  s.sltdev = before_dev;
  s.sltsta = before_sta;
  PICMSG(kMsgTooManyDevices);
  svc::MSGUSE(4);
}

void INIDEV(std::int32_t /*idev*/) {
  PictureState& s = state();
  if (s.dspsta == kDisplayFailed) s.dspsta = 0;
  const int remembered = s.curslt;
  bool saved = false;
  for (;;) {
    const int k = chosen_slot();
    if (k == 0) no_current_device("INIDEV");
    const std::int32_t dev = s.sltdev[k - 1];
    const bool unit_device = dev == kMemoryDevice || is_measuring(dev);
    saved = false;
    if (remembered != 0 && unit_device) {
      s.saved_unit = unit_length();
      saved = true;
    }
    if (s.sltsta[k - 1] == kSlotCurrent) {
      if (dev == kScreenDevice && s.winchg == 1) {
        // The interactive start asked for the screen window's place and size.
        gfx::RSZDWI(1, static_cast<float>(s.winpos[1] - s.winpos[0]),
                    static_cast<float>(s.winpos[3] - s.winpos[2]), 0);
        gfx::MOVDWI(1, static_cast<float>(s.winpos[0]), static_cast<float>(s.winpos[2]), 0, 4);
        s.winchg = 0;
        continue;
      }
      gfx::SELDEV(dev % 100);
      if (k != remembered) ICLTAB(0, s.sltknd[k - 1]);
      s.curslt = k;
      break;
    }
    // The plot file's handle reaches the hardcopy device even when another device was opened
    // since the file was.
    if (s.hardcopy_option_count > 0 && dev % 100 == s.hardcopy_device % 100)
      gfx::NITOPT(s.hardcopy_options, s.hardcopy_option_count);
    s.sltknd[k - 1] = hand_start_options(dev);
    gfx::NITDEV(dev == kMeasuringVariant ? kMeasuringDevice : dev);
    // The pen plotters and the plot file draw in one colour whatever the colour option: the
    // diagrams' own colour indices would call for pens a plotter with one pen lacks.
    if (draws_in_one_pen(dev)) gfx::set_one_colour(true);
    s.sltsta[k - 1] = kSlotCurrent;
    if (is_measuring(dev)) {
      s.csrcap = 0;
      s.sltncl[k - 1] = remembered != 0 ? s.sltncl[remembered - 1] : 1;
    } else if (dev == kMemoryDevice) {
      s.csrcap = 0;
      // With no device current before, the memory device takes the start values.
      s.sltncl[k - 1] = remembered != 0 ? s.sltncl[remembered - 1] : 1;
      s.sltknd[k - 1] = remembered != 0 ? s.sltknd[remembered - 1] : 1;
    } else {
      std::array<std::int32_t, 18> ia{};
      std::array<float, 1> ra{};
      gfx::DATDEV(ia, 18, ra, 1);
      s.csrcap = ia[1] > 0 ? 1 : 0;
      s.sltncl[k - 1] = ia[17];
      if ((ia[15] == 1 || ia[15] == 3) && s.picopt == 0) s.sltncl[k - 1] = 2;
    }
    s.curslt = k;
    ICLTAB(1, s.sltknd[k - 1]);
    if (dev == kScreenDevice) {
      // DISPLAY named a server that would not open: the screen is no display.
      if (plat::screen_mode() == plat::ScreenMode::failed) s.dspsta = kDisplayFailed;
      PWDOPN();
      PWDSIZ();
      if (s.dspsta == kDisplayFailed) {
        report_display_failure();
        s.dspsta = 0;
        GPISEL(kMeasuringDevice);
        continue;
      }
    }
    break;
  }
  const std::int32_t now = s.sltdev[s.curslt - 1];
  if (!(remembered != 0 && now == kMeasuringVariant)) {
    std::array<std::int32_t, 16> ia{};
    std::array<float, 1> ra{};
    gfx::DATDEV(ia, 16, ra, 1);
    if (ia[15] == 0 || ia[15] == 2) VPTLAY();
    SCLPIC();
  }
  s.devrat = 1.0F;
  if (saved && s.saved_unit != 0.0F) s.devrat = unit_length() / s.saved_unit;
}

void GPICLR() {
  PictureState& s = state();
  const bool menu = menu_enabled();
  if (menu && s.curslt != 0 && s.sltdev[s.curslt - 1] == kScreenDevice) {
    gfx::CLRDWI(3);
  } else if (s.curslt != 0) {
    gfx::CLRDEV(s.sltdev[s.curslt - 1], 0);
  }
  if (menu) gfx::CLRDEV(kMemoryDevice, 0);
  if (s.curslt != 0 && s.sltknd[s.curslt - 1] == 1) {
    s.colmap.fill(-1);
    s.colmap[kWhite - 1] = 1;
    s.colmap[kBlack - 1] = 0;
    s.ncolus = 1;
  }
  s.menu_segment_counter = 100;
  s.alternatives_segment = 0;
  MNUDIM();
  int istat = 0;
  VPTRST(istat);
  if (menu) reset_pick_tables();
  s.extents.empty = 1;
}

void GPIRLS(std::int32_t idev) {
  PictureState& s = state();
  const int r = idev % 100;
  for (int k = 0; k < kSlots; ++k) {
    if (s.sltsta[k] != kSlotOpen && s.sltsta[k] != kSlotCurrent) continue;
    if (r != 0 && s.sltdev[k] % 100 != r) continue;
    gfx::RLSDEV(s.sltdev[k]);
    s.sltdev[k] = -1;
    s.sltsta[k] = kSlotFree;
    if (s.curslt == k + 1) s.curslt = 0;
  }
}

void ICLTAB(int init, int kind) {
  PictureState& s = state();
  switch (kind) {
    case 1:
      s.colmap.fill(-1);
      s.colmap[kWhite - 1] = 1;
      s.colmap[kBlack - 1] = 0;
      s.ncolus = 1;
      break;
    case 2:
    case 3:
      s.colmap.fill(-1);
      for (int c = 1; c <= s.ncoldf; ++c) s.colmap[c - 1] = 17 + c;
      s.colmap[kWhite - 1] = 1;
      s.colmap[kMiddleGrey - 1] = 36;
      s.colmap[kBlack - 1] = 0;
      s.ncolus = 26;
      break;
    case 4:
      for (int c = 1; c <= s.ncoldf; ++c) s.colmap[c - 1] = 1;
      s.colmap[kWhite - 1] = 1;
      s.colmap[kBlack - 1] = 0;
      s.ncolus = 1;
      break;
    case 6:
      std::swap(s.colmap[kWhite - 1], s.colmap[kBlack - 1]);
      break;
    default:
      svc::MSGSYS("ICLTAB");
  }
  if (init == 0) return;
  for (int c = 1; c <= s.ncoldf; ++c) {
    const int index = s.colmap[c - 1];
    if (index <= 7) continue;
    const std::array<float, 1> h = {s.colhue[c - 1]}, l = {s.collit[c - 1]},
                               t = {s.colsat[c - 1]};
    gfx::COTHLS(index, h, l, t, 1);
  }
  if (kind == 4) {
    const std::array<float, 1> zero = {0.0F};
    // The diagrams also choose device colours 1 to 15 by number: in black and white they are
    // all the foreground, so that no curve comes out pale grey or in colour on paper.
    if (s.picopt == 0)
      for (int index = 1; index <= 15; ++index) gfx::COTHLS(index, zero, zero, zero, 1);
    gfx::COTHLS(16, zero, zero, zero, 1);
    gfx::COTHLS(17, zero, zero, zero, 1);
  } else {
    HCPCOL(16, 17);
  }
}

std::array<float, 2> device_paper_mm() {
  const PictureState& s = state();
  const int r = s.curslt != 0 ? s.sltdev[s.curslt - 1] % 100 : 0;
  if (r == 90 || r == 93 || r == 35) {
    // Without a paper size switch these drivers take A4.
    if (s.papwid <= 0 || s.paphgt <= 0) return {210.0F, 297.0F};
    return {static_cast<float>(s.papwid), static_cast<float>(s.paphgt)};
  }
  std::array<float, 4> d{};
  DEVSIZ(d);
  if (r == 6) {
    // The printer's paper, not the area it prints on (a millimetre less at each edge).
    std::array<float, 2> paper = {static_cast<float>(plat::kPageWidthMm),
                                  static_cast<float>(plat::kPageHeightMm)};
    if ((d[0] > d[1]) != (paper[0] > paper[1])) std::swap(paper[0], paper[1]);
    return paper;
  }
  return {d[0] * d[3] * 1000.0F, d[1] * d[3] * 1000.0F};
}

void VPTLAY() {
  PictureState& s = state();
  std::array<float, 4> r{};
  DEVSIZ(r);
  const float w = r[0] > 3.0F ? 1.0F : r[0];
  const float h = r[1] > 3.0F ? 1.0F : r[1];
  const float g = s.gaptol;
  // x low, y low, x high, y high of each box.
  const std::array<std::array<float, 4>, kViewports> boxes = {{
      {w - h + g, g, w - g, h - g},
      {g, g, w / 2, w / 2},
      {w / 2, g, w - g, w / 2},
      {w - h, h / 2, w - h / 2, h - g},
      {w - h / 2, h / 2, w - g, h - g},
      {w - h, g, w - h / 2, h / 2},
      {w - h / 2, g, w - g, h / 2},
      {w - h + g, g, w - g, h - g},
      {g, g, w / 2, w / 2},
      {w / 2, g, w - g, w / 2},
  }};
  for (int i = 1; i <= kViewports; ++i) {
    const std::array<float, 4>& b = boxes[i - 1];
    s.vpbox[i - 1] = {b[0], b[1], 0.0F, b[2], b[3], 0.0F};
    VPTEDG(i);
  }
}

void VPTEDG(int i) {
  PictureState& s = state();
  const std::array<float, 6>& b = s.vpbox[i - 1];
  const float x0 = b[0], y0 = b[1], z0 = b[2], x1 = b[3], y1 = b[4], z1 = b[5];
  s.vpedge[i - 1] = {x0, y0, z0, x0, y1, z0,    // left
                     x0, y1, z0, x1, y1, z1,    // top
                     x1, y1, z1, x1, y0, z1,    // right
                     x1, y0, z1, x0, y0, z0};   // bottom
}

void SCLPIC() {
  PictureState& s = state();
  const std::array<float, 6>& b = s.vpbox[0];
  const float size = std::max(b[4] - b[1], b[3] - b[0]);
  if (size <= 0.0F) {
    PICMSG(kMsgDivisionByZero);
    svc::MSGSYS("SCLPIC");
  }
  s.gaptol = size * s.gaprel;
  s.tintol = size * s.tinrel;
}

void VPTRST(int& istat) {
  PictureState& s = state();
  int saved = 0;
  for (int i = 1; i <= s.nviews && i <= kViewports; ++i) {
    if (s.vpstat[i - 1][1] != 0) ++saved;
  }
  if (s.dvlmod == 0) {
    for (int i = 1; i <= s.nviews && i <= kViewports; ++i) s.vpstat[i - 1][0] = s.vpstat[i - 1][1];
    return;
  }
  if (saved == 4) {
    PICMSG(kMsgDevelopViewports);
    svc::MSGUSE(3);
    istat = -1;
    return;
  }
  for (int i = 1; i <= s.nviews && i <= kViewports; ++i) s.vpstat[i - 1][0] = 0;
  s.vpstat[7][0] = s.vpstat[0][1];
  s.vpstat[8][0] = s.vpstat[1][1];
  s.vpstat[9][0] = s.vpstat[2][1];
}

void MNUDIM() {
  if (menu_enabled()) menu_character_size();
}

void NITP3(std::string_view title) {
  PictureState& s = state();
  std::size_t used = title.size();
  while (used > 0 && (title[used - 1] == ' ' || title[used - 1] == '\0')) --used;
  if (used > kTitleLength) svc::MSGSYS("NITP3 ");
  s.tittxt.assign(kTitleLength, ' ');
  int count = 0;
  for (char ch : title.substr(0, std::min(title.size(), std::size_t{kTitleLength}))) {
    if (ch == ' ' && (count == 0 || s.tittxt[count - 1] == ' ')) continue;
    s.tittxt[count++] = ch;
  }
  const std::int32_t display = IGDEV();
  GPISEL(kMeasuringDevice);
  INIDEV(kMeasuringDevice);
  menu_character_size();
  GPISEL(display);
  set_picture_parameter(kParameterPicturesStarted, 1);
  gfx::CLANG(0);
  // Every picture of the program labels in font 1 with the escape character "@".
  gfx::CFONT(1);
  gfx::CESCAP('@');
  if (count > 0 && s.tittxt[count - 1] == ' ') --count;
  s.titlen = std::max(count, 1);
}


}  // namespace pic
