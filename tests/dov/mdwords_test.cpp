// Word transfers of MD-files at word pointers.
#include <limits>

#include "dov/dovmdw.h"
#include "tests/dov/dov_fixture.h"

namespace dovtest {
namespace {

class MdWords : public DovTest {
 protected:
  void SetUp() override {
    DovTest::SetUp();
    open_system(1, 20000, 1024);
  }
  i64& ierr() { return dov::Params().IERR; }
};

TEST_F(MdWords, IntegerDoubleAndTypelessWordsRoundTrip) {
  i64 ipt = 5;
  std::vector<i64> ints{1, -2, std::numeric_limits<i64>::min(), 1LL << 50};
  dov::MAWI02(1, ipt, 4, ints);
  ASSERT_EQ(ierr(), 0) << printed();
  EXPECT_EQ(ipt, 9);
  std::vector<double> d{0.5, -1e300};
  dov::MAWT02(1, ipt, 2, std::span<const double>(d));
  EXPECT_EQ(ipt, 11);
  std::vector<i64> back(4);
  ipt = 5;
  dov::MARI02(1, ipt, 4, back);
  EXPECT_EQ(back, ints);
  std::vector<double> db(2);
  dov::MARD02(1, ipt, 2, db);
  EXPECT_EQ(db, d);
  EXPECT_EQ(ierr(), 0);
  EXPECT_EQ(dov::MDIP02(1), 2);
  // Beyond the written words.
  ipt = 10;
  dov::MARD02(1, ipt, 2, db);
  EXPECT_EQ(ierr(), -3);
  EXPECT_EQ(ipt, 10);
  EXPECT_NE(printed().find("Attempt to read outside written data."), std::string::npos);
}

TEST_F(MdWords, ArgumentErrorsLimitsAndTheErrorFlag) {
  std::vector<i64> w(4, 1);
  i64 ipt = 0;
  dov::MAWI02(1, ipt, 0, w);  // NW = 0 comes before the pointer test
  EXPECT_EQ(ierr(), 0);
  struct Case { i64 ifile, ipt, nw, code; };
  for (const Case c : {Case{0, 1, 1, -2}, Case{2, 1, 1, -2}, Case{1, 1, -1, -2}, Case{1, 0, 1, -2}}) {
    ierr() = 0;
    i64 p = c.ipt;
    dov::MAWT02(1 * c.ifile, p, c.nw, std::span<const i64>(w));
    EXPECT_EQ(ierr(), c.code) << c.ifile << " " << c.ipt << " " << c.nw;
  }
  ierr() = 0;
  EXPECT_EQ(dov::MDIP02(2), 0);
  EXPECT_EQ(ierr(), -1);
  // A negative flag on entry: nothing at all.
  ierr() = -5;
  ipt = 1;
  dov::MAWI02(1, ipt, 1, w);
  EXPECT_EQ(ipt, 1);
  EXPECT_EQ(dov::PkMRC(19), 0);
  // The file limit: the last word exactly at KMAX passes, one more is refused by its sign.
  struct Limit { i64 kmax, code; };
  for (const Limit l : {Limit{8, -4}, Limit{0, -218}, Limit{-8, -219}}) {
    ierr() = 0;
    dov::PkMaxLength(19) = l.kmax;
    ipt = 6;
    dov::MAWT02(1, ipt, 3, std::span<const i64>(w));
    EXPECT_EQ(ierr(), l.kmax == 8 ? 0 : l.code);
    ierr() = 0;
    ipt = 7;
    dov::MAWT02(1, ipt, 3, std::span<const i64>(w));
    EXPECT_EQ(ierr(), l.code) << l.kmax;
  }
  ierr() = 0;
  std::vector<std::int32_t> s{1};
  ipt = 1;
  dov::MAWS02(1, ipt, 1, std::span<const std::int32_t>(s));
  EXPECT_EQ(ierr(), -219);  // read-only file, even for a write that would fit
}

TEST_F(MdWords, SingleWordsTouchOnlyTheirHalves) {
  std::vector<std::int32_t> xy{10, 20, 30, 40};
  i64 ipt = 1;
  dov::MAWS02(1, ipt, 4, std::span<const std::int32_t>(xy));
  ASSERT_EQ(ierr(), 0);
  EXPECT_EQ(ipt, 5);
  std::vector<std::int32_t> a{-7};
  ipt = 2;
  dov::MAWS02(1, ipt, 1, std::span<const std::int32_t>(a));
  std::vector<std::int32_t> back(4);
  ipt = 1;
  dov::MARS02(1, ipt, 4, std::span<std::int32_t>(back));
  EXPECT_EQ(back, (std::vector<std::int32_t>{10, -7, 30, 40}));
  // A word beyond the written words gets a zero second half.
  ipt = 5;
  dov::MAWS02(1, ipt, 1, std::span<const std::int32_t>(a));
  EXPECT_EQ(dov::PkMRC(19), 3);
  std::vector<std::int32_t> two(3, 99);
  ipt = 2;
  dov::MARS02(1, ipt, 2, std::span<std::int32_t>(two).subspan(0, 2));
  EXPECT_EQ(two, (std::vector<std::int32_t>{-7, 30, 99}));
  ipt = 5;
  std::vector<std::int32_t> tail(2);
  dov::MARS02(1, ipt, 2, std::span<std::int32_t>(tail));
  EXPECT_EQ(tail, (std::vector<std::int32_t>{-7, 0}));
  std::vector<float> f{1.5f, -2.25f};
  ipt = 7;
  dov::MAWS02(1, ipt, 2, std::span<const float>(f));
  std::vector<float> fb(2);
  ipt = 7;
  dov::MARS02(1, ipt, 2, std::span<float>(fb));
  EXPECT_EQ(fb, f);
}

TEST_F(MdWords, FourByteIntegersAreConvertedAndOutOfRangeValuesRefused) {
  dov::PkPrecision(19) = 1001;  // a file set up with one single word per integer
  EXPECT_EQ(dov::MDIP02(1), 1);
  std::vector<i64> v{-5, 7};
  i64 ipt = 1;
  dov::MAWI02(1, ipt, 2, v);
  ASSERT_EQ(ierr(), 0) << printed();
  std::vector<std::int32_t> raw(2);
  i64 sp = 1;
  dov::MARS02(1, sp, 2, std::span<std::int32_t>(raw));
  EXPECT_EQ(raw, (std::vector<std::int32_t>{-5, 7}));
  std::vector<i64> back(2);
  ipt = 1;
  dov::MARI02(1, ipt, 2, back);
  EXPECT_EQ(back, v);
  std::vector<i64> big{1LL << 40};
  ipt = 1;
  dov::MAWI02(1, ipt, 1, big);
  EXPECT_EQ(ierr(), -9);
  ierr() = 0;
  std::vector<i64> many(1025);
  ipt = 1;
  dov::MARI02(1, ipt, 1025, many);
  EXPECT_EQ(ierr(), -9);
}

TEST_F(MdWords, DirectModeMovesWholeSectors) {
  dov::PkNWSI(19) = -1024;
  std::vector<i64> w{3};
  i64 ipt = 1;
  dov::MAWI02(1, ipt, 1, w);
  ASSERT_EQ(ierr(), 0) << printed();
  EXPECT_EQ(ipt, 1025);
  EXPECT_EQ(dov::PkMRC(19), 1024);
  ipt = 2;
  dov::MAWI02(1, ipt, 1, w);
  EXPECT_EQ(ierr(), -5);
  ierr() = 0;
  std::vector<i64> back(1);
  ipt = 1;
  dov::MARI02(1, ipt, 1, back);
  EXPECT_EQ(back[0], 3);
  EXPECT_EQ(ipt, 1025);
}

TEST_F(MdWords, StorageSizesAreFixedOnceTheSystemIsOpen) {
  for (const char* name : {"LENGT", "NWR", "NSPI"}) {
    i64 before = 0;
    dov::IDHS00(name, before, 2);
    i64 v = before + 1;
    dov::IDHS00(name, v, 1);
    EXPECT_NE(printed().find(std::string("     Not allowed to change parameter: ") + name), std::string::npos) << name;
    i64 after = 0;
    dov::IDHS00(name, after, 2);
    EXPECT_EQ(after, before) << name;
  }
}

}  // namespace
}  // namespace dovtest
