// Small drawing routines shared by the menu panels and the picture feedback: the size of the
// current device window, character sizes in millimetres, the device colour of a picture colour,
// segment numbers of menu elements, and frames, entries and separators of the panels.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "graphics/gfxcolour.h"
#include "graphics/gfxdevice.h"
#include "graphics/gfxline.h"
#include "graphics/gfxpoly.h"
#include "graphics/gfxtext.h"
#include "pictures/menu_handover.h"
#include "pictures/picstate.h"
#include "pictures/vemo.h"
#include "services/pemrud.h"
#include "services/teluma.h"

namespace pic {
namespace {

constexpr int kGreyed = 32;
constexpr int kHyphensStay = 10;
constexpr std::size_t kEntryLength = 50;
constexpr int kShortEntry = 18;
constexpr std::array<int, 9> kElementSegments = {3, 2, 5, 6, 7, 8, 9, 10, 11};

// The device's length of one normalised unit in metres; a zero is ROUTINE's system error.
float unit_length_of_device(std::string_view routine) {
  float w = 0, h = 0, unit = 0, px = 0, py = 0;
  MNUSIZ(w, h, unit, px, py);
  if (unit == 0.0F) svc::MSGSYS(routine);
  return unit;
}

void move(float x, float y) { gfx::LINE(x, y, 0); }
void draw(float x, float y) { gfx::LINE(x, y, 1); }

// The screen draws device characters of height h in a font cell of 2h; the letters, digits and
// brackets of its faces reach 0.65 of the cell above their base and 0.19 below it (accented
// capitals 0.70). An entry's cell may take this part of its box height; the screen rounds the
// height down to whole pixels, which leaves the letters a pixel or more from both edges.
constexpr float kCellOfHeight = 2.0F;
constexpr float kLettersAboveBase = 0.65F, kLettersBelowBase = 0.19F;
constexpr float kCellOfBox = 0.95F;

// The character size an entry is drawn with, and the panel's size to go back to after it.
struct EntrySize {
  float width, height;              // CSIZES of the entry
  float panel_width, panel_height;  // CSIZES before it
  float letter_height;              // the device's character height: height x letter fraction
};

// The panel's character size (MNUCSZ) made smaller where the entry TEXT would not fit its box
// of height BOX_HEIGHT or the ROOM to the right of its start; the size is set.
EntrySize fit_entry(const std::string& text, float box_height, float room) {
  std::array<std::int32_t, 1> ia{};
  std::array<float, 4> r{};
  gfx::DATCHR(ia, 0, r, 4);
  EntrySize e{r[0], r[1], r[0], r[1], r[1] * r[3]};
  if (e.letter_height <= 0.0F) return e;
  float scale = std::min(1.0F, kCellOfBox * box_height / (kCellOfHeight * e.letter_height));
  const auto set = [&] {
    e.width = e.panel_width * scale;
    e.height = e.panel_height * scale;
    gfx::CSIZES(e.width, e.height);
  };
  set();
  // The device measures the text at its character height rounded down to whole points, so a
  // scale by the ratio of widths may leave the height, and the width, as they were: shrink
  // again until the text fits (a few passes at most).
  for (int pass = 0; pass < 8 && room > 0.0F; ++pass) {
    float length = 0;
    int lines = 0;
    gfx::DATCXC(text, length, lines);
    if (length <= room) break;
    scale *= std::min(room / length, 0.97F);
    set();
  }
  e.letter_height *= scale;
  return e;
}

// The base of an entry's letters of device height LETTER_HEIGHT: their extent centred in the
// box from TOP down to BOTTOM.
float entry_base(float top, float bottom, float letter_height) {
  const float cell = kCellOfHeight * letter_height;
  return (top + bottom) / 2 - (kLettersAboveBase - kLettersBelowBase) / 2 * cell;
}

}  // namespace

void MNUSIZ(float& w, float& h, float& unit, float& px, float& py) {
  std::array<float, 7> r{};
  gfx::DATDEV({}, 0, r, 7);
  w = r[0];
  h = r[1];
  unit = r[3];
  px = r[4];
  py = r[6];
}

void MNUCSZ(float mm) {
  const float unit = unit_length_of_device("MNUCSZ");
  const float s = mm * 0.001F / unit * state().devrat;
  gfx::CSIZEL(0.7F, 0.7F);
  const float height = s / 0.7F;
  gfx::CSIZES(height * 0.7F, height);
}

void CHRSIZ(float mm) {
  const float unit = unit_length_of_device("CHRSIZ");
  const PictureState& s = state();
  const float height = mm * 0.001F / unit * s.devrat / s.chrra2;
  gfx::CSIZES(height / 1.5F, height);
}

void SETCLR(int colour) {
  PictureState& s = state();
  if (colour == kBlack) {
    gfx::COTIND(0);
    return;
  }
  // Only the defined picture colours have a hue, lightness and saturation to load.
  if (colour < 1 || colour > kDefinedColours) return;
  const std::size_t c = static_cast<std::size_t>(colour - 1);
  if (s.colmap[c] >= 0) {
    gfx::COTIND(s.colmap[c]);
    return;
  }
  const int available = s.curslt != 0 ? s.sltncl[s.curslt - 1] : 1;
  if (s.ncolus < available) {
    ++s.ncolus;
    const std::array<float, 1> h = {s.colhue[c]}, l = {s.collit[c]}, t = {s.colsat[c]};
    gfx::COTHLS(s.ncolus, h, l, t, 1);
    s.colmap[c] = s.ncolus;
    gfx::COTIND(s.ncolus);
    return;
  }
  // The indices are used up: share the index of a colour of the same group of three.
  const int g = (colour - 1) / 3;
  for (int k = 3 * g + 1; k <= 3 * g + 3 && k <= kMappedColours; ++k) {
    if (s.colmap[static_cast<std::size_t>(k - 1)] >= 0) {
      gfx::COTIND(s.colmap[static_cast<std::size_t>(k - 1)]);
      return;
    }
  }
  gfx::COTIND(available);
}

int MNUSEG(int kind) {
  int enabled = 0;
  GPIENA(enabled);
  if (enabled == 0) return 1;
  if (kind >= 1 && kind <= 9) return kElementSegments[static_cast<std::size_t>(kind - 1)];
  return state().menu_segment_counter++;
}

void MNUFRM(float x0, float x1, float y0, float y1, int kind, int fill, int light, int dark) {
  if (kind >= 3 && kind <= 5) {
    SETCLR(fill);
    const std::array<float, 4> x = {x0, x1, x1, x0};
    const std::array<float, 4> y = {y0, y0, y1, y1};
    gfx::POLY(x, y, 4, 1);
  }
  const bool raised = kind == 1 || kind == 3;
  const bool sunken = kind == 2 || kind == 4;
  if (!raised && !sunken) return;
  SETCLR(raised ? light : dark);
  move(x0, y1);
  draw(x0, y0);
  draw(x1, y0);
  SETCLR(raised ? dark : light);
  draw(x1, y1);
  draw(x0, y1);
}

std::string menu_entry_text(std::string_view text, bool hyphens_stay) {
  std::string entry(text.substr(0, std::min(text.size(), kEntryLength)));
  entry.resize(static_cast<std::size_t>(svc::LENTXT(entry)));
  if (static_cast<int>(entry.size()) > kShortEntry) svc::SPLHYP(entry, kShortEntry);
  entry.resize(static_cast<std::size_t>(svc::LENTXT(entry)));
  svc::CNVCAS(entry, "Initial");
  if (!hyphens_stay) {
    for (std::size_t k = 1; k < entry.size(); ++k) {
      if (entry[k] == '-') entry[k] = ' ';
    }
  }
  return entry;
}

void MNUTXT(int row, std::string_view text, int style, float rowh, float yoff) {
  const PictureState& s = state();
  float w = 0, h = 0, unit = 0, px = 0, py = 0;
  MNUSIZ(w, h, unit, px, py);
  const bool greyed = style >= kGreyed;
  if (greyed) style -= kGreyed;
  const bool hyphens_stay = style >= kHyphensStay;
  if (hyphens_stay) style -= kHyphensStay;
  const int r = std::abs(row);
  float top = h - static_cast<float>(r - 1) * rowh - py + yoff;
  float bottom = row > 0 ? h - static_cast<float>(r) * rowh + py + yoff : 0.0F;
  const float inset = 0.1F * (top - bottom);
  top -= inset;
  bottom += inset;
  const float x0 = 5 * px;
  const float x1 = w - 5 * px;
  const int fill = s.menu_colours[0], light = s.menu_colours[1], dark = s.menu_colours[2];
  if (style == 1) {
    MNUFRM(x0 - 2 * px, x1 + 2 * px, top + 2 * py, bottom - 2 * py, 2, fill, light, dark);
    MNUFRM(x0, x1, top, bottom, 3, fill, light, dark);
  } else if (style == 2) {
    MNUFRM(x0, x1, top, bottom, 3, fill, light, dark);
  } else if (style == 3) {
    MNUFRM(x0, x1, top, bottom, 4, fill, light, dark);
  }
  if (row <= 0) return;
  const std::string entry = menu_entry_text(text, hyphens_stay) + "@.";
  SETCLR(greyed ? s.greyed_colour : s.menu_colours[3]);
  const float left = x0 + 0.01F * (x1 - x0);
  const EntrySize size = fit_entry(entry, top - bottom, x1 - px - left);
  move(left, entry_base(top, bottom, size.letter_height));
  if (style == 1) gfx::CSHEA(0.5F);
  gfx::CHARC(entry);
  if (style == 1) gfx::CSHEA(0.0F);
  gfx::CSIZES(size.panel_width, size.panel_height);
}

void MNUSEP(int row, float rowh, float& yoff) {
  float w = 0, h = 0, unit = 0, px = 0, py = 0;
  MNUSIZ(w, h, unit, px, py);
  const float y = h - static_cast<float>(row) * rowh + py + yoff - 3 * py;
  SETCLR(state().greyed_colour);
  move(0, y);
  draw(w, y);
  SETCLR(state().menu_colours[1]);
  move(0, y - 3 * py);
  draw(w, y - 3 * py);
  yoff -= 5 * py;
}

}  // namespace pic
