// Paged print: page form from the switches, headings on every page, page ejects, overlong
// lines, the clear flag, the page-full question and the fatal misuse reports.
#include <gtest/gtest.h>

#include "frame_fixture.h"

namespace {

// Exercises paged output to two places: the print unit, whose records are read back from
// print.txt, and the screen, caught from standard output. Tests begin with start(), which handles
// the switches and starts the message module before the print module. They then set the page form
// with INIPAG, give headings, and write lines until a page fills. Misuse reports go to out.txt and
// end the run, so those calls run in child processes.
constexpr int kPrint = 22;
constexpr int kOut = 23;

// Shared with answer_hook, a plain function: the test sets the answer beforehand and reads the
// number of questions afterwards. Answer 1 continues, 2 ends.
int g_answer = 1;
int g_asked = 0;
int answer_hook(std::string_view prompt, const std::vector<std::string>& alternatives, int def) {
  ++g_asked;
  EXPECT_EQ(prompt, "CONTINUE or END");
  EXPECT_EQ(alternatives.size(), 2U);
  EXPECT_EQ(def, 1);
  return g_answer;
}

class Tovrik : public FrameTest {
 protected:
  void start(const std::string& switches = "") {
    if (!switches.empty()) {
      std::vector<std::string> args{"marlinex", switches};
      // The switches are parsed before PRTINI so that they shape the first page. A failed ASSERT
      // here leaves start() only; the calling test goes on.
      ASSERT_EQ(svc::ParseArgs("MARLINEX", args), 0);
    }
    output_to(kOut, "out.txt");
    open_unit(kPrint, "print.txt");
    svc::TELUMA(kOut, 5, 4);
    svc::PRTINI();
    svc::INIUNI(kPrint);
  }
};

TEST_F(Tovrik, HeadingsRepeatOnEveryPage) {
  start();
  // Six lines a page, 80 columns, one line feed, clear flag on. Two headings leave room for four
  // body lines, so L5 opens page 2. The eject record does not count towards the six: 7 records on
  // the first page and 1 + 2 + 2 on the second give 12.
  svc::INIPAG(6, 80, 1, 1);
  std::vector<std::string> main{"REPORT"}, table{"COL A  COL B"};
  svc::MAIHDG(main, 1, 1);
  svc::TABHDG(table, 1);
  for (int i = 1; i <= 6; ++i) svc::WRLINE(std::string_view("L" + std::to_string(i)));
  auto lines = lines_of("print.txt", kPrint);
  ASSERT_EQ(lines.size(), 12U);
  for (int page = 0; page < 2; ++page) {
    const int first = 7 * page;  // eject, main heading, table heading, four body lines
    const std::string heading = lines[first + 1];
    EXPECT_EQ(lines[first], "\f");
    EXPECT_EQ(heading.substr(0, 7), " DATE: ");
    EXPECT_EQ(heading.substr(19, 6), "TIME: ");
    EXPECT_EQ(heading.substr(36, 6), "REPORT");
    // Position 69 plus 11 characters ends the heading at 80, the width set above.
    EXPECT_EQ(heading.substr(69), "PAGE:     " + std::to_string(page + 1));
    EXPECT_EQ(lines[first + 2], " COL A  COL B");
  }
  EXPECT_EQ(lines[3], " L1");
  EXPECT_EQ(lines[10], " L5");
  EXPECT_EQ(svc::PrintPageNumber(), 2);
}

TEST_F(Tovrik, SubHeadingCountsSubPagesUntilReset) {
  start();
  svc::INIPAG(10, 80, 1, 1);
  std::vector<std::string> sub{"PART A"};
  svc::SUBHDG(sub, 1, 1);
  std::vector<std::string> pages;
  for (int reset : {0, 0, 1}) {
    // Setting the sub heading again restarts its count at 1, even with the same text.
    if (reset != 0) svc::SUBHDG(sub, 1, 1);
    svc::CHGPAG(0);
    // No body line has been written, so the last record is the heading of the page just begun.
    pages.push_back(lines_of("print.txt", kPrint).back());
  }
  for (const std::string& heading : pages) EXPECT_EQ(heading.substr(36, 6), "PART A");
  EXPECT_EQ(pages[0].substr(65), "SUB PAGE:     1");
  EXPECT_EQ(pages[1].substr(65), "SUB PAGE:     2");
  EXPECT_EQ(pages[2].substr(65), "SUB PAGE:     1");
  EXPECT_EQ(svc::PrintPageNumber(), 0);  // no main heading: no page numbers
}

TEST_F(Tovrik, SwitchesSetPageLengthAndFortranEject) {
  // Size 0 stands for a page of 100000 lines. The FORTRAN form starts a page with a record "1" in
  // place of the form feed.
  start("/PRINT-PAGESIZE=0 /PRINT-FORMFEED=fortran");
  EXPECT_EQ(svc::PAGLEN(), 100000);
  svc::WRLINE(std::string_view("BODY"));
  EXPECT_EQ(lines_of("print.txt", kPrint), (std::vector<std::string>{"1", " BODY"}));
}

TEST_F(Tovrik, PageSizeSwitchSetsTheLength) {
  start("/PRINT-PAGESIZE=33");
  EXPECT_EQ(svc::PAGLEN(), 33);
}

TEST_F(Tovrik, OverlongLineIsCutAfterAWarning) {
  start();
  std::string text(140, 'X');
  svc::WRLINE(text);
  auto lines = lines_of("print.txt", kPrint);
  ASSERT_EQ(lines.size(), 7U);
  EXPECT_EQ(lines[0], "\f");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[4], "  ***WARNING*** FROM PRINT MODULE.");
  EXPECT_EQ(lines[5], " NEXT LINE HAS  140 CHARACTERS - TRUNCATED TO 132");
  // The width of 132 includes the leading blank, which leaves 131 characters of text.
  EXPECT_EQ(lines[6], " " + std::string(131, 'X'));
  EXPECT_EQ(text, std::string(140, ' '));  // the clear flag blanks the caller's text
  // Seven records less the eject: the warning's lines count towards the page too.
  EXPECT_EQ(svc::CURLIN(), 6);
}

TEST_F(Tovrik, LineFeedsAddBlankRecords) {
  start();
  // Two line feeds are the text record and one blank one, and both count in CURLIN. Clear flag 0
  // leaves the caller's text alone.
  svc::INIPAG(20, 132, 2, 0);
  std::string text = "KEEP";
  svc::WRLINE(text);
  EXPECT_EQ(text, "KEEP");
  EXPECT_EQ(lines_of("print.txt", kPrint), (std::vector<std::string>{"\f", " KEEP", ""}));
  EXPECT_EQ(svc::CURLIN(), 2);
}

TEST_F(Tovrik, PageFullAsksOnTheScreen) {
  start();
  svc::SetAskAlternativeHook(answer_hook);
  svc::INIPAG(10, 80, 1, 1);
  std::vector<std::string> table{"HEAD"};
  svc::TABHDG(table, 1);
  svc::CHGSCR(0);
  // A starting value that PAGFUL returns in none of these calls, so the 0 below must have been set
  // by it.
  int status = 5;
  g_asked = 0;
  svc::PAGFUL(1, 3, status);  // fits: 1 + 3 <= 10 - 2
  EXPECT_EQ(status, 0);
  EXPECT_EQ(g_asked, 0);
  g_answer = 2;
  svc::PAGFUL(1, 0, status);  // N 0 always asks
  EXPECT_EQ(status, -1);
  g_answer = 1;
  // 1 + 9 is more than 8, so the question comes; answer 1 gives status 0 and a new page.
  svc::PAGFUL(1, 9, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(g_asked, 2);
  EXPECT_EQ(svc::CURLIN(), 1);  // the new screen page holds the table heading
}

TEST_F(Tovrik, MisuseEndsTheRun) {
  start();
  // One line more than the heading may have; the count appears in the report.
  std::vector<std::string> six(6, "H");
  EXPECT_EXIT(svc::MAIHDG(six, 6, 0), ::testing::ExitedWithCode(1), "");
  std::string out = text_of("out.txt");
  EXPECT_NE(out.find(" ***** ILLEGAL USE OF \"TOVRIK\" MODULE *****\n"
                     "       SUBROUTINE: MAIHDG\n"
                     "      TOO MANY LINES IN MAIN HEADING 6\n"),
            std::string::npos);
  EXPECT_NE(out.find(" %PROGRAM WALKBACK BY GRENOT:WALK:"), std::string::npos);
  // Width 132 is accepted in LineFeedsAddBlankRecords; one column more ends the run.
  EXPECT_EXIT(svc::INIPAG(60, 133, 1, 1), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(
      {
        svc::MSGILL("NO ABORT", "", 0);  // covers the message module's reports only
        svc::INIUNI(100);
      },
      ::testing::ExitedWithCode(1), "");
  svc::tovrik_reset_for_tests();
  EXPECT_EXIT(svc::WRLINE(std::string_view("X")), ::testing::ExitedWithCode(1), "");
  EXPECT_NE(text_of("out.txt").find("IMPERMISSIBLE FORTRAN UNIT NO."), std::string::npos);
}

TEST_F(Tovrik, ScreenLinesGoToThePrintWindow) {
  start();
  ASSERT_EQ(fe::CirInitFrame(0, "MARLINEX", "", 0), 0);
  svc::INIPAG(4, 20, 1, 1);
  std::vector<std::string> table{"TABLE HEAD"};
  svc::TABHDG(table, 1);
  ::testing::internal::CaptureStdout();
  for (int i = 1; i <= 4; ++i) svc::WRSCR(std::string_view("ROW " + std::to_string(i)));
  svc::WRSCR(std::string_view(std::string(25, 'W')));
  std::string shown = ::testing::internal::GetCapturedStdout();
  // The heading and three rows fill the four lines, so ROW 4 opens a page. For the 25-character
  // line the warning and the text cut to 20 each start a page of their own, although ROW 4's page
  // still had room. No eject character is sent to the window.
  EXPECT_EQ(shown,
            "TABLE HEAD\nROW 1\nROW 2\nROW 3\nTABLE HEAD\nROW 4\n"
            "TABLE HEAD\n** Print WARNING: Next line truncated\nTABLE HEAD\n" +
                std::string(20, 'W') + "\n");
}

}  // namespace
