// The extreme-value preparation shared by the extreme-value report and the extreme-value
// diagram: the mean (and the drift, when asked) taken out of the selected series in place, the
// peaks above a window, the Weibull fit of the positive peaks and the most probable extreme in
// a storm of the sea-state duration, with the messages both give on the way.
#pragma once

#include <span>
#include <vector>

#include "stats/peaks.h"

namespace rep {

// The stored definitions the preparation uses, as the caller read them: "REMEADRI" IDATA(1)
// (1 REMOVE-MEAN, 2 REMOVE-DRIFT, 3 both, 4 NO-REMOVAL) and "SEASTDUR" PDATA(1) (seconds).
struct ExtremeSettings {
  bool removal_defined = false;
  int removal_option = 0;
  bool duration_defined = false;
  float duration_seconds = 0;
};

// Peak kinds.
inline constexpr int kGlobalMinima = 1, kGlobalMaxima = 2;

// What prepare_extremes fills. Always: duration, removal_class (1 none, 2 mean, 3 drift, 4
// both; from the option, 1 for NO-REMOVAL and no definition), mean (of the raw series, from the
// statistics), storm_hours, window_height, corrected_min/max. After a peak search: peak_count.
// When it returns true (positive peaks exist): peaks (the npos positive peaks ascending, for
// minima their magnitudes), positive, peak_period Tp = duration / npos, storm_peaks N = storm
// seconds / Tp, extreme (negated for minima; 0 when extreme_valid is false: N below 1, a zero
// duration or a shape not above 0), and the lowest, highest, mean and standard deviation
// (divisor npos) of the positive peaks. FIT is the caller's: with distribution 1 it receives the
// fit of these peaks, with another distribution it keeps the caller's previous fit.
struct ExtremePreparation {
  float duration = 0;
  int removal_class = 1;
  float mean = 0;
  float storm_hours = 6;
  float window_height = 0;
  float corrected_min = 0, corrected_max = 0;
  int peak_count = 0;
  std::vector<float> peaks;
  int positive = 0;
  float peak_period = 0;
  float storm_peaks = 0;
  bool extreme_valid = false;
  float extreme = 0;
  float lowest = 0, highest = 0, peak_mean = 0, peak_sd = 0;
};

// Prepares the selected series: TIMES and VALUES are t(first..last) and y(first..last); VALUES
// loses its mean (and drift for the removal classes 3 and 4) in place. WINDOW_PERCENT is the
// window height in percent of the corrected series' standard deviation; Q0 is 1 minus the lower
// probability of the data fitted. Messages (severity 0 unless stated): "REMOVAL OF MEAN AND
// DRIFT HAS NOT BEEN DEFINED."; the 6-hour storm without a sea-state duration; "NO PEAKS FOUND
// FOR GIVEN TIME SERIES" (severity 2) and the three lines of no positive peak, after which it
// returns false.
[[nodiscard]] bool prepare_extremes(std::span<const float> times, std::span<float> values,
                                    const ExtremeSettings& settings, int distribution,
                                    int peak_kind, float window_percent, float q0,
                                    stats::WeibullFit& fit, ExtremePreparation& out);

}  // namespace rep
