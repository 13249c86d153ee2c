// The report frame: title blocks and table headings of both print modes, table rows in fields
// of 12 columns, and the end of a report at a page break.
#include "reports/frame.h"

#include <gtest/gtest.h>

#include "report_fixture.h"

namespace {

using Frame = ReportTest;
using rep::kFieldEmpty, rep::kFieldInteger, rep::kFieldReal, rep::kFieldText;

std::string rtrim(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

TEST_F(Frame, PrintFileHeadingWithTwoSubTitles) {
  page_form(0);
  const std::vector<std::string> columns = {"", "        SERIES S1"};
  rep::OUTHDG(0, "TIME-SERIES-STATISTICS", columns, 2, 0);
  rep::OUTLIN("BODY", 0);
  const auto lines = print_file();
  // Eject, the four sub heading lines (sub-page number at the end of the last), the four table
  // heading lines, the body.
  ASSERT_EQ(lines.size(), 10U);
  EXPECT_EQ(lines[0], "\f");
  // The print module sets sub heading lines from column 36.
  EXPECT_EQ(rtrim(lines[2]), " " + std::string(35, ' ') + "TIME-SERIES-STATISTICS");
  EXPECT_EQ(rtrim(lines[3]), " " + std::string(35, ' ') + std::string(22, '='));
  for (int i : {5, 6, 8}) EXPECT_EQ(rtrim(lines[i]), "") << i;
  EXPECT_EQ(rtrim(lines[7]), "         SERIES S1");
  EXPECT_EQ(lines[9], " BODY");
}

TEST_F(Frame, WindowHeadingCutsTheTitleAndWrapsSevenColumns) {
  page_form(1);
  std::vector<std::string> columns = {"", ""};
  for (const char* h : {"A", "BB", "CCC", "DDDD", "EEEEE", "FFFFFF", "SEVENTH"}) columns.emplace_back(h);
  const std::string title(50, 'T');
  rep::OUTHDG(1, title, columns, static_cast<int>(columns.size()), 1);
  const auto& w = window();
  // Title block (blank line written as one blank), then four heading lines: blank, six
  // headings, the seventh, the rule under all seven.
  ASSERT_EQ(w.size(), 7U);
  EXPECT_EQ(w[1], std::string(30, ' ') + std::string(42, 'T'));
  EXPECT_EQ(w[2], std::string(30, ' ') + std::string(42, '='));
  EXPECT_EQ(w[3], " ");
  EXPECT_EQ(w[4], std::string(11, ' ') + "A" + std::string(10, ' ') + "BB" + std::string(9, ' ') +
                      "CCC" + std::string(8, ' ') + "DDDD" + std::string(7, ' ') + "EEEEE" +
                      std::string(6, ' ') + "FFFFFF");
  EXPECT_EQ(w[5], std::string(5, ' ') + "SEVENTH");
  EXPECT_EQ(w[6], std::string(5, ' ') + "-------" + std::string(10, ' ') + "--" + std::string(9, ' ') +
                      "---" + std::string(8, ' ') + "----" + std::string(7, ' ') + "-----" +
                      std::string(6, ' ') + "------");
}

TEST_F(Frame, HeadingShapes) {
  // Count of column texts and no-sub-title flag -> lines handed to the print module.
  struct Case {
    int count, nosub, lines;
  };
  for (const Case c : {Case{0, 0, 0}, Case{1, 0, 4}, Case{2, 1, 4}, Case{5, 0, 6}, Case{5, 1, 3},
                       Case{14, 0, 7}, Case{14, 1, 4}}) {
    window().clear();
    page_form(1);
    std::vector<std::string> columns(static_cast<std::size_t>(c.count), "H");
    rep::OUTHDG(1, "T", columns, c.count, c.nosub);
    EXPECT_EQ(static_cast<int>(window().size()) - 3, c.lines) << c.count << " " << c.nosub;
  }
}

TEST_F(Frame, NewPrintFileFlagRestartsSubPagesOnce) {
  static int flag = 1;
  rep::SetFrameHooks({.new_print_file = [] () -> int& { return flag; }, .number_format = nullptr});
  page_form(0);
  std::vector<std::string> none;
  rep::OUTHDG(0, "A", none, 0, 0);
  rep::OUTHDG(0, "B", none, 0, 0);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(svc::PrintSubPageNumber(), 2);
  flag = 1;
  rep::OUTHDG(0, "C", none, 0, 0);
  EXPECT_EQ(svc::PrintSubPageNumber(), 1);
}

TEST_F(Frame, RowFieldsOfEveryKind) {
  page_form(1);
  const std::vector<int> kinds = {kFieldReal, kFieldReal, kFieldReal, kFieldText, kFieldText,
                                  kFieldInteger, 9};
  const std::vector<std::string> texts = {"AB", "ABCDEFGHIJKL"};
  const std::vector<std::int32_t> ints = {-42};
  const std::vector<float> reals = {0.05F, 250.0F, 2000000.0F};
  const std::vector<char> letters = {'F', 'F', 'F', 'C', 'C', ' ', ' '};
  rep::OUTROW(1, kinds, 7, texts, ints, reals, letters);
  const auto& w = window();
  ASSERT_EQ(w.size(), 3U);  // six fields, the seventh, a blank line
  EXPECT_EQ(w[0], "   5.000E-02     250.000   2.000E+06      AB    ABCDEFGHIJKL         -42");
  // A centred text starts at the field's seventh column, a one-character one stands there.
  EXPECT_EQ(w[1], " ** ERROR **");
  EXPECT_EQ(w[2], " ");

  // The print file takes ten fields a line: one line, no blank line; a blank letter takes the
  // default number format; right-aligned texts are cut at 10 ("R": 12) characters.
  rep::SetFrameHooks({.new_print_file = nullptr, .number_format = [] { return 'F'; }});
  page_form(0);
  const std::vector<int> k2 = {kFieldEmpty, kFieldReal, kFieldText, kFieldText, kFieldText};
  const std::vector<std::string> t2 = {"ABCDEFGHIJKLMN", "ABCDEFGHIJKLMN", "LEFT"};
  const std::vector<float> r2 = {0.0F};
  const std::vector<char> l2 = {' ', ' ', ' ', 'R', 'L'};
  rep::OUTROW(0, k2, 5, t2, {}, r2, l2);
  const auto lines = print_file();
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_EQ(lines[0], " " + std::string(19, ' ') + "0.000" + "  ABCDEFGHIJ" + "ABCDEFGHIJKL" + "LEFT");
}

TEST_F(Frame, EndAtThePageBreakClearsTheHeading) {
  page_form(1, 10);
  std::vector<std::string> columns = {"", "", "COL"};
  rep::OUTHDG(1, "T", columns, 3, 1);
  EXPECT_TRUE(rep::report_block(1, 2));
  answer() = 2;
  window().clear();
  EXPECT_FALSE(rep::report_block(1, 20));
  EXPECT_TRUE(window().empty());  // the new screen has no table heading left
  answer() = 1;
  EXPECT_TRUE(rep::report_block(1, 20));
  EXPECT_TRUE(window().empty());
}

}  // namespace
