// The real marlinex binary started in a temporary folder with an empty standard input: exit
// code, the output log with its SHORT banner, the ".bak" of the previous log, and the
// demonstration job's switches.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/test_support.h"

namespace {

class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    mxtest::reset_all_modules();
    dir_ = mxtest::make_scratch_dir(
        "mlx_e2e_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Runs marlinex with ARGS and an empty standard input; returns the exit code.
  int run(std::vector<std::string> args) {
    args.insert(args.begin(), MARLINEX_BINARY);
    return mxtest::run_in_folder(args, dir_, "", "stdout.txt", "stderr.txt");
  }
  void write(const std::string& name, const std::string& text) { mxtest::write_file(dir_ / name, text); }
  static int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  std::string read(const std::string& name) {
    std::ifstream in(dir_ / name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path dir_;
};

TEST_F(Startup, LineInterfaceWithEmptyInputWritesTheLog) {
  ASSERT_EQ(run({"/INTERFACE=LINE", "/STATUS=NEW"}), 0) << read("stderr.txt");
  std::string log = read("MARLINEX.MLG");
  EXPECT_NE(log.find("M A R L I N E X"), std::string::npos);
  EXPECT_NE(log.find("Postprocessor for General Response Statistics"), std::string::npos);
  EXPECT_NE(log.find("Program id   : 6.1-10"), std::string::npos);
  EXPECT_NE(log.find("Release date : 23-MAR-2011"), std::string::npos);
  std::istringstream lines(log);
  std::string first;
  std::getline(lines, first);
  EXPECT_NE(first, "1");  // SHORT: no page-eject row
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79U) << line;
  EXPECT_EQ(read("stderr.txt"), "");
  // The end of the input ends the run through the forced exit, in the log and on the terminal,
  // where the prompt stands without a line end.
  EXPECT_NE(log.find("* FORCED EXIT FROM PROGRAM"), std::string::npos);
  const std::string shown = read("stdout.txt");
  EXPECT_NE(shown.find("# * TERMINATED BY END-OF-FILE OR CONTROL-Z\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("* FORCED EXIT FROM PROGRAM"), std::string::npos) << shown;

  ASSERT_EQ(run({"/INTERFACE=LINE"}), 0);
  EXPECT_EQ(read("MARLINEX.MLG.bak"), log);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "MARLINEX.MLG"));
}

TEST_F(Startup, DemonstrationSwitches) {
  ASSERT_EQ(run({"/ARGINFO=ALL", "/NAME=DEMO", "/STATUS=NEW", "/INTERFACE=LINE"}), 0) << read("stderr.txt");
  EXPECT_TRUE(std::filesystem::exists(dir_ / "MARLINEX.MLG"));
}

// A command input file given up names itself and the line that was refused, on the terminal
// and in the output log, after the refusal; the end of the terminal's input still ends the run
// as before. A file read to its end says nothing of the kind.
TEST_F(Startup, AGivenUpCommandFileNamesItselfAndItsLine) {
  struct Case {
    const char* file;
    const char* text;
    int exit_code;
    const char* said;  // nullptr: nothing said
  } cases[] = {
      {"storm.jnl", "% a job\nPRINT\nSET\nEND\nEXIT\n", 4, "* COMMAND INPUT FILE storm.jnl GIVEN UP AT LINE 3"},
      {"bad.jnl", "PRINT\nEND\n\x01\nEXIT\n", 4, "* COMMAND INPUT FILE bad.jnl GIVEN UP AT LINE 3"},
      {"good.jnl", "PRINT\nEND\nEXIT\n", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    write(c.file, c.text);
    EXPECT_EQ(run({"/INTERFACE=LINE", "/STATUS=NEW", std::string("/COMMAND-FILE=") + c.file}), c.exit_code);
    const std::string shown = read("stdout.txt"), log = read("MARLINEX.MLG");
    if (c.said == nullptr) {
      EXPECT_EQ(shown.find("GIVEN UP"), std::string::npos) << shown;
      continue;
    }
    const std::size_t at = shown.find(c.said);
    ASSERT_NE(at, std::string::npos) << shown;
    EXPECT_NE(log.find(c.said), std::string::npos) << log;
    EXPECT_LT(shown.find("REFUSED") == std::string::npos ? shown.find("ILLEGAL ALTERNATIVE") : shown.find("REFUSED"), at);
    EXPECT_NE(shown.find("# * TERMINATED BY END-OF-FILE OR CONTROL-Z", at), std::string::npos) << shown;
    EXPECT_NE(shown.find("* FORCED EXIT FROM PROGRAM", at), std::string::npos) << shown;
  }
}

// A new data base over an old one says where the old one and its log went, and a second such
// run that it replaces the first one's ".bak"; an old data base opened says nothing of it.
TEST_F(Startup, ANewDataBaseOverAnOldOneSaysWhereTheOldOneWent) {
  const std::string db = "THE EARLIER DATA BASE IS KEPT AS: X.MOD.bak";
  const std::string log = "THE EARLIER COMMAND LOG IS KEPT AS: X.JNL.bak";
  const std::string replaces = "WHICH REPLACES THE .bak KEPT BY AN EARLIER RUN";
  const std::vector<std::string> fresh = {"/INTERFACE=LINE", "/STATUS=NEW", "/NAME=X"};
  struct Run {
    std::vector<std::string> args;
    bool kept, replaced;
  } runs[] = {{fresh, false, false},
              {fresh, true, false},
              {{"/INTERFACE=LINE", "/STATUS=OLD", "/NAME=X"}, false, false},
              {fresh, true, true}};
  std::string earlier_log;
  for (const Run& r : runs) {
    SCOPED_TRACE(r.args[1] + (r.kept ? " over an old one" : "") + (r.replaced ? ", a .bak there" : ""));
    ASSERT_EQ(run(r.args), 0);
    for (const std::string& text : {read("stdout.txt"), read("MARLINEX.MLG")}) {
      EXPECT_EQ(text.find(db) != std::string::npos, r.kept) << text;
      EXPECT_EQ(text.find(log) != std::string::npos, r.kept) << text;
      EXPECT_EQ(count(text, replaces), r.replaced ? 2 : 0) << text;
    }
    if (r.kept) EXPECT_EQ(read("X.JNL.bak"), earlier_log);
    earlier_log = read("X.JNL");
  }
}

// An interface switch that is none of the interfaces is told, with the one taken instead; a
// word or an abbreviation of one is taken without a word. No display: the windows fall back to
// the terminal.
TEST_F(Startup, AnInterfaceThatIsNoneIsToldWithTheOneTaken) {
  const struct {
    const char* value;
    bool told;
  } cases[] = {{"LNE", true}, {"MENU", true}, {"LINE", false}, {"L", false}, {"WINDOWS", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    mxtest::ProcessSpec spec{.folder = dir_, .input = {}, .output = dir_ / "stdout.txt", .error = dir_ / "stderr.txt",
                             .env = {"DISPLAY="}};
    ASSERT_EQ(mxtest::run_process({MARLINEX_BINARY, std::string("/INTERFACE=") + c.value, "/STATUS=NEW"}, spec), 0);
    const std::string told = std::string("* Illegal interface specified ") + c.value;
    for (const std::string& text : {read("stdout.txt"), read("MARLINEX.MLG")}) {
      EXPECT_EQ(text.find(told) != std::string::npos, c.told) << text;
      EXPECT_EQ(text.find("The interface WINDOWS is taken") != std::string::npos, c.told) << text;
    }
  }
}

}  // namespace
