// The time-series readers on results files made through the results layer and opened as DIVO
// opens them: the work arrays, the time-range clipping and its reports, the location match,
// the combination on a common grid, and damaged files.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/resins.h"
#include "app/series.h"
#include "app_fixture.h"
#include "series_file.h"
#include "store/names.h"

namespace {

using apptest::SeriesFile;

// Time series are written to a results file, the file is reopened, and the readers are run on it.
// REAHIS finds a series by location, type and component, REAHI2 takes it by record number, and
// CMBSER adds several with factors; GETORD does the same from a stored definition. They leave
// times in pdata and ordinates in rdata of the shared work arrays, so values must be checked
// before the next read replaces them. FIRST and LAST count from 1, and an empty range is given as
// 1 and 0.
class SeriesRead : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    new_data_base_with_selection("SER");
  }
  static std::vector<float> linear(const std::vector<float>& t, float a, float b) {
    std::vector<float> y;
    for (float x : t) y.push_back(a * x + b);
    return y;
  }
  static bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }
  // Stores a combination NAME of the series RECORDS with FACTORS.
  static void store_combination(const std::string& name, const std::vector<float>& records,
                                const std::vector<float>& factors) {
    const std::vector<std::int32_t> idata = {static_cast<std::int32_t>(records.size())};
    std::int32_t p = -1, entry = -1, second = 0;
    int status = 0;
    app::NEWRES(0, name, "SUM OF TWO", 72, 1, static_cast<int>(records.size()), static_cast<int>(factors.size()),
                idata, records, factors, p, status);
    ASSERT_EQ(status, 0);
    std::string key = name;
    // Names are entered with 8 characters, so a shorter one is filled with blanks; GETORD is later
    // given the name in the same form.
    key.resize(8, ' ');
    store::NEWNAM(key, 8, entry, second, status);
    store::PNAMP(entry, 72, p);
  }
  // The starting values cannot be mistaken for a successful read: -1 for the counts and places, -9
  // for the status.
  struct Read {
    int record = 0, n = -1, first = -1, last = -1, status = -9;
  };
  // Start and stop both 0 ask for the whole series.
  static Read reahis(int kind, int number, int point, int rtype, int comp, float start = 0, float stop = 0,
                     int msgflag = 1) {
    Read r;
    app::REAHIS(kind, number, point, rtype, comp, start, stop, msgflag, r.record, r.n, r.first, r.last, r.status);
    return r;
  }
  // The location, type and component are results of REAHI2 and are dropped here; the tests that
  // use this wrapper look at the counts and the status.
  static Read reahi2(int record, float start = 0, float stop = 0) {
    Read r;
    int kind = 0, number = 0, point = 0, rtype = 0, comp = 0;
    app::REAHI2(record, 1, start, stop, kind, number, point, rtype, comp, r.n, r.first, r.last, r.status);
    return r;
  }
};

TEST_F(SeriesRead, TheWorkArraysTakeAtMostTheirPlaces) {
  SeriesFile f("LONG");
  // One series fills the work arrays exactly and the other has one value too many, so the two
  // sides of the limit are both covered.
  for (int n : {500000, 500001}) {
    SeriesFile::Series s;
    s.location = 11;
    s.t = SeriesFile::times(n, 0.0F, 1.0F);
    s.y = linear(s.t, -1.0F, 0.0F);
    f.series(s);
  }
  f.finish();
  struct Case {
    int record;
    bool reported;
  };
  // Both reads give the same 500000 values with status 0; they differ in the report of the cut.
  // Ordinates are the negated times, which tells the two arrays apart.
  for (const Case c : {Case{1, false}, Case{2, true}}) {
    SCOPED_TRACE(c.record);
    const std::size_t before = output().size();
    const Read r = reahi2(c.record);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.n, 500000);
    EXPECT_EQ(r.first, 1);
    EXPECT_EQ(r.last, 500000);
    EXPECT_EQ(app::ResultWork().pdata[499999], 499999.0F);
    EXPECT_EQ(app::ResultWork().rdata[499999], -499999.0F);
    const std::string said = output().substr(before);
    EXPECT_EQ(has(said, "SINCE LENGTH OF TIME SERIES IS GREATER THAN 'MXR':   500000,"), c.reported) << said;
    // A series cut to the arrays must not also be reported as holding fewer values than it claims.
    EXPECT_FALSE(has(said, "HOLDS"));
  }
}

// With times 0 to 9, the range 2.5 to 6.5 keeps the times 3 to 6, which are places 4 to 7. The
// count N stays 10 whatever the range. A range that reaches past both ends keeps the whole series
// with status 0 and two reports, while a range that misses it gives status 1.
TEST_F(SeriesRead, TheTimeRangeClipsTheSeriesAndItsReports) {
  SeriesFile f("RANGE");
  f.node(1, 7);
  SeriesFile::Series s;
  s.location = 2;
  s.rtype = 1;
  s.t = SeriesFile::times(10, 0.0F, 1.0F);  // 0 .. 9
  s.y = linear(s.t, 1.0F, 0.0F);
  f.series(s);
  f.finish();
  struct Case {
    float start, stop;
    int first, last, status;
    std::vector<std::string> said;
  };
  const std::vector<Case> cases = {
      {0, 0, 1, 10, 0, {}},
      {2.5F, 6.5F, 4, 7, 0, {}},
      {0, -5, 1, 0, 0, {}},
      {2, -5, 1, 0, 1, {"NO ABSCISSA VALUES SMALLER THAN THE DEFINED TIME-RANGE STOP:", "SERIES IS:"}},
      {20, 30, 1, 0, 1, {"NO ABSCISSA VALUES LARGER THAN THE DEFINED TIME-RANGE START:"}},
      // A start beyond the series without a stop: no index before the arrays.
      {20, 0, 1, 0, 1, {"NO ABSCISSA VALUES LARGER THAN THE DEFINED TIME-RANGE START:"}},
      {-3, 12, 1, 10, 0, {"IS LESS THAN FIRST TIME", "IS GREATER THAN LAST TIME"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.stop));
    // Earlier cases have written to the same output, so just the text from here on belongs to this
    // one.
    const std::size_t before = output().size();
    const Read r = reahis(2, 7, 99, 1, 1, c.start, c.stop);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.n, 10);
    EXPECT_EQ(r.first, c.first);
    EXPECT_EQ(r.last, c.last);
    EXPECT_EQ(r.record, 1);
    const std::string said = output().substr(before);
    for (const std::string& line : c.said) EXPECT_TRUE(has(said, line)) << said;
    if (c.said.empty()) {
      EXPECT_FALSE(has(said, "NO ABSCISSA")) << said;
    }
  }
  // Silent with another message flag.
  const std::size_t before = output().size();
  // With flag 2 the status still tells the caller that nothing was in range.
  EXPECT_EQ(reahis(2, 7, 1, 1, 1, 2, -5, 2).status, 1);
  EXPECT_EQ(output().size(), before);
}

// Element 101 and node 101 share a number, so the kind has to take part in the match. For elements
// the point must agree; for nodes it is ignored.
TEST_F(SeriesRead, AnElementSeriesMatchesOnlyItsPoint) {
  SeriesFile f("LOC");
  f.element(1, 101);
  f.element(2, 102);
  f.node(1, 101);
  SeriesFile::Series s;
  s.t = SeriesFile::times(4, 0.0F, 0.5F);
  s.y = linear(s.t, 2.0F, 1.0F);
  s.loc_ref = 2;
  s.point = 3;
  f.series(s);  // element 102, point 3, stresses SIGXX
  s.form = 1;
  // Same element, point and component as the first record, with another form.
  f.series(s);  // another form: never matched
  s.form = 2;
  s.location = 2;
  s.loc_ref = 1;
  s.rtype = 1;
  s.point = 5;
  f.series(s);  // node 101
  f.finish();

  Read r = reahis(1, 102, 3, 4, 1);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.record, 1);
  EXPECT_EQ(r.n, 4);
  // The fourth time is 1.5, and 2 * 1.5 + 1 is 4.
  EXPECT_EQ(app::ResultWork().rdata[3], 4.0F);
  r = reahis(1, 102, 2, 4, 1);
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(r.n, 0);
  EXPECT_TRUE(has(output(), "THE SPECIFIED TIME SERIES IS NOT AVAILABLE")) << output();
  // Element 101 exists but has no series; the series of node 101 must not be taken for it.
  EXPECT_EQ(reahis(1, 101, 3, 4, 1).status, -1);
  r = reahis(2, 101, 1, 1, 1);  // a node matches whatever point is asked
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.record, 3);

  int kind = 0, number = 0, point = 0, rtype = 0, comp = 0, n = -7, first = -7, last = -7, status = -7;
  // With flag 0 the record is described but not read: the location and type are filled in and N
  // keeps its -7. The point comes back as 5, the one stored with the node series.
  app::REAHI2(3, 0, 0, 0, kind, number, point, rtype, comp, n, first, last, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(std::vector<int>({kind, number, point, rtype, comp, n}), std::vector<int>({2, 101, 5, 1, 1, -7}));
}

// The smallest step among the components sets the common grid, and a coarser component is
// interpolated on it. At time 0.1 the coarse series gives 10 between 0 and 20, so the sum is 0.2 +
// 0.5 * 10 = 5.2.
TEST_F(SeriesRead, ACombinationIsFormedOnTheFinestGrid) {
  SeriesFile f("COMB");
  SeriesFile::Series s;
  s.location = 11;
  s.t = SeriesFile::times(11, 0.0F, 0.1F);  // 0 .. 1 by 0.1
  s.y = linear(s.t, 2.0F, 0.0F);
  const int fine = f.series(s);
  s.t = SeriesFile::times(6, 0.0F, 0.2F);  // 0 .. 1 by 0.2
  s.y = linear(s.t, 100.0F, 0.0F);
  const int coarse = f.series(s);
  s.t = SeriesFile::times(11, 2.0F, 0.1F);  // 2 .. 3, after the first
  s.y = linear(s.t, 0.0F, 5.0F);
  const int later = f.series(s);
  s.t = {4.0F};
  s.y = {1.0F};
  const int single = f.series(s);
  s.t = SeriesFile::times(11, 0.0F, 0.0001F);  // a fine step over a short time
  s.y = linear(s.t, 0.0F, 1.0F);
  const int fine_step = f.series(s);
  s.t = SeriesFile::times(101, 0.0F, 1.0F);  // 0 .. 100
  s.y = linear(s.t, 0.0F, 2.0F);
  const int long_span = f.series(s);
  s.t = SeriesFile::times(11, 0.0F, 0.1F);  // a time that is no number, from a damaged file
  s.t[5] = std::nanf("");
  s.y = linear(s.t, 0.0F, 1.0F);
  const int nan_time = f.series(s);
  f.finish();
  app::ResultWorkArrays& w = app::ResultWork();

  int first = 0, last = 0, status = -9;
  const std::vector<std::int32_t> pair = {fine, coarse};
  const std::vector<float> factors = {1.0F, 0.5F};
  app::CMBSER(2, pair, factors, 0, 0, first, last, status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(first, 1);
  ASSERT_EQ(last, 11);
  for (int j = 0; j < 11; ++j) {
    const float t = 0.1F * static_cast<float>(j);
    EXPECT_NEAR(w.pdata[static_cast<std::size_t>(j)], t, 1e-5F);
    EXPECT_NEAR(w.rdata[static_cast<std::size_t>(j)], 2.0F * t + 50.0F * t, 2e-4F) << j;
  }

  // Components apart in time: only the covered grid points, no gap filled.
  const std::vector<std::int32_t> apart = {fine, later};
  app::CMBSER(2, apart, std::vector<float>{1.0F, 1.0F}, 0, 0, first, last, status);
  ASSERT_EQ(status, 0);
  // Two ranges of 11 points each: place 10 ends the first at time 1 and place 11 begins the second
  // at time 2. There the first series adds nothing and the sum is the 5 of the later one.
  ASSERT_EQ(last, 22);
  EXPECT_NEAR(w.pdata[10], 1.0F, 1e-5F);
  EXPECT_NEAR(w.pdata[11], 2.0F, 1e-5F);
  EXPECT_NEAR(w.rdata[11], 5.0F, 1e-5F);
  EXPECT_NEAR(w.pdata[21], 3.0F, 1e-5F);

  // A component of one value has no step.
  const std::vector<std::int32_t> with_single = {fine, single};
  app::CMBSER(2, with_single, factors, 0, 0, first, last, status);
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(has(output(), "HAS NO TIME STEP")) << output();
  // So has a component with a time that is no number.
  const std::vector<std::int32_t> with_nan = {fine, nan_time};
  // The time that is no number sits in the middle of the series, so looking at its first and last
  // times would not find it.
  app::CMBSER(2, with_nan, factors, 0, 0, first, last, status);
  EXPECT_EQ(status, 1);

  // A common grid of more than 500000 places keeps the first 500000, with the report.
  const std::vector<std::int32_t> wide = {fine_step, long_span};
  // A step of 0.0001 over 100 time units would need about a million places. The last one kept is
  // at 499999 * 0.0001 = 49.9999, and the first sum is 1 + 2 = 3.
  app::CMBSER(2, wide, std::vector<float>{1.0F, 1.0F}, 0, 0, first, last, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(last, 500000);
  EXPECT_NEAR(w.rdata[0], 3.0F, 1e-5F);
  // The wider tolerance allows for single precision over so many steps.
  EXPECT_NEAR(w.pdata[499999], 49.9999F, 1e-2F);
  EXPECT_TRUE(has(output(), "SINCE LENGTH OF TIME SERIES IS GREATER THAN 'MXR':   500000,")) << output();

  // The stored definition through GETORD, with its title.
  store_combination("SUM", {static_cast<float>(fine), static_cast<float>(coarse)}, factors);
  rep::SeriesTitle title;
  int count = 0;
  // The title joins the name and the text of the instance. The last value is 2 * 1 + 0.5 * 100 =
  // 52, as from CMBSER directly.
  app::GETORD("SUM     ", count, title, first, last, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(count, 11);
  EXPECT_EQ(title[0], "SUM: SUM OF TWO" + std::string(72 - 15, ' '));
  EXPECT_EQ(title[1], "ORDINATE" + std::string(64, ' '));
  EXPECT_NEAR(w.rdata[10], 52.0F, 2e-4F);
  app::GETORD("NONE    ", count, title, first, last, status);
  EXPECT_EQ(status, 1);
}

TEST_F(SeriesRead, DamagedFilesGiveAReportAndAStatus) {
  SeriesFile f("BAD");
  f.element(1, 5);
  SeriesFile::Series s;
  s.location = 11;
  s.t = SeriesFile::times(2000, 0.0F, 1.0F);
  s.y = s.t;
  // The series claims a thousand million values but stores 2000, in two blocks of 1000.
  s.steps = 1000000000;  // a claim: two blocks are stored
  const int claimed = f.series(s);
  s.steps = -1;
  s.ordinates = false;
  const int no_ordinates = f.series(s);
  s.ordinates = true;
  s.location = 1;
  // The file has one element record, so reference 9 leads nowhere.
  s.loc_ref = 9;  // beyond the element records
  s.point = 1;
  const int lost_element = f.series(s);
  f.finish();

  Read r = reahi2(claimed);
  // Reading ends where the blocks end, and the values found so far are kept. The limit of the work
  // arrays is not reported, although the claim lies far beyond it.
  EXPECT_EQ(r.status, app::kShortSeries);
  EXPECT_EQ(r.n, 2000);
  EXPECT_EQ(r.last, 2000);
  EXPECT_TRUE(has(output(), "HOLDS     2000 VALUES,")) << output();
  EXPECT_FALSE(has(output(), "'MXR'"));

  r = reahi2(no_ordinates);
  EXPECT_EQ(r.status, app::kShortSeries);
  // Times without ordinates are of no use as a series, so N is 0 although 2000 times are stored.
  EXPECT_EQ(r.n, 0);
  EXPECT_EQ(r.last, 0);
  EXPECT_TRUE(has(output(), "HOLDS        0 VALUES,")) << output();

  r = reahi2(lost_element);
  EXPECT_EQ(r.status, -2);
  EXPECT_EQ(r.n, 0);
  EXPECT_TRUE(has(output(), "ERROR IN REAHI2 IERROR =")) << output();
  // The search for element 5 comes upon the record with the lost element and gives -2, not the -1
  // of a series that is simply not there.
  r = reahis(1, 5, 1, 4, 1);
  EXPECT_EQ(r.status, -2);
  EXPECT_TRUE(has(output(), "ERROR IN REAHIS IERROR =")) << output();

  // A combination naming a series that is not on the file, or one with a missing block.
  int first = 0, last = 0, status = 0;
  const std::vector<std::int32_t> gone = {77, claimed};
  // Record 77 does not exist, and the whole combination is given up rather than formed from the
  // other component.
  app::CMBSER(2, gone, std::vector<float>{1.0F, 1.0F}, 0, 0, first, last, status);
  EXPECT_EQ(status, -2);
  EXPECT_EQ(last, 0);
  const std::vector<std::int32_t> cut = {claimed};
  // A direct read of this series keeps its 2000 values; a combination with it gives none.
  app::CMBSER(1, cut, std::vector<float>{1.0F}, 0, 0, first, last, status);
  EXPECT_EQ(status, app::kShortSeries);
  EXPECT_EQ(last, 0);
}

}  // namespace
