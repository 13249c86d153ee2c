// The extreme-value preparation (see extremes.h); the order of its steps is the order of its
// messages.
#include "reports/extremes.h"

#include <algorithm>
#include <cmath>

#include "reports/serstat.h"
#include "services/teluma.h"
#include "stats/numerical.h"
#include "stats/tsstat.h"

namespace rep {
namespace {

// Turns a raw series into sorted positive peaks, a Weibull fit and the extreme expected in a
// storm. prepare_extremes corrects the values in place before it measures their spread, since the
// peak window is a percentage of that spread, then searches a copy for peaks. Results go into OUT
// as they are found, so an early return leaves the later fields at their defaults.
int removal_class(const ExtremeSettings& settings) {
  const int option = settings.removal_defined ? settings.removal_option : 0;
  return option >= 1 && option <= 3 ? option + 1 : 1;
}

}  // namespace

bool prepare_extremes(std::span<const float> times, std::span<float> values,
                      const ExtremeSettings& settings, int distribution, int peak_kind,
                      float window_percent, float q0, stats::WeibullFit& fit,
                      ExtremePreparation& out) {
  out = ExtremePreparation{};
  const std::size_t n = values.size();
  out.duration = n > 0 && times.size() >= n ? times[n - 1] - times[0] : 0.0F;
  const float tiny = stats::R1MACH(1);
  if (!finite_series(values)) return false;

  if (!settings.removal_defined) {
    svc::MSGPUT("REMOVAL OF MEAN AND DRIFT HAS NOT BEEN DEFINED.");
    svc::MSGUSE(0);
  }
  out.removal_class = removal_class(settings);
  stats::TsStats ts;
  // Class 1 loses its mean here as well; OUT.MEAN keeps it so that the callers can add it to the
  // extreme.
  stats::TSSTAT(out.removal_class >= 3 ? 4 : 2, 1.0F, values, ts);
  out.mean = ts.mean;

  if (settings.duration_defined) {
    out.storm_hours = settings.duration_seconds / 3600.0F;
  } else {
    svc::MSGPUT("SEASTATE DURATION HAS NOT BEEN GIVEN");
    svc::MSGPUT("THE PROGRAM WILL USE A 6 HOURS STORM");
    svc::MSGUSE(0);
    out.storm_hours = 6.0F;
  }

  int imin = 0, imax = 0;
  stats::EXTREM(values, out.corrected_min, out.corrected_max, imin, imax);
  float corrected_mean = 0, sd = 0;
  stats::MEANSD(values, corrected_mean, sd);
  out.window_height = window_percent * sd / 100.0F;

  // The search replaces its input with the peaks it finds, and the corrected series must survive.
  std::vector<float> w(values.begin(), values.end());
  int count = 0;
  stats::FNDPKS(w, out.window_height, peak_kind, count);
  out.peak_count = count;
  if (count <= 0) {
    svc::MSGPUT("NO PEAKS FOUND FOR GIVEN TIME SERIES");
    svc::MSGUSE(2);
    return false;
  }
  w.resize(static_cast<std::size_t>(count));
  std::sort(w.begin(), w.end());
  // Minima are turned into ascending magnitudes: sorted -5, -3, 1 becomes 1, -3, -5 and then -1,
  // 3, 5. The last element is thus the largest for both kinds.
  if (peak_kind != kGlobalMaxima) {
    std::reverse(w.begin(), w.end());
    for (float& v : w) v = -v;
  }
  if (w.back() <= tiny) {
    svc::MSGPUT(peak_kind == kGlobalMaxima ? "ALL VALUES ARE NEGATIVE OR ZERO, NO"
                                           : "ALL VALUES ARE POSITIVE OR ZERO, NO");
    svc::MSGPUT("WEIBULL DIAGRAM WILL BE CALCULATED ");
    svc::MSGPUT("REMOVE MEAN AND DRIFT FROM SIGNAL");
    svc::MSGUSE(0);
    return false;
  }
  // The test above ensures that at least one peak is kept, so the division by OUT.POSITIVE below
  // cannot be by zero.
  const auto first_positive = std::find_if(w.begin(), w.end(), [tiny](float v) { return v > tiny; });
  out.peaks.assign(first_positive, w.end());
  out.positive = static_cast<int>(out.peaks.size());

  if (distribution == 1) stats::WBLFIT(out.peaks, q0, fit);

  out.peak_period = out.duration / static_cast<float>(out.positive);
  // For 1200 s with 120 positive peaks the period is 10 s, and a 6-hour storm holds 2160 peaks.
  out.storm_peaks = out.peak_period > 0 ? out.storm_hours * 3600.0F / out.peak_period : 0.0F;
  // ln N below 0, a zero period or a shape not above 0 have no extreme.
  out.extreme_valid = out.duration > 0 && out.storm_peaks >= 1.0F && fit.beta > 0;
  if (out.extreme_valid) {
    out.extreme = fit.gamma + fit.alfa * std::pow(std::log(out.storm_peaks), 1.0F / fit.beta);
    if (peak_kind != kGlobalMaxima) out.extreme = -out.extreme;
  }
  stats::EXTREM(out.peaks, out.lowest, out.highest, imin, imax);
  stats::MEANSD(out.peaks, out.peak_mean, out.peak_sd);
  return true;
}

}  // namespace rep
