// The screen without a display: the library draws on device 72 and the window's pages come out
// as PNG files in the working folder, read back with ImageMagick. Page numbers continue after
// the highest page present; a page that cannot be written is reported and drawing goes on.
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "devices/wscside.h"
#include "graphics/gfxcolour.h"
#include "graphics/gfxdevice.h"
#include "graphics/gfxline.h"
#include "graphics/gfxpicture.h"
#include "graphics/gfxpoly.h"
#include "platform/screen.h"
#include "services/teluma.h"
#include "tests/graphics/gfx_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr int kScreen = 72;

// The output of a shell command.
std::string shell(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  std::array<char, 4096> buf{};
  for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), p)) > 0;) out.append(buf.data(), n);
  pclose(p);
  return out;
}

// The colour of pixel (X, Y) of PNG as ImageMagick reads it, "r,g,b".
std::string pixel(const fs::path& png, int x, int y) {
  const std::string s = shell("convert '" + png.string() + "' -format '%[fx:int(255*p{" +
                              std::to_string(x) + "," + std::to_string(y) +
                              "}.r)],%[fx:int(255*p{" + std::to_string(x) + "," +
                              std::to_string(y) + "}.g)],%[fx:int(255*p{" + std::to_string(x) +
                              "," + std::to_string(y) + "}.b)]' info: 2>/dev/null");
  return s;
}
std::string image_size(const fs::path& png) {
  return shell("identify -format '%w %h' '" + png.string() + "' 2>/dev/null");
}

class ScreenPage : public gfxtest::GfxTest {
 protected:
  void SetUp() override {
    gfxtest::GfxTest::SetUp();
    dir_ = mxtest::make_scratch_dir("mlx_screen_page");
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_);
    if (std::getenv("KEEP_PAGES") == nullptr) fs::remove_all(dir_);
    gfxtest::GfxTest::TearDown();
  }
  // A frame and a diagonal in colour 2 (red) on the screen, then the release.
  static void draw_page() {
    gfx::NITDEV(kScreen);
    gfx::BGNPIC(1);
    gfx::COTIND(1);
    gfx::LINE(0.1f, 0.1f, 0);
    gfx::LINE(0.9f, 0.1f, 1);
    gfx::LINE(0.9f, 0.9f, 1);
    gfx::LINE(0.1f, 0.9f, 1);
    gfx::LINE(0.1f, 0.1f, 1);
    gfx::COTIND(2);
    gfx::LINE(0.9f, 0.9f, 1);
    gfx::ENDPIC();
    gfx::RLSDEV(kScreen);
  }
  fs::path dir_, old_;
};

TEST_F(ScreenPage, ReleaseWritesThePageWhereTheLinesWereDrawn) {
  draw_page();
  const fs::path png = dir_ / "MARLINEX-W01-0001.png";
  ASSERT_TRUE(fs::exists(png));
  // Window 1 takes 40..120 by 0..60 percent of the screen's smaller side (767): 614 x 460.
  EXPECT_EQ(image_size(png), "614 460");
  // The unit square on the smaller side (459): x = 459 u, y from the bottom.
  const int lo = static_cast<int>(459 * 0.1f + 0.5f), hi = static_cast<int>(459 * 0.9f + 0.5f);
  const int mid = static_cast<int>(459 * 0.5f + 0.5f);
  EXPECT_EQ(pixel(png, (lo + hi) / 2, 459 - lo), "255,255,255") << "frame, bottom edge";
  EXPECT_EQ(pixel(png, lo, 459 - (lo + hi) / 2), "255,255,255") << "frame, left edge";
  EXPECT_EQ(pixel(png, mid, 459 - mid), "255,0,0") << "diagonal";
  EXPECT_EQ(pixel(png, mid + 20, 459 - mid + 20), "0,0,0") << "background";
}

TEST_F(ScreenPage, PageNumbersContinueAfterTheHighestPresent) {
  std::ofstream(dir_ / "MARLINEX-W01-0007.png") << "kept";
  std::ofstream(dir_ / "MARLINEX-W02-0040.png") << "another window";
  draw_page();
  EXPECT_TRUE(fs::exists(dir_ / "MARLINEX-W01-0008.png"));
  std::ifstream kept(dir_ / "MARLINEX-W01-0007.png");
  std::string text;
  kept >> text;
  EXPECT_EQ(text, "kept");
  draw_page();
  EXPECT_TRUE(fs::exists(dir_ / "MARLINEX-W01-0009.png"));
}

TEST_F(ScreenPage, AnUnwritablePageIsReportedOnceAndDrawingGoesOn) {
  svc::TELUMA(6, 5, 10);
  // Nothing can be created in /proc, not even by root.
  fs::current_path("/proc");
  ::testing::internal::CaptureStdout();
  draw_page();
  draw_page();
  const std::string out = ::testing::internal::GetCapturedStdout();
  fs::current_path(dir_);
  EXPECT_FALSE(fs::exists("/proc/MARLINEX-W01-0001.png"));
  const std::string line = "CANNOT WRITE THE SCREEN PAGE MARLINEX-W01-0001.png";
  const auto first = out.find(line);
  EXPECT_NE(first, std::string::npos) << out;
  EXPECT_EQ(out.find(line, first + 1), std::string::npos) << out;
  draw_page();
  EXPECT_TRUE(fs::exists(dir_ / "MARLINEX-W01-0001.png"));
}

}  // namespace
