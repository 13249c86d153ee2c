// The display-file layer: it records the drawing instructions of a stored picture segment as
// packed 16-bit values in the segment's words of a picture-buffer block, and reads them back to
// redraw device windows and to show, hide, move and highlight stored segments. It is called like
// a driver, DFLDRV(function code), with everything else in DRVCOM, and reaches the device only
// through DRVDSP. Positions are kept in 1/8192 of the normalised device range.
//
// Function codes: 2 an instruction, 4 a control (storage area 2, located segment 4, segment
// closed 5), 6 redraw the current device window, 8 highlight; 5, 7 and 9 go to the hit search
// (gfxhit.h), which shares this state.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <span>

#include "graphics/drvcom.h"

namespace gfx {

inline constexpr int kDflUnits = 8192;      // display-file units per normalised unit
inline constexpr int kDflRun = 50;          // words read by one copy; values in the save area
inline constexpr int kDflWriteBehind = 1024;   // words the write-behind buffer holds
inline constexpr int kDflBatch = 50;        // segments held by one pass of a visit
inline constexpr int kDflFrameWords = 6;    // length, header, window, priority, dx, dy
inline constexpr int kLongFormBit = 1024;   // position instruction value of the long form

// A position of the long form from its two stored values: the high value is signed, so a
// negative position reads back negative.
[[nodiscard]] constexpr std::int32_t long_position(int high, int low) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(high)) * 16384 + (low & 16383);
}

struct DisplayState {
  // The storage area of the segment being recorded.
  int block = 0, first = 0, last_usable = 0, last_written = 0, mode = 0;
  // Write-behind buffer: COUNT words from block word POS; HALF: the next value opens a word.
  std::array<std::int32_t, kDflWriteBehind> wb{};
  int wb_count = -1, wb_pos = 0;
  bool half = true;
  // Rest of an instruction that did not fit: positive in SAVE, negative still in DRVIW from
  // word REST_FIRST; the repeated instruction is then swallowed.
  int rest_count = 0, rest_first = 0;
  std::array<std::int32_t, kDflRun> save{};
  bool swallow = false;
  int open_id = 0, display = 0, last_length = 0;
  int loc_block = 0, loc_pos = 0;            // the located segment (control 4)
  float sx = kDflUnits, ox = 0, sy = kDflUnits, oy = 0;
  std::array<int, 4> update{-1, -1, -1, -1};  // per device slot
  bool hit_search = false;                   // a hit search is in progress

  // Reading.
  int rd_block = 0, rd_pos = 0, rd_end = 0, rd_next = 0, rd_count = 0, end_status = 0;
  std::int32_t rd_word = 0;
  bool rd_half = true;
  std::array<std::int32_t, kDflRun> rd{};

  // The visit of a device's segments (kept between calls for the hit search).
  struct Entry {
    int block = 0, pos = 0, priority = 0, window = 0;
  };
  struct Visit {
    bool stopped = false;          // stopped by the routine: the next visit resumes
    int slot = 0, mode = 0;
    int threshold = 0, skip = 0, lowest_left = 32767;
    bool overflow = false;
    int passes = 0;                // passes over the index so far
    bool in_batch = false;         // calling the batch (else scanning the index)
    int block = 0;                 // block being scanned
    std::int32_t key = 0;          // last key visited in it
    int resume_block = 0, resume_pos = 0;   // the segment to call again on resumption
    int batch_at = 0, batch_size = 0;
    std::array<Entry, kDflBatch> batch{};
  } visit;
  int window_filter = -1, last_selected = 0;
};
namespace detail {
extern DisplayState g_display;
}
// The layer's state (a plain object: it is read several times for every point).
inline DisplayState& DS() { return detail::g_display; }
void display_reset_for_tests();

// The layer's entry.
void DFLDRV(int function_code);

// Recording.
// Records the positions of RUN as code 2 would record them one by one; answers how many it
// took before one met the end of the storage area (that one not counted: its rest is kept as
// for a single position, and it must be repeated alone).
int DFLRUN(std::span<const RunPoint> run);
// Records position instruction WORD at window point (X, Y) as code 2 would record it from
// DRVCOM; answers DRVSTA (1: it met the end of the storage area, its rest is kept).
int DFLPOS(std::int32_t word, float x, float y);

// A short position record (instruction value WORD, X and Y, each below 2^16) when it fits in
// the area and in the write-behind buffer as they stand, as DFLPUT would store it; false leaves
// everything as it was.
[[gnu::always_inline]] inline bool put_short(DisplayState& s, std::uint32_t word, std::uint32_t x,
                                             std::uint32_t y) {
  // Held in registers: the buffer's words could alias them.
  const int count = s.wb_count, last = s.last_written;
  std::int32_t* wb = s.wb.data();
  if (s.half) {   // the record opens a word and fills one and a half
    if (count < 0 || count > kDflWriteBehind - 2 || last + 2 > s.last_usable) return false;
    wb[count] = static_cast<std::int32_t>(word | (x << 16));
    wb[count + 1] = static_cast<std::int32_t>(y);
    s.wb_count = count + 2;
    s.half = false;
    s.last_written = last + 2;
    return true;
  }
  // The record completes the last word and fills one more.
  if (count <= 0 || count > kDflWriteBehind - 1 || last + 1 > s.last_usable) return false;
  wb[count - 1] = static_cast<std::int32_t>(static_cast<std::uint32_t>(wb[count - 1]) | (word << 16));
  wb[count] = static_cast<std::int32_t>(x | (y << 16));
  s.wb_count = count + 1;
  s.half = true;
  s.last_written = last + 1;
  return true;
}
// True when a position may be recorded the short way (record_short): recording, no rest of an
// instruction waiting for room and no repeat to swallow.
[[nodiscard]] inline bool plain_recording(const DisplayState& s) {
  return !s.swallow && s.rest_count == 0 && s.mode != 0;
}
// The usual recorded position, while plain_recording holds and no run of positions is pending
// (the caller's tests): window point (X, Y) in the short form's range and room where the record
// goes. Records instruction value WORD (sub-code 0-9) as DFLPOS would, but for clearing
// hit_search (the caller's), and answers true; false leaves everything as it was.
[[gnu::always_inline]] inline bool record_short(DisplayState& s, std::uint32_t word, float x, float y) {
  // The scaling adds one half: in the short form's range the rounding is a truncation. The
  // range is 0 <= v < 32768: the truncated values below 32768 and both signs clear (NaN and
  // values beyond the integers truncate to INT_MIN; -0 takes the general way, which gives 0).
  const float vx = s.sx * x + s.ox, vy = s.sy * y + s.oy;
  const auto ix = static_cast<std::uint32_t>(static_cast<std::int32_t>(vx));
  const auto iy = static_cast<std::uint32_t>(static_cast<std::int32_t>(vy));
  const std::uint32_t signs = std::bit_cast<std::uint32_t>(vx) | std::bit_cast<std::uint32_t>(vy);
  if ((ix | iy) > 32767u || (signs >> 31) != 0) return false;
  return put_short(s, word, ix, iy);
}
void DFLPUT(std::span<const std::int32_t> values, int drviw_first);
void DFLREC();
void DFLSEG(int value);
void DFLSCL();
void DFLSIG(int cls, int sub, int value);
// Writes the write-behind buffer into the block; KEEP leaves its words for the next write.
void flush_write_behind(bool keep);

// Reading and display.
// Sets the reading up for the record stream of the segment at POS of BLOCK, which ends at
// word END.
void start_reading(int block, int pos, int end);
// Copies the next run of stream words into the reading buffer.
void refill_reading(DisplayState& s);
// The next value of the stream into VALUE; false at the stream's end.
inline bool next_value(DisplayState& s, std::int32_t& value) {
  if (!s.rd_half) {
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(s.rd_word) >> 16);
    s.rd_half = true;
    return true;
  }
  if (s.rd_pos >= s.rd_end) return false;
  s.rd_pos += 1;
  if (s.rd_next >= s.rd_count) refill_reading(s);
  s.rd_word = s.rd[static_cast<std::size_t>(s.rd_next++)];
  value = s.rd_word & 0xFFFF;
  s.rd_half = false;
  return true;
}
// Reads N values into OUT; the end status is left in DS().end_status: 0 all read, -1 the
// stream ended right before the last of them, 1 it ended earlier.
void DFLGET(std::span<std::int32_t> out, int n);
// Replays the segment at POS of BLOCK to the current driver; answers 1.
int DFLRPL(int block, int pos);
// Visits the stored segments of SLOT: mode 1 visible ones in ascending priority, mode 3
// visible and detectable ones in descending priority. ROUTINE answers negative to stop.
using VisitRoutine = int (*)(int block, int pos);
void DFLTRV(int slot, int mode, VisitRoutine routine);
// Redraws the stored segments of the current device that pass the window filter.
void DFLRDW();
void DFLSHO(int id, int mode);
void DFLMOV(int sub);
// Sets the update state of the current device (0 makes the held-back redraws).
void UPDSTA(int value);
// Routine 172: redraws on the background device; none can be selected.
void BACDRW();

// Shared by the recording and the display halves of the layer: the instructions that act on
// the picture (device-window redraw, move, update state, delete, segment bracket, visibility),
// DFLDRV code 6 and code 8.
void display_action(int cls, int sub, int id, int value);
void redraw_current_window();
void highlight();

}  // namespace gfx
