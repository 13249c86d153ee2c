// DIVO through the real marlinex: a time-series table imported into a kept results file, the
// data base re-opened with its results in a later run, the same file opened directly in another
// data base, the command log replayed; bad tables and results files end only the DIVO.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../results/file_writer.h"
#include "dbdump.h"
#include "tests/devices/cgm_decoder.h"
#include "tests/support/process.h"
#include "tests/support/test_support.h"

namespace {

constexpr const char* kTable = "HEADING OF THE TABLE\nTIME  SURGE  HEAVE\n0.0 1.0 2.0\n0.5 1.5 2.5\n";

// Answers of a table import with KEEP into R1.DUV of the table t.DAT, names S1 and S2.
constexpr const char* kImport = "DIVO\nTIMESERIES-TABLE\nKEEP\n\nR1\n\nt\n\n\nGenerate\nS\n\n\nEND\n\n";

class Divo : public ::testing::Test {
 protected:
  void SetUp() override {
    mxtest::reset_all_modules();
    dir_ = mxtest::make_scratch_dir("mlx_divo_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  int run(std::vector<std::string> args, const std::string& input) {
    write("stdin.txt", input);
    args.insert(args.begin(), MARLINEX_BINARY);
    return mxtest::run_in_folder(args, dir_, "stdin.txt", "stdout.txt", "stderr.txt");
  }
  // A new data base NAME given INPUT; the output log's text.
  std::string run_new(const std::string& name, const std::string& input) {
    EXPECT_EQ(run({"/INTERFACE=LINE", "/STATUS=NEW", "/NAME=" + name}, input), 0) << read("stdout.txt");
    return read("MARLINEX.MLG");
  }
  void write(const std::string& name, const std::string& text) { mxtest::write_file(dir_ / name, text); }
  std::string read(const std::string& name) { return mxtest::read_file(dir_ / name); }
  std::string describe(const std::string& name) { return e2e_test::DescribeDataBase((dir_ / name).string()); }
  static int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  // The selections and instances of a dump (its counters left out).
  static std::string selections_of(const std::string& dump) { return dump.substr(dump.find("selection")); }
  std::filesystem::path dir_;
};

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

TEST_F(Divo, TableKeptReopenedOpenedDirectlyAndReplayed) {
  write("t.DAT", kTable);
  ASSERT_EQ(run({"/INTERFACE=LINE", "/STATUS=NEW"}, std::string(kImport) + "EXIT\n"), 0) << read("stdout.txt");
  const std::string mlg = read("MARLINEX.MLG");
  EXPECT_TRUE(std::regex_search(mlg, std::regex("(^|\n) *2 +Timesteps read\\.")));
  EXPECT_TRUE(std::regex_search(mlg, std::regex(" First timestep: +0\\.0")));
  EXPECT_TRUE(std::regex_search(mlg, std::regex(" Last  timestep: +0\\.50*")));
  EXPECT_TRUE(std::regex_search(mlg, std::regex("(^|\n) *2 components selected\\.")));
  EXPECT_TRUE(has(mlg, "End of table file."));
  EXPECT_TRUE(has(mlg, "    SUPERELEMENT     ! FILE ! RETRACKING ROUTE OR"));
  EXPECT_TRUE(has(mlg, "INPUT FILE OR DIRECT ANALYSIS"));
  EXPECT_TRUE(has(mlg, "AVAILABLE NUMBER OF TIME SERIES FOR ELEMENTS:        0"));
  EXPECT_TRUE(has(mlg, "AVAILABLE NUMBER OF TIME SERIES FOR NODES   :        0"));
  EXPECT_TRUE(has(mlg, "AVAILABLE NUMBER OF GENERAL TIME SERIES     :        2")) << mlg;
  ASSERT_TRUE(std::filesystem::exists(dir_ / "R1.DUV"));
  const std::string first = describe("MARLINEX.MOD");
  EXPECT_EQ(first,
            "selection 1 0\n"
            "BODYCHAR type 1 '' i 0 0 0 0 1 1 1477 p 9.81 1025 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
            "DUVPRFIX type 22 '' i 0 p\n"
            "DUVFILE type 22 'R1' i 0 p\n"
            "S1 type 73 '' i 1 p\n"
            "S2 type 73 '' i 2 p\n");
  std::filesystem::copy_file(dir_ / "MARLINEX.JNL", dir_ / "replay.jnl");
  const std::string duv = read("R1.DUV");

  // The old data base: its one selection current without a question, its file open, DIVO refused.
  ASSERT_EQ(run({"/INTERFACE=LINE"}, "DIVO\nEXIT\n"), 0);
  std::string out = read("stdout.txt");
  EXPECT_TRUE(has(out, "SUPER ELEMENT NUMBER        1 DATA SET NUMBER        0 EXISTS")) << out;
  EXPECT_TRUE(has(out, "CURRENT DATA SET NUMBER IS 1")) << out;
  EXPECT_TRUE(has(out, " DATE CARD DIVO FROM THE GLOBAL RESPONSE INTERFACE FILE:")) << out;
  EXPECT_FALSE(has(out, "Select superelement")) << out;
  EXPECT_FALSE(has(out, "ERROR WHEN OPENING")) << out;
  EXPECT_TRUE(has(out, "READING A RESULTS INTERFACE FILE IS ONLY"));
  EXPECT_TRUE(has(out, "ALLOWED WHIT A NEW MARLINEX DATA BASE"));
  EXPECT_EQ(read("R1.DUV"), duv);

  // The kept file opened directly into another data base.
  const std::string direct = run_new("B", "DIVO\nDUV-DIRECT-ACCESS\n\nR1\n\nEXIT\n");
  EXPECT_TRUE(has(direct, "AVAILABLE NUMBER OF GENERAL TIME SERIES     :        2")) << direct;
  EXPECT_EQ(describe("B.MOD"), first);
  EXPECT_EQ(read("R1.DUV"), duv);

  // The command log replayed.
  ASSERT_EQ(run({"/INTERFACE=LINE", "/STATUS=NEW", "/NAME=AGAIN", "/COMMAND-FILE=replay.jnl"}, ""), 0) << read("stdout.txt");
  EXPECT_EQ(selections_of(e2e_test::DumpDataBase((dir_ / "AGAIN.MOD").string())),
            selections_of(e2e_test::DumpDataBase((dir_ / "MARLINEX.MOD").string())));

  // Nothing recorded survives a scratch import: the re-open says so and the definitions stay.
  ASSERT_EQ(run({"/INTERFACE=LINE", "/STATUS=NEW", "/NAME=SCR"}, "DIVO\nTIMESERIES-TABLE\n\n\nt\n\n\nGenerate\nS\n\n\nEND\n\nEXIT\n"), 0);
  EXPECT_TRUE(has(describe("SCR.MOD"), "DUVFILE type 22 '' i 0"));
  ASSERT_EQ(run({"/INTERFACE=LINE", "/NAME=SCR"}, "EXIT\n"), 0);
  out = read("stdout.txt");
  EXPECT_TRUE(has(out, "NO RESULTS FILE IS SPECIFIED")) << out;
  EXPECT_TRUE(has(out, "SUPERELEMENT"));
}

// Each bad table ends its DIVO with its message; a second DIVO in the same run imports t.DAT.
TEST_F(Divo, BadTablesEndOnlyTheDivo) {
  write("t.DAT", kTable);
  auto unformatted = [](std::vector<std::vector<std::uint32_t>> records, std::size_t cut) {
    std::string bytes;
    auto put = [&](std::uint32_t w) {
      for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<char>((w >> (8 * k)) & 0xFF));
    };
    for (const auto& r : records) {
      put(static_cast<std::uint32_t>(4 * r.size()));
      for (const std::uint32_t w : r) put(w);
      put(static_cast<std::uint32_t>(4 * r.size()));
    }
    bytes.resize(bytes.size() - cut);
    return bytes;
  };
  const std::uint32_t one = std::bit_cast<std::uint32_t>(1.0F);
  struct Case {
    std::string name, contents, form, message;
  };
  const std::vector<Case> cases = {
      {"cont", "0.0 1.0 2.0\n    1.5E\n", "", "Error: Line contains illegal text:"},
      {"dollar", "0.0 1.0 2.0\n    1.5$EG\n", "", "'1.5$EG'"},
      {"missing", "", "", "FILE NAME = "},
      {"count", "0.0 1.0 2.0\n0.5 1.5 /\n1.0 2.0 3.0\n", "", "Inconsistent number of components between records"},
      {"huge", "0.0 1.0 2.0\n0.5 1e39 2.5\n", "", "Error reading formatted file. Unit"},
      {"cut", unformatted({{2, 2}, {one, one, one}}, 3), "UNFORMATTED", "Error reading unformatted file. Unit"},
      {"npr", unformatted({{2, 0}, {one, one, one}}, 0), "UNFORMATTED", "Error reading unformatted file. Unit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.name != "missing") write(c.name + ".DAT", c.contents);
    const std::string bad = "DIVO\nTIMESERIES-TABLE\nKEEP\n\nR1\n\n" + c.name + "\n\n" + c.form + "\n";
    const std::string mlg = run_new(c.name, bad + kImport + "EXIT\n");
    EXPECT_TRUE(has(mlg, c.message)) << mlg;
    EXPECT_FALSE(has(mlg, "SYSTEM ERROR")) << mlg;
    EXPECT_EQ(count(mlg, "AVAILABLE NUMBER OF GENERAL TIME SERIES     :        2"), 1) << mlg;
    EXPECT_EQ(count(describe(c.name + ".MOD"), "selection"), 1);
  }
}

// Results files of the test writer: a choice outside the superelement list is asked again; a
// file without series ends the DIVO after its selection was made, and DIVO again makes no
// second one; a damaged file is not opened.
TEST_F(Divo, ResultsFilesWithoutSeriesOrDamaged) {
  using restest::ResultsFileWriter;
  ResultsFileWriter w;
  std::vector<restest::SuperelementSpec> ses = {
      {1, {w.group("HIERARCH", 1, {ResultsFileWriter::hierarch(1, 1, 1, 0, 0, {2, 3}), ResultsFileWriter::hierarch(2, 1, 2, 1, 1, {}),
                                   ResultsFileWriter::hierarch(3, 1, 3, 1, 1, {})}),
           w.group("IDENT", 20, {{5, 1, 1, 0, 0}})}},
      {2, {w.group("IDENT", 20, {{5, 2, 1, 0, 0}})}},
      {3, {w.group("IDENT", 20, {{5, 3, 1, 0, 0}})}}};
  w.standard(ses);
  w.write((dir_ / "H.DUV").string());
  std::string mlg = run_new("H", "DIVO\nDUV-DIRECT-ACCESS\n\nH\n0\n3\n1\nDIVO\n1\nEXIT\n");
  EXPECT_EQ(count(mlg, "GIVEN SUPERELEMENT DOES NOT EXISTS"), 2) << mlg;
  EXPECT_EQ(count(mlg, "ON THE RESULTS DATA BASE"), 2);
  EXPECT_EQ(count(mlg, "Select superelement (dataset)"), 4);
  EXPECT_EQ(count(mlg, "TYPE OF INTERFACE FILE"), 1);
  EXPECT_TRUE(has(mlg, "ERROR IN CNTTSR")) << mlg;
  EXPECT_FALSE(has(mlg, "SYSTEM ERROR"));
  EXPECT_EQ(count(describe("H.MOD"), "selection"), 1);

  // Damaged files: cut short, and a key table whose continuation points back at itself. The
  // table import after it still works.
  write("t.DAT", kTable);
  const std::string image = read("H.DUV");
  write("D1.DUV", image.substr(0, 700));
  ResultsFileWriter loop;
  loop.leading();
  loop.iext(loop.cursor(), 0);
  loop.write((dir_ / "D2.DUV").string());
  for (const std::string name : {"D1", "D2"}) {
    SCOPED_TRACE(name);
    mlg = run_new(name, "DIVO\nDUV-DIRECT-ACCESS\n\n" + name + "\n\n" + std::string(kImport) + "EXIT\n");
    EXPECT_TRUE(has(mlg, "FILE NOT OPENED, STATUS=") || has(mlg, "ERROR IN SELECTING SUPERELEMENT HIERARCHY") ||
                has(mlg, "ERROR IN CNTTSR"))
        << mlg;
    EXPECT_FALSE(has(mlg, "SYSTEM ERROR"));
  }
}

// The results file's name as the user types it: a prefix or name longer than its 40-character
// field is refused and asked again (never cut to the file beside it), the suffix is added only
// when missing, and a file whose name differs in letter case is found, by DIVO and by the re-open
// of the data base. A file that cannot be opened is refused with its name and the reason.
TEST_F(Divo, ResultsFileNamedAsTypedOrRefusedWithItsReason) {
  const std::string forty(40, 'A');
  write("t.DAT", kTable);
  const std::string keep = "DIVO\nTIMESERIES-TABLE\nKEEP\n\n" + forty + "\n\nt\n\n\nGenerate\nS\n\n\nEND\n\n";
  ASSERT_TRUE(has(run_new("K", keep + "EXIT\n"), "AVAILABLE NUMBER OF GENERAL TIME SERIES     :        2"));
  std::filesystem::copy_file(dir_ / (forty + ".DUV"), dir_ / "g.DUV");
  std::filesystem::create_directory(dir_ / "FOLD.DUV");
  write("CUT.DUV", read("g.DUV").substr(0, 700));

  struct Case {
    std::string answers;               // prefix and name, one a line
    std::vector<std::string> shown;    // on the terminal
    std::string recorded;              // DUVFILE's text, empty: no DIVO
  };
  const std::string too_long = "FILE NAME LONGER THAN 40 CHARACTERS IS NOT TAKEN";
  const std::vector<Case> cases = {
      {"\n" + forty + "A\ng\n", {too_long}, "G"},
      {std::string(41, 'P') + "\n\ng\n", {"FILE PREFIX LONGER THAN 40 CHARACTERS IS NOT TAKEN"}, "G"},
      {"\n'g'\n", {}, "G"},
      {"\n''\n' '\ng\n", {"AN EMPTY FILE NAME IS NOT TAKEN, GIVE A NAME"}, "G"},
      {"\ng.duv\n", {}, "G.DUV"},
      {"\nNOSUCH\n", {"FILE NOT OPENED, STATUS= ERROR", "FILE NAME = NOSUCH.DUV", "29:FILE NOT FOUND"}, ""},
      {"\nFOLD\n", {"FILE NAME = FOLD.DUV", "30:OPEN FAILURE"}, ""},
      {"\nCUT\n", {"FILE NAME = CUT.DUV", "THE FILE IS NOT A RESULTS INTERFACE FILE, OR IT IS DAMAGED"}, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    const std::string name = "N" + std::to_string(++n);
    ASSERT_EQ(run({"/INTERFACE=LINE", "/STATUS=NEW", "/NAME=" + name}, "DIVO\nDUV-DIRECT-ACCESS\n" + c.answers + "\nEXIT\n"), 0);
    const std::string out = read("stdout.txt");
    for (const std::string& line : c.shown) EXPECT_TRUE(has(out, line)) << line << "\n" << out;
    EXPECT_FALSE(has(out, "SYSTEM ERROR")) << out;
    if (c.recorded.empty()) {
      EXPECT_FALSE(has(out, "AVAILABLE NUMBER OF GENERAL TIME SERIES")) << out;
      continue;
    }
    EXPECT_TRUE(has(out, "AVAILABLE NUMBER OF GENERAL TIME SERIES     :        2")) << out;
    EXPECT_TRUE(has(describe(name + ".MOD"), "DUVFILE type 22 '" + c.recorded + "' i 0")) << describe(name + ".MOD");
    // The re-open finds the file the same way.
    ASSERT_EQ(run({"/INTERFACE=LINE", "/NAME=" + name}, "PRINT\nGENERAL-TIME-SERIES\nALL\nEND\nEND\nEXIT\n"), 0);
    const std::string again = read("stdout.txt");
    EXPECT_FALSE(has(again, "ERROR WHEN OPENING")) << again;
    EXPECT_TRUE(has(again, "NAME: S2")) << again;
  }
  // A table in a folder of lower-case letters: its name typed with the suffix, after a name and a
  // suffix that were too long.
  std::filesystem::create_directory(dir_ / "tabs");
  write("tabs/t.dat", kTable);
  const std::string table = "DIVO\nTIMESERIES-TABLE\nKEEP\n\nR2\ntabs/\n" + std::string(41, 'T') + "\nt.dat\n" +
                            std::string(11, 'S') + "\n\n\nGenerate\nS\n\n\nEND\n\n";
  const std::string mlg = run_new("T", table + "EXIT\n");
  EXPECT_EQ(count(mlg, too_long), 1) << mlg;
  EXPECT_EQ(count(mlg, "FILE SUFFIX LONGER THAN 10 CHARACTERS IS NOT TAKEN"), 1) << mlg;
  EXPECT_TRUE(has(mlg, "AVAILABLE NUMBER OF GENERAL TIME SERIES     :        2")) << mlg;
  // A kept results file that cannot be made says why.
  (void)run_new("F", "DIVO\nTIMESERIES-TABLE\nKEEP\nNOFOLDER/\nR1\nEXIT\n");
  for (const char* line : {"FILE NOT OPENED, STATUS= ERROR", "FILE NAME = NOFOLDER/R1.DUV", "29:FILE NOT FOUND"})
    EXPECT_TRUE(has(read("stdout.txt"), line)) << line << "\n" << read("stdout.txt");
  // Nothing was written beside the files that were named.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "G.DUV"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "G.DUV.DUV"));
}

// The names of a kept import: an empty results-file or table name (or print file name) is
// refused and asked again, an empty prefix taken; the kept file made in a folder of lower-case
// letters; a further table after an empty prefix read from the prefix typed for it (a blank
// answer keeps the empty one), and the command log replays all of it.
TEST_F(Divo, KeptImportNamesAreNeverEmptyAndFurtherTablesTakeTheirPrefix) {
  write("t.DAT", kTable);
  write("U.DAT", "HEADING\nTIME  WAVE\n0.0 5.0\n0.5 6.0\n");
  std::filesystem::create_directory(dir_ / "sub");
  std::filesystem::create_directory(dir_ / "TABS");
  write("TABS/U.DAT", "HEADING\nTIME  WAVE\n0.0 3.0\n0.5 4.0\n");
  const std::string stats = "PRINT\nTIME-SERIES-STATISTICS\nGENERAL\nU1\nW1\nEND\nEND\nEND\n";
  const std::string mlg = run_new("X", "DIVO\nTIMESERIES-TABLE\nKEEP\n'sub/'\n''\n' '\nR1\n''\n''\nt\n\n\nGenerate\nS\n\n\n"
                                       "\nU\n\n\nGenerate\nU\n\n\nTABS/\nU\n\n\nGenerate\nW\n\n\nEND\n\n"
                                       "SET\nPRINT\nFILE\nNAME\n''\nREP\nDESTINATION\nFILE\nEND\nEND\n" + stats + "EXIT\n");
  EXPECT_EQ(count(mlg, "AN EMPTY FILE NAME IS NOT TAKEN, GIVE A NAME"), 4) << mlg;
  EXPECT_TRUE(has(mlg, "AVAILABLE NUMBER OF GENERAL TIME SERIES     :        4")) << mlg;
  EXPECT_TRUE(std::filesystem::exists(dir_ / "sub" / "R1.DUV"));
  for (const char* hidden : {".DUV", ".DAT", ".LIS", "sub/.DUV"}) EXPECT_FALSE(std::filesystem::exists(dir_ / hidden)) << hidden;
  // U1 from the working folder's U.DAT, W1 from TABS/U.DAT.
  const std::string rep = read("REP.LIS");
  EXPECT_EQ(count(rep, "MAXIMUM VALUE OF RAW SIGNAL  . . . . . . . . .   6.0000E+00"), 1) << rep;
  EXPECT_EQ(count(rep, "MAXIMUM VALUE OF RAW SIGNAL  . . . . . . . . .   4.0000E+00"), 1) << rep;
  // A later run reaches the kept file; the replay imports the same tables.
  ASSERT_EQ(run({"/INTERFACE=LINE", "/NAME=X"}, stats + "EXIT\n"), 0);
  EXPECT_FALSE(has(read("stdout.txt"), "ERROR WHEN OPENING")) << read("stdout.txt");
  EXPECT_EQ(count(read("stdout.txt"), "MAXIMUM VALUE OF RAW SIGNAL"), 2) << read("stdout.txt");
  std::filesystem::copy_file(dir_ / "X.JNL", dir_ / "replay.jnl");
  std::filesystem::rename(dir_ / "sub" / "R1.DUV", dir_ / "kept.DUV");
  ASSERT_EQ(run({"/INTERFACE=LINE", "/STATUS=NEW", "/NAME=AGAIN", "/COMMAND-FILE=replay.jnl"}, ""), 0) << read("stdout.txt");
  EXPECT_EQ(selections_of(e2e_test::DumpDataBase((dir_ / "AGAIN.MOD").string())),
            selections_of(e2e_test::DumpDataBase((dir_ / "X.MOD").string())));
  EXPECT_EQ(read("sub/R1.DUV").size(), read("kept.DUV").size());
}

// The re-open lists the DATE text of the selection's results file (a "$" in it kept) and goes
// on to open that file as before.
TEST_F(Divo, ReopenListsTheDateOfTheResultsFile) {
  using restest::ResultsFileWriter;
  const std::string date = "27-DEC-2026 01:00  A RUN OF $ THE ANALYSIS";
  const auto bits = [](float f) { return std::bit_cast<std::int32_t>(f); };
  const std::vector<std::int32_t> item = ResultsFileWriter::text_record(1, "", {date});
  std::vector<std::int32_t> record = {0, bits(0), bits(0), bits(1), bits(static_cast<float>(date.size()))};
  record.insert(record.end(), item.begin() + 4, item.end());
  record[0] = bits(static_cast<float>(record.size()));
  ResultsFileWriter w;
  restest::GroupSpec dated{"DATE", 40, {1}, {1}, {w.record_bits(record)}};
  std::vector<restest::SuperelementSpec> ses = {
      {1, {w.group("IDENT", 20, {{5, 1, 1, 0, 0}}), dated,
           w.group("RDSERIES", 11, {{14, 1, 0, 1, 0, 0, 2, 1, 1, 0, 0.5F, 0, 0, 0}})}}};
  w.standard(ses);
  w.write((dir_ / "G.DUV").string());
  const std::string mlg = run_new("G", "DIVO\nDUV-DIRECT-ACCESS\n\nG\n\nEXIT\n");
  ASSERT_TRUE(has(mlg, "AVAILABLE NUMBER OF TIME SERIES FOR ELEMENTS:        1")) << mlg;

  ASSERT_EQ(run({"/INTERFACE=LINE", "/NAME=G"}, "EXIT\n"), 0);
  const std::string out = read("stdout.txt");
  const std::size_t heading = out.find(" DATE CARD DIVO FROM THE GLOBAL RESPONSE INTERFACE FILE:");
  ASSERT_NE(heading, std::string::npos) << out;
  EXPECT_NE(out.find(date, heading), std::string::npos) << out;
  EXPECT_FALSE(has(out, "NO RESULTS FILE IS SPECIFIED")) << out;
  EXPECT_FALSE(has(out, "Could not open")) << out;
  EXPECT_FALSE(has(out, "ERROR IN")) << out;
}

// The naming dialogue: generated stems of 6 and 8 characters over 12 columns, a "To" below the
// first column asked again, specified names already in use stored under generated ones.
TEST_F(Divo, SeriesNamesGeneratedAndSpecified) {
  std::string wide = "0.0";
  for (int k = 1; k <= 12; ++k) wide += " " + std::to_string(k) + ".0";
  write("w.DAT", wide + "\n" + wide + "\n");
  std::string mlg = run_new("G", "DIVO\nTIMESERIES-TABLE\nKEEP\n\nW1\n\nw\n\n\nGenerate\nSTRAIN\n\n0\nSTRAIN\n\n5\nABCDEFGH\nLONGONES\n12\nEND\n\nEXIT\n");
  std::string d = describe("G.MOD");
  for (const char* name : {"STRAIN1 type 73 '' i 1", "STRAIN5 type 73 '' i 5", "ABCDEFG1 type 73 'LONGONES' i 6",
                           "ABCDEFG4 type 73 'LONGONES' i 9", "ABCDEFG7 type 73 'LONGONES' i 12"})
    EXPECT_TRUE(has(d, name)) << name << "\n" << d << mlg;
  mlg = run_new("G2", "DIVO\nTIMESERIES-TABLE\nKEEP\n\nW2\n\nw\n\n\nGenerate\nSTRAIN\n\n12\nEND\n\nEXIT\n");
  d = describe("G2.MOD");
  for (const char* name : {"STRAIN9 type 73 '' i 9", "STRAIN10 type 73 '' i 10", "STRAIN12 type 73 '' i 12"})
    EXPECT_TRUE(has(d, name)) << name << "\n" << d;
  mlg = run_new("G3", "DIVO\nTIMESERIES-TABLE\nKEEP\n\nW3\n\nw\n\n\nGenerate\nABCDEFGH\n\n12\nEND\n\nEXIT\n");
  d = describe("G3.MOD");
  for (const char* name : {"ABCDEFG9 type 73 '' i 9", "ABCDEF10 type 73 '' i 10", "ABCDEF12 type 73 '' i 12"})
    EXPECT_TRUE(has(d, name)) << name << "\n" << d;

  write("p.DAT", "0.0 1.0 2.0 3.0\n0.5 1.5 2.5 3.5\n1.0 3.0 4.0 5.0\n");
  mlg = run_new("P", "DIVO\nTIMESERIES-TABLE\nKEEP\n\nP1\n\np\n\n\nSpecify\nDUVFILE\nFIRST\nS1\n\nS1\nLAST\nEND\n\nEXIT\n");
  EXPECT_TRUE(has(mlg, "TIME SERIES NAME DUVFILE  IS ALREADY USED, STORED AS TSR1")) << mlg;
  EXPECT_TRUE(has(mlg, "TIME SERIES NAME S1       IS ALREADY USED, STORED AS TSR3")) << mlg;
  d = describe("P.MOD");
  EXPECT_TRUE(has(d, "DUVFILE type 22 'P1' i 0")) << d;
  EXPECT_TRUE(has(d, "TSR1 type 73 'FIRST' i 1")) << d;
  EXPECT_TRUE(has(d, "S1 type 73 'FIRST' i 2")) << d;
  EXPECT_TRUE(has(d, "TSR3 type 73 'LAST' i 3")) << d;
  EXPECT_TRUE(std::regex_search(mlg, std::regex("(^|\n) *3 +Timesteps read\\.")));

  // No names at all: the file holds no text records, the series get generated names.
  mlg = run_new("N", "DIVO\nTIMESERIES-TABLE\nKEEP\n\nN1\n\np\n\n\nSpecify\n\n\nEND\n\nEXIT\n");
  d = describe("N.MOD");
  EXPECT_TRUE(has(d, "TSR1 type 73 '' i 1")) << d << mlg;
  EXPECT_TRUE(has(d, "TSR2 type 73 '' i 2")) << d;
}

// The demonstration job imports its table of three motions; its second run, on the same data
// base, plots the heave into a binary metafile.
TEST_F(Divo, DemonstrationJobImportsItsTable) {
  const std::filesystem::path demo = std::filesystem::path(MARLINEX_SOURCE_DIR) / "demo";
  std::filesystem::copy_file(demo / "MOTIONS.DAT", dir_ / "MOTIONS.DAT");
  ASSERT_EQ(run({"/NAME=DEMO", "/STATUS=NEW", "/INTERFACE=LINE", "/COMMAND-FILE='" + (demo / "demo.jnl").string() + "'"}, ""), 0);
  EXPECT_TRUE(std::regex_search(read("MARLINEX.MLG"), std::regex("(^|\n) *1201 +Timesteps read\\.")));
  const std::string d = describe("DEMO.MOD");
  EXPECT_TRUE(has(d, "DUVFILE type 22 'DEMO' i 0")) << d;
  EXPECT_TRUE(has(d, "SURGE type 73 'SURGE MOTION IN M' i 1")) << d;
  EXPECT_TRUE(has(d, "PITCH type 73 'PITCH MOTION IN DEG' i 3")) << d;

  ASSERT_EQ(run({"/NAME=DEMO", "/STATUS=OLD", "/INTERFACE=LINE", "/PLOT-FORMAT=CGM-BINARY",
                 "/COMMAND-FILE='" + (demo / "demo-cgm.jnl").string() + "'"},
                ""),
            0)
      << read("stdout.txt");
  const cgmtest::Decoded cgm = cgmtest::decode(read("DEMO.CGM"), 3);
  EXPECT_TRUE(cgm.ok()) << cgm.error;
  EXPECT_EQ(cgm.count(0, 3), 1);
  EXPECT_GT(cgm.count(4, 1), 10);
}

}  // namespace
