// Graphic input: locators, buttons, picks of stored segments and waits for input. Every request
// goes to the driver of the tool's device as a control call with the tool's parameters in
// DRVCOM; the driver runs the interaction. A pick the driver leaves to the library is searched
// in the stored pictures by the display-file layer.
//
//   float x = 0, y = 0;
//   gfx::REQLOC(211, x, y);                 // wait for a locator position
//   const std::int32_t tools[] = {211, 3, -1};
//   const int fired = gfx::INWAIT(-1.0f, tools, words, 10, reals, 4);   // 0: no event
//
// A tool is numbered 100 * class + index (locators 201-299, buttons 400-499, the hit tool 3);
// bits 10-15 of a tool number may name the device that serves it.
#pragma once

#include <cstdint>
#include <span>

namespace gfx {

inline constexpr int kHitTool = 3;
inline constexpr int kWindowTool = 802;    // tells the driver which device window takes input
inline constexpr int kMaxWaitTools = 20;
inline constexpr int kMaxHitWords = 10;    // the segment, then up to 9 names
inline constexpr int kMaxHitPolygon = 10000;
inline constexpr int kHitBatch = 58;       // polygon points sent at a time

// Control requests (ECHTOL) that the screen driver hands to its window side.
inline constexpr int kWaitFlagRequest = 911;  // (1) just before a wait of the menu, (0) after
inline constexpr int kScrollRequest = 912;    // (window, pixels down)
// (window, 1): the window's headless pages wait while a line is typed into it; (window, 0):
// they are due again at its next clear or wait.
inline constexpr int kHoldPagesRequest = 913;

// Commands the library writes as the first integer of a tool's parameters.
inline constexpr std::int32_t kSampleNow = -2;
inline constexpr std::int32_t kPolygonFollows = -3;

// The driver tool code of TOOL (bits 10-15 ignored): 256 * (t div 100) + t mod 100.
[[nodiscard]] constexpr int tool_code(int tool) {
  const int t = tool % 1024;
  return 256 * (t / 100) + t % 100;
}
// The tool number a driver tool code names: 100 * (code div 256) + code mod 256.
[[nodiscard]] constexpr int tool_of_code(int code) { return 100 * (code / 256) + code % 256; }

// The input state: set up at the first call that goes through INPENT after a library start.
struct InputState {
  std::int32_t events[kMaxWaitTools]{};   // tools in event mode (no routine enables one)
  int event_count = 0;
  int last_window = 0;                    // device window of the last tool read
  std::int32_t request_list[2]{0, -1};    // REQLOC's one-tool list
};
InputState& IS();
void input_reset_for_tests();

// Internal routines.
// Routine entry for ROUTINE with TOOL checked against CHECK_CLASS (0-6); MODE 1: the tool must
// not be in event mode, 2: it must be. Answers 1 to go on, 0 when the entry refuses.
[[nodiscard]] int INPENT(int routine, int tool, int check_class, int mode);
// One parameter transfer: OPERATION 73 writes NI integers and NR reals to TOOL, 72 reads them.
// OFFSET places the counts among the caller's arguments (offset + 3, offset + 5) in reports.
void TOLXFR(int operation, int offset, int tool, std::span<std::int32_t> iarr, int ni,
            std::span<float> rarr, int nr);
// Waits until a tool of TOOLS (ended by -1, at most 20) fires and reads its parameters; the
// position of that tool in the list, 0 when the driver reports no input.
[[nodiscard]] int TOLWAI(float timeout, std::span<const std::int32_t> tools,
                         std::span<std::int32_t> iarr, int ni, std::span<float> rarr, int nr);
// Makes the device TOOL names current (only at POSITION 1) and gives its driver tool code.
void TOLSEL(int tool, int position, std::int32_t& code);

// Routine 242: NI integers and NR reals to a tool of 2-999 (echo, aperture, prompts).
void ECHTOL(int tool, std::span<const std::int32_t> iarr, int ni, std::span<const float> rarr,
            int nr);
// Routine 82: the same without a tool check.
void WRITOL(int tool, std::span<const std::int32_t> iarr, int ni, std::span<const float> rarr,
            int nr);
// Routine 81: reads NI integers and NR reals of a tool.
void REATOL(int tool, std::span<std::int32_t> iarr, int ni, std::span<float> rarr, int nr);
// Routine 228: samples locator TOOL (201-299) now.
void SMPLOC(int tool, float& x, float& y);
// Routine 229: samples button TOOL (400-499) now; ANSWER = TOOL.
void SMPBUT(int tool, int& answer, int& state);
// Routine 223: waits for locator TOOL (201-299); X and Y stay when nothing came.
void REQLOC(int tool, float& x, float& y);
// Routine 80: waits for a tool of TOOLS (see TOLWAI); 0 when no event came, and then the
// arrays are left as they were.
[[nodiscard]] int INWAIT(float timeout, std::span<const std::int32_t> tools,
                         std::span<std::int32_t> iarr, int ni, std::span<float> rarr, int nr);
// Routine 245: the device window in which the last tool was read.
void READWI(int& window);
// Routine 412: tells the driver which device windows take input.
void INPDWI(int first, int second);
// Routine 226: samples a pick with the hit tool (3): WORDS = the segment, then the names of the
// groups around the picked primitive, outermost first, at most WANTED (1-10) of them; COUNT
// the words given (0: nothing hit).
void SMPHIT(int tool, int wanted, std::span<std::int32_t> words, int& count);
// Routine 219: the next hit of the same search; COUNT 0 when there is none more, -1 when no
// search is in progress.
void NXTHIT(int wanted, std::span<std::int32_t> words, int& count);
// Routine 218: the hit polygon (3-10000 points, NDC, relative to the hit point) for the
// polygon pick modes.
void HITPOL(std::span<const float> xs, std::span<const float> ys, int n);

}  // namespace gfx
