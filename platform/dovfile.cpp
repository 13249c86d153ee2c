// Raw descriptor files of the data handling system over POSIX open/pread/pwrite.
#include "platform/dovfile.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace {

struct Fault {
  int err = 0;
  int count = 0;
};

struct DovFileState {
  std::array<Fault, 6> faults{};
};
DovFileState& state() {
  static DovFileState s;
  return s;
}

// True (with ERR) when a test asked OP to fail.
bool injected(DovOp op, int& err) {
  Fault& f = state().faults[static_cast<std::size_t>(op)];
  if (f.count <= 0) return false;
  --f.count;
  err = f.err;
  return true;
}

}  // namespace

void dov_fail_next(DovOp op, int err, int count) {
  state().faults[static_cast<std::size_t>(op)] = Fault{err, count};
}

void dov_reset_faults() { state().faults = {}; }

int dov_open(const std::string& path, DovOpen mode, int& err) {
  err = 0;
  if (injected(DovOp::Open, err)) return -1;
  int flags = O_CLOEXEC;
  mode_t perm = 0666;
  switch (mode) {
    case DovOpen::CreateNew: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    case DovOpen::Existing: flags |= O_RDWR; break;
    case DovOpen::CreateOrOpen: flags |= O_RDWR | O_CREAT; break;
    case DovOpen::Scratch: flags |= O_RDWR | O_CREAT | O_EXCL; perm = 0600; break;
    case DovOpen::ReadOnly: flags |= O_RDONLY; break;
  }
  int fd;
  do {
    fd = ::open(path.c_str(), flags, perm);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    err = errno;
    return -1;
  }
  // A scratch file lives only as long as its descriptor.
  if (mode == DovOpen::Scratch && ::unlink(path.c_str()) != 0) {
    err = errno;
    ::close(fd);
    return -1;
  }
  return fd;
}

std::int64_t dov_size(int fd, int& err) {
  err = 0;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    err = errno;
    return -1;
  }
  return static_cast<std::int64_t>(st.st_size);
}

std::int64_t dov_pread(int fd, void* buf, std::int64_t bytes, std::int64_t offset, int& err) {
  err = 0;
  if (injected(DovOp::Read, err)) return -1;
  if (bytes < 0 || offset < 0) {
    err = EINVAL;
    return -1;
  }
  auto* p = static_cast<char*>(buf);
  std::int64_t done = 0;
  while (done < bytes) {
    ssize_t n = ::pread(fd, p + done, static_cast<std::size_t>(bytes - done), offset + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return -1;
    }
    if (n == 0) break;  // end of file
    done += n;
  }
  return done;
}

std::int64_t dov_pwrite(int fd, const void* buf, std::int64_t bytes, std::int64_t offset,
                        int& err) {
  err = 0;
  if (injected(DovOp::Write, err)) return -1;
  if (bytes < 0 || offset < 0) {
    err = EINVAL;
    return -1;
  }
  const auto* p = static_cast<const char*>(buf);
  std::int64_t done = 0;
  while (done < bytes) {
    ssize_t n = ::pwrite(fd, p + done, static_cast<std::size_t>(bytes - done), offset + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return -1;
    }
    if (n == 0) {  // no progress: treat as a full device rather than spin
      err = ENOSPC;
      return -1;
    }
    done += n;
  }
  return done;
}

int dov_fsync(int fd, int& err) {
  err = 0;
  if (injected(DovOp::Fsync, err)) return -1;
  int rc;
  do {
    rc = ::fsync(fd);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) err = errno;
  return rc == 0 ? 0 : -1;
}

int dov_close(int fd, int& err) {
  err = 0;
  if (injected(DovOp::Close, err)) {
    ::close(fd);
    return -1;
  }
  // close(2) is not retried on EINTR: the descriptor is gone either way on Linux.
  if (::close(fd) != 0) {
    err = errno;
    return -1;
  }
  return 0;
}

int dov_rename(const std::string& old_path, const std::string& new_path, int& err) {
  err = 0;
  if (injected(DovOp::Rename, err)) return -1;
  if (::rename(old_path.c_str(), new_path.c_str()) != 0) {
    err = errno;
    return -1;
  }
  return 0;
}

bool dov_exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

int dov_writable(const std::string& path, int& err) {
  err = 0;
  if (::access(path.c_str(), W_OK) != 0) {
    err = errno;
    return -1;
  }
  return 0;
}

}  // namespace plat
