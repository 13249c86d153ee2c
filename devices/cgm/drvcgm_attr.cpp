// The attribute elements of the metafile driver, its colour table and its pattern tables.
// A user pattern's cells may come in several instructions: its PATTERN TABLE stays open
// (pattern_open) until the last, or until what the driver holds back is written before
// another element (end_pattern).
#include "devices/cgm/drvcgm_attr.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "devices/cgm/cgmelm.h"
#include "devices/cgm/cgmstate.h"
#include "devices/cgm/drvcgm_draw.h"

namespace dev::cgm {
namespace {

// Keeps the length arithmetic within int: the largest pattern, 1024 by 1024, declares 2 * 1048576
// + 8 = 2097160 bytes.
constexpr int kMostPatternSide = 1024;  // cells of a user pattern's side the driver takes

// Indexed by the fill style minus one, the same number CGMATT passes as the enumerated code, so
// the order must not change.
constexpr std::array<std::string_view, 5> kStyleNames = {"HOLLOW", "SOLID", "PAT", "HATCH",
                                                         "EMPTY"};

// The 8 x 8 hatch bitmaps of the generated patterns, rows in order, bit 7 the first cell.
constexpr std::array<std::array<int, 8>, 12> kHatchBitmaps = {{
    {0x88, 0x50, 0x22, 0x50, 0x88, 0x00, 0x22, 0x00},
    {0xF8, 0x88, 0x88, 0x88, 0xF8, 0x00, 0x02, 0x00},
    {0x10, 0x28, 0x44, 0x92, 0x44, 0x28, 0x10, 0x01},
    {0x8F, 0x50, 0x20, 0x50, 0x8F, 0x88, 0x88, 0x88},
    {0x08, 0x08, 0x3E, 0x22, 0xE3, 0x22, 0x3E, 0x08},
    {0x1C, 0x22, 0x41, 0x80, 0x80, 0x80, 0x41, 0x22},
    {0x18, 0x24, 0x42, 0x81, 0x18, 0x24, 0x42, 0x81},
    {0x88, 0x44, 0x22, 0x11, 0x11, 0x22, 0x44, 0x88},
    {0x1F, 0x11, 0x11, 0x11, 0xF1, 0x11, 0x11, 0x11},
    {0xFF, 0x80, 0x80, 0x80, 0xFF, 0x08, 0x08, 0x08},
    {0x88, 0x50, 0x20, 0x10, 0x08, 0x04, 0x02, 0x05},
    {0x11, 0x0A, 0x04, 0x08, 0x10, 0x20, 0x40, 0xA0},
}};

}  // namespace

// Each key is tied to its field of Sent and its element id. The field is updated along with the
// write, so asking again for the same value writes nothing.
void CGMATT(Att key, float value) {
  Sent& t = state().sent;
  const auto iv = static_cast<std::int32_t>(value);
  auto integer = [&](int& last, int id) {
    if (iv == last) return;
    last = iv;
    element_int(el::kAttribute, id, iv);
  };
  // The comparison is with the value last written, not last requested, so a run of tiny changes
  // still goes out once their sum passes the tolerance.
  auto real = [&](float& last, int id) {
    if (std::fabs(value - last) <= 0.00001f) return;
    last = value;
    element_real(el::kAttribute, id, value);
  };
  switch (key) {
    case Att::IPLTYP: integer(t.line_type, 2); break;
    case Att::CLWIDT: real(t.line_width, 3); break;
    case Att::IPLCOL: integer(t.line_colour, 4); break;
    case Att::IMKTYP: integer(t.marker_type, 6); break;
    case Att::CMARSZ: real(t.marker_size, 7); break;
    case Att::IMKCOL: integer(t.marker_colour, 8); break;
    case Att::IFONTC: integer(t.font, 10); break;
    case Att::ILANGC: integer(t.charset, 19); break;
    case Att::ITXCOL: integer(t.text_colour, 14); break;
    case Att::IFACI: integer(t.fill_colour, 23); break;
    case Att::IHTCH: integer(t.hatch, 24); break;
    case Att::IPATT: integer(t.pattern, 25); break;
    case Att::IFAIS:
      // Styles count from 1 but the element's codes from 0: style 4 is written as code 3, HATCH.
      // The clamp keeps the keyword lookup inside the table.
      if (iv == t.style) return;
      t.style = iv;
      open_element(el::kAttribute, 22);
      CGMENM(iv - 1, kStyleNames[static_cast<std::size_t>(std::clamp(iv - 1, 0, 4))]);
      CGMEND();
      break;
  }
}

// Takes cells, not VDC, so repeats are found by exact integer comparison. The four reals are the
// height vector, then the width vector: 8 by 8 cells with U 1 and a 512 raster give (0, 0.015625)
// and (0.015625, 0).
void send_pattern_size(int columns, int rows) {
  CgmState& s = state();
  if (columns == s.sent.pattern_columns && rows == s.sent.pattern_rows) return;
  s.sent.pattern_columns = columns;
  s.sent.pattern_rows = rows;
  open_element(el::kAttribute, 33);
  CGMREA(0);
  CGMREA(static_cast<float>(rows) * s.cell_h);
  CGMREA(static_cast<float>(columns) * s.cell_w);
  CGMREA(0);
  CGMEND();
}

void colour_table_element(int first, const std::vector<Rgb>& colours) {
  open_element(el::kAttribute, 34);
  // Two bytes for the starting index and three for each colour; 256 colours make 770.
  CGMLEN(3 * static_cast<int>(colours.size()) + 2);
  const std::int32_t index = first;
  CGMINT({&index, 1});
  // The character encoding takes one more integer before the list. The length above leaves it out,
  // since only binary uses that length.
  if (cgm_encoding() == cgm::kCharacter) {
    const std::int32_t zero = 0;
    CGMINT({&zero, 1});
  }
  for (const Rgb& c : colours) CGMCOL(c.r, c.g, c.b);
  CGMEND();
}

int colour_of(int index) { return index >= 0 && index <= kMostColour ? index : 1; }

// Numbers the pairs a < b in triangular order: 0 is (0,1), 1 is (0,2), 2 is (1,2), 3 is (0,3). The
// loop finds the b whose group holds p, and the rest is a. P must not be negative.
std::array<int, 2> colour_pair(int p) {
  int b = 1;
  while (b * (b + 1) / 2 <= p) ++b;
  return {p - b * (b - 1) / 2, b};
}

// T runs from 1 to 24: the second dozen reuses the bitmaps with the colours exchanged. Table
// indices start at 9, clear of the user patterns 1 to 8; t = 13 is the first bitmap swapped, at
// index 21.
void CGMHPT(int t, int a, int b) {
  const auto& bitmap = kHatchBitmaps[static_cast<std::size_t>((t - 1) % 12)];
  if (t > 12) std::swap(a, b);
  open_element(el::kAttribute, 32);
  // Four head integers and 64 cells at two bytes each.
  CGMLEN(136);
  const std::array<std::int32_t, 4> head = {t + 8, 8, 8, 0};
  CGMINT(head);
  if (cgm_encoding() == cgm::kCharacter) {
    const std::int32_t zero = 0;
    CGMINT({&zero, 1});
  }
  std::array<std::int32_t, 64> cells{};
  // A set bit takes b, a clear one a: 0x88 gives b a a a b a a a.
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 8; ++col)
      cells[static_cast<std::size_t>(8 * row + col)] =
          (bitmap[static_cast<std::size_t>(row)] >> (7 - col)) & 1 ? b : a;
  CGMINT(cells);
  CGMEND();
}

// Entries beyond 255 and an incomplete last triple are dropped: four colours from 254 load only
// 254 and 255.
void CGMCTB(int first, gfx::Words rgb) {
  CgmState& s = state();
  const int n = static_cast<int>(rgb.size()) / 3;
  if (first < 0 || first > kMostColour || n < 1) return;
  const int last = std::min(first + n - 1, kMostColour);
  std::vector<Rgb> colours;
  for (int i = first; i <= last; ++i) {
    const std::size_t k = 3 * static_cast<std::size_t>(i - first);
    colours.push_back({rgb[k], rgb[k + 1], rgb[k + 2]});
  }
  // Held drawing must come before the new table in the metafile, and before the flush so that it
  // leaves with it.
  write_held();
  CGMFLS();
  colour_table_element(first, colours);
  if (first == 0) s.background = colours[0];
}

void CGMPAT(gfx::Words p) {
  CgmState& s = state();
  if (p.empty()) return;
  // The low byte is the pattern number plus 2, the rest a flag that more cells follow: 259 opens
  // pattern 1 and expects more, 3 completes it in one instruction. While a pattern is open, the
  // number and size words of later instructions are ignored.
  const int low = static_cast<std::int8_t>(p[0] & 0xFF);
  if (!s.pattern_open && (low < 3 || low > 10)) return;
  const bool more = p[0] / 256 != 0;
  const int k = low - 2;
  if (!s.pattern_open) {
    const int columns = std::clamp(p.size() > 1 ? p[1] : 1, 1, kMostPatternSide);
    const int rows = std::clamp(p.size() > 2 ? p[2] : 1, 1, kMostPatternSide);
    s.user_size[static_cast<std::size_t>(k)] = {columns, rows};
    open_element(el::kAttribute, 32);
    CGMLEN(2 * columns * rows + 8);
    const std::array<std::int32_t, 4> head = {k, columns, rows, 0};
    CGMINT(head);
    if (cgm_encoding() == cgm::kCharacter) {
      const std::int32_t zero = 0;
      CGMINT({&zero, 1});
    }
    // Set only after open_element, which ends any open pattern before it starts an element.
    s.pattern_open = true;
    s.pattern_cells_left = columns * rows;
  }
  // A definition gets exactly its cells: extra ones are dropped, missing ones made colour 0.
  for (std::size_t i = 3; i < p.size() && s.pattern_cells_left > 0; ++i, --s.pattern_cells_left) {
    const std::int32_t cell = colour_of(p[i]);
    CGMINT({&cell, 1});
  }
  if (!more) end_pattern();
}

// Does nothing when no pattern is open, so it can be called before any element. Padding makes the
// cells match the length already declared.
void end_pattern() {
  CgmState& s = state();
  if (!s.pattern_open) return;
  const std::int32_t zero = 0;
  for (; s.pattern_cells_left > 0; --s.pattern_cells_left) CGMINT({&zero, 1});
  s.pattern_open = false;
  CGMEND();
}

}  // namespace dev::cgm
