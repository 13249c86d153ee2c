// Order inside one call: statistics (on a copy of the ordinates) before the axis ranges, the
// ranges before the point window, and the range lines formatted before the window narrows the
// ranges of several series.
#include "reports/disthi.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/gfxcolour.h"
#include "graphics/gfxtext.h"
#include "reports/dgsetup.h"
#include "reports/seltsr.h"
#include "services/teluma.h"
#include "stats/tsstat.h"

namespace rep {

namespace {

// What the legend of one series shows.
struct OneSeriesStats {
  bool statistics = false;     // false when the spacing check failed
  int mode = 1;                // removal mode of the statistics
  stats::TsStats ts{};
  float min = 0, max = 0, tmin = 0, tmax = 0;
};

// One series to draw: its times and ordinates and the 1-based window of points drawn.
struct Curve {
  std::span<const float> t, y;
  int first = 1, last = 0;
};

// Extremes of Y(FIRST..LAST) with their times; the last of equal values wins.
void extremes(std::span<const float> t, std::span<const float> y, int first, int last,
              float& min, float& max, float& tmin, float& tmax) {
  int imin = 0, imax = 0;
  stats::EXTREM(y.subspan(first - 1, last - first + 1), min, max, imin, imax);
  tmin = t[first + imin - 2];
  tmax = t[first + imax - 2];
}

// Statistics of the copy VALUES (the window ISTART..ISTOP of the series with times T); the copy
// is corrected by the removal mode.
OneSeriesStats statistics(std::span<const float> t, int istart, int istop,
                          std::vector<float>& values) {
  OneSeriesStats s;
  const int n = istop - istart + 1;
  const float dt1 = t[istart] - t[istart - 1];
  const float dtm = (t[istop - 1] - t[istart - 1]) / static_cast<float>(n - 1);
  // A signed test: a first spacing larger than the mean one passes.
  if (dtm - dt1 > stats::kSpacingTolerance * dtm) {
    svc::MSGPUT("COMPUTING OF MEAN AND/OR DRIFT ETC. REQUIRES EQUAL TIME SPACING.");
    svc::MSGPUT("FIRST SPACING: $$$$$$G$$$, MEAN SPACING: $$$$$$G$$$");
    svc::MSGREA(dt1);
    svc::MSGREA(dtm);
    svc::MSGUSE(2);
    return s;
  }
  s.mode = removal_mode(1);
  stats::TSSTAT(s.mode, dtm, values, s.ts);
  s.statistics = true;
  return s;
}

// The point window inside [XMIN, XMAX] of a series of equal spacing, reckoned from its first
// time T(1), held within ISTART..ISTOP.
void equal_spacing_window(std::span<const float> t, int istart, int istop, float xmin,
                          float xmax, int& first, int& last) {
  first = istart;
  last = istop;
  const int n = istop - istart + 1;
  const float dt = (t[istop - 1] - t[istart - 1]) / static_cast<float>(n - 1);
  auto index = [](float v) {
    return static_cast<int>(std::clamp<double>(std::trunc(v), -1.0e9, 1.0e9));
  };
  if (xmin > t[istart - 1]) {
    const int k = index((xmin - t[0]) / dt + 2.0f);
    first = static_cast<float>(k - 2) * dt == xmin - t[0] ? k - 1 : k;
  }
  if (xmax < t[istop - 1]) last = index((xmax - t[0]) / dt + 1.0f);
  first = std::max(first, istart);
  last = std::min(last, istop);
}

void draw_curve(const Curve& c, int colour) {
  gfx::COTIND(colour);
  if (c.last < c.first) return;
  draw_in_chunks(c.t, c.y, static_cast<std::size_t>(c.first - 1),
                 static_cast<std::size_t>(c.last - c.first + 1), 1);
}

void report_empty_window() {
  svc::MSGPUT("NO POINT OF THE TIME SERIES LIES INSIDE THE RANGE OF THE X-AXIS.");
  svc::MSGUSE(1);
}

Legend legend_for(std::int32_t device) {
  if (device == kLargeLegendDevice) {
    gfx::CSIZES(0.018f, 0.032f);
    return {0.77f, 0.82f, 0.04f};
  }
  return {0.77f, 0.82f, 0.03f};
}

// Step 9 and 10 of one series: the curve in colour 7 and the statistics legend.
void one_series(int ntot, const SeriesTitle& text, int istart, int istop, int mode, int ipap) {
  const std::span<const float> t = PDATA();
  const std::span<const float> raw = RDATA();
  if (series_unfit(t, raw, istart, istop)) return;
  const int n = istop - istart + 1;
  // NTOT names the last time of the whole series; held within the arrays.
  ntot = std::clamp(ntot, istop, kMaxReals);

  OneSeriesStats s;
  extremes(t, raw, istart, istop, s.min, s.max, s.tmin, s.tmax);
  std::vector<float> values(raw.begin() + (istart - 1), raw.begin() + istop);
  const OneSeriesStats st = statistics(t, istart, istop, values);
  s.statistics = st.statistics;
  s.mode = st.mode;
  s.ts = st.ts;

  const auto lines = range_lines(t[istart - 1], t[0], t[istop - 1], t[ntot - 1], n, ntot);
  const DiagramSettings settings = read_diagram_settings();
  const std::int32_t device = diagram_device_setup(settings, mode, ipap);

  const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  const float dmin = *lo, dmax = *hi;
  float xmin = settings.x_fixed() ? settings.xmin : t[istart - 1];
  float xmax = settings.x_fixed() ? settings.xmax : t[istop - 1];
  float ymin = settings.y_fixed() ? settings.ymin : dmin;
  float ymax = settings.y_fixed() ? settings.ymax : dmax;
  if (dmax - dmin <= 1.0e-9f) {
    ymin = dmin - 1.0e-7f;
    ymax = dmax + 1.0e-7f;
  }
  int first = istart, last = istop;
  equal_spacing_window(t, istart, istop, xmin, xmax, first, last);

  DiagramFrame frame{.heading = "TIME HISTORY PLOT",
                     .series_heading = &text[0],
                     .range_lines = lines,
                     .x_title = "TIME",
                     .y_title = text[1],
                     .xmin = xmin, .xmax = xmax, .ymin = ymin, .ymax = ymax,
                     .grid = settings.grid_on()};
  draw_diagram_frame(frame);
  // The curve is drawn from the corrected copy, indexed like the work arrays.
  std::vector<float> shown(static_cast<std::size_t>(istop), 0.0f);
  std::copy(values.begin(), values.end(), shown.begin() + (istart - 1));
  if (last < first) report_empty_window();
  draw_curve({t, shown, first, last}, 7);

  gfx::COTIND(1);
  Legend legend = legend_for(device);
  if (s.statistics) {
    legend.label("Raw signal:");
    legend.value("Mean : ", s.ts.mean);
    legend.value("Drift: ", s.ts.drift);
    legend.value("SD   : ", s.ts.sdr);
  }
  legend.value("Min  : ", s.min);
  legend.value("Step : ", s.tmin);
  legend.value("Max  : ", s.max);
  legend.value("Step : ", s.tmax);
  if (s.statistics && (s.mode == 3 || s.mode == 4)) {
    legend.skip();
    legend.label("Drift corrected:");
    legend.value("SD   : ", s.ts.sdc);
    legend.value("Min  : ", s.ts.cmin);
    legend.value("Max  : ", s.ts.cmax);
  }
  close_diagram(device);
}

// Two to six listed general series, each against its own times, with their names as legend.
void several_series(const SeriesList& list, const SeriesTitle& text, int mode, int ipap) {
  std::vector<Curve> curves;
  for (int k = 1; k <= list.nsel; ++k) {
    const std::size_t j = static_cast<std::size_t>(k - 1);
    Curve c{ListTimes(k), ListValues(k), list.start[j], list.stop[j]};
    if (c.t.empty() || series_unfit(c.t, c.y, c.first, c.last)) return;
    curves.push_back(c);
  }
  float min = 0, max = 0;
  float start = 0, first_time = 0, stop = 0, last_time = 0;
  for (std::size_t j = 0; j < curves.size(); ++j) {
    const Curve& c = curves[j];
    float kmin = 0, kmax = 0, ktmin = 0, ktmax = 0;
    extremes(c.t, c.y, c.first, c.last, kmin, kmax, ktmin, ktmax);
    const int total = std::clamp(list.total[j], c.last, kMaxReals);
    if (j == 0 || kmin < min) min = kmin;
    if (j == 0 || kmax > max) max = kmax;
    start = j == 0 ? c.t[c.first - 1] : std::min(start, c.t[c.first - 1]);
    first_time = j == 0 ? c.t[0] : std::min(first_time, c.t[0]);
    stop = j == 0 ? c.t[c.last - 1] : std::max(stop, c.t[c.last - 1]);
    last_time = j == 0 ? c.t[total - 1] : std::max(last_time, c.t[total - 1]);
  }
  const auto all = range_lines(start, first_time, stop, last_time, 0, 0);
  const std::array<std::string, 2> lines{all[0], all[1]};
  const DiagramSettings settings = read_diagram_settings();
  const std::int32_t device = diagram_device_setup(settings, mode, ipap);
  const float xmin = settings.x_fixed() ? settings.xmin : start;
  const float xmax = settings.x_fixed() ? settings.xmax : stop;
  float ymin = settings.y_fixed() ? settings.ymin : min;
  float ymax = settings.y_fixed() ? settings.ymax : max;
  if (max - min <= 1.0e-9f) {
    ymin = min - 1.0e-7f;
    ymax = max + 1.0e-7f;
  }
  // The window of each series by a search of its own times.
  for (Curve& c : curves) {
    if (xmin > c.t[c.first - 1]) {
      while (c.first <= c.last && c.t[c.first - 1] < xmin) ++c.first;
    }
    if (xmax < c.t[c.last - 1]) {
      while (c.last >= c.first && c.t[c.last - 1] > xmax) --c.last;
    }
  }
  DiagramFrame frame{.heading = "TIME HISTORY PLOT",
                     .range_lines = lines,
                     .x_title = "TIME",
                     .y_title = text[1],
                     .xmin = xmin, .xmax = xmax, .ymin = ymin, .ymax = ymax,
                     .grid = settings.grid_on()};
  draw_diagram_frame(frame);
  bool any = false;
  for (std::size_t j = 0; j < curves.size(); ++j) {
    draw_curve(curves[j], static_cast<int>(j) + 2);
    any = any || curves[j].last >= curves[j].first;
  }
  if (!any) report_empty_window();
  gfx::COTIND(1);
  Legend legend = legend_for(device);
  for (std::size_t j = 0; j < curves.size(); ++j) {
    gfx::COTIND(static_cast<int>(j) + 2);
    std::string name = list.name[j].substr(0, std::min<std::size_t>(8, list.name[j].size()));
    name.resize(8, ' ');
    legend.label(name);
  }
  close_diagram(device);
}

}  // namespace

void DISTHI(int ntot, const SeriesTitle& text, int& istart, int& istop, int mode, int ipap) {
  const SeriesList& list = SelectedSeries();
  if (list.nsel >= 2) {
    several_series(list, text, mode, ipap);
    return;
  }
  if (list.nsel == 1) {
    // One listed series is drawn from the work arrays like any other.
    istart = list.start[0];
    istop = list.stop[0];
    const std::span<const float> t = ListTimes(1), y = ListValues(1);
    if (!t.empty() && istart >= 1 && istop <= kMaxReals && istart <= istop) {
      std::copy(t.begin() + (istart - 1), t.begin() + istop, PDATA().begin() + (istart - 1));
      std::copy(y.begin() + (istart - 1), y.begin() + istop, RDATA().begin() + (istart - 1));
    }
  }
  one_series(ntot, text, istart, istop, mode, ipap);
}

}  // namespace rep
