// The owning file type and the system-call seam: a file closes itself once, its close reports
// the first write error of its life, and interrupted calls are retried.
#include "platform/sysfile.h"
#include "tests/support/test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <type_traits>

namespace fs = std::filesystem;

namespace {

// Drives the owning file handle and the system-call wrappers against a real scratch file, with
// faults set by fail_next or fail_always to make chosen calls fail. The fixture clears the faults
// before and after each test, because one left over would strike the next test's calls.
// Descriptors are checked with fcntl and the contents read back through a separate stream, so the
// results do not rest on the handle's own account.
static_assert(!std::is_copy_constructible_v<plat::File> && std::is_nothrow_move_constructible_v<plat::File>);

bool descriptor_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

class SysFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mxtest::reset_all_modules();
    plat::clear_faults();
    file_ = (fs::temp_directory_path() / ("sysfile_test_" + std::to_string(::getpid()))).string();
  }
  void TearDown() override {
    plat::clear_faults();
    std::error_code ec;
    fs::remove(file_, ec);
  }
  plat::File create() {
    plat::OpenMode mode;
    mode.write = mode.create = mode.truncate = true;
    // Starts at -1 so that the 0 expected below can only have been set by open.
    int err = -1;
    plat::File f = plat::File::open(file_, mode, err);
    EXPECT_EQ(err, 0);
    return f;
  }
  std::string contents() const {
    std::ifstream in(file_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::string file_;
};

TEST_F(SysFileTest, AFileClosesOnceWhereverItWasMoved) {
  int fd = -1;
  {
    plat::File a = create();
    fd = a.fd();
    plat::File b = std::move(a);
    EXPECT_FALSE(a.is_open());
    EXPECT_EQ(a.close(), 0);  // the moved-from file owns nothing
    EXPECT_TRUE(descriptor_open(fd));
    // The descriptor returns to the handle that gave it up. That one is declared first and so
    // destroyed last, after the emptied b, and its destructor does the one close checked after the
    // block.
    a = std::move(b);
    EXPECT_TRUE(descriptor_open(fd));
  }
  EXPECT_FALSE(descriptor_open(fd));
  // A borrowed process stream is written but never closed.
  { plat::File out = plat::File::borrowed(2); }
  EXPECT_TRUE(descriptor_open(2));
}

TEST_F(SysFileTest, CloseReportsTheFirstWriteErrorOfItsLife) {
  plat::File f = create();
  plat::fail_next(plat::Sys::Write, ENOSPC);
  EXPECT_EQ(f.write("lost", 4), ENOSPC);
  plat::fail_next(plat::Sys::Write, EIO);
  EXPECT_EQ(f.write("lost", 4), EIO);
  EXPECT_EQ(f.write("kept", 4), 0);
  EXPECT_EQ(f.error(), ENOSPC);
  EXPECT_EQ(f.close(), ENOSPC);
  // The text stands alone at the start of the file, so the failed writes neither stored bytes nor
  // moved the write position.
  EXPECT_EQ(contents(), "kept");
  // Without a write error, the close's own failure is reported.
  plat::File g = create();
  plat::fail_next(plat::Sys::Close, EIO);
  const int fd = g.fd();
  EXPECT_EQ(g.close(), EIO);
  EXPECT_FALSE(descriptor_open(fd));
}

TEST_F(SysFileTest, InterruptedCallsAreRetriedAndOthersFail) {
  plat::File f = create();
  // Six bytes at offset 0 give each case the same success value, 6: the bytes read, the rewrite of
  // the same text, and the size from stat.
  ASSERT_EQ(f.write("abcdef", 6, 0), 0);
  char buf[6] = {};
  struct Case {
    plat::Sys call;
    int (*run)(plat::File&, char*);
  };
  const Case cases[] = {
      {plat::Sys::Read, [](plat::File& f, char* b) {
         const auto n = f.read(b, 6, 0);
         return n < 0 ? -1 : static_cast<int>(n);
       }},
      {plat::Sys::Write, [](plat::File& f, char*) { return f.write("abcdef", 6, 0) == 0 ? 6 : -1; }},
      {plat::Sys::Fsync, [](plat::File& f, char*) { return f.sync() == 0 ? 6 : -1; }},
      {plat::Sys::Stat, [](plat::File& f, char*) {
         plat::FileInfo info;
         return f.info(info) == 0 ? static_cast<int>(info.size) : -1;
       }},
  };
  for (const Case& c : cases) {
    plat::fail_next(c.call, EINTR, 3);
    EXPECT_EQ(c.run(f, buf), 6) << static_cast<int>(c.call);
    // A single EIO is enough: were it retried, the second call would succeed and run would give 6.
    plat::fail_next(c.call, EIO);
    EXPECT_EQ(c.run(f, buf), -1) << static_cast<int>(c.call);
  }
  plat::fail_always(plat::Sys::Rename, EXDEV);
  EXPECT_EQ(plat::sys_rename(file_, file_ + ".moved"), -EXDEV);
  EXPECT_EQ(plat::sys_rename(file_, file_ + ".moved"), -EXDEV);
  plat::clear_faults();
  // The interruption is retried, and the real unlink then reports the missing name as a negative
  // errno.
  plat::fail_next(plat::Sys::Unlink, EINTR);
  EXPECT_EQ(plat::sys_unlink(file_ + ".none"), -ENOENT);
}

}  // namespace
