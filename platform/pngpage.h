// The screen's PNG pages: an image of 0xXXRRGGBB pixels written as an 8-bit RGB PNG. The
// encoder is made for screen pages (large areas of one colour, rows like the row above): runs
// and copies of the row above under the fixed deflate codes, in one pass over the pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// The PNG of the WIDTH x HEIGHT pixels at PIXELS (rows STRIDE pixels apart; the top byte of a
// pixel is ignored), as the bytes of the file.
[[nodiscard]] std::vector<std::uint8_t> encode_png(const std::uint32_t* pixels, int stride,
                                                   int width, int height);
// The same written to PATH (made or emptied); false when it cannot be written.
[[nodiscard]] bool write_png(const std::string& path, const std::uint32_t* pixels, int stride,
                             int width, int height);
// The same as a new file "HEAD<nnnn>.png", numbered one above the highest such file in the
// working folder and made exclusively (never over a file, also not over one another process
// made at the same number meanwhile). 0 or the errno; PATH the name made (or last tried).
[[nodiscard]] int create_numbered_png(const std::string& head, const std::uint32_t* pixels, int stride,
                                      int width, int height, std::string& path);

}  // namespace plat
