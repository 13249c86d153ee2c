// Shell commands for the checks that compare pictures in outside tools (ImageMagick).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace mxtest {

// The standard output of a shell command ("" when it cannot be started).
inline std::string shell_output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  std::array<char, 4096> buf{};
  for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), p)) > 0;) out.append(buf.data(), n);
  pclose(p);
  return out;
}

// Pixels in which two images differ (ImageMagick), -1 when they cannot be compared. Tried up to
// three times: ImageMagick can fail for want of resources on a busy machine.
inline long differing_pixels(const std::filesystem::path& a, const std::filesystem::path& b) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::string out =
        shell_output("compare -metric AE '" + a.string() + "' '" + b.string() + "' null: 2>&1");
    try {
      return std::stol(out);
    } catch (...) {
      if (attempt == 2) ADD_FAILURE() << "compare: " << out;
    }
  }
  return -1;
}

// The width of the dark pixels (below half grey) in the rectangle W x H at (X, Y) of PNG: the
// extent of its text. -1 when ImageMagick cannot tell.
inline long ink_width(const std::filesystem::path& png, int x, int y, int w, int h) {
  const std::string out = shell_output(
      "convert '" + png.string() + "' -crop " + std::to_string(w) + "x" + std::to_string(h) + "+" +
      std::to_string(x) + "+" + std::to_string(y) +
      " +repage -colorspace Gray -threshold 50% -trim -format '%w' info: 2>/dev/null");
  try {
    return std::stol(out);
  } catch (...) {
    return -1;
  }
}

// The same for TEXT set by ImageMagick in the font fontconfig gives for FAMILY at PIXELS pixels
// to the em: what a text drawn in that font should measure.
inline long label_ink_width(const std::string& text, const std::string& family, int pixels) {
  const std::string file = shell_output("fc-match -f '%{file}' '" + family + "' 2>/dev/null");
  const std::string out = shell_output(
      "convert -density 72 -pointsize " + std::to_string(pixels) + " -font '" + file + "' label:'" + text +
      "' -colorspace Gray -threshold 50% -trim -format '%w' info: 2>/dev/null");
  try {
    return std::stol(out);
  } catch (...) {
    return -1;
  }
}

}  // namespace mxtest
