// A PICK session through the real marlinex on the headless screen: an event script types the
// answers of DIVO into the prompt window, then picks DEFINE, SMOOTHING-OF-SPECTRUM, ON, END and
// EXIT in the alternatives panel (35 rows a window). The data base holds what the same commands
// typed with the LINE interface give, its command log replays with LINE, and the menu windows
// at the last command question match their golden image.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "session_fixture.h"
#include "tests/support/images.h"
#include "tests/support/menu_frames.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kTable = "HEADING OF THE TABLE\nTIME  SURGE  HEAVE\n0.0 1.0 2.0\n0.5 1.5 2.5\n";

std::string shell(const std::string& command) { return mxtest::shell_output(command); }

// A press and release at the middle of row ROW of the alternatives panel.
std::string pick_row(int row) {
  const double y = 1.0 - (row - 0.5) / 35.0;
  char line[80];
  std::snprintf(line, sizeof line, "press 5 1 0.5 %.4f\nrelease 5 1 0.5 %.4f\n", y, y);
  return line;
}

std::string script() {
  std::string s;
  std::string answers = e2e_test::kImportTable;
  for (std::size_t at = 0, nl; (nl = answers.find('\n', at)) != std::string::npos; at = nl + 1) {
    const std::string a = answers.substr(at, nl - at);
    if (!a.empty()) s += "text 2 " + a + "\n";
    s += "code 2 13\n";
  }
  // DEFINE (row 2 of the command words), SMOOTHING-OF-SPECTRUM (row 6), ON (row 2 after OFF),
  // END (row 11 of the settings), EXIT (row 11 of the command words).
  for (int row : {2, 6, 2, 11, 11}) s += pick_row(row);
  return s;
}

class PickMenu : public e2e_test::TableSession {
 protected:
  // The run of the script EVENTS on the headless screen, its pages in the scratch folder.
  void run_picked(const std::string& events = script()) {
    write("t.DAT", kTable);
    write("s.evs", events);
    mxtest::ProcessSpec spec{.folder = dir_,
                             .input = {},
                             .output = dir_ / "stdout.txt",
                             .error = dir_ / "stderr.txt",
                             .env = {"DISPLAY=", "TALVO_EVENT_SCRIPT=" + (dir_ / "s.evs").string()}};
    ASSERT_EQ(mxtest::run_process({MARLINEX_BINARY, "/INTERFACE=PICK", "/STATUS=NEW", "/NAME=PICKED"}, spec), 0)
        << read("stdout.txt");
  }
  // The pages of device window W, in their order.
  std::vector<std::string> pages_of(int w) const {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "PICKED-W%02d-", w);
    std::vector<std::string> pages;
    for (const auto& e : fs::directory_iterator(dir_)) {
      const std::string name = e.path().filename().string();
      if (name.rfind(prefix, 0) == 0) pages.push_back(name);
    }
    std::sort(pages.begin(), pages.end());
    return pages;
  }
  // The last page of device window W.
  fs::path last_page(int w) const {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "PICKED-W%02d-", w);
    fs::path last;
    for (const auto& e : fs::directory_iterator(dir_)) {
      const std::string name = e.path().filename().string();
      if (name.rfind(prefix, 0) == 0 && (last.empty() || name > last.filename().string())) last = e.path();
    }
    return last;
  }
};

TEST_F(PickMenu, PicksAndTypedAnswersStoreTheSettingAndReplayAsLines) {
  run_new("TYPED", kTable, "DEFINE\nSMOOTHING-OF-SPECTRUM\nON\nEND\n");
  fs::remove(dir_ / "MARLINEX.MLG");   // the output log of the typed run
  run_picked();
  const std::string out = read("stdout.txt");
  EXPECT_EQ(out.find("END-OF-FILE"), std::string::npos) << out;
  // The menu's own drawing reports no graphics error, on the output or in the output log.
  EXPECT_EQ(out.find("QELD ERROR"), std::string::npos) << out;
  EXPECT_EQ(read("stderr.txt").find("QELD ERROR"), std::string::npos) << read("stderr.txt");
  const std::string mlg = read("MARLINEX.MLG");
  EXPECT_FALSE(mlg.empty());
  EXPECT_EQ(mlg.find("QELD ERROR"), std::string::npos) << mlg;
  EXPECT_NE(read("PICKED.JNL").find(" SMOOTHING-OF-SPECTRUM ON"), std::string::npos) << read("PICKED.JNL");
  auto selections = [](const std::string& dump) { return dump.substr(dump.find("selection")); };
  EXPECT_EQ(selections(e2e_test::DumpDataBase((dir_ / "PICKED.MOD").string())),
            selections(e2e_test::DumpDataBase((dir_ / "TYPED.MOD").string())));

  // The menu windows at the last command question.
  const std::vector<fs::path> pages = {last_page(2), last_page(5), last_page(6), last_page(7)};
  for (const fs::path& p : pages) ASSERT_FALSE(p.empty());
  const fs::path menu = dir_ / "menu.png";
  shell("convert '" + pages[1].string() + "' '" + pages[2].string() + "' '" + pages[3].string() +
        "' +append '" + pages[0].string() + "' -append +repage '" + menu.string() + "' 2>&1");
  const fs::path golden = fs::path(MARLINEX_SOURCE_DIR) / "tests/e2e/data/pick_menu.png";
  const std::string ae = shell("compare -metric AE '" + menu.string() + "' '" + golden.string() + "' null: 2>&1");
  long differing = -1;
  try {
    differing = std::stol(ae);
  } catch (...) {
  }
  EXPECT_GE(differing, 0) << ae;
  EXPECT_LE(differing, 50) << "against " << golden;

  expect_replay_gives_same("PICKED");
}

// On the headless screen the entries keep the menu's 2.5 mm letters: every row of them is at
// least 2 mm high at the screen's 100 dots per inch (the capitals alone stand 9 pixels).
TEST_F(PickMenu, EntriesKeepTheirLettersOnTheHeadlessScreen) {
  run_picked();
  const mxtest::Image im = mxtest::read_image(last_page(5));
  ASSERT_GT(im.height, 0);
  std::vector<int> heights;
  for (int y = 0, top = -1; y <= im.height; ++y) {
    bool ink = false;
    for (int x = 0; y < im.height && x < im.width && !ink; ++x) ink = im.at(x, y) == 0;
    if (ink && top < 0) top = y;
    if (!ink && top >= 0) {
      heights.push_back(y - top);
      top = -1;
    }
  }
  ASSERT_GE(heights.size(), 11U);  // the eleven command words
  for (const int h : heights) EXPECT_GE(h, 2.0 * 100 / 25.4) << h << " pixels";
}

// A page is written only when its window changed: the panels drawn again for every question
// leave no page equal to the one before it of the same window. (The page writer is
// deterministic, so equal bytes are equal pixels.)
TEST_F(PickMenu, NoPageOfAWindowEqualsTheWindowsPageBefore) {
  run_picked();
  for (int w : {2, 5, 6, 7}) {
    const std::vector<std::string> pages = pages_of(w);
    ASSERT_FALSE(pages.empty()) << w;
    for (std::size_t k = 1; k < pages.size(); ++k)
      EXPECT_NE(read(pages[k - 1]), read(pages[k])) << pages[k - 1] << " and " << pages[k];
  }
}

// The prompt window writes its page when a line is entered or a question waits, not one a key:
// EXIT typed with a slip mended by backspaces leaves the same pages as EXIT typed straight,
// the question's empty box and the line entered.
TEST_F(PickMenu, ThePromptWindowWritesAPageALineNotAKey) {
  const auto prompt_pages = [this] {
    std::vector<std::string> pages;
    for (const std::string& page : pages_of(2)) {
      pages.push_back(read(page));
      fs::remove(dir_ / page);
    }
    return pages;
  };
  run_picked("text 2 EXIT\ncode 2 13\n");
  const std::vector<std::string> straight = prompt_pages();
  EXPECT_EQ(straight.size(), 2u);
  std::string slip = "text 2 EXITXXXXXXXXXX\n";
  for (int k = 0; k < 10; ++k) slip += "code 2 8\n";
  run_picked(slip + "code 2 13\n");
  const std::vector<std::string> mended = prompt_pages();
  EXPECT_EQ(mended.size(), straight.size());
  EXPECT_TRUE(mended == straight);
}

// Every entry of the panels, on every page of the run, keeps its letters inside its button:
// capitals below the top edge, descenders above the bottom edge, the longest entries (18
// characters) left of the right edge.
TEST_F(PickMenu, EntryTextsStayInsideTheirFrames) {
  run_picked();
  for (int w : {5, 6, 7}) {
    const std::vector<std::string> pages = pages_of(w);
    ASSERT_FALSE(pages.empty()) << w;
    for (const std::string& page : pages) {
      const std::vector<std::string> outside = mxtest::letters_outside_frames(mxtest::read_image(dir_ / page));
      EXPECT_TRUE(outside.empty()) << page << ": " << outside.size() << " faults, the first " << outside.front();
    }
  }
}

}  // namespace
