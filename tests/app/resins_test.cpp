// Result instances in a data base selection: layout and round trip, rewrite in place, walks,
// the fatal checks of damaged or misused instances, and the row sort.
#include "app/resins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app_fixture.h"
#include "store/bruvik.h"

namespace {

using ResultInstances = AppTest;

// Result instances are stored in a data base selection by NEWRES, changed by PUTRES, read into
// shared work arrays by GETRES, walked by type and removed by DELRES. The tests check both the
// values that come back and the stored size. Most need a data base with a selection first, because
// the instances live there; the tests of the work arrays and of the row sort run without one.
// Misuse ends the run, so it is provoked in child processes and judged by the messages left
// behind.
TEST_F(ResultInstances, RoundTripAndLayout) {
  new_data_base_with_selection("RES");
  const std::vector<std::int32_t> idata = {4, -2};
  const std::vector<float> pdata = {1.5F, -2.25F, 3.0F};
  const std::vector<float> rdata = {7.0F};
  // Starting values that no successful call returns: a NEWRES that left the pointer or the status
  // alone would be noticed.
  std::int32_t p = -1;
  int status = -9;
  app::NEWRES(7, "TIMRANGE", "TIME RANGE", 71, 2, 3, 1, idata, pdata, rdata, p, status);
  ASSERT_EQ(status, 0);
  ASSERT_NE(p, store::NULPTR());

  store::PoolPos pos = 0;
  int size = 0;
  store::BUFDAT(71, p, pos, size);
  // 44 words of names and counts, then 2 integers, 3 reals of the first array and 1 of the second:
  // 50 words.
  EXPECT_EQ(size, 44 + 2 + 3 + 1);
  int rank = 0;
  // The first argument of NEWRES, here 7, is the key under which the instance is found again.
  EXPECT_EQ(store::GPTKEY(71, 1, 7, rank), p);

  app::ResultWorkArrays& w = app::ResultWork();
  // A text argument with a length of its own is filled to that length: TIMRANGE fits its 8 places,
  // TIME RANGE is cut to 4.
  std::string key(8, '?'), text(4, '?');
  int ni = 0, np = 0, nr = 0;
  app::GETRES(p, key, text, 71, ni, np, nr, w.idata, w.pdata, w.rdata);
  EXPECT_EQ(key, "TIMRANGE");
  EXPECT_EQ(text, "TIME");  // cut to the caller's length
  EXPECT_EQ(ni, 2);
  EXPECT_EQ(np, 3);
  EXPECT_EQ(nr, 1);
  EXPECT_EQ(w.idata[0], 4);
  EXPECT_EQ(w.idata[1], -2);
  EXPECT_EQ(w.pdata[1], -2.25F);
  EXPECT_EQ(w.pdata[2], 3.0F);
  EXPECT_EQ(w.rdata[0], 7.0F);

  // An instance without values holds only the 44 words of names and counts.
  std::int32_t q = -1;
  app::NEWRES(1, "EMPTY", "", 72, 0, 0, 0, {}, {}, {}, q, status);
  store::BUFDAT(72, q, pos, size);
  EXPECT_EQ(size, 44);
}

TEST_F(ResultInstances, RewriteInPlaceLeavesNoTrailOfALongerText) {
  new_data_base_with_selection("RES");
  const std::vector<std::int32_t> one = {1};
  std::int32_t p = -1;
  int status = 0;
  app::NEWRES(1, "SMOOTHNG", "SMOOTHING OF RESPONSE SPECTRUM", 71, 1, 0, 0, one, {}, {}, p,
              status);
  const std::vector<std::int32_t> two = {2};
  // The counts stay 1, 0, 0, as a rewrite in place requires. The key number changes from 1 to 5
  // and the text from 30 characters to 3, so leftovers of the longer text would show after OFF.
  app::PUTRES(p, 5, "SMOOTHNG", "OFF", 71, 1, 0, 0, two, {}, {});
  app::ResultWorkArrays& w = app::ResultWork();
  std::string key, text;  // empty: the texts without trailing blanks
  int ni = 0, np = 0, nr = 0;
  app::GETRES(p, key, text, 71, ni, np, nr, w.idata, w.pdata, w.rdata);
  EXPECT_EQ(text, "OFF");
  EXPECT_EQ(w.idata[0], 2);
  int rank = 0;
  // The same pointer is found under the new number, so the instance was changed where it lies and
  // its key with it.
  EXPECT_EQ(store::GPTKEY(71, 1, 5, rank), p);
}

TEST_F(ResultInstances, WalksOfAType) {
  new_data_base_with_selection("RES");
  std::int32_t p = 0;
  // An empty type gives the null pointer both as the result and in the argument, which is what
  // ends the loops below before their first pass.
  EXPECT_EQ(app::GPTFST(72, p), store::NULPTR());
  EXPECT_EQ(p, store::NULPTR());
  std::vector<std::int32_t> made;
  for (int k = 0; k < 3; ++k) {
    std::int32_t q = -1;
    int status = 0;
    app::NEWRES(k, "C" + std::to_string(k), "TIME SERIES COMBINATION", 72, 0, 0, 0, {}, {}, {},
                q, status);
    made.push_back(q);
  }
  std::vector<std::int32_t> walked;
  // GPTNTH gets the same variable as the place to go on from and as the place for its answer. The
  // walk meets the instances in the order they were made.
  for (app::GPTFST(72, p); p != store::NULPTR(); app::GPTNTH(72, p, p)) walked.push_back(p);
  EXPECT_EQ(walked, made);
  app::DELRES(72, made[1]);
  walked.clear();
  for (app::GPTFST(72, p); p != store::NULPTR(); app::GPTNTH(72, p, p)) walked.push_back(p);
  // Deleting the middle instance joins its neighbours, and their pointers keep their values.
  EXPECT_EQ(walked, (std::vector<std::int32_t>{made[0], made[2]}));
}

TEST_F(ResultInstances, MisuseEndsTheRunNamingTheRoutine) {
  new_data_base_with_selection("RES");
  const std::vector<float> two = {1.0F, 2.0F};
  std::int32_t p = -1;
  int status = 0;
  app::NEWRES(1, "SN1", "DATA FOR A SN-CURVE", 71, 0, 2, 0, {}, two, {}, p, status);
  // A damaged instance of type 72 whose type word says 71.
  std::int32_t damaged = -1;
  app::NEWRES(1, "C1", "", 72, 0, 0, 0, {}, {}, {}, damaged, status);
  store::PoolPos pos = 0;
  int size = 0;
  store::BUFDAT(72, damaged, pos, size);
  // Overwrites the type word in the pool directly, since the store routines used so far write
  // matching types.
  store::PUINVA(pos, 40, size, 71);
  (void)output();
  app::ResultWorkArrays& w = app::ResultWork();
  std::string key, text;
  int ni = 0, np = 0, nr = 0;
  // The caller asks for type 72 while the instance says 71; GETRES compares the two and stops
  // before handing out data. The child process ends, and this one keeps its data base for the
  // calls that follow.
  EXPECT_EXIT(app::GETRES(damaged, key, text, 72, ni, np, nr, w.idata, w.pdata, w.rdata),
              ::testing::ExitedWithCode(1), "");
  std::string out = output();
  EXPECT_NE(out.find("DATA INSTANCE TYPE <> NEW IN PUT"), std::string::npos) << out;
  EXPECT_NE(out.find("SYSTEM ERROR IN ROUTINE: GETRES"), std::string::npos) << out;

  const std::vector<float> three = {1.0F, 2.0F, 3.0F};
  // A rewrite may not change the counts: 3 values are offered where 2 are stored. In the message N
  // is the new count and M the stored one.
  EXPECT_EXIT(app::PUTRES(p, 1, "SN1", "", 71, 0, 3, 0, {}, three, {}),
              ::testing::ExitedWithCode(1), "");
  out = output();
  EXPECT_NE(out.find("PREVIOUS LENGTH OF PDATA  <> NEW, N=   3,M=   2"), std::string::npos)
      << out;
  EXPECT_NE(out.find("SYSTEM ERROR IN ROUTINE: PUTRES"), std::string::npos);

  // A text of 81 characters ends the run instead of being cut.
  const std::string long_text(81, 'T');
  EXPECT_EXIT(app::NEWRES(1, "LONG", long_text, 71, 0, 0, 0, {}, {}, {}, p, status),
              ::testing::ExitedWithCode(1), "");
  EXPECT_NE(output().find("SYSTEM ERROR IN ROUTINE: NEWRES"), std::string::npos);

  // Counts beyond the arrays handed in are never read past them.
  const std::vector<std::int32_t> one = {1};
  // The count says 2 but the array holds 1. Here N is what the array has and M what was claimed.
  EXPECT_EXIT(app::NEWRES(1, "SHORT", "", 71, 2, 0, 0, one, {}, {}, p, status),
              ::testing::ExitedWithCode(1), "");
  out = output();
  EXPECT_NE(out.find("PREVIOUS LENGTH OF IDATA  <> NEW, N=   1,M=   2"), std::string::npos)
      << out;
  EXPECT_NE(out.find("SYSTEM ERROR IN ROUTINE: NEWRES"), std::string::npos);
}

TEST(ResultWorkArrays, EveryResetLeavesThemZeroWhateverWasWrittenBetween) {
  app::resins_reset_for_tests();
  auto all_zero = [] {
    const app::ResultWorkArrays& w = app::ResultWork();
    // An empty array also passes as all zero, so the sizes are checked separately after each
    // reset.
    auto zero = [](const auto& v) { return std::all_of(v.begin(), v.end(), [](auto x) { return x == 0; }); };
    return zero(w.idata) && zero(w.pdata) && zero(w.rdata) && zero(w.record);
  };
  for (int round = 0; round < 2; ++round) {
    // Three of the writes go to the last place of their array and one to a first place, so a reset
    // that clears only part of an array is caught.
    app::ResultWork().idata[app::kMaxIdata - 1] = 4;
    app::ResultWork().pdata[app::kMaxReals - 1] = 1.5F;
    app::ResultWork().rdata[0] = -2.0F;
    app::ResultWork().record[app::kRecordBufferWords - 1] = 7.0F;
    if (round == 1) {
      // A caller that changed a size: the reset gives the arrays their sizes back as well.
      app::ResultWork().record.resize(3);
      app::ResultWork().rdata.push_back(5.0F);
    }
    app::resins_reset_for_tests();
    EXPECT_TRUE(all_zero()) << round;
    EXPECT_EQ(app::ResultWork().record.size(), static_cast<std::size_t>(app::kRecordBufferWords)) << round;
    EXPECT_EQ(app::ResultWork().rdata.size(), static_cast<std::size_t>(app::kMaxReals)) << round;
    // A reset with nothing written since (the check above asked for the arrays, though).
    app::resins_reset_for_tests();
    EXPECT_TRUE(all_zero()) << round;
  }
}

// The third argument of SRTROW counts values, not rows, and the column counts from 1. Sorting the
// rows (1, 9), (2, 5), (3, 7) by column 2 gives (2, 5), (3, 7), (1, 9). Five values in two columns
// make two whole rows, and the fifth is left alone.
TEST(SortRows, AscendingByTheChosenColumnLaterEqualRowFirst) {
  struct Case {
    int ncol, icol;
    std::vector<float> table, sorted;
  };
  const Case cases[] = {
      {1, 1, {3.0F, 1.0F, 2.0F, 1.0F}, {1.0F, 1.0F, 2.0F, 3.0F}},
      {2, 2, {1.0F, 9.0F, 2.0F, 5.0F, 3.0F, 7.0F}, {2.0F, 5.0F, 3.0F, 7.0F, 1.0F, 9.0F}},
      // Equal keys: the row later in the table comes first (the original order's winner).
      {2, 1, {1.0F, 10.0F, 0.0F, 0.0F, 1.0F, 20.0F}, {0.0F, 0.0F, 1.0F, 20.0F, 1.0F, 10.0F}},
      // A value after the last whole row stays where it is.
      {2, 1, {5.0F, 1.0F, 4.0F, 2.0F, 99.0F}, {4.0F, 2.0F, 5.0F, 1.0F, 99.0F}},
  };
  for (const Case& c : cases) {
    std::vector<float> t = c.table;
    app::SRTROW(c.ncol, c.icol, static_cast<int>(t.size()), t);
    EXPECT_EQ(t, c.sorted);
  }
}

TEST(SortRows, LongSeriesNeedNoFixedScratchTable) {
  std::vector<float> t(100000);
  // 7919 shares no factor with 100000, so the products modulo 100000 give each number from 0 to
  // 99999 once. After sorting, place k must therefore hold k, and floats hold these whole numbers
  // exactly.
  for (std::size_t k = 0; k < t.size(); ++k) t[k] = static_cast<float>((k * 7919) % 100000);
  app::SRTROW(1, 1, static_cast<int>(t.size()), t);
  for (std::size_t k = 0; k < t.size(); ++k) ASSERT_EQ(t[k], static_cast<float>(k));
}

}  // namespace
