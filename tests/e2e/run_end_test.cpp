// The real marlinex where the system ends writes: standard output through a pipe that its
// reader closes, a file-size limit, and the signals a command it starts finds at their
// defaults although the program itself ignores SIGPIPE and SIGXFSZ.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/test_support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The table import of t.DAT into R1.DUV with the series S1 and S2.
constexpr const char* kImport = "DIVO\nTIMESERIES-TABLE\nKEEP\n\nR1\n\nt\n\n\nGenerate\nS\n\n\nEND\n\n";
constexpr const char* kPrint = "PRINT\nTIME-SERIES-STATISTICS\nGENERAL\nS1\nEND\nEND\nEND\n";

// A table of ROWS time steps of two series.
std::string table(int rows) {
  std::string t = "WAVE AND RESPONSE\nTIME A B\n";
  char line[80];
  for (int i = 0; i < rows; ++i) {
    std::snprintf(line, sizeof line, "%.6f %.7g %.7g\n", 0.1 * i, std::sin(0.1 * i), 2 * std::cos(0.05 * i));
    t += line;
  }
  return t;
}

class RunEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    mxtest::reset_all_modules();
    dir_ = mxtest::make_scratch_dir(
        "mlx_run_end_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  }
  void TearDown() override { fs::remove_all(dir_); }

  // ARGV in the test folder, standard input from the file INPUT there and output to stdout.txt.
  int run(const std::vector<std::string>& argv, const std::string& input) {
    return mxtest::run_in_folder(argv, dir_, input, "stdout.txt", "stdout.txt");
  }
  std::string read(const std::string& name) const { return mxtest::read_file(dir_ / name); }
  void write(const std::string& name, const std::string& text) const { mxtest::write_file(dir_ / name, text); }
  fs::path dir_;
};

// The reader of the output goes away after 6000 bytes, in the middle of 200 reports: the run
// ends as on SIGHUP, with 128 + 13. Its import is in the data base and the command log is
// closed, so the next run prints from it.
TEST_F(RunEnd, AClosedOutputPipeEndsTheRunWithItsWorkSaved) {
  write("t.DAT", table(50));
  std::string typed = kImport;
  for (int k = 0; k < 200; ++k) typed += kPrint;
  write("stdin.txt", typed + "EXIT\n");
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir_.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "stdin.txt", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> args = {MARLINEX_BINARY, "/INTERFACE=LINE", "/STATUS=NEW"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string seen;
  char buffer[1024];
  for (ssize_t n; seen.size() < 6000 && (n = ::read(out[0], buffer, sizeof buffer)) > 0;) seen.append(buffer, n);
  ::close(out[0]);
  EXPECT_EQ(mxtest::wait_process(pid), 128 + 13) << seen;
  EXPECT_NE(read("MARLINEX.MLG").find("RUN ENDED BY SIGNAL  13"), std::string::npos);
  const std::string log = read("MARLINEX.JNL");
  EXPECT_NE(log.find("DIVO TIMESERIES-TABLE KEEP"), std::string::npos) << log;
  EXPECT_NE(log.rfind("%% CLOSED DATE:"), std::string::npos) << log;
  write("print.txt", std::string(kPrint) + "EXIT\n");
  EXPECT_EQ(run({MARLINEX_BINARY, "/INTERFACE=LINE"}, "print.txt"), 0) << read("stdout.txt");
  EXPECT_EQ(read("stdout.txt").find("NO INTERFACE FILES HAS BEEN DIVO BEFORE"), std::string::npos) << read("stdout.txt");
  EXPECT_NE(read("stdout.txt").find("STANDARD DEVIATION"), std::string::npos) << read("stdout.txt");
}

// A plot file that grows past the file-size limit fails as on a full disk: it is named with the
// reason and the run ends with 3 (the data base and the logs stay below the limit).
TEST_F(RunEnd, AFileSizeLimitIsReportedAsAFullDisk) {
  write("t.DAT", table(200000));
  write("import.txt", std::string(kImport) + "EXIT\n");
  ASSERT_EQ(run({MARLINEX_BINARY, "/INTERFACE=LINE", "/STATUS=NEW"}, "import.txt"), 0) << read("stdout.txt");
  write("plot.txt", "PLOT\nTIME-SERIES\nA4\nGENERAL\nS1\nEND\nEND\nEXIT\n");
  EXPECT_EQ(run({"/usr/bin/prlimit", "--fsize=1200000", MARLINEX_BINARY, "/INTERFACE=LINE", "/PLOT-FORMAT=POSTSCRIPT"},
                "plot.txt"),
            3)
      << read("stdout.txt");
  EXPECT_NE(read("stdout.txt").find("   ** FAILED TO WRITE ON FILE MARLINEX.PS\n         608:NO SPACE LEFT ON DEVICE"),
            std::string::npos)
      << read("stdout.txt");
}

// An operating-system command finds SIGPIPE and SIGXFSZ at their defaults (no bit 13 or 25 in
// its mask of ignored signals).
TEST_F(RunEnd, ACommandStartedByTheRunHasTheWriteSignalsAtTheirDefaults) {
  write("stdin.txt", "! grep SigIgn /proc/self/status > ignored.txt\nEXIT\n");
  ASSERT_EQ(run({MARLINEX_BINARY, "/INTERFACE=LINE", "/STATUS=NEW"}, "stdin.txt"), 0) << read("stdout.txt");
  std::istringstream line(read("ignored.txt"));
  std::string label;
  unsigned long long mask = ~0ULL;
  line >> label >> std::hex >> mask;
  ASSERT_EQ(label, "SigIgn:") << read("ignored.txt");
  EXPECT_EQ(mask & ((1ULL << (SIGPIPE - 1)) | (1ULL << (SIGXFSZ - 1))), 0U) << std::hex << mask;
}

}  // namespace
