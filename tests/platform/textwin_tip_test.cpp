// A text window button's tip on an X server of its own: the pointer moved onto the button with
// xdotool shows the tip (xwininfo), also while a modal box waits; and the tip goes with its
// window, whether that is unmapped (as a minimise does) or destroyed (as its close does), while
// the pointer stays where it was.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "platform/textwin.h"
#include "tests/support/test_support.h"
#include "tests/support/xserver.h"

namespace {

class TextWinTip : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xwininfo", "xdotool"})
      if (!mxtest::have_tool(tool)) GTEST_SKIP() << tool << " is not installed";
    mxtest::reset_all_modules();
    ASSERT_TRUE(server_.start());
    display_.emplace(server_.display());
    plat::screen_force_headless(false);
    ASSERT_EQ(plat::screen_open(), plat::ScreenMode::x11);
  }
  void TearDown() override {
    // The connection goes before its server.
    mxtest::reset_all_modules();
    plat::screen_force_headless(true);
    display_.reset();
    server_.kill();
  }
  // A shown window "TIPS" with one button " A " whose tip is "Tip of A".
  int make_window() {
    const int id = plat::textwin_create("TIPS", {10, 10, 410, 310});
    const std::vector<std::string> labels{" A "}, tips{"Tip of A"};
    const std::vector<plat::TextWinRect> buttons{{10, 250, 80, 275}};
    plat::textwin_layout(id, {0, 0, 400, 240}, labels, tips, buttons);
    plat::textwin_show(id);
    return id;
  }
  bool viewable(const std::string& id) {
    return !id.empty() && server_.run("xwininfo -id " + id).find("IsViewable") != std::string::npos;
  }
  // Reads the window's events (as a waiting run does) until the tip is shown, or gone.
  bool tip_becomes(bool shown) {
    return mxtest::wait_for([&] {
      plat::textwin_read_events();
      return viewable(server_.window("Tip of A\"")) == shown;
    }, 120);
  }
  mxtest::XServer server_;
  std::optional<mxtest::DisplayNamed> display_;
};

TEST_F(TextWinTip, TheTipGoesWithItsWindow) {
  const int id = make_window();
  ASSERT_TRUE(mxtest::wait_for([&] { return viewable(server_.window(" A \"")); }, 120));
  (void)server_.run("xdotool mousemove --window " + server_.window(" A \"") + " 5 5");
  ASSERT_TRUE(tip_becomes(true)) << server_.run("xwininfo -root -tree");
  (void)server_.run("xdotool windowunmap " + server_.window("TIPS\""));
  EXPECT_TRUE(tip_becomes(false));

  // Shown again under the pointer, the button has its tip again; destroyed, the tip goes.
  plat::textwin_show(id);
  ASSERT_TRUE(tip_becomes(true));
  plat::textwin_destroy(id);
  EXPECT_TRUE(tip_becomes(false));
}

// A box reads the events while it waits, and wakes for the tip although no event follows the
// pointer's arrival.
TEST_F(TextWinTip, TheTipShowsWhileABoxWaits) {
  (void)make_window();
  ASSERT_TRUE(mxtest::wait_for([&] { return viewable(server_.window(" A \"")); }, 120));
  std::atomic<bool> answered{false};
  auto user = std::async(std::launch::async, [&] {
    std::string box;
    if (!mxtest::wait_for([&] { return !(box = server_.window("A BOX\"")).empty(); }, 120)) return false;
    (void)server_.run("xdotool mousemove --window " + server_.window(" A \"") + " 5 5");
    const bool shown = mxtest::wait_for([&] { return viewable(server_.window("Tip of A\"")); }, 120);
    const bool box_still_waits = !answered;
    (void)server_.run("xdotool key --window " + box + " Return");
    return shown && box_still_waits;
  });
  EXPECT_TRUE(plat::screen_box("A BOX", "Waiting", false));
  answered = true;
  EXPECT_TRUE(user.get());
}

}  // namespace
