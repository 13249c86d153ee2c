// Messages that tell the user which command to give: every command quoted in a message text of
// the program's sources ('CHANGE TIME-RANGE') must be one the command reader takes, its data
// type an entry of that command's data-type list.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../services/frame_fixture.h"

#include "app/tables.h"
#include "cmdinput/cmdinput.h"

namespace {

namespace fs = std::filesystem;

// The command loop's command words; command k (from 1) reads its data type from alternative
// set -(900 + k), which exists for the first six.
const std::vector<std::string> kCommands = {"DEFINE", "CHANGE", "DELETE", "PRINT", "DISPLAY",
                                            "PLOT",   "SET",    "DIVO",   "#",     "EXIT"};
constexpr int kCommandsWithDataTypes = 6;

class MessageCommands : public FrameTest {
 protected:
  // What is wrong with the command quoted as QUOTED ("" when it is right, or when it does not
  // begin with a command word).
  static std::string fault(const std::string& quoted) {
    std::istringstream words(quoted);
    std::string command, data_type;
    words >> command >> data_type;
    const int k = cmd::MATCOM(command, kCommands);
    if (k <= 0 || kCommands[static_cast<std::size_t>(k - 1)] != command) return "";
    if (data_type.empty()) return "";
    if (k > kCommandsWithDataTypes) return "no data-type list is known to this check for " + command;
    int deflt = 0, count = 0;
    std::string prompt;
    std::vector<std::string> list;
    app::ALTSET(-(900 + k), 50, deflt, prompt, list, count);
    if (cmd::MATCOM(data_type, list) > 0) return "";
    return data_type + " is not a data type of " + command;
  }
  // The faults of the commands quoted in the string literals of TEXT.
  static std::vector<std::string> faults_in(const std::string& text) {
    static const std::regex literal(R"re("((?:[^"\\\n]|\\.)*)")re");
    static const std::regex quoted(R"re('([A-Z#][A-Z0-9-]*(?: [A-Z0-9-]+)*)')re");
    std::vector<std::string> found;
    for (std::sregex_iterator l(text.begin(), text.end(), literal), end; l != end; ++l) {
      const std::string body = (*l)[1];
      for (std::sregex_iterator q(body.begin(), body.end(), quoted); q != end; ++q) {
        const std::string f = fault((*q)[1]);
        if (!f.empty()) found.push_back("'" + std::string((*q)[1]) + "': " + f);
      }
    }
    return found;
  }
};

TEST_F(MessageCommands, TheCheckTellsRealCommandsFromFalseOnes) {
  const std::pair<const char*, bool> cases[] = {
      {R"(MSGPUT("USE THE 'CHANGE RAINFLOW-COUNTING' COMMAND");)", true},
      {R"(MSGPUT("USE THE 'CHANGE SMOOTHING' COMMAND");)", true},      // an abbreviation it takes
      {R"(MSGPUT("USE COMMAND 'CHANGE TIME-RANGE'. LARGEST"))", true},
      {R"(MSGPUT("SPACING FOR 'INPUT' TIME SERIES");)", true},          // no command word
      {R"(MSGPUT("USE THE 'CHANGE RAINFLOW-PARAMETERS' COMMAND");)", false},
      {R"(MSGPUT("USE THE 'DEFINE TIME' COMMAND");)", false},           // ambiguous
      {R"(MSGPUT("USE THE 'CHANGE TRANSFER-FUNCTION' COMMAND");)", false},  // DEFINE only
  };
  for (const auto& [line, right] : cases) EXPECT_EQ(faults_in(line).empty(), right) << line;
}

TEST_F(MessageCommands, EveryCommandQuotedInAMessageExists) {
  const fs::path top(MARLINEX_SOURCE_DIR);
  std::vector<std::string> faults;
  int files = 0;
  for (const char* folder : {"app", "reports", "stats", "services", "cmdinput", "pictures", "results"}) {
    for (const auto& entry : fs::recursive_directory_iterator(top / folder)) {
      if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h") continue;
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      ++files;
      for (const std::string& f : faults_in(text.str()))
        faults.push_back(fs::relative(entry.path(), top).string() + ": " + f);
    }
  }
  EXPECT_GT(files, 50);
  for (const std::string& f : faults) ADD_FAILURE() << f;
}

}  // namespace
