// Filled areas, user patterns and pixel data of the PostScript driver: the commands written for
// each fill code and sample string, and whole pages rendered with ghostscript.
#include <cmath>
#include <filesystem>
#include <functional>
#include <regex>

#include "graphics/gfxdevice.h"
#include "graphics/gfxpicture.h"
#include "graphics/gfxpoly.h"
#include "graphics/gfxtrans.h"
#include "tests/devices/gs_helpers.h"
#include "tests/graphics/gfx_fixture.h"

using namespace gfxtest;
using namespace gstest;
namespace fs = std::filesystem;

namespace {

constexpr int kPostScript = 90;

class PostScriptFill : public FileGfxTest {
 protected:
  // A portrait A4 file (options: encapsulated, colour) with DRAW inside picture 1.
  std::string plot(const std::string& name, int encapsulated, int colour,
                   const std::function<void()>& draw) {
    const std::string path = dir_ + name;
    const std::int32_t opt[4] = {gfx::PLFNAM(1, path), encapsulated, colour, 1};
    gfx::NITOPT(opt, 4);
    gfx::NITDEV(kPostScript);
    gfx::BGNPIC(1);
    draw();
    gfx::ENDPIC();
    gfx::RLSDEV(kPostScript);
    return read_file(path);
  }
};

void point(int sub, float x, float y) {
  const float p[3] = {x, y, 0};
  gfx::SNDPAR(5, sub, std::span<const float>(p));
}
// A square area with fill CODE sent as the kernel sends a device fill.
void area(int code, float x0, float y0, float side) {
  gfx::SNDATR(8, 11, code);
  point(1, x0, y0);
  for (auto [x, y] : {std::array<float, 2>{x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side},
                      {x0, y0}})
    point(3, x, y);
  gfx::SNDATR(8, 11, 0);
}
void user_pattern(std::vector<std::int32_t> params) { gfx::SNDPAR(11, 2, params); }

// The page commands after the page's line of cap, join and miter.
std::string page_of(const std::string& text) {
  const std::size_t from = text.find("SmL\n");
  const std::size_t to = text.find("PgEnd", from);
  return from == std::string::npos ? "" : text.substr(from + 4, to - from - 4);
}

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

TEST_F(PostScriptFill, PatternCodesSelectHatchesWithinTheDevicesRange) {
  struct Case {
    int colour, code;
    const char* indexes;   // what stands between the corner and the rows; null: refused
  };
  const Case cases[] = {{0, 2, nullptr},      {0, 128, "0"},        {0, 151, "23"},
                        {0, 152, nullptr},    {1, 128, "0 0 0"},    {1, 152, "25 0 0"},
                        {1, 799, "25 11 23"}, {1, 800, nullptr}};
  for (const Case& c : cases) {
    const std::string page = page_of(plot("codes.ps", 1, c.colour, [&] {
      area(c.code, 0.2f, 0.2f, 0.1f);
    }));
    if (c.indexes == nullptr) {
      EXPECT_EQ(page.find("ClP"), std::string::npos) << c.code << page;
      EXPECT_EQ(page.find("QdP"), std::string::npos) << c.code << page;
    } else {
      const std::regex form(std::string("ClP \\d+ [\\d.]+ [\\d.]+ ") + c.indexes + " \\d+ Fpdf\n");
      EXPECT_TRUE(std::regex_search(page, form)) << c.code << "\n" << page;
    }
    reset();
  }
}

TEST_F(PostScriptFill, UserPatternsAreSentRunLengthCodedBeforeTheirFirstArea) {
  const std::string page = page_of(plot("user.ps", 1, 0, [] {
    // 20 x 10 cells of colour 1 in two pieces; 5 x 3 cells of colours 0 to 14.
    std::vector<std::int32_t> first = {3 + 256, 20, 10}, second = {3, 20, 10};
    first.resize(3 + 116, 1);
    second.resize(3 + 84, 1);
    user_pattern(first);
    user_pattern(second);
    std::vector<std::int32_t> small = {4, 5, 3};
    for (int i = 0; i < 15; ++i) small.push_back(i);
    user_pattern(small);
    area(3, 0.2f, 0.2f, 0.1f);
    area(3, 0.4f, 0.2f, 0.1f);
    area(4, 0.6f, 0.2f, 0.1f);
  }));
  EXPECT_NE(page.find("0 <00ffc8> 200 UdP\n"), std::string::npos) << page;
  EXPECT_EQ(count_of(page, "UdP"), 2u);
  EXPECT_LT(page.find("UdP"), page.find("Fudf"));
  const std::smatch small = [&] {
    std::smatch m;
    std::regex_search(page, m, std::regex("1 <([0-9a-f\n]*)> (\\d+) UdP"));
    return m;
  }();
  ASSERT_FALSE(small.empty()) << page;
  EXPECT_EQ(small[2], "15");
  // The columns, the corner, the slot and the row length, then the rows.
  EXPECT_TRUE(std::regex_search(page, std::regex("ClP \\d+ [\\d.]+ [\\d.]+ 1 5 \\d+ Fudf\n")));
}

TEST_F(PostScriptFill, ImageRowsAreBracketedAndNeverRunPastTheirLength) {
  const std::string page = page_of(plot("image.ps", 1, 0, [] {
    gfx::SNDPAR(11, 4, std::vector<std::int32_t>{10, 20, 3, 2, 1, 1});
    gfx::SNDPAR(11, 6, std::vector<std::int32_t>{0, 0, 1, 1, 0, 0, 1});   // 5 pixels: 3 + 2
    gfx::SNDPAR(11, 6, std::vector<std::int32_t>{0, 0, 1});
    gfx::SNDPAR(11, 5, std::vector<std::int32_t>{});
  }));
  // Pixels of 2 device units: rows 6 units wide and 2 high, the top one at (20, 42). Black is
  // grey 0, white 127; each instruction's samples are coded on their own.
  EXPECT_NE(page.find("6 2 20 42 3 PhS\n<00817f> PhP\n<7f0000> PhP\nPxE\n"), std::string::npos)
      << page;
}

TEST_F(PostScriptFill, BadPatternsAndRunsAreRefusedOrBounded) {
  const std::string page = page_of(plot("bad.ps", 1, 0, [] {
    user_pattern({3, 0, 4, 1, 1});         // no columns: ignored, pattern 3 stays undefined
    user_pattern({9, 2, 2, 1, 1, 1, 1});   // no user pattern number
    area(3, 0.1f, 0.1f, 0.1f);             // so it fills solid
    // 40 x 40 cells asked: 40 x 25 kept; 14 pieces of 116 cells, those beyond 1024 dropped;
    // 300 and -5 count as colour 1.
    for (int piece = 0; piece < 14; ++piece) {
      std::vector<std::int32_t> p = {4 + (piece < 13 ? 256 : 0), 40, 40};
      for (int i = 0; i < 116; ++i) p.push_back(i % 2 == 0 ? 300 : -5);
      user_pattern(p);
    }
    area(4, 0.3f, 0.1f, 0.1f);
    gfx::SNDPAR(11, 6, std::vector<std::int32_t>{-1, 3, 1, 1});   // a run from pixel -1
  }));
  EXPECT_TRUE(std::regex_search(page, std::regex("QdS\n1 [^Q]*QdP\n"))) << page;
  EXPECT_EQ(count_of(page, "Fudf"), 1u);
  // Black, then 999 repeats: seven bytes of 127 and one of 110.
  EXPECT_NE(page.find("1 <00ffffffffffffffee> 1000 UdP\n"), std::string::npos) << page;
  EXPECT_NE(page.find("PsS\n-2 6 <0081> 2 PxW\n"), std::string::npos) << page;
}

// Rendered at 300 dpi on A4: library unit = 2312 device units of 0.24 points from (20, 25).
struct Page300 {
  Ppm img;
  std::array<int, 4> pixels(float x0, float y0, float x1, float y1, int grow) const {
    auto px = [](float v) { return (20 + v * 2312 * 0.24f) * 300 / 72; };
    auto py = [&](float v) { return img.height - (25 + v * 2312 * 0.24f) * 300 / 72; };
    return {static_cast<int>(px(x0)) - grow, static_cast<int>(py(y1)) - grow,
            static_cast<int>(px(x1)) + grow, static_cast<int>(py(y0)) + grow};
  }
  // Dark share of the square's inside (2 pixels in from its edges).
  double dark_inside(float x0, float y0, float side) const {
    const auto b = pixels(x0, y0, x0 + side, y0 + side, -2);
    int dark = 0, all = 0;
    for (int y = b[1]; y <= b[3]; ++y)
      for (int x = b[0]; x <= b[2]; ++x) dark += img.dark(x, y), ++all;
    return static_cast<double>(dark) / all;
  }
  // Dark pixels in a band of 20 pixels around the square, from 2 pixels outside it.
  int dark_around(float x0, float y0, float side) const {
    const auto in = pixels(x0, y0, x0 + side, y0 + side, 2);
    const auto out = pixels(x0, y0, x0 + side, y0 + side, 22);
    int dark = 0;
    for (int y = out[1]; y <= out[3]; ++y)
      for (int x = out[0]; x <= out[2]; ++x)
        if (x < in[0] || x > in[2] || y < in[1] || y > in[3]) dark += img.dark(x, y);
    return dark;
  }
};

TEST_F(PostScriptFill, FilledSquaresRenderInsideTheirOutlines) {
  if (!have_ghostscript()) GTEST_SKIP() << "ghostscript is not installed";
  constexpr float kSide = 0.2f;
  const auto square = [](float x0, float y0, int type) {
    const float x[4] = {x0, x0 + kSide, x0 + kSide, x0};
    const float y[4] = {y0, y0, y0 + kSide, y0 + kSide};
    gfx::POLY(x, y, 4, type);
  };
  const std::string text = plot("fills.ps", 0, 0, [&] {
    square(0.1f, 0.1f, 1);     // solid
    square(0.4f, 0.1f, 3);     // user pattern 3: cells 2 and 3 of 2 x 2
    square(0.4f, 0.4f, 3);
    square(0.7f, 0.1f, 8);     // the library's own runs of pattern 8
    area(6, 0.1f, 0.4f, kSide);   // user pattern 6, never defined: solid
    gfx::ENDPIC();
    gfx::CLRDEV(kPostScript, 0);
    gfx::BGNPIC(2);
    square(0.1f, 0.1f, 3);
  });
  // Pattern 3 goes to the file once a page, before the first area that uses it.
  const std::size_t page2 = text.find("%%Page: ? 2");
  ASSERT_NE(page2, std::string::npos);
  const std::size_t page1 = text.find("%%Page: ? 1");
  const std::string first = text.substr(page1, page2 - page1), second = text.substr(page2);
  EXPECT_EQ(count_of(first, "UdP\n"), 1u);
  EXPECT_EQ(count_of(second, "UdP\n"), 1u);
  EXPECT_LT(first.find("UdP\n"), first.find("Fudf"));
  EXPECT_LT(second.find("UdP\n"), second.find("Fudf"));
  EXPECT_LT(first.find("PsS"), first.find("PxW"));

  // Every page's painted box lies inside the declared one.
  const auto declared = boxes(text, "\n%%BoundingBox");
  ASSERT_EQ(declared.size(), 1u);
  const auto painted = painted_boxes(dir_ + "fills.ps");
  ASSERT_EQ(painted.size(), 2u);
  for (const Box& p : painted) {
    EXPECT_GE(p.llx, declared[0].llx);
    EXPECT_GE(p.lly, declared[0].lly);
    EXPECT_LE(p.urx, declared[0].urx);
    EXPECT_LE(p.ury, declared[0].ury);
  }

  const std::string ppm = dir_ + "page.ppm";
  ASSERT_EQ(render_a4(dir_ + "fills.ps", ppm, 300), 0);
  const Page300 page{read_ppm(ppm)};
  ASSERT_GT(page.img.width, 2400);
  EXPECT_GE(page.dark_inside(0.1f, 0.1f, kSide), 0.98);
  EXPECT_NEAR(page.dark_inside(0.4f, 0.1f, kSide), 0.5, 0.05);
  EXPECT_NEAR(page.dark_inside(0.4f, 0.4f, kSide), 0.5, 0.05);
  EXPECT_NEAR(page.dark_inside(0.7f, 0.1f, kSide), 7.0 / 16, 0.05);
  EXPECT_GE(page.dark_inside(0.1f, 0.4f, kSide), 0.98);
  for (auto [x, y] : {std::array<float, 2>{0.1f, 0.1f}, {0.4f, 0.1f}, {0.4f, 0.4f}, {0.7f, 0.1f},
                      {0.1f, 0.4f}})
    EXPECT_EQ(page.dark_around(x, y, kSide), 0) << x << " " << y;
}

}  // namespace
