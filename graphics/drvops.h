// Drivers as tables of operations: a driver fills one DriverOps and hands every call of its
// entry to run_driver, which decodes DRVCOM (function code, instruction word, control word)
// and calls the matching operation. A null operation means the device does without: the
// request is ignored and its answer words stay as the kernel set them.
//
//   const gfx::DriverOps kOps{.open = xx_open, .draw = xx_draw, .end = xx_end};
//   void DRVXXX(int function_code) { gfx::run_driver(kOps, function_code); }
//   ... gfx::set_driver(code, DRVXXX) at the start-up.
//
// Adding an operation: a member here and its one line in run_driver.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "graphics/drvcom.h"
#include "graphics/drvins.h"

namespace gfx {

// The open request (control code 0) as the kernel builds it.
struct OpenRequest {
  int slot = 0;                  // device slot 1..4
  int variant = 0;               // device number div 100
  int number = 0;                // device number mod 100
  int language = 0;              // initial national character set
  int buffer_head = 0;           // handle of the picture-buffer chain head
  std::array<std::int32_t, 10> options{};   // integer options 1..10
  [[nodiscard]] std::int32_t option(int k) const { return options[k - 1]; }
};
// What the device answers to the open.
struct OpenAnswer {
  int segment_class = 0, capability = 0, flags = 0;
};

// A point of a position instruction in window coordinates.
struct Point {
  float x = 0, y = 0, z = 0;
};
// A viewport or window block: x extent, x centre, y extent, y centre, z extent, z centre.
using Block = std::array<float, 6>;
using Words = std::span<const std::int32_t>;

struct DriverOps {
  // Function codes 1 and 3.
  void (*defaults)() = nullptr;                        // before the open request
  void (*end)() = nullptr;                             // end of output (the release)

  // Control requests (function code 4).
  OpenAnswer (*open)(const OpenRequest&) = nullptr;
  void (*inquire)(DriverBlock&) = nullptr;             // answer with answer_inquiry
  void (*storage)(DriverBlock&) = nullptr;             // storage area of the open segment
  int (*status)() = nullptr;                           // takes the pending error (0 none)
  int (*segment_length)() = nullptr;                   // words the stored segment used
  void (*flush)() = nullptr;                           // update: all drawn reaches the device
  void (*escape)(DriverBlock&) = nullptr;              // control code 9
  void (*await_input)(DriverBlock&) = nullptr;         // control code 6: wait for an input
  void (*read_input)(DriverBlock&) = nullptr;          // control code 8: hand the input over
  // Control code 10: DRVCP(1) characters from the current point, DRVCP(2..3) the baseline and
  // DRVCP(4..5) the up point relative to it (reals, NDC); the answer replaces them with the
  // text's baseline and height vectors. Without it the two given vectors stand.
  void (*text_extent)(DriverBlock&) = nullptr;

  // Drawing instructions (function code 2). A record-keeping device takes every instruction
  // and control request as it stands, before the decoded operation.
  void (*record)(const DriverBlock&) = nullptr;
  void (*record_control)(const DriverBlock&) = nullptr;

  void (*justify)(float x, float y) = nullptr;
  void (*marker_size)(float size) = nullptr;
  void (*letter_fractions)(float width, float height) = nullptr;
  void (*viewport)(const Block&) = nullptr;
  void (*window)(const Block&) = nullptr;

  void (*move)(Point) = nullptr;
  void (*draw)(Point) = nullptr;
  void (*second_point)(Point) = nullptr;
  void (*third_point)(Point) = nullptr;
  // A run of position instructions (function code 5) in one call, in place of one move, draw,
  // second or third point each. Without it a run reaches the driver as those one at a time,
  // each with DRVCOM holding its instruction as a single send would.
  void (*positions)(std::span<const RunPoint> run) = nullptr;

  void (*text)(int kind, std::string_view chars) = nullptr;   // kind: txt::kDevice, kMatrix

  void (*marker)(int type) = nullptr;
  void (*line_type)(int type) = nullptr;
  void (*line_width)(int index) = nullptr;
  void (*colour_code)(int code) = nullptr;
  void (*clear)(int mode) = nullptr;                   // new page; atr::kRelease ends output
  void (*arc)(int clockwise) = nullptr;
  void (*fill_area)(int control) = nullptr;            // 0 closes the area
  void (*language)(int language) = nullptr;
  void (*font)(int font) = nullptr;

  void (*segment_begin)(int segment) = nullptr;
  void (*segment_end)() = nullptr;

  // Device-window command OPERATION (class 2 sub-code) on window WINDOW, parameters DRVIW(2..).
  void (*device_window)(int operation, int window, Words params) = nullptr;
  // The display-file signals of the replay (class 13), by sub-code.
  void (*replay_clear)(int value) = nullptr;           // 0: clear for a redraw
  void (*replay_begin)() = nullptr;                    // 1: a stored segment is replayed
  void (*save_restore)(int value) = nullptr;           // 2: 1 saves the attributes, else restores
  void (*drawing_mode)(int mode) = nullptr;            // 3: 1 erase, 0 normal
  void (*highlight)(int on, int colour) = nullptr;     // 4: 1 with DRVIW(2) the colour, else off

  void (*colour)(int index) = nullptr;
  void (*colour_table)(int first, Words rgb) = nullptr;   // red, green, blue triples
  void (*pattern)(Words params) = nullptr;
  void (*hatch)(int style, int angle) = nullptr;
  void (*image_start)(Words header) = nullptr;
  void (*image_end)() = nullptr;
  void (*cell_run)(Words params) = nullptr;            // start x, y, cell colour indices
  void (*pixel_span)(int x1, int x2, int y) = nullptr;

  void (*software_fill)(int on) = nullptr;
  void (*fill_kind)(int value) = nullptr;
  void (*width_tenths)(int tenths) = nullptr;
  void (*dash_scale)(int tenths) = nullptr;
};

// Serves FUNCTION_CODE for the driver of table OPS from DRVCOM (function code 5: the run of
// run_points()).
void run_driver(const DriverOps& ops, int function_code);

// The sub-code of a position instruction word.
[[nodiscard]] constexpr int position_sub(std::int32_t word) { return (word >> kSubShift) & 15; }
// How a position instruction of sub-code SUB acts on the pen: moves (0, 1, 2) and draws (3).
[[nodiscard]] constexpr bool is_move(int sub) { return sub == 0 || sub == pos::kMove || sub == 2; }

// The body of a driver's positions operation: each position of RUN to the driver's own
// operations, as the decoder hands them over one at a time (and, unlike a call through the
// table, open to inlining).
template <auto Move, auto Draw, auto Second, auto Third>
inline void serve_positions(std::span<const RunPoint> run) {
  for (const RunPoint& p : run) {
    const Point q{p.x, p.y, p.z};
    const int sub = position_sub(p.word);
    if (sub == pos::kDraw) {
      Draw(q);
    } else if (is_move(sub)) {
      Move(q);
    } else if (sub == pos::kSecond) {
      Second(q);
    } else if (sub == pos::kThird) {
      Third(q);
    }
  }
}

// Answers an inquiry: the first min(DRVCP(1), WORDS) characteristics and the first
// min(DRVCP(3), REALS) geometry values.
void answer_inquiry(DriverBlock& d, const DeviceCharacteristics& c, int words,
                    const DeviceGeometry& g, int reals);

}  // namespace gfx
