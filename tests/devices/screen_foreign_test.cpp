// Device windows in a window of another program (xlogo) on an X server of its own, through the
// library: window 1 made inside it by device option 16, a window drawn straight into it (its
// pixels by xwd), a handle of no window refused, and the other program's window left alone when
// ours close; when it goes, a wait on ours ends as on a close, and drawing on makes no errors.
#include <signal.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <future>
#include <span>
#include <string>

#include "devices/screen/wscside.h"
#include "graphics/gfxdevice.h"
#include "graphics/gfxdwin.h"
#include "graphics/gfxline.h"
#include "graphics/gfxcolour.h"
#include "graphics/gfxpicture.h"
#include "platform/screen.h"
#include "tests/devices/screen_server.h"
#include "tests/graphics/gfx_fixture.h"
#include "tests/support/process.h"
#include "tests/support/xserver.h"

namespace {

namespace fs = std::filesystem;

constexpr int kScreen = 72;

class ScreenForeign : public gfxtest::GfxTest {
 protected:
  void SetUp() override {
    gfxtest::GfxTest::SetUp();
    for (const char* tool : {"Xvfb", "xwininfo", "xwd", "convert", "xlogo"})
      if (!mxtest::have_tool(tool)) GTEST_SKIP() << tool << " is not installed";
    screen_.make_folder("mlx_screen_foreign");
    ASSERT_TRUE(screen_.start());
  }
  void TearDown() override {
    // The other program goes after our windows in it, while its server still lives.
    screen_.end([this] {
      if (other_ > 0) {
        ::kill(other_, SIGTERM);
        (void)mxtest::wait_process(other_);
      }
    });
    gfxtest::GfxTest::TearDown();
  }
  // The colour of pixel (X, Y) of window ID's screenshot, "r,g,b".
  std::string pixel(const std::string& id, int x, int y) {
    const fs::path shot = screen_.dir / "shot.png";
    fs::remove(shot);
    if (!screen_.server.screenshot(id, shot)) return {};
    const std::string p = "p{" + std::to_string(x) + "," + std::to_string(y) + "}";
    return mxtest::shell_output("convert '" + shot.string() + "' -format '%[fx:int(255*" + p +
                                ".r)],%[fx:int(255*" + p + ".g)],%[fx:int(255*" + p + ".b)]' info: 2>/dev/null");
  }
  bool viewable(const std::string& id) {
    return screen_.server.run("xwininfo -id " + id).find("IsViewable") != std::string::npos;
  }

  screentest::ScreenOnServer screen_;
  int other_ = -1;   // the other program
};

TEST_F(ScreenForeign, WindowsLiveInAndDrawIntoAnotherProgramsWindow) {
  other_ = mxtest::start_process({"/usr/bin/xlogo", "-geometry", "300x200+500+40"},
                                 {.folder = {}, .input = {}, .output = {}, .error = {}, .env = {"DISPLAY=" + screen_.server.display()}});
  ASSERT_GT(other_, 0);
  std::string shell;
  ASSERT_TRUE(mxtest::wait_for([&] { return !(shell = screen_.server.window("xlogo")).empty() && viewable(shell); }));
  // The logo is drawn in the one child of the program's top window, which covers it.
  std::string id;
  {
    const std::string children = screen_.server.run("xwininfo -children -id " + shell);
    const auto at = children.find("child:");
    ASSERT_NE(at, std::string::npos) << children;
    const auto start = children.find("0x", at);
    id = children.substr(start, children.find(' ', start) - start);
  }
  const auto handle = static_cast<std::int32_t>(std::stol(id, nullptr, 16));

  // Window 1 in the other program's window, as in a main window named by device options 14
  // and 16.
  const std::array<std::int32_t, 1> main_window = {handle}, inside = {1};
  gfx::DEVOPT(main_window, -14, {}, 0, {}, 0);
  gfx::DEVOPT(inside, -16, {}, 0, {}, 0);
  gfx::NITDEV(kScreen);
  ASSERT_EQ(plat::screen_mode(), plat::ScreenMode::x11);
  plat::screen_update();
  const std::string tree = screen_.server.run("xwininfo -tree -id " + id);
  EXPECT_NE(tree.find("\"QELD-F 01\""), std::string::npos) << tree;

  // Window 6 is the other program's window itself: a red line across its middle row (the unit
  // square on its smaller side, 199 pixels), beside window 1, which covers the middle.
  gfx::NITDWI(6, 4, handle);
  ASSERT_TRUE(plat::screen_exists(6));
  int width = 0, height = 0;
  plat::screen_client(6, width, height);
  EXPECT_EQ(width, 300);   // the other program's window keeps its size
  EXPECT_EQ(height, 200);
  gfx::BGNPIC(1);
  gfx::COTIND(2);
  gfx::LINE(0.1f, 0.5f, 0);
  gfx::LINE(0.9f, 0.5f, 1);
  gfx::ENDPIC();
  plat::screen_update();
  const int row = 199 - static_cast<int>(199 * 0.5f + 0.5f);
  EXPECT_TRUE(mxtest::wait_for([&] { return pixel(id, 30, row) == "255,0,0"; })) << pixel(id, 30, row);
  EXPECT_NE(pixel(id, 30, row + 20), "255,0,0");

  // A handle that names no window makes no window: the library reports the driver's 1071.
  ::testing::internal::CaptureStdout();
  gfx::NITDWI(7, 3, 12345);
  gfx::NITDWI(8, 4, 12345);
  const std::string reports = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(reports.find("QELD ERROR           107"), std::string::npos) << reports;
  plat::screen_update();
  EXPECT_TRUE(screen_.server.window("QELD-F 07").empty());
  EXPECT_FALSE(plat::screen_exists(7));
  EXPECT_FALSE(plat::screen_exists(8));

  // Closing window 6 leaves the other program's window on the screen.
  int status = 0;
  gfx::DWICMD(401, 6, 1, {}, {}, status);   // the close, which the library sends as it is
  EXPECT_EQ(status, 0);
  plat::screen_update();
  EXPECT_FALSE(plat::screen_exists(6));
  EXPECT_TRUE(viewable(id));

  // The other program ends, and window 1 with its window: drawing on goes to the surface only,
  // without a protocol error.
  for (plat::ScreenEvent e; plat::screen_next_event(e, 100);) {
  }  // the repaints so far
  ::testing::internal::CaptureStderr();
  ::kill(other_, SIGTERM);
  (void)mxtest::wait_process(other_);
  other_ = -1;
  EXPECT_TRUE(mxtest::wait_for([&] { return screen_.server.window("xlogo").empty(); }));
  (void)plat::screen_pending();  // reads the end of window 1
  // A wait on window 1, with the window events on, is told of its end as of a close.
  const std::array<int, 1> one = {1};
  const std::array<int, 1> events_on = {1};
  (void)dev::wsc::screen_side().option(911, std::span<const int>(events_on));
  auto wait = std::async(std::launch::async, [&] { return dev::wsc::screen_side().input_loop({.windows = one}); });
  if (wait.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "the wait on a window that is gone did not end";
    screen_.server.kill();  // the lost connection ends this test program rather than the wait
  }
  const dev::wsc::InputAnswer gone = wait.get();
  EXPECT_EQ(gone.kind, 13);
  EXPECT_EQ(gone.value, 1);
  gfx::SELDWI(1);
  gfx::BGNPIC(2);
  gfx::LINE(0.1f, 0.1f, 0);
  gfx::LINE(0.9f, 0.9f, 1);
  gfx::ENDPIC();
  plat::screen_update();
  (void)plat::screen_pending();
  gfx::RLSDEV(kScreen);
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(errors.find("X protocol error"), std::string::npos) << errors;
}

}  // namespace
