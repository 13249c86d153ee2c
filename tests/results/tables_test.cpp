// Pointer tables on a new addressable file: creation (temporary and permanent), extension,
// refusals, their header records, completion with chaining, and the record-area chunks.
#include <gtest/gtest.h>

#include <cstring>

#include "dov/dovalloc.h"
#include "dov/dovcda.h"
#include "res_fixture.h"

namespace {

using restest::ResTest;
using res::HW;
namespace hw = res::hw;

class Tables : public ResTest {
 protected:
  void SetUp() override {
    ResTest::SetUp();
    start();
    ASSERT_EQ(open("T.DUV", "NEW"), "EMPTY") << printed();
  }
  // The NWH integers of the header record of entry IND.
  static std::vector<std::int64_t> header_ints(int ind) {
    const std::int64_t nwh = ints(1, HW(ind, hw::IHDTAB) + 3, 1)[0];
    return ints(1, HW(ind, hw::IHDTAB) + 3, nwh);
  }
};

TEST_F(Tables, TemporaryAndPermanentTablesAreMade) {
  ASSERT_EQ(table("GNODE", {-1, 0, 0}, 1), 0);
  const int g = entry("GNODE");
  EXPECT_EQ(HW(g, hw::NWALL), -1);
  const int cda = static_cast<int>(HW(g, hw::IATAB));
  EXPECT_EQ(res::status_slot(cda).owner, "PTAB73");
  EXPECT_EQ(res::status_slot(cda).use.substr(0, 22), "POINTER TABLE GNODE   ");
  EXPECT_EQ(dov::ICDR00(cda, HW(g, hw::IPTAB)), 0);
  EXPECT_EQ(HW(g, hw::NRTAB), 131);

  ASSERT_EQ(table("IDENT", {1, 0, 0}, 20), 0);
  const int id = entry("IDENT");
  EXPECT_EQ(HW(id, hw::NRTAB), 120);
  EXPECT_EQ(HW(id, hw::IPTAB), HW(id, hw::IHDTAB) + 8);
  EXPECT_EQ(header_ints(id), (std::vector<std::int64_t>{5, 20, HW(id, hw::IPTAB), 0, 1}));

  struct Refusal { const char* name; std::array<int, 3> itab; int ntab, status; };
  for (const Refusal r : {Refusal{"BNDISPL", {50000, 50000, 0}, 52, -7335}, Refusal{"ODDTYPE", {1, 0, 0}, 14, -7312}}) {
    EXPECT_EQ(table(r.name, r.itab, r.ntab), r.status) << r.name;
  }
  EXPECT_NE(printed().find("     Maximum reference value exceeded. IDGR: BNDISPL"), std::string::npos);
  // Opening another file on the MD-file drops the old file's groups and gives their arrays back.
  ASSERT_EQ(open("U.DUV", "NEW"), "EMPTY");
  EXPECT_EQ(entry("GNODE"), 0);
  EXPECT_EQ(res::status_slot(cda).state, 0);
}

TEST_F(Tables, ExtensionCopiesTheSlotsAndRepointsTheSuperelement) {
  ASSERT_EQ(table("GNODE", {10, 0, 0}, 31), 0);
  int g = entry("GNODE");
  for (int k = 1; k <= 7; ++k) put_int(1, HW(g, hw::IPTAB) + k, 100 + k);
  HW(g, hw::NWTAB) = 7;
  ASSERT_EQ(save(1), 0) << printed();
  g = entry("GNODE");
  const std::int64_t slot = HW(g, hw::ISLTAB), old_header = HW(g, hw::IHDTAB);
  ASSERT_GT(slot, 0);
  EXPECT_EQ(ints(1, slot, 1)[0], old_header);
  EXPECT_EQ(table("GNODE", {5, 0, 0}, 31), 7333);  // below the slots in use
  EXPECT_EQ(table("GNODE", {10, 0, 0}, 31), 7310);  // the size it has
  EXPECT_EQ(HW(g, hw::IHDTAB), old_header);
  EXPECT_EQ(table("GNODE", {20, 0, 0}, 31), 7310);
  EXPECT_NE(HW(g, hw::IHDTAB), old_header);
  EXPECT_EQ(HW(g, hw::NWALL), 20);
  EXPECT_EQ(HW(g, hw::NWTAB), 7);
  const auto slots = ints(1, HW(g, hw::IPTAB) + 1, 8);
  EXPECT_EQ(slots, (std::vector<std::int64_t>{101, 102, 103, 104, 105, 106, 107, 0}));
  EXPECT_EQ(ints(1, slot, 1)[0], HW(g, hw::IHDTAB));
  EXPECT_EQ(close(), 0);
}

TEST_F(Tables, TheTwoHundredAndFirstGroupIsRefused) {
  for (int k = 1; k <= 200; ++k) ASSERT_EQ(table("G" + std::to_string(k), {1, 0, 0}, 1), 0) << k;
  EXPECT_EQ(table("G201", {1, 0, 0}, 1), -7334);
  EXPECT_EQ(res::layer().n, 200);
  EXPECT_NE(printed().find("     Too many pointer tables. IDGR: G201"), std::string::npos);
}

TEST_F(Tables, HeaderRecordsTakeTheCompatibleFormWhileThePackingFits) {
  struct Case { std::array<int, 3> itab; int ntab; std::int64_t nwh; };
  int k = 0;
  for (const Case c : {Case{{21473, 2, 0}, 52, 5}, Case{{21474, 2, 0}, 52, 7}, Case{{3, 99999, 0}, 52, 5},
                       Case{{3, 100000, 0}, 52, 7}, Case{{2147, 999, 1}, 3, 5}, Case{{2, 1000, 1}, 3, 9},
                       Case{{1, 1, 1000}, 3, 9}}) {
    const std::string name = "H" + std::to_string(++k);
    ASSERT_EQ(table(name, c.itab, c.ntab), 0) << name << printed();
    EXPECT_EQ(header_ints(entry(name))[0], c.nwh) << name;
  }
  // Type 152 in memory is 52 on the file; a later update changes the in-use word only.
  const int h1 = entry("H1");
  EXPECT_EQ(header_ints(h1)[1], 52);
  HW(h1, hw::NWTAB) = 12;
  HW(h1, hw::NWTAB2) = 2;
  int st = 9;
  res::PHED73("H1", h1, 2, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(header_ints(h1)[3], 12 * 100000 + 2);
  EXPECT_EQ(header_ints(h1)[4], 21473LL * 100000 + 2);
  // Restoring the compatible form unpacks the sizes.
  std::array<std::int64_t, res::kEntryWords + 1> e{};
  const std::int64_t rec[] = {5, 52, 99, 12 * 100000 + 7, 20 * 100000 + 9};
  res::restore_entry(e, rec, "H1");
  EXPECT_EQ(e[hw::NWTAB], 12);
  EXPECT_EQ(e[hw::NWTAB2], 7);
  EXPECT_EQ(e[hw::NWALL], 20);
  EXPECT_EQ(e[hw::NWALL2], 9);
}

// Five records of a two-reference group with the reference values (1,1), (1,2), (2,1), (2,2),
// (1,1), written behind their chain words, listed in a temporary table, completed.
struct Completion {
  std::vector<std::int64_t> records;  // data pointers (single words)
  int status = 0;
};

Completion complete_five(const char* name, int code) {
  Completion c;
  EXPECT_EQ(ResTest::table(name, {0, 0, 0}, code), 0);
  const int ind = ResTest::entry(name);
  const float refs[5][2] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {1, 1}};
  for (const auto& r : refs) {
    std::int64_t md = 1;
    const std::int64_t at = dov::IAMS03(md, 8);
    // The chain word (two single words), then the record: count, r1, r2, 0, 0, r2.
    std::vector<float> w = {0, 0, 6, r[0], r[1], 0, 0, r[1]};
    std::vector<std::int32_t> bits(w.size());
    std::memcpy(bits.data(), w.data(), 4 * w.size());
    bits[0] = bits[1] = 0;
    std::int64_t p = at;
    dov::MAWS02(1, p, 8, bits);
    c.records.push_back(at + 2);
  }
  std::int64_t p = HW(ind, hw::IPTAB) + 1;
  dov::NCDW01(HW(ind, hw::IATAB), p, 5, c.records);
  HW(ind, hw::IDSEQ) = 5;
  HW(ind, hw::NWTAB) = 2;
  HW(ind, hw::NWTAB2) = 2;
  res::PTCL73(name, c.status);
  return c;
}

TEST_F(Tables, CompletionEntersTheListAndChainsLoadRecords) {
  const Completion load = complete_five("BNDISPL", 52);
  EXPECT_EQ(load.status, 0) << printed();
  int b = entry("BNDISPL");
  EXPECT_EQ(HW(b, hw::IATAB), 0);
  EXPECT_EQ(HW(b, hw::NWALL), 2);
  EXPECT_EQ(ints(1, HW(b, hw::IPTAB) + 1, 4),
            (std::vector<std::int64_t>{load.records[0], load.records[1], load.records[2], load.records[3]}));
  std::vector<std::int32_t> chain(2);
  std::int64_t p = load.records[0] - 2;
  dov::MARS02(1, p, 2, chain);
  EXPECT_EQ(chain[0], load.records[4]);
  p = load.records[4] - 2;
  dov::MARS02(1, p, 2, chain);
  EXPECT_EQ(chain[0], 0);
  EXPECT_EQ(HW(b, hw::IPSEQ), load.records[0] - 2);

  res::layer().print = 1;
  const Completion plain = complete_five("AME", 22);
  EXPECT_EQ(plain.status, 7307);
  b = entry("AME");
  EXPECT_EQ(ints(1, HW(b, hw::IPTAB) + 1, 1)[0], plain.records[0]);
  EXPECT_NE(printed().find("     Record is already established. IDGR:AME"), std::string::npos);
  EXPECT_EQ(close(), 0);
}

TEST_F(Tables, ChunksKeepRecordsOfOneSlotTogether) {
  std::int64_t nwr = 0;
  dov::IDHS00("NWR", nwr, 2);
  const std::int64_t c = 2 * nwr;
  std::int64_t ipt = 0;
  int st = 9;
  res::CHNK73("BNLOAD", 3, 2, 1, ipt, 100, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(res::chunk_nslot(), 3);
  EXPECT_EQ(ipt, res::chunk_slot(3).next - 100);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(res::chunk_slot(k).next % c, k == 3 ? 101 : 1) << k;
  std::int64_t second = 0, third = 0;
  res::CHNK73("BNLOAD", 3, 2, 1, second, 101, st);
  res::CHNK73("BNLOAD", 3, 2, 1, third, 101, st);
  EXPECT_EQ(second, ipt + 100);
  EXPECT_EQ(third, second + 102);
  // Slots above 50 share the 50 chunks.
  std::int64_t none = 0;
  res::CHNK73("BNLOAD", 100, 2, 1, none, 0, st);
  EXPECT_EQ(res::chunk_nslot(), 100);
  const std::int64_t before = res::chunk_slot(26).next;
  res::CHNK73("BNLOAD", 51, 2, 1, ipt, 2, st);
  EXPECT_EQ(ipt, before);
  // The other MD-file and a whole chunk get their own areas; the release empties the table.
  res::CHNK73("BNLOAD", 1, 2, 1, ipt, c, st);
  EXPECT_EQ(st, 0);
  res::CHNK73("BNLOAD", 1, 2, -1, ipt, 10, st);
  EXPECT_EQ(st, 0);
  res::CHNK73("", 1, 0, 0, none, 0, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(res::chunk_nslot(), 0);
  // A new chunk that starts 4 words into a sector gives the 4 words of the next one back.
  std::int64_t md = 1;
  const std::int64_t at = dov::IAMS03(md, 2);
  const std::int64_t pad = ((5 - (at + 2) % c) % c + c) % c;
  if (pad > 0) (void)dov::IAMS03(md, pad);
  res::CHNK73("BNLOAD", 1, 2, 1, ipt, 10, st);
  EXPECT_EQ(ipt % c, 5);
  EXPECT_EQ(res::chunk_slot(1).left, c - 4 - 10);
  EXPECT_EQ(close(), 0);
}

}  // namespace
