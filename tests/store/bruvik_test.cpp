// The keyed data store: file layout, directories, types, instances, key order, deletion and
// reuse, walks, caller lists, the pool's reuse order and the messages.
#include <algorithm>
#include <map>
#include <random>

#include "services/teluma.h"
#include "store/bruvik_state.h"
#include "store_fixture.h"

namespace {

using namespace store;
using store_test::kUnit;
using store_test::StoreTest;

// Drives the keyed store from the file down to single words. A typical test makes a directory
// current, defines a type with NEWTYP and gets pointers from NEWDAT; BUFDAT turns a pointer into a
// position in the buffer pool and a size, which the GE and PU calls then use. A pointer counts
// words in its type's own data space, while a position belongs to the pool buffer that holds the
// record at the moment. Current directory, type entries and buffers are shared state, partly
// checked through detail, and misuse is expected to end the run with exit code 1.
constexpr std::array<std::int32_t, 11> kFreshMain = {-1, 12, 12, 11, 1, 1, 8203, -1, 1, -1, 12};

TEST_F(StoreTest, NewFileHoldsOneRecordWithTheMainDirectoryHeader) {
  ASSERT_EQ(store_test::open_unit(path_, plat::OpenStatus::New), 0);
  int st = 0;
  NITFIL(kUnit, -1, st);
  ASSERT_EQ(st, 0);
  SAVFIL();
  ASSERT_EQ(plat::ru_flush(kUnit), 0);
  const auto words = store_test::file_words(path_);
  ASSERT_EQ(words.size(), 16384u);
  EXPECT_TRUE(std::equal(kFreshMain.begin(), kFreshMain.end(), words.begin()));
  EXPECT_TRUE(std::all_of(words.begin() + 11, words.end(), [](std::int32_t w) { return w == 0; }));
}

TEST_F(StoreTest, DirectoriesAreMadeLinkedAndChosen) {
  ASSERT_EQ(store_test::open_unit(path_, plat::OpenStatus::New), 0);
  int st = 0;
  NITFIL(kUnit, -1, st);
  std::int32_t id = 0, prev = 0, next = 0;
  CURDIR(kUnit, -1, 1, id, prev, next, st);
  EXPECT_EQ(st, -38);
  EXPECT_EQ(NEWDIR(kUnit, -1, 11, st), 1);
  CURDIR(kUnit, -1, 1, id, prev, next, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(id, 11);
  EXPECT_EQ(prev, -1);
  EXPECT_EQ(next, -1);
  // Directories 2 and 3 each go in right behind the main one, so 3, made last, comes before 2. In
  // their links -1 stands for the main directory.
  EXPECT_EQ(NEWDIR(kUnit, -1, 12, st), 2);
  EXPECT_EQ(NEWDIR(kUnit, -1, 13, st), 3);
  // main <-> 3 <-> 2 <-> main
  CURDIR(kUnit, -1, 1, id, prev, next, st);
  EXPECT_EQ(prev, 2);
  EXPECT_EQ(next, 3);
  CURDIR(kUnit, -1, 3, id, prev, next, st);
  EXPECT_EQ(id, 13);
  EXPECT_EQ(prev, -1);
  EXPECT_EQ(next, 2);
  CURDIR(kUnit, -1, 2, id, prev, next, st);
  EXPECT_EQ(prev, 3);
  EXPECT_EQ(next, -1);
  // Deleting 3 joins its neighbours; a record that is no directory is refused with -4.
  DELDIR(kUnit, -1, 3, st);
  EXPECT_EQ(st, 0);
  CURDIR(kUnit, -1, 2, id, prev, next, st);
  EXPECT_EQ(prev, -1);
  EXPECT_EQ(next, -1);
  svc::MSGCLR();
  CURDIR(kUnit, -1, 3, id, prev, next, st);
  EXPECT_EQ(st, 0) << "a deleted directory record still carries its identification";
  CURDIR(kUnit, -1, 7, id, prev, next, st);
  EXPECT_NE(st, 0);
}

TEST_F(StoreTest, TextsPackFourCharactersAWordHighByteFirst) {
  new_file();
  int st = 0;
  NEWTYP(5, 1, 1, 0, 0, 0, 0, 0, st);
  const std::int32_t p = NEWDAT(5, 4, st);
  PoolPos pos = 0;
  int size = 0;
  BUFDAT(5, p, pos, size);
  ASSERT_EQ(size, 4);
  PUCHVA(pos, 0, size, "AB", 2);
  std::int32_t word = 0;
  GEINVA(pos, 0, size, word);
  EXPECT_EQ(word, 65 * (1 << 24) + 66 * (1 << 16) + 32 * (1 << 8) + 32);
  std::string two(2, '?');
  GECHVA(pos, 0, size, two, 2);
  EXPECT_EQ(two, "AB");
  // Five characters take words 1 and 2. On reading, five are asked for and the rest of the
  // eight-character string is set to blanks, replacing the question marks.
  PUCHVA(pos, 1, size, "Hello", 5);
  std::string eight(8, '?');
  GECHVA(pos, 1, size, eight, 5);
  EXPECT_EQ(eight, "Hello   ");
  // Codes above 127 count as negative bytes and still read back unchanged.
  const std::string odd = "\xe6\xf8\x80\xff";
  // The four bytes fill the last word of the instance. As a signed byte 0xe6 is 230 - 256 = -26,
  // and it has to come back as 0xe6.
  PUCHVA(pos, 3, size, odd, 4);
  std::string back(4, ' ');
  GECHVA(pos, 3, size, back, 4);
  EXPECT_EQ(back, odd);
}

TEST_F(StoreTest, TypeAttributesAndInstanceLayout) {
  new_file();
  int st = 0;
  NEWTYP(9, 1, 1, 1, 1, 0, 1, 0, st);
  ASSERT_EQ(st, 0);
  int not_found = 0, keys = 0;
  std::array<bool, 4> flags{};
  INFTYP(9, not_found, flags, keys, st);
  EXPECT_EQ(not_found, 0);
  EXPECT_EQ(flags, (std::array<bool, 4>{true, true, true, false}));
  EXPECT_EQ(keys, 1);
  EXPECT_EQ(detail::te(0, detail::kTeAttr), 23);
  // A pointer names the first word of an instance's extent, header included, and with this layout
  // the first one starts at word 6 of the type's data space.
  EXPECT_EQ(NEWDAT(9, 10, st), 6);
  EXPECT_EQ(NEWDAT(9, 10, st), 22);  // 6 header words + 10 data words
  NEWTYP(9, 2, 1, 1, 1, 0, 1, 0, st);
  EXPECT_EQ(st, 0);
  INFTYP(4, not_found, flags, keys, st);
  EXPECT_EQ(not_found, 1);
  // Types stay sorted and keep their instances when entries are inserted before them.
  NEWTYP(3, 1, 1, 0, 0, 0, 0, 0, st);
  NEWTYP(12, 1, 1, 0, 0, 0, 0, 0, st);
  PoolPos pos = 0;
  int size = 0;
  BUFDAT(9, 22, pos, size);
  EXPECT_EQ(size, 10);
  EXPECT_EQ(detail::te(0, detail::kTeType), 3);
  EXPECT_EQ(detail::te(1, detail::kTeType), 9);
  EXPECT_EQ(detail::te(2, detail::kTeType), 12);
  // EXPECT_EXIT runs its statement in a child process, so the ended run leaves this test's store
  // untouched.
  EXPECT_EXIT(NEWTYP(9, 2, 1, 0, 0, 0, 1, 0, st), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(NEWTYP(9, 1, 1, 1, 1, 0, 1, 0, st), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT((void)NEWDAT(77, 1, st), ::testing::ExitedWithCode(1), "");
}

TEST_F(StoreTest, KeysOrderInstancesAndChangesKeepEqualValuesInPlacementOrder) {
  new_file();
  int st = 0;
  NEWTYP(1, 1, 1, 1, 1, 0, 1, 0, st);
  const std::int32_t a = NEWDAT(1, 3, st), b = NEWDAT(1, 3, st), c = NEWDAT(1, 3, st);
  std::int32_t v = 0;
  EXPECT_EQ(GPTSEQ(1, 1, 1, v), a);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(GPTSEQ(1, 1, 3, v), c);
  EXPECT_EQ(v, 3);
  CNGKEY(1, b, 1, 1);
  EXPECT_EQ(GPTSEQ(1, 1, 1, v), a);
  EXPECT_EQ(GPTSEQ(1, 1, 2, v), b);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(GPTSEQ(1, 1, 3, v), c);
  // Ranks run from 1 to the number of instances; 0 and 4 lie outside and give -1.
  EXPECT_EQ(GPTSEQ(1, 1, 0, v), -1);
  EXPECT_EQ(GPTSEQ(1, 1, 4, v), -1);
  // Values 1, 3, 3, 5: 3 is found at rank 3 (the last of the equal ones), 4 nowhere.
  CNGKEY(1, a, 1, 1);
  CNGKEY(1, b, 1, 3);
  // c already has the value 3, but setting it again moves it behind b, which has just been placed
  // there; so c is the one found at rank 3.
  CNGKEY(1, c, 1, 3);
  const std::int32_t d = NEWDAT(1, 3, st);
  CNGKEY(1, d, 1, 5);
  int rank = 0;
  EXPECT_EQ(GPTKEY(1, 1, 3, rank), c);
  EXPECT_EQ(rank, 3);
  rank = 99;
  EXPECT_EQ(GPTKEY(1, 1, 4, rank), -1);
  EXPECT_EQ(rank, 99);
  EXPECT_EQ(GPTKEY(1, 1, 0, rank), -1);
  EXPECT_EXIT((void)GPTSEQ(1, 0, 1, v), ::testing::ExitedWithCode(1), "");
}

// A keyed type against a model under random creation, key changes and deletion, over several
// index records and with a small pool so that records are written back and read again.
class StoreSmallPoolTest : public StoreTest {
  // 50 is the smallest pool the store takes: FSSIZE raises a request of 10 to 50, as the
  // StoreStart test checks.
  int buffers() const override { return 50; }
};

TEST_F(StoreSmallPoolTest, KeyIndexFollowsAModelThroughManyChanges) {
  new_file();
  int st = 0;
  NEWTYP(2, 1, 1, 1, 1, 0, 1, 0, st);
  std::mt19937 rng(5);
  std::vector<std::pair<std::int32_t, std::int32_t>> model;  // (key, pointer) live
  for (int i = 0; i < 20000; ++i) {
    const int op = static_cast<int>(rng() % 10);
    // Six draws in ten create, two change a key and two delete, which leaves about 12000 - 4000 =
    // 8000 instances. An empty model forces a creation, since the other branches take a remainder
    // by its size.
    if (op < 6 || model.empty()) {
      const std::int32_t p = NEWDAT(2, 1 + static_cast<int>(rng() % 40), st);
      ASSERT_GT(p, 0);
      const std::int32_t key = static_cast<std::int32_t>(rng() % 5000);
      CNGKEY(2, p, 1, key);
      model.emplace_back(key, p);
    } else if (op < 8) {
      const std::size_t j = rng() % model.size();
      model[j].first = static_cast<std::int32_t>(rng() % 5000);
      CNGKEY(2, model[j].second, 1, model[j].first);
    } else {
      const std::size_t j = rng() % model.size();
      DELDAT(2, model[j].second);
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(j));
    }
  }
  int count = 0;
  ANTDAT(2, count);
  ASSERT_EQ(count, static_cast<int>(model.size()));
  std::vector<std::int32_t> keys;
  for (int r = 1; r <= count; ++r) {
    std::int32_t v = 0;
    ASSERT_GT(GPTSEQ(2, 1, r, v), 0);
    keys.push_back(v);
  }
  std::vector<std::int32_t> want;
  for (auto& [k, p] : model) want.push_back(k);
  std::sort(want.begin(), want.end());
  EXPECT_EQ(keys, want);
  for (auto& [k, p] : model) {
    int rank = 0;
    // About 8000 instances share 5000 key values, so the one found need not be p. The check is
    // that rank and pointer name the same instance and that its key is k.
    const std::int32_t found = GPTKEY(2, 1, k, rank);
    ASSERT_GT(found, 0);
    std::int32_t v = 0;
    EXPECT_EQ(GPTSEQ(2, 1, rank, v), found);
    EXPECT_EQ(v, k);
  }
  // The data-space walk visits exactly the live instances.
  std::vector<std::int32_t> walked, live;
  for (std::int32_t p = GPTNXT(2, 1); p != -1; p = GPTNXT(2, p)) walked.push_back(p);
  for (auto& [k, p] : model) live.push_back(p);
  // GPTNXT goes by ascending pointer, while the model keeps its entries in order of creation;
  // reused places make the two differ.
  std::sort(live.begin(), live.end());
  EXPECT_EQ(walked, live);
}

// Types growing side by side move each other's slots (and the pool buffers linked to them);
// a type defined in between moves all of them. Everything must read back after a reopen.
TEST_F(StoreSmallPoolTest, TypesGrowingSideBySideKeepTheirRecords) {
  new_file();
  int st = 0;
  for (std::int32_t type : {10, 20, 30}) NEWTYP(type, 1, 1, 1, 0, 0, 1, 0, st);
  std::mt19937 rng(9);
  std::map<std::int32_t, std::vector<std::pair<std::int32_t, int>>> made;  // type -> (ptr, size)
  // The value depends on type, pointer and offset, so that a record of another type or data from a
  // shifted place reads differently. The values stay far below 2^31.
  auto value = [](std::int32_t type, std::int32_t p, int j) { return type * 1000003 + p * 7 + j; };
  for (int i = 0; i < 4000; ++i) {
    // 15 sorts between 10 and 20, so the entries of 20 and 30 move when half the data already
    // exists. From then on every fourth step goes to type 15.
    if (i == 2000) NEWTYP(15, 1, 1, 1, 0, 0, 1, 0, st);
    const std::int32_t type = i > 2000 && i % 4 == 0 ? 15 : 10 * (1 + static_cast<int>(rng() % 3));
    const int size = 1 + static_cast<int>(rng() % 1500);
    const std::int32_t p = NEWDAT(type, size, st);
    ASSERT_GT(p, 0);
    CNGKEY(type, p, 1, static_cast<std::int32_t>(rng() % 100));
    PoolPos pos = 0;
    int got = 0;
    // The position is taken after CNGKEY, as the key index needs buffers too and a position holds
    // only while its record stays in the pool.
    BUFDAT(type, p, pos, got);
    std::vector<std::int32_t> v(size);
    for (int j = 0; j < size; ++j) v[j] = value(type, p, j);
    PUINAR(pos, 0, got, v);
    made[type].emplace_back(p, size);
  }
  reopen();
  current(1);
  for (auto& [type, list] : made) {
    int count = 0;
    ANTDAT(type, count);
    ASSERT_EQ(count, static_cast<int>(list.size())) << type;
    for (auto [p, size] : list) {
      PoolPos pos = 0;
      int got = 0;
      BUFDAT(type, p, pos, got);
      ASSERT_EQ(got, size);
      std::vector<std::int32_t> v(size);
      GEINAR(pos, 0, got, v);
      for (int j = 0; j < size; ++j) ASSERT_EQ(v[j], value(type, p, j)) << type << " " << p;
    }
  }
}

TEST_F(StoreTest, DeletedInstancesAreReusedBySizeAndTheWalkSkipsThem) {
  new_file();
  int st = 0;
  for (int keys : {0, 1}) {
    const std::int32_t type = 30 + keys;
    NEWTYP(type, 1, 1, 1, 0, 0, keys, 0, st);
    EXPECT_EQ(GPTNXT(type, 1), -1);
    const int hw = 2 + keys;  // size word, pointer check, keys
    // An extent is its own word, the header words and the data. With no keys that is 1 + 2 + 17 =
    // 20, so a starts at 6, b at 26 and c at 34.
    const std::int32_t a = NEWDAT(type, 20 - hw - 1, st);  // extent 20
    const std::int32_t b = NEWDAT(type, 5, st);
    const std::int32_t c = NEWDAT(type, 5, st);
    EXPECT_EQ(GPTNXT(type, 1), a);
    DELDAT(type, a);
    DELDAT(type, c);
    EXPECT_EQ(GPTNXT(type, 1), b);
    EXPECT_EQ(GPTNXT(type, b), -1);
    int count = 0;
    ANTDAT(type, count);
    EXPECT_EQ(count, 1);
    // 12 words fit into the deleted instance of extent 20, which keeps its extent.
    EXPECT_EQ(NEWDAT(type, 12 - hw - 1, st), a);
    // Entry 0 is type 30 and entry 1 is type 31. Only c still counts as deleted, now that a is in
    // use again.
    EXPECT_EQ(detail::te(keys, detail::kTeDeleted), 1);
    const std::int32_t d = NEWDAT(type, 15, st);  // too large for c: appended after c
    EXPECT_EQ(d, c + 5 + hw + 1);
    EXPECT_EQ(GPTNXT(type, a), b);
    EXPECT_EQ(GPTNXT(type, b), d);
    EXPECT_EXIT({ PoolPos pos; int size; BUFDAT(type, c, pos, size); },
                ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT({ PoolPos pos; int size; BUFDAT(type, 0, pos, size); },
                ::testing::ExitedWithCode(1), "");
  }
}

TEST_F(StoreTest, InstancesNeverCrossARecordAndAListKeepsCreationOrder) {
  new_file();
  int st = 0;
  NEWTYP(4, 1, 1, 1, 1, 0, 0, 0, st);  // extent, list, size, pointer check: 5 header words
  std::vector<std::int32_t> ptrs;
  // With its header an instance takes 5005 words. A fourth one in record 1 would run from 15021 to
  // 20025, past the end at 16384.
  for (int i = 0; i < 5; ++i) ptrs.push_back(NEWDAT(4, 5000, st));
  // 6, 5011, 10016 fit in record 1; the fourth starts record 2.
  EXPECT_EQ(ptrs[3], 16385);
  for (std::size_t i = 0; i < ptrs.size(); ++i) {
    PoolPos pos = 0;
    int size = 0;
    BUFDAT(4, ptrs[i], pos, size);
    PUINVA(pos, 4999, size, static_cast<std::int32_t>(i));
  }
  std::vector<std::int32_t> walked;
  for (std::int32_t p = GPTNXT(4, 1); p != -1; p = GPTNXT(4, p)) walked.push_back(p);
  EXPECT_EQ(walked, ptrs);
  // The largest instance a record holds.
  const std::int32_t big = NEWDAT(4, 16384 - 5, st);
  // 16379 data words and 5 header words fill a record exactly, so the instance has to begin at the
  // first word of a new one. One data word more fits in no record.
  EXPECT_EQ(big % 16384, 1);
  EXPECT_EXIT((void)NEWDAT(4, 16384 - 4, st), ::testing::ExitedWithCode(1), "");
}

TEST_F(StoreTest, ValueAccessBeyondTheInstanceEndsTheRun) {
  new_file();
  int st = 0;
  NEWTYP(6, 1, 1, 1, 0, 0, 0, 0, st);
  const std::int32_t p = NEWDAT(6, 3, st);
  PoolPos pos = 0;
  int size = 0;
  BUFDAT(6, p, pos, size);
  std::vector<float> r = {1.5f, -2.25f, 3.0f};
  PUREAR(pos, 0, size, r);
  std::vector<float> back(3);
  GEREAR(pos, 0, size, back);
  EXPECT_EQ(back, r);
  std::int32_t v = 0;
  EXPECT_EXIT(GEINVA(pos, 3, size, v), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(PUINAR(pos, 1, size, std::vector<std::int32_t>(3)), ::testing::ExitedWithCode(1),
              "");
  EXPECT_EXIT(GEINVA(pos, -1, size, v), ::testing::ExitedWithCode(1), "");
  // No words at all, even at the first word of a record (a type without a header), is fine.
  NEWTYP(7, 1, 0, 0, 0, 0, 0, 0, st);
  const std::int32_t q = NEWDAT(7, 2, st);
  BUFDAT(7, q, pos, size);
  ASSERT_EQ((pos - 1) % kRecordWords, 0);
  // The position is the first word of its record, so for zero words the last one would fall before
  // it. That must not count as crossing a record, and an offset equal to the size is allowed as
  // well.
  GEINAR(pos, 0, 2, {});
  PUREAR(pos, 2, 2, {});
}

TEST_F(StoreTest, CallerListsInsertAndRemove) {
  new_file();
  int st = 0;
  NEWTYP(8, 1, 1, 1, 0, 0, 0, 0, st);
  std::vector<std::int32_t> p;
  for (int i = 0; i < 3; ++i) {
    p.push_back(NEWDAT(8, 2, st));
    PoolPos pos = 0;
    int size = 0;
    BUFDAT(8, p.back(), pos, size);
    PUI4VA(pos, 0, size, NULPTR());
    PUI4VA(pos, 1, size, NULPTR());
  }
  auto field = [](std::int32_t q, int f) {
    PoolPos pos = 0;
    int size = 0;
    BUFDAT(8, q, pos, size);
    std::int32_t v = 0;
    GEI4VA(pos, f, size, v);
    return v;
  };
  INSTWL(8, 0, 1, p[0], p[1]);  // p0 p1
  INSTWL(8, 0, 1, p[1], p[2]);  // anchor at the end: p0 p1 p2
  EXPECT_EQ(field(p[1], 0), p[2]);
  EXPECT_EQ(field(p[2], 0), NULPTR());
  EXPECT_EQ(field(p[2], 1), p[1]);
  REMTWL(8, 0, 1, p[1]);  // p0 p2
  EXPECT_EQ(field(p[0], 0), p[2]);
  EXPECT_EQ(field(p[2], 1), p[0]);
  EXPECT_EQ(field(p[1], 0), NULPTR());
  // p1 is free again and would do as an anchor, as p0 did at the start, but p2 is still linked
  // behind p0 and cannot go in twice.
  EXPECT_EXIT(INSTWL(8, 0, 1, p[1], p[2]), ::testing::ExitedWithCode(1), "");
}

TEST_F(StoreTest, RecordsOfADeletedDirectoryAreReusedLastSlotFirst) {
  new_file();
  int st = 0;
  const std::int32_t d = NEWDIR(kUnit, -1, 5, st);  // record 2
  current(d);
  NEWTYP(1, 1, 1, 0, 0, 0, 0, 0, st);
  (void)NEWDAT(1, 16000, st);  // record 3
  (void)NEWDAT(1, 16000, st);  // record 4
  current(1);
  // Two instances of 16000 words cannot share a record, so the directory owns data records 3 and
  // 4. Its slots are freed from the last down, and its own record 2 comes back after them.
  DELDIR(kUnit, -1, d, st);
  ASSERT_EQ(st, 0);
  std::vector<std::int64_t> got;
  for (int i = 0; i < 4; ++i) {
    std::int64_t rec = 0;
    int b = 0, mb = 0;
    PoolPos pos = 0, mpos = 0;
    detail::CREREC(kUnit, rec, -2, b, pos, mb, mpos, st);
    got.push_back(rec);
  }
  EXPECT_EQ(got, (std::vector<std::int64_t>{4, 3, 2, 5}));
}

TEST_F(StoreTest, DeletingTheMainDirectoryFreesItsRecordsAndItCanBeMadeAgain) {
  new_file();
  int st = 0;
  NEWTYP(1, 1, 1, 0, 0, 0, 0, 0, st);
  (void)NEWDAT(1, 16000, st);  // record 2
  (void)NEWDAT(1, 16000, st);  // record 3
  // This deletes the directory that is current. Record 1 then answers as in a file without
  // directories, and current(1) is called again once it has been remade.
  DELDIR(kUnit, -1, 1, st);
  ASSERT_EQ(st, 0);
  std::int32_t id = 0, prev = 0, next = 0;
  CURDIR(kUnit, -1, 1, id, prev, next, st);
  EXPECT_EQ(st, -38);
  EXPECT_EQ(NEWDIR(kUnit, -1, 9, st), 1);
  current(1);
  NEWTYP(1, 1, 1, 0, 0, 0, 0, 0, st);
  (void)NEWDAT(1, 16000, st);
  (void)NEWDAT(1, 16000, st);
  (void)NEWDAT(1, 16000, st);
  // Records 3 and 2 come back first, then the file grows.
  EXPECT_EQ(detail::S().record[-detail::dw(detail::dw(detail::kDirSlotStart))], 3);
  // The directory is in record 1 and the instances are in 3, 2 and 4: two of the three took freed
  // records, so the file grew by one.
  EXPECT_EQ(detail::dw(detail::kDirHighest), 4);
}

TEST_F(StoreTest, ExtendingTheFileWritesAZeroRecord) {
  new_file();  // the main directory, with its non-zero header, sits in the pool's first buffer
  std::int64_t rec = 0;
  int b = 0, mb = 0, st = 0;
  PoolPos pos = 0, mpos = 0;
  detail::CREREC(kUnit, rec, -2, b, pos, mb, mpos, st);
  ASSERT_EQ(st, 0);
  ASSERT_EQ(rec, 2);
  // There is no SAVFIL here: the flush only empties the unit, so CREREC itself must have written
  // record 2, as zeros and not as what a buffer happened to hold.
  ASSERT_EQ(plat::ru_flush(kUnit), 0);
  const auto words = store_test::file_words(path_);
  ASSERT_EQ(words.size(), 2u * kRecordWords);
  EXPECT_TRUE(std::all_of(words.begin() + kRecordWords, words.end(),
                          [](std::int32_t w) { return w == 0; }));
}

TEST(StoreMemory, AreasAreHandlesThatAreZeroedAndReused) {
  bruvik_reset_for_tests();  // the pool is an area too
  memarea_reset_for_tests();
  std::int32_t none = 5;
  EXPECT_EQ(IMEMAL(0, none), 0);
  EXPECT_EQ(none, 0);
  std::int32_t a = 0, b = 0, c = 0;
  ASSERT_EQ(IMEMAL(10, a), 1);
  MEMALO(5, b);
  ASSERT_EQ(b, 2);
  EXPECT_EQ(MEMWDS(a).size(), 10u);
  std::fill(MEMWDS(a).begin(), MEMWDS(a).end(), 77);
  MEMWDS(b)[4] = 9;
  // MEMFRE sets the handle it is given to 0, so a copy is kept to ask for the freed area
  // afterwards.
  const std::int32_t old_a = a;
  MEMFRE(a);
  EXPECT_EQ(a, 0);
  EXPECT_TRUE(MEMWDS(old_a).empty());
  // The freed handle comes back first, with fresh zero words; the other area is untouched.
  ASSERT_EQ(IMEMAL(3, c), old_a);
  EXPECT_EQ(std::vector<std::int32_t>(MEMWDS(c).begin(), MEMWDS(c).end()),
            std::vector<std::int32_t>(3, 0));
  EXPECT_EQ(MEMWDS(b)[4], 9);
  std::int32_t unknown = 99, zero = 0;
  MEMFRE(unknown);
  MEMFRE(zero);
  EXPECT_EQ(unknown, 0);
  EXPECT_EQ(MEMWDS(b).size(), 5u);
  memarea_reset_for_tests();
}

TEST(StoreMemory, AKeptFreedAreaComesBackAsIfFresh) {
  bruvik_reset_for_tests();
  memarea_reset_for_tests();
  memarea_keep_freed_for_tests(true);
  std::int32_t a = 0, b = 0, c = 0;
  ASSERT_EQ(IMEMAL(1000, a), 1);
  ASSERT_EQ(IMEMAL(8, b), 2);
  std::int32_t* const kept = MEMWDS(a).data();
  std::fill(MEMWDS(a).begin(), MEMWDS(a).end(), 77);
  MEMFRE(a);
  MEMFRE(b);  // smaller: not kept in place of the larger one
  // The reset starts the handles from 1 again, but the kept memory has to survive it.
  memarea_reset_for_tests();
  // The same size again: the kept memory, every word zero, under the first handle.
  ASSERT_EQ(IMEMAL(1000, c), 1);
  EXPECT_EQ(MEMWDS(c).data(), kept);
  EXPECT_TRUE(std::all_of(MEMWDS(c).begin(), MEMWDS(c).end(), [](std::int32_t w) { return w == 0; }));
  // Another size is a fresh allocation.
  std::int32_t d = 0;
  ASSERT_EQ(IMEMAL(999, d), 2);
  EXPECT_TRUE(std::all_of(MEMWDS(d).begin(), MEMWDS(d).end(), [](std::int32_t w) { return w == 0; }));
  memarea_keep_freed_for_tests(false);
  memarea_reset_for_tests();
}

TEST(StorePool, ReuseOrderFollowsThePseudoRandomSequence) {
  std::int32_t seed = 1;
  std::vector<int> got;
  for (int i = 0; i < 5; ++i) got.push_back(detail::RANIDX(1, 150, seed));
  EXPECT_EQ(got, (std::vector<int>{1, 1, 21, 45, 145}));
}

TEST_F(StoreTest, FixesCountAndForcedReleaseUnfixes) {
  new_file();
  int st = 0;
  NEWTYP(1, 1, 1, 0, 0, 0, 0, 0, st);
  const std::int32_t p = NEWDAT(1, 4, st);
  PoolPos pos = 0;
  int size = 0;
  BUFDAT(1, p, pos, size);
  // Positions count from 1 through buffers of kRecordWords words: 16384 is the last word of buffer
  // 1 and 16385 the first of buffer 2.
  const int b = static_cast<int>((pos - 1) / kRecordWords + 1);
  FIXBUF(pos, 4);
  FIXBUF(pos, 4);
  RELBUF(pos, 4);
  EXPECT_EQ(detail::S().fix[b], 1);
  detail::RELREC(b, 1);
  EXPECT_EQ(detail::S().fix[b], 0);
  // The instance does not begin at the record's first word, so 16384 words from here would pass
  // the record's end.
  EXPECT_EXIT(FIXBUF(pos, 16384), ::testing::ExitedWithCode(1), "");
  // Every buffer fixed: no record can be brought in.
  EXPECT_EXIT(
      {
        auto& s = detail::S();
        for (int k = 1; k <= BufferCount(); ++k) {
          // -1 marks an empty buffer. Made-up record numbers make these look occupied, so that
          // none is taken as free and the fixes alone decide.
          if (s.record[k] == -1) s.record[k] = 1000 + k;
        }
        s.last_used = BufferCount();
        for (int k = 1; k <= BufferCount(); ++k) detail::FIXREC(k);
        (void)NEWDAT(1, 16380, st);
      },
      ::testing::ExitedWithCode(1), "");
}

TEST_F(StoreTest, SaveWritesSlotsBackAndCloseLeavesNoCurrentDirectory) {
  new_file();
  int st = 0;
  NEWTYP(1, 1, 1, 0, 0, 0, 0, 0, st);
  (void)NEWDAT(1, 100, st);
  PoolPos pos = 0;
  int size = 0;
  BUFDAT(1, 6, pos, size);  // links the data record into its slot
  // A slot holds the record number while the record is only in the file, and the negated buffer
  // number once BUFDAT has linked it. SAVFIL has to turn it back, since a buffer number means
  // nothing in the file.
  EXPECT_LT(detail::dw(detail::dw(detail::kDirSlotStart)), 0);
  SAVFIL();
  EXPECT_EQ(detail::dw(detail::dw(detail::kDirSlotStart)), 2);
  EXPECT_EQ(store_test::file_words(path_)[12 + 9 - 1], 2);  // slot word 21 on disk
  CLSFIL(kUnit, -1);
  EXPECT_EQ(detail::S().cur_buf, 0);
  int count = 7;
  // Without a current directory ANTDAT reports 0 instances and does not end the run; the 7 shows
  // that it sets the count.
  ANTDAT(1, count);
  EXPECT_EQ(count, 0);
}

TEST(StoreMessages, TablesPutTheirLinesAndRefuseUnknownNumbers) {
  svc::teluma_reset_for_tests();
  svc::TELUMA(6, 5, 5);
  FILMSG(-19);
  // The integers fill the message's number fields in order, 1000 for the type and 6 for the
  // pointer, so the order of these calls matters.
  svc::MSGINT(1000);
  svc::MSGINT(6);
  const auto lines = svc::MessageBufferLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(0, 34), "DATA-TYPE   1000; POINTER       6:");
  EXPECT_EQ(lines[1].substr(0, 40), "ATTEMPT TO ACCESS DELETED DATA-INSTANCE.");
  svc::MSGCLR();
  EXPECT_EXIT(FILMSG(0), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(FILMSG(-42), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(FAXMSG(-3), ::testing::ExitedWithCode(1), "");
}

TEST(StoreStart, ByteSizesAreCheckedAndASecondStartKeepsTheBufferCount) {
  store_test::start_store(60);
  EXPECT_EQ(BufferCount(), 60);
  int n = 200;
  // With 1 FSSIZE takes a requested buffer count, with 2 it gives it back. The request for 200 is
  // kept but does not resize the running pool of 60.
  FSSIZE(1, n);
  BRUVIK(4, 4, 4, 4, 4, 8);
  EXPECT_EQ(BufferCount(), 60);
  FSSIZE(2, n);
  EXPECT_EQ(n, 200);
  n = 10;
  FSSIZE(1, n);
  FSSIZE(2, n);
  EXPECT_EQ(n, 50);
  EXPECT_EXIT(BRUVIK(4, 2, 4, 4, 4, 8), ::testing::ExitedWithCode(1), "");
  bruvik_reset_for_tests();
  int st = 0;
  EXPECT_EXIT(NITFIL(kUnit, -1, st), ::testing::ExitedWithCode(1), "");
}

}  // namespace
