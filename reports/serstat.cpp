// The time-series and response-spectrum statistics reports. The smoothing switch is the one
// thing kept between calls: a stored smoothing definition holding neither 1 nor 2 leaves it.
#include "reports/serstat.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "reports/frame.h"
#include "services/grenot_util.h"
#include "services/teluma.h"
#include "stats/spectra.h"
#include "stats/tsstat.h"

namespace rep {
namespace {

// Turns one time series into a printed table, either of its statistics or of the moments of its
// estimated spectrum. Both reports first reject a series whose spacing or values cannot be used,
// then run TSSTAT with the mode derived from the removal settings; the spectrum report goes on to
// settle smoothing and line count and calls PSDEST. The heading is written only after the
// computation has succeeded, so a rejected series leaves messages but no empty table. Table lines
// are built at fixed width by the line helpers and passed one by one to OUTLIN.
constexpr int kLine = 79;
constexpr std::string_view kSeparator = "            ";

// Holds 0 for smoothing off and 1 for on, the form in which PSDEST receives it, while the stored
// setting uses 2 for off.
struct SerstatState {
  int smoothing = 0;
};

// Returns a reference to a function-local static, so what PRISPS assigns through it is still there
// at the next call.
SerstatState& state() {
  static SerstatState s;
  return s;
}

// The spacing test of both reports; false (reported) when the report cannot go on. DT is the
// mean spacing.
bool equal_spacing(std::span<const float> t, std::initializer_list<std::string_view> intro,
                   float& dt) {
  const std::size_t n = t.size();
  // The mean needs only the end points: times 0, 0.5, 1.0 and 1.5 give 1.5 / 3 = 0.5. With fewer
  // than two points dt becomes 0, which avoids dividing by zero and reading an empty span.
  dt = n >= 2 ? (t[n - 1] - t[0]) / static_cast<float>(n - 1) : 0.0F;
  // Writing the test as a negated comparison also rejects a NaN spacing, which dt <= 0 would let
  // through.
  if (n < 2 || !(dt > 0.0F)) {
    svc::MSGPUT("THE SERIES NEEDS AT LEAST TWO POINTS WITH A TIME SPACING ABOVE 0.");
    svc::MSGUSE(2);
    return false;
  }
  const float first = t[1] - t[0];
  if (dt - first > stats::kSpacingTolerance * dt) {
    for (std::string_view line : intro) svc::MSGPUT(line);
    svc::MSGPUT("FIRST SPACING: $$$$$$G$$$, MEAN SPACING: $$$$$$G$$$");
    svc::MSGREA(first);
    svc::MSGREA(dt);
    svc::MSGUSE(2);
    return false;
  }
  return true;
}

// Missing removal settings do not stop a report; statistics_mode then falls back to 1. The caller
// picks the severity: 1 from PRITSS, 0 from PRISPS.
void removal_note(const SeriesSettings& settings, int severity) {
  if (settings.removal_defined) return;
  svc::MSGPUT("REMOVAL OF MEAN AND DRIFT HAS NOT BEEN DEFINED.");
  svc::MSGUSE(severity);
}

// The title and the two sub-title lines: a blank one and the describing text after 8 blanks.
void heading(int mode, std::string_view report, std::string_view title) {
  clear_table_heading(mode);
  std::string second(8, ' ');
  // The 8 blanks and at most 71 title characters make exactly kLine = 79. A longer title is cut
  // and a shorter one is padded by the resize below.
  second += title.substr(0, 71);
  second.resize(kLine, ' ');
  const std::vector<std::string> columns = {blank_line(kLine), second};
  OUTHDG(mode, report, columns, 2, 0);
}

}  // namespace

// Stops at the first NaN or infinity, so a bad series is reported once however many such values it
// holds. An empty span passes; the callers run equal_spacing first, which demands two times.
bool finite_series(std::span<const float> y) {
  for (const float v : y) {
    if (!std::isfinite(v)) {
      svc::MSGPUT("THE SIGNAL HOLDS VALUES THAT ARE NOT NUMBERS OR ARE INFINITE");
      svc::MSGPUT("NO STATISTICS ARE COMPUTED");
      svc::MSGUSE(2);
      return false;
    }
  }
  return true;
}

// Maps the removal option to the TSSTAT mode: options 0 and 4 give 1, as does an undefined
// removal, while 1, 2 and 3 give 2, 3 and 4. PRITSS relies on mode 1 meaning that nothing was
// removed.
int statistics_mode(const SeriesSettings& settings) {
  if (!settings.removal_defined) return 1;
  const int option = settings.removal_option;
  return option == 0 || option == 4 ? 1 : option + 1;
}

// The numbers are written over the blank gaps in the text, so changing the wording means moving
// the field columns too. A duration of 125.5 gives 125 / 60 = 2 whole minutes and 125.5 - 120 =
// 5.50 seconds.
std::string duration_line(float duration) {
  std::string line = "DURATION OF THE SIGNAL IS        MINUTES AND       SECONDS";
  line.resize(kLine, ' ');
  const std::int64_t minutes = static_cast<std::int64_t>(duration) / 60;
  svc::INTFLD(line, 27, 32, minutes);
  svc::REAFLD(line, 46, 50, 'F', 2, duration - 60.0F * static_cast<float>(minutes));
  return line;
}

// The line is padded to full width before the number goes in, so the field at 49 to 59 exists
// behind any label. Labels must end before column 49 or the value overwrites them.
std::string value_line(std::string_view label, float value) {
  std::string line(label);
  line.resize(kLine, ' ');
  svc::REAFLD(line, 49, 59, 'E', 4, value);
  return line;
}

void PRITSS(std::string_view title, std::span<const float> times, std::span<float> values,
            const SeriesSettings& settings, int mode) {
  float dt = 0;
  // The order matters: the spacing test also sets dt, and the short circuit means a series failing
  // it gets no second message about its values.
  if (!equal_spacing(times, {"COMPUTING OF MEAN AND/OR DRIFT ETC. REQUIRES EQUAL TIME SPACING."},
                     dt) ||
      !finite_series(values)) {
    return;
  }
  removal_note(settings, 1);
  stats::TsStats s;
  // Kept in a variable because it steers both the TSSTAT call and the choice of corrected extremes
  // below.
  const int statistics = statistics_mode(settings);
  stats::TSSTAT(statistics, dt, values, s);
  // Without a removal nothing was corrected: the corrected signal is the raw one, and its
  // extremes are the raw extremes rather than the zeros TSSTAT leaves for that mode.
  const float cmin = statistics <= 1 ? s.xmin : s.cmin;
  const float cmax = statistics <= 1 ? s.xmax : s.cmax;
  heading(mode, "TIME-SERIES-STATISTICS", title);
  if (!report_block(mode, 14)) return;
  OUTLIN(kSeparator, mode);
  OUTLIN(duration_line(s.dur), mode);
  OUTLIN(kSeparator, mode);
  OUTLIN(value_line("MEAN VALUE . . . . . . . . . . . . . . . . . .", s.mean), mode);
  OUTLIN(value_line("DRIFT DURING THE SIGNAL  . . . . . . . . . . .", s.drift), mode);
  OUTLIN(value_line("STANDARD DEVIATION OF DRIFT-CORRECTED SIGNAL .", s.sdc), mode);
  OUTLIN(value_line("ROOT-E VALUE . . . . . . . . . . . . . . . . .", s.roote), mode);
  OUTLIN(kSeparator, mode);
  OUTLIN(value_line("STANDARD DEVIATION OF RAW SIGNAL . . . . . . .", s.sdr), mode);
  OUTLIN(value_line("MINIMUM VALUE OF RAW SIGNAL  . . . . . . . . .", s.xmin), mode);
  OUTLIN(value_line("MAXIMUM VALUE OF RAW SIGNAL  . . . . . . . . .", s.xmax), mode);
  OUTLIN(kSeparator, mode);
  OUTLIN(value_line("MINIMUM VALUE OF CORRECTED SIGNAL  . . . . . .", cmin), mode);
  OUTLIN(value_line("MAXIMUM VALUE OF CORRECTED SIGNAL  . . . . . .", cmax), mode);
  OUTLIN(kSeparator, mode);
}

void PRISPS(std::string_view title, std::span<const float> times, std::span<float> values,
            const SeriesSettings& settings, int mode) {
  float dt = 0;
  if (!equal_spacing(times,
                     {"FAST FOURIER TRANSFORMATION FROM TIME DOMAIN TO FREQUENCY DOMAIN",
                      "REQUIRES EQUAL TIME SPACING."},
                     dt) ||
      !finite_series(values)) {
    return;
  }
  removal_note(settings, 0);
  stats::TsStats s;
  // This must come before the estimate: PSDEST works on values as TSSTAT leaves them, and the
  // duration, standard deviation and raw extremes in s are used further down.
  stats::TSSTAT(statistics_mode(settings), dt, values, s);

  // A reference, not a copy, so the assignments below change the kept switch. If none of the
  // branches applies, the value from the previous call goes to PSDEST.
  int& smoothing = state().smoothing;
  if (!settings.smoothing_defined) {
    svc::MSGPUT("SMOOTHING HAS NOT BEEN DEFINED");
    svc::MSGUSE(0);
    smoothing = 0;
  } else if (settings.smoothing == 2) {
    svc::MSGPUT("SMOOTHING HAS BEEN DEFINED OFF.");
    svc::MSGUSE(0);
    smoothing = 0;
  } else if (settings.smoothing == 1) {
    svc::MSGPUT("SMOOTHING HAS BEEN DEFINED ON.");
    svc::MSGUSE(0);
    smoothing = 1;
  }

  const int n = static_cast<int>(values.size());
  // Half the number of points is the default request, and it stays in force when averaging is
  // undefined or stored as 0.
  int lines = n / 2;
  if (!settings.averaging_defined) {
    svc::MSGPUT("AVERAGING HAS NOT BEEN DEFINED $$$$$$$$ FREQUENCY LINES ARE USED.");
    svc::MSGINT(stats::FRQLIN(n, lines));  // the lines the estimate uses, a power of two
    svc::MSGUSE(0);
  } else if (settings.averaging == 0) {
    svc::MSGPUT("ZERO FREQ. LINES FOR AVERAGING OF SPECTRUM HAS BEEN DEFINED.");
    svc::MSGPUT("$$$$$$$$ FREQUENCY LINES ARE USED.");
    svc::MSGINT(stats::FRQLIN(n, lines));
    svc::MSGUSE(0);
  } else {
    lines = settings.averaging;
    svc::MSGPUT("$$$$$$$$ FREQ. LINES FOR AVERAGING OF SPECTRUM HAS BEEN DEFINED.");
    svc::MSGINT(lines);
    svc::MSGUSE(0);
    // With 1000 points, a request for 1500 lines is replaced by 500, while a request for exactly
    // 1000 is accepted.
    if (lines > n) {
      lines = n / 2;
      svc::MSGPUT("WHICH IS MORE THAN NO. OF POINTS IN TIME SERIES. IT IS THEREFORE");
      svc::MSGPUT("SET TO $$$$$$$$");
      svc::MSGINT(lines);
      svc::MSGUSE(0);
    }
  }

  // The spectrum takes L' + 1 values, L' the line count the estimation rounds the request to.
  const int rounded = stats::FRQLIN(n, lines);
  // A rounded count of 256 gives 257 places. Below 2 a single place is allocated, and the NoLines
  // status is handled after the call.
  const std::size_t size = rounded >= 2 ? static_cast<std::size_t>(rounded) + 1 : 1;
  std::vector<float> spectrum(size), frequencies(size);
  stats::SpectrumMoments m;
  const stats::SpectrumStatus status =
      stats::PSDEST(smoothing, lines, dt, values, spectrum, frequencies, m);
  if (status == stats::SpectrumStatus::NoLines) {
    svc::MSGPUT("FEWER THAN 2 FREQUENCY LINES: NO SPECTRUM IS COMPUTED.");
    svc::MSGUSE(2);
    return;
  }
  // Any other failure ends the report here with no message from this function and before a heading
  // is written.
  if (status != stats::SpectrumStatus::Done) return;
  // The reference size is the largest raw amplitude: extremes of -3 and 2 give 3. This has to
  // precede the rows table, which copies the moments.
  stats::clear_rounding_residue(m, std::max(std::fabs(s.xmin), std::fabs(s.xmax)));

  heading(mode, "RESPONSE-SPECTRUM-STATISTICS", title);
  // The 18 lines are the four written before the loop plus seven rows of two lines each, a value
  // and a separator. Adding a row means raising this number by 2.
  if (!report_block(mode, 18)) return;
  OUTLIN(kSeparator, mode);
  OUTLIN(duration_line(s.dur), mode);
  OUTLIN(kSeparator, mode);
  OUTLIN(kSeparator, mode);
  const std::pair<std::string_view, float> rows[] = {
      {"ZERO UP-CROSSING PERIOD (TZ) . . . . . . . . .", m.tz},
      {"STANDARD DEVIATION (STDV). . . . . . . . . . .", s.sdc},
      {"ZERO'TH SPECTRAL MOMENT (M0) . . . . . . . . .", m.m0},
      {"FIRST ORDER SPECTRAL MOMENT (M1) . . . . . . .", m.m1},
      {"SECOND ORDER SPECTRAL MOMENT (M2). . . . . . .", m.m2},
      {"THIRD ORDER SPECTRAL MOMENT (M3) . . . . . . .", m.m3},
      {"FOURTH ORDER SPECTRAL MOMENT (M4). . . . . . .", m.m4}};
  for (const auto& [label, value] : rows) {
    OUTLIN(value_line(label, value), mode);
    OUTLIN(kSeparator, mode);
  }
}

// Puts the kept smoothing switch back to 0, so a test does not inherit the setting of an earlier
// one.
void serstat_reset_for_tests() { state() = SerstatState{}; }

}  // namespace rep
