// The instruction interpreter the screen driver (drvwsc.h) and the printer driver (drvwpr.h)
// share: one state block per driver, and the entries both serve alike, which decode positions,
// attributes and text into the calls of a window side (wscside.h). Each driver's own file adds
// what is its alone (the screen: windows, input, waits; the printer: pages, documents) and
// enters its block and side before it serves a call.
#pragma once

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "devices/screen/wscside.h"
#include "graphics/drvops.h"

namespace dev::wsi {

using wsc::Pen;

inline constexpr int kWindows = 30;
inline constexpr int kPiece = 200;
inline constexpr int kPolygonPoints = 10000;   // the library's largest fill area
inline constexpr int kMaxSide = 16384;
// Pending error codes (message number x 10 + severity 1).
inline constexpr int kNotOpen = 1001, kAlreadyOpen = 1011, kFirstWindow = 1021, kParentClosed = 1031,
                     kReparentFirst = 1041, kBadNumber = 1051, kForeign = 1061, kBadParent = 1071,
                     kBadCode = 411;

struct WinTab {
  int state = 0;         // 0 closed, 1 top-level, 2 child of a device window, 3 child of a
                         // foreign window, 4 a foreign window drawn into directly
  int parent = 0;        // the device window, or minus the foreign window's handle
  int width = 0, height = 0;   // pixels minus one
  float scale = 1;
  int background = 0;
  int reread = 1;
};

struct Saved {
  float cx = 0, cy = 0, hf = 1;
  int ltype = 1, lwidth = 0, colour = 1, font = 0, lang = 0, window = 1;
  float marker = 0;
};

struct Wsc {
  float sx = 1, sy = 1, ox = 0, oy = 0;
  std::array<float, 4> uwin{1, 0.5f, 1, 0.5f}, uvp{1, 0.5f, 1, 0.5f};
  float cx = 0, cy = 0, dx = 0, dy = 0, ux = 0, uy = 0;
  int colour = 1, ltype = 1, lwidth = 0;
  Pen last{-1, -1, -1};
  int penup = 2;
  std::array<int, kPiece> bx{}, by{};   // the polyline buffer, nb points
  int nb = 0;
  float align = 0;
  int poly = 0, bank = 0, patterns = 0;
  std::vector<int> gx, gy;
  float marker = 0;       // marker size in unit lengths
  int marker_half = 0;
  float wf = 1, hf = 1;
  int font = 0, lang = 0;
  int mode = 0, hcolour = 0;
  int segment = 0;
  int ncol_m1 = 255;
  bool colour_device = true;
  int settable = 235;
  int scr_w_m1 = 1023, scr_h_m1 = 767, scr_mm = 260;
  std::array<WinTab, kWindows + 1> win{};
  int cur = 1, sel = 0;
  std::int32_t main_window = 0;   // device option 14
  bool child_of_main = false;     // device option 16: window 1 lives in the main window
  // Input.
  std::vector<int> inputs{1};
  bool inputs_follow = false;
  int echo = 0;
  int echo_tool = 0;
  float prompt_x = 0, prompt_y = 0;
  bool waited = false;        // a wait (or sample) since the last answer
  bool answered = false;      // a window answered the last wait
  wsc::InputAnswer answer{};
  float ans_x = 0, ans_y = 0, anc_x = 0, anc_y = 0;
  bool sample = false;
  bool start_set = false;
  float start_x = 0, start_y = 0;
  int start_window = 0;
  bool aperture_set = false;
  float aperture_x = 0, aperture_y = 0;
  int aperture_mode = 0;
  int pick_points = 0;
  bool report_press = false, report_motion = false;
  int inquiry_window = 0;
  int error = 0;
  Saved saved{};
  float page_metres = 0;    // the printer: metres per unit length
};
// The state blocks of the two drivers on this interpreter, the screen's and the printer's, and

// The interpreter's run-wide state: the blocks of the two drivers, the screen's and the
// printer's, and the block and side of the entry being served (not behind a function-local
// static: they are read for every point).
struct Interp {
  Wsc screen, printer;
  Wsc* block = nullptr;
  const wsc::WindowSide* side = nullptr;
};
extern Interp g_interp;

// The block of the entry being served.
inline Wsc& state() { return *g_interp.block; }
// The side of the entry being served (the screen's before any entry).
inline const wsc::WindowSide& side() {
  return g_interp.side != nullptr ? *g_interp.side : wsc::screen_side();
}
// Makes BLOCK and SIDE current: each driver entry does so first.
inline void enter(Wsc& block, const wsc::WindowSide& side) {
  g_interp.block = &block;
  g_interp.side = &side;
}
// Back to the start (tests): both blocks fresh, the screen's current, no side.
void wscinterp_reset_for_tests();

// ---- Pieces of the drivers' own entries ----
// Truncation toward zero, held to -2e9..2e9, NaN to 0.
[[nodiscard]] int trunc_int(float v);
[[nodiscard]] int trunc_int(double v);
void set_error(int code);
[[nodiscard]] bool open_window(int w);
// Window W's size asked and recorded, its scale from it.
void ask(int w);
// Millimetres per unit length in the current window.
[[nodiscard]] float mm_per_unit();
void select_current();
// Before anything is drawn into the current window: it is the selected one, its size fresh.
inline void ready() {
  const Wsc& s = state();
  if (s.cur != s.sel || s.win[s.cur].reread != 0) select_current();
}
// The polyline in hand sent; the open polygon filled and the polyline sent.
void flush_line();
void flush_all();
// A fresh block for an open of R: its language, and the window handles of the device options
// given to the side.
Wsc& begin_open(const gfx::OpenRequest& r);
// The device's colour entries minus one: whether it has colours, its fill patterns.
void set_colour_count(int colours_minus_one);
// The default colours from entry 2 on, at most MOST of them, on a colour device.
void load_default_colours(int most);

// ---- The entries both drivers serve alike ----
int wsc_status();
void wsc_flush();
void wsc_text_extent(gfx::DriverBlock& d);
void wsc_justify(float a, float);
void wsc_marker_size(float size);
void wsc_fractions(float w, float h);
void wsc_viewport(const gfx::Block& b);
void wsc_window(const gfx::Block& b);
void wsc_move(gfx::Point p);
void wsc_draw(gfx::Point p);
void wsc_second(gfx::Point p);
void wsc_third(gfx::Point p);
void wsc_positions(std::span<const gfx::RunPoint> run);
void wsc_text(int kind, std::string_view chars);
void wsc_marker(int type);
void wsc_line_type(int type);
void wsc_line_width(int value);
void wsc_arc(int clockwise);
void wsc_fill_area(int v);
void wsc_language(int v);
void wsc_font(int v);
void wsc_segment_begin(int v);
void wsc_segment_end();
void wsc_replay_begin();
void wsc_save_restore(int v);
void wsc_drawing_mode(int v);
void wsc_colour(int index);
void wsc_colour_table(int first, gfx::Words rgb);
void wsc_cell_run(gfx::Words p);
void wsc_pattern_bank(int v);
void wsc_width_tenths(int v);

// The table of the shared entries; each driver's table is it with the driver's own entries.
inline constexpr gfx::DriverOps kSharedOps{
    .status = wsc_status,
    .flush = wsc_flush,
    .text_extent = wsc_text_extent,
    .justify = wsc_justify,
    .marker_size = wsc_marker_size,
    .letter_fractions = wsc_fractions,
    .viewport = wsc_viewport,
    .window = wsc_window,
    .move = wsc_move,
    .draw = wsc_draw,
    .second_point = wsc_second,
    .third_point = wsc_third,
    .positions = wsc_positions,
    .text = wsc_text,
    .marker = wsc_marker,
    .line_type = wsc_line_type,
    .line_width = wsc_line_width,
    .arc = wsc_arc,
    .fill_area = wsc_fill_area,
    .language = wsc_language,
    .font = wsc_font,
    .segment_begin = wsc_segment_begin,
    .segment_end = wsc_segment_end,
    .replay_begin = wsc_replay_begin,
    .save_restore = wsc_save_restore,
    .drawing_mode = wsc_drawing_mode,
    .colour = wsc_colour,
    .colour_table = wsc_colour_table,
    .cell_run = wsc_cell_run,
    .fill_kind = wsc_pattern_bank,
    .width_tenths = wsc_width_tenths,
};

// The entries a driver serves in its own way (a null entry: the device does without).
struct OwnOps {
  void (*end)() = nullptr;
  gfx::OpenAnswer (*open)(const gfx::OpenRequest&) = nullptr;
  void (*inquire)(gfx::DriverBlock&) = nullptr;
  void (*escape)(gfx::DriverBlock&) = nullptr;
  void (*await_input)(gfx::DriverBlock&) = nullptr;
  void (*read_input)(gfx::DriverBlock&) = nullptr;
  void (*clear)(int) = nullptr;
  void (*device_window)(int, int, gfx::Words) = nullptr;
  void (*replay_clear)(int) = nullptr;
  void (*highlight)(int, int) = nullptr;
};
// A driver's table: the shared entries and OWN's.
constexpr gfx::DriverOps driver_ops(const OwnOps& own) {
  gfx::DriverOps ops = kSharedOps;
  ops.end = own.end;
  ops.open = own.open;
  ops.inquire = own.inquire;
  ops.escape = own.escape;
  ops.await_input = own.await_input;
  ops.read_input = own.read_input;
  ops.clear = own.clear;
  ops.device_window = own.device_window;
  ops.replay_clear = own.replay_clear;
  ops.highlight = own.highlight;
  return ops;
}

}  // namespace dev::wsi
