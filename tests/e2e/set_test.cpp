// SET through the real marlinex: the print file and its banner, the command input file of "#",
// the user title in the data base, the choice of a superelement, the graphics settings, and
// ".." at a SET question; the answers of SET never reach the command log.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../results/file_writer.h"
#include "dbdump.h"
#include "tests/support/process.h"
#include "tests/support/test_support.h"

namespace {

constexpr const char* kTable = "HEADING OF THE TABLE\nTIME  SURGE  HEAVE\n0.0 1.0 2.0\n0.5 1.5 2.5\n";
// A table import with KEEP into R1.DUV of the table t.DAT, names S1 and S2.
constexpr const char* kImport = "DIVO\nTIMESERIES-TABLE\nKEEP\n\nR1\n\nt\n\n\nGenerate\nS\n\n\nEND\n\n";

class SetCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    mxtest::reset_all_modules();
    dir_ = mxtest::make_scratch_dir("mlx_set_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    write("t.DAT", kTable);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // A run on a new data base with the table imported first, then INPUT; the output log. The
  // run ends with the exit code CODE.
  std::string run_new(const std::string& input, bool import = true, int code = 0) {
    write("stdin.txt", (import ? std::string(kImport) : std::string()) + input);
    const std::vector<std::string> args = {MARLINEX_BINARY, "/INTERFACE=LINE", "/STATUS=NEW"};
    EXPECT_EQ(mxtest::run_in_folder(args, dir_, "stdin.txt", "stdout.txt", "stderr.txt"), code) << read("stdout.txt");
    return read("MARLINEX.MLG");
  }
  void write(const std::string& name, const std::string& text) { mxtest::write_file(dir_ / name, text); }
  std::string read(const std::string& name) { return mxtest::read_file(dir_ / name); }
  std::string describe() { return e2e_test::DescribeDataBase((dir_ / "MARLINEX.MOD").string()); }
  static int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  std::filesystem::path dir_;
};

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

TEST_F(SetCommand, PrintFileOpenedOnceRenamedAndKeptWhenTheNewOneFails) {
  const std::string mlg = run_new(
      "SET\nPRINT\nDESTINATION\nFILE\nDESTINATION\nFILE\n"
      "FILE\nNAME\nOUT\nFILE\nNAME\nOUT\n"
      "FILE\nNAME\nNOFOLDER/X\nLINEPRINTER\nEND\nEND\n"
      "PRINT\nGENERAL-TIME-SERIES\nALL\nEND\nEND\nEXIT\n");
  const std::string lis = read("MARLINEX.LIS");
  EXPECT_EQ(count(lis, "Program id   : 6.1-10"), 1) << lis;
  EXPECT_EQ(count(lis, "Release date : 23-MAR-2011"), 1);
  const std::string out = read("OUT.LIS");
  EXPECT_EQ(count(out, "Program id   : 6.1-10"), 1) << out;
  // Naming the open file again opened nothing: no copy of it was kept aside.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "OUT.LIS.bak"));
  EXPECT_EQ(count(mlg, "ERROR WHEN OPENING PRINT"), 1) << mlg;
  EXPECT_TRUE(has(mlg, "NOFOLDER/X.LIS")) << mlg;
  EXPECT_EQ(count(mlg, "Set print file"), 4);
  EXPECT_FALSE(has(mlg, "SYSTEM ERROR"));
  // OUT.LIS was opened again for appending after the failure, and the report went there.
  EXPECT_TRUE(has(out, "%% OPENED")) << out;
  EXPECT_TRUE(has(out, "NAME: S2")) << out;
  EXPECT_FALSE(has(lis, "NAME: S2"));
  // The answers of SET are not in the command log.
  const std::string jnl = read("MARLINEX.JNL");
  EXPECT_FALSE(has(jnl, "DESTINATION")) << jnl;
  EXPECT_FALSE(has(jnl, "SET")) << jnl;
}

TEST_F(SetCommand, CommandInputFileRefusesTheLogAndRunsUnderTheNumberCommand) {
  // Given from the command input file SET names nothing; the DIVO there is refused, which shows
  // that the file was read, and gives the file up: exit code 4.
  write("cmds.JNL", "SET\nCOMMAND-INPUT-FILE\n\nMISSING\nEND\nDIVO\n");
  ASSERT_EQ(std::system(("cd '" + dir_.string() + "' && ln -s MARLINEX.JNL LINK.JNL").c_str()), 0);
  const std::string mlg = run_new(
      "SET\nCOMMAND-INPUT-FILE\n\nMARLINEX\n\nLINK\n\nNOSUCH\n\ncmds\nEND\n#\nALL\n"
      "SET\nGLOBAL-VARIABLES\nTEXT\nBACK\nEND\nEND\nEXIT\n",
      true, 4);
  EXPECT_EQ(count(mlg, "COMMAND-INPUT-FILE IS SAME AS COMMAND-LOG-FILE"), 2) << mlg;
  EXPECT_EQ(count(mlg, "ERROR WHEN OPENING INPUT"), 1) << mlg;
  EXPECT_TRUE(has(mlg, "NOSUCH.JNL")) << mlg;
  EXPECT_FALSE(has(mlg, "MISSING.JNL")) << mlg;
  EXPECT_EQ(count(mlg, "READING A RESULTS INTERFACE FILE IS ONLY"), 1) << mlg;
  EXPECT_FALSE(has(mlg, "SYSTEM ERROR"));
  // Back at the terminal after the file.
  EXPECT_TRUE(has(describe(), "TEXT6 type 31 'BACK' i 0 p\n")) << describe();
}

// File names typed at SET: longer than the 40-character field refused and asked again, the
// suffix added only when missing, a file whose name differs in letter case found.
TEST_F(SetCommand, FileNamesRefusedWhenLongAndSuffixedOnce) {
  write("more.jnl", "SET\nGLOBAL-VARIABLES\nTEXT\nFROMFILE\nEND\nEND\n");
  const std::string too_long = "FILE NAME LONGER THAN 40 CHARACTERS IS NOT TAKEN";
  const std::string mlg = run_new("SET\nCOMMAND-INPUT-FILE\n\n" + std::string(41, 'M') + "\nmore.jnl\nEND\n#\nALL\n"
                                  "SET\nPRINT\nFILE\nNAME\n" + std::string(41, 'O') + "\nout.lis\n"
                                  "DESTINATION\nFILE\nEND\nEND\nPRINT\nGENERAL-TIME-SERIES\nALL\nEND\nEND\nEXIT\n");
  EXPECT_EQ(count(mlg, too_long), 2) << mlg;
  EXPECT_FALSE(has(mlg, "ERROR WHEN OPENING")) << mlg;
  EXPECT_FALSE(has(mlg, "SYSTEM ERROR"));
  // The command input file was read by "#".
  EXPECT_TRUE(has(describe(), "TEXT6 type 31 'FROMFILE' i 0 p\n")) << describe();
  EXPECT_TRUE(has(read("OUT.LIS"), "NAME: S2"));
  for (const std::string& stray : {std::string("OUT.LIS.LIS"), std::string(40, 'O') + ".LIS", std::string("MORE.JNL.JNL")})
    EXPECT_FALSE(std::filesystem::exists(dir_ / stray)) << stray;
}

TEST_F(SetCommand, UserTitleMadeThenRewritten) {
  const std::string mlg = run_new(
      "SET\nGLOBAL-VARIABLES\nTEXT\n'MY TITLE'\nEND\nPRINT\nDESTINATION\nFILE\nEND\nEND\n"
      "PRINT\nGENERAL-TIME-SERIES\nALL\nEND\nEND\n"
      "SET\nGLOBAL-VARIABLES\nTEXT\n'OTHER TITLE'\nEND\nEND\nEXIT\n");
  const std::string lis = read("MARLINEX.LIS");
  const std::size_t heading = lis.find("PROGRAM: TALVO    MARLINEX");
  ASSERT_NE(heading, std::string::npos) << lis;
  EXPECT_NE(lis.find("MY TITLE", heading), std::string::npos) << lis;
  EXPECT_TRUE(has(mlg, "Set user defined text? /'TALVO:MARLINEX 6.1-10'/")) << mlg;
  EXPECT_TRUE(has(mlg, "Set user defined text? /'MY TITLE'/")) << mlg;
  const std::string db = describe();
  EXPECT_EQ(count(db, "TEXT6 type 31"), 1) << db;
  EXPECT_TRUE(has(db, "TEXT6 type 31 'OTHER TITLE' i 0 p\n")) << db;
}

// A results file of the writer with two first-level superelements (2 and 3), each with one
// element series.
void write_two_superelements(const std::filesystem::path& file) {
  using restest::ResultsFileWriter;
  ResultsFileWriter w;
  auto series = [&] { return w.group("RDSERIES", 11, {{14, 1, 0, 1, 0, 0, 2, 1, 1, 0, 0.5F, 0, 0, 0}}); };
  std::vector<restest::SuperelementSpec> ses = {
      {1, {w.group("HIERARCH", 1, {ResultsFileWriter::hierarch(1, 1, 1, 0, 0, {2, 3}), ResultsFileWriter::hierarch(2, 1, 2, 1, 1, {}),
                                   ResultsFileWriter::hierarch(3, 1, 3, 1, 1, {})}),
           w.group("IDENT", 20, {{5, 1, 1, 0, 0}})}},
      {2, {w.group("IDENT", 20, {{5, 2, 1, 0, 0}}), series()}},
      {3, {w.group("IDENT", 20, {{5, 3, 1, 0, 0}}), series()}}};
  w.standard(ses);
  w.write(file.string());
}

TEST_F(SetCommand, SuperelementChosenOutOfRangeNewAndAgain) {
  write_two_superelements(dir_ / "H.DUV");
  const std::string mlg = run_new(
      "DIVO\nDUV-DIRECT-ACCESS\n\nH\n1\n"
      "SET\nSUPERELEMENT\n0\n3\n2\nSUPERELEMENT\n2\nEND\n"
      // The title goes into the selection current after the listing.
      "PRINT\nSUPERELEMENTS\nEND\nSET\nGLOBAL-VARIABLES\nTEXT\nT2\nEND\nEND\nEXIT\n", false);
  EXPECT_TRUE(has(mlg, "ILLEGAL INTERFACE FILE NO        0")) << mlg;
  EXPECT_EQ(count(mlg, "GIVEN SUPERELEMENT DOES NOT EXSISTS"), 1) << mlg;
  EXPECT_EQ(count(mlg, "ON THE RESULTS DATA BASE"), 1);
  EXPECT_FALSE(has(mlg, "SYSTEM ERROR"));
  const std::string db = describe();
  EXPECT_EQ(count(db, "selection"), 2) << db;
  const std::string second = db.substr(db.find("selection 2 0\n"));
  EXPECT_EQ(second,
            "selection 2 0\n"
            "BODYCHAR type 1 '' i 0 0 0 0 2 2 1477 p 9.81 1025 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
            "DUVPRFIX type 22 '' i 3 p\n"
            "DUVFILE type 22 'H' i 3 p\n"
            "TEXT6 type 31 'T2' i 0 p\n");

  // The next run re-opens the results file of the chosen selection.
  write("stdin.txt", "2\nEXIT\n");
  const std::vector<std::string> args = {MARLINEX_BINARY, "/INTERFACE=LINE"};
  ASSERT_EQ(mxtest::run_in_folder(args, dir_, "stdin.txt", "stdout.txt", "stderr.txt"), 0);
  const std::string out = read("stdout.txt");
  EXPECT_TRUE(has(out, "CURRENT DATA SET NUMBER IS 2")) << out;
  EXPECT_FALSE(has(out, "NO RESULTS FILE IS SPECIFIED")) << out;
}

TEST_F(SetCommand, SuperelementWithoutAResultsFileEndsSet) {
  const std::string mlg = run_new("SET\nSUPERELEMENT\nEND\nEXIT\n", false);
  EXPECT_TRUE(has(mlg, "NO INTERFACE FILES HAS BEEN DIVO BEFORE")) << mlg;
  EXPECT_FALSE(has(mlg, "Select superelement"));
  EXPECT_FALSE(has(mlg, "SYSTEM ERROR"));
  EXPECT_FALSE(has(describe(), "selection")) << describe();
}

TEST_F(SetCommand, GraphicsAnswersRefusedAndTaken) {
  const std::string mlg = run_new(
      "SET\nGRAPHICS\nSIZE-SYMBOLS\n100.5\n100\nDEVICE\n90\nDUMMY\n"
      "FIXED/FREE-AXIS\nY-AXIS-FIX\n5\n5\n10\nEND\nINPUT\nON\nEXIT\n");
  EXPECT_EQ(count(mlg, "ILLEGAL SIZE VALUE"), 1) << mlg;
  EXPECT_TRUE(has(mlg, "SORRY, NOT IMPLEMENTED. NO CHANGE")) << mlg;
  EXPECT_TRUE(has(mlg, "OF THE SYMBOL-SIZE IN THE PLOT"));
  EXPECT_TRUE(has(mlg, "DEVICE NUMBER       90 IS NOT A DISPLAY DEVICE")) << mlg;
  EXPECT_EQ(count(mlg, "INPUT VALUE MUST BE GREATER THAN THE FIRST VALUE GIVEN"), 1);
  EXPECT_EQ(count(mlg, "Upper value on y-axis"), 2);
  EXPECT_FALSE(has(mlg, "SYSTEM ERROR"));
}

TEST_F(SetCommand, GiveUpAtASetQuestionEndsOnlySet) {
  const std::string mlg = run_new(
      "SET\nPRINT\nDESTINATION\n..\nSET\nGRAPHICS\nGRID\n..\nSET\n..\n"
      "SET\nPRINT\nDESTINATION\nFILE\nEND\nEND\nEXIT\n");
  EXPECT_FALSE(has(mlg, "SYSTEM ERROR"));
  EXPECT_EQ(count(read("MARLINEX.LIS"), "Program id   : 6.1-10"), 1) << mlg;
}

// A table of COLUMNS series over three steps, imported as w.DAT with the names S1, S2, ...
std::string wide_table(int columns) {
  std::string t = "HEADING\nTIME";
  for (int c = 1; c <= columns; ++c) t += " C" + std::to_string(c);
  t += '\n';
  for (int step = 0; step < 3; ++step) {
    t += std::to_string(0.5 * step);
    for (int c = 1; c <= columns; ++c) t += ' ' + std::to_string(step + c);
    t += '\n';
  }
  return t;
}
constexpr const char* kWideImport = "DIVO\nTIMESERIES-TABLE\nKEEP\n\nR1\n\nw\n\n\nGenerate\nS\n\n\nEND\n\n";
constexpr const char* kListAll = "PRINT\nGENERAL-TIME-SERIES\nALL\nEND\nEND\n";

TEST_F(SetCommand, ReportsGoWhereTheDestinationSaysInTheFormatSet) {
  run_new("SET\nPRINT\nDESTINATION\nFILE\nEND\nEND\n" + std::string(kListAll) +
          "SET\nPRINT\nDESTINATION\nSCREEN\nFORMAT\nE\nEND\nEND\n"
          "PRINT\nTIME-SERIES-STATISTICS\nGENERAL\nS1\nEND\nEND\nEND\nEXIT\n");
  const std::string lis = read("MARLINEX.LIS");
  const std::size_t heading = lis.find(" PROGRAM: ");
  ASSERT_NE(heading, std::string::npos) << lis;
  EXPECT_NE(lis.find("GENERAL-TIME-SERIES", heading), std::string::npos);
  EXPECT_NE(lis.find("NAME: S1", heading), std::string::npos);
  EXPECT_FALSE(has(lis, "MEAN VALUE"));
  // The statistics of S1 (1.0, 1.5) on the screen, in the exponent form.
  const std::string out = read("stdout.txt");
  EXPECT_TRUE(has(out, "MEAN VALUE . . . . . . . . . . . . . . . . . .   1.2500E+00")) << out;
  EXPECT_TRUE(has(out, "MAXIMUM VALUE OF RAW SIGNAL  . . . . . . . . .   1.5000E+00")) << out;
}

TEST_F(SetCommand, PageSizesOfTheScreenAndThePrintFile) {
  write("w.DAT", wide_table(20));
  // Sixty lines of listing: the screen of 24 lines asks to go on.
  write("stdin.txt", std::string(kWideImport) + kListAll + "EXIT\n");
  std::vector<std::string> args = {MARLINEX_BINARY, "/INTERFACE=LINE", "/STATUS=NEW"};
  ASSERT_EQ(mxtest::run_in_folder(args, dir_, "stdin.txt", "stdout.txt", "stderr.txt"), 0);
  EXPECT_GE(count(read("stdout.txt"), "CONTINUE or END"), 1) << read("stdout.txt");

  // No paging on the screen; a refused length asked again; pages of 30 lines in the file.
  const std::string mlg = run_new(std::string(kWideImport) +
                                      "SET\nPRINT\nPAGESIZE\nSCREEN\n3\n-5\nEND\nEND\n" + kListAll +
                                      "SET\nPRINT\nDESTINATION\nFILE\nPAGESIZE\nFILE\n30\nEND\nEND\n" +
                                      kListAll + "EXIT\n",
                                  false);
  EXPECT_EQ(count(read("stdout.txt"), "CONTINUE or END"), 0) << read("stdout.txt");
  EXPECT_EQ(count(mlg, "INPUT VALUE MUST BE GREATER OR EQUAL TO         18"), 1) << mlg;
  EXPECT_EQ(count(mlg, "Number of lines"), 3);
  EXPECT_FALSE(has(mlg, "SYSTEM ERROR"));
  const std::string lis = read("MARLINEX.LIS");
  std::vector<int> lines_per_page;
  std::size_t at = lis.find(" DATE: ");
  ASSERT_NE(at, std::string::npos) << lis;
  while (at < lis.size()) {
    std::size_t end = lis.find('\f', at);
    if (end == std::string::npos) end = lis.size();
    lines_per_page.push_back(static_cast<int>(std::count(lis.begin() + static_cast<std::ptrdiff_t>(at),
                                                         lis.begin() + static_cast<std::ptrdiff_t>(end), '\n')));
    at = end + 1;
  }
  ASSERT_GE(lines_per_page.size(), 3U) << lis;
  for (std::size_t k = 0; k + 1 < lines_per_page.size(); ++k) {
    EXPECT_LE(lines_per_page[k], 30) << k;
    EXPECT_GE(lines_per_page[k], 27) << k;
  }
}

// The strings of a PostScript file, in their order.
std::vector<std::string> postscript_strings(const std::string& ps) {
  std::vector<std::string> strings;
  for (std::size_t at = ps.find('('); at != std::string::npos; at = ps.find('(', at + 1)) {
    const std::size_t end = ps.find(')', at);
    if (end == std::string::npos) break;
    strings.push_back(ps.substr(at + 1, end - at - 1));
    at = end;
  }
  return strings;
}

TEST_F(SetCommand, HardwareCharactersAndFixedAxisOnThePlot) {
  write("stdin.txt", std::string(kImport) +
                         "SET\nGRAPHICS\nCHARACTER-TYPE\nHARDWARE\nFIXED/FREE-AXIS\nY-AXIS-FIX\n5\n10\nEND\nEND\nEND\n"
                         "PLOT\nTIME-SERIES\nA4\nGENERAL\nS1\nEND\nEND\nEXIT\n");
  const std::vector<std::string> args = {MARLINEX_BINARY, "/INTERFACE=LINE", "/STATUS=NEW",
                                         "/PLOT-FORMAT=POSTSCRIPT"};
  ASSERT_EQ(mxtest::run_in_folder(args, dir_, "stdin.txt", "stdout.txt", "stderr.txt"), 0) << read("stdout.txt");
  const std::vector<std::string> strings = postscript_strings(read("MARLINEX.PS"));
  ASSERT_NE(std::find(strings.begin(), strings.end(), "TIME HISTORY PLOT"), strings.end()) << read("MARLINEX.PS");
  const auto five = std::find(strings.begin(), strings.end(), "5");
  ASSERT_NE(five, strings.end());
  EXPECT_EQ(std::vector<std::string>(five, five + 6), (std::vector<std::string>{"5", "6", "7", "8", "9", "10"}));
}

}  // namespace
