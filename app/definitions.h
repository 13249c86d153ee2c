// Definitions kept by the program: every DEFINE makes one result instance under an 8-character
// key name in the current selection, found through the name tree. This header holds their data
// types and the fixed key names, texts and value counts of the setting and diagram definitions
// (the meaning of each stored value is given with each entry); the dialogues, DELETE, the
// statistics and the time-series readers use them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace app {

// Data types of definitions.
inline constexpr std::int32_t kSettingsType = 71;         // settings, diagram data, SN curves
inline constexpr std::int32_t kCombinationType = 72;      // time-series combinations
inline constexpr std::int32_t kTransferType = 54;         // transfer and coherence functions
// Data types of what DIVO and SET record in the selection.
inline constexpr std::int32_t kBodyCharacteristicsType = 1;
inline constexpr std::int32_t kResultsFileType = 22;
inline constexpr std::int32_t kUserTitleType = 31;
inline constexpr std::int32_t kGeneralSeriesType = 73;

// The longest key name of a definition.
inline constexpr int kKeyNameLength = 8;

// A definition with a fixed key name (data type 71, one at most of each). NR -1: as many reals
// as values selected (IDATA(1) of the definition).
struct SettingDefinition {
  std::string_view keyword;  // the DEFINE keyword
  std::string_view key;      // the key name
  std::string_view text;     // the descriptive text
  int ni, np, nr;
};

inline constexpr std::array<SettingDefinition, 9> kSettingDefinitions = {{
    // IDATA(1): 1 smoothing ON, 2 OFF.
    {"SMOOTHING-OF-SPECTRUM", "SMOOTHNG", "SMOOTHING OF RESPONSE SPECTRUM", 1, 0, 0},
    // IDATA(1): frequency lines averaged over; 0 no averaging.
    {"AVERAGING-OF-SPECTRUM", "AVERAGNG", "AVERAGING OF RESPONSE SPECTRUM", 1, 0, 0},
    // PDATA(1): the sea-state duration in seconds.
    {"SEASTATE-DURATION", "SEASTDUR", "SEA STATE DURATION", 0, 1, 0},
    // IDATA(1): 1 start and stop, 2 start, 3 stop, 4 all; PDATA(1..2): start and stop time
    // (0.0 not given; a given zero is stored as -2 R1MACH(1)).
    {"TIME-RANGE", "TIMRANGE", "TIME RANGE", 1, 2, 0},
    // IDATA(1): 1 remove mean, 2 drift, 3 both, 4 no removal.
    {"REMOVAL-OF-MEAN-AND-DRIFT", "REMEADRI", "REMOVAL OF MEAN AND DRIFT", 1, 0, 0},
    // PDATA(1): the lower range included (unit of the response); IDATA(1), PDATA(2..3) 0.
    {"RAINFLOW-COUNTING", "RAINPARA", "PARAMETERS FOR RAINFLOW COUNTING", 1, 3, 0},
    // IDATA(1): n steps (1..50); IDATA(2): 1 all steps; RDATA(1..n): the times.
    {"STEPS-ON-PLOT", "PLOTSTEP", "STEPS SELECTED FOR THE PLOT", 2, 0, -1},
    // IDATA(1): n elements; IDATA(2): 1 all elements; RDATA(1..n): element numbers.
    {"STRUCTURE", "PLOTELEM", "ELEMENTS SELECTED FOR THE PLOT", 2, 0, -1},
    // PDATA(1): the scaling factor (1.0); PDATA(2): its reference step (1.0).
    {"SCALING-FACTOR", "PLOTSCAL", "SCALING FACTOR GIVEN FOR THE PLOT", 0, 2, 0},
}};

// Named definitions: the key name is the user's name (not END, ALL, NONE, AUTO or an
// abbreviation of them).
// SN curve (type 71): IDATA(1) 1 Miner sum, 2 extended Miner sum; PDATA(1) fatigue limit as a
// stress range, PDATA(2) its number of cycles, PDATA(3) the slope m.
inline constexpr std::string_view kSnCurveText = "DATA FOR A SN-CURVE";
inline constexpr int kSnCurveNi = 1;
inline constexpr int kSnCurveNp = 3;
// Time-series combination (type 72): IDATA(1) k components; PDATA(i) the series identifier,
// RDATA(i) its factor.
inline constexpr std::string_view kCombinationText = "TIME SERIES COMBINATION";
inline constexpr int kMaxCombinationComponents = 200;
// Transfer and coherence functions (type 54): IDATA (0, 1, 0, 4, 1, t), t 6 transfer and 7
// coherence; PDATA (1.0, 0.0, 0.0, m); RDATA per line (0.0, omega, a, b); at most 60 lines.
inline constexpr std::string_view kTransferText = "FFT CREATED TRANSFER FUNCTION";
inline constexpr std::string_view kCoherencePrefix = "COHERENCE FUNCTION FOR ";
inline constexpr int kTransferTextLength = 72;
inline constexpr int kMaxTransferLines = 60;

// The default body characteristics "BODYCHAR" (type 1, TEXT blank) that DIVO and SET SUPERELEMENT
// store in a selection without one: IDATA (0, 0, 0, 0, n, n, 1477) with n the superelement
// number chosen; PDATA(1..3) gravity 9.81, water density 1025.0 and 1.0, the rest 0.0; RDATA 0.0.
inline constexpr std::string_view kBodyCharacteristicsKey = "BODYCHAR";
inline constexpr int kBodyCharacteristicsNi = 7;
inline constexpr int kBodyCharacteristicsNp = 26;
inline constexpr int kBodyCharacteristicsNr = 10;
inline constexpr std::int32_t kBodyCharacteristicsCode = 1477;
[[nodiscard]] constexpr std::array<std::int32_t, kBodyCharacteristicsNi> BodyCharacteristicsIdata(
    std::int32_t superelement) {
  return {0, 0, 0, 0, superelement, superelement, kBodyCharacteristicsCode};
}
[[nodiscard]] constexpr std::array<float, kBodyCharacteristicsNp> BodyCharacteristicsPdata() {
  std::array<float, kBodyCharacteristicsNp> p{};
  p[0] = 9.81F;
  p[1] = 1025.0F;
  p[2] = 1.0F;
  return p;
}

}  // namespace app
