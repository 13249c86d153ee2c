// The pen-plotter driver offline: the command stream of a plot file for each model's
// features, and a whole plot decoded and rendered by hp2xx.
#include <cmath>
#include <functional>
#include <regex>

#include "devices/hpgl/drvhpl.h"
#include "graphics/gfxcolour.h"
#include "graphics/gfxdevice.h"
#include "graphics/gfxline.h"
#include "graphics/gfxpicture.h"
#include "graphics/gfxtext.h"
#include "graphics/gfxtrans.h"
#include "tests/devices/hpgl_helpers.h"
#include "tests/graphics/gfx_fixture.h"

using namespace gfxtest;
using namespace hpgltest;

namespace {

constexpr int k7475 = 4, k7470 = 9, k7550 = 80;

class PenPlotter : public HpglFileTest {
 protected:
  void SetUp() override {
    HpglFileTest::SetUp();
    dev::drvhpl_reset_for_tests();
    gfx::set_driver(gfx::driver_code_of(k7475), dev::DRVH05);  // the fixture's recorder there
  }
};

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A picture: pen 2 chosen twice, a move and two draws, two dotted vertices, a label.
void square_and_label() {
  gfx::BGNPIC(1);
  gfx::COTIND(2);
  gfx::COTIND(2);
  gfx::LINE(0.25f, 0.25f, 0);
  gfx::LINE(0.5f, 0.25f, 1);
  gfx::LINE(0.5f, 0.5f, 1);
  gfx::COTIND(2);
  gfx::LINE(0.25f, 0.5f, 2);
  gfx::LINE(0.25f, 0.75f, 2);
  gfx::SOFCHA(0);
  gfx::CHARC("AB");
  gfx::ENDPIC();
}

TEST_F(PenPlotter, OfflineStreamsOfTheModels) {
  struct Case {
    int device;
    const char* lines;   // the move, the two draws and the dotted vertices
    bool spacing;        // the label's extra space
  };
  // Paper A3 on the 7550 (10870 units the shorter side) and the 7475 (11040).
  for (const Case c : {Case{k7550, "PA2717,2717LTPDPR2718,0,0,2718PUPR-2718,0PDPR0,0PUPR0,2717PDPR0,0", true},
                       Case{k7475, "PR2760,2760LTPDPR2760,0,0,2760PUPR-2760,0PDPR0,0PUPR0,2760PDPR0,0", false}}) {
    const std::string t = plot(c.device, "plot" + std::to_string(c.device), {}, [] {
      square_and_label();
      gfx::CLRDEV(gfx::K().cur_number, 0);
      gfx::BGNPIC(2);
      gfx::LINE(0.25f, 0.25f, 0);
      gfx::LINE(0.5f, 0.25f, 1);
      gfx::ENDPIC();
    });
    EXPECT_TRUE(t.starts_with("\x1b.(\x1b.I30;;17:\x1b.N;19;:\x1b.M;0;10:DF")) << t;
    EXPECT_TRUE(t.ends_with("\x1b.)")) << t;
    EXPECT_NE(t.find(c.lines), std::string::npos) << c.device << t;
    EXPECT_EQ(count(t, "SP2"), 1) << t;  // the pen already selected: nothing written
    const std::regex spacing("ES-?[0-9]*\\.[0-9]+,-?[0-9]*\\.[0-9]+SL");
    EXPECT_EQ(std::regex_search(t, spacing), c.spacing) << t;
    if (!c.spacing) {
      EXPECT_EQ(t.find("ES"), std::string::npos) << t;
    }
    // Offline nothing asks the plotter for an answer.
    for (const char* question : {"OH;", "OS;", "OD;", "DP;", "OO;", "\x1b.O", "\x1b.L"})
      EXPECT_EQ(t.find(question), std::string::npos) << question << " " << t;
    // The page change: paper advanced on the 7550, dropped on the 7475.
    EXPECT_EQ(t.find("PG1;") != std::string::npos, c.device == k7550) << t;
    if (c.device == k7475) {
      EXPECT_EQ(t.find("PG"), std::string::npos) << t;
    }
  }
}

// Clears before every diagram: only a sheet that was drawn on is fed out, so a plot does not
// begin with an empty sheet and two clears in a row feed one sheet.
TEST_F(PenPlotter, AClearFeedsASheetOnlyAfterDrawing) {
  const std::string t = plot(k7550, "clears", {}, [] {
    gfx::CLRDEV(gfx::K().cur_number, 0);
    square_and_label();
    gfx::CLRDEV(gfx::K().cur_number, 0);
    gfx::CLRDEV(gfx::K().cur_number, 0);
    gfx::BGNPIC(2);
    gfx::LINE(0.25f, 0.25f, 0);
    gfx::LINE(0.5f, 0.25f, 1);
    gfx::ENDPIC();
  });
  EXPECT_EQ(count(t, "PG1;"), 1) << t;
  EXPECT_LT(t.find("SP2"), t.find("PG1;")) << t;  // the square is on the first sheet
}

TEST_F(PenPlotter, OfflinePenBeyondTheCarouselIsPenOne) {
  const std::string t = plot(k7470, "p7470", {}, [] {
    gfx::BGNPIC(1);
    gfx::COTIND(5);
    gfx::LINE(0.25f, 0.25f, 0);
    gfx::LINE(0.5f, 0.25f, 1);
    gfx::ENDPIC();
  });
  EXPECT_NE(t.find("SP1"), std::string::npos) << t;
  EXPECT_EQ(t.find("SP5"), std::string::npos) << t;
}

TEST_F(PenPlotter, Hp2xxDecodesAndRendersTheOfflineStream) {
  if (!have_hp2xx()) GTEST_SKIP() << "hp2xx is not installed";
  std::vector<Vec> drawn;
  (void)plot(k7550, "sine.hp70", {}, [&] { drawn = draw_sine(); });
  constexpr float kUnits = 10870;  // A3 on the 7550
  std::vector<Vec> expected;
  for (const Vec& v : drawn)
    expected.push_back({v.x / 10 * kUnits, (v.y + 1.25f) / 2.5f * kUnits, v.down});
  // Relative moves add up their truncations: a point may lie a unit further off.
  expect_same_vectors(decode_with_hp2xx(path_, dir_), expected, 2.0f);
  expect_curve_rendered(path_, dir_, expected);
}

}  // namespace
