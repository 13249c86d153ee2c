// A fixture for runs of the real marlinex on data bases tied to an imported time-series table:
// a scratch folder per test, the table t.DAT imported by DIVO into R1.DUV (series S1, S2, ...)
// at the start of each new data base, the output log and screen text of the last run, and the
// replay of a data base's command log into a new one.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dbdump.h"
#include "tests/support/process.h"
#include "tests/support/test_support.h"

namespace e2e_test {

// The number printed after the OCCURRENCE-th LABEL in TEXT; NaN when there is none.
inline double printed_value(const std::string& text, const std::string& label, int occurrence = 1) {
  std::size_t at = std::string::npos;
  for (int i = 0; i < occurrence; ++i) {
    at = text.find(label, at == std::string::npos ? 0 : at + 1);
    if (at == std::string::npos) return std::nan("");
  }
  return std::strtod(text.c_str() + at + label.size(), nullptr);
}

// The answers of DIVO that import t.DAT, kept, into R1.DUV with generated names S1, S2, ...
inline constexpr const char* kImportTable = "DIVO\nTIMESERIES-TABLE\nKEEP\n\nR1\n\nt\n\n\nGenerate\nS\n\n\nEND\n\n";

class TableSession : public ::testing::Test {
 protected:
  void SetUp() override {
    mxtest::reset_all_modules();
    dir_ = mxtest::make_scratch_dir("mlx_session_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // A new data base NAME on the table TABLE: the import, the lines of COMMANDS, then EXIT, with
  // the further SWITCHES. The run must end normally and without a system error.
  void run_new(const std::string& name, const std::string& table, const std::string& commands,
               const std::vector<std::string>& switches = {}) {
    write("t.DAT", table);
    write("stdin.txt", std::string(kImportTable) + commands + "EXIT\n");
    std::vector<std::string> args = {MARLINEX_BINARY, "/INTERFACE=LINE", "/STATUS=NEW", "/NAME=" + name};
    args.insert(args.end(), switches.begin(), switches.end());
    ASSERT_EQ(mxtest::run_in_folder(args, dir_, "stdin.txt", "stdout.txt", "stderr.txt"), 0) << read("stdout.txt");
    mlg_ = read("MARLINEX.MLG");
    out_ = read("stdout.txt");
    ASSERT_EQ(mlg_.find("SYSTEM ERROR"), std::string::npos) << mlg_;
  }
  // The command log of data base NAME replayed into a new one gives the same selections.
  void expect_replay_gives_same(const std::string& name) {
    std::filesystem::copy_file(dir_ / (name + ".JNL"), dir_ / "replay.jnl",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(dir_ / "AGAIN.MOD");
    write("empty.txt", "");
    const std::vector<std::string> args = {MARLINEX_BINARY, "/INTERFACE=LINE", "/STATUS=NEW", "/NAME=AGAIN",
                                           "/COMMAND-FILE=replay.jnl"};
    ASSERT_EQ(mxtest::run_in_folder(args, dir_, "empty.txt", "stdout.txt", "stderr.txt"), 0) << read("stdout.txt");
    auto selections = [](const std::string& dump) { return dump.substr(dump.find("selection")); };
    EXPECT_EQ(selections(DumpDataBase((dir_ / "AGAIN.MOD").string())),
              selections(DumpDataBase((dir_ / (name + ".MOD")).string())));
  }
  void write(const std::string& name, const std::string& text) { mxtest::write_file(dir_ / name, text); }
  std::string read(const std::string& name) { return mxtest::read_file(dir_ / name); }
  static int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  bool logged(const std::string& what) const { return mlg_.find(what) != std::string::npos; }

  std::filesystem::path dir_;
  std::string mlg_, out_;
};

}  // namespace e2e_test
