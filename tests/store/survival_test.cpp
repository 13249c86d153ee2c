// Survival across processes: a child process (this test binary run again in its child mode
// "store_survival") writes a store with a pool of the minimum size, so that records are
// written back and read again many times; this process then reads everything back.
#include <cstdlib>
#include <filesystem>

#include "store/names.h"
#include "store_fixture.h"
#include "tests/support/child_mode.h"
#include "tests/support/process.h"

namespace {

using namespace store;
using store_test::kUnit;

constexpr int kInstances = 3000;

std::int32_t value_of(int i, int j) { return i * 1000 + j; }
int size_of(int i) { return 50 + (i * 37) % 900; }

void write_store(const std::string& path) {
  store_test::start_store(50);
  ASSERT_EQ(store_test::open_unit(path, plat::OpenStatus::New), 0);
  NITPGA("RB3320", 0, 20, 20, 1, 1, 4);
  std::string ident(10, ' ');
  std::int32_t version = 0;
  int st = 0;
  NPGFIL(kUnit, -1, 1, ident, version, st);
  ASSERT_EQ(st, 0);
  NEWSEL(1, 1, st);
  CURSEL(1, 1, st);
  NEWTYP(71, 1, 1, 1, 1, 0, 1, 0, st);
  NTPNAM("", st);
  for (int i = 0; i < kInstances; ++i) {
    const std::int32_t p = NEWDAT(71, size_of(i), st);
    ASSERT_GT(p, 0);
    CNGKEY(71, p, 1, kInstances - i);  // keys in reverse creation order
    PoolPos pos = 0;
    int size = 0;
    BUFDAT(71, p, pos, size);
    std::vector<std::int32_t> v(size);
    for (int j = 0; j < size; ++j) v[j] = value_of(i, j);
    PUINAR(pos, 0, size, v);
    std::int32_t entry = 0, second = 0;
    NEWNAM("I" + std::to_string(i), 8, entry, second, st);
    PNAMP(entry, i, p);
  }
  PDBVDT(kInstances, 1, 0.5f, 1, st);
  SAVFIL();
  CLSFIL(kUnit, -1);
  ASSERT_EQ(plat::ru_close(kUnit), 0);
}

// The child's side: writes the store into the file args[0].
MX_CHILD_MODE(store_survival) {
  write_store(args.at(0));
  return mxtest::child_status();
}

TEST(StoreSurvival, EveryInstanceAndValueComesBackInANewProcess) {
  const auto dir = mxtest::make_scratch_dir("mx_store_survival");
  const std::string path = (dir / "SURV.MOD").string();
  std::filesystem::remove(path);
  ASSERT_EQ(mxtest::run_child("store_survival", {path}, dir / "child.log"), 0);
  ASSERT_GT(std::filesystem::file_size(path), 65536u * 50);

  store_test::start_store(50);
  ASSERT_EQ(store_test::open_unit(path, plat::OpenStatus::Old), 0);
  NITPGA("RB3320", 0, 20, 20, 1, 1, 4);
  std::string ident(10, ' ');
  std::int32_t version = -1;
  int st = 0;
  NPGFIL(kUnit, -1, 0, ident, version, st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(ident, "RB3320    ");
  std::int32_t gi = 0;
  float gr = 0;
  GDBVDT(gi, 1, gr, 1, st);
  EXPECT_EQ(gi, kInstances);
  EXPECT_EQ(gr, 0.5f);
  CURSEL(1, 1, st);
  int count = 0;
  ANTDAT(71, count);
  ASSERT_EQ(count, kInstances);
  // By key: rank r holds instance kInstances - r.
  for (int r = 1; r <= kInstances; ++r) {
    std::int32_t key = 0;
    const std::int32_t p = GPTSEQ(71, 1, r, key);
    ASSERT_EQ(key, r);
    const int i = kInstances - r;
    PoolPos pos = 0;
    int size = 0;
    BUFDAT(71, p, pos, size);
    ASSERT_EQ(size, size_of(i));
    std::vector<std::int32_t> v(size);
    GEINAR(pos, 0, size, v);
    for (int j = 0; j < size; ++j) ASSERT_EQ(v[j], value_of(i, j)) << i << " " << j;
    std::int32_t entry = 0, second = 0, ci = 0, cp = 0;
    GPENAM("i" + std::to_string(i), 8, entry, second);
    ASSERT_NE(entry, NULPTR());
    GNAMP(entry, ci, cp);
    EXPECT_EQ(ci, i);
    EXPECT_EQ(cp, p);
  }
  int walked = 0;
  for (std::int32_t p = GPTNXT(71, 1); p != -1; p = GPTNXT(71, p)) ++walked;
  EXPECT_EQ(walked, kInstances);
  (void)plat::ru_close(kUnit);
  std::filesystem::remove_all(dir);
}

}  // namespace
