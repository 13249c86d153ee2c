// The set-up shared by the statistics diagrams: the diagram settings read from the parameter
// store at every drawing, the plot sizes A1-A5, the device set-up before a picture (current
// device, hardcopy or display, viewport, character kind, clear), and the small drawing helpers
// of the time-history and spectrum diagrams. A diagram routine reads the settings, calls
// diagram_device_setup with its mode and size, then opens its picture.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace rep {

// Modes of the diagram routines.
inline constexpr int kModeDisplay = 1;
inline constexpr int kModePlot = 2;
// The device whose legend is written larger (its number as IGDEV reports it).
inline constexpr int kLargeLegendDevice = 64;
// The most points one call of the package's curve routine takes.
inline constexpr int kChunkPoints = 10000;

// Parameter numbers of the diagram settings, as the application's parameter store names them
// (app::param; the application checks them against its own at compile time). The reports read
// them through these names.
namespace dgpar {
inline constexpr int kDisplayDevice = 110, kHardcopyDevice = 111, kCharacterKind = 148;
inline constexpr int kColour = 160, kAbscissa = 161, kComplexDisplay = 162, kGrid = 163;
inline constexpr int kXScale = 164, kYScale = 165, kFixedX = 166, kFixedY = 167;
inline constexpr int kXMin = 221, kXMax = 222, kYMin = 223, kYMax = 224;
}  // namespace dgpar

struct DiagramSettings {
  std::int32_t display_device = 72;
  std::int32_t hardcopy_device = 13;
  int character_kind = 0;     // 0 software characters, 1 hardware characters
  int colour = 1;             // 1 on, 0 off
  int abscissa = 1;           // 1 angular frequency, 2 period, 3 wave length
  int complex_display = 1;    // 1 amplitude and phase, 2 real and imaginary parts
  int grid = 1;               // 1 on, 2 off
  int x_scale = 1, y_scale = 1;   // 1 linear, 2 logarithmic
  int fixed_x = 0, fixed_y = 0;   // 1 fixed from the reals below
  float xmin = 0, xmax = 0, ymin = 0, ymax = 0;

  [[nodiscard]] bool grid_on() const { return grid == 1; }
  [[nodiscard]] bool x_fixed() const { return fixed_x == 1; }
  [[nodiscard]] bool y_fixed() const { return fixed_y == 1; }
};

// The settings as the parameter store holds them now.
[[nodiscard]] DiagramSettings read_diagram_settings();

// Side of the square diagram in metres for plot size alternative IPAP (1 A1 0.56 ... 5 A5
// 0.14); an alternative outside 1-5 is taken as the nearest of them.
[[nodiscard]] float plot_size(int ipap);
// The PLOT command took a plot size: the next plot set-up holds the plot's square against the
// paper of its device and warns once when it does not fit (message -83, severity 1).
void plot_size_chosen();
void dgsetup_reset_for_tests();

// The device set-up before a picture: INIDEV on the device IGDEV reports (its number is
// returned, for the device-64 rule); MODE 2 selects and opens the hardcopy device with a
// viewport of the plot size, MODE 1 the display device with the whole viewport, any other mode
// keeps the current device and viewport; then the character kind and GPICLR.
std::int32_t diagram_device_setup(const DiagramSettings& settings, int mode, int ipap);

// An axis range whose ends are equal (or crossed to the same value) in single precision
// becomes v - d to v + d, d = max(1.0E-7, 1.0E-6 |v|), so that the package can scale it.
void separate_axis_ends(float& low, float& high);

// One line of a diagram text: TEMPLATE with its "$" fields filled by the reals and integers in
// order (reals first), formatted through the message buffer without issuing it; 72 characters.
[[nodiscard]] std::string format_diagram_line(std::string_view templ,
                                              std::span<const float> reals,
                                              std::span<const std::int64_t> integers = {});

// The three range lines of the time-history and spectrum diagrams: the defined start against
// the first time, the defined stop against the last, and the point counts.
[[nodiscard]] std::array<std::string, 3> range_lines(float start, float first, float stop,
                                                     float last, std::int64_t points,
                                                     std::int64_t total);

// The curve through X, Y (COUNT points from FIRST, 0-based) with LINE_CODE, in calls of at most
// kChunkPoints points; each further call starts at the last point of the one before.
void draw_in_chunks(std::span<const float> x, std::span<const float> y, std::size_t first,
                    std::size_t count, int line_code);

// The first integer of the stored definition KEYWORD (data type 71) in VALUE (0 when nothing
// is read); the status of GETDAT: 0 read, 1 not defined, 2 the name holds another type.
// Local arrays take the definition, so the series in the work arrays stays as it is.
int stored_setting(std::string_view keyword, std::int32_t& value);

// The removal mode of the time-series statistics from the stored REMEADRI definition: its
// first integer + 1, with nothing stored or NO-REMOVAL giving 1. A missing definition is
// reported with SEVERITY.
[[nodiscard]] int removal_mode(int severity);

// The frame of the time-history and spectrum diagrams on the window 0-1: picture segment 1, the
// axes along 0.15-0.74 (x) and 0.23-0.82 (y) over the given ranges, the user title, HEADING,
// the series heading (when given), the range lines (two or three), both axes with labels and
// titles, the opposite sides and, with GRID, the grid lines. The caller draws the curves and
// the legend into the open segment and then calls close_diagram.
struct DiagramFrame {
  std::string_view heading;
  const std::string* series_heading = nullptr;
  std::span<const std::string> range_lines;
  std::string_view x_title, y_title;
  float xmin = 0, xmax = 1, ymin = 0, ymax = 1;
  bool grid = true;
};
void draw_diagram_frame(const DiagramFrame& frame);
// Ends the segment; on the device with the larger legend the character size is set back.
void close_diagram(std::int32_t device);

// The legend: lines from (X, Y) downwards, STEP apart; each line a label and maybe a value
// written in exponent form in 10 characters with 3 decimals.
struct Legend {
  float x, y, step;
  void label(std::string_view text);
  void value(std::string_view text, float v);
  void skip() { y -= step; }
};

// True, after a message of severity 2, when the series T, Y (1-based window FIRST..LAST)
// cannot be drawn: fewer than two points or a window outside the arrays, a mean spacing not
// above zero, or a value at or above 1.0E30 (or not a number).
[[nodiscard]] bool series_unfit(std::span<const float> t, std::span<const float> y, int first,
                                int last);

// TEXT blank-padded (or cut) to 72 characters.
[[nodiscard]] std::string text72(std::string_view text);

}  // namespace rep
