// The extreme-value statistics report (PRIEVS) of one selected series: the peak statistics,
// the Weibull fit of the positive peaks and the most probable extreme in the storm, over the
// extreme-value preparation of extremes.h.
#pragma once

#include <span>
#include <string_view>

#include "reports/extremes.h"

namespace rep {

// TITLE the series' text (72 characters); TIMES and VALUES t(first..last) and y(first..last)
// (VALUES loses its mean, and drift when asked, in place); DISTRIBUTION 1 Weibull; PEAK_KIND
// kGlobalMinima or kGlobalMaxima; WINDOW in: percent of the standard deviation, out: the window
// height in technical units; Q0 1 minus the lower probability of the fit; MODE the print mode.
void PRIEVS(std::string_view title, std::span<const float> times, std::span<float> values,
            const ExtremeSettings& settings, int distribution, int peak_kind, float& window,
            float q0, int mode);

// Forgets the Weibull parameters kept between calls (tests).
void evsrep_reset_for_tests();

}  // namespace rep
