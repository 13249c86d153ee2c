// Component names of result types, both ways, with the reports of unknown types and names.
#include "app/compnames.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "../stats/message_capture.h"

namespace {

TEST(ComponentNames, NumbersToNames) {
  stats_test::capture_messages();
  struct Case {
    int type;
    std::int32_t number;
    std::string name;
  };
  // Types 4 and 5 share the name of number 26, while 33 is the last number type 4 has. Names come
  // back blank-filled to eight characters.
  const Case cases[] = {{4, 26, "HOOP    "}, {5, 26, "HOOP    "}, {6, 19, "NXXE    "},
                        {1, 4, "RX      "},  {7, 6, "MZ      "},  {4, 33, "SIGP3   "}};
  for (const Case& c : cases) {
    // The question marks and the status -9 are values CMPNAM would not give here, so an output
    // left unwritten fails the test.
    std::array<std::string, 1> names = {std::string(8, '?')};
    int status = -9;
    app::CMPNAM(c.type, 1, std::array{c.number}, names, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(names[0], c.name);
  }
  EXPECT_EQ(stats_test::captured_text(), "");
}

TEST(ComponentNames, OutOfRangeNumberGivesDummyNameAndStops) {
  stats_test::capture_messages();
  std::array<std::string, 2> names = {std::string(8, ' '), std::string(8, '?')};
  int status = 0;
  // 34 is one past the range of type 4. It gets a made-up name from its number, and the loop ends
  // there: the valid 1 behind it is not converted, so the second name keeps its question marks.
  app::CMPNAM(4, 2, std::array<std::int32_t, 2>{34, 1}, names, status);
  EXPECT_EQ(status, -2);
  EXPECT_EQ(names[0], "COMP34  ");
  EXPECT_EQ(names[1], "????????");
  const std::string text = stats_test::captured_text();
  EXPECT_NE(text.find("VESKAL::CMPNAM WARNING: Comp. 34, result type 4 is out of range [1,33]."),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Dummy component name generated: COMP34"), std::string::npos);
}

TEST(ComponentNames, UnknownResultType) {
  stats_test::capture_messages();
  std::array<std::string, 1> names = {std::string(8, '?')};
  int status = 0;
  // Types run from 1 to 7; 8 here and 0 for COMPNO below test both sides of that range.
  app::CMPNAM(8, 1, std::array<std::int32_t, 1>{1}, names, status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(names[0], "????????");
  std::array<std::int32_t, 1> numbers = {0};
  app::COMPNO(0, 1, std::array<std::string, 1>{"X"}, numbers, status);
  EXPECT_EQ(status, -1);
  // The text is taken once after both calls, so it must hold a report from each routine.
  const std::string text = stats_test::captured_text();
  EXPECT_NE(text.find("SPECIFIED RESULT TYPE:        8 IS UNKNOWN,"), std::string::npos) << text;
  EXPECT_NE(text.find("IT SHOULD BE IN THE REGION [1,7]."), std::string::npos);
  EXPECT_NE(text.find("REPORTED BY ROUTINE \"CMPNAM\"."), std::string::npos);
  EXPECT_NE(text.find("REPORTED BY ROUTINE \"COMPNO\"."), std::string::npos);
}

TEST(ComponentNames, NamesToNumbers) {
  stats_test::capture_messages();
  struct Case {
    int type;
    std::string name;
    std::int32_t number;
    int status;
  };
  // Short and blank-filled names both match, and COMP28 is read as number 28. Letter case counts,
  // so "mxy" fails where "MXY" gives 11, and a name belongs to its type: "X" is known for type 1
  // but not for type 7. A failure puts -2 in both the number and the status.
  const Case cases[] = {{6, "MXY", 11, 0},     {7, "FX", 1, 0},      {1, "X", 1, 0},
                        {4, "COMP28", 28, 0},  {4, "HOOP    ", 26, 0}, {6, "mxy", -2, -2},
                        {7, "X", -2, -2}};
  for (const Case& c : cases) {
    // The start values 0 and 9 differ from every expected result, so each case proves that both
    // outputs were set.
    std::array<std::int32_t, 1> numbers = {0};
    int status = 9;
    app::COMPNO(c.type, 1, std::array<std::string, 1>{c.name}, numbers, status);
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_EQ(numbers[0], c.number) << c.name;
  }
  const std::string text = stats_test::captured_text();
  EXPECT_NE(text.find("ERROR IN \"COMPNO\": SPECIFIED COMPONENT NAME:"), std::string::npos);
  EXPECT_NE(text.find("X        IS UNKNOWN FOR RESULT TYPE:        7,"), std::string::npos)
      << text;
}

}  // namespace
