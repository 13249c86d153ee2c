// The replay property: a session typed at the terminal leaves a command log that, read back as
// a command input file, gives the same completed commands with the same answers.
#include "fuzz_session.h"

#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::init_harness();
  return 0;
}

static int run_input(const std::uint8_t* data, std::size_t size) {
  fuzz::write_file("typed.txt", data, size);
  fuzz::write_file("empty.txt", nullptr, 0);
  std::vector<std::string> typed;
  bool exited = false;
  fuzz::run_counting_exits([&] {
    fuzz::start_session("typed.txt", "typed.jnl");
    typed = fuzz::run_commands();
    if (plat::ru_close(fuzz::kLogUnit) != 0) std::abort();
    exited = true;
  });
  // Only a session that ended (EXIT or the end of its input) is compared: one cut off by the
  // loop's own guard has no end to replay to.
  if (!exited || typed.empty() || typed.back().rfind("END ", 0) != 0) return 0;
  std::vector<std::string> replayed;
  fuzz::run_counting_exits([&] {
    fuzz::start_session("empty.txt", "");
    fuzz::open_unit(fuzz::kCommandFile, "typed.jnl", plat::OpenStatus::Old);
    cmd::SETINP(fuzz::kCommandFile, 1000000);
    replayed = fuzz::run_commands();
  });
  if (replayed != typed) {
    std::fprintf(stderr, "replay differs: typed %zu answers, replayed %zu\n", typed.size(), replayed.size());
    for (std::size_t k = 0; k < std::max(typed.size(), replayed.size()); ++k)
      std::fprintf(stderr, "  %-50s | %s\n", k < typed.size() ? typed[k].c_str() : "",
                   k < replayed.size() ? replayed[k].c_str() : "");
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::test_one(data, size, run_input);
}
