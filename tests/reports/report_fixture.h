// Fixture of the report tests: every module at its start state, the print module writing the
// print file to a file of the test folder, the print window's lines and the issued messages
// recorded, and a choice of the answer to the print window's "CONTINUE or END".
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reports/frame.h"
#include "services/frontend_hooks.h"
#include "services/teluma.h"
#include "services/tovrik.h"
#include "tests/services/frame_fixture.h"
#include "tests/stats/message_capture.h"

class ReportTest : public FrameTest {
 protected:
  static constexpr int kPrintUnit = 22;
  void SetUp() override {
    FrameTest::SetUp();
    rep::frame_reset_for_tests();
    stats_test::capture_messages();
    window().clear();
    svc::FrontEndHooks hooks;
    hooks.print_line = [](std::string_view text, int length) {
      window().emplace_back(text.substr(0, static_cast<std::size_t>(length)));
    };
    svc::SetFrontEndHooks(hooks);
    svc::PRTINI();
    open_unit(kPrintUnit, "print.txt");
    svc::INIUNI(kPrintUnit);
    answer() = 1;
    svc::SetAskAlternativeHook(
        [](std::string_view, const std::vector<std::string>&, int) { return answer(); });
  }
  // The print window (MODE 1, 79 characters as the program sets it) or the print file (120),
  // LENGTH lines a page.
  static void page_form(int mode, int length = 60) {
    svc::INIPAG(length, mode != 0 ? 79 : 120, 1, 0);
  }
  static std::vector<std::string>& window() {
    static std::vector<std::string> lines;
    return lines;
  }
  // 1 CONTINUE, 2 END.
  static int& answer() {
    static int a = 1;
    return a;
  }
  // The print window's lines, for a failure report.
  static std::string window_text() {
    std::string all;
    for (const std::string& l : window()) all += "[" + l + "]\n";
    return all;
  }
  std::vector<std::string> print_file() { return lines_of("print.txt", kPrintUnit); }
  // The issued message lines, each without the six blanks the message module puts first.
  static std::string messages() {
    std::string all;
    for (const std::string& l : stats_test::captured_lines()) {
      all += (l.rfind("      ", 0) == 0 ? l.substr(6) : l) + "\n";
    }
    return all;
  }
};
