// Keyed record tables: ordinals under one key, node splits, key order over several words,
// removal, agreement with a std::map under random operations, and refused memory.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "pictures/veskal.h"
#include "store/memarea.h"

namespace {

// Drives the keyed tables through their handle and compares what a full walk returns with the
// records that should be there. Each test creates its table in t_, changes it by key and ordinal,
// and reads it back through walk(), which therefore checks order, ordinals and data together.
// Tables live in the shared memory areas, so both modules are reset around each test.
class Veskal : public ::testing::Test {
 protected:
  void SetUp() override {
    store::memarea_reset_for_tests();
    pic::veskal_reset_for_tests();
  }
  void TearDown() override {
    // The table is deleted before the resets, while the memory that holds it still stands. A test
    // that made no table leaves t_ at 0, which is accepted.
    pic::TBLDEL(t_);
    pic::veskal_reset_for_tests();
    store::memarea_reset_for_tests();
  }
  // Every record in walk order as (key words, ordinal, first data word).
  struct Rec {
    std::vector<std::int32_t> key;
    int ord;
    std::int32_t data;
    bool operator==(const Rec&) const = default;
  };
  // NKEY must be the number of key words the table was created with, since it sizes the buffer
  // that receives each key. TBLNXT gets the key and ordinal of the record just read and replaces
  // them with the next one's; any status but 1 ends the walk, so an empty table gives an empty
  // list.
  std::vector<Rec> walk(int nkey) {
    std::vector<Rec> out;
    std::vector<std::int32_t> key(nkey);
    std::array<std::int32_t, 1> data{};
    int ord = 0, status = 0;
    pic::TBLFST(t_, key, ord, data, status);
    while (status == 1) {
      out.push_back({key, ord, data[0]});
      pic::TBLNXT(t_, key, ord, data, status);
    }
    return out;
  }
  std::int32_t t_ = 0;
};

TEST_F(Veskal, RecordsUnderOneKeyGetOrdinalsInOrder) {
  pic::TBLNEW(t_, 1, 1, 0, 0, 0);
  ASSERT_NE(t_, 0);
  const std::array<std::int32_t, 1> key{7};
  for (std::int32_t d : {10, 20, 30}) {
    int status = 0;
    pic::TBLINS(t_, key, std::array<std::int32_t, 1>{d}, status);
    EXPECT_EQ(status, 1);
  }
  EXPECT_EQ(walk(1), (std::vector<Rec>{{{7}, 1, 10}, {{7}, 2, 20}, {{7}, 3, 30}}));
  std::array<std::int32_t, 1> data{};
  // Ordinal 0 asks for the last record under the key, and the call writes the ordinal it found
  // back, here 3. That is why ord is set again before each further lookup.
  int ord = 0, status = 0;
  pic::TBLGET(t_, key, ord, data, status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(ord, 3);
  EXPECT_EQ(data[0], 30);
  ord = 2;
  pic::TBLGET(t_, key, ord, data, status);
  EXPECT_EQ(data[0], 20);
  ord = 4;
  pic::TBLGET(t_, key, ord, data, status);
  EXPECT_EQ(status, 0);
}

TEST_F(Veskal, UniqueTableRefusesAKeyAgain) {
  pic::TBLNEW(t_, 1, 1, 1, 0, 0);
  int status = 0;
  pic::TBLINS(t_, std::array<std::int32_t, 1>{5}, std::array<std::int32_t, 1>{1}, status);
  EXPECT_EQ(status, 1);
  pic::TBLINS(t_, std::array<std::int32_t, 1>{5}, std::array<std::int32_t, 1>{2}, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(walk(1), (std::vector<Rec>{{{5}, 1, 1}}));
}

// A root holds 22 records, so keys 1 to 22 fill it and key 23 forces the split.
TEST_F(Veskal, TwentyThirdKeySplitsTheRootAndTheWalkStaysSorted) {
  pic::TBLNEW(t_, 1, 1, 0, 0, 0);
  std::vector<Rec> expected;
  for (std::int32_t k = 1; k <= 23; ++k) {
    int status = 0;
    pic::TBLINS(t_, std::array<std::int32_t, 1>{k}, std::array<std::int32_t, 1>{100 + k},
                status);
    ASSERT_EQ(status, 1);
    expected.push_back({{k}, 1, 100 + k});
  }
  EXPECT_EQ(walk(1), expected);
  // Removing every record leaves an empty table that takes records again.
  for (std::int32_t k = 23; k >= 1; --k) pic::TBLREM(t_, std::array<std::int32_t, 1>{k}, 1);
  EXPECT_TRUE(walk(1).empty());
  int status = 0;
  pic::TBLINS(t_, std::array<std::int32_t, 1>{3}, std::array<std::int32_t, 1>{9}, status);
  EXPECT_EQ(walk(1), (std::vector<Rec>{{{3}, 1, 9}}));
}

TEST_F(Veskal, KeysCompareWordByWordAsSignedIntegers) {
  pic::TBLNEW(t_, 2, 0, 0, 0, 0);
  // Inserted out of order on purpose. Compared as unsigned words, -5 would come last instead of
  // first, and -3 would follow 2 under key word 1.
  const std::vector<std::array<std::int32_t, 2>> keys = {{2, 1}, {1, 2}, {-5, 9}, {1, -3}};
  for (const auto& k : keys) {
    int status = 0;
    pic::TBLINS(t_, k, {}, status);
    ASSERT_EQ(status, 1);
  }
  std::vector<std::vector<std::int32_t>> order;
  for (const Rec& r : walk(2)) order.push_back(r.key);
  EXPECT_EQ(order, (std::vector<std::vector<std::int32_t>>{{-5, 9}, {1, -3}, {1, 2}, {2, 1}}));
}

TEST_F(Veskal, RandomOperationsAgreeWithAnOrderedMap) {
  pic::TBLNEW(t_, 2, 1, 0, 0, 0);
  std::map<std::pair<std::pair<int, int>, int>, int> model;  // ((key), ordinal) -> data
  std::mt19937 rng(2024);
  std::uniform_int_distribution<int> word(-40, 40), op(0, 9);
  for (int i = 0; i < 100000; ++i) {
    // Dividing by 8 narrows the second word to -5 to 5, so there are at most 81 * 11 = 891 keys
    // and the 100000 operations hit the same ones repeatedly, building up several ordinals.
    std::array<std::int32_t, 2> key{word(rng), word(rng) / 8};
    const std::pair<int, int> k{key[0], key[1]};
    // The records under k lie in [first, end): ordinals start at 1, and 1 << 30 is beyond what
    // this many insertions can reach. first == end means the key has no record.
    auto first = model.lower_bound({k, 0});
    auto end = model.lower_bound({k, 1 << 30});
    int o = op(rng);
    if (o < 5) {
      // A new record gets the last ordinal plus one, and gaps stay open: with 1, 2, 3 and 1
      // removed the next is 4, but with 3 removed it is 3 again.
      int ordinal = first == end ? 1 : std::prev(end)->first.second + 1;
      int status = 0;
      pic::TBLINS(t_, key, std::array<std::int32_t, 1>{i}, status);
      ASSERT_EQ(status, 1);
      model[{k, ordinal}] = i;
    } else if (o < 8) {
      // Remove the last record under the key (ordinal 0) or a chosen one.
      int ord = (o == 5 || first == end) ? 0 : first->first.second;
      // With no record under the key the removal is still called, and must change nothing.
      pic::TBLREM(t_, key, ord);
      if (first != end) model.erase(ord == 0 ? std::prev(end) : first);
    } else {
      std::array<std::int32_t, 1> data{};
      int ord = 0, status = 0;
      pic::TBLGET(t_, key, ord, data, status);
      ASSERT_EQ(status, first == end ? 0 : 1);
      if (first != end) {
        ASSERT_EQ(ord, std::prev(end)->first.second);
        ASSERT_EQ(data[0], std::prev(end)->second);
      }
    }
    // A full walk is long, so it is made only every 5000 operations and after the last one.
    if (i % 5000 == 0 || i == 99999) {
      std::vector<Rec> expected;
      for (const auto& [kk, d] : model) expected.push_back({{kk.first.first, kk.first.second},
                                                            kk.second, d});
      ASSERT_EQ(walk(2), expected) << "after operation " << i;
    }
  }
}

int refused_allocations = 0;
// Grants as many requests as the counter holds, then refuses: set to 2, it passes two on to IMEMAL
// and answers the third, and those after it, with area 0.
std::int32_t allocate_refusing_after(std::int64_t n, std::int32_t& area) {
  if (refused_allocations-- <= 0) {
    area = 0;
    return 0;
  }
  return store::IMEMAL(n, area);
}

TEST_F(Veskal, RefusedMemoryLeavesNoTableOrRefusesTheRecord) {
  pic::veskal_set_allocator(allocate_refusing_after);
  for (int granted : {0, 1}) {  // no header; a header but no root
    refused_allocations = granted;
    t_ = 0;
    pic::TBLNEW(t_, 1, 1, 0, 0, 0);
    EXPECT_EQ(t_, 0);
  }
  EXPECT_TRUE(store::MEMWDS(1).empty());  // the header was given back
  // A table whose split cannot get a node keeps its records and refuses the new one.
  refused_allocations = 2;
  // The two grants go to the header and the root, so the table can hold 22 records but never get a
  // second node.
  pic::TBLNEW(t_, 1, 1, 0, 0, 0);
  ASSERT_NE(t_, 0);
  std::vector<Rec> expected;
  for (std::int32_t k = 1; k <= 22; ++k) {
    int status = 0;
    pic::TBLINS(t_, std::array<std::int32_t, 1>{k}, std::array<std::int32_t, 1>{k}, status);
    expected.push_back({{k}, 1, k});
  }
  // Starts at 1 so that the 0 expected below must come from the refused insertion.
  int status = 1;
  pic::TBLINS(t_, std::array<std::int32_t, 1>{23}, std::array<std::int32_t, 1>{23}, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(walk(1), expected);
  // A handle of 0 is no table: nothing happens.
  std::int32_t none = 0;
  pic::TBLDEL(none);
  pic::TBLINS(none, std::array<std::int32_t, 1>{1}, std::array<std::int32_t, 1>{1}, status);
  EXPECT_EQ(none, 0);
}

// The search reports the record found or the position it would follow: before every record,
// between two, after the last; ordinal 0 finds the last record under a key. After a
// split the keys at the two ends live in different leaves.
TEST_F(Veskal, SearchGivesThePositionARecordWouldFollow) {
  pic::TBLNEW(t_, 1, 1, 0, 0, 0);
  std::int32_t node = -1;
  int pos = -1, found = -1;
  pic::TBLSRC(t_, std::array<std::int32_t, 1>{5}, 1, node, pos, found);
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(found, 0);
  const std::int32_t root = node;
  EXPECT_NE(root, 0);
  // The records take positions 1 to 4 in the root: 10, then 20 with ordinals 1 and 2, then 30.
  for (std::int32_t k : {10, 20, 20, 30}) {
    int status = 0;
    pic::TBLINS(t_, std::array<std::int32_t, 1>{k}, std::array<std::int32_t, 1>{k}, status);
    ASSERT_EQ(status, 1);
  }
  struct Case {
    std::int32_t key;
    int ord, pos, found;
  };
  // For example, key 25 would follow 20 with ordinal 2, so it gives position 3 and not found; key
  // 20 with ordinal 3 gives the same.
  const Case cases[] = {{5, 1, 0, 0},  {10, 1, 1, 1}, {20, 1, 2, 1}, {20, 2, 3, 1},
                        {20, 3, 3, 0}, {20, 0, 3, 1}, {25, 1, 3, 0}, {30, 1, 4, 1},
                        {31, 1, 4, 0}, {10, 2, 1, 0}};
  for (const Case& c : cases) {
    pic::TBLSRC(t_, std::array<std::int32_t, 1>{c.key}, c.ord, node, pos, found);
    EXPECT_EQ(pos, c.pos) << c.key << " " << c.ord;
    EXPECT_EQ(found, c.found) << c.key << " " << c.ord;
    EXPECT_EQ(node, root) << c.key << " " << c.ord;
  }
  // These 21 keys bring the table to 25 records, past the 22 one node holds.
  for (std::int32_t k = 40; k <= 60; ++k) {
    int status = 0;
    pic::TBLINS(t_, std::array<std::int32_t, 1>{k}, std::array<std::int32_t, 1>{k}, status);
    ASSERT_EQ(status, 1);
  }
  std::int32_t low = 0, high = 0;
  pic::TBLSRC(t_, std::array<std::int32_t, 1>{10}, 1, low, pos, found);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(pos, 1);
  pic::TBLSRC(t_, std::array<std::int32_t, 1>{60}, 1, high, pos, found);
  EXPECT_EQ(found, 1);
  EXPECT_NE(low, high);
  // Key 61 would follow 60, so the search must end in the leaf that holds 60.
  pic::TBLSRC(t_, std::array<std::int32_t, 1>{61}, 1, node, pos, found);
  EXPECT_EQ(node, high);
  EXPECT_EQ(found, 0);
}

}  // namespace
