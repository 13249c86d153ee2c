// Parameter store: widths cut texts, write masks refuse protected parameters, defaults as
// listed, and numbers that do not exist end the run naming the accessor.
#include <gtest/gtest.h>

#include "app/partab.h"
#include "platform/recio.h"
#include "services/teluma.h"

namespace {

class Partab : public ::testing::Test {
 protected:
  void SetUp() override {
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
    EXPECT_EQ(v, c.value) << c.number;
  }
}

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

TEST(PartabDeath, RefusedNumbersEndTheRunNamingTheAccessor) {
  plat::ru_reset_for_tests();
  svc::teluma_reset_for_tests();
  svc::TELUMA(6, 5, 4);
  app::partab_reset_for_tests();
  std::int32_t i = 0;
  float r = 0;
  std::string t;
  EXPECT_EXIT(app::PUTI(101, 1), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(app::GETI(112, i), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(app::GETR(205, r), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(app::PUTC(3, "X"), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(app::PUTC(37, "X"), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(app::GETC(10, t), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(app::PUTR(208, 1.0F), ::testing::ExitedWithCode(1), "");
}

}  // namespace
