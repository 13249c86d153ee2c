// Whole-file and folder operations over platform/sysfile and std::filesystem.
#include "platform/fileops.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/sysfile.h"

namespace fs = std::filesystem;

namespace plat {
namespace {

// Bytes asked for in one read; a longer file takes more rounds of the loop, so this sets no limit
// on size.
constexpr std::size_t kChunk = 64 * 1024;

}  // namespace

// Returns 0 or a positive error code. BYTES is cleared only once the open has succeeded, so a
// failed open leaves the caller's old content, while a failed read leaves the part read so far.
int read_whole_file(const std::string& from, std::string& bytes) {
  int err = 0;
  File in = File::open(from, OpenMode{}, err);
  if (!in.is_open()) return err;
  bytes.clear();
  std::string chunk(kChunk, '\0');
  for (;;) {
    const std::int64_t n = in.read(chunk.data(), chunk.size());
    if (n < 0) return static_cast<int>(-n);
    if (n == 0) break;
    bytes.append(chunk.data(), static_cast<std::size_t>(n));
  }
  return in.close();
}

int read_regular_file(const std::string& path, std::string& bytes, std::int64_t max_bytes) {
  std::int64_t size = 0;
  switch (source_kind(path, size)) {
    case SourceKind::Missing: return read_whole_file(path, bytes);  // the open says why
    case SourceKind::Regular: break;
    default: return kNotRegularFile;
  }
  // The size is checked before reading, so a file already over the limit is refused without being
  // loaded.
  if (size > max_bytes) return kFileTooLarge;
  if (const int err = read_whole_file(path, bytes); err != 0) return err;
  // A file that grew between the look and the read is refused all the same.
  if (static_cast<std::int64_t>(bytes.size()) > max_bytes) {
    bytes.clear();
    return kFileTooLarge;
  }
  return 0;
}

namespace {

// BYTES written to the file TO opened by MODE; the close reports a write that failed.
int write_whole(const std::string& to, const OpenMode& mode, const std::string& bytes) {
  int err = 0;
  File out = File::open(to, mode, err);
  if (!out.is_open()) return err;
  // The close runs even after a failed write, and the write's error wins because it came first.
  const int write_err = out.write(bytes.data(), bytes.size());
  const int close_err = out.close();
  return write_err != 0 ? write_err : close_err;
}

}  // namespace

// The lstat looks at the name itself, so a link whose target is gone still counts as present and
// is renamed.
RenameResult rename_replace(const std::string& from, const std::string& to) {
  FileInfo info;
  if (int r = sys_lstat(from, info); r != 0) {
    // Missing is not a failure; a name that cannot even be looked at is.
    return r == -ENOENT || r == -ENOTDIR ? RenameResult::Missing : RenameResult::Failed;
  }
  return sys_rename(from, to) == 0 ? RenameResult::Done : RenameResult::Failed;
}

bool path_exists(const std::string& path) {
  FileInfo info;
  return sys_stat(path, info) == 0;
}

bool is_folder(const std::string& path) {
  FileInfo info;
  return sys_stat(path, info) == 0 && info.directory;
}

int remove_file(const std::string& path) { return -sys_unlink(path); }

// The source is read in full before the target is opened with truncation, so an unreadable source
// leaves the target as it was.
int copy_file(const std::string& from, const std::string& to) {
  FileInfo info;
  if (int r = sys_stat(from, info); r != 0) return -r;
  std::string bytes;
  if (int err = read_whole_file(from, bytes); err != 0) return err;
  OpenMode mode;
  mode.write = mode.create = mode.truncate = true;
  mode.permissions = info.mode;
  return write_whole(to, mode, bytes);
}

int append_file(const std::string& from, const std::string& to) {
  std::string bytes;
  // Reading comes before opening for append, so a file appended to itself is doubled once instead
  // of chasing its own growing end.
  if (int err = read_whole_file(from, bytes); err != 0) return err;
  OpenMode mode;
  mode.write = mode.create = mode.append = true;
  return write_whole(to, mode, bytes);
}

namespace {

// The names of the entries of FOLDER that IS_KIND takes (links followed), sorted.
template <class IsKind>
std::vector<std::string> entries_of(const std::string& folder, IsKind is_kind) {
  std::vector<std::string> names;
  std::error_code ec;
  // With an error code the iterator does not throw on a folder it can't open or step through: the
  // loop ends, and the names found so far (perhaps none) are returned.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // Kept apart from ec, so one entry that can't be examined doesn't end the listing.
    std::error_code fe;
    if (is_kind(*it, fe)) names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// With head "run", suffix ".dat" and width 3, a folder holding run007.dat and run12.dat gives
// "run013.dat"; with no match the result is "run001.dat".
std::string next_numbered_name(std::string_view head, std::string_view suffix, int width,
                               const std::string& folder) {
  // The highest number as its digits without leading zeros ("" for none or 0).
  std::string highest;
  // Without leading zeros the longer number is the larger ("12" over "7"), and equal lengths
  // compare as text. Staying with digits means no number is too long for an integer type.
  const auto above = [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() > b.size() : a > b;
  };
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string f = it->path().filename().string();
    // The length test demands at least one character between head and suffix, and keeps the
    // subtractions below from wrapping.
    if (f.size() <= head.size() + suffix.size() || f.compare(0, head.size(), head) != 0 ||
        f.compare(f.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    const std::string digits = f.substr(head.size(), f.size() - head.size() - suffix.size());
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    // For all zeros the search gives npos, which min turns into the size, so "000" becomes "".
    const std::string number = digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
    if (above(number, highest)) highest = number;
  }
  // One added in decimal, from the last digit.
  std::string next = highest.empty() ? "0" : highest;
  // Trailing nines turn to 0 and the digit before them goes up: "199" gives "200". If all were
  // nines, k reaches 0 and a 1 goes in front: "99" gives "100".
  std::size_t k = next.size();
  while (k > 0 && next[k - 1] == '9') next[--k] = '0';
  if (k == 0) {
    next.insert(next.begin(), '1');
  } else {
    ++next[k - 1];
  }
  if (next.size() < static_cast<std::size_t>(width)) next.insert(0, static_cast<std::size_t>(width) - next.size(), '0');
  return std::string(head) + next + std::string(suffix);
}

std::vector<std::string> regular_files(const std::string& folder) {
  return entries_of(folder, [](const fs::directory_entry& e, std::error_code& ec) { return e.is_regular_file(ec); });
}

std::vector<std::string> sub_folders(const std::string& folder) {
  return entries_of(folder, [](const fs::directory_entry& e, std::error_code& ec) { return e.is_directory(ec); });
}

// True only when the folder is newly made; one that already exists gives false, as does a missing
// parent.
bool make_folder(const std::string& path) {
  std::error_code ec;
  return fs::create_directory(fs::path(path), ec);
}

std::string current_folder() {
  std::error_code ec;
  fs::path p = fs::current_path(ec);
  return ec ? std::string() : p.string();
}

bool change_folder(const std::string& path) {
  std::error_code ec;
  fs::current_path(fs::path(path), ec);
  return !ec;
}

// A path that doesn't exist counts as success; after a failure part of the tree may already be
// gone.
bool remove_tree(const std::string& path) {
  std::error_code ec;
  fs::remove_all(fs::path(path), ec);
  return !ec;
}

}  // namespace plat
