// Word transfers of MD-files at word pointers.
#include <limits>

#include "dov/dovmdf.h"
#include "dov/dovmdw.h"
#include "tests/dov/dov_fixture.h"

namespace dovtest {
namespace {

// Checks the MA*02 routines, which move integers, doubles, typeless words and single words between
// arrays and MD-file 1. Each call takes its word pointer by reference: success advances it past
// what was moved, and a refused call leaves it alone. The outcome arrives in one shared error
// flag, and a negative value left there stops the next write, so the tests clear it between calls.
// Packet 19 holds the state of file 1, its written length and limit included, and tests change it
// directly to set up a case. The same rules are checked for a buffered file, for direct mode and
// for a memory block.
class MdWords : public DovTest {
 protected:
  void SetUp() override {
    DovTest::SetUp();
    open_system(1, 20000, 1024);
  }
  // Returned by reference, so a test can clear or preset the shared flag as well as read it.
  i64& ierr() { return dov::Params().IERR; }
};

TEST_F(MdWords, IntegerDoubleAndTypelessWordsRoundTrip) {
  i64 ipt = 5;
  // The smallest 64-bit integer and 2^50 do not fit in four bytes, so a round trip that narrowed
  // the integers would show.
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
  // Reading goes on from the pointer MARI02 left at 9, where the two doubles were stored behind
  // integers 5 to 8.
  dov::MARD02(1, ipt, 2, db);
  EXPECT_EQ(db, d);
  EXPECT_EQ(ierr(), 0);
  EXPECT_EQ(dov::MDIP02(1), 2);
  // Beyond the written words.
  ipt = 10;
  // Word 10 is the last one written, and two words from pointer 10 would need word 11. The whole
  // request is refused, not shortened to one word.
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
  // File numbers 0 and 2, a count of -1 and pointer 0 all give -2. The flag is cleared on each
  // pass so that every case is judged afresh.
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
  // A written length of 0 shows that none of the calls so far stored a word.
  EXPECT_EQ(dov::PkMRC(19), 0);
  // The file limit: the last word exactly at KMAX passes, one more is refused by its sign.
  struct Limit { i64 kmax, code; };
  for (const Limit l : {Limit{8, -4}, Limit{0, -218}, Limit{-8, -219}}) {
    ierr() = 0;
    dov::PkMaxLength(19) = l.kmax;
    // Three words from pointer 6 end at word 8, exactly the limit. From pointer 7 they would end
    // at word 9. With a limit of 0 or -8 both requests fail.
    ipt = 6;
    dov::MAWT02(1, ipt, 3, std::span<const i64>(w));
    EXPECT_EQ(ierr(), l.kmax == 8 ? 0 : l.code);
    ierr() = 0;
    ipt = 7;
    dov::MAWT02(1, ipt, 3, std::span<const i64>(w));
    EXPECT_EQ(ierr(), l.code) << l.kmax;
  }
  // The last pass left the limit at -8, and the write below depends on that.
  ierr() = 0;
  std::vector<std::int32_t> s{1};
  ipt = 1;
  dov::MAWS02(1, ipt, 1, std::span<const std::int32_t>(s));
  EXPECT_EQ(ierr(), -219);  // read-only file, even for a write that would fit
}

// Single-word pointers count halves: 1 and 2 are the halves of word 1, 3 and 4 those of word 2,
// while the written length counts whole words.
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
  // Pointer 5 is the first half of word 3, so the written length goes from 2 to 3.
  EXPECT_EQ(dov::PkMRC(19), 3);
  // The third element is a guard: the read of pointers 2 and 3 straddles words 1 and 2 and must
  // leave the 99 in place.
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
  // Reading the same place as single words shows both integers packed side by side in word 1.
  dov::MARS02(1, sp, 2, std::span<std::int32_t>(raw));
  EXPECT_EQ(raw, (std::vector<std::int32_t>{-5, 7}));
  std::vector<i64> back(2);
  ipt = 1;
  dov::MARI02(1, ipt, 2, back);
  EXPECT_EQ(back, v);
  // 2^40 needs more than 32 bits, and the write must fail with -9 instead of storing a cut-off
  // value.
  std::vector<i64> big{1LL << 40};
  ipt = 1;
  dov::MAWI02(1, ipt, 1, big);
  EXPECT_EQ(ierr(), -9);
  ierr() = 0;
  // Only two integers are written, yet the code is -9 and not the -3 of a read beyond the written
  // words.
  std::vector<i64> many(1025);
  ipt = 1;
  dov::MARI02(1, ipt, 1025, many);
  EXPECT_EQ(ierr(), -9);
}

TEST_F(MdWords, DirectModeMovesWholeSectors) {
  // A negative value here selects direct mode, with sectors of 1024 words.
  dov::PkNWSI(19) = -1024;
  std::vector<i64> w{3};
  i64 ipt = 1;
  dov::MAWI02(1, ipt, 1, w);
  ASSERT_EQ(ierr(), 0) << printed();
  // One word was asked for, but the pointer moves a full sector, 1 + 1024, and the written length
  // grows to 1024.
  EXPECT_EQ(ipt, 1025);
  EXPECT_EQ(dov::PkMRC(19), 1024);
  // Pointer 2 is not the start of a sector, as 1 and 1025 are, so the write is refused.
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
    // IDHS00 reads with a last argument of 2 and sets with 1. Offering the old value plus one
    // makes an accepted change visible in the second read.
    i64 v = before + 1;
    dov::IDHS00(name, v, 1);
    EXPECT_NE(printed().find(std::string("     Not allowed to change parameter: ") + name), std::string::npos) << name;
    i64 after = 0;
    dov::IDHS00(name, after, 2);
    EXPECT_EQ(after, before) << name;
  }
}

// Memory mode: file word k is element IMORG + k - 1 of the memory block.
class MemoryWords : public MdWords {
 protected:
  void SetUp() override {
    MdWords::SetUp();
    dov::open_memory_md_file(1, 8);
    ASSERT_EQ(ierr(), 0) << printed();
    origin = dov::PkMemoryOrigin(19);
  }
  // Looks into the memory block directly, past the transfer routines and without a range check, so
  // k must stay within 1 to 8.
  i64 element(i64 k) { return dov::Area().memory[static_cast<std::size_t>(origin + k - 1)]; }
  // The first single word is the low half: pair(5, 7) is 7 * 2^32 + 5. The cast must come before
  // the shift, because shifting a 32-bit value by 32 is undefined.
  static std::uint64_t pair(std::uint32_t low, std::uint32_t high) {
    return low | (static_cast<std::uint64_t>(high) << 32);
  }
  // Kept apart from the packet because the last test still needs it after the file is closed.
  i64 origin = 0;
};

TEST_F(MemoryWords, WideWordsStopAtTheLimitAndTheWrittenWords) {
  EXPECT_EQ(dov::PkNWSI(19), 0);
  EXPECT_EQ(dov::PkUNIT(19), 0);  // no catalogue file behind it
  std::vector<i64> ints{11, -12, 13, 14, 15, 16, 17, 18, 19};
  i64 ipt = 1;
  dov::MAWI02(1, ipt, 8, ints);
  ASSERT_EQ(ierr(), 0) << printed();
  EXPECT_EQ(ipt, 9);
  EXPECT_EQ(dov::PkMRC(19), 8);
  for (i64 k = 1; k <= 8; ++k) EXPECT_EQ(element(k), ints[static_cast<std::size_t>(k - 1)]) << k;
  std::vector<double> d{2.5};
  ipt = 8;
  dov::MAWT02(1, ipt, 1, std::span<const double>(d));  // the last word is KMAX: written
  EXPECT_EQ(ierr(), 0);
  std::vector<double> db(1);
  ipt = 8;
  dov::MARD02(1, ipt, 1, db);
  EXPECT_EQ(db[0], 2.5);
  // The rows of the limits, by KMAX (MRC is 8; -1 is not a limit but a read-only file).
  struct Row { const char* member; i64 kmax, ipt, nw, code; };
  // MAWS02 and MARS02 count halves, so 8 words end at pointer 16 and two from there would need 17.
  // On a limit of -8, MAWI02 answers -4 where the other two writers answer -219.
  const Row rows[] = {
      {"MAWI02", 8, 8, 2, -4},   {"MAWT02", 8, 8, 2, -4},   {"MAWS02", 8, 16, 2, -4},
      {"MAWI02", -8, 1, 1, -4},  {"MAWT02", -8, 1, 1, -219}, {"MAWS02", -8, 1, 1, -219},
      {"MAWT02", 0, 1, 1, -218}, {"MAWS02", 0, 1, 1, -218},
      {"MARI02", 8, 8, 2, -3},   {"MARD02", 8, 9, 1, -3},   {"MARS02", 8, 16, 2, -3},
      {"MARI02", 8, 7, 2, 0},    {"MARS02", 8, 15, 2, 0}};
  std::vector<i64> w(4);
  std::vector<std::int32_t> s(4);
  std::vector<double> dd(4);
  for (const Row& r : rows) {
    ierr() = 0;
    dov::PkMaxLength(19) = r.kmax;
    i64 p = r.ipt;
    const std::string m = r.member;
    // A misspelt member would call nothing and still fail below: rows with a code expect that
    // code, and rows with 0 expect the pointer to move.
    if (m == "MAWI02") dov::MAWI02(1, p, r.nw, w);
    if (m == "MAWT02") dov::MAWT02(1, p, r.nw, std::span<const i64>(w));
    if (m == "MAWS02") dov::MAWS02(1, p, r.nw, std::span<const std::int32_t>(s));
    if (m == "MARI02") dov::MARI02(1, p, r.nw, w);
    if (m == "MARD02") dov::MARD02(1, p, r.nw, dd);
    if (m == "MARS02") dov::MARS02(1, p, r.nw, std::span<std::int32_t>(s));
    EXPECT_EQ(ierr(), r.code) << m << " KMAX " << r.kmax << " IPT " << r.ipt;
    EXPECT_EQ(p, r.code == 0 ? r.ipt + r.nw : r.ipt) << m;
  }
  const std::string out = printed();
  EXPECT_NE(out.find("File is protected against writing. IFILE=   1"), std::string::npos);
  EXPECT_NE(out.find("File is not open. IFILE   1"), std::string::npos);
  EXPECT_NE(out.find("Attempt to write outside file limit."), std::string::npos);
  EXPECT_NE(out.find("Attempt to read outside written data."), std::string::npos);
  dov::PkMaxLength(19) = 8;
  ierr() = 0;
}

TEST_F(MemoryWords, SingleWordsMergeIntoTheHalvesOfTheirElements) {
  // Takes the pointer by value and returns it as MAWS02 left it, so callers can check the advance.
  auto put = [&](i64 ipt, std::vector<std::int32_t> v) {
    dov::MAWS02(1, ipt, static_cast<i64>(v.size()), std::span<const std::int32_t>(v));
    EXPECT_EQ(ierr(), 0) << printed();
    return ipt;
  };
  EXPECT_EQ(put(2, {7}), 3);  // second half of word 1; its first half beyond MRC is zero
  EXPECT_EQ(static_cast<std::uint64_t>(element(1)), pair(0, 7));
  put(1, {5});  // first half of word 1; the second stays
  EXPECT_EQ(static_cast<std::uint64_t>(element(1)), pair(5, 7));
  put(3, {1, 2, 3});  // words 2 and 3; the second half of word 3 lies beyond MRC
  EXPECT_EQ(static_cast<std::uint64_t>(element(2)), pair(1, 2));
  EXPECT_EQ(static_cast<std::uint64_t>(element(3)), pair(3, 0));
  EXPECT_EQ(dov::PkMRC(19), 3);
  put(6, {9});
  EXPECT_EQ(static_cast<std::uint64_t>(element(3)), pair(3, 9));
  // A read of the second half of word 1 and the first of word 2 writes nothing beyond A(2).
  std::vector<std::int32_t> a{-1, -1, -1};
  i64 ipt = 2;
  dov::MARS02(1, ipt, 2, std::span<std::int32_t>(a).subspan(0, 2));
  EXPECT_EQ(a, (std::vector<std::int32_t>{7, 1, -1}));
  EXPECT_EQ(ipt, 4);
  // The leaving trace shows the element after the last one written.
  dov::Params().IPSWMD = 1;
  // Single word 4 is the second half of word 2, stored at element origin + 1, so the trace must
  // show origin + 2 and pointer 5.
  put(4, {8});
  dov::Params().IPSWMD = 0;
  EXPECT_NE(printed().find("LEAVING MAWS02 : IPT=              5 IPV=" + dov::I(origin + 2, 15)),
            std::string::npos) << printed();
}

TEST_F(MemoryWords, TheOpenIsRefusedAsTheStatusWordOpenAndTheCloseGivesTheRegionBack) {
  struct Row { i64 ifile, words, code; };
  for (const Row r : {Row{0, 8, -202}, Row{2, 8, -202}, Row{1, 0, -206}}) {
    ierr() = 0;
    dov::open_memory_md_file(r.ifile, r.words);
    EXPECT_EQ(ierr(), r.code) << r.ifile << " " << r.words;
  }
  ierr() = 0;
  std::vector<i64> one{4};
  i64 ipt = 1;
  // This one word lifts the written length above 0, which makes the next open fail with -208.
  dov::MAWI02(1, ipt, 1, one);
  dov::open_memory_md_file(1, 8);  // written words: the file is open
  EXPECT_EQ(ierr(), -208);
  ierr() = 0;
  // The refused open must not have added a second region.
  EXPECT_EQ(dov::Area().memory.size(), static_cast<std::size_t>(origin + 8));
  dov::MACL02(1);
  EXPECT_EQ(ierr(), 0) << printed();
  EXPECT_EQ(dov::PkMaxLength(19), 0);
  EXPECT_EQ(dov::Area().memory.size(), static_cast<std::size_t>(origin));
  // Opened again, the file starts with nothing written.
  dov::open_memory_md_file(1, 4);
  ASSERT_EQ(ierr(), 0);
  // The assignment yields ipt itself, so it can bind to the pointer parameter. Word 1 was written
  // before the close, but reading it now gives -3.
  dov::MARI02(1, ipt = 1, 1, one);
  EXPECT_EQ(ierr(), -3);
}

}  // namespace
}  // namespace dovtest
