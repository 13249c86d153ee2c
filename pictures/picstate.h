// The picture module's run-wide state: device slots, colour map, picture colours, device
// values, titles, hardcopy paper, the screen window, viewports, the views of three-dimensional
// pictures and the device table. One block, zero at program start; the start-up settings
// (GPIHCP) give it its start values. Arrays here are indexed from 0: slot s, colour c and
// viewport i of the routines live at [s - 1], [c - 1] and [i - 1].
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pic {

inline constexpr int kSlots = 4;
inline constexpr int kMappedColours = 127;
inline constexpr int kDefinedColours = 100;
inline constexpr int kViewports = 10;
inline constexpr int kOptions = 25;

// Slot states.
inline constexpr int kSlotFree = 0, kSlotOpen = 1, kSlotChosen = 2, kSlotCurrent = 3;

// Picture colours with a fixed meaning.
inline constexpr int kWhite = 19, kMiddleGrey = 20, kBlack = 21;

// Application device numbers the module treats apart.
inline constexpr int kMemoryDevice = 0, kMeasuringDevice = 1, kMeasuringVariant = 101,
                     kScreenDevice = 72;

// A 4 x 4 matrix of reals stored column by column: element (r, c), both from 1, is at
// (c - 1) * 4 + (r - 1).
using Matrix4 = std::array<float, 16>;
[[nodiscard]] constexpr int mat_index(int r, int c) { return (c - 1) * 4 + (r - 1); }

struct ViewportView {
  std::array<float, 3> eye{};     // towards the eye, model coordinates
  float scale = 0;                // normalised device units per model unit
  std::array<float, 4> centre{};  // model point at the viewport centre, then the fit size
  Matrix4 view{};                 // model to normalised device coordinates
  Matrix4 rotation{};             // upper 3 x 3: device x, device y and depth directions
  std::array<float, 3> last_pen{};
  int rescale = 0;                // 1: shows the fitted model
};

// Model extents: empty until the first point.
struct Extents {
  int empty = 0;
  float xmax = 0, xmin = 0, ymax = 0, ymin = 0, zmax = 0, zmin = 0;
};

struct DeviceEntry {
  std::int32_t number = 0;
  std::string name;  // 20 characters in the table; blank: never offered
};

struct PictureState {
  // Device slots.
  std::array<std::int32_t, kSlots> sltdev{};
  std::array<int, kSlots> sltsta{};
  std::array<int, kSlots> sltncl{};
  std::array<int, kSlots> sltknd{};
  int curslt = 0;
  // Colour map and the defined picture colours.
  std::array<int, kMappedColours> colmap{};
  int ncolus = 0;
  int ncoldf = 0;
  std::array<float, kDefinedColours> colhue{}, collit{}, colsat{};
  std::array<std::string, kDefinedColours> colnam{};
  std::array<int, kDefinedColours> colshd{}, colknd{};
  // Device-related values.
  int csrcap = 0;
  float devrat = 0;
  int dspsta = 0;
  int picopt = 0;
  // Titles and names.
  std::string tittxt;
  int titlen = 0;
  std::string prgnam = std::string(10, ' ');
  std::string prgvrs = std::string(10, ' ');
  // Hardcopy paper.
  int papori = 0;
  int papwid = 0;
  int paphgt = 0;
  // Screen window.
  std::array<int, 4> winpos{};
  int winchg = 0;
  // Viewports and views.
  std::array<std::array<float, 6>, kViewports> vpbox{};
  std::array<std::array<float, 24>, kViewports> vpedge{};
  std::array<std::array<int, 2>, kViewports> vpstat{};
  int dvlmod = 0;
  int nviews = 0;
  int curvpt = 0;
  float gaprel = 0, tinrel = 0, gaptol = 0, tintol = 0;
  float chrra1 = 0, chrra2 = 0;
  std::array<std::int32_t, kOptions> ipopt{};
  std::array<float, kOptions> rpopt{};
  // Picture windows: none is defined before the interactive start.
  int npwin = 0;
  // Working storage of INIDEV: the unit length of the device current before, when saved.
  float saved_unit = 0;
  bool unit_saved = false;
  // Menu fields the device routines reset and the drawing helpers read.
  int menu_segment_counter = 0;
  int alternatives_segment = 0;
  std::array<int, 4> menu_colours{};  // fill, light edge, dark edge, text
  int greyed_colour = 0;
  // The report of two picked positions adds the display scale when set (nothing sets it).
  int report_scale = 0;
  // Views of three-dimensional pictures.
  std::array<ViewportView, kViewports> views{};
  Extents extents{};
  int zoomfl = 0;
  std::array<float, 3> initial_eye{};
  // Group boxes.
  std::int32_t group_table = 0;
  std::array<std::int32_t, 2> group_key{};
  std::array<float, 6> group_box{};  // xmax, ymax, zmax, xmin, ymin, zmin
  int group_recording = 0;
  int group_first = 0;
  // The start options HCPDEV handed to the hardcopy device, handed again when it is opened
  // (another device opened in between starts with options of its own).
  std::int32_t hardcopy_device = -1;
  std::array<std::int32_t, 3> hardcopy_options{};
  int hardcopy_option_count = 0;
  // Stores an integer program parameter (filled by the program at start-up).
  void (*put_parameter)(int number, std::int32_t value) = nullptr;
  // The device table: the kept lists after the first DEVLST.
  bool pruned = false;
  std::vector<DeviceEntry> display_list;
  std::vector<DeviceEntry> hardcopy_list;
  std::int32_t display_default = 0;
  std::int32_t hardcopy_default = 0;
};

PictureState& state();
// Integer program parameter NUMBER = VALUE through the program's hook (nothing without one).
void set_picture_parameter(int number, std::int32_t value);
// Back to the zero state of program start (tests).
void picture_reset_for_tests();

}  // namespace pic
