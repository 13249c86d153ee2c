// The driver library's small routines (the debugging box on an X server of its own, found by
// its caption with xwininfo and closed with xdotool) and a plot file that cannot be written.
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <future>

#include "devices/drvmisc.h"
#include "graphics/gfxdevice.h"
#include "graphics/gfxline.h"
#include "graphics/gfxpicture.h"
#include "platform/screen.h"
#include "platform/textwin.h"
#include "tests/devices/screen_server.h"
#include "tests/graphics/gfx_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/xserver.h"

using namespace gfxtest;

namespace {

TEST(DriverLibrary, VersionAndClock) {
  std::string name(10, '#'), title, version(3, '#'), update(1, '#'), fifth(1, '#'), date(11, '#');
  dev::QDRVRS(name, title, version, update, fifth, date);
  EXPECT_EQ(name, "QELDDRV   ");
  EXPECT_EQ(title, "QELD driver library");
  EXPECT_EQ(version, "1.3");
  EXPECT_EQ(update, " ");
  EXPECT_EQ(date, "10-FEB-2004");
  EXPECT_EQ(dev::elapsed_between(100, 86000), 500);   // a midnight in between
  EXPECT_EQ(dev::elapsed_between(500.7f, 100), 400);
  EXPECT_EQ(dev::CHNSCS(1.5f), -1.5f);
  EXPECT_GE(dev::CPUSCS(0), 0);
  dev::DUMTXT("anything");
}

class Timing : public GfxTest {};

TEST_F(Timing, MeasureAndPrint) {
  dev::drvmisc_reset_for_tests();
  float wall = 0, cpu = 0, channel = 0;
  dev::TIMUSE(wall, cpu, channel, 0);
  EXPECT_GE(wall, 0);
  dev::TIMUSE(wall, cpu, channel, 1);
  EXPECT_GE(wall, 0);
  EXPECT_LT(wall, 60);
  EXPECT_GE(cpu, 0);
  ReportCapture cap;
  dev::TIMUSE(wall, cpu, channel, 3);
  dev::TIMUSE(wall, cpu, channel, -5);
  const auto lines = cap.lines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "TIME USED  (IN SECONDS)");
  EXPECT_TRUE(lines[1].starts_with(" CPU TIME        :"));
  EXPECT_EQ(lines[1].size(), 28u);
  EXPECT_TRUE(lines[5].starts_with("CPU Time:"));
  EXPECT_NE(lines[5].find("   Clock Time:"), std::string::npos);
}

class DebugBox : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xwininfo", "xprop", "xwd", "xdotool", "convert", "fc-match"})
      if (!mxtest::have_tool(tool)) GTEST_SKIP() << tool << " is not installed";
    mxtest::reset_all_modules();
    screen_.make_folder("mlx_debug_box");
    ASSERT_TRUE(screen_.start());
  }
  // The box's text window and its connection go with the modules, before the server.
  void TearDown() override { screen_.end([] { mxtest::reset_all_modules(); }); }
  screentest::ScreenOnServer screen_;
};

// The box stands over its owner with the caption it is given, shows the value as "%i" writes
// it (its text as wide as ImageMagick sets it) and keeps the call until Return closes it.
TEST_F(DebugBox, ShowsTheValueOverItsOwnerUntilReturnClosesIt) {
  ASSERT_EQ(plat::screen_open(), plat::ScreenMode::x11);
  const std::int64_t owner = plat::main_window_create("OWNER OF THE BOX", 0, 0, 200, 100);
  ASSERT_NE(owner, 0);
  char owner_hex[32];
  std::snprintf(owner_hex, sizeof owner_hex, "0x%llx", static_cast<unsigned long long>(owner));
  for (const std::int32_t value : {-2147483647 - 1, 42}) {
    char text[16];
    std::snprintf(text, sizeof text, "%i", value);
    SCOPED_TRACE(text);
    struct Seen {
      bool found = false, returned_before = true;
      std::string transient;
      long ink = -1;
    };
    std::atomic<bool> returned{false};
    // What a user sees of the box, while the call waits; then Return.
    auto look = std::async(std::launch::async, [&] {
      Seen seen;
      std::string box;
      seen.found = mxtest::wait_for([&] { return !(box = screen_.server.window("Debug value\"")).empty(); }, 120);
      if (!seen.found) return seen;
      seen.returned_before = returned;
      seen.transient = screen_.server.run("xprop -id " + box + " WM_TRANSIENT_FOR");
      const std::filesystem::path shot = screen_.dir / "box.png";
      (void)mxtest::wait_for([&] {
        std::filesystem::remove(shot);
        // Painted once it is exposed: wait for the text's pixels.
        return screen_.server.screenshot(box, shot) && mxtest::ink_width(shot, 8, 10, 300, 60) > 5;
      }, 120);
      seen.ink = mxtest::ink_width(shot, 8, 10, 300, 60);
      (void)screen_.server.run("xdotool key --window " + box + " Return");
      return seen;
    });
    dev::DBGBOX(owner, "Debug value", value);
    returned = true;
    const Seen seen = look.get();
    ASSERT_TRUE(seen.found) << screen_.server.run("xwininfo -root -tree");
    EXPECT_FALSE(seen.returned_before);
    EXPECT_NE(seen.transient.find(owner_hex), std::string::npos) << seen.transient << " " << owner_hex;
    EXPECT_NEAR(seen.ink, mxtest::label_ink_width(text, "Arial", 14), 3);
    EXPECT_TRUE(screen_.server.window("Debug value\"").empty());
  }
}

// With no window opened before, the box opens the screen's connection to the display DISPLAY
// names, and waits there until Return closes it.
TEST_F(DebugBox, OpensTheDisplayWhenNoWindowWasOpenedBefore) {
  ASSERT_EQ(plat::screen_mode(), plat::ScreenMode::closed);
  std::atomic<bool> returned{false};
  auto look = std::async(std::launch::async, [&] {
    std::string box;
    (void)mxtest::wait_for([&] { return returned || !(box = screen_.server.window("First box\"")).empty(); }, 120);
    if (box.empty()) return false;
    const std::filesystem::path shot = screen_.dir / "first.png";
    (void)mxtest::wait_for([&] {
      std::filesystem::remove(shot);
      return screen_.server.screenshot(box, shot) && mxtest::ink_width(shot, 8, 10, 300, 60) > 5;
    }, 120);
    (void)screen_.server.run("xdotool key --window " + box + " Return");
    return true;
  });
  dev::DBGBOX(0, "First box", 7);
  returned = true;
  EXPECT_TRUE(look.get()) << "no box on the display";
  EXPECT_EQ(plat::screen_mode(), plat::ScreenMode::x11);
}

class PlotFile : public GfxTest {};

// The disk fills up while the plot is written; whatever the driver is asked in between (a status
// query, an escape that clears its status word), the release reports the incomplete file.
TEST_F(PlotFile, WriteErrorIsReportedAtTheRelease) {
  struct Case {
    const char* between;
    int control, escape;  // control request sent after the failure (0: none), DRVCP(1)
  };
  for (const Case c : {Case{"nothing", 0, 0}, Case{"a status query", 'C', 0},
                       Case{"a line cap escape", 'I', 2335}}) {
    reset();
    const std::string path = (mxtest::make_scratch_dir("gfx_full_disk") / "plot.ps").string();
    const int fd = gfx::PLFNAM(1, path);
    ASSERT_GE(fd, 3);
    const std::int32_t opt[2] = {fd, 1};
    gfx::NITOPT(opt, 2);
    gfx::NITDEV(90);
    gfx::BGNPIC(1);
    plat::fail_next(plat::Sys::Write, ENOSPC);  // the next write is the plot file's
    gfx::LINE(0, 0, 0);
    gfx::LINE(1, 1, 1);
    gfx::ENDPIC();
    if (c.control != 0) {
      gfx::DriverBlock& d = gfx::DRVCOM();
      d.CP(1) = c.escape;
      d.CP(2) = 1;
      d.iw(1) = 1;
      gfx::SNDCTL(2, c.control);
    }
    ReportCapture cap;
    gfx::RLSDEV(90);
    const auto lines = cap.lines();
    ASSERT_EQ(lines.size(), 7u) << c.between;
    EXPECT_EQ(lines[0], report(35, 2, 0, 0, 0, 0)[0]) << c.between;
    EXPECT_EQ(lines[1], report(0, 2, 0, 0, 0, 0)[1]);
    EXPECT_EQ(lines[5], report(0, 0, 0, 0, 0, 90)[5]);
    EXPECT_EQ(gfx::K().cur_slot, 0);
    EXPECT_FALSE(plat::gf_is_open(fd));
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
  }
}

}  // namespace
