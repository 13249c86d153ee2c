// The series selection with scripted answers on a results file opened as DIVO opens it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "../app/app_fixture.h"
#include "../app/series_file.h"
#include "app/resins.h"
#include "reports/seltsr.h"
#include "store/names.h"

namespace {

using apptest::SeriesFile;

// Runs SELTSR against a script of replies read from unit 5 and checks its arguments, the work
// arrays and the printed text. SetUp writes a results file with one element series, one node
// series and seven general series, and stores a name for each general one. A test calls answers
// before select, since the dialogue takes its replies from that file. select passes Args by
// reference, so using the same Args again continues from the last selection, while a new Args
// starts afresh.
class Selection : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    new_data_base_with_selection("SEL");
    SeriesFile f("SELF");
    f.element(1, 101);
    f.node(1, 7);
    SeriesFile::Series s;
    s.t = SeriesFile::times(20, 0.0F, 0.5F);  // 0 .. 9.5
    s.y = s.t;
    s.loc_ref = 1;
    s.point = 12;
    s.rtype = 6;
    s.comp = 11;  // MXY of element 101 at station 12
    f.series(s);
    // The same record is changed and written again, so fields that are not set here, such as
    // loc_ref and point, keep the element's values.
    s.location = 2;
    s.rtype = 1;
    s.comp = 3;  // Z displacement of node 7
    f.series(s);
    s.location = 11;
    for (int k = 0; k < 7; ++k) {  // general series 3 .. 9, values 100 k + t
      s.t = SeriesFile::times(5 + k, 0.0F, 1.0F);
      s.y.clear();
      for (float t : s.t) s.y.push_back(100.0F * static_cast<float>(k) + t);
      const int ref = f.series(s);
      // The definition ties the name to the number returned by f.series: A is series 3 with 5
      // points, B is 4 with 6 points, and so on to G, which is 9 with 11 points.
      store_definition(std::string(1, static_cast<char>('A' + k)), 73, "GENERAL " + std::to_string(k), {ref}, {}, {});
    }
    f.finish();
  }
  void answers(const std::string& text) {
    // The temporary stream is destroyed at the end of this statement, which writes the text out
    // before the file is opened for reading. Unit 5 is then closed so that a second script in the
    // same test is read from its own first line.
    std::ofstream(dir_ / "answers.txt") << text;
    (void)plat::ru_close(5);
    plat::OpenSpec spec;
    spec.file = (dir_ / "answers.txt").string();
    spec.status = plat::OpenStatus::Old;
    ASSERT_EQ(plat::ru_open(5, spec), 0);
  }
  // The status starts at -9 so that a 0 after the call must have been set by SELTSR.
  struct Args {
    int mode = 1, kind = 0, number = 0, station = 0, rtype = 0, comp = 0, hcode = 0, series = 0, ntot = 0;
    rep::SeriesTitle text;
    int istart = 0, istop = 0, status = -9;
  };
  static void select(Args& a) {
    rep::SELTSR(a.mode, a.kind, a.number, a.station, a.rtype, a.comp, a.hcode, a.series, a.ntot, a.text, a.istart,
                a.istop, a.status);
  }
  // Titles are compared at their full width of 72 with trailing blanks. The argument must not be
  // longer than that, or the unsigned difference wraps round and the string constructor throws.
  static std::string line(const std::string& s) { return s + std::string(72 - s.size(), ' '); }
  static bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }
};

TEST_F(Selection, EndAtTheKindQuestionSelectsNothing) {
  // A marker value: it must still be there afterwards, which shows that ending at the first
  // question leaves this work array element alone.
  app::ResultWork().pdata[0] = 123.0F;
  answers("END\n");
  Args a;
  select(a);
  EXPECT_EQ(a.kind, 0);
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(app::ResultWork().pdata[0], 123.0F);
}

TEST_F(Selection, AnElementSeriesByStationAndComponent) {
  answers("ELEMENT\n101\nST12\nFORCES\nMXY\n");
  Args a;
  select(a);
  ASSERT_EQ(a.status, 0) << output();
  EXPECT_EQ(a.kind, 1);
  EXPECT_EQ(std::vector<int>({a.number, a.station, a.rtype, a.comp, a.series}), std::vector<int>({101, 12, 6, 11, 1}));
  EXPECT_EQ(a.ntot, 20);
  EXPECT_EQ(a.istart, 1);  // no time range defined: the whole series
  EXPECT_EQ(a.istop, 20);
  EXPECT_EQ(a.text[0], line("Force MXY element 101 resultpoint 12"));
  EXPECT_EQ(a.text[1], line("FORCE"));

  // Called again with the kind: only the component is asked.
  answers("MXY\n");
  // Without this reset the 0 of the first call would still be there and the next check could pass
  // by itself.
  a.status = -9;
  select(a);
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(a.kind, 1);

  // A node series within a defined time range.
  store_definition("TIMRANGE", 71, "", {1}, {2.0F, 4.0F}, {});
  answers("NODE\n7\nDISPLACEMENTS\nZ\n");
  Args n;
  select(n);
  ASSERT_EQ(n.status, 0) << output();
  EXPECT_EQ(n.kind, 2);
  // The series starts at 0 with step 0.5, so point 5 is at (5 - 1) * 0.5 = 2.0 and point 9 at 4.0:
  // both ends of the range are included.
  EXPECT_EQ(n.istart, 5);
  EXPECT_EQ(n.istop, 9);
  EXPECT_EQ(n.text[0], line("Displacement Z node 7"));
}

TEST_F(Selection, RefusedAnswersAreAskedAgain) {
  // 55 is refused and 101 taken. Two ENDs then lead back to the kind question, where NODE is
  // accepted; 8 is refused, and the last two ENDs leave the node question and the selection.
  answers("ELEMENT\n55\n101\nEND\nEND\nNODE\n8\nEND\nEND\n");
  Args a;
  select(a);
  EXPECT_EQ(a.kind, 0);
  const std::string said = output();
  EXPECT_TRUE(has(said, "SELECTED ELEMENT NO.       55 DOES NOT EXIST")) << said;
  EXPECT_TRUE(has(said, "SELECTED NODE NO.        8 DOES NOT EXIST ON")) << said;
}

TEST_F(Selection, APartOfADefinitionOffersNoCombinationAndNoHotspotStress) {
  // In mode 0 the combination and the hotspot stress are not among the answers.
  answers("COMBINATION-OF-TIME-SERIES\nELEMENT\n101\nST12\nHOTSPOT-STRESS\nFORCES\nMXY\n");
  Args a;
  // Both unavailable replies are in the script. The selection can reach MXY only if each is
  // refused and its question asked again with the next line.
  a.mode = 0;
  select(a);
  EXPECT_EQ(a.status, 0) << output();
  EXPECT_EQ(a.kind, 1);
  EXPECT_EQ(a.rtype, 6);
}

TEST_F(Selection, AListOfGeneralSeries) {
  answers("GENERAL\n(\nA\nB\n)\n");
  Args a;
  select(a);
  ASSERT_EQ(a.status, 0) << output();
  EXPECT_EQ(a.kind, 11);
  const rep::SeriesList& list = rep::SelectedSeries();
  ASSERT_EQ(list.nsel, 2);
  EXPECT_EQ(list.name[1], "B       ");
  EXPECT_EQ(list.total[0], 5);
  EXPECT_EQ(list.total[1], 6);
  EXPECT_EQ(list.stop[1], 6);
  // ListValues counts the list from 1, while the values inside count from 0. The fifth value of A
  // is 100 * 0 + 4 = 4 and the sixth of B is 100 * 1 + 5 = 105.
  EXPECT_EQ(rep::ListValues(1)[4], 4.0F);
  EXPECT_EQ(rep::ListValues(2)[5], 105.0F);
  // B, read last, also stands in the work arrays.
  EXPECT_EQ(a.istop, 6);
  EXPECT_EQ(app::ResultWork().rdata[5], 105.0F);
  EXPECT_EQ(a.text[0], line("B: GENERAL 1"));
  EXPECT_EQ(a.text[1], line("ORDINATE"));

  answers("ELEMENT\n101\nST12\nFORCES\nMXY\n");
  Args e;
  select(e);
  EXPECT_EQ(e.kind, 1);
  // A single selection also empties the list left by the previous call, so nsel tells whether a
  // list is in force.
  EXPECT_EQ(rep::SelectedSeries().nsel, 0);
}

TEST_F(Selection, ASeventhNameIsRefusedAndAnEmptyListSelectsNothing) {
  answers("GENERAL\n(\nA\nB\nC\nD\nE\nF\nG\n)\n");
  Args a;
  select(a);
  EXPECT_EQ(a.status, 0);
  // G is turned down with a message, but the six names before it are kept and the selection still
  // succeeds.
  EXPECT_EQ(rep::SelectedSeries().nsel, 6);
  EXPECT_TRUE(has(output(), "Max 6 components can be selected.")) << output();

  answers("GENERAL\n(\n)\n");
  Args b;
  select(b);
  EXPECT_EQ(b.kind, 0);
  EXPECT_EQ(rep::SelectedSeries().nsel, 0);
}

TEST_F(Selection, NamesOfGeneralSeriesAndCombinations) {
  // The definition holds two terms, the series numbers 3 and 4 (A and B) and a factor of 1 for
  // each.
  store_definition("SUMAB", 72, "A PLUS B", {2}, {3.0F, 4.0F}, {1.0F, 1.0F});
  answers("GENERAL\nNOSUCH\nSUMAB\nC\n");
  Args a;
  select(a);
  ASSERT_EQ(a.status, 0) << output();
  EXPECT_EQ(a.kind, 11);
  // NOSUCH is unknown and SUMAB has type 72 instead of 73, so both are refused before C is taken.
  // C is the third general series: number 5, with 5 + 2 = 7 points.
  EXPECT_EQ(a.series, 5);
  EXPECT_EQ(a.ntot, 7);
  EXPECT_TRUE(has(output(), "NO GENERAL TIME SERIES STORED FOR THIS NAME.")) << output();
  EXPECT_TRUE(has(output(), "SUMAB    IS NOT A GENERAL TIME SERIES")) << output();

  answers("COMBINATION-OF-TIME-SERIES\nA\nSUMAB\n");
  Args c;
  select(c);
  ASSERT_EQ(c.status, 0) << output();
  EXPECT_EQ(c.kind, 77);
  EXPECT_EQ(c.istop, 6);  // 0 .. 5 on the grid of step 1
  // At time 4 A gives 4 and B gives 104, each with factor 1.
  EXPECT_EQ(app::ResultWork().rdata[4], 4.0F + 104.0F);
  EXPECT_EQ(c.text[0], line("SUMAB: A PLUS B"));
  EXPECT_TRUE(has(output(), "A        IS NOT A TIME SERIES COMBINATION")) << output();
}

}  // namespace

namespace {

// Elements 301 (both sides in two rows) and 302 (a brace-side matrix), three hotspots at station
// 1 with their force series.
class HotspotSelection : public Selection {
 protected:
  void SetUp() override {
    // The base fixture is called directly, passing over Selection::SetUp, so that these tests have
    // only their own data base and results file.
    AppTest::SetUp();
    new_data_base_with_selection("HSEL");
    SeriesFile f("HSELF");
    f.element(1, 301);
    f.element(2, 302);
    for (int ref : {1, 2})
      for (int comp : {1, 11, 12}) {
        SeriesFile::Series s;
        s.loc_ref = ref;
        s.point = 1;
        s.rtype = 6;
        s.comp = comp;
        s.t = SeriesFile::times(4, 0.0F, 1.0F);
        // With all forces equal to 1 a stress is the plain sum of the factors used, and it is the
        // same at all four times.
        s.y = {1.0F, 1.0F, 1.0F, 1.0F};
        f.series(s);
      }
    for (int ref : {1, 2}) {
      // The matrices are referred to by number: element reference 1 gets 1 and 2, reference 2 gets
      // 3 and 4. These are the first values of the RDMATRIX records written below.
      f.record("RDBFOST", {static_cast<float>(ref), 1, 2, 0, static_cast<float>(ref), 2,
                           static_cast<float>(2 * ref - 1), 4, static_cast<float>(2 * ref)});
      f.record("RDBHSLOC", {static_cast<float>(ref), 0, 0, 3});
    }
    auto scf = [](float ref) {
      std::vector<float> m = {ref, 0, 0, 306};
      for (int h = 1; h <= 3; ++h) m.insert(m.end(), {1, 0, 0, 0, 1, 1});
      return m;
    };
    // Side values: hotspot h of row r gives the stress 3 (10 r + h).
    auto sides = [](float ref, float side, int rows) {
      std::vector<float> m = {ref, 0, side, 306};
      for (int r = 1; r <= rows; ++r)
        for (int h = 1; h <= 3; ++h) {
          // The first row gives 11 to 13 and the second 21 to 23. As v stands in three places, the
          // stresses are 33, 36, 39 for the brace and 63, 66, 69 for the chord, so one value
          // identifies both side and hotspot.
          const float v = 10.0F * static_cast<float>(r) + static_cast<float>(h);
          m.insert(m.end(), {v, 0, 0, 0, v, v});
        }
      return m;
    };
    f.record("RDMATRIX", scf(1));
    f.record("RDMATRIX", sides(2, 3, 2));
    f.record("RDMATRIX", scf(3));
    f.record("RDMATRIX", sides(4, 1, 1));
    f.finish();
  }
};

TEST_F(HotspotSelection, AllHotspotsChordSideFirstThenBrace) {
  answers("ELEMENT\n301\nST1\nHOTSPOT-STRESS\nALL\n");
  Args a;
  a.mode = 2;
  std::vector<std::vector<int>> got;
  select(a);
  while (a.status == 0 && a.kind == 1) {
    got.push_back({a.mode, a.hcode, static_cast<int>(app::ResultWork().rdata[0])});
    // The caller's steps between two series of the sequence.
    if (--a.mode == 102) {
      a.mode = 3 + 2;
      a.hcode = 1;
    }
    if (a.mode == 2) break;
    select(a);
  }
  const std::vector<std::vector<int>> want = {{105, 2, 69}, {104, 2, 66}, {103, 2, 63},
                                              {5, 1, 39},   {4, 1, 36},   {3, 1, 33}};
  EXPECT_EQ(got, want) << output();
  EXPECT_EQ(a.text[0].substr(0, 44), "STRESS_SIGS_ELEMENT_301_ST_1_HOTSPOT_1_BRACE");
}

// Called again with a hotspot series: the element, station and type of the last call stand, so
// the dialogue starts at the hotspot question; END there goes back to the type question.
TEST_F(HotspotSelection, AHotspotKindStartsAtTheHotspotQuestion) {
  answers("2\nCHORD\n");
  Args a;
  a.kind = 1;
  a.number = 301;
  a.station = 1;
  // Hotspot stress is told from the force series by the sign: -6 here, 6 for FORCES.
  a.rtype = -6;
  select(a);
  ASSERT_EQ(a.status, 0) << output();
  EXPECT_EQ(std::vector<int>({a.kind, a.number, a.station, a.rtype, a.hcode}), std::vector<int>({1, 301, 1, -6, 2}));
  EXPECT_EQ(app::ResultWork().rdata[0], 66.0F);
  EXPECT_FALSE(has(output(), "Select element")) << output();
  EXPECT_FALSE(has(output(), "Select station")) << output();
  EXPECT_FALSE(has(output(), "Select time series type")) << output();
  EXPECT_TRUE(has(output(), "Select hotspot")) << output();

  answers("END\nHOTSPOT-STRESS\n1\nBRACE\n");
  a.status = -9;
  // The output of the first call is still in the text, so only what follows this position is
  // searched for the order of the questions.
  const std::size_t from = output().size();
  select(a);
  ASSERT_EQ(a.status, 0) << output();
  EXPECT_EQ(std::vector<int>({a.kind, a.number, a.station, a.rtype, a.hcode}), std::vector<int>({1, 301, 1, -6, 1}));
  EXPECT_EQ(app::ResultWork().rdata[0], 33.0F);
  const std::string asked = output().substr(from);
  EXPECT_LT(asked.find("Select hotspot"), asked.find("Select time series type")) << asked;
  EXPECT_FALSE(has(asked, "Select element")) << asked;
}

TEST_F(HotspotSelection, AHotspotWithoutFactorsOnASideIsSkipped) {
  // 302 has brace factors only: the chord side is skipped within the first call.
  answers("ELEMENT\n302\nST1\nHOTSPOT-STRESS\nALL\n");
  Args a;
  a.mode = 2;
  select(a);
  EXPECT_EQ(a.status, 0) << output();
  EXPECT_EQ(a.kind, 1);
  // Mode 5 with side code 1 is hotspot 3 on the brace side. A sequence with chord factors would
  // have started at 105 with code 2.
  EXPECT_EQ(a.mode, 5);
  EXPECT_EQ(a.hcode, 1);
  EXPECT_EQ(app::ResultWork().rdata[0], 39.0F);
}

TEST_F(HotspotSelection, HotspotNumbersOutsideTheStationAreRefused) {
  // The station has hotspots 1 to 3, so 0 and 4 are the nearest numbers outside at either end; the
  // question is repeated until 2 is given.
  answers("ELEMENT\n301\nST1\nHOTSPOT-STRESS\n0\n4\n2\nCHORD\n");
  Args a;
  a.mode = 1;
  select(a);
  ASSERT_EQ(a.status, 0) << output();
  EXPECT_EQ(a.kind, 1);
  EXPECT_EQ(a.rtype, -6);
  EXPECT_EQ(a.hcode, 2);
  EXPECT_EQ(app::ResultWork().rdata[0], 66.0F);
  EXPECT_TRUE(has(output(), "HOTSPOT NUMBER     0 IS LESS THAN")) << output();
  EXPECT_TRUE(has(output(), "HOTSPOT NUMBER     4 IS GREATER THAN"));
  EXPECT_TRUE(has(output(), "MAXIMUM HOTSPOT NUMBER,   3 AVAILABLE"));

  // The brace side of 302's chord hotspots is there; its chord side is not.
  answers("ELEMENT\n302\nST1\nHOTSPOT-STRESS\n1\nCHORD\n");
  Args b;
  select(b);
  // When one hotspot is asked for by side, absent factors end the selection with an error status
  // and kind 0. With ALL the same side is passed over and the status stays 0.
  EXPECT_EQ(b.status, 1477);
  EXPECT_EQ(b.kind, 0);
  EXPECT_TRUE(has(output(), "CONCENTRATION FACTORS ON THE CHORD SIDE")) << output();
}

}  // namespace
