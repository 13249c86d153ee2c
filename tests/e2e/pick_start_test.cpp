// The PICK interface (the default) started without a display: one line says the menu needs
// one, the commands are read as lines from standard input, and nothing waits on the screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/test_support.h"

namespace {

// MARLINEX with ARGS started in DIR without a display, standard input the text INPUT (empty:
// none) and the event script SCRIPT (empty: none): its exit code, its standard output in TEXT.
int run_in(const std::filesystem::path& dir, const std::vector<std::string>& args, const std::string& input,
           const std::string& script, std::string& text) {
  mxtest::ProcessSpec spec{.folder = dir,
                           .input = {},
                           .output = dir / "stdout.txt",
                           .error = dir / "stderr.txt",
                           .env = {"DISPLAY=", "TALVO_EVENT_SCRIPT="}};
  if (!input.empty()) {
    std::ofstream(dir / "input.txt") << input;
    spec.input = dir / "input.txt";
  }
  if (!script.empty()) {
    std::ofstream(dir / "s.evs") << script;
    spec.env.back() += (dir / "s.evs").string();
  }
  std::vector<std::string> argv = {MARLINEX_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  const int rc = mxtest::run_process(argv, spec);
  std::ifstream in(dir / "stdout.txt");
  std::stringstream out;
  out << in.rdbuf();
  text = out.str();
  return rc;
}

TEST(PickStart, WithoutADisplayCommandsAreReadAsLines) {
  mxtest::reset_all_modules();
  const std::filesystem::path dir = mxtest::make_scratch_dir("mlx_e2e_pick_start");
  std::string text;
  EXPECT_EQ(run_in(dir, {"/STATUS=NEW"}, "EXIT\n", "", text), 0) << text;
  const std::size_t line = text.find("* PICK INTERFACE NEEDS A DISPLAY: COMMANDS ARE READ AS LINES");
  EXPECT_NE(line, std::string::npos) << text;
  EXPECT_EQ(text.find("PICK INTERFACE NEEDS", line + 10), std::string::npos);
  EXPECT_NE(text.find("# EXIT"), std::string::npos) << text;
  // No page of the screen was written.
  for (const auto& e : std::filesystem::directory_iterator(dir))
    EXPECT_NE(e.path().extension(), ".png") << e.path();
  std::filesystem::remove_all(dir);
}

// Headless with an event script: the menu is on, a release in the picture area answers
// nothing, and the command typed into the prompt window is the answer.
TEST(PickStart, WithAnEventScriptTheMenuTakesTheTypedCommand) {
  mxtest::reset_all_modules();
  const std::filesystem::path dir = mxtest::make_scratch_dir("mlx_e2e_pick_script");
  std::string text;
  EXPECT_EQ(run_in(dir, {"/INTERFACE=PICK", "/STATUS=NEW"}, "",
                   "press 3 1 0.5 0.5\nrelease 3 1 0.5 0.5\ntext 2 EXIT\ncode 2 13\n", text),
            0)
      << text;
  EXPECT_EQ(text.find("PICK INTERFACE NEEDS"), std::string::npos) << text;
  EXPECT_EQ(text.find("END-OF-FILE"), std::string::npos) << text;
  // The panels were drawn: pages of the alternatives panel and of both button panels.
  for (const char* page : {"MARLINEX-W05-0001.png", "MARLINEX-W06-0001.png", "MARLINEX-W07-0001.png"})
    EXPECT_TRUE(std::filesystem::exists(dir / page)) << page;
  std::filesystem::remove_all(dir);
}

// The main window resized to sizes its menu layout has no room for (too narrow for the panels
// beside the square picture, too low for the prompt line, too small to be measured) and to
// ordinary ones: the menu is laid out on the smallest size that holds it and the run goes on,
// the commands typed after the resize answered.
TEST(PickStart, AResizedMainWindowKeepsAMenuThatWorks) {
  mxtest::reset_all_modules();
  const std::filesystem::path dir = mxtest::make_scratch_dir("mlx_e2e_pick_resized");
  for (const char* size : {"300 200", "100 600", "2000 40", "1 1", "800 600", "32767 32767"}) {
    std::string text;
    EXPECT_EQ(run_in(dir, {"/INTERFACE=PICK", "/STATUS=NEW"}, "",
                     std::string("resize 1 ") + size +
                         "\ntext 2 PRINT\ncode 2 13\ntext 2 END\ncode 2 13\ntext 2 EXIT\ncode 2 13\n",
                     text),
              0)
        << size << "\n" << text;
    EXPECT_EQ(text.find("SYSTEM ERROR"), std::string::npos) << size << "\n" << text;
    std::ifstream log(dir / "MARLINEX.MLG");
    std::stringstream mlg;
    mlg << log.rdbuf();
    EXPECT_NE(mlg.str().find("PRINT type of data?"), std::string::npos) << size << "\n" << mlg.str();
  }
  std::filesystem::remove_all(dir);
}

// Events of windows that are not open (29, 18) are dropped, as X never delivers them: the
// commands typed between them are answered, and a script that ends on one ends as a spent
// script does, with the close of a window the wait asks for.
TEST(PickStart, EventsOfWindowsThatAreNotOpenAreDropped) {
  mxtest::reset_all_modules();
  const std::filesystem::path dir = mxtest::make_scratch_dir("mlx_e2e_pick_unopened");
  const char* scripts[] = {
      "expose 29\ntext 2 PRINT\ncode 2 13\nresize 18 49 14\ntext 2 END\ncode 2 13\nclose 29\ntext 2 EXIT\ncode 2 13\n",
      "text 2 PRINT\ncode 2 13\ntext 2 END\ncode 2 13\nclose 29\n",
  };
  for (const char* script : scripts) {
    std::string text;
    EXPECT_EQ(run_in(dir, {"/INTERFACE=PICK", "/STATUS=NEW"}, "", script, text), 0) << script << "\n" << text;
    std::ifstream log(dir / "MARLINEX.MLG");
    std::stringstream mlg;
    mlg << log.rdbuf();
    EXPECT_EQ(mlg.str().find("QELD ERROR"), std::string::npos) << script << "\n" << mlg.str();
    EXPECT_NE(mlg.str().find("PRINT type of data?"), std::string::npos) << script << "\n" << mlg.str();
    std::filesystem::remove(dir / "MARLINEX.MOD");
  }
  std::filesystem::remove_all(dir);
}

// SET GRAPHICS DEVICE moves the display to a device without input: the menu goes off with the
// line of the start, and the questions after it are read from standard input.
TEST(PickStart, ADisplayMovedToTheDummyDeviceTurnsTheMenuOff) {
  mxtest::reset_all_modules();
  const std::filesystem::path dir = mxtest::make_scratch_dir("mlx_e2e_pick_moved");
  std::string text;
  EXPECT_EQ(run_in(dir, {"/INTERFACE=PICK", "/STATUS=NEW"}, "END\nEND\nEXIT\n",
                   "text 2 SET\ncode 2 13\ntext 2 GRAPHICS\ncode 2 13\ntext 2 DEVICE\ncode 2 13\n"
                   "text 2 DUMMY\ncode 2 13\n",
                   text),
            0)
      << text;
  const std::size_t moved = text.find("SET GRAPHICS DEVICE DUMMY");
  ASSERT_NE(moved, std::string::npos) << text;
  const std::size_t off = text.find("PICK INTERFACE NEEDS A DISPLAY: COMMANDS ARE READ AS LINES");
  EXPECT_GT(off, moved) << text;
  EXPECT_EQ(text.find("PICK INTERFACE NEEDS", off + 10), std::string::npos) << text;
  EXPECT_EQ(text.find("END-OF-FILE"), std::string::npos) << text;
  EXPECT_NE(text.find("# EXIT"), std::string::npos) << text;
  std::filesystem::remove_all(dir);
}

}  // namespace
