// Picture brackets and output routing.
//
// Rules that always hold:
//  1. open_segment != 0 exactly between BGNPIC and the end-of-segment instruction of PICEND.
//  2. An instruction is retried after a full medium only when the picture buffer gave a new
//     block; otherwise it is dropped, so OUTINS always ends.
#include "graphics/gfxpicture.h"

#include <algorithm>
#include <bit>
#include <iterator>

#include "graphics/drvcom.h"
#include "graphics/drvins.h"
#include "graphics/gfxdisplay.h"
#include "graphics/gfxerror.h"
#include "graphics/gfxindex.h"
#include "graphics/gfxkernel.h"

namespace gfx {
namespace {

constexpr int kMaxSegment = 268435455;
constexpr int kGuard = 12345;
// Retries of one instruction after the buffer gave a new block: a block always has room for
// one instruction, so more retries mean the buffer cannot make room.
constexpr int kMaxRetries = 4;

bool kernel_stores(const Kernel& k) {
  if (k.cur_slot == 0) return false;
  const int c = k.slot[k.cur_slot - 1].segment_class;
  return c == 1 || (c >= 3 && k.retain == 1);
}

// Whether positions sent now may wait in a run: whoever takes them (the display file, the
// driver) takes runs, and a position could only fail in the display file.
bool runs_allowed(const Kernel& k) {
  if (k.cur_slot == 0) return false;
  const bool store = k.route_record != 0 || k.route_both != 0;
  const bool device = store ? k.route_direct != 0 || k.route_both != 0 : true;
  if (store && k.hooks.display_run == nullptr) return false;
  return !device || driver_takes_runs();
}

void clear_storage_area() {
  DriverBlock& d = DRVCOM();
  for (int i = 1; i <= 6; ++i) d.CP(i) = 0;
}

}  // namespace

void position_send(int sub, float x, float y, float z) {
  Kernel& k = K();
  PendingRun& r = k.run;
  if (record_alone(k, instruction_word(ins::kPosition, sub, 0), x, y, z)) return;
  const int key = run_key(k);
  if (r.count != 0 && key != r.key) flush_run(false);
  if (r.count == 0) {
    if (!runs_allowed(k)) {
      DriverBlock& d = DRVCOM();
      load_position(d, RunPoint{instruction_word(ins::kPosition, sub, 0), x, y, z});
      OUTINS();
      return;
    }
    r.key = key;
    r.direct = k.route_direct;
    r.record = k.route_record;
    r.both = k.route_both;
    r.slot = k.cur_slot;
    r.code = k.cur_code;
  }
  add_to_run(k, r, RunPoint{instruction_word(ins::kPosition, sub, 0), x, y, z});
}

void flush_run(bool keep_block) {
  Kernel& k = K();
  PendingRun& r = k.run;
  const int n = r.count;
  if (n == 0) return;
  r.count = 0;
  DriverBlock& d = DRVCOM();
  DriverBlock kept;
  if (keep_block) kept = d;
  // The points go where they would have gone when they were produced.
  const int direct = k.route_direct, record = k.route_record, both = k.route_both;
  const int slot = k.cur_slot, code = k.cur_code, number = k.cur_number;
  k.route_direct = r.direct;
  k.route_record = r.record;
  k.route_both = r.both;
  k.cur_slot = r.slot;
  k.cur_code = r.code;
  k.cur_number = DEVNUM(r.code);
  // Nothing produces positions while the run goes out, so its points stay where they are.
  const std::span<const RunPoint> run(r.points.data(), static_cast<std::size_t>(n));
  if (k.route_record != 0 || k.route_both != 0) {
    d.sta = 0;
    const int taken = k.hooks.display_run(run);
    if (k.route_direct != 0 || k.route_both != 0) DRVRUN(run.first(static_cast<std::size_t>(taken)));
    // From the first position the display file could not take: one at a time, as produced.
    for (int i = taken; i < n; ++i) {
      const ErrorContext now = k.err;
      const PendingRun::Origin& o = r.origin[static_cast<std::size_t>(i)];
      k.err.routine = o.routine;
      k.err.argument = o.argument;
      k.err.call = o.call;
      load_position(d, run[static_cast<std::size_t>(i)]);
      OUTINS();
      k.err.routine = now.routine;
      k.err.argument = now.argument;
      k.err.call = now.call;
    }
  } else {
    DRVRUN(run);
  }
  k.route_direct = direct;
  k.route_record = record;
  k.route_both = both;
  k.cur_slot = slot;
  k.cur_code = code;
  k.cur_number = number;
  if (keep_block) d = kept;
}

void SNDINS(int cls, int value) {
  DriverBlock& d = DRVCOM();
  d.iw(1) = one_value_word(cls, value);
  d.nw = 1;
  OUTINS();
}

void SNDATR(int cls, int sub, int value) {
  DriverBlock& d = DRVCOM();
  d.iw(1) = instruction_word(cls, sub, value);
  d.nw = 1;
  OUTINS();
}

void SNDPAR(int cls, int sub, std::span<const std::int32_t> params) {
  DriverBlock& d = DRVCOM();
  // The instruction word and its parameters fill at most the whole block.
  const int n = static_cast<int>(std::min(params.size(), d.w.size() - 1));
  for (int i = 0; i < n; ++i) d.iw(2 + i) = params[i];
  d.iw(1) = instruction_word(cls, sub, cls == ins::kPosition ? 0 : n);
  d.nw = n + 1;
  OUTINS();
}

void SNDPAR(int cls, int sub, std::span<const float> params) {
  if (cls == ins::kPosition && (sub == pos::kMove || sub == pos::kDraw) && params.size() == 3) {
    // The caller has just stored the point value by value: the values are read one by one (a
    // wider read of two of them would wait until both stores are done).
    position_send(sub, params[0], params[1], params[2]);
    return;
  }
  std::int32_t words[std::tuple_size_v<decltype(DriverBlock::w)> - 1];
  const std::size_t n = std::min(params.size(), std::size(words));
  for (std::size_t i = 0; i < n; ++i) words[i] = std::bit_cast<std::int32_t>(params[i]);
  SNDPAR(cls, sub, std::span<const std::int32_t>(words, n));
}

void SNDCTL(int n, int letter) {
  Kernel& k = K();
  DriverBlock& d = DRVCOM();
  settle_run(true);
  d.ctl = 256 * n + letter;
  if (k.cur_slot == 0) {
    ERRRPT(43, 0);
    return;
  }
  const int code = ctl::code_of(letter);
  if (code >= ctl::kStorage && code <= ctl::kSegmentEnd && k.hooks.display_file != nullptr) k.hooks.display_file(4);
  DRVDSP(kDrvControl);
}

void OUTINS() {
  Kernel& k = K();
  DriverBlock& d = DRVCOM();
  settle_run(true);
  for (int retries = 0;; ++retries) {
    if (k.cur_slot == 0) {
      ERRRPT(43, 0);
      return;
    }
    d.sta = 0;
    if (k.route_record != 0 || k.route_both != 0) {
      if (k.hooks.display_file != nullptr) k.hooks.display_file(kDrvDraw);
      if (d.sta == 0) {
        if (k.route_direct != 0 || k.route_both != 0) DRVDSP(kDrvDraw);
        return;
      }
    } else {
      DRVDSP(kDrvDraw);
      if (d.sta == 0) return;
    }
    if (d.sta != 1 || k.target == 0) {
      ERRRPT(233, d.sta);
      return;
    }
    int block = -1;
    if (retries < kMaxRetries && k.hooks.picture_buffer != nullptr)
      block = k.hooks.picture_buffer(6, k.open_segment);
    if (block <= 0) {
      if (k.noseg_flag == 0) ERRRPT(13, k.open_segment);
      // No room can be made: say so once per picture and drop the instruction.
      if (k.medium_full_reported == 0) {
        k.medium_full_reported = 1;
        ERRRPT(12, k.open_segment);
      }
      return;
    }
  }
}

void BGNPIC(int id) {
  if (ENTRTN(60, kDeviceClosed) == 0) return;
  Kernel& k = K();
  DriverBlock& d = DRVCOM();
  set_argument(1);
  k.open_segment = CHKINT(id, 1, kMaxSegment);
  if (k.vp_pending > 0) SNDPAR(ins::kParameters, par::kViewport, std::span<const float>(k.vp_block));
  if (k.win_pending > 0) SNDPAR(ins::kParameters, par::kWindow, std::span<const float>(k.win_block));
  clear_storage_area();
  const int c = k.slot[k.cur_slot - 1].segment_class;
  if (kernel_stores(k)) {
    if (k.target == 0) ERRRPT(53, id);
    if (k.target == 1 && k.hooks.picture_buffer != nullptr) (void)k.hooks.picture_buffer(1, id);
  } else if (c == 2 && k.retain == 1) {
    d.CP(4) = 2;
  }
  SNDCTL(6, ctl::letter(ctl::kStorage));
  SNDINS(ins::kSegment, id);
  if (c == 2 && k.retain == 1) {
    d.CP(1) = 0;
    SNDCTL(1, ctl::letter(ctl::kStatus));
    if (d.CP(1) != 0) ERRRPT(d.CP(1), id);
  }
  k.last_ltype = 1;
  k.noseg_flag = 0;
  k.marker_scale = 10;
  k.pen_up = 1;
  k.marker_flag = 1;
  k.text.send_ratios = k.text.send_just = k.text.send_font = 1;
  k.colour_index = 1;
  k.medium_full_reported = 0;
  const DeviceSlot& slot = k.slot[k.cur_slot - 1];
  if ((slot.flags & 1) == 0 && slot.colour_codes[1] != 0) SNDATR(ins::kAttribute, atr::kColourCode, slot.colour_codes[1]);
  k.cur = {0, 0, 0};
  if (k.mat_active != 0) {
    k.cur_win = {k.m[12], k.m[13], k.m[14], k.m[15]};
  } else {
    k.cur_win = {0, 0, 0, 1};
  }
}

void ENDPIC() {
  if (ENTRTN(61, kPrimitive) == 0) return;
  PICEND();
}

void PICEND() {
  Kernel& k = K();
  DriverBlock& d = DRVCOM();
  if (k.named_depth > 0) {
    ERRRPT(161, k.named_depth);
    for (int i = 0; i < k.named_depth; ++i) SNDINS(ins::kName, 0);
    k.named_depth = 0;
  }
  SNDINS(ins::kSegment, 0);
  if (kernel_stores(k)) {
    d.CP(1) = 0;
    SNDCTL(1, ctl::letter(ctl::kSegmentEnd));
    if (k.target == 1 && k.hooks.picture_buffer != nullptr) (void)k.hooks.picture_buffer(2, 0);
  }
  k.pick = 1;
  k.open_segment = 0;
  k.colour_word = 0;
  k.style1 = k.style2 = 0;
  k.line_width = 0.5f;
  k.noseg_flag = -1;
  clear_storage_area();
  SNDCTL(6, ctl::letter(ctl::kStorage));
}

void REDRAW() {
  if (ENTRTN(18, kDevice) == 0) return;
  // Holding back and then releasing the updates redraws every window from the store; the
  // release sends the update request.
  UPDSTA(2);
  UPDSTA(0);
}

void ALOBUF(int nwords, int next, int maxext, int& ibuf) {
  if (ENTRTN(9, kPictureClosed) == 0) return;
  Kernel& k = K();
  k.buffer_mode = 2;
  if (nwords < 500) {
    set_argument(1);
    ERRRPT(113, nwords);
    return;
  }
  if (maxext < 0) {
    set_argument(3);
    ERRRPT(113, maxext);
    return;
  }
  if (maxext > 0 && next < 500) {
    set_argument(2);
    ERRRPT(113, next);
    return;
  }
  const int h = BUFALC(nwords);
  if (h == 0) {
    ERRRPT(194, 0);
    return;
  }
  std::span<std::int32_t> w = block_words(h);
  auto word = [&](int i) -> std::int32_t& { return w[static_cast<std::size_t>(i) - 1]; };
  word(1) = k.buffer_head;
  word(2) = 9;
  word(3) = nwords;
  word(5) = 0;
  word(6) = -maxext;
  word(7) = 0;
  word(8) = next;
  // The segment index keeps its control words in the last five words and grows downwards.
  IDXNIT(Index{h, nwords - 4});
  word(nwords - 1) = nwords - 4;
  word(nwords) = kGuard;
  word(4) = word(9) = nwords - 8 - kIndexFreshWords;   // words 9 .. N - 68
  k.buffer_head = h;
  k.buffer_current = h;
  k.target = 1;
  ibuf = h;
}

void BUFFND(int ibuf, int& prev, int& found) {
  prev = 0;
  found = 0;
  int before = 0;
  for (int b = K().buffer_head; b != 0;) {
    if (b == ibuf) {
      found = 1;
      prev = before;
      return;
    }
    std::span<std::int32_t> w = block_words(b);
    if (w.empty()) return;
    before = b;
    b = w[0];
  }
}

}  // namespace gfx
