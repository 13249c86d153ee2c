// DEFINE TRANSFER-FUNCTION and TIME-SERIES-COMBINATION through the real marlinex, on series
// imported from tables: a response that is twice the wave gives the transfer function 2 and the
// coherence 1 on 60 stored lines; unequal spacing and too few lines store nothing.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "session_fixture.h"

namespace {

// A table of N steps 0.1 apart: white noise of a fixed seed, and twice it.
std::string noise_table(int n) {
  std::mt19937 gen(19);
  std::normal_distribution<float> noise(0.0F, 1.0F);
  std::string table = "WAVE AND RESPONSE\n";
  char line[80];
  for (int i = 0; i < n; ++i) {
    const float x = noise(gen);
    std::snprintf(line, sizeof line, "%.6f %.7g %.7g\n", 0.1 * i, x, 2.0F * x);
    table += line;
  }
  return table;
}

class Transfer : public e2e_test::TableSession {
 protected:
  // The words of every instance of data type TYPE in data base NAME, one vector each.
  std::vector<std::vector<std::int32_t>> instances(const std::string& name, int type) {
    std::istringstream dump(e2e_test::DumpDataBase((dir_ / (name + ".MOD")).string()));
    std::vector<std::vector<std::int32_t>> found;
    std::string line;
    const std::string head = "type " + std::to_string(type) + " pointer ";
    while (std::getline(dump, line)) {
      if (line.rfind(head, 0) != 0) continue;
      std::istringstream words(line.substr(line.find(':') + 1));
      std::vector<std::int32_t> w;
      for (std::int32_t v = 0; words >> v;) w.push_back(v);
      found.push_back(w);
    }
    return found;
  }
  static float real_at(const std::vector<std::int32_t>& w, std::size_t k) { return std::bit_cast<float>(w[k]); }
};

TEST_F(Transfer, TwiceTheWaveGivesTwoAndCoherenceOneOnSixtyLines) {
  run_new("TRF", noise_table(1000),
          "DEFINE\nTRANSFER-FUNCTION\nTF\n\nCOH\n\nGENERAL\nS2\nS1\nEND\n"
          "TIME-SERIES-COMBINATION\nC3\n\nGENERAL\nS1\n1\nS2\n2\nS1\n0.5\nEND\nEND\nEND\nEND\n"
          "CHANGE\nSN-CURVE\nC3\nEND\nEND\nDELETE\nSN-CURVE\nC3\nEND\nEND\n");
  EXPECT_TRUE(logged("Select Wave Time Series for Seastate from which")) << mlg_;
  EXPECT_TRUE(logged("C3       IS NOT SN-CURVE"));
  EXPECT_TRUE(logged("GIVEN NAME, C3       IS NOT A SN-CURVE"));
  const auto functions = instances("TRF", 54);
  ASSERT_EQ(functions.size(), 2U) << mlg_;
  // Words 40.. : type, NI, NP, NR, the six integers, the four reals, then the rows.
  const std::vector<std::int32_t> head = {54, 6, 4, 240, 0, 1, 0, 4, 1};
  for (std::size_t f = 0; f < 2; ++f) {
    const auto& w = functions[f];
    ASSERT_EQ(w.size(), 44U + 6 + 4 + 240);
    EXPECT_EQ(std::vector<std::int32_t>(w.begin() + 40, w.begin() + 49), head);
    EXPECT_EQ(w[49], f == 0 ? 6 : 7);
    EXPECT_EQ(real_at(w, 53), 60.0F);
    // 1000 points give 256 lines past frequency 0; row i holds line 4 (i - 1) + 1, of the
    // frequency k / (2 * 256 * 0.1) for line k.
    for (int i = 1; i <= 60; ++i) {
      const std::size_t row = 54 + 4 * static_cast<std::size_t>(i - 1);
      const int line = 4 * (i - 1) + 1;
      EXPECT_EQ(real_at(w, row), 0.0F);
      EXPECT_NEAR(real_at(w, row + 1), 2.0 * M_PI * line / (2.0 * 256 * 0.1), 1e-4) << i;
      EXPECT_NEAR(real_at(w, row + 2), f == 0 ? 2.0 : 1.0, 1e-5) << f << " row " << i;
      EXPECT_NEAR(real_at(w, row + 3), 0.0, 1e-5) << f << " row " << i;
    }
  }
  const auto combinations = instances("TRF", 72);
  ASSERT_EQ(combinations.size(), 1U);
  const auto& c = combinations[0];
  ASSERT_EQ(c.size(), 44U + 1 + 3 + 3);
  EXPECT_EQ(c[41], 1);
  EXPECT_EQ(c[44], 3);
  EXPECT_EQ(std::vector<float>({real_at(c, 45), real_at(c, 46), real_at(c, 47)}), std::vector<float>({1, 2, 1}));
  EXPECT_EQ(std::vector<float>({real_at(c, 48), real_at(c, 49), real_at(c, 50)}), std::vector<float>({1, 2, 0.5}));

  expect_replay_gives_same("TRF");
}

TEST_F(Transfer, UnequalSpacingOrTooFewLinesStoreNothing) {
  std::string uneven = "UNEVEN SPACING\n";
  for (int i = 0; i < 40; ++i) uneven += std::to_string(0.1 * i + (i == 1 ? 0.05 : 0.0)) + " 1.0 2.0\n";
  run_new("UNEVEN", uneven, "DEFINE\nTRANSFER-FUNCTION\nTF\n\nNONE\nGENERAL\nS2\nS1\nEND\nEND\n");
  EXPECT_TRUE(logged("REQUIRES EQUAL TIME SPACING.")) << mlg_;
  EXPECT_TRUE(instances("UNEVEN", 54).empty());

  run_new("SHORT", "TWO STEPS\n0.0 1.0 2.0\n0.5 1.5 2.5\n", "DEFINE\nTRANSFER-FUNCTION\nTF\n\nCOH\n\nGENERAL\nS2\nS1\nEND\nEND\n");
  EXPECT_TRUE(logged("TOO FEW FREQUENCY LINES, NO TRANSFER FUNCTION IS STORED")) << mlg_;
  EXPECT_TRUE(instances("SHORT", 54).empty());

  // Without an averaging definition 500,000 points ask for more lines than the estimate holds.
  std::string long_table = "LONG\n";
  char line[48];
  for (int i = 0; i < 500000; ++i) {
    std::snprintf(line, sizeof line, "%.1f %d %d\n", 0.1 * i, i % 7, 2 * (i % 7));
    long_table += line;
  }
  run_new("LONG", long_table, "DEFINE\nTRANSFER-FUNCTION\nTF\n\nNONE\nGENERAL\nS2\nS1\nEND\nEND\n");
  EXPECT_TRUE(logged("MUST BE LESS THAN 'MXR'/4.")) << mlg_.substr(0, 4000);
  EXPECT_TRUE(instances("LONG", 54).empty());
}

TEST_F(Transfer, ACombinationKeepsAtMostTwoHundredComponents) {
  std::string components = "DEFINE\nTIME-SERIES-COMBINATION\nMANY\n\nGENERAL\n";
  for (int i = 0; i < 200; ++i) components += "S1\n1\n";
  // The 201st series ends the components before its factor is asked.
  run_new("MANY", noise_table(8), components + "S1\nEND\nEND\n");
  EXPECT_TRUE(logged("MAXIMUM   200 DATA SETS OF THIS TYPE MAY BE DEFINED")) << mlg_;
  auto combinations = instances("MANY", 72);
  ASSERT_EQ(combinations.size(), 1U);
  EXPECT_EQ(combinations[0][44], 200);

  // CHANGE offers the text and selects the components anew: one instance stays.
  run_new("FEW", noise_table(8), components + "S1\nEND\nEND\n" +
                                     "CHANGE\nTIME-SERIES-COMBINATION\nMANY\nFEWER\nGENERAL\nS2\n3\nEND\nEND\nEND\nEND\n");
  combinations = instances("FEW", 72);
  ASSERT_EQ(combinations.size(), 1U);
  EXPECT_EQ(std::vector<std::int32_t>(combinations[0].begin() + 40, combinations[0].begin() + 45),
            (std::vector<std::int32_t>{72, 1, 1, 1, 1}));
  EXPECT_EQ(real_at(combinations[0], 45), 2.0F);
  EXPECT_EQ(real_at(combinations[0], 46), 3.0F);
}

}  // namespace
