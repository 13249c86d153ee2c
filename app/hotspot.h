// Hotspot stresses of tubular joints: the stress at a hotspot of an element station is a
// weighted sum of the element's force series, with the stress concentration factors and the
// force transformation stored for the station (RDBFOST, RDBHSLOC, RDMATRIX records). HOTSAV
// gives the station's hotspot count and the closing alternatives, CALHOT the stress series.
// During an all-hotspots sweep the force series of the station are read once and kept.
#pragma once

#include "reports/apphooks.h"

namespace app {

// Stress kind codes of CALHOT: 1 brace side, 2 chord side (the hotspot stress); 3, 6, 7, 23,
// 11, 12 one stress quantity (stress component code - 2 of result type 4).
inline constexpr int kBraceSide = 1, kChordSide = 2;
// CALHOT: the station's side matrix belongs to the other side.
inline constexpr int kOtherSide = 1477;

// NHOT: the hotspots of the element's STATION (0 when none are stored); ALTS "ALL", "END"
// (MODE 2) or "END", COUNT and DEFLT (= COUNT). STATUS 0, or a results-layer failure.
void HOTSAV(int element, int station, int mode, int& nhot, int malt, int& deflt,
            rep::AltList& alts, int& count, int& status);
// The stress of kind CODE at HOTSPOT of the element's STATION, in the time range START..STOP:
// the values in RDATA(FIRST..LAST), the times of the force series read last in PDATA, N its
// values; TITLE the series' name and "STRESS". STATUS 0; 1 no values in the range; 1477 no
// factors on that side (no message); -1 failure (reported, or its lines left in the message
// buffer for the caller); another negative value a results-layer failure (reported).
void CALHOT(int hotspot, int element, int station, int code, float start, float stop, int& n,
            rep::SeriesTitle& title, int& first, int& last, int& status);
// Start (true) or end (false) of an all-hotspots sweep; the kept force series are dropped.
void HotspotSweep(bool running);

// Back to the state at program start (tests).
void hotspot_reset_for_tests();

}  // namespace app
