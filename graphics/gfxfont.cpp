// Stroke fonts.
//
// Font 0 is a stream of bytes, two to a 32-bit word (the first in bits 8-15): bits 7-5
// operation (0 end or return, 1 set x and stroke, 2 set y and stroke, 3 set y and x from the
// next byte and stroke, 4-7 call the position in bits 3-0 and the next byte), bit 4 the pen,
// bits 3-0 a coordinate (11..15 stand for -1..-5). Fonts 1-7 are 16-bit stroke words (bits
// 15-12 operation: 0 end or return, 1 call, 2 draw, 3 move; bits 11-6 x + 10, bits 5-0 y + 11).
// The tables are generated at build time from tools/font0.txt and the Hershey glyph files.
//
// Rules that always hold:
//  1. A glyph never reads outside its tables, whatever the data: calls deeper than the data's
//     own limit (3 for font 0, 2 for fonts 1-7) and runs past the stream's end stop the glyph.
//  2. At most kGlyphPoints points are returned for one glyph.
#include "graphics/gfxfont.h"

#include <cstdint>

#include "graphics/gfxkernel.h"
#include "graphics/gfxline.h"

namespace gfx {
namespace fontdata {
extern const std::int32_t kFont0Words[691];
extern const std::int16_t kFont0Start[224];
extern const std::int16_t kFont0National[132];
extern const std::int16_t kWidths[1122];
extern const std::int16_t kGlyphs[1122];
extern const std::int16_t kNationalWidths[528];
extern const std::int16_t kNationalGlyphs[528];
extern const std::int32_t kFirstStroke[7];
extern const std::uint16_t kStrokes[];
extern const int kStrokeCount;
}  // namespace fontdata

namespace {

constexpr float kCapHeight = 21;   // font units of the nominal height of fonts 1-7
constexpr float kNominalWidth = 0.7f;
constexpr int kFirstRow[7] = {1, 193, 385, 577, 769, 865, 1027};

// The glyph's point (a, b) in character units, sheared and rotated.
void place(float a, float b, float& x, float& y) {
  const TextDefaults& t = K().text;
  const float sheared = a + b * t.shear;
  x = sheared * t.rot_cos - b * t.rot_sin;
  y = sheared * t.rot_sin + b * t.rot_cos;
}

// One stroke of a glyph: the displacement from the previous point, drawn or moved.
void stroke(float x, float y, int pen, float& px, float& py) {
  Kernel& k = K();
  k.in = {x - px, y - py, 0, 0};
  k.kind = 1;
  k.line_code = pen;
  STRMOV();
  px = x;
  py = y;
}

int slot_of(int font, int code) {
  if (code < 32) return 1;
  if (font <= 4) {
    if (code <= 127) return code - 31;
    return code <= 255 ? code - 63 : 1;
  }
  if (font == 6) {
    if (code <= 175) return code - 31;
    return code <= 241 ? code - 79 : 1;
  }
  return code <= 127 ? code - 31 : 1;
}

}  // namespace

int FNTBYT(int n) {
  if (n < 0 || n >= kFont0Bytes) return 0;
  const std::int32_t w = fontdata::kFont0Words[n / 2];
  return n % 2 == 0 ? (w >> 8) & 255 : w & 255;
}

int GLYIDX(int ichr, int lang) {
  if (ichr < 32) ichr = 32;
  if (ichr > 255) return 0;   // no glyph above 255 (a shifted upper-half code): the blank
  const int entry = fontdata::kFont0Start[ichr - 32];
  if (entry >= 0) return entry;
  if (lang < 1 || lang > 11) lang = 2;
  return fontdata::kFont0National[(lang - 1) * 12 + (-entry - 1)];
}

void GLYSTR(int ichr, float& px, float& py) {
  const TextDefaults& t = K().text;
  const float ux = t.char_width * t.letter_width / 4;
  const float uy = t.char_height * t.letter_height / 6;
  px = py = 0;
  walk_font0_glyph(ichr, t.glyph_language, [&](int x, int y, int pen) {
    float gx = 0, gy = 0;
    place(static_cast<float>(x) * ux, static_cast<float>(y) * uy, gx, gy);
    stroke(gx, gy, pen, px, py);
  });
}

void GLYPTS(int ichr, int mode, GlyphPoints& pts, float& width) {
  const TextDefaults& t = K().text;
  const int font = t.stroke_font;
  pts.n = 0;
  width = 0;
  if (font < 1 || font > 7) return;
  const int row = kFirstRow[font - 1] + slot_of(font, ichr) - 1;
  int w = fontdata::kWidths[row - 1];
  int g = fontdata::kGlyphs[row - 1];
  if (g < 0 && font <= 4) {
    const int lang = t.glyph_language >= 1 && t.glyph_language <= 11 ? t.glyph_language : 2;
    const int at = ((font - 1) * 11 + lang - 1) * 12 + (-g - 1);
    w = fontdata::kNationalWidths[at];
    g = fontdata::kNationalGlyphs[at];
  }
  if (g < 0) return;
  width = w * t.char_width / kCapHeight;
  if (mode != 0) return;
  const float ux = t.char_width * t.letter_width / (kCapHeight * kNominalWidth);
  const float uy = t.char_height * t.letter_height / kCapHeight;
  const int first = fontdata::kFirstStroke[font - 1];
  int pos = first + g;
  int stack[2];
  int depth = 0;
  for (int guard = 0; guard < 4 * kGlyphPoints && pos < fontdata::kStrokeCount; ++guard) {
    const int word = fontdata::kStrokes[pos];
    const int op = word >> 12;
    if (op == 0) {
      if (depth == 0) return;
      pos = stack[--depth];
      continue;
    }
    if (op == 1) {
      if (depth == 2) return;
      stack[depth++] = pos + 1;
      pos = first + (word & 4095);
      continue;
    }
    pos += 1;
    if (pts.n == kGlyphPoints) continue;
    const float a = static_cast<float>(((word >> 6) & 63) - 10) * ux;
    const float b = static_cast<float>((word & 63) - 11) * uy;
    place(a, b, pts.x[pts.n], pts.y[pts.n]);
    pts.pen[pts.n] = op == 2 ? 1 : 0;
    pts.n += 1;
  }
}

void FNTDRW(std::span<const int> codes) {
  const TextDefaults& t = K().text;
  GlyphPoints pts;
  for (int c : codes) {
    float width = 0;
    GLYPTS(c, 0, pts, width);
    float px = 0, py = 0;
    for (int i = 0; i < pts.n; ++i) stroke(pts.x[i], pts.y[i], pts.pen[i], px, py);
    stroke(width * t.rot_cos, width * t.rot_sin, 0, px, py);
  }
}

void FNTLEN(std::span<const int> codes, float& length) {
  const TextDefaults& t = K().text;
  if (t.software == 1 && t.stroke_font >= 1 && t.stroke_font <= 7) {
    length = 0;
    GlyphPoints unused;
    for (int c : codes) {
      float w = 0;
      GLYPTS(c, 1, unused, w);
      length += w;
    }
    return;
  }
  length = static_cast<float>(codes.size()) * t.char_width;
}

}  // namespace gfx
