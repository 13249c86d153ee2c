// PLOT through the real marlinex with the HP-GL hardcopy devices: the plot file is made at the
// first PLOT, the run ends without waiting for a plotter, and the next run keeps the older file
// as ".bak". (The diagrams are not there yet, so the file stays empty: the streams themselves
// are checked by the driver tests.)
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

class HpglPlot : public ::testing::Test {
 protected:
  void SetUp() override {
    mxtest::reset_all_modules();
    dir_ = mxtest::make_scratch_dir(
        "mlx_hpgl_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
  }
  int run(const std::string& format) {
    std::ofstream(dir_ / "stdin.txt") << "PLOT\nEND\nEXIT\n";
    return mxtest::run_in_folder(
        {MARLINEX_BINARY, "/INTERFACE=LINE", "/STATUS=NEW", "/PLOT-FORMAT=" + format}, dir_,
        "stdin.txt", "stdout.txt", "stderr.txt");
  }
  std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir_;
};

TEST_F(HpglPlot, BothFormatsMakeTheirFileAndKeepTheOlderOne) {
  struct Case {
    const char* format;
    const char* file;
  };
  for (const Case c : {Case{"HPGL-2", "MARLINEX.HPG2"}, Case{"HPGL-7550", "MARLINEX.HP70"}}) {
    ASSERT_EQ(run(c.format), 0) << c.format << read(dir_ / "stdout.txt");
    EXPECT_TRUE(fs::is_regular_file(dir_ / c.file)) << c.format;
    EXPECT_EQ(read(dir_ / "stdout.txt").find("ERROR"), std::string::npos)
        << read(dir_ / "stdout.txt");
    EXPECT_EQ(read(dir_ / "stdout.txt").find("Illegal plot"), std::string::npos)
        << read(dir_ / "stdout.txt");
    std::ofstream(dir_ / c.file) << "first run\n";
    ASSERT_EQ(run(c.format), 0) << c.format;
    EXPECT_EQ(read(dir_ / (std::string(c.file) + ".bak")), "first run\n") << c.format;
    EXPECT_TRUE(fs::is_regular_file(dir_ / c.file)) << c.format;
  }
}

}  // namespace
