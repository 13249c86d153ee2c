// The real marlinex binary on the main road: a new data base created and kept at EXIT, the
// second run appending to its command log, the exit code 2 of a data base that cannot be
// opened, and a command input file run whose command log replayed gives the same data base.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "dbdump.h"
#include "tests/support/process.h"
#include "tests/support/test_support.h"

namespace {

class Frame : public ::testing::Test {
 protected:
  void SetUp() override {
    mxtest::reset_all_modules();
    dir_ = mxtest::make_scratch_dir(
        "mlx_frame_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Runs marlinex with ARGS and INPUT as its standard input; returns the exit code.
  int run(std::vector<std::string> args, const std::string& input) {
    write("stdin.txt", input);
    args.insert(args.begin(), MARLINEX_BINARY);
    return mxtest::run_in_folder(args, dir_, "stdin.txt", "stdout.txt", "stderr.txt");
  }
  void write(const std::string& name, const std::string& text) {
    std::ofstream out(dir_ / name);
    out << text;
  }
  std::string read(const std::string& name) {
    std::ifstream in(dir_ / name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::string> lines(const std::string& name) {
    std::vector<std::string> all;
    std::istringstream in(read(name));
    for (std::string line; std::getline(in, line);) all.push_back(line);
    return all;
  }
  static int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
      ++n;
    return n;
  }
  std::filesystem::path dir_;
};

TEST_F(Frame, NewDataBaseKeptAtExitAndReopened) {
  ASSERT_EQ(run({"/INTERFACE=LINE", "/STATUS=NEW"}, "EXIT\n"), 0) << read("stdout.txt");
  const auto size = std::filesystem::file_size(dir_ / "MARLINEX.MOD");
  EXPECT_GT(size, 0U);
  EXPECT_EQ(size % 65536, 0U);
  std::vector<std::string> log = lines("MARLINEX.JNL");
  ASSERT_GE(log.size(), 6U);
  EXPECT_EQ(log[0], "%%");
  EXPECT_TRUE(std::regex_match(log[1], std::regex("%% OPENED DATE: \\d\\d-[A-Z]{3}-\\d{4}  "
                                                  "\\d\\d:\\d\\d:\\d\\d")))
      << log[1];
  EXPECT_EQ(log[2], "%%");
  EXPECT_EQ(log[3].rfind("%% PROGRAM:", 0), 0U) << log[3];
  EXPECT_EQ(log[log.size() - 2].rfind("%% CLOSED DATE: ", 0), 0U);
  EXPECT_EQ(log.back(), "%%");
  EXPECT_NE(read("MARLINEX.MLG").find("CURRENT DEVICE IS : WINDOWS"), std::string::npos);
  const std::string first = e2e_test::DumpDataBase((dir_ / "MARLINEX.MOD").string());
  EXPECT_EQ(first.rfind("identification RB3320", 0), 0U) << first;

  // The default status OLD: the same data base, a second pair of log lines, no ".bak"; an old
  // data base without a selection may still be tied to results (DIVO given up here).
  ASSERT_EQ(run({"/INTERFACE=LINE"}, "DIVO\n..\nEXIT\n"), 0) << read("stdout.txt");
  EXPECT_NE(read("stdout.txt").find("TYPE OF INTERFACE FILE"), std::string::npos)
      << read("stdout.txt");
  const std::string both = read("MARLINEX.JNL");
  EXPECT_EQ(count(both, "%% OPENED DATE: "), 2);
  EXPECT_EQ(count(both, "%% CLOSED DATE: "), 2);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "MARLINEX.MOD.bak"));
  EXPECT_EQ(e2e_test::DumpDataBase((dir_ / "MARLINEX.MOD").string()), first);
}

TEST_F(Frame, DataBaseThatCannotBeOpenedEndsWithCodeTwo) {
  EXPECT_EQ(run({"/INTERFACE=LINE"}, "EXIT\n"), 2);
  std::string out = read("stdout.txt");
  EXPECT_NE(out.find("ERROR WHEN OPENING MARLINEX"), std::string::npos) << out;
  EXPECT_NE(out.find("MARLINEX.MOD"), std::string::npos);
  EXPECT_NE(out.find("FILE NOT FOUND"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "MARLINEX.JNL"));

  write("X.MOD", std::string(65536, '\0'));
  EXPECT_EQ(run({"/INTERFACE=LINE", "/NAME=X"}, "EXIT\n"), 2);
  out = read("stdout.txt");
  EXPECT_NE(out.find("UNABLE TO INITIATE MARLINEX DATABASE FILE"), std::string::npos) << out;
  EXPECT_EQ(out.find("SYSTEM ERROR"), std::string::npos) << out;
  EXPECT_EQ(read("X.MOD"), std::string(65536, '\0'));
}

// A command input file or input file named on the command line that is not there is a file
// given up: the run goes on at the terminal and ends with exit code 4, even after EXIT.
TEST_F(Frame, AMissingCommandInputFileEndsWithCodeFour) {
  const std::pair<const char*, const char*> cases[] = {
      {"/COMMAND-FILE=jobb", "COMMAND INPUT FILE NOT FOUND: jobb.JNL"},
      {"/INPUT-FILE=nosuch", "INPUT FILE NOT FOUND: nosuch"},
  };
  for (const auto& [name_switch, shown] : cases) {
    EXPECT_EQ(run({"/INTERFACE=LINE", "/STATUS=NEW", name_switch}, "EXIT\n"), 4) << name_switch;
    EXPECT_NE(read("stdout.txt").find(shown), std::string::npos) << read("stdout.txt");
    std::filesystem::remove(dir_ / "MARLINEX.MOD");
  }
}

TEST_F(Frame, CommandFileRunAndItsLogReplayed) {
  write("job.jnl",
        "% a comment that goes to the log\n"
        "DEF\n"
        "cha\n"
        "DEL SN-CURVE\n"
        "pri time-series-stat\n"
        "PRINT END\n"
        "DISP END\n"
        "#\n"
        "EXIT\n");
  // "#" inside the file hands input to the terminal, whose "# ALL" gives it back for the EXIT.
  ASSERT_EQ(run({"/INTERFACE=LINE", "/STATUS=NEW", "/COMMAND-FILE=job.jnl"}, "# ALL\n"), 0)
      << read("stdout.txt");
  EXPECT_EQ(read("stdout.txt").find("FORCED EXIT"), std::string::npos) << read("stdout.txt");
  const std::string mlg = read("MARLINEX.MLG");
  // DEFINE, CHANGE, DELETE, PRINT and DISPLAY need a selection: refused, and the file goes on.
  EXPECT_EQ(count(mlg, "NO INTERFACE FILES HAS BEEN DIVO BEFORE"), 5) << mlg;
  EXPECT_EQ(mlg.find("SYSTEM ERROR"), std::string::npos) << mlg;
  const std::string log = read("MARLINEX.JNL");
  EXPECT_NE(log.find(" % A COMMENT THAT GOES TO THE LOG"), std::string::npos) << log;
  EXPECT_NE(log.find("TIME-SERIES-STATISTICS"), std::string::npos);
  EXPECT_EQ(log.find("DISPLAY"), std::string::npos);  // DISPLAY's answers are not logged
  EXPECT_EQ(count(log, "%% CLOSED DATE: "), 1);

  std::filesystem::copy_file(dir_ / "MARLINEX.JNL", dir_ / "replay.jnl");
  ASSERT_EQ(run({"/INTERFACE=LINE", "/STATUS=NEW", "/NAME=AGAIN", "/COMMAND-FILE=replay.jnl"}, ""), 0)
      << read("stdout.txt");
  EXPECT_EQ(e2e_test::DumpDataBase((dir_ / "AGAIN.MOD").string()),
            e2e_test::DumpDataBase((dir_ / "MARLINEX.MOD").string()));
}

// DISPLAY and PLOT before a DIVO, and after a DIVO that was refused, have no series to read:
// each is refused and the run goes on to its EXIT.
TEST_F(Frame, DisplayAndPlotBeforeADivoAreRefusedAndTheRunGoesOn) {
  const std::string display = "DISPLAY TIME-SERIES GENERAL S1 END\n";
  const std::string plot = "PLOT TIME-SERIES A4 GENERAL S1 END\n";
  const std::string refused_divo = "DIVO DUV-DIRECT-ACCESS ' ' NOSUCH\n";
  ASSERT_EQ(run({"/INTERFACE=LINE", "/STATUS=NEW", "/PLOT-FORMAT=POSTSCRIPT"},
                display + plot + refused_divo + display + plot + "EXIT\n"),
            0)
      << read("stdout.txt");
  const std::string out = read("stdout.txt");
  EXPECT_EQ(count(out, "NO INTERFACE FILES HAS BEEN DIVO BEFORE"), 4) << out;
  EXPECT_EQ(count(out, "FILE NOT OPENED, STATUS= ERROR"), 1) << out;
  EXPECT_EQ(out.find("SYSTEM ERROR"), std::string::npos) << out;
  EXPECT_EQ(read("MARLINEX.MLG").find("SYSTEM ERROR"), std::string::npos);
}

TEST_F(Frame, NumberSignHandsInputBetweenFileAndTerminal) {
  // "#" in the file hands input to the terminal; "#" ALL there reads the rest of the file.
  write("job.jnl", "#\nDEFINE\n");
  ASSERT_EQ(run({"/INTERFACE=LINE", "/STATUS=NEW", "/COMMAND-FILE=job.jnl"}, "# ALL\nEXIT\n"), 0);
  const std::string out = read("stdout.txt");
  const std::size_t refused = out.find("NO INTERFACE FILES HAS BEEN DIVO BEFORE");
  EXPECT_NE(refused, std::string::npos) << out;
  EXPECT_NE(out.find("END OF COMMAND INPUT FILE", refused), std::string::npos) << out;
  EXPECT_EQ(out.find("FORCED EXIT"), std::string::npos) << out;  // EXIT came from the terminal
}

}  // namespace
