// Results files of the test writer through the real marlinex: PRINT ELEMENTAL-TIME-SERIES and
// NODAL-TIME-SERIES give one label line for each series of the asked owner kind, in the order of
// the series, with the owner's own number from its element or node record; a file of a system
// with 4-byte integers is read as the same file with 8-byte integers is.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../results/file_writer.h"
#include "tests/support/process.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using restest::ResultsFileWriter;

class SeriesList : public ::testing::Test {
 protected:
  void SetUp() override {
    mxtest::reset_all_modules();
    dir_ = mxtest::make_scratch_dir("mlx_serlist_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A run on the data base NAME, new unless OLD, given INPUT: its standard output.
  std::string run(const std::string& name, const std::string& input, bool old = false) {
    mxtest::write_file(dir_ / "stdin.txt", input);
    const std::vector<std::string> args = {MARLINEX_BINARY, "/INTERFACE=LINE", old ? "/STATUS=OLD" : "/STATUS=NEW",
                                           "/NAME=" + name};
    EXPECT_EQ(mxtest::run_in_folder(args, dir_, "stdin.txt", "stdout.txt", "stderr.txt"), 0);
    return mxtest::read_file(dir_ / "stdout.txt");
  }
  fs::path dir_;
};

// An RDSERIES record: reference REF, owner kind, owner's record reference, point, result type
// and component.
// and component; five steps from 0 to 2 s.
std::vector<float> series(int ref, int kind, int owner, int point, int rtype, int comp) {
  return {14, static_cast<float>(ref), 0, static_cast<float>(kind), static_cast<float>(owner),
          static_cast<float>(point), 2, static_cast<float>(rtype), static_cast<float>(comp), 0, 2, 5,
          static_cast<float>(ref), static_cast<float>(ref)};
}

// The one block of series 1 in the group NAME of two reference values (series, block).
restest::GroupSpec block(ResultsFileWriter& w, const std::string& name, const std::vector<float>& values) {
  std::vector<float> words = {static_cast<float>(4 + values.size()), 1, 1, 0};
  words.insert(words.end(), values.begin(), values.end());
  return {name, 2, {1, 1}, {1, 1}, {w.record(words)}};
}

// The lines of the report TITLE in TEXT: those after its underline, up to the echo of the data
// type that follows every report.
std::vector<std::string> report_lines(const std::string& text, const std::string& title) {
  std::vector<std::string> lines;
  std::size_t at = text.find(std::string(title.size(), '='), text.find("\n" + std::string(30, ' ') + title + "\n"));
  if (at == std::string::npos) return lines;
  for (at = text.find('\n', at); at != std::string::npos && at + 1 < text.size();) {
    const std::size_t end = text.find('\n', at + 1);
    std::string line = text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    at = end;
    if (line == title) break;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// The same file with 8-byte integers and as a system of 4-byte integers writes it (its key
// table, header records and pointer tables in single words).
// The number printed after LABEL; NaN when there is none.
double value_after(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  return at == std::string::npos ? std::nan("") : std::strtod(text.c_str() + at + label.size(), nullptr);
}

TEST_F(SeriesList, ElementAndNodeSeriesAreListedByTheirOwners) {
  struct Case {
    const char* name;
    ResultsFileWriter w;
  };
  for (Case c : {Case{"E", ResultsFileWriter()}, Case{"F", ResultsFileWriter::FourByteIntegers()}}) {
    SCOPED_TRACE(c.name);
    ResultsFileWriter& w = c.w;
    std::vector<restest::SuperelementSpec> ses = {
        {1,
         {w.group("IDENT", 20, {{5, 1, 1, 0, 0}}),
          w.group("GELMNT1", 31, {{5, 101, 1, 0, 0}, {5, 2050, 2, 0, 0}}),
          w.group("GNODE", 31, {{5, 7, 1, 0, 0}, {5, 40000, 2, 0, 0}}),
          w.group("RDSERIES", 11,
                  {series(1, 1, 1, 12, 6, 11), series(2, 2, 2, 0, 1, 3), series(3, 1, 2, 3, 4, 1),
                   series(4, 2, 1, 0, 7, 4), series(5, 1, 1, 1, 5, 26), series(6, 1, 2, 4, 6, 20)}),
          block(w, "RVABSCIS", {0, 0.5F, 1, 1.5F, 2}), block(w, "RVORDINA", {1, 2, 3, 4, 10})}}};
    w.standard(ses);
    const std::string file = std::string(c.name) + ".DUV";
    w.write((dir_ / file).string());
    const std::string before = mxtest::read_file(dir_ / file);
    const std::string out = run(c.name, "DIVO\nDUV-DIRECT-ACCESS\n\n" + std::string(c.name) +
                                "\n\nPRINT\nELEMENTAL-TIME-SERIES\nNODAL-TIME-SERIES\n"
                                "TIME-SERIES-STATISTICS\nELEMENT\n101\nST12\nFORCES\nMXY\nEND\nEND\nEND\nEND\nEND\nEND\nEXIT\n");
    EXPECT_NE(out.find("AVAILABLE NUMBER OF TIME SERIES FOR ELEMENTS:        4"), std::string::npos) << out;
    EXPECT_NE(out.find("AVAILABLE NUMBER OF TIME SERIES FOR NODES   :        2"), std::string::npos) << out;
    EXPECT_EQ(out.find("SYSTEM ERROR"), std::string::npos) << out;
    // A component beyond the 19 forces gives the general label.
    EXPECT_EQ(report_lines(out, "ELEMENTAL-TIME-SERIES"),
              (std::vector<std::string>{"Force MXY element 101 resultpoint 12", "Stress SIGXX element 2050 resultpoint 3",
                                        "Strain HOOP element 101 resultpoint 1", "Node or element response"}))
        << out;
    EXPECT_EQ(report_lines(out, "NODAL-TIME-SERIES"),
              (std::vector<std::string>{"Displacement Z node 40000", "Reaction force MX node 7"}))
        << out;
    // The values of series 1: 1, 2, 3, 4, 10 over 2 s.
    EXPECT_EQ(value_after(out, "DURATION OF THE SIGNAL IS      0 MINUTES AND"), 2.0) << out;
    EXPECT_EQ(value_after(out, "MEAN VALUE . . . . . . . . . . . . . . . . . ."), 4.0);
    EXPECT_NEAR(value_after(out, "STANDARD DEVIATION OF RAW SIGNAL . . . . . . ."), std::sqrt(50.0 / 4), 1e-4);
    EXPECT_EQ(value_after(out, "MAXIMUM VALUE OF RAW SIGNAL  . . . . . . . . ."), 10.0);
    EXPECT_EQ(out.find("ILLEGAL"), std::string::npos) << out;
    // The data base opened again opens its results file again.
    const std::string again = run(c.name, "PRINT\nNODAL-TIME-SERIES\nEND\nEXIT\n", true);
    EXPECT_EQ(again.find("ERROR"), std::string::npos) << again;
    EXPECT_EQ(report_lines(again, "NODAL-TIME-SERIES"), report_lines(out, "NODAL-TIME-SERIES")) << again;
    EXPECT_TRUE(mxtest::read_file(dir_ / file) == before);
  }
}

}  // namespace
