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
#include <fstream>
#include <iterator>
#include <map>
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
  // In memory where the machine has it: every input writes its files there.
  char folder[] = "/dev/shm/mlx_fuzz_XXXXXX";
  char fallback[] = "/tmp/mlx_fuzz_XXXXXX";
  char* made = mkdtemp(folder);
  if (made == nullptr) made = mkdtemp(fallback);
  if (made == nullptr) std::abort();
  std::filesystem::current_path(made);
  // The runs' private scratch folders go inside it as well.
  setenv("TMPDIR", made, 1);
  plat::refuse_processes_for_tests(true);
  store::memarea_keep_freed_for_tests(true);
  plat::set_exit_hook_for_tests(&throw_exit);
  // Discarded; kept in the scratch folder when inputs run twice, to be compared.
  const bool repeat = std::getenv("MLX_FUZZ_REPEAT") != nullptr;
  int out_fd = repeat ? open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600) : open("/dev/null", O_WRONLY);
  if (out_fd >= 0) dup2(out_fd, STDOUT_FILENO);
  // The scratch folder goes with the process.
  static std::string path = made;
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

// Every module back to its start state, as at the start of a run, with smaller storage pools:
// a tenth of the data handling system's buffer area (97 buffers of 1,024 words in place of
// 971) and the store's smallest pool (50 records in place of 150). Both are settings a run may
// have; each input pays for clearing the pools, and the parsing code is the same whatever
// their size (a smaller pool only evicts sooner).
inline constexpr dov::i64 kFuzzBufferArea = 100000;
inline constexpr int kFuzzStoreBuffers = 50;
inline void reset_all() {
  mxtest::reset_all_modules();
  dov::Params().LENGT = kFuzzBufferArea;
  int buffers = kFuzzStoreBuffers;
  store::FSSIZE(1, buffers);
}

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

// What an input left: every file of the scratch folder with its bytes (standard output among
// them), and the exits counted.
struct Outcome {
  std::map<std::string, std::string> files;
  std::uint64_t exits = 0;
  bool operator==(const Outcome&) const = default;
};

// The files as the next input's reset would leave them (its first step closes every unit), with
// the times of day they name (a data base's journal stamps its opening) and the random part of
// the scratch folder's name masked.
inline Outcome outcome_now() {
  plat::ru_close_all();
  Outcome o;
  o.exits = exit_count();
  // What names this process: its scratch folder, and the process number in the names of the
  // runs' scratch files (four digits, written ten wide). Masked, so that two processes compare.
  const std::string folder = std::filesystem::current_path().string();
  char pid_digits[16];
  std::snprintf(pid_digits, sizeof pid_digits, "%010d", static_cast<int>(getpid() % 10000));
  auto mask = [](std::string& bytes, const std::string& what, const std::string& with) {
    for (std::size_t k = bytes.find(what); k != std::string::npos; k = bytes.find(what, k + with.size()))
      bytes.replace(k, what.size(), with);
  };
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string& bytes = o.files[entry.path().filename().string()];
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    auto digit = [&](std::size_t k) { return bytes[k] >= '0' && bytes[k] <= '9'; };
    for (std::size_t k = 0; k + 8 <= bytes.size(); ++k)
      if (digit(k) && digit(k + 1) && bytes[k + 2] == ':' && digit(k + 3) && digit(k + 4) &&
          bytes[k + 5] == ':' && digit(k + 6) && digit(k + 7))
        bytes.replace(k, 8, "##:##:##");
    // Each run's private scratch folder has a name of its own.
    for (std::size_t k = bytes.find("marlinex-"); k != std::string::npos && k + 15 <= bytes.size();
         k = bytes.find("marlinex-", k + 15))
      bytes.replace(k + 9, 6, "XXXXXX");
    mask(bytes, folder, "<scratch>");
    mask(bytes, pid_digits, "<process#>");
  }
  return o;
}

// With MLX_FUZZ_OUTCOMES naming a file, one line per input is added to it: a digest of the input
// and one of its outcome. Inputs run in two different orders must give the same lines (sorted):
// an input then ends the same whatever input ran before it, not only after itself.
inline std::uint64_t digest(std::string_view bytes, std::uint64_t h = 14695981039346656037ULL) {
  for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  return h;
}
inline void record_outcome(const std::uint8_t* data, std::size_t size, const Outcome& o) {
  static const char* path = std::getenv("MLX_FUZZ_OUTCOMES");
  if (path == nullptr) return;
  std::uint64_t h = digest(std::to_string(o.exits));
  for (const auto& [name, bytes] : o.files) h = digest(bytes, digest(name, h));
  std::FILE* f = std::fopen(path, "a");
  if (f == nullptr) std::abort();
  std::fprintf(f, "%016llx %016llx\n",
               static_cast<unsigned long long>(digest({reinterpret_cast<const char*>(data), size})),
               static_cast<unsigned long long>(h));
  std::fclose(f);
}

// Runs INPUT on DATA. With MLX_FUZZ_REPEAT set, each input runs twice and the two outcomes
// must be equal (the scratch files, byte for byte, and whether the run ended): the reset
// between inputs then leaves nothing of one input that changes the next.
template <typename Input>
int test_one(const std::uint8_t* data, std::size_t size, Input input) {
  static const bool repeat = std::getenv("MLX_FUZZ_REPEAT") != nullptr;
  if (!repeat) return input(data, size);
  auto restart_stdout = [] {
    std::fflush(stdout);
    if (ftruncate(STDOUT_FILENO, 0) != 0 || lseek(STDOUT_FILENO, 0, SEEK_SET) != 0) std::abort();
  };
  restart_stdout();
  const std::uint64_t before = exit_count();
  input(data, size);
  Outcome first = outcome_now();
  first.exits -= before;
  restart_stdout();
  const std::uint64_t middle = exit_count();
  input(data, size);
  Outcome second = outcome_now();
  second.exits -= middle;
  if (first == second) {
    record_outcome(data, size, first);
    return 0;
  }
  for (const auto& [name, bytes] : first.files) {
    auto it = second.files.find(name);
    if (it != second.files.end() && it->second == bytes) continue;
    const std::string& other = it == second.files.end() ? std::string() : it->second;
    std::size_t at = 0;
    while (at < bytes.size() && at < other.size() && bytes[at] == other[at]) ++at;
    const std::size_t from = at < 40 ? 0 : at - 40;
    std::fprintf(stderr, "second run of the same input: %s differs at byte %zu:\n[%s]\n[%s]\n",
                 name.c_str(), at, bytes.substr(from, 120).c_str(), other.substr(from, 120).c_str());
  }
  std::fprintf(stderr, "second run of the same input: exits %llu then %llu, files %zu then %zu\n",
               static_cast<unsigned long long>(first.exits),
               static_cast<unsigned long long>(second.exits), first.files.size(), second.files.size());
  std::abort();
}

// Writes BYTES to the file NAME of the scratch folder.
inline void write_file(const std::string& name, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

}  // namespace fuzz
