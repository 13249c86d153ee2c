// The private scratch folder of a benchmark run: made on first use under PARENT (or $TMPDIR,
// else /tmp), removed with everything in it when the run ends, so no scratch file is left in
// the working folder or shared with another run.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace bench {

inline const std::filesystem::path& scratch_folder(const char* parent = nullptr) {
  // Kept for the whole run: the clean-up at exit still reads it.
  static const std::filesystem::path* folder = [parent] {
    const char* tmp = std::getenv("TMPDIR");
    const std::filesystem::path base = parent ? parent : (tmp ? tmp : "/tmp");
    std::random_device seed;
    std::mt19937_64 pick(seed());
    std::filesystem::path made;
    std::error_code ec;
    // A fresh name only this run made (create_directory fails on an existing one), owner only.
    for (int attempt = 0; attempt < 100 && made.empty(); ++attempt) {
      const auto name = base / ("marlinex-bench-" + std::to_string(pick()));
      if (std::filesystem::create_directory(name, ec)) made = name;
    }
    if (made.empty()) {
      std::fprintf(stderr, "cannot make a scratch folder below %s\n", base.c_str());
      std::abort();
    }
    std::filesystem::permissions(made, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
    auto* path = new std::filesystem::path(made);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(scratch_folder(), ec);
    });
    return path;
  }();
  return *folder;
}

}  // namespace bench
