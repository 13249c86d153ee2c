// Byte-stream files of the graphics drivers: owning files of platform/sysfile behind small
// handles. A file's first write error is kept by the file itself and ends its later writes.
#include "platform/gfxfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/time.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/sysfile.h"

namespace plat {
namespace {

// The handle k (3 and up) is slot k - 3; a closed slot is reused.
struct Slot {
  File file;
  std::string name;
  bool device = false;   // a terminal or character device
  int read_limit = -1;   // milliseconds a read waits for data; -1 without limit
};
struct GfxFiles {
  std::vector<Slot> slots;
  std::vector<LostFile> lost;   // closed with an error, not yet taken
};
GfxFiles& files() {
  static GfxFiles f;
  return f;
}

constexpr int kFirstHandle = 3;

Slot* open_slot(int handle) {
  auto& s = files().slots;
  if (handle < kFirstHandle || handle - kFirstHandle >= static_cast<int>(s.size())) return nullptr;
  Slot& f = s[static_cast<std::size_t>(handle - kFirstHandle)];
  return f.file.is_open() ? &f : nullptr;
}

File* slot_of(int handle) {
  Slot* s = open_slot(handle);
  return s == nullptr ? nullptr : &s->file;
}

// Keeps FILE, opened under NAME, in a free slot; its handle.
int keep(File file, std::string name, bool device) {
  auto& s = files().slots;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (!s[i].file.is_open()) {
      s[i] = Slot{std::move(file), std::move(name), device, -1};
      return static_cast<int>(i) + kFirstHandle;
    }
  }
  s.push_back(Slot{std::move(file), std::move(name), device, -1});
  return static_cast<int>(s.size()) - 1 + kFirstHandle;
}

}  // namespace

int gf_open_new(std::string_view name) {
  if (name.empty()) return -1;
  std::string path(name);
  FileInfo info;
  if (sys_stat(path, info) == 0) {
    if (sys_rename(path, path + ".bak") != 0) return -1;
  }
  OpenMode mode;
  mode.write = mode.create = mode.truncate = true;
  mode.permissions = 0644;
  int err = 0;
  File file = File::open(path, mode, err);
  if (!file.is_open()) return -1;
  return keep(std::move(file), path, false);
}

int gf_open_device(std::string_view name) {
  if (name.empty()) return -1;
  const std::string path(name);
  FileInfo info;
  if (sys_stat(path, info) != 0 || !info.char_device) return -1;
  OpenMode mode;
  mode.write = true;
  mode.no_controlling_terminal = true;
  int err = 0;
  File file = File::open(path, mode, err);
  if (!file.is_open()) return -1;
  // What was opened must still be a character device (the name may have changed meanwhile).
  if (file.info(info) != 0 || !info.char_device) return -1;
  return keep(std::move(file), path, true);
}

bool gf_is_open(int handle) { return slot_of(handle) != nullptr; }

bool gf_is_device(int handle) {
  const Slot* s = open_slot(handle);
  return s != nullptr && s->device;
}

void gf_set_read_limit(int handle, int ms) {
  if (Slot* s = open_slot(handle)) s->read_limit = ms < 0 ? -1 : ms;
}

int gf_write(int handle, std::span<const char> bytes) {
  if (handle == 0 || handle == 1) {
    std::fflush(stdout);
    const std::int64_t n = sys_write(STDOUT_FILENO, bytes.data(), bytes.size(), -1);
    return n < 0 ? static_cast<int>(-n) : 0;
  }
  File* f = slot_of(handle);
  if (f == nullptr) return EBADF;
  if (f->error() != 0) return f->error();
  return f->write(bytes.data(), bytes.size());
}

int gf_error(int handle) {
  File* f = slot_of(handle);
  return f == nullptr ? 0 : f->error();
}

int gf_close(int handle) {
  Slot* s = open_slot(handle);
  if (s == nullptr) return EBADF;
  const int err = s->file.close();
  if (err != 0) files().lost.push_back(LostFile{s->name, err});
  return err;
}

void gf_note_lost_file(std::string name, int error) { files().lost.push_back(LostFile{std::move(name), error}); }

std::vector<LostFile> gf_take_lost_files() { return std::exchange(files().lost, {}); }

int gf_read(int handle, std::span<char> buf) {
  int fd = -1;
  if (handle == 0 || handle == 1) {
    fd = STDIN_FILENO;
  } else if (Slot* s = open_slot(handle)) {
    fd = s->file.fd();
    if (s->device && s->read_limit >= 0) {
      struct pollfd p {fd, POLLIN, 0};
      int r = 0;
      while ((r = ::poll(&p, 1, s->read_limit)) < 0 && errno == EINTR) {
      }
      if (r == 0) return 0;  // nothing came in time
      if (r < 0) return -1;
    }
  }
  if (fd < 0) return -1;
  const std::int64_t r = sys_read(fd, buf.data(), buf.size(), -1);
  return r < 0 ? -1 : static_cast<int>(r);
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

void gf_sleep_ms(int ms) {
  struct timespec req {ms / 1000, (ms % 1000) * 1000000L}, rem {};
  while (::nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
}

void gf_reset_for_tests() { files() = GfxFiles{}; }

}  // namespace plat
