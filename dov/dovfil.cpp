// Low-level file layer over platform/dovfile.
#include "dov/dovfil.h"

#include <cerrno>
#include <limits>
#include <string>
#include <unordered_map>

#include "platform/dovfile.h"

namespace dov {
namespace {

// Opens, moves, commits, closes and renames files of 8-byte words, turning word addresses into
// byte offsets for the platform calls. FilOpen yields the handle that the moves, commits and
// closes take, and that handle is the platform descriptor itself. The shared state is the table of
// swap flags: FilSetSwap fills it, FilMove consults it after a read, and FilOpen and FilClose
// clear the handle's entry.
struct FilState {
  std::unordered_map<i64, std::int32_t> swap;  // SWPFLG by handle; absent = 0
};
FilState& fil_state() {
  static FilState s;
  return s;
}

constexpr i64 kWordBytes = 8;

// Bytes 0 1 2 3 become 3 2 1 0, so the two halves of a 64-bit word keep their places;
// RebuildSwappedWord exchanges them where a whole value is wanted.
void reverse_groups(unsigned char* bytes, i64 count) {
  // Every 4-byte group that begins before COUNT; the buffer always holds whole words.
  for (i64 g = 0; g < count; g += 4) {
    std::swap(bytes[g], bytes[g + 3]);
    std::swap(bytes[g + 1], bytes[g + 2]);
  }
}

}  // namespace

std::string_view TrimName(std::string_view name) {
  std::size_t n = name.size();
  while (n > 1 && name[n - 1] == ' ') --n;
  return name.substr(0, n);
}

void FilOpen(i64 mode, i64& errnum, i64& handle, i64& size, std::string_view name) {
  errnum = 0;
  handle = 0;
  size = 0;
  const std::string_view path = TrimName(name);
  // A name that is too long gives handle -1 with ERRNUM still 0, so callers must test the handle.
  if (path.size() > kMaxPathLength) {
    handle = -1;
    return;
  }
  plat::DovOpen how;
  switch (mode) {
    case 1: how = plat::DovOpen::CreateNew; break;
    case 2: how = plat::DovOpen::Existing; break;
    case 3: how = plat::DovOpen::CreateOrOpen; break;
    case 5: how = plat::DovOpen::Scratch; break;
    case 6: how = plat::DovOpen::ReadOnly; break;
    default:
      handle = -1;
      errnum = EINVAL;
      return;
  }
  int err = 0;
  const int fd = plat::dov_open(std::string(path), how, err);
  if (fd < 0) {
    errnum = err;
    handle = fd;
    return;
  }
  const i64 bytes = plat::dov_size(fd, err);
  if (bytes < 0) {
    // The size error is the one to report, so the close gets an error variable of its own.
    int ignored = 0;
    (void)plat::dov_close(fd, ignored);
    errnum = err;
    handle = -1;
    return;
  }
  size = bytes / kWordBytes;
  // The system hands out closed descriptor numbers again, and a flag left from an earlier file
  // would reverse the words of this one.
  fil_state().swap.erase(fd);
  handle = fd;
}

void FilMove(i64 handle, i64 direction, i64 addr, i64 nw, i64* buffer, i64& errnum, i64& result) {
  errnum = 0;
  result = 0;
  constexpr i64 kMaxWords = std::numeric_limits<i64>::max() / kWordBytes;
  // ADDR is compared before the subtraction, and the limit keeps both byte products and their sum
  // within 64 bits.
  if (handle < 0 || handle > std::numeric_limits<int>::max() || addr < 0 || nw < 0 ||
      addr > kMaxWords || nw > kMaxWords - addr) {
    errnum = EINVAL;
    result = -1;
    return;
  }
  if (nw == 0) return;
  int err = 0;
  const int fd = static_cast<int>(handle);
  const i64 bytes = nw * kWordBytes;
  const i64 offset = addr * kWordBytes;
  i64 moved;
  if (direction == 1) {
    moved = plat::dov_pwrite(fd, buffer, bytes, offset, err);
  } else {
    moved = plat::dov_pread(fd, buffer, bytes, offset, err);
    if (moved > 0 && FilSwap(handle) != 0)
      reverse_groups(reinterpret_cast<unsigned char*>(buffer), moved);
  }
  if (moved < 0) {
    errnum = err;
    result = -1;
    return;
  }
  // A trailing part of a word is not counted: 20 bytes moved give 2.
  result = moved / kWordBytes;
}

void FilCommit(i64 handle, i64& errnum, i64& result) {
  int err = 0;
  result = handle < 0 ? -1 : plat::dov_fsync(static_cast<int>(handle), err);
  errnum = handle < 0 ? EBADF : err;
}

void FilClose(i64 handle, i64& errnum, i64& result) {
  int err = 0;
  result = handle < 0 ? -1 : plat::dov_close(static_cast<int>(handle), err);
  errnum = handle < 0 ? EBADF : err;
  fil_state().swap.erase(handle);
}

void FilSetSwap(i64 handle, std::int32_t flag) {
  // Zero is stored as absence, which lets FilSwap answer at once while no handle is flagged.
  if (flag == 0)
    fil_state().swap.erase(handle);
  else
    fil_state().swap[handle] = flag;
}

std::int32_t FilSwap(i64 handle) {
  const auto& m = fil_state().swap;
  if (m.empty()) return 0;
  auto it = m.find(handle);
  return it == m.end() ? 0 : it->second;
}

void FilRename(std::string_view old_name, std::string_view new_name, i64& errnum, i64& status) {
  errnum = 0;
  const std::string_view o = TrimName(old_name);
  const std::string_view n = TrimName(new_name);
  if (o.size() > kMaxPathLength || n.size() > kMaxPathLength) {
    status = -17;
    return;
  }
  const std::string op(o), np(n);
  if (!plat::dov_exists(op)) {
    status = 1;
    return;
  }
  int err = 0;
  if (plat::dov_writable(op, err) != 0) {
    errnum = err;
    status = -18;
    return;
  }
  // rename(2) replaces the target in one step: a failure leaves the old target in place.
  if (plat::dov_rename(op, np, err) != 0) {
    errnum = err;
    status = -1;
    return;
  }
  status = 0;
}

void dovfil_reset_for_tests() { fil_state() = FilState{}; }

}  // namespace dov
