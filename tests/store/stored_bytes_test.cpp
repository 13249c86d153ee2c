// Every stored byte of a data base after a fixed, seeded run of store operations: creation with
// keys in random order (equal values among them), key changes of new and old instances, look-ups
// between them, deletion and reuse, a type without keys, two directories, saves in the middle and
// a small pool that writes records back and reads them again. The digest was taken from the file
// the store wrote before its key indexes took changes in bulk; any change of a stored byte (an
// index entry's order, a header word, a record's place) changes it.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "store_fixture.h"

namespace {

using namespace store;
using store_test::kUnit;

class StoredBytes : public store_test::StoreTest {
  int buffers() const override { return 50; }
};

std::uint64_t fnv1a(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  std::uint64_t h = 1469598103934665603ull;
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

TEST_F(StoredBytes, ARunOfOperationsWritesTheSameFile) {
  new_file();
  int st = 0;
  const std::int32_t second = NEWDIR(kUnit, -1, 9, st);
  ASSERT_GT(second, 1);
  std::mt19937 rng(11);
  auto pick = [&](std::uint32_t n) { return static_cast<std::int32_t>(rng() % n); };
  struct Live {
    std::int32_t type, ptr;
  };
  std::vector<Live> live[2];  // per directory: main, second
  for (const std::int32_t d : {std::int32_t{1}, second}) {
    current(d);
    NEWTYP(5, 1, 1, 1, 1, 0, 2, 0, st);  // two keys
    NEWTYP(7, 1, 1, 0, 0, 0, 1, 0, st);  // one key, size word only
    NEWTYP(9, 1, 1, 1, 0, 0, 0, 0, st);  // no keys: deleted instances in size classes
  }
  std::int32_t words[40];
  for (int round = 0; round < 6; ++round) {
    const int dir = round % 2;
    current(dir == 0 ? 1 : second);
    auto& mine = live[dir];
    for (int i = 0; i < 15000; ++i) {
      const int op = pick(1000);
      if (op < 700 || mine.empty()) {
        const std::int32_t type = op < 500 ? 5 : op < 650 ? 7 : 9;
        const int size = 1 + pick(type == 9 ? 30 : 20);
        const std::int32_t p = NEWDAT(type, size, st);
        ASSERT_GT(p, 0);
        PoolPos pos = 0;
        int n = 0;
        BUFDAT(type, p, pos, n);
        for (int j = 0; j < size; ++j) words[j] = p * 3 + j;
        PUINAR(pos, 0, size, std::span<const std::int32_t>(words, static_cast<std::size_t>(size)));
        if (type != 9) CNGKEY(type, p, 1, pick(4000));  // many equal values
        if (type == 5 && op % 3 == 0) CNGKEY(type, p, 2, -pick(100));
        if (type == 5 && op % 7 == 0) CNGKEY(type, p, 1, pick(4000));  // changed twice
        mine.push_back({type, p});
      } else if (op < 800) {
        const Live& l = mine[static_cast<std::size_t>(pick(static_cast<std::uint32_t>(mine.size())))];
        if (l.type != 9) CNGKEY(l.type, l.ptr, 1, pick(4000));  // an older instance
      } else if (op < 850) {
        int rank = 0;
        (void)GPTKEY(5, 1, pick(4000), rank);
        std::int32_t v = 0;
        (void)GPTSEQ(7, 1, 1 + pick(50), v);
      } else if (op < 950) {
        const std::size_t j = static_cast<std::size_t>(pick(static_cast<std::uint32_t>(mine.size())));
        DELDAT(mine[j].type, mine[j].ptr);
        mine[j] = mine.back();
        mine.pop_back();
      } else if (op < 952) {
        SAVFIL();
      } else {
        int count = 0;
        ANTDAT(5, count);
        std::int32_t walked = 0;
        for (std::int32_t p = GPTNXT(9, 1); p != -1 && walked < 50; p = GPTNXT(9, p)) ++walked;
      }
    }
  }
  store::SAVFIL();
  store::CLSFIL(kUnit, -1);
  ASSERT_EQ(plat::ru_close(kUnit), 0);
  EXPECT_EQ(std::filesystem::file_size(path_), 5046272u);
  EXPECT_EQ(fnv1a(path_), 13633335958068609734ull);
}

// Long runs of new instances with keys in random order and no deleted instance between them,
// the way a data base is filled: key changes of the newest instance and of other recent ones
// (among them the one holding the largest value), a second key, an instance of another type
// now and then, look-ups, a save, and more instances after the file was closed and opened again.
TEST_F(StoredBytes, FillingWithKeysInRandomOrderWritesTheSameFile) {
  new_file();
  int st = 0;
  NEWTYP(5, 1, 1, 1, 1, 0, 2, 0, st);
  NEWTYP(7, 1, 1, 0, 0, 0, 1, 0, st);
  std::mt19937 rng(12);
  auto pick = [&](std::uint32_t n) { return static_cast<std::int32_t>(rng() % n); };
  std::vector<std::int32_t> made;
  std::int32_t largest = 0, holder = 0;
  auto fill = [&](int count) {
    for (int i = 0; i < count; ++i) {
      const std::int32_t p = NEWDAT(5, 3, st);
      ASSERT_GT(p, 0);
      const std::int32_t key = pick(20000);
      CNGKEY(5, p, 1, key);
      if (i % 3 == 0) CNGKEY(5, p, 2, pick(50));
      if (i % 89 == 0) CNGKEY(5, p, 1, pick(20000));  // the newest changed again
      if (key > largest) {
        largest = key;
        holder = p;
      }
      made.push_back(p);
      if (i % 97 == 0 && made.size() > 10)
        CNGKEY(5, made[made.size() - 1 - static_cast<std::size_t>(pick(10))], 1, pick(20000));
      if (i % 211 == 0 && holder != 0) {
        CNGKEY(5, holder, 1, pick(100));  // the largest value goes
        largest = 0;
        holder = 0;
      }
      if (i % 501 == 0) (void)NEWDAT(7, 2, st);  // keys 1, 2, ... of its own
      if (i % 1499 == 0) {
        int rank = 0;
        (void)GPTKEY(5, 1, pick(20000), rank);
      }
    }
  };
  fill(30000);
  SAVFIL();
  fill(5000);
  reopen();
  current(1);
  fill(8000);
  store::SAVFIL();
  store::CLSFIL(kUnit, -1);
  ASSERT_EQ(plat::ru_close(kUnit), 0);
  EXPECT_EQ(std::filesystem::file_size(path_), 2752512u);
  EXPECT_EQ(fnv1a(path_), 11875136727995331477ull);
}

}  // namespace
