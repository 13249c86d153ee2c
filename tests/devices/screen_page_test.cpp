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

#include "devices/screen/drvwsc.h"
#include "devices/screen/wscside.h"
#include "graphics/drvcom.h"
#include "graphics/drvins.h"
#include "graphics/gfxcolour.h"
#include "graphics/gfxdevice.h"
#include "graphics/gfxinput.h"
#include "graphics/gfxline.h"
#include "graphics/gfxpicture.h"
#include "graphics/gfxdwin.h"
#include "graphics/gfxpoly.h"
#include "graphics/gfxtext.h"
#include "platform/screen.h"
#include "services/teluma.h"
#include "tests/graphics/gfx_fixture.h"
#include "tests/support/images.h"

namespace fs = std::filesystem;

namespace {

constexpr int kScreen = 72;

std::string shell(const std::string& command) { return mxtest::shell_output(command); }

// The colour of pixel (X, Y) of PNG as ImageMagick reads it, "r,g,b".
std::string pixel_once(const fs::path& png, int x, int y) {
  const std::string s = shell("convert '" + png.string() + "' -format '%[fx:int(255*p{" +
                              std::to_string(x) + "," + std::to_string(y) +
                              "}.r)],%[fx:int(255*p{" + std::to_string(x) + "," +
                              std::to_string(y) + "}.g)],%[fx:int(255*p{" + std::to_string(x) +
                              "," + std::to_string(y) + "}.b)]' info: 2>/dev/null");
  return s;
}
using mxtest::differing_pixels;

std::string pixel(const fs::path& png, int x, int y) {
  std::string s;
  for (int attempt = 0; attempt < 3 && s.empty(); ++attempt) s = pixel_once(png, x, y);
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

TEST_F(ScreenPage, AScrollThroughTheLibraryMovesWhatWasDrawnBeforeIt) {
  gfx::NITDEV(kScreen);
  gfx::BGNPIC(1);
  gfx::COTIND(2);
  gfx::LINE(0.1f, 0.5f, 0);
  gfx::LINE(0.9f, 0.5f, 1);   // still in the driver's line buffer when the scroll comes
  const std::int32_t scroll[2] = {1, 30};
  gfx::ECHTOL(912, scroll, 2, {}, 0);
  gfx::ENDPIC();
  gfx::RLSDEV(kScreen);
  const fs::path png = dir_ / "MARLINEX-W01-0001.png";
  ASSERT_TRUE(fs::exists(png));
  // The line's row 459 - 230 from the top, 30 rows lower after the scroll.
  EXPECT_EQ(pixel(png, 230, 229 + 30), "255,0,0");
  EXPECT_EQ(pixel(png, 230, 229), "0,0,0");
  EXPECT_EQ(pixel(png, 230, 10), "0,0,0") << "the strip the scroll left";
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
  // The same drawing again is no new page; a changed one is the next.
  draw_page();
  EXPECT_FALSE(fs::exists(dir_ / "MARLINEX-W01-0009.png"));
  gfx::NITDEV(kScreen);
  gfx::BGNPIC(1);
  gfx::COTIND(1);
  gfx::LINE(0.2f, 0.2f, 0);
  gfx::LINE(0.8f, 0.8f, 1);
  gfx::ENDPIC();
  gfx::RLSDEV(kScreen);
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

// A framed sine curve with markers, a filled polygon and device text in two colours.
void draw_picture() {
  gfx::COTIND(1);
  gfx::LINE(0.05f, 0.05f, 0);
  gfx::LINE(0.95f, 0.05f, 1);
  gfx::LINE(0.95f, 0.95f, 1);
  gfx::LINE(0.05f, 0.95f, 1);
  gfx::LINE(0.05f, 0.05f, 1);
  gfx::COTIND(7);
  for (int i = 0; i <= 400; ++i) {
    const float x = 0.1f + 0.8f * static_cast<float>(i) / 400;
    gfx::LINE(x, 0.6f + 0.25f * std::sin(12.566f * static_cast<float>(i) / 400), i == 0 ? 0 : 1);
  }
  gfx::COTIND(5);
  for (int i = 0; i <= 400; i += 50) {
    const float x = 0.1f + 0.8f * static_cast<float>(i) / 400;
    gfx::LINE(x, 0.6f + 0.25f * std::sin(12.566f * static_cast<float>(i) / 400), 0);
    gfx::MARKER(i / 50 % 8);
  }
  gfx::COTIND(2);
  const float px[5] = {0.15f, 0.45f, 0.40f, 0.25f, 0.10f}, py[5] = {0.10f, 0.12f, 0.30f, 0.35f, 0.25f};
  gfx::POLY(px, py, 5, 1);
  gfx::SOFCHA(0);
  gfx::CSIZES(0.03f, 0.04f);
  gfx::COTIND(3);
  gfx::LINE(0.55f, 0.2f, 0);
  gfx::CHARC("SINE ");
  gfx::COTIND(4);
  gfx::CHARC("CURVE");
}

TEST_F(ScreenPage, APictureEqualsItsGoldenPageAlsoAfterTheWindowGrewAndShrank) {
  const fs::path golden = fs::path(MARLINEX_SOURCE_DIR) / "tests/devices/data/screen_picture.png";
  gfx::NITDEV(kScreen);
  gfx::BGNPIC(1);
  draw_picture();
  gfx::ENDPIC();
  gfx::CLRDEV(kScreen, 0);   // the first page
  gfx::BGNPIC(2);
  draw_picture();
  gfx::ENDPIC();
  gfx::RSZDWI(1, 900, 700, 1);
  gfx::RSZDWI(1, 200, 100, 1);
  gfx::RSZDWI(1, 614, 460, 1);
  // The page due at the release, after the window grew and shrank, holds the same size and
  // pixels as the first: it is not written again.
  gfx::RLSDEV(kScreen);
  const fs::path first = dir_ / "MARLINEX-W01-0001.png", second = dir_ / "MARLINEX-W01-0002.png";
  ASSERT_TRUE(fs::exists(first));
  EXPECT_FALSE(fs::exists(second));
  EXPECT_EQ(image_size(first), "614 460");
  const long d = differing_pixels(first, golden);
  EXPECT_GE(d, 0) << golden;
  EXPECT_LE(d, 40) << "differing pixels against " << golden;
}

TEST_F(ScreenPage, TheEventScriptAnswersTheLocatorWaitsInUnitLengthsOfTheWindow) {
  gfx::DriverBlock& d = gfx::DRVCOM();
  const auto wait = [&] {
    d.iw(1) = 3;  // the locator
    d.ctl = gfx::ctl::letter(gfx::ctl::kAwaitInput);
    dev::DRVWSC(gfx::kDrvControl);
    const int fired = d.CP(3);
    d.CP(1) = 3;
    d.CP(2) = 4;
    d.ctl = gfx::ctl::letter(gfx::ctl::kReadInput);
    dev::DRVWSC(gfx::kDrvControl);
    return fired;
  };
  svc::TELUMA(6, 5, 10);
  struct Case {
    const char* script;   // nullptr: none
    int fired;            // the first wait
    float x, y;
  };
  // Window 1: 614 x 460 pixels, a unit length of 459 pixels.
  const Case cases[] = {
      {nullptr, 0, 0, 0},
      {"press 1 1 0.5 0.25\nrelease 1 1 0.5 0.25\n", 1, 306.0f / 459, (459.0f - 344) / 459},
      {"move 1 0.2 0.2\npress 1 9 0.5 0.5\n", 1, 0, 1},   // refused: answers close at once
  };
  for (const Case& c : cases) {
    const fs::path script = dir_ / "input.evs";
    if (c.script != nullptr) {
      std::ofstream(script) << c.script;
      setenv("TALVO_EVENT_SCRIPT", script.c_str(), 1);
    } else {
      unsetenv("TALVO_EVENT_SCRIPT");
    }
    dev::wsc::wscside_reset_for_tests();
    ::testing::internal::CaptureStdout();
    gfx::NITDEV(kScreen);
    EXPECT_EQ(wait(), c.fired) << c.script;
    if (c.fired == 1) {
      EXPECT_EQ(d.iw(1), -1);
      EXPECT_EQ(d.iw(5), 1);
      if (c.x != 0) {
        EXPECT_NEAR(d.rw(1), c.x, 1e-5) << c.script;
        EXPECT_NEAR(d.rw(2), c.y, 1e-5) << c.script;
      }
      // A spent script answers close: the next wait ends too.
      EXPECT_EQ(wait(), 1);
    }
    gfx::RLSDEV(kScreen);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("EVENT SCRIPT REFUSED:") != std::string::npos, c.x == 0 && c.fired == 1) << out;
    if (c.x == 0 && c.fired == 1) {
      EXPECT_NE(out.find("input.evs:2:"), std::string::npos) << out;
    }
  }
  unsetenv("TALVO_EVENT_SCRIPT");
}

}  // namespace
