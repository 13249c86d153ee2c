// Number-to-text conversion, the stroke fonts and text output, seen through a recording device.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <set>
#include <string>

#include "graphics/dgpack.h"
#include "graphics/gfxdevice.h"
#include "graphics/gfxfont.h"
#include "graphics/gfxline.h"
#include "graphics/gfxnumtxt.h"
#include "graphics/gfxpicture.h"
#include "graphics/gfxtext.h"
#include "graphics/gfxtrans.h"
#include "gfx_fixture.h"
#include "services/teluma.h"

using namespace gfxtest;

namespace {

TEST(NumberToText, FieldsAndOverflow) {
  struct IntCase {
    int v, base, len;
    const char* text;
    int result;
  };
  for (const IntCase c : {IntCase{-255, 16, 5, "  -FF", 2}, IntCase{123456, 10, 5, "*****", -1},
                          IntCase{0, 10, 3, "  0", 2}, IntCase{-5, 10, 1, "*", -1},
                          IntCase{-2147483647 - 1, 2, 33, "-10000000000000000000000000000000", 0},
                          IntCase{7, 1, 3, "abc", -2}}) {
    std::string field = "abc";
    field.resize(static_cast<std::size_t>(c.len), 'x');
    EXPECT_EQ(gfx::ITOTXT(c.v, c.base, field), c.result) << c.v;
    EXPECT_EQ(field, c.text) << c.v;
  }
  struct RealCase {
    float v;
    char fmt;
    int ndec, len;
    const char* text;
    int result;
  };
  const float inf = INFINITY;
  for (const RealCase c :
       {RealCase{3.14159f, 'F', 2, 8, "    3.14", 4}, RealCase{0.05f, 'F', 3, 6, " 0.050", 1},
        RealCase{0.05f, 'F', 3, 4, ".050", 0}, RealCase{-12345.0f, 'E', 2, 9, "-1.23E+04", 0},
        RealCase{-12345.0f, 'E', 2, 8, "-.12E+05", 0}, RealCase{0.0f, 'E', 1, 8, " 0.0E+00", 1},
        RealCase{1.0e10f, 'F', 2, 6, "******", -1}, RealCase{-0.5f, 'e', 1, 8, "-5.0e-01", 0},
        RealCase{9.999f, 'F', 2, 6, " 10.00", 1}, RealCase{inf, 'F', 2, 8, "********", -1},
        RealCase{-inf, 'E', 2, 8, "********", -1}, RealCase{NAN, 'E', 2, 8, "********", -1},
        RealCase{1.5f, 'F', -3, 4, "  2.", 2}}) {
    std::string field(static_cast<std::size_t>(c.len), 'x');
    EXPECT_EQ(gfx::RTOTXT(c.v, c.fmt, c.ndec, field), c.result) << c.v << c.fmt << c.len;
    EXPECT_EQ(field, c.text) << c.v << c.fmt << c.len;
  }
}

class Fonts : public GfxTest {};

TEST_F(Fonts, FontZeroStreamAndNationalPositions) {
  EXPECT_EQ(gfx::FNTBYT(0), 0);
  EXPECT_EQ(gfx::FNTBYT(344), 0x76);
  EXPECT_EQ(gfx::FNTBYT(345), 0x02);
  EXPECT_EQ(gfx::GLYIDX('A', 2), 344);
  // A = draw to (2, 6), draw to (4, 0), move to (3, 3), draw to (1, 3), end.
  const int a[] = {0x76, 0x02, 0x70, 0x04, 0x63, 0x03, 0x31, 0x00};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(gfx::FNTBYT(344 + i), a[i]) << i;
  EXPECT_EQ(gfx::GLYIDX(35, 2), gfx::GLYIDX(35, 0));
  EXPECT_EQ(gfx::GLYIDX(91, 2), gfx::GLYIDX(198, 2));
  EXPECT_NE(gfx::GLYIDX(91, 1), gfx::GLYIDX(91, 2));
  EXPECT_EQ(gfx::GLYIDX(91, 12), gfx::GLYIDX(91, 2));
  EXPECT_EQ(gfx::GLYIDX(125, 4), gfx::GLYIDX(252, 4));   // } is u umlaut in language 4
  EXPECT_EQ(gfx::GLYIDX(10, 3), gfx::GLYIDX(32, 3));
  EXPECT_EQ(gfx::GLYIDX(128, 2), gfx::GLYIDX(96, 2));
  EXPECT_EQ(gfx::GLYIDX(300, 2), 0);
  for (int c : {160, 173, 182}) EXPECT_EQ(gfx::GLYIDX(c, 2), 0);
}

struct Segment {
  long x0, y0, x1, y1;
  auto operator<=>(const Segment&) const = default;
};
Segment undirected(float x0, float y0, float x1, float y1) {
  Segment s{std::lround(x0), std::lround(y0), std::lround(x1), std::lround(y1)};
  if (std::make_pair(s.x1, s.y1) < std::make_pair(s.x0, s.y0)) s = {s.x1, s.y1, s.x0, s.y0};
  return s;
}

TEST_F(Fonts, SimplexCapitalAInHersheyUnits) {
  gfx::CSIZES(21, 42);
  gfx::CSIZEL(0.7f, 0.5f);
  gfx::CFONT(1);
  gfx::GlyphPoints p;
  float width = 0;
  gfx::GLYPTS('A', 0, p, width);
  EXPECT_FLOAT_EQ(width, 18);
  std::set<Segment> seen;
  for (int i = 1; i < p.n; ++i)
    if (p.pen[i] == 1) seen.insert(undirected(p.x[i - 1], p.y[i - 1], p.x[i], p.y[i]));
  EXPECT_EQ(seen, (std::set<Segment>{undirected(1, 0, 9, 21), undirected(9, 21, 17, 0),
                                     undirected(4, 7, 14, 7)}));
  gfx::GLYPTS(' ', 1, p, width);
  EXPECT_FLOAT_EQ(width, 20);
  // At 90 degrees glyph x runs along +Y and glyph y along -X.
  gfx::CROTAD(90);
  gfx::GLYPTS('A', 0, p, width);
  EXPECT_NEAR(p.x[0], -21, 1e-4);
  EXPECT_NEAR(p.y[0], 9, 1e-4);
}

TEST_F(Fonts, EveryLatinGlyphStaysWithinThePointBuffer) {
  for (int font = 1; font <= 7; ++font) {
    gfx::CFONT(font);
    for (int lang = 1; lang <= 11; ++lang) {
      gfx::CLANG(lang);
      for (int c = 32; c <= 255; ++c) {
        gfx::GlyphPoints p;
        float width = -1;
        gfx::GLYPTS(c, 0, p, width);
        ASSERT_LE(p.n, gfx::kGlyphPoints);
        ASSERT_GE(width, 0) << font << " " << c;
        if (p.n > 0) {
          EXPECT_EQ(p.pen[0], 0) << font << " " << c;  // each glyph starts with a move
        }
        const bool blank = c == 32 || c == 160 || c == 173 || c == 182 || (c >= 128 && c < 160) ||
                           (font >= 5 && c > 127 && !(font == 6 && c < 176));
        if (font <= 4 && !blank) {
          EXPECT_GT(p.n, 0) << font << " " << c;
          EXPECT_GT(width, 0) << font << " " << c;
        }
      }
    }
  }
}

class Text : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    open_device();
  }
  void open_device() {
    const float w[4] = {0, 100, 0, 100};
    gfx::WINDW(w);
    gfx::NITDEV(kRecA);
    gfx::BGNPIC(1);
    gfx::CSIZES(2, 4);
    start();
  }
  void start() {
    gfx::LINE(10, 50, 0);
    rec(3).ins.clear();
  }
  static std::vector<std::vector<std::int32_t>>& sent() { return rec(3).ins; }
  static std::array<float, 3> cur() {
    float x, y, z;
    gfx::DATUSR(x, y, z);
    return {x, y, z};
  }
  // What TEXT sends from the start point.
  std::vector<std::vector<std::int32_t>> drawn(const std::string& text) {
    start();
    gfx::CHARC(text);
    return sent();
  }
};

TEST_F(Text, EscapesAndCurrentPoint) {
  struct Case {
    const char* text;
    float x, y;   // the current point afterwards
  };
  for (const Case c : {Case{"AB", 14, 50}, Case{"A*NB", 12, 46}, Case{"AB*CX", 12, 50},
                       Case{"AB*.CD", 14, 50}, Case{"", 10, 50}, Case{"*LA*UB*P", 14, 50}}) {
    start();
    gfx::CHARC(c.text);
    EXPECT_NEAR(cur()[0], c.x, 1e-4) << c.text;
    EXPECT_NEAR(cur()[1], c.y, 1e-4) << c.text;
  }
  EXPECT_TRUE(drawn("").empty());
  EXPECT_EQ(drawn("AB*.CD"), drawn("AB"));
  EXPECT_EQ(drawn("*La"), drawn("a"));
  EXPECT_EQ(drawn("*LA[*U"), drawn("a{"));
  const auto doubled = drawn("**");
  gfx::CESCAP('@');
  EXPECT_EQ(drawn("*"), doubled);
  EXPECT_EQ(drawn("@SA"), drawn("\xc1"));
}

TEST_F(Text, StringErrorsStopTheText) {
  // The error stops the text; what the buffer held before it is drawn (two NULs are blanks).
  for (const auto& [text, x] : {std::pair{std::string("A*QB"), 12.0f},
                                std::pair{std::string("A\0\0\0B", 5), 16.0f}}) {
    ReportCapture capture;
    start();
    gfx::CHARC(text);
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 7u) << text;
    EXPECT_EQ(lines[0], report(17, 2, 0, 145, 0, 0)[0]);
    EXPECT_EQ(lines[1], report(17, 2, 0, 145, 0, 0)[1]);
    EXPECT_NEAR(cur()[0], x, 1e-4);
  }
  // Two NULs are blanks.
  EXPECT_EQ(drawn(std::string("A\0\0B", 4)), drawn("A  B"));
}

TEST_F(Text, JustifiedTextKeepsTheReferencePoint) {
  gfx::CJUST(0.5f, 0.5f);
  start();
  gfx::CHARC("ABCD");
  ASSERT_FALSE(sent().empty());
  // Back by (4 W - 0.3 W) / 2 along the baseline, down by H / 2.
  EXPECT_EQ(sent()[0], pos(1, 10 - 3.7f, 50 - 2));
  EXPECT_NEAR(cur()[0], 10, 1e-5);
  EXPECT_NEAR(cur()[1], 50, 1e-5);
}

TEST_F(Text, NumbersAndFontsDrawAsTheirTexts) {
  auto number = [&](auto draw) {
    start();
    draw();
    return sent();
  };
  EXPECT_EQ(number([] { gfx::CHARI(42, 5); }), drawn("   42"));
  EXPECT_EQ(number([] { gfx::CHARF(3.14159f, 8, 2); }), drawn("    3.14"));
  EXPECT_EQ(number([] { gfx::CHARE(-12345.0f, 9, 2); }), drawn("-1.23E+04"));
  // A number is never scanned for escapes.
  gfx::CESCAP('1');
  EXPECT_EQ(number([] { gfx::CHARI(12, 2); }), (gfx::CESCAP('*'), drawn("12")));
  gfx::CLANG(2);
  const auto lang2 = drawn("[");
  gfx::CLANG(12);
  EXPECT_EQ(drawn("["), lang2);
  EXPECT_EQ(gfx::K().text.language, 12);
  const auto font0 = drawn("A");
  gfx::CFONT(9);
  EXPECT_EQ(drawn("A"), font0);
  gfx::CFONT(1);
  start();
  gfx::CHARC(" ");
  EXPECT_NEAR(cur()[0], 10 + 20 * 2.0f / 21, 1e-4);   // the font-1 blank is 20 units
}

TEST_F(Text, ShearLeansTheTopOfA) {
  gfx::CSHEA(0.5f);
  const auto ins = drawn("A");
  ASSERT_GE(ins.size(), 2u);
  const float ux = 2 * 0.7f / 4, uy = 4 * 0.5f / 6;
  EXPECT_EQ(ins[1], pos(3, 10 + 2 * ux + 3 * uy, 50 + 6 * uy));
}

TEST_F(Text, ClippedDeviceTextSendsTheCharactersInside) {
  gfx::SOFCHA(0);
  gfx::CLICTL(1);
  gfx::CSIZES(10, 10);
  gfx::LINE(65, 50, 0);
  rec(3).ins.clear();
  gfx::CHARC("ABCDEF");
  // 65, 75, 85 inside; 95 would reach 102.
  const auto& ins = sent();
  ASSERT_FALSE(ins.empty());
  EXPECT_EQ(ins.back(), words({7 + 16 + 256 * 3, 'A' * 256 + 'B', 'C' * 256}));
  EXPECT_NEAR(cur()[0], 125, 1e-4);
  // Font and language are sent before the first device text of the picture.
  EXPECT_EQ(ins[0], words({8 + 16 * 12 + 256 * 2}));
  EXPECT_EQ(ins[1], words({8 + 16 * 13 + 256 * 0}));
}

class MatrixText : public Text {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    rec(3).capability = 2;
    open_device();
  }
};

TEST_F(MatrixText, DeviceGetsTheStringWithItsMatrix) {
  const auto ins = drawn("ABC");
  std::vector<int> heads;
  for (const auto& i : ins) heads.push_back(i[0] & 255);
  // Letter fractions (due after the picture begin), the start point, matrix, string, end.
  const std::vector<int> expected = {4 + 16 * 7, 5 + 16, 4 + 16 * 12, 7 + 16 * 2, 4 + 16 * 14};
  ASSERT_EQ(heads, expected);
  EXPECT_EQ(ins[2][1], fbits(2.0f));   // W cos
  EXPECT_EQ(ins[2][6], fbits(4.0f));   // U.y
  EXPECT_EQ(ins[3], words({7 + 32 + 256 * 3, 'A' * 256 + 'B', 'C' * 256}));
  EXPECT_NEAR(cur()[0], 16, 1e-4);
  EXPECT_EQ(drawn("AB").size() > 4, true);   // two characters are stroked
}

using TextDeathTest = Text;

TEST_F(TextDeathTest, FontOutOfRangeEndsTheRunThroughTheWindup) {
  EXPECT_EXIT(
      {
        reports_to_stderr();
        svc::SetWindupHook([] { std::fprintf(stderr, "WINDUP RAN\n"); });
        gfx::CFONT(128);
      },
      ::testing::ExitedWithCode(1),
      "QELD ERROR +11\n.*SEVERITY +3\n.*\n.*ROUTINE NO. +196\n.*ARGUMENT NO. +1\n"
      ".*VALUE +128\n.*\nWINDUP RAN");
}

TEST_F(Text, AttributeInquiry) {
  gfx::SOFCHA(0);
  gfx::CESCAP('@');
  gfx::CLANG(0);
  gfx::CFONT(9);
  gfx::CSIZEL(0.6f, 0.4f);
  gfx::CSHEA(0.25f);
  gfx::CROTAD(90);
  gfx::CJUST(1, 0.5f);
  std::int32_t ia[5] = {-1, -1, -1, -1, -1};
  float ra[11];
  std::fill(std::begin(ra), std::end(ra), -1.0f);
  gfx::DATCHR(ia, 5, ra, 11);
  EXPECT_EQ(std::vector<std::int32_t>(ia, ia + 5),
            (std::vector<std::int32_t>{0, '@' | 0x20202000, 2, 9, -1}));
  const float expected[11] = {2, 4, 0.6f, 0.4f, 1, 0, 0.25f, 3.14159265f / 2, 1, 0.5f, -1};
  for (int i = 0; i < 11; ++i) EXPECT_NEAR(ra[i], expected[i], 1e-6) << i;
}

TEST_F(Text, ExtentAndBox) {
  float xlen = 0;
  int nlin = 0;
  gfx::DATCXC("AB*NABCD", xlen, nlin);
  EXPECT_EQ(nlin, 2);
  EXPECT_NEAR(xlen, 4 * 2 - 0.3f * 2, 1e-5);
  ReportCapture capture;
  gfx::DATCXC(std::string("AB\0\0\0", 5), xlen, nlin);
  EXPECT_EQ(capture.lines().size(), 7u);
  float xc, yc;
  float xb[4], yb[4];
  gfx::DATCBX(10, 50, 8, 2, xc, yc, xb, yb);
  // Depth below the first baseline: H + B H / 4 = 4.5; height 4.5 + 2.
  EXPECT_FLOAT_EQ(xb[0], 10);
  EXPECT_FLOAT_EQ(yb[0], 45.5f);
  EXPECT_FLOAT_EQ(xb[2], 18);
  EXPECT_FLOAT_EQ(yb[2], 52);
  EXPECT_FLOAT_EQ(xc, 10 + 8 + 0.3f * 2);
  EXPECT_FLOAT_EQ(yc, 46);
}

// A device that measures its own characters (capability 256): it keeps what reaches it and
// answers every text-extent request with the baseline (0.03 n, 0.04 n) in normalised units for
// n characters, whatever vectors it was given.
struct Measured {
  std::vector<std::vector<std::int32_t>> ins;
  struct Request {
    int count;
    std::vector<int> codes;
    std::array<float, 4> vectors;
  };
  std::vector<Request> requests;
  std::size_t ins_at_first_request = 0;
};
Measured& measured() {
  static Measured m;
  return m;
}
constexpr gfx::DriverOps kMeasuring{
    .open = [](const gfx::OpenRequest&) { return gfx::OpenAnswer{.capability = 256}; },
    .inquire = [](gfx::DriverBlock& d) { gfx::answer_inquiry(d, {}, 0, {1, 2, 3, 4, 5, 6}, 6); },
    .text_extent =
        [](gfx::DriverBlock& d) {
          Measured& m = measured();
          if (m.requests.empty()) m.ins_at_first_request = m.ins.size();
          Measured::Request r{d.CP(1), {}, {}};
          for (int i = 1; i <= -r.count; ++i) r.codes.push_back(d.iw(i));
          for (int i = 0; i < 4; ++i) r.vectors[static_cast<std::size_t>(i)] = std::bit_cast<float>(d.CP(2 + i));
          m.requests.push_back(r);
          d.CP(2) = fbits(0.03f * static_cast<float>(-r.count));
          d.CP(3) = fbits(0.04f * static_cast<float>(-r.count));
        },
    .record = [](const gfx::DriverBlock& d) { measured().ins.emplace_back(d.w.begin(), d.w.begin() + std::max(d.nw, 1)); },
};

class MeasuredText : public Text {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    measured() = Measured{};
    gfx::set_driver(3, [](int function) { gfx::run_driver(kMeasuring, function); });
    open_device();  // window 0..100 on the unit square: 100 window units to 1 normalised
    gfx::SOFCHA(0);
  }
};

TEST_F(MeasuredText, TheExtentIsTheDevicesAnswerPerLine) {
  gfx::CSIZEL(0.6f, 0.5f);
  gfx::CJUST(0.5f, 0);
  float xlen = 0;
  int nlin = 0;
  gfx::DATCXC("AB*NABCD", xlen, nlin);
  // Lines of 2 and 4 characters: answers of length 5 n window units, no gap taken off.
  EXPECT_EQ(nlin, 2);
  EXPECT_NEAR(xlen, 20, 1e-4);
  const auto& r = measured().requests;
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].count, -2);
  EXPECT_EQ(r[0].codes, (std::vector<int>{'A', 'B'}));
  EXPECT_EQ(r[1].codes, (std::vector<int>{'A', 'B', 'C', 'D'}));
  // The baseline n W and the up vector H in normalised units (W = 2, H = 4).
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(r[0].vectors[i], (std::array<float, 4>{0.04f, 0, 0, 0.04f})[i], 1e-6) << i;
    EXPECT_NEAR(r[1].vectors[i], (std::array<float, 4>{0.08f, 0, 0, 0.04f})[i], 1e-6) << i;
  }
  // The pending font and language, letter fractions and justification went to the device
  // before the first request, once.
  std::vector<int> heads;
  for (std::size_t i = 0; i < measured().ins_at_first_request; ++i) heads.push_back(measured().ins[i][0] & 255);
  for (const int head : {8 + 16 * 12, 8 + 16 * 13, 4 + 16 * 7, 4 + 16 * 4})
    EXPECT_EQ(std::count(heads.begin(), heads.end(), head), 1) << head;
  const std::size_t sent = measured().ins.size();
  gfx::DATCXC("ABC", xlen, nlin);
  EXPECT_NEAR(xlen, 15, 1e-4);
  EXPECT_EQ(measured().ins.size(), sent);

  // Turned by 90 degrees the given vectors turn with the text; the answer's length stands.
  gfx::CROTAD(90);
  gfx::DATCXC("ABC", xlen, nlin);
  ASSERT_EQ(r.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_NEAR(r[3].vectors[i], (std::array<float, 4>{0, 0.06f, -0.04f, 0})[i], 1e-6) << i;
  EXPECT_NEAR(xlen, 15, 1e-4);
}

TEST_F(MeasuredText, OnlyTheInquiryOfAnOpenPictureWithDeviceCharactersAsksTheDevice) {
  float xlen = 0;
  int nlin = 0;
  // Drawing measures a justified text itself: back by (4 W - 0.3 W) / 2.
  gfx::CJUST(0.5f, 0);
  start();
  gfx::CHARC("ABCD");
  EXPECT_TRUE(measured().requests.empty());
  EXPECT_NEAR(cur()[0], 10, 1e-4);
  // Software text, then no open picture: the characters' own widths less the trailing gap.
  gfx::SOFCHA(1);
  gfx::DATCXC("ABCD", xlen, nlin);
  EXPECT_NEAR(xlen, 4 * 2 - 0.3f * 2, 1e-5);
  gfx::SOFCHA(0);
  gfx::ENDPIC();
  gfx::DATCXC("ABCD", xlen, nlin);
  EXPECT_NEAR(xlen, 4 * 2 - 0.3f * 2, 1e-5);
  EXPECT_TRUE(measured().requests.empty());
}

// The diagram package measures its labels through the same inquiry: a row of labels the device
// finds too wide for the tick spacing is slanted, one its own widths would let stand is not.
TEST_F(MeasuredText, TheDevicesWidthsDecideWhetherALabelRowIsSlanted) {
  const float w[4] = {0, 1, 0, 1};
  gfx::WINDW(w);
  const float t[2] = {0, 10};
  gfx::DEFAXA(t, 2, 1);
  gfx::DEFAXA(t, 2, 2);
  gfx::CSIZES(0.01f, 0.02f);
  const std::string_view names[1] = {"ABC"};
  std::int32_t ia[1] = {0};
  float ra[10] = {};
  gfx::DATCHR(ia, 0, ra, 10);
  const float h = ra[1], f4 = ra[3];
  std::vector<float> grown;
  for (const int soft : {1, 0}) {
    gfx::SOFCHA(soft);
    measured().requests.clear();
    gfx::AXIS(1, 1);
    const float before = gfx::DG().ax.offset;
    gfx::AXILAB(names, 1);
    grown.push_back(std::fabs(gfx::DG().ax.offset - before));
    gfx::DATCHR(ia, 0, ra, 10);
    EXPECT_EQ(ra[7], 0.0f) << soft;  // the rotation is restored
  }
  // Software widths (3 W less the gap) leave the row along the axis: the gap, the row and half
  // a height. The device answers 0.15 for three characters, more than the tick spacing.
  EXPECT_NEAR(grown[0], (0.75f + f4) * h, 1e-6f);
  EXPECT_GT(measured().requests.size(), 0u);
  EXPECT_GT(grown[1], grown[0] + 0.05f);
}

TEST_F(Text, HostileTextsEndCleanly) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text.push_back(static_cast<char>((i * 37) % 256));
  for (const std::string& t : {text, std::string(500, '*'), std::string("*S\xff*S*S"),
                               std::string(1000, 'W') + "*"}) {
    ReportCapture capture;
    for (int font : {0, 1, 6}) {
      gfx::CFONT(font);
      for (int soft : {0, 1}) {
        gfx::SOFCHA(soft);
        start();
        gfx::CHARC(t);
        float xlen;
        int nlin;
        gfx::DATCXC(t, xlen, nlin);
      }
    }
  }
}

}  // namespace
