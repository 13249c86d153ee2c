// Shared harness of the fuzz targets: every module back to its start state before each input, a
// private scratch folder as the current folder, the terminal output discarded, no child process
// ever started, and a program exit (a system error's wind-up) turned into an exception that the
// target counts instead of a crash.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/dbase.h"
#include "app/partab.h"
#include "app/resins.h"
#include "app/start.h"
#include "cmdinput/cmdinput.h"
#include "devices/frontend/frontend.h"
#include "dov/dovalloc.h"
#include "dov/dovarea.h"
#include "dov/dovcat.h"
#include "dov/dovcda.h"
#include "dov/dovfil.h"
#include "dov/dovio.h"
#include "dov/dovmdf.h"
#include "dov/dovopen.h"
#include "dov/dovpar.h"
#include "dov/dovpool.h"
#include "graphics/gfxkernel.h"
#include "pictures/menu_handover.h"
#include "pictures/vemo.h"
#include "platform/dovfile.h"
#include "platform/process.h"
#include "platform/recio.h"
#include "platform/svcsys.h"
#include "platform/sysfile.h"
#include "results/duxtol.h"
#include "results/reslayer.h"
#include "services/files.h"
#include "services/grenot.h"
#include "services/grenot_util.h"
#include "services/host.h"
#include "services/switches.h"
#include "services/teluma.h"
#include "services/tovrik.h"
#include "services/wikora.h"
#include "store/bruvik.h"
#include "store/ludra.h"
#include "store/memarea.h"
#include "tests/support/test_support.h"

namespace fuzz {

// Thrown in place of the end of the process.
struct ProgramExit {
  int code;
};

inline std::uint64_t& exit_count() {
  static std::uint64_t count = 0;
  return count;
}

[[noreturn]] inline void throw_exit(int code) { throw ProgramExit{code}; }

// Once per process: the scratch folder, no processes, exits thrown, standard output discarded.
inline void init_harness() {
  char folder[] = "/tmp/mlx_fuzz_XXXXXX";
  if (mkdtemp(folder) == nullptr) std::abort();
  std::filesystem::current_path(folder);
  plat::refuse_processes_for_tests(true);
  plat::set_exit_hook_for_tests(&throw_exit);
  int null_fd = open("/dev/null", O_WRONLY);
  if (null_fd >= 0) dup2(null_fd, STDOUT_FILENO);
  // The scratch folder goes with the process.
  static std::string path = folder;
  std::atexit([] { std::filesystem::remove_all(path); });
}

// The program frame back to its start state: units, services, command input, front end.
inline void reset_frame() {
  plat::ru_reset_for_tests();
  svc::teluma_reset_for_tests();
  svc::tovrik_reset_for_tests();
  svc::grenot_reset_for_tests();
  svc::files_reset_for_tests();
  svc::switches_reset_for_tests();
  svc::grenot_util_reset_for_tests();
  svc::host_reset_for_tests();
  svc::wikora_reset_for_tests();
  fe::frontend_reset_for_tests();
  cmd::cmdinput_reset_for_tests();
  pic::menu_handover_reset_for_tests();
  app::ConnectModules();
}

// The data handling system back to its start state.
inline void reset_data_handling() {
  plat::dov_reset_for_tests();
  plat::clear_faults();
  dov::dov_reset_all_for_tests();
}

// Every module back to its start state, as at the start of a run.
inline void reset_all() { mxtest::reset_all_modules(); }

// Runs BODY; a program exit inside it is counted (and reported now and then), not a crash.
template <typename Body>
void run_counting_exits(Body body) {
  try {
    body();
  } catch (const ProgramExit&) {
    std::uint64_t n = ++exit_count();
    if ((n & (n - 1)) == 0) std::fprintf(stderr, "program exits so far: %llu\n",
                                         static_cast<unsigned long long>(n));
  }
}

// Writes BYTES to the file NAME of the scratch folder.
inline void write_file(const std::string& name, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

}  // namespace fuzz
