// Rainflow counting and fatigue damage.
//
// Invariants of a pass (between two hand-overs):
//  1. peak_stack[1..ip] is strictly decreasing and trough_stack[1..it] strictly increasing
//     (mode 5 may raise the top trough to 5000), so with levels 0..9999 neither holds more
//     than 10000 entries; the vectors are reserved for that and never overflow.
//  2. The count tables only grow during the pass; nothing of a pass is used by the next.
#include "stats/rainflow.h"

#include <cmath>
#include <cstdint>

#include "services/teluma.h"
#include "stats/numerical.h"

namespace stats {
namespace {

constexpr int kZeroLevel = 5000;
constexpr int kTopRange = 10000;  // a corrected range this large or larger goes to class 100
constexpr int kBadLevel = -1000;  // level of a non-finite sample: its class is outside 1..100

inline int level_class(int level) { return level / 100 + 1; }

// A counted range R of the cycle between P(ip) and trough T with weight 1 or 0.5.
inline void count_range(RainflowState& st, int p, int& t, double weight) {
  int r = p - t;
  if (r < st.threshold || r < 0) return;  // a negative range (the closing) is never a cycle
  if (st.mode != 0) {
    RFMEAN(p, t, st.strength, st.ratio, st.mode, r);
    if (r <= 0) return;
  }
  int k = r / 100 + 1;
  if (k > kRainflowClasses) {
    k = kRainflowClasses;
    ++st.saturated;
  }
  st.tables->cycles[static_cast<std::size_t>(k - 1)] += weight;
}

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

void rainflow_start(RainflowState& st, RainflowTables& tables, int first) {
  st.tables = &tables;
  st.peak_stack.assign(2, first);
  st.trough_stack.assign(2, first);
  st.peak_stack.reserve(kTopRange + 2);
  st.trough_stack.reserve(kTopRange + 2);
  st.ip = st.it = 1;
  st.final_flag = 0;
  st.saturated = 0;
}

void RFPEAK(RainflowState& st, int v) {
  RainflowTables& tb = *st.tables;
  std::vector<int>& ps = st.peak_stack;
  std::vector<int>& ts = st.trough_stack;
  if (st.final_flag == 0) {
    if (v > tb.highest_level) tb.highest_level = v;
    tb.peaks[static_cast<std::size_t>(level_class(v) - 1)] += 1.0;
    st.direction = 0;
    if (v < ps[static_cast<std::size_t>(st.ip)]) {
      ++st.ip;
      if (static_cast<std::size_t>(st.ip) >= ps.size()) ps.resize(static_cast<std::size_t>(st.ip) + 1);
      ps[static_cast<std::size_t>(st.ip)] = v;
      return;
    }
  }
  while (st.it > 1 && ts[static_cast<std::size_t>(st.it)] > ts[static_cast<std::size_t>(st.it - 1)]) {
    count_range(st, ps[static_cast<std::size_t>(st.ip)], ts[static_cast<std::size_t>(st.it)], 1.0);
    --st.it;  // the trough is used up
    if (st.ip == 1 || v < ps[static_cast<std::size_t>(st.ip - 1)]) {
      ps[static_cast<std::size_t>(st.ip)] = v;
      return;
    }
    --st.ip;
  }
  count_range(st, ps[static_cast<std::size_t>(st.ip)], ts[static_cast<std::size_t>(st.it)], 0.5);
  ps[static_cast<std::size_t>(st.ip)] = v;
}

void RFTRGH(RainflowState& st, int v) {
  RainflowTables& tb = *st.tables;
  std::vector<int>& ps = st.peak_stack;
  std::vector<int>& ts = st.trough_stack;
  if (st.final_flag == 0) {
    if (v < tb.lowest_level) tb.lowest_level = v;
    tb.troughs[static_cast<std::size_t>(level_class(v) - 1)] += 1.0;
    st.direction = 1;
    if (v > ts[static_cast<std::size_t>(st.it)]) {
      ++st.it;
      if (static_cast<std::size_t>(st.it) >= ts.size()) ts.resize(static_cast<std::size_t>(st.it) + 1);
      ts[static_cast<std::size_t>(st.it)] = v;
      return;
    }
  }
  while (st.ip > 1 && ps[static_cast<std::size_t>(st.ip)] < ps[static_cast<std::size_t>(st.ip - 1)]) {
    count_range(st, ps[static_cast<std::size_t>(st.ip)], ts[static_cast<std::size_t>(st.it)], 1.0);
    --st.ip;  // the peak is used up
    if (st.it == 1 || v > ts[static_cast<std::size_t>(st.it - 1)]) {
      ts[static_cast<std::size_t>(st.it)] = v;
      return;
    }
    --st.it;
  }
  count_range(st, ps[static_cast<std::size_t>(st.ip)], ts[static_cast<std::size_t>(st.it)], 0.5);
  ts[static_cast<std::size_t>(st.it)] = v;
}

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

  float amp = 0.0f;
  bool finite = true;
  for (const float v : y) {
    const float d = std::fabs(v - mean);
    finite = finite && std::isfinite(d);
    amp = d > amp ? d : amp;
  }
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
  st.direction = l2 > l1 ? 1 : 0;
  int previous = l2;
  for (std::size_t i = 2; i < y.size(); ++i) {
    const int l = level_of(y[i], mean, scale);
    const int cls = level_class(previous);
    if (cls < 1 || cls > kRainflowClasses) {
      svc::MSGPUT("LEVEL NUMBER OUTSIDE VALID RANGE (1,100)");
      svc::MSGPUT("I2 = $$$$$$$$$$$$$$ FOR CYCLE NO $$$$$$");
      svc::MSGINT(cls);
      svc::MSGINT(static_cast<std::int64_t>(i));  // the previous sample, counted from 1
      svc::MSGUSE(2);
      return RainflowStatus::BadLevel;
    }
    if (st.direction == 1) {
      if (l < previous) RFPEAK(st, previous);
    } else if (l > previous) {
      RFTRGH(st, previous);
    }
    previous = l;
  }

  st.final_flag = 1;
  if (st.direction == 1) RFPEAK(st, tables.highest_level);
  RFTRGH(st, tables.lowest_level);
  RFPEAK(st, tables.highest_level);
  RFTRGH(st, tables.lowest_level);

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
