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
      store_definition(std::string(1, static_cast<char>('A' + k)), 73, "GENERAL " + std::to_string(k), {ref}, {}, {});
    }
    f.finish();
  }
  static void store_definition(const std::string& name, int type, const std::string& text,
                               const std::vector<std::int32_t>& idata, const std::vector<float>& pdata,
                               const std::vector<float>& rdata) {
    std::int32_t p = -1, entry = -1, second = 0;
    int status = 0;
    app::NEWRES(0, name, text, type, static_cast<int>(idata.size()), static_cast<int>(pdata.size()),
                static_cast<int>(rdata.size()), idata, pdata, rdata, p, status);
    ASSERT_EQ(status, 0);
    std::string key = name;
    key.resize(8, ' ');
    store::NEWNAM(key, 8, entry, second, status);
    store::PNAMP(entry, type, p);
  }
  void answers(const std::string& text) {
    std::ofstream(dir_ / "answers.txt") << text;
    (void)plat::ru_close(5);
    plat::OpenSpec spec;
    spec.file = (dir_ / "answers.txt").string();
    spec.status = plat::OpenStatus::Old;
    ASSERT_EQ(plat::ru_open(5, spec), 0);
  }
  struct Args {
    int mode = 1, kind = 0, number = 0, station = 0, rtype = 0, comp = 0, hcode = 0, series = 0, ntot = 0;
    rep::SeriesTitle text;
    int istart = 0, istop = 0, status = -9;
  };
  static void select(Args& a) {
    rep::SELTSR(a.mode, a.kind, a.number, a.station, a.rtype, a.comp, a.hcode, a.series, a.ntot, a.text, a.istart,
                a.istop, a.status);
  }
  static std::string line(const std::string& s) { return s + std::string(72 - s.size(), ' '); }
  static bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }
};

TEST_F(Selection, EndAtTheKindQuestionSelectsNothing) {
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
  EXPECT_EQ(n.istart, 5);
  EXPECT_EQ(n.istop, 9);
  EXPECT_EQ(n.text[0], line("Displacement Z node 7"));
}

TEST_F(Selection, RefusedAnswersAreAskedAgain) {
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
  EXPECT_EQ(rep::SelectedSeries().nsel, 0);
}

TEST_F(Selection, ASeventhNameIsRefusedAndAnEmptyListSelectsNothing) {
  answers("GENERAL\n(\nA\nB\nC\nD\nE\nF\nG\n)\n");
  Args a;
  select(a);
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(rep::SelectedSeries().nsel, 6);
  EXPECT_TRUE(has(output(), "Max 6 components can be selected.")) << output();

  answers("GENERAL\n(\n)\n");
  Args b;
  select(b);
  EXPECT_EQ(b.kind, 0);
  EXPECT_EQ(rep::SelectedSeries().nsel, 0);
}

TEST_F(Selection, NamesOfGeneralSeriesAndCombinations) {
  store_definition("SUMAB", 72, "A PLUS B", {2}, {3.0F, 4.0F}, {1.0F, 1.0F});
  answers("GENERAL\nNOSUCH\nSUMAB\nC\n");
  Args a;
  select(a);
  ASSERT_EQ(a.status, 0) << output();
  EXPECT_EQ(a.kind, 11);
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
  EXPECT_EQ(app::ResultWork().rdata[4], 4.0F + 104.0F);
  EXPECT_EQ(c.text[0], line("SUMAB: A PLUS B"));
  EXPECT_TRUE(has(output(), "A        IS NOT A TIME SERIES COMBINATION")) << output();
}

}  // namespace
