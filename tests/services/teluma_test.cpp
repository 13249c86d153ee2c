// Message buffer: lines, "$" fields, appends, issue with star prefixes, levels, and the fatal
// paths (system error, illegal use, walkback).
#include <gtest/gtest.h>

#include "frame_fixture.h"

namespace {

// Checks the message buffer from two sides: what MessageBufferLines still holds, and which records
// reached unit 21. A test puts lines with MSGPUT, fills "$" fields with MSGINT, MSGREA or MSGTXT,
// and issues the result with MSGUSE, which also empties the buffer. The fixture starts the module
// anew for each test. Calls that end the run sit in EXPECT_EXIT and so run in a child process: the
// parent's buffer and hooks stay as they were, but files written by the child can be read
// afterwards.
constexpr int kUnit = 21;

// A function-local static, because the log hook is a plain function and can reach no fixture
// member. It outlives a test, hence the clear in SetUp.
std::vector<std::pair<int, std::string>>& logged() {
  static std::vector<std::pair<int, std::string>> lines;
  return lines;
}
void log_hook(int kind, std::string_view text) { logged().emplace_back(kind, std::string(text)); }
// Leaves a marker record in the message file, so a test sees both that the hook ran and where in
// the shutdown order it ran.
void windup_hook() { (void)plat::ru_write_line(kUnit, "WINDUP RAN"); }

class Teluma : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    // The unit is opened before TELUMA is told to write its messages there.
    output_to(kUnit, "out.txt");
    svc::TELUMA(kUnit, 5, 4);
    logged().clear();
  }
  // at() throws if the buffer has fewer lines, so a missing line fails the test instead of reading
  // past the end.
  std::string line(int i) { return svc::MessageBufferLines().at(i); }
  std::string trimmed_line(int i) {
    std::string l = line(i);
    // For an all-blank line find_last_not_of gives npos, npos + 1 wraps to 0, and the result is
    // the empty string.
    return l.substr(0, l.find_last_not_of(' ') + 1);
  }
};

TEST_F(Teluma, LongTextIsCutIntoContinuedLines) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += static_cast<char>('A' + i % 26);
  svc::MSGPUT(text);
  auto lines = svc::MessageBufferLines();
  ASSERT_EQ(lines.size(), 3U);
  // A full line has 80 columns: 78 letters plus " &" on the first, "& " plus 76 letters plus " &"
  // on the second. That uses 154 of the 200 letters, and the remaining 46 go on the third line
  // without a closing mark.
  EXPECT_EQ(lines[0], text.substr(0, 78) + " &");
  EXPECT_EQ(lines[1], "& " + text.substr(78, 76) + " &");
  EXPECT_EQ(trimmed_line(2), "& " + text.substr(154));
}

TEST_F(Teluma, TwentyFifthLineClearsTheBufferWithAReport) {
  for (int i = 0; i < 24; ++i) svc::MSGPUT("LINE " + std::to_string(i));
  svc::MSGPUT("NEW FIRST");
  ASSERT_EQ(svc::MessageBufferLines().size(), 1U);
  EXPECT_EQ(trimmed_line(0), "NEW FIRST");
  std::string out = text_of("out.txt", kUnit);
  EXPECT_NE(out.find("***** ILLEGAL USE OF \"TELUMA\" MODULE *****"), std::string::npos);
  EXPECT_NE(out.find("      SUBROUTINE: MSGPUT"), std::string::npos);
  EXPECT_NE(out.find("CLEARING BUFFER: TOO MANY LINES IN BUFFER:       24"), std::string::npos);
  EXPECT_NE(out.find("      CONTENTS OF MESSAGE BUFFER:\n      LINE 0\n"), std::string::npos);
}

TEST_F(Teluma, LongTextStopsAtTheFullBuffer) {
  // 23 lines leave one free, while 200 characters would need three (78 + 76 + 46).
  for (int i = 0; i < 23; ++i) svc::MSGPUT("LINE " + std::to_string(i));
  svc::MSGPUT(std::string(200, 'L'));  // room for its first line only; the rest is dropped
  auto lines = svc::MessageBufferLines();
  ASSERT_EQ(lines.size(), 24U);
  // The continuation mark stays even though no continued line follows.
  EXPECT_EQ(lines[23], std::string(78, 'L') + " &");
  EXPECT_EQ(text_of("out.txt", kUnit), "");  // without a report
}

// Only the value that belongs to the kind is passed on; the other two are fillers in the table.
struct FieldCase {
  const char* line;
  char kind;  // T text, I integer, R real
  const char* text;
  long long integer;
  float real;
  const char* expected;
};

TEST_F(Teluma, FieldsAreFilledByTheirEdit) {
  // The width is that of the whole field, point and exponent included. "$$$$$$.$$" has 9 columns
  // and 2 decimals, so 3.14159 becomes five blanks and "3.14". Numbers are set to the right and
  // texts to the left. A value that does not fit is replaced by stars over the full width, never
  // cut: 1234567 needs 7 columns and gets 5 stars.
  const FieldCase cases[] = {
      {"N=$$$$$.", 'I', "", 42, 0, "N=    42"},  // "." after a run makes it an F field of width 6
      {"N=$$$$$ END", 'I', "", 42, 0, "N=   42 END"},
      {"N=$$$$$ END", 'I', "", 1234567, 0, "N=***** END"},
      {"X=$$$$$$.$$ END", 'R', "", 0, 3.14159F, "X=     3.14 END"},
      {"X=$$$$$$$$$E$$ END", 'R', "", 0, 1234.5F, "X=    1.23E+03 END"},
      {"X=$$$$$ END", 'R', "", 0, 1.5F, "X=***** END"},  // an integer field takes no real
      {"VALUE$$$ END", 'R', "", 0, 1.5F, "VALU**** END"},  // the field opens at the final E
      {"NAME $$$$ END", 'T', "AB", 0, 0, "NAME AB   END"},
      {"NAME $$$$ END", 'T', "ABCDE", 0, 0, "NAME **** END"},
  };
  for (const FieldCase& c : cases) {
    // Without the clear, trimmed_line(0) would go on showing the first case's line.
    svc::MSGCLR();
    svc::MSGPUT(c.line);
    if (c.kind == 'I') svc::MSGINT(c.integer);
    if (c.kind == 'R') svc::MSGREA(c.real);
    if (c.kind == 'T') svc::MSGTXT(c.text);
    EXPECT_EQ(trimmed_line(0), c.expected) << c.line;
  }
}

TEST_F(Teluma, FieldsFillInOrderAcrossLines) {
  svc::MSGPUT("A=$$$ B=$$$");
  svc::MSGPUT("C=$$$$");
  // The search starts at the oldest open field, not in the latest line: 1 goes to A, 2 to B, and
  // the text after them to the second line.
  svc::MSGINT(1);
  svc::MSGINT(2);
  svc::MSGTXT("XY");
  EXPECT_EQ(trimmed_line(0), "A=  1 B=  2");
  EXPECT_EQ(trimmed_line(1), "C=XY");
}

TEST_F(Teluma, FillWithoutFieldAppendsAfterOneBlank) {
  svc::MSGPUT("COUNT");
  // With no open field the value goes to the end of the line without padding. The miss is reported
  // on the unit, but the run goes on.
  svc::MSGINT(5);
  svc::MSGTXT("UNITS");
  EXPECT_EQ(trimmed_line(0), "COUNT 5 UNITS");
  std::string out = text_of("out.txt", kUnit);
  EXPECT_NE(out.find("$$ FIELD NOT FOUND, J=     1921"), std::string::npos);
}

TEST_F(Teluma, AppendBreaksAtTheLastBlankThatFits) {
  svc::MSGPUT(std::string(60, 'X'));
  // ONE starts in column 62 and the blank after TWO is in column 69. THREE would take columns 70
  // to 74, one past the limit of 73, so it opens the next line.
  svc::MSGAPP(1, "ONE TWO THREE FOUR");  // limit 78 - 5 = 73: "ONE TWO " fits from column 62
  EXPECT_EQ(trimmed_line(0), std::string(60, 'X') + " ONE TWO");
  EXPECT_EQ(trimmed_line(1), "THREE FOUR");
}

struct IssueCase {
  int isev;
  const char* first_line;
  bool logged;
};

// A record is one blank, a star field 5 wide filled from the right, and one blank. Severity 5
// shows 4 stars, the maximum given to TELUMA in SetUp. -1 and 99 take the default of 2 set by
// MSGDSU, 103 counts as 3, and -100 prints without stars and is kept from the log hook.
TEST_F(Teluma, SeverityGivesTheStarPrefix) {
  svc::SetLogMessageHook(log_hook);
  svc::MSGOPT(1, -1);
  svc::MSGDSU(2);
  const IssueCase cases[] = {
      {0, "       HELLO", true},  {1, "     * HELLO", true},  {2, "    ** HELLO", true},
      {3, "   *** HELLO", true},  {5, "  **** HELLO", true},  {-1, "    ** HELLO", true},
      {99, "    ** HELLO", true}, {103, "   *** HELLO", true}, {-100, "       HELLO", false},
  };
  for (const IssueCase& c : cases) {
    plat::ru_reset_for_tests();
    // The file is started afresh for each case, or the records of earlier cases would break the
    // count of two.
    std::filesystem::remove(dir_ / "out.txt");
    open_unit(kUnit, "out.txt");
    logged().clear();
    svc::MSGPUT("HELLO");
    svc::MSGPUT("SECOND");
    svc::MSGUSE(c.isev);
    auto lines = lines_of("out.txt", kUnit);
    ASSERT_EQ(lines.size(), 2U) << c.isev;
    EXPECT_EQ(lines[0], c.first_line) << c.isev;
    // Later lines get blanks in place of stars, 7 columns in all, so the texts stay aligned.
    EXPECT_EQ(lines[1], "       SECOND") << c.isev;
    // The hook is called once per line, not once per message.
    EXPECT_EQ(logged().size(), c.logged ? 2U : 0U) << c.isev;
    if (c.logged) {
      EXPECT_EQ(logged()[0].first, 2);
    }
    EXPECT_TRUE(svc::MessageBufferLines().empty());
  }
}

// Only an error-level message of severity 99 or above closes with the error box, which shows
// the first line shown in the message window.
TEST_F(Teluma, ErrorBoxForSevereMessagesOnly) {
  ASSERT_EQ(fe::CirInitFrame(0, "MARLINEX", "", 0), 0);
  // 104 and 4 both show four stars, but only 104 brings the box; 103 is above 99 yet not of error
  // level. The box text leaves out the record's first column.
  const std::pair<int, const char*> cases[] = {
      {104, "Error:  **** HELLO\n"}, {4, ""}, {103, ""}, {99, ""}, {-100, ""},
  };
  for (const auto& [isev, box] : cases) {
    svc::MSGPUT("HELLO");
    svc::MSGPUT("SECOND");
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    svc::MSGUSE(isev);
    (void)::testing::internal::GetCapturedStdout();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), box) << isev;
  }
}

TEST_F(Teluma, EmptyBufferAndSilencedLevelsWriteNothing) {
  svc::MSGUSE(2);
  svc::MSGLVL("OFF", 1);
  svc::MSGPUT("QUIET");
  // A silenced message is still taken out of the buffer. If it stayed, QUIET would come out ahead
  // of LOUD below.
  svc::MSGUSE(1);
  EXPECT_TRUE(svc::MessageBufferLines().empty());
  svc::MSGLVL("ON", 1);
  svc::MSGPUT("LOUD");
  svc::MSGUSE(1);
  EXPECT_EQ(lines_of("out.txt", kUnit), std::vector<std::string>{"     * LOUD"});
}

TEST_F(Teluma, MsgGetTakesTheFirstLine) {
  std::string text(20, 'x');
  int length = 0;
  // An empty buffer gives length -1 and a blanked text, which tells it apart from a line of length
  // 0.
  svc::MSGGET(text, length);
  EXPECT_EQ(length, -1);
  EXPECT_EQ(text, std::string(20, ' '));
  svc::MSGPUT("FIRST");
  svc::MSGPUT("SECOND $$");
  svc::MSGGET(text, length);
  EXPECT_EQ(length, 5);
  EXPECT_EQ(text, "FIRST" + std::string(15, ' '));
  EXPECT_EQ(trimmed_line(0), "SECOND $$");
  svc::MSGINT(7);
  EXPECT_EQ(trimmed_line(0), "SECOND  7");
}

TEST_F(Teluma, SecondStartKeepsTheLogOptions) {
  svc::SetLogMessageHook(log_hook);
  svc::MSGOPT(1, -1);
  // A second start must leave the hook and the options of MSGOPT in force, so both are set before
  // it.
  svc::TELUMA(kUnit, 5, 4);
  svc::MSGPUT("STILL LOGGED");
  svc::MSGUSE(0);
  ASSERT_EQ(logged().size(), 1U);
  // Six blanks here against seven in the file: the record's first column is not passed to the
  // hook.
  EXPECT_EQ(logged()[0].second, "      STILL LOGGED");
}

TEST_F(Teluma, StartClipsItsLimits) {
  svc::TELUMA(kUnit, 3, 12);  // MSTARU 10 at most, NSTARS at least MSTARU
  svc::MSGPUT("TOP");
  svc::MSGUSE(10);
  EXPECT_EQ(lines_of("out.txt", kUnit).back(), " ********** TOP");
}

// The row of 33 underscores is as long as the title above it without its leading blank.
std::vector<std::string> walkback() {
  return {"        ", "        ", " %PROGRAM WALKBACK BY GRENOT:WALK:", " " + std::string(33, '_'),
          "        ", " %NOT IMPLEMENTED"};
}

void expect_ends_with_walkback(const std::vector<std::string>& lines) {
  auto w = walkback();
  // Guards the subtraction below, which would point before the first element if there were fewer
  // records than expected.
  ASSERT_GE(lines.size(), w.size());
  EXPECT_EQ(std::vector<std::string>(lines.end() - w.size(), lines.end()), w);
}

TEST_F(Teluma, SystemErrorReportsWindsUpAndExits) {
  svc::SetWindupHook(windup_hook);
  ASSERT_EQ(fe::CirInitFrame(0, "MARLINEX", "", 0), 0);
  svc::MSGPUT("STATE WAS $$$");
  svc::MSGINT(12);
  // The pattern is a regular expression matched against the child's standard error, so the stars
  // are escaped.
  EXPECT_EXIT(svc::MSGSYS("DOCOMD"), ::testing::ExitedWithCode(1),
              "Error: \\*\\*\\*\\*\\* SYSTEM ERROR IN ROUTINE: DOCOMD\n");
  auto lines = lines_of("out.txt");
  ASSERT_GE(lines.size(), 4U);
  // The order is fixed: the error line, the pending buffer, a blank record, the windup hook, and
  // last the walkback.
  EXPECT_EQ(lines[0], " ***** SYSTEM ERROR IN ROUTINE: DOCOMD");
  EXPECT_EQ(lines[1], "       STATE WAS  12");
  EXPECT_EQ(lines[2], " ");
  EXPECT_EQ(lines[3], "WINDUP RAN");
  expect_ends_with_walkback(lines);
}

TEST_F(Teluma, NoAbortCoversExactlyOneReport) {
  svc::SetWindupHook(windup_hook);
  // "NO ABORT" sets a flag and does not count: given twice, it still spares one report. FIRST
  // returns and SECOND ends the run.
  EXPECT_EXIT(
      {
        svc::MSGILL("NO ABORT", "", 0);
        svc::MSGILL("NO ABORT", "", 0);
        svc::MSGILL("FIRST", "RETURNS", 1);
        (void)plat::ru_write_line(kUnit, "AFTER FIRST");
        svc::MSGILL("SECOND", "ENDS", 2);
        (void)plat::ru_write_line(kUnit, "NOT REACHED");
      },
      ::testing::ExitedWithCode(1), "");
  std::string out = text_of("out.txt");
  EXPECT_NE(out.find("      SUBROUTINE: FIRST\n      RETURNS        1\n      MESSAGE BUFFER IS EMPTY.\n \nAFTER FIRST\n"),
            std::string::npos);
  EXPECT_NE(out.find("      SUBROUTINE: SECOND\n      ENDS        2\n"), std::string::npos);
  EXPECT_EQ(out.find("NOT REACHED"), std::string::npos);
  EXPECT_NE(out.find("WINDUP RAN"), std::string::npos);
  expect_ends_with_walkback(lines_of("out.txt"));
}

TEST_F(Teluma, FatalMisuseEndsTheRun) {
  EXPECT_EXIT(svc::MSGLVL("SOMETIMES", 1), ::testing::ExitedWithCode(1), "");
  EXPECT_NE(text_of("out.txt").find("ILLEGAL VALUE OF OPTION = SOMETIMES"), std::string::npos);
  // Put in the parent, so the child starts with this line in its buffer. The second point follows
  // a field that already has its decimals, which MSGREA refuses.
  svc::MSGPUT("A=$$.$$.");
  EXPECT_EXIT(svc::MSGREA(1.0F), ::testing::ExitedWithCode(1), "");
  EXPECT_NE(text_of("out.txt").find("$$ FIELD MAY NOT END WITH . E F G"), std::string::npos);
  // After the reset the module counts as not started, and even a plain MSGPUT ends the run.
  svc::teluma_reset_for_tests();
  EXPECT_EXIT(svc::MSGPUT("X"), ::testing::ExitedWithCode(1), "");
  EXPECT_NE(text_of("out.txt").find("TELUMA HAS NOT BEEN INITIALISED"), std::string::npos);
}

}  // namespace
