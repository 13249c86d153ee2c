// The real marlinex binary: the results-file toolkit starts the data handling system on every
// run, with one line of its own in the output log and none of the system's start-up report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/process.h"
#include "tests/support/test_support.h"

namespace {

class ToolkitStart : public ::testing::Test {
 protected:
  void SetUp() override {
    mxtest::reset_all_modules();
    dir_ = mxtest::make_scratch_dir(
        "mlx_e2e_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  int run(const std::string& input, std::vector<std::string> args) {
    std::ofstream(dir_ / "stdin.txt") << input;
    args.insert(args.begin(), MARLINEX_BINARY);
    return mxtest::run_in_folder(args, dir_, "stdin.txt", "stdout.txt", "stderr.txt");
  }
  std::string read(const std::string& name) {
    std::ifstream in(dir_ / name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  std::filesystem::path dir_;
};

TEST_F(ToolkitStart, ExitRunHasOneBannerAndTheToolkitLineOnce) {
  ASSERT_EQ(run("EXIT\n", {"/INTERFACE=LINE", "/STATUS=NEW"}), 0) << read("stderr.txt");
  const std::string log = read("MARLINEX.MLG");
  EXPECT_EQ(count(log, "M A R L I N E X"), 1) << log;
  EXPECT_EQ(count(log, " Reredez    version 8.3-06   10-MAR-2009"), 1) << log;
  EXPECT_EQ(count(log, "CONTROL INFORMATION"), 0) << log;
  EXPECT_EQ(count(log, "Subroutine library version"), 0) << log;
  EXPECT_EQ(read("stderr.txt"), "");
}

TEST_F(ToolkitStart, MessagesAfterTheStartStillReachTheTerminal) {
  ASSERT_EQ(run("EX\nEXIT\n", {"/INTERFACE=LINE", "/STATUS=NEW"}), 0) << read("stderr.txt");
  EXPECT_NE(read("stdout.txt").find("* EXIT command may not be abbreviated"), std::string::npos);
}

// The message module still hands its lines to the command log after the toolkit start: a refusal
// under a logged command word is written behind "%% ". (A rejected command word itself takes its
// pending message lines with it when it is discarded, so "EX" leaves no line in the log.)
TEST_F(ToolkitStart, MessageLinesStillReachTheCommandLog) {
  ASSERT_EQ(run("DELETE\nEX\nEXIT\n", {"/INTERFACE=LINE", "/STATUS=NEW"}), 0) << read("stderr.txt");
  const std::string jnl = read("MARLINEX.JNL");
  EXPECT_NE(jnl.find("\n DELETE\n%%    ** NO INTERFACE FILES HAS BEEN DIVO BEFORE\n"), std::string::npos)
      << jnl;
  EXPECT_EQ(jnl.find("abbreviated"), std::string::npos) << jnl;
}

}  // namespace
