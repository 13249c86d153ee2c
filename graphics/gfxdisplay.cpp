// Display-file recording: the entry, the controls, the writer and segment begin and end.
//
// Stored segment, from its position p: p length, p+1 header word, p+2 device window, p+3
// priority, p+4 and p+5 displacement in display-file units, p+6 on the record stream: 16-bit
// values two to a word, the first in bits 0-15. A record is the instruction value (the low 16
// bits of the instruction word) and its operands:
//   name bracket 1 value; parameters (class 4, sub-codes 4 and 7) 3, sub-code 6 2 (reals times
//   8192); position short form 3 (X, Y up to 32767), long form 5 (instruction + 1024, then X and
//   Y as high and low 14 bits; the high value is signed); text, area and fill records DRVNW.
//
// Rules that always hold:
//  1. While recording, first <= last_written <= last_usable, and the write-behind buffer holds
//     the words last_written - count + 1 .. last_written when it is not empty.
//  2. An instruction that did not fit leaves a rest; the next storage area writes it and the
//     repeated instruction is swallowed, so a record is never stored twice or cut.
#include "graphics/gfxdisplay.h"

#include <algorithm>
#include <cmath>

#include "graphics/drvcom.h"
#include "graphics/drvins.h"
#include "graphics/gfxbuffer.h"
#include "graphics/gfxhit.h"
#include "graphics/gfxkernel.h"

namespace gfx {
namespace {

constexpr std::int32_t kUnitLimit = 1 << 29;   // positions are kept within +-2^29 units

// A real times the scale, truncated toward zero and kept inside the stored range.
std::int32_t to_units(float v) {
  if (!(v > -static_cast<float>(kUnitLimit))) return v != v ? 0 : -kUnitLimit;
  if (v >= static_cast<float>(kUnitLimit)) return kUnitLimit - 1;
  return static_cast<std::int32_t>(v);
}

std::span<const std::int32_t> drviw(int first, int n) {
  const DriverBlock& d = DRVCOM();
  n = std::clamp(n, 0, static_cast<int>(d.w.size()) - (first - 1));
  return std::span<const std::int32_t>(d.w.data() + (first - 1), static_cast<std::size_t>(n));
}

void write_run() {
  DisplayState& s = DS();
  if (s.wb_count > 0)
    CPYWRD(s.block, s.wb_pos, std::span<std::int32_t>(s.wb.data(), s.wb_count), s.wb_count, 1);
}

// DFLPUT of VALUES (never more than fit the save area), without its loop when they fit in the
// area and in the write-behind buffer as it stands.
template <std::size_t N>
inline void put_values(DisplayState& s, const std::int32_t (&values)[N]) {
  int count = s.wb_count;   // kept in a register: the buffer's words could alias it
  const bool join = !s.half && count > 0;   // the first value completes the last word
  const int words = join ? static_cast<int>(N) / 2 : (static_cast<int>(N) + 1) / 2;
  if (count < 0 || s.last_written + words > s.last_usable || count + words > kDflWriteBehind) {
    DFLPUT(values, 0);
    return;
  }
  auto low = [&](std::size_t i) { return static_cast<std::uint32_t>(values[i]) & 0xFFFFu; };
  std::int32_t* wb = s.wb.data();
  std::size_t i = 0;
  if (join) {
    wb[count - 1] = static_cast<std::int32_t>(static_cast<std::uint32_t>(wb[count - 1]) | (low(0) << 16));
    i = 1;
  }
  for (; i + 1 < N; i += 2) wb[count++] = static_cast<std::int32_t>(low(i) | (low(i + 1) << 16));
  if (i < N) wb[count++] = static_cast<std::int32_t>(low(i));
  s.half = i >= N;
  s.wb_count = count;
  s.last_written += words;
}

// Writes the write-behind buffer into the block and starts it again; a last word that is only
// half filled stays in the buffer as its first (it is written again once completed).
void restart_write_behind(DisplayState& s) {
  write_run();
  if (s.half) {
    s.wb_pos = s.last_written + 1;
    s.wb_count = 0;
  } else {
    s.wb[0] = s.wb[static_cast<std::size_t>(s.wb_count - 1)];
    s.wb_pos = s.last_written;
    s.wb_count = 1;
  }
}

// The record of position instruction WORD at window point (PX, PY); written into each of its
// callers, the recording's inner loops.
[[gnu::always_inline]] inline void record_position(DisplayState& s, std::int32_t instruction,
                                                   float px, float py) {
  // The scaling adds one half: rounded to the nearest unit on both sides of 0.
  const float vx = s.sx * px + s.ox, vy = s.sy * py + s.oy;
  const std::int32_t word = instruction & 0xFFFF;
  // Most points lie in the short form's range, where the rounding is a truncation.
  if (vx >= 0 && vx < 32768.0f && vy >= 0 && vy < 32768.0f) {
    const auto x = static_cast<std::uint32_t>(static_cast<std::int32_t>(vx));
    const auto y = static_cast<std::uint32_t>(static_cast<std::int32_t>(vy));
    if (put_short(s, static_cast<std::uint32_t>(word), x, y)) return;
    // A full write-behind buffer is written out and started again, when the area has room.
    if (s.wb_count > 0 && s.last_written + (s.half ? 2 : 1) <= s.last_usable) {
      restart_write_behind(s);
      if (put_short(s, static_cast<std::uint32_t>(word), x, y)) return;
    }
    const std::int32_t v[3] = {word, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
    put_values(s, v);
    return;
  }
  auto rounded = [](float v) { return to_units(v >= 0 ? v : std::floor(v)); };
  const std::int32_t x = rounded(vx);
  const std::int32_t y = rounded(vy);
  if (x >= 0 && x <= 32767 && y >= 0 && y <= 32767) {
    const std::int32_t v[3] = {word, x, y};
    put_values(s, v);
  } else {
    const std::int32_t v[5] = {word + kLongFormBit, x >> 14, x & 16383, y >> 14, y & 16383};
    put_values(s, v);
  }
}

void record_parameters(int sub) {
  const DriverBlock& d = DRVCOM();
  if (sub == par::kJustify || sub == par::kLetterFractions) {
    const std::int32_t v[3] = {d.iw(1), to_units(d.iwr(2) * kDflUnits),
                               to_units(d.iwr(3) * kDflUnits)};
    DFLPUT(v, 0);
  } else if (sub == par::kMarkerSize) {
    const std::int32_t v[2] = {d.iw(1), to_units(d.iwr(2) * kDflUnits)};
    DFLPUT(v, 0);
  } else if (sub == par::kWindow2 || sub == par::kWindow) {
    DFLSCL();
  }
}

void storage_area() {
  DisplayState& s = DS();
  DriverBlock& d = DRVCOM();
  s.first = d.CP(6);
  s.last_usable = d.CP(6) + d.CP(2) - 1;
  s.last_written = d.CP(6) + d.CP(3) - 1;
  s.mode = d.CP(4) & 7;
  s.block = d.CP(5);
  if (s.mode == 0) return;
  s.hit_search = false;
  if (s.rest_count == 0) return;
  // The rest of the instruction that filled the last area; a rest that still does not fit
  // stays pending, and the repeated instruction asks for more room.
  const int count = s.rest_count, first = s.rest_first;
  const std::array<std::int32_t, kDflRun> saved = s.save;
  s.rest_count = 0;
  const int sta = d.sta;
  d.sta = 0;
  if (count > 0) {
    DFLPUT(std::span<const std::int32_t>(saved.data(), static_cast<std::size_t>(count)), 0);
  } else {
    DFLPUT(drviw(first, -count), first);
  }
  s.swallow = s.rest_count == 0;
  d.sta = sta;
}

void control() {
  DisplayState& s = DS();
  DriverBlock& d = DRVCOM();
  switch (d.ctl & 127) {
    case ctl::kRequestBit + ctl::kStorage: storage_area(); break;
    case ctl::kRequestBit + ctl::kStoredSegment:
      s.loc_block = d.CP(3);
      s.loc_pos = d.CP(4);
      s.hit_search = false;
      break;
    case ctl::kRequestBit + ctl::kSegmentEnd:
      // An area no segment bracket came through (the device stores for itself) counts the
      // frame only.
      if (s.mode != 0 && s.open_id == 0) {
        d.CP(1) = s.last_written - s.first + 1;
        s.mode = 0;
      } else {
        d.CP(1) = s.last_length;
      }
      break;
    default: break;
  }
}

}  // namespace

namespace detail {
constinit DisplayState g_display;
}
void display_reset_for_tests() { DS() = DisplayState{}; }

void flush_write_behind(bool keep) {
  DisplayState& s = DS();
  write_run();
  if (!keep) s.wb_count = -1;
}

void DFLPUT(std::span<const std::int32_t> values, int drviw_first) {
  DisplayState& s = DS();
  const int n = static_cast<int>(values.size());
  for (int i = 0; i < n; ++i) {
    const std::uint32_t v = static_cast<std::uint32_t>(values[i]) & 0xFFFFu;
    if (!s.half && s.wb_count > 0) {
      s.wb[s.wb_count - 1] = static_cast<std::int32_t>(
          static_cast<std::uint32_t>(s.wb[s.wb_count - 1]) | (v << 16));
      s.half = true;
      continue;
    }
    if (s.last_written + 1 > s.last_usable) {
      flush_write_behind(false);
      DRVCOM().sta = 1;
      const int rest = n - i;
      if (rest > kDflRun && drviw_first > 0) {
        s.rest_count = -rest;
        s.rest_first = drviw_first + i;
      } else {
        s.rest_count = std::min(rest, kDflRun);
        std::copy_n(values.begin() + i, s.rest_count, s.save.begin());
      }
      return;
    }
    s.last_written += 1;
    if (s.wb_count < 0) {
      s.wb_count = 0;
      s.wb_pos = s.last_written;
    }
    if (s.wb_count == kDflWriteBehind) {
      write_run();
      s.wb_count = 0;
      s.wb_pos = s.last_written;
    }
    s.wb[s.wb_count++] = static_cast<std::int32_t>(v);
    s.half = false;
  }
}

void DFLSCL() {
  DisplayState& s = DS();
  const Kernel& k = K();
  const auto& vp = k.vp_block;
  const auto& win = k.win_block;
  s.sx = vp[0] / win[0] * kDflUnits;
  s.sy = vp[2] / win[2] * kDflUnits;
  s.ox = vp[1] * kDflUnits - win[1] * s.sx + 0.5f;
  s.oy = vp[3] * kDflUnits - win[3] * s.sy + 0.5f;
}

void DFLSIG(int cls, int sub, int value) {
  DriverBlock& d = DRVCOM();
  d.nw = 0;
  d.iw(1) = instruction_word(cls, sub, value);
  DRVDSP(kDrvDraw);
  d.sta = 0;
}

void DFLSEG(int value) {
  DisplayState& s = DS();
  Kernel& k = K();
  if (value > 0) {
    DFLSCL();
    if (k.cur_slot != 0 && s.update[k.cur_slot - 1] == -1) s.update[k.cur_slot - 1] = k.defer;
    s.display = -s.mode;
    s.open_id = value;
    if (s.mode != 0 && s.last_written + 4 <= s.last_usable) {
      std::int32_t frame[4] = {k.cur_slot != 0 ? k.slot[k.cur_slot - 1].window : 0, 0, 0, 0};
      CPYWRD(s.block, s.last_written + 1, frame, 4, 1);
      s.last_written += 4;
    }
    s.wb_count = -1;
    s.half = true;
    return;
  }
  s.last_length = 0;
  if (s.mode != 0) {
    flush_write_behind(false);
    s.last_length = s.last_written - s.first + 1;
    // A segment neither shown nor hidden while open is drawn from the store now.
    if (s.display == -2 && k.route_both == 0) {
      s.loc_block = s.block;
      s.loc_pos = s.first;
      DFLSHO(s.open_id, 1);
    }
  }
  s.open_id = 0;
  s.display = 0;
  s.first = 0;
  s.mode = 0;
}

void DFLREC() {
  DisplayState& s = DS();
  DriverBlock& d = DRVCOM();
  if (s.swallow) {
    s.swallow = false;
    return;
  }
  // The repeat of an instruction whose rest is still waiting for room.
  if (s.rest_count != 0) {
    d.sta = 1;
    return;
  }
  const std::int32_t word = d.iw(1);
  const int cls = word & kClassMask;
  const int sub = (word >> kSubShift) & 15;
  // Classes without sub-code carry an identifier from bit 4 (up to 2^28 - 1).
  const int id = static_cast<int>(static_cast<std::uint32_t>(word) >> kSubShift);
  const bool on = s.mode != 0;
  const int nw = std::max(d.nw, 1);
  switch (cls) {
    case ins::kName:
      if (on) DFLPUT(drviw(1, 1), 1);
      break;
    case ins::kParameters:
      if (on) record_parameters(sub);
      break;
    case ins::kPosition:
      if (on && sub <= 9) record_position(s, d.iw(1), d.iwr(2), d.iwr(3));
      break;
    case ins::kText:
      if (on && sub == txt::kDevice) DFLPUT(drviw(1, nw), 1);
      break;
    case ins::kAttribute:
      if (sub != atr::kUpdateState && on) DFLPUT(drviw(1, 1), 1);
      break;
    case ins::kColour:
      if (on && sub != col::kTable) DFLPUT(drviw(1, nw), 1);
      break;
    case ins::kFill:
      if (on && sub <= 3) DFLPUT(drviw(1, nw), 1);
      break;
    case ins::kPriority:
      if (s.loc_block != 0) block_word(s.loc_block, s.loc_pos + 3) = d.iw(2);
      break;
    case ins::kDeviceWindow: case ins::kMoveSegment: case ins::kDeleteSegment:
    case ins::kSegment: case ins::kVisibility: {
      // Display actions replay through DRVCOM: the instruction is kept for the routing.
      const int saved_nw = d.nw;
      const auto saved = d.w;
      display_action(cls, sub, id, word >> kValueShift);
      d.nw = saved_nw;
      d.w = saved;
      break;
    }
    default: break;   // 0, 1, 13 and what is not listed
  }
  if (cls == ins::kAttribute && sub == atr::kUpdateState) {
    const int saved_nw = d.nw;
    const auto saved = d.w;
    display_action(cls, sub, id, word >> kValueShift);
    d.nw = saved_nw;
    d.w = saved;
  }
}

int DFLRUN(std::span<const RunPoint> run) {
  DisplayState& s = DS();
  DriverBlock& d = DRVCOM();
  s.hit_search = false;
  // A rest waiting for room, or its repeat to be swallowed: one at a time, as always.
  if (s.swallow || s.rest_count != 0) return 0;
  if (s.mode == 0) return static_cast<int>(run.size());
  for (std::size_t i = 0; i < run.size(); ++i) {
    const RunPoint& p = run[i];
    if (((p.word >> kSubShift) & 15) > 9) continue;
    record_position(s, p.word, p.x, p.y);
    if (d.sta != 0) {
      // The position met the area's end: its rest waits, and its repeat comes one at a time.
      return static_cast<int>(i);
    }
  }
  return static_cast<int>(run.size());
}

namespace {
// DFLPOS in every case.
[[gnu::noinline]] int record_position_instruction(std::int32_t word, float x, float y) {
  DisplayState& s = DS();
  DriverBlock& d = DRVCOM();
  if (s.swallow || s.rest_count != 0 || K().run.count != 0) {
    DFLDRV(kDrvDraw);
    return d.sta;
  }
  s.hit_search = false;
  if (s.mode != 0 && ((word >> kSubShift) & 15) <= 9) record_position(s, word, x, y);
  return d.sta;
}
}  // namespace

int DFLPOS(std::int32_t word, float x, float y) {
  DisplayState& s = DS();
  if (plain_recording(s) && K().run.count == 0 && ((word >> kSubShift) & 15) <= 9 &&
      record_short(s, static_cast<std::uint32_t>(word) & 0xFFFFu, x, y)) {
    s.hit_search = false;
    return DRVCOM().sta;
  }
  return record_position_instruction(word, x, y);
}

void DFLDRV(int function_code) {
  DisplayState& s = DS();
  settle_run(true);
  switch (function_code) {
    case kDrvDraw:
      s.hit_search = false;
      DFLREC();
      break;
    case kDrvControl: control(); break;
    case 6:
      s.hit_search = false;
      redraw_current_window();
      break;
    case 8: highlight(); break;
    case 5: case 7: DFLHIT(function_code); break;
    case 9: hit_polygon_batch(); break;
    default: break;
  }
}

}  // namespace gfx
