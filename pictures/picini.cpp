// Start-up settings of the picture module: the start values of the state, the display device
// in slot 1, the views, the hardcopy paper and its offered sizes and orientations, and the
// standard picture colours.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "graphics/gfxtext.h"
#include "pictures/picstate.h"
#include "pictures/vemo.h"
#include "services/pemrud.h"
#include "services/teluma.h"

namespace pic {
namespace {

// Paper and orientation names are handed out at this fixed width, so a caller comparing them has
// to allow for the fill after the name.
constexpr int kNameLength = 30;
constexpr int kColourNameLength = 16;
constexpr std::string_view kStartTitle = "TALVO Graphics";

struct Paper {
  std::string_view name;
  int width;
  int height;
};
// Portrait sizes in millimetres; the letter size keeps its historical width.
constexpr std::array<Paper, 7> kPapers = {{{"A0", 840, 1188},
                                           {"A1", 594, 840},
                                           {"A2", 420, 594},
                                           {"A3", 297, 420},
                                           {"A4", 210, 297},
                                           {"A5", 148, 210},
                                           {"US-LETTER", 199, 279}}};

// Hue runs over a circle of degrees, light and sat from 0 to 1. Shades 1 to 3 of one name go from
// dark to light.
struct StandardColour {
  std::string_view name;
  float hue, light, sat;
  int shade;
};
// The position in this table is the colour number, because COLINI defines the entries in order
// from 1: VIOLET gets 1 to 3, WHITE 19, BLACK 21 and the three GRAY shades 22 to 24. Inserting or
// moving an entry shifts the numbers that PICINI gives to the menu.
constexpr std::array<StandardColour, 24> kStandardColours = {{
    {"VIOLET", 310, 0.3F, 1.0F, 1},  {"VIOLET", 310, 0.5F, 1.0F, 2},
    {"VIOLET", 310, 0.7F, 1.0F, 3},  {"BLUE", 200, 0.3F, 1.0F, 1},
    {"BLUE", 200, 0.5F, 1.0F, 2},    {"BLUE", 200, 0.7F, 1.0F, 3},
    {"GREEN", 120, 0.3F, 1.0F, 1},   {"GREEN", 120, 0.5F, 1.0F, 2},
    {"GREEN", 120, 0.7F, 1.0F, 3},   {"YELLOW", 60, 0.3F, 1.0F, 1},
    {"YELLOW", 60, 0.5F, 1.0F, 2},   {"YELLOW", 60, 0.7F, 1.0F, 3},
    {"ORANGE", 30, 0.3F, 1.0F, 1},   {"ORANGE", 30, 0.5F, 1.0F, 2},
    {"ORANGE", 30, 0.7F, 1.0F, 3},   {"RED", 0, 0.3F, 1.0F, 1},
    {"RED", 0, 0.5F, 1.0F, 2},       {"RED", 0, 0.7F, 1.0F, 3},
    {"WHITE", 0, 1.0F, 0.0F, 0},     {"middlegray", 0, 0.4F, 0.5F, -1},
    {"BLACK", 0, 0.0F, 0.0F, 0},     {"GRAY", 0, 0.5F, 0.0F, 1},
    {"GRAY", 0, 0.75F, 0.0F, 2},     {"GRAY", 0, 0.94F, 0.0F, 3},
}};

std::string fixed(std::string_view text, int length) {
  std::string out(static_cast<std::size_t>(length), ' ');
  svc::fill_fixed(out, text);
  return out;
}

// The result is a view into the caller's characters, so it must not outlive them.
std::string_view without_trailing_blanks(std::string_view text) {
  return text.substr(0, static_cast<std::size_t>(svc::LENTXT(text)));
}

// Asks DEVLST for at most one entry. The number starts as 0, so if nothing is filled in, GPISIZ
// and GPIORI take their last branch.
std::int32_t hardcopy_default() {
  std::vector<std::string> names(1, std::string(20, ' '));
  std::vector<std::int32_t> numbers(1, 0);
  int n = 0;
  int status = 0;
  DEVLST("HARDCOPY-DEFAULT", names, numbers, 1, n, status, 20);
  return numbers[0];
}

void set_names(std::vector<std::string>& out, std::initializer_list<std::string_view> names) {
  out.clear();
  for (std::string_view name : names) out.push_back(fixed(name, kNameLength));
}

// Keeps the loops over the views inside the state's arrays: a negative count gives no views, a
// large one stops at kViewports.
int view_count(int n) { return std::clamp(n, 0, kViewports); }

}  // namespace

// PICINI comes first because it resets scale, centre and rotation of the views; run after GPIVEW,
// it would undo what was set for them there.
void GPIHCP(std::int32_t devno, std::span<const float> eye, std::span<const std::int32_t> iopts,
            std::span<const std::int32_t> init10, std::span<const int> iax,
            std::span<const float> ropts, int n) {
  PICINI(init10, n);
  PICSET(devno, iopts, ropts);
  GPIVEW(eye, iax, n);
}

void PICINI(std::span<const std::int32_t> /*init10*/, int n) {
  PictureState& s = state();
  // The menu's editing characters and start words belong to the screen menu, which starts
  // disabled.
  s.nviews = n;
  for (int i = 1; i <= view_count(n); ++i) {
    ViewportView& v = s.views[i - 1];
    v.scale = 1.0F;
    v.centre = {};
    v.last_pen = {};
    v.rotation = {};
  }
  // The first view is given its state whatever n is; the loop below covers only the views after
  // it.
  s.vpstat[0] = {1, 1};
  for (int i = 2; i <= view_count(n); ++i) s.vpstat[i - 1] = {0, 0};
  s.gaprel = s.gaptol = 0.001F;
  s.tinrel = s.tintol = 1e-8F;
  s.curvpt = 1;
  s.picopt = 0;
  // Must precede GPIPAP, which swaps width and height when the orientation asked for differs from
  // papori. With 1 already set, A4 stays 210 by 297.
  s.papori = 1;
  GPIPAP("P", "A4");
  // The fill goes before the entries for white and black are set further down, so that it cannot
  // overwrite them.
  std::fill(s.colmap.begin(), s.colmap.begin() + 20, -1);
  s.ncolus = 1;
  s.dvlmod = 0;
  s.sltsta = {kSlotChosen, kSlotFree, kSlotFree, kSlotFree};
  s.colmap[kWhite - 1] = 1;
  s.colmap[kBlack - 1] = 0;
  s.chrra1 = 0.5F;
  s.chrra2 = 0.7F;
  s.dspsta = 0;
  // The title is held in 28 characters, while titlen counts only the 14 of the text itself.
  s.tittxt = fixed(kStartTitle, 28);
  s.titlen = static_cast<int>(kStartTitle.size());
  // The menu panels write "@N" and "@." into their texts and depend on this escape character.
  gfx::CESCAP('@');
  gfx::CLANG(1);
  s.winpos = {30, 120, 5, 95};
  s.winchg = 0;
  s.curslt = 0;
  COLINI();
  // Numbers from the standard colour table: 23 and 24 are the lighter grays, 22 the dark gray, 21
  // black. The panels draw their prompt text with the last one.
  s.menu_colours = {23, 24, 22, 21};
  s.greyed_colour = 22;
  gfx::CFONT(1);
  s.npwin = 0;
  s.extents.empty = 1;
  s.alternatives_segment = 0;
}

// Only slot 1 gets a device; -1 marks the other three as having none.
void PICSET(std::int32_t devno, std::span<const std::int32_t> iopts, std::span<const float> ropts) {
  PictureState& s = state();
  s.sltdev = {devno, -1, -1, -1};
  // Cleared before copying, so that a short option list leaves zeros behind it and not values of
  // an earlier call. Options beyond kOptions are dropped.
  s.ipopt = {};
  s.rpopt = {};
  std::copy_n(iopts.begin(), std::min<std::size_t>(iopts.size(), kOptions), s.ipopt.begin());
  std::copy_n(ropts.begin(), std::min<std::size_t>(ropts.size(), kOptions), s.rpopt.begin());
}

void GPIVEW(std::span<const float> eye, std::span<const int> iax, int n) {
  PictureState& s = state();
  // A view needs three eye values and one iax entry, so the shortest input decides: 7 eye values
  // serve 2 views, however many n asks for.
  const int views = std::min({view_count(n), static_cast<int>(eye.size() / 3),
                              static_cast<int>(iax.size())});
  for (int i = 1; i <= views; ++i) {
    std::copy_n(eye.begin() + 3 * (i - 1), 3, s.views[i - 1].eye.begin());
  }
  // The first eye vector is the one a reset of the view returns to.
  if (views >= 1) s.initial_eye = s.views[0].eye;
  s.dvlmod = 0;
  s.nviews = n;
  for (int i = 1; i <= views; ++i) s.views[i - 1].rescale = 1;
  s.zoomfl = 0;
  for (int i = 1; i <= views; ++i) {
    // A copy, so that the argument stays as it is whatever SETEYE writes to the view.
    const std::array<float, 3> e = s.views[i - 1].eye;
    SETEYE(i, e, iax[i - 1]);
  }
}

void GPIPAP(std::string_view orient, std::string_view paper) {
  PictureState& s = state();
  // The name must match a table entry exactly, apart from trailing blanks. An unknown name leaves
  // the current size as it is.
  const std::string_view p = without_trailing_blanks(paper);
  for (const Paper& entry : kPapers) {
    if (entry.name == p) {
      s.papwid = entry.width;
      s.paphgt = entry.height;
    }
  }
  // Only the first character counts, in upper case; with one other than P or L the orientation
  // stays unchanged.
  const char first = orient.empty() ? ' ' : orient[0];
  if (first == 'P') {
    if (s.papori != 1) std::swap(s.papwid, s.paphgt);
    s.papori = 1;
  } else if (first == 'L') {
    if (s.papori != 0) std::swap(s.papwid, s.paphgt);
    s.papori = 0;
  }
}

void GPISIZ(std::vector<std::string>& sizes, int& n, int& current, int max) {
  const PictureState& s = state();
  const std::int32_t deflt = hardcopy_default();
  // This branch returns before the US letter size is added, so A4 is the only choice.
  if (deflt == 13) {
    set_names(sizes, {"A4"});
    n = 1;
    current = 1;
    return;
  }
  if (deflt == 90) {
    if (max < 5) svc::MSGSYS("GPISIZ");
    set_names(sizes, {"A1", "A2", "A3", "A4", "A5"});
    n = 5;
    const int m = std::max(s.papwid, s.paphgt);
    // The longer side is compared, so the orientation does not matter. Each limit is one more than
    // the long side of the next smaller size: A4 has 297, which is below 298 but at least 211, and
    // gives 4. A0 with 1188 gives 1, the largest size offered.
    current = m >= 595 ? 1 : m >= 421 ? 2 : m >= 298 ? 3 : m >= 211 ? 4 : 5;
  } else {
    set_names(sizes, {"A4"});
    n = 1;
    current = 1;
  }
  // Added last, so that the numbers of the sizes before it, and with them current, stay valid.
  if (n < max) {
    ++n;
    sizes.push_back(fixed("US-LETTER", kNameLength));
  }
}

void GPIORI(std::vector<std::string>& names, int& n, int& current, int max) {
  const std::int32_t deflt = hardcopy_default();
  if (deflt == 90 || deflt == 93) {
    if (max < 5) svc::MSGSYS("GPIORI");
    set_names(names, {"LANDSCAPE", "PORTRAIT"});
    n = 2;
    // Follows the order of the list above: papori 0 is LANDSCAPE, entry 1, and papori 1 is
    // PORTRAIT, entry 2.
    current = state().papori + 1;
  } else {
    set_names(names, {"PORTRAIT"});
    n = 1;
    current = 1;
  }
}

// The number is both input and output: 0 restarts the table at colour 1, -1 appends after the
// highest number defined, and another value names the colour to define. On success num moves on by
// one, so a caller can define a run of colours by repeating the call.
void COLDEF(int& num, int kind, float hue, float light, float sat, std::string_view name,
            int shade) {
  PictureState& s = state();
  if (num == 0) {
    s.ncoldf = 1;
    num = 1;
  } else if (num == -1) {
    num = s.ncoldf + 1;
  }
  // Nothing is stored for a number out of range and num does not advance, though 0 or -1 has
  // already been replaced by then.
  if (num > kDefinedColours || num < 1) return;
  // Redefining a low number must not lower the count, or a later -1 would overwrite existing
  // colours.
  s.ncoldf = std::max(s.ncoldf, num);
  const std::size_t c = static_cast<std::size_t>(num - 1);
  s.colknd[c] = kind;
  s.colhue[c] = hue;
  s.collit[c] = light;
  s.colsat[c] = sat;
  s.colnam[c] = fixed(name, kColourNameLength);
  s.colshd[c] = shade;
  ++num;
}

// Starts at 1 and not at 0, so ncoldf is not reset: colours defined beyond the standard ones
// survive a second call.
void COLINI() {
  int num = 1;
  for (const StandardColour& c : kStandardColours) {
    COLDEF(num, 1, c.hue, c.light, c.sat, c.name, c.shade);
  }
}

}  // namespace pic
