// The rubber band of the screen's input wait on an X server of its own: a drag with xdotool
// shows an inverted line or rectangle in the window (xwd screenshots) while the button is down;
// the release answers the anchor and the end point and takes the band away, and the window's
// drawing never holds it.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include "devices/screen/wscside.h"
#include "platform/screen.h"
#include "tests/devices/screen_server.h"
#include "tests/support/test_support.h"
#include "tests/support/xserver.h"

namespace {

namespace fs = std::filesystem;

class ScreenBand : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!mxtest::have_tool("Xvfb") || !mxtest::have_tool("xwininfo") || !mxtest::have_tool("xwd") ||
        !mxtest::have_tool("xdotool") || !mxtest::have_tool("convert"))
      GTEST_SKIP() << "the X test tools are not installed";
    mxtest::reset_all_modules();
    screen_.make_folder("mlx_screen_band");
    ASSERT_TRUE(screen_.start());
    unsetenv("TALVO_EVENT_SCRIPT");
  }
  void TearDown() override { screen_.end(); }
  // The colour of pixel (X, Y) of the window's screenshot, as ImageMagick names it.
  std::string pixel(const std::string& id, int x, int y) {
    const fs::path shot = screen_.dir / "shot.png";
    fs::remove(shot);
    if (!screen_.server.screenshot(id, shot)) return {};
    return mxtest::shell_output("convert '" + shot.string() + "' -format '%[pixel:p{" + std::to_string(x) + "," +
                                std::to_string(y) + "}]' info: 2>/dev/null");
  }
  // Each wait of this test allows three minutes.
  static bool wait_for(const std::function<bool()>& done) { return mxtest::wait_for(done, 180); }

  screentest::ScreenOnServer screen_;
};

TEST_F(ScreenBand, ADragShowsTheBandUntilTheReleaseAnswersItsEnds) {
  const dev::wsc::WindowSide& side = dev::wsc::screen_side();
  side.set_handles(0, 0);
  (void)side.open_display(0, 0);
  ASSERT_EQ(plat::screen_mode(), plat::ScreenMode::x11);
  side.create_window(1, 1, 0, {.x = 10, .y = 10, .width = 300, .height = 200}, "BAND");
  side.clear_window(1);
  side.update();
  std::string id;
  ASSERT_TRUE(wait_for([&] { return !(id = screen_.server.window("BAND")).empty(); }));
  ASSERT_TRUE(wait_for([&] { return screen_.server.run("xwininfo -id " + id).find("IsViewable") != std::string::npos; }));
  std::string background;
  ASSERT_TRUE(wait_for([&] { return !(background = pixel(id, 125, 95)).empty(); }));

  struct Case {
    int echo;
    int on_x, on_y;    // a pixel on the band
    int off_x, off_y;  // a pixel off it
  };
  // From (50, 40) to (200, 150): the line passes the middle; the rectangle's top edge passes
  // (125, 40) and leaves the middle alone.
  for (const Case c : {Case{7, 125, 95, 125, 40}, Case{8, 125, 40, 125, 95}}) {
    const std::array<int, 1> windows = {1};
    auto wait = std::async(std::launch::async, [&] {
      return side.input_loop({.echo = c.echo, .windows = windows});
    });
    (void)screen_.server.run("xdotool mousemove --window " + id + " 50 40 mousedown 1 mousemove --window " + id +
                      " 120 100 mousemove --window " + id + " 200 150");
    EXPECT_TRUE(wait_for([&] { return pixel(id, c.on_x, c.on_y) != background; })) << "echo " << c.echo;
    EXPECT_EQ(pixel(id, c.off_x, c.off_y), background) << "echo " << c.echo;
    (void)screen_.server.run("xdotool mouseup 1");
    if (wait.wait_for(std::chrono::seconds(180)) != std::future_status::ready) {
      // The wait never ended: without its server the run's connection is lost, which ends
      // this test program rather than leaving it waiting.
      ADD_FAILURE() << "the release did not answer the wait";
      screen_.server.kill();
    }
    const dev::wsc::InputAnswer a = wait.get();
    EXPECT_EQ(a.kind, 1);
    EXPECT_EQ(a.value, 1);
    EXPECT_EQ(a.window, 1);
    EXPECT_EQ(a.ax, 50);
    EXPECT_EQ(a.ay, 40);
    EXPECT_EQ(a.x, 200);
    EXPECT_EQ(a.y, 150);
    // The band is gone with the release.
    EXPECT_TRUE(wait_for([&] { return pixel(id, c.on_x, c.on_y) == background; })) << "echo " << c.echo;
  }
}

}  // namespace
