// The metafile driver and its element writer: encodings byte by byte, the header, the driver's
// element sequences, the three encodings of one picture decoded alike, metafiles of other
// programs read by the same strict decoder, output errors, and a picture rendered by a viewer.
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include "devices/cgm/cgmelm.h"
#include "devices/cgm/drvcgm.h"
#include "graphics/gfxcolour.h"
#include "graphics/gfxdevice.h"
#include "graphics/gfxline.h"
#include "graphics/gfxpicture.h"
#include "graphics/gfxpoly.h"
#include "graphics/gfxtext.h"
#include "graphics/gfxtrans.h"
#include "platform/edit.h"
#include "tests/devices/cgm_decoder.h"
#include "tests/devices/gs_helpers.h"
#include "tests/graphics/gfx_fixture.h"

using namespace gfxtest;
namespace fs = std::filesystem;

namespace {

constexpr int kMetafile = 35;
constexpr int kCharacter = 2, kBinary = 3, kClearText = 4;

std::string hex(const std::string& bytes) {
  std::string out;
  char buf[4];
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    out += buf;
  }
  if (!out.empty()) out.pop_back();
  return out;
}

struct Options {
  int encoding = kBinary;
  int metric = 0;
  int width = 0, height = 0;     // options 6 and 7
  int inverse = 1;               // option 8: white background, black colour 1
};

class Metafile : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    std::int32_t pid = 0;
    svc::GETPID(pid);
    dir_ = ::testing::TempDir() + "gfx_cgm_" + std::to_string(pid) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
    GfxTest::TearDown();
  }
  // Opens the device on a new file in the encoding of O, runs DRAW, releases the device; returns
  // the file's bytes.
  std::string plot(const std::string& name, Options o, const std::function<void()>& draw) {
    const std::string path = dir_ + name;
    int output = 0;
    if (o.encoding == kClearText) {
      output = plat::ru_free_unit();
      plat::OpenSpec spec;
      spec.file = path;
      spec.status = plat::OpenStatus::New;
      EXPECT_EQ(plat::ru_open(output, spec), 0);
    } else {
      output = gfx::PLFNAM(1, path);
      EXPECT_GE(output, 3);
    }
    const std::int32_t opt[8] = {output, o.metric, o.encoding, 0, 0, o.width, o.height, o.inverse};
    gfx::NITOPT(opt, 8);
    gfx::NITDEV(100 * o.encoding + kMetafile);
    draw();
    gfx::RLSDEV(100 * o.encoding + kMetafile);
    return read_file(path);
  }
  cgmtest::Decoded decoded(const std::string& name, Options o, const std::function<void()>& draw) {
    cgmtest::Decoded d = cgmtest::decode(plot(name, o, draw), o.encoding);
    EXPECT_TRUE(d.ok()) << d.error;
    return d;
  }
  std::string dir_;
};

// The elements of a picture body, as (class, id) pairs.
std::vector<std::pair<int, int>> body(const cgmtest::Decoded& d, int picture = 1) {
  std::vector<std::pair<int, int>> out;
  int seen = 0;
  bool in = false;
  for (const auto& e : d.elements) {
    if (e.cls == 0 && e.id == 4) in = ++seen == picture;
    else if (e.cls == 0 && e.id == 5) in = false;
    else if (in) out.emplace_back(e.cls, e.id);
  }
  return out;
}

// ---- The element writer ----

std::string written(int encoding, const std::function<void()>& write) {
  dev::cgm_writer_open(encoding, -1);
  write();
  return dev::cgmelm_take_buffer_for_tests();
}

TEST_F(Metafile, BinaryElementBytes) {
  auto bare = [](int cls, int id) {
    return written(kBinary, [=] {
      dev::CGMELM(cls, id);
      dev::CGMEND();
    });
  };
  EXPECT_EQ(hex(bare(0, 5)), "00 00 00 A0");   // END PICTURE
  EXPECT_EQ(hex(bare(0, 4)), "00 00 00 80");   // BEGIN PICTURE BODY
  EXPECT_EQ(hex(bare(0, 2)), "00 00 00 40");   // END METAFILE
  const std::string line = written(kBinary, [] {
    dev::CGMELM(4, 1);
    dev::CGMLEN(32);
    for (int i = 0; i < 4; ++i) dev::CGMPNT(static_cast<float>(i), -1.5f);
    dev::CGMEND();
  });
  ASSERT_EQ(line.size(), 36u);
  EXPECT_EQ(hex(line.substr(0, 4)), "40 3F 00 20");
  EXPECT_EQ(hex(line.substr(12, 8)), "00 01 00 00 FF FE 80 00");   // (1, -1.5) in fixed point
  const std::string scale = written(kBinary, [] {
    dev::CGMELM(2, 1);
    dev::CGMENM(1, "METRIC");
    dev::cgm_scale_factor(10.0f);
    dev::CGMEND();
  });
  EXPECT_EQ(hex(scale.substr(4)), "00 01 41 20 00 00");
  // A string of 2 characters gives 3 parameter bytes: a pad byte keeps the next element even.
  const std::string odd = written(kBinary, [] {
    dev::CGMELM(0, 3);
    dev::CGMSTR("P1");
    dev::CGMEND();
    dev::CGMELM(0, 4);
    dev::CGMEND();
  });
  EXPECT_EQ(hex(odd), "00 00 00 63 02 50 31 00 00 00 00 80");
  // Values beyond the precisions are held at their ends, not wrapped.
  const std::string held = written(kBinary, [] {
    dev::CGMELM(5, 2);
    const std::int32_t v[2] = {40000, -40000};
    dev::CGMINT(v);
    dev::CGMREA(1.0e6f);
    dev::CGMEND();
  });
  EXPECT_EQ(hex(held.substr(4)), "7F FF 80 01 7F FF FF FF");
}

TEST_F(Metafile, CharacterEncodingNumbers) {
  struct Case {
    std::int32_t v;
    const char* bytes;
  };
  for (const Case c : {Case{0, "40"}, Case{-1, "51"}, Case{15, "4F"}, Case{31, "60 5F"},
                       Case{512, "60 70 40"}, Case{-32767, "70 7F 7F 5F"}}) {
    EXPECT_EQ(hex(written(kCharacter, [&] { dev::CGMINT({&c.v, 1}); })), c.bytes) << c.v;
  }
  EXPECT_EQ(hex(written(kCharacter, [] { dev::CGMREA(1.0f); })), "62 60 60 40");
  EXPECT_EQ(hex(written(kCharacter, [] { dev::CGMREA(-0.5f); })), "71 60 60 40");
  // Opcodes, strings and colours: LINE COLOUR, TEXT FONT INDEX, COLOUR TABLE, a string, the
  // colour (255, 0, 128).
  EXPECT_EQ(hex(written(kCharacter, [] {
              dev::CGMELM(5, 4);
              dev::CGMEND();
              dev::CGMELM(5, 10);
              dev::CGMEND();
              dev::CGMELM(5, 34);
              dev::CGMEND();
            })),
            "35 23 0A 35 31 0A 36 30 0A");
  EXPECT_EQ(hex(written(kCharacter, [] { dev::CGMSTR("A\x1b"); })), "1B 58 41 20 1B 5C");
  EXPECT_EQ(hex(written(kCharacter, [] { dev::CGMCOL(255, 0, 128); })), "6C 64 64 64");
}

TEST_F(Metafile, ClearTextItems) {
  const std::string path = dir_ + "items.cgmt";
  plat::OpenSpec spec;
  spec.file = path;
  spec.status = plat::OpenStatus::New;
  const int unit = plat::ru_free_unit();
  ASSERT_EQ(plat::ru_open(unit, spec), 0);
  dev::cgm_writer_open(kClearText, unit);
  const std::int32_t one = 1;
  const std::int32_t list[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 99999};
  dev::CGMELM(1, 12);
  dev::CGMEND();
  dev::CGMELM(5, 3);
  dev::CGMINT({&one, 1});
  dev::CGMREA(2.5f);
  dev::CGMREA(-2.5f);
  dev::CGMINT(list);
  dev::CGMPNT(0.5f, -1);
  dev::CGMCOL(255, 0, 7);
  dev::CGMSTR("say \"hi\"");
  dev::CGMENM(2, "STROKE");
  dev::CGMEND();
  dev::CGMELM(1, 12);
  dev::CGMEND();
  ASSERT_EQ(plat::ru_close(unit), 0);
  const std::vector<std::string> expected = {
      " BegMF_Defaults",
      " ;",
      " LineWidth",
      "         1",
      "    0.25000E+01",
      "    -.25000E+01",
      "         1       2       3       4       5       6       7       8",
      "       9   32767",
      "    (0.50000E+00,-.10000E+01)",
      "    255,  0,  7",
      "    \"say \"\"hi\"\"\"",
      "    STROKE",
      " ;",
      " EndMF_Defaults",
      " ;"};
  EXPECT_EQ(split_lines(read_file(path)), expected);
}

// The writer's own rounding of clear-text reals gives the edit module's E11.5 field: edge values,
// ties of the exact binary value, the fixed-point grid of the coordinates and a sweep over the
// floats of the whole range, both signs.
TEST_F(Metafile, ClearTextRealsAsTheEditModuleWritesThem) {
  const std::vector<std::pair<float, std::string>> table = {
      {0.0f, "0.00000E+00"},       {-0.0f, "0.00000E+00"},      {2.5f, "0.25000E+01"},
      {-2.5f, "-.25000E+01"},      {1.03125f, "0.10312E+01"},   {1.09375f, "0.10938E+01"},
      {32767.5f, "0.32768E+05"},   {99999.0f, "0.32768E+05"},   {-1e30f, "-.32768E+05"},
      {9.99995f, "0.10000E+02"},   {1e-30f, "0.10000E-29"},     {1.4e-45f, "0.14013E-44"},
      {std::numeric_limits<float>::infinity(), "0.32768E+05"},
      {std::numeric_limits<float>::quiet_NaN(), "0.00000E+00"}};
  for (const auto& [value, text] : table) EXPECT_EQ(dev::cgm_clear_real_for_tests(value), text) << value;
  auto same = [](float value) {
    const std::string ours = dev::cgm_clear_real_for_tests(value);
    const std::string edit = plat::edit_e(value, 11, 5);
    if (ours != edit) ADD_FAILURE() << value << ": " << ours << " against " << edit;
    return ours == edit;
  };
  int wrong = 0;
  for (int k = 0; k <= (1 << 21) && wrong < 5; k += 1) {
    wrong += !same(static_cast<float>(k) / 65536.0f) + !same(-static_cast<float>(k) / 2048.0f);
  }
  for (std::uint32_t bits = 1; bits < 0x47000000u && wrong < 5; bits += 4099) {
    const float f = std::bit_cast<float>(bits);
    wrong += !same(f) + !same(-f);
  }
}

// ---- The header and the pictures ----

TEST_F(Metafile, HeaderInEveryEncoding) {
  for (int encoding : {kCharacter, kBinary, kClearText}) {
    SCOPED_TRACE(encoding);
    // A clear of a picture nothing was drawn in keeps it; after a drawing it begins the next.
    const auto d = decoded("head" + std::to_string(encoding), {.encoding = encoding}, [] {
      gfx::CLRDEV(100 * kBinary + kMetafile, 0);
      gfx::BGNPIC(1);
      gfx::MARKER(3);
      gfx::ENDPIC();
      gfx::CLRDEV(100 * kBinary + kMetafile, 0);
      gfx::CLRDEV(100 * kBinary + kMetafile, 0);
    });
    ASSERT_TRUE(d.ok());
    const auto& begin = d.elements.front();
    EXPECT_EQ(begin.str(0).substr(0, 4), "CGM ");
    EXPECT_EQ(begin.str(0).substr(4), gfx::CRETXT(5).substr(0, 60));
    EXPECT_EQ(d.all(1, 2).at(0).str(0), "QELD-F: CGM driver 1994-06");
    EXPECT_EQ(d.all(1, 9).at(0).num(0), 255);
    const auto charsets = d.all(1, 14).at(0);
    ASSERT_EQ(charsets.params.size(), 22u);
    EXPECT_EQ(charsets.str(1), "B");
    EXPECT_EQ(charsets.str(3), "`");
    EXPECT_EQ(charsets.str(21), "H");
    EXPECT_EQ(d.all(2, 6).at(0).params.size(), 4u);   // VDC EXTENT (0, 0) to (1.42, 1)
    EXPECT_NEAR(d.all(2, 6).at(0).num(2), 1.42, 1e-4);
    const auto pictures = d.all(0, 3);
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0].str(0), "PICTURE 001");
    EXPECT_EQ(pictures[1].str(0), "PICTURE 002");
    EXPECT_EQ(d.count(4, 3), 1);
    EXPECT_FALSE(body(d, 1).empty());
    // A picture with nothing drawn: its brackets and the background colour.
    EXPECT_TRUE(body(d, 2).empty());
    std::vector<std::pair<int, int>> all;
    for (const auto& e : d.elements) all.emplace_back(e.cls, e.id);
    const std::vector<std::pair<int, int>> tail = {{0, 5}, {0, 3}, {2, 7}, {0, 4}, {0, 5}, {0, 2}};
    const std::vector<std::pair<int, int>> last(all.end() - 6, all.end());
    EXPECT_EQ(last, tail);
  }
}

TEST_F(Metafile, MetricPagesAndLeftOutExtent) {
  std::array<std::int32_t, 24> words{};
  std::array<float, 7> reals{};
  const auto d = decoded("metric.cgm", {.metric = 1, .width = -20}, [&] {
    gfx::DATDEV(words, 24, reals, 7);
  });
  // The inquiry: 20 x 19 cm, U = 19 cm, and the raster of 512 cells.
  EXPECT_EQ(words[12], 33);
  EXPECT_EQ(words[17], 255);
  EXPECT_NEAR(reals[0], 20.0 / 19, 1e-6);
  EXPECT_NEAR(reals[1], 1.0, 1e-6);
  EXPECT_NEAR(reals[3], 0.19, 1e-6);
  EXPECT_NEAR(reals[4], 1 / 512.1, 1e-6);
  EXPECT_EQ(d.count(2, 6), 0);   // no VDC EXTENT
  ASSERT_EQ(d.count(2, 1), 1);   // SCALE MODE metric, 10.0
  EXPECT_EQ(d.all(2, 1)[0].num(0), 1);
  EXPECT_EQ(d.all(2, 1)[0].num(1), 10.0);
}

// ---- The driver's element sequences ----

TEST_F(Metafile, LinesAndMarkers) {
  const auto d = decoded("lines.cgm", {}, [] {
    gfx::BGNPIC(1);
    gfx::LINE(0.1f, 0.1f, 0);
    gfx::MARKER(3);                 // a move and a marker: no POLYLINE
    gfx::LINE(0, 0, 0);
    for (int i = 1; i <= 130; ++i) gfx::LINE(i / 200.0f, (i % 7) / 10.0f, 1);
    gfx::LINE(0.5f, 0.5f, 0);
    gfx::LINE(0.6f, 0.5f, 2);       // points: one two-point POLYLINE per draw
    gfx::LINE(0.7f, 0.5f, 2);
    gfx::ENDPIC();
    gfx::CLRDEV(100 * kBinary + kMetafile, 0);
    gfx::BGNPIC(2);
    gfx::LINE(0.2f, 0.2f, 0);
    gfx::MARKER(3);
    gfx::ENDPIC();
  });
  const auto lines = d.all(4, 1);
  ASSERT_EQ(lines.size(), 4u);
  ASSERT_EQ(lines[0].params.size(), 2u * 128);
  ASSERT_EQ(lines[1].params.size(), 2u * 4);
  // The second starts where the first ended.
  EXPECT_EQ(lines[1].num(0), lines[0].num(2 * 127));
  EXPECT_EQ(lines[1].num(1), lines[0].num(2 * 127 + 1));
  EXPECT_NEAR(lines[1].num(6), 130 / 200.0, 1e-4);
  for (int k : {2, 3}) {
    ASSERT_EQ(lines[k].params.size(), 4u);
    EXPECT_EQ(lines[k].num(0), lines[k].num(2));
    EXPECT_EQ(lines[k].num(1), lines[k].num(3));
  }
  EXPECT_NEAR(lines[3].num(0), 0.7, 1e-4);
  // The marker comes before any line; every picture sends its first MARKER SIZE.
  const auto first = body(d, 1);
  const auto mark = std::find(first.begin(), first.end(), std::pair{4, 3});
  ASSERT_NE(mark, first.end());
  EXPECT_EQ(std::find(first.begin(), mark, std::pair{4, 1}), mark);
  EXPECT_NE(std::find(first.begin(), mark, std::pair{5, 7}), mark);
  // The first POLYLINE follows its LINE COLOUR and LINE WIDTH, even at their default values.
  const auto line = std::find(first.begin(), first.end(), std::pair{4, 1});
  EXPECT_NE(std::find(first.begin(), line, std::pair{5, 3}), line);
  EXPECT_NE(std::find(first.begin(), line, std::pair{5, 4}), line);
  const auto second = body(d, 2);
  EXPECT_NE(std::find(second.begin(), second.end(), std::pair{5, 7}), second.end());
  EXPECT_EQ(std::find(second.begin(), second.end(), std::pair{4, 1}), second.end());
}

// An arc or circle by the instructions the kernel sends: the current point, point A and the
// centre B, then the arc attribute.
void arc(float sx, float sy, float ex, float ey, float cx, float cy) {
  const float m[3] = {sx, sy, 0}, a[3] = {ex, ey, 0}, c[3] = {cx, cy, 0};
  gfx::SNDPAR(5, 1, std::span<const float>(m));
  gfx::SNDPAR(5, 5, std::span<const float>(a));
  gfx::SNDPAR(5, 9, std::span<const float>(c));
  gfx::SNDATR(8, 8, 0);
}

TEST_F(Metafile, ArcsAndCircles) {
  const auto d = decoded("arcs.cgm", {}, [] {
    gfx::BGNPIC(1);
    arc(0.6f, 0.5f, 0.6f, 0.5f, 0.5f, 0.5f);   // back at its start: a circle
    arc(0.6f, 0.5f, 0.5f, 0.6f, 0.5f, 0.5f);   // a quarter arc
    gfx::ENDPIC();
  });
  const auto circles = d.all(4, 12);
  ASSERT_EQ(circles.size(), 1u);
  EXPECT_NEAR(circles[0].num(2), 0.1, 1e-4);
  EXPECT_EQ(d.count(5, 22), 0);   // hollow is the default interior style
  EXPECT_EQ(d.count(5, 23), 1);   // the picture's first fill colour
  const auto arcs = d.all(4, 15);
  ASSERT_EQ(arcs.size(), 1u);
  const std::vector<double> expected = {0.5, 0.5, 0.1, 0, 0, 0.1, 0.1};
  ASSERT_EQ(arcs[0].params.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_NEAR(arcs[0].num(k), expected[k], 1e-4) << k;
}

TEST_F(Metafile, FillAreaKeepsEveryVertex) {
  constexpr int kVertices = 5000;
  std::vector<float> x(kVertices), y(kVertices);
  for (int i = 0; i < kVertices; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / kVertices;
    x[static_cast<std::size_t>(i)] = 0.5f + 0.4f * std::cos(a);
    y[static_cast<std::size_t>(i)] = 0.5f + 0.4f * std::sin(a);
  }
  for (int encoding : {kCharacter, kBinary, kClearText}) {
    SCOPED_TRACE(encoding);
    const auto d = decoded("fill" + std::to_string(encoding), {.encoding = encoding}, [&] {
      gfx::BGNPIC(1);
      gfx::POLY(x, y, kVertices, 1);
      gfx::ENDPIC();
    });
    const auto polygons = d.all(4, 7);
    ASSERT_EQ(polygons.size(), 1u);
    ASSERT_EQ(polygons[0].params.size(), 2u * kVertices);
    // The boundary starts with the first draw, to vertex 2, and closes at vertex 1.
    EXPECT_NEAR(polygons[0].num(2 * 1234), x[1235], 1e-4);
    EXPECT_NEAR(polygons[0].num(2 * 4998 + 1), y[4999], 1e-4);
    EXPECT_NEAR(polygons[0].num(2 * 4999), x[0], 1e-4);
  }
}

TEST_F(Metafile, AnOpenFillAreaIsWrittenBeforeAnyOtherElement) {
  const auto d = decoded("open.cgm", {}, [] {
    gfx::BGNPIC(1);
    gfx::SNDATR(8, 11, 1);
    const float p[4][3] = {{0.1f, 0.1f, 0}, {0.5f, 0.1f, 0}, {0.5f, 0.5f, 0}, {0.1f, 0.1f, 0}};
    gfx::SNDPAR(5, 1, std::span<const float>(p[0]));
    for (int i = 1; i < 4; ++i) gfx::SNDPAR(5, 3, std::span<const float>(p[i]));
    const std::int32_t table[4] = {5, 10, 20, 30};
    gfx::SNDPAR(11, 1, std::span<const std::int32_t>(table));   // a colour table before the end
    gfx::SNDATR(8, 11, 0);
    gfx::ENDPIC();
  });
  const std::vector<std::pair<int, int>> expected = {{5, 22}, {5, 23}, {4, 7}, {5, 34}};
  EXPECT_EQ(body(d), expected);
  EXPECT_EQ(d.all(4, 7).at(0).params.size(), 6u);
}

// A user pattern whose last cells never come, with a line drawn while it is open: whatever the
// driver writes next goes after the pattern (its missing cells colour 0) and that line.
TEST_F(Metafile, WhatIsHeldBackGoesOutBeforeTheNextElement) {
  struct Case {
    const char* what;
    std::function<void()> next;
    std::pair<int, int> element;
  };
  const std::vector<Case> cases = {
      {"marker", [] { gfx::MARKER(3); }, {4, 3}},
      {"text",
       [] {
         gfx::CSIZES(0.03f, 0.04f);
         gfx::SOFCHA(0);
         gfx::CHARC("A");
       },
       {4, 4}},
      {"arc", [] { arc(0.6f, 0.2f, 0.7f, 0.3f, 0.7f, 0.2f); }, {4, 15}},
      {"cells",
       [] {
         const std::int32_t cells[4] = {1, 1, 2, 3};
         gfx::SNDPAR(11, 6, std::span<const std::int32_t>(cells));
       },
       {4, 9}},
      {"colour table",
       [] {
         const std::int32_t table[4] = {5, 10, 20, 30};
         gfx::SNDPAR(11, 1, std::span<const std::int32_t>(table));
       },
       {5, 34}},
      {"fill area",
       [] {
         const float x[3] = {0.1f, 0.4f, 0.4f}, y[3] = {0.6f, 0.6f, 0.9f};
         gfx::POLY(x, y, 3, 1);
       },
       {4, 7}},
      {"line colour",
       [] {
         gfx::COTIND(3);
         gfx::LINE(0.9f, 0.9f, 1);
       },
       {5, 4}},
  };
  for (int encoding : {kCharacter, kBinary, kClearText}) {
    for (const Case& c : cases) {
      const std::string name = std::string(c.what) + " in encoding " + std::to_string(encoding);
      SCOPED_TRACE(name);
      const auto d = decoded(name, {.encoding = encoding}, [&] {
        gfx::BGNPIC(1);
        gfx::LINE(0.1f, 0.1f, 0);
        gfx::LINE(0.5f, 0.5f, 1);
        const std::int32_t piece[4] = {3 + 256, 2, 2, 1};   // more cells to follow
        gfx::SNDPAR(11, 2, std::span<const std::int32_t>(piece));
        gfx::LINE(0.6f, 0.2f, 1);
        c.next();
        gfx::ENDPIC();
      });
      const auto b = body(d);
      const auto pattern = std::find(b.begin(), b.end(), std::pair{5, 32});
      ASSERT_NE(pattern, b.end());
      ASSERT_GE(b.end() - pattern, 3);
      EXPECT_EQ(*(pattern - 1), (std::pair{4, 1}));
      EXPECT_EQ(*(pattern + 1), (std::pair{4, 1}));
      EXPECT_NE(std::find(pattern + 2, b.end(), c.element), b.end());
      const auto table = d.all(5, 32).at(0);
      EXPECT_EQ(table.num(table.params.size() - 4), 1);
      EXPECT_EQ(table.num(table.params.size() - 1), 0);
      const auto lines = d.all(4, 1);
      ASSERT_GE(lines.size(), 2u);
      EXPECT_NEAR(lines[1].num(0), 0.5, 1e-4);   // the line drawn while the pattern was open
      EXPECT_NEAR(lines[1].num(2), 0.6, 1e-4);
    }
  }
}

// Text whose attributes were all sent before, while a pattern's cells are still coming: the
// TEXT element, the only one the element writer opens itself, comes after the pattern.
TEST_F(Metafile, TextInAttributesAlreadySentFollowsAnOpenPattern) {
  for (int encoding : {kCharacter, kBinary, kClearText}) {
    SCOPED_TRACE(encoding);
    const auto d = decoded("text" + std::to_string(encoding), {.encoding = encoding}, [] {
      gfx::BGNPIC(1);
      gfx::CSIZES(0.03f, 0.04f);
      gfx::SOFCHA(0);
      gfx::LINE(0.2f, 0.8f, 0);
      gfx::CHARC("A");
      const std::int32_t piece[4] = {3 + 256, 2, 2, 1};
      gfx::SNDPAR(11, 2, std::span<const std::int32_t>(piece));
      gfx::LINE(0.2f, 0.6f, 0);
      gfx::CHARC("B");
      gfx::ENDPIC();
    });
    const auto b = body(d);
    const auto pattern = std::find(b.begin(), b.end(), std::pair{5, 32});
    ASSERT_NE(pattern, b.end());
    ASSERT_NE(pattern + 1, b.end());
    EXPECT_EQ(*(pattern + 1), (std::pair{4, 4}));
    EXPECT_EQ(d.all(4, 4).at(1).str(3), "B");
  }
}

// One picture with every kind of element the driver writes.
void everything() {
  gfx::BGNPIC(1);
  const std::array<float, 2> red = {1, 0.5f}, green = {0, 0.5f}, blue = {0, 1};
  gfx::COTRGB(8, red, green, blue, 2);
  gfx::COTIND(2);
  gfx::LINE(0.1f, 0.1f, 0);
  gfx::LINE(0.9f, 0.2f, 1);
  gfx::LINE(0.5f, 0.9f, 3);
  gfx::COTIND(9);
  gfx::MARKER(4);
  gfx::CSIZES(0.03f, 0.04f);
  gfx::SOFCHA(0);
  gfx::LINE(0.2f, 0.6f, 0);
  gfx::CHARC("Label \"A\"");
  const float px[4] = {0.1f, 0.4f, 0.4f, 0.1f}, py[4] = {0.1f, 0.1f, 0.4f, 0.4f};
  gfx::POLY(px, py, 4, 1);
  // Fill areas by the instructions of a device that hatches and fills with patterns itself.
  auto area = [&](int v) {
    gfx::SNDATR(8, 11, v);
    for (int i = 0; i <= 4; ++i) {
      const float p[3] = {px[i % 4] + 0.5f, py[i % 4], 0};
      gfx::SNDPAR(5, i == 0 ? 1 : 3, std::span<const float>(p));
    }
    gfx::SNDATR(8, 11, 0);
  };
  gfx::SNDATR(12, 1, 1);            // hatch mode: hatch 3
  area(130);
  gfx::SNDATR(12, 1, 0);            // generated pattern 1 in colours 0 and 3
  area(200);
  const std::int32_t pattern[7] = {3, 2, 2, 1, 2, 3, 4};
  gfx::SNDPAR(11, 2, std::span<const std::int32_t>(pattern, 7));
  area(3);                          // user pattern 1
  const std::int32_t cells[6] = {10, 20, 1, 2, 3, 4};
  gfx::SNDPAR(11, 6, std::span<const std::int32_t>(cells, 6));
  gfx::ENDPIC();
}

// The element lists of two decodings match, parameters within what clear text keeps.
void expect_same(const cgmtest::Decoded& a, const cgmtest::Decoded& b) {
  // The precisions and the element list are stated in each encoding's own terms.
  auto own_terms = [](const cgmtest::Element& e) {
    return (e.cls == 1 && e.id >= 4 && e.id <= 8) || (e.cls == 1 && e.id == 11) ||
           (e.cls == 3 && e.id == 2) || (e.cls == 0 && e.id == 1);
  };
  ASSERT_EQ(a.elements.size(), b.elements.size());
  for (std::size_t k = 0; k < a.elements.size(); ++k) {
    const auto& x = a.elements[k];
    const auto& y = b.elements[k];
    ASSERT_EQ(std::pair(x.cls, x.id), std::pair(y.cls, y.id)) << k;
    if (own_terms(x)) continue;
    ASSERT_EQ(x.params.size(), y.params.size()) << x.cls << "," << x.id;
    for (std::size_t j = 0; j < x.params.size(); ++j) {
      EXPECT_EQ(x.params[j].text, y.params[j].text) << x.cls << "," << x.id;
      EXPECT_NEAR(x.params[j].number, y.params[j].number, 2e-5 + 1e-4 * std::fabs(x.params[j].number))
          << x.cls << "," << x.id << " parameter " << j;
    }
  }
}

TEST_F(Metafile, ThreeEncodingsDecodeAlike) {
  const auto c = decoded("all.cgmc", {.encoding = kCharacter}, everything);
  const auto b = decoded("all.cgm", {.encoding = kBinary}, everything);
  const auto t = decoded("all.cgmt", {.encoding = kClearText}, everything);
  ASSERT_TRUE(c.ok() && b.ok() && t.ok());
  expect_same(b, c);
  expect_same(b, t);
  // Everything was drawn: lines, marker, text with its quotes, hatch, pattern tables, the user
  // pattern, the colour table and the cell array.
  for (auto [cls, id] : {std::pair{4, 1}, {4, 3}, {4, 4}, {5, 24}, {5, 32}, {5, 34}, {4, 9}, {4, 7}})
    EXPECT_GT(b.count(cls, id), 0) << cls << "," << id;
  EXPECT_EQ(b.all(4, 4).at(0).str(3), "Label \"A\"");
  EXPECT_EQ(b.count(5, 32), 2);
  const auto cell = b.all(4, 9).at(0);
  EXPECT_EQ(cell.num(6), 4);   // four columns
  EXPECT_EQ(cell.num(9), 1);    // the first cell's colour
}

// ---- Metafiles of other programs ----

bool have(const char* tool) { return fs::exists(std::string("/usr/bin/") + tool); }

TEST_F(Metafile, DecoderReadsOtherProgramsFilesAndRefusesDamagedOnes) {
  if (!have("gnuplot") || !have("graph")) GTEST_SKIP() << "gnuplot or plotutils is not installed";
  const std::string g = dir_ + "gnuplot.cgm", p = dir_ + "plot.cgm", pt = dir_ + "plot.cgmt";
  ASSERT_EQ(mxtest::run_process({"/usr/bin/gnuplot", "-e",
                                 "set terminal cgm; set output '" + g +
                                     "'; plot sin(x) title 'sin', cos(x) with points"}),
            0);
  const std::string points = dir_ + "points.txt";
  { std::ofstream(points) << "0 0\n1 1\n2 0\n3 2\n"; }
  ASSERT_EQ(mxtest::run_process({"/usr/bin/graph", "-T", "cgm", points}, {.folder = {}, .input = {}, .output = p, .error = {}, .env = {}}), 0);
  ASSERT_EQ(mxtest::run_process({"/usr/bin/graph", "-T", "cgm", points},
                                {.folder = {}, .input = {}, .output = pt, .error = {}, .env = {"CGM_ENCODING=clear_text"}}),
            0);
  for (auto [path, encoding] : {std::pair{g, kBinary}, {p, kBinary}, {pt, kClearText}}) {
    const std::string bytes = read_file(path);
    const auto d = cgmtest::decode(bytes, encoding);
    EXPECT_TRUE(d.ok()) << path << ": " << d.error;
    EXPECT_GT(d.count(4, 1) + d.count(4, 2), 0) << path;
    EXPECT_EQ(d.elements.back().cls * 100 + d.elements.back().id, 2) << path;
    // Cut short.
    EXPECT_FALSE(cgmtest::decode(bytes.substr(0, bytes.size() * 2 / 3), encoding).ok()) << path;
  }
  // A length word raised past the file: the first long-form element of the binary files.
  for (const std::string& path : {g, p}) {
    std::string bytes = read_file(path);
    std::size_t k = 0;
    while (k + 4 <= bytes.size()) {
      const int word = (static_cast<unsigned char>(bytes[k]) << 8) | static_cast<unsigned char>(bytes[k + 1]);
      if ((word & 31) == 31) break;
      k += 2 + (word & 31) + ((word & 31) % 2);
    }
    ASSERT_LT(k + 4, bytes.size());
    bytes[k + 2] = 0x7F;
    bytes[k + 3] = static_cast<char>(0xF0);
    EXPECT_FALSE(cgmtest::decode(bytes, kBinary).ok()) << path;
  }
  // Strict on its own files too: an unknown element, a string without its end.
  const std::string ours = plot("ours.cgmt", {.encoding = kClearText}, everything);
  EXPECT_TRUE(cgmtest::decode(ours, kClearText).ok());
  std::string unknown = ours;
  unknown.replace(unknown.find(" LineColr"), 9, " LineColur");
  EXPECT_FALSE(cgmtest::decode(unknown, kClearText).ok());
  const std::string chars = plot("ours.cgmc", {.encoding = kCharacter}, everything);
  std::string open_string = chars;
  open_string.erase(open_string.rfind("\x1b\\"));
  EXPECT_FALSE(cgmtest::decode(open_string, kCharacter).ok());
}

// ---- Output errors ----

TEST_F(Metafile, WithoutAnOpenOutputNothingIsWrittenAndItIsReported) {
  for (int encoding : {kBinary, kClearText}) {
    SCOPED_TRACE(encoding);
    ReportCapture cap;
    ::testing::internal::CaptureStdout();
    // A closed handle, and for clear text the standard output unit.
    const std::int32_t opt[3] = {encoding == kBinary ? 7 : 6, 0, encoding};
    gfx::NITOPT(opt, 3);
    gfx::NITDEV(100 * encoding + kMetafile);
    gfx::BGNPIC(1);
    gfx::LINE(1, 1, 1);
    gfx::ENDPIC();
    gfx::RLSDEV(100 * encoding + kMetafile);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    const auto lines = cap.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], report(34, 2, 0, 0, 0, 0)[0]);
  }
}

TEST_F(Metafile, FullDiskIsReportedAtTheRelease) {
  for (int encoding : {kCharacter, kClearText}) {
    SCOPED_TRACE(encoding);
    ReportCapture cap;
    std::string text;
    text = plot("full" + std::to_string(encoding), {.encoding = encoding}, [] {
      plat::fail_always(plat::Sys::Write, ENOSPC);
      gfx::BGNPIC(1);
      for (int i = 0; i < 500; ++i) gfx::LINE(i / 500.0f, (i % 3) / 3.0f, i == 0 ? 0 : 1);
      gfx::ENDPIC();
    });
    plat::clear_faults();
    const auto lines = cap.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], report(35, 2, 0, 0, 0, 0)[0]);
    EXPECT_FALSE(cgmtest::decode(text, encoding).ok());
    // The run goes on: the device is released and another metafile can be written.
    EXPECT_EQ(gfx::K().cur_slot, 0);
    EXPECT_TRUE(decoded("after" + std::to_string(encoding), {.encoding = encoding}, everything).ok());
  }
}

TEST_F(Metafile, DriverIsPresent) {
  int status = 0;
  gfx::INQDRV(kMetafile, status);
  EXPECT_EQ(status, 1);
}

// ---- A picture rendered by a viewer ----

TEST_F(Metafile, BinaryMetafileRendersWhereItWasDrawn) {
  if (!have("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  const std::string bytes = plot("frame.cgm", {}, [] {
    gfx::BGNPIC(1);
    gfx::COTIND(1);
    gfx::SNDATR(12, 2, 30);   // lines three times the standard width
    // A frame over the unit square and a diagonal inside it.
    gfx::LINE(0.1f, 0.1f, 0);
    for (auto [x, y] : {std::array<float, 2>{0.9f, 0.1f}, {0.9f, 0.9f}, {0.1f, 0.9f}, {0.1f, 0.1f}})
      gfx::LINE(x, y, 1);
    gfx::LINE(0.2f, 0.2f, 0);
    gfx::LINE(0.8f, 0.8f, 1);
    gfx::ENDPIC();
  });
  ASSERT_TRUE(cgmtest::decode(bytes, kBinary).ok());
  const std::string profile = "-env:UserInstallation=file://" + dir_ + "profile";
  const std::string log = dir_ + "soffice.log";
  const int status = mxtest::run_process({"/usr/bin/soffice", profile, "--headless", "--convert-to",
                                          "png", "--outdir", dir_, dir_ + "frame.cgm"},
                                         {.folder = {}, .input = {}, .output = log, .error = log, .env = {}});
  ASSERT_EQ(status, 0) << read_file(log);
  ASSERT_TRUE(fs::exists(dir_ + "frame.png")) << read_file(log);
  const std::string ppm = dir_ + "frame.ppm";
  ASSERT_EQ(mxtest::run_process({"/usr/bin/convert", dir_ + "frame.png", "-flatten", ppm}), 0);
  const gstest::Ppm img = gstest::read_ppm(ppm);
  ASSERT_GT(img.width, 50);
  // The viewer places the picture on its page at a scale of its own: the frame's top, left and
  // right edges give it.
  int left = img.width, right = -1, top = img.height;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (img.dark(x, y)) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
      }
  ASSERT_GT(right - left, 100) << "nothing drawn";
  const double scale = (right - left) / 0.8;   // pixels per library unit
  auto dark_near = [&](double fx, double fy) {
    const int x = left + static_cast<int>((fx - 0.1) * scale);
    const int y = top + static_cast<int>((0.9 - fy) * scale);
    for (int dy = -3; dy <= 3; ++dy)
      for (int dx = -3; dx <= 3; ++dx)
        if (img.dark(x + dx, y + dy)) return true;
    return false;
  };
  // Along the diagonal, wherever the page shows it; nothing between the diagonal and the frame.
  int seen = 0;
  for (double t = 0.25; t <= 0.75; t += 0.05) {
    if (top + (0.9 - t) * scale >= img.height - 4) continue;
    EXPECT_TRUE(dark_near(t, t)) << t;
    seen += 1;
  }
  EXPECT_GE(seen, 4);
  EXPECT_TRUE(dark_near(0.5, 0.9));    // the frame's top edge
  EXPECT_FALSE(dark_near(0.7, 0.5));
  EXPECT_FALSE(dark_near(0.3, 0.7));
}

}  // namespace
