// The state of the pen-plotter driver, shared by its drawing part (drvhpl.cpp) and its
// dialogue with a live plotter (hpldlg.cpp). Not for use outside the driver.
#pragma once

#include <array>
#include <cstdint>

#include "devices/hpgl/hpglout.h"
#include "devices/viewmap.h"
#include "graphics/drvops.h"

namespace dev {

enum class HplPending { None = 0, AfterText = 1, Move = 2 };

// Coordinate mode: the next point goes with "PA", with "PR", or continues an open "PR" list.
enum class HplCoord { List = 0, Absolute = 1, Relative = 2 };

struct HplState {
  HpglBuffer out;
  int status = 0;
  // Plotter.
  int model = 0, pens = 0;
  bool offline = true;   // commands only: no reply is read, no wait is made
  bool framed = false;   // the output is a line to a plotter: bursts framed by on and off
  bool extended = false, page_feed = false, line_length_mode = false;
  int paper = 0;
  int reply_ms = 30000;
  // Limits and geometry.
  std::array<std::int32_t, 4> clip{};
  float ox = 0, oy = 0, p = 7649;
  float metres = 0;  // metres per library unit
  gfx::DeviceGeometry geometry;
  ViewMap map;
  // Positions.
  float cx = 0, cy = 0, ax = 0, ay = 0, bx = 0, by = 0;
  std::int32_t lastx = 0, lasty = 0;
  HplPending pending = HplPending::None;
  HplCoord coord = HplCoord::List;
  bool pen_down = false;
  // Pen and page.
  int pen = 1, pen_last = -1;
  bool pen_change = false, page_request = false, exchange_pending = false;
  bool page_marked = false;  // something was drawn since the last page change
  // Line type.
  int ltype = 1, ltype_sent = -1;
  float lt_scale = 1, lt_scale_sent = 1, ll_factor = 2;
  // Text.
  float wfac = 0.67f, hfac = 0.5f, marker = 80;
  int language = 2, cset_sent = -1;
  bool national_table = false;  // the character sets with national replacements
  float si_w = -1, si_h = -1, di_run = -1, di_rise = -1;
  float es1 = 1e30f, es2 = 1e30f, slant = 1e30f;
  bool alternate = false;
  // Dialogue.
  int picture = 0;
  bool plotter_on = false;
  std::array<std::int32_t, 3> digitised{};
};
HplState& hpl();

// Writes a command; an open "PR" list is ended by it, so the next point starts a new one.
void hpl_cmd(std::string_view text);
// HPLPLT: sends the point (X, Y) with the pen up or down.
void HPLPLT(std::int32_t x, std::int32_t y, bool down);
// HPLCLP: the limits (read from an online plotter, else by model and paper) and the scaling.
void HPLCLP();
// Ends an output burst: plotter off on a line, else the buffer written.
void hpl_end_burst();

// The dialogue.
void HPLONF(bool on);
void hpl_handshake();
void hpl_startup_checks();
[[nodiscard]] int HPLRPL();
void HPLPAG(bool with_pen_change);
void HPLDIG();
void hpl_wait_ready();
void hpl_wait_ms(int ms);
void hpl_await_input(gfx::DriverBlock& d);
void hpl_read_input(gfx::DriverBlock& d);
void hpl_escape(gfx::DriverBlock& d);

}  // namespace dev
