// Parameter store: widths cut texts, write masks refuse protected parameters, defaults as
// listed, and numbers that do not exist end the run naming the accessor.
#include <gtest/gtest.h>

#include <vector>

#include "../services/frame_fixture.h"

#include "app/partab.h"
#include "platform/recio.h"
#include "services/teluma.h"
#include "tests/support/test_support.h"

namespace {

// The parameter store is written and read back through accessors split by type: texts at low
// numbers, integers from 101 and reals from 201. One group of tests runs in the test process on a
// store that is reset and then given its constant defaults. The other provokes refused calls,
// which end the process, so each runs in a child process and its report is read back from a
// message file. Both start from a reset store, since a value put by one test would otherwise show
// in the next.
class Partab : public ::testing::Test {
 protected:
  void SetUp() override {
    mxtest::reset_all_modules();
    plat::ru_reset_for_tests();
    svc::teluma_reset_for_tests();
    svc::TELUMA(6, 5, 4);
    app::partab_reset_for_tests();
    app::WriteConstantDefaults();
  }
};

TEST_F(Partab, DefaultsAsListed) {
  struct TextCase {
    int number;
    const char* value;
  };
  const TextCase texts[] = {{1, "MARLINEX"}, {2, "VAX/VMS"}, {3, ""},      {7, "G"},
                            {12, "FORMATTED"}, {13, ".LIS"}, {17, ".JNL"}, {18, "****"},
                            {21, "KAVRIN"},  {27, "31-DEC-94"}, {28, "F"}, {36, ".PLO"},
                            {38, "FORMATTED"}, {91, "TALVO"}, {92, "RB3320"}};
  for (const auto& c : texts) {
    // The text starts empty, and GETC then returns the value without padding, so the expected
    // texts carry no trailing blanks.
    std::string v;
    app::GETC(c.number, v);
    EXPECT_EQ(v, c.value) << c.number;
  }
  struct IntCase {
    int number;
    std::int32_t value;
  };
  const IntCase ints[] = {{101, 5},   {102, 6},     {105, 9},  {109, -1}, {110, 72},
                          {111, 13},  {118, 10000000}, {130, 8}, {133, 16384}, {134, 0},
                          {137, 24},  {140, 131},   {144, 5},  {153, -33}, {154, -44},
                          {160, 1},   {167, 0}};
  for (const auto& c : ints) {
    // 99 is none of the expected values, so a GETI that leaves its argument alone fails even for
    // the parameters whose default is 0.
    std::int32_t v = 99;
    app::GETI(c.number, v);
    EXPECT_EQ(v, c.value) << c.number;
  }
  struct RealCase {
    int number;
    float value;
  };
  const RealCase reals[] = {{201, 0.1F},  {204, 0.001F}, {209, 1.0F}, {212, 2.5F},
                            {215, 20.0F}, {219, 10.0F},  {220, 5.0F}, {224, 0.0F}};
  for (const auto& c : reals) {
    float v = -1;
    app::GETR(c.number, v);
    // Exact comparison of reals holds here because both sides are the same single precision
    // constants, with no arithmetic between.
    EXPECT_EQ(v, c.value) << c.number;
  }
}

// The length of the string handed to GETC decides the result: 20 places give MARLINEX and 12
// blanks, 4 places give MARL. The stored width cuts as well, on the way in: number 13 keeps 10 of
// 13 characters, and number 28 keeps one.
TEST_F(Partab, WidthsCutAndPadTexts) {
  std::string wide(20, 'x');
  app::GETC(1, wide);
  EXPECT_EQ(wide, "MARLINEX            ");
  std::string narrow(4, 'x');
  app::GETC(1, narrow);
  EXPECT_EQ(narrow, "MARL");
  app::PUTC(13, "ABCDEFGHIJKLM");
  std::string v;
  app::GETC(13, v);
  EXPECT_EQ(v, "ABCDEFGHIJ");
  app::PUTC(28, "EXTRA");
  std::string one;
  app::GETC(28, one);
  EXPECT_EQ(one, "E");
  std::string path(5, 'x');
  app::GETPTH(path);
  EXPECT_EQ(path, "     ");
}

// 40 differs from the default 24 of number 137, so reading it back proves the write. -3.5 has an
// exact binary form and can be compared without a tolerance.
TEST_F(Partab, WritableNumbersTakeNewValues) {
  app::PUTI(137, 40);
  app::PUTR(221, -3.5F);
  std::int32_t i = 0;
  float r = 0;
  app::GETI(137, i);
  app::GETR(221, r);
  EXPECT_EQ(i, 40);
  EXPECT_EQ(r, -3.5F);
}

// Death tests with the messages on a file: the first line of each report names the routine.
class PartabDeath : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    open_unit(kOut, "out.txt");
    // Messages go to unit 26, so what a child process reports before it exits can be read from
    // out.txt by the parent.
    svc::TELUMA(kOut, 5, 4);
    app::partab_reset_for_tests();
  }
  // The report the last refused call left: its first two lines.
  std::string report() {
    std::string all = text_of("out.txt");
    // The file gathers the reports of successive calls, so the search runs from the end to find
    // the newest one.
    std::size_t at = all.rfind("SYSTEM ERROR IN ROUTINE: ");
    if (at == std::string::npos) return all;
    // The inner search finds the end of the first line and the outer one the end of the second.
    // With no second line end, the length becomes huge and substr stops at the end of the text.
    std::size_t end = all.find('\n', all.find('\n', at) + 1);
    return all.substr(at, end - at);
  }
  static constexpr int kOut = 26;
};

// The write masks over every existing number, from the list of the parameters (not from the
// store's own tables): PUTI takes only 108, 110, 111, 121, 137-154 and 160-167; every other
// existing integer is refused; 112, 116, 135, 136 and 155-159 do not exist. PUTC refuses only
// 3, 18, 19, 37 and 38.
TEST_F(PartabDeath, WriteMasksOverEveryNumber) {
  const std::vector<int> writable = {108, 110, 111, 121, 137, 138, 139, 140, 141, 142, 143,
                                     144, 145, 146, 147, 148, 149, 150, 151, 152, 153, 154,
                                     160, 161, 162, 163, 164, 165, 166, 167};
  const std::vector<int> refused = {101, 102, 103, 104, 105, 106, 107, 109, 113, 114, 115, 117,
                                    118, 119, 120, 122, 123, 124, 125, 126, 127, 128, 129, 130,
                                    131, 132, 133, 134};
  const std::vector<int> missing = {112, 116, 135, 136, 155, 156, 157, 158, 159};
  // The lists hold 30, 28 and 9 numbers. The sum catches a number left out or entered twice before
  // the loops rely on the lists.
  ASSERT_EQ(writable.size() + refused.size() + missing.size(), 67u);  // 101..167, each once
  for (int n : writable) {
    app::PUTI(n, -7);
    std::int32_t v = 0;
    app::GETI(n, v);
    EXPECT_EQ(v, -7) << n;
  }
  for (int n : refused) {
    // The exit happens in a child process, so the store of this process is unchanged and the loop
    // can go on to the next number.
    EXPECT_EXIT(app::PUTI(n, 1), ::testing::ExitedWithCode(1), "") << n;
    EXPECT_NE(report().find("ROUTINE: PUTI"), std::string::npos) << n;
  }
  // No expectation is needed here: a refused PUTC would end the test program itself.
  for (int n : {1, 2, 4, 5, 6, 7, 8, 9, 12, 13, 14, 15, 16, 17, 20, 21, 22, 25, 26, 27, 28, 31, 32,
                33, 34, 35, 36, 91, 92})
    app::PUTC(n, "W");
  for (int n : {3, 18, 19, 37, 38}) {
    EXPECT_EXIT(app::PUTC(n, "W"), ::testing::ExitedWithCode(1), "") << n;
    EXPECT_NE(report().find("ROUTINE: PUTC"), std::string::npos) << n;
  }
}

TEST_F(PartabDeath, RefusedNumbersEndTheRunNamingTheAccessor) {
  std::int32_t i = 0;
  float r = 0;
  std::string t;
  EXPECT_EXIT(app::GETI(112, i), ::testing::ExitedWithCode(1), "");
  // This case compares both lines in full, including the column of the number; the cases after it
  // look for the routine name alone.
  EXPECT_EQ(report(), "SYSTEM ERROR IN ROUTINE: GETI\n       ILLEGAL OPERATION MODE NO    112");
  EXPECT_EXIT(app::GETR(205, r), ::testing::ExitedWithCode(1), "");
  EXPECT_NE(report().find("ROUTINE: GETR"), std::string::npos);
  EXPECT_EXIT(app::GETC(10, t), ::testing::ExitedWithCode(1), "");
  EXPECT_NE(report().find("ROUTINE: GETC"), std::string::npos);
  EXPECT_EXIT(app::PUTR(208, 1.0F), ::testing::ExitedWithCode(1), "");
  EXPECT_NE(report().find("ROUTINE: PUTR"), std::string::npos);
}

}  // namespace
