// Whole-file and folder operations of the utility module: rename-replace, delete, copy, append,
// the regular files of a folder, and making, entering and removing folders. The file calls go
// through platform/sysfile (retried, and failing through its seam in tests); a failure is
// reported as the errno value of the call that failed (0: done).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

enum class RenameResult { Done, Failed, Missing };
// Renames FROM to TO, replacing TO in one step. Missing when FROM does not exist; Failed also
// when FROM cannot even be looked at.
[[nodiscard]] RenameResult rename_replace(const std::string& from, const std::string& to);
// True when PATH exists (links followed); IS_FOLDER: and is a folder.
[[nodiscard]] bool path_exists(const std::string& path);
[[nodiscard]] bool is_folder(const std::string& path);
// Removes the file PATH (not a folder): 0 or the errno.
[[nodiscard]] int remove_file(const std::string& path);
// All bytes of the file PATH into BYTES: 0 or the errno.
[[nodiscard]] int read_whole_file(const std::string& path, std::string& bytes);
// The same for a file the program only reads as settings or a script: only a regular file of
// at most MAX_BYTES is read (a FIFO would block, a device such as /dev/zero never end).
// 0, the errno, or one of these two refusals (nothing read).
inline constexpr int kNotRegularFile = -1, kFileTooLarge = -2;
[[nodiscard]] int read_regular_file(const std::string& path, std::string& bytes, std::int64_t max_bytes);
// Copies the bytes of FROM onto TO (created with FROM's permissions, or emptied): 0 or the errno
// of the failing call, including a failed write found at the close.
[[nodiscard]] int copy_file(const std::string& from, const std::string& to);
// Appends the bytes of FROM to the end of TO (created when missing). FROM is read whole before
// TO is opened, so that a file appended to itself is doubled once. 0 or the errno.
[[nodiscard]] int append_file(const std::string& from, const std::string& to);
// "HEAD<n>SUFFIX" with n one above the highest number of such names in FOLDER (0 when none),
// written with at least WIDTH digits. Numbers of any length count, compared as numbers, so the
// name made is always above every name found, however many digits it takes.
[[nodiscard]] std::string next_numbered_name(std::string_view head, std::string_view suffix, int width,
                                             const std::string& folder = ".");
// Names of the regular files in FOLDER (links followed), sorted.
[[nodiscard]] std::vector<std::string> regular_files(const std::string& folder);
// Names of the folders in FOLDER (links followed), sorted.
[[nodiscard]] std::vector<std::string> sub_folders(const std::string& folder);
[[nodiscard]] bool make_folder(const std::string& path);
[[nodiscard]] std::string current_folder();  // "" when unknown
[[nodiscard]] bool change_folder(const std::string& path);
// Removes PATH and all below it; symbolic links are removed, never followed.
[[nodiscard]] bool remove_tree(const std::string& path);

}  // namespace plat
