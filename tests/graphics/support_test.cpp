// The drivers' support routines: creator and date texts, character output and line input on
// descriptors, and the word copy into the library's memory blocks.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <regex>

#include "platform/gfxfile.h"

#include "gfx_fixture.h"

using namespace gfxtest;

namespace {

class Support : public GfxTest {};

TEST_F(Support, CreatorAndDateTexts) {
  struct Case {
    int selector;
    const char* pattern;
  };
  for (const Case c : {Case{1, "TALVO\\(QELD-F\\)"}, Case{2, "\\?"},
                       Case{3, "[A-Z][a-z]{2} [A-Z][a-z]{2} \\d\\d \\d{4}"},
                       Case{4, "\\d\\d:\\d\\d:\\d\\d"},
                       Case{5, "[A-Z][a-z]{2} [A-Z][a-z]{2} \\d\\d \\d\\d:\\d\\d:\\d\\d \\d{4}"},
                       Case{6, "\\?"}}) {
    const std::string t = gfx::CRETXT(c.selector);
    EXPECT_TRUE(std::regex_match(t, std::regex(c.pattern))) << c.selector << ": " << t;
  }
  EXPECT_EQ(gfx::CRETXT(5).size(), 24u);
}

TEST_F(Support, CharactersOutAndLinesIn) {
  const std::string path = (mxtest::make_scratch_dir("gfx_support") / "lines.txt").string();
  const int fd = gfx::OPNWRT(path);
  ASSERT_GE(fd, 3);
  // Only the low byte of each word is written.
  std::vector<std::int32_t> out;
  for (char ch : std::string("abcdefgh\nxy\r\n")) out.push_back(0x100 + ch);
  for (int i = 0; i < 200; ++i) out.push_back('z');
  out.push_back('\n');
  for (char ch : std::string("last")) out.push_back(ch);
  EXPECT_EQ(gfx::WRTCHR(fd, out), static_cast<int>(out.size()));
  EXPECT_EQ(plat::gf_close(fd), 0);
  ASSERT_EQ(read_file(path).size(), out.size());

  // Lines come from standard input (descriptor 1): a long line is cut to the room given and
  // its rest dropped, a carriage return is kept, and the lines after it are not lost.
  ASSERT_NE(std::freopen(path.c_str(), "r", stdin), nullptr);
  struct Case {
    std::size_t room;
    std::string line;
  };
  for (const Case& c : {Case{3, "abc"}, Case{10, "xy\r"}, Case{250, std::string(200, 'z')},
                        Case{10, "last"}, Case{10, ""}}) {
    std::vector<std::int32_t> buf(c.room, -1);
    const int n = gfx::REDLIN(1, buf);
    ASSERT_EQ(n, static_cast<int>(c.line.size())) << c.line;
    EXPECT_EQ(std::string(buf.begin(), buf.begin() + n), c.line);
  }
  ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
  std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}

// Each system call of a plot file failing once, and what the driver sees.
TEST_F(Support, FailedSystemCallsOfAPlotFile) {
  const std::string path = (mxtest::make_scratch_dir("gfx_support") / "failing.txt").string();
  std::remove(path.c_str());
  plat::fail_next(plat::Sys::Open, EACCES);
  EXPECT_EQ(gfx::OPNWRT(path), -1);
  const int fd = gfx::OPNWRT(path);
  ASSERT_GE(fd, 3);
  const std::vector<std::int32_t> line{'a', 'b', '\n'};
  plat::fail_next(plat::Sys::Write, ENOSPC);
  EXPECT_EQ(gfx::WRTCHR(fd, line), -ENOSPC);
  // The first error ends the file: later writes do nothing and the close reports it.
  EXPECT_EQ(gfx::WRTCHR(fd, line), -ENOSPC);
  EXPECT_EQ(plat::gf_close(fd), ENOSPC);
  EXPECT_EQ(read_file(path), "");
  const int again = gfx::OPNWRT(path);
  ASSERT_GE(again, 3);
  plat::fail_next(plat::Sys::Close, EIO);
  EXPECT_EQ(plat::gf_close(again), EIO);
  // Both are kept, once, for the report at the end of the run.
  const std::vector<plat::LostFile> lost = plat::gf_take_lost_files();
  ASSERT_EQ(lost.size(), 2U);
  EXPECT_EQ(lost[0].name, path);
  EXPECT_EQ(lost[0].error, ENOSPC);
  EXPECT_EQ(lost[1].error, EIO);
  EXPECT_TRUE(plat::gf_take_lost_files().empty());
  // A failed read of the line input is an empty line.
  ASSERT_NE(std::freopen(path.c_str(), "r", stdin), nullptr);
  plat::fail_next(plat::Sys::Read, EIO);
  std::vector<std::int32_t> buf(10, -1);
  EXPECT_EQ(gfx::REDLIN(1, buf), 0);
  ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
  std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}

TEST_F(Support, WordCopyStaysInsideItsBlock) {
  const int block = gfx::BUFALC(4);
  ASSERT_GT(block, 0);
  std::vector<std::int32_t> in = {1, 2, 3};
  gfx::CPYWRD(block, 3, in, 3, 1);  // the third word would lie past the block
  const auto words = gfx::block_words(block);
  EXPECT_EQ(std::vector<std::int32_t>(words.begin(), words.end()), (std::vector<std::int32_t>{0, 0, 1, 2}));
  std::vector<std::int32_t> back(3, -1);
  gfx::CPYWRD(block, 0, back, 3, 0);  // word 0 lies before it
  EXPECT_EQ(back, (std::vector<std::int32_t>{-1, 0, 0}));
  gfx::CPYWRD(block + 1, 1, back, 3, 1);  // an unknown block is left alone
  gfx::BUFREL(block);
  EXPECT_TRUE(gfx::block_words(block).empty());
}

// The copy with a letter: "R" reads the block into the array, every other letter writes it.
TEST_F(Support, WordCopyByLetter) {
  const int block = gfx::BUFALC(3);
  ASSERT_GT(block, 0);
  const auto words = gfx::block_words(block);
  struct Case {
    const char* letter;
    std::vector<std::int32_t> block, array;
  };
  for (const Case& c : {Case{"R", {7, 8, 9}, {7, 8, 9}}, Case{"W", {1, 2, 3}, {1, 2, 3}},
                        Case{"r", {1, 2, 3}, {1, 2, 3}}, Case{"", {1, 2, 3}, {1, 2, 3}}}) {
    const std::vector<std::int32_t> start{7, 8, 9};
    std::copy(start.begin(), start.end(), words.begin());
    std::vector<std::int32_t> array{1, 2, 3};
    gfx::copy_words_by_letter(block, 1, array, 3, c.letter);
    EXPECT_EQ(std::vector<std::int32_t>(words.begin(), words.end()), c.block) << c.letter;
    EXPECT_EQ(array, c.array) << c.letter;
  }
  gfx::BUFREL(block);
}

TEST_F(Support, DescriptorCloseAndEnvironmentVariable) {
  const auto dir = mxtest::make_scratch_dir("gfx_close");
  const int fd = gfx::OPNWRT((dir / "f.txt").string());
  ASSERT_GE(fd, 3);
  EXPECT_EQ(gfx::close_descriptor(fd), 0);
  EXPECT_FALSE(plat::gf_is_open(fd));
  EXPECT_EQ(gfx::close_descriptor(fd), EBADF);
  std::filesystem::remove_all(dir);

  std::vector<std::int32_t> buf(80, -1);
  ::setenv("MXTEST_ENV_CHARS", "ab c", 1);
  ASSERT_EQ(gfx::env_chars("MXTEST_ENV_CHARS  ", buf), 4);
  EXPECT_EQ(std::vector<std::int32_t>(buf.begin(), buf.begin() + 5), (std::vector<std::int32_t>{'a', 'b', ' ', 'c', -1}));
  ::setenv("MXTEST_ENV_CHARS", std::string(70, 'x').c_str(), 1);
  EXPECT_EQ(gfx::env_chars("MXTEST_ENV_CHARS", buf), 60);
  EXPECT_EQ(buf[60], -1);
  std::vector<std::int32_t> small(5, -1);
  EXPECT_EQ(gfx::env_chars("MXTEST_ENV_CHARS", small), 5);
  ::unsetenv("MXTEST_ENV_CHARS");
  EXPECT_EQ(gfx::env_chars("MXTEST_ENV_CHARS", buf), 0);
  ::setenv("MXTEST_ENV_CHARS", "", 1);
  EXPECT_EQ(gfx::env_chars("MXTEST_ENV_CHARS", buf), 0);
  ::unsetenv("MXTEST_ENV_CHARS");
}

}  // namespace

namespace {

// What the decoder handed to a table of a few operations.
struct Seen {
  std::vector<std::string> calls;
};
Seen& seen() {
  static Seen s;
  return s;
}

TEST_F(Support, OperationTableGetsDecodedInstructions) {
  seen() = Seen{};
  static constexpr gfx::DriverOps kOps{
      .status = [] { return 7; },
      .draw = [](gfx::Point p) { seen().calls.push_back("draw " + std::to_string(p.x)); },
      .text = [](int kind, std::string_view t) {
        seen().calls.push_back("text " + std::to_string(kind) + " " + std::string(t));
      },
      .segment_begin = [](int id) { seen().calls.push_back("begin " + std::to_string(id)); },
      .segment_end = [] { seen().calls.push_back("end"); },
  };
  gfx::DriverBlock& d = gfx::DRVCOM();
  auto send = [&](std::vector<std::int32_t> w) {
    std::copy(w.begin(), w.end(), d.w.begin());
    d.nw = static_cast<int>(w.size());
    gfx::run_driver(kOps, gfx::kDrvDraw);
  };
  // Three characters: the low byte of the second word is not part of the text.
  send({gfx::instruction_word(gfx::ins::kText, gfx::txt::kDevice, 3), 'A' * 256 + 'B', 'C' * 256 + 'D'});
  send({gfx::one_value_word(gfx::ins::kSegment, 300)});
  send(pos(gfx::pos::kDraw, 0.5f, 0.25f));
  send(pos(gfx::pos::kMove, 0.5f, 0.25f));           // no move entry: ignored
  send({gfx::instruction_word(gfx::ins::kAttribute, gfx::atr::kFont, 3)});
  send({gfx::one_value_word(gfx::ins::kSegment, 0)});
  send({0});                                          // the presence probe stays 0
  EXPECT_EQ(d.iw(1), 0);
  EXPECT_EQ(seen().calls, (std::vector<std::string>{"text 1 ABC", "begin 300", "draw 0.500000",
                                                    "end"}));
  d.CP(1) = 0;
  d.ctl = gfx::ctl::letter(gfx::ctl::kStatus) + 256;
  gfx::run_driver(kOps, gfx::kDrvControl);
  EXPECT_EQ(d.CP(1), 7);
  d.CP(1) = 5;  // an inquiry without inquire entry leaves the words as they were
  d.ctl = gfx::ctl::letter(gfx::ctl::kInquire) + 4 * 256;
  gfx::run_driver(kOps, gfx::kDrvControl);
  EXPECT_EQ(d.CP(1), 5);
}

}  // namespace
