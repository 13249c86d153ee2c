// Text output.
//
// One text loop (TXTDRV) serves the four drawing routines: the scanner fills a buffer of up to
// 80 codes per call, ending it at a full buffer, the end of the text, a carriage return, a new
// line or an error; each buffer goes to the device as text instructions (HWTEXT) or to the
// stroke fonts (SWTEXT). The line offset collects the displacement back to the start of the
// current line, so that a carriage return or a new line is one relative move.
//
// Rules that always hold:
//  1. The scanner reads each character of the text once and never past its end.
//  2. Clipping is restored on every path out of HWTEXT and SWTEXT.
#include "graphics/gfxtext.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <string>

#include "graphics/drvcom.h"
#include "graphics/drvins.h"
#include "graphics/gfxerror.h"
#include "graphics/gfxfont.h"
#include "graphics/gfxkernel.h"
#include "graphics/gfxline.h"
#include "graphics/gfxnumtxt.h"
#include "graphics/gfxpicture.h"
#include "graphics/gfxtrans.h"

namespace gfx {
namespace {

constexpr int kBufferCodes = 80;
constexpr int kStringError = 172;   // message 17, severity 2
constexpr int kMatrixText = 2;      // capability: device text shaped by a character matrix
constexpr int kTextExtent = 256;    // capability: the device answers text-extent inquiries

// After kFull the same line goes on in the next buffer. kReturn and kNewLine end a line, kEnd and
// kStopped end the text.
enum ScanState { kFull = 1, kEnd = 2, kReturn = 3, kNewLine = 4, kStopped = 6 };

using Vec3 = std::array<float, 3>;

// One scanner lives for a whole text: position, case and the count of NULs carry over from one
// TXTSCN call to the next. Copying it is enough to scan the text twice, which is how TXTEXT
// measures without using up the caller's text.
struct Scanner {
  std::string_view text;
  bool number = false;          // a formatted number: no escapes
  std::size_t pos = 0;
  bool as_written = true;       // false after "L": capitals drawn as lower case
  // Set by "S" and used up by the next character read.
  bool shift = false;
  int nuls = 0;
  int state = kEnd;
  // Only the first count entries belong to the current buffer; the rest may be left from an
  // earlier one.
  std::array<int, kBufferCodes> codes{};
  int count = 0;
  [[nodiscard]] std::span<const int> buffer() const { return {codes.data(), static_cast<std::size_t>(count)}; }
};

// The state of one text being drawn: the line offset, the buffer's step and up vectors.
struct TextState {
  // The offset adds up over all buffers of a line, while the vectors below are replaced by each
  // TXTBOX call.
  float off_x = 0, off_y = 0;
  float sx = 0, sy = 0, ux = 0, uy = 0;
};
// One shared state for the drawing routines. TXTDRV clears it at the start of a text, TXTBOX fills
// it, and HWTEXT and SWTEXT work on a copy taken after TXTBOX.
TextState& ts() {
  static TextState s;
  return s;
}

// Counts NUL characters in a row: the third one stops the text.
bool NULCNT(Scanner& sc, int code) {
  // An escape command between two NULs does not reset the count, because TXTSCN handles it before
  // coming here. A doubled escape does, since it yields a character.
  sc.nuls = code == 0 ? sc.nuls + 1 : 0;
  return sc.nuls >= 3;
}

void TXTSCN(Scanner& sc) {
  const TextDefaults& t = K().text;
  sc.count = 0;
  while (true) {
    if (sc.pos >= sc.text.size()) {
      sc.state = kEnd;
      return;
    }
    int code = static_cast<unsigned char>(sc.text[sc.pos++]);
    // The shift comes before the escape test. With an escape character in 32..127, a shifted
    // character is therefore drawn and cannot start a command.
    if (sc.shift) {
      code += 128;
      sc.shift = false;
    }
    // Digits, signs and the decimal point of a number stay literal even when one of them has been
    // chosen as the escape character.
    if (!sc.number && code == t.escape) {
      if (sc.pos >= sc.text.size()) {   // an escape as the last character: the text ends
        sc.state = kEnd;
        return;
      }
      const int command = static_cast<unsigned char>(sc.text[sc.pos++]);
      if (command == '.') {
        sc.state = kEnd;
        return;
      }
      // The buffer may be empty here, for example with two new lines in a row. The callers test
      // count before drawing but still carry out the line move.
      if (command == 'C' || command == 'N') {
        sc.state = command == 'C' ? kReturn : kNewLine;
        return;
      }
      if (command == 'U' || command == 'L') {
        // The case setting lasts past the end of a buffer or line, until the other command or the
        // end of the text.
        sc.as_written = command == 'U';
        continue;
      }
      if (command == 'S') {
        sc.shift = true;
        continue;
      }
      if (command == 'P') continue;
      // A doubled escape falls through with code unchanged and draws the escape character itself;
      // an unknown command stops the text.
      if (command != t.escape) {
        ERRRPT(kStringError, 0);
        sc.state = kStopped;
        return;
      }
    }
    if (NULCNT(sc, code)) {
      ERRRPT(kStringError, 0);
      sc.state = kStopped;
      return;
    }
    // The three codes after Z that are shifted too follow the same step of 32: 'A' 65 becomes 97
    // and '[' 91 becomes 123.
    if (!sc.as_written && ((code >= 'A' && code <= 'Z') || (code >= '[' && code <= ']'))) code += 32;
    // Control codes turn into blanks instead of being dropped, so they still take up one
    // character. The first two NULs of a row are drawn this way.
    if (code < 32) code = 32;
    // Stroke font 6 blanks another range than the rest: with it 128..159 pass and 176..223 do not.
    if (t.software == 1 && t.stroke_font == 6) {
      if (code >= 176 && code <= 223) code = 32;
    } else if (code >= 128 && code <= 159) {
      code = 32;
    }
    sc.codes[sc.count++] = code;
    // A text of exactly 80 characters ends as kFull; the next call then returns an empty buffer
    // with kEnd.
    if (sc.count == kBufferCodes) {
      sc.state = kFull;
      return;
    }
  }
}

void move_by(float dx, float dy) {
  Kernel& k = K();
  k.in = {dx, dy, 0, 0};
  k.kind = 1;
  k.line_code = 0;
  CURMOV();
}

// Step and up vectors of the buffer and, with clipping on, the visibility of its box.
int TXTBOX(const Scanner& sc, bool clipping) {
  const Kernel& k = K();
  const TextDefaults& t = k.text;
  TextState& s = ts();
  // The step is the buffer's length along the rotated baseline; the up vector is one character
  // height, leaned by the shear. With height 2, shear 0.5 and angle 0 the up vector is (1, 2);
  // with shear 0 and a quarter turn it is (-2, 0).
  float len = 0;
  FNTLEN(sc.buffer(), len);
  s.sx = len * t.rot_cos;
  s.sy = len * t.rot_sin;
  s.ux = t.char_height * (t.shear * t.rot_cos - t.rot_sin);
  s.uy = t.char_height * (t.shear * t.rot_sin + t.rot_cos);
  int r = 0;
  if (clipping) {
    const Vec3 p = k.cur;
    const float z = p[2];
    const std::array<Vec3, 4> box = {Vec3{p[0], p[1], z}, Vec3{p[0] + s.sx, p[1] + s.sy, z},
                                     Vec3{p[0] + s.ux, p[1] + s.uy, z},
                                     Vec3{p[0] + s.sx + s.ux, p[1] + s.sy + s.uy, z}};
    // The callers read the result as 0 for wholly inside, 1 for cut by the window and 4 for
    // nothing to draw. Without clipping it stays 0.
    r = BOXVIS(box);
  }
  // Taking off each step keeps the offset pointing back to the line's start. This holds only if
  // the caller then moves the current point by the full step, also for text it does not draw.
  s.off_x -= s.sx;
  s.off_y -= s.sy;
  return r;
}

// The text-string instruction: n codes two to a word, the first in bits 8-15.
void TXTINS(int sub, std::span<const int> codes) {
  DriverBlock& d = DRVCOM();
  const int n = static_cast<int>(codes.size());
  // The codes 65, 66, 67 give the count 3 and the words 65 * 256 + 66 = 16706 and 67 * 256 =
  // 17152, an odd last code being filled up with 0; nw is then 3.
  d.iw(1) = instruction_word(ins::kText, sub, n);
  for (int i = 0; i < (n + 1) / 2; ++i) {
    const int first = codes[2 * i] & 255;
    const int second = 2 * i + 1 < n ? codes[2 * i + 1] & 255 : 0;
    d.iw(2 + i) = first * 256 + second;
  }
  d.nw = 1 + (n + 1) / 2;
  OUTINS();
}

// The send flags become 0 when the instruction reached the device or the display file.
int sent_flag() {
  const Kernel& k = K();
  // HWTEXT sends on a flag of 1, so the value 2 stops it from repeating the attribute with every
  // buffer. The device inquiry in TXTEXT sends on any value but 0 and so still picks it up.
  return k.route_direct != 0 || k.route_record != 0 || k.route_both != 0 ? 0 : 2;
}

void send_ratios() {
  TextDefaults& t = K().text;
  const float ab[2] = {t.letter_width, t.letter_height};
  SNDPAR(ins::kParameters, par::kLetterFractions, std::span<const float>(ab));
}

void send_just() {
  TextDefaults& t = K().text;
  const float j[2] = {t.just_x, t.just_y};
  SNDPAR(ins::kParameters, par::kJustify, std::span<const float>(j));
}

void send_font() {
  TextDefaults& t = K().text;
  // Language and font share one send flag, so a change of either sends both.
  SNDATR(ins::kAttribute, atr::kLanguage, t.language);
  SNDATR(ins::kAttribute, atr::kFont, t.font);
}

void HWTEXT(const Scanner& sc) {
  Kernel& k = K();
  TextDefaults& t = k.text;
  const int clipping = k.clipping;
  // Clipping is off while the box vectors and moves go out, since they describe the text and must
  // reach the device uncut. The visibility is worked out here instead, and the old setting returns
  // at the end.
  k.clipping = 0;
  int r = TXTBOX(sc, clipping != 0);
  const TextState s = ts();
  const float cw = t.char_width * t.rot_cos, sw = t.char_width * t.rot_sin;
  int first = 0, count = sc.count;
  // A cut buffer is reduced to its first run of characters that lie wholly inside. If of ten
  // characters 3 to 6 are inside, start is 3, end 7 and count 4.
  if (r == 1) {
    const Vec3 p = k.cur;
    int start = -1, end = sc.count;
    for (int i = 0; i < sc.count; ++i) {
      const float x = p[0] + i * cw, y = p[1] + i * sw, z = p[2];
      // The test box covers the letter itself, not the whole character cell, so the blank beside a
      // letter may cross the edge.
      const float ax = t.letter_width * cw, ay = t.letter_width * sw;
      const float bx = t.letter_height * s.ux, by = t.letter_height * s.uy;
      const std::array<Vec3, 4> box = {Vec3{x, y, z}, Vec3{x + ax, y + ay, z},
                                       Vec3{x + bx, y + by, z}, Vec3{x + ax + bx, y + ay + by, z}};
      const bool inside = BOXVIS(box) == 0;
      if (start < 0 && inside) start = i;
      if (start >= 0 && !inside) {
        end = i;
        break;
      }
    }
    // No character fits as a whole, so the buffer is treated as invisible.
    if (start < 0) {
      r = 4;
    } else {
      first = start;
      count = end - start;
      // Goes over the characters left out in front, so that the text instruction starts at the
      // first visible one.
      if (first > 0) move_by(first * cw, first * sw);
    }
  }
  if (r != 4) {
    if (t.send_font == 1) {
      send_font();
      t.send_font = sent_flag();
    }
    // The device gets the up vector first and then the extent along the baseline. For a shortened
    // run the extent covers just the characters sent.
    k.in = {s.ux, s.uy, 0, 0};
    k.kind = 3;
    k.line_code = 1;
    PENMOV();
    k.in = r == 1 ? std::array<float, 4>{count * cw, count * sw, 0, 0}
                  : std::array<float, 4>{s.sx, s.sy, 0, 0};
    k.kind = 2;
    k.line_code = 1;
    CURMOV();
    if (t.send_ratios == 1) {
      send_ratios();
      t.send_ratios = sent_flag();
    }
    if (t.send_just == 1) {
      send_just();
      t.send_just = sent_flag();
    }
    TXTINS(txt::kDevice, sc.buffer().subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(count)));
  }
  // Whatever was not sent is still stepped over, so that the next buffer and the line offset fit.
  // In the example above 10 - 3 - 4 = 3 characters remain.
  if (r == 4) {
    move_by(s.sx, s.sy);
  } else if (r == 1 && first + count < sc.count) {
    const int left = sc.count - first - count;
    move_by(left * cw, left * sw);
  }
  k.clipping = clipping;
}

// Strokes the buffer in font 0, each character stepping by W.
void stroke_font0(const Scanner& sc) {
  const TextDefaults& t = K().text;
  for (int c : sc.buffer()) {
    float px = 0, py = 0;
    // GLYSTR hands back px and py, and the move makes up the difference to one character width.
    // With width 1, angle 0 and px 0.6 the rest is 0.4, so all characters take the same step.
    GLYSTR(c, px, py);
    Kernel& k = K();
    k.in = {t.char_width * t.rot_cos - px, t.char_width * t.rot_sin - py, 0, 0};
    k.kind = 1;
    k.line_code = 0;
    STRMOV();
  }
}

// The device shapes the characters itself: attributes, position and line type go first, then the
// matrix, the codes and the end mark.
void matrix_text(const Scanner& sc) {
  Kernel& k = K();
  TextDefaults& t = k.text;
  const TextState s = ts();
  if (t.send_ratios == 1) {
    send_ratios();
    t.send_ratios = 0;
  }
  if (k.pen_up != 0) {
    // The window position is homogeneous; a w of 0 is taken as 1 to avoid dividing by zero.
    const float w = k.cur_win[3] != 0 ? k.cur_win[3] : 1;
    const float p[3] = {k.cur_win[0] / w, k.cur_win[1] / w, k.cur_win[2] / w};
    SNDPAR(ins::kPosition, pos::kMove, std::span<const float>(p));
    k.pen_up = 0;
  }
  // The last line type sent is remembered, so it goes out again only after a change.
  if (k.last_ltype != 1) {
    SNDATR(ins::kAttribute, atr::kLineType, 1);
    k.last_ltype = 1;
  }
  // Matrices are stored by columns: the first column is the step of one character, the second the
  // up vector. A unit cell thus maps to the real, turned and leaned cell.
  Matrix c = {t.char_width * t.rot_cos, t.char_width * t.rot_sin, 0, 0, s.ux, s.uy, 0, 0,
              0, 0, 1, 0, 0, 0, 0, 1};
  if (k.mat_active != 0) {
    Matrix product{};
    // With k.m on the left, the character shape applies first and the user's transformation after
    // it.
    MATMUL(k.m, c, product);
    c = product;
  }
  SNDPAR(ins::kParameters, par::kCharMatrix, std::span<const float>(c));
  TXTINS(txt::kMatrix, sc.buffer());
  SNDATR(ins::kParameters, par::kMatrixEnd, 0);
  move_by(s.sx, s.sy);
}

void SWTEXT(const Scanner& sc) {
  Kernel& k = K();
  const TextDefaults& t = k.text;
  const int clipping = k.clipping;
  k.kind = 1;
  // TXTBOX must run without clipping too, because it sets the vectors and the line offset. The
  // result 2 then matches none of the clipping cases below.
  const int r = clipping != 0 ? TXTBOX(sc, true) : (TXTBOX(sc, false), 2);
  const TextState s = ts();
  if (t.stroke_font >= 1 && t.stroke_font <= 7) {
    // A text wholly inside needs no clipping of its strokes; a cut one is clipped while FNTDRW
    // draws.
    if (r == 0) k.clipping = 0;
    FNTDRW(sc.buffer());
    // The current point is set once for the whole buffer, by the same step that TXTBOX took off
    // the line offset.
    k.cur = {k.cur[0] + s.sx, k.cur[1] + s.sy, k.cur[2]};
  } else if (clipping != 0 && r == 4) {
    move_by(s.sx, s.sy);
  } else if (clipping != 0 && r == 1) {
    // A cut buffer is stroked with clipping still on, so that letters at the edge appear in part.
    // HWTEXT drops such letters.
    stroke_font0(sc);
    k.cur = {k.cur[0] + s.sx, k.cur[1] + s.sy, k.cur[2]};
  } else {
    k.clipping = 0;
    const int capability = k.cur_slot > 0 ? k.slot[k.cur_slot - 1].capability : 0;
    // Reached with nothing to clip. The matrix form is used from three characters up on a device
    // that offers it; shorter buffers are stroked.
    if (sc.count > 2 && (capability & kMatrixText) != 0) {
      matrix_text(sc);
    } else {
      stroke_font0(sc);
      k.cur = {k.cur[0] + s.sx, k.cur[1] + s.sy, k.cur[2]};
    }
  }
  k.clipping = clipping;
}

// Converts a displacement of window coordinates to normalised device coordinates.
void to_ndc(float dx, float dy, float& nx, float& ny) {
  float x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
  // Taking the difference of two converted points cancels the window's origin, which a
  // displacement must not contain.
  WINNDC(0, 0, 0, x0, y0, z0);
  WINNDC(dx, dy, 0, x1, y1, z1);
  nx = x1 - x0;
  ny = y1 - y0;
}

// Widest line and number of lines of the text in SC; false when the scan stopped on an error.
bool TXTEXT(Scanner sc, bool inquiry_routine, float& width, int& lines) {
  Kernel& k = K();
  TextDefaults& t = k.text;
  width = 0;
  lines = 1;
  const int capability = k.cur_slot > 0 ? k.slot[k.cur_slot - 1].capability : 0;
  // The device is asked only for the inquiry routine and with a segment open. TXTDRV passes false,
  // so justification rests on FNTLEN.
  const bool ask_device = t.software == 0 && inquiry_routine && k.open_segment != 0 &&
                          (capability & kTextExtent) != 0;
  if (ask_device) {
    // The pending attributes must reach the device before it can measure with them. The routes are
    // set to direct for these sends and put back afterwards.
    const int direct = k.route_direct, record = k.route_record, both = k.route_both;
    k.route_direct = 1, k.route_record = 0, k.route_both = 0;
    if (t.send_font != 0) send_font();
    if (t.send_ratios != 0) send_ratios();
    if (t.send_just != 0) send_just();
    t.send_font = t.send_ratios = t.send_just = 0;
    k.route_direct = direct, k.route_record = record, k.route_both = both;
  }
  const bool proportional = t.stroke_font >= 1 && t.stroke_font <= 7;
  // The blank after the last letter, as a fraction of the character width; it does not count
  // towards a line's visible width. With a letter width of 0.7 it is 0.3 in the device or font 0
  // case and 0 in a stroke font.
  const float gap = proportional ? 1 - t.letter_width / 0.7f : 1 - t.letter_width;
  float line = 0;
  while (true) {
    TXTSCN(sc);
    if (sc.state == kStopped) return false;
    if (sc.count > 0) {
      float len = 0;
      if (ask_device) {
        DriverBlock& d = DRVCOM();
        const float base = static_cast<float>(sc.count) * t.char_width;
        const float ux = t.char_height * (t.shear * t.rot_cos - t.rot_sin);
        const float uy = t.char_height * (t.shear * t.rot_sin + t.rot_cos);
        float nsx = 0, nsy = 0, nux = 0, nuy = 0;
        to_ndc(base * t.rot_cos, base * t.rot_sin, nsx, nsy);
        to_ndc(ux, uy, nux, nuy);
        // The request carries the negative count, the codes, and both box vectors as the bits of
        // floats. The answer comes back in CP(2) and CP(3) as a displacement in device
        // coordinates.
        d.CP(1) = -sc.count;
        for (int i = 0; i < sc.count; ++i) d.iw(1 + i) = sc.codes[i];
        const float v[4] = {nsx, nsy, nux, nuy};
        for (int i = 0; i < 4; ++i) d.CP(2 + i) = std::bit_cast<std::int32_t>(v[i]);
        SNDCTL(5, ctl::letter(ctl::kTextExtent));
        float wx = 0, wy = 0, z = 0, ox = 0, oy = 0;
        // The converted origin is subtracted, so that only the displacement's length in window
        // units remains.
        NDCWIN(0, 0, 0, ox, oy, z);
        float ex = 0, ey = 0;
        NDCWIN(std::bit_cast<float>(d.CP(2)), std::bit_cast<float>(d.CP(3)), 0, ex, ey, z);
        wx = ex - ox;
        wy = ey - oy;
        len = std::sqrt(wx * wx + wy * wy);
      } else {
        FNTLEN(sc.buffer(), len);
      }
      line += len;
    }
    // A long line arrives in pieces, 200 characters as 80, 80 and 40. Their lengths are added up,
    // and the blank is taken off once, at the end of the line.
    if (sc.state == kFull) continue;
    const float w = ask_device ? line : line - gap * t.char_width;
    // An empty line would give a negative width; the starting value 0 keeps it from counting.
    width = std::max(width, w);
    line = 0;
    // A carriage return starts a new width but not a new line, because it overprints the same one.
    if (sc.state == kNewLine) lines += 1;
    if (sc.state == kEnd) return true;
  }
}

// Draws buffer by buffer until the scanner reports the end or an error. Justified text is measured
// first on a copy of the scanner and drawn from a shifted start.
void TXTDRV(std::string_view text, bool number) {
  Kernel& k = K();
  const TextDefaults& t = k.text;
  TextState& s = ts();
  s = TextState{};
  Scanner sc;
  sc.text = text;
  sc.number = number;
  const bool justified = std::fabs(t.just_x) + std::fabs(t.just_y) >= 1e-6f;
  const Vec3 saved_cur = k.cur;
  const std::array<float, 4> saved_win = k.cur_win;
  if (justified) {
    float width = 0;
    int lines = 0;
    if (TXTEXT(sc, false, width, lines)) {
      // Moves back along the baseline by jx of the width and down by jy of the height. With width
      // 8, height 2, jx 0.5, jy 1 and angle 0 the move is (-4, -2). If the measuring fails, the
      // text starts unshifted.
      move_by(-(width * t.just_x * t.rot_cos - t.just_y * t.char_height * t.rot_sin),
              -(width * t.just_x * t.rot_sin + t.just_y * t.char_height * t.rot_cos));
    }
  }
  int previous = 0;
  while (true) {
    // A full buffer leaves the line unfinished, so its offset must be kept; otherwise a new line
    // begins here.
    if (previous != kFull) s.off_x = s.off_y = 0;
    TXTSCN(sc);
    previous = sc.state;
    if (sc.count > 0) {
      if (t.software == 0) {
        HWTEXT(sc);
      } else {
        SWTEXT(sc);
      }
    }
    // The characters read before an error have been drawn by now.
    if (sc.state == kStopped || sc.state == kEnd) break;
    if (sc.state == kNewLine) {
      // One character height at right angles to the baseline is added to the way back, (0, -H) at
      // angle 0.
      s.off_x += t.char_height * t.rot_sin;
      s.off_y -= t.char_height * t.rot_cos;
    }
    if (sc.state == kReturn || sc.state == kNewLine) move_by(s.off_x, s.off_y);
  }
  // Justified text leaves the current point where it was before; other text leaves it at its end.
  if (justified) {
    k.cur = saved_cur;
    k.cur_win = saved_win;
    k.pen_up = 1;   // the device pen stands where the text ended
  }
}

void draw_number(std::span<const char> field) {
  TXTDRV(std::string_view(field.data(), field.size()), true);
}

}  // namespace

void CHARC(std::string_view text) {
  if (ENTRTN(145, kPrimitive) == 0) return;
  TXTDRV(text, false);
}

void CHARE(float rval, int nchar, int ndec) {
  if (ENTRTN(143, kPrimitive) == 0) return;
  set_argument(2);
  // The upper limit is the size of the field below, so the two must be changed together. The
  // number is drawn over all nchar characters.
  nchar = CHKINT(nchar, 1, 30);
  char field[30];
  (void)RTOTXT(rval, 'E', ndec, std::span<char>(field, static_cast<std::size_t>(nchar)));
  draw_number(std::span<char>(field, static_cast<std::size_t>(nchar)));
}

void CHARF(float rval, int nchar, int ndec) {
  if (ENTRTN(144, kPrimitive) == 0) return;
  set_argument(2);
  nchar = CHKINT(nchar, 1, 30);
  char field[30];
  (void)RTOTXT(rval, 'F', ndec, std::span<char>(field, static_cast<std::size_t>(nchar)));
  draw_number(std::span<char>(field, static_cast<std::size_t>(nchar)));
}

void CHARI(int ival, int nchar) {
  if (ENTRTN(142, kPrimitive) == 0) return;
  set_argument(2);
  nchar = CHKINT(nchar, 1, 30);
  char field[30];
  (void)ITOTXT(ival, 10, std::span<char>(field, static_cast<std::size_t>(nchar)));
  draw_number(std::span<char>(field, static_cast<std::size_t>(nchar)));
}

void CSIZES(float w, float h) {
  if (ENTRTN(190, kFree) == 0) return;
  TextDefaults& t = K().text;
  t.char_width = w;
  t.char_height = h;
  // Keeps WINSET from replacing the size with one derived from the window.
  t.size_set = 1;
}

void CSIZEL(float a, float b) {
  if (ENTRTN(191, kFree) == 0) return;
  TextDefaults& t = K().text;
  t.letter_width = a;
  t.letter_height = b;
  // Nothing is sent here; the flag makes the next device text send the new fractions. CJUST, CFONT
  // and CLANG work the same way.
  t.send_ratios = 1;
}

void CSHEA(float sh) {
  if (ENTRTN(192, kFree) == 0) return;
  // Needs no send flag, because the shear is part of the up vector computed for each buffer.
  K().text.shear = sh;
}

namespace {
// Sine and cosine are kept beside the angle and must change with it, since the drawing code reads
// those two.
void set_angle(float ang) {
  TextDefaults& t = K().text;
  t.angle = ang;
  t.rot_sin = std::sin(ang);
  t.rot_cos = std::cos(ang);
}
}  // namespace

void CROTA(float ang) {
  if (ENTRTN(193, kFree) == 0) return;
  set_angle(ang);
}

void CROTAD(float deg) {
  if (ENTRTN(194, kFree) == 0) return;
  set_angle(deg * 3.14159265f / 180);
}

void CJUST(float jx, float jy) {
  if (ENTRTN(195, kFree) == 0) return;
  TextDefaults& t = K().text;
  t.just_x = jx;
  t.just_y = jy;
  t.send_just = 1;
}

void CFONT(int nfont) {
  if (ENTRTN(196, kFree) == 0) return;
  set_argument(1);
  nfont = CHKINT(nfont, 0, 127);
  TextDefaults& t = K().text;
  t.font = nfont;
  // Fonts 8 to 127 exist for the device alone; software text then uses font 0.
  t.stroke_font = nfont <= 7 ? nfont : 0;
  t.send_font = 1;
}

void CLANG(int nlang) {
  if (ENTRTN(197, kFree) == 0) return;
  set_argument(1);
  nlang = CHKINT(nlang, 0, 127);
  TextDefaults& t = K().text;
  // Language 0 stands for 2. The device is sent the full number, while glyphs above 11 fall back
  // to 2: language 20 gives 20 and 2.
  t.language = nlang == 0 ? 2 : nlang;
  t.glyph_language = t.language <= 11 ? t.language : 2;
  t.send_font = 1;
}

void SOFCHA(int isoft) {
  if (ENTRTN(90, kFree) == 0) return;
  set_argument(1);
  K().text.software = CHKINT(isoft, 0, 1);
}

void CESCAP(char ch) {
  if (ENTRTN(91, kFree) == 0) return;
  set_argument(1);
  // The cast keeps a character above 127 from turning negative before the range check.
  K().text.escape = CHKINT(static_cast<unsigned char>(ch), 32, 127);
}

void DATCHR(std::span<std::int32_t> ia, int ni, std::span<float> ra, int nr) {
  if (ENTRTN(313, kFree) == 0) return;
  set_argument(2);
  ni = CHKINT(ni, 0, 10000);
  set_argument(4);
  nr = CHKINT(nr, 0, 10000);
  const TextDefaults& t = K().text;
  // The escape character and three blanks as one 4-character word, first character lowest.
  const std::int32_t escape_word = t.escape | (32 << 8) | (32 << 16) | (32 << 24);
  const std::int32_t iv[4] = {t.software, escape_word, t.language, t.font};
  // Stops at the smallest of the count asked for, the number of values and the size of the
  // caller's array; elements beyond that stay untouched.
  for (int i = 0; i < std::min(ni, 4) && i < static_cast<int>(ia.size()); ++i) ia[i] = iv[i];
  const float rv[10] = {t.char_width, t.char_height, t.letter_width, t.letter_height, t.rot_sin,
                        t.rot_cos,    t.shear,       t.angle,        t.just_x,       t.just_y};
  for (int i = 0; i < std::min(nr, 10) && i < static_cast<int>(ra.size()); ++i) ra[i] = rv[i];
}

void DATCXC(std::string_view text, float& xlen, int& nlin) {
  if (ENTRTN(316, kFree) == 0) return;
  Scanner sc;
  sc.text = text;
  (void)TXTEXT(sc, true, xlen, nlin);
}

void DATCBX(float x, float y, float xlen, int nlin, float& xc, float& yc, std::span<float, 4> xbox,
            std::span<float, 4> ybox) {
  if (ENTRTN(317, kFree) == 0) return;
  const TextDefaults& t = K().text;
  const float h = t.char_height, sn = t.rot_sin, cs = t.rot_cos;
  // The depth runs from the first baseline to a quarter letter height below the last one. With
  // height 2, letter height 0.5 and 3 lines it is 4 + 0.25 = 4.25, and the whole box is 5.25 tall.
  const float depth = static_cast<float>(nlin - 1) * h + t.letter_height * h / 4;
  const float tall = depth + t.letter_height * h;
  // The start of the first baseline after justification. The corners then run from the lower left
  // to the lower right, upper right and upper left, as seen along the text.
  const float p0x = x - cs * t.just_x * xlen + sn * t.just_y * h;
  const float p0y = y - sn * t.just_x * xlen - cs * t.just_y * h;
  xbox[0] = p0x + sn * depth;
  ybox[0] = p0y - cs * depth;
  xbox[1] = xbox[0] + cs * xlen;
  ybox[1] = ybox[0] + sn * xlen;
  xbox[2] = xbox[1] - sn * tall;
  ybox[2] = ybox[1] + cs * tall;
  xbox[3] = xbox[0] - sn * tall;
  ybox[3] = ybox[0] + cs * tall;
  // The point where text would go on: on the last baseline, one letter gap past the width. For
  // width 6, letter width 0.75, character width 1 and the box above placed at (0, 0), it is (6.25,
  // -4).
  const float e = xlen + (1 - t.letter_width) * t.char_width;
  xc = xbox[0] + cs * e - sn * t.letter_height * h / 4;
  yc = ybox[0] + sn * e + cs * t.letter_height * h / 4;
}

}  // namespace gfx
