// Buffer pool and buffered word transfers.
#include <cerrno>
#include <map>

#include "tests/dov/dov_fixture.h"

namespace dovtest {
namespace {

class Pool : public DovTest {
 protected:
  // MD-files 1..N on scratch files directly behind each other (NEXT = 19 N + 1).
  void md_files(i64 n, i64 lengt, i64 nwr) {
    dov::Params().LENGT = lengt;
    std::vector<i64> mnws(static_cast<std::size_t>(n), 1), units, len(static_cast<std::size_t>(n));
    for (i64 j = 0; j < n; ++j) units.push_back(11 + j);
    i64 w = nwr;
    dov::MDOP00(n, w, mnws, units, len);
    ASSERT_EQ(dov::Params().IERR, 0) << printed();
    for (i64 j = 1; j <= n; ++j) dov::PkMRC(19 * j) = 0;
  }
  std::vector<i64> free_chain() {
    std::vector<i64> out;
    const i64 ix = dov::Area().IXHASH;
    for (i64 x = dov::Fwd(ix); x != ix && out.size() < 1000; x = dov::Fwd(x)) out.push_back(x);
    return out;
  }
  std::vector<i64> list_of(i64 indx) {
    std::vector<i64> out;
    for (i64 x = dov::Fwd(indx); x != indx && out.size() < 1000; x = dov::Fwd(x)) out.push_back(x);
    return out;
  }
};

TEST_F(Pool, LayoutOfTheBuffersAndTheHashTable) {
  struct Case { i64 lengt, lenext; i64 ierr, nbuf, nwhash, first; };
  const Case cases[] = {
      {20000, 0, 0, 19, 59, 166},       {1000000, 0, 0, 968, 2909, 3016},
      {3397, 0, -5, 2, 0, 0},           {3398, 0, 0, 2, 11, 118},
      {20000, 5000, 0, 23, 71, 0},      {20000, 3090, 0, 22, 0, 0},
      {20000, 3089, 0, 19, 67, 174},
  };
  for (const Case& c : cases) {
    dov::dovpar_reset_for_tests();
    dov::dovarea_reset_for_tests();
    dov::dovpool_reset_for_tests();
    dov::Params().IW = kPrintUnit;
    dov::Params().LENGT = c.lengt;
    dov::Params().LENEXT = c.lenext;
    ASSERT_TRUE(dov::ClearArea());
    dov::Area().NEXT = 100;
    dov::BUOP01();
    const std::string what = std::to_string(c.lengt) + "/" + std::to_string(c.lenext);
    EXPECT_EQ(dov::Params().IERR, c.ierr) << what;
    EXPECT_EQ(dov::Area().NBUF, c.nbuf) << what;
    if (c.ierr != 0) continue;
    EXPECT_EQ(dov::Area().IXHASH, 102) << what;
    if (c.nwhash) {
      EXPECT_EQ(dov::Area().NWHASH, c.nwhash) << what;
    }
    if (c.first) {
      EXPECT_EQ(dov::Area().NEXT, c.first) << what;
    }
    const auto chain = free_chain();
    ASSERT_EQ(static_cast<i64>(chain.size()), c.nbuf) << what;
    for (std::size_t k = 1; k < chain.size(); ++k) EXPECT_LT(chain[k - 1], chain[k]) << what;
  }
  EXPECT_NE(printed().find("Insufficient buffer area: LENGTH=  3397"), std::string::npos);
}

TEST_F(Pool, AnAreaAfterAResetIsEmptyAndItsNextClearingLeavesEveryWordZero) {
  // The reset keeps the words' memory for the next clearing: whatever was written before, and
  // whether the next length is the same, a smaller or a larger one, the area comes back as new.
  for (i64 lengt : {20000, 20000, 5000, 30000, 30000}) {
    dov::Params().LENGT = lengt;
    ASSERT_TRUE(dov::ClearArea());
    auto& ba = dov::Area().ba;
    ASSERT_EQ(static_cast<i64>(ba.size()), lengt + 2);
    EXPECT_EQ(ba[1], 19);
    for (std::size_t k = 2; k < ba.size(); ++k) ASSERT_EQ(ba[k], 0) << lengt << " word " << k;
    for (std::size_t k = 0; k < ba.size(); ++k) ba[k] = static_cast<i64>(k) + 7;
    dov::Area().NEXT = 500;
    dov::dovarea_reset_for_tests();
    EXPECT_TRUE(dov::Area().ba.empty());
    EXPECT_EQ(dov::Area().NEXT, 0);
  }
}

TEST_F(Pool, StealsTheLeastRecentlyUsedBufferAndWritesChangedOnesFirst) {
  md_files(3, 20000, 1024);
  dov::BUOP01();
  ASSERT_EQ(dov::Area().IXHASH, 60);
  ASSERT_EQ(dov::Area().NEXT, 124);
  ASSERT_EQ(dov::Area().NBUF, 19);
  // MD-file 1 takes all 19 buffers: block 0 written (buffer 124), the others read.
  i64 ip = 1;
  std::vector<i64> one{77};
  ASSERT_EQ(dov::IBWT02(19, 1, one, ip), 1);
  dov::PkMRC(19) = 19 * 1024;
  std::vector<i64> w(1);
  for (i64 b = 1; b < 19; ++b) {
    ip = b * 1024 + 1;
    ASSERT_EQ(dov::IBRD02(19, 1, w, ip), 1);
  }
  EXPECT_TRUE(free_chain().empty());
  EXPECT_EQ(dov::BufOwner(124), 19);  // changed
  // MD-file 2 steals 124, which is written back first.
  dov::PkMRC(38) = 1;
  ip = 1;
  ASSERT_EQ(dov::IBRD02(38, 1, w, ip), 1);
  EXPECT_EQ(dov::BufOwner(124), -38);
  std::vector<i64> disk(1024);
  ASSERT_EQ(dov::IOUT00(1, 1024, disk, 0, 1), 1024);
  EXPECT_EQ(disk[0], 77);
  // A hit puts 1153 first in MD-file 1's list; MD-file 3 then steals 2182 without a write.
  ip = 1025;
  ASSERT_EQ(dov::IBRD02(19, 1, w, ip), 1);
  EXPECT_EQ(list_of(19).front(), 1153);
  dov::PkMRC(57) = 1;
  ip = 1;
  ASSERT_EQ(dov::IBRD02(57, 1, w, ip), 1);
  EXPECT_EQ(dov::BufOwner(2182), -57);
  EXPECT_EQ(list_of(57), std::vector<i64>{2182});
}

TEST_F(Pool, LookupAnswersTheBufferOrTheNextBufferedBlock) {
  md_files(1, 20000, 1024);
  dov::BUOP01();
  dov::PkMRC(19) = 4096;
  std::vector<i64> w(1);
  i64 ip = 1025;
  ASSERT_EQ(dov::IBRD02(19, 1, w, ip), 1);
  const i64 q = list_of(19).front();
  i64 nw = 2000;
  EXPECT_EQ(dov::IBTS02(19, 10, 0, nw), -q);
  EXPECT_EQ(nw, 1014);
  nw = 500;
  EXPECT_EQ(dov::IBTS02(19, 10, 0, nw), 0);
  EXPECT_EQ(nw, 500);
  nw = 7;
  EXPECT_EQ(dov::IBTS02(19, 1030, 0, nw), q);
  EXPECT_EQ(nw, 0);
}

TEST_F(Pool, TransfersOfWordsAtPointers) {
  md_files(1, 20000, 1024);
  dov::BUOP01();
  // Reads are allowed up to one word beyond the written length.
  dov::PkMRC(19) = 100;
  std::vector<i64> w(10);
  i64 ip = 101;
  EXPECT_EQ(dov::IBRD02(19, 1, w, ip), 1);
  EXPECT_EQ(ip, 102);
  EXPECT_EQ(dov::IBRD02(19, 1, w, ip), -20);
  EXPECT_EQ(ip, 102);
  EXPECT_EQ(dov::IBRD02(19, -1, w, ip), -4);
  EXPECT_EQ(dov::IBRD02(19, 11, w, ip), -4);  // more words than the array holds
  EXPECT_EQ(dov::IBRD02(19, 0, w, ip), 0);
  // A write far beyond the written blocks clears the blocks it skips.
  dov::PkMRC(19) = 0;
  std::vector<i64> one{5};
  ip = 3000;
  ASSERT_EQ(dov::IBWT02(19, 1, one, ip), 1);
  EXPECT_EQ(dov::PkMRC(19), 3000);
  EXPECT_EQ(dov::NWFILE(1), 2048);  // blocks 0 and 1024 written as zero blocks
  ip = 1020;
  ASSERT_EQ(dov::IBRD02(19, 10, w, ip), 10);
  EXPECT_EQ(ip, 1030);
  ip = 2995;
  ASSERT_EQ(dov::IBRD02(19, 6, w, ip), 6);
  EXPECT_EQ(w[4], 0);
  EXPECT_EQ(w[5], 5);
}

TEST_F(Pool, DirectTransfersStayConsistentWithChangedBuffers) {
  md_files(1, 20000, 1024);
  dov::BUOP01();
  const i64 n = 20480;
  std::vector<i64> data(n);
  for (i64 k = 0; k < n; ++k) data[k] = k + 1;
  i64 ip = 1;
  ASSERT_EQ(dov::IBWT02(19, n, data, ip), n);
  EXPECT_EQ(dov::PkMRC(19), n);
  EXPECT_EQ(list_of(19).size(), 0u);  // all direct
  // Change a word of block 2048 in a buffer, then read everything directly again.
  std::vector<i64> one{-9};
  ip = 2049 + 7;
  ASSERT_EQ(dov::IBWT02(19, 1, one, ip), 1);
  std::vector<i64> back(20000);
  ip = 1;
  ASSERT_EQ(dov::IBRD02(19, 20000, back, ip), 20000);
  for (i64 k = 0; k < 20000; ++k)
    ASSERT_EQ(back[k], k == 2048 + 7 ? -9 : k + 1) << k;
  // A direct write over blocks that sit in buffers: the first is written into, the later
  // ones are discarded before the file is written.
  ip = 4097;
  ASSERT_EQ(dov::IBRD02(19, 1, back, ip), 1);
  ip = 1;
  std::vector<i64> again(n, 3);
  ASSERT_EQ(dov::IBWT02(19, n, again, ip), n);
  for (i64 x : list_of(19)) EXPECT_NE(dov::BufAddr(x), 4096);
  ip = 1;
  ASSERT_EQ(dov::IBRD02(19, 20000, back, ip), 20000);
  for (i64 k = 0; k < 20000; ++k) ASSERT_EQ(back[k], 3) << k;
}

// Random runs of words through a pool of 6 small buffers against a plain model, direct
// transfers included; then the pool is closed, the file reopened and checked again.
TEST_F(Pool, RandomTransfersMatchAModelAcrossCloseAndReopen) {
  i64 v = 64;
  dov::IDHS00("NWR", v, 1);
  v = 300;
  dov::IDHS00("DIRTRA", v, 1);
  md_files(1, 64 * 6 + 6 * 5 + 19 + 3 * 20 + 260, 64);
  dov::BUOP01();
  ASSERT_EQ(dov::Params().IERR, 0) << printed();
  ASSERT_LE(dov::Area().NBUF, 8);
  attach_named(1, path("model.dat"), 1, 0);
  std::vector<i64> model;
  std::mt19937_64 rng(12345);
  const i64 span_words = 64 * 50;
  for (int step = 0; step < 3000; ++step) {
    const bool write = model.empty() || rng() % 2 == 0;
    const i64 n = 1 + static_cast<i64>(rng() % (rng() % 8 == 0 ? 700 : 90));
    if (write) {
      const i64 at = static_cast<i64>(rng() % span_words);
      std::vector<i64> words(n);
      for (i64& w : words) w = static_cast<i64>(rng());
      i64 ip = at + 1;
      ASSERT_EQ(dov::IBWT02(19, n, words, ip), n) << printed();
      ASSERT_EQ(ip, at + 1 + n);
      if (static_cast<i64>(model.size()) < at + n) model.resize(at + n, 0);
      std::copy(words.begin(), words.end(), model.begin() + at);
    } else {
      const i64 at = static_cast<i64>(rng() % model.size());
      const i64 m = std::min<i64>(n, static_cast<i64>(model.size()) - at);
      std::vector<i64> words(m);
      i64 ip = at + 1;
      ASSERT_EQ(dov::IBRD02(19, m, words, ip), m) << printed();
      for (i64 k = 0; k < m; ++k) ASSERT_EQ(words[k], model[at + k]) << "step " << step;
    }
  }
  ASSERT_EQ(dov::PkMRC(19), static_cast<i64>(model.size()));
  dov::CLOS02();
  ASSERT_EQ(dov::Params().IERR, 0);
  EXPECT_EQ(free_chain().size(), static_cast<std::size_t>(dov::Area().NBUF));
  attach_named(1, path("model.dat"), 2, static_cast<i64>(model.size()));
  std::vector<i64> all(model.size());
  i64 ip = 1;
  ASSERT_EQ(dov::IBRD02(19, static_cast<i64>(all.size()), all, ip), static_cast<i64>(all.size()));
  EXPECT_EQ(all, model);
}

TEST_F(Pool, WordsBeyondFourGibibytesThroughThePool) {
  md_files(1, 20000, 1024);
  dov::BUOP01();
  attach_named(1, path("big.dat"), 1, 0);
  i64 v = 0;
  dov::IDHS00("LZERO", v, 1);  // no clearing of the 8 GiB hole: the file stays sparse
  const i64 far = (i64{1} << 30) + 100;
  std::vector<i64> w{11, 22, 33};
  i64 ip = far;
  ASSERT_EQ(dov::IBWT02(19, 3, w, ip), 3);
  dov::CLOS02();
  ASSERT_EQ(dov::Params().IERR, 0);
  attach_named(1, path("big.dat"), 2, far + 2);
  std::vector<i64> r(3);
  ip = far;
  ASSERT_EQ(dov::IBRD02(19, 3, r, ip), 3);
  EXPECT_EQ(r, w);
  EXPECT_GT(fs::file_size(path("big.dat")), std::uintmax_t{8} << 30);
}

TEST_F(Pool, FailedWriteBackKeepsTheBufferChangedAndLinked) {
  md_files(1, 20000, 1024);
  dov::BUOP01();
  const i64 nbuf = dov::Area().NBUF;
  std::vector<i64> one{1};
  for (i64 b = 0; b < nbuf; ++b) {
    one[0] = 100 + b;
    i64 ip = b * 1024 + 1;
    ASSERT_EQ(dov::IBWT02(19, 1, one, ip), 1);
  }
  // The next block needs a steal; its write-back meets a full disk.
  plat::fail_next(plat::Sys::Write, plat::kDovNoSpace);
  one[0] = 999;
  i64 ip = nbuf * 1024 + 1;
  EXPECT_EQ(dov::IBWT02(19, 1, one, ip), -6);
  EXPECT_EQ(dov::Params().IERR, -7);
  EXPECT_EQ(list_of(19).size(), static_cast<std::size_t>(nbuf));
  for (i64 x : list_of(19)) EXPECT_EQ(dov::BufOwner(x), 19);
  dov::Params().IERR = 0;
  // The pool close tries every buffer, keeps the one that failed and reports the failure.
  plat::fail_next(plat::Sys::Write, EIO);
  dov::CLOS02();
  EXPECT_EQ(dov::Params().IERR, -1);
  std::size_t kept = 0;
  for (i64 x : list_of(19)) kept += dov::BufOwner(x) == 19;
  EXPECT_EQ(kept, 1u);
  std::vector<i64> disk(1024);
  for (i64 b = 1; b < nbuf; ++b) {
    ASSERT_EQ(dov::IOUT00(1, 1024, disk, b * 1024, 1), 1024);
    EXPECT_EQ(disk[0], 100 + b);
  }
}

#if MARLINEX_CHECKS
// A count of changed buffers that has gone below zero ends the run at the next lookup.
TEST_F(Pool, ABrokenRuleEndsTheRunInTheCheckingBuild) {
  md_files(1, 20000, 1024);
  dov::BUOP01();
  dov::BUST02(0, 19, -1);
  i64 nw = 1;
  EXPECT_DEATH((void)dov::IBTS02(19, 1, 0, nw), "CHECK FAILED: pool rule 6: a file's count of changed buffers");
}
#endif

TEST_F(Pool, ALoopedBufferListEndsTheWalks) {
  md_files(1, 20000, 1024);
  dov::BUOP01();
  std::vector<i64> one{1};
  for (i64 b = 0; b < 4; ++b) {
    i64 ip = b * 1024 + 1;
    ASSERT_EQ(dov::IBWT02(19, 1, one, ip), 1);
  }
  const auto list = list_of(19);
  dov::Fwd(list.back()) = list.front();  // never returns to the head
  EXPECT_EQ(dov::FlushBuffers(19), -2);
  dov::HCHK02();
  EXPECT_EQ(dov::Params().IERR, -204);
  EXPECT_NE(printed().find("CHAIN OF BUFFERS IS LINKED IN LOOP."), std::string::npos);
  EXPECT_NE(printed().find("     Hashing table size    59"), std::string::npos);
}

}  // namespace
}  // namespace dovtest
