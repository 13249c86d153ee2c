// Damaged addressable results files: the input is a results file, opened as an old file
// (which assigns it and walks its keyword records), its superelements selected by 0, 1, 2 and
// a reference from the input, assigned again, and closed.
#include "fuzz_support.h"
#include "results/resfile.h"

#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::init_harness();
  return 0;
}

static int run_input(const std::uint8_t* data, std::size_t size) {
  fuzz::reset_all();
  fuzz::write_file("fuzz.duv", data, size);
  fuzz::run_counting_exits([&] {
    // The message module first: the toolkit's start-up reports through it.
    svc::TELUMA(6, 10, 10);
    int ncda = 10, status = 0;
    const std::int32_t cd_units[] = {0, 0};
    const std::int32_t md_units[] = {-12};
    res::DUXTOL(6, -1, ncda, cd_units, 1, md_units, status);
    if (status != 0) return;
    std::string word = "OLD                 ";
    res::OPEN73(1, "", "fuzz.duv", "", word);
    if (word.starts_with("RESULTS")) {
      std::int32_t extra = 3;
      if (size >= 12) std::memcpy(&extra, data + 8, 4);
      for (int iref : {0, 1, 2, static_cast<int>(extra)}) {
        int ierr = 0;
        res::CSEL73(iref, ierr);
      }
      int in = 1, out = 0, st = 0;
      res::ASGN73(in, "KAVRIN", out, "DEFAULT", 5, st);
      int iref = 0, ierr = 0;
      res::CSEL73(iref, ierr);
    }
    int st = 0;
    res::CLOS73(1, st);
  });
  if (dov::Params().is_open) {
    dov::Params().IERR = 0;
    dov::MACL02(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::test_one(data, size, run_input);
}
