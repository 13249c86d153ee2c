// Transfer and coherence functions stored as response variables: the rows taken from the lines
// handed over, their layout, and a CHANGE that replaces the instance under its name.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../app/app_fixture.h"
#include "app/resins.h"
#include "reports/savres.h"
#include "store/bruvik.h"
#include "store/names.h"

namespace {

// Makes lines, stores them with SAVRES under a name and reads the instance back through the name
// tree to check its counts, codes, text and rows. The three vectors are shared members, so
// make_lines has to run before SAVRES and decides how many lines there are. All three values of a
// line follow from its number, which lets a stored row show the line it was taken from.
class SavresTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    new_data_base_with_selection("SAV");
  }
  // Lines 1..N: frequency k / 100, values 10 k and -k.
  void make_lines(int n) {
    freq_.clear();
    a_.clear();
    b_.clear();
    for (int k = 1; k <= n; ++k) {
      freq_.push_back(static_cast<float>(k) / 100.0F);
      a_.push_back(10.0F * static_cast<float>(k));
      b_.push_back(-static_cast<float>(k));
    }
  }
  struct Stored {
    std::string key, text;
    int ni = 0, np = 0, nr = 0;
    std::vector<std::int32_t> idata = std::vector<std::int32_t>(100);
    std::vector<float> pdata = std::vector<float>(8), rdata = std::vector<float>(400);
  };
  // The instance under NAME; the number of entries of that name in the tree must be one.
  static Stored stored(const std::string& name) {
    std::int32_t entry = store::NULPTR(), second = 0, type = 0, pointer = store::NULPTR();
    std::string key = name;
    // GPENAM is given a length of 8, so shorter names are filled up with blanks first.
    key.resize(8, ' ');
    store::GPENAM(key, 8, entry, second);
    EXPECT_NE(entry, store::NULPTR()) << name;
    Stored s;
    // EXPECT_NE does not end the function. This return keeps GNAMP from being called with a null
    // entry, and the caller then sees zero counts.
    if (entry == store::NULPTR()) return s;
    store::GNAMP(entry, type, pointer);
    EXPECT_EQ(type, 54);
    app::GETRES(pointer, s.key, s.text, 54, s.ni, s.np, s.nr, s.idata, s.pdata, s.rdata);
    return s;
  }
  std::vector<float> freq_, a_, b_;
};

TEST_F(SavresTest, RowsAreTakenEveryQLinesUpToSixty) {
  struct Case {
    int r0;
    int rows;
    int step;  // line of row i = (i - 1) step + 1
  };
  const Case cases[] = {{128, 60, 2}, {100, 60, 1}, {256, 60, 4}, {40, 40, 1}, {60, 60, 1}};
  for (const Case& c : cases) {
    make_lines(c.r0);
    const std::string name = "T" + std::to_string(c.r0);
    rep::SAVRES(1, name, "A TEXT", c.r0, 1, a_, b_, freq_);
    const Stored s = stored(name);
    EXPECT_EQ(s.ni, 6);
    EXPECT_EQ(s.np, 4);
    EXPECT_EQ(s.nr, 4 * c.rows) << c.r0;
    EXPECT_EQ(std::vector<std::int32_t>(s.idata.begin(), s.idata.begin() + 6),
              (std::vector<std::int32_t>{0, 1, 0, 4, 1, 6}));
    EXPECT_EQ(std::vector<float>(s.pdata.begin(), s.pdata.begin() + 4),
              (std::vector<float>{1.0F, 0.0F, 0.0F, static_cast<float>(c.rows)}));
    EXPECT_EQ(s.text, "A TEXT");
    for (int i = 1; i <= c.rows; ++i) {
      const int line = (i - 1) * c.step + 1;
      const float* row = &s.rdata[static_cast<std::size_t>(4 * (i - 1))];
      EXPECT_EQ(row[0], 0.0F);
      // The rows hold the angular frequency 2 pi f. The tolerance grows with the line because
      // float rounding is relative to the value.
      EXPECT_NEAR(row[1], 2.0 * M_PI * line / 100.0, 1e-5 * line) << c.r0 << " row " << i;
      EXPECT_EQ(row[2], 10.0F * static_cast<float>(line)) << c.r0 << " row " << i;
      EXPECT_EQ(row[3], -static_cast<float>(line));
    }
  }
}

TEST_F(SavresTest, CoherenceHoldsZeroImaginaryPartsAndChangeReplacesTheInstance) {
  make_lines(40);
  rep::SAVRES(1, "COH", "FIRST", 40, 2, a_, b_, freq_);
  Stored s = stored("COH");
  EXPECT_EQ(s.idata[5], 7);
  // b_ holds -k here, so these zeros come from the coherence code 2 in the call, not from the
  // input.
  for (int i = 0; i < 40; ++i) EXPECT_EQ(s.rdata[static_cast<std::size_t>(4 * i + 3)], 0.0F);
  make_lines(10);
  rep::SAVRES(2, "COH", std::string(80, 'X'), 10, 1, a_, b_, freq_);
  s = stored("COH");
  EXPECT_EQ(s.text, std::string(72, 'X'));
  EXPECT_EQ(s.nr, 40);
  EXPECT_EQ(s.idata[5], 6);
  std::int32_t p = store::NULPTR(), count = 0;
  // Each step continues from the pointer just returned. A count of one shows that the first
  // instance has also left the sequence of type 54, not just lost its name.
  for (p = store::GPTNXT(54, 1); p != store::NULPTR(); p = store::GPTNXT(54, p)) ++count;
  EXPECT_EQ(count, 1);
}

}  // namespace
