// The scroll option of the screen's window side, on the headless screen (its page, read by
// ImageMagick) and on an X server of its own (xwd screenshots): a ruler of rows, each in its
// own green, moves by the scroll; the strip it leaves is background, a scroll of the window's
// height or more leaves only background, the scroll itself tells the program of no repaint, and
// a repaint after it (the window hidden and shown) brings back the scrolled ruler.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "devices/screen/wscside.h"
#include "platform/screen.h"
#include "tests/devices/screen_server.h"
#include "tests/support/test_support.h"
#include "tests/support/xserver.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 120, kHeight = 90;
constexpr int kColumn = 60;  // where the rows are read

// The green of ruler row Y (window pixels from the top); the background (colour index 0 of
// the dark screen) is black.
int ruler_green(int y) { return 50 + 2 * y; }

// Rows of column X of PNG, each as its RGB, "r,g,b" (ImageMagick reads the file).
std::vector<std::string> column(const fs::path& png, int x, int height) {
  const std::string raw = mxtest::shell_output("convert '" + png.string() + "' -crop 1x" +
                                               std::to_string(height) + "+" + std::to_string(x) +
                                               "+0 +repage -depth 8 rgb:- 2>/dev/null");
  std::vector<std::string> rows;
  for (std::size_t i = 0; i + 2 < raw.size(); i += 3)
    rows.push_back(std::to_string(static_cast<unsigned char>(raw[i])) + "," +
                   std::to_string(static_cast<unsigned char>(raw[i + 1])) + "," +
                   std::to_string(static_cast<unsigned char>(raw[i + 2])));
  return rows;
}

// What the rows hold after a scroll by DY: row y shows the ruler's row y - DY, or background.
std::vector<std::string> expected_after(int dy) {
  std::vector<std::string> rows;
  for (int y = 0; y < kHeight; ++y) {
    const int from = y - dy;
    rows.push_back(from >= 0 && from < kHeight ? "0," + std::to_string(ruler_green(from)) + ",0"
                                               : "0,0,0");
  }
  return rows;
}

class ScreenScroll : public ::testing::Test {
 protected:
  void SetUp() override {
    mxtest::reset_all_modules();
    screen_.make_folder("mlx_screen_scroll");
    unsetenv("TALVO_EVENT_SCRIPT");
  }
  void TearDown() override { screen_.end(); }
  // Window 1 of KWIDTH x KHEIGHT with the ruler drawn, each row a line in its own colour.
  void open_with_ruler() {
    side_.set_handles(0, 0);
    (void)side_.open_display(0, 0);
    side_.create_window(1, 1, 0, {.x = 20, .y = 20, .width = kWidth, .height = kHeight}, "SCROLL");
    int wm1 = 0, hm1 = 0;
    side_.ask_size(1, true, wm1, hm1);
    ASSERT_EQ(hm1, kHeight - 1);
    std::vector<int> rgb;
    for (int y = 0; y < kHeight; ++y) rgb.insert(rgb.end(), {0, ruler_green(y), 0});
    side_.colour_entries(2, rgb);
    draw_ruler();
  }
  void draw_ruler() {
    side_.clear_window(1);
    for (int y = 0; y < kHeight; ++y) {
      // The side's y counts upward from the bottom row.
      const int xs[2] = {0, kWidth - 1}, ys[2] = {kHeight - 1 - y, kHeight - 1 - y};
      side_.polyline(std::span<const int>(xs), std::span<const int>(ys), {.colour = 2 + y, .type = 1, .width = 0});
    }
    side_.update();
  }
  static int scroll(int w, int dy) {
    const int values[2] = {w, dy};
    return dev::wsc::screen_side().option(912, std::span<const int>(values));
  }

  const dev::wsc::WindowSide& side_ = dev::wsc::screen_side();
  screentest::ScreenOnServer screen_;
};

// Down, up, not at all, by the window's height and beyond it.
constexpr int kScrolls[] = {17, -23, 0, kHeight, -250};

TEST_F(ScreenScroll, TheHeadlessPageHoldsTheScrolledRuler) {
  if (!mxtest::have_tool("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  plat::screen_force_headless(true);
  open_with_ruler();
  const fs::path png = screen_.dir / "page.png";
  ASSERT_TRUE(plat::screen_write_png(1, png.string()));
  ASSERT_EQ(column(png, kColumn, kHeight), expected_after(0));
  for (const int dy : kScrolls) {
    draw_ruler();
    EXPECT_EQ(scroll(1, dy), 0);
    ASSERT_TRUE(plat::screen_write_png(1, png.string()));
    EXPECT_EQ(column(png, kColumn, kHeight), expected_after(dy)) << "scroll by " << dy;
  }
  // A window that is not made is left alone, and the one that is keeps its picture.
  EXPECT_EQ(scroll(7, 10), 0);
  EXPECT_EQ(scroll(0, 10), 0);
  ASSERT_TRUE(plat::screen_write_png(1, png.string()));
  EXPECT_EQ(column(png, kColumn, kHeight), expected_after(-250));
}

TEST_F(ScreenScroll, OnTheServerTheWindowAndItsRepaintShowTheScrolledRuler) {
  if (!mxtest::have_tool("Xvfb") || !mxtest::have_tool("xwininfo") || !mxtest::have_tool("xwd") ||
      !mxtest::have_tool("convert"))
    GTEST_SKIP() << "the X test tools are not installed";
  ASSERT_TRUE(screen_.start());
  open_with_ruler();
  ASSERT_EQ(plat::screen_mode(), plat::ScreenMode::x11);
  std::string id;
  ASSERT_TRUE(mxtest::wait_for([&] { return !(id = screen_.server.window("SCROLL")).empty(); }));
  ASSERT_TRUE(mxtest::wait_for(
      [&] { return screen_.server.run("xwininfo -id " + id).find("IsViewable") != std::string::npos; }));
  const fs::path shot = screen_.dir / "shot.png";
  const auto shown = [&] {
    fs::remove(shot);
    return screen_.server.screenshot(id, shot) ? column(shot, kColumn, kHeight) : std::vector<std::string>{};
  };
  ASSERT_TRUE(mxtest::wait_for([&] { return shown() == expected_after(0); })) << "the ruler is not shown";
  for (const int dy : kScrolls) {
    draw_ruler();
    ASSERT_TRUE(mxtest::wait_for([&] { return shown() == expected_after(0); }));
    // The repaints of the drawing are read before the scroll.
    plat::ScreenEvent e;
    while (plat::screen_next_event(e, 100)) {
    }
    EXPECT_EQ(scroll(1, dy), 0);
    EXPECT_FALSE(plat::screen_pending()) << "the scroll by " << dy << " told of a repaint";
    EXPECT_EQ(shown(), expected_after(dy)) << "scroll by " << dy;
    // Hidden and shown, the window is repainted from its surface.
    side_.window_op(4, 1, 0, 0);
    ASSERT_TRUE(mxtest::wait_for(
        [&] { return screen_.server.run("xwininfo -id " + id).find("IsUnMapped") != std::string::npos; }));
    side_.window_op(4, 1, 1, 0);
    ASSERT_TRUE(mxtest::wait_for([&] {
      (void)plat::screen_pending();  // reads the expose, which repaints
      return shown() == expected_after(dy);
    })) << "the repaint after the scroll by " << dy << " lost it";
  }
}

}  // namespace
