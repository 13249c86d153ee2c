// The HP-GL/2 driver: number forms, the encoded polyline, attributes, the PCL wrapper and page
// ends, bad output paths, and whole plots decoded and rendered by hp2xx.
#include <cmath>
#include <functional>
#include <utility>

#include "devices/hpgl/drvhg2.h"
#include "devices/hpgl/hpglout.h"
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

constexpr int kHpgl2 = 93;
constexpr int kUnits = 7800;  // the default page's shorter side: one library unit

class Hpgl2 : public HpglFileTest {
 protected:
  void SetUp() override {
    HpglFileTest::SetUp();
    dev::drvhg2_reset_for_tests();
  }
  // The plot on this driver.
  std::string plot(const std::string& name, std::vector<std::int32_t> options,
                   const std::function<void()>& draw) {
    return HpglFileTest::plot(kHpgl2, name, std::move(options), draw);
  }
};

// Options 2 and 3: page format 0, no PCL wrapper.
const std::vector<std::int32_t> kPlain = {0, 1};
const std::vector<std::int32_t> kWrapped = {0, 0};

TEST_F(Hpgl2, NumberForms) {
  struct Case {
    float v;
    const char* text;
  };
  for (const Case c : {Case{0.0f, ".0"}, Case{10.5f, "10.5"}, Case{-0.25f, "-.25"},
                       Case{0.5f, ".5"}, Case{2.0f, "2.0"}, Case{1.25f, "1.25"},
                       Case{0.05f, ".05"}, Case{0.9996f, "1.0"}, Case{3.14159f, "3.142"}}) {
    dev::HpglBuffer b;
    b.reset(-1);
    b.real(c.v);
    EXPECT_EQ(b.pending(), c.text) << c.v;
  }
  dev::HpglBuffer b;
  b.reset(-1);
  b.integer(-120);
  b.put(',');
  b.integer(0);
  b.put(',');
  b.integer(12345678901LL);
  EXPECT_EQ(b.pending(), "-120,0,99999999");
}

TEST_F(Hpgl2, PolylineIsEncodedAndOwedMovesCollapse) {
  const std::string t = plot("a.hpg", kPlain, [] {
    gfx::BGNPIC(1);
    gfx::LINE(0.125f, 0.125f, 0);
    gfx::LINE(0.25f, 0.25f, 0);  // only this move reaches the stream
    gfx::LINE(0.5f, 0.5f, 1);
    gfx::LINE(0.5f, 0.5f, 1);    // repeats the last point: nothing
    gfx::ENDPIC();
  });
  // 1950 units each way: 2 * 1950 = 3900 = 28 + 32 * (25 + 32 * 3) -> '[', 'X', 'b'.
  EXPECT_EQ(t, "INTR0AC;DT\x07SP1LTPW.2PA1950,1950PE7[Xb[Xb;PU;PE7<XRfXRf__;SPPG;\r\n");
}

TEST_F(Hpgl2, DottedLineTypeDrawsADotAtEachVertex) {
  const std::string t = plot("dots.hpg", kPlain, [] {
    gfx::BGNPIC(1);
    gfx::LINE(0.25f, 0.25f, 0);
    gfx::LINE(0.5f, 0.25f, 2);
    gfx::LINE(0.5f, 0.5f, 2);
    gfx::ENDPIC();
  });
  // Round ends and a wider pen for the dots; the first vertex is reached by an absolute move,
  // each later one by a pen-up move and a zero pair: (0, 1950) encodes as "_", "[Xb".
  EXPECT_NE(t.find("LA1,4LTPW.36PA3900,1950PE7<_[Xb__;PU;"), std::string::npos) << t;
}

TEST_F(Hpgl2, WrapperOpensAndEndsPages) {
  const std::string t = plot("pcl.hpg", kWrapped, [] {
    gfx::BGNPIC(1);
    gfx::LINE(0.25f, 0.25f, 0);
    gfx::LINE(0.5f, 0.5f, 1);
    gfx::ENDPIC();
    gfx::CLRDEV(kHpgl2, 0);
    gfx::BGNPIC(2);
    gfx::LINE(0.5f, 0.5f, 0);
    gfx::LINE(0.25f, 0.25f, 1);
    gfx::ENDPIC();
  });
  // 11200 x 7800 units: 11200 * 0.709 + 0.5 -> 7941 + 180 decipoints, 7800 -> 5530 + 180.
  EXPECT_TRUE(t.starts_with("\x1b" "E\x1b&l26a1o1h0E\x1b*p0x0Y\x1b*c8121x5710y0T\x1b%0BIN"))
      << t;
  const std::size_t first_end = t.find("\x1b%0A\f\x1b%0B\r\n");
  ASSERT_NE(first_end, std::string::npos) << t;
  // Attributes are sent again on the next page.
  EXPECT_NE(t.find("SP1", first_end), std::string::npos);
  EXPECT_TRUE(t.ends_with("\x1b%0A\x1b" "E\r\n")) << t;
  EXPECT_EQ(t.find('\f'), first_end + 4);  // one form feed: none after the last page
}

TEST_F(Hpgl2, LanguageOutsideTheTableWritesAsLanguageTwo) {
  auto font_selection = [&](int language) {
    const std::string t = plot("text" + std::to_string(language) + ".hpg", kPlain, [&] {
      gfx::BGNPIC(1);
      gfx::SOFCHA(0);
      gfx::CLANG(language);
      gfx::LINE(0.25f, 0.25f, 0);
      gfx::CHARC("AB");
      gfx::ENDPIC();
    });
    const std::size_t at = t.find("SD1,");
    return at == std::string::npos ? std::string() : t.substr(at, t.find("SS", at) + 2 - at);
  };
  EXPECT_EQ(font_selection(2), "SD1,4,2,1,5,0,6,0,7,48SS");
  EXPECT_EQ(font_selection(12), "SD1,4,2,1,5,0,6,0,7,48SS");
  EXPECT_EQ(font_selection(1), "SD1,21,2,1,5,0,6,0,7,48SS");
}

TEST_F(Hpgl2, RasterPatternSplitOverTwoInstructionsHasOneHeader) {
  const std::string t = plot("pattern.hpg", {0, 1, 0, 1}, [] {  // colour mode 1: 255 pens
    gfx::DriverBlock& d = gfx::DRVCOM();
    auto pattern = [&](std::vector<std::int32_t> params) {
      d.nw = static_cast<int>(params.size()) + 1;
      d.iw(1) = gfx::instruction_word(gfx::ins::kColour, gfx::col::kPattern, 0);
      for (std::size_t i = 0; i < params.size(); ++i) d.iw(static_cast<int>(i) + 2) = params[i];
      dev::DRVHG2(gfx::kDrvDraw);
    };
    pattern({256 + 5, 2, 2, 1, 300});  // index 3, 2 x 2, continued; pen 300 becomes 1
    pattern({5, 2, 2, 4, 5});
  });
  EXPECT_NE(t.find("RF3,2,2,1,1,4,5;"), std::string::npos) << t;
  EXPECT_EQ(t.find("RF"), t.rfind("RF"));
}

TEST_F(Hpgl2, WithoutAPlotFileNothingIsWrittenAndItIsReported) {
  ReportCapture cap;
  ::testing::internal::CaptureStdout();
  const std::int32_t opt[1] = {1};  // standard output is not a plot file
  gfx::NITOPT(opt, 1);
  gfx::NITDEV(kHpgl2);
  gfx::BGNPIC(1);
  gfx::LINE(1, 1, 1);
  gfx::ENDPIC();
  gfx::RLSDEV(kHpgl2);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  const auto lines = cap.lines();
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], report(34, 2, 0, 0, 0, 0)[0]);
}

TEST_F(Hpgl2, FullDiskIsReportedAtTheRelease) {
  ReportCapture cap;
  plat::fail_always(plat::Sys::Write, ENOSPC);
  (void)plot("full.hpg", kPlain, [] {
    gfx::BGNPIC(1);
    gfx::LINE(0.5f, 0.5f, 1);
    gfx::ENDPIC();
  });
  plat::clear_faults();
  const auto lines = cap.lines();
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], report(35, 2, 0, 0, 0, 0)[0]);
  // The run goes on: the device opens again.
  EXPECT_NE(plot("again.hpg", kPlain, [] {}).find("PG;"), std::string::npos);
}

// ---- Whole plots, decoded and rendered by hp2xx ----

// A framed sine of 200 points in a window 10 units wide; its vectors in window coordinates.
TEST_F(Hpgl2, Hp2xxDecodesTheVectorsAndRendersTheCurve) {
  if (!have_hp2xx()) GTEST_SKIP() << "hp2xx is not installed";
  for (const auto& options : {kPlain, kWrapped}) {
    std::vector<Vec> drawn;
    (void)plot(options == kPlain ? "sine.hpg" : "sine_pcl.hpg", options,
               [&] { drawn = draw_sine(); });
    // The window spans 10 x 2.5 units on the unit square of 7800 plotter units.
    std::vector<Vec> expected;
    for (const Vec& v : drawn)
      expected.push_back({v.x / 10 * kUnits, (v.y + 1.25f) / 2.5f * kUnits, v.down});
    const auto decoded = decode_with_hp2xx(path_, dir_);
    ASSERT_FALSE(decoded.empty());
    expect_same_vectors(decoded, expected, 1.0f);
    expect_curve_rendered(path_, dir_, expected);
  }
}

}  // namespace
