// Diagram package: label formats, numeric and text labels at the ticks of the current axis,
// the axis title and the heading. Labels are written in the axis' local frame (a along the
// axis, b across it) inside a transformation bracket, and stack outward with OFFSET.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "graphics/dgpack.h"
#include "graphics/gfxdevice.h"
#include "graphics/gfxerror.h"
#include "graphics/gfxline.h"
#include "graphics/gfxnumtxt.h"
#include "graphics/gfxsat.h"
#include "graphics/gfxtext.h"
#include "graphics/gfxtrans.h"

namespace gfx {
namespace {

constexpr float kSlant = 0.5340708f;   // radians a crowded label row is turned by
// Must equal the fixed extent of DGLFMT's text span, because Label hands its array straight to it
// and both sides measure the label up to this end.
constexpr int kField = 30;

// Cache entries of the character attributes.
enum Chr { kW = 0, kH = 1, kFa = 2, kFb = 3, kSin = 4, kCos = 5, kShear = 6, kAngle = 7,
           kJx = 8, kJy = 9 };

// A reference into the shared cache, which is only as fresh as the last read_characters. The label
// routines read again after CROTA so that sine and cosine describe the turned text.
float& chr(Chr c) { return DG().chr[static_cast<std::size_t>(c)]; }

// Fills the whole character cache and returns the second integer attribute, which HEADNG uses as
// the code of the escape character.
int read_characters() {
  std::int32_t ia[2] = {0, 0};
  DATCHR(ia, 2, DG().chr, 10);
  return ia[1];
}

void text_extent(std::string_view text, float& w, int& nl) {
  w = 0;
  nl = 1;
  DATCXC(text, w, nl);
}

// From here to the matching ENDTRN, which each caller issues itself, LINE3 takes (a, b) along and
// across the current axis.
void begin_axis_frame() {
  BGNTRN();
  MODTRN(0);
  COMP(DG().ax.tran);
}

// Direction 0 means that no axis is selected. DGAXCH and DEFPAG set it back to 0, so an axis must
// be selected again after its definition or the page changes. On true the caller still has to run
// DGEXIT to pop its stack entry.
bool no_current_axis() {
  if (DG().curdir != 0) return false;
  ERRRPT(633, 0);
  return true;
}

// The label text of VALUE in the chosen format, with its width.
struct Label {
  std::array<char, kField> text{};
  int nc = 1;
  float w = 0;
  // NC is 1-based and the text is right-aligned, so NC = 28 gives the last three characters of the
  // field.
  [[nodiscard]] std::string_view view() const {
    return {text.data() + (nc - 1), static_cast<std::size_t>(kField - (nc - 1))};
  }
};
Label format_label(float v, int ifmt, int nchar, int ndec) {
  Label l;
  DGLFMT(v, ifmt, nchar, ndec, l.nc, l.text, l.w);
  return l;
}

// Numeric labels: AXLAB (powers = false) and AXGLAB.
void numeric_labels(int routine, int ifmt, int nchar, int ndec, bool powers) {
  DGENTR(routine);
  DGARGN(1);
  ifmt = CHKINT(ifmt, 1, 3);
  // The decimals are checked only for formats 2 and 3, since DGLFMT ignores them for integers.
  if (ifmt > 1) {
    DGARGN(3);
    ndec = CHKINT(ndec, 0, 29);
  }
  if (no_current_axis()) return DGEXIT();
  DiagramState& g = DG();
  (void)read_characters();
  // Saved before any turning, because the second read_characters overwrites the cached angle.
  const float saved_angle = chr(kAngle), saved_jx = chr(kJx), saved_jy = chr(kJy);
  const int count = g.ax.count;
  // Value at tick I, counted from 1. With powers, FIRST is an exponent and only the sign of STEP
  // counts: FIRST = 2 gives 100, 1000, 10000 for a positive step and 100, 10, 1 for a negative
  // one.
  auto value = [&](int i) {
    if (!powers) return g.ax.first + static_cast<float>(i - 1) * g.ax.step;
    const double per = g.ax.step < 0 ? 0.1 : 10.0;
    return static_cast<float>(std::pow(10.0, std::round(g.ax.first)) * std::pow(per, i - 1));
  };
  bool turned = false;
  // Only text running nearly along the axis can collide with its neighbours. The first and last
  // labels stand for the whole row here.
  if (std::fabs(chr(kSin)) < 0.05f && count >= 1) {
    const float wide = std::max(format_label(value(1), ifmt, nchar, ndec).w,
                                format_label(value(count), ifmt, nchar, ndec).w);
    // One character width is demanded as a gap: a label 0.09 wide with characters of 0.02 needs
    // 0.11 and is turned when the ticks are 0.10 apart.
    if (wide + chr(kW) >= std::fabs(g.ax.pstep)) {
      // The factor 3 - 2 * curdir is +1 for direction 1 and -1 for direction 2, so the two axes
      // slant their labels in opposite senses.
      CROTA(saved_angle + static_cast<float>(3 - 2 * g.curdir) * kSlant);
      turned = true;
      (void)read_characters();
    }
  }
  begin_axis_frame();
  const float s = chr(kSin), c = chr(kCos), h = chr(kH), f4 = chr(kFb);
  const float sign = g.ax.sign;
  // The height carries the sign of the side on which labels stack, so the same additions move
  // OFFSET outward on either side of the axis.
  const float hgt = sign * h;
  g.ax.offset += 0.25f * hgt;
  const bool along = std::fabs(s) < 0.05f;
  const bool across = !along && std::fabs(c) < 0.05f;
  float extent = along ? f4 * hgt : 0.0f;
  // Text perpendicular to the axis is anchored at the end facing it, so the row starts evenly at
  // OFFSET; other text is centred on its point.
  const float jx = along ? 0.5f : across ? (sign * s > 0 ? 0.0f : 1.0f) : 0.5f;
  CJUST(jx, f4 * 0.5f);
  for (int i = 1; i <= count; ++i) {
    const Label l = format_label(value(i), ifmt, nchar, ndec);
    const float a = g.ax.foff + static_cast<float>(i - 1) * g.ax.pstep;
    float b = g.ax.offset;
    if (along) {
      b = g.ax.offset + 0.5f * f4 * hgt;
    } else {
      // Room the label takes across the axis. For slanted text it is the height of the bounding
      // box: sine 0.6, cosine 0.8, width 0.10 and character height 0.02 give 0.06 + 0.016 = 0.076.
      const float d = across ? l.w : std::fabs(s) * l.w + std::fabs(c) * f4 * h;
      if (!across) b = g.ax.offset + 0.5f * sign * d;
      // EXTENT has the sign of the side, hence the minimum of negative values on the negative
      // side.
      extent = sign > 0 ? std::max(extent, d) : std::min(extent, -d);
    }
    LINE3(a, b, 0, 0);
    CHARC(l.view());
  }
  // OFFSET moves only after the loop, so that all labels of the row share one starting line; the
  // next row then begins beyond the largest of them.
  g.ax.offset += extent + 0.5f * hgt;
  ENDTRN();
  if (turned) CROTA(saved_angle);
  CJUST(saved_jx, saved_jy);
  DGEXIT();
}

// The text of TEXT without trailing blanks, at least one character.
std::string_view trimmed(std::string_view text, int& n) {
  // An empty TEXT still yields an empty view although N comes back as 1, because the length is
  // capped at the size.
  n = std::max(LENTRM(text), 1);
  return text.substr(0, std::min(static_cast<std::size_t>(n), text.size()));
}

}  // namespace

// Finds for each value its decimal exponent and the significant digits it needs, then picks
// integer, fixed or exponent format from the maxima. FIRST 0, LAST 1, STEP 0.25 need 2 decimals
// and 1 integer digit, giving format 2 with NCHAR 4 and NDEC 2.
void NICFMT(float first, float last, float step, int& ifmt, int& nchar, int& ndec) {
  DGENTR(644);
  int maxdec = 0, maxint = 0, maxdig = 0;
  int elim = -1000;
  // The step must come first: its exponent becomes the limit below which an end value is skipped,
  // such as a rounding residue standing in for zero.
  const float values[3] = {step, last, first};
  for (int which = 0; which < 3; ++which) {
    const double x = values[which];
    const double ax = std::fabs(x);
    // Written as a negated comparison so that NaN is skipped too; zero has no logarithm.
    if (!(ax >= 1.0e-30) || !std::isfinite(ax)) continue;
    const double sum = std::log10(ax) + 0.0001;
    int e = sat_trunc(sum);
    // Truncation goes toward zero, so a fraction needs one less: 0.25 has logarithm -0.6,
    // truncated to 0, and exponent -1.
    if (ax < 1 && sum != std::trunc(sum)) e -= 1;
    if (which == 0) {
      elim = e;
    } else if (e < elim) {
      continue;
    }
    double m = ax * std::pow(10.0, -e);
    int n = 1;
    // Each pass shifts one more digit before the point and widens the tolerance tenfold. By the
    // fifth pass the tolerance is about 1, so N never exceeds 5.
    for (double t = 0.0001;; t *= 10, m *= 10, ++n) {
      const double f = m - std::trunc(m);
      if (f < t || f > 1 - t) break;
    }
    // Negative for round large numbers: 1200 has two digits and exponent 3, hence -2, and the
    // maximum keeps 0.
    const int dec = n - (e + 1);
    const int in = std::max(e + 1, 1) + (x < 0 ? 1 : 0);
    maxdec = std::max(maxdec, dec);
    maxint = std::max(maxint, in);
    maxdig = std::max(maxdig, n);
  }
  if (maxint == 0) maxint = first < 0 ? 1 : 0;
  // Plain formats may use five characters more than the significant digits. Steps of 1e7 have one
  // digit, so the limit is 6, and their 8 integer places force the exponent format.
  int lim = maxdig + 5;
  bool done = false;
  if (maxint <= lim && maxdec == 0) {
    ifmt = 1, nchar = maxint, ndec = 0;
    done = true;
  } else if (maxint <= lim && maxdec > 0 && maxint + maxdec + 1 <= lim) {
    ifmt = 2, nchar = maxint + maxdec + 1, ndec = maxdec;
    done = true;
  }
  if (!done) {
    ifmt = 3;
    if (lim == 6) lim = 7;
    nchar = lim + (first < 0 ? 1 : 0);
    ndec = maxdig - 1 == 0 ? 1 : maxdig - 1;
  }
  DGEXIT();
}

// Turns the exponents into powers of ten and passes the lower one as the step as well, so it sets
// the finest digit. Exponents 0 to 3 become 1 and 1000, giving integers of 4 characters.
void NIGFMT(float emin, float emax, int& ifmt, int& nchar, int& ndec) {
  DGENTR(645);
  const float a = static_cast<float>(std::pow(10.0, std::trunc(static_cast<double>(emin))));
  const float b = static_cast<float>(std::pow(10.0, std::trunc(static_cast<double>(emax))));
  NICFMT(a, b, a, ifmt, nchar, ndec);
  DGEXIT();
}

void DGLFMT(float value, int ifmt, int nchar, int ndec, int& nc, std::span<char, 30> text,
            float& w) {
  std::fill(text.begin(), text.end(), ' ');
  int blanks = 0;
  if (ifmt == 1) {
    blanks = ITOTXT(sat_round(value), 10, text);
  } else if (ifmt == 2) {
    blanks = RTOTXT(value, 'F', ndec, text);
    if (blanks >= 0) {
      const std::size_t b = static_cast<std::size_t>(blanks);
      // A lone leading zero is dropped when the field leaves room only for the fraction.
      if (value > 0 && value < 1 && nchar - ndec == 1 && text[b] == '0') {
        // With NCHAR 3 and NDEC 2, 0.25 becomes .25. NICFMT's fixed format leaves NCHAR - NDEC at
        // 2 or more, so there a positive fraction keeps its zero.
        text[b] = ' ';
        blanks += 1;
      } else if (value < 0 && value > -1 && nchar - ndec == 2 && text[b] == '-' &&
                 b + 1 < text.size() && text[b + 1] == '0') {
        // The sign moves onto the zero, so -0.25 becomes -.25 and stays right-aligned.
        text[b + 1] = '-';
        text[b] = ' ';
        blanks += 1;
      }
    }
  } else {
    blanks = RTOTXT(value, 'E', ndec, text);
  }
  // A negative count from the converters is taken as no leading blanks, which shows the whole
  // field.
  nc = std::max(blanks, 0) + 1;
  int nl = 1;
  w = 0;
  DATCXC(std::string_view(text.data() + (nc - 1), static_cast<std::size_t>(kField - (nc - 1))),
         w, nl);
}

void AXLAB(int ifmt, int nchar, int ndec) { numeric_labels(611, ifmt, nchar, ndec, false); }
void AXGLAB(int ifmt, int nchar, int ndec) { numeric_labels(613, ifmt, nchar, ndec, true); }

void AXALAB() {
  DGENTR(672);
  if (!no_current_axis()) {
    const DiagramState& g = DG();
    int ifmt = 1, nchar = 1, ndec = 0;
    // The upper end lies one step past the last tick: ticks 0 to 9 are formatted for a range up to
    // 10.
    NICFMT(g.ax.first, g.ax.first + static_cast<float>(g.ax.count) * g.ax.step, g.ax.step, ifmt,
           nchar, ndec);
    AXLAB(ifmt, nchar, ndec);
  }
  DGEXIT();
}

void AXXLAB() {
  DGENTR(673);
  if (!no_current_axis()) {
    const DiagramState& g = DG();
    int ifmt = 1, nchar = 1, ndec = 0;
    // On this axis FIRST and STEP count exponents, so the range goes to NIGFMT instead of NICFMT.
    NIGFMT(g.ax.first, g.ax.first + static_cast<float>(g.ax.count) * g.ax.step, ifmt, nchar,
           ndec);
    AXGLAB(ifmt, nchar, ndec);
  }
  DGEXIT();
}

void AXILAB(std::span<const std::string_view> texts, int n) {
  DGENTR(612);
  DGARGN(2);
  n = CHKINT(n, 1, 100);
  if (no_current_axis()) return DGEXIT();
  DiagramState& g = DG();
  (void)read_characters();
  const float saved_angle = chr(kAngle), saved_jx = chr(kJx), saved_jy = chr(kJy);
  auto element = [&](int i) -> std::string_view {
    // The texts repeat along the axis: with N = 12, tick 13 shows the first text again. A text
    // that is blank or beyond the span leaves its tick unlabelled.
    const std::size_t j = static_cast<std::size_t>((i - 1) % n);
    if (j >= texts.size()) return {};
    const std::string_view t = texts[j];
    return t.substr(0, static_cast<std::size_t>(std::max(LENTRM(t), 0)));
  };
  bool turned = false;
  if (std::fabs(chr(kSin)) < 0.05f) {
    // Texts vary freely in length, so each is measured until one proves too wide; that one turns
    // the whole row.
    for (int i = 1; i <= g.ax.count; ++i) {
      float w = 0;
      int nl = 1;
      if (element(i).empty()) continue;
      text_extent(element(i), w, nl);
      if (w + chr(kW) >= std::fabs(g.ax.pstep)) {
        CROTA(saved_angle + static_cast<float>(3 - 2 * g.curdir) * kSlant);
        turned = true;
        (void)read_characters();
        break;
      }
    }
  }
  begin_axis_frame();
  const float s = chr(kSin), c = chr(kCos), h = chr(kH), f4 = chr(kFb);
  const float sign = g.ax.sign;
  const float hgt = sign * h;
  g.ax.offset += 0.25f * hgt;
  const bool along = std::fabs(s) < 0.05f;
  const bool across = !along && std::fabs(c) < 0.05f;
  const float jx = along ? 0.5f : across ? (sign * s > 0 ? 0.0f : 1.0f) : 0.5f;
  float extent = 0;
  int last_nl = -1;
  CJUST(jx, f4 * 0.5f);
  for (int i = 1; i <= g.ax.count; ++i) {
    const std::string_view t = element(i);
    if (t.empty()) continue;
    float w = 0;
    int nl = 1;
    text_extent(t, w, nl);
    if (nl != last_nl) {
      // Centres a block of NL lines on its point. The value is midway between the top of the first
      // line, F4, and the base of the last, -(NL - 1); it is set again only when the line count
      // changes.
      CJUST(jx, (f4 - static_cast<float>(nl - 1)) * 0.5f);
      last_nl = nl;
    }
    const float lines = static_cast<float>(nl - 1) + f4;
    const float d = along ? lines * h : across ? w : std::fabs(s) * w + std::fabs(c) * lines * h;
    const float b = across ? g.ax.offset : g.ax.offset + 0.5f * sign * d;
    extent = sign > 0 ? std::max(extent, d) : std::min(extent, -d);
    LINE3(g.ax.foff + static_cast<float>(i - 1) * g.ax.pstep, b, 0, 0);
    CHARC(t);
  }
  g.ax.offset += extent + 0.5f * hgt;
  ENDTRN();
  if (turned) CROTA(saved_angle);
  CJUST(saved_jx, saved_jy);
  DGEXIT();
}

void AXTIT(std::string_view text) {
  DGENTR(614);
  if (no_current_axis()) return DGEXIT();
  DiagramState& g = DG();
  (void)read_characters();
  const float s = chr(kSin), c = chr(kCos), h = chr(kH), f4 = chr(kFb);
  // Only text nearly parallel or perpendicular to the axis is accepted. That makes the later sine
  // test clear-cut: the sine is then either below 0.32 or above 0.99.
  if (std::fabs(c) > 0.05f && std::fabs(c) < 0.95f) {
    ERRRPT(651, 0);
    return DGEXIT();
  }
  const float saved_jx = chr(kJx), saved_jy = chr(kJy);
  int n = 1;
  const std::string_view t = trimmed(text, n);
  float w = 0;
  int nl = 1;
  text_extent(t, w, nl);
  const float sign = g.ax.sign;
  const float hgt = sign * h;
  g.ax.offset += 0.25f * hgt;
  const float a = g.ax.length;
  float b = g.ax.offset, jx = 0, jy = 0, extent = 0;
  const float lines = static_cast<float>(nl - 1) + f4;
  if (std::fabs(s) >= 0.5f) {
    jx = sign * s > 0 ? 0.0f : 1.0f;
    jy = s >= 0 ? -static_cast<float>(nl - 1) : f4;
    extent = sign * w;
  } else {
    // Either way the title finishes at the far end of the axis and runs back along it.
    jx = c < 0 ? 0.0f : 1.0f;
    jy = (f4 - static_cast<float>(nl - 1)) * 0.5f;
    extent = hgt * lines;
    // Centre line of the title, taken before OFFSET moves past it.
    b = g.ax.offset + 0.5f * hgt * lines;
  }
  g.ax.offset += extent;
  CJUST(jx, jy);
  begin_axis_frame();
  LINE3(a, b, 0, 0);
  CHARC(t);
  ENDTRN();
  g.ax.offset += 0.5f * hgt;
  CJUST(saved_jx, saved_jy);
  DGEXIT();
}

namespace {
void DGHLIN(float x, float y, std::string_view text) {
  LINE(x, y, 0);
  CHARC(text);
}
}  // namespace

// Draws the lines centred at the current position, split at each escape-N pair, always
// horizontally whatever the text angle was.
void HEADNG(std::string_view text) {
  DGENTR(630);
  int n = 1;
  const std::string_view t = trimmed(text, n);
  const int escape = read_characters();
  const float saved_angle = chr(kAngle), saved_jx = chr(kJx), saved_jy = chr(kJy);
  const float h = chr(kH);
  if (saved_angle != 0) CROTA(0);
  float x = 0, y = 0, z = 0;
  DATUSR(x, y, z);
  CJUST(0.5f, 1.0f);
  const std::string brk{static_cast<char>(escape & 0xFF), 'N'};
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = t.find(brk, from);
    DGHLIN(x, y, t.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    // Also done after the last line, so a following heading continues below: two lines from y =
    // 1.0 with height 0.1 stand at 1.0 and 0.9, and the pen is left at 0.8.
    y -= h;
    if (at == std::string_view::npos) break;
    from = at + 2;
  }
  if (saved_angle != 0) CROTA(saved_angle);
  CJUST(saved_jx, saved_jy);
  DGPEN(x, y, 0);
  DGEXIT();
}

}  // namespace gfx
