// Graphics library QELD, kernel state and routine entry: the one state block of the library
// (error context, devices, pictures, attributes, transformations, the pen, options), ENTRTN that
// every interface routine calls first with its routine number and entry class, and CHKINT.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "graphics/drvcom.h"

namespace gfx {

// Entry classes of ENTRTN.
inline constexpr int kFree = -1;           // nothing is tested
inline constexpr int kPrimitive = 0;       // a picture segment must be open
inline constexpr int kDevice = 1;          // a current device is needed
inline constexpr int kDeviceClosed = 2;    // a current device; an open segment is closed first
inline constexpr int kPictureClosed = 3;   // an open segment is closed first

inline constexpr int kSlots = 4;           // devices open at a time
inline constexpr int kStackLevels = 10;    // transformation stack
inline constexpr int kVersion = 9408;

using Matrix = std::array<float, 16>;      // 4 x 4, column by column: m[4*(j-1) + i-1] = (i, j)

// The reentrant polygon clipper between the first vertex of a polygon and its close.
struct ClipperPlane {
  int has_first = 0;
  std::array<float, 4> first{}, last{};
  int last_outside = 0;
  int pending = 0;
};
struct ClipperState {
  std::array<ClipperPlane, 7> plane{};   // planes 1..6
  int lowest = 999;                      // lowest plane that has a first point
  int pen = 1;                           // 1: the next output point is a move, 3: a draw
  int any_output = 0;
  std::array<float, 3> first_out{};
};

struct ErrorContext {
  int message = 0, routine = 0, argument = 0, severity = 0, call = 0, value = 0;
};

// The display-file layer and the picture buffer are separate modules; they plug in here.
struct StoreHooks {
  void (*display_file)(int function_code) = nullptr;   // record layer: codes 2 and 4
  // The record layer takes a run of positions as code 2 would take them one by one; it answers
  // how many it took before one of them left DRVSTA other than 0 (that one not counted).
  int (*display_run)(std::span<const RunPoint> run) = nullptr;
  // The record layer takes one position (instruction word, window x and y) as code 2 would
  // take it from DRVCOM; it answers DRVSTA.
  int (*display_position)(std::int32_t word, float x, float y) = nullptr;
  // Picture-buffer operations (1 begin storing ID, 2 close, 4 delete a device's segments,
  // 6 move the open segment to a new extension block); the answer of code 6 is the new block
  // or -1.
  int (*picture_buffer)(int code, int value) = nullptr;
};

// Position instructions held back to go out as one run (SNDPOS): the routing and device they
// were produced for, and for each the error context of the routine that produced it.
inline constexpr int kRunPoints = 256;
struct PendingRun {
  int count = 0;
  int key = 0;                                  // routing and device (run_key), 0 = none
  int direct = 0, record = 0, both = 0, slot = 0, code = 0;
  std::array<RunPoint, kRunPoints> points{};
  struct Origin {
    int routine = 0, argument = 0, call = 0;
  };
  std::array<Origin, kRunPoints> origin{};
};

// Fill styles 3..10 have hatch angles and patterns of their own (index style - 3).
inline constexpr int kFillStyles = 8;
inline constexpr int kPatternCells = 256;
struct FillPattern {
  int nx = 0, ny = 0;                          // cells per row, rows
  std::array<int, kPatternCells> cells{};      // colour indices, row by row, row 1 first
};
namespace detail {
struct PatternOnes {
  int nx, ny;
  std::array<int, 7> set;   // cell numbers from 1 that hold 1 (0 ends the list)
};
inline constexpr PatternOnes kPatternOnes[kFillStyles] = {
    {2, 2, {2, 3}},           {2, 2, {2, 4}},       {2, 2, {}},
    {4, 4, {1, 6, 8, 11}},    {4, 4, {1, 6, 11, 14}}, {4, 4, {3, 7, 9, 10, 11, 12, 15}},
    {4, 4, {1, 11}},          {4, 4, {6, 9, 10, 11, 14}}};
}  // namespace detail
[[nodiscard]] constexpr std::array<FillPattern, kFillStyles> default_fill_patterns() {
  std::array<FillPattern, kFillStyles> out{};
  for (int s = 0; s < kFillStyles; ++s) {
    out[s].nx = detail::kPatternOnes[s].nx;
    out[s].ny = detail::kPatternOnes[s].ny;
    for (int cell : detail::kPatternOnes[s].set)
      if (cell > 0) out[s].cells[cell - 1] = 1;
  }
  out[2].cells = {1, 2, 3, 4};   // style 5: four colours
  return out;
}

struct DeviceSlot {
  int code = 0;                  // driver code, 0 = free
  int segment_class = 0, capability = 0, flags = 0, own_patterns = 0, own_hatches = 0;
  int window = 0;                // current device window
  std::array<int, 8> colour_codes{};
  bool one_colour = false;       // every colour but 0 drawn as index 1 (set_one_colour)
  // Hatch and pattern definitions already sent to the device of this slot (styles 3..10).
  std::array<std::uint8_t, kFillStyles> hatch_defined{}, pattern_defined{};
};

struct TextDefaults {            // the text routines' words the first call sets
  int escape = 42;
  float char_width = 0.0125f, char_height = 0.025f;
  float letter_width = 0.7f, letter_height = 0.5f;
  float rot_sin = 0, rot_cos = 1, shear = 0, angle = 0;
  int software = 1, size_set = 0;
  float just_x = 0, just_y = 0;
  int just_send = 0;
  int language = 2, glyph_language = 2, font = 0, stroke_font = 0, font_send = 0;
  int proportional = 1;
  // Flags that make ratios, justification and font and language be sent again (picture begin).
  int send_ratios = 0, send_just = 0, send_font = 0;
};

struct Kernel {
  int initialised = 0;
  ErrorContext err;
  // Context words of the library's packages: word 3 the diagram package's set-up state (2 set
  // up), word 5 graphic input, word 7 the diagram package's initialised flag. QELD clears them.
  std::array<int, 10> context{};

  // Devices.
  int cur_code = 0;
  int cur_slot = 0;              // 1..4, 0 = none
  int cur_number = -1;           // device number mod 100, -1 = none
  int background = -1;
  std::array<DeviceSlot, kSlots> slot{};

  // Pictures and routing.
  int open_segment = 0;
  int noseg_flag = -1;           // -1 after start and ENDPIC, 0 after BGNPIC, 1 once warned
  int retain = 0;
  int target = 0;                // 0 device only, 1 picture buffer as well
  int buffer_mode = 0;
  int buffer_head = 0, buffer_current = 0;   // handles of main blocks
  int defer = 0;
  int medium_full_reported = 0;   // a full medium without room was reported in this picture
  int route_direct = 1, route_record = 0, route_both = 0;
  StoreHooks hooks;
  PendingRun run;
  // 1 while the state the line routines' usual recorded draw needs is known to hold (see
  // gfxline.cpp); they set it after checking that state whole, and every routine entry clears it.
  int line_ready = 0;

  // Attributes.
  int colour_index = 1;
  int colour_word = 0;
  int style1 = 0, style2 = 0;
  int named_depth = 0;
  int pick = 1;
  float line_width = 0.5f;
  int marker_scale = 0;
  int insert_colour = 0;
  TextDefaults text;
  int software_polygon = 1;
  float cell_x = 0.01f, cell_y = 0.01f, hatch_ref_x = 0, hatch_ref_y = 0, hatch_space = 0.01f;
  // Hatch angles of styles 3..10 in radians, and their patterns.
  std::array<float, kFillStyles> hatch_angle{2.35619f, 1.5708f, 0.785398f, 0.0f,
                                             2.74889f, 1.9635f, 1.1781f,   0.392699f};
  std::array<FillPattern, kFillStyles> pattern = default_fill_patterns();

  // Transformations, window and viewport.
  int mat_active = 0;
  Matrix m{};
  int depth = 0;
  std::array<Matrix, kStackLevels> stack_m{};
  std::array<int, kStackLevels> stack_active{};
  int mode_bits = 0;
  int comp_mode = 0;
  int win_pending = 0;
  std::array<float, 6> win_limits{0, 1, 0, 1, 0, 1};
  std::array<float, 6> win_block{1, 0.5f, 1, 0.5f, 1, 0.5f};
  int vp_pending = 0;
  std::array<float, 6> vp_block{1, 0.5f, 1, 0.5f, 1, 0.5f};
  float tolerance = 0.000001f;
  Matrix inverse{};              // WINUSR's inverse (zeros until computed)
  int inverse_valid = 0;
  int dim_mode = 0;              // 2 after a two-dimensional window
  ClipperState clipper;

  // The pen.
  std::array<float, 3> cur{};            // current point, user coordinates
  std::array<float, 4> cur_win{0, 0, 0, 1};  // current window point, homogeneous
  std::array<float, 4> in{};             // input point
  int kind = 0, line_code = 0;
  int pen_up = 1;
  int last_ltype = 1;
  int clipping = 0;
  int clip_result = 0;
  std::array<float, 3> clip_start{}, clip_end{};
  float marker_size = 0;
  int marker_flag = 1;

  // Device option store.
  std::array<std::int32_t, 20> iopt{};
  std::array<float, 20> ropt{};
  std::array<std::string, 10> topt{};
  std::array<int, 10> toptln{};

  // Memory blocks obtained by BUFALC; handle k is entry k - 1 (empty = given back).
  std::vector<std::vector<std::int32_t>> blocks;
};
namespace detail {
extern Kernel g_kernel;
}
// The library's one state block (a plain object: it is read several times for every point).
inline Kernel& K() { return detail::g_kernel; }

// Sends the pending run of positions (SNDPOS) the way its points would have gone one by one;
// KEEP_BLOCK: DRVCOM holds an instruction or request being sent, and is left as it was.
void flush_run(bool keep_block);
inline void settle_run(bool keep_block) {
  if (K().run.count != 0) flush_run(keep_block);
}

// Resets the whole library: kernel, DRVCOM, dispatch table (tests).
void gfx_reset_for_tests();

// The whole of ENTRTN (its usual case is answered inline below).
[[nodiscard]] int entry_checks(int routine, int entry_class);
// Returns 1 when the routine shall go on, 0 when it shall return at once.
[[nodiscard]] inline int ENTRTN(int routine, int entry_class) {
  Kernel& k = K();
  k.line_ready = 0;
  // A primitive in an open picture of a set-up library with no run of positions to send (the
  // line routines add to it): only the error context changes. It is called for every point.
  if (entry_class == kPrimitive && k.open_segment != 0 && k.initialised != 0 &&
      (k.run.count == 0 || routine == 104 || routine == 106 || routine == 107)) {
    k.err.routine = routine;
    k.err.call += 1;
    k.err.argument = 0;
    k.err.message = 0;
    return 1;
  }
  return entry_checks(routine, entry_class);
}
// Error 113 for VALUE; returns VALUE.
int range_error(int value);
// VALUE when LOW <= VALUE <= HIGH, else error 113 (fatal). The caller sets the argument number.
[[nodiscard]] inline int CHKINT(int value, int low, int high) {
  if (value >= low && value <= high) return value;
  return range_error(value);
}
// Sets the argument number of the error context (before CHKINT and range checks).
inline void set_argument(int argument) { K().err.argument = argument; }
// Routine 17: re-initialises the library.
void QELD();
void FSTDEF();
void DEVDEF();
// Routine 310: attribute words into IATR (up to 5) and RATR (up to 2); returns NR.
int DATATR(std::span<std::int32_t> iatr, int ni, std::span<float> ratr, int nr);
// Routine 306: the window limits.
void DATWIN(std::array<float, 6>& w);
// Routine 320: the current point in user coordinates while a segment is open, else zeros.
void DATUSR(float& x, float& y, float& z);

// Small services.
void IDNMAT(Matrix& m);
void CPYWDS(std::span<const std::int32_t> a, std::span<std::int32_t> b, int n);
// Obtains a zeroed block of N words owned by the library; its handle (1 and up), 0 when none.
[[nodiscard]] int BUFALC(int n);
void BUFREL(int handle);
// The words of block HANDLE (empty span for an unknown handle).
[[nodiscard]] std::span<std::int32_t> block_words(int handle);
[[nodiscard]] std::int32_t set_bit(std::int32_t word, int n);
[[nodiscard]] std::int32_t clear_bit(std::int32_t word, int n);

}  // namespace gfx
