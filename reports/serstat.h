// The time-series statistics report (PRITSS) and the response-spectrum statistics report
// (PRISPS) of one selected series. The caller reads the stored definitions and hands them in;
// the reports check the time spacing, compute through the statistics kernels and print in the
// report frame.
#pragma once

#include <span>
#include <string_view>

namespace rep {

// The stored definitions of data type 71 the two reports use, IDATA(1) each: "REMEADRI" the
// removal option (1 REMOVE-MEAN, 2 REMOVE-DRIFT, 3 both, 4 NO-REMOVAL), "SMOOTHNG" (1 on, 2
// off), "AVERAGNG" (lines to average over, 0 none). A flag false: no such definition.
struct SeriesSettings {
  bool removal_defined = false;
  int removal_option = 0;
  bool smoothing_defined = false;
  int smoothing = 0;
  bool averaging_defined = false;
  int averaging = 0;
};

// The statistics mode of TSSTAT for a removal option: the option plus 1; 1 for no definition,
// option 0 and NO-REMOVAL.
[[nodiscard]] int statistics_mode(const SeriesSettings& settings);

// Both reports: TITLE the series' describing text (72 characters), TIMES and VALUES the
// selected points t(IS..IE) and y(IS..IE) (VALUES loses the removed mean and drift in place),
// MODE the print mode. Fewer than two points, a time spacing not above 0, unequal spacing or
// (PRISPS) fewer than two spectrum lines give a message and no report.
void PRITSS(std::string_view title, std::span<const float> times, std::span<float> values,
            const SeriesSettings& settings, int mode);
void PRISPS(std::string_view title, std::span<const float> times, std::span<float> values,
            const SeriesSettings& settings, int mode);

// True when every value of Y is a finite number; otherwise the refusal is issued (severity 2)
// and the report prints nothing.
[[nodiscard]] bool finite_series(std::span<const float> y);

// The lines of a report shared by the statistics reports: the duration line (minutes in
// columns 27-32, seconds in 46-50) and a value line (LABEL, the value in columns 49-59 in the
// exponent form with 4 decimals), 79 characters each.
[[nodiscard]] std::string duration_line(float duration);
[[nodiscard]] std::string value_line(std::string_view label, float value);

// Forgets the smoothing switch kept between calls (tests).
void serstat_reset_for_tests();

}  // namespace rep
