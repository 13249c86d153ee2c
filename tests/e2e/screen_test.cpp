// The screen through the real marlinex: DISPLAY TIME-SERIES without a display writes PNG pages
// in the working folder (checked with ImageMagick), with a display the same drawing shows in an
// X window of an Xvfb server (xwininfo, xwd, xdotool); the abort key and its box; a display
// that cannot be opened and a server that goes away during the run.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dbdump.h"
#include "tests/support/menu_frames.h"
#include "tests/support/process.h"
#include "tests/support/test_support.h"
#include "tests/support/images.h"
#include "tests/support/xserver.h"

namespace fs = std::filesystem;

namespace {

using mxtest::XServer;

// The table import of t.DAT into R1.DUV with the series S1 and S2.
constexpr const char* kImport = "DIVO\nTIMESERIES-TABLE\nKEEP\n\nR1\n\nt\n\n\nGenerate\nS\n\n\nEND\n\n";
// The screen window's title, as the picture layer names it.
constexpr const char* kTitle = "MARLINEX ";
constexpr const char* kDisplay = "DISPLAY\nTIME-SERIES\nGENERAL\nS1\nEND\nEND\n";

std::string table() {
  std::string t = "WAVE AND RESPONSE\n";
  char line[80];
  for (int i = 0; i < 1000; ++i) {
    std::snprintf(line, sizeof line, "%.6f %.7g %.7g\n", 0.1 * i, std::sin(0.1 * i), 2 * std::cos(0.05 * i));
    t += line;
  }
  return t;
}

std::string shell(const std::string& command) { return mxtest::shell_output(command); }

bool have(const std::string& tool) { return mxtest::have_tool(tool); }

using mxtest::differing_pixels;

std::string image_size(const fs::path& png) {
  return shell("identify -format '%w %h' '" + png.string() + "' 2>/dev/null");
}

using mxtest::wait_for;

class Screen : public ::testing::Test {
 protected:
  void SetUp() override {
    mxtest::reset_all_modules();
    ::signal(SIGPIPE, SIG_IGN);
    dir_ = mxtest::make_scratch_dir("mlx_screen_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    write("t.DAT", table());
  }
  void TearDown() override {
    if (input_ >= 0) ::close(input_);
    // A run a failed check left behind (in a box, say) must not outlive the test.
    if (pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      (void)mxtest::wait_process(pid_);
    }
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }
  void write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name, std::ios::binary) << text; }
  std::string read(const std::string& name) { return mxtest::read_file(dir_ / name); }
  // A run on standard input INPUT to its end; DISPLAY as given (empty: none).
  int run(const std::string& input, const std::string& display = {}) {
    write("stdin.txt", input);
    mxtest::ProcessSpec spec;
    spec.folder = dir_;
    spec.input = dir_ / "stdin.txt";
    spec.output = dir_ / "stdout.txt";
    spec.error = dir_ / "stdout.txt";
    spec.env = {"DISPLAY=" + display};
    return mxtest::run_process(command(), spec);
  }
  // A run whose standard input the test writes piece by piece (send), as user NOBODY when
  // AS_NOBODY and the test runs as root.
  void start(const std::string& display, bool as_nobody = false) {
    mxtest::ProcessSpec spec;
    spec.folder = dir_;
    spec.output = dir_ / "stdout.txt";
    spec.error = dir_ / "stdout.txt";
    spec.env = {"DISPLAY=" + display, "TALVO_EVENT_SCRIPT="};
    if (as_nobody) ASSERT_TRUE(mxtest::give_to_nobody(dir_));
    const mxtest::PipedProcess run = mxtest::start_piped(command(), spec, as_nobody);
    pid_ = run.pid;
    input_ = run.input;
    ASSERT_GT(pid_, 0);
  }
  // The run may have ended already (its end is what some tests look for).
  void send(const std::string& text) { (void)!::write(input_, text.data(), text.size()); }
  // The run's exit code once it ended after the end of its input; a run still going after
  // SECONDS (a box nobody answers, say) is ended and counts as -1.
  int finish(int seconds = 300, bool close_input = true) {
    if (close_input && input_ >= 0) {
      ::close(input_);
      input_ = -1;
    }
    int status = 0;
    if (!wait_for([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, seconds)) {
      ADD_FAILURE() << "the run did not end";
      ::kill(pid_, SIGKILL);
      (void)mxtest::wait_process(pid_);
      pid_ = -1;
      return -1;
    }
    pid_ = -1;
    if (input_ >= 0) ::close(input_);
    input_ = -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
  }
  // How often TEXT stands in the standard output so far.
  int seen(const std::string& text) {
    const std::string out = read("stdout.txt");
    int n = 0;
    for (auto at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
    return n;
  }
  // True when another process holds the lock of FILE (the run has its data base open).
  static bool locked(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
  }
  [[nodiscard]] std::vector<std::string> command() const {
    std::vector<std::string> argv = {MARLINEX_BINARY, "/INTERFACE=" + interface_, status_};
    argv.insert(argv.end(), switches_.begin(), switches_.end());
    return argv;
  }

  fs::path dir_;
  std::string interface_ = "LINE";
  std::string status_ = "/STATUS=NEW";
  std::vector<std::string> switches_;
  int input_ = -1;
  int pid_ = -1;
};

// The same diagram displayed twice is one page: the second drew what the window held.
TEST_F(Screen, WithoutADisplayADiagramIsAPageInTheWorkingFolderAndTheSameAgainAddsNone) {
  ASSERT_EQ(run(std::string(kImport) + kDisplay + kDisplay + "EXIT\n"), 0) << read("stdout.txt");
  EXPECT_NE(read("MARLINEX.MLG").find("CURRENT DEVICE IS : WINDOWS"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir_ / "MARLINEX-W01-0001.png"));
  EXPECT_FALSE(fs::exists(dir_ / "MARLINEX-W01-0002.png"));
  const fs::path golden = fs::path(MARLINEX_SOURCE_DIR) / "tests/e2e/data/screen_time_series.png";
  const long d = differing_pixels(dir_ / "MARLINEX-W01-0001.png", golden);
  EXPECT_GE(d, 0);
  EXPECT_LE(d, 50) << "against " << golden;
}

// SET GRAPHICS DEVICE takes the screen by its number: a diagram on DUMMY leaves no page, the
// one after the screen is chosen again is the first page.
TEST_F(Screen, SetGraphicsDevice72TakesTheScreenAgain) {
  const std::string to = "SET\nGRAPHICS\nDEVICE\n";
  ASSERT_EQ(run(std::string(kImport) + to + "DUMMY\nEND\nEND\n" + kDisplay + to + "72\nEND\nEND\n" + kDisplay + "EXIT\n"), 0)
      << read("stdout.txt");
  const std::string out = read("stdout.txt");
  EXPECT_NE(out.find("SET GRAPHICS DEVICE 72"), std::string::npos) << out;
  EXPECT_EQ(out.find("IS NOT A DISPLAY DEVICE"), std::string::npos) << out;
  ASSERT_TRUE(fs::exists(dir_ / "MARLINEX-W01-0001.png"));
  EXPECT_FALSE(fs::exists(dir_ / "MARLINEX-W01-0002.png"));
  const fs::path golden = fs::path(MARLINEX_SOURCE_DIR) / "tests/e2e/data/screen_time_series.png";
  const long d = differing_pixels(dir_ / "MARLINEX-W01-0001.png", golden);
  EXPECT_GE(d, 0);
  EXPECT_LE(d, 50) << "against " << golden;
}

// A page number past 999999999 takes more digits, and the look-up finds those pages too: each
// later page gets a number of its own, and no file is written over.
TEST_F(Screen, PagesPastNineDigitsAreNumberedOnAndNoneIsWrittenOver) {
  mxtest::write_file(dir_ / "MARLINEX-W01-999999999.png", "keep");
  const std::string s2 = "DISPLAY\nTIME-SERIES\nGENERAL\nS2\nEND\nEND\n";
  ASSERT_EQ(run(std::string(kImport) + kDisplay + s2 + kDisplay + "EXIT\n"), 0) << read("stdout.txt");
  EXPECT_EQ(read("MARLINEX-W01-999999999.png"), "keep");
  for (const char* page : {"MARLINEX-W01-1000000000.png", "MARLINEX-W01-1000000001.png", "MARLINEX-W01-1000000002.png"})
    EXPECT_EQ(image_size(dir_ / page).empty(), false) << page;
  EXPECT_FALSE(fs::exists(dir_ / "MARLINEX-W01-1000000003.png"));
}

TEST_F(Screen, APageThatCannotBeWrittenIsReportedAndTheRunGoesOn) {
  ASSERT_EQ(run(std::string(kImport) + "EXIT\n"), 0) << read("stdout.txt");
  fs::remove(dir_ / "MARLINEX.MLG");
  status_ = "/STATUS=OLD";
  start("", true);
  // Once the data base is open (after the output log), the folder takes no new file.
  ASSERT_TRUE(wait_for([&] { return locked(dir_ / "MARLINEX.MOD"); }));
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                            fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  send(std::string(kDisplay) + kDisplay + "EXIT\n");
  EXPECT_EQ(finish(), 0) << read("stdout.txt");
  EXPECT_EQ(seen("CANNOT WRITE THE SCREEN PAGE MARLINEX-W01-0001.png"), 1) << read("stdout.txt");
  EXPECT_EQ(seen("SYSTEM ERROR"), 0);
  EXPECT_FALSE(fs::exists(dir_ / "MARLINEX-W01-0001.png"));
}

TEST_F(Screen, ADisplayThatDoesNotOpenFallsBackToTheDummyDevice) {
  // A display number no server listens on.
  std::string display = ":59";
  for (int n = 59; fs::exists("/tmp/.X11-unix/X" + std::to_string(n)); ++n) display = ":" + std::to_string(n + 1);
  ASSERT_EQ(run(std::string(kImport) + kDisplay + "EXIT\n", display), 0) << read("stdout.txt");
  const std::string out = read("stdout.txt");
  for (const char* line : {"Cannot open display", "Display may be undefined or protected",
                           "Using dummy device for display"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  EXPECT_FALSE(fs::exists(dir_ / "MARLINEX-W01-0001.png"));
}

// A display of its own in front of a test's server, as a server that resets when its last
// client goes is to a client just opening it: the first connection is dropped once its setup
// request came, every later one is relayed to the server as it stands.
class DroppingRelay {
 public:
  DroppingRelay() = default;
  DroppingRelay(const DroppingRelay&) = delete;
  DroppingRelay& operator=(const DroppingRelay&) = delete;
  ~DroppingRelay() {
    if (loop_.joinable()) {
      (void)!::write(stop_[1], "x", 1);
      loop_.join();
    }
    for (int fd : {listener_, stop_[0], stop_[1]})
      if (fd >= 0) ::close(fd);
  }
  // Listens on a free display number for SERVER (":N"): its abstract socket name, the one a
  // client tries first and the one no two servers share; false when none could be had.
  bool start(const std::string& server) {
    server_socket_ = "/tmp/.X11-unix/X" + server.substr(1);
    for (int n = 200; n < 1000 && listener_ < 0; ++n) {
      const std::string name = "/tmp/.X11-unix/X" + std::to_string(n);
      if (fs::exists(name)) continue;
      sockaddr_un a{};
      a.sun_family = AF_UNIX;
      std::memcpy(a.sun_path + 1, name.data(), name.size());
      const socklen_t len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
      const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&a), len) == 0 && ::listen(s, 8) == 0) {
        listener_ = s;
        display_ = ":" + std::to_string(n);
      } else if (s >= 0) {
        ::close(s);
      }
    }
    if (listener_ < 0 || ::pipe2(stop_, O_CLOEXEC) != 0) return false;
    loop_ = std::thread([this] { relay(); });
    return true;
  }
  [[nodiscard]] const std::string& display() const { return display_; }
  // The connections made to the relay so far.
  [[nodiscard]] int connections() const { return accepted_; }

 private:
  int connect_server() const {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, server_socket_.data(), std::min(server_socket_.size(), sizeof a.sun_path - 1));
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s >= 0 && ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return s;
    if (s >= 0) ::close(s);
    return -1;
  }
  static bool write_all(int fd, const char* data, ssize_t n) {
    while (n > 0) {
      const ssize_t w = ::write(fd, data, static_cast<std::size_t>(n));
      if (w <= 0) return false;
      data += w;
      n -= w;
    }
    return true;
  }
  void relay() {
    int dropped = -1;                        // the first connection, until its setup request came
    std::vector<std::pair<int, int>> pairs;  // client, server
    for (;;) {
      std::vector<pollfd> p = {{stop_[0], POLLIN, 0}, {listener_, POLLIN, 0}, {dropped, POLLIN, 0}};
      for (const auto& [client, server] : pairs) {
        p.push_back({client, POLLIN, 0});
        p.push_back({server, POLLIN, 0});
      }
      if (::poll(p.data(), p.size(), -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (p[0].revents != 0) break;
      if (dropped >= 0 && p[2].revents != 0) {
        char setup[256];
        (void)!::read(dropped, setup, sizeof setup);
        ::close(dropped);
        dropped = -1;
      }
      std::vector<std::pair<int, int>> kept;
      for (std::size_t k = 0; k < pairs.size(); ++k) {
        bool gone = false;
        for (int side = 0; side < 2 && !gone; ++side) {
          const pollfd& q = p[3 + 2 * k + static_cast<std::size_t>(side)];
          if (q.revents == 0) continue;
          char buffer[65536];
          const ssize_t n = ::read(q.fd, buffer, sizeof buffer);
          gone = n <= 0 || !write_all(side == 0 ? pairs[k].second : pairs[k].first, buffer, n);
        }
        if (gone) {
          ::close(pairs[k].first);
          ::close(pairs[k].second);
        } else {
          kept.push_back(pairs[k]);
        }
      }
      pairs = std::move(kept);
      // A new connection last: the poll above did not look at it yet.
      if ((p[1].revents & POLLIN) != 0) {
        const int c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c >= 0 && accepted_++ == 0) {
          dropped = c;
        } else if (c >= 0) {
          const int s = connect_server();
          if (s >= 0) {
            pairs.emplace_back(c, s);
          } else {
            ::close(c);
          }
        }
      }
    }
    if (dropped >= 0) ::close(dropped);
    for (const auto& [client, server] : pairs) {
      ::close(client);
      ::close(server);
    }
  }

  int listener_ = -1;
  int stop_[2] = {-1, -1};
  std::atomic<int> accepted_{0};
  std::string display_, server_socket_;
  std::thread loop_;
};

class ScreenX11 : public Screen {
 protected:
  void SetUp() override {
    if (!have("Xvfb") || !have("xwininfo") || !have("xwd") || !have("xdotool") || !have("convert"))
      GTEST_SKIP() << "the X test tools are not installed";
    Screen::SetUp();
    ASSERT_TRUE(server_.start());
  }
  void TearDown() override {
    if (owner_ > 0) {
      ::kill(owner_, SIGTERM);
      (void)mxtest::wait_process(owner_);
    }
    Screen::TearDown();
    server_.kill();
  }
  int owner_ = -1;  // a clipboard owner the test started
  // Limits of the waits for a state of the run or the server, generous for a busy machine.
  static constexpr int kLong = 180;
  // True once the run ended (it stays to be waited for).
  [[nodiscard]] bool ended() const {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid_;
  }
  // The id of the menu window whose title begins with TITLE once the PICK run shows it; empty
  // when the run said it has no display or ended first.
  std::string menu_window(const std::string& title) {
    std::string id;
    (void)wait_for([&] {
      return !(id = server_.window(title)).empty() || seen("PICK INTERFACE NEEDS A DISPLAY") > 0 ||
             ended();
    }, kLong);
    return id;
  }
  // Waits for the "Abort command" box and clicks BUTTON ("Yes" at the left, "No" at the right
  // of its bottom row) until the box is gone; false when no box showed or it stayed.
  bool answer_box(const std::string& button) {
    std::string box;
    if (!wait_for([&] { return !(box = server_.window("Abort command")).empty(); }, kLong)) return false;
    if (!wait_for([&] { return server_.run("xwininfo -id " + box).find("IsViewable") != std::string::npos; }, kLong))
      return false;
    for (int click = 0; click < 20; ++click) {
      (void)server_.run("xdotool mousemove --window " + box + (button == "Yes" ? " 160" : " 260") + " 92 click 1");
      if (wait_for([&] { return server_.window("Abort command").empty(); }, 10)) return true;
    }
    return false;
  }
  XServer server_;
};

TEST_F(ScreenX11, TheWindowShowsThePixelsOfTheHeadlessPageAlsoAfterAResize) {
  ASSERT_EQ(run(std::string(kImport) + kDisplay + "EXIT\n"), 0);
  const fs::path page = dir_ / "MARLINEX-W01-0001.png";
  ASSERT_TRUE(fs::exists(page));
  fs::rename(page, dir_ / "headless.png");
  fs::remove(dir_ / "MARLINEX.MOD");

  start(server_.display());
  send(std::string(kImport) + kDisplay);
  std::string id;
  ASSERT_TRUE(wait_for([&] { return !(id = server_.window(kTitle)).empty(); }, kLong)) << server_.run("xwininfo -root -tree");
  const fs::path shot = dir_ / "shot.png";
  EXPECT_TRUE(wait_for([&] {
    return server_.screenshot(id, shot) && differing_pixels(shot, dir_ / "headless.png") == 0;
  }, kLong)) << differing_pixels(shot, dir_ / "headless.png");
  // Smaller and back: the window keeps its drawing once its events are read (at the next
  // command's break check).
  const std::string size = server_.run("xdotool getwindowgeometry " + id);
  const std::string wh = image_size(dir_ / "headless.png");
  (void)server_.run("xdotool windowsize " + id + " 200 150");
  (void)server_.run("xdotool windowsize " + id + " " + wh);
  send("PRINT\nEND\n");
  EXPECT_TRUE(wait_for([&] {
    return server_.screenshot(id, shot) && differing_pixels(shot, dir_ / "headless.png") == 0;
  }, kLong)) << differing_pixels(shot, dir_ / "headless.png") << " " << size;
  EXPECT_FALSE(fs::exists(dir_ / "MARLINEX-W01-0001.png"));  // no pages with a display
  send("EXIT\n");
  EXPECT_EQ(finish(), 0) << read("stdout.txt");
}

TEST_F(ScreenX11, ShiftEscapeAsksInABoxYesEndsTheCommandNoGoesOn) {
  start(server_.display());
  send(std::string(kImport) + kDisplay);
  std::string id;
  ASSERT_TRUE(wait_for([&] { return !(id = server_.window(kTitle)).empty(); }, kLong));
  // Each round waits for the run to ask for its next command (its " # " prompt), so the key
  // is pressed while the run waits for a line and is found by the next command's break check.
  int prompts = 3;  // DIVO, DISPLAY and the one after them
  ASSERT_TRUE(wait_for([&] { return seen(" # ") >= prompts; }, kLong)) << read("stdout.txt");
  for (const char* button : {"No", "Yes"}) {
    (void)server_.run("xdotool key --window " + id + " shift+Escape");
    // A request of our own after the key's: by its answer the server has sent the key on. The
    // pause outlasts the spacing of the break checks.
    (void)server_.run("xwininfo -root");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    send("PRINT\nEND\n");
    ASSERT_TRUE(answer_box(button)) << button << "\n" << read("stdout.txt");
    ++prompts;
    ASSERT_TRUE(wait_for([&] { return seen(" # ") >= prompts; }, kLong)) << button << "\n" << read("stdout.txt");
  }
  send("PRINT\nEND\nEXIT\n");
  EXPECT_EQ(finish(), 0) << read("stdout.txt");
  const std::string out = read("stdout.txt");
  EXPECT_EQ(seen("TERMINATED BY CONTROL-C OR <SHIFT><ESC>"), 1) << out;
  // The answer No let its PRINT ask its question; Yes gave it up.
  const std::size_t stopped = out.find("TERMINATED BY CONTROL-C OR <SHIFT><ESC>");
  EXPECT_NE(out.rfind("PRINT type of data?", stopped), std::string::npos) << out;
  EXPECT_GT(out.rfind("# EXIT"), stopped) << out;
}

// SIGTERM or SIGHUP while the abort box waits for its answer: the box closes as a close and
// the run ends with 128 + the signal, its command log closed.
TEST_F(ScreenX11, ATerminationSignalClosesTheAbortBoxAndEndsTheRun) {
  for (const int signal_number : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    fs::remove(dir_ / "MARLINEX.MOD");
    fs::remove(dir_ / "MARLINEX.JNL");
    start(server_.display());
    send(std::string(kImport) + kDisplay);
    std::string id;
    ASSERT_TRUE(wait_for([&] { return !(id = server_.window(kTitle)).empty(); }, kLong));
    ASSERT_TRUE(wait_for([&] { return seen(" # ") >= 3; }, kLong)) << read("stdout.txt");
    (void)server_.run("xdotool key --window " + id + " shift+Escape");
    (void)server_.run("xwininfo -root");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    send("PRINT\nEND\n");
    ASSERT_TRUE(wait_for([&] { return !server_.window("Abort command").empty(); }, kLong)) << read("stdout.txt");
    ASSERT_EQ(::kill(pid_, signal_number), 0);
    EXPECT_EQ(finish(60, false), 128 + signal_number) << read("stdout.txt");
    EXPECT_TRUE(server_.window("Abort command").empty());
    const std::string log = read("MARLINEX.JNL");
    EXPECT_NE(log.rfind("%% CLOSED DATE:"), std::string::npos) << log;
  }
}

TEST_F(ScreenX11, AServerThatGoesAwayEndsTheRunAndKeepsTheDataBase) {
  start(server_.display());
  send(std::string(kImport) + kDisplay);
  ASSERT_TRUE(wait_for([&] { return !server_.window(kTitle).empty(); }, kLong));
  server_.kill();
  send("PRINT\nEND\nPRINT\nEND\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  send("PRINT\nEND\nEXIT\n");
  EXPECT_EQ(finish(), 1) << read("stdout.txt");
  EXPECT_EQ(seen("DISPLAY CONNECTION LOST"), 1) << read("stdout.txt");
  // What was stored before is in the data base: it holds what a run that ends normally after
  // the same commands holds (but for the open counter of the data base's own record, which
  // only an orderly close lowers).
  const auto dump = [&](const fs::path& file) {
    std::istringstream in(e2e_test::DumpDataBase(file.string()));
    std::string kept;
    for (std::string line; std::getline(in, line);)
      if (line.rfind("type 1020 ", 0) != 0) kept += line + "\n";
    return kept;
  };
  const std::string lost = dump(dir_ / "MARLINEX.MOD");
  EXPECT_EQ(lost.rfind("ERROR", 0), std::string::npos) << lost.substr(0, 500);
  fs::rename(dir_ / "MARLINEX.MOD", dir_ / "LOST.MOD");
  fs::remove(dir_ / "MARLINEX-W01-0001.png");
  ASSERT_EQ(run(std::string(kImport) + kDisplay + "EXIT\n"), 0) << read("stdout.txt");
  EXPECT_EQ(lost, dump(dir_ / "MARLINEX.MOD"));
}


// The PICK interface on the X server: the answers of the table import are typed into the prompt
// window, then DEFINE, SMOOTHING-OF-SPECTRUM, ON, END and EXIT are clicked in the alternatives
// panel (35 rows a window). The run ends by the clicked EXIT with its standard input still open,
// and its data base holds what the same commands typed with the LINE interface give.
TEST_F(ScreenX11, PickAnswersAClickedAlternativeAndAValueTypedIntoThePromptWindow) {
  switches_ = {"/NAME=TYPED"};
  ASSERT_EQ(run(std::string(kImport) + "DEFINE\nSMOOTHING-OF-SPECTRUM\nON\nEND\nEXIT\n"), 0) << read("stdout.txt");
  interface_ = "PICK";
  switches_ = {"/NAME=XPICK"};
  start(server_.display());
  const std::string prompt = menu_window("QELD-F 02");
  ASSERT_FALSE(prompt.empty()) << server_.run("xwininfo -root -tree") << read("stdout.txt");
  const std::string panel = menu_window("QELD-F 05");
  ASSERT_FALSE(panel.empty()) << server_.run("xwininfo -root -tree") << read("stdout.txt");
  // The first question's panel is drawn (its frame, entries and text), so the windows have
  // their places.
  const fs::path shot = dir_ / "panel.png";
  ASSERT_TRUE(wait_for([&] {
    return server_.screenshot(panel, shot) &&
           std::atoi(shell("identify -format %k '" + shot.string() + "' 2>/dev/null").c_str()) >= 3;
  }, kLong)) << read("stdout.txt");
  // Its entries keep their letters inside their buttons, as on the headless pages.
  const std::vector<std::string> outside = mxtest::letters_outside_frames(mxtest::read_image(shot));
  EXPECT_TRUE(outside.empty()) << outside.size() << " faults, the first " << outside.front();
  int width = 0, height = 0;
  const std::string geometry = server_.run("xdotool getwindowgeometry " + panel);
  ASSERT_EQ(std::sscanf(geometry.c_str() + geometry.find("Geometry:"), "Geometry: %dx%d", &width, &height), 2) << geometry;

  // Typed: every answer of the import, each ended by Return (an empty answer by Return alone).
  std::istringstream answers(kImport);
  for (std::string a; std::getline(answers, a);) {
    if (!a.empty()) (void)server_.run("xdotool type --window " + prompt + " '" + a + "'");
    (void)server_.run("xdotool key --window " + prompt + " Return");
  }
  // Clicked: DEFINE (row 2 of the command words), SMOOTHING-OF-SPECTRUM (row 6), ON (row 2
  // after OFF), END (row 11 of the settings), EXIT (row 11 of the command words).
  for (const int row : {2, 6, 2, 11, 11}) {
    const int y = static_cast<int>((row - 0.5) * height / 35.0);
    (void)server_.run("xdotool mousemove --window " + panel + " " + std::to_string(width / 2) + " " +
                      std::to_string(y) + " click 1");
  }
  EXPECT_EQ(finish(kLong, false), 0) << read("stdout.txt");
  const std::string out = read("stdout.txt");
  EXPECT_EQ(out.find("END-OF-FILE"), std::string::npos) << out;
  // The menu's own drawing reports no graphics error, on the output or in the output log.
  EXPECT_EQ(out.find("QELD ERROR"), std::string::npos) << out;
  EXPECT_EQ(read("MARLINEX.MLG").find("QELD ERROR"), std::string::npos) << read("MARLINEX.MLG");
  const std::string log = read("XPICK.JNL");
  EXPECT_NE(log.find("DIVO TIMESERIES-TABLE KEEP"), std::string::npos) << log;
  EXPECT_NE(log.find(" SMOOTHING-OF-SPECTRUM ON"), std::string::npos) << log;
  const auto selections = [](const std::string& dump) { return dump.substr(std::min(dump.size(), dump.find("selection"))); };
  EXPECT_EQ(selections(e2e_test::DumpDataBase((dir_ / "XPICK.MOD").string())),
            selections(e2e_test::DumpDataBase((dir_ / "TYPED.MOD").string())));
  // No pages with a display.
  EXPECT_FALSE(fs::exists(dir_ / "XPICK-W05-0001.png"));
}

// Ctrl+V in the prompt window pastes the clipboard's text as typed characters: the pasted EXIT
// and a Return end the PICK run. (A paste whose owner a busy machine keeps from answering in
// time pastes nothing and the Return answers an empty line, so both keys go again.)
TEST_F(ScreenX11, ControlVPastesTheClipboardIntoThePromptWindow) {
  if (!have("xclip")) GTEST_SKIP() << "xclip is not installed";
  interface_ = "PICK";
  start(server_.display());
  const std::string prompt = menu_window("QELD-F 02");
  ASSERT_FALSE(prompt.empty()) << read("stdout.txt");
  write("clip.txt", "EXIT");
  mxtest::ProcessSpec spec{.input = dir_ / "clip.txt", .output = "/dev/null", .error = "/dev/null",
                           .env = {"DISPLAY=" + server_.display()}};
  owner_ = mxtest::start_process({"/usr/bin/xclip", "-selection", "clipboard", "-quiet"}, spec);
  ASSERT_GT(owner_, 0);
  ASSERT_TRUE(wait_for([&] { return server_.run("xclip -o -selection clipboard") == "EXIT"; }, kLong));
  int status = 0;
  bool ended = false;
  for (int attempt = 0; attempt < 10 && !ended; ++attempt) {
    (void)server_.run("xdotool key --window " + prompt + " ctrl+v");
    (void)server_.run("xdotool key --window " + prompt + " Return");
    ended = wait_for([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, 30);
  }
  ASSERT_TRUE(ended) << read("stdout.txt");
  pid_ = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read("stdout.txt");
  // On a display the answer's echo is a line of the message window and the output log.
  const std::string log = read("MARLINEX.MLG");
  EXPECT_NE(log.find(" EXIT\n", log.rfind(" # ")), std::string::npos) << log;
  EXPECT_EQ(read("stdout.txt").find("END-OF-FILE"), std::string::npos) << read("stdout.txt");
}

// A server that drops a connection in its setup, as one does when it resets after its last
// client went, is still a display: the PICK run opens it again, its menu shows on the server and
// an EXIT typed into its prompt window ends it.
TEST_F(ScreenX11, ADisplayThatDropsTheFirstConnectionIsOpenedAgain) {
  DroppingRelay relay;
  ASSERT_TRUE(relay.start(server_.display()));
  interface_ = "PICK";
  start(relay.display());
  const std::string prompt = menu_window("QELD-F 02");
  ASSERT_FALSE(prompt.empty()) << read("stdout.txt");
  EXPECT_EQ(relay.connections(), 2);
  (void)server_.run("xdotool type --window " + prompt + " EXIT");
  (void)server_.run("xdotool key --window " + prompt + " Return");
  EXPECT_EQ(finish(kLong, false), 0) << read("stdout.txt");
  const std::string log = read("MARLINEX.MLG");
  EXPECT_EQ(log.find("NEEDS A DISPLAY"), std::string::npos) << log;
  EXPECT_NE(log.find(" EXIT\n", log.rfind(" # ")), std::string::npos) << log;
}

}  // namespace
