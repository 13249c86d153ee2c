// The rainflow count and fatigue report (PRIRFC) of one selected series, and the total damage
// in all hotspots of an element end (PRIDAM). In damage-only mode (the hotspot sweep) PRIRFC
// prints nothing and only returns the damage sum.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "stats/rainflow.h"

namespace rep {

// MODE the print mode; TITLE the series' text (72 characters); VALUES y(first..last); MEAN
// the mean subtracted before counting; DAMAGE_ONLY nonzero in the hotspot sweep; PARAMS the
// rainflow parameters ("RAINPARA"); CURVE the S-N curve (kind 0: none). DAMAGE is set to 0 on
// entry and receives Miner's sum when a curve is given, also when the sum stopped with an error
// (then DAMAGE_FAILED is true, a warning is issued and the sum holds the classes summed before).
void PRIRFC(int mode, std::string_view title, std::span<const float> values, float mean,
            int damage_only, const stats::RainflowParams& params, const stats::SnCurve& curve,
            float& damage, bool& damage_failed);

// One hotspot location's damages of an element end: brace side, chord side, and whether each
// is the sum of a Miner summation that stopped with an error.
struct HotspotDamage {
  float brace = 0, chord = 0;
  bool brace_failed = false, chord_failed = false;
};

// The total damage in all hotspots of ELEMENT at END_CODE (2 the element's middle, else printed
// as a number): one line per location of DAMAGES, with the brace-side and chord-side columns as
// BRACE and CHORD say; a failed sum is marked "*".
void PRIDAM(int element, int end_code, int brace, int chord, std::span<const HotspotDamage> damages,
            int mode);

}  // namespace rep
