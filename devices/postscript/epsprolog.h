// The fixed text of the PostScript prolog: kPrologMono holds the 123 lines of the monochrome,
// encapsulated, portrait form (line k at index k - 1); kPrologColour the 31 lines that replace
// its lines 102-119 in the colour form.
#pragma once

#include <array>
#include <string_view>

namespace dev {

inline constexpr int kPrologLines = 123;
inline constexpr int kPrologColourLines = 31;
inline constexpr int kColourFirst = 102;   // first monochrome line the colour lines replace
inline constexpr int kColourLast = 119;    // last one

extern const std::array<std::string_view, kPrologLines> kPrologMono;
extern const std::array<std::string_view, kPrologColourLines> kPrologColour;

}  // namespace dev
