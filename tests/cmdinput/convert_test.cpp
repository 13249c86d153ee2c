// Abbreviation matching, number conversions, the short real text, prompts, log quoting, the
// token reader's separators and quotes, HELP installation and the programming-error paths.
#include <gtest/gtest.h>

#include <cmath>

#include "session_fixture.h"

namespace {

using Table = std::vector<std::string>;

// expected is the position in the table counted from 1, 0 for no match, or minus the number of
// matches when the word is ambiguous: "D" fits four entries and gives -4.
struct MatchCase {
  const char* word;
  Table table;
  int expected;
};

TEST(CmdMatch, AbbreviationPerHyphenSegment) {
  // Each part between hyphens abbreviates the part at the same place, and parts left out at the
  // end are free: "T-R" fits TIME-RANGE only, while "DEF-X" has one part too many for DEFINE. An
  // exact word beats longer entries. "PRINTS" reaches PRINT although it is longer, but "NAMES"
  // goes to NAMES-LIST, which begins with the whole word.
  const MatchCase cases[] = {
      {"DEFI", {"DEF", "DEFINE"}, 2},
      {"DEF", {"DEF", "DEFINE"}, 1},
      {"CH", {"DEFINE", "CHANGE"}, 2},
      {"D", {"DEFINE", "DELETE", "DISPLAY", "DIVO"}, -4},
      {"de", {"DEFINE", "DELETE", "DISPLAY", "DIVO"}, -2},
      {"PRINTS", {"PRINT", "DEFINE"}, 1},
      {"NAMES", {"NAME", "NAMES-LIST"}, 2},
      {"C-I-F", {"CHANGE", "COMMAND-INPUT-FILE"}, 2},
      {"COMM", {"CHANGE", "COMMAND-INPUT-FILE"}, 2},
      {"co-i", {"CHANGE", "COMMAND-INPUT-FILE"}, 2},
      {"T-R", {"TIME-RANGE", "TRANSFER-FUNCTION"}, 1},
      {"X", {"DEFINE", "CHANGE"}, 0},
      {"DEF-X", {"DEFINE"}, 0},
      // An empty alternative (an empty prefix offered) is matched by nothing but itself.
      {"SUB/", {"", "END"}, 0},
      {"E", {"", "END"}, 2},
      {"", {"", "END"}, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(cmd::MATCOM(c.word, c.table), c.expected) << c.word;
  EXPECT_EQ(cmd::MATALT("S-C", "SN-CURVE"), 1);
  EXPECT_EQ(cmd::MATALT("SX", "SN-CURVE"), 0);
}

TEST(CmdConvert, TextToInteger) {
  cmd::cmdinput_reset_for_tests();
  struct Case {
    const char* text;
    std::int32_t value;
    int ierr;
  };
  // The value is usable even when ierr is negative: -2 marks a dropped fraction (1.5 gives 1), -1
  // a value held at plus or minus 10000000, which is itself still accepted, and -3 a text that is
  // no number. Blanks inside are skipped, so "1 2" is 12.
  const Case cases[] = {{"12", 12, 0},        {"1.5", 1, -2},          {"2E7", 10000000, -1},
                        {"-2E7", -10000000, -1}, {"1E7", 10000000, 0}, {"ABC", 0, -3},
                        {"-4", -4, 0},        {"", 0, 0},              {"1 2", 12, 0}};
  for (const auto& c : cases) {
    // 99 is no code of the table, so a call that leaves ierr unset fails the check.
    int ierr = 99;
    EXPECT_EQ(cmd::TXTINT(c.text, ierr), c.value) << c.text;
    EXPECT_EQ(ierr, c.ierr) << c.text;
  }
}

TEST(CmdConvert, TextToNumber) {
  struct Case {
    const char* text;
    double value;
    bool ok;
  };
  // A sign after the digits starts an exponent even without a letter: "1.5-3" is 1.5 times 10 to
  // the power -3, or 0.0015.
  const Case cases[] = {{"1.5D3", 1500.0, true}, {"1.5E3", 1500.0, true}, {"5", 5.0, true},
                        {"1.5-3", 0.0015, true}, {"-.25", -0.25, true},   {"1.2.3", 0, false},
                        {"1E", 0, false},        {"5X", 0, false},        {"+-1", 0, false}};
  for (const auto& c : cases) {
    int ierr = 99;
    double v = cmd::TXTNUM(c.text, ierr);
    if (c.ok) {
      EXPECT_EQ(ierr, 0) << c.text;
      EXPECT_NEAR(v, c.value, 1e-12) << c.text;
    } else {
      EXPECT_GT(ierr, 0) << c.text;
      EXPECT_EQ(v, 0.0) << c.text;
    }
  }
  int ierr = 0;
  // A lone minus sign gives -3, not the positive error of the other refused texts, so a caller
  // must test for nonzero rather than for greater than zero.
  EXPECT_EQ(cmd::TXTNUM("-", ierr), 0.0);
  EXPECT_EQ(ierr, -3);
  // The reading format holds the width in two digits: a text of 100 characters is no number.
  (void)cmd::TXTNUM(std::string(99, '0') + "1", ierr);
  EXPECT_GT(ierr, 0);
  // Beyond a 4-byte real: refused instead of an infinity.
  EXPECT_EQ(cmd::TXTREA("1E39", ierr), 0.0F);
  EXPECT_GT(ierr, 0);
  EXPECT_EQ(cmd::TXTREA("2.5", ierr), 2.5F);
  EXPECT_EQ(ierr, 0);
}

TEST(CmdConvert, ShortRealText) {
  struct Case {
    float value;
    const char* text;
  };
  // The number before the exponent lies between 0.1 and 1, and the exponent is left out when it is
  // 0: 0.25 stays plain, while 5 becomes 0.5 times 10 to the power 1. The text is padded with
  // blanks to 24 characters.
  const Case cases[] = {{0.25F, "0.25"},        {0.0F, "0.0"},       {5.0F, "0.5E+01"},
                        {1500.0F, "0.15E+04"},  {-5.0F, "-0.5E+01"}, {10.0F, "0.1E+02"},
                        {0.001F, "0.1E-02"},    {0.1F, "0.1"},       {123.456F, "0.123456E+03"}};
  for (const auto& c : cases) {
    std::string text;
    cmd::REATXT(text, c.value);
    EXPECT_EQ(text.size(), 24U);
    EXPECT_EQ(text.substr(0, text.find_last_not_of(' ') + 1), c.text) << c.value;
  }
}

TEST(CmdConvert, PromptLine) {
  std::string out;
  int len = 0;
  // Outer blanks of prompt and default are dropped. The first number asks for the default between
  // slashes, even an empty one, and the second for capitals.
  cmd::PRMDEF(out, len, "Count  ", "  10  ", 1, 0);
  EXPECT_EQ(out.substr(0, len), "Count? /10/ ");
  out.clear();
  cmd::PRMDEF(out, len, "Name", "X", 0, 0);
  EXPECT_EQ(out.substr(0, len), "Name? ");
  out.clear();
  cmd::PRMDEF(out, len, "name", "", 1, 1);
  EXPECT_EQ(out.substr(0, len), "NAME? // ");
  out.clear();
  // A prompt that does not fit keeps its first 4 characters and is filled with asterisks up to the
  // limit: 4 + 508 = 512.
  cmd::PRMDEF(out, len, std::string(600, 'P'), "", 0, 0);
  EXPECT_EQ(len, 512);
  EXPECT_EQ(out.substr(0, 4), "PPPP");
  EXPECT_EQ(out.substr(4), std::string(508, '*'));
}

TEST(CmdConvert, LogQuoting) {
  cmd::cmdinput_reset_for_tests();
  struct Case {
    const char* text;
    int quoted;
  };
  // 1 means that the text needs quotes. Outer blanks do not count, so "  A  " needs none, but an
  // empty or blank text does. A percent or exclamation mark matters only as the first character
  // after the blanks: " %A" needs quotes, "A%!" does not.
  const Case cases[] = {{"A", 0},   {"A B", 1}, {"", 1},      {"   ", 1}, {"A$", 1},
                        {"A..B", 1}, {"X;", 1},  {"A,B", 0},   {"IT'S", 0}, {"  A  ", 0},
                        {" %A", 1},  {"!A", 1},  {"A%!", 0}};
  for (const auto& c : cases) EXPECT_EQ(cmd::LOGSCN(c.text), c.quoted) << c.text;
}

// The token reader through text reads: each answer with the default "D".
class CmdTokens : public CmdSession {
 protected:
  std::vector<std::string> texts(const std::string& line, int n) {
    // NEXT on a second line shows when a read has used up the first, and "D" shows an empty
    // answer.
    start({line, "NEXT"}, false);
    std::vector<std::string> got;
    for (int k = 0; k < n; ++k) {
      std::string text;
      int length = 0;
      cmd::NXTTXT(text, length, "D", "Text");
      // This test is required after each read, since NXTTXT refuses to run again without it. After
      // an interrupt there is no answer to collect.
      if (cmd::CHKBRK()) {
        got.push_back("<ABORT>");
        break;
      }
      got.push_back(text.substr(0, static_cast<std::size_t>(length)));
    }
    return got;
  }
};

TEST_F(CmdTokens, SeparatorsQuotesAndSpecialKeys) {
  struct Case {
    const char* line;
    int reads;
    std::vector<std::string> expected;
  };
  // Quotes take away the special meaning of ".." and "$" and join with text that follows directly,
  // but they do not keep small letters. Unquoted, ".." aborts only as a word of its own, whereas
  // "$" aborts the line before even the "A" in front of it is delivered. After a semicolon each
  // read gets the default, so B is not reached.
  const Case cases[] = {
      {"A,,B", 3, {"A", "D", "B"}},
      {"A , B", 2, {"A", "B"}},
      {"A", 2, {"A", "NEXT"}},
      {"", 1, {"D"}},
      {"'A B'C", 1, {"A BC"}},
      {"'IT''S'", 1, {"IT'S"}},
      {"'OPEN TO THE END", 1, {"OPEN TO THE END"}},
      {"'  ", 1, {" "}},
      {".. X", 1, {"<ABORT>"}},
      {"'..' X", 2, {"..", "X"}},
      {"A.. B", 2, {"A..", "B"}},
      {"A $ B", 1, {"<ABORT>"}},
      {"'$' B", 2, {"$", "B"}},
      {"A;B", 3, {"A", "D", "D"}},
      {"'lower'", 1, {"LOWER"}},
      {"A\tB", 2, {"A", "B"}},
  };
  for (const auto& c : cases) {
    cmd::cmdinput_reset_for_tests();
    (void)plat::ru_close(kIn);
    EXPECT_EQ(texts(c.line, c.reads), c.expected) << c.line;
  }
}

TEST_F(CmdTokens, SkipToPastTheSemicolon) {
  start({"A;B C", "NEXT"}, false);
  std::string text;
  int length = 0;
  cmd::NXTTXT(text, length, "D", "Text");
  ASSERT_FALSE(cmd::CHKBRK());
  // Without this call the next read would stop at the semicolon and return the default, as in the
  // "A;B" case above.
  cmd::TRMSTA();
  cmd::NXTTXT(text, length, "D", "Text");
  ASSERT_FALSE(cmd::CHKBRK());
  EXPECT_EQ(text.substr(0, length), "B");
}

TEST_F(CmdTokens, AWordWithAQuestionMarkIsAHelpRequest) {
  start({"AB?", "X"}, false);
  int help = 0;
  cmd::GETPAR("P? ", help);
  EXPECT_EQ(help, 1);
  EXPECT_EQ(cmd::TokenText(), "AB?");
}

TEST_F(CmdTokens, TenEmptyAnswersWithoutDefaultEndTheCommand) {
  start(std::vector<std::string>(10, ""), false);
  cmd::CLRNXF();
  std::int32_t value = 7;
  cmd::NXTINT(value, 3, "Count");
  EXPECT_TRUE(cmd::CHKBRK());
  // The variable keeps its old value when the command is ended, so only CHKBRK tells the caller
  // that no answer came.
  EXPECT_EQ(value, 7);
  EXPECT_TRUE(out_has("    GIVE\n        <INTEGER>\n")) << out();
  EXPECT_TRUE(out_has("    END COMMAND")) << out();
}

TEST_F(CmdTokens, AlternativesWithNumbersAndTexts) {
  const Table alts = {"ALL", "NONE"};
  // One answer per read: 12, 1.5 and ALPHA each need their permission, ALL needs none, and the
  // empty second line takes the default of the last read.
  start({"12 1.5 ALPHA ALL", ""}, false);
  cmd::ALWINT();
  int ialt = -1;
  cmd::NXTALT(ialt, 1, "Which", alts);
  ASSERT_FALSE(cmd::CHKBRK());
  // 0 means that the answer was no alternative but a permitted number or text, which then waits in
  // its own slot. A text length of -1 says that no text was given.
  EXPECT_EQ(ialt, 0);
  EXPECT_EQ(cmd::GETAIN(), 12);
  std::string text;
  int length = 0;
  cmd::GETATX(text, length);
  EXPECT_EQ(length, -1);
  cmd::ALWREA();
  cmd::NXTALT(ialt, 0, "Which", alts);
  ASSERT_FALSE(cmd::CHKBRK());
  EXPECT_EQ(ialt, 0);
  EXPECT_EQ(cmd::GETARE(), 1.5F);
  cmd::ALWTXT();
  cmd::NXTALT(ialt, 0, "Which", alts);
  ASSERT_FALSE(cmd::CHKBRK());
  cmd::GETATX(text, length);
  EXPECT_EQ(text, "ALPHA");
  EXPECT_EQ(length, 5);
  // Permissions hold for one read only: a number is now refused.
  cmd::NXTALT(ialt, 2, "Which", alts);
  ASSERT_FALSE(cmd::CHKBRK());
  EXPECT_EQ(ialt, 1);
  // The integer slot is the default shown when no alternative is.
  cmd::PUTAIN(42);
  cmd::ALWINT();
  cmd::NXTALT(ialt, 0, "Which", alts);
  ASSERT_FALSE(cmd::CHKBRK());
  EXPECT_EQ(ialt, 0);
  EXPECT_EQ(cmd::GETAIN(), 42);
  EXPECT_TRUE(out_has("Which? /42/")) << out();
}

TEST_F(CmdTokens, IllegalAlternativeTellsWhyTheNumberFailed) {
  const Table alts = {"ALL", "NONE"};
  // The refused 1.5 is followed by a new question within the same call, which takes NONE from the
  // second line and returns 2.
  start({"1.5", "NONE"}, false);
  cmd::ALWINT();
  int ialt = 0;
  cmd::NXTALT(ialt, 1, "Which", alts);
  ASSERT_FALSE(cmd::CHKBRK());
  EXPECT_EQ(ialt, 2);
  EXPECT_TRUE(out_has("    ?1.5?  ILLEGAL ALTERNATIVE\n           OR <REAL>, NOT <INTEGER>\n"))
      << out();
}

TEST_F(CmdTokens, TenIllegalAlternativesEndTheCommand) {
  const Table alts = {"ALL", "NONE"};
  start(std::vector<std::string>(10, "X"), false);
  int ialt = 5;
  cmd::NXTALT(ialt, 1, "Which", alts);
  EXPECT_TRUE(cmd::CHKBRK());
  EXPECT_EQ(ialt, 5);
  EXPECT_TRUE(out_has("      END COMMAND\n")) << out();
}

TEST_F(CmdSession, HelpEntriesAreInstalledOnceAndAtMostTwenty) {
  start({}, false);
  int ierr = 0;
  cmd::HLPINS("support", &cmd::HLPSUP, ierr);
  EXPECT_EQ(ierr, 1);
  // The loop adds 16 entries, which fills the menu of 20 because 4 are there from the start.
  // SUPPORT is one of them and is found whatever the case of its letters.
  for (int k = 5; k <= 20; ++k) {
    cmd::HLPINS("ENTRY-" + std::to_string(k), &cmd::HLPSUP, ierr);
    EXPECT_EQ(ierr, 0) << k;
  }
  cmd::HLPINS("ONE-TOO-MANY", &cmd::HLPSUP, ierr);
  EXPECT_EQ(ierr, 2);
  EXPECT_TRUE(out_has("Too many commands in HELP menu. Max 20 allowed")) << out();
  EXPECT_TRUE(out_has("Cannot install ONE-TOO-MANY in HELP menu")) << out();
}

using CmdDeath = CmdSession;

TEST_F(CmdDeath, ProgrammingErrorsAreSystemErrors) {
  start({"A B", "C"}, false);
  EXPECT_EXIT(cmd::TXTCAS("LOWER"), ::testing::ExitedWithCode(1), "");
  std::string text;
  int length = 0;
  cmd::NXTTXT(text, length, "D", "Text");
  // A second read without the interrupt test in between is refused.
  EXPECT_EXIT(cmd::NXTTXT(text, length, "D", "Text"), ::testing::ExitedWithCode(1), "");
  ASSERT_FALSE(cmd::CHKBRK());
  cmd::NXTTXT(text, length, "D", "Text");
  // Both calls must run in the same child process: in separate ones the effect of the first would
  // be lost before the second.
  EXPECT_EXIT({
    cmd::NEWTRY(1);
    cmd::NEWTRY(1);
  }, ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(cmd::NEWTRY(0), ::testing::ExitedWithCode(1), "");
  std::string out_text = out();
  (void)out_text;
}

}  // namespace
