// Picks of stored primitives: pictures stored through the picture store on the scripted input
// device, picked with SMPHIT and NXTHIT in the aperture, crossing, containment and
// group-containment modes.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "graphics/drvcom.h"
#include "graphics/gfxdevice.h"
#include "graphics/gfxdwin.h"
#include "graphics/gfxhit.h"
#include "graphics/gfxinput.h"
#include "graphics/gfxpicture.h"
#include "graphics/gfxsegment.h"
#include "tests/graphics/gfx_fixture.h"
#include "tests/graphics/script_driver.h"

namespace {

using Words = std::vector<std::int32_t>;

// Stores small pictures through the library, picks at a point and compares the segment and group
// names that come back. The helpers draw primitives, pick() sends the point and the aperture as
// tool values before it samples the hit tool, and next() asks for further hits of the same search.
// That search is library state shared by the calls, so their order matters: a new pick restarts it
// and drawing ends it. The negative codes below travel in place of an aperture size and select a
// test against the polygon that square() gave.
constexpr float kCrossing = -15, kContainment = -25, kGroups = -35;

// Sends one position of class 5 with z = 0. Sub-code 1 moves and 3 draws, while 5 and 9 only
// supply the extra points that a text or an arc sent afterwards relies on.
void at(int sub, float x, float y) {
  const float p[3] = {x, y, 0};
  gfx::SNDPAR(5, sub, std::span<const float>(p));
}
void move(float x, float y) { at(1, x, y); }
void draw(float x, float y) { at(3, x, y); }
void piece(float x1, float y1, float x2, float y2) {
  move(x1, y1);
  draw(x2, y2);
}
// A text of N characters whose box runs from (X, Y) along the baseline to (X + W, Y) and up
// to height H (the scripted device answers the vectors it is given).
void text(float x, float y, float w, float h, int n) {
  move(x, y);
  at(5, x + w, y);
  at(9, x, y + h);
  gfx::DriverBlock& d = gfx::DRVCOM();
  // The character count is stored from bit 8 up and the characters follow two to a word. Five
  // characters give 7 + 16 + 1280 = 1303, three words of letters and a length of 4; rounding up
  // keeps the odd last character.
  d.iw(1) = 7 + 16 + 256 * n;
  for (int i = 0; i < (n + 1) / 2; ++i) d.iw(2 + i) = 0x4142;
  d.nw = 1 + (n + 1) / 2;
  gfx::OUTINS();
}
// A square polygon of half size R around (0, 0).
void square(float r) {
  const float xs[] = {-r, r, r, -r}, ys[] = {-r, -r, r, r};
  gfx::HITPOL(xs, ys, 4);
}

// The answer to a pick. A positive count is the number of valid words, segment ID first and group
// names after it; 0 means that nothing more was found, -1 that no search is in progress.
struct Hit {
  int count = 0;
  Words words;
  bool operator==(const Hit&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Hit& h) {
  o << h.count << ":";
  for (const std::int32_t w : h.words) o << " " << w;
  return o;
}
Hit hit(int count, Words words = {}) { return {count, std::move(words)}; }

class Pick : public gfxtest::GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    start();
  }
  void TearDown() override {
    gfxtest::leave_script_driver();
    GfxTest::TearDown();
  }
  // Separate from SetUp because the table tests repeat it for each row after a reset. The script
  // driver has to be in place before NITDEV opens its device, and the buffer is allocated before a
  // segment is stored.
  void start() {
    gfxtest::join_script_driver("");
    gfx::NITDEV(gfxtest::kScriptDevice);
    gfx::RETAIN(1);
    int buffer = 0;
    gfx::ALOBUF(20000, 0, 0, buffer);
  }
  // Segment ID of priority PRIORITY, detectable, holding what BODY draws.
  static void segment(int id, const std::function<void()>& body, int priority = 0) {
    gfx::BGNPIC(id);
    body();
    gfx::ENDPIC();
    gfx::LPSPIC(id, 1);
    if (priority != 0) gfx::PRIPIC(id, priority);
  }
  static void group(int name, const std::function<void()>& body) {
    gfx::BGNNAM(name);
    body();
    gfx::ENDNAM();
  }
  // Picks at (X, Y) in window 1 with an aperture of A by A, or a polygon mode code in A.
  static Hit pick(float x, float y, float a = 0.02f, int wanted = 10) {
    // The third word is the window of the input. Point and size go in two transfers, and both must
    // precede SMPHIT, which takes its search values from what the tool holds by then.
    const std::int32_t start[3] = {31, 1, 1};
    const float point[2] = {x, y};
    gfx::ECHTOL(gfx::kHitTool, start, 3, point, 2);
    const std::int32_t aperture[1] = {5};
    const float size[2] = {a, a};
    gfx::ECHTOL(gfx::kHitTool, aperture, 1, size, 2);
    std::array<std::int32_t, 10> w{};
    // No test expects -99, so a call that leaves the count unset fails the comparison.
    int count = -99;
    gfx::SMPHIT(gfx::kHitTool, wanted, w, count);
    return {count, Words(w.begin(), w.begin() + std::max(count, 0))};
  }
  static Hit next(int wanted = 10) {
    std::array<std::int32_t, 10> w{};
    int count = -99;
    gfx::NXTHIT(wanted, w, count);
    return {count, Words(w.begin(), w.begin() + std::max(count, 0))};
  }
};

// One segment (1) holding group 7 with what DRAW draws, picked at a point with an aperture.
TEST_F(Pick, PrimitivesAgainstTheAperture) {
  // An aperture of 0.02 around 0.5 is a box from 0.49 to 0.51. The first row draws the line x + y
  // = 0.97, below the box's lower left corner at 0.98, although the piece's own extent overlaps
  // the box; the second has x + y = 1.00 and goes through it.
  struct Case {
    const char* what;
    void (*draw)();
    float x, y;
    bool hit;
  };
  const Case cases[] = {
      {"diagonal piece passing the box", [] { piece(0.44f, 0.53f, 0.53f, 0.44f); }, 0.5f, 0.5f, false},
      {"diagonal piece through the box", [] { piece(0.45f, 0.55f, 0.55f, 0.45f); }, 0.5f, 0.5f, true},
      {"one end inside", [] { piece(0.5f, 0.5f, 0.7f, 0.9f); }, 0.5f, 0.5f, true},
      {"left to right at the box's height", [] { piece(0.3f, 0.5f, 0.7f, 0.5f); }, 0.5f, 0.5f, true},
      {"bottom to top through the box", [] { piece(0.5f, 0.1f, 0.505f, 0.9f); }, 0.5f, 0.5f, true},
      {"both ends left of the box", [] { piece(0.1f, 0.2f, 0.2f, 0.8f); }, 0.5f, 0.5f, false},
      {"negative positions where drawn", [] { piece(-0.3f, -0.2f, -0.1f, -0.2f); }, -0.2f, -0.2f, true},
      {"negative positions, not mirrored", [] { piece(-0.3f, -0.2f, -0.1f, -0.2f); }, 0.2f, 0.2f, false},
      {"marker in the box", [] {
         move(0.505f, 0.495f);
         gfx::SNDATR(8, 0, 3);
       }, 0.5f, 0.5f, true},
      {"marker beside the box", [] {
         move(0.52f, 0.5f);
         gfx::SNDATR(8, 0, 3);
       }, 0.5f, 0.5f, false},
      {"pieces as points (line type 2)", [] {
         gfx::SNDATR(8, 1, 2);
         piece(0.3f, 0.5f, 0.7f, 0.5f);
       }, 0.5f, 0.5f, false},
      {"area around the hit point", [] {
         // Value 1 opens the area and 0 closes it. The edges stay 0.2 away from the point, so only
         // the interior can give this hit; value 2 in the next row has none.
         gfx::SNDATR(8, 11, 1);
         move(0.3f, 0.3f);
         draw(0.7f, 0.3f);
         draw(0.7f, 0.7f);
         draw(0.3f, 0.7f);
         draw(0.3f, 0.3f);
         gfx::SNDATR(8, 11, 0);
       }, 0.5f, 0.5f, true},
      {"hollow area around the hit point", [] {
         gfx::SNDATR(8, 11, 2);
         move(0.3f, 0.3f);
         draw(0.7f, 0.3f);
         draw(0.7f, 0.7f);
         draw(0.3f, 0.7f);
         draw(0.3f, 0.3f);
         gfx::SNDATR(8, 11, 0);
       }, 0.5f, 0.5f, false},
      {"upper half circle through the point", [] {
         // Start (0.7, 0.3), end (0.3, 0.3) and centre (0.5, 0.3) give a radius of 0.2, so the arc
         // over the top passes exactly through (0.5, 0.5).
         move(0.7f, 0.3f);
         at(5, 0.3f, 0.3f);
         at(9, 0.5f, 0.3f);
         gfx::SNDATR(8, 8, 0);
       }, 0.5f, 0.5f, true},
      {"lower half circle", [] {
         move(0.7f, 0.3f);
         at(5, 0.3f, 0.3f);
         at(9, 0.5f, 0.3f);
         gfx::SNDATR(8, 8, 1);
       }, 0.5f, 0.5f, false},
      {"text over the point", [] { text(0.4f, 0.45f, 0.2f, 0.1f, 5); }, 0.5f, 0.5f, true},
      {"text beside the point", [] { text(0.6f, 0.45f, 0.2f, 0.1f, 5); }, 0.5f, 0.5f, false},
      // Pixel rows in device units of 0.001: the box runs from 490 to 509.
      {"pixel span through the box", [] {
         // The words are first column, row and length: 480 to 519 covers the box in row 500, while
         // row 520 in the next case lies above it.
         const std::int32_t span[3] = {480, 500, 40};
         gfx::SNDPAR(11, 8, std::span<const std::int32_t>(span));
       }, 0.5f, 0.5f, true},
      {"pixel span above the box", [] {
         const std::int32_t span[3] = {480, 520, 40};
         gfx::SNDPAR(11, 8, std::span<const std::int32_t>(span));
       }, 0.5f, 0.5f, false},
      {"cell run ending before the box", [] {
         // Ten cells follow the column and row. From 470 they end at 479, short of 490; from 485
         // they reach 494.
         const std::int32_t run[12] = {470, 500, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
         gfx::SNDPAR(11, 6, std::span<const std::int32_t>(run));
       }, 0.5f, 0.5f, false},
      {"cell run into the box", [] {
         const std::int32_t run[12] = {485, 500, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
         gfx::SNDPAR(11, 6, std::span<const std::int32_t>(run));
       }, 0.5f, 0.5f, true},
      {"undetectable primitives", [] {
         gfx::LPSCTL(0);
         piece(0.3f, 0.5f, 0.7f, 0.5f);
       }, 0.5f, 0.5f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh library lets each row store segment 1 again and keeps attributes such as the line
    // type from reaching the next row. The reset also drops the open device, hence start().
    gfx::gfx_reset_for_tests();
    dev::install_drivers();
    start();
    segment(1, [&] { group(7, c.draw); });
    EXPECT_EQ(pick(c.x, c.y), c.hit ? hit(2, {1, 7}) : hit(0));
  }
}

// Outside any named group nothing is picked.
TEST_F(Pick, OnlyNamedGroupsArePicked) {
  segment(1, [] { piece(0.3f, 0.5f, 0.7f, 0.5f); });
  EXPECT_EQ(pick(0.5f, 0.5f), hit(0));
  // An empty pick leaves no search to continue, so the answer is -1 and not 0.
  EXPECT_EQ(next(), hit(-1));
}

TEST_F(Pick, HitWordsNameTheGroupsOutermostFirst) {
  segment(4, [] {
    group(11, [] { group(12, [] { group(13, [] { group(14, [] { piece(0.3f, 0.5f, 0.7f, 0.5f); }); }); }); });
  });
  EXPECT_EQ(pick(0.5f, 0.5f), hit(5, {4, 11, 12, 13, 14}));
  // The count tells how many words were stored, not how deep the group lies.
  EXPECT_EQ(pick(0.5f, 0.5f, 0.02f, 3), hit(3, {4, 11, 12}));
}

TEST_F(Pick, TenthNestedNameTakesTheNinthPlace) {
  segment(2, [] {
    std::function<void(int)> nest = [&](int name) {
      if (name > 10) {
        piece(0.3f, 0.5f, 0.7f, 0.5f);
        return;
      }
      group(name, [&] { nest(name + 1); });
    };
    nest(1);
  });
  // Ten words hold the segment ID and nine names. The tenth name overwrites the ninth, so 9 is
  // missing and the innermost name still comes last.
  EXPECT_EQ(pick(0.5f, 0.5f), hit(10, {2, 1, 2, 3, 4, 5, 6, 7, 8, 10}));
}

// A text of 120 characters is read past whole: the piece in the group after it is found.
TEST_F(Pick, LongTextIsSkippedWhole) {
  segment(3, [] {
    group(1, [] { text(0.1f, 0.1f, 0.1f, 0.05f, 120); });
    // An odd 119 characters fill (119 + 1) / 2 = 60 words, as many as 120 do; rounding down would
    // leave the reader inside the text, one word before group 3.
    group(2, [] { text(0.1f, 0.2f, 0.1f, 0.05f, 119); });
    group(3, [] { piece(0.3f, 0.5f, 0.7f, 0.5f); });
  });
  EXPECT_EQ(pick(0.5f, 0.5f), hit(2, {3, 3}));
  EXPECT_EQ(pick(0.15f, 0.12f), hit(2, {3, 1}));
}

TEST_F(Pick, HigherPriorityFirstThenTheNextHits) {
  // Stored first but visited last: priority 1 ranks below the 5 of segment 2. Within a segment the
  // hits come in the order drawn, 21 before 23.
  segment(1, [] { group(11, [] { piece(0.3f, 0.5f, 0.7f, 0.5f); }); }, 1);
  segment(2, [] {
    group(21, [] { piece(0.5f, 0.3f, 0.5f, 0.7f); });
    group(22, [] { piece(0.1f, 0.1f, 0.2f, 0.2f); });   // not at the point
    group(23, [] { piece(0.4f, 0.4f, 0.6f, 0.6f); });
  }, 5);
  EXPECT_EQ(pick(0.5f, 0.5f), hit(2, {2, 21}));
  EXPECT_EQ(next(), hit(2, {2, 23}));
  EXPECT_EQ(next(), hit(2, {1, 11}));
  // The end of a search is answered with 0 once, then with -1.
  EXPECT_EQ(next(), hit(0));
  EXPECT_EQ(next(), hit(-1));
  // A new pick starts the visit again.
  EXPECT_EQ(pick(0.5f, 0.5f), hit(2, {2, 21}));
  EXPECT_EQ(pick(0.9f, 0.9f), hit(0));
  EXPECT_EQ(next(), hit(-1));
}

// Drawing ends the search in progress.
TEST_F(Pick, DrawingEndsTheSearch) {
  segment(1, [] { group(1, [] { piece(0.3f, 0.5f, 0.7f, 0.5f); }); });
  segment(2, [] { group(2, [] { piece(0.3f, 0.5f, 0.7f, 0.5f); }); });
  // Both segments lie under the point, so one hit is still waiting and the -1 below can only come
  // from the drawing.
  ASSERT_EQ(pick(0.5f, 0.5f).count, 2);
  segment(3, [] { piece(0.1f, 0.1f, 0.2f, 0.2f); });
  EXPECT_EQ(next(), hit(-1));
}

// Only the segments of the window the pick came from are searched.
TEST_F(Pick, SearchesTheWindowOfTheInput) {
  gfx::SELDWI(2);
  segment(1, [] { group(1, [] { piece(0.3f, 0.5f, 0.7f, 0.5f); }); });
  gfx::SELDWI(1);
  EXPECT_EQ(pick(0.5f, 0.5f), hit(0));
  const std::int32_t start[3] = {31, 1, 2};
  const float point[2] = {0.5f, 0.5f};
  gfx::ECHTOL(gfx::kHitTool, start, 3, point, 2);
  std::array<std::int32_t, 10> w{};
  int count = 0;
  gfx::SMPHIT(gfx::kHitTool, 10, w, count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(w[0], 1);
}

// The polygon modes with a square of half size 0.05 around the pick point (0.5, 0.5).
TEST_F(Pick, PolygonModes) {
  struct Case {
    const char* what;
    void (*draw)();
    bool crossing, containment;
  };
  // The square covers 0.45 to 0.55. A piece from 0.5 to 0.6 leaves it at 0.55, which is enough for
  // crossing but not for containment, where the whole primitive must lie inside.
  const Case cases[] = {
      {"piece inside", [] { piece(0.48f, 0.5f, 0.52f, 0.51f); }, true, true},
      {"piece across the boundary", [] { piece(0.5f, 0.5f, 0.6f, 0.5f); }, true, false},
      {"piece through from side to side", [] { piece(0.4f, 0.5f, 0.6f, 0.52f); }, true, false},
      {"piece outside", [] { piece(0.6f, 0.6f, 0.7f, 0.6f); }, false, false},
      {"marker inside", [] {
         move(0.51f, 0.49f);
         gfx::SNDATR(8, 0, 1);
       }, true, true},
      {"area around the polygon", [] {
         // No edge meets the square; crossing holds because the filled area covers it. The circle
         // of radius 0.2 further down is a bare outline and counts in neither mode.
         gfx::SNDATR(8, 11, 1);
         move(0.3f, 0.3f);
         draw(0.7f, 0.3f);
         draw(0.7f, 0.7f);
         draw(0.3f, 0.7f);
         draw(0.3f, 0.3f);
         gfx::SNDATR(8, 11, 0);
       }, true, false},
      {"area inside the polygon", [] {
         gfx::SNDATR(8, 11, 1);
         move(0.48f, 0.48f);
         draw(0.52f, 0.48f);
         draw(0.52f, 0.52f);
         draw(0.48f, 0.48f);
         gfx::SNDATR(8, 11, 0);
       }, true, true},
      {"small circle inside", [] {
         move(0.52f, 0.5f);
         at(5, 0.52f, 0.5f);
         at(9, 0.5f, 0.5f);
         gfx::SNDATR(8, 8, 0);
       }, true, true},
      {"circle around the polygon", [] {
         move(0.7f, 0.5f);
         at(5, 0.7f, 0.5f);
         at(9, 0.5f, 0.5f);
         gfx::SNDATR(8, 8, 0);
       }, false, false},
      {"text inside", [] { text(0.47f, 0.49f, 0.05f, 0.02f, 4); }, true, true},
      {"text across", [] { text(0.52f, 0.49f, 0.1f, 0.02f, 4); }, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gfx::gfx_reset_for_tests();
    dev::install_drivers();
    start();
    square(0.05f);
    segment(1, [&] { group(7, c.draw); });
    EXPECT_EQ(pick(0.5f, 0.5f, kCrossing), c.crossing ? hit(2, {1, 7}) : hit(0));
    EXPECT_EQ(pick(0.5f, 0.5f, kContainment), c.containment ? hit(2, {1, 7}) : hit(0));
  }
}

// A group with one piece crossing the polygon is not reported, nor the group around it; a
// group wholly inside is.
TEST_F(Pick, GroupContainment) {
  square(0.05f);
  segment(1, [] {
    group(1, [] {
      group(2, [] {
        piece(0.48f, 0.5f, 0.52f, 0.5f);
        piece(0.5f, 0.5f, 0.7f, 0.5f);
      });
      group(3, [] {
        piece(0.48f, 0.49f, 0.52f, 0.49f);
        piece(0.49f, 0.48f, 0.49f, 0.52f);
      });
    });
    group(4, [] { group(5, [] { piece(0.48f, 0.51f, 0.52f, 0.51f); }); });
  });
  // Group 2 fails through its piece ending at 0.7 and takes group 1 with it, yet group 3 is
  // reported with its full chain of names.
  EXPECT_EQ(pick(0.5f, 0.5f, kGroups), hit(3, {1, 1, 3}));
  // The inner group 5 comes before group 4 around it, each as a hit of its own.
  EXPECT_EQ(next(), hit(3, {1, 4, 5}));
  EXPECT_EQ(next(), hit(2, {1, 4}));
  EXPECT_EQ(next(), hit(0));
  EXPECT_EQ(next(), hit(-1));
}

// The polygon is given around (0, 0) and moves to each pick point.
TEST_F(Pick, PolygonMovesWithThePickPoint) {
  square(0.05f);
  segment(1, [] { group(1, [] { piece(0.49f, 0.5f, 0.51f, 0.5f); }); });
  segment(2, [] { group(2, [] { piece(0.19f, 0.2f, 0.21f, 0.2f); }); });
  EXPECT_EQ(pick(0.5f, 0.5f, kContainment), hit(2, {1, 1}));
  // Positions are held in units of 1/8192: 0.5 gives 4096 and 0.05 gives 409.6, cut to 409. Point
  // and offset are cut separately, so the second pick has 1638 - 409 = 1229, where 0.15 converted
  // in one step would give 1228.
  EXPECT_EQ(gfx::HS().xmin, 4096 - 409);
  EXPECT_EQ(pick(0.2f, 0.2f, kContainment), hit(2, {2, 2}));
  EXPECT_EQ(gfx::HS().xmin, 1638 - 409);
  // Again the point minus 409: each pick moves the polygon as it was given, not as the last pick
  // left it.
  EXPECT_EQ(gfx::HS().px[1], 1638 - 409);
  EXPECT_EQ(pick(0.8f, 0.2f, kContainment), hit(0));
}

}  // namespace
