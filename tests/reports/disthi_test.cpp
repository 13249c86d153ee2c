// The time-history diagram on the recording devices: curve chunks, legend, ranges of constant
// signals, the point window of a fixed x axis, the screen copy and the series it refuses.
#include "reports/disthi.h"
#include "reports/dgsetup.h"

#include <cmath>

#include "app/partab.h"
#include "tests/reports/diagram_fixture.h"

using namespace dgtest;

namespace {

const rep::SeriesTitle kTitle = {"SINE OF ELEMENT 1", "STRESS"};

class TimeHistory : public DiagramTest {
 protected:
  static void draw(int n, int mode = rep::kModePlot) {
    int first = 1, last = n;
    rep::DISTHI(n, kTitle, first, last, mode, 4);
  }
  // The items of the curve: the moves and draws just before the legend, inside the axes
  // (x 0.15 to 0.74 of the window; the frame's last ticks stand right of it). Without grid.
  static std::vector<Item> curve(const Device& d) {
    std::size_t legend = 0;
    for (std::size_t i = 0; i < d.items.size(); ++i) {
      const Item& it = d.items[i];
      if (it.kind == Item::Text && (it.text == "Raw signal:" || it.text.starts_with("Min  :"))) {
        legend = i;
        break;
      }
    }
    std::vector<Item> out;
    std::size_t i = legend;
    while (i > 0 && d.items[i - 1].x > 0.76F) --i;   // the move to the legend
    for (; i-- > 0;) {
      const Item& it = d.items[i];
      if (it.kind == Item::Text || it.x > 0.7401F || it.x < 0.1499F) break;
      out.insert(out.begin(), it);
    }
    return out;
  }
  static std::size_t draws(const std::vector<Item>& items) {
    return static_cast<std::size_t>(std::count_if(
        items.begin(), items.end(), [](const Item& i) { return i.kind == Item::Draw; }));
  }
};

TEST_F(TimeHistory, LongSeriesIsDrawnInChunksSharingTheirEndPoint) {
  app::PUTI(163, 2);   // no grid lines between the frame and the curve
  put_function(10001, 0.1F, [](float t) { return std::sin(t); });
  draw(10001);
  const std::vector<Item> c = curve(hardcopy());
  ASSERT_GE(c.size(), 10002U);
  // The last draw reaches point 10001; just before it the second chunk moved back to point
  // 10000, where the first chunk's last draw ended.
  const Item& end = c.back();
  const Item& restart = c[c.size() - 2];
  const Item& first_end = c[c.size() - 3];
  EXPECT_EQ(end.kind, Item::Draw);
  EXPECT_EQ(restart.kind, Item::Move);
  EXPECT_EQ(first_end.kind, Item::Draw);
  EXPECT_FLOAT_EQ(restart.x, first_end.x);
  EXPECT_FLOAT_EQ(restart.y, first_end.y);
  EXPECT_GT(end.x, restart.x);
  EXPECT_GE(draws(c), 10000U);
  EXPECT_EQ(display().items.size(), 0U);
}

TEST_F(TimeHistory, LegendShowsTheDriftCorrectedBlockOnlyWhenDriftIsRemoved) {
  struct Case {
    int stored;   // 0: no definition
    bool corrected;
  } cases[] = {{0, false}, {1, false}, {2, true}, {3, true}, {4, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    restart();
    SetUp();
    if (c.stored != 0) define_setting("REMEADRI", c.stored);
    put_function(1001, 0.1F, [](float t) { return 5.0F + std::sin(t) + 0.01F * t; });
    draw(1001);
    const std::vector<std::string> t = texts(hardcopy());
    auto has = [&](std::string_view s) { return std::find(t.begin(), t.end(), s) != t.end(); };
    EXPECT_TRUE(has("Raw signal:"));
    for (std::string_view label : {"Mean : ", "Drift: ", "SD   : ", "Min  : ", "Step : ", "Max  : "})
      EXPECT_TRUE(has(label)) << label;
    EXPECT_EQ(has("Drift corrected:"), c.corrected);
    EXPECT_TRUE(has(rep::text72("TIME HISTORY PLOT")) || has("TIME HISTORY PLOT"));
    EXPECT_NE(text_starting(hardcopy(), "Defined time series start:"), "");
    EXPECT_NE(text_starting(hardcopy(), "Defined time series stop :"), "");
    EXPECT_NE(text_starting(hardcopy(), "No. of points            :       1001"), "");
    EXPECT_EQ(messages().find("REMOVAL OF MEAN AND DRIFT HAS NOT BEEN DEFINED.") !=
                  std::string::npos,
              c.stored == 0);
  }
}

TEST_F(TimeHistory, UnequalFirstSpacingSkipsTheStatistics) {
  put_function(101, 0.1F, [](float t) { return t; });
  app::ResultWork().pdata[1] = 0.05F;   // a first step half the mean step
  draw(101);
  EXPECT_NE(messages().find("COMPUTING OF MEAN AND/OR DRIFT ETC. REQUIRES EQUAL TIME SPACING."),
            std::string::npos);
  const std::vector<std::string> t = texts(hardcopy());
  EXPECT_EQ(std::find(t.begin(), t.end(), "Raw signal:"), t.end());
  EXPECT_NE(std::find(t.begin(), t.end(), "Min  : "), t.end());
  // A first step longer than the mean passes.
  restart();
  SetUp();
  put_function(101, 0.1F, [](float t) { return t; });
  app::ResultWork().pdata[1] = 0.15F;
  draw(101);
  const std::vector<std::string> u = texts(hardcopy());
  EXPECT_NE(std::find(u.begin(), u.end(), "Raw signal:"), u.end());
}

// The y-axis labels of a constant signal, as written on the device.
TEST_F(TimeHistory, ConstantSignalsGetAnAxisRangeAroundTheirValue) {
  for (float v : {0.0F, 1000.0F, -3.5F}) {
    SCOPED_TRACE(v);
    restart();
    SetUp();
    app::PUTI(163, 2);
    put_function(200, 0.1F, [&](float) { return v; });
    draw(200);
    EXPECT_FALSE(hardcopy().items.empty());
    EXPECT_EQ(messages().find("QELD"), std::string::npos) << messages();
    // The flat curve is drawn: every draw of it at one height.
    const std::vector<Item> c = curve(hardcopy());
    ASSERT_GE(draws(c), 199U);
    for (const Item& i : c) EXPECT_FLOAT_EQ(i.y, c.front().y);
    // ... inside the axis, not on its edge: the range was opened around the value.
    EXPECT_GT(c.front().y, 0.3F);
    EXPECT_LT(c.front().y, 0.75F);
  }
}

TEST_F(TimeHistory, FixedXAxisDrawsOnlyThePointsInsideIt) {
  app::PUTI(163, 2);
  app::PUTI(166, 1);
  app::PUTR(221, 10.0F);
  app::PUTR(222, 20.0F);
  put_function(1001, 0.1F, [](float t) { return std::sin(t); });
  draw(1001);
  // Points 101..201 (times 10.0 to 20.0): 101 points, 100 draws.
  EXPECT_EQ(draws(curve(hardcopy())), 100U);
  // The range lines still report the whole defined range.
  EXPECT_NE(text_starting(hardcopy(), "No. of points            :       1001"), "");
}

TEST_F(TimeHistory, FixedXAxisOutsideTheDataDrawsNoCurve) {
  app::PUTI(163, 2);
  app::PUTI(166, 1);
  app::PUTR(221, 500.0F);
  app::PUTR(222, 600.0F);
  put_function(1001, 0.1F, [](float t) { return std::sin(t); });
  draw(1001);
  EXPECT_NE(messages().find("NO POINT OF THE TIME SERIES LIES INSIDE THE RANGE OF THE X-AXIS."),
            std::string::npos);
  EXPECT_LT(draws(curve(hardcopy())), 50U);
  EXPECT_NE(text_starting(hardcopy(), "Min  : "), "");
}

TEST_F(TimeHistory, TheScreenCopyShowsTheSameLegendAndTheWorkArraysStayRaw) {
  define_setting("REMEADRI", 1);   // remove the mean
  put_function(1001, 0.1F, [](float t) { return 7.0F + std::sin(t); });
  const std::vector<float> before(app::ResultWork().rdata.begin(),
                                  app::ResultWork().rdata.begin() + 1001);
  draw(1001, rep::kModePlot);
  draw(1001, rep::kModeDisplay);
  EXPECT_EQ(texts(hardcopy()), texts(display()));
  EXPECT_TRUE(std::equal(before.begin(), before.end(), app::ResultWork().rdata.begin()));
}

TEST_F(TimeHistory, SeriesThatCannotBeDrawnAreReportedAndNothingIsDrawn) {
  struct Case {
    const char* name;
    int n;
    float dt;
    float value;
    const char* message;
  } cases[] = {
      {"one point", 1, 0.1F, 1.0F, "CAN NOT BE DRAWN"},
      {"no spacing", 10, 0.0F, 1.0F, "TIME SPACING OF THE SERIES IS NOT ABOVE ZERO"},
      {"gaps", 10, 0.1F, 1.0e30F, "UNDEFINED VALUES"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    SetUp();
    put_function(c.n, c.dt, [&](float) { return c.value; });
    draw(c.n);
    EXPECT_NE(messages().find(c.message), std::string::npos) << messages();
    EXPECT_EQ(hardcopy().opens, 0);
    EXPECT_TRUE(hardcopy().items.empty());
  }
}

}  // namespace
