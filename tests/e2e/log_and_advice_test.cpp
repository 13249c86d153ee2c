// What the real marlinex tells the user in words: the command a refusal advises is one the
// program takes, and the header of the command log keeps its labels apart from their values.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/session_fixture.h"

namespace {

using e2e_test::TableSession;

class LogAndAdvice : public TableSession {
 protected:
  // A run on the old data base NAME with the lines of COMMANDS, then EXIT; its terminal output.
  std::string run_old(const std::string& name, const std::string& commands) {
    write("stdin.txt", commands + "EXIT\n");
    const std::vector<std::string> args = {MARLINEX_BINARY, "/INTERFACE=LINE", "/STATUS=OLD", "/NAME=" + name};
    EXPECT_EQ(mxtest::run_in_folder(args, dir_, "stdin.txt", "stdout.txt", "stderr.txt"), 0);
    return read("stdout.txt");
  }
  // The command quoted in the line after REFUSAL on the terminal ("" when there is none).
  std::string advised_after(const std::string& output, const std::string& refusal) {
    const std::size_t at = output.find(refusal);
    if (at == std::string::npos) return "";
    std::smatch m;
    const std::string rest = output.substr(at + refusal.size(), 200);
    return std::regex_search(rest, m, std::regex("USE THE '([^']*)' COMMAND")) ? m[1].str() : "";
  }
};

constexpr const char* kTable = "T\n0 1\n1 2\n2 3\n3 4\n";

TEST_F(LogAndAdvice, TheCommandsRainflowRefusalsAdviseAreTaken) {
  run_new("A", kTable, "CHANGE\nRAINFLOW-COUNTING\nEND\n");
  const std::string define = advised_after(out_, "THE RAINFLOW PARAMETERS HAS NOT BEEN DEFINED");
  ASSERT_EQ(define, "DEFINE RAINFLOW-COUNTING") << out_;
  // Each advice typed as it stands: it asks for the lower range and stores the answer.
  std::string out = run_old("A", define + "\n7\nEND\n");
  EXPECT_EQ(out.find("ILLEGAL"), std::string::npos) << out;
  EXPECT_NE(read("A.JNL").find(" DEFINE\n  RAINFLOW-COUNTING 0.7E+01\n"), std::string::npos) << read("A.JNL");

  out = run_old("A", "DEFINE\nRAINFLOW-COUNTING\nEND\n");
  const std::string change = advised_after(out, "THE RAINFLOW PARAMETERS HAS BEEN DEFINED");
  ASSERT_EQ(change, "CHANGE RAINFLOW-COUNTING") << out;
  out = run_old("A", change + "\n5\nEND\n");
  EXPECT_EQ(out.find("ILLEGAL"), std::string::npos) << out;
  EXPECT_NE(read("A.JNL").find(" CHANGE\n  RAINFLOW-COUNTING 0.5E+01\n"), std::string::npos) << read("A.JNL");
}

TEST_F(LogAndAdvice, EveryLabelOfTheCommandLogHeaderFollowsABlank) {
  run_new("H", kTable, "");
  std::istringstream log(read("H.JNL"));
  std::string line;
  int labels = 0;
  for (int k = 0; k < 7 && std::getline(log, line); ++k) {
    for (const char* label : {"DATE:", "TIME:", "PROGRAM:", "VERSION:", "COMPUTER:", "INSTALLATION:", "USER:",
                              "ACCOUNT:"}) {
      const std::size_t at = line.find(label);
      if (at == std::string::npos) continue;
      ++labels;
      EXPECT_EQ(line[at - 1], ' ') << line;
    }
  }
  // The opening line's DATE: and the six labels of the three header lines.
  EXPECT_EQ(labels, 7) << read("H.JNL");
}

}  // namespace
