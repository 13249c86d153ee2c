// The real marlinex leaves no private scratch folder below its TMPDIR however a run ends
// through the program's wind-up or exit: at its EXIT, refused at the data base, with its
// command file given up, by SIGTERM or SIGHUP at the command prompt, and by a lost display.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/test_support.h"
#include "tests/support/xserver.h"

namespace {

namespace fs = std::filesystem;

class ScratchFolder : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = mxtest::make_scratch_dir("mlx_scratch_folder"); }
  void TearDown() override { fs::remove_all(dir_); }

  static int folders_in(const fs::path& tmp) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(tmp)) n += e.path().filename().string().rfind("marlinex-", 0) == 0;
    return n;
  }
  // Waits until DONE holds, at most three minutes (a loaded machine starts X slowly).
  static bool wait_until(const std::function<bool()>& done) { return mxtest::wait_for(done, 180); }

  fs::path dir_;
};

TEST_F(ScratchFolder, NoneIsLeftHoweverTheRunEnds) {
  mxtest::write_file(dir_ / "given_up.jnl", "NO-SUCH-COMMAND\n");
  mxtest::XServer server;
  const bool with_x = mxtest::have_tool("Xvfb") && mxtest::have_tool("xwininfo") && server.start();
  pid_t pid = -1;
  const auto at_prompt = [&](const std::string& name) {
    return [&, name] { return mxtest::read_file(dir_ / (name + ".txt")).find(" # ") != std::string::npos; };
  };
  const auto signal = [&](int number) { return [&, number] { ::kill(pid, number); }; };
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string typed;                // the run's input, closed after it unless the run is ended
    std::function<bool()> running;    // the run is where the ending reaches it
    std::function<void()> end;        // ends the run; none: its input ends it
    int code;
  };
  std::vector<Case> cases = {
      {"EXITED", {"/INTERFACE=LINE", "/STATUS=NEW"}, "EXIT\n", {}, {}, 0},
      {"MISSING", {"/INTERFACE=LINE"}, "EXIT\n", {}, {}, 2},
      {"GIVENUP", {"/INTERFACE=LINE", "/STATUS=NEW", "/COMMAND-FILE=given_up.jnl"}, "", {}, {}, 4},
      {"TERMED", {"/INTERFACE=LINE", "/STATUS=NEW"}, "", at_prompt("TERMED"), signal(SIGTERM), 143},
      {"HUNGUP", {"/INTERFACE=LINE", "/STATUS=NEW"}, "", at_prompt("HUNGUP"), signal(SIGHUP), 129},
  };
  if (with_x)
    cases.push_back({"XLOST", {"/INTERFACE=PICK", "/STATUS=NEW"}, "",
                     [&] { return !server.window("QELD-F 05").empty(); }, [&] { server.kill(); }, 1});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path tmp = dir_ / ("tmp-" + c.name);
    fs::create_directory(tmp);
    std::vector<std::string> args = {MARLINEX_BINARY, "/NAME=" + c.name};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const fs::path shown = dir_ / (c.name + ".txt");
    const mxtest::PipedProcess run = mxtest::start_piped(
        args, {.folder = dir_, .input = {}, .output = shown, .error = shown,
               .env = {"TMPDIR=" + tmp.string(), "DISPLAY=" + (c.name == "XLOST" ? server.display() : "")}});
    ASSERT_GT(run.pid, 0);
    pid = run.pid;
    ASSERT_EQ(::write(run.input, c.typed.data(), c.typed.size()), static_cast<ssize_t>(c.typed.size()));
    if (c.end) {
      ASSERT_TRUE(wait_until(c.running)) << mxtest::read_file(shown);
      EXPECT_EQ(folders_in(tmp), 1);  // the run has made its folder
      c.end();
    }
    ::close(run.input);
    EXPECT_EQ(mxtest::wait_process(run.pid), c.code) << mxtest::read_file(shown);
    EXPECT_EQ(folders_in(tmp), 0) << mxtest::read_file(shown);
  }
}

}  // namespace
