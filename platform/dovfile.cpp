// Raw descriptor files of the data handling system over the owning files of platform/sysfile.
//
// Rules that always hold:
//  1. A handle is the descriptor of exactly one open File in the table; closing takes it out.
//  2. A failed write is reported to its caller at once and not kept: the pool holds the block
//     and writes it again at its own offset, so a later close does not report it twice.
#include "platform/dovfile.h"

#include <unistd.h>

#include <cerrno>
#include <unordered_map>

#include "platform/sysfile.h"

namespace plat {
namespace {

struct DovFileState {
  std::unordered_map<int, File> files;  // by descriptor
};
DovFileState& state() {
  static DovFileState s;
  return s;
}

File* file_of(int fd) {
  auto it = state().files.find(fd);
  return it == state().files.end() ? nullptr : &it->second;
}

}  // namespace

int dov_open(const std::string& path, DovOpen mode, int& err) {
  err = 0;
  OpenMode how;
  how.write = mode != DovOpen::ReadOnly;
  switch (mode) {
    case DovOpen::CreateNew: how.create = how.exclusive = true; break;
    case DovOpen::Existing: break;
    case DovOpen::CreateOrOpen: how.create = true; break;
    case DovOpen::Scratch: how.create = how.exclusive = true; how.permissions = 0600; break;
    case DovOpen::ReadOnly: break;
  }
  File file = File::open(path, how, err);
  if (!file.is_open()) return -1;
  // A file this run makes is one it writes: another run's NEW open leaves it where it is.
  if (mode == DovOpen::CreateNew) {
    if (const int r = sys_lock(file.fd()); r < 0) {
      err = -r;
      return -1;
    }
  }
  // A scratch file lives only as long as its descriptor.
  if (mode == DovOpen::Scratch) {
    if (int r = sys_unlink(path); r != 0) {
      err = -r;
      return -1;
    }
  }
  const int fd = file.fd();
  state().files[fd] = std::move(file);
  return fd;
}

std::int64_t dov_size(int fd, int& err) {
  err = 0;
  File* f = file_of(fd);
  FileInfo info;
  err = f == nullptr ? EBADF : f->info(info);
  return err != 0 ? -1 : info.size;
}

std::int64_t dov_pread(int fd, void* buf, std::int64_t bytes, std::int64_t offset, int& err) {
  err = 0;
  File* f = file_of(fd);
  if (f == nullptr || bytes < 0 || offset < 0) {
    err = f == nullptr ? EBADF : EINVAL;
    return -1;
  }
  const std::int64_t n = f->read(buf, static_cast<std::size_t>(bytes), offset);
  if (n < 0) {
    err = static_cast<int>(-n);
    return -1;
  }
  return n;
}

std::int64_t dov_pwrite(int fd, const void* buf, std::int64_t bytes, std::int64_t offset,
                        int& err) {
  err = 0;
  File* f = file_of(fd);
  if (f == nullptr || bytes < 0 || offset < 0) {
    err = f == nullptr ? EBADF : EINVAL;
    return -1;
  }
  if (int e = f->write(buf, static_cast<std::size_t>(bytes), offset); e != 0) {
    err = f->take_error();
    return -1;
  }
  return bytes;
}

int dov_fsync(int fd, int& err) {
  File* f = file_of(fd);
  err = f == nullptr ? EBADF : f->sync();
  return err == 0 ? 0 : -1;
}

int dov_close(int fd, int& err) {
  auto it = state().files.find(fd);
  if (it == state().files.end()) {
    err = EBADF;
    return -1;
  }
  err = it->second.close();
  state().files.erase(it);
  return err == 0 ? 0 : -1;
}

int dov_rename(const std::string& old_path, const std::string& new_path, int& err) {
  const int r = sys_rename(old_path, new_path);
  err = r < 0 ? -r : 0;
  return r < 0 ? -1 : 0;
}

bool dov_exists(const std::string& path) {
  FileInfo info;
  return sys_stat(path, info) == 0;
}

int dov_writable(const std::string& path, int& err) {
  err = 0;
  if (::access(path.c_str(), W_OK) != 0) {
    err = errno;
    return -1;
  }
  return 0;
}

void dov_reset_for_tests() { state().files.clear(); }

}  // namespace plat
