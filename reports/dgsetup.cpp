/*
 * Prepares, frames and checks diagrams of time series. The settings come from the application's
 * parameter store; diagram_device_setup selects the device and viewport from them,
 * draw_diagram_frame opens the picture with titles, axes and grid, draw_in_chunks adds curves, and
 * close_diagram ends the picture. series_unfit belongs before the drawing, as it reports a series
 * that cannot be drawn. One flag is kept between calls: plot_size_chosen sets it and the next
 * setup in plot mode clears it.
 */
#include "reports/dgsetup.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

#include "graphics/dgpack.h"
#include "graphics/gfxcolour.h"
#include "graphics/gfxdevice.h"
#include "graphics/gfxline.h"
#include "graphics/gfxpicture.h"
#include "graphics/gfxtext.h"
#include "graphics/gfxtrans.h"
#include "pictures/vemo.h"
#include "reports/apphooks.h"
#include "services/teluma.h"

namespace rep {

namespace {
constexpr std::array<float, 5> kPlotSizes = {0.56f, 0.40f, 0.28f, 0.20f, 0.14f};
constexpr std::array<std::string_view, 5> kPlotSizeNames = {"A1", "A2", "A3", "A4", "A5"};
constexpr int kPlotLargerThanPaper = -83;

struct SetupState {
  bool fit_check_owed = false;   // a plot size was chosen and not yet held against the paper
};
SetupState& state() {
  static SetupState s;
  return s;
}

// The plot's square against the paper of the hardcopy device now current: said once, and
// drawn all the same.
void check_plot_fits_paper(int ipap) {
  // The flag is cleared whatever the outcome, so later plots stay silent until plot_size_chosen is
  // called again.
  if (!std::exchange(state().fit_check_owed, false)) return;
  const float side = plot_size(ipap) * 1000.0F;
  const std::array<float, 2> paper = pic::device_paper_mm();
  // The shorter paper edge decides, with half a millimetre of slack. On paper of 210 by 297 mm a
  // side of 200 (A4) passes and one of 280 (A3) brings the message.
  if (side <= std::min(paper[0], paper[1]) + 0.5F) return;
  app::MXPMSG(kPlotLargerThanPaper);
  svc::MSGTXT(kPlotSizeNames[static_cast<std::size_t>(std::clamp(ipap, 1, 5) - 1)]);
  svc::MSGINT(std::lround(side));
  svc::MSGINT(std::lround(paper[0]));
  svc::MSGINT(std::lround(paper[1]));
  svc::MSGUSE(1);
}
constexpr std::size_t kLineWidth = 72;
constexpr float kUndefined = 1.0e30f;   // a value at or above this is no measurement
}  // namespace

namespace {
std::int32_t app_integer(int number) {
  std::int32_t v = 0;
  app::GETI(number, v);
  return v;
}
float app_real(int number) {
  float v = 0;
  app::GETR(number, v);
  return v;
}
}  // namespace

DiagramSettings read_diagram_settings() {
  DiagramSettings s;
  s.display_device = app_integer(dgpar::kDisplayDevice);
  s.hardcopy_device = app_integer(dgpar::kHardcopyDevice);
  s.character_kind = app_integer(dgpar::kCharacterKind);
  s.colour = app_integer(dgpar::kColour);
  s.abscissa = app_integer(dgpar::kAbscissa);
  s.complex_display = app_integer(dgpar::kComplexDisplay);
  s.grid = app_integer(dgpar::kGrid);
  s.x_scale = app_integer(dgpar::kXScale);
  s.y_scale = app_integer(dgpar::kYScale);
  s.fixed_x = app_integer(dgpar::kFixedX);
  s.fixed_y = app_integer(dgpar::kFixedY);
  s.xmin = app_real(dgpar::kXMin);
  s.xmax = app_real(dgpar::kXMax);
  s.ymin = app_real(dgpar::kYMin);
  s.ymax = app_real(dgpar::kYMax);
  return s;
}

void plot_size_chosen() { state().fit_check_owed = true; }

void dgsetup_reset_for_tests() { state() = SetupState{}; }

float plot_size(int ipap) {
  return kPlotSizes[static_cast<std::size_t>(std::clamp(ipap, 1, 5) - 1)];
}

// Answers the device that was current on entry, read before any switch. A mode other than plot or
// display selects no device and sets no viewport; IPAP matters in plot mode alone.
std::int32_t diagram_device_setup(const DiagramSettings& settings, int mode, int ipap) {
  const std::int32_t current = pic::IGDEV();
  pic::INIDEV(current);
  if (mode == kModePlot) {
    pic::GPISEL(settings.hardcopy_device);
    pic::INIDEV(settings.hardcopy_device);
    std::array<std::int32_t, 1> none{};
    std::array<float, 4> data{};
    // DATDEV and device_paper_mm take no device number, so both are asked only after the hardcopy
    // device has been selected.
    gfx::DATDEV(none, 0, data, 4);
    // The fourth real is the length in metres of one normalised unit on the device.
    const float side = data[3] > 0 ? plot_size(ipap) / data[3] : 1.0f;
    // With a unit of 0.25 m an A4 plot gets the viewport 0 to 0.20 / 0.25 = 0.8; without a
    // positive length the whole unit square is used.
    gfx::VPORT(std::array<float, 4>{0, side, 0, side});
    check_plot_fits_paper(ipap);
  } else if (mode == kModeDisplay) {
    pic::GPISEL(settings.display_device);
    pic::INIDEV(settings.display_device);
    gfx::VPORT(std::array<float, 4>{0, 1, 0, 1});
  }
  gfx::SOFCHA(settings.character_kind != 1 ? 1 : 0);
  pic::GPICLR();
  return current;
}

// Gives an axis with equal ends some length. The step grows with the value because a fixed 1e-7
// would be lost in float arithmetic: 0 becomes -1e-7 to 1e-7, 1000 becomes 999.999 to 1000.001.
void separate_axis_ends(float& low, float& high) {
  if (low != high) return;
  const float v = low;
  const float d = std::max(1.0e-7f, 1.0e-6f * std::fabs(v));
  low = v - d;
  high = v + d;
}

// The template goes first, then the values in the order of its fields. All reals are handed over
// before the integers, so a template that mixes them needs its real fields in front.
std::string format_diagram_line(std::string_view templ, std::span<const float> reals,
                                std::span<const std::int64_t> integers) {
  svc::MSGPUT(templ);
  for (float r : reals) svc::MSGREA(r);
  for (std::int64_t i : integers) svc::MSGINT(i);
  std::string line(kLineWidth, ' ');
  int length = 0;
  svc::MSGGET(line, length);
  return line;
}

std::array<std::string, 3> range_lines(float start, float first, float stop, float last,
                                       std::int64_t points, std::int64_t total) {
  const std::array<float, 2> a{start, first};
  const std::array<float, 2> b{stop, last};
  const std::array<std::int64_t, 2> c{points, total};
  return {
      format_diagram_line("Defined time series start: $$$$$$G$$$   Start of total: $$$$$$G$$$", a),
      format_diagram_line("Defined time series stop : $$$$$$G$$$   Stop of total : $$$$$$G$$$", b),
      format_diagram_line("No. of points            :   $$$$$$$$   No. of points :   $$$$$$$$",
                          {}, c)};
}

// FIRST counts from 0 here, unlike in series_unfit. Neighbouring pieces share a point, otherwise
// the curve would have gaps: with pieces of 4 points, 10 points go out as 0-3, 3-6 and 6-9.
// kChunkPoints must be at least 2, or FROM would not advance.
void draw_in_chunks(std::span<const float> x, std::span<const float> y, std::size_t first,
                    std::size_t count, int line_code) {
  if (count == 0) return;
  const std::size_t end = first + count;   // one past the last point
  std::size_t from = first;
  for (;;) {
    const std::size_t n = std::min<std::size_t>(kChunkPoints, end - from);
    gfx::PLOTAB(x.subspan(from, n), y.subspan(from, n), static_cast<int>(n), line_code);
    if (from + n >= end) return;
    from += n - 1;
  }
}

// VALUE is written in every case: the first stored integer, or 0 when the status is not 0 or there
// are no integers. The answered status tells a failed reading from a stored 0.
int stored_setting(std::string_view keyword, std::int32_t& value) {
  constexpr std::int32_t kSettingsType = 71;
  std::string key(keyword);
  std::string text;
  std::vector<std::int32_t> idata(100, 0);
  std::vector<float> pdata(1000, 0.0f), rdata(1000, 0.0f);
  int ni = 0, np = 0, nr = 0, status = 0;
  app::GETDAT(key, kSettingsType, text, ni, np, nr, idata, pdata, rdata, status);
  value = status == 0 && ni > 0 ? idata[0] : 0;
  return status;
}

int removal_mode(int severity) {
  std::int32_t stored = 0;
  const int status = stored_setting("REMEADRI", stored);
  // After status 1 or 2 STORED is 0, so the answer is 1, the same as for NO-REMOVAL. A stored 3
  // (both) answers 4.
  if (status == 1 || status == 2) {
    svc::MSGPUT("REMOVAL OF MEAN AND DRIFT HAS NOT BEEN DEFINED.");
    svc::MSGUSE(severity);
  }
  // 1 mean, 2 drift, 3 both are stored; 4 is NO-REMOVAL.
  return stored >= 1 && stored <= 3 ? stored + 1 : 1;
}

void draw_diagram_frame(const DiagramFrame& f) {
  gfx::WINDW(std::array<float, 4>{0, 1, 0, 1});
  gfx::BGNPIC(1);
  gfx::CSIZES(0.0125f, 0.025f);
  gfx::DEFPAG(0.15f, 0.74f, 1);
  gfx::DEFPAG(0.23f, 0.82f, 2);
  float xmin = f.xmin, xmax = f.xmax, ymin = f.ymin, ymax = f.ymax;
  separate_axis_ends(xmin, xmax);
  separate_axis_ends(ymin, ymax);
  gfx::DEFAXA(std::array<float, 2>{xmin, xmax}, 2, 1);
  gfx::DEFAXA(std::array<float, 2>{ymin, ymax}, 2, 2);
  std::array<std::string, 2> title{std::string(kLineWidth, ' '), std::string(kLineWidth, ' ')};
  int nlines = 0;
  app::GETTIT(title, nlines);
  gfx::COTIND(5);
  gfx::LINE(0.45f, 0.95f, 0);
  gfx::HEADNG(title[0]);
  gfx::LINE(0.45f, 0.92f, 0);
  gfx::HEADNG(text72(f.heading));
  if (f.series_heading != nullptr) {
    gfx::COTIND(3);
    gfx::LINE(0.45f, 0.89f, 0);
    gfx::HEADNG(text72(*f.series_heading));
  }
  gfx::COTIND(5);
  constexpr float kRangeY[3] = {0.13f, 0.10f, 0.07f};
  for (std::size_t i = 0; i < f.range_lines.size() && i < 3; ++i) {
    gfx::LINE(0.1f, kRangeY[i], 0);
    gfx::CHARC(text72(f.range_lines[i]));
  }
  gfx::COTIND(1);
  gfx::AXIS(1, 1);
  gfx::AXALAB();
  gfx::COTIND(3);
  gfx::AXTIT(text72(f.x_title));
  gfx::COTIND(1);
  gfx::AXIS(1, 2);
  // Only the numbers of axis 2 are turned; the angle goes back to 0 before its title is drawn.
  gfx::CROTAD(-90);
  gfx::AXALAB();
  gfx::CROTAD(0);
  gfx::COTIND(3);
  gfx::AXTIT(text72(f.y_title));
  gfx::COTIND(1);
  gfx::AXIS(1, -1);
  gfx::AXIS(1, -2);
  if (f.grid) {
    gfx::SELAX(1);
    gfx::AXGRD(1, 3);
    gfx::SELAX(2);
    gfx::AXGRD(1, 3);
  }
}

void close_diagram(std::int32_t device) {
  gfx::ENDPIC();
  if (device == kLargeLegendDevice) gfx::CSIZES(0.0125f, 0.025f);
  gfx::WINDW(std::array<float, 4>{0, 1, 0, 1});
}

void Legend::label(std::string_view text) {
  gfx::LINE(x, y, 0);
  gfx::CHARC(text);
  y -= step;
}

// The number follows the text without a LINE between them, and the two share one step down.
void Legend::value(std::string_view text, float v) {
  gfx::LINE(x, y, 0);
  gfx::CHARC(text);
  gfx::CHARE(v, 10, 3);
  y -= step;
}

namespace {
void report_not_drawable(int points) {
  svc::MSGPUT("THE TIME SERIES OF $$$$$$$$ POINT(S) CAN NOT BE DRAWN.");
  svc::MSGINT(points);
  svc::MSGUSE(2);
}

}  // namespace

// FIRST and LAST count from 1 and both belong to the series: 1 to 5 is 5 points, elements 0 to 4.
// The bounds must hold before T and Y are read, and N must be at least 2 before the division by N
// - 1. The first failure is reported and ends the check.
bool series_unfit(std::span<const float> t, std::span<const float> y, int first, int last) {
  const int n = last - first + 1;
  const auto places = static_cast<long long>(std::min(t.size(), y.size()));
  if (first < 1 || last > places || n < 2) {
    report_not_drawable(std::max(n, 0));
    return true;
  }
  // Mean spacing from the two end times, so the steps between are not compared: 5 points from 0 to
  // 2 give 0.5.
  const float spacing = (t[last - 1] - t[first - 1]) / static_cast<float>(n - 1);
  // Negated so that a NaN spacing is refused too, which a test for spacing <= 0 would let through.
  if (!(spacing > 0)) {
    svc::MSGPUT("THE TIME SPACING OF THE SERIES IS NOT ABOVE ZERO: $$$$$$G$$$");
    svc::MSGREA(spacing);
    svc::MSGUSE(2);
    return true;
  }
  for (int i = first; i <= last; ++i) {
    const float v = y[i - 1];
    // The same negation refuses NaN values along with those of 1e30 or more in size.
    if (!(std::fabs(v) < kUndefined) || !std::isfinite(t[i - 1])) {
      svc::MSGPUT("THE TIME SERIES HOLDS UNDEFINED VALUES AT OR ABOVE 1.0E30.");
      svc::MSGUSE(2);
      return true;
    }
  }
  return false;
}

std::string text72(std::string_view text) {
  std::string t(text.substr(0, std::min(text.size(), kLineWidth)));
  t.resize(kLineWidth, ' ');
  return t;
}

}  // namespace rep
