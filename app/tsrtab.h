// Time-series tables: a table of time steps (a time, then the values of several series), as text
// lines or as unformatted records, read one step a call. GRETAB picks the reader by the form the
// unit was opened with; TOKREA converts one number token of a text table.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// Statuses of the table readers.
inline constexpr int kTableStep = 0;
inline constexpr int kTableEnd = 7501;
inline constexpr int kTableFormattedError = -7526;
inline constexpr int kTableUnformattedError = -7527;
inline constexpr int kTableIllegalText = -7528;
// The most values of one time step, and the longest line of a text table.
inline constexpr int kMaxTableValues = 10000;
inline constexpr int kMaxTableLine = 1024;

// A token of a text table that is not a number, with the line it stands on; the text is cut
// after kShownTokenLength characters (and "..." added).
struct TableToken {
  int line = 0;
  std::string text;
};
inline constexpr std::size_t kShownTokenLength = 40;

// TOKEN: optional sign, digits with at most one point (one digit at least), optionally an
// exponent letter E, e, D or d with an optional sign and digits. STATUS 0 and the 4-byte real, or
// 1 and 0 for any other token and for a number outside the 4-byte real range.
void TOKREA(std::string_view token, float& value, int& status);

// Reads one time step from UNIT: TIME, VALUES (COUNT of them). With FIRST set the table starts
// (the unit's form chooses the reader) and FIRST is cleared; at the end of the table FIRST is set
// again. STATUS 0 a step, 7501 end of table, -7526 / -7527 read error of a text / unformatted
// table, -7528 illegal text in a step's continuation line.
void GRETAB(float& time, std::vector<float>& values, int& count, int unit, bool& first,
            int& status);
// The text-table and unformatted-table readers behind GRETAB, with its arguments.
void GREFTS(float& time, std::vector<float>& values, int& count, int unit, bool& first,
            int& status);
void GREUTS(float& time, std::vector<float>& values, int& count, int unit, bool& first,
            int& status);

// The line of a text table (from 1, headings and blank lines counted) on which the time of the
// step GRETAB read last stands; 0 for an unformatted table.
[[nodiscard]] int table_step_line();

// Forgets the table being read (tests).
void tsrtab_reset_for_tests();

}  // namespace app
