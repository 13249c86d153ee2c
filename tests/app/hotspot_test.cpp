// Hotspot stresses from stored factors and force series of element stations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/hotspot.h"
#include "app/resins.h"
#include "app_fixture.h"
#include "results/reslayer.h"
#include "series_file.h"
#include "services/teluma.h"

namespace {

using apptest::SeriesFile;

// Force series of five steps: NXX 1 + i, MXY 10 (1 + i), MXZ 100 (1 + i).
constexpr int kNxx = 1, kMxy = 11, kMxz = 12;
float force(int comp, int i) { return static_cast<float>(comp == kNxx ? 1 : comp == kMxy ? 10 : 100) * static_cast<float>(1 + i); }

class Hotspots : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    new_data_base_with_selection("HOT");
    SeriesFile f("HOTS");
    f.element(1, 101);
    f.element(2, 102);
    f.element(3, 103);
    f.element(4, 202);  // the chord element of 103
    f.element(5, 105);
    auto forces = [&](int ref, int station, std::vector<int> comps) {
      for (int comp : comps) {
        SeriesFile::Series s;
        s.loc_ref = ref;
        s.point = station;
        s.rtype = 6;
        s.comp = comp;
        s.t = SeriesFile::times(5, 0.0F, 1.0F);
        for (int i = 0; i < 5; ++i) s.y.push_back(force(comp, i));
        f.series(s);
      }
    };
    forces(1, 2, {kNxx, kMxy, kMxz});
    forces(2, 1, {kMxy});
    forces(3, 1, {kNxx, kMxy, kMxz});
    forces(5, 1, {kNxx, kMxy, kMxz});
    // 101: two stations, station 2 with an SCF matrix (kind 2) and a brace-side matrix (kind 4).
    f.record("RDBFOST", {1, 2, 2, 0, 1, 0, 0, 0, 0, 0, 2, 2, 1, 4, 2});
    f.record("RDBHSLOC", {1, 0, 0, 3});
    f.record("RDBHSLOC", {2, 0, 0, 3});
    std::vector<float> scf = {1, 0, 0, 306};  // row h: h, 0, 0, 0, 2h, 3h
    for (int h = 1; h <= 3; ++h) scf.insert(scf.end(), {1.0F * h, 0, 0, 0, 2.0F * h, 3.0F * h});
    f.record("RDMATRIX", scf);
    std::vector<float> brace = {2, 0, 1, 306};  // row h: 1, 0, 0, 0, 0.5, 0.1 h
    for (int h = 1; h <= 3; ++h) brace.insert(brace.end(), {1.0F, 0, 0, 0, 0.5F, 0.1F * h});
    f.record("RDMATRIX", brace);
    // 102: one station with an SCF matrix only (two hotspots, fifth value 5 + h).
    f.record("RDBFOST", {2, 1, 1, 0, 3, 2, 3});
    f.record("RDBHSLOC", {3, 0, 0, 2});
    f.record("RDMATRIX", {3, 0, 0, 206, 1, 2, 3, 4, 6, 6, 1, 2, 3, 4, 7, 6});
    // 103: sixteen hotspots, both sides in two rows and a transformation 2 I to chord element 202.
    f.record("RDBFOST", {3, 1, 3, 0, 4, 2, 4, 4, 5, 3, 6});
    f.record("RDBHSLOC", {4, 0, 0, 16});
    std::vector<float> scf16 = {4, 0, 0, 1606};
    for (int h = 1; h <= 16; ++h) scf16.insert(scf16.end(), {1, 0, 0, 0, 1, 1});
    f.record("RDMATRIX", scf16);
    std::vector<float> sides = {5, 0, 3, 1606};  // brace rows (value 1), then chord rows (value 2)
    for (int row = 1; row <= 2; ++row)
      for (int h = 1; h <= 16; ++h) sides.insert(sides.end(), {1.0F * row, 0, 0, 0, 1.0F * row, 1.0F * row});
    f.record("RDMATRIX", sides);
    std::vector<float> transform = {6, 0, 4, 606};
    for (int j = 1; j <= 6; ++j)
      for (int i = 1; i <= 6; ++i) transform.push_back(i == j ? 2.0F : 0.0F);
    f.record("RDMATRIX", transform);
    // 105: an SCF matrix whose size code claims five hotspots, with the words of two.
    f.record("RDBFOST", {5, 1, 1, 0, 5, 2, 7});
    f.record("RDBHSLOC", {5, 0, 0, 5});
    f.record("RDMATRIX", {7, 0, 0, 506, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1});
    f.finish();
  }
  struct Hot {
    int n = -1, first = -1, last = -1, status = -9;
    rep::SeriesTitle title;
  };
  static Hot calhot(int hotspot, int element, int station, int code) {
    Hot h;
    app::CALHOT(hotspot, element, station, code, 0, 0, h.n, h.title, h.first, h.last, h.status);
    return h;
  }
  static float y(int i) { return app::ResultWork().rdata[static_cast<std::size_t>(i)]; }
  static bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }
  static int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

TEST_F(Hotspots, HotspotCountAndAlternatives) {
  int nhot = -1, deflt = 0, count = 0, status = -9;
  rep::AltList alts;
  app::HOTSAV(101, 2, 2, nhot, 40, deflt, alts, count, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(nhot, 3);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(alts[0].substr(0, 4), "ALL ");
  EXPECT_EQ(alts[1].substr(0, 4), "END ");
  EXPECT_EQ(deflt, 2);
  app::HOTSAV(101, 2, 1, nhot, 40, deflt, alts, count, status);
  EXPECT_EQ(count, 1);
  app::HOTSAV(101, 3, 2, nhot, 40, deflt, alts, count, status);
  EXPECT_EQ(std::vector<int>({nhot, count, status}), std::vector<int>({0, 1, 0}));
  EXPECT_TRUE(has(output(), "TRANSFORMATON MATRICES GIVEN FOR  2 STATIONS,")) << output();
  app::HOTSAV(999, 1, 2, nhot, 40, deflt, alts, count, status);
  EXPECT_EQ(std::vector<int>({nhot, count, status}), std::vector<int>({0, 2, 0}));
}

TEST_F(Hotspots, BraceChordAndSingleStresses) {
  // Brace side without a transformation: d1 a NXX + d5 b MXY + d6 c MXZ.
  Hot h = calhot(3, 101, 2, app::kBraceSide);
  ASSERT_EQ(h.status, 0) << output();
  EXPECT_EQ(std::vector<int>({h.n, h.first, h.last}), std::vector<int>({5, 1, 5}));
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(y(i), (3.0F + 30.0F + 270.0F) * static_cast<float>(1 + i), 1e-3F * (1 + i));
  EXPECT_EQ(h.title[0], "STRESS_SIGS_ELEMENT_101_ST_2_HOTSPOT_3_BRACE" + std::string(28, ' '));
  EXPECT_EQ(h.title[1], "STRESS" + std::string(66, ' '));

  // The chord side of a brace matrix: 1477 and no message.
  const std::size_t before = output().size();
  EXPECT_EQ(calhot(3, 101, 2, app::kChordSide).status, app::kOtherSide);
  EXPECT_EQ(output().size(), before);

  // Only an SCF matrix and code 11: MXY times the fifth value of the hotspot's row.
  h = calhot(2, 102, 1, 11);
  ASSERT_EQ(h.status, 0) << output();
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(y(i), 7.0F * force(kMxy, i));
  EXPECT_EQ(h.title[0].substr(0, 40), "STRESS_SIGBYX_ELEMENT_102_ST_1_HOTSPOT_2");

  // Without NXX and MXZ the ordinate is the weighted MXY alone, with a report for each.
  h = calhot(2, 102, 1, app::kBraceSide);
  ASSERT_EQ(h.status, 0) << output();
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(y(i), 7.0F * force(kMxy, i));
  EXPECT_TRUE(has(output(), "COMPONENT NXX      DOES NOT EXISTS FOR ELEMENT      102")) << output();
  EXPECT_TRUE(has(output(), "COMPONENT MXZ      DOES NOT EXISTS FOR ELEMENT      102"));

  // The chord side through a transformation 2 I: the chord row's factors twice, and the
  // chord element in the title.
  h = calhot(5, 103, 1, app::kChordSide);
  ASSERT_EQ(h.status, 0) << output();
  EXPECT_FLOAT_EQ(y(0), 4.0F * (force(kNxx, 0) + force(kMxy, 0) + force(kMxz, 0)));
  EXPECT_EQ(h.title[0].substr(0, 48), "STRESS_SIGS_ELEMENT_103_ST_1_HOTSPOT_5_CHORD_202");
}

TEST_F(Hotspots, FailuresOfTheStationAndItsMatrices) {
  struct Case {
    int hotspot, element, station, code;
    std::string line;  // in the buffer or issued
  };
  const std::vector<Case> cases = {
      {1, 101, 3, 1, "GIVEN STATION  3 CANNOT BE USED"},
      {4, 101, 2, 1, "NUMBER OF HOTSPOT ON THE SCF RECORD IS    3"},
      {0, 101, 2, 1, "HOTSPOT NUMBER REQUESTED IS    0"},
      {4, 105, 1, 1, "NUMBER OF HOTSPOT ON THE SCF RECORD IS    5"},  // size code past the record
      {1, 101, 2, 99, "ERROR IN CALHOT IERROR =     -1"},
      {1, 101, 1, 1, "NO STRESS CONCENTRATION FACTORS (MATRIX KIND 2) STORED FOR"},
      {1, 999, 1, 3, "ELEMENT      999, STATION        1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::size_t before = output().size();
    EXPECT_EQ(calhot(c.hotspot, c.element, c.station, c.code).status, -1);
    svc::MSGPUT("CALLER'S LINE");
    svc::MSGUSE(2);  // the caller issues what was left in the buffer
    EXPECT_TRUE(has(output().substr(before), c.line)) << output().substr(before);
  }
  // The factors of a good call are not taken over by a station without them.
  ASSERT_EQ(calhot(2, 102, 1, 11).status, 0);
  EXPECT_EQ(calhot(1, 101, 1, 11).status, -1);
}

TEST_F(Hotspots, ASweepReadsEachForceSeriesOnce) {
  res::layer().print = 4;  // the results layer lists every stretch read
  const std::size_t before = output().size();
  app::HotspotSweep(true);
  std::vector<float> first_values;
  for (int code : {app::kChordSide, app::kBraceSide})
    for (int h = 16; h >= 1; --h) {
      const Hot r = calhot(h, 103, 1, code);
      ASSERT_EQ(r.status, 0);
      first_values.push_back(y(0));
    }
  app::HotspotSweep(false);
  const std::string listed = output().substr(before);
  EXPECT_EQ(count(listed, "GREM73, IDGR: RVORDINA"), 3) << listed;
  EXPECT_EQ(count(listed, "GREM73, IDGR: RVABSCIS"), 3);
  EXPECT_FLOAT_EQ(first_values[0], 4.0F * 111.0F);   // chord: row value 2, transformation 2
  EXPECT_FLOAT_EQ(first_values[31], 2.0F * 111.0F);  // brace: row value 1
  // Once the sweep has ended the series are read again.
  (void)calhot(1, 103, 1, app::kBraceSide);
  EXPECT_EQ(count(output().substr(before), "GREM73, IDGR: RVORDINA"), 6);
  res::layer().print = 0;
}

}  // namespace
