// PostScript text.
//
// A text is written as a string shown with the prolog's procedures: "GtX"/"GaX" at a point,
// "Gtx2"/"Gax2" where the previous unjustified text ended, "GtxJ"/"GaxJ" justified; the "a"
// forms add extra spacing when the letter width ratio is not the nominal 0.7. The font is the
// prolog's scaled font number f, defined on the page before its first use ("Cfont", or "MfO"
// for the three fonts derived from another).
//
// Rules that always hold:
//  1. A font is defined at most once a page; a derived font's base is defined before it.
//  2. The current point moves to point A whether or not the text could be written.
#include "devices/postscript/drveps_text.h"

#include <array>
#include <cmath>

#include "devices/postscript/drveps.h"
#include "devices/postscript/epsstate.h"
#include "graphics/national.h"

namespace dev {
namespace {

struct FontEntry {
  const char* definition;
  int base;   // -1: not derived
  float k, q;
};
constexpr std::array<FontEntry, 20> kFonts = {{
    {"/Courier /GfA ", -1, 1.71526f, 0.87f},
    {"/Helvetica /GfB ", -1, 1.37174f, 0.80f},
    {"/Times-Roman /GfC ", -1, 1.51057f, 0.72f},
    {"/Times-Italic /GfD ", -1, 1.51515f, 0.72f},
    {"/Helvetica-Bold /GfE ", -1, 1.37174f, 0.80f},
    {"/Bookman-Light /GfF ", -1, 1.46843f, 0.89f},
    {"/Times-Bold /GfG ", -1, 1.46843f, 0.72f},
    {"/GfH", 4, 1.37174f, 0.80f},
    {"/AvantGarde-Book /GfI ", -1, 1.35318f, 0.80f},
    {"/NewCenturySchlbk-Roman /GfJ ", -1, 1.38504f, 0.80f},
    {"/Palatino-Roman /GfK ", -1, 1.44092f, 0.72f},
    {"/Bookman-Demi /GfL ", -1, 1.46843f, 0.94f},
    {"/AvantGarde-Demi /GfM ", -1, 1.35318f, 0.80f},
    {"/NewCenturySchlbk-Bold /GfN ", -1, 1.38504f, 0.81f},
    {"/Palatino-Bold /GfO ", -1, 1.46413f, 0.72f},
    {"/GfP", 11, 1.46843f, 0.94f},
    {"/GfQ", 12, 1.35318f, 0.80f},
    {"/ZapfChancery-MediumItalic /GfR ", -1, 1.70358f, 0.63f},
    {"/Symbol", -1, 1.48588f, 0.71f},
    {"/ZapfDingbats", -1, 1.33511f, 1.15f},
}};
constexpr int kFirstUnscaled = 18;   // fonts 18 and 19 are used as they are


struct TextState {
  std::array<bool, 20> defined{};
  int last_font = -1;
  float last_w = -1, last_h = -1, last_t = -1000, last_angle = 0;
};
// The text part's state block.
TextState& ts() {
  static TextState s;
  return s;
}

// The national code of character C in LANGUAGE, 0 when C is not one of its twelve.
int national(int language, int c) {
  if (language < 2 || language > 11) return 0;
  const int n = gfx::national_latin1(c, language);
  return n == c ? 0 : n;
}

// Writes C as a backslash and three octal digits.
void octal(int c) {
  EPSCHR('\\');
  EPSCHR(static_cast<char>('0' + ((c >> 6) & 7)));
  EPSCHR(static_cast<char>('0' + ((c >> 3) & 7)));
  EPSCHR(static_cast<char>('0' + (c & 7)));
}

// Defines font F on the page; true when it counts as changed.
bool define_font(int f) {
  TextState& t = ts();
  if (!t.defined[f]) {
    const FontEntry& e = kFonts[f];
    if (e.base >= 0) {
      if (!t.defined[e.base]) {
        EPSPUT(kFonts[e.base].definition);
        EPSINT(e.base);
        EPSPUT("Cfont ");
        t.defined[e.base] = true;
      }
      EPSPUT(std::string_view(e.definition).substr(0, 4));
      EPSCHR(' ');
      EPSINT(f);
      EPSINT(e.base);
      EPSPUT("MfO^");
    } else if (f < kFirstUnscaled) {
      EPSPUT(e.definition);
      EPSINT(f);
      EPSPUT("Cfont^");
    }
    t.defined[f] = true;
    return true;
  }
  return f != t.last_font;
}

}  // namespace

// Writes a device text at the current point in the current font.
void EPSTXT(int kind, std::string_view chars) {
  if (kind != gfx::txt::kDevice) return;   // the device draws no text shaped by a matrix
  EpsState& s = eps_state();
  TextState& t = ts();
  EPSEND();
  const int f = s.font >= 0 && s.font < 20 ? s.font : 0;
  const bool changed = define_font(f);
  t.last_font = f;
  const FontEntry& font = kFonts[f];
  const int n = static_cast<int>(chars.size());
  const float dx = s.ax - s.cx, dy = s.ay - s.cy;
  const float ux = s.bx - s.cx, uy = s.by - s.cy;
  const float len = std::sqrt(dx * dx + dy * dy);
  const float pitch = n > 0 ? len / static_cast<float>(n) : 0;
  const float w = pitch * s.char_w_ratio;
  const float cross = dx * uy - dy * ux;
  const float h = len > 0 ? cross / len * s.char_h_ratio : 0;
  const float angle = angle_of(dx, dy);
  if (n > 0 && w >= 1 && h >= 1) {
    const float shear = (ux * dx + uy * dy) / cross;
    if (changed || std::fabs(w - t.last_w) >= 0.1f || std::fabs(h - t.last_h) >= 0.1f ||
        std::fabs(shear - t.last_t) >= 0.01f) {
      t.last_w = w, t.last_h = h, t.last_t = shear;
      if (f >= kFirstUnscaled) {
        EPSPUT(font.definition);
        EPSPUT(" findfont ");
      }
      EPSPUT("[");
      EPSREA(w * font.k / 0.7f, 2);
      EPSPUT("0 ");
      EPSREA(h * font.k * shear, 2);
      EPSREA(h * font.k, 2);
      EPSPUT("0 0] ");
      if (f < kFirstUnscaled) {
        EPSINT(f);
        EPSPUT("Sfont^");
      } else {
        EPSPUT("makefont setfont^");
      }
    }
    const bool spaced = std::fabs(s.char_w_ratio - 0.7f) > 0.01f;
    const float extra = (0.7f - s.char_w_ratio) * pitch * font.k * font.q;
    if (spaced) EPSREA(extra, 2);
    EPSBRK(60 - n);
    EPSCHR('(');
    for (char ch : chars) {
      const int c = static_cast<unsigned char>(ch);
      if (s.column > 70) {
        EPSCHR('\\');
        s.buf.push_back('\n');
        s.column = 0;
      }
      // Codes of the upper half, and the control codes, go in octal so the file stays text.
      const int replaced = f < kFirstUnscaled ? national(s.language, c) : 0;
      if (c > 127 || c < 32) {
        octal(c);
      } else if (replaced != 0) {
        octal(replaced);
      } else {
        if (c == '(' || c == ')' || c == '\\') EPSCHR('\\');
        EPSCHR(static_cast<char>(c));
      }
    }
    EPSPUT(") ");
    EPSBRK(44);
    if (s.path_state == 1) {
      EPSREA(angle - t.last_angle, 2);
      EPSREA(t.last_angle, 2);
      EPSPUT(spaced ? "Gax2^" : "Gtx2^");
    } else {
      EPSREA(angle, 1);
      if (s.just == 0) {
        EPSREA(s.cx, 1);
        EPSREA(s.cy, 1);
        EPSPUT(spaced ? "GaX^" : "GtX^");
      } else {
        if (spaced) EPSREA(static_cast<float>(n - 1) * extra, 1);
        EPSREA(s.just, 2);
        const float along = s.just * (len - pitch + w) / len;
        EPSREA(s.cx + dx * along, 1);
        EPSREA(s.cy + dy * along, 1);
        EPSPUT(spaced ? "GaxJ^" : "GtxJ^");
      }
    }
    // Descenders and slanted letters reach beyond the points: half a character height more.
    const float pad = 0.5f * h / std::max(s.char_h_ratio, 0.01f);
    extend_box(s.bx, s.by, pad);
    extend_box(s.ax, s.ay, pad);
    extend_box(s.ax + ux, s.ay + uy, pad);
    extend_box(s.cx, s.cy, pad);
  }
  s.path_state = s.just == 0 ? 1 : 2;
  s.cx = s.ax;
  s.cy = s.ay;
  t.last_angle = angle;
}

// A new page: every font is defined again before its next use.
void eps_text_page() {
  TextState& t = ts();
  t.defined = {};
  t.last_font = -1;
}

// Resets the text state (tests).
void eps_text_reset_for_tests() { ts() = TextState{}; }

}  // namespace dev
