// MD-files opened by status word, written, closed and opened again; damaged control packets.
#include <cstring>

#include "dov/dovmdf.h"
#include "dov/dovmdw.h"
#include "tests/dov/dov_fixture.h"

namespace dovtest {
namespace {

class MdFile : public DovTest {
 protected:
  void SetUp() override {
    DovTest::SetUp();
    open_system(2, 20000, 1024);
  }
  i64& ierr() { return dov::Params().IERR; }

  // A fresh system, as in a new run.
  void new_run() {
    dov::MACL02(0);
    dov::dovarea_reset_for_tests();
    dov::dovpool_reset_for_tests();
    dov::dovcat_reset_for_tests();
    const i64 iw = dov::Params().IW;
    dov::dovpar_reset_for_tests();
    dov::Params().IW = iw;
    open_system(2, 20000, 1024);
  }

  std::string open_md(i64 ifile, const std::string& file, const std::string& word) {
    std::string name = file, status = word;
    dov::MAOP02(ifile, 1, 0, name, status);
    return status;
  }

  // Writes a results-like file: integers from pointer 2001, singles and doubles behind them.
  void write_sample(const std::string& file) {
    ASSERT_EQ(open_md(1, file, "NEW"), "EMPTY") << printed();
    std::vector<i64> ints(300);
    for (int k = 0; k < 300; ++k) ints[k] = k * k - 7;
    i64 ipt = 2001;
    dov::MAWI02(1, ipt, 300, ints);
    std::vector<float> singles{1.25f, -3.5f, 7.0f};
    i64 sp = 2 * 2400 + 2;  // an even pointer: the second half of a file word
    dov::MAWS02(1, sp, 3, std::span<const float>(singles));
    std::vector<double> doubles{3.141592653589793, -0.0};
    ipt = 2500;
    dov::MAWT02(1, ipt, 2, std::span<const double>(doubles));
    ASSERT_EQ(ierr(), 0) << printed();
    dov::MACL02(1);
    ASSERT_EQ(ierr(), 0) << printed();
  }

  void check_sample() {
    std::vector<i64> ints(300);
    i64 ipt = 2001;
    dov::MARI02(1, ipt, 300, ints);
    ASSERT_EQ(ierr(), 0) << printed();
    for (int k = 0; k < 300; ++k) ASSERT_EQ(ints[k], k * k - 7);
    std::vector<float> singles(3);
    i64 sp = 2 * 2400 + 2;
    dov::MARS02(1, sp, 3, std::span<float>(singles));
    EXPECT_EQ(singles, (std::vector<float>{1.25f, -3.5f, 7.0f}));
    std::vector<double> doubles(2);
    ipt = 2500;
    dov::MARD02(1, ipt, 2, std::span<double>(doubles));
    EXPECT_EQ(doubles[0], 3.141592653589793);
    EXPECT_TRUE(std::signbit(doubles[1]));
  }

  static void patch_single(const std::string& file, i64 pointer, std::int32_t value) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(4 * (pointer - 1));
    f.write(reinterpret_cast<const char*>(&value), 4);
  }
};

TEST_F(MdFile, WrittenClosedAndReadBackInANewRun) {
  const std::string file = path("R1.DUV");
  write_sample(file);
  new_run();
  EXPECT_EQ(open_md(1, file, "OLD"), "OLD") << printed();
  EXPECT_EQ(dov::PkMRC(19), 2501);
  EXPECT_EQ(dov::MDIP02(1), 2);
  check_sample();
  // Open twice is refused.
  EXPECT_EQ(open_md(1, file, "OLD"), "OLD");
  EXPECT_EQ(ierr(), -208);
  ierr() = 0;
  // NEW over an existing file keeps the old one as ".bak".
  dov::MACL02(1);
  EXPECT_EQ(open_md(1, file, "NEW"), "EMPTY");
  EXPECT_TRUE(fs::exists(file + ".bak"));
  dov::MACL02(1);
  EXPECT_EQ(open_md(1, file, "OLD"), "EMPTY");  // only control packets
}

TEST_F(MdFile, ANameLongerThanTheCatalogueKeepsIsRefusedBeforeTheBackup) {
  fs::path deep = dir;
  for (int k = 0; k < 3; ++k) deep /= std::string(90, 'n');
  fs::create_directories(deep);
  const std::string file = (deep / "LONG.DUV").string();
  write_bytes(file, {1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(open_md(1, file, "NEW"), "ERROR");
  EXPECT_EQ(ierr(), -6);
  EXPECT_FALSE(fs::exists(file + ".bak"));
  EXPECT_EQ(read_bytes(file).size(), 8u);
}

TEST_F(MdFile, AFileOpenedForReadingIsByteIdenticalAfterTheClose) {
  const std::string file = path("R2.DUV");
  write_sample(file);
  const auto before = read_bytes(file);
  new_run();
  EXPECT_EQ(open_md(1, file, "DIVO"), "DIVO");
  EXPECT_LT(dov::PkMaxLength(19), 0);
  check_sample();
  std::vector<i64> one{1};
  i64 ipt = 1;
  dov::MAWT02(1, ipt, 1, std::span<const i64>(one));
  EXPECT_EQ(ierr(), -219);
  ierr() = 0;
  dov::MACL02(0);
  EXPECT_EQ(ierr(), 0);
  EXPECT_EQ(read_bytes(file), before);
  // Opened OLD and only read: not rewritten either.
  new_run();
  EXPECT_EQ(open_md(1, file, "OLD"), "OLD");
  check_sample();
  dov::MACL02(1);
  EXPECT_EQ(read_bytes(file), before);
  // Cut short (the header says 2501 words), refused in either mode and closed alone or with all
  // others: still as it was.
  for (const std::size_t bytes : {std::size_t{100}, std::size_t{8 * 1024}, std::size_t{20000}}) {
    for (const char* word : {"DIVO", "OLD"}) {
      for (const i64 close : {i64{1}, i64{0}}) {
        SCOPED_TRACE(std::to_string(bytes) + " " + word + " " + std::to_string(close));
        const std::string cut = path("CUT.DUV");
        write_bytes(cut, std::vector<unsigned char>(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(bytes)));
        new_run();
        EXPECT_EQ(open_md(1, cut, word), "ERROR") << printed();
        EXPECT_LT(ierr(), 0);
        ierr() = 0;
        dov::MACL02(close);
        const auto after = read_bytes(cut);
        ASSERT_EQ(after.size(), bytes);
        EXPECT_TRUE(std::equal(after.begin(), after.end(), before.begin()));
      }
    }
  }
}

TEST_F(MdFile, DamagedControlPacketsGiveAStatusAndAMessage) {
  const std::string good = path("GOOD.DUV");
  write_sample(good);
  const auto bytes = read_bytes(good);
  struct Damage {
    const char* name;
    i64 pointer;        // single word to patch (0: truncate instead)
    std::vector<std::int32_t> words;
    i64 ierr;
  };
  // The header packet is single words 1..10 ("KAVRIN  " and 7 data words), the file name
  // packet follows at 11.
  const Damage cases[] = {
      {"count.duv", 1, {9999}, -1},  // refused by the catalogue's header check
      {"length.duv", 4, {500}, -209},
      {"width.duv", 4, {11}, -204},
      {"half.duv", 4, {5}, -209},   // two-half written length, but only one half in the packet
      {"loop.duv", 11, {2051, 0x54584549, 0x20202020, 4, 0, 1, 0}, -209},  // "IEXT" back to 1
      {"extend.duv", 11, {2051, 0x45545845, 0x2020444e, 6, 99, 0, 0, 0, 2}, -7},
      {"short.duv", 0, {}, -209},
  };
  for (const Damage& d : cases) {
    const std::string file = path(d.name);
    write_bytes(file, bytes);
    if (d.pointer == 0) {
      fs::resize_file(file, 8 * 1024);  // the header says 2501 words
    } else {
      for (std::size_t k = 0; k < d.words.size(); ++k) patch_single(file, d.pointer + k, d.words[k]);
    }
    ierr() = 0;
    std::string name = file, status = "OLD";
    dov::MAOP02(2, 1, 0, name, status);
    EXPECT_EQ(ierr(), d.ierr) << d.name << printed();
    EXPECT_EQ(name, file) << d.name;  // a name in the file never reaches the caller
    ierr() = 0;
    dov::MACL02(2);
    ierr() = 0;
  }
  EXPECT_NE(printed().find("are damaged"), std::string::npos);
  EXPECT_NE(printed().find("Unable to open Extension file:"), std::string::npos);
}

TEST_F(MdFile, ByteSwappedResultsFileReadsBackTheSameValues) {
  const std::string file = path("R3.DUV");
  write_sample(file);
  // As a host of the other byte order writes it: single words of the control packets reversed
  // in 4-byte groups, the 8-byte integers and doubles reversed whole, the single-precision
  // words (two to a file word) in 4-byte groups.
  auto b = read_bytes(file);
  auto rev = [&](std::size_t at, std::size_t n) { std::reverse(b.begin() + at, b.begin() + at + n); };
  for (std::size_t k = 0; k < 8 * 1024; k += 4) rev(k, 4);
  for (std::size_t w = 2000; w < 2300; ++w) rev(8 * w, 8);
  for (std::size_t w = 2400; w < 2402; ++w) { rev(8 * w, 4); rev(8 * w + 4, 4); }
  for (std::size_t w = 2499; w < 2501; ++w) rev(8 * w, 8);
  write_bytes(file, b);
  new_run();
  EXPECT_EQ(open_md(1, file, "OLD"), "OLD") << printed();
  EXPECT_EQ(dov::ISWP00(0, 1), 2);
  EXPECT_LT(dov::PkMaxLength(19), 0);  // read only
  check_sample();
}

// Single word at pointer P of a closed file (two to an 8-byte word, the first in the low half).
std::int32_t single_on_disk(const std::vector<unsigned char>& bytes, i64 p) {
  std::int32_t v = 0;
  std::memcpy(&v, bytes.data() + 4 * (p - 1), 4);
  return v;
}

TEST_F(MdFile, ClosingAllBringsEveryHeaderRecordUpToDateAndTheSingleCloseTheFirst) {
  // SCRATCH (6 data words), KAVRIN (4), FILENAME (3), KAVRIN (7), IEND, then a KAVRIN behind
  // the end. The written length goes to data words 5-6 of a long record and as MRC * NSPI to
  // data word 2 of a short one.
  auto write_chain = [&](const std::string& file) {
    ASSERT_EQ(open_md(2, file, "ANY"), "ANY") << printed();
    std::vector<std::int32_t> all, w;
    auto record = [&](const char* key, std::vector<std::int32_t> data) {
      dov::PackText(key, w);
      all.insert(all.end(), w.begin(), w.end());
      all.insert(all.end(), data.begin(), data.end());
    };
    record("SCRATCH ", {6, 0, 1, 2, 0, 0});
    record("KAVRIN  ", {4, 0, 1, 2});
    record("FILENAME", {3, 77, 78});
    record("KAVRIN  ", {7, 0, 2001, 2, 0, 0, 0});
    record("IEND    ", {5, 0, 0, 0, 0});
    record("KAVRIN  ", {7, 0, 2001, 2, 0, 0, 0});
    i64 ip = 1;
    dov::MAWS02(2, ip, static_cast<i64>(all.size()), std::span<const std::int32_t>(all));
    const std::vector<i64> data{1, 2};
    ip = 2999;
    dov::MAWI02(2, ip, 2, data);
    ASSERT_EQ(ierr(), 0) << printed();
    EXPECT_EQ(dov::PkMRC(38), 3000);
  };
  struct Row { i64 pointer, single_close, close_all; };
  const Row rows[] = {{8, 3000, 3000}, {9, 0, 0}, {14, 0, 6000}, {21, 77, 77}, {30, 0, 3000}, {48, 0, 0}};
  write_chain(path("ONE.DAT"));
  dov::MACL02(2);
  ASSERT_EQ(ierr(), 0) << printed();
  write_chain(path("ALL.DAT"));
  dov::MACL02(0);
  ASSERT_EQ(ierr(), 0) << printed();
  const auto one = read_bytes(path("ONE.DAT")), all = read_bytes(path("ALL.DAT"));
  for (const Row& r : rows) {
    EXPECT_EQ(single_on_disk(one, r.pointer), r.single_close) << "single close, pointer " << r.pointer;
    EXPECT_EQ(single_on_disk(all, r.pointer), r.close_all) << "close all, pointer " << r.pointer;
  }
  // A file opened for writing and closed with its length unchanged keeps every byte.
  new_run();
  ASSERT_EQ(open_md(2, path("NEW.DAT"), "NEW"), "EMPTY") << printed();
  i64 ip = 2999;
  dov::MAWI02(2, ip, 2, std::vector<i64>{5, 6});
  dov::MACL02(0);
  const auto written = read_bytes(path("NEW.DAT"));
  new_run();
  ASSERT_EQ(open_md(2, path("NEW.DAT"), "OLD"), "OLD") << printed();
  dov::MACL02(0);
  EXPECT_EQ(read_bytes(path("NEW.DAT")), written);
}

}  // namespace
}  // namespace dovtest
