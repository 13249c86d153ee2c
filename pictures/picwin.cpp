// Picture windows of the PICK interface (their table, their device windows and their places on
// the screen), the release of the screen, and the interactive start with its learn set-up.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "graphics/gfxbuffer.h"
#include "graphics/gfxcolour.h"
#include "graphics/gfxdevice.h"
#include "graphics/gfxdwin.h"
#include "graphics/gfxpicture.h"
#include "graphics/gfxtrans.h"
#include "pictures/menu_handover.h"
#include "pictures/picstate.h"
#include "pictures/veskal.h"
#include "pictures/vemo.h"
#include "platform/screen.h"
#include "services/switches.h"
#include "services/teluma.h"

namespace pic {

namespace {

std::array<PictureWindow, kPictureWindows> g_windows{};

int round_int(float v) { return static_cast<int>(std::lround(v)); }

struct HostSize {
  float dw = 0;  // width in device units
  int dh = 0;    // height in device units
  // Device units per millimetre along x and along y, each from its own axis's pixel size: a
  // figure from the width and height together holds only for a square host.
  float ux = 0, uy = 0;
  float p = 0;   // device units per percent of the width
};

enum class Axis { x, y };

// The size each host's windows were last laid out on (indexed by the host's window number),
// kept for a host that has no usable measure.
std::array<HostSize, kPictureWindows + 1> g_laid_out{};

// A host window whose shorter side has fewer pixels than this is not measured: the device
// reports no usable scale for it.
constexpr float kLeastPixels = 8.0F;

// The size of HOST; all 0 when it has no usable measure.
HostSize host_size(int host) {
  gfx::SELDWI(host);
  float w = 0, h = 0, unit = 0, px = 0, py = 0;
  MNUSIZ(w, h, unit, px, py);
  HostSize z;
  // The shorter side is one unit length: 1 / PX pixels.
  if (px <= 0.0F || py <= 0.0F || h <= 0.0F || w <= 0.0F || unit <= 0.0F) return z;
  if (1.0F / px < kLeastPixels) return z;
  z.dw = w / px;
  z.dh = static_cast<int>(h / py);
  z.ux = 1.0F / (px * 1000.0F * unit);
  z.uy = 1.0F / (py * 1000.0F * unit);
  z.p = z.dw / 100.0F;
  return z;
}

int by_unit(int value, int unit, const HostSize& z, Axis axis) {
  switch (unit) {
    case 1: return value;
    case 2: return round_int(static_cast<float>(value) * (axis == Axis::x ? z.ux : z.uy));
    case 3: return round_int(static_cast<float>(value) * z.p);
    default: svc::MSGSYS("PWDSIZ");
  }
}

// A picture window's place on its host in device units: lower left corner and size.
struct Placement {
  int x = 0, y = 0, width = -1, height = -1;
};

using Placements = std::array<Placement, kPictureWindows>;

// The places the windows hold now.
Placements current_places() {
  Placements placed{};
  for (std::size_t k = 0; k < placed.size(); ++k) {
    const PictureWindow& q = g_windows[k];
    placed[k] = Placement{q.xlo, q.ylo, q.xhi - q.xlo, q.yhi - q.ylo};
  }
  return placed;
}

// The place of window P on a host of size Z by its rules, PLACED holding its parent's (a window
// of the same host with a lower number). A size the rules leave open stays -1.
Placement place(const PictureWindow& p, const HostSize& z, const Placements& placed) {
  const int xoff = by_unit(p.xoff, p.unit, z, Axis::x);
  const int yoff = by_unit(p.yoff, p.unit, z, Axis::y);
  Placement at{xoff, yoff, -1, -1};
  int ax = 0, ay = 0;  // the parent's attachment point
  if (p.parent != 0) {
    const Placement& q = placed[static_cast<std::size_t>(p.parent - 1)];
    ax = (p.pcorner == 1 || p.pcorner == 4) ? q.x : q.x + q.width;
    ay = (p.pcorner == 1 || p.pcorner == 2) ? q.y : q.y + q.height;
    at.x = ax + xoff;
    at.y = ay + yoff;
  }
  int& width = at.width;
  int& height = at.height;
  const auto width_rule = [&] {
    if (p.wmode == 1) {
      const float remaining = z.dw - static_cast<float>(p.parent != 0 ? ax : 0) -
                              static_cast<float>(xoff);
      width = round_int(static_cast<float>(round_int(remaining)) / 100.0F *
                        static_cast<float>(p.width));
    } else if (p.wmode == 3) {
      width = by_unit(p.width, p.unit, z, Axis::x);
    } else if (height >= 0) {
      width = height;
    }
  };
  const auto height_rule = [&] {
    if (p.hmode == 1) {
      const int remaining = z.dh - (p.parent != 0 ? ay + yoff : 0);
      height = round_int(static_cast<float>(remaining) / 100.0F * static_cast<float>(p.height));
    } else if (p.hmode == 3) {
      height = by_unit(p.height, p.unit, z, Axis::y);
    } else if (width >= 0) {
      height = width;
    }
  };
  for (int pass = 0; pass < 2 && (width < 0 || height < 0); ++pass) {
    width_rule();
    height_rule();
  }
  return at;
}

// No window of the layout is made smaller than the prompt window's one line, in millimetres.
constexpr float kLeastMillimetres = 10.0F;

// The size to lay out the windows of HOST on, measured Z: a host too small for its windows
// (a main window resized to 300 x 200 pixels leaves no room for the alternatives panel beside
// the square drawing window) is taken as the smallest size at which each of its windows gets
// the least size; the windows then reach past the host's edge, which clips them. The scales
// (Z's units per millimetre and per percent) stay the measured ones.
HostSize usable_size(int host, HostSize z) {
  HostSize& kept = g_laid_out[static_cast<std::size_t>(std::clamp(host, 0, kPictureWindows))];
  // Too small to be measured: laid out as the last time.
  if (z.ux <= 0.0F && kept.ux > 0.0F) return kept;
  const int least_width = round_int(kLeastMillimetres * z.ux);
  const int least_height = round_int(kLeastMillimetres * z.uy);
  for (int round = 0; round < 8; ++round) {
    Placements placed = current_places();
    float wider = 0;
    int higher = 0;
    for (int w = 2; w <= state().npwin; ++w) {
      const PictureWindow& p = g_windows[static_cast<std::size_t>(w - 1)];
      if (p.defined == 0 || p.host != host) continue;
      const Placement at = place(p, z, placed);
      placed[static_cast<std::size_t>(w - 1)] = at;
      // A width in percent of the room left grows by that part of the host's growth; a width
      // that follows the height grows with the host's height.
      const int short_width = least_width - at.width;
      if (short_width > 0 && p.wmode == 1 && p.width > 0) {
        wider = std::max(wider, static_cast<float>(short_width) * 100.0F / static_cast<float>(p.width));
      } else if (short_width > 0 && p.wmode == 2) {
        higher = std::max(higher, short_width);
      }
      const int short_height = least_height - at.height;
      if (short_height > 0 && p.hmode == 1 && p.height > 0) {
        higher = std::max(higher, (short_height * 100 + p.height - 1) / p.height);
      }
    }
    if (wider == 0 && higher == 0) break;
    z.dw += wider;
    z.dh += higher;
  }
  kept = z;
  return z;
}

}  // namespace

const PictureWindow& picture_window(int w) {
  return g_windows[static_cast<std::size_t>(std::clamp(w, 1, kPictureWindows) - 1)];
}

void PWDDEF(int w, int host, int parent, int corner, int pcorner, int colour, int unit,
            int wmode, int hmode, int width, int height, int xoff, int yoff) {
  if (w < 1 || w > kPictureWindows) svc::MSGSYS("PWDDEF");
  if (parent != 0 && (parent < 1 || parent > kPictureWindows ||
                      g_windows[static_cast<std::size_t>(parent - 1)].host != host))
    svc::MSGSYS("PWDDEF");
  PictureWindow& p = g_windows[static_cast<std::size_t>(w - 1)];
  p = PictureWindow{.defined = 1, .host = host, .parent = parent, .corner = corner,
                    .pcorner = pcorner, .colour = colour, .unit = unit, .wmode = wmode,
                    .hmode = hmode, .width = width, .height = height, .xoff = xoff,
                    .yoff = yoff};
  state().npwin = std::max(state().npwin, w);
}

void PWDOPN() {
  PictureState& s = state();
  for (int w = 2; w <= s.npwin; ++w) {
    const PictureWindow& p = g_windows[static_cast<std::size_t>(w - 1)];
    if (p.defined == 0) continue;
    const int c = p.colour >= 1 && p.colour <= kMappedColours
                      ? s.colmap[static_cast<std::size_t>(p.colour - 1)]
                      : 0;
    const std::array<std::int32_t, 12> opts = {1, c, 10, 23, 6, 36, 10, 0, 0, 0, 0, 0};
    gfx::DEVOPT(opts, 12, {}, 0, {}, 0);
    gfx::NITDWI(w, 2, p.host);
  }
}

void PWDSIZ() {
  PictureState& s = state();
  std::array<HostSize, kPictureWindows + 1> usable{};
  std::array<bool, kPictureWindows + 1> sized{};
  for (int w = 2; w <= s.npwin; ++w) {
    PictureWindow& p = g_windows[static_cast<std::size_t>(w - 1)];
    if (p.defined == 0) continue;
    // A host is measured when its first window is placed: the windows of a host that is itself
    // a window of the layout are placed after it.
    const auto host = static_cast<std::size_t>(std::clamp(p.host, 0, kPictureWindows));
    if (!sized[host]) usable[host] = usable_size(p.host, host_size(p.host));
    sized[host] = true;
    const Placement at = place(p, usable[host], current_places());
    if (at.width < 0 || at.height < 0) svc::MSGSYS("PWDSIZ");
    p.xlo = at.x;
    p.xhi = at.x + at.width;
    p.ylo = at.y;
    p.yhi = at.y + at.height;
    gfx::SELDWI(1);
    gfx::RSZDWI(w, static_cast<float>(at.width), static_cast<float>(at.height), 1);
    gfx::MOVDWI(w, static_cast<float>(at.x), static_cast<float>(at.y), 1, 1);
    if (menu_input().input_window != nullptr) menu_input().input_window(w, 1);
    gfx::VISDWI(w, 1);
    gfx::SELDWI(w);
    float rw = 0, rh = 0, unit = 0, px = 0, py = 0;
    MNUSIZ(rw, rh, unit, px, py);
    const std::array<float, 4> box = {0, rw, 0, rh};
    gfx::WINDW(box);
    gfx::VPORT(box);
    gfx::SELDWI(1);
  }
  if (s.npwin >= 2 && menu_input().input_window != nullptr) menu_input().input_window(1, 1);
}

void RLSSCR(int idev) {
  PictureState& s = state();
  if (idev != kScreenDevice) return;
  for (int k = 0; k < kSlots; ++k) {
    if (s.sltsta[static_cast<std::size_t>(k)] != kSlotCurrent ||
        s.sltdev[static_cast<std::size_t>(k)] % 100 != kScreenDevice)
      continue;
    for (int w = 2; w <= s.npwin; ++w) g_windows[static_cast<std::size_t>(w - 1)].defined = 0;
    gfx::RLSDEV(s.sltdev[static_cast<std::size_t>(k)] % 100);
    s.sltsta[static_cast<std::size_t>(k)] = kSlotChosen;
    return;
  }
}

void reset_pick_tables() {
  MenuState& m = menu_state();
  for (int k = 1; k < 4; ++k) {
    std::int32_t& t = m.tables[static_cast<std::size_t>(k)];
    if (t != 0) TBLDEL(t);
    TBLNEW(t, k == 3 ? 1 : 2, k == 3 ? 11 : 1, 0, 0, 0);
  }
  if (m.buffer_flag != 0) gfx::SELBUF(m.buffers[1]);
}

// The screen window's corners from the "WINDOW-SIZE" switch (percent of the screen, 40-100).
std::array<int, 4> window_corners(bool given, std::int32_t size) {
  if (!given) return {10, 125, 20, 100};
  const int sz = std::clamp<std::int32_t>(size, 40, 100);
  const int x1 = static_cast<int>(std::lround(5.0 * sz / 100.0));
  const int y1 = (100 - sz) / 2;
  return {x1, x1 + static_cast<int>(std::lround(125.0 * sz / 90.0)), y1, 100 - y1};
}

namespace {

// The headless screen of the menu, in pixels at 100 dots per inch.
constexpr int kMenuScreenWidth = 1600, kMenuScreenHeight = 1000;

// The seven picture windows of the PICK interface.
void define_windows() {
  const int fill = state().menu_colours[0];
  PWDDEF(1, 0, 0, 1, 0, 21, 3, 3, 3, 90, 90, 30, 5);
  PWDDEF(2, 1, 0, 1, 1, fill, 2, 1, 3, 100, 10, 0, 0);
  PWDDEF(3, 1, 2, 1, 4, 21, 2, 2, 1, 0, 100, 0, 0);
  PWDDEF(4, 1, 3, 1, 2, fill, 2, 3, 1, 30, 100, 0, 0);
  PWDDEF(5, 1, 4, 1, 2, fill, 2, 1, 1, 100, 100, 0, 0);
  PWDDEF(6, 4, 0, 1, 1, fill, 3, 1, 1, 50, 100, 0, 0);
  PWDDEF(7, 4, 6, 1, 2, fill, 3, 1, 1, 100, 100, 0, 0);
}

}  // namespace

void NITPCK(int mode) {
  MenuState& m = menu_state();
  PictureState& s = state();
  if (mode != 1) {
    RLSSCR(kScreenDevice);
    m.mnuena = 0;
    return;
  }
  if (m.started != 0) {
    if (!screen_gives_input()) {
      pick_needs_display();
      return;
    }
    m.mnuena = 1;
    if (g_windows[1].defined == 0) {
      // Stopping released the screen and its windows: they are made again.
      define_windows();
      GPISEL(kScreenDevice);
      INIDEV(kScreenDevice);
      GPICLR();
      VPTLAY();
      gfx::SELDWI(3);
    }
    gfx::REDRAW();
    return;
  }
  // The menu needs a screen that gives input.
  if (IGDEV() != kScreenDevice || !screen_gives_input()) {
    pick_needs_display();
    return;
  }
  RLSSCR(kScreenDevice);
  // Without a server the menu is drawn on a screen of 1600 x 1000 pixels: on the 1024 x 768 one
  // that the other interfaces keep, its buttons are too low for their 2.5 mm letters.
  plat::screen_headless_size(kMenuScreenWidth, kMenuScreenHeight);
  TBLNEW(m.tables[0], 1, 1, 0, 0, 0);
  TBLNEW(m.tables[1], 2, 1, 0, 0, 0);
  TBLNEW(m.tables[2], 2, 1, 0, 0, 0);
  TBLNEW(m.tables[3], 1, 11, 0, 0, 0);
  m.nanswr = 1;
  s.winchg = 1;
  std::int32_t size = 0;
  int status = 0;
  svc::SWTINT("WINDOW-SIZE", size, status);
  s.winpos = window_corners(status == 0, size);
  define_windows();
  m.mnuena = 1;
  INIDEV(IGDEV());
  if (IGDEV() != kScreenDevice) {
    // The display could not be opened: the run goes on without the menu.
    m.mnuena = 0;
    pick_needs_display();
    return;
  }
  m.mnuopn = 1;
  int b1 = 0, b2 = 0;
  gfx::ALOBUF(40000, 40000, 10, b1);
  gfx::ALOBUF(30000, 30000, 20000, b2);
  m.buffers = {b1, b2};
  m.buffer_flag = 1;
  m.started = 1;
  const std::int32_t current = IGDEV();
  GPISEL(kMemoryDevice);
  INIDEV(kMemoryDevice);
  GPISEL(current);
  gfx::INSCOL(1);
  INIDEV(current);
  GPICLR();
  VPTLAY();
  s.menu_segment_counter = 100;
  m.mnudev = {IGDEV() == kScreenDevice ? 211 : 201, -1, -1};
  gfx::SELDWI(3);
}

void NITLRN() {
  MenuState& m = menu_state();
  m.buttons_before_learn = m.nbuttn;
  SYSBUT("LEARN", kLearnId);
  const std::array<std::string, 1> semicolon = {";"}, dots = {".."}, blank = {" "};
  (void)LRNBUT(";", semicolon, 1);
  (void)LRNBUT("..", dots, 1);
  (void)LRNBUT("//", blank, 1);
  m.nbutpr = m.nbuttn;
}

void picture_windows_reset_for_tests() {
  g_windows = {};
  g_laid_out = {};
}

}  // namespace pic
