// Rainflow counting, mean-stress correction and Miner's sum.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "message_capture.h"
#include "rainflow_oracle.h"
#include "stats/rainflow.h"
#include "tests/support/test_support.h"

namespace stats {
namespace {

class Rainflow : public testing::Test {
 protected:
  void SetUp() override {
    mxtest::reset_all_modules();
    stats_test::capture_messages();
  }
  RainflowTables tables;
  double sum(const std::array<double, kRainflowClasses>& a) {
    return std::accumulate(a.begin(), a.end(), 0.0);
  }
};

TEST_F(Rainflow, SinglePeakCountsTwoHalfCycles) {
  // Levels 5000, 9900, 5000: a half cycle of range 0 against the first level, the closing a
  // half cycle of 4900; no trough was handed over, so the lowest trough stays 10000.
  ASSERT_EQ(RFPASS(std::vector<float>{0, 1, 0}, 0.0f, {}, {}, tables), RainflowStatus::Done);
  EXPECT_EQ(tables.cycles[0], 0.5);
  EXPECT_EQ(tables.cycles[49], 0.5);
  EXPECT_EQ(sum(tables.cycles), 1.0);
  EXPECT_EQ(tables.highest_level, 9900);
  EXPECT_EQ(tables.lowest_level, 10000);
  EXPECT_EQ(tables.peaks[99], 1.0);
  EXPECT_EQ(sum(tables.troughs), 0.0);
}

TEST_F(Rainflow, PlateauIsOneTurningPoint) {
  ASSERT_EQ(RFPASS(std::vector<float>{0, 1, 1, 1, -1, -1, 0.5f}, 0.0f, {}, {}, tables),
            RainflowStatus::Done);
  EXPECT_EQ(sum(tables.peaks), 1.0);
  EXPECT_EQ(sum(tables.troughs), 1.0);
}

TEST_F(Rainflow, ConstantSignalIsNotCounted) {
  SnCurve curve{1, 1.0, 1e6, 3.0};
  ASSERT_EQ(RFPASS(std::vector<float>{0, 2, -2, 1}, 0.0f, {}, curve, tables), RainflowStatus::Done);
  EXPECT_GT(tables.damage_sum, 0.0);
  EXPECT_EQ(RFPASS(std::vector<float>(100, 3.0f), 3.0f, {}, curve, tables), RainflowStatus::NoAmplitude);
  EXPECT_EQ(tables.damage_sum, 0.0);  // nothing left from the call before
  EXPECT_EQ(sum(tables.cycles), 0.0);
  const std::string text = stats_test::captured_text();
  EXPECT_NE(text.find("THE SIGNAL DOES NOT HAVE ANY AMPLITUDES"), std::string::npos);
  EXPECT_NE(text.find("NO RAINFLOW COUNTING WILL BE PERFORMED"), std::string::npos);
}

TEST_F(Rainflow, ZeroStrengthOrRatioIsRefused) {
  const std::vector<float> y = {0, 1, -1, 1};
  EXPECT_EQ(RFPASS(y, 0.0f, {2, 0.0f, 0.0f, 0.5f}, {}, tables), RainflowStatus::BadParameter);
  EXPECT_EQ(RFPASS(y, 0.0f, {4, 0.0f, 100.0f, 0.0f}, {}, tables), RainflowStatus::BadParameter);
  EXPECT_NE(stats_test::captured_text().find("NO RAINFLOW COUNTING WILL BE PERFORMED"), std::string::npos);
}

// Ranges below the lower range (in stress) are not counted. The cycle from 0.2 to -0.2 is
// 1960 levels (class 20); a lower range too large for the level arithmetic counts nothing.
TEST_F(Rainflow, LowerRangeToBeIncluded) {
  const std::vector<float> y = {0, 1, -1, 0.2f, -0.2f, 1, -1, 0};
  struct Case {
    float lower;
    double small_cycle, total;
  };
  const Case cases[] = {
      {0.0f, 1.0, 5.0},  {0.5f, 0.0, 3.5}, {1e30f, 0.0, 0.0},
      {-1e30f, 1.0, 5.0}, {NAN, 1.0, 5.0},  // a lower range that is not a number excludes nothing
  };
  for (const Case& c : cases) {
    ASSERT_EQ(RFPASS(y, 0.0f, {0, c.lower, 0.0f, 0.0f}, {}, tables), RainflowStatus::Done);
    EXPECT_EQ(tables.cycles[19], c.small_cycle) << c.lower;
    EXPECT_EQ(tables.total_cycles, c.total) << c.lower;
  }
}

// A slowly decaying oscillation leaves every turning point uncounted until the closing:
// 3000 peaks on the stack at once, far past a fixed stack of 300. The closing re-feeds the
// highest peak and the lowest trough, so each peak and trough of the residue pair up as a
// full cycle (not a half cycle each).
TEST_F(Rainflow, DecayingOscillationOutgrowsAFixedStack) {
  const int periods = 3000, per = 8;
  std::vector<float> y(periods * per + 1);
  for (std::size_t i = 0; i < y.size(); ++i) {
    const double amp = 1.0 - 0.9 * static_cast<double>(i) / static_cast<double>(y.size());
    y[i] = static_cast<float>(amp * std::sin(2 * M_PI * (static_cast<double>(i) + 0.5) / per));
  }
  ASSERT_EQ(RFPASS(y, 0.0f, {}, {}, tables), RainflowStatus::Done);
  EXPECT_EQ(sum(tables.peaks), periods);
  EXPECT_NEAR(tables.total_cycles, periods, 2.0);
  EXPECT_EQ(stats_test::captured_text().find("MAXIMUM NUMBER"), std::string::npos);
}

TEST_F(Rainflow, MeanStressCorrection) {
  struct Case {
    int p, t, mode;
    double strength, ratio;
    int r, t_after;
  };
  const Case cases[] = {
      {4000, 2000, 1, 10000, 0, 2000, 2000},  // mean below zero: mode 1 leaves it
      {4000, 2000, 2, 10000, 0, 1923, 2000},  // 2000 / (1 + 2000^2/10000^2)
      {8000, 6000, 1, 10000, 0, 2083, 6000},  // mm = 2000: 2000 / 0.96
      {8000, 6000, 3, 0, 0.5, 6000, 6000},    // + 2 mm (1/0.5 - 1) = +4000
      {4000, 2000, 3, 0, 0.5, 2000, 2000},
      {4000, 2000, 4, 0, 0.5, -2000, 2000},
      {6000, 4000, 5, 0, 0, 1000, 5000},      // only the part above zero stress
      {4900, 3000, 5, 0, 0, 0, 3000},
      {7000, 6000, 5, 0, 0, 1000, 6000},
      {9000, 8900, 2, 3901, 0, 10000, 8900},  // mean near the strength: the top range
  };
  for (const Case& c : cases) {
    int t = c.t, r = c.p - c.t;
    RFMEAN(c.p, t, c.strength, c.ratio, c.mode, r);
    EXPECT_EQ(r, c.r) << c.mode << " " << c.p;
    EXPECT_EQ(t, c.t_after);
  }
}

TEST_F(Rainflow, GerberNearTheStrengthGoesToTheTopClass) {
  // A cycle of 4000 levels around a mean of 2000 levels, strength 2100 levels.
  const std::vector<float> y = {0.0f, 4900.0f, 8900.0f, 4900.0f, 8900.0f};
  const float mean = 4900.0f;  // levels = 5000 + y - mean (scale 1)
  ASSERT_EQ(RFPASS(y, mean, {2, 0.0f, 2100.0f, 0.0f}, {}, tables), RainflowStatus::Done);
  EXPECT_GT(tables.cycles[99], 0.0);
  EXPECT_NE(stats_test::captured_text().find("HIGHEST RANGE CLASS"), std::string::npos);
}

// A constant-amplitude sine: n cycles of range 2A, damage n (2A)^m / (N_D S_D^m) within the
// level quantisation (the range class 99 stands for 9850 levels, 2A is 9800).
TEST_F(Rainflow, ConstantAmplitudeSine) {
  const int periods = 2000, per = 40;
  const float a = 50.0f;
  std::vector<float> y(periods * per + 1);
  for (std::size_t i = 0; i < y.size(); ++i)
    y[i] = a * static_cast<float>(std::sin(2 * M_PI * static_cast<double>(i) / per));
  const SnCurve curve{1, 20.0, 2e6, 3.0};
  ASSERT_EQ(RFPASS(y, 0.0f, {}, curve, tables), RainflowStatus::Done);
  // The closing feeds the highest peak and lowest trough once more: the residue adds a cycle.
  EXPECT_NEAR(tables.cycles[98], periods, 1.0);
  EXPECT_NEAR(tables.total_cycles, periods, 2.0);
  EXPECT_NEAR(tables.cumulative[98], tables.cycles[98], 1e-9);
  const double expect = periods * std::pow(2.0 * a, 3.0) / (2e6 * std::pow(20.0, 3.0));
  EXPECT_NEAR(tables.damage_sum, expect, 0.02 * expect);
  EXPECT_EQ(tables.damage_status, 0);
  EXPECT_NEAR(tables.highest_stress, a, 0.02);
  EXPECT_NEAR(tables.lowest_stress, -a, 0.02);
}

TEST_F(Rainflow, MinerSumBranches) {
  std::vector<double> cycles(kRainflowClasses, 0.0), partial(kRainflowClasses, 9.0);
  cycles[9] = 10.0;   // mid-range 950 levels
  cycles[49] = 4.0;   // mid-range 4950 levels
  const double scale = 10.0;  // levels per stress unit
  const double sd = 495.0;    // exactly the mid-range stress of class 50
  double damage = -1;
  // Kind 1: nothing below S_D; the class at S_D uses the curve above.
  ASSERT_EQ(MINSUM(1, 4.0, scale, sd, 1e6, cycles, damage, partial), 0);
  EXPECT_EQ(partial[9], 0.0);
  EXPECT_DOUBLE_EQ(partial[49], 4.0 / 1e6);
  EXPECT_DOUBLE_EQ(damage, 4.0 / 1e6);
  // Kind 2 with m = 4: below S_D the slope 2m - 1 = 7.
  ASSERT_EQ(MINSUM(2, 4.0, scale, sd, 1e6, cycles, damage, partial), 0);
  EXPECT_DOUBLE_EQ(partial[9], 10.0 / (1e6 * std::pow(495.0 / 95.0, 7.0)));
  EXPECT_DOUBLE_EQ(damage, partial[9] + partial[49]);
  EXPECT_EQ(cycles[9], 10.0);  // inputs unchanged
  // A curve that gives no cycles to failure.
  EXPECT_EQ(MINSUM(1, 4.0, scale, sd, 0.0, cycles, damage, partial), -1);
  EXPECT_NE(stats_test::captured_text().find("ERROR DETECTED IN THE MINER SUM CALCULATION"), std::string::npos);
  EXPECT_EQ(MINSUM(2, 4.0, scale, sd, 0.0, cycles, damage, partial), -2);
}

TEST_F(Rainflow, LongRandomSeries) {
  std::mt19937 rng(8);
  std::normal_distribution<float> g(10.0f, 3.0f);
  std::vector<float> y(500000);
  for (float& v : y) v = g(rng);
  const RainflowParams params{4, 0.5f, 0.0f, 0.7f};
  ASSERT_EQ(RFPASS(y, 10.0f, params, {2, 2.0, 1e7, 3.0}, tables), RainflowStatus::Done);
  const double turning = sum(tables.peaks) + sum(tables.troughs);
  EXPECT_GT(turning, 0.6 * y.size());
  EXPECT_NEAR(sum(tables.peaks), sum(tables.troughs), 1.0);
  // Every turning point ends in one half of a cycle at most.
  EXPECT_LE(tables.total_cycles, turning / 2 + 2);
  EXPECT_GT(tables.total_cycles, 0.3 * turning / 2);
  EXPECT_GT(tables.damage_sum, 0.0);
  EXPECT_EQ(tables.damage_status, 0);
}

// The stack routines RFPEAK and RFTRGH fed one turning point at a time, as a caller of its own
// pass hands them over, the closing included.
class HandOver {
 public:
  HandOver(RainflowTables& tables, int threshold, const RainflowParams& params, double scale)
      : tables_(tables) {
    tables_ = RainflowTables{};
    st_.threshold = threshold;
    st_.mode = params.mode;
    st_.strength = static_cast<double>(params.strength) * scale;
    st_.ratio = params.ratio;
  }
  void start(int first) { rainflow_start(st_, tables_, first); }
  void peak(int v) { RFPEAK(st_, v); }
  void trough(int v) { RFTRGH(st_, v); }
  void close(bool rising) {
    st_.final_flag = 1;
    if (rising) RFPEAK(st_, tables_.highest_level);
    RFTRGH(st_, tables_.lowest_level);
    RFPEAK(st_, tables_.highest_level);
    RFTRGH(st_, tables_.lowest_level);
  }

 private:
  RainflowTables& tables_;
  RainflowState st_;
};

// The pass gives exactly the tables of the one-sample-at-a-time counting it replaced, on the
// series of the tests above and on long seeded ones: white noise (a turning point at two
// samples of three), coarse steps (plateaus and equal levels), a random walk (deep stacks), in
// every mean-stress mode and with a lower range. So do the stack routines RFPEAK and RFTRGH
// when a caller hands them the turning points one at a time.
// The series the sample-by-sample counting is checked on, each made only when its test runs:
// the long ones take seconds in the checking build, so each is a test of its own.
struct OracleCase {
  const char* name;
  std::vector<float> (*series)();
  float mean;
  RainflowParams params;
};

std::vector<float> noise(std::size_t n, unsigned seed, float mean, float sigma) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> g(mean, sigma);
  std::vector<float> y(n);
  for (float& v : y) v = g(rng);
  return y;
}

std::vector<float> steps() {
  std::vector<float> y = noise(1000003, 5, 0.0f, 1.0f);
  for (float& v : y) v = std::round(3.0f * v) / 3.0f;
  return y;
}

std::vector<float> random_walk() {
  std::vector<float> y = noise(1000000, 6, 0.0f, 1.0f);
  for (std::size_t i = 1; i < y.size(); ++i) y[i] += y[i - 1];
  return y;
}

std::vector<float> sine() {
  std::vector<float> y(80001);
  for (std::size_t i = 0; i < y.size(); ++i)
    y[i] = static_cast<float>(50.0 * std::sin(2 * M_PI * static_cast<double>(i) / 40));
  return y;
}

const OracleCase kOracleCases[] = {
    {"noise 1e7", [] { return noise(10000000, 3, 0.0f, 1.0f); }, 0.0f, {}},
    {"noise, lower range", [] { return noise(1000001, 4, 10.0f, 3.0f); }, 10.0f, {0, 2.5f, 0.0f, 0.0f}},
    {"noise, Gerber", [] { return noise(1000000, 7, 2.0f, 1.0f); }, 0.0f, {2, 0.0f, 4.0f, 0.0f}},
    {"noise, Gerber above zero", [] { return noise(999999, 8, 0.0f, 1.0f); }, 0.0f, {1, 0.1f, 3.0f, 0.0f}},
    {"noise, linear", [] { return noise(500000, 9, 10.0f, 3.0f); }, 10.0f, {4, 0.5f, 0.0f, 0.7f}},
    {"noise, linear above zero", [] { return noise(500000, 10, 0.0f, 1.0f); }, 0.0f, {3, 0.0f, 0.0f, 0.6f}},
    {"noise, positive side", [] { return noise(500000, 11, 1.0f, 1.0f); }, 0.0f, {5, 0.0f, 0.0f, 0.0f}},
    {"steps", steps, 0.0f, {}},
    {"random walk", random_walk, 0.0f, {0, 1.0f, 0.0f, 0.0f}},
    {"sine", sine, 0.0f, {}},
    {"single peak", [] { return std::vector<float>{0, 1, 0}; }, 0.0f, {}},
    {"plateau", [] { return std::vector<float>{0, 1, 1, 1, -1, -1, 0.5f}; }, 0.0f, {}},
    {"two samples", [] { return std::vector<float>{0, 1}; }, 0.0f, {}},
    {"lower range", [] { return std::vector<float>{0, 1, -1, 0.2f, -0.2f, 1, -1, 0}; }, 0.0f,
     {0, 0.5f, 0.0f, 0.0f}},
    {"Gerber near the strength", [] { return std::vector<float>{0.0f, 4900.0f, 8900.0f, 4900.0f, 8900.0f}; },
     4900.0f, {2, 0.0f, 2100.0f, 0.0f}},
};

class RainflowOracle : public Rainflow, public testing::WithParamInterface<std::size_t> {};

TEST_P(RainflowOracle, SameTablesAsTheSampleBySampleCounting) {
  const OracleCase& c = kOracleCases[GetParam()];
  const std::vector<float> y = c.series();
  const SnCurve curve{2, 0.5, 1e7, 3.0};
  stats_test::captured_lines().clear();
  ASSERT_EQ(RFPASS(y, c.mean, c.params, curve, tables), RainflowStatus::Done) << c.name;
  float amp = 0.0f;
  for (const float v : y) amp = std::max(amp, std::fabs(v - c.mean));
  const double scale = static_cast<double>(0.98f) * 5000.0 / amp;
  ASSERT_EQ(tables.scale, scale) << c.name;
  const double lower = std::trunc(static_cast<double>(c.params.lower) * scale);
  const auto expect = rainflow_oracle::count(
      y, c.mean, scale, static_cast<int>(std::clamp(lower, -10000.0, 10000.0)), c.params.mode,
      static_cast<double>(c.params.strength) * scale, c.params.ratio);
  EXPECT_EQ(tables.peaks, expect.peaks) << c.name;
  EXPECT_EQ(tables.troughs, expect.troughs) << c.name;
  EXPECT_EQ(tables.cycles, expect.cycles) << c.name;
  EXPECT_EQ(tables.highest_level, expect.highest) << c.name;
  EXPECT_EQ(tables.lowest_level, expect.lowest) << c.name;
  std::array<double, kRainflowClasses> partial{};
  double damage = 0;
  ASSERT_EQ(MINSUM(curve.kind, curve.m, scale, curve.sd, curve.nd, expect.cycles, damage, partial), 0);
  EXPECT_EQ(tables.damage_sum, damage) << c.name;
  EXPECT_EQ(tables.damage, partial) << c.name;
  EXPECT_EQ(stats_test::captured_text().find("HIGHEST RANGE CLASS") != std::string::npos,
            expect.saturated > 0) << c.name;

  RainflowTables handed;
  HandOver counter(handed, static_cast<int>(std::clamp(lower, -10000.0, 10000.0)), c.params, scale);
  rainflow_oracle::hand_over(y, c.mean, scale, counter);
  EXPECT_EQ(handed.peaks, expect.peaks) << c.name << ", handed over";
  EXPECT_EQ(handed.troughs, expect.troughs) << c.name << ", handed over";
  EXPECT_EQ(handed.cycles, expect.cycles) << c.name << ", handed over";
  EXPECT_EQ(handed.highest_level, expect.highest) << c.name << ", handed over";
  EXPECT_EQ(handed.lowest_level, expect.lowest) << c.name << ", handed over";
}

INSTANTIATE_TEST_SUITE_P(Series, RainflowOracle,
                         testing::Range<std::size_t>(0, std::size(kOracleCases)),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                           std::string name = kOracleCases[info.param].name;
                           for (char& ch : name) if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

}  // namespace
}  // namespace stats
