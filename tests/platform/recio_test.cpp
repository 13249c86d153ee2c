// Unit record I/O: round trips of each record form, positioning, inquiry and the status of
// each misuse. Every test works in its own temporary folder.
#include "platform/recio.h"

#include "platform/sysfile.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

// Gives each test its own folder and an empty unit table, since units and injected faults are
// shared by the whole process. The helpers build open requests and look at files without going
// through the units.
class RecioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mxtest::reset_all_modules();
    plat::clear_faults();
    plat::ru_reset_for_tests();
    // mkdtemp replaces the six X in place, so the template has to be a writable string; afterwards
    // it holds the folder's real name.
    std::string templ = (fs::temp_directory_path() / "recio_test_XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
  }
  // Faults go first so that one still armed cannot hit the reset, and the reset comes before the
  // folder is deleted because a stopped test may leave units connected to files in it. The error
  // code keeps a failed removal from throwing.
  void TearDown() override {
    plat::clear_faults();
    plat::ru_reset_for_tests();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  // The defaults describe a formatted sequential file. Direct access needs a record length as
  // well, since the default of 0 is refused.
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
  // Reads through a stream of its own, so it sees only what has reached the file. Lines still
  // buffered in a unit appear after a flush or a close.
  static std::string contents(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static void write_file(const std::string& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
  }
  fs::path dir_;
};

// The result is a view without the terminating zero, and it owns nothing. A temporary string
// passed here lives to the end of the full expression, long enough for the call that takes the
// view but not for keeping it.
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
  // The limit of 10 is less than the 100 characters of the line: the caller gets the first 10 and
  // a status that says the line was cut.
  EXPECT_EQ(plat::ru_read_line(10, line, 10), plat::kIosRecordTooLong);
  EXPECT_EQ(line, std::string(10, 'x'));
  EXPECT_EQ(plat::ru_read_line(10, line), 0);  // the rest of the long line was skipped
  EXPECT_EQ(line, "");
  EXPECT_EQ(plat::ru_read_line(10, line), 0);
  // A last line without a newline is still a whole line; the end is reported only by the read
  // after it.
  EXPECT_EQ(line, "no end");
  EXPECT_EQ(plat::ru_read_line(10, line), plat::kIosEnd);
  EXPECT_EQ(plat::ru_close(10), 0);

  write_file(f, "dos\r\nlines\r\n");
  ASSERT_EQ(plat::ru_open(11, spec(f, OpenStatus::Old)), 0);
  EXPECT_EQ(plat::ru_read_line(11, line), 0);
  // The carriage return before the newline is dropped with it, so files with DOS line ends read as
  // the same text.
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
  // Each record stands between two copies of its length, four bytes with the lowest first. "abc"
  // takes 4 + 3 + 4 = 11 bytes, the empty record is two zero lengths, and 300 is 0x12C, hence 2C
  // 01 00 00. The explicit sizes are needed because the literals contain zero bytes.
  const std::string expected = std::string("\x03\0\0\0abc\x03\0\0\0", 11) + std::string(8, '\0') +
                               std::string("\x2c\x01\0\0", 4) + big + std::string("\x2c\x01\0\0", 4);
  EXPECT_EQ(contents(f), expected);

  ASSERT_EQ(plat::ru_rewind(12), 0);
  std::vector<std::byte> rec;
  EXPECT_EQ(plat::ru_read_record(12, rec), 0);
  EXPECT_EQ(rec.size(), 3u);
  EXPECT_EQ(plat::ru_read_record(12, rec), 0);
  // An empty record is a success with no bytes, distinct from the end of the file.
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
  // 5 * 2^30 / 65536 is 81920, so this is record 81923, which starts at 81922 * 65536 =
  // 5368840192. An offset held in 32 bits would wrap. The shift is done in 64 bits for the same
  // reason.
  const std::int64_t far = (std::int64_t{5} << 30) / kRecl + 3;  // offset above 5 GiB
  ASSERT_EQ(plat::ru_open(13, spec(f, OpenStatus::New, Form::Unformatted, Access::Direct, kRecl)), 0);
  std::string rec(kRecl, '\0');
  // The pattern is not all zeros, so the record cannot be confused with the hole before it.
  for (std::size_t i = 0; i < rec.size(); ++i) rec[i] = static_cast<char>(i * 7);
  ASSERT_EQ(plat::ru_write_direct(13, far, bytes(rec)), 0);  // a sparse file
  EXPECT_EQ(plat::ru_write_direct(13, 1, bytes("head")), 0);  // filled out with zeros
  ASSERT_EQ(plat::ru_close(13), 0);
  // The later write of record 1 fills space inside the file, so the length is still set by the
  // highest record written.
  EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(f)), far * kRecl);

  ASSERT_EQ(plat::ru_open(13, spec(f, OpenStatus::Old, Form::Unformatted, Access::Direct, kRecl)), 0);
  std::vector<std::byte> back(kRecl);
  ASSERT_EQ(plat::ru_read_direct(13, far, back), 0);
  EXPECT_EQ(std::memcmp(back.data(), rec.data(), rec.size()), 0);
  ASSERT_EQ(plat::ru_read_direct(13, 1, back), 0);
  EXPECT_EQ(std::memcmp(back.data(), "head\0\0", 6), 0);
  // Records count from 1. One past the last is a valid number with nothing there, while 0 and 2^62
  // are outside the range: 2^62 times 65536 does not fit a 64-bit offset.
  EXPECT_EQ(plat::ru_read_direct(13, far + 1, back), plat::kIosNoRecord);
  EXPECT_EQ(plat::ru_read_direct(13, 0, back), plat::kIosRecordRange);
  EXPECT_EQ(plat::ru_read_direct(13, std::int64_t{1} << 62, back), plat::kIosRecordRange);
  std::vector<std::byte> too_long(kRecl + 1);
  // A short record is filled out, but one byte too many is refused instead of being cut or running
  // into record 3.
  EXPECT_EQ(plat::ru_write_direct(13, 2, too_long), plat::kIosRecordLength);
}

TEST_F(RecioTest, FormattedPositioning) {
  const std::string f = path("p.txt");
  write_file(f, "one\ntwo\nthree\n");
  OpenSpec app = spec(f, OpenStatus::Old);
  // Without append the unit would start at the beginning, and since a sequential write ends the
  // file, "four" would replace all three lines.
  app.append = true;
  ASSERT_EQ(plat::ru_open(10, app), 0);
  EXPECT_EQ(plat::ru_write_line(10, "four"), 0);
  ASSERT_EQ(plat::ru_rewind(10), 0);
  std::string line;
  for (const char* want : {"one", "two", "three", "four"}) {
    ASSERT_EQ(plat::ru_read_line(10, line), 0);
    EXPECT_EQ(line, want);
  }
  EXPECT_EQ(plat::ru_read_line(10, line), plat::kIosEnd);
  EXPECT_EQ(plat::ru_backspace(10), 0);  // back over the end of the file
  EXPECT_EQ(plat::ru_backspace(10), 0);  // back over "four"
  EXPECT_EQ(plat::ru_backspace(10), 0);  // back over "three"
  ASSERT_EQ(plat::ru_read_line(10, line), 0);
  EXPECT_EQ(line, "three");
  // A sequential write ends the file after the record written; ENDFILE cuts at the position.
  EXPECT_EQ(plat::ru_write_line(10, "FOUR"), 0);
  ASSERT_EQ(plat::ru_flush(10), 0);
  // The position was just after "three", so the new line took the place of "four" and nothing of
  // the old one remains.
  EXPECT_EQ(contents(f), "one\ntwo\nthree\nFOUR\n");
  ASSERT_EQ(plat::ru_rewind(10), 0);
  ASSERT_EQ(plat::ru_read_line(10, line), 0);
  // One line has been read, so the cut falls right after "one".
  EXPECT_EQ(plat::ru_endfile(10), 0);
  EXPECT_EQ(plat::ru_read_line(10, line), plat::kIosEnd);
  EXPECT_EQ(plat::ru_close(10), 0);
  EXPECT_EQ(contents(f), "one\n");
  // A backspace at the start and over an unterminated last line.
  write_file(f, "a\nbb");
  ASSERT_EQ(plat::ru_open(10, spec(f, OpenStatus::Old)), 0);
  // At the start a backspace succeeds and moves nothing: the next two reads still give "a" and
  // "bb".
  EXPECT_EQ(plat::ru_backspace(10), 0);
  ASSERT_EQ(plat::ru_read_line(10, line), 0);
  ASSERT_EQ(plat::ru_read_line(10, line), 0);
  EXPECT_EQ(line, "bb");
  // The line has no newline at its end, and the backspace still finds its first character.
  EXPECT_EQ(plat::ru_backspace(10), 0);
  ASSERT_EQ(plat::ru_read_line(10, line), 0);
  EXPECT_EQ(line, "bb");
}

TEST_F(RecioTest, DamagedUnformattedMarkers) {
  const std::string f = path("bad.bin");
  std::vector<std::byte> rec;
  struct Case {
    const char* what;
    std::string file;
  };
  // The first length is 2^31 - 1 with only four bytes behind it; the second would be negative if
  // read as a signed number. The sizes are given because the zero bytes would otherwise end the
  // strings early.
  const Case cases[] = {
      {"length beyond the file", std::string("\xff\xff\xff\x7f" "abcd", 8)},
      {"length with the top bit", std::string("\xff\xff\xff\xff" "abcd", 8)},
      {"closing marker differs", std::string("\x02\0\0\0ab\x03\0\0\0", 10)},
      {"closing marker cut", std::string("\x02\0\0\0ab\x02\0", 8)},
      {"opening marker cut", std::string("\x02\0", 2)},
  };
  for (const Case& c : cases) {
    write_file(f, c.file);
    // The open does not look at the contents, so damage shows only when a record is read.
    ASSERT_EQ(plat::ru_open(12, spec(f, OpenStatus::Old, Form::Unformatted)), 0);
    EXPECT_EQ(plat::ru_read_record(12, rec), plat::kIosBadStructure) << c.what;
    // Nothing partial is handed out, even where "ab" stands intact before the bad closing marker.
    EXPECT_TRUE(rec.empty());
    ASSERT_EQ(plat::ru_close(12), 0);
  }
  // A backspace whose markers do not agree.
  write_file(f, std::string("\x02\0\0\0ab\x05\0\0\0", 10));
  OpenSpec app = spec(f, OpenStatus::Old, Form::Unformatted);
  // Append puts the position at the end, so the backspace meets the closing marker first. Its 5
  // data bytes and a 4-byte opening marker would need 9 bytes before it, but there are only 6.
  app.append = true;
  ASSERT_EQ(plat::ru_open(12, app), 0);
  EXPECT_EQ(plat::ru_backspace(12), plat::kIosBadStructure);
}

TEST_F(RecioTest, StatusOfEachMisuse) {
  const std::string missing = path("missing.txt");
  const std::string there = path("there.txt");
  write_file(there, "x\n");
  std::string line;
  std::vector<std::byte> rec;
  // An unconnected unit is an error and no file appears for it.
  const fs::path cwd = fs::current_path();
  // A file made under some default name would appear in the current folder, so the test moves to
  // the scratch folder and later counts its entries: there.txt must be the only one.
  fs::current_path(dir_);
  EXPECT_EQ(plat::ru_read_line(42, line), plat::kIosNotConnected);
  EXPECT_EQ(plat::ru_write_line(42, "x"), plat::kIosNotConnected);
  EXPECT_EQ(plat::ru_read_record(42, rec), plat::kIosNotConnected);
  EXPECT_EQ(plat::ru_rewind(42), plat::kIosNotConnected);
  EXPECT_EQ(plat::ru_flush(42), plat::kIosNotConnected);
  // Closing a unit that is not connected is no error, unlike the other operations on it.
  EXPECT_EQ(plat::ru_close(42), plat::kIosOk);
  EXPECT_EQ(plat::ru_read_line(-1, line), plat::kIosInvalidUnit);
  fs::current_path(cwd);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

  EXPECT_EQ(plat::ru_open(20, spec(missing, OpenStatus::Old)), plat::kIosFileNotFound);
  // A failed open leaves the unit free, which is why unit 20 can serve for each of the refusals
  // below.
  EXPECT_FALSE(plat::ru_connected(20));
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_EQ(plat::ru_open(20, spec(there, OpenStatus::New)), plat::kIosFileExists);
  EXPECT_EQ(contents(there), "x\n");
  EXPECT_EQ(plat::ru_open(20, spec(path("no/such/dir.txt"), OpenStatus::Unknown)), plat::kIosFileNotFound);
  // An empty name is accepted only for a scratch file.
  EXPECT_EQ(plat::ru_open(20, spec("", OpenStatus::Unknown)), plat::kIosFileName);
  EXPECT_EQ(plat::ru_open(20, spec(dir_.string(), OpenStatus::Old)), plat::kIosOpenFailure);
  EXPECT_EQ(plat::ru_open(20, spec(there, OpenStatus::Old, Form::Unformatted, Access::Direct, 0)), plat::kIosKeyword);

  // The wrong form or access for the unit.
  ASSERT_EQ(plat::ru_open(21, spec(there, OpenStatus::Old)), 0);
  EXPECT_EQ(plat::ru_read_record(21, rec), plat::kIosMixedAccess);
  std::vector<std::byte> buf(4);
  EXPECT_EQ(plat::ru_read_direct(21, 1, buf), plat::kIosMixedAccess);
  // One file on two units is refused.
  EXPECT_EQ(plat::ru_open(22, spec(there, OpenStatus::Old)), plat::kIosUnitOpen);
  // Writes to a unit opened for reading only.
  OpenSpec ro = spec(path("ro.txt"), OpenStatus::Unknown);
  // The file does not exist yet, and with status Unknown the open still succeeds for reading only.
  ro.read_only = true;
  ASSERT_EQ(plat::ru_open(23, ro), 0);
  EXPECT_EQ(plat::ru_write_line(23, "x"), plat::kIosReadOnly);
  // ENDFILE can shorten a file, so it counts as a write.
  EXPECT_EQ(plat::ru_endfile(23), plat::kIosReadOnly);
  // Standard input is read only.
  EXPECT_EQ(plat::ru_write_line(5, "x"), plat::kIosReadOnly);
}

TEST_F(RecioTest, WriteErrorsAreReported) {
  // Each write to this Linux device fails with "no space left"; elsewhere the test has nothing to
  // run on.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // A device is written record by record, so the write itself reports the full disk.
  ASSERT_EQ(plat::ru_open(30, spec("/dev/full", OpenStatus::Old)), 0);
  EXPECT_EQ(plat::ru_write_line(30, "lost"), plat::kIosNoSpace);
  EXPECT_EQ(plat::ru_write_prompt(30, "lost"), plat::kIosNoSpace);
  // The close reports the first write error of the file's life once more.
  EXPECT_EQ(plat::ru_close(30), plat::kIosNoSpace);
  EXPECT_FALSE(plat::ru_connected(30));
}

TEST_F(RecioTest, BufferedWriteErrorsReachFlushAndClose) {
  const std::string f = path("w.txt");
  struct Case {
    int error_number;
    int status;
  };
  // Several system errors share one status: a full disk and an exceeded quota look the same to the
  // caller.
  const Case cases[] = {{ENOSPC, plat::kIosNoSpace}, {EDQUOT, plat::kIosNoSpace}, {EBADF, plat::kIosReadOnly},
                        {EROFS, plat::kIosReadOnly}, {EIO, plat::kIosWriteError}};
  for (const Case& c : cases) {
    ASSERT_EQ(plat::ru_open(30, spec(f, OpenStatus::Unknown)), 0);
    // The line only goes into the buffer, so success here does not mean that it is on disk.
    EXPECT_EQ(plat::ru_write_line(30, "buffered"), 0);
    // The fault has to last through both the flush and the close, so failing a single write would
    // not do.
    plat::fail_always(plat::Sys::Write, c.error_number);
    EXPECT_EQ(plat::ru_flush(30), c.status) << c.error_number;
    // A failed flush does not block the unit: later lines are still accepted, and the close
    // reports the error again.
    EXPECT_EQ(plat::ru_write_line(30, "buffered"), 0);
    EXPECT_EQ(plat::ru_close(30), c.status) << c.error_number;
    EXPECT_FALSE(plat::ru_connected(30));
    plat::clear_faults();
  }
  // Direct-access writes are not buffered.
  ASSERT_EQ(plat::ru_open(31, spec(path("d.bin"), OpenStatus::New, Form::Unformatted, Access::Direct, 4)), 0);
  // A single failing write is enough, because the call itself goes to the system; a buffered write
  // would have returned 0.
  plat::fail_next(plat::Sys::Write, ENOSPC);
  EXPECT_EQ(plat::ru_write_direct(31, 1, bytes("abcd")), plat::kIosNoSpace);
}

TEST_F(RecioTest, ReadOnlyFileOpensForReading) {
  const std::string f = path("locked.txt");
  write_file(f, "data\n");
  // The open for writing is refused, as for a file of mode 0400: the file opens for reading.
  plat::fail_next(plat::Sys::Open, EACCES);
  // Only the first attempt meets the fault. The second, for reading alone, succeeds, and the
  // caller sees the lost write access only when it writes.
  ASSERT_EQ(plat::ru_open(31, spec(f, OpenStatus::Old)), 0);
  std::string line;
  EXPECT_EQ(plat::ru_read_line(31, line), 0);
  EXPECT_EQ(plat::ru_write_line(31, "x"), plat::kIosReadOnly);
  EXPECT_EQ(plat::ru_open(32, spec(f, OpenStatus::Old)), plat::kIosUnitOpen);
  ASSERT_EQ(plat::ru_close(31), 0);
  // Refused for reading as well: the open reports the refusal of the first attempt.
  plat::fail_next(plat::Sys::Open, EACCES, 2);
  // The count of 2 uses up both attempts, the one for writing and the one for reading.
  EXPECT_EQ(plat::ru_open(32, spec(f, OpenStatus::Old)), plat::kIosAccessDenied);
  EXPECT_EQ(contents(f), "data\n");
}

// Each system call of the record layer failing once, and the status its caller sees.
TEST_F(RecioTest, FailedSystemCallsReachTheCaller) {
  const std::string f = path("f.txt");
  const std::string d = path("d.bin");
  write_file(f, "one\ntwo\n");
  std::vector<char> record(8, 'r');
  // Eight bytes are two records of four, so records 1 and 2 both exist below.
  write_file(d, std::string(record.begin(), record.end()));
  std::string line;
  std::vector<std::byte> buf(4);

  plat::fail_next(plat::Sys::Open, EMFILE);
  EXPECT_EQ(plat::ru_open(40, spec(f, OpenStatus::Old)), plat::kIosTooManyFiles);
  EXPECT_FALSE(plat::ru_connected(40));
  // One refusal is enough here: a new file has nothing to read, so there is no second attempt as
  // with an existing file.
  plat::fail_next(plat::Sys::Open, EACCES);
  EXPECT_EQ(plat::ru_open(40, spec(path("new.txt"), OpenStatus::New)), plat::kIosAccessDenied);
  plat::fail_next(plat::Sys::Open, ENOSPC);
  EXPECT_EQ(plat::ru_open(40, spec("", OpenStatus::Scratch)), plat::kIosNoSpace);

  ASSERT_EQ(plat::ru_open(40, spec(f, OpenStatus::Old)), 0);
  plat::fail_next(plat::Sys::Read, EIO);
  EXPECT_EQ(plat::ru_read_line(40, line), plat::kIosReadError);
  // An interrupted read is retried.
  plat::fail_next(plat::Sys::Read, EINTR, 3);
  EXPECT_EQ(plat::ru_read_line(40, line), 0);
  // The failed read before did not move the position, so the first line is still the next one.
  EXPECT_EQ(line, "one");
  ASSERT_EQ(plat::ru_close(40), 0);

  ASSERT_EQ(plat::ru_open(41, spec(d, OpenStatus::Old, Form::Unformatted, Access::Direct, 4)), 0);
  plat::fail_next(plat::Sys::Read, EIO);
  EXPECT_EQ(plat::ru_read_direct(41, 1, buf), plat::kIosReadError);
  plat::fail_next(plat::Sys::Write, EDQUOT);
  EXPECT_EQ(plat::ru_write_direct(41, 2, bytes("abcd")), plat::kIosNoSpace);
  // The same record goes through on the second try, so a failed direct write does not disable the
  // unit.
  EXPECT_EQ(plat::ru_write_direct(41, 2, bytes("abcd")), 0);
  // The write that failed earlier is the close's status, though later writes went through.
  EXPECT_EQ(plat::ru_close(41), plat::kIosNoSpace);

  struct CloseCase {
    int error_number;
    int status;
  };
  // An I/O error at the close means that written data may be lost, so it counts as a write error;
  // a bad descriptor is a close error. Either way the unit is free afterwards.
  for (const CloseCase c : {CloseCase{EIO, plat::kIosWriteError}, CloseCase{EBADF, plat::kIosCloseError}}) {
    ASSERT_EQ(plat::ru_open(42, spec(f, OpenStatus::Old)), 0);
    plat::fail_next(plat::Sys::Close, c.error_number);
    EXPECT_EQ(plat::ru_close(42), c.status) << c.error_number;
    EXPECT_FALSE(plat::ru_connected(42));
  }
}

TEST_F(RecioTest, InquiryAndReconnection) {
  const std::string a = path("a.txt");
  const std::string b = path("b.txt");
  ASSERT_EQ(plat::ru_open(10, spec(a, OpenStatus::Unknown)), 0);
  EXPECT_TRUE(plat::ru_connected(10));
  EXPECT_EQ(plat::ru_name(10), a);
  EXPECT_EQ(plat::ru_unit_of(a), 10);
  // The same file under another spelling.
  EXPECT_EQ(plat::ru_unit_of((dir_ / "." / "a.txt").string()), 10);
  EXPECT_EQ(plat::ru_unit_of(b), -1);
  // The search gives the lowest free unit from 10 up: 11 while 10 is in use, and 10 again after
  // its close.
  EXPECT_EQ(plat::ru_free_unit(), 11);
  // The same file again leaves the unit as it is; another file closes the first.
  EXPECT_EQ(plat::ru_write_line(10, "kept"), 0);
  EXPECT_EQ(plat::ru_open(10, spec((dir_ / "." / "a.txt").string(), OpenStatus::Old)), 0);
  EXPECT_EQ(plat::ru_open(10, spec(b, OpenStatus::New)), 0);
  // Opening another file on the unit closed the first one and brought its buffered line to disk.
  EXPECT_EQ(contents(a), "kept\n");
  EXPECT_EQ(plat::ru_unit_of(a), -1);
  EXPECT_EQ(plat::ru_unit_of(b), 10);
  // The second argument asks for the file to be deleted at the close.
  EXPECT_EQ(plat::ru_close(10, true), 0);
  EXPECT_FALSE(fs::exists(b));
  EXPECT_EQ(plat::ru_free_unit(), 10);
}

TEST_F(RecioTest, StandardOutputOnALogFile) {
  // Units 0, 5 and 6 are connected from the start without an open, and their name is empty because
  // no file is behind them.
  EXPECT_TRUE(plat::ru_connected(0));
  EXPECT_TRUE(plat::ru_connected(5));
  EXPECT_TRUE(plat::ru_connected(6));
  EXPECT_EQ(plat::ru_name(6), "");
  const std::string log = path("run.mlg");
  // Opening unit 6 on a file diverts the output written to that unit until the unit is closed.
  ASSERT_EQ(plat::ru_open(6, spec(log, OpenStatus::New)), 0);
  EXPECT_EQ(plat::ru_name(6), log);
  EXPECT_EQ(plat::ru_write_line(6, "logged"), 0);
  EXPECT_EQ(plat::ru_close(6), 0);
  EXPECT_EQ(contents(log), "logged\n");
  // Closed, unit 6 is standard output again.
  EXPECT_TRUE(plat::ru_connected(6));
  EXPECT_EQ(plat::ru_name(6), "");
}

TEST_F(RecioTest, ScratchFileIsPrivateAndLeavesNothing) {
  const std::string tmp = (dir_ / "tmp").string();
  fs::create_directory(tmp);
  const char* old = std::getenv("TMPDIR");
  // The pointer from getenv may no longer be valid after setenv, so the text is copied first;
  // later the pointer only tells whether the variable was set.
  std::string saved = old ? old : "";
  ::setenv("TMPDIR", tmp.c_str(), 1);
  OpenSpec s = spec("", OpenStatus::Scratch, Form::Unformatted);
  const int ios = plat::ru_open(40, s);
  // TMPDIR is put back before the status is checked, since a failed ASSERT leaves the test at once
  // and would pass the changed value on.
  if (old) ::setenv("TMPDIR", saved.c_str(), 1);
  else ::unsetenv("TMPDIR");
  ASSERT_EQ(ios, 0);
  // The unit is still connected, yet the folder is already empty: the scratch file has no name
  // there, so nothing would remain even if the process died.
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp), fs::directory_iterator()), 0);
  EXPECT_EQ(plat::ru_write_record(40, bytes("scratch")), 0);
  ASSERT_EQ(plat::ru_rewind(40), 0);
  std::vector<std::byte> rec;
  EXPECT_EQ(plat::ru_read_record(40, rec), 0);
  EXPECT_EQ(rec.size(), 7u);
  EXPECT_EQ(plat::ru_close(40), 0);
}

}  // namespace
