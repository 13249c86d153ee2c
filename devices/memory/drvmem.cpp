// The memory pseudo-device.
//
// Rules that always hold:
//  1. start <= next <= end while recording; words are written only below end.
//  2. Staged words always belong at word numbers next - staged .. next - 1 of the block.
#include "devices/memory/drvmem.h"

#include <array>
#include <cstdint>

#include "graphics/drvcom.h"
#include "graphics/drvins.h"
#include "graphics/drvops.h"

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
// The driver's one state block.
MemState& ms() {
  static MemState s;
  return s;
}

// Writes the staged words into the area.
void write_staged() {
  MemState& s = ms();
  if (s.staged > 0)
    gfx::CPYWRD(s.block, s.next - s.staged, std::span<std::int32_t>(s.stage.data(), s.staged),
                s.staged, 1);
  s.staged = 0;
}

// Word I of the instruction being stored: from DRVCOM, or from the compressed form.
std::int32_t stored_word(int i) {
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
    s.stage[s.staged++] = stored_word(s.pending);
    s.next += 1;
  }
  s.pending = 0;
}

// Starts storing an instruction of WORDS words, whole or compressed.
void begin(int words, bool compressed) {
  MemState& s = ms();
  s.pending = 1;
  s.pending_words = words;
  s.pending_compressed = compressed;
  MEMSTO();
}

// Stores a position with only the coordinates that differ from the remembered point.
void compress_position() {
  MemState& s = ms();
  gfx::DriverBlock& d = gfx::DRVCOM();
  const std::int32_t word = d.iw(1);
  const int sub = gfx::decode(word).sub;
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

// Stores the drawing instruction in DRVCOM while recording (the class decides how).
void MEMPUT(const gfx::DriverBlock& d) {
  using namespace gfx;
  MemState& s = ms();
  if (s.mode == 0) return;
  if (s.pending != 0) {
    MEMSTO();
    return;
  }
  const Instruction i = decode(d.iw(1));
  switch (i.cls) {
    case 1:  // stored whole; the point and the stage start again
      begin(d.nw, false);
      s.remembered = {0, 0, 0};
      if (s.pending == 0) write_staged();
      break;
    case ins::kDeviceWindow: case ins::kName: case ins::kParameters: case ins::kText:
    case ins::kFill:
      begin(d.nw, false);
      break;
    case ins::kPosition:
      compress_position();
      break;
    case ins::kAttribute:
      if (i.sub != atr::kUpdateState) begin(d.nw, false);
      break;
    case ins::kSegment:
      s.remembered = {0, 0, 0};
      write_staged();
      break;
    case ins::kColour:
      if (i.sub == col::kIndex || i.sub == col::kPattern || i.sub == col::kHatch)
        begin(d.nw, false);
      break;
    default:
      break;  // 0, 6, 9, 13, 14, 15: nothing is stored
  }
}

// Open: not recording, nothing pending; the device keeps segments in the kernel's storage.
gfx::OpenAnswer MEMOPN(const gfx::OpenRequest&) {
  MemState& s = ms();
  s.words_per_coordinate = 1;
  s.mode = 0;
  s.staged = 0;
  s.start = 0;
  s.pending = 0;
  return {.segment_class = 1, .capability = 0, .flags = 1};
}

// Inquiry: words 8 and 16 and the geometry; the other integer words stay as they are.
void MEMINQ(gfx::DriverBlock& d) {
  d.iw(8) = 1;
  d.iw(16) = 5;  // device class
  static constexpr gfx::DeviceGeometry kGeometry{
      .width = 1.0f, .height = 1.0f, .real3 = 10000.0f, .metres_per_unit = 1.0f,
      .unit_x = 0.00001f, .real6 = 1.0f};
  gfx::answer_inquiry(d, {}, 0, kGeometry, 6);
}

// Storage area: the block, the recording mode and the word numbers of the area.
void MEMCON(gfx::DriverBlock& d) {
  MemState& s = ms();
  s.block = d.CP(5);
  s.mode = d.CP(4) & 7;
  s.start = d.CP(6);
  s.end = d.CP(6) + d.CP(2);
  s.next = d.CP(6) + d.CP(3);
}

// End of a stored segment: the words it used.
int MEMCNT() {
  const MemState& s = ms();
  return s.next - s.start;
}

constexpr gfx::DriverOps kMemory{
    .open = MEMOPN,
    .inquire = MEMINQ,
    .storage = MEMCON,
    .segment_length = MEMCNT,
    .record = MEMPUT,
};

}  // namespace

// The driver entry: every call goes through the operation table.
void DRVMEM(int function_code) { gfx::run_driver(kMemory, function_code); }

// Resets the driver state (tests).
void drvmem_reset_for_tests() { ms() = MemState{}; }

}  // namespace dev
