// The rainflow counting pass as first written: one sample at a time, a call per turning point
// and the count tables as doubles. The fast pass of stats/rainflow.cpp must give exactly its
// tables (every count, the extreme levels and so the damage), so it stays here as the oracle.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

#include "stats/rainflow.h"

namespace rainflow_oracle {

struct Result {
  std::array<double, stats::kRainflowClasses> peaks{}, troughs{}, cycles{};
  int highest = 0, lowest = 10000;
  int saturated = 0;
};

class Pass {
 public:
  Pass(int threshold, int mode, double strength, double ratio)
      : threshold_(threshold), mode_(mode), strength_(strength), ratio_(ratio) {}

  void start(int first) {
    ps_.assign(2, first);
    ts_.assign(2, first);
    ip_ = it_ = 1;
  }

  void peak(int v) {
    if (!final_) {
      if (v > r_.highest) r_.highest = v;
      r_.peaks[static_cast<std::size_t>(v / 100)] += 1.0;
      if (v < ps_[ip_]) {
        ++ip_;
        if (ip_ >= ps_.size()) ps_.resize(ip_ + 1);
        ps_[ip_] = v;
        return;
      }
    }
    while (it_ > 1 && ts_[it_] > ts_[it_ - 1]) {
      count(ps_[ip_], ts_[it_], 1.0);
      --it_;
      if (ip_ == 1 || v < ps_[ip_ - 1]) {
        ps_[ip_] = v;
        return;
      }
      --ip_;
    }
    count(ps_[ip_], ts_[it_], 0.5);
    ps_[ip_] = v;
  }

  void trough(int v) {
    if (!final_) {
      if (v < r_.lowest) r_.lowest = v;
      r_.troughs[static_cast<std::size_t>(v / 100)] += 1.0;
      if (v > ts_[it_]) {
        ++it_;
        if (it_ >= ts_.size()) ts_.resize(it_ + 1);
        ts_[it_] = v;
        return;
      }
    }
    while (ip_ > 1 && ps_[ip_] < ps_[ip_ - 1]) {
      count(ps_[ip_], ts_[it_], 1.0);
      --ip_;
      if (it_ == 1 || v > ts_[it_ - 1]) {
        ts_[it_] = v;
        return;
      }
      --it_;
    }
    count(ps_[ip_], ts_[it_], 0.5);
    ts_[it_] = v;
  }

  void close(bool rising) {
    final_ = true;
    if (rising) peak(r_.highest);
    trough(r_.lowest);
    peak(r_.highest);
    trough(r_.lowest);
  }

  const Result& result() const { return r_; }

 private:
  void count(int p, int& t, double weight) {
    int r = p - t;
    if (r < threshold_ || r < 0) return;
    if (mode_ != 0) {
      stats::RFMEAN(p, t, strength_, ratio_, mode_, r);
      if (r <= 0) return;
    }
    int k = r / 100 + 1;
    if (k > stats::kRainflowClasses) {
      k = stats::kRainflowClasses;
      ++r_.saturated;
    }
    r_.cycles[static_cast<std::size_t>(k - 1)] += weight;
  }

  int threshold_, mode_;
  double strength_, ratio_;
  bool final_ = false;
  std::vector<int> ps_, ts_;
  std::size_t ip_ = 1, it_ = 1;
  Result r_;
};

// Hands the levels of Y (finite values about MEAN, SCALE as the pass makes it) one turning
// point at a time to COUNTER: start(first level), peak(v) and trough(v) as the samples turn,
// then close(rising) with the direction at the end.
template <typename Counter>
void hand_over(std::span<const float> y, float mean, double scale, Counter& counter) {
  auto level = [&](float v) { return 5000 + static_cast<int>(static_cast<double>(v - mean) * scale); };
  const int l1 = level(y[0]), l2 = level(y[1]);
  counter.start(l1);
  bool rising = l2 > l1;
  int previous = l2;
  for (std::size_t i = 2; i < y.size(); ++i) {
    const int l = level(y[i]);
    if (rising) {
      if (l < previous) {
        counter.peak(previous);
        rising = false;
      }
    } else if (l > previous) {
      counter.trough(previous);
      rising = true;
    }
    previous = l;
  }
  counter.close(rising);
}

// The counting over Y with the lower range THRESHOLD in levels.
inline Result count(std::span<const float> y, float mean, double scale, int threshold, int mode,
                    double strength, double ratio) {
  Pass pass(threshold, mode, strength, ratio);
  hand_over(y, mean, scale, pass);
  return pass.result();
}

}  // namespace rainflow_oracle
