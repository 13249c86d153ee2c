// PLOT and DISPLAY of extreme values, transfer functions, force diagrams and shapes through the
// real marlinex, on general series imported from a table: the PostScript pages ghostscript
// renders, the size question, DISPLAY on the dummy device, and the command log replayed.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/devices/gs_helpers.h"
#include "tests/support/process.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// The table import of t.DAT into R1.DUV with the general series S1 and S2.
constexpr const char* kImport = "DIVO\nTIMESERIES-TABLE\nKEEP\n\nR1\n\nt\n\n\nGenerate\nS\n\n\nEND\n\n";
// The transfer function TF from S1 to S2 and its coherence COH.
constexpr const char* kDefine = "DEFINE\nTRANSFER-FUNCTION\nTF\n\nCOH\n\nGENERAL\nS2\nS1\nEND\nEND\n";

// 1000 steps 0.1 apart: white noise of a fixed seed, and twice it.
std::string noise_table() {
  std::mt19937 gen(19);
  std::normal_distribution<float> noise(0.0F, 1.0F);
  std::string table = "WAVE AND RESPONSE\n";
  char line[80];
  for (int i = 0; i < 1000; ++i) {
    const float x = noise(gen);
    std::snprintf(line, sizeof line, "%.6f %.7g %.7g\n", 0.1 * i, x, 2.0F * x);
    table += line;
  }
  return table;
}

class PlotDiagrams : public ::testing::Test {
 protected:
  void SetUp() override {
    mxtest::reset_all_modules();
    dir_ = mxtest::make_scratch_dir(
        "mlx_plotdia_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    write("t.DAT", noise_table());
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
  }
  int run(const std::vector<std::string>& switches, const std::string& input) {
    write("stdin.txt", input);
    std::vector<std::string> args = {MARLINEX_BINARY, "/INTERFACE=LINE", "/STATUS=NEW"};
    args.insert(args.end(), switches.begin(), switches.end());
    return mxtest::run_in_folder(args, dir_, "stdin.txt", "stdout.txt", "stderr.txt");
  }
  void write(const std::string& name, const std::string& text) { mxtest::write_file(dir_ / name, text); }
  std::string read(const std::string& name) const { return gstest::read_file((dir_ / name).string()); }
  static int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  // The PostScript file without the lines that carry the date of the run and the file's name.
  std::string drawing(const std::string& name) const {
    std::istringstream in(read(name));
    std::string out;
    for (std::string line; std::getline(in, line);)
      if (line.rfind("%%CreationDate", 0) != 0 && line.rfind("%%Title", 0) != 0) out += line + "\n";
    return out;
  }
  fs::path dir_;
};

TEST_F(PlotDiagrams, ExtremeValuesAndTwoTransferFunctionsGiveThreeRenderedPages) {
  const std::string input = std::string(kImport) + kDefine +
                            "PLOT\nEXTREME-VALUE-STATISTICS\nA4\nGENERAL\nS1\nWEIBULL\n"
                            "GLOBAL-MAXIMA\n\n\nEND\n"
                            "TRANSFER-FUNCTION\nTF\nNO\nA4\nCOH\nNO\nA5\nEND\nEND\nEXIT\n";
  ASSERT_EQ(run({"/PLOT-FORMAT=POSTSCRIPT"}, input), 0) << read("stdout.txt");
  const std::string out = read("stdout.txt");
  // Once for the extreme values, once before each transfer-function diagram.
  EXPECT_EQ(count(out, "Size? /A4/"), 3) << out;
  EXPECT_EQ(out.find("SYSTEM ERROR"), std::string::npos) << out;
  const std::string ps = read("MARLINEX.PS");
  EXPECT_NE(ps.find("%%Pages: 3"), std::string::npos) << out;
  if (!gstest::have_ghostscript()) GTEST_SKIP() << "ghostscript is not installed";
  const auto declared = gstest::boxes(ps, "%%BoundingBox");
  ASSERT_FALSE(declared.empty());
  const gstest::Box& b = declared.back();
  const auto painted = gstest::painted_boxes((dir_ / "MARLINEX.PS").string());
  ASSERT_EQ(painted.size(), 3U) << "ghostscript failed or a page is blank";
  for (const gstest::Box& p : painted) {
    EXPECT_GT(p.urx - p.llx, 100.0);   // no page is blank
    EXPECT_GE(p.llx, b.llx - 1);
    EXPECT_GE(p.lly, b.lly - 1);
    EXPECT_LE(p.urx, b.urx + 1);
    EXPECT_LE(p.ury, b.ury + 1);
  }
}

TEST_F(PlotDiagrams, DisplayDrawsOnTheDummyDeviceAndOnlyPlotAnswersReplay) {
  const std::string display = std::string(kImport) + kDefine +
                              "DISPLAY\nEXTREME-VALUE-STATISTICS\nGENERAL\nS1\nWEIBULL\n"
                              "GLOBAL-MINIMA\n\n\nEND\nTRANSFER-FUNCTION\nTF\nCOH\nNO\nEND\n"
                              "FORCE-DIAGRAM\nNXX\nEND\nSHAPE\nXY-PLANE\nEND\nEND\n";
  const std::string plot = "PLOT\nEXTREME-VALUE-STATISTICS\nA5\nGENERAL\nS2\nWEIBULL\n"
                           "GLOBAL-MAXIMA\n\n\nEND\nTRANSFER-FUNCTION\nTF\nNO\nA4\nEND\nEND\n";
  ASSERT_EQ(run({"/PLOT-FORMAT=POSTSCRIPT", "/NAME=FIRST"}, display + plot + "EXIT\n"), 0)
      << read("stdout.txt");
  const std::string out = read("stdout.txt");
  EXPECT_EQ(count(out, "Size?"), 2) << out;
  // FORCE-DIAGRAM and SHAPE without stored steps.
  EXPECT_EQ(count(out, "NO TIME STEPS HAVE BEEN SPECIFIED"), 2) << out;
  EXPECT_EQ(out.find("IS NOT AVAILABLE YET"), std::string::npos) << out;
  const std::string log = read("FIRST.JNL");
  EXPECT_EQ(log.find("GLOBAL-MINIMA"), std::string::npos) << log;
  EXPECT_NE(log.find("GLOBAL-MAXIMA"), std::string::npos) << log;
  const std::string first = drawing("FIRST.PS");
  EXPECT_NE(first.find("%%Pages: 2"), std::string::npos);

  // The command log replayed into a new data base draws the same pages.
  fs::copy_file(dir_ / "FIRST.JNL", dir_ / "replay.jnl");
  ASSERT_EQ(run({"/PLOT-FORMAT=POSTSCRIPT", "/NAME=AGAIN", "/COMMAND-FILE=replay.jnl"}, ""), 0)
      << read("stdout.txt");
  EXPECT_EQ(drawing("AGAIN.PS"), first);
}

}  // namespace
