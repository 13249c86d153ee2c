// INI files of the suite, read by our own small parser: "[Section]" headings and "key=value"
// lines; ";" or "#" begin comment lines; section and key names compare without letter case;
// blanks around names and values are dropped; the first occurrence of a key wins.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plat {

// The folder of the configuration files: $TALVO_CONFIG when set and not empty, else /etc/talvo.
[[nodiscard]] std::string ini_folder();
// KEY of SECTION in FILE; FILE without "/" is taken from ini_folder(). None when the file,
// section or key is missing. Only a regular file of at most 1 MiB is read; another (a FIFO, a
// device, a folder) or a larger one is said once a run on standard output and gives none.
[[nodiscard]] std::optional<std::string> ini_value(std::string_view file, std::string_view section,
                                                   std::string_view key);
// The same on INI text already read (for tests and callers with their own text).
[[nodiscard]] std::optional<std::string> ini_lookup(std::string_view text, std::string_view section,
                                                    std::string_view key);

// Forgets which files were said to be unreadable (tests).
void ini_reset_for_tests();

}  // namespace plat
