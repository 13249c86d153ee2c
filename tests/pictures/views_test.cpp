// Views of three-dimensional pictures: the rotation from the eye point, the viewport under a
// position, the fit of the extents, clipping of zoomed segments, the box with its hidden edges
// left out, and the device colours of picture colours.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "graphics/gfxpicture.h"
#include "graphics/gfxtrans.h"
#include "picture_fixture.h"

namespace {

using pictest::PictureTest;
using pictest::standin;
using V3 = std::array<float, 3>;

V3 row(const pic::Matrix4& m, int r) {
  return {m[pic::mat_index(r, 1)], m[pic::mat_index(r, 2)], m[pic::mat_index(r, 3)]};
}

void expect_near(const V3& got, const V3& want, const char* what) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-6) << what << " " << k;
}

TEST_F(PictureTest, EyePointGivesTheDirectionsShownAcrossAndUp) {
  start(1);
  struct Case {
    V3 eye;
    V3 across;  // the model direction shown as device x
    V3 up;      // shown as device y
  };
  const Case cases[] = {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
                        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                        {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};
  for (const Case& c : cases) {
    pic::SETEYE(1, c.eye, 3);
    const pic::Matrix4& r = pic::state().views[0].rotation;
    expect_near(row(r, 1), c.across, "across");
    expect_near(row(r, 2), c.up, "up");
    expect_near(row(r, 3), c.eye, "depth");
  }
  const pic::Matrix4 kept = pic::state().views[0].rotation;
  pic::SETEYE(1, V3{0, 0, 0}, 3);
  EXPECT_NE(messages().find("LENGTH OF VECTOR FOR EYEPOINT"), std::string::npos);
  EXPECT_EQ(pic::state().views[0].rotation, kept);
  for (float v : pic::state().views[0].view) EXPECT_FALSE(std::isnan(v));
  EXPECT_EXIT(pic::SETEYE(1, V3{1, 0, 0}, 0), ::testing::ExitedWithCode(1), "");
}

TEST_F(PictureTest, RotationAboutTheScreenAxesOrTheModelAxes) {
  start(1);
  // Eye (1, 0, 0): model y across, model z up. A quarter turn about axis 1 composed after the
  // rotation turns about the screen's horizontal axis, before it about the model's x axis.
  struct Case {
    int order;
    V3 across, up, depth;
  };
  const Case cases[] = {{0, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
                        {1, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
  for (const Case& c : cases) {
    pic::SETEYE(1, V3{1, 0, 0}, 3);
    std::array<float, 9> q{};
    pic::ROTAXS(1, 90, q);
    pic::ROTVEW(1, q, c.order);
    const pic::Matrix4& r = pic::state().views[0].rotation;
    expect_near(row(r, 1), c.across, "across");
    expect_near(row(r, 2), c.up, "up");
    expect_near(row(r, 3), c.depth, "depth");
  }
}

TEST_F(PictureTest, PositionOnABorderBelongsToTheViewport) {
  start(1);
  pic::PictureState& s = pic::state();
  s.nviews = 2;
  s.vpstat[0] = {1, 1};
  s.vpstat[1] = {1, 1};
  s.vpbox[0] = {0, 0, 0, 0.5F, 0.5F, 0};
  s.vpbox[1] = {0.6F, 0, 0, 1, 0.5F, 0};
  int vp1 = -1, vp2 = -1;
  V3 rel1{}, rel2{};
  pic::VPTFND(V3{0.5F, 0.25F, 0}, V3{0.55F, 0.25F, 0}, vp1, rel1, vp2, rel2);
  EXPECT_EQ(vp1, 1);
  EXPECT_FLOAT_EQ(rel1[0], 1.0F);
  EXPECT_FLOAT_EQ(rel1[1], 0.5F);
  EXPECT_EQ(vp2, 0);
}

TEST_F(PictureTest, FitCentresAndScalesTheExtents) {
  start(1);
  pic::PictureState& s = pic::state();
  s.vpbox[0] = {0.1F, 0.2F, 0, 0.9F, 0.8F, 0};  // 0.8 by 0.6
  pic::EXTADD(0, 0, 0);
  pic::EXTADD(3, 4, 0);
  pic::FITALL();
  const pic::ViewportView& v = s.views[0];
  EXPECT_FLOAT_EQ(v.centre[0], 1.5F);
  EXPECT_FLOAT_EQ(v.centre[1], 2.0F);
  EXPECT_FLOAT_EQ(v.centre[3], 5.5F);
  EXPECT_FLOAT_EQ(v.scale, 0.6F / 5.5F);
  EXPECT_EQ(v.rescale, 0);
  V3 shown{};
  pic::TRNPNT(v.view, V3{1.5F, 2.0F, 0}, shown);
  EXPECT_NEAR(shown[0], 0.5F, 1e-6);
  EXPECT_NEAR(shown[1], 0.5F, 1e-6);
  // Another viewport shows the centre and size of viewport 1, whatever it is given.
  s.vpbox[1] = {0, 0, 0, 0.4F, 0.3F, 0};
  pic::SCLTRN(9.0F, V3{7, 7, 7}, 2);
  EXPECT_EQ(s.views[1].centre, v.centre);
  float xmin, ymin, zmin, xmax, ymax, zmax;
  pic::GPICLR();
  pic::EXTGET(xmin, ymin, zmin, xmax, ymax, zmax);
  EXPECT_EQ((std::array<float, 6>{xmin, ymin, zmin, xmax, ymax, zmax}), (std::array<float, 6>{}));
}

TEST_F(PictureTest, SegmentsAreClippedToTheViewport) {
  start(1);
  pic::PictureState& s = pic::state();
  s.vpbox[0] = {0, 0, 0, 1, 1, 0};
  pic::VPTEDG(1);
  struct Case {
    V3 a, b;
    int status;
    V3 start, end;
  };
  const Case cases[] = {
      {{0.5F, 0.5F, 0}, {1.5F, 0.5F, 1}, 0, {0.5F, 0.5F, 0}, {1, 0.5F, 0.5F}},
      {{1.5F, 0.5F, 1}, {0.5F, 0.5F, 0}, 0, {1, 0.5F, 0.5F}, {0.5F, 0.5F, 0}},
      {{1.2F, 0.2F, 0}, {1.5F, 0.8F, 0}, -1, {}, {}},
      {{-1, 0.5F, 0}, {2, 0.5F, 3}, 0, {0, 0.5F, 1}, {1, 0.5F, 2}},
      {{2, 0.5F, 3}, {-1, 0.5F, 0}, 0, {1, 0.5F, 2}, {0, 0.5F, 1}},
      {{0.2F, 0.2F, 0}, {0.7F, 0.8F, 0}, 0, {0.2F, 0.2F, 0}, {0.7F, 0.8F, 0}},
  };
  for (const Case& c : cases) {
    V3 a = c.a, out{};
    int status = 9;
    pic::CLPSEG(a, c.b, s.vpedge[0], s.tintol, out, status);
    EXPECT_EQ(status, c.status) << c.a[0] << " " << c.b[0];
    if (c.status != 0) continue;
    expect_near(a, c.start, "start");
    expect_near(out, c.end, "end");
  }
}

// The drawn edges of the box from the strokes the device received: how many, how many corners
// they reach and how many of them meet at the first position.
struct Drawn {
  int edges = 0;
  int corners = 0;
  int at_first = 0;
};
Drawn drawn_box() {
  Drawn d;
  std::map<std::pair<float, float>, int> touches;
  std::pair<float, float> at{}, first{};
  bool start = true;
  for (const pictest::Stroke& s : standin().strokes) {
    const std::pair<float, float> p = {s.x, s.y};
    if (start) first = p, start = false;
    if (s.draw) {
      ++d.edges;
      ++touches[at];
      ++touches[p];
    }
    at = p;
  }
  d.corners = static_cast<int>(touches.size());
  d.at_first = touches[first];
  return d;
}

TEST_F(PictureTest, BoxLeavesOutTheThreeEdgesFacingAway) {
  stand_in_for_every_device();
  start(72);
  pic::NITP3("TALVO MARLINEX");
  pic::INIDEV(72);
  pic::GPICLR();
  // Eye (1, 1, 1): the three edges at the first corner face away, the pen only moves there and
  // the device first sees the next corner, which keeps two edges; eye (-1, -1, -1): the three
  // edges at the opposite corner, and the first corner keeps its three. Seven corners are
  // reached either way.
  struct Case {
    V3 eye;
    int at_first;
  };
  const Case cases[] = {{{1, 1, 1}, 2}, {{-1, -1, -1}, 3}};
  for (const Case& c : cases) {
    const int up[] = {3};
    pic::GPIVEW(c.eye, up, 1);
    standin().strokes.clear();
    pic::BOXDRW(0, 0.2F, 0, 0.2F, 0, 0.2F, 19);
    const Drawn d = drawn_box();
    EXPECT_EQ(d.edges, 9) << c.eye[0];
    EXPECT_EQ(d.corners, 7) << c.eye[0];
    EXPECT_EQ(d.at_first, c.at_first) << c.eye[0];
  }
  pic::AXTRIA();
  standin().geometry.metres_per_unit = 0;
  EXPECT_EXIT(pic::AXTRIA(), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(pic::MNUCSZ(2.5F), ::testing::ExitedWithCode(1), "");
}

TEST_F(PictureTest, PictureColoursTakeDeviceIndicesOnFirstUse) {
  stand_in_for_every_device();
  start(72);
  pic::NITP3("TALVO MARLINEX");
  pic::INIDEV(72);
  pic::PictureState& s = pic::state();
  const int used = s.ncolus;
  gfx::BGNPIC(1);   // a colour index is chosen for what a picture draws next
  pic::SETCLR(21);
  EXPECT_EQ(s.ncolus, used);
  EXPECT_EQ(s.colmap[20], 0);
  int num = -1;
  pic::COLDEF(num, 1, 10, 0.5F, 0.5F, "PINK", 1);   // colour 25
  pic::COLDEF(num, 1, 20, 0.5F, 0.5F, "ROSE", 2);   // colour 26
  pic::SETCLR(25);
  EXPECT_EQ(s.colmap[24], used + 1);
  pic::SETCLR(25);
  EXPECT_EQ(s.ncolus, used + 1);
  s.sltncl[s.curslt - 1] = s.ncolus;  // every index handed out
  pic::SETCLR(26);
  EXPECT_EQ(s.colmap[25], -1);
  EXPECT_EQ(s.ncolus, used + 1);
  pic::SETCLR(101);  // no such picture colour
  EXPECT_EQ(s.ncolus, used + 1);
  gfx::ENDPIC();
}

// Viewport boxes come back as x low, x high, y low, y high; the two flags of a viewport are
// set apart; the develop mode is off after the views are set and the display word starts 0.
TEST_F(PictureTest, AccessorsGiveTheViewportsInTheirOrder) {
  start(1);
  pic::PictureState& s = pic::state();
  EXPECT_EQ(pic::NVWGET(), 1);
  EXPECT_EQ(pic::DVLGET(), 0);
  s.vpbox[2] = {0.1F, 0.2F, 0, 0.9F, 0.8F, 0};
  std::array<float, 4> r{};
  pic::VPTGET(3, r);
  EXPECT_EQ(r, (std::array<float, 4>{0.1F, 0.9F, 0.2F, 0.8F}));
  const int active = pic::IVPSTA(3, 1);
  pic::SVPSTA(3, 2, 1);
  EXPECT_EQ(pic::IVPSTA(3, 2), 1);
  EXPECT_EQ(pic::IVPSTA(3, 1), active);
  pic::SVPSTA(3, 1, 1 - active);
  EXPECT_EQ(pic::IVPSTA(3, 1), 1 - active);
  EXPECT_EQ(pic::IVPSTA(3, 2), 1);
  int status = 9;
  pic::DSPGET(status);
  EXPECT_EQ(status, 0);
  s.dspsta = 23;
  pic::DSPGET(status);
  EXPECT_EQ(status, 23);
  pic::DSPCLR();
  pic::DSPGET(status);
  EXPECT_EQ(status, 0);
}

// Group boxes: recorded from the points added while a key is open, merged from another group,
// replaced when the key is recorded again, measured in device units and tested against the
// window of the graphics library in the active viewports.
TEST_F(PictureTest, GroupBoxesAreRecordedMergedAndTested) {
  stand_in_for_every_device();
  standin().geometry.unit_x = 0.5F;  // the click tolerance GRPSIZ measures in
  start(72);
  pic::NITP3("TALVO MARLINEX");
  pic::INIDEV(72);
  pic::GPICLR();
  pic::PictureState& s = pic::state();
  // Model coordinates shown unchanged in viewport 1, the only active one.
  s.views[0].view = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  s.curvpt = 1;
  for (int i = 1; i <= 10; ++i) pic::SVPSTA(i, 1, i == 1 ? 1 : 0);
  gfx::WINDW(std::array<float, 4>{0, 1, 0, 1});

  // No table yet: every group counts as visible and has no size.
  EXPECT_EQ(pic::GRPVIS(1, 2), 1);
  EXPECT_EQ(pic::GRPSIZ(1, 2), 0);

  pic::GRPBEG(1, 2);
  pic::EXTADD(0, 0, 0);
  pic::EXTADD(2, 3, -1);
  pic::GRPEND();
  pic::EXTADD(50, 50, 50);  // after the end: not part of any group
  EXPECT_EQ(pic::GRPSIZ(1, 2), 7);  // |(2, 3, 0) - (0, 0, -1)| = 3.74 over 0.5

  pic::GRPBEG(5, 6);
  pic::GRPMRG(1, 2);
  pic::GRPMRG(7, 7);  // no such group: nothing merged
  pic::EXTADD(4, -1, 1);
  pic::GRPEND();
  EXPECT_EQ(pic::GRPSIZ(5, 6), 12);  // (4, 3, 1) to (0, -1, -1): 6 over 0.5

  // Recording key (1, 2) again replaces its box; the merged copy in (5, 6) stays.
  pic::GRPBEG(1, 2);
  pic::EXTADD(10, 10, 10);
  pic::EXTADD(11, 10, 10);
  pic::GRPEND();
  EXPECT_EQ(pic::GRPSIZ(1, 2), 2);
  EXPECT_EQ(pic::GRPSIZ(5, 6), 12);

  // Visibility against the window 0..1 by 0..1; a tested group is added to the extents.
  pic::GPICLR();
  EXPECT_EQ(pic::GRPVIS(1, 2), 0);
  float e[6];
  pic::EXTGET(e[0], e[1], e[2], e[3], e[4], e[5]);
  EXPECT_EQ((std::array<float, 6>{e[0], e[1], e[2], e[3], e[4], e[5]}),
            (std::array<float, 6>{10, 10, 10, 11, 10, 10}));
  EXPECT_EQ(pic::GRPVIS(5, 6), 1);
  // With two views, a group seen in the second viewport only: visible there.
  s.nviews = 2;
  s.views[1].view = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -10.5F, -10, 0, 1};
  pic::SVPSTA(2, 1, 1);
  EXPECT_EQ(pic::GRPVIS(1, 2), 1);
  pic::SVPSTA(2, 1, 0);
  EXPECT_EQ(pic::GRPVIS(1, 2), 0);

  pic::GRPDEL(5, 6);
  EXPECT_EQ(pic::GRPSIZ(5, 6), 0);
  EXPECT_EQ(pic::GRPSIZ(1, 2), 2);
  // Forgotten: every group is gone and recording stops; a new table starts empty.
  pic::GRPBEG(8, 8);
  pic::GRPRST();
  pic::GRPEND();
  EXPECT_EQ(pic::GRPSIZ(1, 2), 0);
  EXPECT_EQ(pic::GRPVIS(1, 2), 1);
  pic::GRPBEG(9, 9);
  pic::EXTADD(0, 0, 0);
  pic::GRPEND();
  EXPECT_EQ(pic::GRPSIZ(1, 2), 0);
  EXPECT_EQ(pic::GRPSIZ(9, 9), 0);
  EXPECT_EQ(pic::GRPVIS(9, 9), 1);
  pic::GRPRST();
}

}  // namespace
