// PostScript text: a page of stroked text in fonts 0-7 and of PostScript text in fonts 0-19,
// checked in the file and rendered by ghostscript.
#include <algorithm>
#include <array>
#include <filesystem>
#include <string>

#include "graphics/gfxdevice.h"
#include "graphics/gfxline.h"
#include "graphics/gfxpicture.h"
#include "graphics/gfxtext.h"
#include "graphics/gfxtrans.h"
#include "tests/devices/gs_helpers.h"

using namespace gfxtest;
using namespace gstest;
namespace fs = std::filesystem;

namespace {

constexpr int kPostScript = 90;

class PostScriptText : public FileGfxTest {
 protected:
};

TEST_F(PostScriptText, StrokedAndFontTextRender) {
  const std::string path = dir_ + "text.ps";
  const int fd = gfx::PLFNAM(1, path);
  ASSERT_GE(fd, 3);
  const std::int32_t opt[4] = {fd, 1, 0, 0};
  gfx::NITOPT(opt, 4);
  gfx::NITDEV(kPostScript);
  const float w[4] = {0, 100, 0, 100};
  gfx::WINDW(w);
  gfx::BGNPIC(1);
  gfx::CSIZES(1.5f, 2.5f);
  float y = 97;
  auto line = [&](const std::string& text) {
    gfx::LINE(3, y, 0);
    gfx::CHARC(text);
    y -= 3.2f;
  };
  for (int font = 0; font <= 7; ++font) {
    gfx::CFONT(font);
    line("Font " + std::to_string(font) + ": ABC xyz 0123 \xc5\xe9\xfc");
  }
  gfx::SOFCHA(0);
  gfx::CLANG(1);   // as written: language 2 would draw the backslash as a slashed O
  gfx::CFONT(7);
  line("Font 7 first on the page");
  for (int font = 0; font <= 19; ++font) {
    gfx::CFONT(font);
    line("Text (a) \\ b " + std::to_string(font));
  }
  gfx::CFONT(1);
  line("\xe9");
  gfx::CLANG(4);
  line("[x]");
  gfx::CFONT(18);
  line("[x]");
  gfx::CLANG(1);
  gfx::CFONT(2);
  gfx::CSIZES(0.4f, 2);
  line(std::string(150, 'W'));
  gfx::ENDPIC();
  gfx::RLSDEV(kPostScript);

  const std::string text = read_file(path);
  EXPECT_NE(text.find("/Helvetica-Bold /GfE 4 Cfont /GfH 7 4 MfO\n"), std::string::npos);
  EXPECT_NE(text.find("(Text \\(a\\) \\\\ b 3) "), std::string::npos);
  EXPECT_NE(text.find("(\\351) "), std::string::npos);
  EXPECT_NE(text.find("(\\304x\\334) "), std::string::npos);
  EXPECT_NE(text.find("([x]) "), std::string::npos);
  EXPECT_NE(text.find("WWW\\\nWWW"), std::string::npos);
  EXPECT_NE(text.find("/Symbol findfont ["), std::string::npos);

  if (!have_ghostscript()) GTEST_SKIP() << "ghostscript is not installed";
  EXPECT_EQ(run_gs({"-sDEVICE=png16m", "-r72", "-sOutputFile=" + dir_ + "text.png", path},
                   dir_ + "gs.txt", dir_ + "gs.txt"),
            0)
      << read_file(dir_ + "gs.txt");
  EXPECT_EQ(read_file(dir_ + "gs.txt"), "");
  const auto declared = boxes(text, "\n%%BoundingBox");
  ASSERT_EQ(declared.size(), 1u);
  const auto painted = painted_boxes(path);
  ASSERT_FALSE(painted.empty());
  for (const Box& p : painted) {
    EXPECT_GE(p.llx, declared[0].llx);
    EXPECT_GE(p.lly, declared[0].lly);
    EXPECT_LE(p.urx, declared[0].urx);
    EXPECT_LE(p.ury, declared[0].ury);
  }
}

// Each line of text, stroked (fonts 0-7) or in a PostScript font (0-19), paints inside the box
// the library gives for it (2 pixels of margin) and nowhere else.
TEST_F(PostScriptText, EveryLineInkLiesInItsBox) {
  if (!have_ghostscript()) GTEST_SKIP() << "ghostscript is not installed";
  const std::string path = dir_ + "boxes.ps";
  const int fd = gfx::PLFNAM(1, path);
  ASSERT_GE(fd, 3);
  const std::int32_t opt[4] = {fd, 1, 1, 1};   // encapsulated, colour, portrait A4
  gfx::NITOPT(opt, 4);
  gfx::NITDEV(kPostScript);
  const float w[4] = {0, 100, 0, 100};
  gfx::WINDW(w);
  gfx::BGNPIC(1);
  gfx::CSIZES(2, 3);
  gfx::CLANG(1);
  struct Line {
    std::array<float, 4> x, y;
  };
  std::vector<Line> lines;
  auto line = [&](float x, float y, const std::string& text) {
    gfx::LINE(x, y, 0);
    gfx::CHARC(text);
    float len = 0, xc = 0, yc = 0;
    int n = 0;
    gfx::DATCXC(text, len, n);
    Line l;
    gfx::DATCBX(x, y, len, n, xc, yc, l.x, l.y);
    lines.push_back(l);
  };
  for (int font = 0; font <= 7; ++font) {
    gfx::CFONT(font);
    line(3, 96 - 3.6f * font, "HIM 7041");
  }
  gfx::SOFCHA(0);
  for (int font = 0; font <= 19; ++font) {
    gfx::CFONT(font);
    line(font < 10 ? 40 : 70, 96 - 3.6f * (font % 10), "HIM 7041");
  }
  gfx::ENDPIC();
  gfx::RLSDEV(kPostScript);

  const std::string ppm = dir_ + "boxes.ppm";
  ASSERT_EQ(render_a4(path, ppm, 72, "ppmraw", true), 0);
  const Ppm img = read_ppm(ppm);
  ASSERT_EQ(img.width, 595);
  // The unit square is 2312 device units of 0.24 points from the margins (20, 25).
  const float scale = 2312 * 0.24f / 100;
  auto px = [&](float x) { return 20 + x * scale; };
  auto py = [&](float y) { return 842 - (25 + y * scale); };
  std::vector<int> ink(lines.size(), 0);
  int stray = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      if (!img.dark(x, y)) continue;
      bool inside = false;
      for (std::size_t i = 0; i < lines.size() && !inside; ++i) {
        const auto [xb, yb] = std::pair{lines[i].x, lines[i].y};
        // Courier and the dingbats are a little wider than their pitch (by their size and
        // width factors): their last character may reach one pixel past the margin.
        const float x0 = px(std::min({xb[0], xb[1], xb[2], xb[3]})) - 2;
        const float x1 = px(std::max({xb[0], xb[1], xb[2], xb[3]})) + 3;
        const float y0 = py(std::max({yb[0], yb[1], yb[2], yb[3]})) - 2;
        const float y1 = py(std::min({yb[0], yb[1], yb[2], yb[3]})) + 2;
        if (x + 1 >= x0 && x <= x1 && y + 1 >= y0 && y <= y1) {
          inside = true;
          ink[i] += 1;
        }
      }
      if (!inside) stray += 1;
    }
  EXPECT_EQ(stray, 0);
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_GT(ink[i], 20) << "line " << i;
}

}  // namespace
