// Test support for PostScript output checked with ghostscript: rendering a page to a pixel map,
// the boxes ghostscript finds painted, and the boxes a file declares.
#pragma once

#include <cctype>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "tests/graphics/gfx_fixture.h"

namespace gstest {

using gfxtest::read_file;

struct Ppm {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  [[nodiscard]] bool dark(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    const unsigned char* p = &rgb[3 * (static_cast<std::size_t>(y) * width + x)];
    return p[0] + p[1] + p[2] < 3 * 200;
  }
};

inline Ppm read_ppm(const std::string& path) {
  const std::string data = read_file(path);
  Ppm img;
  std::size_t pos = 0;
  auto token = [&]() {
    for (;;) {
      while (pos < data.size() && std::isspace(static_cast<unsigned char>(data[pos]))) ++pos;
      if (pos >= data.size() || data[pos] != '#') break;
      while (pos < data.size() && data[pos] != '\n') ++pos;  // a comment line
    }
    std::size_t start = pos;
    while (pos < data.size() && !std::isspace(static_cast<unsigned char>(data[pos]))) ++pos;
    return data.substr(start, pos - start);
  };
  if (token() != "P6") return img;
  img.width = std::stoi(token());
  img.height = std::stoi(token());
  (void)token();
  ++pos;
  img.rgb.assign(data.begin() + static_cast<long>(pos), data.end());
  if (img.rgb.size() < static_cast<std::size_t>(3 * img.width * img.height)) img.width = img.height = 0;
  return img;
}

struct Box {
  double llx = 0, lly = 0, urx = 0, ury = 0;
};

inline std::vector<Box> boxes(const std::string& text, const std::string& key) {
  std::vector<Box> out;
  const std::regex re(key + ":? +(-?[0-9.]+) +(-?[0-9.]+) +(-?[0-9.]+) +(-?[0-9.]+)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
       ++it)
    out.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
  return out;
}

// The boxes ghostscript finds painted in the file at PATH (one a sheet); none when it fails.
inline std::vector<Box> painted_boxes(const std::string& path) {
  const std::string out = path + ".bbox";
  const std::string cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox '" + path + "' 2> '" +
                          out + "' > /dev/null";
  if (std::system(cmd.c_str()) != 0) return {};
  return boxes(read_file(out), "%%HiResBoundingBox");
}

inline bool have_ghostscript() { return std::system("gs --version > /dev/null 2>&1") == 0; }

}  // namespace gstest
