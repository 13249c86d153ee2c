// CD-arrays on a master file and a CD-file: block layout on the files, runs read and written
// under a small pool against a model, fills, runs handed out and given back, the block lookup
// giving its lent pages back after a failure.
#include <map>

#include "tests/dov/dov_fixture.h"

namespace dovtest {
namespace {

class CdArray : public DovTest {
 protected:
  i64& ierr() { return dov::Params().IERR; }
  i64 master() { return dov::Area().master_indx; }
  i64 cdb() { return dov::Area().cdb; }
  i64 desc(i64 ia) { return cdb() + 4 * ia; }

  // Word POINTER of the file behind packet INDX as it stands on the disk (after CLOS02).
  i64 file_word(i64 indx, i64 pointer) {
    const i64 nwr = dov::Params().NWR;
    std::vector<i64> block(static_cast<std::size_t>(nwr));
    const i64 addr = (pointer - 1) / nwr * nwr;
    EXPECT_EQ(dov::IOUT00(dov::PkUNIT(indx), nwr, block, addr, indx - 18), nwr);
    return block[static_cast<std::size_t>(pointer - 1 - addr)];
  }
  void write_one(i64 ia, i64 pos, i64 value) {
    const std::vector<i64> w{value};
    dov::NCDW01(ia, pos, 1, w);
  }
};

// The CD storage lives in scratch files: a restart (NSF below 0) with CD-arrays, on files or in
// memory, is refused before anything is opened; one without CD-arrays opens its save file.
TEST_F(CdArray, RestartWithCdArraysIsRefused) {
  i64 v = 200000;
  dov::IDHS00("LENGT", v, 1);
  struct Case {
    const char* name;
    i64 ncda, nmdf;
    std::vector<i64> mcdfu;
    i64 ierr;
  };
  const Case cases[] = {{"CD-arrays on files", 10, 1, {15, 16}, -1},
                        {"CD-arrays in memory", 10, 0, {0, 0}, -1},
                        {"no CD-arrays", 0, 0, {0, 0}, 0}};
  for (const Case& c : cases) {
    dov::dov_reset_all_for_tests();
    dov::Params().IW = kPrintUnit;
    const std::size_t before = printed().size();
    i64 ncda = c.ncda, nsf = -1, nwr = 1024;
    std::vector<i64> mnwsr{64}, mnws(static_cast<std::size_t>(c.nmdf), 1),
        mmdfu(static_cast<std::size_t>(c.nmdf), 11), msfu{0};
    dov::OPEN00(ncda, c.nmdf, nsf, nwr, mnwsr, mnws, c.mcdfu, mmdfu, msfu);
    const std::string out = printed().substr(before);
    EXPECT_EQ(ierr(), c.ierr) << c.name << out;
    EXPECT_EQ(dov::Params().is_open, c.ierr == 0) << c.name;
    EXPECT_EQ(nsf, 1) << c.name;
    EXPECT_EQ(ncda, c.ncda) << c.name;
    EXPECT_EQ(out.find("CD STORAGE CANNOT BE RESTARTED FROM AN EARLIER RUN") != std::string::npos,
              c.ierr != 0) << c.name << out;
    EXPECT_EQ(out.find("ALLOCATION ACCOUNT MODIFIED"), std::string::npos) << c.name << out;
    if (c.ierr == 0) {
      EXPECT_EQ(dov::Params().NSF, 1) << c.name;
    }
  }
}

TEST_F(CdArray, BlocksAndDirectoryOnTheFilesFollowTheirLayout) {
  open_storage(2, 8000, 1024, 12);
  EXPECT_NE(printed().find("MASTER-FILE AND CD-FILE OPENED ON UNITS"), std::string::npos);
  const i64 base = dov::Area().cd_blocks * 1024;  // blocks the account store took already
  const std::vector<i64> w{42};
  i64 ip = 3000;
  dov::NCDW01(1, ip, 1, w);
  ASSERT_EQ(ierr(), 0) << printed();
  EXPECT_EQ(ip, 3001);
  EXPECT_EQ(dov::BA(desc(1) + 1), 3000);  // written length
  // Blocks 0, 1, 2 of CD-array 1 with their headers; the directory is master block 0.
  dov::CLOS02();
  ASSERT_EQ(ierr(), 0);
  for (i64 k = 0; k < 3; ++k) EXPECT_EQ(file_word(master(), 4 + k), base + 1 + 1024 * k);
  const i64 heads[3][3] = {{1, 0, base + 1025}, {1022, base + 1, base + 2049}, {2043, base + 1025, 0}};
  for (i64 k = 0; k < 3; ++k)
    for (i64 j = 0; j < 3; ++j) EXPECT_EQ(file_word(cdb(), base + 1 + 1024 * k + j), heads[k][j]);
  EXPECT_EQ(dov::ICDR00(1, 3000), 42);
  // The offset of a position in its block.
  EXPECT_EQ(dov::IWRB01(1, 3000, desc(1)), 957);
  EXPECT_EQ(dov::Fwd(cdb()), cdb());  // nothing stays lent
  // Reading beyond the written length.
  EXPECT_EQ(dov::ICDR00(1, 3001), 0);
  EXPECT_EQ(ierr(), -3);
  ierr() = 0;
  std::vector<i64> two(2);
  ip = 3000;
  dov::NCDR01(1, ip, 2, two);
  EXPECT_EQ(ierr(), -3);
  EXPECT_EQ(ip, 3000);
  EXPECT_NE(printed().find(" *** Attempt to read outside written data."), std::string::npos);
}

TEST_F(CdArray, RunsUnderASmallPoolMatchAModelAcrossOverflowIndexBlocks) {
  open_storage(1, 760, 64, 12);  // blocks of 61 words, a pool of a few buffers
  ASSERT_LE(dov::Area().NBUF, 8);
  std::map<std::pair<i64, i64>, i64> model;
  std::mt19937_64 rng(7);
  const i64 arrays[] = {1, 2, 5, 9, 11, 12};
  i64 high[13] = {};
  for (int step = 0; step < 600; ++step) {
    const i64 ia = arrays[rng() % 6];
    const i64 pos = 1 + static_cast<i64>(rng() % 9000);  // beyond 61 * 61: overflow blocks
    const i64 n = 1 + static_cast<i64>(rng() % 150);
    std::vector<i64> w(static_cast<std::size_t>(n));
    for (i64 k = 0; k < n; ++k) {
      w[static_cast<std::size_t>(k)] = static_cast<i64>(rng());
      model[{ia, pos + k}] = w[static_cast<std::size_t>(k)];
    }
    i64 ip = pos;
    dov::NCDW01(ia, ip, n, w);
    ASSERT_EQ(ierr(), 0) << printed();
    ASSERT_EQ(ip, pos + n);
    high[ia] = std::max(high[ia], pos + n - 1);
  }
  for (const i64 ia : arrays) {
    ASSERT_EQ(dov::BA(desc(ia) + 1), high[ia]);
    std::vector<i64> all(static_cast<std::size_t>(high[ia]));
    i64 ip = 1;
    dov::NCDR01(ia, ip, high[ia], all);
    ASSERT_EQ(ierr(), 0) << printed();
    for (i64 k = 1; k <= high[ia]; ++k) {
      auto it = model.find({ia, k});
      ASSERT_EQ(all[static_cast<std::size_t>(k - 1)], it == model.end() ? 0 : it->second)
          << ia << " " << k;
    }
  }
  for (const auto& [key, value] : model) ASSERT_EQ(dov::ICDR00(key.first, key.second), value);
  EXPECT_GT(dov::Area().master_blocks, 12);  // overflow index blocks were added
}

TEST_F(CdArray, FillsAndRunsHandedOutAndGivenBack) {
  open_storage(1, 20000, 1024, 12);
  i64 ip = 5;
  dov::CDAC01(3, ip, 601, -9);
  ASSERT_EQ(ierr(), 0);
  EXPECT_EQ(ip, 606);
  std::vector<i64> got(601);
  ip = 5;
  dov::NCDR01(3, ip, 601, got);
  EXPECT_EQ(got, std::vector<i64>(601, -9));
  ip = 1;
  dov::CDAC01(3, ip, -1, 0);
  EXPECT_EQ(ierr(), -1);
  EXPECT_NE(printed().find(" *** Input argument in error."), std::string::npos);
  ierr() = 0;

  EXPECT_EQ(dov::IACD03(4, 0), 1);
  EXPECT_EQ(dov::IACD03(4, 100), 1);
  EXPECT_EQ(dov::IACD03(4, 50), 101);
  EXPECT_EQ(dov::IACD03(4, 0), 151);
  dov::RECD03(4, 1, 100);  // not the last run: nothing given back, nothing said
  EXPECT_EQ(ierr(), 0);
  EXPECT_EQ(dov::IACD03(4, 0), 151);
  dov::RECD03(4, 101, 50);
  EXPECT_EQ(dov::IACD03(4, 0), 101);
  dov::RECD03(4, 101, 60);
  EXPECT_EQ(ierr(), -3);
  EXPECT_NE(printed().find("FIRST FREE ELEMENT IN CD-ARRAY:   101"), std::string::npos);
  ierr() = 0;
  // A table that lost its position hands out nothing.
  const i64 t = dov::ICDR00(10, 10);
  write_one(10, t + 3, 0);
  EXPECT_EQ(dov::IACD03(4, 10), 0);
  EXPECT_EQ(ierr(), -1);
  ierr() = 0;
  EXPECT_EQ(dov::IACD03(4, 0), 0);  // the position stays as it was
  EXPECT_GT(dov::CDAV01(4, 1), 1000000);
}

TEST_F(CdArray, ALookupThatFailsGivesItsPagesBackAndChecksTheBlockItFetched) {
  open_storage(1, 20000, 64, 12);
  std::vector<i64> w(200, 5);
  i64 ip = 1;
  dov::NCDW01(2, ip, 200, w);  // blocks 0..3
  ASSERT_EQ(ierr(), 0);
  const i64 d = desc(2);
  ASSERT_NE(dov::Fwd(d), d);
  // The directory entry of block 6 points at block 1 of the array: the fetched block is not
  // the one asked for.
  dov::CLOS02();
  const i64 blk1 = file_word(master(), 64 + 5);
  const std::vector<i64> bad{blk1};
  i64 at = 64 + 10;
  ASSERT_EQ(dov::IBWT02(master(), 1, bad, at), 1);
  EXPECT_LT(dov::IWRB01(2, 6 * 61 + 1, d), 0);
  EXPECT_NE(printed().find("Error reading from CD-file."), std::string::npos);
  EXPECT_EQ(dov::Fwd(cdb()), cdb());
  EXPECT_NE(dov::Fwd(d), d);  // the pages are back with their array
  // A negative pointer in the index.
  const std::vector<i64> negative{-5};
  at = 64 + 11;
  ASSERT_EQ(dov::IBWT02(master(), 1, negative, at), 1);
  EXPECT_EQ(dov::IWRB01(2, 7 * 61 + 1, d), -2);
  EXPECT_EQ(dov::Fwd(cdb()), cdb());
  // The array's own words are untouched.
  std::vector<i64> back(200);
  ip = 1;
  dov::NCDR01(2, ip, 200, back);
  EXPECT_EQ(back, w);
}

TEST_F(CdArray, VirtualMemoryHoldsEveryArrayAsFarAsItIsWritten) {
  // Opened first (as the start-up cannot: it refuses negative units), then the pool.
  i64 v = 20000;
  dov::IDHS00("LENGT", v, 1);
  i64 ncda = 3, nwr = 1024;
  const std::vector<i64> units{-1, 0};
  dov::CDOP00(ncda, nwr, units);
  ASSERT_EQ(ierr(), 0) << printed();
  dov::BUOP01();
  ASSERT_EQ(ierr(), 0) << printed();
  EXPECT_NE(printed().find("CD-STORAGE OPENED IN VIRTUAL MEMORY FOR    3 CD-ARRAYS IN    3 BUFFERS"),
            std::string::npos) << printed();
  // Far beyond one location and across what would be several pages.
  std::vector<i64> run(5000);
  for (std::size_t k = 0; k < run.size(); ++k) run[k] = static_cast<i64>(k * 7) - 3;
  i64 ip = 1;
  dov::NCDW01(2, ip, 5000, run);
  ASSERT_EQ(ierr(), 0) << printed();
  EXPECT_EQ(ip, 5001);
  EXPECT_EQ(dov::BA(desc(2) + 1), 5000);  // the written length
  ip = 10;
  write_one(3, ip, 99);
  std::vector<i64> back(5000);
  ip = 1;
  dov::NCDR01(2, ip, 5000, back);
  EXPECT_EQ(back, run);
  EXPECT_EQ(dov::ICDR00(2, 4999), run[4998]);
  EXPECT_EQ(dov::ICDR00(3, 10), 99);
  EXPECT_EQ(dov::ICDR00(3, 9), 0);  // never written: IZERO
  i64 fill_at = 11;
  dov::CDAC01(3, fill_at, 601, -5);
  EXPECT_EQ(fill_at, 612);
  EXPECT_EQ(dov::ICDR00(3, 611), -5);
  ASSERT_EQ(ierr(), 0) << printed();
  // Reads beyond the written length, and bad arguments, as on files.
  struct Row { i64 ia, ip, nw, code; };
  for (const Row r : {Row{1, 1, 1, -3}, Row{2, 5000, 2, -3}, Row{4, 1, 1, -2}, Row{2, 0, 1, -2}}) {
    ierr() = 0;
    i64 at = r.ip;
    std::vector<i64> w(2);
    dov::NCDR01(r.ia, at, r.nw, w);
    EXPECT_EQ(ierr(), r.code) << r.ia << " " << r.ip;
    EXPECT_EQ(at, r.ip);
  }
  ierr() = 0;
  EXPECT_EQ(dov::ICDR00(3, 612), 0);
  EXPECT_EQ(ierr(), -3);
  ierr() = 0;
}

}  // namespace
}  // namespace dovtest
