// The console front end: switches from the argument text, message boxes on standard error,
// message lines on the terminal, and Ctrl+C reported once by BRKCHK.
#include "devices/frontend/frontend.h"

#include <gtest/gtest.h>

#include <csignal>

#include "platform/recio.h"
#include "services/grenot.h"
#include "services/switches.h"
#include "tests/support/test_support.h"

namespace {

class FrontEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    mxtest::reset_all_modules();
    plat::ru_reset_for_tests();
    svc::switches_reset_for_tests();
    svc::grenot_reset_for_tests();
    fe::frontend_reset_for_tests();
  }
};

TEST_F(FrontEnd, InitFrameReadsTheSwitches) {
  int open = 5;
  EXPECT_EQ(fe::CirMsgWinOpen(open), 0);
  EXPECT_EQ(open, 0);
  ASSERT_EQ(fe::CirInitFrame(0, "MARLINEX", "/INTERFACE=PICK /NAME=MARLINEX /INTERFACE=LINE /TITLE='A B'", 0), 0);
  int status = 0;
  EXPECT_EQ(svc::ArgText("INTERFACE", status).value_or(""), "LINE");
  EXPECT_EQ(svc::ArgText("TITLE", status).value_or(""), "A B");
  EXPECT_EQ(svc::ArgInt("HWND", status), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(svc::ArgGiven("HINST"), 1);
  EXPECT_EQ(fe::CirMsgWinOpen(open), 1);
}

TEST_F(FrontEnd, MessageBoxesGoToStandardError) {
  ::testing::internal::CaptureStderr();
  fe::CirMessageBox(fe::kBoxWarning, std::string("Careful   \0\0", 12), 12);
  fe::CirMessageBox(fe::kBoxError, "Broken", 6);
  fe::CirMessageBox(fe::kBoxInformation, "Info text", 4);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Warning: Careful\nError: Broken\nInformation: Info\n");
}

TEST_F(FrontEnd, MessageLinesAndPromptsAreShownOnceOnTheTerminal) {
  ASSERT_EQ(fe::CirInitFrame(0, "MARLINEX", "", 0), 0);
  ::testing::internal::CaptureStdout();
  fe::CirMsgLine("SKIPPED WHILE UNIT 6 IS THE TERMINAL", 36);
  fe::CirPrintLine("PRINT LINE   ", 13);
  int in = 5, out = 0;  // output unit moved away from the terminal
  svc::STDUNI(1, in, out);
  fe::CirMsgLine("SHOWN", 5);
  fe::CirPromptText(6, "ON THE TERMINAL ALREADY ");  // the unit's own prompt is the one shown
  fe::CirPromptText(77, "# ");                         // a unit off the terminal: no line end
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "PRINT LINE\nSHOWN\n# ");
}

TEST_F(FrontEnd, InterruptIsReportedOnce) {
  ASSERT_EQ(fe::CirInitFrame(0, "MARLINEX", "", 0), 0);
  int flag = -1;
  fe::BRKCHK(flag);
  EXPECT_EQ(flag, 0);
  std::raise(SIGINT);
  fe::BRKCHK(flag);
  EXPECT_EQ(flag, fe::kAbortKey);
  fe::BRKCHK(flag);
  EXPECT_EQ(flag, 0);
}

}  // namespace
