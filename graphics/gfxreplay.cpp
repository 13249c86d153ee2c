// Display-file replay: reading the record stream back, replaying one segment, visiting the
// segments of a device in priority order, redraws and the segment operations that change the
// picture on the device (delete, show, hide, move, highlight) with the update states.
//
// Update state of a device slot: -1 not set yet; 0 every show and hide is done at once; 2 they
// are held back; 3 something was held back and a full redraw is due.
//   -1 --first segment begins--> deferral mode (0)
//   any --update 2--> 2;  2 or 3 --update 0: all windows redrawn--> 0;  2 --a show or hide--> 3
//
// Rules that always hold:
//  1. A visit holds at most 50 segments at a time; every further pass starts at the lowest
//     priority left out and skips the ones of that priority already done.
//  2. Reading never passes the segment's end word, and the end word never passes the block.
#include <algorithm>
#include <cmath>
#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "graphics/drvcom.h"
#include "graphics/drvins.h"
#include "graphics/gfxbuffer.h"
#include "graphics/gfxdisplay.h"
#include "graphics/gfxerror.h"
#include "graphics/gfxkernel.h"
#include "graphics/gfxpicture.h"

namespace gfx {
namespace {

constexpr int kSelectiveErase = 0x20;
// Positions handed to the driver in one run by the replay (the kernel's runs are shorter: they
// wait for the next point, the replay's are read at once).
constexpr std::size_t kReplayRun = 1024;
constexpr std::int32_t kVisible = 1 << kVisibleBit;
constexpr std::uint32_t kDetectable = 1u << kDetectableBit;

int current_window() {
  const Kernel& k = K();
  return k.cur_slot != 0 ? k.slot[k.cur_slot - 1].window : 0;
}
int capability() {
  const Kernel& k = K();
  return k.cur_slot != 0 ? k.slot[k.cur_slot - 1].capability : 0;
}

void send() { DRVDSP(kDrvDraw); }

void cut_record() { ERRRPT(233, DS().end_status); }

// Display-file units to window coordinates: the segment's displacement and the scale.
struct ReplayScale {
  std::int32_t dx = 0, dy = 0;
  float fx = 0, gx = 0, fy = 0, gy = 0;
  [[nodiscard]] RunPoint point(std::int32_t word, std::int32_t x, std::int32_t y) const {
    return RunPoint{word, static_cast<float>(static_cast<long long>(x) + dx) * fx + gx,
                    static_cast<float>(static_cast<long long>(y) + dy) * fy + gy, 0.0f};
  }
  // Whether a 16-bit value plus the displacement stays within 32 bits.
  [[nodiscard]] bool small() const {
    constexpr std::int32_t kLimit = 1 << 30;
    return dx > -kLimit && dx < kLimit && dy > -kLimit && dy < kLimit;
  }
};

#if defined(__SSE2__)
// Two words of U and two of V as the shuffle selector IMM picks them.
template <int Imm>
__m128i pick(__m128i u, __m128i v) {
  return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(u), _mm_castsi128_ps(v), Imm));
}

// Four short position records that start at a word's start fill six words:
//   [x0|y0] [v1|x1] [y1|v2] [x2|y2] [v3|x3] [y3|v4]   (low half first)
// When v1, v2 and v3 equal VALUE (the instruction value of the first) the four points go to
// OUT as point() makes them, four at a time, and NEXT is v4; otherwise nothing is written and
// the answer is false. The scale must be small().
[[gnu::always_inline]] inline bool four_points(const std::int32_t* w, const ReplayScale& f,
                                               std::int32_t value, RunPoint* out,
                                               std::int32_t& next) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w));       // w0 w1 w2 w3
  const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 2));   // w2 w3 w4 w5
  const __m128i wx = pick<_MM_SHUFFLE(2, 1, 1, 0)>(a, c);   // w0 w1 w3 w4
  const __m128i wy = pick<_MM_SHUFFLE(3, 1, 2, 0)>(a, c);   // w0 w2 w3 w5
  const __m128i wv = pick<_MM_SHUFFLE(3, 2, 2, 1)>(a, c);   // w1 w2 w4 w5
  // v1 v2 v3 (low, high, low half) against VALUE.
  const __m128i mask = _mm_set_epi32(0, 0xFFFF, static_cast<int>(0xFFFF0000u), 0xFFFF);
  const __m128i want = _mm_set_epi32(0, value, static_cast<int>(static_cast<std::uint32_t>(value) << 16), value);
  const __m128i same = _mm_cmpeq_epi32(_mm_and_si128(wv, mask), want);
  if (_mm_movemask_ps(_mm_castsi128_ps(same)) != 15) return false;
  next = static_cast<std::int32_t>(static_cast<std::uint32_t>(w[5]) >> 16);
  const __m128i low16 = _mm_set1_epi32(0xFFFF);
  // Halves low, high, low, high of the four words; and high, low, high, low.
  auto low_high = [&](__m128i v) {
    v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 1, 0));
    return _mm_and_si128(_mm_shufflehi_epi16(v, _MM_SHUFFLE(2, 3, 1, 0)), low16);
  };
  auto high_low = [&](__m128i v) {
    v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 2, 0, 1));
    return _mm_and_si128(_mm_shufflehi_epi16(v, _MM_SHUFFLE(3, 2, 0, 1)), low16);
  };
  const __m128i x = _mm_add_epi32(low_high(wx), _mm_set1_epi32(f.dx));
  const __m128i y = _mm_add_epi32(high_low(wy), _mm_set1_epi32(f.dy));
  const __m128 px = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(x), _mm_set1_ps(f.fx)), _mm_set1_ps(f.gx));
  const __m128 py = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(y), _mm_set1_ps(f.fy)), _mm_set1_ps(f.gy));
  // Word, x, y, z of the points, stored as w0, (x0 y0), (z0 w1 x1 y1), (z1 w2 x2 y2),
  // (z2 w3 x3 y3), z3.
  static_assert(sizeof(RunPoint) == 16 && offsetof(RunPoint, x) == 4 && offsetof(RunPoint, z) == 12);
  const __m128 xy01 = _mm_unpacklo_ps(px, py), xy23 = _mm_unpackhi_ps(px, py);
  const __m128 zw = _mm_castsi128_ps(_mm_set_epi32(value, 0, value, 0));   // 0 w 0 w
  auto* o = reinterpret_cast<float*>(out);
  out[0].word = value;
  _mm_storel_pi(reinterpret_cast<__m64*>(o + 1), xy01);
  _mm_storeu_ps(o + 3, _mm_shuffle_ps(zw, xy01, _MM_SHUFFLE(3, 2, 1, 0)));
  _mm_storeu_ps(o + 7, _mm_movelh_ps(zw, xy23));
  _mm_storeu_ps(o + 11, _mm_shuffle_ps(zw, xy23, _MM_SHUFFLE(3, 2, 1, 0)));
  out[3].z = 0.0f;
  return true;
}
#endif

bool short_position(std::int32_t value) {
  return (value & (kClassMask | kLongFormBit)) == ins::kPosition && ((value >> kSubShift) & 15) <= 9;
}

// Reads short position records into RUN from COUNT on, the first being the one whose
// instruction value VALUE was read, until the run is full, a record of another kind comes or
// the stream ends, straight from the block's words as next_value would read them; the reading
// buffer is left empty, so the next read refills it from where this one stopped. VALUE ends as
// the next instruction value. Answers 1 when one follows, 0 at the stream's end, -1 when the
// stream ends inside a record.
int read_short_positions(DisplayState& s, const ReplayScale& f, std::int32_t& value,
                         std::span<RunPoint> run, std::size_t& count) {
  const std::span<const std::int32_t> words = block_words(s.rd_block);
  // Words are read while pos < limit (block word pos + 1 is next).
  const int limit = s.rd_pos < 0 ? s.rd_pos : std::min(s.rd_end, static_cast<int>(words.size()));
  const std::int32_t* w = words.data();
  int pos = s.rd_pos;
  bool half = s.rd_half;
  auto word = static_cast<std::uint32_t>(s.rd_word);
  auto take = [&](std::uint32_t& v) {
    if (!half) {
      v = word >> 16;
      half = true;
      return true;
    }
    if (pos >= limit) return false;
    word = static_cast<std::uint32_t>(w[pos++]);
    v = word & 0xFFFFu;
    half = false;
    return true;
  };
  int status = 1;
  std::size_t n = count;
  auto low = [](std::uint32_t v) { return static_cast<std::int32_t>(v & 0xFFFFu); };
  auto high = [](std::uint32_t v) { return static_cast<std::int32_t>(v >> 16); };
#if defined(__SSE2__)
  const bool fours = f.small();
#else
  const bool fours = false;
#endif
  while (n < run.size() && short_position(value)) {
    const auto words_left = static_cast<std::size_t>(std::max(0, limit - pos));
#if defined(__SSE2__)
    // At a word's start four records of one instruction value fill six words.
    if (half && fours) {
      const std::size_t quads = std::min((run.size() - n) / 4, words_left / 6);
      const std::int32_t* p = w + pos;
      const std::int32_t* const end = p + 6 * quads;
      RunPoint* out = run.data() + n;
      for (; p != end; p += 6, out += 4) {
        std::int32_t next = 0;
        // The stream is read once, far ahead of the cache: asked for a kilobyte early.
        _mm_prefetch(reinterpret_cast<const char*>(p) + 1024, _MM_HINT_T0);
        if (!four_points(p, f, value, out, next)) break;
        if (next != value) {
          value = next;
          p += 6;
          out += 4;
          break;
        }
      }
      if (p != w + pos) {
        pos = static_cast<int>(p - w);
        n = static_cast<std::size_t>(out - run.data());
        word = static_cast<std::uint32_t>(w[pos - 1]);
        continue;
      }
    }
#endif
    // At a word's start two records and the next instruction value fill three words: as many
    // pairs as the run and the stream have room for, without the checks of a single read (a
    // few where four at a time may follow).
    std::size_t pairs = half ? std::min((run.size() - n) / 2, words_left / 3) : 0;
    if (fours) pairs = std::min<std::size_t>(pairs, 2);
    if (pairs > 0) {
      for (; pairs > 0; --pairs) {
        const auto w0 = static_cast<std::uint32_t>(w[pos]), w1 = static_cast<std::uint32_t>(w[pos + 1]);
        // An instruction value equal to the one before is a short position as well.
        run[n++] = f.point(value, low(w0), high(w0));
        const std::int32_t before = value;
        value = low(w1);
        if (value != before && !short_position(value)) {
          word = w1;
          pos += 2;
          half = false;
          break;
        }
        const auto w2 = static_cast<std::uint32_t>(w[pos + 2]);
        run[n++] = f.point(value, high(w1), low(w2));
        const std::int32_t second = value;
        value = high(w2);
        word = w2;
        pos += 3;
        if (value != second && !short_position(value)) break;
      }
      continue;
    }
    std::uint32_t x = 0, y = 0, next = 0;
    if (!take(x) || !take(y)) {
      status = -1;
      break;
    }
    const bool more = take(next);
    run[n++] = f.point(value, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
    if (!more) {
      status = 0;
      break;
    }
    value = static_cast<std::int32_t>(next);
  }
  count = n;
  s.rd_pos = pos;
  s.rd_half = half;
  s.rd_word = static_cast<std::int32_t>(word);
  s.rd_next = s.rd_count = 0;
  return status;
}

int replay_routine(int block, int pos) { return DFLRPL(block, pos); }

// Redraws the windows that pass FILTER; answers whether the visit selected another window.
bool redraw(int filter) {
  DisplayState& s = DS();
  s.window_filter = filter;
  s.last_selected = current_window();
  DFLRDW();
  return s.last_selected != current_window();
}

// Sets the update state of the current slot to V; state 0 makes the held-back redraws.
void update_state(int v) {
  DisplayState& s = DS();
  const Kernel& k = K();
  if (k.cur_slot == 0) return;
  int& state = s.update[k.cur_slot - 1];
  if (v == 0 && k.route_both == 0 && state > 1) {
    flush_write_behind(true);
    DFLSIG(ins::kDisplay, 0, 0);
    if (redraw(-1)) DFLSIG(ins::kDeviceWindow, 3, current_window());
  }
  state = v;
}

// Instruction class 2, operation 5: clear device window W and replay its segments.
void redraw_window(int w) {
  const int cur = current_window();
  DFLSIG(ins::kDeviceWindow, 2, w);
  if (w != cur) DFLSIG(ins::kDeviceWindow, 3, w);
  (void)redraw(w);
  if (w != cur) DFLSIG(ins::kDeviceWindow, 3, cur);
}

bool located() {
  const DisplayState& s = DS();
  return s.loc_block != 0 && s.loc_pos != 0;
}

// The segment at the located position loses its visible and detectable bits and leaves the
// picture.
void delete_located(int id) {
  DisplayState& s = DS();
  if (!located() || K().route_both != 0) return;
  std::int32_t& header = block_word(s.loc_block, s.loc_pos + 1);
  if ((header & kVisible) == 0) return;
  header = static_cast<std::int32_t>(static_cast<std::uint32_t>(header) & 0x3FFFFFFFu);
  DFLSHO(id, 0);
}

void visibility(int id) {
  if (!located() || K().route_both != 0) return;
  const std::int32_t v = DRVCOM().iw(2);
  if ((v & 1) != 0) DFLSHO(id, (v / 256) & 1);
}

}  // namespace

void display_action(int cls, int sub, int id, int value) {
  switch (cls) {
    case ins::kDeviceWindow:
      if (sub == 5) redraw_window(value);
      break;
    case ins::kMoveSegment: DFLMOV(sub); break;
    case ins::kAttribute: update_state(value); break;
    case ins::kDeleteSegment: delete_located(id); break;
    case ins::kSegment: DFLSEG(id); break;
    case ins::kVisibility: visibility(id); break;
    default: break;
  }
}

void redraw_current_window() { (void)redraw(current_window()); }

void highlight() {
  DisplayState& s = DS();
  const DriverBlock& d = DRVCOM();
  const int id = d.iw(1);
  s.loc_block = d.iw(3);
  s.loc_pos = d.iw(4);
  DFLSIG(ins::kDisplay, 4, 1);
  DFLSHO(id, 1);
  DFLSIG(ins::kDisplay, 4, 0);
}

void start_reading(int block, int pos, int end) {
  DisplayState& s = DS();
  s.rd_block = block;
  s.rd_end = std::min(end, static_cast<int>(block_words(block).size()));
  s.rd_pos = pos + kDflFrameWords - 1;
  s.rd_next = s.rd_count = 0;
  s.rd_half = true;
}

void refill_reading(DisplayState& s) {
  s.rd_count = std::min(kDflRun, s.rd_end - s.rd_pos + 1);
  CPYWRD(s.rd_block, s.rd_pos, std::span<std::int32_t>(s.rd.data(), s.rd_count), s.rd_count, 0);
  s.rd_next = 0;
}

void DFLGET(std::span<std::int32_t> out, int n) {
  DisplayState& s = DS();
  s.end_status = 0;
  n = std::min(n, static_cast<int>(out.size()));
  for (int i = 0; i < n; ++i) {
    if (!next_value(s, out[static_cast<std::size_t>(i)])) {
      s.end_status = i == n - 1 ? -1 : 1;
      return;
    }
  }
}

int DFLRPL(int block, int pos) {
  DisplayState& s = DS();
  const Kernel& k = K();
  DriverBlock& d = DRVCOM();
  const bool recorded = block == s.block && pos == s.first && s.mode != 0;
  const int length = block_word(block, pos);
  start_reading(block, pos, recorded ? s.last_written : pos + length - 1);

  if (k.vp_pending > 0 && k.open_segment == 0) {
    d.iw(1) = instruction_word(ins::kParameters, par::kViewport, 6);
    d.nw = 7;
    for (int i = 0; i < 6; ++i) d.set_iwr(2 + i, k.vp_block[i]);
    send();
  }
  if (k.win_pending > 0) {
    d.iw(1) = instruction_word(ins::kParameters, par::kWindow, 6);
    d.nw = 7;
    for (int i = 0; i < 6; ++i) d.set_iwr(2 + i, k.win_block[i]);
    send();
  }
  DFLSIG(ins::kDisplay, 1, 0);

  const std::int32_t dx = block_word(block, pos + 4), dy = block_word(block, pos + 5);
  const auto& vp = k.vp_block;
  const auto& win = k.win_block;
  ReplayScale scale;
  scale.dx = dx;
  scale.dy = dy;
  scale.fx = win[0] / vp[0] / kDflUnits;
  scale.gx = win[1] - vp[1] * kDflUnits * scale.fx;
  scale.fy = win[2] / vp[2] / kDflUnits;
  scale.gy = win[3] - vp[3] * kDflUnits * scale.fy;
  bool unit_asked = false;
  int ux = 0, uy = 0;

  std::array<std::int32_t, 130> v{};
  DFLGET(v, 1);
  if (s.end_status != 0) {
    d.sta = 0;
    return 1;
  }
  std::int32_t value = v[0];
  // Consecutive positions go to the driver as one run, sent before any other record.
  std::array<RunPoint, kReplayRun> run;
  std::size_t run_count = 0;
  auto send_run = [&]() {
    DRVRUN(std::span<const RunPoint>(run.data(), run_count));
    run_count = 0;
  };
  auto cut = [&]() {
    send_run();
    cut_record();
  };
  // Reads the record's operands with the next instruction; false at the segment's end.
  auto operands_and_next = [&](int n) {
    DFLGET(v, n + 1);
    if (s.end_status == 1) cut();
    value = v[n];
    return s.end_status == 0;
  };
  auto next_alone = [&]() {
    DFLGET(v, 1);
    value = v[0];
    return s.end_status == 0;
  };
  // Reads N operands of a record into DRVIW(2..).
  auto operands = [&](int n) {
    if (n + 1 > static_cast<int>(d.w.size())) cut_record();
    DFLGET(v, n);
    if (s.end_status != 0 && n > 0) cut_record();
    for (int i = 0; i < n; ++i) d.iw(2 + i) = v[i];
  };

  for (bool more = true; more;) {
    const int cls = value & kClassMask, sub = (value >> kSubShift) & 15;
    if (cls != ins::kPosition && run_count != 0) send_run();
    d.sta = 0;
    d.iw(1) = value;
    switch (cls) {
      case ins::kEmpty: case ins::kName:
        more = next_alone();
        break;
      case ins::kParameters: {
        const int n = sub == par::kJustify || sub == par::kLetterFractions ? 2
                      : sub == par::kMarkerSize                           ? 1
                                                                          : 0;
        if (n == 0) cut_record();
        more = operands_and_next(n);
        for (int i = 0; i < n; ++i) d.set_iwr(2 + i, static_cast<float>(v[i]) / kDflUnits);
        d.nw = n + 1;
        send();
        break;
      }
      case ins::kPosition: {
        if (sub > 9) cut();
        std::int32_t x = 0, y = 0;
        std::int32_t word = value;
        if ((value & kLongFormBit) != 0) {
          word = value - kLongFormBit;
          more = operands_and_next(4);
          x = long_position(v[0], v[1]);
          y = long_position(v[2], v[3]);
        } else {
          // The short form, read here: it is most of the stream.
          if (!next_value(s, x) || !next_value(s, y)) {
            s.end_status = 1;
            cut();
          }
          more = next_value(s, value);
          s.end_status = more ? 0 : -1;
        }
        run[run_count++] = scale.point(word, x, y);
        if (run_count == run.size()) send_run();
        // The short positions that follow, read straight from the block's words.
        while (more && short_position(value)) {
          const int status = read_short_positions(s, scale, value, run, run_count);
          if (status < 0) {
            s.end_status = 1;
            cut();
          }
          more = status > 0;
          s.end_status = more ? 0 : -1;
          if (run_count == run.size()) send_run();
        }
        break;
      }
      case ins::kText: {
        if (sub != txt::kDevice) cut_record();
        const int nw = ((value >> kValueShift) + 3) / 2;
        operands(nw - 1);
        d.iw(1) = value;
        d.nw = nw;
        send();
        more = next_alone();
        break;
      }
      case ins::kAttribute: case ins::kFill:
        d.nw = 1;
        send();
        more = next_alone();
        break;
      case ins::kColour: {
        const bool cells = sub >= col::kImageStart && sub <= col::kPixelSpan;
        if (cells && !unit_asked) {
          unit_asked = true;
          d.set_rw(7, 1.0f);
          d.CP(1) = 0;
          d.CP(3) = 7;
          d.ctl = 256 * 4 + ctl::letter(ctl::kInquire);
          DRVDSP(kDrvControl);
          if (d.rw(7) > 0.99f) d.set_rw(7, d.rw(5));
          const float u5 = d.rw(5), u7 = d.rw(7);
          ux = u5 != 0 ? static_cast<int>(std::trunc(dx / static_cast<float>(kDflUnits) / u5)) : 0;
          uy = u7 != 0 ? static_cast<int>(std::trunc(dy / static_cast<float>(kDflUnits) / u7)) : 0;
        }
        const int nw = (value >> kValueShift) + 1;
        operands(nw - 1);
        d.iw(1) = value;
        if (cells && nw >= 3) {
          d.iw(2) += ux;
          d.iw(3) += uy;
        }
        d.nw = nw;
        send();
        more = next_alone();
        break;
      }
      default:
        cut_record();
        more = false;
        break;
    }
  }
  send_run();
  d.sta = 0;
  return 1;
}

void DFLTRV(int slot, int mode, VisitRoutine routine) {
  Kernel& k = K();
  DisplayState& s = DS();
  DisplayState::Visit& v = s.visit;
  if (k.buffer_head == 0 || slot < 1 || slot > kSlots) {
    v.stopped = false;
    return;
  }
  const std::int32_t low = segment_key(slot, 0), high = segment_key(slot + 1, 0);
  const std::uint32_t required =
      mode == 3 ? static_cast<std::uint32_t>(kVisible) | kDetectable : static_cast<std::uint32_t>(kVisible);
  auto call = [&](int block, int pos, int window) {
    if (s.window_filter == -1 && window != s.last_selected) {
      DFLSIG(ins::kDeviceWindow, 3, window);
      s.last_selected = window;
    }
    return routine(block, pos);
  };
  auto stop_at = [&](int block, int pos) {
    v.stopped = true;
    v.resume_block = block;
    v.resume_pos = pos;
  };

  const bool resume = v.stopped && s.hit_search && v.slot == slot && v.mode == mode;
  if (!resume) {
    v = DisplayState::Visit{};
    v.slot = slot;
    v.mode = mode;
    v.block = k.buffer_head;
    v.key = low;
    v.passes = 1;
    for (int b = k.buffer_head; b != 0; b = next_block(b)) (void)block_index(b);
  } else {
    v.stopped = false;
    const int window = block_word(v.resume_block, v.resume_pos + 2);
    if (call(v.resume_block, v.resume_pos, window) < 0) {
      stop_at(v.resume_block, v.resume_pos);
      return;
    }
    if (v.in_batch) v.batch_at += 1;
  }

  // The walk steps on from the index's current position; it searches again for the last key
  // only where something else may have moved that position: at a block's start, after a call
  // of the routine and when a visit resumes.
  bool search = true;
  for (;;) {
    while (!v.in_batch && v.block != 0) {
      const Index ix = block_index(v.block);
      std::int32_t key = v.key, data = 0;
      int ok = 0;
      IDXNXT(ix, key, data, search ? 1 : 0, ok);
      search = false;
      if (ok == 0 || key >= high || key <= low) {
        v.block = next_block(v.block);
        v.key = low;
        search = true;
        continue;
      }
      v.key = key;
      const int pos = data;
      const std::uint32_t header = static_cast<std::uint32_t>(block_word(v.block, pos + 1));
      const int window = block_word(v.block, pos + 2);
      const int priority = std::clamp(block_word(v.block, pos + 3), 0, 32767);
      if ((header & required) != required) continue;
      const bool recorded = v.block == s.block && pos == s.first && s.mode != 0;
      if (recorded && !(mode == 1 && s.display >= 1)) continue;
      if (s.window_filter != -1 && window != s.window_filter) continue;
      const int p = mode == 1 ? priority : 32767 - priority;
      if (p < v.threshold) continue;
      if (p == v.threshold) {
        if (v.skip > 0) {
          v.skip -= 1;
          continue;
        }
        if (call(v.block, pos, window) < 0) {
          stop_at(v.block, pos);
          return;
        }
        search = true;
        continue;
      }
      const DisplayState::Entry e{v.block, pos, p, window};
      auto first = v.batch.begin(), last = v.batch.begin() + v.batch_size;
      auto at = std::upper_bound(first, last, p, [](int q, const auto& x) { return q < x.priority; });
      if (v.batch_size == kDflBatch) {
        v.overflow = true;
        if (v.batch[kDflBatch - 1].priority <= p) {
          v.lowest_left = std::min(v.lowest_left, p);
          continue;
        }
        v.lowest_left = std::min(v.lowest_left, v.batch[kDflBatch - 1].priority);
        v.batch_size -= 1;
      }
      std::move_backward(at, v.batch.begin() + v.batch_size, v.batch.begin() + v.batch_size + 1);
      *at = e;
      v.batch_size += 1;
    }
    if (!v.in_batch) {
      v.in_batch = true;
      v.batch_at = 0;
      v.skip = 0;
    }
    for (; v.batch_at < v.batch_size; ++v.batch_at) {
      const DisplayState::Entry& e = v.batch[v.batch_at];
      if (e.priority == v.lowest_left) v.skip += 1;
      if (call(e.block, e.pos, e.window) < 0) {
        stop_at(e.block, e.pos);
        return;
      }
    }
    if (!v.overflow) return;
    v.threshold = v.lowest_left;
    v.passes += 1;
    v.lowest_left = 32767;
    v.overflow = false;
    v.in_batch = false;
    v.batch_size = 0;
    v.block = k.buffer_head;
    v.key = low;
    search = true;
  }
}

void DFLRDW() {
  DisplayState& s = DS();
  const bool recording = s.mode != 0 && s.open_id != 0;
  if (recording) {
    flush_write_behind(true);
    DFLSIG(ins::kDisplay, 2, 1);
  }
  DFLTRV(K().cur_slot, 1, replay_routine);
  if (recording) DFLSIG(ins::kDisplay, 2, 0);
}

void DFLSHO(int id, int mode) {
  DisplayState& s = DS();
  Kernel& k = K();
  DriverBlock& d = DRVCOM();
  if (k.cur_slot == 0 || !located()) return;
  int& state = s.update[k.cur_slot - 1];
  if (state > mode) {
    state = 3;
    return;
  }
  const int block = s.loc_block, pos = s.loc_pos;
  if (block == s.block && pos == s.first && s.mode != 0) {
    s.display = mode;
    flush_write_behind(true);
  }
  const bool other = k.open_segment != 0 && k.open_segment != id;
  if (other) DFLSIG(ins::kDisplay, 2, 1);
  const int cur = current_window();
  const int win = block_word(block, pos + 2);
  if (win != cur) DFLSIG(ins::kDeviceWindow, 3, win);
  if (mode == 1) {
    (void)DFLRPL(block, pos);
  } else if ((capability() & kSelectiveErase) != 0) {
    DFLSIG(ins::kDisplay, 3, 1);
    (void)DFLRPL(block, pos);
    DFLSIG(ins::kDisplay, 3, 0);
  } else {
    DFLSIG(ins::kDisplay, 0, win);
    (void)redraw(win);
  }
  if (win != cur) DFLSIG(ins::kDeviceWindow, 3, cur);
  if (other) DFLSIG(ins::kDisplay, 2, 0);
  d.ctl = ctl::letter(ctl::kUpdate);
  DRVDSP(kDrvControl);
  d.sta = 0;
}

void DFLMOV(int sub) {
  DisplayState& s = DS();
  const DriverBlock& d = DRVCOM();
  if (sub > 1 || !located()) return;
  const int id = d.iw(2);
  const float nx = d.iwr(3), ny = d.iwr(4);
  const int block = s.loc_block, pos = s.loc_pos;
  if (block_word(block, pos) <= 3) return;
  const std::int32_t header = block_word(block, pos + 1);
  const bool act = (header & kVisible) != 0 && K().route_both == 0;
  const bool erase = (capability() & kSelectiveErase) != 0;
  auto units = [](float r) {
    const double u = std::trunc(static_cast<double>(r) * kDflUnits + 0.5);
    return static_cast<std::int32_t>(std::clamp(u, -2147483647.0, 2147483647.0));
  };
  if (act) {
    if (!erase) block_word(block, pos + 1) = header & 0x3FFFFFFF;
    DFLSHO(id, 0);
  }
  block_word(block, pos + 4) = units(nx);
  block_word(block, pos + 5) = units(ny);
  if (act) {
    if (!erase) block_word(block, pos + 1) = header;
    s.loc_block = block;
    s.loc_pos = pos;
    DFLSHO(id, 1);
  }
}

void UPDSTA(int value) {
  Kernel& k = K();
  DriverBlock& d = DRVCOM();
  d.nw = 1;
  d.iw(1) = instruction_word(ins::kAttribute, atr::kUpdateState, value);
  if (k.cur_slot != 0 && k.slot[k.cur_slot - 1].segment_class == 4) {
    DFLDRV(kDrvDraw);
  } else {
    OUTINS();
  }
  if (value == 0) SNDCTL(0, ctl::letter(ctl::kUpdate));
}

void BACDRW() {
  if (ENTRTN(172, kDeviceClosed) == 0) return;
  if (K().background == -1) ERRRPT(142, 0);
}

}  // namespace gfx
