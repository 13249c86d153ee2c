// Damaged sequential results files: the input's first byte picks the form (formatted or
// unformatted) and whether the file is read record by record (both precision members, the
// rest of a record that did not fit with GREM73) or copied whole to a formatted file with
// MRES73; the rest of the input is the file.
#include "fuzz_support.h"
#include "results/records.h"
#include "results/resfile.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::init_harness();
  return 0;
}

static int run_input(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  fuzz::reset_all();
  const bool formatted = (data[0] & 1) != 0;
  const bool copy = (data[0] & 2) != 0;
  fuzz::write_file("fuzz.seq", data + 1, size - 1);
  // A copy of the last input's run must not be there for this one to find (or to be seen in it).
  std::remove("fuzz.out");
  fuzz::run_counting_exits([&] {
    // The message module first: the toolkit's start-up reports through it (else every input
    // ends in the message module's system error before the file is read).
    svc::TELUMA(6, 10, 10);
    int ncda = 10, status = 0;
    const std::int32_t cd_units[] = {0, 0};
    const std::int32_t md_units[] = {-12};
    res::DUXTOL(6, -1, ncda, cd_units, 1, md_units, status);
    if (status != 0) return;
    plat::OpenSpec spec{"fuzz.seq", plat::OpenStatus::Old, formatted ? plat::Form::Formatted : plat::Form::Unformatted};
    spec.read_only = true;
    if (plat::ru_open(31, spec) != 0) return;
    int in = 31, out = 0, st = 0;
    const char* type = formatted ? "FORMATTED" : "UNFORMATTED";
    if (copy) {
      plat::OpenSpec o{"fuzz.out", plat::OpenStatus::Unknown, plat::Form::Formatted};
      if (plat::ru_open(32, o) != 0) return;
      out = 32;
      res::ASGN73(in, type, out, "FORMATTED", 0, st);
      res::MRES73(10, st);
      (void)plat::ru_close(32);
    } else {
      res::ASGN73(in, type, out, "DEFAULT", 0, st);
      bool wide = false;
      std::vector<float> a(1028);
      std::vector<double> d(1028);
      for (int k = 0; k < 2000; ++k) {
        std::string name(8, ' ');
        int words = 0, alen = 1028;
        if (wide) res::GREC73(name, words, d, alen, st);
        else res::GREC73_R(name, words, a, alen, st);
        if (st == 7354) {
          wide = !wide;
          continue;
        }
        if (st == 7304) {
          int nwr = 0, nrec = 1024, gst = 0;
          if (wide) res::GREM73_D(name, nwr, {}, 0, alen + 1, d, nrec, gst);
          else res::GREM73(name, nwr, {}, 0, alen + 1, a, nrec, gst);
        }
        if (st < 0 || st == 7301 || st == 7302) break;
      }
    }
    (void)plat::ru_close(31);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::test_one(data, size, run_input);
}
