// Names and the name tree: case-insensitive finding, equal name keys, node splits, and 10,000
// random names inserted, found and deleted against a std::map model.
#include <map>
#include <random>
#include <unordered_map>

#include "services/pemrud.h"
#include "store/names.h"
#include "store_fixture.h"

namespace {

using namespace store;
using store_test::StoreTest;

// Checks the name tree by comparing the entry numbers that inserting and finding a name give back.
// SetUp creates a file and calls NTPNAM before a name is made. Tests then insert with make, look
// up with find, which gives NULPTR for an absent name, and delete by entry with DELNAM. Counts of
// entries and tree nodes show whether the tree grew or shrank as it should.
class NamesTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    new_file();
    int st = 0;
    NTPNAM("MARLINEX ", st);
    ASSERT_EQ(st, 0);
  }
  // Serves for new and existing names alike: NEWNAM gives status 0 and the existing entry when the
  // name is already there.
  std::int32_t make(const std::string& name) {
    std::int32_t entry = 0, second = 0;
    int st = 0;
    NEWNAM(name, static_cast<int>(name.size()), entry, second, st);
    EXPECT_EQ(st, 0);
    return entry;
  }
  std::int32_t find(const std::string& name) {
    // The 5 must turn into 0 whether or not the name is found.
    std::int32_t entry = 0, second = 5;
    GPENAM(name, static_cast<int>(name.size()), entry, second);
    EXPECT_EQ(second, 0);
    return entry;
  }
  int nodes() {
    int n = 0;
    ANTDAT(kNameNodeType, n);
    return n;
  }
};

std::string upper(std::string s) {
  // toupper is undefined for negative values, hence the step through unsigned char.
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

TEST_F(NamesTest, NamesAreFoundIgnoringCaseAndKeepTheirCallerValues) {
  const std::int32_t abc = make("ABC");
  EXPECT_EQ(find("abc"), abc);
  EXPECT_EQ(make("aBc"), abc);
  std::int32_t i = 0, p = 0;
  GNAMP(abc, i, p);
  // A new entry holds -1 and NULPTR until PNAMP sets its values.
  EXPECT_EQ(i, -1);
  EXPECT_EQ(p, NULPTR());
  PNAMP(abc, 71, 1234);
  GNAMP(find("Abc"), i, p);
  EXPECT_EQ(i, 71);
  EXPECT_EQ(p, 1234);
  // The entry keeps the letter case it was made with; a different length never matches.
  PoolPos pos = 0;
  int size = 0;
  BUFDAT(kNameEntryType, abc, pos, size);
  std::int32_t word = 0;
  // Offset 5 holds the first four letters, padded with blanks. They still read ABC after the
  // second insertion as aBc.
  GEINVA(pos, 5, size, word);
  EXPECT_EQ(word, svc::CH4INT("ABC "));
  EXPECT_EQ(find("ABC "), NULPTR());
  std::int32_t entry = 0, second = 0;
  // The length decides, not the string: with 3 the D is ignored and ABC is found.
  GPENAM("ABCD", 3, entry, second);
  EXPECT_EQ(entry, abc);
  DELNAM(abc);
  EXPECT_EQ(find("ABC"), NULPTR());
}

TEST_F(NamesTest, NamesWithEqualKeysStayApart) {
  std::unordered_map<std::int32_t, std::string> seen;
  std::mt19937 rng(11);
  std::string a, b;
  // Draws names until two different ones share a key. The map keeps the first name seen for each
  // key, and the comparison rules out the same name drawn twice. The fixed seed repeats the same
  // search on each run.
  while (a.empty()) {
    std::string name(8, 'A');
    for (auto& c : name) c = static_cast<char>('A' + rng() % 26);
    std::int32_t key = 0;
    svc::NAMKEY(name, 8, key);
    auto [it, fresh] = seen.emplace(key, name);
    if (!fresh && it->second != name) {
      a = it->second;
      b = name;
    }
  }
  const std::int32_t ea = make(a), eb = make(b);
  EXPECT_NE(ea, eb);
  EXPECT_EQ(find(a), ea);
  EXPECT_EQ(find(b), eb);
  DELNAM(ea);
  EXPECT_EQ(find(a), NULPTR());
  EXPECT_EQ(find(b), eb);
  const std::int32_t again = make(a);
  EXPECT_EQ(find(a), again);
}

// Names of one key filling several leaves, every third deleted, then the rest: each look-up
// passes the names of its key after it in the tree, across leaf boundaries and gaps in the
// sequences the deletions leave.
TEST_F(NamesTest, ManyNamesOfOneKeyAreFoundAcrossLeavesAndGaps) {
  // A change D in the first letter of the second group of four and 2D in the first letter of
  // the first group cancel in the key.
  std::vector<std::string> names;
  // Builds 16 * 4 = 64 names. With d = 1 and e = 0, W becomes U and A becomes @, giving UELD@AAA
  // with the key of WELDAAAA.
  for (int d = 0; d < 16; ++d) {
    for (int e = 0; e < 4; ++e) {
      std::string name = "WELDAAAA";
      name[0] = static_cast<char>('W' ^ (2 * d));
      name[4] = static_cast<char>('A' ^ d);
      name[1] = static_cast<char>('E' ^ (2 * e));
      name[5] = static_cast<char>('A' ^ e);
      names.push_back(name);
    }
  }
  std::int32_t key = 0, other = 0;
  svc::NAMKEY(names.front(), 8, key);
  for (const auto& name : names) {
    svc::NAMKEY(name, 8, other);
    ASSERT_EQ(other, key) << name;
  }
  std::map<std::string, std::int32_t> live;
  for (const auto& name : names) live[name] = make(name);
  EXPECT_GT(nodes(), 3);
  // Deletes indexes 0, 3, up to 63, which is 22 names, and leaves 42 in the tree.
  for (std::size_t k = 0; k < names.size(); k += 3) {
    DELNAM(live[names[k]]);
    live.erase(names[k]);
  }
  // live.count is asked first because live[name] would insert a deleted name into the map.
  for (const auto& name : names) EXPECT_EQ(find(name), live.count(name) ? live[name] : NULPTR()) << name;
  for (const auto& [name, entry] : live) DELNAM(entry);
  for (const auto& name : names) EXPECT_EQ(find(name), NULPTR()) << name;
}

TEST_F(NamesTest, TheTwentyThirdNameSplitsTheRootAndDeletingAllLeavesAnEmptyRoot) {
  std::vector<std::int32_t> entries;
  // Twenty-two names fit in one node. The next one splits it into two leaves under a new root,
  // hence three nodes.
  for (int i = 0; i < 22; ++i) entries.push_back(make("N" + std::to_string(i)));
  EXPECT_EQ(nodes(), 1);
  entries.push_back(make("N22"));
  EXPECT_EQ(nodes(), 3);
  for (auto e : entries) DELNAM(e);
  int names = 0;
  ANTDAT(kNameEntryType, names);
  EXPECT_EQ(names, 0);
  // The emptied tree must still answer a look-up and take a new name.
  EXPECT_EQ(find("N5"), NULPTR());
  const std::int32_t again = make("AGAIN");
  EXPECT_EQ(find("again"), again);
}

TEST_F(NamesTest, TenThousandRandomNamesFollowAMapModel) {
  std::mt19937 rng(1234);
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  auto random_name = [&] {
    std::string s(1 + rng() % 8, ' ');
    for (auto& c : s) c = alphabet[rng() % alphabet.size()];
    return s;
  };
  // Only lowers letters, so it is given upper-cased keys, and each letter then ends in either case
  // with equal chance.
  auto random_case = [&](std::string s) {
    for (auto& c : s) {
      if (rng() % 2) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
  };
  std::map<std::string, std::int32_t> model;  // upper-cased name -> entry
  auto check_all = [&] {
    for (const auto& [name, entry] : model) ASSERT_EQ(find(random_case(name)), entry) << name;
  };
  auto count_names = [&] {
    int n = 0;
    ANTDAT(kNameEntryType, n);
    return n;
  };
  std::vector<std::string> inserted;
  // Names of one to eight characters repeat now and then. A repeat must return the entry in the
  // model and leave the count unchanged.
  for (int step = 0; step < 10000; ++step) {
    const std::string name = random_name();
    const std::string key = upper(name);
    const auto it = model.find(key);
    const std::int32_t entry = make(name);
    if (it != model.end()) {
      ASSERT_EQ(entry, it->second) << name;
    } else {
      model.emplace(key, entry);
    }
    ASSERT_EQ(find(random_case(key)), entry);
    ASSERT_EQ(count_names(), static_cast<int>(model.size()));
    // The full comparison runs at steps 999, 1999 and so on, as doing it at each step would be
    // slow.
    if (step % 1000 == 999) check_all();
  }
  check_all();
  int step = 0;
  while (!model.empty()) {
    auto it = model.begin();
    std::advance(it, rng() % model.size());
    // Copied, because erasing the iterator destroys the string that is still needed for the
    // look-up.
    const std::string key = it->first;
    DELNAM(it->second);
    model.erase(it);
    ASSERT_EQ(find(random_case(key)), NULPTR()) << key;
    ASSERT_EQ(count_names(), static_cast<int>(model.size()));
    if (++step % 1000 == 0) check_all();
  }
  // The nodes added by splits must all be gone, with just the empty root left.
  EXPECT_EQ(nodes(), 1);
}

}  // namespace
