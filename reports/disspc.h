// The spectrum diagram: DISSPC estimates the power density spectrum of the selected series in
// the defined time range (removal of mean and drift, smoothing and averaging as stored) and
// DRWPSD draws it against frequency with a legend of the zero-crossing period, the standard
// deviation and the spectral moments. After a PLOT, DISSPC draws the same estimate once more
// on the display when the on-screen menu is enabled.
#pragma once

#include <span>
#include <string>

#include "reports/apphooks.h"

namespace rep {

// NTOT points of the whole series (times in PDATA, values in RDATA), TEXT its heading and
// ordinate title, ISTART..ISTOP the defined time range, MODE 1 display, 2 plot, IPAP the plot
// size 1-5. A defined removal corrects the ordinates of the range in place.
void DISSPC(int ntot, const SeriesTitle& text, int istart, int istop, int mode, int ipap);

// Draws the NF densities S at frequencies F with the moments in the legend; TEXT the heading
// of the series.
void DRWPSD(int ntot, int istart, int istop, int nf, const std::string& text,
            std::span<const float> s, std::span<const float> f, int mode, int ipap, float tz,
            float m0, float m1, float m2, float m3, float m4);

// The smoothing switch back to off (tests).
void disspc_reset_for_tests();

}  // namespace rep
