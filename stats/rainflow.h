// Rainflow counting and fatigue damage: the counting pass over a series on integer stress
// levels (RFPASS, over the stack routines RFPEAK and RFTRGH), the mean-stress correction of a
// counted range (RFMEAN) and Miner's sum on an S-N curve with Haibach's extension (MINSUM).
#pragma once

#include <array>
#include <span>
#include <vector>

namespace stats {

inline constexpr int kRainflowClasses = 100;

// The stored rainflow parameters ("RAINPARA"; mode 0 and zeros when not defined): the
// mean-stress correction mode (0 none, 1 Gerber for positive means, 2 Gerber, 3 linear for
// positive means, 4 linear, 5 only the positive load side), the lower range to be included,
// the ultimate tensile strength (stresses) and the mean stress sensitivity ratio.
struct RainflowParams {
  int mode = 0;
  float lower = 0;
  float strength = 0;
  float ratio = 0;
};

// An S-N curve: kind 1 Miner sum, 2 with Haibach's extension below the fatigue limit, 0 none;
// the fatigue limit S_D (stress range), its number of cycles N_D and the slope m.
struct SnCurve {
  int kind = 0;
  double sd = 0, nd = 0, m = 0;
};

// Start values of the highest peak and the lowest trough; counted levels lie within 100..9900,
// so a start value left at the end of a pass says that no peak or no trough was found.
inline constexpr int kNoPeakLevel = 0, kNoTroughLevel = 10000;

// Count tables by class k (index k - 1): peaks and troughs per level class (100 levels each),
// cycles per range class (full cycle 1, half 0.5), cumulative cycles (class k and above),
// partial damage. Levels: 5000 + trunc((y - mean) * scale); zero stress is level 5000.
struct RainflowTables {
  std::array<double, kRainflowClasses> peaks{}, troughs{}, cycles{}, cumulative{}, damage{};
  double amplitude = 0;  // largest |y - mean|
  double scale = 0;      // levels per stress unit, 0.98 * 5000 / amplitude
  double total_cycles = 0;
  int highest_level = kNoPeakLevel, lowest_level = kNoTroughLevel;
  double highest_stress = 0, lowest_stress = 0;
  double damage_sum = 0;  // Miner's sum (0 without an S-N curve)
  int damage_status = 0;  // MINSUM's status
};

// State of one pass. Peaks are stacked in decreasing, troughs in increasing order from the
// bottom; entry 0 of each vector is unused so that ip and it count from 1.
struct RainflowState {
  std::vector<int> peak_stack, trough_stack;
  int ip = 1, it = 1;
  int direction = 0;   // type of the last turning point: 0 peak (falling), 1 trough (rising)
  int final_flag = 0;  // 1 while the closing steps hand over their values
  int threshold = 0;   // lower range in levels
  int mode = 0;
  double strength = 0;  // ultimate tensile strength in levels
  double ratio = 0;
  int saturated = 0;    // corrected ranges of 10000 levels or more, counted in the top class
  RainflowTables* tables = nullptr;
};

// Starts a pass on TABLES with both stacks holding the level FIRST.
void rainflow_start(RainflowState& st, RainflowTables& tables, int first);

// Hands over a peak (RFPEAK) or a trough (RFTRGH) of level V.
void RFPEAK(RainflowState& st, int v);
void RFTRGH(RainflowState& st, int v);

// Corrects the range R (levels) of the cycle from trough T to peak P for its mean stress;
// mode 5 may raise T to level 5000. A result of 10000 levels or more comes back as 10000.
void RFMEAN(int p, int& t, double strength, double ratio, int mode, int& r);

// Miner's sum over the cycles per range class (range class k has the mid-range 100k - 50
// levels, SCALE levels per stress unit). Status 0, -1 error in the Miner sum, -2 in the Haibach
// extension (reported; DAMAGE holds the classes summed before). Inputs are not changed.
[[nodiscard]] int MINSUM(int kind, double m, double scale, double sd, double nd,
                         std::span<const double> cycles, double& damage,
                         std::span<double> partial);

enum class RainflowStatus {
  Done = 0,
  NoAmplitude = 1,    // a constant series: reported, no counting
  BadLevel = -1,      // a level outside the classes (only a non-finite value can give it)
  BadParameter = -2,  // a correction mode with strength or ratio 0: reported, no counting
};

// The counting pass over Y with MEAN subtracted, then MINSUM when CURVE has a kind.
[[nodiscard]] RainflowStatus RFPASS(std::span<const float> y, float mean,
                                    const RainflowParams& params, const SnCurve& curve,
                                    RainflowTables& tables);

}  // namespace stats
