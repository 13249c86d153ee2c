// Opens by every status code, scratch names and modes, failures that must be reported, and
// word pointers the transfers must refuse before they touch the buffer area or overflow.
#include <limits>

#include "tests/dov/dov_fixture.h"

namespace dovtest {
namespace {

constexpr i64 kMax = std::numeric_limits<i64>::max();

class ReviewCatalogue : public DovTest {
 protected:
  void SetUp() override {
    DovTest::SetUp();
    ASSERT_TRUE(dov::ClearArea());
  }
};

// Direct-access opens by status code: what the status and the file length say on return,
// whether the file stays in the folder and whether it can be written.
TEST_F(ReviewCatalogue, EveryStatusCodeOpensADirectFile) {
  write_bytes(path("data.dat"), std::vector<unsigned char>(24, 1));
  struct Case {
    const char* name;
    i64 istat, istat_out, nwfile;
    bool in_folder, writable;
  };
  const Case cases[] = {
      {"new.dat", 1, 4, 0, true, true},       {"data.dat", 2, 3, 3, true, true},
      {"unknown.dat", 3, 4, 0, true, true},   {"scr.dat", 5, 5, 0, false, true},
      {"data.dat", 6, 3, 3, true, false},
  };
  for (const Case& c : cases) {
    i64 mx = 0, istat = c.istat;
    ASSERT_EQ(dov::ICAT00(1, 1, mx, 11, path(c.name), istat, 2), 0) << c.name << printed();
    EXPECT_EQ(istat, c.istat_out) << c.name;
    EXPECT_EQ(dov::NWFILE(1), c.nwfile) << c.name;
    EXPECT_EQ(mx, dov::kMaxDirectLength) << c.name;
    EXPECT_EQ(fs::exists(path(c.name)), c.in_folder) << c.name;
    std::vector<i64> w{42};
    EXPECT_EQ(dov::IINP00(1, 1, w, 0, 1) == 1, c.writable) << c.name;
    if (c.istat == 5) {
      // The scratch file is the owner's alone (seen through the open descriptor).
      const auto perms = fs::status("/proc/self/fd/" + std::to_string(dov::IUIDNT(1))).permissions();
      EXPECT_EQ(perms & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    }
    EXPECT_EQ(dov::ICLO00(1), 0) << c.name;
  }
  i64 mx = 0, istat = 2;
  EXPECT_LT(dov::ICAT00(1, 1, mx, 11, path("missing.dat"), istat, 2), 0);
  EXPECT_EQ(istat, 2);
  EXPECT_NE(printed().find("     Direct access CIO OPEN failed, IOSTAT = "), std::string::npos);
}

TEST_F(ReviewCatalogue, DefaultScratchNameAndTheBackupOfASequentialNewFile) {
  std::string prefix(80, ' ');
  svc::SCRNAM(prefix);
  prefix.erase(prefix.find_last_not_of(' ') + 1);
  i64 mx = 0, istat = 5;
  ASSERT_EQ(dov::ICAT00(1, 1024, mx, 12, " ", istat, 2), 0) << printed();
  EXPECT_EQ(istat, 5);
  EXPECT_EQ(dov::NWFILE(1), 0);
  EXPECT_NE(printed().find(" Direct file opened: " + prefix + "SCR0012\n"), std::string::npos)
      << printed();
  EXPECT_EQ(dov::ICLO00(1), 0);

  write_bytes(path("seq.dat"), {1, 2, 3});
  istat = 1;
  ASSERT_EQ(dov::ICAT00(20, 2, mx, 31, path("seq.dat"), istat, 1), 0) << printed();
  EXPECT_EQ(istat, 0);
  EXPECT_EQ(mx, dov::kMaxSequentialLength);
  EXPECT_EQ(read_bytes(path("seq.dat.bak")).size(), 3u);
  std::vector<i64> rec{5, 6};
  dov::ITPO00(-20, rec);
  EXPECT_EQ(dov::NWFILE(20), 2);
  EXPECT_EQ(dov::ICLO00(20), 0);
}

TEST_F(ReviewCatalogue, AFailedCommitIsAFailure) {
  i64 mx = 0, istat = 1;
  ASSERT_EQ(dov::ICAT00(1, 1, mx, 11, path("c.dat"), istat, 2), 0);
  plat::fail_next(plat::Sys::Fsync, EIO);
  EXPECT_LT(dov::ICOM00(1), 0);
  EXPECT_EQ(dov::ICOM00(1), 0);
  EXPECT_EQ(dov::ICLO00(1), 0);
}

// A word address that cannot be a position of the file is an error status, never an overflow.
// IOUT00 adds the request to IPOS before the file layer sees it (signed overflow).
TEST_F(ReviewCatalogue, TransferAtTheLastWordAddressesIsRefused) {
  i64 mx = 0, istat = 1;
  ASSERT_EQ(dov::ICAT00(1, 1, mx, 11, path("o.dat"), istat, 2), 0);
  std::vector<i64> buf(4);
  EXPECT_LT(dov::IOUT00(1, 4, buf, kMax - 1, 1), 0);
  EXPECT_LT(dov::IINP00(1, 4, buf, kMax - 1, 1), 0);
}

class ReviewPool : public DovTest {
 protected:
  void SetUp() override {
    DovTest::SetUp();
    open_system(1, 20000, 1024);
    dov::PkMRC(19) = 0;
    std::vector<i64> one{7};
    i64 ip = 1;
    ASSERT_EQ(dov::IBWT02(19, 1, one, ip), 1) << printed();  // block 0 in a changed buffer
  }
};

TEST_F(ReviewPool, ALookupFailureIsNotAMiss) {
  i64 nw = 5;
  EXPECT_EQ(dov::IBTS02(19, -1, 0, nw), dov::kLookupError);
  nw = 5;
  EXPECT_GT(dov::IBTS02(19, 3, 0, nw), 0);
  EXPECT_EQ(nw, 0);
}

// Word pointers start at 1. A pointer below 1 (from a damaged pointer table, say) must be
// refused before anything is copied: IBWT02 takes block 0 for pointers -NWR+2 .. 0 and copies
// the words at a negative offset in front of the buffer's data, over its header and the
// buffer below it.
TEST_F(ReviewPool, WritesBelowPointerOneLeaveTheBufferAreaAlone) {
  const std::vector<i64> before = dov::Area().ba;
  for (const i64 start : {i64{0}, i64{-99}}) {
    std::vector<i64> w{5, 6};
    i64 ip = start;
    EXPECT_LT(dov::IBWT02(19, 2, w, ip), 0) << start;
    EXPECT_EQ(ip, start);
    EXPECT_TRUE(dov::Area().ba == before) << start;
  }
}

// The same for reads and for pointers beyond the file: a write behind the maximum length
// (LZERO 0 here, else the unchecked write first clears every block up to it, which for a
// wild pointer does not end before the disk is full), and pointers so large that IP + NW
// leaves the 64-bit range (the MRC check of IBRD02 subtracts them from MRC: signed overflow).
TEST_F(ReviewPool, PointersOutsideTheFileAreRefusedWithoutOverflow) {
  i64 v = 0;
  dov::IDHS00("LZERO", v, 1);
  const i64 kmax = dov::PkMaxLength(19);
  ASSERT_GT(kmax, 0);
  struct Case { bool write; i64 ip, nw; };
  const Case cases[] = {{false, 0, 1}, {false, -99, 2},  {false, kMax, 10},
                        {true, 0, 1},  {true, kmax + 1, 1}, {true, kMax, 10}};
  for (const Case& c : cases) {
    std::vector<i64> w(static_cast<std::size_t>(c.nw), 1);
    i64 ip = c.ip;
    EXPECT_LT(c.write ? dov::IBWT02(19, c.nw, w, ip) : dov::IBRD02(19, c.nw, w, ip), 0) << c.ip;
    EXPECT_EQ(ip, c.ip);
  }
}

}  // namespace
}  // namespace dovtest
