// Transformations, clipping, lines, markers and colours, seen through a recording device.
#include <cmath>

#include "graphics/gfxcolour.h"
#include "graphics/gfxdevice.h"
#include "graphics/gfxline.h"
#include "graphics/gfxpicture.h"
#include "graphics/gfxtrans.h"
#include "gfx_fixture.h"

using namespace gfxtest;

namespace {

// Elements 12 and 13 are added to x and y, so a point maps to x' = m[0] x + m[4] y + m[8] z +
// m[12].
gfx::Matrix translation(float x, float y) {
  gfx::Matrix m{};
  gfx::IDNMAT(m);
  m[12] = x;
  m[13] = y;
  return m;
}
// Only x and y are scaled; z keeps the factor 1 from the identity.
gfx::Matrix scaling(float s) {
  gfx::Matrix m{};
  gfx::IDNMAT(m);
  m[0] = m[5] = s;
  return m;
}

class Transforms : public GfxTest {};

// The point (1, 1) separates the two orders. In mode 0 it is scaled to (10, 10) and then shifted
// to (11, 12); in mode 1 it is shifted to (2, 3) and then scaled to (20, 30).
TEST_F(Transforms, CompositionOrderFollowsTheMode) {
  float x, y, z;
  gfx::IDEN();
  gfx::COMP(translation(1, 2));
  EXPECT_EQ(gfx::K().m, translation(1, 2));  // stored unchanged after IDEN
  gfx::COMP(scaling(10));                      // mode 0: scaling acts first
  gfx::USRWIN(1, 1, 0, x, y, z);
  EXPECT_FLOAT_EQ(x, 11);
  EXPECT_FLOAT_EQ(y, 12);
  gfx::IDEN();
  gfx::MODTRN(1);
  gfx::COMP(translation(1, 2));
  gfx::COMP(scaling(10));                      // mode 1: translation acts first
  gfx::USRWIN(1, 1, 0, x, y, z);
  EXPECT_FLOAT_EQ(x, 20);
  EXPECT_FLOAT_EQ(y, 30);
}

// A level pushed on the stack composes with the matrix below it; popping gives that back.
TEST_F(Transforms, StackedTransformationsCompose) {
  struct Case {
    float x, y;  // where (1, 1) goes
  };
  std::vector<Case> seen;
  const auto image = [&] {
    float x, y, z;
    gfx::USRWIN(1, 1, 0, x, y, z);
    seen.push_back({x, y});
  };
  gfx::COMP(translation(1, 2));
  gfx::BGNTRN();
  gfx::COMP(scaling(10));
  gfx::BGNTRN();
  gfx::COMP(translation(-5, 0));
  image();
  gfx::ENDTRN();
  image();
  gfx::ENDTRN();
  image();
  gfx::BGNTRN();
  gfx::IDEN();
  image();
  gfx::ENDTRN();
  image();
  // With three levels the newest acts first: (1, 1) goes to (-4, 1), then (-40, 10), then (-39,
  // 12). The fourth entry shows that IDEN inside a level also hides the matrix below it, and the
  // last that ENDTRN brings that matrix back.
  const std::vector<Case> expected = {{-39, 12}, {11, 12}, {2, 3}, {1, 1}, {2, 3}};
  ASSERT_EQ(seen.size(), expected.size());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_FLOAT_EQ(seen[i].x, expected[i].x) << i;
    EXPECT_FLOAT_EQ(seen[i].y, expected[i].y) << i;
  }
}

// One level plus nine more fills the stack; the next BGNTRN is reported with the depth 10 as its
// value and pushes nothing, so ten ENDTRN calls empty it. Composition mode 1, set before the first
// push, returns with the last pop.
TEST_F(Transforms, StackHoldsTenLevelsAndRestoresTheMode) {
  gfx::MODTRN(1);
  gfx::BGNTRN();
  gfx::MODTRN(0);
  gfx::COMP(scaling(3));
  for (int i = 0; i < 9; ++i) gfx::BGNTRN();
  EXPECT_EQ(gfx::K().depth, 10);
  {
    ReportCapture cap;
    gfx::BGNTRN();
    auto lines = cap.lines();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], report(16, 2, 0, 0, 0, 0)[0]);
    EXPECT_EQ(lines[5], report(0, 0, 0, 0, 0, 10)[5]);
  }
  for (int i = 0; i < 10; ++i) gfx::ENDTRN();
  EXPECT_EQ(gfx::K().comp_mode, 1);
  EXPECT_EQ(gfx::K().mat_active, 0);
  ReportCapture cap;
  gfx::ENDTRN();
  EXPECT_EQ(cap.lines()[5], report(0, 0, 0, 0, 0, 0)[5]);
}

// For a window of 100 by 50 the character width and height are both 1.25, not scaled per axis. The
// refused window has equal x limits; it still marks a window as pending, so BGNPIC sends one, and
// the extent of 100 shows that it is the earlier one.
TEST_F(Transforms, DegenerateWindowIsRefusedButCountsAsSet) {
  gfx::NITDEV(kRecA);
  const float good[4] = {0, 100, 0, 50};
  gfx::WINDW(good);
  EXPECT_FLOAT_EQ(gfx::K().text.char_width, 1.25f);
  EXPECT_FLOAT_EQ(gfx::K().text.char_height, 1.25f);
  const float bad[4] = {0, 0, 0, 1};
  {
    ReportCapture cap;
    gfx::WINDW(bad);
    EXPECT_EQ(cap.lines()[5], report(0, 0, 0, 0, 0, 1)[5]);
  }
  EXPECT_EQ(gfx::K().win_pending, 2);
  rec(3).ins.clear();
  gfx::BGNPIC(1);
  const auto& ins = rec(3).ins;
  ASSERT_FALSE(ins.empty());
  EXPECT_EQ(ins[0][0], 4 + 16 * 11 + 256 * 6);
  EXPECT_FLOAT_EQ(std::bit_cast<float>(ins[0][1]), 100.0f);  // the previous window
}

// The point (10, 6) is the middle of the window, so it maps to the middle of the viewport, (0.4,
// 0.5). With the sheared matrix x' = 2x + y + 3 and y' = y - 4, the window point (7, 8) comes from
// the user point (-4, 12).
TEST_F(Transforms, ConversionsRoundTrip) {
  const float w[4] = {-10, 30, 5, 7};
  const float v[4] = {0.2f, 0.6f, 0.1f, 0.9f};
  gfx::WINDW(w);
  gfx::VPORT(v);
  float xn, yn, zn, xw, yw, zw;
  gfx::WINNDC(10, 6, 0.5f, xn, yn, zn);
  EXPECT_FLOAT_EQ(xn, 0.4f);
  EXPECT_FLOAT_EQ(yn, 0.5f);
  gfx::NDCWIN(xn, yn, zn, xw, yw, zw);
  EXPECT_NEAR(xw, 10, 1e-5);
  EXPECT_NEAR(yw, 6, 1e-5);

  gfx::Matrix m = translation(3, -4);
  m[0] = 2;
  m[4] = 1;  // shear
  gfx::COMP(m);
  float xu, yu, zu;
  gfx::WINUSR(1, 7, 8, 0, xu, yu, zu);
  gfx::USRWIN(xu, yu, zu, xw, yw, zw);
  EXPECT_NEAR(xw, 7, 1e-5);
  EXPECT_NEAR(yw, 8, 1e-5);
}

// WINUSR must work out the inverse itself when its first argument is 0 and none exists yet. That
// inner step may not disturb the error record, which still shows WINUSR as call 2, after COMP.
TEST_F(Transforms, InverseOnDemandAndCallNumberKept) {
  gfx::COMP(scaling(4));
  float xu = 0, yu = 0, zu = 0;
  gfx::WINUSR(0, 8, 4, 0, xu, yu, zu);  // before any INIT = 1
  EXPECT_FLOAT_EQ(xu, 2);
  EXPECT_FLOAT_EQ(yu, 1);
  EXPECT_EQ(gfx::K().err.call, 2);
  EXPECT_EQ(gfx::K().err.routine, 249);
}

// A zero row leaves no inverse and gives the flag -1. MATINV works in place, so the second matrix
// is copied first to multiply the two; indices divisible by 5 are the diagonal. In the fatal case
// the report names routine 34, not WINUSR's 249.
TEST_F(Transforms, SingularMatrix) {
  gfx::Matrix m = scaling(1);
  m[1] = m[5] = m[9] = m[13] = 0;  // row 2 all zeros
  int flag = 0;
  gfx::MATINV(m, flag);
  EXPECT_EQ(flag, -1);
  gfx::Matrix a{2, 1, 0, 0, 1, 3, 1, 0, 0, 1, 4, 0, 5, -2, 1, 1};
  gfx::Matrix inv = a;
  gfx::MATINV(inv, flag);
  EXPECT_EQ(flag, 0);
  gfx::Matrix p{};
  gfx::MATMUL(a, inv, p);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(p[i], i % 5 == 0 ? 1 : 0, 1e-5) << i;
  EXPECT_EXIT(
      {
        reports_to_stderr();
        gfx::Matrix z{};
        gfx::COMP(z);
        float a[3];
        gfx::WINUSR(1, 1, 1, 0, a[0], a[1], a[2]);
      },
      ::testing::ExitedWithCode(1), "QELD ERROR +50\n.*SEVERITY +3\n.*CALL NO. +3\n.*ROUTINE NO. +34\n");
}

class Clipping : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    const float w[4] = {0, 10, 0, 10};
    gfx::WINDW(w);
  }
  // Feeds a polygon to POLCLP: flag 0 for the first vertex, 1 for the others, -1 to finish it. The
  // second argument 1 collects the result in out instead of drawing it. The depth of 55 must not
  // cause a rejection, since the window limits x and y.
  static gfx::PolygonOut clip(std::initializer_list<std::array<float, 2>> pts) {
    gfx::PolygonOut out;
    int flag = 0;
    for (auto p : pts) {
      gfx::POLCLP(flag, 1, gfx::Point4{p[0], p[1], 55, 1}, out);
      flag = 1;
    }
    gfx::POLCLP(-1, 1, gfx::Point4{}, out);
    return out;
  }
};

TEST_F(Clipping, TriangleAcrossAnEdgeBecomesAQuadrilateral) {
  const gfx::PolygonOut out = clip({{2, 2}, {14, 5}, {2, 8}});
  ASSERT_EQ(out.count(), 5);  // four vertices and the draw back to the first
  int on_edge = 0;
  for (int i = 0; i < 4; ++i) {
    EXPECT_LE(out.x[i], 10);
    if (out.x[i] == 10.0f) ++on_edge;
  }
  EXPECT_EQ(on_edge, 2);
  EXPECT_EQ(out.x[4], out.x[0]);
  EXPECT_EQ(out.y[4], out.y[0]);
  // The new vertices lie on the original edges: y = 2 + 3 (x - 2) / 12 and y = 8 - 3 (x - 2) / 12.
  for (int i = 0; i < 4; ++i) {
    if (out.x[i] != 10.0f) continue;
    EXPECT_TRUE(std::fabs(out.y[i] - 4) < 1e-5 || std::fabs(out.y[i] - 6) < 1e-5) << out.y[i];
  }
}

// An inner polygon keeps its vertices in order and gains the closing point, 3 + 1 = 4. One wholly
// outside yields nothing, not even that point.
TEST_F(Clipping, InsideAndOutsidePolygons) {
  gfx::PolygonOut in = clip({{1, 1}, {9, 1}, {5, 9}});
  ASSERT_EQ(in.count(), 4);
  EXPECT_EQ(in.x[1], 9);
  EXPECT_EQ(in.y[2], 9);
  EXPECT_EQ(in.x[3], 1);
  EXPECT_EQ(clip({{11, 1}, {19, 1}, {15, 9}}).count(), 0);
}

// A second argument of 0 sends the polygon to the device: one move, two draws and the closing
// draw, while out ends up empty.
TEST_F(Clipping, DrawnPolygonStartsWithAMove) {
  gfx::NITDEV(kRecA);
  gfx::BGNPIC(1);
  rec(3).ins.clear();
  gfx::PolygonOut out;
  gfx::POLCLP(0, 0, gfx::Point4{1, 1, 0, 1}, out);
  gfx::POLCLP(1, 0, gfx::Point4{5, 1, 0, 1}, out);
  gfx::POLCLP(1, 0, gfx::Point4{5, 5, 0, 1}, out);
  gfx::POLCLP(-1, 0, gfx::Point4{}, out);
  const auto& ins = rec(3).ins;
  ASSERT_EQ(ins.size(), 4u);
  EXPECT_EQ(ins[0], pos(1, 1, 1));
  EXPECT_EQ(ins[2], pos(3, 5, 5));
  EXPECT_EQ(ins[3], pos(3, 1, 1));
  EXPECT_EQ(out.count(), 0);
}

class Lines : public GfxTest {
 protected:
  // The window is set before BGNPIC, which sends it; clearing the list afterwards leaves just what
  // each test draws.
  void SetUp() override {
    GfxTest::SetUp();
    const float w[4] = {0, 10, 0, 10};
    gfx::WINDW(w);
    gfx::NITDEV(kRecA);
    gfx::BGNPIC(1);
    rec(3).ins.clear();
  }
  static const std::vector<std::vector<std::int32_t>>& sent() { return rec(3).ins; }
};

// A move is held back until something is drawn from it. Line code 4 differs from the code in
// force, so 8 + 16 + 256 * 4 = 1048 goes out ahead of the draw; the second line with code 4 needs
// no such word.
TEST_F(Lines, MoveSendsNothingAndTheNextDrawStartsWithIt) {
  gfx::LINE(1, 2, 0);
  EXPECT_TRUE(sent().empty());
  gfx::LINE(3, 4, 1);
  gfx::LINE(5, 6, 1);
  gfx::LINE(7, 8, 4);
  gfx::LINE(9, 9, 4);
  const std::vector<std::vector<std::int32_t>> expected = {
      pos(1, 1, 2), pos(3, 3, 4), pos(3, 5, 6), words({8 + 16 + 256 * 4}), pos(3, 7, 8),
      pos(3, 9, 9)};
  EXPECT_EQ(sent(), expected);
}

// Clipping is switched on against the window 0 to 10, so x = 15 is cut back to 10. After the
// outside piece the pen is at (15, 8), and the way back enters at (10, 8).
TEST_F(Lines, ClippedSegmentsLeaveAndReEnterWithMoves) {
  gfx::CLICTL(1);
  gfx::LINE(5, 5, 0);
  gfx::LINE(15, 5, 1);   // leaves: draw to the boundary
  gfx::LINE(15, 8, 1);   // wholly outside: nothing
  gfx::LINE(5, 8, 1);    // re-enters: move to the clipped start
  const std::vector<std::vector<std::int32_t>> expected = {
      pos(1, 5, 5), pos(3, 10, 5), pos(1, 10, 8), pos(3, 5, 8)};
  EXPECT_EQ(sent(), expected);
}

TEST_F(Lines, RelativeMovesKeepTheDepth) {
  gfx::LINE3(1, 1, 0.5f, 0);
  gfx::LINER(2, 0, 1);
  gfx::LINE(4, 4, 1);
  const std::vector<std::vector<std::int32_t>> expected = {
      pos(1, 1, 1, 0.5f), pos(3, 3, 1, 0.5f), pos(3, 4, 4, 0.5f)};
  EXPECT_EQ(sent(), expected);
}

// A marker outside the window sends neither its size nor the pending move. The first visible one
// sends size, move and marker; the next sends its marker word alone, as size and position are
// already known to the device.
TEST_F(Lines, MarkersSendTheirSizeOncePerPicture) {
  gfx::CLICTL(1);
  gfx::LINE(20, 20, 0);
  gfx::MARKER(3);  // outside: nothing
  EXPECT_TRUE(sent().empty());
  gfx::LINE(2, 3, 0);
  gfx::MARKER(3);
  gfx::MARKER(4);
  const std::vector<std::vector<std::int32_t>> expected = {
      words({4 + 16 * 6 + 256, fbits(0.0f)}), pos(1, 2, 3), words({8 + 256 * 3}),
      words({8 + 256 * 4})};
  EXPECT_EQ(sent(), expected);
  float size = -1;
  gfx::DATMAR(size);
  EXPECT_EQ(size, 0.0f);
}

// The state is filled in by hand and PENMOV called directly. With kind -3 the point goes out as
// instruction 9, and cur_win must still hold the pen position 1, not the 2 just passed in.
TEST_F(Lines, TextUpPointLeavesThePen) {
  gfx::LINE(1, 1, 0);
  gfx::K().in = {2, 2, 0, 1};
  gfx::K().kind = -3;
  gfx::K().line_code = 1;
  gfx::PENMOV();
  EXPECT_EQ(sent().back(), pos(9, 2, 2));
  EXPECT_EQ(gfx::K().cur_win[0], 1);
}

using LinesDeathTest = Lines;
TEST_F(LinesDeathTest, LineCodeOutOfRange) {
  EXPECT_EXIT(
      {
        reports_to_stderr();
        gfx::LINE3(1, 1, 1, -1);
      },
      ::testing::ExitedWithCode(1), "QELD ERROR +11\n(.*\n){3}.*ARGUMENT NO. +4\n.*VALUE +-1\n");
}

class Colours : public GfxTest {
 protected:
  // The flags must be set before NITDEV, which opens the device with them: 1 gives a colour table,
  // 0 none.
  void open(int flags) {
    rec(3).flags = flags;
    gfx::NITDEV(kRecA);
    gfx::BGNPIC(1);
    rec(3).ins.clear();
  }
  static const std::vector<std::vector<std::int32_t>>& sent() { return rec(3).ins; }
};

// Without a table an index is translated to a colour code: 9 gives 0 and 2 gives 60. COTRGB sends
// nothing itself but changes index 2, whose colour (1, 0.5, 0) then gives code 50. COLOUR sends
// its code directly and leaves the current index at 2.
TEST_F(Colours, CodesOnADeviceWithoutTable) {
  open(0);
  gfx::COTIND(9);
  gfx::COTIND(2);
  const float r[1] = {1.0f}, g[1] = {0.5f}, b[1] = {0.0f};
  gfx::COTRGB(2, r, g, b, 1);
  gfx::COTIND(2);
  gfx::COLOUR(100);
  const std::vector<std::vector<std::int32_t>> expected = {
      words({8 + 48 + 256 * 0}), words({8 + 48 + 256 * 60}), words({8 + 48 + 256 * 50}),
      words({8 + 48 + 256 * 100})};
  EXPECT_EQ(sent(), expected);
  EXPECT_EQ(gfx::K().colour_index, 2);
}

// Here codes become indices: 100, 75 and 60 give 0, 1 and 2. Forty table entries do not fit one
// instruction: the first carries the start index and 39 triples, 1 + 117 = 118 words, the second
// starts at 39 with one triple. The component 0.5 is cut down from 127.5 to 127.
TEST_F(Colours, IndicesAndTableEntriesOnADeviceWithTable) {
  open(1);
  gfx::COLOUR(100);
  gfx::COLOUR(75);
  gfx::COLOUR(60);
  std::vector<float> r(40, 0.5f), g(40, 1.0f), b(40, 0.0f);
  gfx::COTRGB(0, r, g, b, 40);
  const auto& s = sent();
  ASSERT_EQ(s.size(), 5u);
  EXPECT_EQ(s[0], words({11 + 256, 0}));
  EXPECT_EQ(s[1], words({11 + 256, 1}));
  EXPECT_EQ(s[2], words({11 + 256, 2}));
  EXPECT_EQ(s[3][0], 11 + 16 + 256 * (1 + 3 * 39));
  EXPECT_EQ(s[3][1], 0);
  EXPECT_EQ(s[3][2], 127);
  EXPECT_EQ(s[3][3], 255);
  EXPECT_EQ(s[4], words({11 + 16 + 256 * 4, 39, 127, 255, 0}));
}

TEST_F(Colours, HueLightnessSaturation) {
  struct Case {
    float h, l, s, r, g, b;
  };
  // HLSRGB replaces its arguments by red, green and blue and takes the hue in degrees. With
  // saturation 0 the hue of 77 has no effect.
  for (const Case c : {Case{0, 0.5f, 1, 1, 0, 0}, Case{120, 0.5f, 1, 0, 1, 0},
                       Case{240, 0.5f, 1, 0, 0, 1}, Case{77, 0.5f, 0, 0.5f, 0.5f, 0.5f}}) {
    float h = c.h, l = c.l, s = c.s;
    gfx::HLSRGB(h, l, s);
    EXPECT_NEAR(h, c.r, 1e-6);
    EXPECT_NEAR(l, c.g, 1e-6);
    EXPECT_NEAR(s, c.b, 1e-6);
  }
  // The other way, with the hue as a fraction of a turn: the corners of the colour cube ...
  struct Rgb {
    float r, g, b, h, l, s;
  };
  // Greys have no hue and must give hue and saturation 0. In the last case the extremes are 0.2
  // and 0.1: lightness is 0.3 / 2 = 0.15 and saturation 0.1 / 0.3 = 1/3.
  for (const Rgb c : {Rgb{0, 0, 0, 0, 0, 0}, Rgb{1, 1, 1, 0, 1, 0}, Rgb{1, 0, 0, 0, 0.5f, 1},
                      Rgb{1, 1, 0, 1 / 6.0f, 0.5f, 1}, Rgb{0, 1, 0, 1 / 3.0f, 0.5f, 1},
                      Rgb{0, 1, 1, 0.5f, 0.5f, 1}, Rgb{0, 0, 1, 2 / 3.0f, 0.5f, 1},
                      Rgb{1, 0, 1, 5 / 6.0f, 0.5f, 1}, Rgb{0.25f, 0.25f, 0.25f, 0, 0.25f, 0},
                      Rgb{0.7f, 0.7f, 0.7f, 0, 0.7f, 0}, Rgb{1, 0.5f, 0.5f, 0, 0.75f, 1},
                      Rgb{0.2f, 0.1f, 0.1f, 0, 0.15f, 1 / 3.0f}}) {
    const gfx::Hls hls = gfx::rgb_to_hls(c.r, c.g, c.b);
    EXPECT_NEAR(hls.h, c.h, 1e-6) << c.r << " " << c.g << " " << c.b;
    EXPECT_NEAR(hls.l, c.l, 1e-6) << c.r << " " << c.g << " " << c.b;
    EXPECT_NEAR(hls.s, c.s, 1e-6) << c.r << " " << c.g << " " << c.b;
  }
  // ... and a sweep of hues, lightnesses and saturations through HLSRGB and back.
  for (int deg = 0; deg < 360; deg += 7) {
    // The values lie on both sides of lightness 0.5 and on it. Saturation 0 and lightness 0 or 1
    // are left out because the hue cannot be recovered from a grey.
    for (const float l : {0.2f, 0.5f, 0.85f}) {
      for (const float s : {0.3f, 1.0f}) {
        float r = static_cast<float>(deg), g = l, b = s;
        gfx::HLSRGB(r, g, b);
        const gfx::Hls hls = gfx::rgb_to_hls(r, g, b);
        EXPECT_NEAR(360 * hls.h, static_cast<float>(deg), 1e-3) << deg << " " << l << " " << s;
        EXPECT_NEAR(hls.l, l, 1e-5) << deg << " " << l << " " << s;
        EXPECT_NEAR(hls.s, s, 1e-5) << deg << " " << l << " " << s;
      }
    }
  }
  EXPECT_EQ(gfx::RGBCOD(200, 100, 10), 50);
  EXPECT_EQ(gfx::RGBCOD(10, 10, 200), 20);
  EXPECT_EQ(gfx::RGBCOD(200, 100, 200), 0);  // no named colour matches
}

// This declaration stands outside EXPECT_EXIT because its bare comma would split the macro's
// arguments.
void set_too_red() {
  const float red[1] = {1.2f}, zero[1] = {0.0f};
  gfx::COTRGB(1, red, zero, zero, 1);
}

using ColoursDeathTest = Colours;
// Red is the second argument of COTRGB. The report shows -9999 as the value, not the 1.2 that was
// passed.
TEST_F(ColoursDeathTest, ComponentOutOfRange) {
  EXPECT_EXIT(
      {
        reports_to_stderr();
        open(0);
        set_too_red();
      },
      ::testing::ExitedWithCode(1), "QELD ERROR +11\n(.*\n){3}.*ARGUMENT NO. +2\n.*VALUE +-9999\n");
}

}  // namespace
