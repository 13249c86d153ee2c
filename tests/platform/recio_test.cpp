// Unit record I/O: round trips of each record form, positioning, inquiry and the status of
// each misuse. Every test works in its own temporary folder.
#include "platform/recio.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

using plat::Access;
using plat::Form;
using plat::OpenSpec;
using plat::OpenStatus;

class RecioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::ru_reset_for_tests();
    std::string templ = (fs::temp_directory_path() / "recio_test_XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
  }
  void TearDown() override {
    plat::ru_reset_for_tests();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  static OpenSpec spec(std::string file, OpenStatus status, Form form = Form::Formatted,
                       Access access = Access::Sequential, std::int64_t recl = 0) {
    OpenSpec s;
    s.file = std::move(file);
    s.status = status;
    s.form = form;
    s.access = access;
    s.record_length = recl;
    return s;
  }
  static std::string contents(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static void write_file(const std::string& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
  }
  fs::path dir_;
};

std::span<const std::byte> bytes(const std::string& s) { return std::as_bytes(std::span(s.data(), s.size())); }

TEST_F(RecioTest, FormattedRoundTripWithLongLineAndCrLf) {
  const std::string f = path("a.txt");
  ASSERT_EQ(plat::ru_open(10, spec(f, OpenStatus::New)), plat::kIosOk);
  EXPECT_EQ(plat::ru_write_line(10, "first"), 0);
  EXPECT_EQ(plat::ru_write_line(10, std::string(100, 'x')), 0);
  EXPECT_EQ(plat::ru_write_line(10, ""), 0);
  EXPECT_EQ(plat::ru_write_prompt(10, "no end"), 0);
  // A prompt is flushed at once.
  EXPECT_EQ(contents(f), "first\n" + std::string(100, 'x') + "\n\nno end");
  ASSERT_EQ(plat::ru_rewind(10), 0);
  std::string line;
  EXPECT_EQ(plat::ru_read_line(10, line), 0);
  EXPECT_EQ(line, "first");
  EXPECT_EQ(plat::ru_read_line(10, line, 10), plat::kIosRecordTooLong);
  EXPECT_EQ(line, std::string(10, 'x'));
  EXPECT_EQ(plat::ru_read_line(10, line), 0);  // the rest of the long line was skipped
  EXPECT_EQ(line, "");
  EXPECT_EQ(plat::ru_read_line(10, line), 0);
  EXPECT_EQ(line, "no end");
  EXPECT_EQ(plat::ru_read_line(10, line), plat::kIosEnd);
  EXPECT_EQ(plat::ru_close(10), 0);

  write_file(f, "dos\r\nlines\r\n");
  ASSERT_EQ(plat::ru_open(11, spec(f, OpenStatus::Old)), 0);
  EXPECT_EQ(plat::ru_read_line(11, line), 0);
  EXPECT_EQ(line, "dos");
}

TEST_F(RecioTest, UnformattedMarkersByteForByte) {
  const std::string f = path("u.bin");
  ASSERT_EQ(plat::ru_open(12, spec(f, OpenStatus::New, Form::Unformatted)), 0);
  EXPECT_EQ(plat::ru_write_record(12, bytes("abc")), 0);
  EXPECT_EQ(plat::ru_write_record(12, {}), 0);
  const std::string big(300, 'z');
  EXPECT_EQ(plat::ru_write_record(12, bytes(big)), 0);
  ASSERT_EQ(plat::ru_flush(12), 0);
  const std::string expected = std::string("\x03\0\0\0abc\x03\0\0\0", 11) + std::string(8, '\0') +
                               std::string("\x2c\x01\0\0", 4) + big + std::string("\x2c\x01\0\0", 4);
  EXPECT_EQ(contents(f), expected);

  ASSERT_EQ(plat::ru_rewind(12), 0);
  std::vector<std::byte> rec;
  EXPECT_EQ(plat::ru_read_record(12, rec), 0);
  EXPECT_EQ(rec.size(), 3u);
  EXPECT_EQ(plat::ru_read_record(12, rec), 0);
  EXPECT_TRUE(rec.empty());
  EXPECT_EQ(plat::ru_read_record(12, rec), 0);
  EXPECT_EQ(rec.size(), 300u);
  EXPECT_EQ(plat::ru_read_record(12, rec), plat::kIosEnd);
  // Backspace over the end, then over the last record, and read it again.
  EXPECT_EQ(plat::ru_backspace(12), 0);
  EXPECT_EQ(plat::ru_backspace(12), 0);
  EXPECT_EQ(plat::ru_read_record(12, rec), 0);
  EXPECT_EQ(rec.size(), 300u);
}

TEST_F(RecioTest, DirectAccessBeyondFourGigabytes) {
  const std::string f = path("d.bin");
  constexpr std::int64_t kRecl = 65536;
  const std::int64_t far = (std::int64_t{5} << 30) / kRecl + 3;  // offset above 5 GiB
  ASSERT_EQ(plat::ru_open(13, spec(f, OpenStatus::New, Form::Unformatted, Access::Direct, kRecl)), 0);
  std::string rec(kRecl, '\0');
  for (std::size_t i = 0; i < rec.size(); ++i) rec[i] = static_cast<char>(i * 7);
  ASSERT_EQ(plat::ru_write_direct(13, far, bytes(rec)), 0);  // a sparse file
  EXPECT_EQ(plat::ru_write_direct(13, 1, bytes("head")), 0);  // filled out with zeros
  ASSERT_EQ(plat::ru_close(13), 0);
  EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(f)), far * kRecl);

  ASSERT_EQ(plat::ru_open(13, spec(f, OpenStatus::Old, Form::Unformatted, Access::Direct, kRecl)), 0);
  std::vector<std::byte> back(kRecl);
  ASSERT_EQ(plat::ru_read_direct(13, far, back), 0);
  EXPECT_EQ(std::memcmp(back.data(), rec.data(), rec.size()), 0);
  ASSERT_EQ(plat::ru_read_direct(13, 1, back), 0);
  EXPECT_EQ(std::memcmp(back.data(), "head\0\0", 6), 0);
  EXPECT_EQ(plat::ru_read_direct(13, far + 1, back), plat::kIosNoRecord);
  EXPECT_EQ(plat::ru_read_direct(13, 0, back), plat::kIosRecordRange);
  EXPECT_EQ(plat::ru_read_direct(13, std::int64_t{1} << 62, back), plat::kIosRecordRange);
  std::vector<std::byte> too_long(kRecl + 1);
  EXPECT_EQ(plat::ru_write_direct(13, 2, too_long), plat::kIosRecordLength);
}

}  // namespace
