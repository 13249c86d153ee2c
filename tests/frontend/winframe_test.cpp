// The window interface without a display: the desktop placement of the text windows, what the
// text-window unit asks of its display side, and the console kept when there is no display.
#include "devices/frontend/winframe.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "devices/frontend/frontend.h"
#include "devices/frontend/witextw.h"
#include "services/switches.h"
#include "platform/screen.h"
#include "platform/textwin.h"
#include "services/teluma.h"
#include "tests/support/test_support.h"
#include "tests/support/xserver.h"

namespace {

class WindowFrame : public ::testing::Test {
 protected:
  void SetUp() override { mxtest::reset_all_modules(); }
};

TEST_F(WindowFrame, WindowsStackUpFromTheDesktopsBottomEdge) {
  ASSERT_EQ(fe::CirMsgWinCreate("P", 77), 1);
  ASSERT_EQ(fe::CirPrintWinCreate("P", 77), 1);
  const fe::Rect desktop{0, 0, 1024, 768};
  // A 7 x 12 cell, scroll bars of 17 and 21, no frame: 8 and 24 rows over 80 columns.
  const fe::Rect msg = fe::TextWPlace(*fe::message_window(), 0, desktop, 7, 12, 17, 21, 0, 0);
  const fe::Rect prt = fe::TextWPlace(*fe::print_window(), 1, desktop, 7, 12, 17, 21, 0, 0);
  EXPECT_EQ(msg, (fe::Rect{0, 768 - 117, 577, 768}));
  // The print window's bottom lies one print-window height above the desktop's bottom.
  EXPECT_EQ(prt, (fe::Rect{0, 768 - 2 * 309, 577, 768 - 309}));
  // A frame adds to the outer size, and a desktop not at the origin moves both.
  const fe::Rect framed = fe::TextWPlace(*fe::message_window(), 0, {100, 50, 900, 650}, 7, 12, 17, 21, 8, 30);
  EXPECT_EQ(framed, (fe::Rect{100, 650 - 147, 100 + 585, 650}));
  // Only records with a window are laid out, in table order.
  EXPECT_EQ(fe::TextWLaidOut(), (std::vector<fe::TextWindow*>{fe::message_window(), fe::print_window()}));
  fe::TextWDestroyed(*fe::message_window(), {});
  EXPECT_TRUE(fe::TextWLaidOut().empty());
}

TEST_F(WindowFrame, RectanglesKeptOnTheDesktopAndCentred) {
  // The desktop of a screen not at the origin: (100, 50) to (900, 650), 800 x 600.
  const fe::Rect desktop{100, 50, 900, 650};
  struct OnDesktop {
    const char* what;
    fe::Rect r, expected;
  };
  for (const OnDesktop& c : {
           OnDesktop{"inside already", {200, 100, 500, 300}, {200, 100, 500, 300}},
           OnDesktop{"beyond the left", {40, 100, 340, 300}, {100, 100, 400, 300}},
           OnDesktop{"beyond the top", {200, -20, 500, 180}, {200, 50, 500, 250}},
           OnDesktop{"beyond the right", {700, 100, 1000, 300}, {600, 100, 900, 300}},
           OnDesktop{"beyond the bottom", {200, 600, 500, 800}, {200, 450, 500, 650}},
           OnDesktop{"beyond right and bottom", {850, 640, 951, 701}, {799, 589, 900, 650}},
           OnDesktop{"wider than the desktop", {300, 100, 1200, 300}, {100, 100, 1000, 300}},
           OnDesktop{"larger both ways", {-50, -50, 1000, 800}, {100, 50, 1150, 900}},
       }) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(fe::CirRectOnDesktop(c.r, desktop), c.expected);
  }
  struct Centred {
    const char* what;
    fe::Rect inner, outer, expected;
  };
  for (const Centred& c : {
           Centred{"even margins", {0, 0, 200, 100}, {100, 50, 900, 650}, {400, 300, 600, 400}},
           // (800 - 301) / 2 = 249 and (600 - 99) / 2 = 250: the halves are cut.
           Centred{"odd sizes", {7, 7, 308, 106}, {100, 50, 900, 650}, {349, 300, 650, 399}},
           // (10 - 21) / 2 = -5, toward zero, not -6.
           Centred{"larger than the outer", {0, 0, 21, 21}, {0, 0, 10, 10}, {-5, -5, 16, 16}},
           Centred{"already centred", {5, 5, 15, 15}, {0, 0, 20, 20}, {5, 5, 15, 15}},
       }) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(fe::CirCentreRect(c.inner, c.outer), c.expected);
  }
}

// A display side that records what the unit asks of it.
struct Recorder {
  std::vector<std::string> calls;
  bool stop_pressed = false;
};
Recorder& rec() {
  static Recorder r;
  return r;
}

TEST_F(WindowFrame, TheUnitOpensShowsRepaintsAndPeeksThroughItsDisplaySide) {
  rec() = {};
  fe::set_textw_side({.open = [](fe::TextWindow& r) { rec().calls.push_back("open " + r.name); },
                      .show = [](fe::TextWindow& r) { rec().calls.push_back("show " + r.name); },
                      .retitle = [](fe::TextWindow& r) { rec().calls.push_back("title " + r.title); },
                      .changed = [](fe::TextWindow& r) { rec().calls.push_back("paint " + r.name); },
                      .peek_press = [](fe::TextWindow&, int slot) {
                        rec().calls.push_back("peek " + std::to_string(slot));
                        return rec().stop_pressed;
                      }});
  ASSERT_EQ(fe::CirMsgWinCreate("P", 77), 1);
  ASSERT_EQ(fe::CirPrintWinCreate("P", 77), 1);
  ASSERT_EQ(fe::CirMsgWinCreate("Q", 77), 1);  // an existing record is only retitled
  EXPECT_EQ(rec().calls, (std::vector<std::string>{"open Message", "open Print", "title Q    Message"}));

  rec().calls.clear();
  EXPECT_EQ(fe::CirWritePrint("one"), fe::kLineShown);
  EXPECT_EQ(fe::CirWritePrint("two"), fe::kLineShown);
  // The first line shows the window; " Stop " is slot 1, peeked before every line.
  EXPECT_EQ(rec().calls, (std::vector<std::string>{"peek 1", "show Print", "paint Print", "peek 1", "paint Print"}));

  rec().calls.clear();
  rec().stop_pressed = true;
  EXPECT_EQ(fe::CirWritePrint("three"), fe::kLineStopped);
  EXPECT_TRUE(fe::print_stopped());
  EXPECT_EQ(fe::print_window()->edit.text, "one\r\ntwo\r\n");
  EXPECT_EQ(rec().calls, (std::vector<std::string>{"peek 1"}));
}

TEST_F(WindowFrame, WithoutADisplayTheConsoleStays) {
  // The tests' screen is headless: WINDOWS and PICK keep the console front end.
  for (const char* interface : {"/INTERFACE=WINDOWS", "/INTERFACE=PICK"}) {
    SCOPED_TRACE(interface);
    mxtest::reset_all_modules();
    ASSERT_EQ(fe::CirInitFrame(0, "MARLINEX", interface, 0), 0);
    int status = 0;
    EXPECT_EQ(svc::ArgInt("HWND", status), 0);
    EXPECT_EQ(svc::ArgInt("HINST", status), 0);
    EXPECT_EQ(fe::message_window(), nullptr);
    EXPECT_EQ(fe::print_window(), nullptr);
    EXPECT_EQ(fe::CirCreateMain(1, "MARLINEX", 0), 0);
  }
}

// The print window on an X server of its own, its " Stop " pressed with xdotool.
class PrintWindowOnDisplay : public WindowFrame {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xwininfo", "xdotool"})
      if (!mxtest::have_tool(tool)) GTEST_SKIP() << tool << " is not installed";
    WindowFrame::SetUp();
    ASSERT_TRUE(server_.start());
    display_.emplace(server_.display());
    plat::screen_force_headless(false);
    ASSERT_EQ(fe::CirInitFrame(0, "MARLINEX", "/INTERFACE=WINDOWS", 0), 0);
    ASSERT_NE(fe::print_window(), nullptr);
  }
  void TearDown() override {
    mxtest::reset_all_modules();  // the windows and their connection go before the server
    plat::screen_force_headless(true);
    display_.reset();
    server_.kill();
  }
  mxtest::XServer server_;
  std::optional<mxtest::DisplayNamed> display_;
};

TEST_F(PrintWindowOnDisplay, ResumedAfterStopLinesShowAgain) {
  EXPECT_EQ(fe::CirPrintState(), fe::kLineShown);
  ASSERT_EQ(fe::CirWritePrint("BEFORE STOP"), fe::kLineShown);
  std::string stop;
  ASSERT_TRUE(mxtest::wait_for([&] { return !(stop = server_.window(" Stop ")).empty(); }));
  (void)server_.run("xdotool mousemove --window " + stop + " 5 5 click 1");
  // The press is seen (peeked) by the next query, and its click is handled with the events.
  EXPECT_TRUE(mxtest::wait_for([&] { return fe::CirPrintState() == fe::kLineStopped; }));
  plat::textwin_read_events();
  EXPECT_EQ(fe::CirWritePrint("DROPPED"), fe::kLineStopped);

  fe::CirPrintResume();
  plat::textwin_read_events();
  EXPECT_EQ(fe::CirPrintState(), fe::kLineShown);
  EXPECT_EQ(fe::CirWritePrint("AFTER RESUME"), fe::kLineShown);
  EXPECT_EQ(fe::print_window()->edit.text, "BEFORE STOP\r\nAFTER RESUME\r\n");
  EXPECT_EQ(fe::CirPrintState(), fe::kLineShown);
}

// The hardcopies are written in a scratch folder and read back with the PDF tools.
class Hardcopy : public WindowFrame {
 protected:
  void SetUp() override {
    WindowFrame::SetUp();
    if (!mxtest::have_tool("pdfinfo") || !mxtest::have_tool("pdftotext")) GTEST_SKIP() << "no PDF tools";
    dir_ = mxtest::make_scratch_dir("mlx_hardcopy");
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    if (dir_.empty()) return;
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  int pages(const std::string& pdf) {
    const std::string info = mxtest::shell_output("pdfinfo '" + (dir_ / pdf).string() + "' 2>/dev/null");
    const std::size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
  }
  std::string words(const std::string& pdf) {
    return mxtest::shell_output("pdftotext -layout '" + (dir_ / pdf).string() + "' - 2>/dev/null");
  }
  std::filesystem::path dir_, old_;
};

// Lines "L1" ... "LN" with CR LF ends.
std::string numbered_lines(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += "L" + std::to_string(i) + "\r\n";
  return text;
}

TEST_F(Hardcopy, SeventyLinesAPageInNumberedDocuments) {
  struct Case {
    int lines, pages;
  };
  int number = 0;
  for (const Case c : {Case{1, 1}, Case{70, 1}, Case{71, 2}, Case{150, 3}}) {
    SCOPED_TRACE(c.lines);
    fe::TextWHardcopy("Print", numbered_lines(c.lines));
    char name[64];
    std::snprintf(name, sizeof name, "MARLINEX-HARDCOPY-%03d.pdf", ++number);
    ASSERT_TRUE(std::filesystem::exists(dir_ / name)) << name;
    EXPECT_EQ(pages(name), c.pages);
    const std::string text = words(name);
    EXPECT_NE(text.find("L" + std::to_string(c.lines) + "\n"), std::string::npos) << text;
  }
  // Page 2 of the 71 lines begins with line 71; an empty line keeps its place; one-character
  // lines each print; nothing for an empty text.
  EXPECT_NE(words("MARLINEX-HARDCOPY-003.pdf").find("L70\n\f"), std::string::npos);
  fe::TextWHardcopy("Print", "A\r\n\r\nB\r\nC");
  EXPECT_NE(words("MARLINEX-HARDCOPY-005.pdf").find("A\n\nB\nC"), std::string::npos)
      << words("MARLINEX-HARDCOPY-005.pdf");
  fe::TextWHardcopy("Print", "");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "MARLINEX-HARDCOPY-006.pdf"));
}

TEST_F(Hardcopy, ADocumentThatCannotBeMadeIsToldInALine) {
  svc::TELUMA(6, 5, 4);  // messages on standard output
  std::filesystem::current_path("/proc");
  ::testing::internal::CaptureStdout();
  fe::TextWHardcopy("Print", "LINE\r\n");
  const std::string out = ::testing::internal::GetCapturedStdout();
  std::filesystem::current_path(dir_);
  EXPECT_NE(out.find("* NO HARDCOPY MADE: MARLINEX-HARDCOPY-001.pdf: "), std::string::npos) << out;
}

}  // namespace
