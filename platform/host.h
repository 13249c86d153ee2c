// Host queries of the operating system: host and user names, process id, environment,
// uname texts, the first non-loopback hardware address, the clock, and direct writes to the
// process's standard output (used by the switch parser, which runs before any unit exists).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

[[nodiscard]] std::string host_name();   // "" when unknown
[[nodiscard]] std::string user_name();   // login name of the effective user; "" when unknown
[[nodiscard]] std::int64_t process_id();  // this process's id
// The environment variable NAME; none when unset.
[[nodiscard]] std::optional<std::string> env_value(std::string_view name);

struct UnameTexts {
  std::string sysname, release, version, machine;
};
// The operating system's name, release, version and machine.
[[nodiscard]] UnameTexts uname_texts();
// Bytes of the hardware address of the first interface that is not the loopback and has a
// non-zero address; none when there is no such interface.
[[nodiscard]] std::optional<std::array<std::uint8_t, 6>> first_mac_address();

// Local date and time now, as a broken-down record.
struct LocalTime {
  int year = 0, month = 0, day = 0, weekday = 0;  // month 1-12, weekday 0 = Sunday
  int hour = 0, minute = 0, second = 0;
};
[[nodiscard]] LocalTime local_time_now();

// Writes TEXT to the process's standard output stream and flushes it.
void write_stdout(std::string_view text);

// File access test: mode letters 'r', 'w', 'x' (empty = existence).
[[nodiscard]] bool access_ok(std::string_view path, bool read, bool write, bool execute);
// A new folder only this user can enter (mode 0700), made below PARENT with a name nobody
// can guess. Every such folder the process made goes at its exit (any exit, whatever the
// code) when it is empty; a forked child's exit leaves them. "" when it cannot be made.
[[nodiscard]] std::string make_private_folder(std::string_view parent);
// Removes the folder PATH when it is empty; leaves it otherwise.
void remove_empty_folder(std::string_view path);
// True when PATH is a regular file the process may execute.
[[nodiscard]] bool is_executable_file(std::string_view path);

}  // namespace plat
