// Unit-based record I/O: files connected to unit numbers, read and written as formatted lines,
// unformatted sequential records (4-byte little-endian length markers before and after each
// record) or direct-access records by 64-bit record number. Every call returns an I/O status
// (0 success, -1 end of file, a positive error number with a text in IOSTXT); none throws.
// Units 5 (standard input), 6 (standard output) and 0 (standard error) are connected at start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// I/O status numbers. The positive ones are the numbers whose texts IOSTXT knows.
inline constexpr int kIosOk = 0;
inline constexpr int kIosEnd = -1;              // end of file on a read
inline constexpr int kIosRecordTooLong = 22;    // a formatted line longer than the caller's limit
inline constexpr int kIosBackspace = 23;
inline constexpr int kIosEndDuringRead = 24;    // a record cut short by the end of the file
inline constexpr int kIosRecordRange = 25;      // direct-access record number below 1
inline constexpr int kIosNotConnected = 26;     // unit not connected ("OPEN OR DEFINE FILE REQUIRED")
inline constexpr int kIosCloseError = 28;
inline constexpr int kIosFileNotFound = 29;
inline constexpr int kIosOpenFailure = 30;
inline constexpr int kIosMixedAccess = 31;      // a call of the wrong form or access for the unit
inline constexpr int kIosInvalidUnit = 32;
inline constexpr int kIosEndfile = 33;
inline constexpr int kIosUnitOpen = 34;         // the file is already connected to another unit
inline constexpr int kIosNoRecord = 36;         // direct-access record past the end of the file
inline constexpr int kIosRecordLength = 37;     // record length does not match the open's
inline constexpr int kIosWriteError = 38;
inline constexpr int kIosReadError = 39;
inline constexpr int kIosNoMemory = 41;
inline constexpr int kIosFileName = 43;
inline constexpr int kIosKeyword = 45;          // bad open arguments
inline constexpr int kIosReadOnly = 47;         // write to a unit opened for reading only
inline constexpr int kIosAccessDenied = 600;
inline constexpr int kIosFileExists = 601;
inline constexpr int kIosTooManyFiles = 603;
inline constexpr int kIosBadStructure = 605;    // damaged length markers of an unformatted file
inline constexpr int kIosNoSpace = 608;
inline constexpr int kIosNotForReading = 612;
inline constexpr int kIosFileLocked = 612;      // the file is locked by another run
inline constexpr int kIosBadNumber = 616;

// The I/O status of a failed write whose system error is ERR (an errno value).
[[nodiscard]] int ru_ios_of_write_error(int err);

enum class OpenStatus { Old, New, Unknown, Scratch };
enum class Form { Formatted, Unformatted };
enum class Access { Sequential, Direct };

struct OpenSpec {
  std::string file;                 // path; ignored for Scratch
  OpenStatus status = OpenStatus::Unknown;
  Form form = Form::Formatted;
  Access access = Access::Sequential;
  bool read_only = false;
  bool append = false;              // position after the last record
  std::int64_t record_length = 0;   // bytes; direct access needs it, 0 = none for sequential
  bool lock = false;                // hold the file's advisory lock while open (kIosFileLocked
                                    // when another process holds it)
};

// True when another process holds the advisory lock of the existing file PATH.
[[nodiscard]] bool ru_file_locked(const std::string& path);

// Opens FILE on UNIT. A unit already connected to another file is closed first; a unit already
// connected to the same file is left as it is (status 0). NEW fails with kIosFileExists on an
// existing file, OLD with kIosFileNotFound on a missing one; a file connected to another unit
// gives kIosUnitOpen. OLD and UNKNOWN of an existing file the process may only read open it for
// reading (writes then give kIosReadOnly). SCRATCH creates an unnamed file of mode 0600 in
// $TMPDIR (else /tmp) that is gone once closed.
[[nodiscard]] int ru_open(int unit, const OpenSpec& spec);
// Closes UNIT; a scratch file, or delete_file, removes it. Closing an unconnected unit is 0.
// Units 0, 5 and 6 closed while on a file return to their standard stream; on the stream itself
// a close only flushes. The status reports the first write to the file that failed in its
// life (also one already reported by its own call), else a failed close.
[[nodiscard]] int ru_close(int unit, bool delete_file = false);
// Closes every unit (flushing standard output), as at the end of the run.
// A unit whose close reported an error (a write it lost).
struct CloseFailure {
  int unit;
  std::string name;
  int ios;
};
void ru_close_all(std::vector<CloseFailure>* failures = nullptr);
// Flushes buffered output of UNIT to the system.
[[nodiscard]] int ru_flush(int unit);

// Inquiry.
[[nodiscard]] bool ru_connected(int unit);
// The form UNIT was opened with; nothing when it is not connected.
[[nodiscard]] std::optional<Form> ru_form(int unit);
// The unit connected to the file NAME (same file, not only the same text), or -1.
[[nodiscard]] int ru_unit_of(std::string_view name);
// The file name UNIT is connected to ("" when none or a standard stream).
[[nodiscard]] std::string ru_name(int unit);
[[nodiscard]] bool ru_is_terminal(int unit);
// A unit number not in use, from 10 upward.
[[nodiscard]] int ru_free_unit();

// Formatted sequential records. ru_read_line strips the line end (LF or CR LF); a line longer
// than max_len is cut to max_len and gives kIosRecordTooLong (the rest of the line is skipped).
// A sequential write ends the file after the record written (as after a rewind or backspace).
// Output to the standard streams is written at once; to files it is buffered until ru_flush,
// positioning, a read or the close.
[[nodiscard]] int ru_read_line(int unit, std::string& line, std::size_t max_len = 65536);
[[nodiscard]] int ru_write_line(int unit, std::string_view text);
// Writes TEXT without a line end and flushes (for prompts).
[[nodiscard]] int ru_write_prompt(int unit, std::string_view text);

// A routine run before a read of a unit that is not a regular file (standard input, a
// terminal, a pipe) waits for its bytes: it may serve other things (the text windows' events)
// until FD can be read. nullptr: none.
void ru_set_read_wait(void (*wait)(int fd));

// Unformatted sequential records.
[[nodiscard]] int ru_write_record(int unit, std::span<const std::byte> data);
[[nodiscard]] int ru_read_record(int unit, std::vector<std::byte>& data);

// Direct-access records of the open's record length, numbered from 1.
[[nodiscard]] int ru_write_direct(int unit, std::int64_t recno, std::span<const std::byte> data);
[[nodiscard]] int ru_read_direct(int unit, std::int64_t recno, std::span<std::byte> data);

// Positioning of sequential units.
[[nodiscard]] int ru_rewind(int unit);
[[nodiscard]] int ru_backspace(int unit);
[[nodiscard]] int ru_endfile(int unit);

// Makes an unformatted record write on UNIT fail with kIosWriteError, nothing of the record
// written: the next RECORDS records are written, the one after them fails (for tests).
void ru_inject_write_error_for_tests(int unit, int records = 0);

// Resets the unit table to the three preconnected units (for tests).
void ru_reset_for_tests();

}  // namespace plat
