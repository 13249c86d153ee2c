// The DISPLAY and PLOT handler on a results file with scripted answers: the size question of
// PLOT, one diagram a selection, and with the on-screen menu enabled the screen copy of each
// plotted time series drawn once.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "../app/series_file.h"
#include "app/mxtdis.h"
#include "app/resins.h"
#include "store/names.h"
#include "tests/reports/diagram_fixture.h"

using namespace dgtest;

namespace {

// Sets up a results file with one element series and two named general series, which scripted
// answers then select. MXTDIS takes its answers from unit 5, so a script must hold exactly the
// replies the run asks for, in order, and finish with END.
class Handler : public DiagramTest {
 protected:
  void SetUp() override {
    DiagramTest::SetUp();
    apptest::SeriesFile f("HANDF");
    f.element(1, 101);
    apptest::SeriesFile::Series s;
    s.t = apptest::SeriesFile::times(200, 0.0F, 0.1F);
    // The only element series of the file; the answers 101, ST12, FORCES and MXY select it.
    for (float t : s.t) s.y.push_back(t * t);
    s.loc_ref = 1;
    s.point = 12;
    s.rtype = 6;
    s.comp = 11;
    f.series(s);
    // Two general series A and B of their own lengths and spacings.
    s.location = 11;
    for (int k = 0; k < 2; ++k) {
      // A has 50 points 0.2 apart and ends at 9.8; B has 80 points 0.3 apart and ends at 23.7. B's
      // values also lie 10 higher.
      s.t = apptest::SeriesFile::times(50 + 30 * k, 0.0F, 0.2F + 0.1F * static_cast<float>(k));
      s.y.clear();
      for (float t : s.t) s.y.push_back(10.0F * static_cast<float>(k) + t);
      const int ref = f.series(s);
      const std::string name(1, static_cast<char>('A' + k));
      std::int32_t p = -1, entry = -1, second = 0;
      int status = 0;
      const std::vector<std::int32_t> idata = {ref};
      // NEWRES stores an instance holding the series reference and returns its pointer p. NEWNAM
      // then enters the name, padded to 8 characters, and PNAMP joins the two, so it has to come
      // last.
      app::NEWRES(0, name, "GENERAL", 73, 1, 0, 0, idata, {}, {}, p, status);
      ASSERT_EQ(status, 0);
      store::NEWNAM(name + "       ", 8, entry, second, status);
      store::PNAMP(entry, 73, p);
    }
    f.finish();
  }
  void answers(const std::string& text) {
    std::ofstream(dir_ / "answers.txt") << text;
    (void)plat::ru_close(5);
    // The temporary stream above has closed by now, so the script is complete on disk when unit 5
    // opens it.
    plat::OpenSpec spec;
    spec.file = (dir_ / "answers.txt").string();
    spec.status = plat::OpenStatus::Old;
    ASSERT_EQ(plat::ru_open(5, spec), 0);
  }
  static int pictures(const Device& d, std::string_view heading) {
    int n = 0;
    // Counts texts that begin with the heading; with one heading a picture, this is the number of
    // pictures.
    for (const std::string& t : texts(d)) n += t.starts_with(heading) ? 1 : 0;
    return n;
  }
};

// Contains no size answer: PLOT tests put one in front, and the DISPLAY run uses the text as it
// stands.
constexpr const char* kTwoSelections = "ELEMENT\n101\nST12\nFORCES\nMXY\nELEMENT\n101\nST12\nFORCES\nMXY\nEND\n";

TEST_F(Handler, PlotAsksTheSizeOnceAndWithTheMenuDrawsEachSeriesOnceMoreOnTheDisplay) {
  menu_enabled();
  answers(std::string("A3\n") + kTwoSelections);
  app::MXTDIS(app::distype::kTimeSeries, 2);
  EXPECT_EQ(pictures(hardcopy(), "TIME HISTORY PLOT"), 2) << output();
  EXPECT_EQ(pictures(display(), "TIME HISTORY PLOT"), 2);
  // The copies must carry the same texts in the same order, not just equal headings.
  EXPECT_EQ(texts(hardcopy()), texts(display()));
  EXPECT_EQ(hardcopy().viewports.back()[0], 0.28F / 0.4F);   // A3 on the recorder
  const std::string out = output();
  const std::size_t first = out.find("Size");
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_EQ(out.find("Size", first + 1), std::string::npos) << out;
}

TEST_F(Handler, WithoutTheMenuPlotDrawsOnlyTheHardcopyAndDisplayAsksNoSize) {
  answers(std::string("A4\n") + kTwoSelections);
  app::MXTDIS(app::distype::kTimeSeries, 2);
  EXPECT_EQ(pictures(hardcopy(), "TIME HISTORY PLOT"), 2) << output();
  EXPECT_TRUE(display().items.empty());

  answers(kTwoSelections);
  app::MXTDIS(app::distype::kSpectrum, 1);
  EXPECT_EQ(pictures(display(), "POWER DENSITY SPECTRUM"), 2) << output();
  // Searching from the last ELEMENT keeps the size question of the PLOT run above out of the
  // check.
  EXPECT_EQ(output().find("Size", output().rfind("ELEMENT")), std::string::npos);
}

TEST_F(Handler, ThePlottedSpectrumDrawsItsOwnScreenCopyOnce) {
  menu_enabled();
  answers("A4\nELEMENT\n101\nST12\nFORCES\nMXY\nEND\n");
  app::MXTDIS(app::distype::kSpectrum, 2);
  EXPECT_EQ(pictures(hardcopy(), "POWER DENSITY SPECTRUM"), 1) << output();
  EXPECT_EQ(pictures(display(), "POWER DENSITY SPECTRUM"), 1);
}

TEST_F(Handler, ListedGeneralSeriesAreDrawnTogetherWithTheirNames) {
  // The parentheses make A and B one selection, hence one picture instead of two.
  answers("A4\nGENERAL\n(\nA\nB\n)\nEND\n");
  app::MXTDIS(app::distype::kTimeSeries, 2);
  const std::vector<std::string> t = texts(hardcopy());
  // Compares whole texts, so the names are looked up with their padding to 8 characters.
  auto has = [&](std::string_view s) { return std::find(t.begin(), t.end(), s) != t.end(); };
  EXPECT_EQ(pictures(hardcopy(), "TIME HISTORY PLOT"), 1) << output();
  EXPECT_TRUE(has("A       "));
  EXPECT_TRUE(has("B       "));
  EXPECT_FALSE(has("Raw signal:"));
  // An empty result means that no text starts this way: the point count is left out when several
  // series share the picture.
  EXPECT_EQ(text_starting(hardcopy(), "No. of points"), "");
  // The range lines span both series: B ends at 79 x 0.3 s.
  const std::string stop = text_starting(hardcopy(), "Defined time series stop :");
  // A alone would stop at 9.8, so 23.7 shows that the later end is taken.
  EXPECT_NE(stop.find("23.7"), std::string::npos) << stop;
}

}  // namespace
