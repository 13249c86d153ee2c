// The header and pictures of the metafile driver. The header's order: BEGIN METAFILE, the
// descriptor elements, then the defaults replacement (VDC REAL PRECISION, MARKER SIZE
// SPECIFICATION MODE, [VDC EXTENT], TEXT PRECISION, [CHARACTER SET INDEX], COLOUR TABLE); a
// picture: BEGIN PICTURE, BACKGROUND COLOUR, [SCALE MODE], BEGIN PICTURE BODY.
#include "devices/cgm/drvcgm_picture.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "devices/cgm/cgmelm.h"
#include "devices/cgm/cgmstate.h"
#include "devices/cgm/drvcgm_attr.h"
#include "devices/cgm/drvcgm_draw.h"
#include "graphics/drvcom.h"
#include "graphics/drvins.h"
#include "platform/edit.h"

namespace dev::cgm {
namespace {

constexpr std::array<Rgb, 8> kDefaultColours = {
    {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 255, 255},
     {255, 0, 255}, {255, 255, 0}}};

// Final characters of the eleven 94-character sets.
constexpr std::array<char, 11> kCharsets = {'B', '`', 'G', 'K', 'f', 'A', 'Y', 'Z', 'L', '`', 'H'};

}  // namespace

// The metafile header.
void CGMDSC() {
  CgmState& s = state();
  const int enc = s.encoding;
  auto ints = [](std::initializer_list<std::int32_t> v) {
    CGMINT(std::span<const std::int32_t>(v.begin(), v.size()));
  };
  std::string name = "CGM " + gfx::CRETXT(5);
  if (name.size() > 64) name.resize(64);
  open_element(el::kDelimiter, 1);
  CGMSTR(name);
  CGMEND();
  element_int(el::kDescriptor, 1, 1);
  open_element(el::kDescriptor, 2);
  CGMSTR("QELD-F: CGM driver 1994-06");
  CGMEND();
  open_element(el::kDescriptor, 3);
  CGMENM(1, "REAL");
  CGMEND();
  open_element(el::kDescriptor, 4);
  if (enc == cgm::kClearText) ints({-32767, 32767}); else ints({16});
  CGMEND();
  auto real_precision = [&](int cls, int id) {
    open_element(cls, id);
    if (enc == cgm::kBinary) {
      ints({1, 16, 16});
    } else if (enc == cgm::kCharacter) {
      ints({16, -16, -16, 1});
    } else {
      CGMREA(-32767.0f);
      CGMREA(32767.0f);
      ints({5});
    }
    CGMEND();
  };
  real_precision(el::kDescriptor, 5);
  open_element(el::kDescriptor, 6);
  if (enc == cgm::kClearText) ints({-8191, 8191}); else ints({enc == cgm::kBinary ? 16 : 14});
  CGMEND();
  element_int(el::kDescriptor, 7, enc == cgm::kClearText ? 255 : 8);
  element_int(el::kDescriptor, 8, enc == cgm::kClearText ? 32767 : 16);
  element_int(el::kDescriptor, 9, kMostColour);
  open_element(el::kDescriptor, 10);
  CGMCOL(0, 0, 0);
  CGMCOL(255, 255, 255);
  CGMEND();
  open_element(el::kDescriptor, 11);
  if (enc == cgm::kBinary) {
    ints({1, -1, 1});
  } else {
    CGMSTR(enc == cgm::kCharacter ? "A" : "DRAWINGPLUS");
  }
  CGMEND();
  open_element(el::kDescriptor, 14);
  for (char c : kCharsets) {
    CGMENM(0, "STD94");
    CGMSTR(std::string(1, c));
  }
  CGMEND();

  CGMELM(el::kDescriptor, 12);
  CGMEND();
  real_precision(el::kControl, 2);
  open_element(el::kPicture, 4);
  CGMENM(0, "ABSOLUTE");
  CGMEND();
  if (s.write_extent) {
    open_element(el::kPicture, 6);
    CGMPNT(0, 0);
    CGMPNT(s.width, s.height);
    CGMEND();
  }
  open_element(el::kAttribute, 11);
  CGMENM(2, "STROKE");
  CGMEND();
  if (s.language != 1) element_int(el::kAttribute, 19, s.language);
  std::vector<Rgb> colours(kDefaultColours.begin(), kDefaultColours.end());
  if (s.inverse_defaults) std::swap(colours[0], colours[1]);
  // Every picture starts from these defaults, and a reader may keep to them whatever colour
  // table a picture sets: in black and white they are the foreground.
  if (s.one_colour) std::fill(colours.begin() + 2, colours.end(), colours[1]);
  s.background = colours[0];
  colour_table_element(0, colours);
  CGMELM(el::kDescriptor, 12);
  CGMEND();
}

// Ends the open picture; V = 255 ends the metafile, otherwise the next picture begins.
void CGMPAG(int v) {
  CgmState& s = state();
  if (s.ended) return;
  if (v != gfx::atr::kRelease && s.picture_open && !s.drawn) return;
  s.drawn = false;
  if (s.picture_open) {
    element_none(el::kDelimiter, 5);
    s.picture_open = false;
  }
  if (v == gfx::atr::kRelease) {
    element_none(el::kDelimiter, 2);
    CGMFLS();
    s.ended = true;
    return;
  }
  s.sent = Sent{};
  s.sent.charset = s.language;
  // Pattern tables go back to their defaults with every picture: the generated ones are
  // defined again when next used.
  s.pair_loaded.fill(-1);
  s.pictures += 1;
  std::string name = "PICTURE " + plat::edit_i(s.pictures, 3, 3);
  open_element(el::kDelimiter, 3);
  CGMSTR(name);
  CGMEND();
  open_element(el::kPicture, 7);
  CGMCOL(s.background.r, s.background.g, s.background.b);
  CGMEND();
  if (s.metric) {
    open_element(el::kPicture, 1);
    CGMENM(1, "METRIC");
    cgm_scale_factor(10.0f);
    CGMEND();
  }
  element_none(el::kDelimiter, 4);
  CGMFLS();
  s.picture_open = true;
}

}  // namespace dev::cgm
