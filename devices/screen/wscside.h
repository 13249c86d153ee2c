// The window side of the screen driver: what the instruction interpreter (drvwsc.h) asks of the
// screen in plain integers and device pixels (y upward). The interpreter calls it through one
// table, so tests put a recorder in its place. The real side (wscside.cpp) draws on the screen
// of platform/screen.h: X11 windows when a display is open, else PNG pages
// "<NAME>-W<nn>-<nnnn>.png" in the working folder; its input comes from the X server or from the
// event script named by TALVO_EVENT_SCRIPT.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/screen.h"

namespace dev::wsc {

struct DisplayInfo {
  int hres = 0, vres = 0;    // screen pixels
  int width_mm = 0;          // screen width in millimetres
  int colours_minus_one = 0;
  int settable = 235;        // settable colour entries
  int error = 0;
};
// The creation words of a window, in the parent area's pixels from its top-left corner.
struct CreateWords {
  int hidden = 0, background = 0, x = 0, y = 0, width = 0, height = 0, backing = 0, border = 0;
};
struct Pen {
  int colour = 1, type = 1, width = 0;
  bool operator==(const Pen&) const = default;
};
struct TextRecord {
  int x = 0, y = 0, colour = 1, font = 0, height = 0, slant = 0, align = 0;  // align 1/1000
};
// An input wait: the echo type, whether presses and motions answer at once, the rubber-band
// anchor (in unit lengths when ANCHOR_UNITS) and the windows that may answer.
struct InputRequest {
  int echo = 0;
  bool report_press = false, report_motion = false;
  bool anchor_units = false;
  float anchor_x = 0, anchor_y = 0;
  std::span<const int> windows;
};
// The answer: kind (-1 no input, 1 locator, 2 character, 3 function key, 4 other key, 5
// motion, 11 resized, 12 exposed, 13 closed), value, modifier keys, detail, the position (and
// anchor) in window pixels with y downward, and the answering window.
struct InputAnswer {
  int value = 0, kind = -1, modifiers = 0, detail = 0;
  int x = 0, y = 0, ax = 0, ay = 0;
  int window = 0;
};

struct WindowSide {
  void (*set_handles)(std::int64_t main_window, std::int64_t instance);
  DisplayInfo (*open_display)(int palette, int background);
  // MODE 1 top-level, 2 child of device window PARENT, 3 child of the foreign window handle
  // PARENT, 4 the foreign window PARENT itself (its geometry kept).
  void (*create_window)(int w, int mode, int parent, const CreateWords& c, std::string_view title);
  void (*select_window)(int w);
  // 1 destroy (A nonzero: the window too, else only its surface; the window another program
  // made is never destroyed), 4 show (A: 1 show, 0 hide or, with B = 1, minimise), 6 raise,
  // 7 move to (A, B), 8 resize to A x B, 9 make it a child of device window A (B nonzero: of
  // the foreign window handle A).
  void (*window_op)(int op, int w, int a, int b);
  // Client size minus one; with STORE it becomes the size the y flip uses.
  void (*ask_size)(int w, bool store, int& width_m1, int& height_m1);
  // The client size minus one of another program's window HANDLE; false when HANDLE names no
  // window the screen can draw in.
  bool (*foreign_size)(std::int64_t handle, int& width_m1, int& height_m1);
  void (*default_font)();
  void (*delete_font)();
  void (*clear_window)(int w);
  void (*forced_colour)(int op, int colour);
  void (*polyline)(std::span<const int> x, std::span<const int> y, Pen pen);
  void (*polygon)(std::span<const int> x, std::span<const int> y, int colour, int mode);
  void (*pixel_row)(int x, int y, std::span<const int> colours);
  void (*colour_entries)(int first, std::span<const int> rgb);
  // Draws (when DRAW) and measures; answers the width in pixels.
  int (*text)(std::string_view chars, const TextRecord& r, int angle_tenths, bool draw);
  // The arc in the square at (X, Y) (top-left, y upward) of side SIDE, from START over EXTENT
  // (1/64 degree, counter-clockwise positive).
  void (*arc)(int x, int y, int side, int start64, int extent64, Pen pen);
  void (*cursor)(int w, int type);
  void (*beep)();
  int (*option)(int code, std::span<const int> values);
  InputAnswer (*input_loop)(const InputRequest& r);
  // The last pointer position (pixels, y downward), its window and whether BUTTON is down.
  void (*event_poll)(int button, int& x, int& y, int& window, int& down);
  // Everything drawn so far reaches the screen.
  void (*update)();
};

// The table of a side from the functions of its own file, each named as its entry, so a side
// that lacks one does not build: constexpr WindowSide kPage = MX_WINDOW_SIDE_TABLE;
#define MX_WINDOW_SIDE_TABLE                                                                     \
  ::dev::wsc::WindowSide {                                                                       \
    .set_handles = set_handles, .open_display = open_display, .create_window = create_window,    \
    .select_window = select_window, .window_op = window_op, .ask_size = ask_size,                \
    .foreign_size = foreign_size,                                                                \
    .default_font = default_font, .delete_font = delete_font, .clear_window = clear_window,      \
    .forced_colour = forced_colour, .polyline = polyline, .polygon = polygon,                    \
    .pixel_row = pixel_row, .colour_entries = colour_entries, .text = text, .arc = arc,          \
    .cursor = cursor, .beep = beep, .option = option, .input_loop = input_loop,                  \
    .event_poll = event_poll, .update = update,                                                  \
  }

// The real window side.
[[nodiscard]] const WindowSide& screen_side();

// ---- What the screen and the printer's page draw alike ----
using ColourTable = std::array<std::uint32_t, 256>;  // 0xRRGGBB
// The colour of INDEX: the fixed colours -1 black, -2 white, -3 light grey, else its entry.
[[nodiscard]] std::uint32_t table_colour(const ColourTable& table, int index);
// Entries FIRST onward from RGB triples (0..255 each), as far as the table goes.
void set_table_entries(ColourTable& table, int first, std::span<const int> rgb);
// The dash pattern of line type TYPE (2 draws only the last point, 0 nothing: the callers').
[[nodiscard]] plat::Dash dash_of(int type);
// The face, weight and slant of font NUMBER (0..15), the cell twice the text HEIGHT (pixels).
[[nodiscard]] plat::ScreenFont font_of(int number, int height);
// The run's name for the files the devices make: the NAME switch without trailing blanks,
// "MARLINEX" when there is none.
[[nodiscard]] std::string run_name();

// The abort key: 27 after Shift+Esc in a device window and Yes in the box that asks, else 0.
void BRKCHK(int& flag);

// Whether the screen gives input (a display or an event script), and whether DISPLAY was set
// but could not be opened.
[[nodiscard]] bool screen_gives_input();
[[nodiscard]] bool screen_display_failed();

// Back to the start (tests): closes the screen, forgets the script and the page numbers.
void wscside_reset_for_tests();

}  // namespace dev::wsc
