// Writes a sheet of every glyph of the stroke fonts 0-7 as a PostScript file, one page a font:
// codes 32-255 in a grid of 16 columns with their numbers, and for the fonts with national
// characters the twelve national positions in each of the eleven languages.
//
//   glyphsheet OUTPUT.ps
#include <cstdint>
#include <cstdio>
#include <string>

#include "devices/drivers.h"
#include "graphics/gfxdevice.h"
#include "graphics/gfxline.h"
#include "graphics/gfxpicture.h"
#include "graphics/gfxtext.h"
#include "graphics/gfxtrans.h"

namespace {

constexpr int kPostScript = 90;
constexpr float kSide = 24;        // the window is a square of 24 units
constexpr float kColumn = 1.45f;   // grid cell width
constexpr float kRow = 1.1f;       // grid cell height
constexpr int kNationalCodes[12] = {35, 36, 64, 91, 92, 93, 94, 96, 123, 124, 125, 126};

void small_number(float x, float y, int value) {
  gfx::CFONT(0);
  gfx::CLANG(1);
  gfx::CSIZES(0.16f, 0.26f);
  gfx::LINE(x, y, 0);
  gfx::CHARI(value, 3);
}

void page(int font) {
  gfx::BGNPIC(font + 1);
  gfx::CFONT(1);
  gfx::CSIZES(0.35f, 0.6f);
  gfx::LINE(0.2f, kSide - 0.7f, 0);
  gfx::CHARC("Font " + std::to_string(font));
  for (int code = 32; code <= 255; ++code) {
    const int i = code - 32;
    const float x = 0.2f + (i % 16) * kColumn, y = kSide - 1.6f - (i / 16 + 1) * kRow;
    small_number(x, y + 0.75f, code);
    gfx::CFONT(font);
    gfx::CLANG(1);
    gfx::CSIZES(0.55f, 0.9f);
    gfx::LINE(x + 0.3f, y + 0.1f, 0);
    // Through the shift escape, so that the scanner keeps codes 128-159 that it would clean.
    const std::string text = code >= 128 ? std::string("*S") + static_cast<char>(code - 128)
                                         : std::string(1, static_cast<char>(code));
    gfx::CHARC(code == '*' ? "**" : text);
  }
  if (font > 4) {
    gfx::ENDPIC();
    return;
  }
  for (int lang = 1; lang <= 11; ++lang) {
    const float y = kSide - 1.6f - 15 * kRow - lang * 0.62f;
    small_number(0.2f, y + 0.1f, lang);
    for (int k = 0; k < 12; ++k) {
      gfx::CFONT(font);
      gfx::CLANG(lang);
      gfx::CSIZES(0.4f, 0.55f);
      gfx::LINE(1.6f + k * kColumn, y, 0);
      const char c = static_cast<char>(kNationalCodes[k]);
      gfx::CHARC(c == '*' ? std::string("**") : std::string(1, c));
    }
  }
  gfx::ENDPIC();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: glyphsheet OUTPUT.ps\n");
    return 2;
  }
  dev::install_drivers();
  const int fd = gfx::PLFNAM(1, argv[1]);
  if (fd < 0) {
    std::fprintf(stderr, "glyphsheet: cannot write %s\n", argv[1]);
    return 1;
  }
  const std::int32_t opt[4] = {fd, 0, 0, 1};   // a printable portrait A4 file, one page a font
  gfx::NITOPT(opt, 4);
  gfx::NITDEV(kPostScript);
  const float w[4] = {0, kSide, 0, kSide};
  gfx::WINDW(w);
  for (int font = 0; font <= 7; ++font) {
    if (font > 0) gfx::CLRDEV(kPostScript, 0);
    page(font);
  }
  gfx::RLSDEV(kPostScript);
  return 0;
}
