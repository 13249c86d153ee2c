// SELTSR, the selection of one time series: the dialogue that asks for the kind of series and
// then the element, node, station, response type, component or hotspot, or the name of a stored
// general series or combination, and leaves the series, clipped to the defined time range, in
// the current result's work arrays (times in PDATA, values in RDATA, positions ISTART..ISTOP).
// The caller tests CHKBRK and KIND after the call: KIND 0 means nothing was selected.
#pragma once

#include <array>
#include <span>
#include <string>

#include "reports/apphooks.h"

namespace rep {

// Selection modes and kinds.
namespace sel {
inline constexpr int kPart = 0;        // a component of a combination or transfer function
inline constexpr int kSingle = 1;      // every kind, one hotspot at a time
inline constexpr int kAllOffered = 2;  // as kSingle, and ALL at the hotspot question
// MODE 3 and above: the all-hotspots sequence; 102 + h chord side, 2 + h brace side.
inline constexpr int kChordBase = 102;
inline constexpr int kBraceBase = 2;
inline constexpr int kNone = 0, kElement = 1, kNode = 2, kGeneral = 11, kCombination = 77;
inline constexpr int kHotspotStress = -6;  // RTYPE of a hotspot series
inline constexpr int kBrace = 1, kChord = 2;  // HCODE of the two sides
inline constexpr int kMaxListed = 6;       // general series in one list
}  // namespace sel

// MODE (in/out), KIND (in/out: 0 ask; 1, 2, 11, 77 start lower with the previous answers),
// NUMBER, STATION, RTYPE, COMP, HCODE (in/out), SERIES and NTOT (out), TEXT (out: two lines of
// 72 characters), ISTART and ISTOP (out), STATUS (out): 0 done; negative an error, reported;
// positive the defined time range lies outside the series (the reader reported it). Callers
// end their command on any STATUS other than 0.
void SELTSR(int& mode, int& kind, int& number, int& station, int& rtype, int& comp, int& hcode,
            int& series, int& ntot, SeriesTitle& text, int& istart, int& istop, int& status);

// The general series of the last list given between "(" and ")": NSEL (0 after every other
// selection) and per series k = 1..NSEL its name, START, STOP, TOTAL and its own times and
// values, of which START..STOP are filled (T(i, k) = times(k)[i - 1]).
struct SeriesList {
  int nsel = 0;
  std::array<std::string, sel::kMaxListed> name;
  std::array<int, sel::kMaxListed> start{}, stop{}, total{};
};
[[nodiscard]] const SeriesList& SelectedSeries();
// Times and values of listed series K (1..6), kMaxReals places each; empty before the first list.
[[nodiscard]] std::span<const float> ListTimes(int k);
[[nodiscard]] std::span<const float> ListValues(int k);

// Back to the state at program start (tests); the list's arrays are released.
void seltsr_reset_for_tests();

}  // namespace rep
