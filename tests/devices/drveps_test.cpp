// The PostScript driver: number forms, the prolog, command forms, pages and trailer, and a
// whole plot checked by rendering it with ghostscript.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>

#include "graphics/gfxcolour.h"
#include "graphics/gfxdevice.h"
#include "graphics/gfxline.h"
#include "graphics/gfxpicture.h"
#include "graphics/gfxtrans.h"
#include "tests/devices/gs_helpers.h"
#include "tests/graphics/gfx_fixture.h"

using namespace gfxtest;
using namespace gstest;
namespace fs = std::filesystem;

namespace {

constexpr int kPostScript = 90;

struct Options {
  int encapsulated = 1, colour = 0, paper = 0;
};

class PostScript : public FileGfxTest {
 protected:
  // Opens the device on a new file, runs DRAW, releases the device; returns the file's path.
  std::string plot(const std::string& name, Options o, const std::function<void()>& draw) {
    const std::string path = dir_ + name;
    const int fd = gfx::PLFNAM(1, path);
    EXPECT_GE(fd, 3);
    const std::int32_t opt[4] = {fd, o.encapsulated, o.colour, o.paper};
    gfx::NITOPT(opt, 4);
    gfx::NITDEV(kPostScript);
    draw();
    gfx::RLSDEV(kPostScript);
    return path;
  }
};

std::string rea(float v, int d) {
  (void)dev::drveps_take_buffer_for_tests();
  dev::EPSREA(v, d);
  return dev::drveps_take_buffer_for_tests();
}

TEST_F(PostScript, NumberForms) {
  struct Case {
    float v;
    int d;
    const char* text;
  };
  for (const Case c : {Case{1.5f, 1, "1.5 "}, Case{2.0f, 1, "2 "}, Case{0.04f, 1, "0 "},
                       Case{-0.04f, 1, "-0 "}, Case{2.613f, 3, "2.613 "}, Case{0.25f, 2, "0.25 "},
                       Case{-12.34f, 1, "-12.3 "}, Case{9.96f, 1, "10 "},
                       Case{1234567.0f, 1, "1234567 "}, Case{3.0e12f, 1, "3000000053248 "}}) {
    EXPECT_EQ(rea(c.v, c.d), c.text) << c.v;
  }
  dev::EPSINT(-1234567);
  dev::EPSHEX(171);
  EXPECT_EQ(dev::drveps_take_buffer_for_tests(), "-1234567 ab");
}

// The prolog as it is to be written, kept apart from the driver: the monochrome form of 123
// lines (with its place-holders) and the 31 colour lines that replace its lines 102-119.
std::vector<std::string> expected_prolog(const char* name) {
  return split_lines(read_file(std::string(MARLINEX_SOURCE_DIR) + "/tests/devices/data/" + name));
}

TEST_F(PostScript, MonochromeLandscapeProlog) {
  const auto lines = split_lines(read_file(plot("mono.ps", {}, [] {})));
  const auto mono = expected_prolog("eps_prolog_mono.txt");
  ASSERT_EQ(mono.size(), 123u);
  ASSERT_GT(lines.size(), 126u);
  // Lines with place-holders or variants; every other line is the fixed text.
  const std::map<int, std::string> varying = {
      {3, "%%Creator: TALVO(QELD-F)"},
      {5, "%%For: ?"},
      {11, "/PgSta{/qdag save def 20 816 translate -90 rotate"},
      {93, "/PxR 300 150 div def"}};
  for (int i = 1; i <= 123; ++i) {
    if (i == 4) {
      EXPECT_TRUE(lines[3].starts_with("%%CreationDate: ")) << lines[3];
    } else if (auto it = varying.find(i); it != varying.end()) {
      EXPECT_EQ(lines[i - 1], it->second) << i;
    } else {
      EXPECT_EQ(lines[i - 1], mono[i - 1]) << i;
    }
    EXPECT_FALSE(lines[i - 1].ends_with(" ")) << i;
  }
  EXPECT_EQ(lines[78][0], ' ');
  EXPECT_EQ(lines[60], "/Gv{setgray}def");
  EXPECT_EQ(lines[122], "%%EndProlog");
  EXPECT_EQ(lines[123], "%%Page: ? 1");
  EXPECT_EQ(lines[124], "PgSta");
  EXPECT_EQ(lines[125], "0 SlC 0 SlJ 2.613 SmL");
  // A page with nothing drawn: PgEnd, the trailer, and a box that is a point, not inverted.
  const std::vector<std::string> tail(lines.end() - 5, lines.end());
  EXPECT_EQ(tail[0], "PgEnd");
  EXPECT_EQ(tail[1], "%%Trailer");
  EXPECT_EQ(tail[2], "Qd$End Qd$Ps restore");
  EXPECT_EQ(tail[3], "%%BoundingBox: 20 815 21 817");
  EXPECT_EQ(tail[4], "%%Pages: 1");
}

TEST_F(PostScript, ColourPortraitPrintProlog) {
  const std::string text = read_file(plot("colour.ps", {0, 1, 1}, [] {}));
  const auto lines = split_lines(text);
  EXPECT_EQ(lines[10], "/PgSta{/qdag save def 20 25 translate");
  EXPECT_EQ(lines[11], "0.24 dup scale}def/PgEnd{qdag restore showpage}def");
  EXPECT_EQ(lines[60], "/RGB{setrgbcolor}def");
  const auto colour = expected_prolog("eps_prolog_colour.txt");
  ASSERT_EQ(colour.size(), 31u);
  for (int i = 0; i < 31; ++i) EXPECT_EQ(lines[101 + i], colour[i]) << 102 + i;
  EXPECT_EQ(lines[132], "/PhS{PxS/nx exch def translate scale ImX 0 nx put}def");
  EXPECT_EQ(lines[135], "%%EndProlog");
  EXPECT_EQ(text.find("/Gv{setgray}def"), std::string::npos);
}

// The drawing commands of page 1 (between its cap/join line and PgEnd).
std::vector<std::string> page_commands(const std::string& text) {
  auto lines = split_lines(text);
  std::vector<std::string> out;
  bool in = false;
  for (const auto& l : lines) {
    if (l == "PgEnd") break;
    if (in) out.push_back(l);
    if (l.ends_with("SmL")) in = true;
  }
  return out;
}

// The same as one text, each line ended by a line feed.
std::string page_text(const std::string& text) {
  std::string out;
  for (const auto& l : page_commands(text)) out += l + "\n";
  return out;
}

std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// One picture of a polyline of N points along a sine over a window N units wide.
void sine_polyline(int n) {
  const float w[4] = {0, static_cast<float>(n), -1, 1};
  gfx::WINDW(w);
  gfx::BGNPIC(1);
  gfx::LINE(0, 0, 0);
  for (int i = 1; i < n; ++i) gfx::LINE(static_cast<float>(i), std::sin(i * 0.1f), 1);
  gfx::ENDPIC();
}

TEST_F(PostScript, LongPolylineIsWrittenInChunksAndStrokedOnce) {
  const std::string cmds = page_text(read_file(plot("poly.ps", {}, [] { sine_polyline(250); })));
  EXPECT_EQ(occurrences(cmds, "QdS"), 1u);
  EXPECT_EQ(occurrences(cmds, "QdV"), 3u);
  EXPECT_EQ(occurrences(cmds, "QdR"), 0u);
  // The first chunk starts at the move point; the chunks carry 99, 99 and 51 segments, and only
  // the last one is stroked.
  EXPECT_NE(cmds.find("0 1156 QdS\n0 "), std::string::npos) << cmds;
  const std::regex chunk_end("(\\d+) QdV");
  std::vector<std::string> counts;
  for (auto it = std::sregex_iterator(cmds.begin(), cmds.end(), chunk_end);
       it != std::sregex_iterator(); ++it)
    counts.push_back((*it)[1]);
  EXPECT_EQ(counts, (std::vector<std::string>{"99", "99", "51"}));
  const auto flag_at = [&](std::size_t chunk_start) { return cmds.substr(chunk_start, 2); };
  const std::size_t first = cmds.find("QdS\n") + 4;
  EXPECT_EQ(flag_at(first), "0 ");
  const std::size_t last = cmds.rfind("QdV", cmds.rfind("QdV") - 1) + 4;
  EXPECT_EQ(flag_at(last), "1 ");
}

TEST_F(PostScript, VeryLongPathIsStrokedAndBegunAgain) {
  const std::string cmds = page_text(read_file(plot("long.ps", {}, [] { sine_polyline(700); })));
  // Chunks of 100 points: after 501 segments the next full chunk is stroked (flag 1) and the
  // following one starts a new path.
  EXPECT_EQ(occurrences(cmds, "QdS"), 2u);
  const std::size_t second = cmds.find("QdS", cmds.find("QdS") + 1);
  const std::size_t stroked_before = cmds.rfind("QdV", second);
  ASSERT_NE(stroked_before, std::string::npos);
  // The chunk that ends the first path carries the stroke flag.
  const std::size_t flag = cmds.rfind("QdV", stroked_before - 1) + 4;
  EXPECT_EQ(cmds.substr(flag, 2), "1 ");
}

TEST_F(PostScript, Arcs) {
  const auto arc = [](float sx, float sy, float ex, float ey, float cx, float cy) {
    const float m[3] = {sx, sy, 0}, a[3] = {ex, ey, 0}, c[3] = {cx, cy, 0};
    gfx::SNDPAR(5, 1, std::span<const float>(m));
    gfx::SNDPAR(5, 5, std::span<const float>(a));
    gfx::SNDPAR(5, 9, std::span<const float>(c));
    gfx::SNDATR(8, 8, 0);
  };
  const std::string text = read_file(plot("arcs.ps", {}, [&] {
    gfx::BGNPIC(1);
    arc(0.6f, 0.5f, 0.6f, 0.5f, 0.5f, 0.5f);           // back at its start: a full circle
    arc(0.5f, 0.5f, 0.7f, 0.7f, 0.5002f, 0.5f);        // start on the centre: nothing
    gfx::ENDPIC();
  }));
  const std::string cmds = page_text(text);
  // Centre 1156 1156, radius 231.2, from 0 to 360 degrees, counter-clockwise, new path.
  EXPECT_NE(cmds.find("1156 1156 231.2 0 360 0 1 GcA\n"), std::string::npos) << cmds;
  EXPECT_EQ(occurrences(cmds, "GcA"), 1u);
  EXPECT_NE(cmds.find("QdE"), std::string::npos);
}

TEST_F(PostScript, CommandForms) {
  const std::string text = read_file(plot("forms.ps", {}, [] {
    gfx::BGNPIC(1);
    gfx::LINE(0.5f, 0.5f, 0);
    gfx::LINE(0.5f, 0.5f, 1);   // zero length, butt caps
    gfx::MARKER(7);             // marker size 0.0
    gfx::LINE(0.1f, 0.1f, 0);
    gfx::LINE(0.2f, 0.1f, 6);   // dashed, half-length pattern
    gfx::LINE(0.3f, 0.2f, 0);
    gfx::LINE(0.4f, 0.2f, 6);   // same attributes: joined with a relative move
    gfx::ENDPIC();
    gfx::CLRDEV(kPostScript, 0);
    gfx::BGNPIC(2);
    gfx::ENDPIC();
  }));
  // E = 2312 device units per library unit; the zero-length line is stretched to the width.
  const std::string joined = page_text(text);
  EXPECT_NE(joined.find("0 Gv\nLt1\n1.5 SlW\n"), std::string::npos) << joined;
  EXPECT_NE(joined.find("1155.3 1156 QdS\n1 1.5 0 1 QdV\n"), std::string::npos) << joined;
  EXPECT_NE(joined.find("7 14.7 1156 1156 Mark\n"), std::string::npos) << joined;
  EXPECT_NE(joined.find("4 15 Ldef\n"), std::string::npos) << joined;
  EXPECT_NE(joined.find("231.2 231.2 QdS\n"), std::string::npos) << joined;
  // The second dashed line continues the path with a relative move from the first one's end.
  EXPECT_NE(joined.find("231.2 0 1 231.2 231.2 QdR\n"), std::string::npos) << joined;
  EXPECT_NE(text.find("PgEnd\n%%Page: ? 2\nPgSta\n"), std::string::npos);
  EXPECT_NE(text.find("%%Pages: 2\n"), std::string::npos);
}

// The picture layer clears before every diagram: a clear ends a page only when something was
// drawn on it, so no file begins with an empty page and two clears make one page break.
TEST_F(PostScript, AClearEndsOnlyAPageThatWasDrawnOn) {
  auto diagram = [](float y) {
    gfx::BGNPIC(1);
    gfx::LINE(0.1f, y, 0);
    gfx::LINE(0.9f, y, 1);
    gfx::ENDPIC();
  };
  const std::string text = read_file(plot("pages.ps", {}, [&] {
    gfx::CLRDEV(kPostScript, 0);   // before the first diagram: page 1 is still empty
    diagram(0.2f);
    gfx::CLRDEV(kPostScript, 0);
    gfx::CLRDEV(kPostScript, 0);   // nothing drawn since the last clear
    diagram(0.8f);
  }));
  EXPECT_EQ(occurrences(text, "%%Page: ?"), 2u) << text;
  EXPECT_EQ(occurrences(text, "\nPgEnd\n"), 2u);
  EXPECT_NE(text.find("\n%%Pages: 2\n"), std::string::npos);
  // Each page holds one of the lines.
  const std::size_t second = text.find("%%Page: ? 2");
  ASSERT_NE(second, std::string::npos);
  EXPECT_NE(text.find("QdS", text.find("%%Page: ? 1")), std::string::npos);
  EXPECT_LT(text.find("QdS", text.find("%%Page: ? 1")), second);
  EXPECT_NE(text.find("QdS", second), std::string::npos);
}

TEST_F(PostScript, WithoutAPlotFileNothingIsWrittenAndItIsReported) {
  ReportCapture cap;
  ::testing::internal::CaptureStdout();
  const std::int32_t opt[1] = {-1};  // what the hardcopy set-up passes when PLFNAM failed
  gfx::NITOPT(opt, 1);
  gfx::NITDEV(kPostScript);
  gfx::BGNPIC(1);
  gfx::LINE(1, 1, 1);
  gfx::ENDPIC();
  gfx::RLSDEV(kPostScript);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");  // the plot never goes to stdout
  auto lines = cap.lines();
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], report(34, 2, 0, 0, 0, 0)[0]);
  EXPECT_EQ(gfx::K().cur_slot, 0);
}

// ---- A whole plot, checked with ghostscript ----

TEST_F(PostScript, FramedSineCurveRendersWhereItWasDrawn) {
  if (!have_ghostscript()) GTEST_SKIP() << "ghostscript is not installed";
  // Portrait A4, colour, encapsulated: the library unit square is E = 2312 device units wide,
  // 0.24 points each, from the margins (20, 25).
  constexpr int kPoints = 120;
  auto curve = [](int i) {
    const float x = 10.0f * i / (kPoints - 1);
    return std::array<float, 2>{x, std::sin(x)};
  };
  const std::string path = plot("sine.ps", {1, 1, 1}, [&] {
    const float w[4] = {-0.5f, 10.5f, -1.5f, 1.5f};
    gfx::WINDW(w);
    gfx::BGNPIC(1);
    gfx::COTIND(1);
    gfx::LINE(0, -1.2f, 0);
    for (auto [x, y] : {std::array<float, 2>{10, -1.2f}, {10, 1.2f}, {0, 1.2f}, {0, -1.2f}})
      gfx::LINE(x, y, 1);
    gfx::COTIND(2);  // red
    for (int i = 0; i < kPoints; ++i) gfx::LINE(curve(i)[0], curve(i)[1], i == 0 ? 0 : 1);
    gfx::COTIND(4);  // blue
    for (int i = 0; i < kPoints; i += 17) {
      gfx::LINE(curve(i)[0], curve(i)[1], 0);
      gfx::MARKER(5);
    }
    gfx::ENDPIC();
    gfx::CLRDEV(kPostScript, 0);
    gfx::BGNPIC(2);
    gfx::LINE(1, -1, 0);
    gfx::LINE(9, 1, 1);
    gfx::ENDPIC();
  });
  const std::string text = read_file(path);
  EXPECT_NE(text.find("\n%%Pages: 2\n"), std::string::npos);
  const auto declared = boxes(text, "\n%%BoundingBox");
  ASSERT_EQ(declared.size(), 1u);

  // The painted box lies inside the declared one (an encapsulated file has no showpage, so
  // ghostscript paints both pages on one sheet).
  const auto painted = painted_boxes(path);
  ASSERT_FALSE(painted.empty());
  for (const Box& p : painted) {
    EXPECT_GE(p.llx, declared[0].llx);
    EXPECT_GE(p.lly, declared[0].lly);
    EXPECT_LE(p.urx, declared[0].urx);
    EXPECT_LE(p.ury, declared[0].ury);
  }

  // Page 1 rendered at 72 dpi on an A4 page: one pixel per point, y from the top.
  const std::string ppm = dir_ + "page.ppm";
  ASSERT_EQ(render_a4(path, ppm, 72), 0);
  ASSERT_EQ(render_a4(path, dir_ + "page.png", 72, "png16m"), 0);
  EXPECT_GT(fs::file_size(dir_ + "page.png"), 0u);
  const Ppm img = read_ppm(ppm);
  ASSERT_EQ(img.width, 595);
  ASSERT_EQ(img.height, 842);
  const float e_points = 2312 * 0.24f;
  auto to_pixel = [&](float x, float y) {
    const float u = (x + 0.5f) / 11.0f, v = (y + 1.5f) / 3.0f;
    return std::array<int, 2>{static_cast<int>(20 + u * e_points),
                              static_cast<int>(842 - (25 + v * e_points))};
  };
  auto dark_near = [&](std::array<int, 2> p) {
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx)
        if (img.dark(p[0] + dx, p[1] + dy)) return true;
    return false;
  };
  int misses = 0;
  for (int i = 0; i < kPoints; ++i) misses += dark_near(to_pixel(curve(i)[0], curve(i)[1])) ? 0 : 1;
  EXPECT_EQ(misses, 0);
  // The frame's corners are drawn, and the middle of the picture between curve and frame is not.
  EXPECT_TRUE(dark_near(to_pixel(0, -1.2f)));
  EXPECT_TRUE(dark_near(to_pixel(10, 1.2f)));
  EXPECT_FALSE(dark_near(to_pixel(1.5f, -0.8f)));
  EXPECT_FALSE(dark_near(to_pixel(8.0f, 0.2f)));
}

TEST_F(PostScript, LandscapeBoundingBoxHoldsThePaintedBox) {
  if (!have_ghostscript()) GTEST_SKIP() << "ghostscript is not installed";
  const std::string path = plot("landscape.ps", {}, [] {
    gfx::BGNPIC(1);
    gfx::LINE(0.1f, 0.2f, 0);
    gfx::LINE(1.3f, 0.9f, 1);
    gfx::MARKER(8);
    gfx::LINE(-0.05f, 0.5f, 0);
    gfx::MARKER(1);
    gfx::ENDPIC();
  });
  const std::string text = read_file(path);
  const auto declared = boxes(text, "\n%%BoundingBox");
  ASSERT_EQ(declared.size(), 1u);
  const auto painted = painted_boxes(path);
  ASSERT_EQ(painted.size(), 1u);
  EXPECT_GE(painted[0].llx, declared[0].llx);
  EXPECT_GE(painted[0].lly, declared[0].lly);
  EXPECT_LE(painted[0].urx, declared[0].urx);
  EXPECT_LE(painted[0].ury, declared[0].ury);
  // Not much larger either: within a few points of the marks.
  EXPECT_LT(painted[0].llx - declared[0].llx, 8);
  EXPECT_LT(declared[0].ury - painted[0].ury, 8);
}

TEST_F(PostScript, FarCoordinatesKeepTheirDigitsAndABoundedBox) {
  const std::string text = read_file(plot("far.ps", {1, 0, 1}, [] {
    gfx::BGNPIC(1);
    gfx::LINE(0, 0, 0);
    gfx::LINE(1e30f, 1e30f, 1);
    gfx::ENDPIC();
  }));
  // 1e30 library units are 2.312e33 device units, written out whole.
  EXPECT_TRUE(std::regex_search(text, std::regex("\\n1 \\d{34} \\d{34} \\n1 QdV\\n"))) << text;
  // The box in points stops at 2^50 instead of overflowing.
  const auto box = boxes(text, "\n%%BoundingBox");
  ASSERT_EQ(box.size(), 1u);
  EXPECT_EQ(box[0].llx, 19);
  EXPECT_EQ(box[0].urx, 20 + 0x1p50 + 1);
  EXPECT_EQ(box[0].ury, 25 + 0x1p50 + 1);
}

}  // namespace
