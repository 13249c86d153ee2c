// Byte-stream files of the graphics drivers (PostScript and other plot streams), and the few
// clock, sleep and terminal services the graphics library needs (the date is local_time_now of
// platform/host.h). Files are named by small handles (3 and up) that the library passes through
// integer words; 0 and 1 stand for standard output, and standard input is read through handle 0
// as well. Write errors are sticky.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Opens NAME for writing as a new file: an existing file of that name is first renamed to
// NAME + ".bak" (replacing an older one), then the file is created with mode 0644. Returns the
// handle (3 and up), or -1 when the name is empty or the file cannot be created.
[[nodiscard]] int gf_open_new(std::string_view name);
// Opens NAME, an existing terminal or character device (a line to a plotter), for reading and
// writing; it never becomes the controlling terminal. Nothing is renamed or created. Returns
// the handle, or -1 when NAME is missing, is anything else, or cannot be opened.
[[nodiscard]] int gf_open_device(std::string_view name);
// True when HANDLE names a file opened by gf_open_new or gf_open_device and not yet closed.
[[nodiscard]] bool gf_is_open(int handle);
// True when HANDLE is open on a terminal or character device.
[[nodiscard]] bool gf_is_device(int handle);
// Reads from the device HANDLE wait at most MS milliseconds for data (then 0 bytes are read);
// below 0: without limit, as at the open.
void gf_set_read_limit(int handle, int ms);
// Appends BYTES to the file (0 or 1: standard output). Interrupted writes are retried. The
// first error is kept and later writes to that handle do nothing; returns 0 or that error.
// The system calls pass the seam of platform/sysfile, through which tests make them fail.
[[nodiscard]] int gf_write(int handle, std::span<const char> bytes);
// The kept write error of HANDLE (an errno value; 0 when none or not open).
[[nodiscard]] int gf_error(int handle);
// Closes the file; returns its kept write error, else the error of closing, else 0. A file
// whose close returns an error is kept in the list of lost files as well.
[[nodiscard]] int gf_close(int handle);
// A file that lost bytes: its name and the error (an errno value) its close reported.
struct LostFile {
  std::string name;
  int error = 0;
};
// Adds a file of the run's output that is written elsewhere (the printer's documents) and lost
// bytes (ERROR, an errno value) to the lost files.
void gf_note_lost_file(std::string name, int error);
// The files lost since the last call, oldest first; the list is emptied. The end of the run
// reports them, whoever closed them.
[[nodiscard]] std::vector<LostFile> gf_take_lost_files();
// Reads up to BUF.size() bytes from HANDLE (0 or 1: standard input); the count, 0 at the end,
// -1 on a read error.
[[nodiscard]] int gf_read(int handle, std::span<char> buf);
// A short text for an errno value.
[[nodiscard]] std::string gf_error_text(int error);

// Local time of day in seconds (with fractions) since midnight.
[[nodiscard]] double gf_day_seconds();
// Sleeps MS milliseconds (interrupted sleeps are resumed).
void gf_sleep_ms(int ms);

// Closes every file still open (tests).
void gf_reset_for_tests();

}  // namespace plat
