// PLOT on the printer (device 6, WINDOWS-PRINTER) through the real marlinex: the PDF page of a
// time series rendered by poppler against its golden image, the print queue with a fake lp
// first on PATH, a refused queue name, and a folder that takes no document.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/diagram_checks.h"
#include "tests/support/images.h"
#include "tests/support/process.h"
#include "tests/support/small_disk.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace diagramtest;

constexpr const char* kPlot = "PLOT\nTIME-SERIES\nA4\nGENERAL\nS1\nEND\nEND\n";
constexpr const char* kDocument = "MARLINEX-PRINT-001.pdf";

class Printer : public ::testing::Test {
 protected:
  void SetUp() override {
    mxtest::reset_all_modules();
    dir_ = mxtest::make_scratch_dir(
        "mlx_printer_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(dir_ / "cfg");
    fs::create_directories(dir_ / "bin");
    mxtest::write_file(dir_ / "t.DAT", table(1001));
  }
  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      (void)mxtest::wait_process(pid_);
    }
    if (input_ >= 0) ::close(input_);
    fs::permissions(dir_, fs::perms::owner_all);
    if (!HasFailure()) fs::remove_all(dir_);
  }
  [[nodiscard]] std::vector<std::string> env() const {
    const char* path = std::getenv("PATH");
    return {"TALVO_CONFIG=" + (dir_ / "cfg").string(),
            "PATH=" + (dir_ / "bin").string() + ":" + (path != nullptr ? path : "/usr/bin:/bin"),
            "DISPLAY="};
  }
  [[nodiscard]] static std::vector<std::string> command(const std::string& status) {
    return {MARLINEX_BINARY, "/INTERFACE=LINE", status, "/PLOT-FORMAT=WINDOWS-PRINTER"};
  }
  // A new data base on the table, COMMANDS, EXIT: the exit code.
  int run(const std::string& commands) {
    mxtest::write_file(dir_ / "stdin.txt", std::string(kImport) + commands + "EXIT\n");
    mxtest::ProcessSpec spec;
    spec.folder = dir_;
    spec.input = dir_ / "stdin.txt";
    spec.output = dir_ / "stdout.txt";
    spec.error = dir_ / "stdout.txt";
    spec.env = env();
    return mxtest::run_process(command("/STATUS=NEW"), spec);
  }
  std::string out() { return mxtest::read_file(dir_ / "stdout.txt"); }
  // A fake lp that writes its arguments one a line to lp.args.
  void fake_lp() {
    const fs::path lp = dir_ / "bin" / "lp";
    mxtest::write_file(lp, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                               (dir_ / "lp.args").string() + "'\n");
    fs::permissions(lp, fs::perms::owner_all);
  }
  void queue(const std::string& name) {
    mxtest::write_file(dir_ / "cfg" / "talvo.ini", "[Printer]\nQueue=" + name + "\n");
  }
  int pages(const std::string& file) {
    const std::string info = mxtest::shell_output("pdfinfo '" + (dir_ / file).string() + "' 2>&1");
    std::smatch m;
    if (!std::regex_search(info, m, std::regex("Pages: +([0-9]+)"))) return -1;
    return std::stoi(m[1]);
  }
  fs::path dir_;
  int pid_ = -1, input_ = -1;
};

bool wait_for(const std::function<bool()>& done, int seconds = 30) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

TEST_F(Printer, ATimeSeriesIsOnePdfPageEqualToItsGoldenImage) {
  ASSERT_EQ(run(kPlot), 0) << out();
  ASSERT_EQ(pages(kDocument), 1) << out();
  EXPECT_FALSE(fs::exists(dir_ / "MARLINEX-PRINT-002.pdf"));
  const std::string page = (dir_ / "page").string();
  (void)mxtest::shell_output("pdftoppm -r 100 -singlefile '" + (dir_ / kDocument).string() + "' '" +
                             page + "'");
  (void)mxtest::shell_output("pdftoppm -r 100 -png -singlefile '" + (dir_ / kDocument).string() +
                             "' '" + page + "'");
  expect_sine_drawn(from_ppm(gstest::read_ppm(page + ".ppm")));
  const fs::path golden = fs::path(MARLINEX_SOURCE_DIR) / "tests/e2e/data/printer_time_series.png";
  const long d = mxtest::differing_pixels(page + ".png", golden);
  EXPECT_GE(d, 0);
  EXPECT_LE(d, 100) << "against " << golden;
}

TEST_F(Printer, TheDocumentGoesToTheQueueByArgumentVectorAndAHostileNameRunsNothing) {
  fake_lp();
  queue("office-2");
  ASSERT_EQ(run(kPlot), 0) << out();
  EXPECT_EQ(mxtest::read_file(dir_ / "lp.args"), std::string("-d\noffice-2\n--\n") + kDocument + "\n");

  fs::remove(dir_ / "lp.args");
  queue("x;rm");
  ASSERT_EQ(run(kPlot), 0) << out();
  EXPECT_NE(out().find("PRINT QUEUE NAME REFUSED: x;rm"), std::string::npos) << out();
  EXPECT_NE(out().find("THE DOCUMENT MARLINEX-PRINT-002.pdf IS KEPT, NOT PRINTED"), std::string::npos)
      << out();
  EXPECT_FALSE(fs::exists(dir_ / "lp.args"));
  EXPECT_EQ(pages("MARLINEX-PRINT-002.pdf"), 1);
}

// A document on a full file system (a small tmpfs, mounted as root; two runs before leave the
// output log room to be made again and the command log room to grow): reported as every
// output file that lost a write is, and the run ends with exit code 3.
TEST_F(Printer, ADocumentThatCannotBeWrittenIsReportedWithExitCodeThree) {
  const fs::path disk = dir_ / "disk";
  const mxtest::SmallDisk small(disk, "2m");
  if (!small.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
  fs::copy_file(dir_ / "t.DAT", disk / "t.DAT");
  mxtest::write_file(dir_ / "import.txt", std::string(kImport) + "EXIT\n");
  mxtest::write_file(dir_ / "exit.txt", "EXIT\n");
  mxtest::write_file(dir_ / "plot.txt", std::string(kPlot) + "EXIT\n");
  mxtest::ProcessSpec spec;
  spec.folder = disk;
  spec.output = dir_ / "stdout.txt";
  spec.error = dir_ / "stdout.txt";
  spec.env = env();
  spec.input = dir_ / "import.txt";
  ASSERT_EQ(mxtest::run_process(command("/STATUS=NEW"), spec), 0) << out();
  spec.input = dir_ / "exit.txt";
  ASSERT_EQ(mxtest::run_process(command("/STATUS=OLD"), spec), 0) << out();
  small.fill();
  spec.input = dir_ / "plot.txt";
  EXPECT_EQ(mxtest::run_process(command("/STATUS=OLD"), spec), 3) << out();
  EXPECT_NE(out().find(std::string("   ** FAILED TO WRITE ON FILE ") + kDocument + "\n         608:NO SPACE LEFT ON DEVICE"),
            std::string::npos)
      << out();
  EXPECT_EQ(out().find("FAILED TO WRITE ON FILE MARLINEX.MLG"), std::string::npos) << out();
  EXPECT_EQ(out().find("LOG FILE"), std::string::npos) << out();
}

// lp holds the run's first document (it waits for the test's word): SIGTERM ends the wait at
// once and lp is left to end on its own; the wind-up keeps the second document unqueued and
// says so. lp also finds SIGPIPE and SIGXFSZ at their defaults, though the run ignores them.
TEST_F(Printer, ASigtermDuringTheQueueWaitEndsTheRunAndQueuesNothingMore) {
  const fs::path lp = dir_ / "bin" / "lp";
  const std::string at = (dir_ / "").string();
  mxtest::write_file(lp, "#!/bin/sh\necho $$ >> '" + at + "lp.started'\ngrep SigIgn /proc/self/status > '" + at +
                             "lp.ignored'\nk=0\nwhile [ ! -e '" + at + "release' ] && [ $k -lt 1200 ]; do sleep 0.1; k=$((k+1)); done\n");
  fs::permissions(lp, fs::perms::owner_all);
  queue("office");
  mxtest::ProcessSpec spec;
  spec.folder = dir_;
  spec.output = dir_ / "stdout.txt";
  spec.error = dir_ / "stdout.txt";
  spec.env = env();
  const mxtest::PipedProcess run = mxtest::start_piped(command("/STATUS=NEW"), spec);
  pid_ = run.pid;
  input_ = run.input;
  ASSERT_GT(pid_, 0);
  const std::string typed = std::string(kImport) + kPlot + kPlot;
  ASSERT_EQ(::write(input_, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  ASSERT_TRUE(wait_for([&] { return !mxtest::read_file(dir_ / "lp.ignored").empty(); })) << out();
  ASSERT_EQ(::kill(pid_, SIGTERM), 0);
  const int code = mxtest::wait_process(pid_);
  pid_ = -1;
  const std::string started = mxtest::read_file(dir_ / "lp.started");
  const pid_t lp_pid = std::atoi(started.c_str());
  const bool lp_runs = lp_pid > 0 && ::kill(lp_pid, 0) == 0;
  mxtest::write_file(dir_ / "release", "");
  EXPECT_TRUE(wait_for([&] { return lp_pid <= 0 || ::kill(lp_pid, 0) != 0; }));
  EXPECT_EQ(code, 143) << out();
  EXPECT_TRUE(lp_runs) << "lp was not left to end on its own";
  EXPECT_EQ(started.find('\n'), started.size() - 1) << "lp started more than once: " << started;
  EXPECT_NE(out().find("THE RUN ENDS ON SIGNAL 15: lp IS LEFT TO END ON ITS OWN FOR QUEUE office"), std::string::npos)
      << out();
  EXPECT_NE(out().find("THE RUN ENDS ON SIGNAL 15: NOTHING HANDED TO QUEUE office"), std::string::npos) << out();
  EXPECT_NE(out().find("THE DOCUMENT MARLINEX-PRINT-002.pdf IS KEPT, NOT PRINTED"), std::string::npos) << out();
  EXPECT_EQ(pages(kDocument), 1);
  EXPECT_EQ(pages("MARLINEX-PRINT-002.pdf"), 1);
  std::istringstream ignored(mxtest::read_file(dir_ / "lp.ignored"));
  std::string label;
  unsigned long long mask = ~0ULL;
  ignored >> label >> std::hex >> mask;
  EXPECT_EQ(mask & ((1ULL << (SIGPIPE - 1)) | (1ULL << (SIGXFSZ - 1))), 0U) << std::hex << mask;
}

// The run as user nobody when the tests run as root, who could write anywhere.
TEST_F(Printer, AFolderThatTakesNoDocumentGivesTheFileAccessErrorAndTheRunGoesOn) {
  ASSERT_EQ(run(""), 0) << out();
  fs::remove(dir_ / "MARLINEX.MLG");
  mxtest::ProcessSpec spec;
  spec.folder = dir_;
  spec.output = dir_ / "stdout.txt";
  spec.error = dir_ / "stdout.txt";
  spec.env = env();
  ASSERT_TRUE(mxtest::give_to_nobody(dir_));
  const mxtest::PipedProcess run = mxtest::start_piped(command("/STATUS=OLD"), spec, true);
  pid_ = run.pid;
  input_ = run.input;
  ASSERT_GT(pid_, 0);
  // Once the data base is open, the folder takes no new file.
  ASSERT_TRUE(wait_for([&] {
    const int fd = ::open((dir_ / "MARLINEX.MOD").c_str(), O_RDONLY);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
  }));
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                            fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const std::string commands = std::string(kPlot) + "EXIT\n";
  ASSERT_EQ(::write(input_, commands.data(), commands.size()), static_cast<ssize_t>(commands.size()));
  ::close(input_);
  input_ = -1;
  const int code = mxtest::wait_process(pid_);
  pid_ = -1;
  EXPECT_EQ(code, 0) << out();
  EXPECT_NE(out().find("CANNOT CREATE THE PRINTED DOCUMENT MARLINEX-PRINT-001.pdf"), std::string::npos)
      << out();
  // The library's report of the pending error goes to the output log.
  const std::string log = mxtest::read_file(dir_ / "MARLINEX.MLG");
  EXPECT_TRUE(std::regex_search(log, std::regex("QELD ERROR +34\n \\* SEVERITY +2\n"))) << log;
  EXPECT_EQ(out().find("SYSTEM ERROR"), std::string::npos) << out();
  EXPECT_FALSE(fs::exists(dir_ / kDocument));
}

}  // namespace
