// The letters of a menu panel against the frames of its entries, read from a picture of the
// panel (a headless page or a screenshot) through ImageMagick: the black pixels that lie on a
// frame's edges or outside it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/images.h"

namespace mxtest {

// The pixels of a picture as ImageMagick reads it (RGB, 0xRRGGBB); empty when it cannot.
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint32_t> rgb;
  [[nodiscard]] std::uint32_t at(int x, int y) const {
    return rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
  }
};

inline Image read_image(const std::filesystem::path& picture) {
  Image im;
  const std::string ppm = mxtest::shell_output("convert '" + picture.string() + "' -strip -depth 8 ppm:- 2>/dev/null");
  int maxval = 0, used = 0;
  if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &im.width, &im.height, &maxval, &used) != 3) return {};
  const std::size_t start = static_cast<std::size_t>(used) + 1;
  const std::size_t n = static_cast<std::size_t>(im.width) * static_cast<std::size_t>(im.height);
  if (im.width <= 0 || im.height <= 0 || ppm.size() < start + 3 * n) return {};
  im.rgb.resize(n);
  for (std::size_t k = 0; k < n; ++k) {
    const auto byte = [&](std::size_t i) { return std::uint32_t{static_cast<unsigned char>(ppm[start + 3 * k + i])}; };
    im.rgb[k] = byte(0) << 16 | byte(1) << 8 | byte(2);
  }
  return im;
}

// Where the black letters of a panel leave the frames of its entries: on a frame's edges, left
// or right of it, or in the rows between two neighbouring frames (a heading's row, higher than
// a frame, is not looked at). The panel's own raised edge gives the light and the dark colour;
// the frames' left edges are the runs of the light colour in the column of most light pixels
// near the left, their right edges the column of most dark pixels near the right. One line a
// fault: its kind, its number of pixels and the first of them.
inline std::vector<std::string> letters_outside_frames(const Image& im) {
  std::vector<std::string> out;
  if (im.width < 20 || im.height < 20) return {"no picture"};
  const std::uint32_t light = im.at(0, 0), dark = im.at(im.width - 1, im.height - 1), letter = 0;
  const auto count_in_column = [&](int x, std::uint32_t c) {
    int n = 0;
    for (int y = 0; y < im.height; ++y) n += im.at(x, y) == c ? 1 : 0;
    return n;
  };
  int x0 = 1, x1 = im.width - 2;
  for (int x = 1; x < 12; ++x)
    if (count_in_column(x, light) > count_in_column(x0, light)) x0 = x;
  for (int x = im.width - 2; x > im.width - 13 && x > x0; --x)
    if (count_in_column(x, dark) > count_in_column(x1, dark)) x1 = x;
  struct Box {
    int top, bottom;  // rows of the top (light) and the bottom (dark) edge
  };
  std::vector<Box> boxes;
  for (int y = 0; y < im.height;) {
    if (im.at(x0, y) != light) {
      ++y;
      continue;
    }
    int end = y;
    while (end + 1 < im.height && im.at(x0, end + 1) == light) ++end;
    if (end - y >= 4) boxes.push_back({y, end + 1});
    y = end + 1;
  }
  // A panel without entries (an empty button bar) has no frames and no letters.
  if (boxes.empty())
    return std::find(im.rgb.begin(), im.rgb.end(), letter) == im.rgb.end() ? out : std::vector<std::string>{"letters and no frames"};
  const auto letter_in = [&](int xa, int xb, int ya, int yb, const char* where) {
    int n = 0;
    std::string first;
    for (int y = std::max(ya, 0); y <= std::min(yb, im.height - 1); ++y)
      for (int x = std::max(xa, 0); x <= std::min(xb, im.width - 1); ++x)
        if (im.at(x, y) == letter && n++ == 0) first = std::to_string(x) + "," + std::to_string(y);
    if (n > 0) out.push_back(std::string(where) + ": " + std::to_string(n) + " pixels from " + first);
  };
  for (std::size_t k = 0; k < boxes.size(); ++k) {
    const Box& b = boxes[k];
    const int tall = b.bottom - b.top;
    letter_in(x0, x1, b.top, b.top, "top edge");
    letter_in(x0, x1, b.bottom, b.bottom, "bottom edge");
    letter_in(0, x0, b.top, b.bottom, "left of the frame");
    letter_in(x1, im.width - 1, b.top, b.bottom, "right of the frame");
    const int next = k + 1 < boxes.size() ? boxes[k + 1].top : im.height;
    if (next - b.bottom <= tall) letter_in(0, im.width - 1, b.bottom + 1, next - 1, "below the frame");
    const int before = k > 0 ? boxes[k - 1].bottom : -1;
    if (b.top - before <= tall) letter_in(0, im.width - 1, before + 1, b.top - 1, "above the frame");
  }
  return out;
}

}  // namespace mxtest
