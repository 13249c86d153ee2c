// Byte-stream files of the graphics drivers: POSIX descriptors behind small handles.
#include "platform/gfxfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace plat {
namespace {

struct OpenFile {
  int fd = -1;
  int error = 0;  // first write error, sticky
};

// The handle k (3 and up) is slot k - 3.
struct GfxFiles {
  std::vector<OpenFile> slots;
  int injected_error = 0;  // tests: every write fails with this errno
};
GfxFiles& files() {
  static GfxFiles f;
  return f;
}

constexpr int kFirstHandle = 3;

OpenFile* slot_of(int handle) {
  auto& s = files().slots;
  if (handle < kFirstHandle || handle - kFirstHandle >= static_cast<int>(s.size())) return nullptr;
  OpenFile& f = s[handle - kFirstHandle];
  return f.fd >= 0 ? &f : nullptr;
}

int write_all(int fd, const char* p, std::size_t n) {
  if (files().injected_error != 0 && fd != STDOUT_FILENO) return files().injected_error;
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return 0;
}

}  // namespace

int gf_open_new(std::string_view name) {
  if (name.empty()) return -1;
  std::string path(name);
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    std::string bak = path + ".bak";
    if (::rename(path.c_str(), bak.c_str()) != 0) return -1;
  }
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  auto& s = files().slots;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i].fd < 0) {
      s[i] = OpenFile{fd, 0};
      return static_cast<int>(i) + kFirstHandle;
    }
  }
  s.push_back(OpenFile{fd, 0});
  return static_cast<int>(s.size()) - 1 + kFirstHandle;
}

bool gf_is_open(int handle) { return slot_of(handle) != nullptr; }

int gf_write(int handle, std::span<const char> bytes) {
  if (handle == 0 || handle == 1) {
    std::fflush(stdout);
    return write_all(STDOUT_FILENO, bytes.data(), bytes.size());
  }
  OpenFile* f = slot_of(handle);
  if (f == nullptr) return EBADF;
  if (f->error != 0) return f->error;
  f->error = write_all(f->fd, bytes.data(), bytes.size());
  return f->error;
}

int gf_error(int handle) {
  OpenFile* f = slot_of(handle);
  return f == nullptr ? 0 : f->error;
}

int gf_close(int handle) {
  OpenFile* f = slot_of(handle);
  if (f == nullptr) return EBADF;
  int err = f->error;
  if (::close(f->fd) != 0 && err == 0 && errno != EINTR) err = errno;
  f->fd = -1;
  f->error = 0;
  return err;
}

int gf_read(int handle, std::span<char> buf) {
  int fd = -1;
  if (handle == 0 || handle == 1) {
    fd = STDIN_FILENO;
  } else if (OpenFile* f = slot_of(handle)) {
    fd = f->fd;
  }
  if (fd < 0) return -1;
  for (;;) {
    ssize_t r = ::read(fd, buf.data(), buf.size());
    if (r < 0 && errno == EINTR) continue;
    return r < 0 ? -1 : static_cast<int>(r);
  }
}

std::string gf_error_text(int error) { return std::strerror(error); }

double gf_day_seconds() {
  struct timeval tv {};
  ::gettimeofday(&tv, nullptr);
  std::time_t t = tv.tv_sec;
  struct tm lt {};
  ::localtime_r(&t, &lt);
  return lt.tm_hour * 3600.0 + lt.tm_min * 60.0 + lt.tm_sec + tv.tv_usec / 1e6;
}

LocalTime gf_local_time() {
  std::time_t t = std::time(nullptr);
  struct tm lt {};
  ::localtime_r(&t, &lt);
  return LocalTime{lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_wday,
                   lt.tm_hour,        lt.tm_min,     lt.tm_sec};
}

void gf_sleep_ms(int ms) {
  struct timespec req {ms / 1000, (ms % 1000) * 1000000L}, rem {};
  while (::nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
}

void gf_reset_for_tests() {
  for (auto& f : files().slots) {
    if (f.fd >= 0) ::close(f.fd);
  }
  files().slots.clear();
  files().injected_error = 0;
}

void gf_fail_writes_for_tests(int error) { files().injected_error = error; }

}  // namespace plat
