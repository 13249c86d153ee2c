// The first PLOT of a run through the real marlinex: the hardcopy device's plot file is made
// once, an older one is kept as ".bak", a file that cannot be made refuses the PLOT with its
// whole name and the next PLOT tries again, and a data type asks the plot size once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

class Plot : public ::testing::Test {
 protected:
  void SetUp() override {
    mxtest::reset_all_modules();
    dir_ = mxtest::make_scratch_dir(
        "mlx_plot_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
  }
  int run(std::vector<std::string> args, const std::string& input) {
    {
      std::ofstream in(dir_ / "stdin.txt");
      in << input;
    }
    args.insert(args.begin(), {MARLINEX_BINARY, "/INTERFACE=LINE", "/STATUS=NEW"});
    return mxtest::run_in_folder(args, dir_, "stdin.txt", "stdout.txt", "stderr.txt");
  }
  std::string out() {
    std::ifstream in(dir_ / "stdout.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  fs::path dir_;
};

TEST_F(Plot, FirstPlotMakesThePostScriptFileOnceAndKeepsTheOlderOne) {
  const std::string input = "PLOT\nEND\nPLOT\nEND\nEXIT\n";
  ASSERT_EQ(run({"/PLOT-FORMAT=POSTSCRIPT"}, input), 0) << out();
  EXPECT_TRUE(fs::is_regular_file(dir_ / "MARLINEX.PS")) << out();
  EXPECT_FALSE(fs::exists(dir_ / "MARLINEX.PS.bak"));
  EXPECT_EQ(count(out(), "ERROR WHEN OPENING"), 0) << out();
  {
    std::ofstream mark(dir_ / "MARLINEX.PS");
    mark << "first run\n";
  }
  ASSERT_EQ(run({"/PLOT-FORMAT=POSTSCRIPT"}, input), 0) << out();
  std::ifstream bak(dir_ / "MARLINEX.PS.bak");
  std::string first;
  std::getline(bak, first);
  EXPECT_EQ(first, "first run");
  EXPECT_TRUE(fs::is_regular_file(dir_ / "MARLINEX.PS"));
}

TEST_F(Plot, WithoutPlotFormatTheNeutralFileIsMadeAndTheSizeIsAskedOnce) {
  // A table imported (PLOT needs its series); no series is chosen: the size question comes, then
  // the selection ends.
  std::ofstream(dir_ / "t.DAT") << "0.0 1.0 2.0\n0.5 1.5 2.5\n";
  const std::string import = "DIVO\nTIMESERIES-TABLE\nKEEP\n\nR1\n\nt\n\n\nGenerate\nS\n\n\nEND\n\n";
  ASSERT_EQ(run({}, import + "PLOT\nTIME-SERIES\nA3\nEND\nEND\nEXIT\n"), 0) << out();
  EXPECT_TRUE(fs::is_regular_file(dir_ / "MARLINEX.PLO")) << out();
  EXPECT_EQ(count(out(), "Size"), 1) << out();
  EXPECT_EQ(out().find("IS NOT AVAILABLE YET"), std::string::npos) << out();
}

TEST_F(Plot, AFileThatCannotBeMadeRefusesEachPlotWithItsWholeName) {
  // The plot file's name is moved aside to ".bak" first; a non-empty folder of that name
  // stops it, whatever stands under the plot file's name.
  struct Case {
    std::string what;
    bool folder;
  };
  const Case cases[] = {{"a folder of the file's name", true}, {"an older file", false}};
  for (const Case& c : cases) {
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "MARLINEX.PS.bak" / "inner");
    if (c.folder) {
      fs::create_directories(dir_ / "MARLINEX.PS");
    } else {
      std::ofstream(dir_ / "MARLINEX.PS") << "old\n";
    }
    ASSERT_EQ(run({"/PLOT-FORMAT=POSTSCRIPT"}, "PLOT\nPLOT\nEXIT\n"), 0) << c.what << out();
    const std::string text = out();
    EXPECT_EQ(count(text, "ERROR WHEN OPENING PLOT"), 2) << c.what << text;
    EXPECT_EQ(count(text, "MARLINEX.PS"), 2) << c.what << text;
  }
}

TEST_F(Plot, LongPrefixAndNameGiveTheFileItsWholeName) {
  const std::string prefix(40, 'P');
  const std::string name(40, 'N');
  ASSERT_EQ(run({"/PLOT-FORMAT=POSTSCRIPT", "/PREFIX=" + prefix, "/NAME=" + name},
                "PLOT\nEND\nEXIT\n"),
            0)
      << out();
  EXPECT_TRUE(fs::is_regular_file(dir_ / (prefix + name + ".PS"))) << out();
}

TEST_F(Plot, PlotSwitchesAreCheckedAgainstTheDevicesThatHaveDrivers) {
  struct Case {
    std::vector<std::string> switches;
    std::string message;  // empty: none
  };
  const Case cases[] = {
      {{"/PLOT-FORMAT=postscript", "/PLOT-PAGE-SIZE=A3", "/PLOT-ORIENTATION=LANDSCAPE"}, ""},
      {{"/PLOT-FORMAT=LN03-PLUS"}, "Illegal plot device specified LN03-PLUS"},  // no driver
      {{"/PLOT-FORMAT=POSTSCRIPT", "/PLOT-PAGE-SIZE=A9"}, "Illegal plot size specified A9"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(run(c.switches, "EXIT\n"), 0) << out();
    const std::string text = out();
    EXPECT_NE(text.find("CURRENT DEVICE IS : WINDOWS"), std::string::npos) << text;
    if (c.message.empty()) {
      EXPECT_EQ(text.find("Illegal plot"), std::string::npos) << text;
    } else {
      EXPECT_NE(text.find(c.message), std::string::npos) << text;
    }
  }
}

}  // namespace
