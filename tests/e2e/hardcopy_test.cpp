// The four statistics diagrams plotted through the real marlinex on every hardcopy device, with
// and without /PLOT-COLOUR=ON, and rendered by the viewer a user would print from (ghostscript,
// LibreOffice and pdftoppm, hp2xx; the plot file through its reader and hp2xx): one page per
// diagram, drawn in one colour unless colour was asked for, the whole diagram on the page; a
// plot larger than its paper is said so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "devices/plotfile/pltcal.h"
#include "tests/devices/gs_helpers.h"
#include "tests/devices/hpgl_helpers.h"
#include "tests/devices/plot_file_reader.h"
#include "tests/e2e/diagram_checks.h"
#include "tests/support/process.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Time series, spectrum, extreme values and a transfer function: four diagrams; then a
// spectrum on the screen, which leaves the hardcopy's last page as it is.
constexpr const char* kFourDiagrams =
    "DEFINE\nTRANSFER-FUNCTION\nTF\n\nCOH\n\nGENERAL\nS2\nS1\nEND\nEND\n"
    "PLOT\nTIME-SERIES\nA4\nGENERAL\nS1\nEND\nSPECTRUM\n\nGENERAL\nS1\nEND\n"
    "EXTREME-VALUE-STATISTICS\n\nGENERAL\nS3\nWEIBULL\nGLOBAL-MAXIMA\n\n\nEND\n"
    "TRANSFER-FUNCTION\nTF\nNO\n\nEND\nEND\n"
    "DISPLAY\nSPECTRUM\nGENERAL\nS1\nEND\nEND\n";

// One rendered page in RGB.
struct Page {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  [[nodiscard]] const unsigned char* at(int x, int y) const {
    return &rgb[3 * (static_cast<std::size_t>(y) * width + x)];
  }
  [[nodiscard]] bool paper(int x, int y) const {
    const unsigned char* p = at(x, y);
    return p[0] >= 245 && p[1] >= 245 && p[2] >= 245;
  }
};

Page read_page(const fs::path& path) {
  const gstest::Ppm ppm = gstest::read_ppm(path.string());
  if (ppm.width > 0) return {ppm.width, ppm.height, ppm.rgb};
  const hpgltest::Pgm pgm = hpgltest::read_pgm(path.string());   // a grey picture
  Page p{pgm.width, pgm.height, {}};
  for (int v : pgm.grey) p.rgb.insert(p.rgb.end(), 3, static_cast<unsigned char>(v));
  return p;
}

// What a page shows: its distinct colours, how many pixels are plainly coloured, how many are
// drawn, and whether the drawing reaches an edge of the page (a cut-off picture).
struct Look {
  std::set<long> colours;
  long coloured = 0, drawn = 0;
  bool at_edge = false;
};

Look look_at(const Page& p) {
  Look l;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const unsigned char* c = p.at(x, y);
      l.colours.insert((long{c[0]} << 16) | (long{c[1]} << 8) | c[2]);
      if (std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}) > 60) ++l.coloured;
      if (p.paper(x, y)) continue;
      ++l.drawn;
      if (x < 2 || y < 2 || x >= p.width - 2 || y >= p.height - 2) l.at_edge = true;
    }
  return l;
}

// hp2xx draws pens 1 to 8 in black, red, green, blue, cyan, magenta, yellow and black, so a
// pen other than the first shows as a colour (by default it draws every pen in black).
constexpr const char* kPenColours = "12345671";

enum class Viewer { Ghostscript, LibreOffice, Hp2xx, PlotFile, PdfFiles };

struct Device {
  const char* format;
  const char* file;      // the hardcopy file, or the stem of the printer's page files
  Viewer viewer;
  bool colour_on;        // ON gives colours on this device
  // The rendered page is the paper, so a picture cut off reaches its edge. hp2xx crops its
  // picture to what is drawn; LibreOffice lays a metafile on its own landscape slide, scaled to
  // the slide's width, so the lower part of a portrait page runs off the slide whatever the
  // metafile says of its page.
  bool paper_page;
  const char* page_end = "";   // HP-GL: what ends a page in the file
};

class Hardcopies : public ::testing::Test {
 protected:
  void SetUp() override {
    mxtest::reset_all_modules();
    dir_ = mxtest::make_scratch_dir(
        "mlx_hardcopy_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
  }
  int run(const fs::path& folder, const std::vector<std::string>& switches, const std::string& commands) {
    fs::create_directories(folder);
    mxtest::write_file(folder / "t.DAT", diagramtest::table3(1001));
    mxtest::write_file(folder / "stdin.txt", std::string(diagramtest::kImport) + commands + "EXIT\n");
    std::vector<std::string> args = {MARLINEX_BINARY, "/INTERFACE=LINE", "/STATUS=NEW"};
    args.insert(args.end(), switches.begin(), switches.end());
    return mxtest::run_in_folder(args, folder, "stdin.txt", "stdout.txt", "stderr.txt");
  }
  static bool tool(const fs::path& folder, const std::vector<std::string>& argv) {
    mxtest::ProcessSpec spec;
    spec.folder = folder;
    spec.output = folder / "tool.log";
    spec.error = folder / "tool.log";
    return mxtest::run_process(argv, spec) == 0;
  }
  // The pages of a PDF file as pixel maps, without smoothing: STEM-1.ppm, STEM-2.ppm, ...
  static void pdf_pages(const fs::path& folder, const std::string& pdf, const std::string& stem) {
    EXPECT_TRUE(tool(folder, {"/usr/bin/pdftoppm", "-r", "40", "-aa", "no", "-aaVector", "no",
                              pdf, stem}));
  }
  // Renders the hardcopy of FOLDER in its viewer; the pages in order.
  std::vector<Page> render(const fs::path& folder, const Device& d) {
    std::vector<fs::path> files;
    const std::string f = (folder / "").string();
    switch (d.viewer) {
      case Viewer::Ghostscript:
        EXPECT_EQ(gstest::run_gs({"-sDEVICE=ppmraw", "-r40", "-dTextAlphaBits=1", "-dGraphicsAlphaBits=1",
                                  "-sOutputFile=" + f + "page-%d.ppm", f + d.file}),
                  0);
        break;
      case Viewer::LibreOffice:
        EXPECT_TRUE(tool(folder, {"/usr/bin/soffice", "-env:UserInstallation=file://" + f + "profile",
                                  "--headless", "--convert-to", "pdf", "--outdir", f, f + d.file}));
        pdf_pages(folder, f + "MARLINEX.pdf", f + "page");
        break;
      case Viewer::Hp2xx:
        hpgl_pages(folder, d.file, d.page_end);
        png_pages(folder);
        break;
      case Viewer::PlotFile:
        plot_file_pages(folder, d.file);
        png_pages(folder);
        break;
      case Viewer::PdfFiles:
        for (int k = 1; fs::exists(folder / (std::string(d.file) + "-00" + std::to_string(k) + ".pdf")); ++k)
          pdf_pages(folder, f + d.file + "-00" + std::to_string(k) + ".pdf", f + "page" + std::to_string(k));
        break;
    }
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().extension() == ".ppm") files.push_back(e.path());
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
      return a.string().size() != b.string().size() ? a.string().size() < b.string().size() : a < b;
    });
    std::vector<Page> pages;
    for (const fs::path& p : files) pages.push_back(read_page(p));
    return pages;
  }
  // hp2xx does not part the pages of a file reliably: each page of the file (up to a page
  // end) is rendered on its own after the file's set-up (what comes before its first pen, such
  // as the label terminator); what follows the last page end is the file's closing.
  static void hpgl_pages(const fs::path& folder, const std::string& name, const std::string& page_end) {
    const std::string text = mxtest::read_file(folder / name);
    std::vector<std::string> pages;
    std::size_t from = 0;
    for (std::size_t at = text.find(page_end); at != std::string::npos; at = text.find(page_end, from)) {
      pages.push_back(text.substr(from, at - from));
      from = at + page_end.size();
    }
    if (text.find("PD", from) != std::string::npos || text.find("PE", from) != std::string::npos)
      pages.push_back(text.substr(from));
    const std::string setup = text.substr(0, std::min(text.find("SP"), text.size()));
    for (std::size_t k = 0; k < pages.size(); ++k) {
      const std::string stem = "hpgl" + std::to_string(k + 1);
      mxtest::write_file(folder / (stem + ".hpgl"), (k == 0 ? "" : setup) + pages[k]);
      EXPECT_TRUE(hpgltest::run_hp2xx({"-m", "png", "-d", "40", "-c", kPenColours, "-f", stem + ".png", stem + ".hpgl"}, folder))
          << "page " << k + 1 << " holds nothing to draw";
    }
  }
  // hp2xx writes one picture a page: page.png, page.1.png, ...; each as a pixel map.
  static void png_pages(const fs::path& folder) {
    std::vector<std::string> pngs;
    for (const auto& e : fs::directory_iterator(folder))
      // (The screen's own pages, MARLINEX-W<nn>-<nnnn>.png, are no hardcopy.)
      if (e.path().extension() == ".png" && e.path().filename().string().rfind("MARLINEX-W", 0) != 0)
        pngs.push_back(e.path().filename().string());
    for (const std::string& png : pngs) {
      mxtest::ProcessSpec spec;
      spec.output = folder / (png.substr(0, png.size() - 4) + ".ppm");
      EXPECT_EQ(mxtest::run_process({"/usr/bin/pngtopnm", (folder / png).string()}, spec), 0);
    }
  }
  // The plot file read to its end, each frame's strokes as one HP-GL page for hp2xx, in the
  // pen each stroke was drawn with (centimetres; 400 units a centimetre).
  static void plot_file_pages(const fs::path& folder, const std::string& name) {
    const plftest::PlotFile file = plftest::read_plot_file((folder / name).string());
    ASSERT_EQ(file.error, "");
    EXPECT_GE(file.end_records, 1);
    std::vector<std::string> frames(1, "IN;SP1;");
    char cmd[64];
    for (const plftest::Triple& t : file.triples) {
      if (t.code == dev::kPlotFrame) {
        frames.emplace_back("IN;SP1;");
      } else if (t.code == dev::kPlotPen) {
        std::snprintf(cmd, sizeof cmd, "SP%ld;", std::lround(t.x));
        frames.back() += cmd;
      } else if (t.code == dev::kPlotDraw || t.code == dev::kPlotMove) {
        std::snprintf(cmd, sizeof cmd, "%s%ld,%ld;\n", t.code == dev::kPlotDraw ? "PD" : "PU",
                      std::lround(t.x * 400.0F), std::lround(t.y * 400.0F));
        frames.back() += cmd;
      }
    }
    for (std::size_t k = 0; k < frames.size(); ++k) {
      const std::string stem = "frame" + std::to_string(k + 1);
      mxtest::write_file(folder / (stem + ".hpgl"), frames[k] + "PU;SP0;\n");
      EXPECT_TRUE(hpgltest::run_hp2xx({"-m", "png", "-d", "40", "-c", kPenColours, "-f", stem + ".png", stem + ".hpgl"}, folder))
          << "frame " << k + 1 << " holds nothing to draw";
    }
  }
  fs::path dir_;
};

TEST_F(Hardcopies, FourDiagramsGiveFourWholePagesInOneColourUnlessColourIsAsked) {
  if (!gstest::have_ghostscript() || !hpgltest::have_hp2xx() || !fs::exists("/usr/bin/soffice") ||
      !fs::exists("/usr/bin/pdftoppm"))
    GTEST_SKIP() << "a viewer is not installed";
  const Device devices[] = {
      {"POSTSCRIPT", "MARLINEX.PS", Viewer::Ghostscript, true, true},
      {"CGM-BINARY", "MARLINEX.CGM", Viewer::LibreOffice, true, false},
      {"HPGL-2", "MARLINEX.HPG2", Viewer::Hp2xx, true, false, "\f"},
      {"HPGL-7550", "MARLINEX.HP70", Viewer::Hp2xx, false, false, "PG"},
      {"TALVO-NEUTRAL", "MARLINEX.PLO", Viewer::PlotFile, false, false},
      {"WINDOWS-PRINTER", "MARLINEX-PRINT", Viewer::PdfFiles, true, true},
  };
  for (const Device& d : devices) {
    for (const bool on : {false, true}) {
      SCOPED_TRACE(std::string(d.format) + (on ? " with colour" : ""));
      const fs::path folder = dir_ / (std::string(d.format) + (on ? "-ON" : ""));
      std::vector<std::string> switches = {std::string("/PLOT-FORMAT=") + d.format};
      if (on) switches.emplace_back("/PLOT-COLOUR=ON");
      ASSERT_EQ(run(folder, switches, kFourDiagrams), 0) << mxtest::read_file(folder / "stdout.txt");
      const std::vector<Page> pages = render(folder, d);
      EXPECT_EQ(pages.size(), 4U);
      long coloured = 0;
      for (std::size_t k = 0; k < pages.size(); ++k) {
        SCOPED_TRACE("page " + std::to_string(k + 1));
        const Look l = look_at(pages[k]);
        EXPECT_GT(l.drawn, 500) << "the page is blank";
        if (d.paper_page) EXPECT_FALSE(l.at_edge) << "the picture runs off the page";
        if (!on) EXPECT_LE(l.colours.size(), 2U) << "more than the foreground and the paper";
        coloured += l.coloured;
      }
      if (on && d.colour_on) EXPECT_GT(coloured, 200) << "no colour drawn";
      if (!on || !d.colour_on) EXPECT_EQ(coloured, 0);
    }
  }
}

TEST_F(Hardcopies, APlotLargerThanItsPaperIsSaidOnceAndDrawn) {
  const std::string plot = "PLOT\nTIME-SERIES\nA3\nGENERAL\nS1\nS2\nEND\nSPECTRUM\nA4\nGENERAL\nS1\nEND\nEND\n";
  struct Case {
    std::vector<std::string> switches;
    int warnings;
  };
  // The printer names its sheet, not the area it prints on (208 x 295 mm).
  for (const Case& c : {Case{{"/PLOT-FORMAT=POSTSCRIPT"}, 1}, Case{{"/PLOT-FORMAT=CGM-BINARY"}, 1},
                        Case{{"/PLOT-FORMAT=WINDOWS-PRINTER"}, 1},
                        Case{{"/PLOT-FORMAT=POSTSCRIPT", "/PLOT-PAGE-SIZE=A3"}, 0}}) {
    SCOPED_TRACE(c.switches.back());
    const fs::path folder = dir_ / std::to_string(c.switches.size()) / c.switches[0].substr(13);
    ASSERT_EQ(run(folder, c.switches, plot), 0);
    const std::string out = mxtest::read_file(folder / "stdout.txt");
    int n = 0;
    for (auto at = out.find("DOES NOT FIT THE PAPER"); at != std::string::npos;
         at = out.find("DOES NOT FIT THE PAPER", at + 1))
      ++n;
    EXPECT_EQ(n, c.warnings) << out;
    if (c.warnings > 0)
      EXPECT_NE(out.find("PLOT SIZE A3 ( 280 MM SQUARE) DOES NOT FIT THE PAPER OF  210 X  297 MM"),
                std::string::npos)
          << out;
  }
}

}  // namespace
