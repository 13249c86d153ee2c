// The state and helpers the screen menu's files share: picmnu.cpp (the hand-over, the recording
// and replay of button sequences, the wait for an answer) and picmnu_panels.cpp (the panels and
// their drawing). Only they include it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "cmdinput/menu_hooks.h"
#include "graphics/gfxbuffer.h"
#include "graphics/gfxdevice.h"
#include "graphics/gfxdwin.h"
#include "graphics/gfxinput.h"
#include "graphics/gfxpicture.h"
#include "graphics/gfxline.h"
#include "graphics/gfxpoly.h"
#include "graphics/gfxsegment.h"
#include "graphics/gfxtext.h"
#include "graphics/gfxtrans.h"
#include "pictures/menu_handover.h"
#include "pictures/picstate.h"
#include "pictures/vemo.h"
#include "services/pemrud.h"
#include "services/teluma.h"
#include "services/wikora.h"

namespace pic::menu_detail {

inline constexpr int kRows = 35;
inline constexpr float kMenuCharacterMm = 2.5F;
inline constexpr int kEventIntegers = 70, kEventReals = 4;
inline constexpr int kHitWords = 3;
// Segments of the panels.
inline constexpr int kLabelSegment = 1, kPromptSegment = 2, kAlternativesSegment = 4,
              kButtonSegment = 10, kBarSegment = 11;
// Device windows of the menu.
inline constexpr int kPromptWindow = 2, kPictureWindow = 3, kAlternativesWindow = 5,
              kButtonWindow = 6, kBarWindow = 7, kMenuWindows = 7;
inline constexpr std::array<int, kMenuWindows> kWaitCursor = {1, 8, 1, 3, 3, 3, 3};
inline constexpr int kBusyCursor = 5;
// Event classes.
inline constexpr int kClassButton = 1, kClassCharacter = 2, kClassMotion = 5, kClassResize = 11,
              kClassRepaint = 12, kClassClose = 13;
// Input devices of the wait.
inline constexpr int kScreenInput = 211, kLocatorInput = 201;

inline MenuState g_menu;
inline MenuInput g_input;
inline bool (*g_gives_input)() = nullptr;
inline bool g_label = false;
inline bool g_names_open = false;  // an answer name of the alternatives is open  // the pick label's segment exists

inline std::string fixed(std::string_view text, std::size_t n) {
  std::string out(text.substr(0, std::min(text.size(), n)));
  out.resize(n, ' ');
  return out;
}

inline std::string_view trimmed(std::string_view text) {
  return text.substr(0, static_cast<std::size_t>(svc::LENTXT(text)));
}

inline bool served(int unit) { return g_menu.mnuena != 0 && g_menu.mnuopn != 0 && unit == g_menu.mnuuni; }

inline void control(int tool, std::initializer_list<std::int32_t> ints,
             std::initializer_list<float> reals = {}) {
  if (g_input.control == nullptr) return;
  const std::span<const std::int32_t> i(ints.begin(), ints.size());
  const std::span<const float> r(reals.begin(), reals.size());
  g_input.control(tool, i, static_cast<int>(i.size()), r, static_cast<int>(r.size()));
}

inline void cursors(bool busy) {
  for (int w = 1; w <= kMenuWindows; ++w)
    control(901, {w, busy ? kBusyCursor : kWaitCursor[static_cast<std::size_t>(w - 1)]});
}

inline void move(float x, float y) { gfx::LINE(x, y, 0); }
inline void draw(float x, float y) { gfx::LINE(x, y, 1); }

struct Panel {
  float w = 0, h = 0, unit = 0, px = 0, py = 0;
  [[nodiscard]] float rowh() const { return h / kRows; }
};

// The panels' drawing (picmnu_panels.cpp).
void menu_buffer(int which);

// The wait (picmnu.cpp).


}  // namespace pic::menu_detail
