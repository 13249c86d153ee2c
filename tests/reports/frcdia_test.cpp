// Force diagrams and shape plots on a results file of two connected beam elements (11: nodes 1
// and 2, 12: nodes 2 and 3, along a straight line at 5 units a node), with force and
// displacement series handed out by the stand-in reader.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "app/compnames.h"
#include "app/partab.h"
#include "reports/frcdia.h"
#include "results/resfile.h"
#include "stored_fixture.h"
#include "tests/results/file_writer.h"
#include "tests/app/series_file.h"
#include "app/reportcalls.h"

using namespace dgtest;

namespace {

// The curves: the strokes drawn between the colour of the curves and the colour after them.
std::vector<std::vector<Item>> curves(const Device& d) {
  // Positions in the item list at which a colour was set. The last two enclose the curves, so
  // strokes made under earlier colours or after the last one are left out.
  std::vector<std::size_t> colours;
  for (const Device::Attribute& a : d.attributes)
    if (a.kind == Item::ColourCode) colours.push_back(a.at);
  std::vector<std::vector<Item>> out;
  // With fewer than two colours no such span exists, and the unsigned size() - 2 below would wrap
  // around; an empty picture therefore gives no curves.
  if (colours.size() < 2) return out;
  for (std::size_t i = colours[colours.size() - 2]; i < colours.back(); ++i) {
    const Item& it = d.items[i];
    // A move opens a new curve and the draws after it extend it, so one move and three draws make
    // a curve of four points. A draw ahead of the first move has no curve to join and is dropped.
    if (it.kind == Item::Move) out.emplace_back();
    if ((it.kind == Item::Move || it.kind == Item::Draw) && !out.empty()) out.back().push_back(it);
  }
  return out;
}

// Each test starts with the results file open and selected, and with steps 0 and 0.1 and elements
// 11 and 12 stored as the lists to plot. The series are left to the test, which has to store them
// before it calls the report.
class ForceDiagram : public StoredDiagramTest {
 protected:
  void SetUp() override {
    StoredDiagramTest::SetUp();
    write_file("CHAIN.DUV");
    std::string word = "OLD";
    // OPEN73 uses this 20-character field both ways: it takes OLD in and leaves RESULTS in it,
    // which the assertion below checks.
    word.resize(20, ' ');
    res::OPEN73(1, "", (std::filesystem::current_path() / "CHAIN.DUV").string(), "", word);
    ASSERT_EQ(word.substr(0, 7), "RESULTS");
    int iref = 0, st = 0;
    res::CSEL73(iref, st);
    ASSERT_EQ(st, 0);
    store_list("PLOTSTEP", {0.0F, 0.1F});
    store_list("PLOTELEM", {11.0F, 12.0F});
  }
  static void write_file(const std::string& name) {
    restest::ResultsFileWriter w;
    // The first number of a row is the row's own count of values, so it must change with the row:
    // 5 for nodes, 8 for elements. Coordinates step by (3, 4, 0), a distance of 5.
    std::vector<std::vector<float>> coord = {
        {5, 1, 0, 0, 0}, {5, 2, 3, 4, 0}, {5, 3, 6, 8, 0}};
    // Ties the outer node numbers 101 to 103 to the internal 1 to 3. Coordinate and element rows
    // refer to nodes by the internal number, displacement series by the outer one.
    std::vector<std::vector<float>> nodes = {{5, 101, 1, 0, 0}, {5, 102, 2, 0, 0},
                                             {5, 103, 3, 0, 0}};
    std::vector<std::vector<float>> elements = {{8, 11, 1, 15, 0, 1, 2, 0},
                                                {8, 12, 2, 15, 0, 2, 3, 0}};
    std::vector<restest::SuperelementSpec> ses = {
        {1, {w.group("GCOORD", 21, coord), w.group("GNODE", 31, nodes),
             w.group("GELMNT1", 31, elements)}}};
    w.standard(ses);
    w.write(name);
  }
  // Asks the program for the number of a component within a result type (6 forces, 1
  // displacements), so that the series keys follow its own numbering. The status is not passed on;
  // the number starts at 0.
  static int component(int rtype, const std::string& name) {
    const std::string names[1] = {name};
    std::int32_t numbers[1] = {0};
    int status = 0;
    app::COMPNO(rtype, 1, names, numbers, status);
    return numbers[0];
  }
  // Force series of both elements at stations 1 and 2: VALUE(element, station) at every time.
  static void forces(const std::string& comp, float base, float step) {
    // The value grows by one step per station and per time. Base 100 and step 1 give element 11
    // the series 100, 101, 102 and 101, 102, 103; element 12 starts at 102 and at 103.
    const int c = component(6, comp);
    float v = base;
    for (int e : {11, 12})
      for (int st : {1, 2}) {
        // Key order: 1 for an element series, element, station, component. Nodes use 2 and station
        // 0.
        stored_series()[{1, e, st, c}] = Series{{0.0F, 0.1F, 0.2F}, {v, v + step, v + 2 * step}};
        v += step;
      }
  }
};

TEST_F(ForceDiagram, TwoElementsGiveFourPointsPerStepAlongTheStructure) {
  forces("NXX", 100.0F, 1.0F);
  // The component name is padded with blanks here and bare in other tests; both forms must be
  // recognised.
  rep::DISDIA("NXX                                               ", 2, 4);
  EXPECT_EQ(hardcopy().opens, 1) << output();
  EXPECT_TRUE(has_text(hardcopy(), "FORCE DIAGRAM FOR AXIAL FORCE")) << messages();
  EXPECT_TRUE(has_text(hardcopy(), "ELEMENT       11 TO       12, STEP"));
  EXPECT_TRUE(has_text(hardcopy(), "POSITION ALONG STRUCTURE"));
  const auto c = curves(hardcopy());
  ASSERT_EQ(c.size(), 2U);
  for (const auto& curve : c) {
    ASSERT_EQ(curve.size(), 4U);
    // The shared node stands twice at one position; positions rise along the chain.
    EXPECT_FLOAT_EQ(curve[1].x, curve[2].x);
    EXPECT_LT(curve[0].x, curve[1].x);
    EXPECT_LT(curve[2].x, curve[3].x);
  }
  // Nothing is drawn again on the display without the menu.
  EXPECT_TRUE(curves(display()).empty());
}

TEST_F(ForceDiagram, VerticalRangesWidenAwayFromZero) {
  struct Case {
    float lo, hi, want_lo, want_hi;
  };
  // A narrow range is stretched by a tenth at each end: 100 to 105 becomes 0.9 x 100 = 90 and 1.1
  // x 105 = 115.5, mirrored for negative forces. All zeros become -1 to 1, so the axis keeps a
  // height. Ranges that touch or cross zero, or are wide already, stay.
  for (const Case c : {Case{100, 105, 90, 115.5F}, Case{-105, -100, -115.5F, -90},
                       Case{0, 0, -1, 1}, Case{-3, 4, -3, 4}, Case{0, 7, 0, 7},
                       Case{100, 200, 100, 200}}) {
    float lo = c.lo, hi = c.hi;
    rep::widen_force_range(lo, hi);
    EXPECT_FLOAT_EQ(lo, c.want_lo) << c.lo << " " << c.hi;
    EXPECT_FLOAT_EQ(hi, c.want_hi) << c.lo << " " << c.hi;
  }
}

TEST_F(ForceDiagram, NegativeAndZeroForcesDraw) {
  for (const float base : {-105.0F, 0.0F}) {
    SCOPED_TRACE(base);
    // Cleared so that the curves of the first pass cannot satisfy the count of the second.
    display() = Device{};
    forces("MXY", base, base == 0.0F ? 0.0F : 1.0F);
    rep::DISDIA("MXY", 1, 1);
    EXPECT_EQ(curves(display()).size(), 2U) << messages();
  }
}

TEST_F(ForceDiagram, GapValuesStayOutOfTheRange) {
  forces("NXX", 100.0F, 1.0F);
  const int c = component(6, "NXX");
  // Only the values are replaced, the times stay: the steps are still found, but the last station
  // of element 12 has a gap at each of them.
  stored_series()[{1, 12, 2, c}].y = {1.0e30F, 1.0e30F, 1.0e30F};
  rep::DISDIA("NXX", 1, 1);
  const auto drawn = curves(display());
  ASSERT_FALSE(drawn.empty()) << messages();
  // The y axis spans the finite forces 100 to 104 widened, not the gap: the first curve's
  // forces 100, 101 and 102 stand apart on it.
  ASSERT_GE(drawn[0].size(), 3U);
  // Had 1.0e30 entered the range, the rise from 100 to 102 would shrink to practically nothing on
  // the axis.
  EXPECT_GT(drawn[0][2].y - drawn[0][0].y, 0.03F);
}

TEST_F(ForceDiagram, RefusalsEndTheDiagramWithTheirMessage) {
  forces("NXX", 100.0F, 1.0F);
  struct Case {
    std::string what;
    std::vector<float> steps, elements;
    std::string component, message;
  };
  // Each case spoils one input and leaves the others valid. NXY is a component the report accepts
  // but has no series stored, so it fails later than QXX, in the reading. Element 99 shows that
  // one bad entry in a list refuses the whole diagram.
  const std::vector<Case> cases = {
      {"unknown step", {0.0F, 0.05F}, {11, 12}, "NXX",
       "TIME STEP:  0.500E-01 IS NOT FOUND. THE AVAILABLE"},
      {"unknown component", {0.0F}, {11, 12}, "QXX", "GIVEN COMPONENT MAY NOT PLOTTED"},
      {"element not on the file", {0.0F}, {11, 99}, "NXX",
       "ELEMENT       99 IS NOT ON THE RESULTS INTERFACE FILE"},
      {"missing series", {0.0F}, {11, 12}, "NXY", "ERROR READING TIME SERIES FOR ELEMENT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Messages and display are emptied per case; otherwise an earlier case could supply the
    // expected text.
    stats_test::captured_lines().clear();
    display() = Device{};
    store_list("PLOTSTEP", c.steps);
    store_list("PLOTELEM", c.elements);
    rep::DISDIA(c.component, 1, 1);
    EXPECT_NE(messages().find(c.message), std::string::npos) << messages();
    EXPECT_TRUE(display().items.empty());
  }
}

TEST_F(ForceDiagram, TheMenuFlagDrawsTheCopyOnceOnTheDisplay) {
  forces("NXX", 100.0F, 1.0F);
  force_menu();
  rep::DISDIA("NXX", 2, 4);
  EXPECT_EQ(curves(hardcopy()).size(), 2U);
  EXPECT_EQ(curves(display()).size(), 2U);
}

class ShapePlot : public ForceDiagram {
 protected:
  // Displacements of the three nodes: X grows with time, Y stays.
  void displacements() {
    // X is 1, 2, 3 at times 0, 0.1, 0.2 for every node, so the chain shifts without changing its
    // form.
    const int x = component(1, "X"), y = component(1, "Y");
    for (int node : {101, 102, 103}) {
      stored_series()[{2, node, 0, x}] = Series{{0.0F, 0.1F, 0.2F}, {1.0F, 2.0F, 3.0F}};
      stored_series()[{2, node, 0, y}] = Series{{0.0F, 0.1F, 0.2F}, {0.0F, 0.0F, 0.0F}};
    }
  }
};

TEST_F(ShapePlot, SharedNodesStandOnceAndTheScaleMultipliesTheChange) {
  displacements();
  // The first number is the scale, the second the time of the reference step from which changes
  // are measured.
  define("PLOTSCAL", {}, {10.0F, 0.0F}, {});
  rep::DISSHA("XY-PLANE", 1, 1);
  EXPECT_TRUE(has_text(display(), "SHAPE PLOT IN THE XY-PLANE")) << messages();
  EXPECT_TRUE(has_text(display(), "Scaling factor used:"));
  const auto c = curves(display());
  ASSERT_EQ(c.size(), 2U);
  // Three points, one a node, where a force curve of the same chain has four.
  ASSERT_EQ(c[0].size(), 3U);
  ASSERT_EQ(c[1].size(), 3U);
  // At step 0.1 each node moved 1 + 10 x (2 - 1) = 11 along x, at step 0 by 1: the second curve
  // lies to the right of the first by the same distance at every node.
  const float shift = c[1][0].x - c[0][0].x;
  // These are device coordinates, so the test checks the direction and evenness of the shift, not
  // the 10 units between 1 and 11.
  EXPECT_GT(shift, 0.0F);
  for (int p = 1; p < 3; ++p) EXPECT_NEAR(c[1][p].x - c[0][p].x, shift, 1e-5);
}

TEST_F(ShapePlot, WithoutScalingTheLegendShowsOneAndTheMenuCopyFollowsThePlot) {
  displacements();
  force_menu();
  rep::DISSHA("YX-PLANE                                          ", 2, 3);
  EXPECT_TRUE(has_text(hardcopy(), "SHAPE PLOT IN THE YX-PLANE")) << messages();
  EXPECT_TRUE(has_text(hardcopy(), "POSITION ALONG GLOBAL Y-AXIS"));
  EXPECT_EQ(curves(hardcopy()).size(), 2U);
  EXPECT_EQ(curves(display()).size(), 2U);
  EXPECT_TRUE(has_text(display(), " 1.000E+00")) << ::testing::PrintToString(texts(display()));
}

TEST_F(ShapePlot, MissingReferenceStepIsReported) {
  displacements();
  // The series hold times 0 to 0.2 only, so no step matches the reference 0.7.
  define("PLOTSCAL", {}, {1.0F, 0.7F}, {});
  rep::DISSHA("XZ-PLANE", 1, 1);
  EXPECT_NE(messages().find("ERROR IN FINDING THE REFERENCE STEP"), std::string::npos)
      << messages();
  EXPECT_TRUE(display().items.empty());
}

}  // namespace

namespace {

// The same chain written through the results layer, read by the program's own series readers
// and station lists.
class ForceDiagramThroughTheReaders : public StoredDiagramTest {
 protected:
  void SetUp() override {
    StoredDiagramTest::SetUp();
    // Comes after the base set-up, so this connection is the last one made before the test body
    // runs.
    app::ConnectReports();
  }
};

TEST_F(ForceDiagramThroughTheReaders, StationsAndSeriesComeFromTheResultsFile) {
  apptest::SeriesFile f("READERS");
  for (int ref = 1; ref <= 3; ++ref) {
    f.node(ref, 100 + ref);
    // Unlike the rows in write_file, these records are given without a leading count. Node 3 again
    // lands at (6, 8, 0).
    f.record("GCOORD", {static_cast<float>(ref), 3.0F * static_cast<float>(ref - 1),
                        4.0F * static_cast<float>(ref - 1), 0.0F}, 21);
  }
  f.record("GELMNT1", {11, 1, 15, 0, 1, 2, 0}, 31);
  f.record("GELMNT1", {12, 2, 15, 0, 2, 3, 0}, 31);
  const std::string names[1] = {"MXZ"};
  std::int32_t numbers[1] = {0};
  int status = 0;
  app::COMPNO(6, 1, names, numbers, status);
  const std::vector<float> t = apptest::SeriesFile::times(3, 0.0F, 0.1F);
  float v = -105.0F;
  for (int ref : {1, 2})
    for (int point : {1, 2}) {
      apptest::SeriesFile::Series s;
      // The series points to its element by the internal reference 1 or 2, whereas PLOTELEM below
      // lists the outer numbers 11 and 12.
      s.loc_ref = ref;
      s.point = point;
      s.rtype = 6;
      s.comp = numbers[0];
      s.t = t;
      // Runs from -105 at the first point to -100 at the last point and time, so the real readers
      // also deliver negative forces.
      s.y = {v, v + 1, v + 2};
      v += 1.0F;
      f.series(s);
    }
  f.finish();
  store_list("PLOTSTEP", {0.1F, 0.2F});
  store_list("PLOTELEM", {11.0F, 12.0F});
  rep::DISFOR("MXZ", 1, 1);
  EXPECT_TRUE(has_text(display(), "FORCE DIAGRAM FOR MOMENT ABOUT Z-AXIS")) << messages();
  EXPECT_TRUE(has_text(display(), "STEP  0.100     TO  0.200"));
  const auto c = curves(display());
  ASSERT_EQ(c.size(), 2U);
  EXPECT_EQ(c[0].size(), 4U);
  // A failed read would leave this message, so its absence is checked besides the curve count.
  EXPECT_EQ(messages().find("ERROR READING"), std::string::npos) << messages();
}

}  // namespace
