// The screen's windows: a window made the child of another goes when its new parent goes, on
// the headless screen and on an X server of its own (where the X window moves under the new
// parent too, as xwininfo shows).
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/screen.h"
#include "tests/support/xserver.h"

namespace {

// Windows 1 and 5 at the top, 2 and 3 children of 1; then 3 goes under 2 and 2 under 5.
void make_and_reparent() {
  ASSERT_TRUE(plat::screen_create(1, 0, 10, 10, 400, 300, "ONE", false, 0xFFFFFF));
  ASSERT_TRUE(plat::screen_create(2, 1, 10, 10, 200, 150, "TWO", false, 0xFFFFFF));
  ASSERT_TRUE(plat::screen_create(3, 1, 220, 10, 100, 100, "THREE", false, 0xFFFFFF));
  ASSERT_TRUE(plat::screen_create(5, 0, 500, 10, 300, 300, "FIVE", false, 0xFFFFFF));
  EXPECT_TRUE(plat::screen_reparent(3, 2));
  EXPECT_TRUE(plat::screen_reparent(2, 5));
  // Not under itself nor under its own child; not under a window that is not made.
  EXPECT_FALSE(plat::screen_reparent(5, 5));
  EXPECT_FALSE(plat::screen_reparent(5, 3));
  EXPECT_FALSE(plat::screen_reparent(3, 9));
}

// Window 5 goes, and with it 2 and 3 under it; window 1 stays.
void destroy_new_parent() {
  plat::screen_destroy(5);
  EXPECT_FALSE(plat::screen_exists(5));
  EXPECT_FALSE(plat::screen_exists(2));
  EXPECT_FALSE(plat::screen_exists(3));
  EXPECT_TRUE(plat::screen_exists(1));
}

class ScreenWindows : public ::testing::Test {
 protected:
  void TearDown() override {
    // The connection goes before its server.
    plat::screen_reset_for_tests();
    plat::screen_force_headless(true);  // the screen of a test is the headless one
    server_.kill();
  }
  mxtest::XServer server_;
};

TEST_F(ScreenWindows, AReparentedWindowGoesWithItsNewParent) {
  plat::screen_force_headless(true);
  ASSERT_EQ(plat::screen_open(), plat::ScreenMode::headless);
  make_and_reparent();
  destroy_new_parent();
}

TEST_F(ScreenWindows, OnTheServerTheWindowMovesUnderItsNewParent) {
  if (!mxtest::have_tool("Xvfb") || !mxtest::have_tool("xwininfo"))
    GTEST_SKIP() << "the X test tools are not installed";
  mxtest::XServer& server = server_;
  ASSERT_TRUE(server.start());
  plat::screen_force_headless(false);
  const char* before = std::getenv("DISPLAY");
  const std::string saved = before != nullptr ? before : "";
  setenv("DISPLAY", server.display().c_str(), 1);
  const plat::ScreenMode mode = plat::screen_open();
  if (before != nullptr) {
    setenv("DISPLAY", saved.c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
  ASSERT_EQ(mode, plat::ScreenMode::x11);
  make_and_reparent();
  plat::screen_update();
  // The tree of window FIVE: TWO under it, THREE under TWO (deeper indentation).
  const auto tree_of = [&](const std::string& title) {
    const std::string id = server.window(title);
    return id.empty() ? std::string() : server.run("xwininfo -tree -id " + id);
  };
  const std::string five = tree_of("FIVE");
  EXPECT_NE(five.find("\"TWO\""), std::string::npos) << five;
  EXPECT_NE(five.find("\"THREE\""), std::string::npos) << five;
  const std::string two = tree_of("TWO");
  EXPECT_NE(two.find("Parent window id: " + server.window("FIVE")), std::string::npos) << two;
  const std::string one = tree_of("ONE");
  EXPECT_EQ(one.find("\"THREE\""), std::string::npos) << one;
  destroy_new_parent();
  EXPECT_TRUE(server.window("THREE").empty()) << server.run("xwininfo -root -tree");
  EXPECT_FALSE(server.window("ONE").empty());
}

}  // namespace
