// Results files through the real marlinex: a file the program only reads stays byte-identical
// whether DIVO or the re-open of an old data base accepts it or refuses it; a damaged pointer
// table address is refused as damaged; a DIVO after an import that met a full disk opens a
// sound file, and the failed import's file is gone.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kTable = "HEADING OF THE TABLE\nTIME  SURGE  HEAVE\n0.0 1.0 2.0\n0.5 1.5 2.5\n";

// A table import with KEEP into PREFIX R1.DUV of the table t.DAT in the run's folder.
std::string import_into(const std::string& prefix) {
  return "DIVO\nTIMESERIES-TABLE\nKEEP\n" + prefix + "\nR1\n./\nt\n\n\nGenerate\nS\n\n\nEND\n\n";
}

class ResultsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    mxtest::reset_all_modules();
    dir_ = mxtest::make_scratch_dir("mlx_resfile_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    write("t.DAT", kTable);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A line run on data base NAME (STATUS NEW or OLD) given INPUT: the exit code.
  int run(const std::string& name, const std::string& status, const std::string& input) {
    write("stdin.txt", input);
    const std::vector<std::string> args = {MARLINEX_BINARY, "/INTERFACE=LINE", "/STATUS=" + status, "/NAME=" + name};
    return mxtest::run_in_folder(args, dir_, "stdin.txt", "stdout.txt", "stderr.txt");
  }
  void write(const std::string& name, const std::string& text) { mxtest::write_file(dir_ / name, text); }
  std::string read(const std::string& name) { return mxtest::read_file(dir_ / name); }
  bool shown(const std::string& what) { return read("stdout.txt").find(what) != std::string::npos; }
  // The data handling system's lines reach the output log only.
  bool logged(const std::string& what) { return read("MARLINEX.MLG").find(what) != std::string::npos; }

  fs::path dir_;
};

TEST_F(ResultsFile, AFileThatIsOnlyReadIsNeverWritten) {
  ASSERT_EQ(run("A", "NEW", import_into("") + "EXIT\n"), 0) << read("stdout.txt");
  const std::string whole = read("R1.DUV");
  ASSERT_GT(whole.size(), 20000u);

  // Given to DIVO: sound, and cut short (refused).
  struct Case {
    std::string file;
    std::size_t bytes;
    const char* message;
  };
  for (const Case& c : {Case{"WHOLE", whole.size(), "AVAILABLE NUMBER OF GENERAL TIME SERIES     :        2"},
                        Case{"CUT", 16384, "FILE NOT OPENED, STATUS= ERROR"}}) {
    SCOPED_TRACE(c.file);
    const std::string bytes = whole.substr(0, c.bytes);
    write(c.file + ".DUV", bytes);
    ASSERT_EQ(run(c.file, "NEW", "DIVO\nDUV-DIRECT-ACCESS\n\n" + c.file + "\n\nEXIT\n"), 0) << read("stdout.txt");
    EXPECT_TRUE(shown(c.message)) << read("stdout.txt");
    EXPECT_TRUE(read(c.file + ".DUV") == bytes);
  }

  // The old data base re-opened with its file cut to 20,000 bytes: refused, and still as it was.
  const std::string cut = whole.substr(0, 20000);
  write("R1.DUV", cut);
  ASSERT_EQ(run("A", "OLD", "PRINT\nEND\nEXIT\n"), 0) << read("stdout.txt");
  EXPECT_TRUE(shown("ERROR WHEN OPENING DATA BASE  FILE")) << read("stdout.txt");
  EXPECT_FALSE(shown("SYSTEM ERROR"));
  EXPECT_TRUE(read("R1.DUV") == cut);
}

// A key table whose superelement's PTAB address, in a byte-reversed file, lies far outside it.
TEST_F(ResultsFile, APointerTableAddressOutsideTheFileIsDamaged) {
  fs::copy_file(fs::path(MARLINEX_SOURCE_DIR) / "tests/fuzz/corpus/fuzz_results/ptab_overflow", dir_ / "P.DUV");
  const std::string before = read("P.DUV");
  ASSERT_EQ(run("P", "NEW", "DIVO\nDUV-DIRECT-ACCESS\n\nP\n\nEXIT\n"), 0) << read("stdout.txt");
  EXPECT_TRUE(shown("ERROR IN SELECTING SUPERELEMENT HIERARCHY")) << read("stdout.txt");
  EXPECT_TRUE(shown("ISTAT =    -7324")) << read("stdout.txt");
  EXPECT_FALSE(shown("SYSTEM ERROR"));
  EXPECT_TRUE(read("P.DUV") == before);
}

// The import's results file on a full file system (a small tmpfs, mounted as root).
TEST_F(ResultsFile, DivoWorksAgainAfterAnImportOnAFullDisk) {
  ASSERT_EQ(run("GOOD", "NEW", import_into("") + "EXIT\n"), 0) << read("stdout.txt");
  const fs::path disk = dir_ / "SMALL";
  fs::create_directories(disk);
  ASSERT_EQ(::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=16k"), 0) << "mounting a tmpfs needs root";
  struct Unmount {
    fs::path at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{disk};
  ASSERT_EQ(run("B", "NEW", import_into("SMALL/") + "DIVO\nDUV-DIRECT-ACCESS\n./\nR1\n\nEXIT\n"), 0)
      << read("stdout.txt");
  EXPECT_TRUE(logged("No space left on device")) << read("MARLINEX.MLG");
  EXPECT_TRUE(logged("Incomplete results file removed: SMALL/R1.DUV")) << read("MARLINEX.MLG");
  EXPECT_FALSE(fs::exists(disk / "R1.DUV"));
  EXPECT_FALSE(shown("FILE NOT OPENED")) << read("stdout.txt");
  EXPECT_TRUE(shown("AVAILABLE NUMBER OF GENERAL TIME SERIES     :        2")) << read("stdout.txt");
}

}  // namespace
