// The owner's message of a new device window and the close requests of our windows, on an X
// server of its own. A small X client of this test (a child mode) owns a window and writes down
// every ClientMessage it gets, or sends one to a window of ours: the owner of a top-level window
// (its main window) and of a window made inside it are told the new window's id; a window drawn
// straight into the owner's is not told; and a message of any other type than the window
// manager's, whose first word is WM_DELETE_WINDOW, closes neither a device window, nor a text
// window, nor a modal box. The same client hears the display's bell, which the printer's beep
// rings as the screen's does.
#include <poll.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "devices/printer/wprside.h"
#include "devices/screen/wscside.h"
#include "graphics/gfxdevice.h"
#include "graphics/gfxdwin.h"
#include "platform/screen.h"
#include "platform/textwin.h"
#include "tests/devices/screen_server.h"
#include "tests/graphics/gfx_fixture.h"
#include "tests/support/child_mode.h"
#include "tests/support/process.h"
#include "tests/support/xserver.h"

// Last: its macros (None, Status, Bool) would break the headers above.
#include <X11/Xlib.h>
#include <X11/XKBlib.h>

namespace {

namespace fs = std::filesystem;

constexpr int kScreen = 72;
constexpr const char* kOwnerTitle = "OWNER OF DEVICE WINDOWS";

// The owner: a mapped window of its own; each ClientMessage it gets is one line "TYPE 0xID"
// on standard output, and each ring of the display's bell a line "BELL", for a minute or until
// it is ended.
MX_CHILD_MODE(x_owner) {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return 3;
  const ::Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 600, 40, 300, 200, 0, 0,
                                         WhitePixel(d, DefaultScreen(d)));
  XStoreName(d, w, kOwnerTitle);
  XMapWindow(d, w);
  int xkb_opcode = 0, xkb_event = -1, xkb_error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
  if (XkbQueryExtension(d, &xkb_opcode, &xkb_event, &xkb_error, &major, &minor))
    XkbSelectEvents(d, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
  XFlush(d);
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < until) {
    if (XPending(d) == 0) {
      pollfd p{ConnectionNumber(d), POLLIN, 0};
      (void)poll(&p, 1, 100);
      continue;
    }
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == xkb_event && reinterpret_cast<XkbAnyEvent*>(&e)->xkb_type == XkbBellNotify) {
      std::printf("BELL\n");
      std::fflush(stdout);
    }
    if (e.type != ClientMessage) continue;
    char* type = XGetAtomName(d, e.xclient.message_type);
    std::printf("%s 0x%lx\n", type != nullptr ? type : "?", static_cast<unsigned long>(e.xclient.data.l[0]));
    std::fflush(stdout);
    if (type != nullptr) XFree(type);
  }
  XCloseDisplay(d);
  return 0;
}

// The sender: to window ARGS[0] (hex) a ClientMessage of type ARGS[1] whose first word is the
// atom ARGS[2].
MX_CHILD_MODE(x_send) {
  if (args.size() != 3) return 2;
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return 3;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = static_cast<::Window>(std::stoul(args[0], nullptr, 16));
  e.xclient.message_type = XInternAtom(d, args[1].c_str(), False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, args[2].c_str(), False));
  const Status sent = XSendEvent(d, e.xclient.window, False, NoEventMask, &e);
  XSync(d, False);
  XCloseDisplay(d);
  return sent != 0 ? 0 : 1;
}

class ScreenOwner : public gfxtest::GfxTest {
 protected:
  void SetUp() override {
    gfxtest::GfxTest::SetUp();
    for (const char* tool : {"Xvfb", "xwininfo", "xdotool"})
      if (!mxtest::have_tool(tool)) GTEST_SKIP() << tool << " is not installed";
    screen_.make_folder("mlx_screen_owner");
    ASSERT_TRUE(screen_.start());
  }
  void TearDown() override {
    screen_.end([this] {
      mxtest::reset_all_modules();  // the text windows and their connection
      if (owner_ > 0) {
        ::kill(owner_, SIGTERM);
        (void)mxtest::wait_process(owner_);
      }
    });
    gfxtest::GfxTest::TearDown();
  }
  // Starts the owner; its window's id ("0x...").
  std::string start_owner() {
    owner_ = mxtest::start_process({mxtest::self_path(), "--child", "x_owner"},
                                   {.folder = {}, .input = {}, .output = screen_.dir / "owner.log", .error = {}, .env = {}});
    std::string id;
    if (owner_ > 0)
      (void)mxtest::wait_for([&] { return !(id = screen_.server.window(kOwnerTitle)).empty(); }, 60);
    return id;
  }
  std::vector<std::string> owner_lines() {
    std::istringstream in(mxtest::read_file(screen_.dir / "owner.log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  void send(const std::string& window, const std::string& type, const std::string& word) {
    ASSERT_EQ(mxtest::run_process({mxtest::self_path(), "--child", "x_send", window, type, word}), 0);
  }
  // Whether window W is told closed within half a second of events.
  static bool device_window_closed(int w) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    for (plat::ScreenEvent e; std::chrono::steady_clock::now() < until;)
      if (plat::screen_next_event(e, 50) && e.kind == plat::ScreenEvent::close && e.window == w) return true;
    return false;
  }

  screentest::ScreenOnServer screen_;
  int owner_ = -1;
};

TEST_F(ScreenOwner, TheOwnerOfANewWindowIsToldItsId) {
  const std::string owner = start_owner();
  ASSERT_FALSE(owner.empty());
  const auto handle = static_cast<std::int32_t>(std::stol(owner, nullptr, 16));
  // The owner's window stands as the main window: window 1, top-level, is its to know of.
  const std::array<std::int32_t, 1> main_window = {handle};
  gfx::DEVOPT(main_window, -14, {}, 0, {}, 0);
  gfx::NITDEV(kScreen);
  ASSERT_EQ(plat::screen_mode(), plat::ScreenMode::x11);
  gfx::NITDWI(3, 3, handle);  // inside the owner's window
  gfx::NITDWI(4, 2, 1);       // inside window 1: ours is the owner
  gfx::NITDWI(5, 4, handle);  // the owner's window itself: no message
  plat::screen_update();
  std::vector<std::string> expected;
  for (const char* title : {"QELD-F 01", "QELD-F 03"})
    expected.push_back(std::string("QELD_NEW_WINDOW ") + screen_.server.window(title));
  EXPECT_TRUE(mxtest::wait_for([&] { return owner_lines().size() >= 2; }, 30));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a late third would show now
  EXPECT_EQ(owner_lines(), expected) << screen_.server.run("xwininfo -root -tree");
  // Window 1 got the message of window 4 and is still open.
  EXPECT_FALSE(device_window_closed(1));
  EXPECT_TRUE(plat::screen_exists(4));
  gfx::RLSDEV(kScreen);
}

TEST_F(ScreenOwner, OurOwnMainWindowTakesTheMessageAndGoesOn) {
  ASSERT_EQ(plat::screen_open(), plat::ScreenMode::x11);
  const std::int64_t main = plat::main_window_create("MAIN OF THE RUN", 0, 0, 500, 100);
  ASSERT_NE(main, 0);
  const std::array<std::int32_t, 1> main_window = {static_cast<std::int32_t>(main)};
  gfx::DEVOPT(main_window, -14, {}, 0, {}, 0);
  gfx::NITDEV(kScreen);
  EXPECT_FALSE(device_window_closed(1));
  EXPECT_TRUE(plat::screen_exists(1));
  char hex[32];
  std::snprintf(hex, sizeof hex, "0x%llx", static_cast<unsigned long long>(main));
  EXPECT_NE(screen_.server.run("xwininfo -id " + std::string(hex)).find("MAIN OF THE RUN"), std::string::npos);
  gfx::RLSDEV(kScreen);
}

// A ClientMessage whose first word is WM_DELETE_WINDOW closes a window of ours only when it is
// of the type WM_PROTOCOLS.
TEST_F(ScreenOwner, OnlyTheWindowManagersCloseRequestCloses) {
  ASSERT_EQ(plat::screen_open(), plat::ScreenMode::x11);
  // A device window.
  ASSERT_TRUE(plat::screen_create(1, 0, 10, 10, 200, 100, "DEVICE WINDOW", false, 0xFFFFFF));
  plat::screen_update();
  std::string device;
  ASSERT_TRUE(mxtest::wait_for([&] { return !(device = screen_.server.window("DEVICE WINDOW")).empty(); }));
  send(device, "QELD_NEW_WINDOW", "WM_DELETE_WINDOW");
  EXPECT_FALSE(device_window_closed(1));
  send(device, "WM_PROTOCOLS", "WM_DELETE_WINDOW");
  EXPECT_TRUE(device_window_closed(1));

  // A text window.
  static int closed = 0;
  closed = 0;
  plat::textwin_set_hooks({.closed = [](int, const plat::TextWinRect&) { ++closed; }});
  const int id = plat::textwin_create("TEXT WINDOW", {300, 10, 600, 210});
  ASSERT_NE(id, 0);
  plat::textwin_show(id);
  std::string text;
  ASSERT_TRUE(mxtest::wait_for([&] { return !(text = screen_.server.window("TEXT WINDOW")).empty(); }));
  send(text, "QELD_NEW_WINDOW", "WM_DELETE_WINDOW");
  (void)mxtest::wait_for([&] { plat::textwin_read_events(); return closed > 0; }, 1);
  EXPECT_EQ(closed, 0);
  EXPECT_TRUE(plat::textwin_exists(id));
  send(text, "WM_PROTOCOLS", "WM_DELETE_WINDOW");
  EXPECT_TRUE(mxtest::wait_for([&] { plat::textwin_read_events(); return closed > 0; }));
  EXPECT_FALSE(plat::textwin_exists(id));

  // A modal box asking Yes or No: the other message leaves it up, Y answers it.
  auto user = std::async(std::launch::async, [&] {
    std::string box;
    if (!mxtest::wait_for([&] { return !(box = screen_.server.window("A BOX\"")).empty(); }, 60)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    send(box, "QELD_NEW_WINDOW", "WM_DELETE_WINDOW");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    (void)screen_.server.run("xdotool key --window " + box + " y");
  });
  EXPECT_TRUE(plat::screen_box("A BOX", "Go on?", true));
  user.get();
}

// The printer's beep is the screen's: the display's bell rings.
TEST_F(ScreenOwner, ThePrintersBeepRingsTheDisplaysBell) {
  ASSERT_FALSE(start_owner().empty());
  ASSERT_EQ(plat::screen_open(), plat::ScreenMode::x11);
  dev::wpr::page_side().beep();
  EXPECT_TRUE(mxtest::wait_for([&] { return !owner_lines().empty(); }, 10));
  EXPECT_EQ(owner_lines(), std::vector<std::string>{"BELL"});
}

}  // namespace
