// Retrying wrappers of the file system calls, the fault seam and the owning file type.
//
// Rules that always hold:
//  1. Every call passes the seam first: an injected EINTR is retried like a real one, any other
//     injected error is the call's result, and the system is not reached.
//  2. A transfer is looped until every byte moved; a write that moves nothing is ENOSPC, never
//     a loop without end.
//  3. A File owns its descriptor exactly once: moving leaves the source closed, and a borrowed
//     process stream is never closed.
#include "platform/sysfile.h"

#include "platform/svcsys.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <utility>

namespace plat {
namespace {

struct Fault {
  int err = 0;
  int count = 0;  // calls still to fail; INT_MAX: every call
};

struct SysState {
  std::array<Fault, static_cast<std::size_t>(Sys::Truncate) + 1> faults{};
};

SysState& state() {
  static SysState s;
  return s;
}

// The injected error of this call of CALL, or 0.
int injected(Sys call) {
  Fault& f = state().faults[static_cast<std::size_t>(call)];
  if (f.count <= 0) return 0;
  if (f.count != INT_MAX) --f.count;
  return f.err;
}

// Runs CALL_ONCE (which returns >= 0 or -1 with errno) through the seam, retrying EINTR.
// MAY_WAIT: the call can wait without end (a read of a pipe or terminal), so it is not started
// once a termination signal arrived before the wind-up.
template <typename F>
auto retrying(Sys call, F call_once, bool may_wait = false) -> decltype(call_once()) {
  for (;;) {
    if (may_wait && termination_refuses_waits()) return -EINTR;
    if (int err = injected(call); err != 0) {
      if (err == EINTR) continue;
      return -err;
    }
    auto r = call_once();
    if (r >= 0) return r;
    if (errno != EINTR) return -errno;
    // An open or a read interrupted by a termination signal is not resumed: the run is ending.
    if ((call == Sys::Read || call == Sys::Open) && termination_refuses_waits()) return -EINTR;
  }
}

void fill_info(const struct stat& st, FileInfo& info) {
  info.size = static_cast<std::int64_t>(st.st_size);
  info.device = static_cast<std::uint64_t>(st.st_dev);
  info.inode = static_cast<std::uint64_t>(st.st_ino);
  info.regular = S_ISREG(st.st_mode);
  info.directory = S_ISDIR(st.st_mode);
  info.block_device = S_ISBLK(st.st_mode);
  info.char_device = S_ISCHR(st.st_mode);
  info.mode = static_cast<unsigned>(st.st_mode & 07777);
}

}  // namespace

void fail_next(Sys call, int err, int count) { state().faults[static_cast<std::size_t>(call)] = Fault{err, count}; }

void fail_always(Sys call, int err) { fail_next(call, err, INT_MAX); }

void clear_faults() { state().faults = {}; }

int sys_open(const std::string& path, const OpenMode& mode) {
  int flags = O_CLOEXEC | (mode.write ? O_RDWR : O_RDONLY);
  if (mode.create) flags |= O_CREAT;
  if (mode.create && mode.exclusive) flags |= O_EXCL;
  if (mode.truncate) flags |= O_TRUNC;
  if (mode.append) flags |= O_APPEND;
  if (mode.no_controlling_terminal) flags |= O_NOCTTY;
  return retrying(Sys::Open, [&] {
    // Once the run is ending an open never waits for the other end of a FIFO: it opens at once
    // or fails (no effect on regular files, so the page and plot files written meanwhile go on).
    const int now = termination_refuses_waits() ? flags | O_NONBLOCK : flags;
    return ::open(path.c_str(), now, static_cast<mode_t>(mode.permissions));
  });
}

int sys_open_temp(std::string& path_template) {
  return retrying(Sys::Open, [&] { return ::mkostemp(path_template.data(), O_CLOEXEC); });
}

std::int64_t sys_read(int fd, void* data, std::size_t size, std::int64_t offset) {
  auto* p = static_cast<char*>(data);
  std::size_t got = 0;
  while (got < size) {
    const std::int64_t n = retrying(Sys::Read, [&]() -> std::int64_t {
      return offset >= 0 ? ::pread(fd, p + got, size - got, static_cast<off_t>(offset + static_cast<std::int64_t>(got)))
                         : ::read(fd, p + got, size - got);
    }, offset < 0);
    if (n < 0) return n;
    if (n == 0) break;  // end of the file
    got += static_cast<std::size_t>(n);
    if (offset < 0) break;  // a stream (terminal, pipe) gives what it has; do not wait for more
  }
  return static_cast<std::int64_t>(got);
}

std::int64_t sys_write(int fd, const void* data, std::size_t size, std::int64_t offset) {
  const auto* p = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const std::int64_t n = retrying(Sys::Write, [&]() -> std::int64_t {
      return offset >= 0 ? ::pwrite(fd, p + done, size - done, static_cast<off_t>(offset + static_cast<std::int64_t>(done)))
                         : ::write(fd, p + done, size - done);
    });
    if (n == -EPIPE && fd == STDOUT_FILENO) note_output_closed();  // nobody reads the output now
    if (n < 0) return n;
    if (n == 0) return -ENOSPC;  // no progress: a full device, not a reason to spin
    done += static_cast<std::size_t>(n);
  }
  return static_cast<std::int64_t>(size);
}

int sys_fsync(int fd) { return retrying(Sys::Fsync, [&] { return ::fsync(fd); }); }

int sys_close(int fd) {
  if (int err = injected(Sys::Close); err != 0) {
    ::close(fd);  // the descriptor goes all the same
    return -err;
  }
  if (::close(fd) == 0) return 0;
  return errno == EINTR ? 0 : -errno;
}

int sys_rename(const std::string& from, const std::string& to) {
  return retrying(Sys::Rename, [&] { return ::rename(from.c_str(), to.c_str()); });
}

int sys_unlink(const std::string& path) {
  return retrying(Sys::Unlink, [&] { return ::unlink(path.c_str()); });
}

int sys_stat(const std::string& path, FileInfo& info) {
  struct stat st {};
  const int r = retrying(Sys::Stat, [&] { return ::stat(path.c_str(), &st); });
  if (r == 0) fill_info(st, info);
  return r;
}

int sys_lstat(const std::string& path, FileInfo& info) {
  struct stat st {};
  const int r = retrying(Sys::Stat, [&] { return ::lstat(path.c_str(), &st); });
  if (r == 0) fill_info(st, info);
  return r;
}

int sys_fstat(int fd, FileInfo& info) {
  struct stat st {};
  const int r = retrying(Sys::Stat, [&] { return ::fstat(fd, &st); });
  if (r == 0) fill_info(st, info);
  return r;
}

int sys_truncate(int fd, std::int64_t size) {
  return retrying(Sys::Truncate, [&] { return ::ftruncate(fd, static_cast<off_t>(size)); });
}

int sys_lock(int fd) {
  return retrying(Sys::Open, [&] { return ::flock(fd, LOCK_EX | LOCK_NB); });
}

SourceKind source_kind(const std::string& path, std::int64_t& size) {
  size = 0;
  struct stat st {};
  if (retrying(Sys::Stat, [&] { return ::stat(path.c_str(), &st); }) < 0) return SourceKind::Missing;
  if (S_ISREG(st.st_mode)) {
    size = static_cast<std::int64_t>(st.st_size);
    return SourceKind::Regular;
  }
  if (!S_ISCHR(st.st_mode)) return SourceKind::Other;
  // A character device is a terminal only when it says so; opening one does not block.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return SourceKind::Other;
  const bool terminal = ::isatty(fd) == 1;
  (void)sys_close(fd);
  return terminal ? SourceKind::Terminal : SourceKind::Other;
}

// ---- File

File File::borrowed(int fd) {
  File f(fd);
  f.borrowed_ = true;
  return f;
}

File File::open(const std::string& path, const OpenMode& mode, int& err) {
  const int fd = sys_open(path, mode);
  err = fd < 0 ? -fd : 0;
  return fd < 0 ? File() : File(fd);
}

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), error_(std::exchange(other.error_, 0)), borrowed_(std::exchange(other.borrowed_, false)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    (void)close();
    fd_ = std::exchange(other.fd_, -1);
    error_ = std::exchange(other.error_, 0);
    borrowed_ = std::exchange(other.borrowed_, false);
  }
  return *this;
}

File::~File() { (void)close(); }

std::int64_t File::read(void* data, std::size_t size, std::int64_t offset) const {
  if (fd_ < 0) return -EBADF;
  return sys_read(fd_, data, size, offset);
}

int File::write(const void* data, std::size_t size, std::int64_t offset) {
  if (fd_ < 0) return EBADF;
  const std::int64_t n = sys_write(fd_, data, size, offset);
  if (n >= 0) return 0;
  const int err = static_cast<int>(-n);
  if (error_ == 0) error_ = err;
  return err;
}

int File::sync() {
  if (fd_ < 0) return EBADF;
  const int r = sys_fsync(fd_);
  return r < 0 ? -r : 0;
}

int File::truncate(std::int64_t size) {
  if (fd_ < 0) return EBADF;
  const int r = sys_truncate(fd_, size);
  return r < 0 ? -r : 0;
}

int File::info(FileInfo& info) const {
  if (fd_ < 0) return EBADF;
  const int r = sys_fstat(fd_, info);
  return r < 0 ? -r : 0;
}

int File::close() {
  if (fd_ < 0) return 0;
  int err = std::exchange(error_, 0);
  const int fd = std::exchange(fd_, -1);
  if (std::exchange(borrowed_, false)) return err;
  const int r = sys_close(fd);
  if (err == 0 && r < 0) err = -r;
  return err;
}

}  // namespace plat
