// Graphics kernel state, first-call defaults and the routine entry.
//
// Rules that always hold:
//  1. Every interface routine enters through ENTRTN before it touches any state, so the
//     first-call defaults run before anything else and the error context names the routine.
//  2. cur_slot == 0 exactly when cur_code == 0 and cur_number == -1 (no device current).
//  3. A slot's code is 0 (free) or a driver code no other slot holds.
#include "graphics/gfxkernel.h"

#include <cassert>

#include "graphics/dgpack.h"
#include "graphics/gfxbuffer.h"
#include "graphics/gfxdisplay.h"
#include "graphics/drvcom.h"
#include "graphics/gfxerror.h"
#include "graphics/gfxhit.h"
#include "graphics/gfxinput.h"
#include "graphics/gfxindex.h"
#include "graphics/gfxpicture.h"

namespace gfx {

namespace detail {
Kernel g_kernel;  // not constinit: its strings are not constant-initialised by every standard library
}

void gfx_reset_for_tests() {
  K() = Kernel{};
  reported_errors_reset();
  index_reset_for_tests();
  buffer_reset_for_tests();
  display_reset_for_tests();
  hit_reset_for_tests();
  input_reset_for_tests();
  dg_reset_for_tests();
  drvcom_reset_for_tests();
}

void FSTDEF() {
  Kernel& k = K();
  // Start values are the member initialisers (the call count starts again at 0); the hooks of
  // the storage modules and the flag just set survive.
  StoreHooks hooks = k.hooks;
  if (hooks.display_file == nullptr) hooks.display_file = DFLDRV;
  if (hooks.display_file == DFLDRV) {
    if (hooks.display_run == nullptr) hooks.display_run = DFLRUN;
    if (hooks.display_position == nullptr) hooks.display_position = DFLPOS;
  }
  if (hooks.picture_buffer == nullptr) hooks.picture_buffer = picture_buffer_hook;
  k = Kernel{};
  k.initialised = 1;
  k.hooks = hooks;
  // The blocks went with the kernel: nothing is stored or being recorded any more.
  BS() = BufferState{};
  DS() = DisplayState{};
  IDNMAT(k.m);
  DEVDEF();
}

void DEVDEF() {
  Kernel& k = K();
  k.cur_code = 0;
  k.cur_slot = 0;
  k.cur_number = -1;
  for (auto& s : k.slot) s.code = 0;
}

int entry_checks(int routine, int entry_class) {
  Kernel& k = K();
  // The line routines add to the pending run of positions; every other routine finds it sent.
  if (k.run.count != 0 && routine != 104 && routine != 106 && routine != 107) flush_run(false);
  if (k.initialised == 0) {
    k.initialised = 1;
    FSTDEF();
  }
  k.err.routine = routine;
  k.err.call += 1;
  k.err.argument = 0;
  k.err.message = 0;
  assert((k.cur_slot == 0) == (k.cur_code == 0));
  if (entry_class < 0) return 1;
  if (entry_class == kPrimitive) {
    if (k.open_segment != 0) return 1;
    if (k.noseg_flag != 1) {
      ERRRPT(82, 0);
      k.noseg_flag = 1;
    }
    return 0;
  }
  if ((entry_class == kDevice || entry_class == kDeviceClosed) && k.cur_slot == 0) {
    ERRRPT(43, 0);
  }
  if (k.open_segment != 0 && entry_class != kDevice) {
    ERRRPT(72, k.open_segment);
    PICEND();
  }
  return 1;
}

int range_error(int value) {
  ERRRPT(113, value);
  return value;
}

void QELD() {
  Kernel& k = K();
  k.initialised = 0;
  (void)ENTRTN(17, kFree);
}

int DATATR(std::span<std::int32_t> iatr, int ni, std::span<float> ratr, int nr) {
  if (ENTRTN(310, kFree) == 0) return nr;
  set_argument(2);
  ni = CHKINT(ni, 0, 10000);
  set_argument(4);
  nr = CHKINT(nr, 0, 10000);
  const Kernel& k = K();
  const std::int32_t words[5] = {k.style1, k.colour_word, k.style2, k.pick, k.colour_index};
  for (int i = 0; i < ni && i < 5 && i < static_cast<int>(iatr.size()); ++i) iatr[i] = words[i];
  if (nr >= 1 && !ratr.empty()) ratr[0] = k.line_width;
  if (nr >= 2 && ratr.size() >= 2) ratr[1] = static_cast<float>(k.marker_scale) / 10.0f;
  return nr;
}

void DATWIN(std::array<float, 6>& w) {
  if (ENTRTN(306, kFree) == 0) return;
  w = K().win_limits;
}

void DATUSR(float& x, float& y, float& z) {
  if (ENTRTN(320, kFree) == 0) return;
  const Kernel& k = K();
  if (k.open_segment != 0) {
    x = k.cur[0];
    y = k.cur[1];
    z = k.cur[2];
  } else {
    x = y = z = 0;
  }
}

void IDNMAT(Matrix& m) {
  m.fill(0);
  m[0] = m[5] = m[10] = m[15] = 1;
}

void CPYWDS(std::span<const std::int32_t> a, std::span<std::int32_t> b, int n) {
  for (int i = 0; i < n && i < static_cast<int>(a.size()) && i < static_cast<int>(b.size()); ++i)
    b[i] = a[i];
}

int BUFALC(int n) {
  if (n < 1) return 0;
  auto& blocks = K().blocks;
  // The words are value-initialised, which zeroes them in one sweep of the memory.
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (blocks[i].empty()) {
      blocks[i] = std::vector<std::int32_t>(static_cast<std::size_t>(n));
      return static_cast<int>(i) + 1;
    }
  }
  blocks.emplace_back(static_cast<std::size_t>(n));
  return static_cast<int>(blocks.size());
}

void BUFREL(int handle) {
  auto& blocks = K().blocks;
  if (handle >= 1 && handle <= static_cast<int>(blocks.size()))
    std::vector<std::int32_t>().swap(blocks[handle - 1]);
}

std::span<std::int32_t> block_words(int handle) {
  auto& blocks = K().blocks;
  if (handle < 1 || handle > static_cast<int>(blocks.size())) return {};
  return blocks[handle - 1];
}

std::int32_t set_bit(std::int32_t word, int n) {
  if (n < 0 || n >= 32) return word;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(word) | (1u << n));
}

std::int32_t clear_bit(std::int32_t word, int n) {
  if (n < 0 || n >= 32) return word;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(word) & ~(1u << n));
}

}  // namespace gfx
