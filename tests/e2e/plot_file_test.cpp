// The default hardcopy device through the real marlinex: a PLOT without a plot format makes
// the neutral plot file, which holds no record while no picture was drawn on the device (the
// device opens with its first picture, and a plot never opened is not ended either), and a
// second run keeps the first file as ".bak".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/devices/plot_file_reader.h"
#include "tests/support/process.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

class PlotFileRun : public ::testing::Test {
 protected:
  void SetUp() override {
    mxtest::reset_all_modules();
    dir_ = mxtest::make_scratch_dir("mlx_plotfile");
    std::ofstream(dir_ / "stdin.txt") << "PLOT\nEND\nEXIT\n";
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
  }
  int run() {
    return mxtest::run_in_folder({MARLINEX_BINARY, "/INTERFACE=LINE", "/STATUS=NEW"}, dir_,
                                 "stdin.txt", "stdout.txt", "stderr.txt");
  }
  std::string out() const {
    std::ifstream in(dir_ / "stdout.txt");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The plot file of a run that drew nothing: there, and without records.
  static void expect_unopened_plot(const fs::path& path) {
    ASSERT_TRUE(fs::is_regular_file(path)) << path;
    const plftest::PlotFile f = plftest::read_plot_file(path.string());
    EXPECT_EQ(f.error, "") << path;
    EXPECT_TRUE(f.triples.empty()) << path;
    EXPECT_EQ(f.end_records, 0) << path;
  }
  fs::path dir_;
};

TEST_F(PlotFileRun, PlotWithoutAFormatMakesTheNeutralPlotFileAndKeepsTheOlderOne) {
  ASSERT_EQ(run(), 0) << out();
  expect_unopened_plot(dir_ / "MARLINEX.PLO");
  EXPECT_FALSE(fs::exists(dir_ / "MARLINEX.PLO.bak"));
  std::ofstream(dir_ / "MARLINEX.PLO") << "first run";
  ASSERT_EQ(run(), 0) << out();
  expect_unopened_plot(dir_ / "MARLINEX.PLO");
  std::ifstream bak(dir_ / "MARLINEX.PLO.bak");
  std::string first;
  std::getline(bak, first);
  EXPECT_EQ(first, "first run");
}

}  // namespace
