// Rainflow counting and fatigue damage.
//
// Invariants of a pass (between two hand-overs):
//  1. peak_stack[1..ip] and trough_stack[1..it] hold the uncounted turning points (entry 0 is
//     unused); a push past the end of a vector grows it, so their number is no limit.
//  2. During the pass the counts are integers (turning points per level class, half cycles per
//     range class); the double tables are made from them once, so they are exactly the sums of
//     1 and 0.5 a count at a time would give. The tables only grow; nothing of a pass is used
//     by the next.
//  3. The pass goes block by block: the levels of a block, the check of their classes, its
//     turning points in one branch-free sweep, then the stack work over them. The level of a
//     block's last sample is carried into the next as its previous level.
#include "stats/rainflow.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "services/teluma.h"
#include "stats/numerical.h"

namespace stats {
namespace {

constexpr int kZeroLevel = 5000;
constexpr int kTopRange = 10000;  // a corrected range this large or larger goes to class 100
constexpr int kBadLevel = -1000;  // level of a non-finite sample: its class is outside 1..100

inline int level_class(int level) { return level / 100 + 1; }

// The lower range in levels, trunc(lower * scale). Only ranges of 0 to 9999 levels are
// compared with it, so it is held within +-10000 (a large stored value or a tiny amplitude
// would not fit an integer); a value that is not a number includes every range.
inline int threshold_levels(float lower, double scale) {
  const double v = std::trunc(static_cast<double>(lower) * scale);
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::fmax(-kTopRange, std::fmin(v, kTopRange)));
}

inline int level_of(float y, float mean, double scale) {
  const double v = static_cast<double>(y - mean) * scale;
  if (!(std::fabs(v) < 1e6)) return kBadLevel;
  return kZeroLevel + static_cast<int>(v);  // truncation toward zero
}

}  // namespace

void RFMEAN(int p, int& t, double strength, double ratio, int mode, int& r) {
  const double mm = (p + t) / 2.0 - kZeroLevel;
  double corrected = r;
  switch (mode) {
    case 1:
    case 2:
      if (mode == 1 && mm <= 0.0) return;
      {
        const double denom = 1.0 - mm * std::fabs(mm) / (strength * strength);
        // A mean at or beyond the strength: the range is unbounded.
        corrected = denom > 0.0 ? std::trunc(r / denom) : HUGE_VAL;
      }
      break;
    case 3:
    case 4:
      if (mode == 3 && mm <= 0.0) return;
      corrected = r + std::trunc(2.0 * mm * (1.0 / ratio - 1.0));
      break;
    case 5:
      if (p <= kZeroLevel) {
        r = 0;
      } else if (t <= kZeroLevel) {
        r = p - kZeroLevel;
        t = kZeroLevel;
      }
      return;
    default:
      return;
  }
  if (!(corrected < kTopRange)) {
    r = std::isnan(corrected) ? 0 : kTopRange;
  } else {
    r = corrected < -kTopRange ? -kTopRange : static_cast<int>(corrected);
  }
}

namespace {

// The stack work of a pass on the stacks of a RainflowState, with the counts kept as integers
// (turning points per level class, half cycles per range class) until the pass ends: every
// count is a whole number of halves, so the double tables made from them are exactly the sums
// of 1 and 0.5 the counting adds. CORRECTED: a mean-stress mode is in force.
template <bool Corrected>
class Counter {
 public:
  explicit Counter(RainflowState& st)
      : st_(st), ps_(st.peak_stack), ts_(st.trough_stack), ip_(st.ip), it_(st.it),
        floor_(st.threshold > 0 ? st.threshold : 0) {}

  // A peak of level V handed over by the pass (counted, pushed or settled).
  void peak(int v) {
    highest_ = v > highest_ ? v : highest_;
    ++peaks_[static_cast<std::size_t>(v / 100)];
    if (v < ps_[ip_]) {
      push(ps_, ++ip_, v);
      return;
    }
    settle_peak(v);
  }
  void trough(int v) {
    lowest_ = v < lowest_ ? v : lowest_;
    ++troughs_[static_cast<std::size_t>(v / 100)];
    if (v > ts_[it_]) {
      push(ts_, ++it_, v);
      return;
    }
    settle_trough(v);
  }

  // The closing's hand-overs: no histogram count, no push.
  void settle_peak(int v) {
    while (it_ > 1 && ts_[it_] > ts_[it_ - 1]) {
      count(ps_[ip_], ts_[it_], 2);
      --it_;  // the trough is used up
      if (ip_ == 1 || v < ps_[ip_ - 1]) {
        ps_[ip_] = v;
        return;
      }
      --ip_;
    }
    count(ps_[ip_], ts_[it_], 1);
    ps_[ip_] = v;
  }
  void settle_trough(int v) {
    while (ip_ > 1 && ps_[ip_] < ps_[ip_ - 1]) {
      count(ps_[ip_], ts_[it_], 2);
      --ip_;  // the peak is used up
      if (it_ == 1 || v > ts_[it_ - 1]) {
        ts_[it_] = v;
        return;
      }
      --it_;
    }
    count(ps_[ip_], ts_[it_], 1);
    ts_[it_] = v;
  }

  int highest() const { return highest_; }
  int lowest() const { return lowest_; }

  // Adds the counts to the tables and hands the stack tops back to the state.
  void finish(int& highest, int& lowest) {
    RainflowTables& tb = *st_.tables;
    for (std::size_t k = 0; k < kRainflowClasses; ++k) {
      tb.peaks[k] += static_cast<double>(peaks_[k]);
      tb.troughs[k] += static_cast<double>(troughs_[k]);
      tb.cycles[k] += 0.5 * static_cast<double>(halves_[k]);
    }
    highest = highest_;
    lowest = lowest_;
    st_.ip = static_cast<int>(ip_);
    st_.it = static_cast<int>(it_);
    st_.saturated += saturated_;
  }
  void start_extremes(int highest, int lowest) {
    highest_ = highest;
    lowest_ = lowest;
  }

 private:
  static void push(std::vector<int>& stack, std::size_t at, int v) {
    if (at >= stack.size()) stack.resize(2 * at);
    stack[at] = v;
  }

  // Range R of the cycle between peak P and trough T, HALVES 2 for a full cycle, 1 for a half.
  void count(int p, int& t, int halves) {
    int r = p - t;
    if constexpr (Corrected) {
      if (r < st_.threshold || r < 0) return;  // a negative range (the closing) is never a cycle
      // Only a corrected range of 0 or less is dropped: without correction a range of 0 is a
      // cycle of class 1.
      if (st_.mode != 0) {
        RFMEAN(p, t, st_.strength, st_.ratio, st_.mode, r);
        if (r <= 0) return;
      }
      std::size_t k = static_cast<std::size_t>(r / 100);
      if (k >= kRainflowClasses) {
        k = kRainflowClasses - 1;
        ++saturated_;
      }
      halves_[k] += halves;
    } else {
      // Uncorrected ranges are differences of levels 0..9999: never past class 100. The count
      // is added as 0 rather than skipped, which the branch predictor cannot guess.
      const bool counted = r >= floor_;
      const auto k = static_cast<std::size_t>(counted ? r : 0) / 100;
      halves_[k] += counted ? halves : 0;
    }
  }

  RainflowState& st_;
  std::vector<int>& ps_;
  std::vector<int>& ts_;
  std::size_t ip_, it_;
  const int floor_;  // the smallest range counted without correction
  int highest_ = kNoPeakLevel, lowest_ = kNoTroughLevel;
  int saturated_ = 0;
  std::array<std::int64_t, kRainflowClasses> peaks_{}, troughs_{}, halves_{};
};

// Levels of samples Y into OUT, as level_of gives them for finite values of |y - mean| up to
// the amplitude; four at a time in the same double arithmetic.
void levels_of(const float* y, std::size_t n, float mean, double scale, int* out) {
  using F4 = float __attribute__((vector_size(16)));
  using D4 = double __attribute__((vector_size(32)));
  using I4 = std::int32_t __attribute__((vector_size(16)));
  const F4 m = {mean, mean, mean, mean};
  const D4 s = {scale, scale, scale, scale};
  const I4 zero = {kZeroLevel, kZeroLevel, kZeroLevel, kZeroLevel};
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    F4 v;
    std::memcpy(&v, y + i, sizeof v);
    const D4 d = __builtin_convertvector(v - m, D4) * s;
    const I4 l = __builtin_convertvector(d, I4) + zero;  // truncation toward zero
    std::memcpy(out + i, &l, sizeof l);
  }
  for (; i < n; ++i) out[i] = level_of(y[i], mean, scale);
}

// The turning points among LEVELS[1..n-1], each LEVELS[j-1] tested against its successor
// LEVELS[j] in the pass's direction RISING (updated): a rise turns at the first lower level, a
// fall at the first higher one, equal levels change nothing. Written to OUT in order (peaks and
// troughs alternate); returns their number. No branch depends on the data.
std::size_t turning_points(const int* levels, std::size_t n, bool& rising, int* out) {
  std::size_t count = 0;
  int dir = rising ? 1 : 0;
  for (std::size_t j = 1; j < n; ++j) {
    const int previous = levels[j - 1], l = levels[j];
    const int up = l > previous, down = l < previous;
    out[count] = previous;
    count += static_cast<std::size_t>(dir ? down : up);
    dir = up | (dir & (1 - down));
  }
  rising = dir != 0;
  return count;
}

template <bool Corrected>
void hand_over(Counter<Corrected>& counter, const int* tp, std::size_t n, bool peak_first) {
  std::size_t k = 0;
  if (n > 0 && !peak_first) counter.trough(tp[k++]);
  for (; k + 2 <= n; k += 2) {
    counter.peak(tp[k]);
    counter.trough(tp[k + 1]);
  }
  if (k < n) counter.peak(tp[k]);
}

// The counting over levels of the whole selection: block by block the levels, the check of
// their classes, the turning points and the stack work. Returns the 0-based index of the
// first sample whose level class is outside 1..100 when it is a previous level, else 0.
template <bool Corrected>
std::size_t count_series(RainflowState& st, std::span<const float> y, float mean, double scale,
                         bool& rising) {
  constexpr std::size_t kBlock = 2048;
  std::vector<int> levels(kBlock + 1), tp(kBlock);
  Counter<Corrected> counter(st);
  RainflowTables& tb = *st.tables;
  counter.start_extremes(tb.highest_level, tb.lowest_level);
  // levels[0] carries the previous level from block to block.
  levels[0] = level_of(y[1], mean, scale);
  std::size_t bad = 0;
  for (std::size_t i = 2; i < y.size() && bad == 0; i += kBlock) {
    std::size_t m = std::min(kBlock, y.size() - i);
    levels_of(y.data() + i, m, mean, scale, levels.data() + 1);
    // The previous levels of this block are levels[0..m-1]: their classes must be 1..100.
    int low = levels[0], high = levels[0];
    for (std::size_t j = 1; j < m; ++j) {
      low = std::min(low, levels[j]);
      high = std::max(high, levels[j]);
    }
    if (low < 0 || high > 9999) {
      std::size_t j = 0;
      while (levels[j] >= 0 && levels[j] <= 9999) ++j;
      bad = i + j - 1;  // the sample of that previous level; the turning points before count
      m = j;
    }
    const bool peak_first = rising;
    const std::size_t n = turning_points(levels.data(), m + 1, rising, tp.data());
    hand_over(counter, tp.data(), n, peak_first);
    levels[0] = levels[m];
  }
  if (bad == 0) {
    if (rising) counter.settle_peak(counter.highest());
    counter.settle_trough(counter.lowest());
    counter.settle_peak(counter.highest());
    counter.settle_trough(counter.lowest());
  }
  counter.finish(tb.highest_level, tb.lowest_level);
  return bad;
}

}  // namespace

namespace {

// The largest |y - mean| (the order of a maximum does not matter), four lanes at a time;
// FINITE false when some |y - mean| is not a finite number.
float amplitude(std::span<const float> y, float mean, bool& finite) {
  using F4 = float __attribute__((vector_size(16)));
  using I4 = std::int32_t __attribute__((vector_size(16)));
  constexpr float kLargest = std::numeric_limits<float>::max();
  const F4 m = {mean, mean, mean, mean};
  const F4 big = {kLargest, kLargest, kLargest, kLargest};
  F4 top{};
  I4 bad{};
  std::size_t i = 0;
  for (; i + 4 <= y.size(); i += 4) {
    F4 v;
    std::memcpy(&v, y.data() + i, sizeof v);
    v -= m;
    const F4 d = v < 0 ? -v : v;
    bad |= d <= big ? 0 : -1;  // not a number or infinite
    top = d > top ? d : top;
  }
  float amp = 0.0f;
  bool ok = true;
  for (int k = 0; k < 4; ++k) {
    amp = top[k] > amp ? top[k] : amp;
    ok = ok && bad[k] == 0;
  }
  for (; i < y.size(); ++i) {
    const float d = std::fabs(y[i] - mean);
    ok = ok && std::isfinite(d);
    amp = d > amp ? d : amp;
  }
  finite = ok;
  return amp;
}

}  // namespace

void rainflow_start(RainflowState& st, RainflowTables& tables, int first) {
  st.tables = &tables;
  st.peak_stack.assign(2, first);
  st.trough_stack.assign(2, first);
  st.peak_stack.resize(kTopRange + 2);
  st.trough_stack.resize(kTopRange + 2);
  st.ip = st.it = 1;
  st.final_flag = 0;
  st.saturated = 0;
}

namespace {

template <bool Peak>
void hand_over_one(RainflowState& st, int v) {
  Counter<true> counter(st);
  RainflowTables& tb = *st.tables;
  counter.start_extremes(tb.highest_level, tb.lowest_level);
  if (st.final_flag != 0) {
    if constexpr (Peak) counter.settle_peak(v); else counter.settle_trough(v);
  } else {
    st.direction = Peak ? 0 : 1;
    if constexpr (Peak) counter.peak(v); else counter.trough(v);
  }
  counter.finish(tb.highest_level, tb.lowest_level);
}

}  // namespace

// One hand-over at a time takes the checked counting (RFMEAN leaves mode 0 alone): V may be
// any level here, so a range may reach the top class.
void RFPEAK(RainflowState& st, int v) { hand_over_one<true>(st, v); }
void RFTRGH(RainflowState& st, int v) { hand_over_one<false>(st, v); }

int MINSUM(int kind, double m, double scale, double sd, double nd, std::span<const double> cycles,
           double& damage, std::span<double> partial) {
  damage = 0.0;
  for (int k = 1; k <= kRainflowClasses; ++k) partial[static_cast<std::size_t>(k - 1)] = 0.0;
  const double tiny = D1MACH(1);
  for (int k = 1; k <= kRainflowClasses; ++k) {
    const double s = (100.0 * k - 50.0) / scale;  // mid-range of the class as a stress range
    double n = 0.0;
    const bool above = s >= sd;
    if (above) {
      n = nd * std::pow(sd, m) * std::pow(s, -m);
    } else if (kind == 1) {
      continue;
    } else {
      n = nd * std::pow(sd / s, 2.0 * m - 1.0);
    }
    if (!(n > tiny)) {
      svc::MSGPUT(above ? "ERROR DETECTED IN THE MINER SUM CALCULATION"
                        : "ERROR DETECTED IN THE HAIBACH CONSIDERATION");
      svc::MSGPUT("NUMBER OF CYCLES TO FAILURE LESS THAN 0.");
      svc::MSGPUT("THE DAMAGE CALCULATION IS INTERRUPT");
      svc::MSGUSE(5);
      return above ? -1 : -2;
    }
    const double d = cycles[static_cast<std::size_t>(k - 1)] / n;
    partial[static_cast<std::size_t>(k - 1)] = d;
    damage += d;
  }
  return 0;
}

RainflowStatus RFPASS(std::span<const float> y, float mean, const RainflowParams& params,
                      const SnCurve& curve, RainflowTables& tables) {
  tables = RainflowTables{};
  if (((params.mode == 1 || params.mode == 2) && params.strength == 0.0f) ||
      ((params.mode == 3 || params.mode == 4) && params.ratio == 0.0f)) {
    svc::MSGPUT(params.mode <= 2 ? "THE GERBER MEAN STRESS CORRECTION NEEDS AN ULTIMATE TENSILE"
                                 : "THE LINEAR MEAN STRESS CORRECTION NEEDS A MEAN STRESS");
    svc::MSGPUT(params.mode <= 2 ? "STRENGTH OTHER THAN 0." : "SENSITIVITY RATIO OTHER THAN 0.");
    svc::MSGPUT("NO RAINFLOW COUNTING WILL BE PERFORMED");
    svc::MSGUSE(2);
    return RainflowStatus::BadParameter;
  }

  bool finite = true;
  const float amp = amplitude(y, mean, finite);
  if (!finite || !(amp > R1MACH(1)) || y.size() < 2) {
    if (!finite) {
      svc::MSGPUT("THE SIGNAL HOLDS VALUES THAT ARE NOT NUMBERS OR ARE INFINITE");
    } else {
      svc::MSGPUT("THE SIGNAL DOES NOT HAVE ANY AMPLITUDES");
    }
    svc::MSGPUT("NO RAINFLOW COUNTING WILL BE PERFORMED");
    svc::MSGUSE(2);
    return RainflowStatus::NoAmplitude;
  }
  tables.amplitude = amp;
  const double scale = static_cast<double>(0.98f) * 5000.0 / amp;
  tables.scale = scale;

  RainflowState st;
  st.threshold = threshold_levels(params.lower, scale);
  st.mode = params.mode;
  st.strength = static_cast<double>(params.strength) * scale;
  st.ratio = params.ratio;
  const int l1 = level_of(y[0], mean, scale);
  const int l2 = level_of(y[1], mean, scale);
  rainflow_start(st, tables, l1);
  bool rising = l2 > l1;
  const std::size_t bad = st.mode != 0 ? count_series<true>(st, y, mean, scale, rising)
                                       : count_series<false>(st, y, mean, scale, rising);
  if (bad != 0) {
    svc::MSGPUT("LEVEL NUMBER OUTSIDE VALID RANGE (1,100)");
    svc::MSGPUT("I2 = $$$$$$$$$$$$$$ FOR CYCLE NO $$$$$$");
    svc::MSGINT(level_class(level_of(y[bad], mean, scale)));
    svc::MSGINT(static_cast<std::int64_t>(bad + 1));  // the previous sample, counted from 1
    svc::MSGUSE(2);
    return RainflowStatus::BadLevel;
  }
  st.direction = rising ? 1 : 0;

  double running = 0.0;
  for (int k = kRainflowClasses; k >= 1; --k) {
    running += tables.cycles[static_cast<std::size_t>(k - 1)];
    tables.cumulative[static_cast<std::size_t>(k - 1)] = running;
  }
  tables.total_cycles = tables.cumulative[0];
  tables.highest_stress = (tables.highest_level - kZeroLevel) / scale;
  tables.lowest_stress = (tables.lowest_level - kZeroLevel) / scale;

  if (st.saturated > 0) {
    svc::MSGPUT("$$$$$$$$ CORRECTED STRESS RANGES OF 10000 LEVELS OR MORE ARE COUNTED");
    svc::MSGPUT("IN THE HIGHEST RANGE CLASS (100)");
    svc::MSGINT(st.saturated);
    svc::MSGUSE(1);
  }
  if (curve.kind != 0) {
    tables.damage_status = MINSUM(curve.kind, curve.m, scale, curve.sd, curve.nd, tables.cycles,
                                  tables.damage_sum, tables.damage);
  }
  return RainflowStatus::Done;
}

}  // namespace stats
