// Private scratch folders at the exit: every empty one the process made goes, not only its
// first, and the exit of a forked child leaves its parent's folders where they are.
#include "platform/host.h"
#include "platform/svcsys.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

class PrivateFolder : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = mxtest::make_scratch_dir("mlx_private_folder"); }
  void TearDown() override { fs::remove_all(dir_); }
  std::set<std::string> left() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
    return names;
  }
  fs::path dir_;
};

TEST_F(PrivateFolder, EveryEmptyFolderTheProcessMadeGoesAtItsExit) {
  EXPECT_EXIT(
      {
        for (int k = 0; k < 3; ++k)
          if (plat::make_private_folder(dir_.string()).empty()) plat::exit_process(9);
        // A folder that still holds a file stays: only an empty one goes.
        const std::string kept = plat::make_private_folder(dir_.string());
        std::ofstream(fs::path(kept) / "left.txt") << "x";
        plat::exit_process(3);
      },
      ::testing::ExitedWithCode(3), "");
  const std::set<std::string> names = left();
  ASSERT_EQ(names.size(), 1U);
  EXPECT_TRUE(fs::exists(dir_ / *names.begin() / "left.txt"));
}

TEST_F(PrivateFolder, AForkedChildsExitLeavesTheParentsFolders) {
  const std::string mine = plat::make_private_folder(dir_.string());
  ASSERT_FALSE(mine.empty());
  EXPECT_EXIT(plat::exit_process(0), ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(fs::is_directory(mine));
  plat::remove_empty_folder(mine);
  EXPECT_FALSE(fs::exists(mine));
}

}  // namespace
