// The DISPLAY and PLOT handler on a results file with scripted answers: the size question of
// PLOT, one diagram a selection, and with the on-screen menu enabled the screen copy of each
// plotted time series drawn once.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "../app/series_file.h"
#include "app/mxtdis.h"
#include "tests/reports/diagram_fixture.h"

using namespace dgtest;

namespace {

class Handler : public DiagramTest {
 protected:
  void SetUp() override {
    DiagramTest::SetUp();
    apptest::SeriesFile f("HANDF");
    f.element(1, 101);
    apptest::SeriesFile::Series s;
    s.t = apptest::SeriesFile::times(200, 0.0F, 0.1F);
    for (float t : s.t) s.y.push_back(t * t);
    s.loc_ref = 1;
    s.point = 12;
    s.rtype = 6;
    s.comp = 11;
    f.series(s);
    f.finish();
  }
  void answers(const std::string& text) {
    std::ofstream(dir_ / "answers.txt") << text;
    (void)plat::ru_close(5);
    plat::OpenSpec spec;
    spec.file = (dir_ / "answers.txt").string();
    spec.status = plat::OpenStatus::Old;
    ASSERT_EQ(plat::ru_open(5, spec), 0);
  }
  static int pictures(const Device& d, std::string_view heading) {
    int n = 0;
    for (const std::string& t : texts(d)) n += t.starts_with(heading) ? 1 : 0;
    return n;
  }
};

constexpr const char* kTwoSelections = "ELEMENT\n101\nST12\nFORCES\nMXY\nELEMENT\n101\nST12\nFORCES\nMXY\nEND\n";

TEST_F(Handler, PlotAsksTheSizeOnceAndWithTheMenuDrawsEachSeriesOnceMoreOnTheDisplay) {
  menu_enabled();
  answers(std::string("A3\n") + kTwoSelections);
  app::MXTDIS(app::distype::kTimeSeries, 2);
  EXPECT_EQ(pictures(hardcopy(), "TIME HISTORY PLOT"), 2) << output();
  EXPECT_EQ(pictures(display(), "TIME HISTORY PLOT"), 2);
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
  EXPECT_EQ(output().find("Size", output().rfind("ELEMENT")), std::string::npos);
}

TEST_F(Handler, ThePlottedSpectrumDrawsItsOwnScreenCopyOnce) {
  menu_enabled();
  answers("A4\nELEMENT\n101\nST12\nFORCES\nMXY\nEND\n");
  app::MXTDIS(app::distype::kSpectrum, 2);
  EXPECT_EQ(pictures(hardcopy(), "POWER DENSITY SPECTRUM"), 1) << output();
  EXPECT_EQ(pictures(display(), "POWER DENSITY SPECTRUM"), 1);
}

}  // namespace
