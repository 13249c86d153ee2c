// The token reader with the command log: the input is typed at the terminal (first byte odd)
// or read as a command input file, with the case option UPPER or INPUT (second byte), through
// a command loop that asks every kind of answer.
#include "fuzz_session.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::init_harness();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const bool typed = (data[0] & 1) != 0;
  const bool keep_case = (data[1] & 1) != 0;
  fuzz::write_file("input.txt", data + 2, size - 2);
  fuzz::write_file("empty.txt", nullptr, 0);
  fuzz::run_counting_exits([&] {
    fuzz::start_session(typed ? "input.txt" : "empty.txt", "log.jnl");
    if (keep_case) cmd::TXTCAS("INPUT");
    if (!typed) {
      fuzz::open_unit(fuzz::kCommandFile, "input.txt", plat::OpenStatus::Old);
      cmd::SETINP(fuzz::kCommandFile, 1000000);
    }
    (void)fuzz::run_commands();
    (void)plat::ru_close(fuzz::kLogUnit);
  });
  return 0;
}
