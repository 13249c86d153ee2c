// Program banner: the seven layouts, the identification lines and upper case.
#include <gtest/gtest.h>

#include <algorithm>

#include "frame_fixture.h"
#include "services/banner.h"

namespace {

constexpr int kUnit = 25;

class Banner : public FrameTest {
 protected:
  // Writes one banner to a fresh file and returns its lines. The unit is closed before the file is
  // removed, so nothing of an earlier layout remains. Named values are not reset here, which lets
  // LetterCaseUpper set one beforehand.
  std::vector<std::string> banner(const std::string& option) {
    svc::host_reset_for_tests();
    plat::ru_reset_for_tests();
    std::filesystem::remove(dir_ / "banner.txt");
    open_unit(kUnit, "banner.txt");
    svc::BANNER(kUnit, "MARLINEX", "Postprocessor for General Response Statistics", "6.1-10", "",
                "", "23-MAR-2011", option);
    return lines_of("banner.txt", kUnit);
  }
  static std::size_t widest(const std::vector<std::string>& lines) {
    std::size_t w = 0;
    for (const std::string& l : lines) w = std::max(w, l.size());
    return w;
  }
  static bool has(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
  }
};

TEST_F(Banner, Layouts) {
  // What one option must give: eject means that the first line is just "1", max_width is the
  // longest line allowed, and block_letters tells whether the spaced heading is absent.
  struct Case {
    const char* option;
    bool eject;
    std::size_t max_width;
    bool block_letters;
  };
  const Case cases[] = {
      {"SHORT", false, 79, true},       {"SHORT/SMALL", false, 79, false},
      {"NARROW", true, 79, true},       {"NARROW/SMALL", true, 79, false},
      {"LONG", true, 131, true},        {"WIDE", true, 131, true},
      {"", false, 79, true},  // not batch mode: short, no eject
  };
  for (const Case& c : cases) {
    auto lines = banner(c.option);
    ASSERT_FALSE(lines.empty()) << c.option;
    EXPECT_EQ(lines[0] == "1", c.eject) << c.option;
    EXPECT_LE(widest(lines), c.max_width) << c.option;
    // The upper bound alone would also accept a narrow banner, so the wide layouts must have at
    // least one line beyond column 79.
    if (c.max_width == 131) {
      EXPECT_GT(widest(lines), 79U) << c.option;
    }
    // The spaced heading appears exactly in the two SMALL layouts, where it takes the place of the
    // block letters.
    EXPECT_EQ(has(lines, "T  A  L  V  O"), !c.block_letters) << c.option;
    EXPECT_EQ(has(lines, "************"), true) << c.option;
    EXPECT_TRUE(has(lines, "Program id   : 6.1-10")) << c.option;
    EXPECT_TRUE(has(lines, "Release date : 23-MAR-2011")) << c.option;
    EXPECT_TRUE(has(lines, "Access time  : ")) << c.option;
    EXPECT_TRUE(has(lines, "Operating system : ")) << c.option;
    EXPECT_TRUE(has(lines, "Postprocessor for General Response Statistics")) << c.option;
    EXPECT_EQ(lines.back(), " ") << c.option;  // two rows past the last one used
  }
  // The program name is spaced with single blanks even in a layout with block letters.
  EXPECT_TRUE(has(banner("SHORT"), "M A R L I N E X"));
}

TEST_F(Banner, NoneWritesNothing) { EXPECT_TRUE(banner("NONE").empty()); }

TEST_F(Banner, LetterCaseUpper) {
  std::string upper = "UPPER";
  svc::NAMVAL("PUT", "LETTER-CASE", upper);
  auto lines = banner("SHORT");
  EXPECT_TRUE(has(lines, "POSTPROCESSOR FOR GENERAL RESPONSE STATISTICS"));
  EXPECT_TRUE(has(lines, "PROGRAM ID   : 6.1-10"));
  // Every line is checked, so the setting must also reach texts found at run time, such as the
  // operating system line.
  for (const std::string& l : lines) {
    EXPECT_TRUE(std::none_of(l.begin(), l.end(), [](char ch) { return ch >= 'a' && ch <= 'z'; })) << l;
  }
}

// Notes are split into rows of fifty characters, each indented by four blanks: 70 characters give
// rows of 50 and 20. The banner helper passes empty notes, so this test calls BANNER itself on its
// own file.
TEST_F(Banner, SpecialNotesInRowsOfFifty) {
  svc::host_reset_for_tests();
  open_unit(kUnit, "notes.txt");
  std::string notes(70, 'N');
  svc::BANNER(kUnit, "MARLINEX", "T", "6.1-10", "", notes, "23-MAR-2011", "SHORT");
  auto lines = lines_of("notes.txt", kUnit);
  auto at = std::find(lines.begin(), lines.end(), "  Special notes for this program version :");
  ASSERT_NE(at, lines.end());
  EXPECT_EQ(*(at + 1), "    " + std::string(50, 'N'));
  EXPECT_EQ(*(at + 2), "    " + std::string(20, 'N'));
}

}  // namespace
