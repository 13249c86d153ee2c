// The memory pseudo-device.
//
// Rules that always hold:
//  1. start <= next <= end while recording; words are written only below end.
//  2. Staged words always belong at word numbers next - staged .. next - 1 of the block.
#include "devices/drvmem.h"

#include <array>
#include <cstdint>

#include "graphics/drvcom.h"

namespace dev {
namespace {

constexpr int kStageWords = 50;

struct MemState {
  int block = 0;       // handle of the library memory block
  int mode = 0;        // recording mode 0..7, 0 = not recording
  int start = 0, end = 0, next = 0;
  int words_per_coordinate = 1;
  std::array<std::int32_t, kStageWords> stage{};
  int staged = 0;
  int pending = 0;     // index (from 1) of the next word of an unfinished instruction, 0 none
  int pending_words = 0;
  bool pending_compressed = false;
  std::array<std::int32_t, 4> compressed{};
  std::array<float, 3> remembered{};
};
MemState& ms() {
  static MemState s;
  return s;
}

void write_staged() {
  MemState& s = ms();
  if (s.staged > 0)
    gfx::CPYWRD(s.block, s.next - s.staged, std::span<std::int32_t>(s.stage.data(), s.staged),
                s.staged, 1);
  s.staged = 0;
}

std::int32_t instruction_word(int i) {
  MemState& s = ms();
  return s.pending_compressed ? s.compressed[i - 1] : gfx::DRVCOM().iw(i);
}

// Moves the remaining words of the current instruction into the stage and the area.
void MEMSTO() {
  MemState& s = ms();
  gfx::DriverBlock& d = gfx::DRVCOM();
  for (; s.pending <= s.pending_words; ++s.pending) {
    if (s.next >= s.end || s.staged == kStageWords) {
      write_staged();
      if (s.next >= s.end) {
        d.sta = 1;
        return;
      }
    }
    s.stage[s.staged++] = instruction_word(s.pending);
    s.next += 1;
  }
  s.pending = 0;
}

void begin(int words, bool compressed) {
  MemState& s = ms();
  s.pending = 1;
  s.pending_words = words;
  s.pending_compressed = compressed;
  MEMSTO();
}

void compress_position() {
  MemState& s = ms();
  gfx::DriverBlock& d = gfx::DRVCOM();
  const std::int32_t word = d.iw(1);
  const int sub = (word >> 4) & 15;
  if (word / 256 != 0 || sub > 11) {
    begin(d.nw, false);
    return;
  }
  std::int32_t stored = word;
  int n = 1;
  for (int c = 0; c < 3; ++c) {
    const float v = d.iwr(2 + c);
    if (v == s.remembered[c]) {
      stored += 256 << c;
    } else {
      s.compressed[n++] = d.iw(2 + c);
      s.remembered[c] = v;
    }
  }
  s.compressed[0] = stored;
  begin(n, true);
}

void MEMPUT() {
  MemState& s = ms();
  gfx::DriverBlock& d = gfx::DRVCOM();
  if (s.mode == 0) return;
  if (s.pending != 0) {
    MEMSTO();
    return;
  }
  const std::int32_t word = d.iw(1);
  const int cls = word & 15;
  const int sub = (word >> 4) & 15;
  switch (cls) {
    case 1:
      begin(d.nw, false);
      s.remembered = {0, 0, 0};
      if (s.pending == 0) write_staged();
      break;
    case 2: case 3: case 4: case 7: case 12:
      begin(d.nw, false);
      break;
    case 5:
      compress_position();
      break;
    case 8:
      if (sub != 10) begin(d.nw, false);
      break;
    case 10:
      s.remembered = {0, 0, 0};
      write_staged();
      break;
    case 11:
      if (sub == 0 || sub == 2 || sub == 3) begin(d.nw, false);
      break;
    default:
      break;  // 0, 6, 9, 13, 14, 15: nothing is stored
  }
}

void MEMCTL() {
  MemState& s = ms();
  gfx::DriverBlock& d = gfx::DRVCOM();
  switch (d.ctl & 127) {
    case 64:  // open
      s.words_per_coordinate = 1;
      s.mode = 0;
      s.staged = 0;
      s.start = 0;
      s.pending = 0;
      d.CP(4) = 1;
      d.CP(5) = 0;
      d.CP(6) = 1;
      break;
    case 65: {  // inquiry
      d.iw(8) = 1;
      d.iw(16) = 5;
      static constexpr float kGeometry[6] = {1.0f, 1.0f, 10000.0f, 1.0f, 0.00001f, 1.0f};
      for (int i = 1; i <= d.CP(3) && i <= 6; ++i) d.set_rw(i, kGeometry[i - 1]);
      break;
    }
    case 66:  // storage area
      s.block = d.CP(5);
      s.mode = d.CP(4) & 7;
      s.start = d.CP(6);
      s.end = d.CP(6) + d.CP(2);
      s.next = d.CP(6) + d.CP(3);
      break;
    case 69:  // words used by the stored segment
      d.CP(1) = s.next - s.start;
      break;
    default:
      break;
  }
}

}  // namespace

void DRVMEM(int function_code) {
  if (function_code == gfx::kDrvDraw) MEMPUT();
  if (function_code == gfx::kDrvControl) MEMCTL();
}

void drvmem_reset_for_tests() { ms() = MemState{}; }

}  // namespace dev
