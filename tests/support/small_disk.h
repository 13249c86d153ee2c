// A small file system for tests of a full disk: a tmpfs mounted (as root) on a folder, filled
// on request, and taken away with the object.
#pragma once

#include <sys/mount.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace mxtest {

class SmallDisk {
 public:
  // Mounts a tmpfs of SIZE ("1m", "2m") on the folder AT, made when missing.
  SmallDisk(const std::filesystem::path& at, const std::string& size) : at_(at) {
    std::filesystem::create_directories(at_);
    mounted_ = ::mount("tmpfs", at_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  // False when the mount failed (it needs root).
  [[nodiscard]] bool mounted() const { return mounted_; }
  // Takes what room is left with the file "fill".
  void fill() const {
    std::ofstream out(at_ / "fill", std::ios::binary);
    const std::string block(4096, 'f');
    for (int k = 0; k < 1000 && out.write(block.data(), static_cast<std::streamsize>(block.size())); ++k) {
    }
  }

 private:
  std::filesystem::path at_;
  bool mounted_ = false;
};

}  // namespace mxtest
