// The README's section on running one's own data, run as a newcomer would: its table and its
// command file taken from the README as printed, the run line's switches, then the outputs it
// names and the replay of the command log it describes.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/devices/gs_helpers.h"
#include "tests/support/process.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// The indented block that follows the README line holding MARKER, without its indent.
std::string block_after(const std::string& readme, const std::string& marker) {
  std::istringstream in(readme.substr(readme.find(marker)));
  std::string line, block;
  std::getline(in, line);  // the line with the marker
  while (std::getline(in, line)) {
    if (line.rfind("    ", 0) == 0) {
      block += line.substr(4) + "\n";
    } else if (!block.empty()) {
      break;
    }
  }
  return block;
}

// The words of the README's run line after the binary.
std::vector<std::string> run_switches(const std::string& readme) {
  std::istringstream words(block_after(readme, "Run it with"));
  std::vector<std::string> out;
  std::string word;
  words >> word;  // the binary
  EXPECT_EQ(word, "build/release/marlinex");
  while (words >> word) out.push_back(word);
  return out;
}

class Readme : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = mxtest::make_scratch_dir("mlx_readme");
    readme_ = mxtest::read_file(fs::path(MARLINEX_SOURCE_DIR) / "README.md");
    ASSERT_NE(readme_.find("## Running your own data"), std::string::npos);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Runs the program in FOLDER; its standard input from INPUT (none: empty).
  int run(const fs::path& folder, std::vector<std::string> args, const fs::path& input = {}) {
    args.insert(args.begin(), MARLINEX_BINARY);
    mxtest::ProcessSpec spec;
    spec.folder = folder;
    spec.input = input;
    spec.output = folder / "stdout.txt";
    spec.error = folder / "stdout.txt";
    return mxtest::run_process(args, spec);
  }
  static int count(std::string_view text, std::string_view what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  fs::path dir_;
  std::string readme_;
};

TEST_F(Readme, TheOwnDataExampleRunsAsPrintedAndItsLogReplays) {
  const std::string table = block_after(readme_, "A table in the import format, `WAVES.DAT`");
  const std::string commands = block_after(readme_, "A command file, `MYRUN.JNL`");
  ASSERT_NE(table.find("TIME ELEV FORCE"), std::string::npos) << table;
  ASSERT_NE(commands.find("DIVO TIMESERIES-TABLE"), std::string::npos) << commands;
  mxtest::write_file(dir_ / "WAVES.DAT", table);
  mxtest::write_file(dir_ / "MYRUN.JNL", commands);
  ASSERT_EQ(run(dir_, run_switches(readme_)), 0) << mxtest::read_file(dir_ / "stdout.txt");

  const std::string out = mxtest::read_file(dir_ / "stdout.txt");
  EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
  const std::string log = mxtest::read_file(dir_ / "MARLINEX.MLG");
  EXPECT_NE(log.find("20 Timesteps read."), std::string::npos) << log;
  EXPECT_NE(log.find("SUPERELEMENT"), std::string::npos) << log;
  const std::string print = mxtest::read_file(dir_ / "MYTEST.LIS");
  EXPECT_NE(print.find("TIME-SERIES-STATISTICS"), std::string::npos) << print;
  EXPECT_NE(print.find("MOORING FORCE IN KN"), std::string::npos) << print;
  for (const char* made : {"MYTEST.MOD", "MYTEST.JNL", "MYTEST.DUV"}) EXPECT_TRUE(fs::exists(dir_ / made)) << made;
  if (gstest::have_ghostscript()) {
    EXPECT_EQ(gstest::render_a4((dir_ / "MYTEST.PS").string(), (dir_ / "page.ppm").string(), 36), 0);
    EXPECT_GT(fs::file_size(dir_ / "page.ppm"), 0u);
  }

  // Reports that fill several screen pages, once from a command file into the print file and
  // once typed with the screen's page breaks answered: the log replays both wherever it prints.
  // PAGE is the answer to the screen's page break after each series' report.
  const auto extremes = [](const std::string& page) {
    return "PRINT EXTREME-VALUE-STATISTICS GENERAL FORCE WEIBULL GLOBAL-MAXIMA 0.0 0.2\n" + page +
           "ELEV WEIBULL GLOBAL-MAXIMA 0.0 0.2\n" + page + "\n\nEND\n";
  };
  constexpr std::string_view kExtremeReport = "EXTREME AMPLITUDE VALUE =";
  mxtest::write_file(dir_ / "pages.jnl", "SET PRINT DESTINATION FILE\nEND\nEND\n" + extremes("") + "EXIT\n");
  ASSERT_EQ(run(dir_, {"/NAME=MYTEST", "/INTERFACE=LINE", "/COMMAND-FILE=pages.jnl"}), 0)
      << mxtest::read_file(dir_ / "stdout.txt");
  EXPECT_EQ(count(mxtest::read_file(dir_ / "MYTEST.LIS"), kExtremeReport), 2);
  mxtest::write_file(dir_ / "typed.txt", extremes("\n") + "EXIT\n");
  ASSERT_EQ(run(dir_, {"/NAME=MYTEST", "/INTERFACE=LINE"}, dir_ / "typed.txt"), 0)
      << mxtest::read_file(dir_ / "stdout.txt");
  const std::string typed = mxtest::read_file(dir_ / "stdout.txt");
  EXPECT_EQ(count(typed, kExtremeReport), 2) << typed;
  EXPECT_GE(count(typed, "CONTINUE or END"), 2) << typed;
  EXPECT_EQ(mxtest::read_file(dir_ / "MYTEST.JNL").find("CONTINUE"), std::string::npos)
      << mxtest::read_file(dir_ / "MYTEST.JNL");

  // The command log does the same work again in an empty folder with the table.
  const fs::path again = dir_ / "again";
  fs::create_directories(again);
  fs::copy_file(dir_ / "WAVES.DAT", again / "WAVES.DAT");
  fs::copy_file(dir_ / "MYTEST.JNL", again / "MYTEST.JNL");
  ASSERT_EQ(run(again, {"/NAME=AGAIN", "/STATUS=NEW", "/INTERFACE=LINE", "/PLOT-FORMAT=POSTSCRIPT",
                  "/COMMAND-FILE=MYTEST.JNL"}), 0)
      << mxtest::read_file(again / "stdout.txt");
  // SET is not logged: the reports come to the terminal, whose page breaks ask nothing of a
  // command file.
  const std::string replayed = mxtest::read_file(again / "stdout.txt");
  EXPECT_NE(replayed.find("MINIMUM VALUE OF CORRECTED SIGNAL"), std::string::npos) << replayed;
  EXPECT_EQ(count(replayed, kExtremeReport), 4) << replayed;
  EXPECT_EQ(count(replayed, "CONTINUE or END"), 0) << replayed;
  EXPECT_TRUE(fs::exists(again / "AGAIN.PS"));

  // The same log after SET PRINT DESTINATION FILE puts every report into the print file.
  const fs::path printed = dir_ / "printed";
  fs::create_directories(printed);
  fs::copy_file(dir_ / "WAVES.DAT", printed / "WAVES.DAT");
  mxtest::write_file(printed / "replay.jnl", "SET PRINT DESTINATION FILE\nEND\nEND\n" +
                                                 mxtest::read_file(dir_ / "MYTEST.JNL"));
  ASSERT_EQ(run(printed, {"/NAME=PRINTED", "/STATUS=NEW", "/INTERFACE=LINE", "/PLOT-FORMAT=POSTSCRIPT",
                    "/COMMAND-FILE=replay.jnl"}), 0)
      << mxtest::read_file(printed / "stdout.txt");
  EXPECT_EQ(count(mxtest::read_file(printed / "PRINTED.LIS"), kExtremeReport), 4)
      << mxtest::read_file(printed / "stdout.txt");

  // A later run goes on with the data base (status OLD is the default): the series imported
  // before are there; the report goes to the terminal, the print destination's default.
  mxtest::write_file(dir_ / "later.jnl", "PRINT TIME-SERIES-STATISTICS GENERAL ELEV END END\nEND\nEXIT\n");
  EXPECT_EQ(run(dir_, {"/NAME=MYTEST", "/INTERFACE=LINE", "/COMMAND-FILE=later.jnl"}), 0)
      << mxtest::read_file(dir_ / "stdout.txt");
  EXPECT_NE(mxtest::read_file(dir_ / "stdout.txt").find("WAVE ELEVATION IN M"), std::string::npos)
      << mxtest::read_file(dir_ / "stdout.txt");
}

}  // namespace
