// Statistics of modified buffers per file, against a count taken by walking the pool.
#include "dov/dovmdw.h"
#include "tests/dov/dov_fixture.h"

namespace dovtest {
namespace {

class ModifiedCounts : public DovTest {
 protected:
  // Buffers of the pool whose owner word marks them changed for the file of packet INDX.
  static i64 walked(i64 indx) {
    const dov::DovArea& a = dov::Area();
    i64 n = 0;
    for (i64 k = 0; k < a.NBUF; ++k)
      if (dov::BufOwner(a.NEXT + k * dov::LNGTBF()) == indx) ++n;
    return n;
  }
  static std::vector<i64> files() { return {19, dov::Area().master_indx, dov::Area().cdb}; }
  static void expect_counts(const std::string& when) {
    for (const i64 indx : files())
      EXPECT_EQ(dov::ModifiedBuffers(indx), walked(indx)) << when << " packet " << indx;
  }
};

TEST_F(ModifiedCounts, CountsFollowTheBuffersThroughWritesStealsFlushAndClose) {
  open_storage(1, 30000, 1024, 20);
  i64 sw = 1;
  dov::IDHS00("IPSWCD", sw, 1);
  ASSERT_LT(dov::Area().NBUF, 40);
  std::vector<i64> md(3000);
  for (i64 k = 0; k < 3000; ++k) md[static_cast<std::size_t>(k)] = k;
  i64 ipt = 1;
  dov::MAWI02(1, ipt, 3000, md);
  ASSERT_EQ(dov::Params().IERR, 0) << printed();
  expect_counts("after the MD-file write");
  EXPECT_EQ(dov::ModifiedBuffers(19), 3);
  // More pages than buffers: pages and index blocks are written back as buffers are stolen,
  // and read back from the CD-file.
  i64 most_pages = 0;
  for (i64 ia = 11; ia <= 16; ++ia) {
    std::vector<i64> w(5000, ia);
    i64 ip = 1;
    dov::NCDW01(ia, ip, 5000, w);
    ASSERT_EQ(dov::Params().IERR, 0) << printed();
    expect_counts("after writing CD-array " + std::to_string(ia));
    most_pages = std::max(most_pages, dov::ModifiedBuffers(dov::Area().cdb));
  }
  EXPECT_GT(most_pages, 3);
  for (i64 ia = 11; ia <= 16; ++ia) {
    std::vector<i64> r(5000);
    i64 ip = 1;
    dov::NCDR01(ia, ip, 5000, r);
    ASSERT_EQ(dov::Params().IERR, 0) << printed();
    EXPECT_EQ(r, std::vector<i64>(5000, ia));
    i64 at = 4000;
    const std::vector<i64> one{-ia};
    dov::NCDW01(ia, at, 1, one);
    expect_counts("after reading CD-array " + std::to_string(ia));
  }
  ipt = 2049;
  dov::MAWI02(1, ipt, 10, md);
  EXPECT_EQ(dov::ModifiedBuffers(19), 1);
  dov::FLSH02(1);
  ASSERT_EQ(dov::Params().IERR, 0) << printed();
  EXPECT_EQ(dov::ModifiedBuffers(19), 0);
  expect_counts("after the flush");
  dov::MACL02(0);
  for (const i64 indx : files()) EXPECT_EQ(dov::ModifiedBuffers(indx), 0) << indx;
  expect_counts("after the close");
}

TEST_F(ModifiedCounts, MarksThatNameNoFileMoveNothing) {
  open_system(1, 20000, 1024);
  dov::BUST02(0, 19, 2);
  dov::BUST02(19, 19, 5);
  EXPECT_EQ(dov::ModifiedBuffers(19), 2);
  dov::BUST02(19, -19, 1);  // written back: the buffer is unchanged
  dov::BUST02(-19, 38, 1);  // an unchanged buffer names no file
  EXPECT_EQ(dov::ModifiedBuffers(19), 1);
  EXPECT_EQ(dov::ModifiedBuffers(38), 1);
  dov::BUST02(19, 0, 1);
  dov::BUST02(38, 0, 1);
  EXPECT_EQ(dov::ModifiedBuffers(19), 0);
  EXPECT_EQ(dov::ModifiedBuffers(38), 0);
}

}  // namespace
}  // namespace dovtest
