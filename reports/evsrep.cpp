// The extreme-value statistics report. The Weibull parameters are kept between calls: with a
// distribution other than Weibull the previous fit stands.
#include "reports/evsrep.h"

#include <string>
#include <vector>

#include "reports/frame.h"
#include "reports/serstat.h"
#include "services/grenot_util.h"
#include "services/teluma.h"

namespace rep {
namespace {

// Prints the peak statistics and Weibull parameters of one series in two blocks. PRIEVS runs
// prepare_extremes first, which changes the values in place and may end the report, then gives its
// warnings, and after that writes the heading and the lines. Both blocks ask report_block for room
// first, and a refusal ends the report there. The fit is held in kept_fit() between calls, apart
// from the one the diagram holds.
constexpr int kLine = 79;
constexpr std::string_view kSeparator = "            ";

stats::WeibullFit& kept_fit() {
  static stats::WeibullFit fit;
  return fit;
}

// Brings a text to exactly 79 columns, cutting a longer one, so that fields can be written at
// fixed columns afterwards.
std::string padded(std::string_view text) {
  std::string line(text);
  line.resize(kLine, ' ');
  return line;
}

// A label of 26 characters and the value in columns 28-38; asterisks when it is not defined.
std::string parameter_line(std::string_view label, float value, bool defined = true) {
  std::string line = padded(label);
  if (defined) {
    svc::REAFLD(line, 28, 38, 'E', 4, value);
  } else {
    put_text(line, 28, std::string(11, '*'));
  }
  return line;
}

}  // namespace

void PRIEVS(std::string_view title, std::span<const float> times, std::span<float> values,
            const ExtremeSettings& settings, int distribution, int peak_kind, float& window,
            float q0, int mode) {
  stats::WeibullFit& fit = kept_fit();
  ExtremePreparation p;
  // Saved because WINDOW is about to receive the height, while the period line below still prints
  // the percentage.
  const float percent = window;
  const bool ready =
      prepare_extremes(times, values, settings, distribution, peak_kind, percent, q0, fit, p);
  // Passed back even when the preparation fails, so the caller no longer has its percentage after
  // any call.
  window = p.window_height;
  if (!ready) return;
  // The status describes this series when DISTRIBUTION is 1; otherwise FIT holds an earlier result
  // and a warning would mislead. The report goes on after the message.
  if (distribution == 1 && fit.tail_classes >= 3 && (fit.lm_status < 1 || fit.lm_status > 4)) {
    svc::MSGPUT("THE LEAST SQUARES FIT OF THE TAIL DID NOT CONVERGE");
    svc::MSGUSE(1);
  }
  // This does not end the report either: the lines for the extreme and the total then show
  // asterisks.
  if (!p.extreme_valid) {
    svc::MSGPUT("NO EXTREME AMPLITUDE: FEWER THAN ONE PEAK IN THE STORM, NO DURATION OR");
    svc::MSGPUT("A WEIBULL SHAPE NOT ABOVE 0");
    svc::MSGUSE(1);
  }
  const bool maxima = peak_kind == kGlobalMaxima;

  clear_table_heading(mode);
  // Two entries and no field headings make OUTHDG build four heading lines, with the series title
  // on the third.
  const std::vector<std::string> columns = {blank_line(kLine), padded(title)};
  OUTHDG(mode, "EXTREME-VALUE-STATISTICS", columns, 2, 0);
  // The 15 is the number of lines written up to the next report_block, separators included; a line
  // added there must be counted here.
  if (!report_block(mode, 15)) return;
  OUTLIN(kSeparator, mode);
  OUTLIN(padded(maxima ? "DETECTION OF POSITIVE LOCAL M A X I M A"
                       : "DETECTION OF POSITIVE LOCAL M I N I M A"),
         mode);
  OUTLIN(kSeparator, mode);
  OUTLIN(duration_line(p.duration), mode);
  OUTLIN(kSeparator, mode);

  std::string period = value_line("MEAN PEAK PERIOD ( WINDOW:      PCT. ) . . . .               ",
                                  p.peak_period);
  // Columns 28 to 31 are the gap left in the label before PCT., so a window of 10 percent appears
  // as 10.0.
  svc::REAFLD(period, 28, 31, 'F', 1, percent);
  OUTLIN(period, mode);
  OUTLIN(value_line("WINDOW HEIGHT IN TECHNICAL UNITS . . . . . . .               ",
                    p.window_height),
         mode);
  std::string count = padded(maxima ? "NUMBER OF LOCAL MAXIMA OBSERVED. . . . . . . .               "
                                    : "NUMBER OF LOCAL MINIMA OBSERVED. . . . . . . .               ");
  // Counts the peaks above zero, not all that were found: of 30 peaks with 4 at or below zero, 26
  // is printed.
  svc::INTFLD(count, 49, 59, p.positive);
  OUTLIN(count, mode);
  const std::pair<std::string_view, std::string_view> labels[] = {
      {"MEAN VALUE OF THE LOCAL MAXIMA . . . . . . . .               ",
       "MEAN VALUE OF THE LOCAL MINIMA . . . . . . . .               "},
      {"STANDARD DEVIATION OF THE MAXIMUM VALUES . . .               ",
       "STANDARD DEVIATION OF THE MINIMUM VALUES . . .               "},
      {"LOWEST MAXIMUM VALUE OBSERVED. . . . . . . . .               ",
       "LOWEST MINIMUM VALUE OBSERVED. . . . . . . . .               "},
      {"HIGHEST MAXIMUM VALUE OBSERVED . . . . . . . .               ",
       "HIGHEST MINIMUM VALUE OBSERVED . . . . . . . .               "}};
  // Same order as the labels above. For minima these are magnitudes, so a highest value of 3.2
  // stands for a trough at -3.2, whereas the extreme further down carries its minus sign.
  const float peak_values[] = {p.peak_mean, p.peak_sd, p.lowest, p.highest};
  for (int i = 0; i < 4; ++i) {
    OUTLIN(value_line(maxima ? labels[i].first : labels[i].second, peak_values[i]), mode);
  }
  // Both signal limits are taken after the removal, so they are measured from the mean and not
  // from the raw zero.
  OUTLIN(value_line("MINIMUM VALUE OF THE INPUT SIGNAL. . . . . . .               ",
                    p.corrected_min),
         mode);
  OUTLIN(value_line("MAXIMUM VALUE OF THE INPUT SIGNAL. . . . . . .               ",
                    p.corrected_max),
         mode);
  OUTLIN(kSeparator, mode);

  // Seven lines are needed with the mean and the total, five without them; the larger number is
  // reserved.
  if (!report_block(mode, 7)) return;
  OUTLIN(parameter_line("ALPHA                   = ", fit.alfa), mode);
  OUTLIN(parameter_line("BETA                    = ", fit.beta), mode);
  OUTLIN(parameter_line("GAMMA                   = ", fit.gamma), mode);
  OUTLIN(parameter_line("EXTREME AMPLITUDE VALUE = ", p.extreme, p.extreme_valid), mode);
  // The mean stays in the signal by the user's definition: the total is the extreme on it.
  if (p.removal_class == 1 || p.removal_class == 3) {
    OUTLIN(parameter_line("MEAN VALUE              = ", p.mean), mode);
    OUTLIN(parameter_line("TOTAL EXTREME AMPLITUDE = ", p.extreme + p.mean, p.extreme_valid),
           mode);
  }
  OUTLIN(kSeparator, mode);
}

void evsrep_reset_for_tests() { kept_fit() = stats::WeibullFit{}; }

}  // namespace rep
