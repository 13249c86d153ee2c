// Prompt, message and alternative tables: every number can be fetched, exact texts, and the
// replies to numbers that are not in the tables.
#include <gtest/gtest.h>

#include "../services/frame_fixture.h"

#include "app/tables.h"
#include "platform/recio.h"
#include "services/teluma.h"

namespace {

constexpr int kOut = 26;

// Unit 26 is open before TELUMA gets its number, and out() reads the same file back, so tests can
// look for reports that the returned texts do not show.
class Tables : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    open_unit(kOut, "out.txt");
    svc::TELUMA(kOut, 5, 4);
  }
  std::string out() { return text_of("out.txt", kOut); }
  // The buffer lines without trailing blanks; the buffer is emptied.
  std::vector<std::string> buffer() {
    std::vector<std::string> lines;
    // For a blank line npos plus 1 wraps to 0, so the line becomes an empty string and keeps its
    // place.
    for (std::string l : svc::MessageBufferLines()) lines.push_back(l.substr(0, l.find_last_not_of(' ') + 1));
    svc::MSGCLR();
    return lines;
  }
};

TEST_F(Tables, EveryPromptNumberCanBeFetched) {
  int found = 0;
  std::size_t longest = 0;
  for (int group = 1; group <= 9; ++group)
    for (int sub = 1; sub <= 9; ++sub)
      for (int item = 1; item <= 99; ++item) {
        // The string must be new and empty for each number: one that has a size gets the text cut
        // or padded to it, and a padded "*** MISSING ***" would not equal the text compared below.
        std::string text;
        app::GETPRO(-(1000 * group + 100 * sub + item), text);
        if (text == "*** MISSING ***") continue;
        ++found;
        longest = std::max(longest, text.size());
      }
  EXPECT_EQ(found, 233);
  EXPECT_EQ(longest, 49U);
  struct Case {
    int number;
    const char* text;
  };
  const Case cases[] = {{-4102, "Select superelement (dataset)"},
                        {-1101, "General file name prefix"},
                        {-1215, "Set graphics alternativ screen device"},
                        {-2105, "Factor for $$$F$$ relative to main wave direction"},
                        {-2814, "Higest exponent of probability level"},
                        {-6607, "Select more wave lengths"}};
  for (const auto& c : cases) {
    std::string text;
    app::GETPRO(c.number, text);
    EXPECT_EQ(text, c.text);
  }
  std::string cut(8, ' ');
  // The 8 blanks set the size of the answer, so the 29 characters of this prompt are cut after
  // "Select s".
  app::GETPRO(-4102, cut);
  EXPECT_EQ(cut, "Select s");
}

TEST_F(Tables, AMissingPromptIsReported) {
  std::string text(20, 'x');
  app::GETPRO(-1109, text);
  EXPECT_EQ(text, "*** MISSING ***     ");
  EXPECT_NE(out().find(" **** UNDEFINED PROMPT NO  -1109"), std::string::npos) << out();
}

TEST_F(Tables, EveryMessageNumberCanBeFetched) {
  int found = 0;
  for (int number = -1; number >= -99; --number) {
    app::MXPMSG(number);
    auto lines = buffer();
    // A message of several lines counts once. The last line decides, and back() needs the one line
    // that an unknown number still leaves.
    if (lines.back() == "*** MISSING ***") continue;
    ++found;
  }
  EXPECT_EQ(found, 69);  // the table's 66, the two of the table import (-81, -82), the paper (-83)
  app::MXPMSG(-8);
  EXPECT_EQ(buffer(), (std::vector<std::string>{"WRONG VERSION OF THE MARLINEX DATABASE FILE",
                                                "    VERSION PROGRAM: $$$$$$$$",
                                                "    VERSION FILE:    $$$$$$$$"}));
  app::MXPMSG(-67);
  EXPECT_EQ(buffer(), (std::vector<std::string>{"COMMAND-INPUT-FILE IS SAME AS COMMAND-LOG-FILE"}));
  app::MXPMSG(-53);
  // The calls fill the fields from left to right, so they must come in this order: GETRES goes
  // into the text field, then -12, set to the right, into the number field.
  svc::MSGTXT("GETRES");
  svc::MSGINT(-12);
  EXPECT_EQ(buffer(), (std::vector<std::string>{"ERROR IN GETRES IERROR =    -12"}));
}

TEST_F(Tables, MessagesOutsideTheTableAreReported) {
  // -10 and -37 are gaps within the swept range, while 0 and 5 lie outside the negative numbers.
  // All four leave exactly one line.
  for (int number : {-10, -37, 0, 5}) {
    app::MXPMSG(number);
    EXPECT_EQ(buffer(), (std::vector<std::string>{"*** MISSING ***"})) << number;
  }
  EXPECT_NE(out().find("UNKNOWN ERROR MESSAGE NO   -10 (MXPMSG)"), std::string::npos) << out();
  EXPECT_NE(out().find("UNKNOWN ERROR MESSAGE NO   -37 (MXPMSG)"), std::string::npos) << out();
}

TEST_F(Tables, AlternativeSets) {
  int deflt = 0;
  int count = 0;
  std::string prompt;
  std::vector<std::string> list;
  app::ALTSET(-905, 20, deflt, prompt, list, count);
  std::vector<std::string> display = list;
  EXPECT_EQ(prompt, "type of data");
  EXPECT_EQ(count, 7);
  EXPECT_EQ(deflt, 7);
  app::ALTSET(-906, 20, deflt, prompt, list, count);
  EXPECT_EQ(list, display);
  EXPECT_EQ(list.front(), "TRANSFER-FUNCTION");

  prompt.clear();  // a prompt keeps its size as its declared length
  // The last argument is the width of an entry: at 12, "NO-REMOVAL" gets two blanks and the third
  // entry is cut after its second hyphen. Without the clearing above, the prompt would keep the 12
  // characters of "type of data".
  app::ALTSET(-4108, 20, deflt, prompt, list, count, 12);
  EXPECT_EQ(prompt, "Removal of mean and drift");
  EXPECT_EQ(deflt, 3);
  EXPECT_EQ(list, (std::vector<std::string>{"REMOVE-MEAN ", "REMOVE-DRIFT", "REMOVE-BOTH-",
                                            "NO-REMOVAL  "}));

  prompt.clear();
  app::ALTSET(-4217, 20, deflt, prompt, list, count);
  EXPECT_EQ(prompt, "Name of general time series");
  EXPECT_EQ(list, (std::vector<std::string>{"END"}));

  // With room for 5, list and count stop at 5, but the default comes back as 7, so it can point
  // beyond the list.
  app::ALTSET(-4216, 5, deflt, prompt, list, count);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(list.size(), 5U);
  EXPECT_EQ(deflt, 7);
  EXPECT_NE(out().find("NO. OF ALTERNATIVES TO LARGE"), std::string::npos);

  // An unknown set still gives a usable answer, the single entry END as default 1, besides the
  // report.
  app::ALTSET(-907, 20, deflt, prompt, list, count);
  EXPECT_EQ(list, (std::vector<std::string>{"END"}));
  EXPECT_EQ(deflt, 1);
  EXPECT_EQ(count, 1);
  EXPECT_NE(out().find("UNDEFINED ALTERNATIVE SET NO   -907"), std::string::npos) << out();
}

}  // namespace
