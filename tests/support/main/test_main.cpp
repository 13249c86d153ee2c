// The main of every test binary: the tests, or with "--child NAME ARGS..." one child mode.
// Every test runs in a scratch folder of its own, removed after it, so what a test writes into
// its working folder (screen pages, logs) never stays behind in the folder ctest runs it in.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "tests/support/child_mode.h"
#include "tests/support/test_support.h"

namespace {

class ScratchFolderPerTest : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo& test) override {
    std::error_code ec;
    home_ = std::filesystem::current_path(ec);
    std::string stem = std::string("mlx_cwd_") + test.name();
    for (char& c : stem)
      if (c == '/') c = '_';  // the parameterised tests' names
    scratch_ = mxtest::make_scratch_dir(stem.substr(0, 80));
    std::filesystem::current_path(scratch_, ec);
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    std::error_code ec;
    std::filesystem::current_path(home_, ec);
    std::filesystem::remove_all(scratch_, ec);
  }
  std::filesystem::path home_, scratch_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc >= 3 && std::string_view(argv[1]) == "--child") return mxtest::run_child_mode(argc - 2, argv + 2);
  ::testing::UnitTest::GetInstance()->listeners().Append(new ScratchFolderPerTest);
  return RUN_ALL_TESTS();
}
