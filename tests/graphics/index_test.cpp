// The segment index inside a block: layout of a fresh index, splits, deletion back to an empty
// tree with node reuse, random operations against std::map in one block and over several
// blocks, and a damaged tree that would descend without end.
#include <map>
#include <random>

#include "graphics/gfxindex.h"
#include "graphics/gfxkernel.h"
#include "gfx_fixture.h"

using namespace gfxtest;

namespace {

class SegIndex : public GfxTest {
 protected:
  static gfx::Index make(int n) {
    const int h = gfx::BUFALC(n);
    gfx::Index ix{h, n - 4};
    gfx::IDXNIT(ix);
    return ix;
  }
  static std::int32_t& word(gfx::Index ix, int offset) {
    return gfx::block_words(ix.block)[static_cast<std::size_t>(ix.base + offset - 1)];
  }
  static int root(gfx::Index ix) { return word(ix, word(ix, 0) + 5); }
  static bool find(gfx::Index ix, std::int32_t key, std::int32_t& data) {
    int found = 0;
    gfx::IDXGET(ix, key, data, 0, found);
    return found == 1;
  }
  // All entries from KEY on (exclusive) in key order.
  static std::vector<std::pair<std::int32_t, std::int32_t>> walk(gfx::Index ix,
                                                                 std::int32_t key) {
    std::vector<std::pair<std::int32_t, std::int32_t>> out;
    std::int32_t data = 0;
    int ok = 0;
    gfx::IDXNXT(ix, key, data, 1, ok);
    while (ok == 1) {
      out.emplace_back(key, data);
      gfx::IDXNXT(ix, key, data, 0, ok);
    }
    return out;
  }
  static void erase(gfx::Index ix, std::int32_t key) {
    int node = 0, entry = 0, found = 0;
    gfx::IDXSRC(ix, key, node, entry, found);
    ASSERT_EQ(found, 1) << key;
    gfx::IDXDEL(ix, key);
  }
};

TEST_F(SegIndex, FreshIndexSplitsAndEmptiesBackWithNodeReuse) {
  const gfx::Index ix = make(5000);
  EXPECT_EQ(word(ix, 2), -63);  // header node and one leaf
  EXPECT_EQ(gfx::IDXSIZ(ix), 106);
  int node = 0, entry = 9, found = 9;
  gfx::IDXSRC(ix, 7, node, entry, found);
  EXPECT_EQ(entry, 0);
  EXPECT_EQ(found, 0);
  EXPECT_TRUE(walk(ix, 0).empty());

  for (int k = 1; k <= 25; ++k) gfx::IDXINS(ix, 10 * k, k, 1);
  const int r = root(ix);
  EXPECT_EQ(word(ix, r + 2), 2);  // level
  EXPECT_EQ(word(ix, r + 3), 2);  // entries
  EXPECT_EQ(word(ix, r + 4), -1);
  const int left = word(ix, r + 5), right = word(ix, r + 7);
  EXPECT_EQ(word(ix, left + 3) + word(ix, right + 3), 25);
  EXPECT_EQ(word(ix, r + 6), word(ix, right + 4));
  // A key below every stored key goes through entry 1.
  gfx::IDXINS(ix, -5, 99, 1);
  std::int32_t d = 0;
  EXPECT_TRUE(find(ix, -5, d));
  EXPECT_EQ(d, 99);

  const int mark = word(ix, 2);
  erase(ix, -5);
  for (int k = 1; k <= 25; ++k) erase(ix, 10 * k);
  EXPECT_EQ(root(ix), r);
  EXPECT_EQ(word(ix, r + 2), 1);
  EXPECT_EQ(word(ix, r + 3), 0);
  EXPECT_NE(word(ix, 1), 0);  // freed nodes wait on the free list
  for (int k = 1; k <= 25; ++k) gfx::IDXINS(ix, 10 * k, k, 1);
  EXPECT_EQ(word(ix, 2), mark);
  EXPECT_EQ(walk(ix, 0).size(), 25u);
}

TEST_F(SegIndex, WalkAfterDeletingTheReturnedEntrySkipsNothing) {
  const gfx::Index ix = make(5000);
  for (int k = 1; k <= 60; ++k) gfx::IDXINS(ix, k, k, 1);
  std::int32_t key = 0, data = 0;
  int ok = 0, seen = 0;
  gfx::IDXNXT(ix, key, data, 1, ok);
  while (ok == 1) {
    ++seen;
    EXPECT_EQ(key, seen);
    if (key % 2 == 0) erase(ix, key);
    gfx::IDXNXT(ix, key, data, 1, ok);
  }
  EXPECT_EQ(seen, 60);
  EXPECT_EQ(walk(ix, 0).size(), 30u);
}

TEST_F(SegIndex, RandomOperationsAgreeWithAMapInOneBlock) {
  const gfx::Index ix = make(400000);
  std::map<std::int32_t, std::int32_t> ref;
  std::mt19937 rng(28);
  std::uniform_int_distribution<std::int32_t> keys(-3000, 12000);
  for (int op = 0; op < 100000; ++op) {
    const std::int32_t key = keys(rng);
    const int what = static_cast<int>(rng() % 3);
    std::int32_t d = -7;
    const bool present = ref.count(key) != 0;
    ASSERT_EQ(find(ix, key, d), present) << "op " << op << " key " << key;
    if (present) {
      ASSERT_EQ(d, ref[key]);
    }
    if (what < 2 && !present) {
      gfx::IDXINS(ix, key, op, 0);  // right after the search of the same key
      ref[key] = op;
    } else if (what == 2 && present) {
      gfx::IDXDEL(ix, key);
      ref.erase(key);
    }
    ASSERT_LT(ix.base + word(ix, 2), 400000 - 4);
    if (op % 10000 == 9999) {
      const auto all = walk(ix, -4000);
      const std::vector<std::pair<std::int32_t, std::int32_t>> want(ref.begin(), ref.end());
      ASSERT_EQ(all, want);
    }
  }
  EXPECT_GE(word(ix, root(ix) + 2), 3);  // inner nodes were split too
}

TEST_F(SegIndex, RandomOperationsAgreeWithAMapAcrossBlocks) {
  constexpr std::int32_t kSlot = 1 << 28;
  std::array<gfx::Index, 3> ix{make(60000), make(60000), make(60000)};
  std::map<std::int32_t, std::pair<int, std::int32_t>> ref;  // key -> (block, data)
  std::mt19937 rng(4);
  for (int op = 0; op < 100000; ++op) {
    const int slot = 1 + static_cast<int>(rng() % 4);
    const std::int32_t id = 1 + static_cast<std::int32_t>(rng() % 3000);
    const std::int32_t key = (slot - 1) * kSlot + id;
    int where = -1;
    std::int32_t d = 0;
    for (int b = 0; b < 3; ++b) {
      if (find(ix[b], key, d)) where = b;
    }
    const auto it = ref.find(key);
    ASSERT_EQ(where, it == ref.end() ? -1 : it->second.first) << op;
    if (it != ref.end()) {
      ASSERT_EQ(d, it->second.second);
    }
    if (rng() % 3 != 0) {
      if (where < 0) {
        const int b = static_cast<int>(rng() % 3);
        gfx::IDXINS(ix[b], key, op, 1);  // the last search was of another index
        ref[key] = {b, op};
      }
    } else if (where >= 0) {
      int node = 0, entry = 0, found = 0;
      gfx::IDXSRC(ix[where], key, node, entry, found);
      gfx::IDXDEL(ix[where], key);
      ref.erase(key);
    }
  }
  // A walk of one slot in each block stops at the first key of the next slot.
  for (int b = 0; b < 3; ++b) {
    std::vector<std::int32_t> got, want;
    for (const auto& [k, v] : walk(ix[b], kSlot)) {
      if (k >= 2 * kSlot) break;
      got.push_back(k);
    }
    for (const auto& [k, v] : ref) {
      if (v.first == b && k > kSlot && k < 2 * kSlot) want.push_back(k);
    }
    EXPECT_EQ(got, want);
    EXPECT_FALSE(want.empty());
  }
}

TEST_F(SegIndex, DamagedTreeEndsInASystemErrorNotBeyondThePath) {
  const gfx::Index ix = make(5000);
  gfx::IDXINS(ix, 5, 9, 1);
  const int r = root(ix);
  word(ix, r + 2) = 30;  // an inner node that is its own child
  word(ix, r + 5) = r;
  EXPECT_EXIT(
      {
        reports_to_stderr();
        int node = 0;
        int entry = 0;
        int found = 0;
        gfx::IDXSRC(ix, 5, node, entry, found);
      },
      ::testing::ExitedWithCode(1), "QELD ERROR +19");
}

}  // namespace
