// The real marlinex binary under hostile input and faults: an over-long system command, a FIFO
// as command input file, switch limits, two runs on one data base, runs beside a live run's
// output log, a kill with SIGTERM in the middle of a long command file, a replay given up, a
// full file system under the logs and under a plot file, and damaged data bases; runs beside a
// live run's print file and results file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "tests/devices/gs_helpers.h"
#include "tests/support/process.h"
#include "tests/support/small_disk.h"
#include "tests/support/test_support.h"
#include "tests/support/xserver.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

class Hostile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = mxtest::make_scratch_dir(
        "mlx_hostile_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs marlinex in FOLDER (the test folder by default) with ARGS, standard input from the
  // file INPUT there (empty: /dev/null); returns the exit code.
  // Its standard output and error go to stdout.txt and stderr.txt of the test folder.
  int run(std::vector<std::string> args, const std::string& input = "", fs::path folder = {}) {
    if (folder.empty()) folder = dir_;
    args.insert(args.begin(), MARLINEX_BINARY);
    mxtest::ProcessSpec spec;
    spec.folder = folder;
    if (!input.empty()) spec.input = dir_ / input;
    spec.output = dir_ / "stdout.txt";
    spec.error = dir_ / "stderr.txt";
    return mxtest::run_process(args, spec);
  }
  // Starts marlinex in the test folder with ARGS without waiting: standard input from the
  // descriptor INPUT, output to OUTPUT there, the environment with ENV ("NAME=value") in place.
  // Returns its process id.
  pid_t start(std::vector<std::string> args, int input, const std::string& output,
              const std::vector<std::string>& env = {}) {
    args.insert(args.begin(), MARLINEX_BINARY);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> vars;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string var = *e;
      const auto named = [&](const std::string& v) { return v.substr(0, v.find('=') + 1) == var.substr(0, var.find('=') + 1); };
      if (std::none_of(env.begin(), env.end(), named)) vars.push_back(var);
    }
    vars.insert(vars.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (auto& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir_.c_str());
    posix_spawn_file_actions_adddup2(&actions, input, 0);
    const std::string out = (dir_ / output).string();
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }
  static int wait_for(pid_t pid) {
    int st = 0;
    while (waitpid(pid, &st, 0) < 0) {
      if (errno != EINTR) return -1;
    }
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }
  // As wait_for, for a run that may not end: after a minute it is killed and -1 returned.
  static int wait_or_kill(pid_t pid) {
    for (int k = 0; k < 60000; ++k) {
      int st = 0;
      if (waitpid(pid, &st, WNOHANG) == pid) return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(pid, SIGKILL);
    (void)wait_for(pid);
    return -1;
  }
  // Waits until the output file NAME holds TEXT.
  bool wait_for_text(const fs::path& name, const std::string& text) const {
    for (int k = 0; k < 20000; ++k) {
      if (read(name).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  // Waits until the file NAME is there.
  bool wait_for_file(const fs::path& name) const {
    for (int k = 0; k < 20000 && !fs::exists(dir_ / name); ++k)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return fs::exists(dir_ / name);
  }
  // Waits until process PID waits in the system call NUMBER.
  static bool wait_until_in_call(pid_t pid, long number) {
    const std::string wanted = std::to_string(number) + " ";
    for (int k = 0; k < 20000; ++k) {
      std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
      std::string line;
      if (std::getline(in, line) && line.rfind(wanted, 0) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  // Waits until another process holds the lock of FILE (the run has its data base open).
  static bool wait_until_locked(const fs::path& file) {
    for (int k = 0; k < 20000; ++k) {
      const int fd = ::open(file.c_str(), O_RDONLY);
      if (fd >= 0) {
        const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        ::close(fd);
        if (held) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  std::string read(const fs::path& name) const {
    std::ifstream in(dir_ / name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void write(const fs::path& name, const std::string& text) const { std::ofstream(dir_ / name) << text; }
  static bool ends_with_closing_lines(const std::string& log) {
    // A log without command records (a PICK run that was given none) counts as well.
    const auto closed = log.rfind("%% CLOSED DATE:");
    return closed != std::string::npos && (log.rfind("\n ") == std::string::npos || closed > log.rfind("\n "));
  }
  fs::path dir_;
};

TEST_F(Hostile, AnOverlongSystemCommandRunsNothing) {
  write("important_file_name", "keep");
  write("important", "keep");
  write("input.txt", "! echo " + std::string(520, 'x') + " && rm important_file_name important\nEXIT\n");
  EXPECT_EQ(run({"/INTERFACE=LINE", "/STATUS=NEW"}, "input.txt"), 0);
  EXPECT_NE(read("stdout.txt").find("OPERATING SYSTEM COMMAND LONGER THAN 512 CHARACTERS, NOT RUN"),
            std::string::npos)
      << read("stdout.txt");
  EXPECT_TRUE(fs::exists(dir_ / "important_file_name"));
  EXPECT_TRUE(fs::exists(dir_ / "important"));
}

// Sources that are not regular files and switches beyond their limits get a message, never a
// hang or a silent end.
TEST_F(Hostile, EndlessSourcesAndLimitsAreRefusedWithAMessage) {
  ASSERT_EQ(::mkfifo((dir_ / "cmds.jnl").c_str(), 0600), 0);
  std::vector<std::string> many = {"/INTERFACE=LINE", "/STATUS=NEW"};
  for (int k = 0; k < 95; ++k) many.push_back("/S" + std::to_string(k) + "=1");
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string shown;
  };
  const Case cases[] = {
      {{"/INTERFACE=LINE", "/STATUS=NEW", "/COMMAND-FILE=cmds.jnl"}, 0,
       "COMMAND INPUT FILE IS NOT A REGULAR FILE: cmds.jnl"},
      {{"/INTERFACE=LINE", "/STATUS=NEW", "/INPUT-FILE=cmds.jnl"}, 0, "INPUT FILE IS NOT A REGULAR FILE: cmds.jnl"},
      {{"/INTERFACE=LINE", "/STATUS=NEW", "/ARGFILE=cmds.jnl"}, 0, "Arg. file : cmds.jnl is not a regular file"},
      {many, 0, "Too many command line arguments. Max 98 allowed."},
      {{"/INTERFACE=LINE", "/STATUS=UNKNOWN"}, 2, "DATA BASE STATUS GIVEN BY SWITCH IS NEITHER OLD NOR NEW:"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.args), c.code) << c.shown;
    EXPECT_NE(read("stdout.txt").find(c.shown), std::string::npos) << read("stdout.txt");
  }
}

// Files the program reads whole or opens for records are refused unless they are regular
// files: a FIFO would block the run, /dev/zero never end.
TEST_F(Hostile, SourcesThatAreNoRegularFilesAreRefusedAtOnce) {
  fs::create_directories(dir_ / "cfg");
  ASSERT_EQ(::mkfifo((dir_ / "cfg" / "talvo.ini").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir_ / "T.MOD").c_str(), 0600), 0);
  write("in.txt", "EXIT\n");
  mxtest::ProcessSpec spec;
  spec.folder = dir_;
  spec.input = dir_ / "in.txt";
  spec.output = dir_ / "stdout.txt";
  spec.env = {"TALVO_CONFIG=" + (dir_ / "cfg").string(), "TALVO_EVENT_SCRIPT=/dev/zero"};
  EXPECT_EQ(mxtest::run_process({MARLINEX_BINARY, "/INTERFACE=PICK", "/STATUS=NEW"}, spec), 0);
  const std::string out = read("stdout.txt");
  EXPECT_NE(out.find("Settings file " + (dir_ / "cfg" / "talvo.ini").string() + " is not a regular file, not read"),
            std::string::npos) << out;
  EXPECT_NE(out.find("EVENT SCRIPT REFUSED: /dev/zero:0: cannot read the script: not a regular"), std::string::npos)
      << out;
  EXPECT_EQ(mxtest::run_process({MARLINEX_BINARY, "/INTERFACE=LINE", "/NAME=T", "/STATUS=OLD"}, spec), 2);
  EXPECT_NE(read("stdout.txt").find("THE DATA BASE FILE IS NOT A REGULAR FILE"), std::string::npos)
      << read("stdout.txt");
  // A script too large to be typed text is refused as well.
  std::ofstream(dir_ / "big.txt") << std::string((4 << 20) + 1, '#');
  spec.env.back() = "TALVO_EVENT_SCRIPT=" + (dir_ / "big.txt").string();
  EXPECT_EQ(mxtest::run_process({MARLINEX_BINARY, "/INTERFACE=PICK", "/STATUS=NEW"}, spec), 0);
  EXPECT_NE(read("stdout.txt").find("cannot read the script: larger than 4 MiB"), std::string::npos)
      << read("stdout.txt");
}

TEST_F(Hostile, ASecondRunOnAnOpenDataBaseIsRefused) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t first = start({"/INTERFACE=LINE", "/STATUS=NEW", "/NAME=SHARED"}, pipe_fds[0], "first.txt");
  ::close(pipe_fds[0]);
  ASSERT_TRUE(wait_until_locked(dir_ / "SHARED.MOD"));
  for (const char* status : {"/STATUS=OLD", "/STATUS=NEW"}) {
    EXPECT_EQ(run({"/INTERFACE=LINE", status, "/NAME=SHARED"}), 2) << status;
    EXPECT_NE(read("stdout.txt").find("IN USE BY ANOTHER RUN"), std::string::npos) << read("stdout.txt");
  }
  EXPECT_FALSE(fs::exists(dir_ / "SHARED.MOD.bak"));
  const std::string commands = "PRINT\nEND\nEXIT\n";
  ASSERT_EQ(::write(pipe_fds[1], commands.data(), commands.size()), static_cast<ssize_t>(commands.size()));
  ::close(pipe_fds[1]);
  EXPECT_EQ(wait_for(first), 0) << read("first.txt");
  const std::string log = read("SHARED.JNL");
  EXPECT_NE(log.find(" PRINT\n END\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("%% OPENED"), log.rfind("%% OPENED")) << log;  // only the first run's
  EXPECT_TRUE(ends_with_closing_lines(log)) << log;
  // The lock went with the run: the data base opens again.
  EXPECT_EQ(run({"/INTERFACE=LINE", "/NAME=SHARED"}), 0) << read("stdout.txt");
}

// Later runs in the folder of a live run, one refused at its data base and one on a data base
// of its own, neither move nor replace that run's output log, nor the ".bak" it made: each
// writes a log of its own beside it.
TEST_F(Hostile, LaterRunsLeaveALiveRunsOutputLogWhole) {
  write("MARLINEX.MLG", "older run\n");
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t first = start({"/INTERFACE=LINE", "/STATUS=NEW", "/NAME=FIRST"}, pipe_fds[0], "first.txt");
  ::close(pipe_fds[0]);
  ASSERT_TRUE(wait_until_locked(dir_ / "FIRST.MOD"));
  EXPECT_EQ(run({"/INTERFACE=LINE", "/NAME=FIRST"}), 2) << read("stdout.txt");
  EXPECT_NE(read("stdout.txt").find("OUTPUT LOG MARLINEX.MLG IS IN USE BY ANOTHER RUN, THIS RUN'S IS MARLINEX-2.MLG"),
            std::string::npos)
      << read("stdout.txt");
  write("exit.txt", "EXIT\n");
  EXPECT_EQ(run({"/INTERFACE=LINE", "/STATUS=NEW", "/NAME=THIRD"}, "exit.txt"), 0) << read("stdout.txt");
  const std::string commands = "PRINT\nEND\nEXIT\n";
  ASSERT_EQ(::write(pipe_fds[1], commands.data(), commands.size()), static_cast<ssize_t>(commands.size()));
  ::close(pipe_fds[1]);
  EXPECT_EQ(wait_for(first), 0) << read("first.txt");

  const std::string log = read("MARLINEX.MLG");
  EXPECT_NE(log.find("PRINT type of data?"), std::string::npos) << log;
  EXPECT_NE(log.find("EXIT"), std::string::npos) << log;
  EXPECT_EQ(log.find("IN USE BY ANOTHER RUN"), std::string::npos) << log;
  EXPECT_EQ(read("MARLINEX.MLG.bak"), "older run\n");
  // The second run's log went to ".bak" when the third took the free name after it.
  EXPECT_NE(read("MARLINEX-2.MLG.bak").find("IN USE BY ANOTHER RUN"), std::string::npos);
  EXPECT_NE(read("MARLINEX-2.MLG").find("EXIT"), std::string::npos);
  // With the first run gone, its log is the one a new run keeps as ".bak".
  EXPECT_EQ(run({"/INTERFACE=LINE", "/NAME=THIRD"}, "exit.txt"), 0) << read("stdout.txt");
  EXPECT_EQ(read("MARLINEX.MLG.bak"), log);
}

// The answers of a kept import of the table T into the results file RESULTS, its series named
// PREFIX1, PREFIX2.
std::string import_kept(const std::string& t, const std::string& results, const std::string& prefix) {
  return "DIVO\nTIMESERIES-TABLE\nKEEP\n\n" + results + "\n\n" + t + "\n\n\nGenerate\n" + prefix + "\n\n\nEND\n\n";
}
std::string print_statistics(const std::string& series) {
  return "PRINT\nTIME-SERIES-STATISTICS\nGENERAL\n" + series + "\nEND\nEND\nEND\n";
}

// Later runs in the folder of a live run that prints to REPORT.LIS neither move nor replace
// it: each prints to the first free numbered name beside it and says so; the live run's
// reports, also one printed after them, are all in REPORT.LIS.
TEST_F(Hostile, LaterRunsLeaveALiveRunsPrintFileWhole) {
  write("t.DAT", "HEADING\nTIME  SURGE  HEAVE\n0.0 1.0 2.0\n0.5 1.5 2.5\n");
  const std::string to_report = "SET\nPRINT\nFILE\nNAME\nREPORT\nDESTINATION\nFILE\nEND\nEND\n";
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t first = start({"/INTERFACE=LINE", "/STATUS=NEW", "/NAME=A"}, pipe_fds[0], "first.txt");
  ::close(pipe_fds[0]);
  const std::string begin = import_kept("t", "RA", "A") + to_report + print_statistics("A1");
  ASSERT_EQ(::write(pipe_fds[1], begin.data(), begin.size()), static_cast<ssize_t>(begin.size()));
  EXPECT_TRUE(wait_until_locked(dir_ / "REPORT.LIS"));  // goes on, so that the live run is ended
  for (const std::string run_name : {"B", "C"}) {
    write("later.txt", import_kept("t", "R" + run_name, run_name) + to_report + print_statistics(run_name + "1") + "EXIT\n");
    EXPECT_EQ(run({"/INTERFACE=LINE", "/STATUS=NEW", "/NAME=" + run_name}, "later.txt"), 0) << read("stdout.txt");
    EXPECT_NE(read("stdout.txt").find("PRINT FILE REPORT.LIS IS IN USE BY ANOTHER RUN, THIS RUN'S IS REPORT-2.LIS"),
              std::string::npos)
        << read("stdout.txt");
  }
  const std::string end = print_statistics("A2") + "EXIT\n";
  ASSERT_EQ(::write(pipe_fds[1], end.data(), end.size()), static_cast<ssize_t>(end.size()));
  ::close(pipe_fds[1]);
  EXPECT_EQ(wait_for(first), 0) << read("first.txt");

  const std::string report = read("REPORT.LIS");
  for (const char* series : {"        A1:\n", "        A2:\n"}) EXPECT_NE(report.find(series), std::string::npos) << series << report;
  EXPECT_FALSE(fs::exists(dir_ / "REPORT.LIS.bak"));
  // C found B gone: it kept B's file as ".bak", as a new print file does.
  EXPECT_NE(read("REPORT-2.LIS").find("        C1:\n"), std::string::npos);
  EXPECT_NE(read("REPORT-2.LIS.bak").find("        B1:\n"), std::string::npos);
  // The output log of each later run says it as well.
  EXPECT_NE(read("MARLINEX-2.MLG").find("PRINT FILE REPORT.LIS IS IN USE BY ANOTHER RUN"), std::string::npos);
}

// A run that imports into R1.DUV while another live run writes R1.DUV is refused that name and
// asked again; the live run's file stays in its place and its data base reads its own series.
TEST_F(Hostile, ALiveRunsResultsFileIsNeverRenamedUnderIt) {
  write("long.DAT", "HEADING\nTIME  SURGE\n0.0 1.0\n0.5 1.5\n1.0 8.0\n");
  write("short.DAT", "HEADING\nTIME  SURGE\n0.0 9.0\n0.5 9.5\n");
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t first = start({"/INTERFACE=LINE", "/STATUS=NEW", "/NAME=A"}, pipe_fds[0], "first.txt");
  ::close(pipe_fds[0]);
  const std::string begin = import_kept("long", "R1", "S");
  ASSERT_EQ(::write(pipe_fds[1], begin.data(), begin.size()), static_cast<ssize_t>(begin.size()));
  EXPECT_TRUE(wait_until_locked(dir_ / "R1.DUV"));  // goes on, so that the live run is ended
  write("later.txt", "DIVO\nTIMESERIES-TABLE\nKEEP\n\nR1\nR2\n\nshort\n\n\nGenerate\nS\n\n\nEND\n\nEXIT\n");
  EXPECT_EQ(run({"/INTERFACE=LINE", "/STATUS=NEW", "/NAME=B"}, "later.txt"), 0) << read("stdout.txt");
  const std::string later = read("stdout.txt");
  EXPECT_NE(later.find("RESULTS FILE R1.DUV\n      IS IN USE BY ANOTHER RUN, GIVE ANOTHER NAME"), std::string::npos) << later;
  EXPECT_NE(later.find("AVAILABLE NUMBER OF GENERAL TIME SERIES     :        1"), std::string::npos) << later;
  const std::string end = print_statistics("S1") + "EXIT\n";
  ASSERT_EQ(::write(pipe_fds[1], end.data(), end.size()), static_cast<ssize_t>(end.size()));
  ::close(pipe_fds[1]);
  EXPECT_EQ(wait_for(first), 0) << read("first.txt");
  EXPECT_FALSE(fs::exists(dir_ / "R1.DUV.bak"));
  EXPECT_TRUE(fs::exists(dir_ / "R2.DUV"));
  // A's data base, in its next run, reads its own series.
  write("again.txt", print_statistics("S1") + "EXIT\n");
  EXPECT_EQ(run({"/INTERFACE=LINE", "/NAME=A"}, "again.txt"), 0);
  EXPECT_NE(read("stdout.txt").find("MAXIMUM VALUE OF RAW SIGNAL  . . . . . . . . .   8.0000E+00"), std::string::npos)
      << read("stdout.txt");
}

TEST_F(Hostile, SigtermEndsTheRunThroughTheWindUp) {
  std::string commands;
  for (int k = 0; k < 400000; ++k) commands += "PRINT\nEND\n";
  commands += "EXIT\n";
  write("long.jnl", commands);
  const int null_fd = ::open("/dev/null", O_RDONLY);
  const pid_t run_pid = start({"/INTERFACE=LINE", "/STATUS=NEW", "/NAME=KILLED", "/COMMAND-FILE=long.jnl"},
                              null_fd, "killed.txt");
  ::close(null_fd);
  ASSERT_TRUE(wait_until_locked(dir_ / "KILLED.MOD"));
  // Some commands are through once the log has grown past its first buffers.
  // The log is opened just after the data base: until then its size counts as 0.
  const auto log_size = [&] {
    std::error_code ec;
    const auto n = fs::file_size(dir_ / "KILLED.JNL", ec);
    return ec ? 0 : n;
  };
  for (int k = 0; k < 20000 && log_size() < 200000; ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(::kill(run_pid, SIGTERM), 0);
  EXPECT_EQ(wait_for(run_pid), 143) << read("killed.txt").substr(0, 2000);
  const std::string log = read("KILLED.JNL");
  EXPECT_TRUE(ends_with_closing_lines(log)) << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
  EXPECT_LT(log.size(), commands.size());  // it did not run to the end
  EXPECT_NE(read("killed.txt").find("RUN ENDED BY SIGNAL  15"), std::string::npos);
  // The data base is readable: the next run opens it.
  EXPECT_EQ(run({"/INTERFACE=LINE", "/NAME=KILLED"}), 0) << read("stdout.txt");
}

// Runs that wait or never return to the command reader end on SIGTERM as well: a PICK run
// whose event script keeps typing, one waiting for the events of its X windows, a run blocked
// opening a results file that is a FIFO, and a run that waits at the next command after a
// PLOT, whose PostScript file gets its trailer.
TEST_F(Hostile, SigtermEndsARunThatWaitsOutsideTheCommandReader) {
  mxtest::XServer server;
  const bool with_x = mxtest::have_tool("Xvfb") && mxtest::have_tool("xwininfo") && server.start();
  write("t.DAT", "HEADING\nTIME  SURGE  HEAVE\n0.0 1.0 2.0\n0.5 1.5 2.5\n1.0 0.5 1.0\n");
  write("flood.evs", "text 2 " + std::string(100000, 'A') + "\n");
  ASSERT_EQ(::mkfifo((dir_ / "R1.DUV").c_str(), 0600), 0);
  const std::string import = "DIVO\nTIMESERIES-TABLE\nKEEP\n\nR1\n\nt\n\n\nGenerate\nS\n\n\nEND\n\n";
  struct Case {
    const char* name;
    std::vector<std::string> switches;
    std::vector<std::string> env;
    std::string typed;
    std::function<bool(pid_t)> waiting;
  };
  const Case cases[] = {
      {"FLOOD", {"/INTERFACE=PICK"}, {"DISPLAY=", "TALVO_EVENT_SCRIPT=" + (dir_ / "flood.evs").string()}, "",
       // (The prompt window's first page comes at the first question; the typing then writes
       // none until its line is entered.)
       [&](pid_t) { return wait_until_locked(dir_ / "FLOOD.MOD") && wait_for_file("FLOOD-W02-0001.png"); }},
      {"XPICK", {"/INTERFACE=PICK"}, {"DISPLAY=" + (with_x ? server.display() : std::string())}, "",
       // (Its windows open before its data base does.)
       [&](pid_t) {
         return wait_until_locked(dir_ / "XPICK.MOD") &&
                mxtest::wait_for([&] { return !server.window("QELD-F 05").empty(); }, 180);
       }},
      {"FIFO", {"/INTERFACE=LINE"}, {}, "DIVO\n\n\nR1\n",
       [&](pid_t pid) { return wait_until_in_call(pid, SYS_openat); }},
      {"PLOTTED", {"/INTERFACE=LINE", "/PLOT-FORMAT=POSTSCRIPT"}, {},
       import + "PLOT\nTIME-SERIES\nA4\nGENERAL\nS1\n\nEND\nEND\nPRINT\n",
       [&](pid_t) { return wait_for_text("PLOTTED.txt", "PRINT type of data?"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.name == std::string("XPICK") && !with_x) continue;  // no X server to wait on
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    std::vector<std::string> args = {"/STATUS=NEW", std::string("/NAME=") + c.name};
    args.insert(args.end(), c.switches.begin(), c.switches.end());
    const pid_t pid = start(args, pipe_fds[0], std::string(c.name) + ".txt", c.env);
    ::close(pipe_fds[0]);
    ASSERT_EQ(::write(pipe_fds[1], c.typed.data(), c.typed.size()), static_cast<ssize_t>(c.typed.size()));
    EXPECT_TRUE(c.waiting(pid)) << read(std::string(c.name) + ".txt");
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(wait_or_kill(pid), 143) << read(std::string(c.name) + ".txt").substr(0, 3000);
    ::close(pipe_fds[1]);
    // On the terminal, or in the output log only where the message went to a window.
    EXPECT_NE((read(std::string(c.name) + ".txt") + read("MARLINEX.MLG")).find("RUN ENDED BY SIGNAL  15"),
              std::string::npos);
    EXPECT_TRUE(ends_with_closing_lines(read(std::string(c.name) + ".JNL"))) << read(std::string(c.name) + ".JNL");
    EXPECT_EQ(run({"/INTERFACE=LINE", std::string("/NAME=") + c.name}), 0) << read("stdout.txt");
  }
  // The plot file is whole: it ends with its trailer, and ghostscript draws its page.
  const std::string ps = read("PLOTTED.PS");
  const auto trailer = ps.rfind("%%Trailer\n");
  ASSERT_NE(trailer, std::string::npos) << ps.substr(ps.size() > 300 ? ps.size() - 300 : 0);
  EXPECT_EQ(ps.substr(ps.rfind("%%Pages:")), "%%Pages: 1\n");
  if (!gstest::have_ghostscript()) GTEST_SKIP() << "ghostscript is not installed";
  EXPECT_EQ(gstest::run_gs({"-sDEVICE=nullpage", (dir_ / "PLOTTED.PS").string()}, "", (dir_ / "gs.txt").string()), 0);
  EXPECT_EQ(read("gs.txt"), "");
  EXPECT_FALSE(gstest::painted_boxes((dir_ / "PLOTTED.PS").string()).empty());
}

// A run ended at a question of a command whose answers so far are in the log already leaves
// that command given up in the log, so the next run's commands appended after it replay as
// commands, not as the answer of that question.
TEST_F(Hostile, ASigtermAtAQuestionLeavesALogThatReplays) {
  write("t.DAT", "HEADING\nTIME  SURGE  HEAVE\n0.0 1.0 2.0\n0.5 1.5 2.5\n1.0 0.5 1.0\n");
  const std::string typed = "DIVO\nTIMESERIES-TABLE\nKEEP\n\nR1\n\nt\n\n\nGenerate\nS\n\n\nEND\n\nPRINT\n";
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t pid = start({"/INTERFACE=LINE", "/STATUS=NEW", "/NAME=ASKED"}, pipe_fds[0], "asked.txt");
  ::close(pipe_fds[0]);
  ASSERT_EQ(::write(pipe_fds[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  ASSERT_TRUE(wait_for_text("asked.txt", "PRINT type of data?")) << read("asked.txt");
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  EXPECT_EQ(wait_for(pid), 143) << read("asked.txt");
  ::close(pipe_fds[1]);
  // The next run on the data base appends its commands to the log.
  write("next.txt", "DEFINE\nSMOOTHING-OF-SPECTRUM\nON\nEND\nEXIT\n");
  ASSERT_EQ(run({"/INTERFACE=LINE", "/NAME=ASKED"}, "next.txt"), 0) << read("stdout.txt");
  fs::copy_file(dir_ / "ASKED.JNL", dir_ / "replay.jnl");
  EXPECT_EQ(run({"/INTERFACE=LINE", "/STATUS=NEW", "/NAME=AGAIN", "/COMMAND-FILE=replay.jnl"}), 0)
      << read("stdout.txt");
  const std::string out = read("stdout.txt");
  EXPECT_EQ(out.find("ILLEGAL"), std::string::npos) << out;
  EXPECT_NE(read("AGAIN.JNL").find("\n PRINT\n ..\n DEFINE\n SMOOTHING-OF-SPECTRUM ON\n END\n"), std::string::npos) << read("AGAIN.JNL");
}

// A replayed command log whose table is gone: DIVO is refused, the file is given up, and the
// run ends with exit code 4 however it ends; the same log replayed whole ends with 0, and a
// signal that ends the run outranks the given-up file.
TEST_F(Hostile, AReplayThatIsGivenUpEndsWithExitCodeFour) {
  write("t.DAT", "HEADING\nTIME  SURGE  HEAVE\n0.0 1.0 2.0\n0.5 1.5 2.5\n1.0 0.5 1.0\n");
  write("import.txt", "DIVO\nTIMESERIES-TABLE\nKEEP\n\nR1\n\nt\n\n\nGenerate\nS\n\n\nEND\n\nPRINT\nEND\nEXIT\n");
  ASSERT_EQ(run({"/INTERFACE=LINE", "/STATUS=NEW", "/NAME=FIRST"}, "import.txt"), 0) << read("stdout.txt");
  fs::copy_file(dir_ / "FIRST.JNL", dir_ / "replay.jnl");
  write("exit.txt", "EXIT\n");
  const std::vector<std::string> replay = {"/INTERFACE=LINE", "/STATUS=NEW", "/NAME=AGAIN", "/COMMAND-FILE=replay.jnl"};
  auto with = [&](std::string extra) {
    std::vector<std::string> args = replay;
    if (!extra.empty()) args.push_back(extra);
    return args;
  };
  EXPECT_EQ(run(replay), 0) << read("stdout.txt");
  fs::remove(dir_ / "t.DAT");
  struct Case {
    const char* how;
    std::vector<std::string> args;
    std::string input;
  };
  const Case cases[] = {
      {"at the end of the terminal's input", with(""), ""},
      {"with the forced exit after the file", with("/FORCED-EXIT"), ""},
      {"with EXIT typed after it", with(""), "exit.txt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.args, c.input), 4) << c.how << "\n" << read("stdout.txt");
    EXPECT_NE(read("stdout.txt").find("ILLEGAL COMMAND"), std::string::npos) << c.how;
  }

  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t given_up = start(replay, pipe_fds[0], "given_up.txt");
  ::close(pipe_fds[0]);
  for (int k = 0; k < 20000 && read("given_up.txt").find("FORCED") == std::string::npos &&
                  read("given_up.txt").find("ILLEGAL COMMAND") == std::string::npos;
       ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(::kill(given_up, SIGTERM), 0);
  EXPECT_EQ(wait_for(given_up), 143) << read("given_up.txt");
  ::close(pipe_fds[1]);
}

// A data base with content (the demonstration job's), damaged where the file's own checks find
// it (its first records), where only the walk of its contents does (a zeroed record of
// selection data), in the extent word of a type's list head, and in single bytes of its name
// tree, names and definitions, which the selection listing of the open and later commands
// would follow: each is refused with its message and exit code 2, and left as it was.
TEST_F(Hostile, ADamagedDataBaseIsRefusedWithExitCodeTwo) {
  const fs::path demo = fs::path(MARLINEX_SOURCE_DIR) / "demo";
  fs::copy_file(demo / "MOTIONS.DAT", dir_ / "MOTIONS.DAT");
  ASSERT_EQ(run({"/NAME=DEMO", "/STATUS=NEW", "/INTERFACE=LINE",
                 "/COMMAND-FILE='" + (demo / "demo.jnl").string() + "'"}),
            0)
      << read("stdout.txt");
  const std::string good = read("DEMO.MOD");
  constexpr std::size_t kRecord = 65536;
  ASSERT_GE(good.size(), 4 * kRecord);
  auto zeroed = [&](std::size_t record) {
    std::string d = good;
    std::fill_n(d.begin() + static_cast<std::ptrdiff_t>(record * kRecord), kRecord, '\0');
    return d;
  };
  auto flipped = [&](std::size_t at, char bits) {
    std::string d = good;
    d[at] = static_cast<char>(d[at] ^ bits);
    return d;
  };
  auto word_set = [&](std::size_t at, std::int32_t value) {
    std::string d = good;
    std::memcpy(d.data() + at, &value, 4);
    return d;
  };
  std::string swapped = good;
  std::swap_ranges(swapped.begin() + kRecord, swapped.begin() + 2 * kRecord, swapped.begin() + 2 * kRecord);
  const std::pair<const char*, std::string> cases[] = {
      {"record 1 zeroed", zeroed(1)},
      {"record 3 zeroed", zeroed(3)},
      {"records 1 and 2 swapped", swapped},
      {"cut after two records", good.substr(0, 2 * kRecord)},
      // (The places of the demonstration job's data base.)
      {"a tree node's key count", flipped(327723, 0x69)},
      {"a name's pointer", flipped(524328, '\x80')},
      {"a tree entry leading to a deleted name", flipped(524351, '\x80')},
      {"a name leading to a deleted definition", flipped(655383, '\x80')},
      {"a definition's size", flipped(655395, '\x80')},
      // (Record 7 starts with the list head of a type: its extent leads to the first instance.)
      {"a list head's extent at the lowest integer", word_set(7 * kRecord, INT32_MIN)},
      {"a list head's extent beyond the type's data", word_set(7 * kRecord, 100000)},
  };
  for (const auto& [what, bad] : cases) {
    write("DEMO.MOD", bad);
    EXPECT_EQ(run({"/NAME=DEMO", "/INTERFACE=LINE"}), 2) << what << "\n" << read("stdout.txt");
    const std::string shown = read("stdout.txt");
    EXPECT_NE(shown.find("UNABLE TO INITIATE MARLINEX DATABASE FILE"), std::string::npos) << what << "\n" << shown;
    EXPECT_EQ(shown.find("SYSTEM ERROR"), std::string::npos) << what << "\n" << shown;
    EXPECT_TRUE(read("DEMO.MOD") == bad) << what;
  }
}

// Two names of one key (WELDA and SELDC: their word groups cancel in the key), the later one's
// sequence in the name tree damaged to 2,130,706,434. A look-up of the other one passed it on
// its way down to sequence 1 one search a sequence: the open ran for minutes and let SIGTERM
// wait. Both are found at once, and the damaged word is left as it was.
TEST_F(Hostile, AHighSequenceInTheNameTreeCostsTheOpenNothing) {
  write("t.DAT", "HEADING\nTIME  SURGE\n0.0 1.0\n0.5 1.5\n1.0 0.5\n");
  const std::string curves = "DEFINE SN-CURVE WELDA ' ' 1 2E6 3 END END\nDEFINE SN-CURVE SELDC ' ' 1 2E6 3 END END\n";
  write("make.txt", "DIVO\nTIMESERIES-TABLE\nKEEP\n\nR1\n\nt\n\n\nGenerate\nS\n\n\nEND\n\n" + curves + "EXIT\n");
  ASSERT_EQ(run({"/INTERFACE=LINE", "/STATUS=NEW"}, "make.txt"), 0) << read("stdout.txt");
  std::string bytes = read("MARLINEX.MOD");
  // The two leaf entries side by side: key, sequence 1, entry; key, sequence 2, entry.
  std::size_t at = std::string::npos;
  auto word = [&](std::size_t k) {
    std::int32_t w = 0;
    std::memcpy(&w, bytes.data() + 4 * k, 4);
    return w;
  };
  for (std::size_t k = 0; k + 5 < bytes.size() / 4 && at == std::string::npos; ++k)
    if (word(k) != 0 && word(k) == word(k + 3) && word(k + 1) == 1 && word(k + 4) == 2) at = 4 * (k + 4);
  ASSERT_NE(at, std::string::npos);
  const std::int32_t high = 0x7F000002;
  std::memcpy(bytes.data() + at, &high, 4);
  write("MARLINEX.MOD", bytes);
  write("again.txt", "DEFINE SN-CURVE WELDA\nSELDC\nEND\nEXIT\n");
  // A minute of processor time, where the run needs a fraction of a second (before, each of the
  // two look-ups took minutes): SIGXCPU ends a run that still walks the sequences.
  mxtest::ProcessSpec spec;
  spec.folder = dir_;
  spec.input = dir_ / "again.txt";
  spec.output = dir_ / "stdout.txt";
  spec.error = dir_ / "stderr.txt";
  EXPECT_EQ(mxtest::run_process({"/usr/bin/prlimit", "--cpu=60", MARLINEX_BINARY, "/INTERFACE=LINE"}, spec), 0);
  const std::string shown = read("stdout.txt");
  std::size_t found = 0;
  for (std::size_t k = shown.find("THIS SN-CURVE HAS BEEN DEFINED"); k != std::string::npos;
       k = shown.find("THIS SN-CURVE HAS BEEN DEFINED", k + 1))
    ++found;
  EXPECT_EQ(found, 2U) << shown;
  EXPECT_EQ(read("MARLINEX.MOD").substr(at, 4), bytes.substr(at, 4));
}

// On a full file system (a small tmpfs, mounted as root) both logs lose records: each is
// reported and the run ends with exit code 3.
TEST_F(Hostile, AFullFileSystemIsReportedWithExitCodeThree) {
  const fs::path disk = dir_ / "disk";
  const mxtest::SmallDisk small(disk, "1m");
  ASSERT_TRUE(small.mounted()) << "mounting a tmpfs needs root";
  ASSERT_EQ(run({"/INTERFACE=LINE", "/STATUS=NEW"}, "", disk), 0) << read("stdout.txt");
  std::string commands;
  for (int k = 0; k < 2000; ++k) commands += "PRINT\nEND\n";
  std::ofstream(disk / "many.jnl") << commands << "EXIT\n";
  small.fill();  // what is left
  EXPECT_EQ(run({"/INTERFACE=LINE", "/COMMAND-FILE=many.jnl"}, "", disk), 3);
  const std::string shown = read("stdout.txt");
  const std::string tail = shown.substr(shown.size() > 3000 ? shown.size() - 3000 : 0);
  EXPECT_NE(shown.find("FAILED TO WRITE ON LOG FILE"), std::string::npos) << tail;
  EXPECT_NE(shown.find("FAILED TO WRITE ON FILE MARLINEX.MLG"), std::string::npos) << tail;
  EXPECT_NE(shown.find("NO SPACE LEFT ON DEVICE"), std::string::npos) << tail;
}

// A plot file on a full file system (a small tmpfs, mounted as root): the data base, its results
// file and its command log are made before the disk is filled, and rewritten or appended to
// within the pages they have, so only the new plot file has no room. Each hardcopy format says
// so with the file's name and the reason, and the run ends with exit code 3, also when a
// command input file was given up on the way.
TEST_F(Hostile, APlotFileThatCannotBeWrittenIsReportedWithExitCodeThree) {
  const fs::path disk = dir_ / "disk";
  const mxtest::SmallDisk small(disk, "2m");
  if (!small.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
  std::ofstream(disk / "t.DAT") << "HEADING\nTIME  SURGE  HEAVE\n0.0 1.0 2.0\n0.5 1.5 2.5\n1.0 0.5 1.0\n";
  write("import.txt", "DIVO\nTIMESERIES-TABLE\nKEEP\n\nR1\n\nt\n\n\nGenerate\nS\n\n\nEND\n\nEXIT\n");
  const std::string prefix = "/PREFIX='disk/'";
  ASSERT_EQ(run({"/INTERFACE=LINE", "/STATUS=NEW", prefix}, "import.txt"), 0) << read("stdout.txt");
  small.fill();
  const std::string plot = "PLOT\nTIME-SERIES\nA4\nGENERAL\nS1\nEND\nEND\n";
  write("plot.txt", plot + "EXIT\n");
  write("plot.jnl", plot + "BOGUS\n");
  struct Case {
    const char* format;
    const char* file;
    bool given_up;
  };
  const Case cases[] = {
      {"POSTSCRIPT", "disk/MARLINEX.PS", false},   {"CGM-BINARY", "disk/MARLINEX.CGM", false},
      {"HPGL-2", "disk/MARLINEX.HPG2", false},     {"HPGL-7550", "disk/MARLINEX.HP70", false},
      {"POSTSCRIPT", "disk/MARLINEX.PS", true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"/INTERFACE=LINE", prefix, std::string("/PLOT-FORMAT=") + c.format};
    if (c.given_up) args.push_back("/COMMAND-FILE=plot.jnl");
    EXPECT_EQ(run(args, c.given_up ? "" : "plot.txt"), 3) << c.format << "\n" << read("stdout.txt");
    const std::string shown = read("stdout.txt");
    EXPECT_NE(shown.find(std::string("   ** FAILED TO WRITE ON FILE ") + c.file + "\n         608:NO SPACE LEFT ON DEVICE"),
              std::string::npos)
        << c.format << "\n" << shown;
    EXPECT_EQ(shown.find("LOG FILE"), std::string::npos) << c.format << "\n" << shown;
  }
}

}  // namespace
