// The national character sets: the twelve code positions a language may give other characters,
// and the Latin-1 character each language 1-11 draws at them (language 1: the codes themselves).
// The stroke-font converter, the PostScript text and the screen driver read the one table.
#pragma once

#include <array>
#include <cstddef>

namespace gfx {

inline constexpr std::array<int, 12> kNationalCodes = {35, 36, 64, 91, 92, 93, 94, 96, 123, 124, 125, 126};

inline constexpr int kNationalLatin1[11][12] = {
    {35, 36, 64, 91, 92, 93, 94, 96, 123, 124, 125, 126},
    {35, 36, 64, 198, 216, 197, 94, 96, 230, 248, 229, 175},
    {35, 164, 64, 196, 214, 197, 94, 96, 228, 246, 229, 175},
    {35, 36, 167, 196, 214, 220, 94, 96, 228, 246, 252, 223},
    {163, 36, 224, 176, 231, 167, 94, 96, 233, 249, 232, 168},
    {163, 36, 64, 91, 92, 93, 94, 96, 123, 124, 125, 175},
    {163, 36, 167, 176, 231, 233, 94, 249, 224, 242, 232, 236},
    {163, 36, 167, 161, 209, 191, 94, 96, 176, 241, 231, 126},
    {35, 36, 167, 195, 199, 213, 94, 96, 227, 231, 245, 176},
    {167, 36, 64, 198, 216, 197, 94, 96, 230, 248, 229, 126},
    {35, 164, 201, 196, 214, 197, 220, 233, 228, 246, 229, 252}};

// The Latin-1 character that code C stands for in LANGUAGE; C itself when LANGUAGE lies outside
// 1-11 or C is not one of the twelve positions.
constexpr int national_latin1(int c, int language) {
  if (language < 1 || language > 11) return c;
  for (std::size_t k = 0; k < kNationalCodes.size(); ++k)
    if (kNationalCodes[k] == c) return kNationalLatin1[language - 1][k];
  return c;
}

}  // namespace gfx
