// Picture messages: texts by number, the empty ones, and the system error for numbers outside
// the table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pictures/picmsg.h"
#include "services/teluma.h"

namespace {

// Puts a message by number and compares the buffered lines with the expected text. The fixture
// resets the message service around each test, so no lines or settings carry over.
class PicMsg : public ::testing::Test {
 protected:
  void SetUp() override {
    svc::teluma_reset_for_tests();
    svc::TELUMA(0, 5, 4);
  }
  void TearDown() override { svc::teluma_reset_for_tests(); }
  static std::vector<std::string> lines() {
    std::vector<std::string> out;
    for (std::string l : svc::MessageBufferLines()) {
      // For an all-blank line the search gives npos, and npos + 1 is 0, so the line becomes empty,
      // as the third line of -1005 needs.
      l.erase(l.find_last_not_of(' ') + 1);
      out.push_back(l);
    }
    return out;
  }
};

TEST_F(PicMsg, PutsTheLinesOfEachGroup) {
  struct Case {
    int num;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {-1012, {"MAXIMUM NUMBER OF ACTIVE DEVICES IS 4.",
               "RESTART PROGRAM RUN IF NEW DEVICE IS NECESSARY"}},
      {-1001, {"DIVISION BY ZERO"}},
      {-1013, {"NO CURRENT DEVICE"}},
      {-1005, {"BOTH HAIR-CROSS INDICATED POINTS MUST", "BE INSIDE SAME VIEWPORT.", ""}},
      {-2001, {"LENGTH OF VECTOR FOR EYEPOINT", "DIRECTION IS ZERO"}},
      {-2010, {"WRONG COLOUR INDICATOR:  $$$"}},
      {-2013, {"WRONG IAX ARRAY VALUE"}},
      {-3006, {"NOT CALLED SYMSTR OR SYMSIZ"}},
      {-1008, {}},
      {-3007, {}},
      {-3009, {}},
  };
  for (const Case& c : cases) {
    // Numbers with no text, such as -1008, must leave nothing, so the previous number's lines have
    // to go first.
    svc::MSGCLR();
    pic::PICMSG(c.num);
    EXPECT_EQ(lines(), c.lines) << c.num;
  }
}

TEST_F(PicMsg, NumberOutsideTheTableIsASystemError) {
  for (int num : {-1014, -999, -1000, -2014, -3010, 0, 5}) {
    // The exit happens in a child process, so the loop can go on to the next number.
    EXPECT_EXIT(pic::PICMSG(num), ::testing::ExitedWithCode(1), "") << num;
  }
}

}  // namespace
