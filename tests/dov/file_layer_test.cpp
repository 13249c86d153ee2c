// File layer, catalogue, byte order and file-level transfers.
#include <cerrno>

#include "tests/dov/dov_fixture.h"

namespace dovtest {
namespace {

// Checks the layers under the data system against real files in a temporary folder, from the
// handle calls up to the catalogue. The FileLayer tests work on a handle from FilOpen, and the
// Catalogue tests name a file by the packet number given to ICAT00, which IINP00, IOUT00 and
// ICLO00 then take. Transfers count 8-byte words from address 0; FilMove reads with code 2 and
// writes with code 1, while IOUT00 reads the file and IINP00 writes it. Failures are injected one
// call ahead with fail_next. Messages are looked up in the captured print unit, which accumulates
// through a test.
class FileLayer : public DovTest {};

TEST_F(FileLayer, SizesShortReadsHolesAndSwapOfReadsOnly) {
  std::vector<unsigned char> twenty(20);
  for (int k = 0; k < 20; ++k) twenty[k] = static_cast<unsigned char>(k);
  write_bytes(path("w20"), twenty);
  i64 err = 0, h = 0, size = 0, res = 0;
  // The four trailing blanks are not part of the name: the open still finds the 20-byte file. Its
  // size comes back in whole words, 20 / 8 = 2.
  dov::FilOpen(2, err, h, size, path("w20") + "    ");
  ASSERT_GE(h, 0);
  EXPECT_EQ(size, 2);
  i64 buf[4] = {};
  dov::FilMove(h, 2, 1, 4, buf, err, res);
  EXPECT_EQ(res, 1);  // bytes 8..19: 12 bytes, one whole word
  // Word 10 starts at byte 80, past the end of the file: a read there gives zero words and is not
  // an error.
  dov::FilMove(h, 2, 10, 4, buf, err, res);
  EXPECT_EQ(res, 0);
  dov::FilSetSwap(h, 1);
  // Cleared so that bytes left by the unswapped read cannot satisfy the checks below. Swapping
  // works on 4-byte groups, not on 8-byte words.
  std::fill(std::begin(buf), std::end(buf), 0);
  dov::FilMove(h, 2, 1, 4, buf, err, res);
  const auto* b = reinterpret_cast<const unsigned char*>(buf);
  EXPECT_EQ(b[0], 11);  // group 8..11 reversed
  EXPECT_EQ(b[4], 15);
  EXPECT_EQ(b[8], 19);  // the last group, read short, is reversed as a whole group
  EXPECT_EQ(b[11], 16);
  // A write through a swapped handle stores and keeps the caller's bytes.
  i64 w[1] = {0x0102030405060708};
  dov::FilMove(h, 1, 0, 1, w, err, res);
  EXPECT_EQ(w[0], 0x0102030405060708);
  dov::FilClose(h, err, res);
  EXPECT_EQ(res, 0);
  const auto bytes = read_bytes(path("w20"));
  // The lowest byte of the value is stored first. A swap on writing would have put 5 here, the end
  // of the first 4-byte group.
  EXPECT_EQ(bytes[0], 8);

  dov::FilOpen(3, err, h, size, path("empty"));
  ASSERT_GE(h, 0);
  EXPECT_EQ(size, 0);
  i64 two[2] = {1, 2};
  dov::FilMove(h, 1, 5, 2, two, err, res);
  EXPECT_EQ(res, 2);
  dov::FilClose(h, err, res);
  // Two words at address 5 end at word 7, so 7 * 8 = 56 bytes; the 40 bytes before them were never
  // written.
  EXPECT_EQ(fs::file_size(path("empty")), 56u);
}

TEST_F(FileLayer, OpenModesNamesAndRename) {
  i64 err = 0, h = 0, size = 0, st = 0;
  write_bytes(path("there"), {1, 2, 3});
  dov::FilOpen(1, err, h, size, path("there"));
  EXPECT_LT(h, 0);
  EXPECT_EQ(err, EEXIST);
  dov::FilOpen(2, err, h, size, path("missing"));
  EXPECT_LT(h, 0);
  EXPECT_EQ(err, ENOENT);
  const std::string long_name = std::string(513, 'x') + "   ";
  // 513 characters remain after the blanks. The name is refused with no system error: err, still
  // ENOENT from the open before, is set to 0.
  dov::FilOpen(3, err, h, size, long_name);
  EXPECT_EQ(h, -1);
  EXPECT_EQ(err, 0);
  dov::FilRename(long_name, "y", err, st);
  EXPECT_EQ(st, -17);

  // Scratch: owner-only, gone from the folder while open.
  dov::FilOpen(5, err, h, size, path("scr"));
  ASSERT_GE(h, 0);
  EXPECT_FALSE(fs::exists(path("scr")));
  i64 res = 0;
  dov::FilClose(h, err, res);

  write_bytes(path("new"), {9});
  // A missing source gives status 1, apart from the -1 of a failed rename, and the target keeps
  // its single byte.
  dov::FilRename(path("absent"), path("new"), err, st);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(read_bytes(path("new")).size(), 1u);
  dov::FilRename(path("there"), path("new"), err, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(read_bytes(path("new")).size(), 3u);
  // A failed rename leaves the old target as it was.
  write_bytes(path("a"), {1});
  plat::fail_next(plat::Sys::Rename, EIO);
  dov::FilRename(path("a"), path("new"), err, st);
  EXPECT_EQ(st, -1);
  EXPECT_EQ(err, EIO);
  EXPECT_EQ(read_bytes(path("new")).size(), 3u);
}

// The byte offset is 8 * far = 8590033352. Cut to 32 bits it would become 98760, so the reopened
// size is checked as well as the values read back.
TEST_F(FileLayer, WordsBeyondFourGibibytesInASparseFile) {
  i64 err = 0, h = 0, size = 0, res = 0;
  dov::FilOpen(1, err, h, size, path("sparse.dat"));
  ASSERT_GE(h, 0);
  const i64 far = (i64{1} << 30) + 12345;  // word address 8 GiB + ...
  i64 w[3] = {-1, 0x7fffffffffffffff, 42};
  dov::FilMove(h, 1, far, 3, w, err, res);
  ASSERT_EQ(res, 3) << err;
  i64 r[3] = {};
  dov::FilMove(h, 2, far, 3, r, err, res);
  EXPECT_EQ(res, 3);
  EXPECT_EQ(r[0], -1);
  EXPECT_EQ(r[1], 0x7fffffffffffffff);
  EXPECT_EQ(r[2], 42);
  dov::FilClose(h, err, res);
  dov::FilOpen(2, err, h, size, path("sparse.dat"));
  EXPECT_EQ(size, far + 3);
  dov::FilClose(h, err, res);
}

class Catalogue : public DovTest {
 protected:
  // These tests call ICAT00 without OPEN00, so the area is prepared here, after the base class has
  // reset the modules.
  void SetUp() override {
    DovTest::SetUp();
    ASSERT_TRUE(dov::ClearArea());
  }
};

TEST_F(Catalogue, DefaultAndScratchNamesStatusesAndArgumentErrors) {
  const std::string cwd = fs::current_path().string();
  // An empty name makes ICAT00 build one from the unit number, 7 giving DOV0007, in the current
  // folder. The folder is changed so that the file lands in the test's own directory, and it is
  // set back before the absolute paths below.
  fs::current_path(dir);
  i64 mx = 0, istat = 3;
  EXPECT_EQ(dov::ICAT00(1, 1024, mx, 7, "", istat, 2), 0);
  EXPECT_TRUE(fs::exists(dir / "DOV0007"));
  EXPECT_EQ(istat, 4);
  EXPECT_EQ(mx, dov::kMaxDirectLength);
  EXPECT_EQ(dov::NWFILE(1), 0);
  EXPECT_EQ(dov::NWTRC(1), -1);
  fs::current_path(cwd);

  istat = 2;
  write_bytes(path("empty.duv"), {});
  // Packets lie 19 words apart: 1, 20 and 39 are the first, second and third. An existing file of
  // no bytes turns status 2 into 0 and leaves NWFILE at -1, unlike the file just created above,
  // which has 0.
  EXPECT_EQ(dov::ICAT00(20, 1024, mx, 8, path("empty.duv"), istat, 2), 0);
  EXPECT_EQ(istat, 0);
  EXPECT_EQ(dov::NWFILE(20), -1);

  istat = 1;
  // Status 1 demands a new file, so the existing one is refused until DAOP00 has moved it to the
  // .bak name. A missing or blank name leaves DAOP00 nothing to move and still returns 0.
  EXPECT_EQ(dov::ICAT00(20, 1024, mx, 8, path("empty.duv"), istat, 2), -1);
  EXPECT_EQ(dov::DAOP00(path("empty.duv"), 1), 0);
  EXPECT_TRUE(fs::exists(path("empty.duv.bak")));
  istat = 1;
  EXPECT_EQ(dov::ICAT00(20, 1024, mx, 8, path("empty.duv"), istat, 2), 0);
  EXPECT_EQ(dov::DAOP00(path("nothing"), 1), 0);
  EXPECT_EQ(dov::DAOP00("   ", 1), 0);

  // Every row breaks just one argument, so the result code and the message identify the check that
  // refused it.
  struct Bad { i64 indu, nws, istat, iorg, unit, result; const char* text; };
  const Bad cases[] = {
      {0, 1024, 3, 2, 1, -1, "INDU less equal 0 "},
      {1, 0, 3, 2, 1, -2, "NWS less equal 0 "},
      {1, 1024, 4, 2, 1, -3, "Illegal ISTAT :"},
      {1, 1024, 3, 3, 1, -4, "Illegal IORG : "},
      {1, 1024, 3, 2, -1, -5, "Negative unit number :"},
  };
  for (const Bad& c : cases) {
    // ICAT00 takes the status by reference and may change it, so it gets a copy of the table's
    // value.
    i64 s = c.istat;
    EXPECT_EQ(dov::ICAT00(c.indu, c.nws, mx, c.unit, "x", s, c.iorg), c.result) << c.text;
    EXPECT_NE(printed().find(c.text), std::string::npos) << c.text;
  }
}

TEST_F(Catalogue, NameTooLongIsRefusedBeforeRenameOrOpen) {
  fs::path deep = dir;
  // Three folder names of 90 characters push the path over the catalogue's limit while each single
  // name stays short enough for the file system.
  for (int k = 0; k < 3; ++k) deep /= std::string(90, 'd');
  fs::create_directories(deep);
  const std::string name = (deep / "r.dat").string();
  ASSERT_GT(name.size(), dov::kCatalogueNameLength);
  write_bytes(name, {1, 2, 3, 4, 5, 6, 7, 8});
  i64 mx = 0, istat = 1;
  // The file exists and status 1 would otherwise give -1, so -6 shows that the length is tested
  // first.
  EXPECT_EQ(dov::ICAT00(1, 1, mx, 21, name, istat, 1), -6);
  EXPECT_TRUE(fs::exists(name));
  EXPECT_FALSE(fs::exists(name + ".bak"));
}

// A results file as this system writes it: the library header record in single words,
// then 64-bit data words.
struct ResultsFile {
  static constexpr int kHeaderWords = 4;  // 8 single words = 4 file words
  std::vector<i64> data{1, -2, 0x0123456789abcdef, 1LL << 40};

  // Bytes are produced by shifting, lowest first, so the image does not depend on the host running
  // the test. The header is one count, two words of text and five data words: 8 * 4 = 32 bytes.
  std::vector<unsigned char> native() const {
    std::vector<unsigned char> b;
    auto put32 = [&](std::uint32_t v) {
      for (int k = 0; k < 4; ++k) b.push_back(static_cast<unsigned char>(v >> (8 * k)));
    };
    put32(2051);
    for (char c : std::string("KAVRIN  ")) b.push_back(static_cast<unsigned char>(c));
    put32(5);  // data part: N2, MRC, code, NSPI, reserved
    put32(static_cast<std::uint32_t>(kHeaderWords + data.size()));
    put32(1);
    put32(2);
    put32(0);
    for (i64 w : data)
      for (int k = 0; k < 8; ++k) b.push_back(static_cast<unsigned char>(static_cast<std::uint64_t>(w) >> (8 * k)));
    return b;
  }
  // The same file as a host of the other byte order writes it: each single word of the header
  // and each 64-bit data word byte-reversed.
  std::vector<unsigned char> reversed() const {
    std::vector<unsigned char> b = native();
    // The text is turned in 4-byte groups like the numbers, so "KAVR" is stored as "RVAK".
    for (std::size_t g = 0; g < 8 * kHeaderWords; g += 4) std::reverse(b.begin() + g, b.begin() + g + 4);
    for (std::size_t g = 8 * kHeaderWords; g < b.size(); g += 8) std::reverse(b.begin() + g, b.begin() + g + 8);
    return b;
  }
};

TEST_F(Catalogue, OtherByteOrderIsDetectedReadOnlyAndReadsBackTheSameValues) {
  ResultsFile rf;
  write_bytes(path("r1.duv"), rf.native());
  write_bytes(path("R2.DUV"), rf.reversed());
  // The content is the same as in R2.DUV; only the name differs, which decides whether the header
  // is examined.
  write_bytes(path("R3.DAT"), rf.reversed());
  i64 mx = 0, istat = 2;
  ASSERT_EQ(dov::ICAT00(1, 1, mx, 11, path("r1.duv"), istat, 2), 0);
  EXPECT_EQ(istat, 3);
  EXPECT_EQ(dov::ISWP00(0, 1), -2);
  istat = 2;
  ASSERT_EQ(dov::ICAT00(20, 1, mx, 12, path("R2.DUV"), istat, 2), 0);
  // Status 6 marks the file as read only. ISWP00 gives 2 for a swapped file and -2 for one in
  // native order.
  EXPECT_EQ(istat, 6);
  EXPECT_EQ(dov::ISWP00(0, 2), 2);
  EXPECT_NE(printed().find(" File is swapped, only read access is allowed."), std::string::npos);
  std::vector<i64> words(8);
  ASSERT_EQ(dov::IOUT00(20, 8, words, 0, 20), 8);
  const auto* single = reinterpret_cast<const std::int32_t*>(words.data());
  EXPECT_EQ(single[0], 2051);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(single + 1), 8), "KAVRIN  ");
  EXPECT_EQ(single[4], 8);  // MRC
  // Reading turns 4-byte groups, which restores the header but leaves the halves of a 64-bit word
  // exchanged: 0x0123456789abcdef arrives as 0x89abcdef01234567. RebuildSwappedWord puts the
  // halves back.
  for (std::size_t k = 0; k < rf.data.size(); ++k)
    EXPECT_EQ(dov::RebuildSwappedWord(words[ResultsFile::kHeaderWords + k]), rf.data[k]);
  // Not a results file by name: not examined.
  istat = 2;
  ASSERT_EQ(dov::ICAT00(39, 1, mx, 13, path("R3.DAT"), istat, 2), 0);
  EXPECT_EQ(istat, 3);
  EXPECT_EQ(dov::ISWP00(0, 3), -2);
  // The next open at the same packet number examines its own file again.
  istat = 2;
  ASSERT_EQ(dov::ICAT00(20, 1, mx, 12, path("r1.duv"), istat, 2), 0);
  EXPECT_EQ(dov::ISWP00(0, 2), -2);
}

TEST_F(Catalogue, DamagedAndTruncatedHeadersAreRefused) {
  ResultsFile rf;
  auto bad_tag = rf.native();
  // Byte 5 is the second letter of the tag, since the count takes bytes 0 to 3.
  bad_tag[5] = 'X';
  auto bad_count = rf.native();
  bad_count[0] = 7;
  auto truncated = rf.native();
  // Twelve bytes hold the count and the tag but none of the data part.
  truncated.resize(12);
  const std::pair<const char*, std::vector<unsigned char>> cases[] = {
      {"tag.duv", bad_tag}, {"count.duv", bad_count}, {"short.duv", truncated}};
  for (const auto& [name, bytes] : cases) {
    write_bytes(path(name), bytes);
    i64 mx = 0, istat = 6;
    EXPECT_EQ(dov::ICAT00(1, 1, mx, 11, path(name), istat, 2), -1) << name;
    EXPECT_EQ(istat, 6) << name;
  }
  EXPECT_NE(printed().find("File header readable in neither byte order"), std::string::npos);
}

TEST_F(Catalogue, TransfersCutAtTheEndCountAndReportFullDisk) {
  i64 mx = 0, istat = 1;
  ASSERT_EQ(dov::ICAT00(1, 1024, mx, 11, path("t.dat"), istat, 2), 0);
  std::vector<i64> buf(4096, 7);
  // 3000 words are rounded up to three sectors of 1024. The buffer must cover the rounded 3072,
  // not just the count asked for.
  ASSERT_EQ(dov::IINP00(1, 3000, buf, 0, 1), 3072);  // whole sectors
  // The end is moved back by hand to fall inside the third sector. The read at 2048 is then cut to
  // 3000 - 2048 = 952 words, and the one at 3072 starts past the end and gives -3.
  dov::NWFILE(1) = 3000;
  EXPECT_EQ(dov::ITRB00(1), 0);
  EXPECT_EQ(dov::IOUT00(1, 1024, buf, 2048, 1), 952);
  EXPECT_EQ(dov::IOUT00(1, 1024, buf, 3072, 1), -3);
  EXPECT_EQ(dov::IOUT00(1, 1024, buf, 1000, 1), -1);
  EXPECT_NE(printed().find("Transfer address not at start of sector :       1000"),
            std::string::npos);
  EXPECT_EQ(dov::IOUT00(1, 0, buf, 0, 1), 0);
  // The count is still that of the cut read: the two refused transfers and the empty one did not
  // replace it. IWAT00 clears it.
  EXPECT_EQ(dov::ICHK00(1, 1), 952);
  EXPECT_EQ(dov::IWAT00(1), 0);
  EXPECT_EQ(dov::ICHK00(1, 1), 0);
  // A transfer larger than the caller's buffer is refused, not overrun.
  std::vector<i64> small(10);
  // The buffer holds the 10 words asked for, but not the full sector they are rounded up to.
  EXPECT_EQ(dov::IINP00(1, 10, small, 0, 1), -1);
  plat::fail_next(plat::Sys::Write, plat::kDovNoSpace);
  // A full disk has its own code, -7, while other write errors give -1. It also stays in IERR
  // until that is set back.
  EXPECT_EQ(dov::IINP00(1, 1024, buf, 0, 1), -7);
  EXPECT_EQ(dov::Params().IERR, -7);
  dov::Params().IERR = 0;
  EXPECT_EQ(dov::ICOM00(1), 0);
  plat::fail_next(plat::Sys::Close, EIO);
  EXPECT_LT(dov::ICLO00(1), 0);  // a failed close is a failure
}

// Each system call of the file level failing once: the call fails and says why.
TEST_F(Catalogue, FailedSystemCallsReachTheCaller) {
  i64 mx = 0, istat = 1;
  plat::fail_next(plat::Sys::Open, EACCES);
  EXPECT_EQ(dov::ICAT00(1, 1024, mx, 11, path("f.dat"), istat, 2), -1);
  EXPECT_NE(printed().find("Direct access CIO OPEN failed"), std::string::npos);
  EXPECT_NE(printed().find("Permission denied"), std::string::npos);
  // The failed open left no file behind and the status unchanged, so the same call now succeeds.
  ASSERT_EQ(dov::ICAT00(1, 1024, mx, 11, path("f.dat"), istat, 2), 0);
  std::vector<i64> buf(1024, 7);
  ASSERT_EQ(dov::IINP00(1, 1024, buf, 0, 1), 1024);
  struct Case {
    plat::Sys call;
    const char* text;
    i64 (*run)(std::vector<i64>&);
  };
  // The order matters: the read uses the sector written above, and the close comes last because
  // the other two need the open file.
  const Case cases[] = {
      {plat::Sys::Read, "Error status from direct access CIO read:", [](std::vector<i64>& b) { return dov::IOUT00(1, 1024, b, 0, 1); }},
      {plat::Sys::Write, "Error status from direct access CIO write:", [](std::vector<i64>& b) { return dov::IINP00(1, 1024, b, 1024, 1); }},
      {plat::Sys::Close, "Error status from direct access CIO close:", [](std::vector<i64>&) { return dov::ICLO00(1); }},
  };
  for (const Case& c : cases) {
    plat::fail_next(c.call, EIO);
    EXPECT_EQ(c.run(buf), -1) << c.text;
    EXPECT_NE(printed().find(c.text), std::string::npos);
    dov::Params().IERR = 0;
  }
  EXPECT_NE(printed().find("Input/output error"), std::string::npos);
}

TEST_F(Catalogue, MessageLines) {
  // The length decides what is printed, not the text: 6 keeps the trailing blanks, and 0 gives a
  // line with only the leading blank.
  dov::CMSG00("abc   ", 6);
  dov::CMSG00("abc", 0);
  EXPECT_NE(printed().find(" ROUTINE CMSG00 CALLED:\n abc   \n ROUTINE CMSG00 CALLED:\n \n"),
            std::string::npos);
}

TEST_F(Catalogue, Parameters) {
  i64 v = 0;
  // The last argument chooses the direction: 1 sets the parameter from v, 2 fetches it into v.
  dov::IDHS00("NWR", v, 2);
  EXPECT_EQ(v, 1024);
  v = 3;
  dov::IDHS00("NMDF", v, 1);
  EXPECT_NE(printed().find("     Not allowed to change parameter: NMDF"), std::string::npos);
  v = 2;
  // Setting is accepted without effect here: 2 goes in and 0 comes back.
  dov::IDHS00("LMASY", v, 1);
  dov::IDHS00("LMASY", v, 2);
  EXPECT_EQ(v, 0);
  v = 5;
  dov::IDHS00("IPSW10", v, 1);
  v = 99;
  // An unknown name prints a message and leaves v alone, so a caller keeps its earlier value, here
  // 99.
  dov::IDHS00("NOSUCH", v, 2);
  EXPECT_EQ(v, 99);
  EXPECT_NE(printed().find("     Parameter name not recognized :NOSUCH"), std::string::npos);
}

}  // namespace
}  // namespace dovtest
