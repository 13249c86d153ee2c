// The screen on an X server of a test's own: the server, DISPLAY naming it, a scratch folder,
// and their end in the one order that holds: the window side and its connection go before the
// server, with whatever else must go while the server still lives in between.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "devices/screen/wscside.h"
#include "platform/screen.h"
#include "tests/support/test_support.h"
#include "tests/support/xserver.h"

namespace screentest {

struct ScreenOnServer {
  // The scratch folder named for STEM.
  void make_folder(const std::string& stem) { dir = mxtest::make_scratch_dir(stem); }
  // Starts the server, names it in DISPLAY and takes the screen out of its headless mode;
  // false when the server did not start.
  [[nodiscard]] bool start() {
    if (!server.start()) return false;
    display.emplace(server.display());
    plat::screen_force_headless(false);
    return true;
  }
  // The window side and its connection end, then BETWEEN runs (another program of the server
  // ended, say), then DISPLAY is given back, the server ends and the folder goes.
  void end(const std::function<void()>& between = {}) {
    dev::wsc::wscside_reset_for_tests();
    plat::screen_force_headless(true);
    if (between) between();
    display.reset();
    server.kill();
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }

  mxtest::XServer server;
  std::optional<mxtest::DisplayNamed> display;
  std::filesystem::path dir;
};

}  // namespace screentest
