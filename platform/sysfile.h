// The one way this program reaches the operating system's file calls: retrying wrappers of
// open, read, write, fsync, close, rename, unlink and stat (interrupted calls are retried,
// partial transfers looped, a write that moves nothing is a full disk), one fault-injection
// seam through which a test makes any of them fail, and the owning file type `File`.
// Every wrapper returns its result (>= 0) or the negated errno; none reads or leaves errno.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace plat {

// The system calls the seam can make fail.
enum class Sys { Open, Read, Write, Fsync, Close, Rename, Unlink, Stat, Truncate };

// The next COUNT calls of CALL fail with ERR without reaching the system (EINTR: the wrapper
// retries, as it does for a real interruption). Tests only.
void fail_next(Sys call, int err, int count = 1);
// Every call of CALL fails with ERR until clear_faults (tests).
void fail_always(Sys call, int err);
void clear_faults();

// What stat tells of a file.
struct FileInfo {
  std::int64_t size = 0;
  std::uint64_t device = 0, inode = 0;
  bool regular = false, directory = false, block_device = false, char_device = false;
  unsigned mode = 0;  // permission bits
};

// How a file is opened.
struct OpenMode {
  bool write = false;      // read and write; else read only
  bool create = false;     // create when missing
  bool exclusive = false;  // with create: fail when the file exists
  bool truncate = false;   // empty an existing file
  bool append = false;     // every write goes to the end of the file
  bool no_controlling_terminal = false;  // a terminal opened never becomes the controlling one
  unsigned permissions = 0666;  // of a created file, before the umask
};

// The descriptor, or -errno.
[[nodiscard]] int sys_open(const std::string& path, const OpenMode& mode);
// Creates and opens a new file of mode 0600 from TEMPLATE (ending in "XXXXXX", replaced by the
// name made); the descriptor, or -errno. Passes the seam as Sys::Open.
[[nodiscard]] int sys_open_temp(std::string& path_template);
// Reads up to SIZE bytes at OFFSET (OFFSET < 0: at the descriptor's position). From a file the
// count is short only at its end; from a stream (offset < 0) one transfer gives what is there.
[[nodiscard]] std::int64_t sys_read(int fd, void* data, std::size_t size, std::int64_t offset);
// Writes all SIZE bytes at OFFSET (OFFSET < 0: at the descriptor's position): SIZE or -errno.
[[nodiscard]] std::int64_t sys_write(int fd, const void* data, std::size_t size, std::int64_t offset);
[[nodiscard]] int sys_fsync(int fd);
// Closes FD; an interrupted close is not retried (the descriptor is gone either way).
[[nodiscard]] int sys_close(int fd);
[[nodiscard]] int sys_rename(const std::string& from, const std::string& to);
[[nodiscard]] int sys_unlink(const std::string& path);
// stat of PATH (follows links) into INFO; 0 or -errno.
[[nodiscard]] int sys_stat(const std::string& path, FileInfo& info);
// lstat: a symbolic link itself, not what it names.
[[nodiscard]] int sys_lstat(const std::string& path, FileInfo& info);
[[nodiscard]] int sys_fstat(int fd, FileInfo& info);
[[nodiscard]] int sys_truncate(int fd, std::int64_t size);
// Takes the advisory whole-file lock of FD without waiting: 0, -EWOULDBLOCK when another
// process holds it, or -errno. The lock goes with the descriptor (and with its process).
[[nodiscard]] int sys_lock(int fd);

// What an input source named PATH is, found without reading it (opening a FIFO for reading
// would wait for a writer): a regular file (SIZE its length), a terminal, something else (a
// FIFO, a socket, a directory, another device such as /dev/zero), or missing.
enum class SourceKind { Missing, Regular, Terminal, Other };
[[nodiscard]] SourceKind source_kind(const std::string& path, std::int64_t& size);

// An open file that closes itself. Move-only. It keeps the first write error of its life;
// close() reports it (else the error of closing), so no failed write goes unnoticed.
class File {
 public:
  File() = default;
  // Takes over FD (closed with the File).
  explicit File(int fd) : fd_(fd) {}
  // A process stream (standard input, output, error) that is written and read but never closed.
  [[nodiscard]] static File borrowed(int fd);
  // Opens PATH; ERR gets the errno of a failure (0 when open).
  [[nodiscard]] static File open(const std::string& path, const OpenMode& mode, int& err);
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  ~File();

  [[nodiscard]] bool is_open() const { return fd_ >= 0; }
  [[nodiscard]] int fd() const { return fd_; }
  // The first write error of this file (an errno value), 0 when none.
  [[nodiscard]] int error() const { return error_; }

  // The kept write error, forgotten: for a caller that reported the failure itself and still
  // holds the bytes to write again (a pool of blocks written back at their own offsets).
  [[nodiscard]] int take_error() { return std::exchange(error_, 0); }

  // Reads as sys_read does: the count, or -errno.
  [[nodiscard]] std::int64_t read(void* data, std::size_t size, std::int64_t offset = -1) const;
  // Writes all of DATA: 0 or the errno of the failure, which the file also keeps.
  [[nodiscard]] int write(const void* data, std::size_t size, std::int64_t offset = -1);
  [[nodiscard]] int sync();
  [[nodiscard]] int truncate(std::int64_t size);
  [[nodiscard]] int info(FileInfo& info) const;
  // Closes: the first write error, else the error of closing, else 0. Closed afterwards.
  [[nodiscard]] int close();

 private:
  int fd_ = -1;
  int error_ = 0;
  bool borrowed_ = false;
};

}  // namespace plat
