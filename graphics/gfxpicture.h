// Picture brackets and output routing: BGNPIC/ENDPIC open and close a picture segment; every
// routine that produces output builds one instruction in DRVCOM and hands it to OUTINS, which
// sends it to the current device, to the display-file layer, or to both.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "graphics/drvcom.h"
#include "graphics/drvins.h"
#include "graphics/gfxkernel.h"

namespace gfx {

// One-word instructions: class + 16 * value; attributes: class + 16 * sub-code + 256 * value.
void SNDINS(int cls, int value);
void SNDATR(int cls, int sub, int value);
// Parameter blocks: PARAMS follow the instruction word (count in bits 8 up, except class 5).
void SNDPAR(int cls, int sub, std::span<const std::int32_t> params);
void SNDPAR(int cls, int sub, std::span<const float> params);
// Sends the instruction now in DRVCOM.
void OUTINS();
// Routing and device of a position sent now, packed; a run holds positions of one key only.
[[nodiscard]] inline int run_key(const Kernel& k) {
  return 1 + k.route_direct + 2 * k.route_record + 4 * k.route_both + 8 * k.cur_slot +
         64 * k.cur_code;
}
// Adds POINT to run R of the kernel K; a full run is sent.
inline void add_to_run(const Kernel& k, PendingRun& r, const RunPoint& point) {
  const auto i = static_cast<std::size_t>(r.count++);
  r.points[i] = point;
  // The error context a position was made in is only needed where the display file may refuse
  // it (see flush_run).
  if (r.record != 0 || r.both != 0) r.origin[i] = {k.err.routine, k.err.argument, k.err.call};
  // As after a single send of the position (the run leaves DRVCOM holding its last one).
  DRVCOM().sta = 0;
  if (r.count == kRunPoints) flush_run(false);
}
// A position for the display file alone while no run is pending: recorded at once (answers
// true), without the dispatch of a send.
inline bool record_alone(Kernel& k, std::int32_t word, float x, float y, float z) {
  if (k.run.count != 0 || k.route_record == 0 || k.route_direct != 0 || k.route_both != 0 ||
      k.cur_slot == 0 || k.hooks.display_position == nullptr)
    return false;
  DriverBlock& d = DRVCOM();
  load_position(d, RunPoint{word, x, y, z});
  d.sta = 0;
  if (k.hooks.display_position(word, x, y) != 0) OUTINS();   // as a send after a full area
  return true;
}
// The whole of SNDPOS, out of line.
void position_send(int sub, float x, float y, float z);
// The body of SNDPOS (below), answering whether the position went to the display file alone
// (record_alone).
[[gnu::always_inline]] inline bool send_position(int sub, float x, float y, float z) {
  Kernel& k = K();
  PendingRun& r = k.run;
  const std::int32_t word = instruction_word(ins::kPosition, sub, 0);
  if (r.count != 0 && r.key == run_key(k)) {
    add_to_run(k, r, RunPoint{word, x, y, z});
    return false;
  }
  if (record_alone(k, word, x, y, z)) return true;
  position_send(sub, x, y, z);
  return false;
}
// Position instruction SUB (pos::kMove or pos::kDraw) of window point (X, Y, Z). While the routing and
// the device (or the display file) take runs, it joins the pending run, which goes out whole
// before anything else reaches the device or the display file, before any routine but the line
// routines, before an error report, and when it is full; otherwise it is sent at once.
[[gnu::always_inline]] inline void SNDPOS(int sub, float x, float y, float z) {
  (void)send_position(sub, x, y, z);
}
// Control request with N parameter words already in DRVCP; LETTER = 64 + control code.
void SNDCTL(int n, int letter);

// Routine 60: opens picture segment ID (1..268435455).
void BGNPIC(int id);
// Routine 61: closes the open segment.
void ENDPIC();
// The body of ENDPIC, also used when a routine needing a closed picture finds one open.
void PICEND();
// Routine 18: asks the current device to redraw its pictures.
void REDRAW();
// Routine 9: creates a picture buffer of NWORDS words (extensions of NEXT words, at most
// MAXEXT of them) and makes it the output target; IBUF = its handle.
void ALOBUF(int nwords, int next, int maxext, int& ibuf);
// Searches the buffer chain for main block IBUF; PREV = the buffer before it (0 at the head).
void BUFFND(int ibuf, int& prev, int& found);

}  // namespace gfx
