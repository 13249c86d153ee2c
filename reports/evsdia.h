// The extreme-value diagram: DISEVS prepares the peaks of the selected series and their Weibull
// fit as the extreme-value report does, and DISWBL draws them on Weibull probability paper
// (x = log10 of the peak, y = log10(-log10 P) of its exceedance probability P) with the fitted
// distribution and a legend of the parameters, the extreme, the mean and the storm duration.
#pragma once

#include <span>
#include <vector>

#include "reports/apphooks.h"

namespace rep {

// NTOT (not used), TEXT the series' heading and x-axis title, ISTART..ISTOP the selected points
// in the work arrays (their values lose the mean, and drift when asked, in place);
// DISTRIBUTION 1 Weibull; PEAK_KIND 1 minima, 2 maxima; WINDOW in: percent of the standard
// deviation, out: the window height; Q0 1 minus the lower probability; MODE 1 display, 2 plot;
// IPAP the plot size 1-5.
void DISEVS(int ntot, const SeriesTitle& text, int istart, int istop, int distribution,
            int peak_kind, float& window, float q0, int mode, int ipap);

// Draws the N positive PEAKS (ascending; they become their logarithms, N drops by one) with the
// fit ALFA, BETA, GAMMA, the storm of TS hours, the mean peak period TP, the texts, MODE, IPAP,
// the MEAN of the series and PEAK_KIND. No plotted point gives a message and no diagram.
void DISWBL(std::span<float> peaks, int& n, float alfa, float beta, float gamma, float ts,
            float tp, const SeriesTitle& text, int mode, int ipap, float mean, int peak_kind);

// The plotted points (from 1) of N ascending peaks: from one past the last non-positive peak
// or exceedance probability 1 - i/N above 0.9, to N - 1 or the last before a probability below
// 1.0E-6. FIRST > LAST when nothing is plotted.
void weibull_plot_window(std::span<const float> peaks, int n, int& first, int& last);

// Forgets the Weibull parameters the diagram keeps between calls (tests).
void evsdia_reset_for_tests();

}  // namespace rep
