// The time-history diagram: DISTHI draws the selected series (one series in the work arrays,
// or two to six listed general series) against time inside the defined time range, with the
// user title, a legend of the statistics of the raw and drift-corrected signal and three lines
// comparing the defined range with the whole series. DISPLAY and PLOT call it once per
// selection, PLOT a second time in display mode for the screen copy.
#pragma once

#include "reports/apphooks.h"

namespace rep {

// NTOT points of the whole series, TEXT the series heading and ordinate title, ISTART..ISTOP
// the defined time range (with one listed series they become its start and stop), MODE 1
// display, 2 plot, other: the current device; IPAP the plot size 1-5 (A1-A5). The work arrays
// are not changed: a removal of mean or drift is applied to a copy, so that a second call for
// the same selection shows the same legend. A series that cannot be drawn (fewer than two
// points, a spacing not above zero, undefined values) is reported, and nothing is drawn.
void DISTHI(int ntot, const SeriesTitle& text, int& istart, int& istop, int mode, int ipap);

}  // namespace rep
