// Time-series readers: one series of the current results file (an RDSERIES header and its
// RVABSCIS/RVORDINA value blocks) into the work arrays, times in PDATA and values in RDATA at
// positions 1..N, clipped to the defined time range. REAHIS finds the series by location,
// REAHI2 takes its RDSERIES number; GETORD and CMBSER form a time-series combination.
// A results-layer failure is reported (message -53) and gives status -2 with N 0, first 1 and
// last 0.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "reports/apphooks.h"

namespace app {

// Words of an RDSERIES record (1-based).
namespace rds {
inline constexpr int kWords = 1, kNumber = 2, kLocation = 4, kLocationRef = 5, kPoint = 6, kForm = 7,
                     kType = 8, kComponent = 9, kSteps = 12, kAbscissas = 13, kOrdinates = 14;
inline constexpr int kElement = 1, kNode = 2;
}  // namespace rds
// Value blocks: the values start at word 5.
inline constexpr int kFirstValueWord = 5;
// Statuses of the readers. kShortSeries: the blocks hold fewer values than the header claims
// (reported); the values they hold are in the work arrays, clipped.
inline constexpr int kSeriesDone = 0, kOutsideRange = 1, kShortSeries = 2, kSeriesMissing = -1,
                     kReadFailure = -2;
// The most components of a combination.
inline constexpr int kMaxCombined = 200;

// KIND 1 element or 2 node, NUMBER the user's element or node number, POINT the element's point;
// START/STOP the time range (0: no limit); MSGFLAG 1 lets it report the range notes. RECORD:
// the RDSERIES number examined last (as the caller set it when the file has no series records);
// N: the values read (at most 500000); FIRST..LAST: the range; STATUS 0, 1 no values in the
// range, 2 a block missing (reported; the values held are read), -1 no such series (reported),
// -2 a results-layer failure (reported).
void REAHIS(int kind, int number, int point, int rtype, int comp, float start, float stop,
            int msgflag, int& record, int& n, int& first, int& last, int& status);
// The series of RDSERIES number RECORD: KIND, NUMBER, POINT, RTYPE, COMP from its header; with
// READFLAG 0 nothing more. Else read and clipped as by REAHIS, always reporting.
void REAHI2(int record, int readflag, float start, float stop, int& kind, int& number, int& point,
            int& rtype, int& comp, int& n, int& first, int& last, int& status);
// The combination NAME (data type 72) on the common grid, in the defined time range; COUNT =
// LAST - FIRST + 1; TITLE its name and text, and "ORDINATE". STATUS: GETDAT's 1 or 2, or CMBSER's.
void GETORD(std::string_view name, int& count, rep::SeriesTitle& title, int& first, int& last,
            int& status);
// The sum of NSEL series (RDSERIES numbers RECORDS, factors FACTORS) on the grid of the finest
// step; the covered grid points at 1..LAST (FIRST 1). STATUS 0; 1 a component without two values
// in the range; -2 a read failure.
void CMBSER(int nsel, std::span<const std::int32_t> records, std::span<const float> factors,
            float start, float stop, int& first, int& last, int& status);

// A word of the record buffer as the nearest integer (0 beyond the NWR words read; values
// outside the integer range are held at its ends).
[[nodiscard]] std::int32_t record_integer(std::span<const float> record, int nwr, int word);
// Message -53, "ERROR IN routine IERROR = status", severity 5.
void report_layer_failure(std::string_view routine, int status);

}  // namespace app
