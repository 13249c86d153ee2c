// Test fixture of the results layer: the data handling system's fixture (fresh state, private
// folder, print unit and message unit captured) with the toolkit and the layer reset.
#pragma once

#include <cstdint>
#include <vector>

#include "../dov/dov_fixture.h"
#include "dov/dovmdw.h"
#include "results/dgroups.h"
#include "results/duxtol.h"
#include "results/resfile.h"
#include "results/reslayer.h"
#include "results/reslist.h"
#include "results/resrel.h"

namespace restest {

class ResTest : public dovtest::DovTest {
 public:
  void SetUp() override {
    dovtest::DovTest::SetUp();
    res::duxtol_reset_for_tests();
    res::reslayer_reset_for_tests();
    res::resrel_reset_for_tests();
    res::reslist_reset_for_tests();
  }

  // Starts the toolkit with NCDA CD-arrays on a master file and a CD-file (units 15, 16) and NMD MD-files on UNITS; the status.
  int start_toolkit(int& ncda, std::vector<std::int32_t> units) {
    const std::int32_t cd_units[] = {15, 16};
    int status = 0;
    res::DUXTOL(dovtest::kPagedUnit, dovtest::kPrintUnit, ncda, cd_units,
                static_cast<int>(units.size()), units, status);
    dov::Params().IW = dovtest::kPrintUnit;
    return status;
  }

  // The toolkit with 10 CD-arrays and two MD-files left to OPEN73 (units 12 and 13).
  void start() {
    int ncda = 10;
    ASSERT_EQ(start_toolkit(ncda, {-12, -13}), 0) << printed();
  }
  // OPEN73 of the file NAME (in the test folder unless a full path) on MD-file IFILE; the status word, trimmed.
  std::string open(const std::string& name, const std::string& status, int ifile = 1) {
    std::string word = status;
    word.resize(20, ' ');
    res::OPEN73(ifile, "", name.starts_with("/") ? name : path(name), "", word);
    return word.substr(0, word.find_last_not_of(' ') + 1);
  }
  static int close() {
    int st = 0;
    res::CLOS73(1, st);
    return st;
  }
  static int select(int& iref) {
    int st = 0;
    res::CSEL73(iref, st);
    return st;
  }
  static int save(int iref) {
    int st = 0;
    res::PSEL73(iref, st);
    return st;
  }
  static int table(const std::string& name, std::array<int, 3> itab, int ntab) {
    int st = 0;
    res::PTAB73(name, itab, ntab, st);
    return st;
  }
  // The header index of the entry NAME (DGRLOC), 0 when none.
  static int entry(const std::string& name) {
    int ind = 0, nref = 0, irec = 0, st = 0;
    res::DGRLOC(name, ind, nref, irec, st);
    return ind;
  }
  static std::vector<std::int64_t> ints(std::int64_t md, std::int64_t ip, std::int64_t n) {
    std::vector<std::int64_t> v(static_cast<std::size_t>(n), 0);
    std::int64_t p = ip;
    dov::MARI02(md, p, n, v);
    return v;
  }
  static void put_int(std::int64_t md, std::int64_t ip, std::int64_t v) {
    const std::int64_t w[] = {v};
    std::int64_t p = ip;
    dov::MAWI02(md, p, 1, w);
  }
};

}  // namespace restest
