// Transfer-function diagrams. A stored response variable (data type 54) holds in IDATA the
// degree of freedom (1), the number of wave directions (2), the words per frequency record (4),
// the imaginary-part flag (5) and the response kind (6); PDATA(2) the water depth and
// PDATA(3 + k) the number of frequencies of direction k; RDATA the records of the directions in
// turn: direction (radians), angular frequency, real part, imaginary part.
//
// Frequencies of 0 or below have no period or wave length and no logarithm: they are left out
// whenever the abscissa is not the angular frequency or the x axis is logarithmic.
#include "reports/trfdia.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "graphics/dgpack.h"
#include "graphics/gfxcolour.h"
#include "graphics/gfxline.h"
#include "graphics/gfxpicture.h"
#include "graphics/gfxtext.h"
#include "platform/edit.h"
#include "reports/apphooks.h"
#include "reports/dgsetup.h"
#include "services/teluma.h"
#include "store/bruvik.h"
#include "store/names.h"

namespace rep {

namespace {

// Turns stored response records into the curves of one diagram. DISRVA copies each named variable
// out of the shared work arrays IDATA, PDATA and RDATA, finds a common range in a first pass, and
// in a second pass selects, converts and clips the points of each curve. Each curve then goes with
// its label and that range to DRWGRF, which takes logarithms where asked and draws one picture
// segment. Titles and axes are drawn with curve number 1, so the range must be in its final unit
// before the first of these calls.
constexpr int kResponseType = 54;
constexpr int kBodyType = 1;
constexpr float kTwoPi = 6.2831855F;
constexpr float kRadian = 0.01745329F;
// In degrees: a request for 45.005 finds a stored 45, a request for 45.02 does not. Some slack is
// needed because the stored radians are turned into degrees in single precision.
constexpr float kDirectionTolerance = 0.01F;
constexpr float kDefaultGravity = 9.81F;
constexpr std::size_t kTextWidth = 80;

// Cuts or pads to exactly 80 characters, so the graphics text routines get fields of one fixed
// width.
std::string text80(std::string_view t) {
  std::string s(t.substr(0, std::min(t.size(), kTextWidth)));
  s.resize(kTextWidth, ' ');
  return s;
}
// Strips trailing NULs as well as blanks; leading blanks stay.
std::string trimmed(std::string_view t) {
  std::string s(t);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// One stored response variable, read into the work arrays and copied out.
struct Variable {
  // A count that is not stored is left at 0, which the check in read_variable then refuses for
  // ndir and stride. A kind outside 1-7 is accepted and drawn with general axis texts.
  int dof = 0, ndir = 0, stride = 0, imaginary = 0, kind = 0;
  // A depth of 0 or below selects the deep-water wave length in DISRVA.
  float depth = 0;
  std::vector<int> nf;              // frequencies of each direction
  std::vector<std::size_t> start;   // first word of each direction's block in RDATA
  std::vector<float> words;         // RDATA as stored
  // Takes the direction from the first record of the block, so the block must hold at least one
  // frequency. With none, the start may lie past the end of words; callers test nf first.
  [[nodiscard]] float direction_degrees(int k) const {
    return words[start[static_cast<std::size_t>(k)]] / kRadian;
  }
  [[nodiscard]] float omega(int k, int j) const { return word(k, j, 1); }
  [[nodiscard]] float real(int k, int j) const { return word(k, j, 2); }
  // With the flag off a record may be just three words long, so reading word 3 would run into the
  // next record.
  [[nodiscard]] float imag(int k, int j) const { return imaginary == 1 ? word(k, j, 3) : 0.0F; }

 private:
  // The word at start + j * stride + w: for a block starting at 40 with stride 4, record 2, word 3
  // is words[51]. Nothing is range-checked here; j must be below nf[k].
  [[nodiscard]] float word(int k, int j, int w) const {
    return words[start[static_cast<std::size_t>(k)] + static_cast<std::size_t>(j * stride + w)];
  }
};

void refuse_variable(std::string_view name, std::string_view reason) {
  svc::MSGPUT("RESPONSE VARIABLE $$$$$$$$ IS NOT DRAWN:");
  svc::MSGTXT(trimmed(name));
  svc::MSGPUT(reason);
  svc::MSGUSE(2);
}

// Reads NAME; empty (with a message) when it is not stored as a response variable or its
// records do not fit its counts or the limits of the diagram.
std::optional<Variable> read_variable(const std::string& name) {
  std::int32_t entry = 0, second = 0;
  store::GPENAM(name, 8, entry, second);
  if (entry == store::NULPTR()) {
    svc::MSGPUT("$$$$$$$$ DOES NOT EXIST  - USE DEFINE COMMAND");
    svc::MSGTXT(trimmed(name));
    svc::MSGUSE(2);
    return std::nullopt;
  }
  std::int32_t type = 0, pointer = 0;
  store::GNAMP(entry, type, pointer);
  if (type != kResponseType || pointer == store::NULPTR()) {
    svc::MSGPUT("$$$$$$$$ IS AN ILLEGAL ALTERNATIVE");
    svc::MSGTXT(trimmed(name));
    svc::MSGUSE(2);
    return std::nullopt;
  }
  std::string key, text;
  int ni = 0, np = 0, nr = 0;
  // Overwrites the work arrays and sets the three counts ni, np and nr. The elements below are
  // read only as far as these counts reach, since anything beyond them may be left from an earlier
  // object.
  app::GETRES(pointer, key, text, type, ni, np, nr, IDATA(), PDATA(), RDATA());
  Variable v;
  const auto idata = IDATA();
  const auto pdata = PDATA();
  v.dof = ni >= 1 ? idata[0] : 0;
  v.ndir = ni >= 2 ? idata[1] : 0;
  v.stride = ni >= 4 ? idata[3] : 0;
  v.imaginary = ni >= 5 ? idata[4] : 0;
  v.kind = ni >= 6 ? idata[5] : 0;
  v.depth = np >= 2 ? pdata[1] : 0.0F;
  // A record needs direction, frequency and real part, and a fourth word when the imaginary part
  // is stored. PDATA must reach the frequency count of the last direction before the loop below
  // reads it.
  if (v.ndir < 1 || np < 3 + v.ndir || v.stride < (v.imaginary == 1 ? 4 : 3)) {
    refuse_variable(name, "ITS STORED COUNTS DO NOT DESCRIBE ITS RECORDS");
    return std::nullopt;
  }
  // Running number of records over the directions. Counts of 10 and 12 with stride 4 give blocks
  // starting at words 0 and 40 and a total of 22 records, or 88 words.
  long total = 0;
  for (int k = 0; k < v.ndir; ++k) {
    const long n = std::lround(pdata[static_cast<std::size_t>(3 + k)]);
    if (n < 0 || n > kMaxVariableValues) total = kMaxVariableValues + 1;
    v.start.push_back(static_cast<std::size_t>(total < 0 ? 0 : total) * static_cast<std::size_t>(v.stride));
    v.nf.push_back(static_cast<int>(std::clamp<long>(n, 0, kMaxVariableValues)));
    total += n;
    if (total > kMaxVariableValues) break;
  }
  if (total > kMaxVariableValues) {
    svc::MSGPUT("NUMBER OF FREQUENCY VALUES OF $$$$$$$$ IS GREATER MAXIMUM AVAILABLE: $$$$$$$$");
    svc::MSGTXT(trimmed(name));
    svc::MSGINT(kMaxVariableValues);
    svc::MSGUSE(2);
    return std::nullopt;
  }
  // Tested before the copy, which would otherwise take words beyond those stored for this
  // variable.
  if (total * v.stride > nr) {
    refuse_variable(name, "ITS STORED COUNTS DO NOT DESCRIBE ITS RECORDS");
    return std::nullopt;
  }
  // The copy is needed because the next GETRES call, for another variable, fills the same work
  // arrays again.
  v.words.assign(RDATA().begin(), RDATA().begin() + total * v.stride);
  return v;
}

// The low title serves degrees of freedom below 4, the high title those from 4 up. A unit of
// "DOF=" gets its digit in DISRVA, and "NONE" makes CRVLAB leave the unit out.
struct KindTexts {
  std::string_view response, title_low, title_high, unit;
};
constexpr std::array<KindTexts, 7> kKinds = {{
    {"COMBINED_FORCE_RESPONSE", "FORCE (F)", "MOMENT (F*L)", "NONE"},
    {"COMBINED_MOTION_DISPLACEMENT", "DISPLACEMENT (L)", "ANGLE (RAD)", "DOF="},
    {"COMBINED_MOTION_VELOCITY", "VELOCITY (L/S)", "ANGULAR VELOCITY (RAD/S)", "DOF="},
    {"COMBINED_MOTION_ACCELERATION", "ACCELERATION (L/S**2)", "ANGULAR ACCELERATION (RAD/S**2)",
     "DOF="},
    {"USER_SPECIFIED_RESPONSE", "ORDINATE AXIS", "ORDINATE AXIS", "NONE"},
    {"FFT-TRANSFER-FUNCTION", "ORDINATE AXIS", "ORDINATE AXIS", "NONE"},
    {"FFT-COHERENCE-FUNCTION", "ORDINATE AXIS", "ORDINATE AXIS", "NONE"},
}};

// One line code per variable, which is why DISRVA limits nvar to 6. The codes repeat after three,
// so variables 1 and 4 share a line and differ by their markers.
constexpr std::array<int, 6> kLineCodes = {1, 4, 5, 1, 4, 5};

// Uses the first value of the first body object found, or 9.81 when there is no such object or it
// holds no values. It reads through the work arrays too, so their earlier contents are lost.
float gravity() {
  const std::int32_t p = store::GPTNXT(kBodyType, 1);
  if (p == store::NULPTR()) return kDefaultGravity;
  std::string key, text;
  int ni = 0, np = 0, nr = 0;
  app::GETRES(p, key, text, kBodyType, ni, np, nr, IDATA(), PDATA(), RDATA());
  return np >= 1 ? PDATA()[0] : kDefaultGravity;
}

}  // namespace

std::vector<int> curve_marker_points(int n) {
  std::vector<int> points;
  // For 21 points this gives 2, 6, 10, 14 and 18, while 20 points are all marked. The numbers
  // count from 1, so DRWGRF subtracts 1 before indexing; a count of 0 or less gives an empty list.
  if (n > 20) {
    for (int q = 1; q <= 9; q += 2) points.push_back(q * n / 10);
  } else {
    for (int i = 1; i <= n; ++i) points.push_back(i);
  }
  return points;
}

int curve_colour(int colour_index) {
  constexpr std::array<int, 7> kColours = {0, 40, 50, 30, 0, 10, 60};
  return colour_index >= 1 && colour_index <= 7 ? kColours[static_cast<std::size_t>(colour_index - 1)] : 0;
}

void CRVLAB(std::string_view name, float direction, std::string_view response,
            std::string_view unit, std::string& label) {
  std::string dir = plat::edit_f(direction, 8, 1);
  // A direction of 45 is edited as "    45.0" and joined as "45.0", as in
  // "RAO1-45.0-FFT-COHERENCE-FUNCTION".
  dir.erase(0, dir.find_first_not_of(' '));
  std::string t = trimmed(name) + "-" + dir + "-" + trimmed(response);
  if (trimmed(unit) != "NONE") t += "-" + trimmed(unit);
  label = text80(t);
}

void DISRVA(std::span<const std::string> names, int nvar, std::span<const float> dirs, int ndirs,
            int mode, int ipap) {
  std::array<std::string, 2> title{std::string(kTextWidth, ' '), std::string(kTextWidth, ' ')};
  int ntitle = 0;
  app::GETTIT(title, ntitle);
  ntitle = std::clamp(ntitle, 0, 2);
  const DiagramSettings set = read_diagram_settings();
  const int abscissa = set.abscissa >= 1 && set.abscissa <= 3 ? set.abscissa : 1;
  constexpr std::array<std::string_view, 3> kAbscissaTitles = {"OMEGA (RAD/S)", "PERIOD (S)",
                                                               "WAVE LENGTH (L)"};
  const std::string xtitle = text80(kAbscissaTitles[static_cast<std::size_t>(abscissa - 1)]);
  // The stored gravity enters only the wave length, so the body object is not read for the other
  // two abscissas.
  const float g = abscissa == 3 ? gravity() : kDefaultGravity;
  const bool real_imag = set.complex_display == 2;
  const bool log_x = set.x_scale == 2, log_y = set.y_scale == 2;
  const GraphFlags flags = {0, 0, set.grid_on() ? 1 : 0, log_x ? 1 : 0, log_y ? 1 : 0, 0};
  const bool positive_only = abscissa != 1 || log_x;
  // Keeps v inside names and the six line codes, whatever count the caller passes.
  nvar = std::clamp(nvar, 0, static_cast<int>(std::min<std::size_t>(names.size(), 6)));
  ndirs = std::clamp(ndirs, 0, static_cast<int>(dirs.size()));
  diagram_device_setup(set, mode, ipap);

  // First pass: the ranges of values and frequencies over all variables.
  std::vector<std::optional<Variable>> vars;
  float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  bool any = false, anyy = false;
  // The range covers every direction stored for the variables, not just those in dirs, so the
  // frame does not depend on the directions asked. A variable that was refused stays in vars as an
  // empty entry to keep the positions in step with names.
  for (int v = 0; v < nvar; ++v) {
    vars.push_back(read_variable(names[static_cast<std::size_t>(v)]));
    const auto& var = vars.back();
    if (!var) continue;
    for (int k = 0; k < static_cast<int>(var->nf.size()); ++k)
      for (int j = 0; j < var->nf[static_cast<std::size_t>(k)]; ++j) {
        const float w = var->omega(k, j);
        if (positive_only && w <= 0.0F) continue;
        // The first value replaces the initial 0; otherwise 0 would always count as part of the
        // range.
        xmin = any ? std::min(xmin, w) : w;
        xmax = any ? std::max(xmax, w) : w;
        any = true;
        const float re = var->real(k, j), im = var->imag(k, j);
        // In the real and imaginary display both parts widen the same y range, because both curves
        // share one axis.
        const std::array<float, 2> values = {real_imag ? re : std::sqrt(re * re + im * im), im};
        for (int q = 0; q < (real_imag ? 2 : 1); ++q) {
          const float y = values[static_cast<std::size_t>(q)];
          // Written as a negated comparison so that a NaN, which compares false, is left out as
          // well.
          if (!(y < gfx::kUndef)) continue;   // a gap, which the curve leaves out too
          ymin = anyy ? std::min(ymin, y) : y;
          ymax = anyy ? std::max(ymax, y) : y;
          anyy = true;
        }
      }
  }
  if (!any || !anyy) {
    svc::MSGPUT("NO FREQUENCY VALUES TO DRAW");
    svc::MSGUSE(2);
    return;
  }
  if (set.y_fixed()) {
    ymin = set.ymin;
    ymax = set.ymax;
  } else if (!log_y && ymin > 0.0F) {
    ymin = 0.0F;
  }

  // Second pass: the curves.
  bool converted = false;
  for (int v = 0; v < nvar; ++v) {
    const auto& var = vars[static_cast<std::size_t>(v)];
    if (!var) continue;
    const int colour_v = set.colour == 0 ? 1 : v + 2;
    for (int id = 0; id < ndirs; ++id) {
      const float d = dirs[static_cast<std::size_t>(id)];
      CurveBlock block{v + 1, v + 1, kLineCodes[static_cast<std::size_t>(v)], colour_v};
      int k = -1;
      // Takes the first block within the tolerance. The test for a nonzero count comes first
      // because an empty block has no record to read a direction from.
      for (int b = 0; b < static_cast<int>(var->nf.size()); ++b)
        if (var->nf[static_cast<std::size_t>(b)] > 0 &&
            std::fabs(d - var->direction_degrees(b)) <= kDirectionTolerance) {
          k = b;
          break;
        }
      // Ends the whole diagram, not just this curve; segments already drawn are not taken back.
      if (k < 0) {
        app::MXPMSG(-56);
        svc::MSGREA(d);
        svc::MSGUSE(2);
        return;
      }
      std::string_view response = "", unit = "DOF=";
      std::string ytitle = text80("ORDINATE AXIS");
      if (var->kind >= 1 && var->kind <= 7) {
        const KindTexts& t = kKinds[static_cast<std::size_t>(var->kind - 1)];
        response = t.response;
        unit = t.unit;
        ytitle = text80(var->dof >= 4 ? t.title_high : t.title_low);
      }
      std::string unit_text(unit);
      // Keeps one digit from 0 to 9 even for a negative number: 13 gives 3, and -3 gives -3 + 10 =
      // 7.
      if (unit == "DOF=") unit_text += std::to_string(((var->dof % 10) + 10) % 10);
      std::string label;
      CRVLAB(names[static_cast<std::size_t>(v)], d, response, unit_text, label);
      const int nplots = real_imag ? 2 : 1;
      for (int p = 1; p <= nplots; ++p) {
        std::string plot_label = label;
        // The part rather than the variable now picks number, marker, line and colour. The label
        // is cut to leave room for the prefix within 80 characters: 13 + 67 for the real part, 18
        // + 62 for the imaginary part.
        if (real_imag) {
          block = CurveBlock{p, p, kLineCodes[static_cast<std::size_t>(p - 1)],
                             set.colour == 0 ? 1 : p + 1};
          plot_label = text80(p == 1 ? "REAL PART OF " + label.substr(0, 67)
                                     : "IMAGINARY PART OF " + label.substr(0, 62));
        }
        std::vector<float> x, y;
        const int nf = var->nf[static_cast<std::size_t>(k)];
        for (int j = 0; j < nf; ++j) {
          const float w = var->omega(k, j);
          // Must be the same test as in the first pass, and it keeps a zero frequency from
          // reaching the divisions below.
          if (positive_only && w <= 0.0F) continue;
          const float re = var->real(k, j), im = var->imag(k, j);
          x.push_back(w);
          y.push_back(!real_imag ? std::sqrt(re * re + im * im) : p == 1 ? re : im);
        }
        // The abscissa in the unit drawn; the x range follows once, with the first curve.
        const auto wave_length = [&](float w) {
          float kappa = 0;
          if (var->depth > 0.0F) {
            std::int32_t iterations = 0;
            app::WAVNUM(w, kappa, g, var->depth, 0.0F, iterations);
          } else {
            // Deep-water dispersion: the wave number is w * w / g. With w = 1 and g = 9.81 the
            // wave length is 2 pi * 9.81, about 61.6.
            kappa = w * w / g;
          }
          return kTwoPi / kappa;
        };
        if (abscissa == 2) {
          for (float& xv : x) xv = kTwoPi / xv;
          if (!converted) {
            // Period falls as frequency rises, so the ends change places: 0.5 to 2 rad/s becomes
            // 3.14 to 12.57 s. Both ends are computed before either is overwritten.
            const float lo = kTwoPi / xmax, hi = kTwoPi / xmin;
            xmin = lo;
            xmax = hi;
          }
        } else if (abscissa == 3) {
          for (float& xv : x) xv = wave_length(xv);
          if (!converted) {
            const float lo = wave_length(xmax), hi = wave_length(xmin);
            xmin = lo;
            xmax = hi;
          }
        }
        converted = true;
        // The fixed limits are in the unit drawn, so the points are compared with them after the
        // conversion. x and y are filtered together to keep the pairs aligned.
        if (set.x_fixed()) {
          xmin = set.xmin;
          xmax = set.xmax;
          std::vector<float> kx, ky;
          for (std::size_t j = 0; j < x.size(); ++j)
            if (x[j] >= xmin && x[j] <= xmax) {
              kx.push_back(x[j]);
              ky.push_back(y[j]);
            }
          x.swap(kx);
          y.swap(ky);
          if (x.empty()) {
            constexpr std::array<std::string_view, 3> kWhat = {"ANGULAR FREQUENCIES AWAILABLE",
                                                               "WAVE PERIODS AWAILABLE",
                                                               "WAVE LENGHTS AWAILABLE"};
            svc::MSGPUT("FIXED X-AXIS SPECIFIED OUTSIDE RANGE OF");
            svc::MSGPUT(kWhat[static_cast<std::size_t>(abscissa - 1)]);
            svc::MSGUSE(-1);
            return;
          }
        }
        // Counted after clipping, so a long curve can still be drawn when a fixed x range leaves
        // 201 points or fewer. A longer one is skipped and the loop goes on.
        const int n = static_cast<int>(x.size());
        if (n > kMaxCurvePoints) {
          svc::MSGPUT("NUMBER OF POINTS IN THE CURVE: $$$$$$$$");
          svc::MSGINT(n);
          svc::MSGPUT("IS GREATER MAXIMUM AVAILABLE:  $$$$$$$$");
          svc::MSGINT(kMaxCurvePoints);
          svc::MSGUSE(2);
          continue;
        }
        if (n == 0) continue;
        int status = 0;
        DRWGRF(title, xtitle, ytitle, plot_label, ntitle, block, flags, {xmin, xmax, ymin, ymax},
               n, x, y, status);
      }
    }
  }
}

// The range comes in by value: it is changed to logarithms and widened here, while DISRVA keeps
// the linear range for its next curve. Once BGNPIC has opened the segment, each early return must
// close it with ENDPIC.
void DRWGRF(std::span<const std::string> title, std::string_view xtitle, std::string_view ytitle,
            std::string_view label, int ntitle, const CurveBlock& block, const GraphFlags& flags,
            std::array<float, 4> range, int n, std::span<const float> x, std::span<const float> y,
            int& status) {
  status = 0;
  if (n > kMaxGraphPoints) {
    svc::MSGPUT("NUMBER OF POINTS IN THE GRAPH: $$$$$$$$");
    svc::MSGINT(n);
    svc::MSGPUT("IS GREATER MAXIMUM AVAILABLE:  $$$$$$$$");
    svc::MSGINT(kMaxGraphPoints);
    svc::MSGUSE(2);
    status = -1;
    return;
  }
  n = std::clamp(n, 0, static_cast<int>(std::min(x.size(), y.size())));
  std::vector<float> xs(x.begin(), x.begin() + n), ys(y.begin(), y.begin() + n);
  const bool grid = flags[2] == 1, log_x = flags[3] == 1, log_y = flags[4] == 1;
  // These names refer to the elements of range, so the spans handed to the axis calls below see
  // the changed ends.
  float& xmin = range[0];
  float& xmax = range[1];
  float& ymin = range[2];
  float& ymax = range[3];
  gfx::BGNPIC(1);
  gfx::CSIZES(0.0125F, 0.025F);
  gfx::COLOUR(0);
  gfx::DEFPAG(0.15F, 0.85F, 1);
  gfx::DEFPAG(0.15F, 0.70F, 2);
  // Tested on the plain values, before any logarithm, since an axis without width cannot be
  // scaled.
  if (std::fabs(xmax - xmin) <= 1.0e-9F) {
    status = -5;
    gfx::ENDPIC();
    return;
  }
  if (log_x) {
    if (xmin <= 0.0F || xmax <= 0.0F) {
      status = -7;
      gfx::ENDPIC();
      return;
    }
    xmin = std::log10(xmin);
    xmax = std::log10(xmax);
    for (float& v : xs) v = v > 0.0F ? std::log10(v) : xmin;
    separate_axis_ends(xmin, xmax);
    gfx::DEFAXX(std::span<const float>(range.data(), 2), 2, 1);
  } else {
    gfx::DEFAXA(std::span<const float>(range.data(), 2), 2, 1);
  }
  if (log_y) {
    if (ymin <= 0.0F || ymax <= 0.0F) {
      status = -10;
      gfx::ENDPIC();
      return;
    }
    if (std::fabs(ymax - ymin) <= 1.0e-9F) {
      gfx::ENDPIC();
      return;
    }
    ymin = std::log10(ymin);
    ymax = std::log10(ymax);
    // ymin is already a logarithm here. With a lower limit of 0.01, a value of 0 is placed at -2,
    // the bottom of the axis, instead of at minus infinity.
    for (float& v : ys) v = v > 0.0F ? std::log10(v) : ymin;
    separate_axis_ends(ymin, ymax);
    gfx::DEFAXX(std::span<const float>(range.data() + 2, 2), 2, 2);
  } else {
    // A constant curve needs an axis with some height: a constant 4 gets 2 to 6, and a constant 0
    // gets -10 to 10.
    if (std::fabs(ymax - ymin) <= 1.0e-9F) {
      if (ymin <= 0.0F) {
        ymin = -10.0F;
        ymax = 10.0F;
      } else {
        ymax = 1.5F * ymax;
        ymin = 0.5F * ymin;
      }
    }
    separate_axis_ends(ymin, ymax);
    gfx::DEFAXA(std::span<const float>(range.data() + 2, 2), 2, 2);
  }
  // Later curves define the same page and axes for their own segment but do not draw titles, axes
  // or grid again.
  if (block.curve == 1) {
    for (int i = 1; i <= ntitle && i <= static_cast<int>(title.size()); ++i) {
      gfx::LINE(0.5F, 0.99F - static_cast<float>(i) * 0.025F, 0);
      gfx::HEADNG(text80(title[static_cast<std::size_t>(i - 1)]));
    }
    // Axis numbers are two thirds the size of titles. The size is set back before each axis title,
    // and the last setting is the one the legend text relies on.
    gfx::CSIZES(0.008333334F, 0.01666667F);
    gfx::AXIS(1, 1);
    if (log_x) gfx::AXXLAB();
    else gfx::AXALAB();
    gfx::CSIZES(0.0125F, 0.025F);
    gfx::AXTIT(xtitle);
    gfx::CSIZES(0.008333334F, 0.01666667F);
    gfx::AXIS(1, 2);
    if (log_y) gfx::AXXLAB();
    else gfx::AXALAB();
    gfx::CSIZES(0.0125F, 0.025F);
    gfx::AXTIT(ytitle);
    if (grid) {
      gfx::SELAX(1);
      if (log_x) gfx::AXGGRD(9, 3);
      else gfx::AXGRD(1, 3);
      gfx::SELAX(2);
      if (log_y) gfx::AXGGRD(9, 3);
      else gfx::AXGRD(1, 3);
    }
  }
  // The legend entry: a piece of the curve's line with its marker, then the label.
  constexpr float w = 0.0125F, h = 0.025F;
  gfx::COLOUR(curve_colour(block.colour_index));
  // Each curve gets its own row under the titles. With two title lines curve 1 is at 0.875 and
  // curve 6 at 0.75, still above the plot area, which ends at 0.70.
  const float y0 = 0.95F - static_cast<float>(block.curve + ntitle) * h;
  const float yl = y0 + h / 4.0F;
  float xl = 0.05F;
  gfx::LINE(xl, yl, 0);
  xl = 0.05F + 0.04F - w / 2.0F;
  gfx::LINE(xl, yl, block.line_code);
  // The line runs from 0.05 to 0.13 with the marker centred at 0.09 in a gap one character wide.
  // Without a marker the gap is drawn through; both branches end at 0.09625, from where the rest
  // continues.
  if (block.marker >= 0) {
    xl += w / 2.0F;
    gfx::LINE(xl, yl, 0);
    gfx::MARKER(block.marker);
    xl += w / 2.0F;
    gfx::LINE(xl, yl, 0);
  } else {
    xl += w;
    gfx::LINE(xl, yl, block.line_code);
  }
  xl += 0.04F - w / 2.0F;
  gfx::LINE(xl, yl, block.line_code);
  gfx::LINE(xl + w, y0, 0);
  gfx::CHARC(text80(label));
  // Uses xs and ys after any logarithm, so the markers fall on the curve drawn below.
  if (block.marker >= 0 && n > 0) {
    std::vector<float> mx, my;
    for (int i : curve_marker_points(n)) {
      mx.push_back(xs[static_cast<std::size_t>(i - 1)]);
      my.push_back(ys[static_cast<std::size_t>(i - 1)]);
    }
    gfx::PLOMAR(mx, my, static_cast<int>(mx.size()), block.marker);
  }
  if (n > 0) gfx::PLOTAB(xs, ys, n, block.line_code);
  gfx::ENDPIC();
}

}  // namespace rep
