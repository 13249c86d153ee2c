// The screen: one drawing surface (a Cairo image, antialiasing off) per device window 1..30,
// shown in an X11 window when the DISPLAY names a server that opens, else kept off screen on a
// screen of 1024 x 768 pixels (unless screen_headless_size gives another) at 100 dots per inch and
// written out as PNG files. Every drawing
// goes to the surface; an exposed window copies the surface back, so the window and a PNG of it
// always hold the same pixels. Coordinates are window pixels, y counted downward from the top.
// Colours are 0xRRGGBB.
//
// Rules that always hold:
//   1. A window's surface is at least as large as its client area in both directions; it grows
//      with the window and never shrinks (a shrunk window keeps the drawing beyond its edge).
//   2. Sizes are held to 1..kMaxSide pixels a side.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace plat {

inline constexpr int kScreenWindows = 30;
inline constexpr int kMaxSide = 16384;

enum class ScreenMode {
  closed,     // not opened yet
  headless,   // no DISPLAY: surfaces only
  x11,        // windows on the X server
  failed,     // DISPLAY was set but the server could not be opened: surfaces only
};

struct ScreenSize {
  int width = 0, height = 0;   // pixels
  int width_mm = 0, height_mm = 0;
};

// Opens the screen once (later calls answer the same): X11 when DISPLAY is set and opens.
ScreenMode screen_open();
[[nodiscard]] ScreenMode screen_mode();
[[nodiscard]] ScreenSize screen_size();
// The headless screen's size in pixels, still at 100 dots per inch, for what is opened on it
// from now on (windows made before keep theirs); nothing changes on an X server's screen.
void screen_headless_size(int width, int height);

// Window W (1..kScreenWindows) at (X, Y) of the screen (or of window PARENT's client area when
// PARENT is 1..30) with a client area of WIDTH x HEIGHT, filled with BACKGROUND. False when W
// is out of range or already made.
bool screen_create(int w, int parent, int x, int y, int width, int height, std::string_view title,
                   bool hidden, std::uint32_t background);
// Windows of other programs on the same server, named by their handle (the X window id), as
// screen_foreign_size finds them: windows of this screen and its default visual. False for
// any other handle, and always without a display.
[[nodiscard]] bool screen_foreign_size(std::int64_t handle, int& width, int& height);
// Window W made as a child of the foreign window HANDLE, at (X, Y) of its client area.
bool screen_create_in(int w, std::int64_t handle, int x, int y, int width, int height,
                      std::string_view title, bool hidden, std::uint32_t background);
// Window W is the foreign window HANDLE itself, drawn into with a surface of its size filled
// with BACKGROUND. screen_destroy forgets it and leaves the window to its program.
bool screen_adopt(int w, std::int64_t handle, std::uint32_t background);
// Window W goes under the foreign window HANDLE, at the same place.
bool screen_reparent_in(int w, std::int64_t handle);
// Tells the owner of window W that W was made: device window PARENT (1..30), or with PARENT 0
// the X window HANDLE (the main window, another program's window). It gets a ClientMessage of
// the type QELD_NEW_WINDOW holding W's X window id in its first word. Nothing without a
// display, or when W or the owner has no X window.
void screen_tell_owner(int w, int parent, std::int64_t handle);
// W and the windows made under it go (a foreign window W only stops being drawn into).
void screen_destroy(int w);
[[nodiscard]] bool screen_exists(int w);
// Show (1), hide (0) or iconify (2).
void screen_show(int w, int how);
void screen_raise(int w);
void screen_move(int w, int x, int y);
// Window W becomes a child of window PARENT at the same place in the new parent's client area;
// it goes when PARENT goes. False when either is not made, they are the same or PARENT lies
// under W.
bool screen_reparent(int w, int parent);
// A new client size; the surface grows when the window is larger than it.
void screen_resize(int w, int width, int height);
// The client size (also after the user or the server changed it).
void screen_client(int w, int& width, int& height);
// The surface's size.
void screen_surface(int w, int& width, int& height);

// Fills the whole surface (and thereby the window) with COLOUR.
void screen_fill(int w, std::uint32_t colour);
// Scrolls window W's client area DY pixels down (up when negative): the rows scrolled out are
// gone, the strip left behind is BACKGROUND, and the surface holds the scrolled picture, so a
// later expose repaints it. A scroll of the client height or more leaves only BACKGROUND.
void screen_scroll(int w, int dy, std::uint32_t background);
// Dash styles of the polyline.
enum class Dash { solid, dotted, dashed, dash_dot };
void screen_polyline(int w, const int* x, const int* y, int n, std::uint32_t colour, int width,
                     Dash dash);
// The same with the points' y counted upward: the surface's y is BOTTOM - y.
void screen_polyline_upward(int w, const int* x, const int* y, int n, int bottom,
                            std::uint32_t colour, int width, Dash dash);
// Even-odd filled polygon, outlined thin in OUTLINE.
void screen_polygon(int w, const int* x, const int* y, int n, std::uint32_t fill,
                     std::uint32_t outline);
void screen_pixels(int w, int x, int y, const std::uint32_t* colours, int n);
// An arc of the circle in the square at (X, Y) (top-left) of side SIDE, from START degrees
// over EXTENT degrees (counter-clockwise positive, 0 at three o'clock).
void screen_arc(int w, int x, int y, int side, double start, double extent, std::uint32_t colour,
                int width);

// A font: a face name as the text driver knows it ("Courier New", "Arial", "Times New Roman"),
// bold and italic, and the cell height (ascent + descent) in pixels.
struct ScreenFont {
  std::string face;
  bool bold = false, italic = false;
  int cell = 15;
};
// The font's ascent in pixels.
[[nodiscard]] double screen_font_ascent(const ScreenFont& font);
// Draws (when DRAW) TEXT (Latin-1) with its baseline starting at (X, Y), turned ANGLE degrees
// counter-clockwise; answers its width in pixels.
double screen_text(int w, const ScreenFont& font, std::string_view latin1, double x, double y,
                   double angle, std::uint32_t colour, bool draw);

// Writes window W's client area (the surface's top-left part of the client size) as a PNG.
[[nodiscard]] bool screen_write_png(int w, const std::string& path);
// The same as the next page "HEAD<nnnn>.png" of the working folder, made exclusively (see
// create_numbered_png): 0 or the errno, PATH the page's name.
[[nodiscard]] int screen_create_page(int w, const std::string& head, std::string& path);
// A digest of what screen_write_png would write for window W (its size and pixels): equal
// digests are equal pages. 0 when W is not made.
[[nodiscard]] std::uint64_t screen_digest(int w);

// A rubber band on window W's display only (the surface keeps the drawing): a line (RECTANGLE
// false) or a rectangle from (X0, Y0) to (X1, Y1), inverting the pixels under it; it replaces
// the band drawn before. screen_band_clear takes it away.
void screen_band(int w, bool rectangle, int x0, int y0, int x1, int y1);
void screen_band_clear(int w);

// Pointer shapes of the cursor font.
void screen_cursor(int w, int shape);
void screen_beep();

// Input events of the screen's windows.
struct ScreenEvent {
  enum Kind { none, press, release, motion, character, key, resize, expose, close, lost } kind =
      none;
  int window = 0;      // 1..30, 0 for none of ours
  int button = 0;      // 1..3
  int x = 0, y = 0;    // window pixels
  int code = 0;        // Latin-1 character, or a key (see screen_key_*)
  int modifiers = 0;   // Shift 1, Caps Lock 2, Ctrl 4, Alt 8
  int width = 0, height = 0;
};
inline constexpr int kKeyAbort = 1000;       // Shift+Esc
inline constexpr int kKeyFunction = 1100;    // + 1..16: F1..F16
inline constexpr int kKeyOther = 1200;       // + 33..47: page, cursor and edit keys
// Takes the next waiting event (false when none waits); with WAIT_MS > 0 waits that long for one.
bool screen_next_event(ScreenEvent& e, int wait_ms);
// Copies what was drawn to the windows on the server (headless: nothing).
void screen_update();
// True when an event waits on the connection (headless: never).
[[nodiscard]] bool screen_pending();
// Removes every waiting press of key CODE (e.g. kKeyAbort) from the events; true when there was
// one. The other events stay for the next reader.
bool screen_take_key(int code);
// Milliseconds of a monotonic clock that is cheap to read (it may lag by a few milliseconds):
// for spacing the reads of the connection in the break check.
[[nodiscard]] std::int64_t screen_clock_ms();
// A modal box with CAPTION and TEXT; YES_NO gives Yes and No (answers true for Yes), else OK.
// OWNER, an X window (0: none), is the window the box stands for (its transient-for hint).
// Without a display it answers false at once.
bool screen_box(std::string_view caption, std::string_view text, bool yes_no, std::int64_t owner = 0);

// Called once when the connection to the X server is lost (the server went away); the screen
// then works headless. The caller's handler ends the run.
void screen_on_lost(std::function<void()> handler);

// Back to the state before screen_open (tests); closes every window.
void screen_reset_for_tests();
// Forces the headless screen on the next open, whatever DISPLAY says (tests).
void screen_force_headless(bool on);

}  // namespace plat
