// Shared set-up of the store tests: a fresh store started on a temporary data base file opened
// as a direct-access unit of 65536-byte records.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/recio.h"
#include "services/teluma.h"
#include "store/bruvik.h"
#include "store/ludra.h"
#include "store/memarea.h"
#include "tests/support/test_support.h"

namespace store_test {

inline constexpr int kUnit = 21;

inline int open_unit(const std::string& path, plat::OpenStatus status, int unit = kUnit) {
  plat::OpenSpec spec;
  spec.file = path;
  spec.status = status;
  spec.form = plat::Form::Unformatted;
  spec.access = plat::Access::Direct;
  spec.record_length = 65536;
  return plat::ru_open(unit, spec);
}

// Resets every module the store touches and starts the store with BUFFERS buffers.
inline void start_store(int buffers = 150) {
  plat::ru_reset_for_tests();
  svc::teluma_reset_for_tests();
  svc::TELUMA(6, 5, 5);
  store::bruvik_reset_for_tests();
  store::ludra_reset_for_tests();
  store::memarea_reset_for_tests();
  int n = buffers;
  store::FSSIZE(1, n);
  store::BRUVIK(4, 4, 4, 4, 4, 8);
}

// The 32-bit little-endian words of a file.
inline std::vector<std::int32_t> file_words(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::int32_t> words(bytes.size() / 4);
  for (std::size_t i = 0; i < words.size(); ++i) {
    words[i] = static_cast<std::int32_t>(bytes[4 * i] | (bytes[4 * i + 1] << 8) |
                                         (bytes[4 * i + 2] << 16) |
                                         (static_cast<std::uint32_t>(bytes[4 * i + 3]) << 24));
  }
  return words;
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mxtest::reset_all_modules();
    dir_ = mxtest::make_scratch_dir(
        "mx_store_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    path_ = (dir_ / "TEST.MOD").string();
    std::filesystem::remove(path_);
    start_store(buffers());
  }
  void TearDown() override {
    (void)plat::ru_close(kUnit);
    std::filesystem::remove_all(dir_);
  }
  virtual int buffers() const { return 150; }

  // A new file with its main directory current.
  void new_file() {
    ASSERT_EQ(open_unit(path_, plat::OpenStatus::New), 0);
    int st = 0;
    store::NITFIL(kUnit, -1, st);
    ASSERT_EQ(st, 0);
    ASSERT_EQ(store::NEWDIR(kUnit, -1, 7, st), 1);
    current(1);
  }
  void current(std::int32_t d) {
    std::int32_t id = 0, prev = 0, next = 0;
    int st = 0;
    store::CURDIR(kUnit, -1, d, id, prev, next, st);
    ASSERT_EQ(st, 0);
  }
  // Closes the store's file and the unit, then opens it again as an old file.
  void reopen() {
    store::SAVFIL();
    store::CLSFIL(kUnit, -1);
    ASSERT_EQ(plat::ru_close(kUnit), 0);
    ASSERT_EQ(open_unit(path_, plat::OpenStatus::Old), 0);
  }

  std::filesystem::path dir_;
  std::string path_;
};

}  // namespace store_test
