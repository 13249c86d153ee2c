// Stroke fonts of the software text: font 0, the library's compact font of byte-coded strokes on
// a 4 x 6 grid, and fonts 1-7, proportional fonts in units of a 21-unit cap height, with the
// national characters of twelve code positions chosen by the glyph language. The text routines
// stroke a buffer of character codes with GLYSTR (font 0) or FNTDRW (fonts 1-7).
#pragma once

#include <array>
#include <span>

namespace gfx {

inline constexpr int kGlyphPoints = 100;   // the point buffer of one glyph
inline constexpr int kFont0Bytes = 1382;   // bytes of the font-0 stroke stream

// Byte position of the font-0 glyph of ICHR (codes below 32 as 32, above 255 the blank) in
// language LANG (outside 1..11: language 2).
[[nodiscard]] int GLYIDX(int ichr, int lang);
// Byte N (from 0) of the font-0 stroke stream; 0 outside it.
[[nodiscard]] int FNTBYT(int n);
// Runs the font-0 glyph program of ICHR in language LANG: VISIT(x, y, pen) for every stroke to
// the grid point (x, y), pen 1 a draw and 0 a move. Calls deeper than 3 and runs past the end
// of the stream stop the glyph, whatever the data.
template <class Visit>
void walk_font0_glyph(int ichr, int lang, Visit&& visit);

// Strokes one font-0 glyph from the pen position with the current text attributes; (PX, PY)
// is its last point relative to the character origin.
void GLYSTR(int ichr, float& px, float& py);

struct GlyphPoints {
  std::array<float, kGlyphPoints> x{}, y{};
  std::array<int, kGlyphPoints> pen{};   // 1 draw, 0 move
  int n = 0;
};
// Fonts 1-7 (the current stroke font): the width of ICHR in user units and, for MODE 0, its
// points scaled, sheared and rotated relative to the character origin.
void GLYPTS(int ichr, int mode, GlyphPoints& pts, float& width);
// Strokes CODES in the current stroke font (1-7), each character after the previous one.
void FNTDRW(std::span<const int> codes);
// Length of CODES: fonts 1-7 with software text on the sum of the glyph widths, otherwise the
// number of characters times the character width.
void FNTLEN(std::span<const int> codes, float& length);

template <class Visit>
void walk_font0_glyph(int ichr, int lang, Visit&& visit) {
  // A coordinate nibble: 0..10 as it stands, 11..15 for -1..-5.
  auto coordinate = [](int v) { return v <= 10 ? v : 10 - v; };
  int pos = GLYIDX(ichr, lang);
  int x = 0, y = 0;
  int stack[3];
  int depth = 0;
  for (int guard = 0; guard < 4 * kFont0Bytes && pos < kFont0Bytes; ++guard) {
    const int b = FNTBYT(pos);
    const int op = b >> 5;
    const int pen = (b >> 4) & 1;
    const int v = coordinate(b & 15);
    if (op == 0) {
      if (depth == 0) return;
      pos = stack[--depth];
      continue;
    }
    if (op >= 4) {
      if (depth == 3) return;
      stack[depth++] = pos + 2;
      pos = (b & 15) * 256 + FNTBYT(pos + 1);
      continue;
    }
    if (op == 1) {
      x = v;
      pos += 1;
    } else if (op == 2) {
      y = v;
      pos += 1;
    } else {
      y = v;
      x = coordinate(FNTBYT(pos + 1) & 15);
      pos += 2;
    }
    visit(x, y, pen);
  }
}

}  // namespace gfx
