// DISPLAY and PLOT of time series and spectra through the real marlinex, on a 10 Hz series
// imported from a table: the PostScript pages rendered by ghostscript, the plot file read to
// its end records and its strokes rendered by hp2xx, the HP-GL files rendered by hp2xx, the
// binary metafile decoded and rendered by LibreOffice, long and constant series, and the command
// log replayed into the same hardcopy.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/devices/cgm_decoder.h"
#include "tests/devices/gs_helpers.h"
#include "tests/e2e/diagram_checks.h"
#include "tests/devices/hpgl_helpers.h"
#include "tests/devices/plot_file_reader.h"
#include "tests/support/process.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

using namespace diagramtest;

class Diagrams : public ::testing::Test {
 protected:
  void SetUp() override {
    mxtest::reset_all_modules();
    dir_ = mxtest::make_scratch_dir(
        "mlx_diagram_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
  }
  // A new data base on TABLE: the import, COMMANDS, EXIT; the exit code.
  int run(const std::vector<std::string>& switches, const std::string& table_text,
          const std::string& commands) {
    write("t.DAT", table_text);
    write("stdin.txt", std::string(kImport) + commands + "EXIT\n");
    std::vector<std::string> args = {MARLINEX_BINARY, "/INTERFACE=LINE", "/STATUS=NEW"};
    args.insert(args.end(), switches.begin(), switches.end());
    return mxtest::run_in_folder(args, dir_, "stdin.txt", "stdout.txt", "stderr.txt");
  }
  void write(const std::string& name, const std::string& text) { mxtest::write_file(dir_ / name, text); }
  std::string read(const std::string& name) { return mxtest::read_file(dir_ / name); }
  std::string out() { return read("stdout.txt"); }
  static int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  // Every page of the PostScript file NAME renders without error, inside the declared box,
  // none blank; the pictures of the pages.
  std::vector<Picture> check_pages(const std::string& name, int pages) {
    const std::string path = (dir_ / name).string();
    const std::string text = read(name);
    EXPECT_NE(text.find("\n%%Pages: " + std::to_string(pages) + "\n"), std::string::npos)
        << text.substr(text.size() > 300 ? text.size() - 300 : 0);
    const auto declared = gstest::boxes(text, "\n%%BoundingBox");
    EXPECT_EQ(declared.size(), 1U);
    const auto painted = gstest::painted_boxes(path);
    EXPECT_EQ(painted.size(), static_cast<std::size_t>(pages));
    for (const gstest::Box& b : painted) {
      if (declared.empty()) break;
      EXPECT_GE(b.llx, declared[0].llx - 1);
      EXPECT_GE(b.lly, declared[0].lly - 1);
      EXPECT_LE(b.urx, declared[0].urx + 1);
      EXPECT_LE(b.ury, declared[0].ury + 1);
    }
    const std::string pattern = (dir_ / "page%d.ppm").string();
    EXPECT_EQ(gstest::run_gs({"-sDEVICE=ppmraw", "-r100", "-sOutputFile=" + pattern, path}), 0);
    std::vector<Picture> out;
    for (int k = 1; k <= pages; ++k) {
      const Picture p = from_ppm(gstest::read_ppm((dir_ / ("page" + std::to_string(k) + ".ppm")).string()));
      long marked = 0;
      for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) marked += p.marked(x, y) ? 1 : 0;
      EXPECT_GT(marked, 1000) << "page " << k << " is blank";
      out.push_back(p);
    }
    return out;
  }
  fs::path dir_;
};

constexpr const char* kPlotBoth =
    "PLOT\nTIME-SERIES\nA4\nGENERAL\nS1\nEND\nSPECTRUM\n\nGENERAL\nS1\nEND\nEND\n";

TEST_F(Diagrams, PostScriptPagesOfTimeSeriesAndSpectrum) {
  if (!gstest::have_ghostscript()) GTEST_SKIP() << "ghostscript is not installed";
  ASSERT_EQ(run({"/PLOT-FORMAT=POSTSCRIPT"}, table(1001), kPlotBoth), 0) << out();
  EXPECT_EQ(count(out(), "Size? /A4/"), 2) << out();
  EXPECT_EQ(out().find("QELD"), std::string::npos) << out();
  const std::vector<Picture> pages = check_pages("MARLINEX.PS", 2);
  ASSERT_EQ(pages.size(), 2U);
  expect_sine_drawn(pages[0]);
}

TEST_F(Diagrams, FourDataTypesMakeFourPostScriptPages) {
  if (!gstest::have_ghostscript()) GTEST_SKIP() << "ghostscript is not installed";
  const std::string commands =
      "DEFINE\nTRANSFER-FUNCTION\nTF\n\nCOH\n\nGENERAL\nS2\nS1\nEND\nEND\n"
      "PLOT\nTIME-SERIES\nA4\nGENERAL\nS1\nEND\nSPECTRUM\n\nGENERAL\nS1\nEND\n"
      "EXTREME-VALUE-STATISTICS\n\nGENERAL\nS3\nWEIBULL\nGLOBAL-MAXIMA\n\n\nEND\n"
      "TRANSFER-FUNCTION\nTF\nNO\n\nEND\nEND\n";
  ASSERT_EQ(run({"/PLOT-FORMAT=POSTSCRIPT"}, table3(1001), commands), 0) << out();
  EXPECT_EQ(count(out(), "Size? /A4/"), 4) << out();
  EXPECT_EQ(out().find("QELD"), std::string::npos) << out();
  const std::vector<Picture> pages = check_pages("MARLINEX.PS", 4);
  ASSERT_EQ(pages.size(), 4U);
  expect_sine_drawn(pages[0]);
}

TEST_F(Diagrams, LongAndConstantSeriesAreDrawn) {
  if (!gstest::have_ghostscript()) GTEST_SKIP() << "ghostscript is not installed";
  ASSERT_EQ(run({"/PLOT-FORMAT=POSTSCRIPT"}, table(120000),
                std::string("DEFINE\nAVERAGING-OF-SPECTRUM\n40000\nEND\n") + kPlotBoth),
            0)
      << out().substr(0, 3000);
  EXPECT_NE(read("MARLINEX.MLG").find("40000 FREQ. LINES FOR AVERAGING"), std::string::npos);
  check_pages("MARLINEX.PS", 2);

  fs::remove(dir_ / "MARLINEX.MOD");
  ASSERT_EQ(run({"/PLOT-FORMAT=POSTSCRIPT"}, table(1001, [](float) { return 1000.0F; }),
                "PLOT\nTIME-SERIES\nA4\nGENERAL\nS1\nEND\nEND\n"),
            0)
      << out();
  const std::vector<Picture> pages = check_pages("MARLINEX.PS", 1);
  ASSERT_EQ(pages.size(), 1U);
  // A flat line runs across the frame, clear of its top and bottom sides.
  const Frame f = find_frame(pages[0]);
  ASSERT_GT(f.bottom - f.top, 50);
  int flat = 0;
  for (int y = f.top + 10; y < f.bottom - 10; ++y) {
    int marked = 0;
    for (int x = f.left + 5; x < f.right - 5; ++x) marked += pages[0].marked(x, y) ? 1 : 0;
    if (marked > (f.right - f.left - 10) * 19 / 20) ++flat;
  }
  EXPECT_GE(flat, 1);
}

TEST_F(Diagrams, PlotFileIsReadToItsEndAndItsStrokesRenderTheSine) {
  if (!hpgltest::have_hp2xx()) GTEST_SKIP() << "hp2xx is not installed";
  ASSERT_EQ(run({}, table(1001), "PLOT\nTIME-SERIES\nA4\nGENERAL\nS1\nEND\nEND\n"), 0) << out();
  const plftest::PlotFile file = plftest::read_plot_file((dir_ / "MARLINEX.PLO").string());
  ASSERT_EQ(file.error, "");
  EXPECT_GE(file.end_records, 1);
  ASSERT_GT(file.triples.size(), 1000U);
  // One diagram is one frame: no empty frame ends in front of it.
  EXPECT_EQ(std::count_if(file.triples.begin(), file.triples.end(),
                          [](const plftest::Triple& t) { return t.code == dev::kPlotFrame; }),
            0);
  // The triples as pen strokes: code 2 draws to the point, 3 moves with the pen up
  // (centimetres; 400 units a centimetre on the pen plotter's grid).
  std::string hpgl = "IN;SP1;";
  char cmd[64];
  for (const plftest::Triple& t : file.triples) {
    const int code = static_cast<int>(std::lround(std::fabs(t.code)));
    if (code != 2 && code != 3) continue;
    std::snprintf(cmd, sizeof cmd, "%s%ld,%ld;\n", code == 2 ? "PD" : "PU",
                  std::lround(t.x * 400.0F), std::lround(t.y * 400.0F));
    hpgl += cmd;
  }
  hpgl += "PU;SP0;\n";
  write("strokes.hpgl", hpgl);
  const std::string folder = dir_.string() + "/";
  // hp2xx keeps file names in short buffers: names relative to the folder it runs in.
  ASSERT_TRUE(hpgltest::run_hp2xx({"-m", "png", "-d", "100", "-f", "strokes.png", "strokes.hpgl"},
                                  dir_));
  mxtest::ProcessSpec spec;
  spec.output = folder + "strokes.ppm";
  ASSERT_EQ(mxtest::run_process({"/usr/bin/pngtopnm", folder + "strokes.png"}, spec), 0);
  expect_sine_drawn(from_pgm(hpgltest::read_pgm(folder + "strokes.ppm")));
}

TEST_F(Diagrams, HpglFilesRenderTheSine) {
  if (!hpgltest::have_hp2xx()) GTEST_SKIP() << "hp2xx is not installed";
  struct Case {
    const char* format;
    const char* file;
  };
  for (const Case c : {Case{"HPGL-2", "MARLINEX.HPG2"}, Case{"HPGL-7550", "MARLINEX.HP70"}}) {
    SCOPED_TRACE(c.format);
    ASSERT_EQ(run({std::string("/PLOT-FORMAT=") + c.format}, table(1001),
                  "PLOT\nTIME-SERIES\nA4\nGENERAL\nS1\nEND\nEND\n"),
              0)
        << out();
    const std::string folder = dir_.string() + "/";
    const std::string png = folder + c.format + ".png";
    ASSERT_TRUE(hpgltest::run_hp2xx({"-m", "png", "-d", "100", "-f", std::string(c.format) + ".png",
                                     c.file},
                                    dir_));
    // hp2xx writes one picture a page (a second as NAME.1.png): one diagram, one page.
    EXPECT_FALSE(fs::exists(folder + c.format + ".1.png"));
    mxtest::ProcessSpec spec;
    spec.output = folder + c.format + ".ppm";
    ASSERT_EQ(mxtest::run_process({"/usr/bin/pngtopnm", png}, spec), 0);
    expect_sine_drawn(from_pgm(hpgltest::read_pgm(folder + c.format + ".ppm")));
  }
}

// The vertices of the POLYLINEs of a decoded metafile drawn in line colour COLOUR.
std::vector<std::array<double, 2>> vertices_in_colour(const cgmtest::Decoded& d, int colour) {
  std::vector<std::array<double, 2>> out;
  int current = 1;
  for (const cgmtest::Element& e : d.elements) {
    if (e.cls == 5 && e.id == 4) current = static_cast<int>(e.num(0));
    if (e.cls == 4 && e.id == 1 && current == colour)
      for (std::size_t k = 0; k + 1 < e.params.size(); k += 2) out.push_back({e.num(k), e.num(k + 1)});
  }
  return out;
}

TEST_F(Diagrams, BinaryMetafileDecodesKeepsItsPredecessorAndRendersTheSine) {
  const std::string plot = "PLOT\nTIME-SERIES\nA4\nGENERAL\nS1\nEND\nEND\n";
  ASSERT_EQ(run({"/PLOT-FORMAT=CGM-BINARY"}, table(1001), plot), 0) << out();
  const std::string first = read("MARLINEX.CGM");
  const cgmtest::Decoded d = cgmtest::decode(first, 3);
  ASSERT_TRUE(d.ok()) << d.error;
  // The clear before the diagram leaves no empty picture in front of it.
  EXPECT_EQ(d.count(0, 3), 1);
  // Dark on light: a white background, colour 1 black in the metafile's own colour table.
  ASSERT_EQ(d.count(2, 7), 1);
  EXPECT_EQ(d.all(2, 7)[0].num(0) + d.all(2, 7)[0].num(1) + d.all(2, 7)[0].num(2), 3 * 255);
  const cgmtest::Element table0 = d.all(5, 34).at(0);
  ASSERT_GE(table0.params.size(), 7U);
  EXPECT_EQ(table0.num(0), 0);
  EXPECT_EQ(table0.num(1) + table0.num(2) + table0.num(3), 3 * 255);
  EXPECT_EQ(table0.num(4) + table0.num(5) + table0.num(6), 0);
  // The series is drawn in colour 7, every point of it.
  const auto curve = vertices_in_colour(d, 7);
  ASSERT_GE(curve.size(), 1001U);

  // A second run keeps the first metafile as its backup; its two diagrams are two pictures.
  fs::remove(dir_ / "MARLINEX.MOD");
  ASSERT_EQ(run({"/PLOT-FORMAT=CGM-BINARY"}, table(1001), kPlotBoth), 0) << out();
  EXPECT_EQ(read("MARLINEX.CGM.bak"), first);
  const cgmtest::Decoded both = cgmtest::decode(read("MARLINEX.CGM"), 3);
  EXPECT_TRUE(both.ok()) << both.error;
  EXPECT_EQ(both.count(0, 3), 2);

  if (!fs::exists("/usr/bin/soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  write("first.cgm", first);   // the one-diagram metafile of the first run
  const std::string folder = dir_.string() + "/";
  const std::string log = folder + "soffice.log";
  mxtest::ProcessSpec lo;
  lo.output = log;
  lo.error = log;
  ASSERT_EQ(mxtest::run_process({"/usr/bin/soffice", "-env:UserInstallation=file://" + folder + "profile",
                                 "--headless", "--convert-to", "png", "--outdir", folder,
                                 folder + "first.cgm"},
                                lo),
            0)
      << read("soffice.log");
  mxtest::ProcessSpec pnm;
  pnm.output = folder + "first.ppm";
  ASSERT_EQ(mxtest::run_process({"/usr/bin/pngtopnm", folder + "first.png"}, pnm), 0)
      << read("soffice.log");
  const Picture p = from_pgm(hpgltest::read_pgm(folder + "first.ppm"));
  ASSERT_GT(p.width, 100);
  long marked = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) marked += p.marked(x, y) ? 1 : 0;
  ASSERT_GT(marked, 1000) << "the picture is blank";

  // The viewer places the page at a scale of its own and may cut it off at the bottom. The
  // frame's black sides give the scale: its left and right sides are the two longest black
  // columns, its top the highest of the longest black rows; in the metafile the sine spans the
  // frame.
  auto column = [&](int x) {
    int n = 0;
    for (int y = 0; y < p.height; ++y) n += p.black(x, y) ? 1 : 0;
    return n;
  };
  auto row = [&](int y) {
    int n = 0;
    for (int x = 0; x < p.width; ++x) n += p.black(x, y) ? 1 : 0;
    return n;
  };
  int left = 0;
  for (int x = 0; x < p.width; ++x) left = column(x) > column(left) ? x : left;
  int right = -1;
  for (int x = 0; x < p.width; ++x)
    if (std::abs(x - left) > 50 && (right < 0 || column(x) > column(right))) right = x;
  if (right < left) std::swap(left, right);
  int longest = 0;
  for (int y = 0; y < p.height; ++y) longest = std::max(longest, row(y));
  int top = 0;
  while (top < p.height && row(top) < longest * 9 / 10) ++top;
  ASSERT_GT(right - left, 100) << "no frame found";
  ASSERT_GT(longest, (right - left) * 9 / 10) << "no frame found";
  double x0 = curve[0][0], x1 = x0, y0 = curve[0][1], y1 = y0;
  for (const auto& v : curve) {
    x0 = std::min(x0, v[0]);
    x1 = std::max(x1, v[0]);
    y0 = std::min(y0, v[1]);
    y1 = std::max(y1, v[1]);
  }
  const double scale = (right - left) / (x1 - x0);   // pixels per metafile unit
  auto pixel = [&](double vx, double vy) {
    return std::array<int, 2>{left + static_cast<int>(std::lround((vx - x0) * scale)),
                              top + static_cast<int>(std::lround((y1 - vy) * scale))};
  };
  auto marked_near = [&](std::array<int, 2> at) {
    for (int dy = -3; dy <= 3; ++dy)
      for (int dx = -3; dx <= 3; ++dx)
        if (p.marked(at[0] + dx, at[1] + dy)) return true;
    return false;
  };
  // Every 25th vertex of the curve that the page shows has ink at its place (colour 7 is yellow
  // in the default colour table: ink, though not black); where the curve is not, there is none.
  int seen = 0, missing = 0, stray = 0;
  for (std::size_t k = 0; k < curve.size(); k += 25) {
    const auto at = pixel(curve[k][0], curve[k][1]);
    if (at[1] >= p.height - 4) continue;
    ++seen;
    missing += marked_near(at) ? 0 : 1;
  }
  for (int k = 0; k < 5; ++k) {
    // At the times of the sine's troughs, 0.75 up the ordinate: far from the curve, between
    // the grid lines.
    const double t = 15.0 + 20.0 * k;
    const auto at = pixel(x0 + (x1 - x0) * t / 100.0, y1 - (y1 - y0) * (1.0 - 0.75) / 2.0);
    stray += marked_near(at) ? 1 : 0;
  }
  EXPECT_GE(seen, 10);
  EXPECT_EQ(missing, 0) << seen;
  EXPECT_EQ(stray, 0);
}

TEST_F(Diagrams, DisplayAsksNoSizeAndIsNotLoggedWhilePlotAnswersReplay) {
  if (!gstest::have_ghostscript()) GTEST_SKIP() << "ghostscript is not installed";
  ASSERT_EQ(run({"/PLOT-FORMAT=POSTSCRIPT", "/NAME=FIRST"}, table(1001),
                std::string("DISPLAY\nTIME-SERIES\nGENERAL\nS1\nEND\nSPECTRUM\nGENERAL\nS1\nEND\nEND\n") +
                    kPlotBoth),
            0)
      << out();
  EXPECT_EQ(count(out(), "Size?"), 2) << out();   // the two of PLOT only
  const std::string log = read("FIRST.JNL");
  EXPECT_EQ(log.find("DISPLAY"), std::string::npos) << log;
  EXPECT_NE(log.find(" TIME-SERIES A4 GENERAL S1"), std::string::npos) << log;
  check_pages("FIRST.PS", 2);
  const std::string first = read("FIRST.PS");

  // The log replayed into a new data base draws the same pages.
  fs::copy_file(dir_ / "FIRST.JNL", dir_ / "replay.jnl");
  write("empty.txt", "");
  const std::vector<std::string> args = {MARLINEX_BINARY, "/INTERFACE=LINE", "/STATUS=NEW",
                                         "/NAME=AGAIN", "/PLOT-FORMAT=POSTSCRIPT",
                                         "/COMMAND-FILE=replay.jnl"};
  ASSERT_EQ(mxtest::run_in_folder(args, dir_, "empty.txt", "stdout.txt", "stderr.txt"), 0) << out();
  auto pages = [](const std::string& ps) {
    const std::size_t at = ps.find("%%Page: ? 1");
    return at == std::string::npos ? std::string() : ps.substr(at);
  };
  EXPECT_FALSE(pages(first).empty());
  EXPECT_EQ(pages(read("AGAIN.PS")), pages(first));
}

}  // namespace
