// Transfer-function diagrams of stored response variables, seen on the recording display.
#include <cmath>
#include <string>
#include <vector>

#include "app/partab.h"
#include "graphics/gfxtext.h"
#include "pictures/vemo.h"
#include "reports/trfdia.h"
#include "stored_fixture.h"

using namespace dgtest;

namespace {

// Stores synthetic response variables, sets plot options by number with app::PUTI and app::PUTR,
// draws, and then inspects the items recorded on display() and the text in messages(). Variables
// must be stored and options set before draw(), which reads both. Recorded items pile up from one
// draw to the next, so a test that draws more than once empties the display in between.
class TransferDiagram : public StoredDiagramTest {
 protected:
  // A response variable NAME of KIND and DOF with one direction (0 degrees) of N frequencies
  // 0.1, 0.2, ... rad/s, real parts RE(omega) and imaginary parts 0.5.
  void store(const std::string& name, int n, int kind = 6, int dof = 0, float scale = 1.0F,
             float direction = 0.0F) {
    // Four values per frequency: direction in radians, omega, real part, imaginary part. With
    // DIRECTION 30 the first is 30 * 0.01745329 = 0.5236; with SCALE 2 the third frequency gives
    // 0.5236, 0.3, 0.6, 0.5.
    std::vector<float> r;
    for (int j = 1; j <= n; ++j) {
      const float w = 0.1F * static_cast<float>(j);
      r.insert(r.end(), {direction * 0.01745329F, w, scale * w, 0.5F});
    }
    create(name, 54, {dof, 1, 0, 4, 1, kind}, {1.0F, 0.0F, 0.0F, static_cast<float>(n)}, r);
  }
  // Asks for the single direction of 0 degrees, so a variable stored with another direction has
  // nothing to show.
  static void draw(const std::vector<std::string>& names) {
    const float dirs[1] = {0.0F};
    rep::DISRVA(names, static_cast<int>(names.size()), dirs, 1, 1, 1);
  }
  // Hides the base class function of the same name; the qualified call reaches that one and fixes
  // the device to display().
  static std::vector<int> values(Item::Kind kind) { return StoredDiagramTest::values(display(), kind); }
};

TEST_F(TransferDiagram, CurvesTakeTheirLineCodesMarkersAndColours) {
  store("TRF1", 60);
  store("TRF2", 60, 6, 0, 2.0F);
  store("TRF3", 60, 6, 0, 3.0F);
  draw({"TRF1", "TRF2", "TRF3"});
  EXPECT_TRUE(has_text(display(), "TRF1-0.0-FFT-TRANSFER-FUNCTION")) << messages();
  EXPECT_TRUE(has_text(display(), "OMEGA (RAD/S)"));
  // Searched rather than compared as a whole, since other parts of the diagram may record colours
  // of their own.
  const std::vector<int> colours = values(Item::ColourCode);
  for (int c : {40, 50, 30})
    EXPECT_NE(std::find(colours.begin(), colours.end(), c), colours.end()) << c;
  const std::vector<int> lines = values(Item::LineType);
  for (int l : {4, 5}) EXPECT_NE(std::find(lines.begin(), lines.end(), l), lines.end()) << l;
  // Each curve's legend entry shows its marker.
  EXPECT_EQ(values(Item::Marker), (std::vector<int>{1, 2, 3}));
}

// The expected points are counted from 1 and fit a step of N / 5 that starts at half a step, in
// integer division: 60 gives step 12 from 6, and 21 gives step 4 from 2.
TEST(CurveMarkers, FivePointsOfLongCurvesEveryPointOfShortOnes) {
  EXPECT_EQ(rep::curve_marker_points(60), (std::vector<int>{6, 18, 30, 42, 54}));
  EXPECT_EQ(rep::curve_marker_points(21), (std::vector<int>{2, 6, 10, 14, 18}));
  EXPECT_EQ(rep::curve_marker_points(3), (std::vector<int>{1, 2, 3}));
}

TEST_F(TransferDiagram, ColourOffDrawsEveryCurveInColourZero) {
  store("TRF1", 20);
  store("TRF2", 20);
  app::PUTI(160, 0);
  draw({"TRF1", "TRF2"});
  // Codes above 60 are let through; a curve colour such as 40 or 50 would fail here. The markers
  // still tell the curves apart.
  for (int c : values(Item::ColourCode)) EXPECT_TRUE(c == 0 || c > 60) << c;
  EXPECT_EQ(values(Item::Marker), (std::vector<int>{1, 2}));
}

TEST_F(TransferDiagram, RealAndImaginaryPartsAreTwoCurves) {
  store("TRF1", 10);
  app::PUTI(162, 2);
  draw({"TRF1"});
  EXPECT_TRUE(has_text(display(), "REAL PART OF TRF1-0.0-FFT-TRANSFER-FUNCTION")) << messages();
  EXPECT_TRUE(has_text(display(), "IMAGINARY PART OF TRF1-0.0-FFT-TRANSFER-FUNCTION"));
}

TEST_F(TransferDiagram, CurveLabels) {
  struct Case {
    std::string name;
    float direction;
    std::string response, unit, label;
  };
  // The cases cover trailing blanks cut from the name, a unit of NONE left out, and a direction
  // rounded to one decimal. The minus sign of -45.3 follows the separating hyphen, hence the
  // double hyphen.
  for (const Case& c : {Case{"TRF1    ", 0.0F, "FFT-TRANSFER-FUNCTION", "NONE",
                             "TRF1-0.0-FFT-TRANSFER-FUNCTION"},
                        Case{"HEAVE", 0.0F, "COMBINED_MOTION_DISPLACEMENT", "DOF=3",
                             "HEAVE-0.0-COMBINED_MOTION_DISPLACEMENT-DOF=3"},
                        Case{"R", -45.26F, "COMBINED_FORCE_RESPONSE", "NONE",
                             "R--45.3-COMBINED_FORCE_RESPONSE"}}) {
    std::string label;
    rep::CRVLAB(c.name, c.direction, c.response, c.unit, label);
    EXPECT_EQ(label.size(), 80U);
    // The label is blank-padded to 80 characters, so the padding is cut before comparing. An
    // all-blank label would become empty, as npos + 1 wraps to 0.
    EXPECT_EQ(label.substr(0, label.find_last_not_of(' ') + 1), c.label);
  }
}

TEST_F(TransferDiagram, AxisTitlesFollowTheKindAndTheAbscissa) {
  // Kind 2 is titled as a displacement for DOF 3 but as an angle for DOF 5; kind 9 gets the
  // general title.
  store("DISP", 10, 2, 3);
  store("ANGLE", 10, 2, 5);
  store("ODD", 10, 9, 1);
  app::PUTI(161, 2);
  draw({"DISP"});
  EXPECT_TRUE(has_text(display(), "DISPLACEMENT (L)")) << messages();
  EXPECT_TRUE(has_text(display(), "PERIOD (S)"));
  EXPECT_TRUE(has_text(display(), "DISP-0.0-COMBINED_MOTION_DISPLACEMENT-DOF=3"));
  // A fresh device, so that texts of the previous diagram cannot satisfy the next check.
  display() = Device{};
  draw({"ANGLE"});
  EXPECT_TRUE(has_text(display(), "ANGLE (RAD)"));
  display() = Device{};
  draw({"ODD"});
  EXPECT_TRUE(has_text(display(), "ORDINATE AXIS"));
}

TEST_F(TransferDiagram, EveryAbscissaAndScaleDrawsTheCurve) {
  store("TRF1", 30);
  struct Case {
    int abscissa, xscale, yscale;
    std::string title;
  };
  for (const Case& c : {Case{1, 2, 2, "OMEGA (RAD/S)"}, Case{2, 2, 1, "PERIOD (S)"},
                        Case{3, 1, 2, "WAVE LENGTH (L)"}, Case{3, 2, 2, "WAVE LENGTH (L)"}}) {
    SCOPED_TRACE(c.title + " " + std::to_string(c.xscale) + std::to_string(c.yscale));
    stats_test::captured_lines().clear();
    display() = Device{};
    app::PUTI(161, c.abscissa);
    app::PUTI(164, c.xscale);
    app::PUTI(165, c.yscale);
    draw({"TRF1"});
    EXPECT_TRUE(has_text(display(), c.title)) << messages();
    EXPECT_EQ(values(Item::Marker), (std::vector<int>{1}));
    // The 30 points of the curve: one move and 29 draws after the legend's label.
    const auto& items = display().items;
    std::size_t label = 0;
    // The last match wins, so counting starts at the final text that begins with the curve's name.
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].kind == Item::Text && items[i].text.starts_with("TRF1-0.0")) label = i;
    // Index 0 also stands for no match, so the count below would otherwise run over the whole
    // diagram.
    ASSERT_GT(label, 0U);
    int draws = 0;
    for (std::size_t i = label; i < items.size(); ++i) draws += items[i].kind == Item::Draw ? 1 : 0;
    // A lower bound, because lines drawn after the curve are counted too.
    EXPECT_GE(draws, 29);
  }
}

TEST_F(TransferDiagram, RefusalsGiveTheirMessages) {
  store("TRF1", 10);
  store("FAR", 10, 6, 0, 1.0F, 30.0F);
  store("HUGE", 2501);
  store("LONG", 202);
  struct Case {
    std::string name, message;
    int abscissa = 1, fixed = 0;
  };
  // FAR lies at 30 degrees while draw() asks for 0, HUGE and LONG fail on their sizes with
  // different messages, and NONE is not stored at all.
  for (const Case& c :
       {Case{"TRF1", "FIXED X-AXIS SPECIFIED OUTSIDE RANGE OF\n", 2, 1},
        Case{"FAR", "NO RESPONSES FOR WAVE DIRECTION :"},
        Case{"HUGE", "NUMBER OF FREQUENCY VALUES OF HUGE"},
        Case{"LONG", "NUMBER OF POINTS IN THE CURVE:      202"},
        Case{"NONE", "NONE     DOES NOT EXIST  - USE DEFINE COMMAND"}}) {
    SCOPED_TRACE(c.name);
    stats_test::captured_lines().clear();
    // Both options are set for each case, or the period axis and fixed range of the first case
    // would carry over to the rest.
    app::PUTI(161, c.abscissa);
    app::PUTI(166, c.fixed);
    // A period range far beyond the data: 1000 to 2000 s.
    app::PUTR(221, 1000.0F);
    // TRF1 has omega from 0.1 to 1.0, thus periods of about 62.8 down to 6.3 s, and the fixed
    // range misses them all.
    app::PUTR(222, 2000.0F);
    display() = Device{};
    draw({c.name});
    EXPECT_NE(messages().find(c.message), std::string::npos) << messages();
    if (c.fixed == 1) {
      EXPECT_NE(messages().find("WAVE PERIODS AWAILABLE"), std::string::npos);
    }
    // No marker means that the refusal came before any legend entry.
    EXPECT_TRUE(values(Item::Marker).empty());
  }
}

TEST_F(TransferDiagram, FlatOrTooLongGraphs) {
  const std::vector<std::string> title = {std::string(80, ' ')};
  // One point more than the 500 that a graph takes; the later calls use just the first 50.
  std::vector<float> x(501), y(501, 0.0F);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(i + 1);
  int status = 0;
  rep::DRWGRF(title, "X", "Y", "L", 1, {1, 1, 1, 1}, {0, 0, 0, 0, 0, 0}, {1, 501, 0, 0}, 501, x,
              y, status);
  EXPECT_EQ(status, -1);
  EXPECT_NE(messages().find("IS GREATER MAXIMUM AVAILABLE:       500"), std::string::npos);
  // All zero on a linear axis: drawn over -10 to 10.
  pic::GPISEL(kDisplay);
  pic::INIDEV(kDisplay);
  gfx::SOFCHA(0);
  rep::DRWGRF(title, "X", "Y", "L", 1, {1, -1, 1, 1}, {0, 0, 0, 0, 0, 0}, {1, 50, 0, 0}, 50, x, y,
              status);
  // The status still held -1 from the refused call, so 0 shows that this call sets it.
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(has_text(display(), "-10"));
  // A logarithmic x axis needs positive ends.
  rep::DRWGRF(title, "X", "Y", "L", 1, {1, 1, 1, 1}, {0, 0, 0, 1, 0, 0}, {-1, 50, 0, 1}, 50, x, y,
              status);
  // The x values themselves start at 1; it is the lower end of -1 passed for the axis that has no
  // logarithm.
  EXPECT_EQ(status, -7);
}

}  // namespace
