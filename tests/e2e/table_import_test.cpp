// The import of a time-series table through the real marlinex, where a damaged table must not
// pass unnoticed: a row lacking a value shifts the rest of the table (the free-format read takes
// the next row's time as the missing value), and a token that is not a number stops the import.
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>

#include "tests/e2e/session_fixture.h"

namespace {

using e2e_test::TableSession;

class TableImport : public TableSession {};

// N rows of a time and two values, STEP apart from START, with the times written by FORMAT; the
// rows in SHORT (from 0) lack their last value.
std::string table(int n, double start, double step, const char* format = "%.1f",
                  std::initializer_list<int> shorter = {}) {
  std::string text = "TABLE\nTIME A B\n";
  char cell[48];
  for (int i = 0; i < n; ++i) {
    std::snprintf(cell, sizeof cell, format, start + step * i);
    text += cell;
    std::snprintf(cell, sizeof cell, " %d", i);
    text += cell;
    bool cut = false;
    for (int s : shorter) cut = cut || s == i;
    if (!cut) {
      std::snprintf(cell, sizeof cell, " %d", 2 * i);
      text += cell;
    }
    text += "\n";
  }
  return text;
}

constexpr const char* kBreak = "BREAKS THE EVEN RISE";

TEST_F(TableImport, AShortRowIsWarnedAboutOnceWithItsStepAndLine) {
  // Rows 4 and 12 (lines 7 and 15) lack a value: row 4 takes row 5's time, so step 6 holds
  // row 6 and its time jumps. The second short row makes no second warning.
  run_new("S", table(20, 0.0, 0.5, "%.1f", {4, 12}), "");
  EXPECT_NE(out_.find("* TIME STEP        6 OF THE TABLE FILE, ON LINE        9, BREAKS THE EVEN RISE"),
            std::string::npos)
      << out_;
  EXPECT_NE(out_.find("A ROW FROM LINE        7 ON MAY LACK A VALUE."), std::string::npos) << out_;
  EXPECT_NE(out_.find("THE STEPS ARE KEPT AS READ. TABLE FILE: t.DAT"), std::string::npos) << out_;
  EXPECT_EQ(count(out_, kBreak), 1);
  // The import keeps what it read: two rows fewer than the table has.
  EXPECT_TRUE(logged("          18 Timesteps read.")) << mlg_;
  EXPECT_TRUE(logged("AVAILABLE NUMBER OF GENERAL TIME SERIES     :        2")) << mlg_;
}

TEST_F(TableImport, EvenTablesPassWithoutAWarning) {
  struct Case {
    const char* name;
    int n;
    double start, step;
    const char* format;
  };
  // Long tables whose 4-byte times round their spacing by more than the tolerance near the end.
  const Case cases[] = {
      {"TENTHS", 36001, 0.0, 0.1, "%.1f"},
      {"LATE", 5001, 1000.0, 0.01, "%.2f"},
      {"SIXDIGITS", 20001, -1000.0, 0.1, "%.6f"},
  };
  for (const Case& c : cases) {
    run_new(c.name, table(c.n, c.start, c.step, c.format), "");
    EXPECT_EQ(count(out_, kBreak), 0) << c.name << "\n" << out_.substr(0, 2000);
    EXPECT_TRUE(logged(std::to_string(c.n) + " Timesteps read.")) << c.name;
  }
}

TEST_F(TableImport, ATokenThatIsNoNumberIsShownWithItsLine) {
  std::string t = table(10, 0.0, 0.5);
  t.replace(t.find("\n3.0 6 12\n"), 10, "\n3.0 NaN 12\n");
  run_new("N", t, "");
  EXPECT_NE(out_.find("616:INVALID NUMBER IN INPUT"), std::string::npos) << out_;
  EXPECT_NE(out_.find("LINE        9 OF THE TABLE FILE HOLDS A TOKEN THAT IS NO 4-BYTE REAL:"),
            std::string::npos)
      << out_;
  EXPECT_NE(out_.find("'NaN'"), std::string::npos) << out_;
}

}  // namespace
