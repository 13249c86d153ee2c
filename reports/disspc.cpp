// The smoothing switch is the module's only state: a stored smoothing definition of an unknown
// value leaves it as the previous spectrum left it (off at the start).
#include "reports/disspc.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "cmdinput/cmdinput.h"
#include "graphics/gfxcolour.h"
#include "graphics/gfxdevice.h"
#include "graphics/gfxline.h"
#include "graphics/gfxtext.h"
#include "pictures/vemo.h"
#include "reports/dgsetup.h"
#include "services/teluma.h"
#include "stats/numerical.h"
#include "stats/spectra.h"
#include "stats/tsstat.h"

namespace rep {

namespace {

struct SpectrumState {
  // 0 is off and 1 is on; the value goes unchanged to the spectrum estimation.
  int smooth = 0;
};
SpectrumState& state() {
  static SpectrumState s;
  return s;
}

void note(std::string_view line) {
  svc::MSGPUT(line);
  svc::MSGUSE(0);
}

// The status is tested before the value because an unread definition leaves the value 0, which
// matches neither branch and would keep the switch of the previous spectrum.
void read_smoothing() {
  std::int32_t value = 0;
  const int status = stored_setting("SMOOTHNG", value);
  if (status == 1 || status == 2) {
    note("SMOOTHING HAS NOT BEEN DEFINED");
    state().smooth = 0;
  } else if (value == 2) {
    note("SMOOTHING HAS BEEN DEFINED OFF.");
    state().smooth = 0;
  } else if (value == 1) {
    note("SMOOTHING HAS BEEN DEFINED ON.");
    state().smooth = 1;
  }
}

// The number of frequency lines to average over for N points.
int averaging_lines(int n) {
  std::int32_t value = 0;
  const int status = stored_setting("AVERAGNG", value);
  // The default is a quarter of the points, rounded down: 1000 points give 250. This plain quarter
  // is what the function returns, while the two default messages show the count FRQLIN derives
  // from it.
  int lines = n / 4;
  if (status == 1 || status == 2) {
    svc::MSGPUT("AVERAGING HAS NOT BEEN DEFINED $$$$$$$$ FREQUENCY LINES ARE USED.");
    svc::MSGINT(stats::FRQLIN(n, lines));  // the lines the estimate uses, a power of two
    svc::MSGUSE(0);
  } else if (value == 0) {
    svc::MSGPUT("ZERO FREQ. LINES FOR AVERAGING OF SPECTRUM HAS BEEN DEFINED.");
    svc::MSGPUT("$$$$$$$$ FREQUENCY LINES ARE USED.");
    svc::MSGINT(stats::FRQLIN(n, lines));
    svc::MSGUSE(0);
  } else {
    lines = value;
    svc::MSGPUT("$$$$$$$$ FREQ. LINES FOR AVERAGING OF SPECTRUM HAS BEEN DEFINED.");
    svc::MSGINT(lines);
    svc::MSGUSE(0);
    // The stored count has been reported by now, so the user sees both it and its replacement.
    // With 1000 points a stored 1200 becomes 250, a negative count takes the same path, and
    // exactly 1000 is kept.
    if (lines > n || lines < 0) {
      lines = n / 4;
      svc::MSGPUT("WHICH IS MORE THAN NO. OF POINTS IN TIME SERIES. IT IS THEREFORE");
      svc::MSGPUT("SET TO $$$$$$$$");
      svc::MSGINT(lines);
      svc::MSGUSE(0);
    }
  }
  return lines;
}

// The 1-based window of the NF frequencies F inside [XMIN, XMAX], held within 1..NF.
void frequency_window(std::span<const float> f, int nf, float xmin, float xmax, int& first,
                      int& last) {
  first = 1;
  last = nf;
  // The index arithmetic below relies on evenly spaced frequencies and needs NF of at least 2,
  // otherwise this divides by zero.
  const float df = (f[nf - 1] - f[0]) / static_cast<float>(nf - 1);
  auto index = [](float v) {
    // Converting a float outside the range of int is undefined, so a far-off axis limit is clamped
    // before the cast.
    return static_cast<int>(std::clamp<double>(std::trunc(v), -1.0e9, 1.0e9));
  };
  if (xmax < f[nf - 1]) last = index((xmax - f[0]) / df + 1.0f);
  if (xmin > f[0]) {
    const int k = index((xmin - f[0]) / df + 2.0f);
    // Adding 2 rounds up to the next line, which is one too far when XMIN falls exactly on a line.
    // With spacing 0.5 from 0, XMIN 0.6 gives 3 (at 1.0); XMIN 0.5 also gives 3, and the equality
    // steps back to 2.
    first = static_cast<float>(k - 2) * df == xmin - f[0] ? k - 1 : k;
  }
  // FIRST is only raised and LAST only lowered, so a range that misses the spectrum leaves LAST
  // below FIRST, which the caller tests for.
  first = std::max(first, 1);
  last = std::min(last, nf);
}

}  // namespace

void DISSPC(int ntot, const SeriesTitle& text, int istart, int istop, int mode, int ipap) {
  int screen_copy = 0;
  cmd::GETPST(screen_copy);
  const std::span<float> t = PDATA();
  const std::span<float> y = RDATA();
  // This check comes first because the spacing below needs at least two points inside the arrays
  // and a mean spacing above zero.
  if (series_unfit(t, y, istart, istop)) return;
  const int n = istop - istart + 1;
  const float dt1 = t[istart] - t[istart - 1];
  const float dtm = (t[istop - 1] - t[istart - 1]) / static_cast<float>(n - 1);
  // The difference counts in both directions, so a first spacing larger than the mean is refused
  // as well as a smaller one.
  if (std::fabs(dtm - dt1) > stats::kSpacingTolerance * dtm) {
    svc::MSGPUT("FAST FOURIER TRANSFORMATION FROM TIME DOMAIN TO FREQUENCY DOMAIN");
    svc::MSGPUT("REQUIRES EQUAL TIME SPACING.");
    svc::MSGPUT("FIRST SPACING: $$$$$$G$$$, MEAN SPACING: $$$$$$G$$$");
    svc::MSGREA(dt1);
    svc::MSGREA(dtm);
    svc::MSGUSE(2);
    return;
  }
  // A view into the work array, not a copy: the removal in TSSTAT changes the series itself, and
  // the estimation then reads the corrected ordinates. The statistics must therefore run before
  // PSDEST.
  const std::span<float> x = y.subspan(static_cast<std::size_t>(istart - 1),
                                       static_cast<std::size_t>(n));
  stats::TsStats raw;
  stats::TSSTAT(removal_mode(0), dtm, x, raw);
  read_smoothing();
  int lines = averaging_lines(n);

  std::vector<float> s(kMaxReals, 0.0f), f(kMaxReals, 0.0f);
  stats::SpectrumMoments mom;
  const stats::SpectrumStatus status = stats::PSDEST(state().smooth, lines, dtm, x, s, f, mom);
  if (status == stats::SpectrumStatus::NoLines) {
    svc::MSGPUT("TOO FEW FREQUENCY LINES FOR A SPECTRUM: $$$$$$$$");
    svc::MSGINT(lines);
    svc::MSGUSE(2);
    return;
  }
  if (status != stats::SpectrumStatus::Done) return;   // reported by the estimation
  // The largest magnitude among the raw extremes sets the scale for the residue; extremes of -3
  // and 2 give 3.
  stats::clear_rounding_residue(mom, std::max(std::fabs(raw.xmin), std::fabs(raw.xmax)));
  const int nf = lines + 1;
  DRWPSD(ntot, istart, istop, nf, text[0], s, f, mode, ipap, mom.tz, mom.m0, mom.m1, mom.m2,
         mom.m3, mom.m4);
  // The second drawing reuses the finished densities and moments. Running the estimation again
  // would apply the removal to ordinates already corrected.
  if (screen_copy != 0 && mode == kModePlot)
    DRWPSD(ntot, istart, istop, nf, text[0], s, f, kModeDisplay, ipap, mom.tz, mom.m0, mom.m1,
           mom.m2, mom.m3, mom.m4);
}

void DRWPSD(int ntot, int istart, int istop, int nf, const std::string& text,
            std::span<const float> s, std::span<const float> f, int mode, int ipap, float tz,
            float m0, float m1, float m2, float m3, float m4) {
  const std::span<const float> t = PDATA();
  // NTOT indexes the last time of the whole series, so it is held between ISTOP and the array
  // size.
  ntot = std::clamp(ntot, istop, kMaxReals);
  const auto lines = range_lines(t[istart - 1], t[0], t[istop - 1], t[ntot - 1],
                                 istop - istart + 1, ntot);
  const float tiny = stats::R1MACH(1);
  const DiagramSettings settings = read_diagram_settings();
  const std::int32_t device = diagram_device_setup(settings, mode, ipap);

  // The extremes cover all NF densities, including those outside a fixed x range, so narrowing the
  // abscissa does not rescale the ordinate.
  const auto [lo, hi] = std::minmax_element(s.begin(), s.begin() + nf);
  const float dmin = *lo, dmax = *hi;
  const float xmin = settings.x_fixed() ? settings.xmin : f[0];
  const float xmax = settings.x_fixed() ? settings.xmax : f[nf - 1];
  float ymin = settings.y_fixed() ? settings.ymin : dmin;
  float ymax = settings.y_fixed() ? settings.ymax : dmax;
  // A flat spectrum replaces even fixed ordinate limits with a narrow band around its value.
  if (dmax - dmin <= tiny) {
    ymin = dmin - 100 * tiny;
    ymax = dmax + 100 * tiny;
  }
  int first = 1, last = nf;
  frequency_window(f, nf, xmin, xmax, first, last);
  // The device current before the set-up is cleared only when the diagram draws on it: the
  // hardcopy device left current by a PLOT would end its page here and keep an empty one.
  if (device == pic::IGDEV()) gfx::CLRDEV(device, 0);

  draw_diagram_frame({.heading = "POWER DENSITY SPECTRUM",
                      .series_heading = &text,
                      .range_lines = lines,
                      .x_title = "FREQUENCY",
                      .y_title = "POWER DENSITY",
                      .xmin = xmin, .xmax = xmax, .ymin = ymin, .ymax = ymax,
                      .grid = settings.grid_on()});
  gfx::COTIND(7);
  // An empty window still gets its frame and legend; only the curve is replaced by a warning.
  if (last >= first) {
    draw_in_chunks(f, s, static_cast<std::size_t>(first - 1),
                   static_cast<std::size_t>(last - first + 1), 1);
  } else {
    svc::MSGPUT("NO FREQUENCY OF THE SPECTRUM LIES INSIDE THE RANGE OF THE X-AXIS.");
    svc::MSGUSE(1);
  }
  gfx::COTIND(1);
  Legend legend{0.78f, 0.75f, 0.03f};
  if (device == kLargeLegendDevice) {
    // The wider step matches the larger characters, and close_diagram sets the size back.
    gfx::CSIZES(0.018f, 0.032f);
    legend.step = 0.04f;
  }
  gfx::LINE(legend.x, legend.y, 0);
  gfx::CHARC("TZ: ");
  gfx::CHARF(tz, 10, 3);
  legend.skip();
  // The standard deviation is the root of the zeroth moment; the floor at zero keeps a slightly
  // negative moment from giving a NaN.
  legend.value("SD: ", std::sqrt(std::max(m0, 0.0f)));
  legend.value("M0: ", m0);
  legend.value("M1: ", m1);
  legend.value("M2: ", m2);
  legend.value("M3: ", m3);
  legend.value("M4: ", m4);
  close_diagram(device);
}

void disspc_reset_for_tests() { state() = SpectrumState{}; }

}  // namespace rep
