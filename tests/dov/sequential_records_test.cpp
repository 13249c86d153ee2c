// The file level's sequential records (write, read, rewind, backspace and the length), its
// direct-access record transfer and the three message routines besides CMSG00.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "tests/dov/dov_fixture.h"

namespace {

using dovtest::DovTest;
using dovtest::i64;

class Sequential : public DovTest {
 protected:
  void SetUp() override {
    DovTest::SetUp();
    ASSERT_TRUE(dov::ClearArea());
  }
};

// Records of four words: each write ends the file after it, a read moves on one record,
// backspace and rewind step back, and the counter counts the words of every record.
TEST_F(Sequential, RecordsWriteReadBackspaceAndRewind) {
  i64 mx = 0, istat = 1;
  ASSERT_EQ(dov::ICAT00(1, 4, mx, 21, path("s.dat"), istat, 1), 0) << printed();
  ASSERT_EQ(dov::NXTWRD(1), 1);
  // Backspace before any record: the position stays at the start.
  EXPECT_EQ(dov::ITPB00(1), 0);
  EXPECT_EQ(dov::NXTWRD(1), 1);
  EXPECT_EQ(dov::ITRA00(1), 0);
  std::array<i64, 4> first = {1, -2, 3, 1LL << 40}, second = {5, 6, 7, 8}, got{};
  dov::ITPI00(1, first);  // the entry that writes
  dov::ITPO00(-1, second);
  EXPECT_EQ(dov::NWFILE(1), 8);
  EXPECT_EQ(dov::NXTWRD(1), 9);
  EXPECT_EQ(dov::ICHK00(1, 1), 8);
  EXPECT_EQ(dov::ITPB00(1), 0);
  EXPECT_EQ(dov::NXTWRD(1), 5);
  dov::ITPO00(1, got);
  EXPECT_EQ(got, second);
  EXPECT_EQ(dov::ITPR00(1), 0);
  EXPECT_EQ(dov::NXTWRD(1), 1);
  dov::ITPO00(1, got);
  EXPECT_EQ(got, first);
  EXPECT_EQ(dov::NXTWRD(1), 5);
  // The length resets the counter it reads (the four words of the last read).
  EXPECT_EQ(dov::ILEN00(-1), 8);
  EXPECT_EQ(dov::ICHK00(1, 1), 0);
  // Writing after the first record ends the file there.
  dov::ITPI00(1, second);
  EXPECT_EQ(dov::NWFILE(1), 8);
  EXPECT_EQ(dov::ITPR00(1), 0);
  dov::ITPO00(1, got);
  dov::ITPO00(1, got);
  EXPECT_EQ(got, second);
  // A read past the last record reports and leaves the entry as it was.
  dov::ITPO00(1, got);
  EXPECT_EQ(dov::NXTWRD(1), 9);
  const std::string p = printed();
  EXPECT_NE(p.find(" *** ERROR ***  Error detected in ITPI00"), std::string::npos) << p;
  EXPECT_NE(p.find("\n      Error reading on unit:        21. Status is:"), std::string::npos) << p;
  // The paged print output gets the line marked.
  EXPECT_NE(paged().find(" *** Error reading on unit:        21. Status is:"), std::string::npos);
  (void)dov::ICLO00(1);
  // A closed unit cannot be rewound or backspaced: minus the status, with the report.
  EXPECT_LT(dov::ITPR00(1), 0);
  EXPECT_LT(dov::ITPB00(1), 0);
  const std::string q = printed();
  EXPECT_NE(q.find("  ** ERROR **   Error detected in ITPR00"), std::string::npos) << q;
  EXPECT_NE(paged().find(" *** Error rewinding unit:        21. Status is:        26"),
            std::string::npos)
      << q;
  EXPECT_NE(q.find("  ** ERROR **  Error detected in ITPB00"), std::string::npos) << q;
  EXPECT_NE(paged().find(" *** Error backspaceing unit:        21. Status is:        26"),
            std::string::npos)
      << q;
}

// Direct-access records by number, a missing record as end of data, an unknown operation.
TEST_F(Sequential, DirectRecordsByNumber) {
  plat::OpenSpec spec;
  spec.file = path("r.dat");
  spec.status = plat::OpenStatus::New;
  spec.form = plat::Form::Unformatted;
  spec.access = plat::Access::Direct;
  spec.record_length = 8 * 3;
  ASSERT_EQ(plat::ru_open(31, spec), 0);
  std::array<i64, 3> a = {11, 12, 13}, b = {-1, 0, 1LL << 50}, got{};
  EXPECT_EQ(dov::IREC00(1, 31, 3, a, 3), 0);
  EXPECT_EQ(dov::IREC00(1, 31, 1, b, 3), 0);
  EXPECT_EQ(dov::IREC00(2, 31, 3, got, 3), 0);
  EXPECT_EQ(got, a);
  EXPECT_EQ(dov::IREC00(2, 31, 1, got, 3), 0);
  EXPECT_EQ(got, b);
  EXPECT_EQ(dov::IREC00(2, 31, 4, got, 3), -3);
  EXPECT_EQ(dov::IREC00(3, 31, 1, got, 3), -999);
  (void)plat::ru_close(31);
}

// The message routines: a 120-character line before or inside its heading, packed words.
TEST_F(Sequential, MessageRoutines) {
  EXPECT_EQ(dov::MSGA00("ALPHA"), 0);
  EXPECT_EQ(dov::MSGW00(), 0);
  // Four characters to a word, in its first four bytes.
  auto word = [](const char* four) {
    std::uint32_t u = 0;
    std::memcpy(&u, four, 4);
    return static_cast<i64>(u) | (static_cast<i64>(0x5a5a) << 40);
  };
  const std::vector<i64> words = {word("ABCD"), word("EFGH"), word("IJKL")};
  dov::MSGH00(8, words);
  std::vector<i64> many(20, word("wxyz"));
  dov::MSGH00(99, many);
  const std::string p = printed();
  const std::string a = " ALPHA" + std::string(115, ' ') + "\n ROUTINE MSGA00 CALLED:\n";
  EXPECT_NE(p.find(a), std::string::npos) << p;
  EXPECT_NE(p.find(" DUMMY ROUTINE MSGW00 CALLED:\n"), std::string::npos) << p;
  const std::string h = " ROUTINE CMSG00 CALLED:\n ABCDEFGH" + std::string(112, ' ') + "\n";
  EXPECT_NE(p.find(h), std::string::npos) << p;
  std::string fifteen;
  for (int k = 0; k < 15; ++k) fifteen += "wxyz";
  EXPECT_NE(p.find(" ROUTINE CMSG00 CALLED:\n " + fifteen + std::string(60, ' ') + "\n"),
            std::string::npos)
      << p;
}

// Lines of the transfer trace after the printed text so far, and how many are headings.
struct TraceLines {
  int lines = 0, headings = 0;
};
TraceLines count_lines(const std::string& text, std::size_t from) {
  TraceLines t;
  for (std::size_t at = from; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    if (text.compare(at, 8, " TEXT OP") == 0) ++t.headings;
    ++t.lines;
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return t;
}

class Trace : public DovTest {};

// The print levels: up to 2 nothing but an error report, 3 the entry line, 4 also the buffers
// of the file (none here: its list is empty); the heading before every 25th entry.
TEST_F(Trace, PrintLevelsChooseWhatIsPrinted) {
  open_system(1, 200000, 1024);
  dov::TransferWords& tw = dov::Area().tw;
  tw = dov::TransferWords{.INDX = 19, .N = 7, .IP = 2048, .IA = 3, .LAD = 4, .IST = 5};
  struct Case {
    i64 md, cd, op;
    int lines;
  };
  const Case cases[] = {
      {0, 0, 2, 0},  {-1, -1, 1, 0}, {1, 1, 6, 0},  {-2, -2, 5, 0}, {2, 2, 4, 0},
      {2, 2, 8, 0},  {0, 4, 7, 0},   {2, 2, 3, 2},  {0, 0, 3, 1},   {3, 0, 2, 1},
      {0, -3, 2, 1}, {3, 0, 9, 1},   {-4, 0, 8, 1}, {0, 4, 2, 1},   {4, 4, 3, 1},
  };
  for (const Case& c : cases) {
    dov::Params().IPSWMD = c.md;
    dov::Params().IPSWCD = c.cd;
    tw.OP = c.op;
    const std::size_t before = printed().size();
    dov::IOTR02(2);
    const std::string p = printed();
    // The first line printed of all comes with its heading.
    EXPECT_EQ(count_lines(p, before).lines, c.lines) << c.md << " " << c.cd << " " << c.op << p;
  }
  const std::string p = printed();
  EXPECT_NE(p.find(" TEXT OP UNIT INDX    N      IP   IA    LAD     IST       MRC     L       IRD"
                   "    ISKR    IBUF NBUF   IACCL LADASY\n IERR  2"),
            std::string::npos)
      << p;
  EXPECT_NE(p.find(" IARD  2    1   19    7    2048    3      4       5"), std::string::npos) << p;
  // Entries 1, 26 and 51 have headings, whatever the layout.
  dov::Area().tw.line_counter = 0;
  const std::size_t before = p.size();
  dov::Params().IPSWMD = 3;
  for (int k = 0; k < 60; ++k) {
    tw.OP = k % 2 == 0 ? 2 : 8;
    dov::IOTR02(0);
  }
  const TraceLines t = count_lines(printed(), before);
  EXPECT_EQ(t.lines, 63);
  EXPECT_EQ(t.headings, 3);
  dov::Params().IPSWMD = 0;
  dov::Params().IPSWCD = 0;
}

class SaveFiles : public DovTest {};

// Three save-files after one MD-file: a reserved packet, a direct-access file and a sequential
// one (counted as a tape); each packet holds its block size, length and file index.
TEST_F(SaveFiles, ReservedDirectAndSequentialPackets) {
  i64 v = 200000;
  dov::IDHS00("LENGT", v, 1);
  i64 ncda = 10, nsf = 3, nmdf = 1, n = 1024;
  std::vector<i64> mnws{1}, mmdfu{11}, mnwsr{64, 1024, 16}, mcdfu{0, 0}, msfu{0, -23, 22};
  dov::OPEN00(ncda, nmdf, nsf, n, mnwsr, mnws, mcdfu, mmdfu, msfu);
  ASSERT_EQ(dov::Params().IERR, 0) << printed();
  EXPECT_EQ(dov::Params().NSF, 3);
  const std::string p = printed();
  EXPECT_NE(p.find("     SAVE-FILE  1 RESERVED IO PACKET WITH INDEX  20\n"), std::string::npos)
      << p;
  // Save-file j has packet 19 (1 + j); its file index is 18 below.
  EXPECT_EQ(dov::PkNWSI(38), 64);
  EXPECT_EQ(dov::PkMaxLength(38), 0);
  EXPECT_EQ(dov::PkUNIT(38), 0);
  EXPECT_EQ(dov::PkUNIT(57), 39);
  EXPECT_EQ(dov::BA(57 - 8), 0);
  EXPECT_EQ(dov::PkNWSI(57), mnwsr[1]);
  EXPECT_GT(dov::PkMaxLength(57), 0);
  EXPECT_NE(p.find("     SAVE-FILE  2 OPENED ON UNIT -23 WITH INDEX  39 MAX LENGTH="),
            std::string::npos)
      << p;
  EXPECT_EQ(dov::PkUNIT(76), 58);
  EXPECT_EQ(dov::BA(76 - 8), -1);
  EXPECT_NE(p.find("     SAVE-FILE  3 OPENED ON UNIT  22 WITH INDEX  58 ON MAGNETIC TAPE WITH "
                   "BLOCKSIZE=    16 WORDS\n"),
            std::string::npos)
      << p;
  // The files behind the packets take words.
  std::vector<i64> out(1024, 41), in(1024, 0);
  EXPECT_EQ(dov::IINP00(39, 1024, out, 0, 39), 1024);
  EXPECT_EQ(dov::IOUT00(39, 1024, in, 0, 39), 1024);
  EXPECT_EQ(in, out);
  std::vector<i64> rec(16, 5), back(16, 0);
  dov::ITPI00(58, rec);
  EXPECT_EQ(dov::ITPR00(58), 0);
  dov::ITPO00(58, back);
  EXPECT_EQ(back, rec);
}

// A file opened at the next free place of an area being laid out, under the caller's name and
// status UNKNOWN: a second open finds the data of the first.
TEST_F(SaveFiles, NamedFileAtTheNextFreePlaceKeepsItsData) {
  ASSERT_TRUE(dov::ClearArea());
  const i64 next = 40;
  dov::Area().NEXT = next;
  i64 iu = 24, mx = 0;
  ASSERT_EQ(dov::CATREG(iu, 1024, mx, path("reg.dat")), 0) << printed();
  EXPECT_EQ(iu, next);
  std::vector<i64> out(1024, 9), in(1024, 0);
  ASSERT_EQ(dov::IINP00(iu, 1024, out, 0, iu), 1024);
  ASSERT_EQ(dov::ICLO00(iu), 0);
  iu = 24;
  ASSERT_EQ(dov::CATREG(iu, 1024, mx, path("reg.dat")), 0) << printed();
  EXPECT_EQ(dov::IOUT00(iu, 1024, in, 0, iu), 1024);
  EXPECT_EQ(in, out);
  (void)dov::ICLO00(iu);
  EXPECT_TRUE(std::filesystem::exists(path("reg.dat")));
}

// A block beyond the buffer area is reached with the area's own indices; given back, its
// index is 0. Nothing is asked for no bytes.
TEST_F(SaveFiles, ExtendedBlockIsReachedAsWordsOfTheArea) {
  open_system(1, 200000, 1024);
  i64 index = 7;
  dov::BUAL01(0, index);
  EXPECT_EQ(index, 0);
  dov::BUAL01(8 * 3000 - 5, index);
  ASSERT_GT(index, 200000);
  for (i64 k = 0; k < 3000; ++k) dov::BA(index + k) = 3 * k + 1;
  i64 sum = 0;
  for (i64 k = 0; k < 3000; ++k) sum += dov::BA(index + k) - 3 * k - 1;
  EXPECT_EQ(sum, 0);
  dov::BURL01(index);
  EXPECT_EQ(index, 0);
}

}  // namespace
