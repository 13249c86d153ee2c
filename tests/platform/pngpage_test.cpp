// The screen's PNG pages: the encoder's stream inflated by zlib (which checks the Adler-32)
// gives back exactly the rows of the image, every chunk's CRC holds, and ImageMagick sees the
// same pixels as in the PNG Cairo writes of the same surface.
#include <gtest/gtest.h>

#include <cairo.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/pngpage.h"
#include "tests/support/images.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

std::uint32_t be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

struct Decoded {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rows;   // the inflated stream: filter byte and RGB of each row
  std::string fault;
};

// Walks the chunks (checking each CRC) and inflates the IDAT data with zlib.
Decoded decode(const std::vector<std::uint8_t>& png) {
  Decoded d;
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (png.size() < 8 || !std::equal(kSignature, kSignature + 8, png.begin())) {
    d.fault = "signature";
    return d;
  }
  std::vector<std::uint8_t> idat;
  bool ended = false;
  for (std::size_t at = 8; at + 12 <= png.size() && !ended;) {
    const std::uint32_t n = be32(&png[at]);
    if (at + 12 + n > png.size()) {
      d.fault = "chunk runs past the end";
      return d;
    }
    const std::string type(reinterpret_cast<const char*>(&png[at + 4]), 4);
    if (crc32(0L, &png[at + 4], n + 4) != be32(&png[at + 8 + n])) {
      d.fault = "CRC of " + type;
      return d;
    }
    const std::uint8_t* data = &png[at + 8];
    if (type == "IHDR") {
      d.width = static_cast<int>(be32(data));
      d.height = static_cast<int>(be32(data + 4));
      if (data[8] != 8 || data[9] != 2 || data[12] != 0) d.fault = "IHDR: not 8-bit RGB";
    } else if (type == "IDAT") {
      idat.insert(idat.end(), data, data + n);
    } else if (type == "IEND") {
      ended = at + 12 == png.size();
    }
    at += 12 + n;
  }
  if (!ended) {
    d.fault = "no IEND at the end";
    return d;
  }
  uLongf size = static_cast<uLongf>(d.height) * (3 * static_cast<uLongf>(d.width) + 1);
  d.rows.resize(size + 1);
  uLongf got = d.rows.size();
  const int status = uncompress(d.rows.data(), &got, idat.data(), idat.size());
  if (status != Z_OK) d.fault = "inflate status " + std::to_string(status);
  if (got != size) d.fault += " inflated " + std::to_string(got) + " bytes of " + std::to_string(size);
  d.rows.resize(got);
  return d;
}

// The rows the encoder must give: filter byte 0, then R, G, B of each pixel.
std::vector<std::uint8_t> expected_rows(const std::vector<std::uint32_t>& px, int stride, int w, int h) {
  std::vector<std::uint8_t> out;
  for (int y = 0; y < h; ++y) {
    out.push_back(0);
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = px[static_cast<std::size_t>(y) * stride + x];
      out.push_back(static_cast<std::uint8_t>(p >> 16));
      out.push_back(static_cast<std::uint8_t>(p >> 8));
      out.push_back(static_cast<std::uint8_t>(p));
    }
  }
  return out;
}

// A page as the screen draws one: background, lines, a filled polygon, text, and a patch of
// noise (W x H drawn by Cairo, antialiasing off).
std::vector<std::uint32_t> drawn_page(int w, int h) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_line_width(cr, 1);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_rectangle(cr, 10.5, 10.5, w - 21, h - 21);
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_move_to(cr, 10.5, h / 2 + 0.5);
  for (int x = 11; x < w - 10; ++x) cairo_line_to(cr, x + 0.5, h / 2 + 0.4 * h * std::sin(x / 9.0) + 0.5);
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 0, 0.5, 1);
  cairo_move_to(cr, 40, 30);
  cairo_line_to(cr, 120, 90);
  cairo_line_to(cr, 30, 110);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.2, 0.6, 0.2);
  cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 18);
  cairo_move_to(cr, 150, 60);
  cairo_show_text(cr, "Page 1");
  cairo_destroy(cr);
  cairo_surface_flush(s);
  const int stride = cairo_image_surface_get_stride(s) / 4;
  const auto* data = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s));
  std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[static_cast<std::size_t>(y) * w + x] = data[y * stride + x];
  cairo_surface_destroy(s);
  std::mt19937 noise(7);
  for (int y = h - 30; y < h - 12; ++y)
    for (int x = w - 60; x < w - 12; ++x) px[static_cast<std::size_t>(y) * w + x] = noise();
  return px;
}

// PIXELS (W x H, rows W apart) as Cairo writes them: the oracle of what a viewer must see.
bool cairo_png(const std::vector<std::uint32_t>& px, int w, int h, const fs::path& file) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_surface_flush(s);
  auto* data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s));
  const int stride = cairo_image_surface_get_stride(s) / 4;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) data[y * stride + x] = px[static_cast<std::size_t>(y) * w + x];
  cairo_surface_mark_dirty(s);
  const bool ok = cairo_surface_write_to_png(s, file.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok;
}

struct Case {
  const char* what;
  int width, height, stride;
  std::vector<std::uint32_t> pixels;   // STRIDE x HEIGHT
};

std::vector<Case> cases() {
  std::vector<Case> c;
  c.push_back({"a drawn page", 320, 200, 320, drawn_page(320, 200)});
  // Noise with garbage in the unused top byte: every pixel a literal.
  std::mt19937 noise(11);
  std::vector<std::uint32_t> n(64 * 48);
  for (auto& p : n) p = noise();
  c.push_back({"noise", 64, 48, 64, n});
  c.push_back({"one pixel", 1, 1, 1, {0x123456}});
  // The top-left 50 x 40 of a 70-pixel-wide image whose other pixels must not show.
  std::vector<std::uint32_t> part(70 * 40, 0xFF000000);
  for (int y = 0; y < 40; ++y)
    for (int x = 50; x < 70; ++x) part[y * 70 + x] = 0x00FF00;
  for (int x = 0; x < 50; x += 7) part[20 * 70 + x] = 0x0000FF;
  c.push_back({"part of a wider surface", 50, 40, 70, part});
  // Rows of 33,001 bytes: too long for a copy from the row above; runs longer than a copy.
  std::vector<std::uint32_t> wide(11000 * 4, 0xFFFFFF);
  for (int x = 0; x < 11000; x += 1000) wide[2 * 11000 + x] = 0x000000;
  c.push_back({"rows longer than the copy distance", 11000, 4, 11000, wide});
  // Rows of 32,767 bytes: the row above is just within reach.
  std::vector<std::uint32_t> reach(10922 * 3, 0x808080);
  reach[10921] = reach[2 * 10922 + 5] = 0xFEDCBA;
  c.push_back({"rows just within the copy distance", 10922, 3, 10922, reach});
  return c;
}

TEST(PngPage, InflatesToTheImageRowsAndAViewerSeesCairosPixels) {
  const fs::path dir = mxtest::make_scratch_dir("pngpage");
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    const std::vector<std::uint8_t> png = plat::encode_png(c.pixels.data(), c.stride, c.width, c.height);
    const Decoded d = decode(png);
    ASSERT_EQ(d.fault, "");
    EXPECT_EQ(d.width, c.width);
    EXPECT_EQ(d.height, c.height);
    EXPECT_TRUE(d.rows == expected_rows(c.pixels, c.stride, c.width, c.height));
  }
  // What ImageMagick reads from the written file equals what it reads from Cairo's PNG.
  for (const Case& c : cases()) {
    if (c.stride != c.width || c.width > 1000) continue;
    SCOPED_TRACE(c.what);
    const fs::path ours = dir / "ours.png", theirs = dir / "cairo.png";
    ASSERT_TRUE(plat::write_png(ours.string(), c.pixels.data(), c.stride, c.width, c.height));
    ASSERT_TRUE(cairo_png(c.pixels, c.width, c.height, theirs));
    EXPECT_EQ(mxtest::differing_pixels(ours, theirs), 0);
  }
  EXPECT_FALSE(plat::write_png((dir / "no such folder" / "page.png").string(), cases()[2].pixels.data(),
                               1, 1, 1));
  fs::remove_all(dir);
}

}  // namespace
