// The extreme-value diagram. Its Weibull parameters are its own: with a distribution other than
// Weibull the diagram's previous fit stands, whatever the report fitted since.
#include "reports/evsdia.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "graphics/dgpack.h"
#include "graphics/gfxcolour.h"
#include "graphics/gfxline.h"
#include "graphics/gfxpicture.h"
#include "graphics/gfxtext.h"
#include "graphics/gfxtrans.h"
#include "reports/dgsetup.h"
#include "reports/extremes.h"
#include "services/teluma.h"
#include "stats/numerical.h"

namespace rep {

namespace {

// Puts the positive peaks of one series on probability paper, with a fitted curve and a legend
// beside it. DISEVS reads two stored definitions, trims the point range to the work arrays, has
// prepare_extremes correct the series in place and collect the sorted peaks, then passes these to
// DISWBL. DISWBL chooses the points with weibull_plot_window, takes table probabilities and whole
// decades as axis bounds, and draws everything relative to those bounds. The fit lives in state(),
// which prepare_extremes receives by reference and the drawing reads afterwards.
constexpr int kDefinitionType = 71;
constexpr std::array<float, 14> kProbabilities = {0.000001F, 0.00001F, 0.0001F, 0.001F, 0.01F,
                                                  0.1F,      0.2F,     0.3F,    0.4F,   0.5F,
                                                  0.6F,      0.7F,     0.8F,    0.9F};

struct EvsDiagramState {
  stats::WeibullFit fit;
};
EvsDiagramState& state() {
  static EvsDiagramState s;
  return s;
}

// A stored definition read into arrays of its own, so that the series in the work arrays stays.
bool read_definition(std::string_view key, std::int32_t& first_integer, float& first_real) {
  std::string keyword(key), text;
  std::vector<std::int32_t> idata(kMaxIdata, 0);
  std::vector<float> pdata(kMaxReals, 0.0F), rdata(kMaxReals, 0.0F);
  int ni = 0, np = 0, nr = 0, status = 0;
  app::GETDAT(keyword, kDefinitionType, text, ni, np, nr, idata, pdata, rdata, status);
  first_integer = idata[0];
  first_real = pdata[0];
  return status == 0;
}

// J counts from 1 to 14; a larger P has a larger J, which DISWBL relies on when it searches the
// table for its bounds.
float tp(int j) { return kProbabilities[static_cast<std::size_t>(j - 1)]; }
float paper_y(float p) { return std::log10(-std::log10(p)); }

}  // namespace

void evsdia_reset_for_tests() { state() = EvsDiagramState{}; }

// With 25 positive peaks the exceedance probabilities run 0.96, 0.92, 0.88 and so on, so FIRST
// becomes 3 and LAST 24. The largest peak is left out because its probability 1 - n/n is 0, which
// has no finite place on the paper.
void weibull_plot_window(std::span<const float> peaks, int n, int& first, int& last) {
  first = 1;
  last = n - 1;
  const float fn = static_cast<float>(n);
  for (int i = 1; i <= n - 1 && i <= static_cast<int>(peaks.size()); ++i) {
    const float p = 1.0F - static_cast<float>(i) / fn;
    if (peaks[static_cast<std::size_t>(i - 1)] <= 0.0F || p > 0.9F) first = i + 1;
  }
  // This limit matters for more than about a million peaks, where 1/n falls below the smallest
  // table probability.
  for (int i = 1; i <= n - 1; ++i)
    if (1.0F - static_cast<float>(i) / fn < 1.0e-6F) {
      last = i - 1;
      break;
    }
}

void DISEVS(int /*ntot*/, const SeriesTitle& text, int istart, int istop, int distribution,
            int peak_kind, float& window, float q0, int mode, int ipap) {
  ExtremeSettings settings;
  float real = 0;
  std::int32_t option = 0;
  settings.removal_defined = read_definition("REMEADRI", option, real);
  settings.removal_option = settings.removal_defined ? option : 0;
  settings.duration_defined = read_definition("SEASTDUR", option, real);
  settings.duration_seconds = settings.duration_defined ? real : 0.0F;

  const int size = static_cast<int>(PDATA().size());
  istart = std::max(istart, 1);
  istop = std::min(istop, size);
  if (istop - istart + 1 < 2) {
    svc::MSGPUT("TOO FEW POINTS IN THE TIME SERIES FOR AN EXTREME VALUE DIAGRAM");
    svc::MSGUSE(2);
    return;
  }
  // The negated comparison also turns away a time that is not a number, which a plain "less or
  // equal" test would let through.
  if (!(PDATA()[static_cast<std::size_t>(istop - 1)] > PDATA()[static_cast<std::size_t>(istart - 1)])) {
    svc::MSGPUT("THE TIME SPACING OF THE SERIES IS NOT ABOVE 0: NO EXTREME VALUE DIAGRAM");
    svc::MSGUSE(2);
    return;
  }
  const auto count = static_cast<std::size_t>(istop - istart + 1);
  const std::span<const float> times = PDATA().subspan(static_cast<std::size_t>(istart - 1), count);
  // This is a view of the work array, not a copy, so the removal of mean or drift stays in RDATA
  // after the call.
  const std::span<float> values = RDATA().subspan(static_cast<std::size_t>(istart - 1), count);
  ExtremePreparation prep;
  const bool ready = prepare_extremes(times, values, settings, distribution, peak_kind, window,
                                      q0, state().fit, prep);
  // Set before the test of READY, so the caller's percentage is replaced by the height even when
  // no diagram follows; a further call needs the percentage set again.
  window = prep.window_height;
  if (!ready) return;
  // The mean is taken out of the values for all classes. For classes 1 and 3 the user did not ask
  // for that, so it is handed on and added back in the legend's total; otherwise 0 is shown.
  const float mean = prep.removal_class == 1 || prep.removal_class == 3 ? prep.mean : 0.0F;
  // A copy of the count, because DISWBL lowers its argument by one.
  int npos = prep.positive;
  const stats::WeibullFit& fit = state().fit;
  DISWBL(prep.peaks, npos, fit.alfa, fit.beta, fit.gamma, prep.storm_hours, prep.peak_period,
         text, mode, ipap, mean, peak_kind);
}

void DISWBL(std::span<float> peaks, int& n, float alfa, float beta, float gamma, float ts,
            float tp_mean, const SeriesTitle& text, int mode, int ipap, float mean,
            int peak_kind) {
  n = std::min(n, static_cast<int>(peaks.size()));
  int first = 0, last = 0;
  weibull_plot_window(peaks, n, first, last);
  // Tested before the device is set up, so no picture is opened when there is nothing to draw. A
  // single peak ends here too, since its LAST is 0.
  if (n < 2 || first > last) {
    svc::MSGPUT("NO PEAK TO PLOT IN THE EXTREME VALUE DIAGRAM");
    svc::MSGUSE(2);
    return;
  }
  const DiagramSettings set = read_diagram_settings();
  diagram_device_setup(set, mode, ipap);

  const float fn = static_cast<float>(n);
  // The table entries that enclose 1/n and 1 - 1/n become the bounds. For n = 25, PMIN is about
  // 0.04 and lies between 0.01 and 0.1, so IL is 5; PMAX is about 0.96, above the whole table, so
  // IU keeps its start value 14 (0.9).
  const float pmax = 1.0F - 1.0F / fn + 1.0e-7F, pmin = 1.0F / fn - 1.0e-7F;
  int iu = 14;
  for (int j = 1; j <= 13; ++j)
    if (tp(j) < pmax && pmax <= tp(j + 1)) iu = j + 1;
  int il = 1;
  for (int j = 1; j <= 13; ++j)
    if (tp(j) <= pmin && pmin < tp(j + 1)) il = j;
  const float ya = paper_y(tp(iu)), yb = paper_y(tp(il));

  // The plotted peaks are sorted: the first is the smallest, the last the largest.
  const float xhi = std::log10(peaks[static_cast<std::size_t>(last - 1)] * 0.9999999F);
  const float xlo = std::log10(peaks[static_cast<std::size_t>(first - 1)] * 1.0000001F);
  // Truncation goes toward zero, so logarithms of either sign need their own step to reach the
  // enclosing decade. Peaks from 0.02 to 250 have logarithms -1.70 and 2.40, which give XL = -2
  // and XR = 3, an axis from 0.01 to 1000.
  const float xr = xhi >= 0.0F ? std::trunc(xhi) + 1.0F : std::trunc(xhi);
  float xl = xlo >= 0.0F ? std::trunc(xlo) : std::trunc(xlo) - 1.0F;
  // One peak on a whole power of ten leaves no decade between the bounds: take the one below.
  if (xl >= xr) xl = xr - 1.0F;
  // DY is positive because YA belongs to the larger probability. All later offsets are fractions
  // of DX and DY, so the layout keeps its proportions whatever the number of decades.
  const float dx = xr - xl, dy = yb - ya;
  const float xmid = (xl + xr) / 2.0F;

  gfx::WINDW(std::array<float, 4>{xl - 0.2F * dx, xr + 0.4F * dx, ya - 0.2F * dy, yb + 0.25F * dy});
  gfx::BGNPIC(1);
  gfx::CSIZES(dx / 60.0F, dy / 30.0F);
  gfx::COTIND(5);
  std::array<std::string, 2> title{std::string(72, ' '), std::string(72, ' ')};
  int nlines = 0;
  app::GETTIT(title, nlines);
  // A last argument of 0 moves to the point without drawing, and 1 draws a line to it; each text
  // is placed by such a move first.
  gfx::LINE(xmid, yb + 0.15F * dy, 0);
  gfx::HEADNG(text72(title[0]));
  gfx::LINE(xmid, yb + 0.11F * dy, 0);
  gfx::HEADNG(text72("WEIBULL EXTREME VALUE DISTRIBUTION"));
  gfx::COTIND(3);
  gfx::LINE(xmid, yb + 0.07F * dy, 0);
  gfx::HEADNG(text72(text[0]));
  gfx::LINE(xl + dx / 2.0F, ya - 0.09F * dy, 0);
  gfx::CHARC(text72(text[1]));
  gfx::LINE(xl - 0.15F * dx, ya + dy / 2.0F, 0);
  gfx::CROTAD(90.0F);
  gfx::CHARC("PROBABILITY");
  // The rotation stays in force until changed, so it is set back before the horizontal texts that
  // follow.
  gfx::CROTAD(0.0F);

  gfx::COTIND(1);
  gfx::LINE(xl, ya, 0);
  gfx::LINE(xr, ya, 1);
  gfx::LINE(xr, yb, 1);
  gfx::LINE(xl, yb, 1);
  gfx::LINE(xl, ya, 1);

  gfx::COTIND(7);
  for (int i = first; i <= last; ++i) {
    // The i-th smallest of n peaks is exceeded with probability 1 - i/n: the fifth of 25 is marked
    // at P = 0.8.
    const float p = 1.0F - static_cast<float>(i) / fn;
    gfx::LINE(std::log10(peaks[static_cast<std::size_t>(i - 1)]), paper_y(p), 0);
    gfx::MARKER(3);
  }

  gfx::COTIND(1);
  for (int j = il; j <= iu; ++j) {
    const float y = paper_y(tp(j));
    gfx::LINE(xl - 0.13F * dx, y, 0);
    // The scale is placed by exceedance but labelled with its complement, so the line for 0.01
    // reads 0.99.
    gfx::CHARF(1.0F - tp(j), 7, 5);
    gfx::LINE(xl, y, 0);
    gfx::LINE(xr, y, 1);
  }
  const int nd = static_cast<int>(std::lround(xr - xl));
  float v = std::pow(10.0F, xl);
  gfx::LINE(xl, ya - 0.04F * dy, 0);
  gfx::CHARE(v, 6, 0);
  for (int d = 1; d <= nd; ++d) {
    // X is declared outside the inner loop because its last value, log10(10 v), is the decade's
    // right edge, where the next label goes once V has been multiplied by ten.
    float x = xl;
    for (int s = 1; s <= 10; ++s) {
      x = std::log10(static_cast<float>(s) * v);
      gfx::LINE(x, ya, 0);
      gfx::LINE(x, yb, 1);
      if (s == 5 && nd <= 3) {
        gfx::LINE(x, ya - 0.04F * dy, 0);
        gfx::CHARI(5, 1);
      }
      if (s == 1 || s == 5 || s == 10) {
        gfx::LINE(x, ya - 0.01F * dy, 0);
        gfx::LINE(x, ya, 1);
      }
    }
    v *= 10.0F;
    gfx::LINE(x, ya - 0.04F * dy, 0);
    gfx::CHARE(v, 6, 0);
  }

  // The fitted distribution, from the first table probability with a value above the smallest
  // positive number; without one (or without a fit) there is no curve.
  gfx::COTIND(3);
  const float tiny = stats::R1MACH(1);
  // Inverse of P = exp(-((x - GAMMA) / ALFA)^BETA). A negative GAMMA can make the value negative
  // for large P, and it must be positive for the logarithm below.
  const auto xp = [&](float p) { return gamma + alfa * std::pow(-std::log(p), 1.0F / beta); };
  int j1 = 0;
  if (alfa > 0.0F && beta > 0.0F)
    for (int j = iu; j >= 1; --j)
      if (xp(tp(j)) > tiny) {
        j1 = j;
        break;
      }
  if (j1 > 0) {
    const float x1 = std::log10(xp(tp(j1))), x2 = std::log10(xp(tp(il)));
    gfx::LINE(x1, paper_y(tp(j1)), 0);
    for (int k = 1; k <= 50; ++k) {
      const float xk = x1 + static_cast<float>(k) * (x2 - x1) / 50.0F;
      const float p = std::exp(-std::pow((std::pow(10.0F, xk) - gamma) / alfa, beta));
      const float y = paper_y(p);
      // P can round to 0 or 1, or be undefined below GAMMA; such a step is skipped and the next
      // usable one joins the last point reached.
      if (!std::isfinite(y)) continue;
      // Outside the decades the pen moves without drawing, so the curve does not run into the
      // labels or the legend.
      gfx::LINE(xk, y, xl <= xk && xk <= xr ? 1 : 0);
    }
  }

  gfx::COTIND(1);
  const float storm = tp_mean > 0.0F ? ts * 3600.0F / tp_mean : 0.0F;
  float extreme = 0.0F;
  // The extreme is worked out again from the arguments. With a 6-hour storm and a mean period of
  // 10 s there are 2160 peaks; ALFA = 2, BETA = 2 and GAMMA = 0 then give 2 * sqrt(ln 2160) =
  // 5.54. Below one peak the logarithm is negative, so 0 stays.
  if (storm >= 1.0F && beta > 0.0F) extreme = gamma + alfa * std::pow(std::log(storm), 1.0F / beta);
  if (peak_kind == 1) extreme = -extreme;
  const float lx = xr + 0.02F * dx;
  float ly = yb;
  const auto label = [&](float down, std::string_view t) {
    // LY is shared by all the legend lines and moves down with each, so the order of the calls
    // below is the order on the picture.
    ly -= down * dy;
    gfx::LINE(lx, ly, 0);
    gfx::CHARC(t);
  };
  const auto value_line = [&](float down, std::string_view t, float value) {
    label(down, t);
    gfx::CHARE(value, 10, 3);
  };
  label(0.0F, "Weibull");
  label(0.04F, "parameters:");
  value_line(0.05F, "ALFA   :", alfa);
  value_line(0.05F, "BETA   :", beta);
  value_line(0.05F, "GAMMA  :", gamma);
  value_line(0.1F, "Extreme:", extreme);
  value_line(0.05F, "Mean   :", mean);
  value_line(0.05F, "Total  :", extreme + mean);
  value_line(0.1F, "Hours  :", ts);
  // Character size and window belong to the graphics package and outlast the picture, so both are
  // set back to values for a unit window.
  gfx::CSIZES(0.0125F, 0.025F);
  gfx::ENDPIC();
  gfx::WINDW(std::array<float, 4>{0, 1, 0, 1});

  // The caller's peaks become their logarithms and its count drops by one.
  for (int i = 0; i < n; ++i) {
    // Done after the drawing, which takes its own logarithms of the raw peaks.
    float& w = peaks[static_cast<std::size_t>(i)];
    if (w > 0.0F) w = std::log10(w);
  }
  --n;
}

}  // namespace rep
