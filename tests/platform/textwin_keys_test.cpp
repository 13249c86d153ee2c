// The text area's key filter on an X server of its own, through its installer: the area takes
// its keys from then on (xwininfo -events), Enter typed there (xdotool) changes nothing, and the
// mouse still selects through the filter.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "platform/textwin.h"
#include "tests/support/test_support.h"
#include "tests/support/xserver.h"

namespace {

struct Seen {
  std::vector<std::string> calls;
};
Seen& seen() {
  static Seen s;
  return s;
}

class TextWinKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xwininfo", "xdotool"})
      if (!mxtest::have_tool(tool)) GTEST_SKIP() << tool << " is not installed";
    mxtest::reset_all_modules();
    seen() = {};
    ASSERT_TRUE(server_.start());
    display_.emplace(server_.display());
    plat::screen_force_headless(false);
    ASSERT_EQ(plat::screen_open(), plat::ScreenMode::x11);
  }
  void TearDown() override {
    mxtest::reset_all_modules();  // the connection goes before its server
    plat::screen_force_headless(true);
    display_.reset();
    server_.kill();
  }
  // The events someone selected on window ID.
  std::string wanted(const std::string& id) {
    const std::string events = server_.run("xwininfo -events -id " + id);
    const auto at = events.find("Someone wants these events:");
    const auto end = events.find("Do not propagate");
    return at == std::string::npos ? std::string() : events.substr(at, end - at);
  }
  mxtest::XServer server_;
  std::optional<mxtest::DisplayNamed> display_;
};

TEST_F(TextWinKeys, TheFilterSwallowsEnterAndPassesTheMouseOn) {
  plat::textwin_set_hooks({
      .view = [](int) { return plat::TextWinView{"FIRST LINE\r\nSECOND LINE\r\n", 0, 0, 0}; },
      .button = [](int, int slot) { seen().calls.push_back("button " + std::to_string(slot)); },
      .select = [](int, std::size_t b, std::size_t e) {
        if (b != e) seen().calls.push_back("select " + std::to_string(b) + "-" + std::to_string(e));
      },
      .scroll = [](int, int line) { seen().calls.push_back("scroll " + std::to_string(line)); },
      .closed = [](int, const plat::TextWinRect&) { seen().calls.push_back("closed"); },
  });
  const int id = plat::textwin_create("KEYS", {10, 10, 410, 310});
  plat::textwin_layout(id, {0, 0, 400, 300}, {}, {}, {});
  plat::textwin_show(id);
  std::string top;
  ASSERT_TRUE(mxtest::wait_for([&] { return !(top = server_.window("KEYS\"")).empty(); }));
  // The text area is the top window's one child.
  const std::string children = server_.run("xwininfo -children -id " + top);
  const auto at = children.find("0x", children.find("child:"));
  ASSERT_NE(at, std::string::npos) << children;
  const std::string area = children.substr(at, children.find(' ', at) - at);
  EXPECT_EQ(wanted(area).find("KeyPress"), std::string::npos);

  plat::textwin_filter_enter(id);
  EXPECT_NE(wanted(area).find("KeyPress"), std::string::npos) << wanted(area);
  EXPECT_NE(wanted(area).find("KeyRelease"), std::string::npos);
  (void)server_.run("xdotool key --window " + area + " Return KP_Enter a");
  // A drag over the first characters selects them through the filter.
  (void)server_.run("xdotool mousemove --window " + area + " 3 8 mousedown 1 mousemove --window " + area +
                    " 40 8 mouseup 1");
  EXPECT_TRUE(mxtest::wait_for([&] {
    plat::textwin_read_events();
    return !seen().calls.empty();
  }));
  plat::textwin_read_events();
  ASSERT_FALSE(seen().calls.empty());
  EXPECT_EQ(seen().calls.front().rfind("select 0-", 0), 0u) << seen().calls.front();
  for (const std::string& call : seen().calls) EXPECT_EQ(call.rfind("select ", 0), 0u) << call;
  EXPECT_TRUE(plat::textwin_exists(id));
}

}  // namespace
