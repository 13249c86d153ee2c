// The screen copy after PLOT with the menu flag on: the handler draws the transfer-function and
// the extreme-value diagram once more on the display, exactly once each, with scripted answers.
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "app/mxtdis.h"
#include "platform/recio.h"
#include "stored_fixture.h"
#include "tests/app/series_file.h"

using namespace dgtest;

namespace {

class PlotCopy : public StoredDiagramTest {
 protected:
  void answers(const std::string& text) {
    std::ofstream(dir_ / "answers.txt") << text;
    (void)plat::ru_close(5);
    plat::OpenSpec spec;
    spec.file = (dir_ / "answers.txt").string();
    spec.status = plat::OpenStatus::Old;
    ASSERT_EQ(plat::ru_open(5, spec), 0);
  }
  static int markers(const Device& d, int type) {
    const std::vector<int> m = values(d, Item::Marker);
    return static_cast<int>(std::count(m.begin(), m.end(), type));
  }
};

TEST_F(PlotCopy, TransferFunctionIsDrawnOnceMoreOnTheDisplay) {
  std::vector<float> r;
  for (int j = 1; j <= 30; ++j) r.insert(r.end(), {0.0F, 0.1F * static_cast<float>(j), 2.0F, 0.0F});
  create("TF", 54, {0, 1, 0, 4, 1, 6}, {1.0F, 0.0F, 0.0F, 30.0F}, r);
  force_menu();
  answers("TF\nNO\nA4\nEND\n");
  app::MXTDIS(app::distype::kTransferFunction, 2);
  // The legend marker of the one curve, once on each device.
  EXPECT_EQ(markers(hardcopy(), 1), 1) << messages();
  EXPECT_EQ(markers(display(), 1), 1);
  EXPECT_TRUE(has_text(display(), "TF-0.0-FFT-TRANSFER-FUNCTION"));
}

TEST_F(PlotCopy, ExtremeValuesAreDrawnOnceMoreWithTheSameLegend) {
  apptest::SeriesFile f("COPY");
  apptest::SeriesFile::Series s;
  s.location = 11;
  s.t = apptest::SeriesFile::times(600, 0.0F, 0.1F);
  for (float t : s.t) s.y.push_back(5.0F + (1.5F + std::sin(0.11F * t)) * std::sin(4.8F * t));
  const int ref = f.series(s);
  f.finish();
  create("A", 73, {ref}, {}, {});
  force_menu();
  answers("A4\nGENERAL\nA\nWEIBULL\nGLOBAL-MAXIMA\n\n\nEND\n");
  app::MXTDIS(app::distype::kExtremeValueStatistics, 2);
  EXPECT_TRUE(has_text(hardcopy(), "WEIBULL EXTREME VALUE DISTRIBUTION")) << messages();
  EXPECT_GT(markers(hardcopy(), 3), 0);
  EXPECT_EQ(markers(display(), 3), markers(hardcopy(), 3));
  // The copy starts from the series as selected: the same mean of 5 in both legends.
  const auto mean_of = [](const Device& d) {
    const auto t = texts(d);
    for (std::size_t i = 0; i + 1 < t.size(); ++i)
      if (t[i] == "Mean   :") return t[i + 1];
    return std::string();
  };
  EXPECT_NE(mean_of(hardcopy()).find("5.0"), std::string::npos) << mean_of(hardcopy());
  EXPECT_EQ(mean_of(display()), mean_of(hardcopy()));
}

}  // namespace
