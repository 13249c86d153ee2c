// The listing reports on instances of a data base: the response-variable table in both print
// modes with its derived columns, the overview and the refusals; a stored combination without
// components.
#include "reports/listrep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/partab.h"
#include "app/resins.h"
#include "services/frontend_hooks.h"
#include "services/tovrik.h"
#include "store/names.h"
#include "tests/app/app_fixture.h"
#include "tests/stats/message_capture.h"

namespace {

class Listings : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    new_data_base_with_selection("LIST");
    stats_test::capture_messages();
    window().clear();
    svc::FrontEndHooks hooks;
    hooks.print_line = [](std::string_view text, int length) {
      window().emplace_back(text.substr(0, static_cast<std::size_t>(length)));
    };
    svc::SetFrontEndHooks(hooks);
    open_unit(kPrintUnit, "print.txt");
  }
  static constexpr int kPrintUnit = 21;
  static std::vector<std::string>& window() {
    static std::vector<std::string> lines;
    return lines;
  }
  static void form(int mode) {
    svc::INIPAG(1000, mode != 0 ? 79 : 120, 1, 0);
    svc::INIUNI(mode != 0 ? 6 : kPrintUnit);
  }
  // A transfer function of one direction (0 rad) over DEPTH with the lines (w, re, im).
  static void transfer(const std::string& name, float depth, const std::vector<std::array<float, 3>>& lines) {
    std::vector<float> rows;
    for (const auto& l : lines) rows.insert(rows.end(), {0.0F, l[0], l[1], l[2]});
    store_definition(name, 54, "FFT CREATED TRANSFER FUNCTION", {0, 1, 0, 4, 1, 6},
          {1.0F, depth, 0.0F, static_cast<float>(lines.size())}, rows);
  }
  std::vector<std::string> print_file() { return lines_of("print.txt", kPrintUnit); }
  static bool has(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& l : lines) {
      if (l.find(text) != std::string::npos) return true;
    }
    return false;
  }
};

TEST_F(Listings, TransferFunctionTableInThePrintFile) {
  app::PUTI(161, 1);
  transfer("TF", 0.0F, {{1.0F, -1.0F, 0.0F}, {2.0F, 0.0F, -1.0F}, {0.0F, 1.0F, 0.0F}});
  form(0);
  int stop = 5;
  rep::PRIRVA(0, "TF      ", 1, 0.0F, stop);
  EXPECT_EQ(stop, 0);
  // No characteristic data: g = 9.81, with a note.
  EXPECT_NE(stats_test::captured_text().find("THE GRAVITY 9.81 IS USED"), std::string::npos);
  const auto lines = print_file();
  EXPECT_TRUE(has(lines, "    WAVE-DIR    ANG-FREQ        REAL   IMAGINARY   ABS-VALUE       PHASE      PERIOD WAVE-LENGTH"));
  // The deep-water wave length 2 pi g / w^2; the WAVE-DIR field only in the direction's first row.
  EXPECT_TRUE(has(lines, "       0.000       1.000  -1.000E+00   0.000E+00   1.000E+00     180.000       6.283      61.638"));
  EXPECT_TRUE(has(lines, "                   2.000   0.000E+00  -1.000E+00   1.000E+00     -90.000       3.142      15.410"));
  // Frequency 0: no period and no wave length.
  bool zero_line = false;
  for (std::string l : lines) {
    while (!l.empty() && l.back() == ' ') l.pop_back();
    zero_line = zero_line || l == "                    0.000   1.000E+00   0.000E+00   1.000E+00       0.000";
  }
  EXPECT_TRUE(zero_line);

  // The print window: six columns. Finite depth: shorter waves than in deep water.
  window().clear();
  transfer("SHALLOW", 5.0F, {{1.0F, 1.0F, 0.0F}});
  app::PUTI(161, 3);
  form(1);
  rep::PRIRVA(1, "SHALLOW ", 1, 0.0F, stop);
  ASSERT_TRUE(has(window(), " WAVE-DIR WAVE-LENGTH        REAL   IMAGINARY   ABS-VALUE       PHASE")) << window().size();
  for (const std::string& l : window()) {
    if (l.rfind("       0.000", 0) == 0) {
      const double length = std::stod(l.substr(12, 12));
      EXPECT_LT(length, 61.638);
      EXPECT_GT(length, 30.0);
    }
  }
}

TEST_F(Listings, OverviewAndRefusals) {
  transfer("TF", 0.0F, {{1.0F, 1.0F, 0.0F}});
  store_definition("C3", 72, "TIME SERIES COMBINATION", {0}, {0.0F}, {0.0F});
  form(1);
  int stop = 0;
  rep::PRIRVA(1, "OVERVIEW", 1, 0.0F, stop);
  EXPECT_TRUE(has(window(), "RESPONSE-VARIABLE-OVERVIEW"));
  EXPECT_TRUE(has(window(), "TF : FFT CREATED TRANSFER FUNCTION"));
  EXPECT_FALSE(has(window(), "C3 :"));
  rep::PRIRVA(1, "NOSUCH  ", 1, 0.0F, stop);
  EXPECT_NE(stats_test::captured_text().find("THE RESPONSE NOSUCH   DOES NOT EXIST"), std::string::npos)
      << stats_test::captured_text();

  // A combination of no components: its name and text only; the wrong data type is refused.
  window().clear();
  rep::PRITSC("C3      ", 1);
  EXPECT_TRUE(has(window(), "NAME: C3"));
  EXPECT_TRUE(has(window(), "TEXT: TIME SERIES COMBINATION"));
  rep::PRITSC("TF      ", 1);
  EXPECT_NE(stats_test::captured_text().find("TF       IS NOT OF RESPONSE TYPE TIME SERIES COMBINATION"),
            std::string::npos)
      << stats_test::captured_text();
}

}  // namespace
