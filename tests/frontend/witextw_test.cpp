// The text windows without a display: appending and trimming, Stop, the first-line restore,
// the buttons and the layout of the children.
#include "devices/frontend/witextw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/frontend/frontend.h"
#include "tests/support/test_support.h"

namespace {

class TextWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    mxtest::reset_all_modules();
    ASSERT_EQ(fe::CirMsgWinCreate("MARLINEX  6.1-10", 77), 1);
    ASSERT_EQ(fe::CirPrintWinCreate("MARLINEX  6.1-10", 77), 1);
  }
  fe::TextWindow& msg() { return *fe::message_window(); }
  fe::TextWindow& prt() { return *fe::print_window(); }
};

// A line of N characters (the last a LF), so sizes are easy to count.
std::string line_of(std::size_t n, char c) { return std::string(n - 1, c) + "\n"; }

TEST_F(TextWindows, LinesGetCrLfAndShowTheWindow) {
  EXPECT_FALSE(msg().window.visible);
  EXPECT_EQ(fe::CirWriteMsg("one"), 1);
  EXPECT_EQ(fe::CirWriteMsg("\ntwo\r\nthree\n"), 1);
  EXPECT_EQ(msg().edit.text, "one\r\n\r\ntwo\r\nthree\r\n");
  EXPECT_TRUE(msg().window.visible);
  EXPECT_EQ(msg().shown, 1);
  EXPECT_EQ(fe::CirWriteMsg(nullptr), 1);
  EXPECT_EQ(msg().title, "MARLINEX  6.1-10    Message");
  EXPECT_EQ(prt().title, "MARLINEX  6.1-10    Print");

  // The console hooks reach the windows once they exist: blanks and NULs cut, CR LF added.
  fe::CirMsgLine(std::string("four   \0", 8), 8);
  EXPECT_EQ(msg().edit.text.substr(msg().edit.text.size() - 6), "four\r\n");
  fe::CirPrintLine("REPORT  ", 8);
  EXPECT_EQ(prt().edit.text, "REPORT\r\n");
}

TEST_F(TextWindows, WithoutRecordsTheLinesHaveNoWindow) {
  fe::textw_reset_for_tests();
  EXPECT_EQ(fe::CirWriteMsg("x"), 0);
  EXPECT_EQ(fe::CirWritePrint("x"), fe::kLineNoWindow);
  ASSERT_EQ(fe::CirMsgWinCreate("T", 0), 1);  // no main window: no record
  EXPECT_EQ(fe::message_window(), nullptr);
}

TEST_F(TextWindows, MessageTextLosesItsOldestHalfAtTheLimit) {
  // 300 lines of 100 characters fill the 30000 exactly; the next line trims from the first line
  // end at or after the middle (position 15000 is a line start, so the line end ends line 151).
  for (int i = 0; i < 300; ++i) ASSERT_EQ(fe::CirWriteMsg(line_of(99, 'a' + i % 26).c_str()), 1);
  ASSERT_EQ(msg().edit.text.size(), 30000u);
  fe::CirWriteMsg("new");
  const std::string& t = msg().edit.text;
  EXPECT_EQ(t.size(), 30000u - 15100u + 5u);
  EXPECT_EQ(t.substr(0, 3), std::string(3, 'a' + 151 % 26));  // line 152 comes first
  EXPECT_EQ(t.substr(t.size() - 5), "new\r\n");
  EXPECT_EQ(msg().edit.first_visible_line, 150 + 1 - 8);  // scrolled to the last lines
}

TEST_F(TextWindows, AnOverlongMessageLineReplacesTheText) {
  fe::CirWriteMsg("kept?");
  std::string big(30500, 'z');
  fe::CirWriteMsg(big.c_str());
  EXPECT_EQ(msg().edit.text, big + "\r\n");
  fe::CirWriteMsg("after");  // the next line trims the giant away: no line end in its first half
  EXPECT_EQ(msg().edit.text, "after\r\n");
}

TEST_F(TextWindows, PrintTextIsCutByTheLimitNotTrimmed) {
  for (int i = 0; i < 300; ++i) fe::CirWritePrint(line_of(99, 'p').c_str());
  fe::CirWritePrint("lost");
  EXPECT_EQ(prt().edit.text.size(), 30000u);
  EXPECT_EQ(prt().edit.text.substr(29995), "ppp\r\n");
}

TEST_F(TextWindows, StopDropsLaterPrintLinesForGood) {
  EXPECT_EQ(fe::CirWritePrint("before"), fe::kLineShown);
  prt().window.stop_press_waiting = true;  // pressed, not dispatched: the poll sees it
  EXPECT_EQ(fe::CirWritePrint("after"), fe::kLineStopped);
  prt().window.stop_press_waiting = false;
  EXPECT_EQ(fe::CirWritePrint("later"), fe::kLineStopped);
  EXPECT_EQ(prt().edit.text, "before\r\n");
  EXPECT_TRUE(fe::print_stopped());
  EXPECT_EQ(fe::CirWriteMsg("messages go on"), 1);
}

TEST_F(TextWindows, StopButtonOnlyStopsThePrintWindow) {
  ASSERT_TRUE(fe::TextWCommand(prt(), 1001));
  EXPECT_EQ(prt().labels[1], " Stop ");
  EXPECT_EQ(fe::CirWritePrint("x"), fe::kLineStopped);
  fe::textw_reset_for_tests();
  fe::TextWAddButton(" Stop ", "", [](fe::TextWindow&) {});
  fe::TextWindow* other = fe::TextWCreate(1, "Other", "Other", "", 80, 24, 100);
  EXPECT_EQ(other->button_ids[0], 1000);
  EXPECT_FALSE(fe::TextWCommand(*other, 1001));
}

TEST_F(TextWindows, ResumeAfterStopLetsLinesThroughRestoresOnceMoreAndTrims) {
  EXPECT_EQ(fe::CirPrintState(), fe::kLineShown);
  ASSERT_EQ(fe::CirWritePrint("before"), fe::kLineShown);  // the first line disarms the restore
  ASSERT_TRUE(fe::TextWCommand(prt(), 1001));               // " Stop "
  EXPECT_EQ(fe::CirPrintState(), fe::kLineStopped);
  EXPECT_EQ(fe::CirWritePrint("dropped"), fe::kLineStopped);

  fe::CirPrintResume();
  EXPECT_FALSE(fe::print_stopped());
  EXPECT_EQ(fe::CirPrintState(), fe::kLineShown);
  prt().window.minimised = true;
  EXPECT_EQ(fe::CirWritePrint("again"), fe::kLineShown);
  EXPECT_FALSE(prt().window.minimised);  // restored by the first line after the resume
  EXPECT_EQ(prt().edit.text, "before\r\nagain\r\n");
  // From now on the print window is trimmed at its limit as the message window is.
  EXPECT_EQ(prt().trim, 1);
  for (int i = 0; i < 400; ++i) fe::CirWritePrint(line_of(100, 'p').c_str());
  EXPECT_LE(prt().edit.text.size(), 30000u);
  EXPECT_EQ(prt().edit.text.find("again"), std::string::npos);

  // Without a print window the state is 0, once Stop was undone.
  fe::textw_reset_for_tests();
  EXPECT_EQ(fe::CirPrintState(), fe::kLineNoWindow);
  fe::CirPrintResume();
  EXPECT_EQ(fe::CirPrintState(), fe::kLineNoWindow);
}

TEST_F(TextWindows, FirstPrintLineRestoresAMinimisedWindowOnce) {
  prt().window.minimised = true;
  fe::CirWritePrint("first");
  EXPECT_FALSE(prt().window.minimised);
  prt().window.minimised = true;
  fe::CirWritePrint("second");
  EXPECT_TRUE(prt().window.minimised);
}

TEST_F(TextWindows, ClearAndPrintButtons) {
  static std::vector<std::string> printed;
  printed.clear();
  fe::set_hardcopy_sink([](fe::TextWindow&, std::string_view t) { printed.emplace_back(t); });
  fe::TextWCommand(prt(), 1003);  // Print Selected, empty window
  fe::TextWCommand(prt(), 1002);  // Print All, empty window
  fe::CirWritePrint("alpha");
  fe::CirWritePrint("beta");
  fe::TextWCommand(prt(), 1003);  // nothing selected
  prt().edit.sel_begin = 2;
  prt().edit.sel_end = 9;
  fe::TextWCommand(prt(), 1003);
  fe::TextWCommand(prt(), 1002);
  EXPECT_EQ(printed, (std::vector<std::string>{"pha\r\nbe", "alpha\r\nbeta\r\n"}));
  fe::TextWCommand(prt(), 1000);  // Clear
  EXPECT_EQ(prt().edit.text, "");
}

TEST_F(TextWindows, ClosedWindowComesBackEmptyAtItsPlace) {
  fe::CirWriteMsg("old");
  fe::TextWDestroyed(msg(), {5, 6, 700, 300});
  EXPECT_FALSE(msg().window.exists);
  fe::CirWriteMsg("new");
  EXPECT_TRUE(msg().window.visible);
  EXPECT_EQ(msg().edit.text, "new\r\n");
  EXPECT_EQ(msg().saved, (fe::Rect{5, 6, 700, 300}));
}

TEST_F(TextWindows, ButtonsGoBelowTheTextWhenFourLinesFit) {
  struct Case {
    int bottom;  // client height, cell 7 x 13: buttons 21 high, margin 4
    bool moved;
    int edit_bottom;
  };
  // (B - 8 - 21) / 13 > 3 needs B >= 81.
  for (const Case& c : {Case{81, true, 52}, Case{80, false, 80}, Case{400, true, 371}}) {
    fe::ChildLayout l = fe::TextWLayoutChildren(prt(), {0, 0, 600, c.bottom}, 7, 13);
    EXPECT_EQ(l.buttons_moved, c.moved) << c.bottom;
    EXPECT_EQ(l.edit, (fe::Rect{0, 0, 600, c.edit_bottom})) << c.bottom;
    EXPECT_EQ(l.button_count, 4);
  }
  fe::ChildLayout l = fe::TextWLayoutChildren(prt(), {0, 0, 600, 400}, 7, 13);
  // " Clear " is 7 characters: 59 wide; " Stop " 6: 52; the next starts after a 4 margin.
  EXPECT_EQ(l.buttons[0], (fe::Rect{4, 375, 63, 396}));
  EXPECT_EQ(l.buttons[1], (fe::Rect{67, 375, 119, 396}));
  EXPECT_EQ(l.buttons[3].right - l.buttons[3].left, 16 * 7 + 10);
  fe::ChildLayout plain = fe::TextWLayoutChildren(msg(), {0, 0, 600, 50}, 7, 13);
  EXPECT_EQ(plain.button_count, 0);
  EXPECT_EQ(plain.edit, (fe::Rect{0, 0, 600, 50}));
}

}  // namespace
