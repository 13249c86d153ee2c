// Raw descriptor files of the data handling system: open by mode, positioned reads and writes
// with 64-bit byte offsets (EINTR and partial transfers looped), flush, close, atomic rename.
// Every call returns its result and leaves the failing call's errno in ERR (0 on success).
// The system calls pass the seam of platform/sysfile, through which tests make them fail.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

// Open modes of the word-addressed files.
enum class DovOpen {
  CreateNew,     // create; fail if the file exists; read and write (permissions 0666 & ~umask);
                 // its advisory lock held while open (ru_file_locked sees it from another run)
  Existing,      // the file must exist; read and write
  CreateOrOpen,  // open, create when missing; read and write
  Scratch,       // create with mode 0600, fail if it exists, name removed at once
  ReadOnly,      // the file must exist; read only
};

// errno value of a full disk, which the file level turns into its own status.
inline constexpr int kDovNoSpace = 28;

// Returns the descriptor (>= 0) or -1 with ERR.
[[nodiscard]] int dov_open(const std::string& path, DovOpen mode, int& err);
// Size of the open file in bytes, -1 with ERR on failure.
[[nodiscard]] std::int64_t dov_size(int fd, int& err);
// Reads up to BYTES bytes at OFFSET; returns the bytes read (short only at the end of the
// file) or -1 with ERR.
[[nodiscard]] std::int64_t dov_pread(int fd, void* buf, std::int64_t bytes, std::int64_t offset,
                                     int& err);
// Writes BYTES bytes at OFFSET; returns BYTES, or -1 with ERR (bytes before the failure may
// have reached the file).
[[nodiscard]] std::int64_t dov_pwrite(int fd, const void* buf, std::int64_t bytes,
                                      std::int64_t offset, int& err);
[[nodiscard]] int dov_fsync(int fd, int& err);
[[nodiscard]] int dov_close(int fd, int& err);
// rename(2): replaces NEW_PATH atomically; 0 or -1 with ERR.
[[nodiscard]] int dov_rename(const std::string& old_path, const std::string& new_path, int& err);
[[nodiscard]] bool dov_exists(const std::string& path);
// 0 when PATH may be written, else -1 with ERR.
[[nodiscard]] int dov_writable(const std::string& path, int& err);
// Closes every file still open (tests).
void dov_reset_for_tests();

}  // namespace plat
