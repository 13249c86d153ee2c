// The window interface through the real marlinex on an Xvfb server of its own: the message and
// print windows (xwininfo, xwd screenshots), their buttons clicked with xdotool (Stop, Print
// All, Print Selected with and without a selection, the hardcopies read with pdfinfo,
// pdftotext and pdftoppm), their tips shown while the pointer rests on them, the LINE interface
// without windows, and an error box closed with the Return key.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/images.h"
#include "tests/support/process.h"
#include "tests/support/test_support.h"
#include "tests/support/xserver.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kMessageTitle = "MARLINEX  6.1-10    Message";
constexpr const char* kPrintTitle = "MARLINEX  6.1-10    Print";

// A table of 50 series over three steps: listing them all prints 150 lines.
std::string wide_table() {
  std::string t = "HEADING\nTIME";
  for (int c = 1; c <= 50; ++c) t += " C" + std::to_string(c);
  t += '\n';
  for (int step = 0; step < 3; ++step) {
    t += std::to_string(0.5 * step);
    for (int c = 1; c <= 50; ++c) t += ' ' + std::to_string(step + c);
    t += '\n';
  }
  return t;
}
constexpr const char* kImport = "DIVO\nTIMESERIES-TABLE\nKEEP\n\nR1\n\nw\n\n\nGenerate\nS\n\n\nEND\n\n";
// Reports to the print window, without paging.
constexpr const char* kToScreen = "SET\nPRINT\nDESTINATION\nSCREEN\nPAGESIZE\nSCREEN\n-5\nEND\nEND\n";
constexpr const char* kListAll = "PRINT\nGENERAL-TIME-SERIES\nALL\nEND\nEND\n";

std::string shell(const std::string& command) { return mxtest::shell_output(command); }

// Dark pixels (below half grey) of PNG in the rectangle W x H at (X, Y).
long dark_pixels(const fs::path& png, int x, int y, int w, int h) {
  const std::string out = shell("convert '" + png.string() + "' -crop " + std::to_string(w) + "x" +
                                std::to_string(h) + "+" + std::to_string(x) + "+" + std::to_string(y) +
                                " +repage -colorspace Gray -threshold 50% -format '%[fx:w*h*(1-mean)]' info: 2>/dev/null");
  try {
    return std::lround(std::stod(out));
  } catch (...) {
    return -1;
  }
}

class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xwininfo", "xwd", "xdotool", "convert", "pdfinfo", "pdftotext", "pdftoppm"})
      if (!mxtest::have_tool(tool)) GTEST_SKIP() << tool << " is not installed";
    mxtest::reset_all_modules();
    ::signal(SIGPIPE, SIG_IGN);  // a run that ended takes no more input
    dir_ = mxtest::make_scratch_dir("mlx_windows_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    ASSERT_TRUE(server_.start());
  }
  void TearDown() override {
    if (input_ >= 0) ::close(input_);
    // A run a failed check left behind (in a box, say) must not outlive the test.
    if (pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      (void)mxtest::wait_process(pid_);
    }
    server_.kill();
    if (!dir_.empty()) {
      fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
      fs::remove_all(dir_);
    }
  }
  void write(const std::string& name, const std::string& text) { mxtest::write_file(dir_ / name, text); }
  std::string read(const std::string& name) { return mxtest::read_file(dir_ / name); }
  // A run with ARGS whose standard input the test writes piece by piece (send); as user nobody
  // when AS_NOBODY (and the test runs as root).
  void start(const std::vector<std::string>& args, bool as_nobody = false) {
    std::vector<std::string> argv = {MARLINEX_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    start_in(dir_, argv, as_nobody);
  }
  // ARGV started in the test's folder, its standard output and error to files in OUT.
  void start_in(const fs::path& out, const std::vector<std::string>& argv, bool as_nobody) {
    mxtest::ProcessSpec spec;
    spec.folder = dir_;
    spec.output = out / "stdout.txt";
    spec.error = out / "stderr.txt";
    spec.env = {"DISPLAY=" + server_.display()};
    spec.env.insert(spec.env.end(), env_.begin(), env_.end());
    const mxtest::PipedProcess run = mxtest::start_piped(argv, spec, as_nobody);
    pid_ = run.pid;
    input_ = run.input;
    ASSERT_GT(pid_, 0);
  }
  void send(const std::string& text) { (void)!::write(input_, text.data(), text.size()); }
  int finish() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
    const int code = mxtest::wait_process(pid_);
    pid_ = -1;
    return code;
  }
  // Sends the unknown command MARK and waits until the run answered it in its output log (the
  // message window's lines are not on the terminal): every command before it has run.
  bool mark(const std::string& mark) {
    send(mark + "\n");
    return mxtest::wait_for([&] { return read("MARLINEX.MLG").find("?" + mark + "?") != std::string::npos; }, kLong);
  }
  void click(const std::string& window, int x = 5, int y = 5) {
    (void)server_.run("xdotool mousemove --window " + window + " " + std::to_string(x) + " " +
                      std::to_string(y) + " click 1");
  }
  // The page count of a finished hardcopy, or -1 while there is none.
  int pages(const std::string& pdf) {
    const std::string info = shell("pdfinfo '" + (dir_ / pdf).string() + "' 2>/dev/null");
    const std::size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
  }
  // A value of xwininfo's report on window ID ("Width", "Map State", ...); empty when none.
  std::string info(const std::string& id, const std::string& key) {
    std::istringstream report(server_.run("xwininfo -id " + id));
    for (std::string line; std::getline(report, line);) {
      const std::size_t at = line.find(key + ": ");
      if (at != std::string::npos && line.find_first_not_of(' ') == at) return line.substr(at + key.size() + 2);
    }
    return {};
  }
  int number(const std::string& id, const std::string& key) {
    try {
      return std::stoi(info(id, key));
    } catch (...) {
      return -1;
    }
  }
  std::string text_of(const std::string& pdf) {
    return shell("pdftotext -layout '" + (dir_ / pdf).string() + "' - 2>/dev/null");
  }

  // True once the run ended (it stays to be waited for).
  [[nodiscard]] bool ended() const {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid_;
  }

  // The limit of a wait for a state of the run or the server, generous for a busy machine.
  static constexpr int kLong = 180;
  mxtest::XServer server_;
  std::vector<std::string> env_;  // more of the run's environment
  fs::path dir_;
  int input_ = -1;
  int pid_ = -1;
};

TEST_F(Windows, BothTextWindowsShowAndMessagesFillTheFirstRows) {
  start({"/INTERFACE=WINDOWS", "/STATUS=NEW"});
  ASSERT_TRUE(mark("MARK1"));
  const std::string message = server_.window(kMessageTitle);
  ASSERT_FALSE(message.empty()) << server_.run("xwininfo -root -tree");
  EXPECT_FALSE(server_.window(kPrintTitle).empty());
  // The main window exists and is never shown.
  const std::string main = server_.window("MARLINEX: System window");
  ASSERT_FALSE(main.empty());
  EXPECT_NE(server_.run("xwininfo -id " + main).find("IsUnMapped"), std::string::npos);
  // The banner and the refused command are the message window's first rows.
  const fs::path shot = dir_ / "message.png";
  ASSERT_TRUE(mxtest::wait_for([&] { return server_.screenshot(message, shot); }, kLong));
  EXPECT_GT(dark_pixels(shot, 0, 0, 400, 40), 50);
  EXPECT_EQ(read("stdout.txt").find("ILLEGAL COMMAND"), std::string::npos);  // in the window only
  send("EXIT\n");
  EXPECT_EQ(finish(), 0) << read("stdout.txt");
}

TEST_F(Windows, PrintWindowButtonsMakeHardcopiesAndStopEndsTheLines) {
  write("w.DAT", wide_table());
  start({"/INTERFACE=WINDOWS", "/STATUS=NEW"});
  send(std::string(kImport) + kToScreen + kListAll);
  ASSERT_TRUE(mark("MARK1"));
  const std::string all = server_.window(" Print All ");
  const std::string selected = server_.window(" Print Selected ");
  const std::string print = server_.window(kPrintTitle);
  ASSERT_FALSE(all.empty() || selected.empty() || print.empty()) << server_.run("xwininfo -root -tree");

  // The window shows the listing's end; the wheel scrolls it back, and forth again to the end,
  // where it stays.
  const fs::path end = dir_ / "end.png", back = dir_ / "back.png", again = dir_ / "again.png";
  ASSERT_TRUE(server_.screenshot(print, end));
  (void)server_.run("xdotool mousemove --window " + print + " 100 100 click 4 click 4");
  ASSERT_TRUE(mxtest::wait_for([&] { return server_.screenshot(print, back) && mxtest::differing_pixels(end, back) > 0; }, kLong));
  (void)server_.run("xdotool mousemove --window " + print + " 100 100 click 5 click 5 click 5");
  EXPECT_TRUE(mxtest::wait_for([&] { return server_.screenshot(print, again) && mxtest::differing_pixels(back, again) > 0; }, kLong));
  (void)server_.run("xdotool mousemove --window " + print + " 100 100 click 5");
  EXPECT_TRUE(mxtest::wait_for([&] { return server_.screenshot(print, end) && mxtest::differing_pixels(end, again) == 0; }, kLong));

  // Nothing selected prints nothing: the Print All after it makes the first file.
  click(selected);
  click(all);
  ASSERT_TRUE(mxtest::wait_for([&] { return pages("MARLINEX-HARDCOPY-001.pdf") > 0; }, kLong));
  EXPECT_FALSE(fs::exists(dir_ / "MARLINEX-HARDCOPY-002.pdf"));
  // 150 lines and more of the listing at 70 lines a page.
  EXPECT_GE(pages("MARLINEX-HARDCOPY-001.pdf"), 3);
  const std::string first = text_of("MARLINEX-HARDCOPY-001.pdf");
  EXPECT_NE(first.find("NAME: S1\n"), std::string::npos) << first.substr(0, 2000);
  EXPECT_NE(first.find("NAME: S50\n"), std::string::npos);
  // Page 1 has dark pixels in its first line rows (a line is 1/70 of the page).
  (void)shell("pdftoppm -r 50 -f 1 -l 1 -singlefile -png '" + (dir_ / "MARLINEX-HARDCOPY-001.pdf").string() +
              "' '" + (dir_ / "page").string() + "'");
  EXPECT_GT(dark_pixels(dir_ / "page.png", 0, 0, 400, 17), 20);

  // After Stop the listing adds nothing: the next Print All holds the same text.
  click(server_.window(" Stop "));
  send(kListAll);
  ASSERT_TRUE(mark("MARK2"));
  click(all);
  ASSERT_TRUE(mxtest::wait_for([&] { return pages("MARLINEX-HARDCOPY-002.pdf") > 0; }, kLong));
  EXPECT_EQ(text_of("MARLINEX-HARDCOPY-002.pdf"), first);

  // A selection dragged with the mouse prints only the selected characters.
  (void)server_.run("xdotool mousemove --window " + print + " 30 20 mousedown 1 mousemove --window " + print +
                    " 120 60 mouseup 1");
  click(selected);
  ASSERT_TRUE(mxtest::wait_for([&] { return pages("MARLINEX-HARDCOPY-003.pdf") > 0; }, kLong));
  EXPECT_EQ(pages("MARLINEX-HARDCOPY-003.pdf"), 1);
  std::istringstream part(text_of("MARLINEX-HARDCOPY-003.pdf"));
  int lines = 0;
  for (std::string line; std::getline(part, line);) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\f')) line.pop_back();
    if (line.empty()) continue;
    ++lines;
    EXPECT_NE(first.find(line), std::string::npos) << line;
  }
  EXPECT_GE(lines, 2);
  EXPECT_LT(lines, 10);

  send("EXIT\n");
  EXPECT_EQ(finish(), 0) << read("stdout.txt");
}

// The print queue of talvo.ini takes each hardcopy, by argument vector, from a stand-in lp first
// on PATH; an lp that fails is told in the message lines and the hardcopy stays.
TEST_F(Windows, PrintAllHandsTheHardcopyToTheQueueAndTellsAQueueThatFails) {
  fs::create_directories(dir_ / "bin");
  fs::create_directories(dir_ / "cfg");
  write("cfg/talvo.ini", "[Printer]\nQueue=office-2\n");
  const auto fake_lp = [&](int code) {
    write("bin/lp", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                        (dir_ / "lp.args").string() + "'\nexit " + std::to_string(code) + "\n");
    fs::permissions(dir_ / "bin" / "lp", fs::perms::owner_all);
  };
  fake_lp(0);
  const char* path = std::getenv("PATH");
  env_ = {"TALVO_CONFIG=" + (dir_ / "cfg").string(),
          "PATH=" + (dir_ / "bin").string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")};
  write("w.DAT", wide_table());
  start({"/INTERFACE=WINDOWS", "/STATUS=NEW"});
  send(std::string(kImport) + kToScreen + kListAll);
  ASSERT_TRUE(mark("MARK1"));
  const std::string all = server_.window(" Print All ");
  ASSERT_FALSE(all.empty()) << server_.run("xwininfo -root -tree");

  click(all);
  ASSERT_TRUE(mxtest::wait_for([&] { return read("lp.args").find("pdf\n") != std::string::npos; }, kLong));
  EXPECT_EQ(read("lp.args"), "-d\noffice-2\n--\nMARLINEX-HARDCOPY-001.pdf\n");
  EXPECT_GE(pages("MARLINEX-HARDCOPY-001.pdf"), 3);

  fs::remove(dir_ / "lp.args");
  fake_lp(3);
  click(all);
  ASSERT_TRUE(mxtest::wait_for([&] { return read("lp.args").find("pdf\n") != std::string::npos; }, kLong));
  EXPECT_EQ(read("lp.args"), "-d\noffice-2\n--\nMARLINEX-HARDCOPY-002.pdf\n");
  ASSERT_TRUE(mark("MARK2"));  // the message lines reach the log with the next line
  const std::string log = read("MARLINEX.MLG");
  EXPECT_NE(log.find("lp ENDED WITH EXIT CODE 3 FOR QUEUE office-2"), std::string::npos) << log;
  EXPECT_NE(log.find("THE DOCUMENT MARLINEX-HARDCOPY-002.pdf IS KEPT, NOT PRINTED"), std::string::npos);
  EXPECT_GE(pages("MARLINEX-HARDCOPY-002.pdf"), 3);

  send("EXIT\n");
  EXPECT_EQ(finish(), 0) << read("stdout.txt");
}

// Resting the pointer on a print window button shows the button's tip below the pointer: a
// window of its own, over the others, black text on pale yellow as wide as ImageMagick sets
// the same text in the button font. It goes when the pointer leaves and when the button is
// pressed.
TEST_F(Windows, APrintWindowButtonShowsItsTipWhileThePointerRestsOnIt) {
  if (!mxtest::have_tool("fc-match")) GTEST_SKIP() << "fc-match is not installed";
  write("w.DAT", wide_table());
  start({"/INTERFACE=WINDOWS", "/STATUS=NEW"});
  send(std::string(kImport) + kToScreen + kListAll);
  ASSERT_TRUE(mark("MARK1"));
  const std::string print = server_.window(kPrintTitle);
  ASSERT_FALSE(print.empty()) << server_.run("xwininfo -root -tree");
  const auto viewable = [&](const std::string& id) { return info(id, "Map State") == "IsViewable"; };
  const fs::path shot = dir_ / "screen.png";
  struct Case {
    const char* label;
    const char* tip;
  };
  const Case cases[] = {{" Clear ", "Remove all text from window"},
                        {" Stop ", "Stop adding text to window"},
                        {" Print All ", "Hardcopy of all text"},
                        {" Print Selected ", "Hardcopy of selected text"}};
  std::string tip;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string button = server_.window(c.label);
    ASSERT_FALSE(button.empty());
    (void)server_.run("xdotool mousemove --window " + button + " 5 5");
    ASSERT_TRUE(mxtest::wait_for([&] { return !(tip = server_.window(std::string(c.tip) + "\"")).empty() && viewable(tip); }, kLong))
        << server_.run("xwininfo -root -tree");
    EXPECT_EQ(info(tip, "Override Redirect State"), "yes");
    // Below the pointer, clear of the button's top.
    const int x = number(tip, "Absolute upper-left X"), y = number(tip, "Absolute upper-left Y");
    const int w = number(tip, "Width"), h = number(tip, "Height");
    const int button_x = number(button, "Absolute upper-left X"), button_y = number(button, "Absolute upper-left Y");
    EXPECT_GT(y, button_y + 5);
    EXPECT_LT(y, button_y + 5 + 40);
    EXPECT_NEAR(x, button_x + 5, 2);
    // What the screen shows there: the tip's face and its text.
    ASSERT_TRUE(mxtest::wait_for([&] {
      fs::remove(shot);
      (void)server_.run("xwd -silent -root | convert xwd:- '" + shot.string() + "'");
      return fs::exists(shot);
    }, kLong));
    EXPECT_EQ(shell("convert '" + shot.string() + "' -format '%[hex:p{" + std::to_string(x + w / 2) + "," +
                    std::to_string(y + 1) + "}]' info: 2>/dev/null"),
              "FFFFE1");
    // The button font: 8 points at the server's 100 dots per inch.
    const long expected = mxtest::label_ink_width(c.tip, "Arial", 11);
    ASSERT_GT(expected, 50);
    EXPECT_NEAR(mxtest::ink_width(shot, x + 2, y + 2, w - 4, h - 4), expected, 3);
    // Off the button the tip goes.
    (void)server_.run("xdotool mousemove --window " + print + " 100 100");
    EXPECT_TRUE(mxtest::wait_for([&] { return !viewable(tip); }, kLong));
  }

  // A press takes it away while the pointer stays on the button (nothing is selected, so the
  // press prints nothing).
  (void)server_.run("xdotool mousemove --window " + server_.window(" Print Selected ") + " 5 5");
  ASSERT_TRUE(mxtest::wait_for([&] { return viewable(tip); }, kLong));
  (void)server_.run("xdotool click 1");
  EXPECT_TRUE(mxtest::wait_for([&] { return !viewable(tip); }, kLong));

  send("EXIT\n");
  EXPECT_EQ(finish(), 0) << read("stdout.txt");
}

TEST_F(Windows, AServerThatGoesAwayEndsTheRunThroughTheWindUp) {
  start({"/INTERFACE=WINDOWS", "/STATUS=NEW"});
  ASSERT_TRUE(mark("MARK1"));
  server_.kill();  // while the run waits for its next line
  send("MARK2\nEXIT\n");
  EXPECT_EQ(finish(), 1);
  const std::string log = read("MARLINEX.MLG");
  EXPECT_NE(log.find("DISPLAY CONNECTION LOST"), std::string::npos) << log;
  EXPECT_NE(log.find("FILES SAVED BY"), std::string::npos) << log;
}

TEST_F(Windows, TheLineInterfaceOpensNoWindow) {
  start({"/INTERFACE=LINE", "/STATUS=NEW"});
  ASSERT_TRUE(mark("MARK1"));
  const std::string tree = server_.run("xwininfo -root -tree");
  for (const char* title : {kMessageTitle, kPrintTitle, "MARLINEX: System window"})
    EXPECT_EQ(tree.find(title), std::string::npos) << tree;
  send("EXIT\n");
  EXPECT_EQ(finish(), 0);
}

TEST_F(Windows, AnErrorComesUpInABoxClosedWithReturn) {
  // A folder the run may not write in: the output log cannot be opened, which ends the run
  // after its error boxes (the file's name, then the reason).
  if (geteuid() == 0) {
    ASSERT_EQ(::chown(dir_.c_str(), 65534, 65534), 0);
  }
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                            fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  // Its output goes where it may write.
  const fs::path out = mxtest::make_scratch_dir("mlx_windows_box_out");
  fs::permissions(out, fs::perms::all);
  ASSERT_NO_FATAL_FAILURE(start_in(out, {MARLINEX_BINARY, "/INTERFACE=WINDOWS", "/STATUS=NEW"}, true));
  // Every box is answered until the run ends.
  int boxes = 0;
  for (std::string box; mxtest::wait_for([&] { return !(box = server_.window("Error\"")).empty() || ended(); }, kLong) &&
                        !box.empty();) {
    ++boxes;
    (void)server_.run("xdotool key --window " + box + " Return");
    ASSERT_TRUE(mxtest::wait_for([&] { return server_.window("Error\"") != box; }, kLong)) << box;
    if (boxes == 5) break;
  }
  EXPECT_EQ(boxes, 2);
  EXPECT_EQ(finish(), 1);
  // The boxes stood in place of the console's lines.
  EXPECT_EQ(mxtest::read_file(out / "stderr.txt").find("Error: "), std::string::npos);
  fs::remove_all(out);
}

}  // namespace
