// Time-series tables: the input (after its first byte) is a table file read to its end, as a
// text table when the first byte is even, else as an unformatted table; every token of it also
// goes through the number-token converter.
#include "app/tsrtab.h"
#include "fuzz_support.h"

#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::init_harness();
  return 0;
}

static int run_input(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  fuzz::reset_all();
  const bool text = (data[0] & 1) == 0;
  fuzz::write_file("table.dat", data + 1, size - 1);
  fuzz::run_counting_exits([&] {
    // The message module first: the table reader reports through it (else every input ends in
    // the message module's system error before the first line is read).
    svc::TELUMA(6, 10, 10);
    plat::OpenSpec spec;
    spec.file = "table.dat";
    spec.status = plat::OpenStatus::Old;
    spec.form = text ? plat::Form::Formatted : plat::Form::Unformatted;
    if (plat::ru_open(21, spec) != 0) return;
    bool first = true;
    std::vector<float> values;
    float time = 0;
    int count = 0;
    int status = 0;
    for (int steps = 0; steps < 100000; ++steps) {
      app::GRETAB(time, values, count, 21, first, status);
      if (status != app::kTableStep) break;
      if (count != static_cast<int>(values.size()) || count > app::kMaxTableValues) std::abort();
    }
    (void)plat::ru_close(21);
    const std::string_view all(reinterpret_cast<const char*>(data + 1), size - 1);
    for (std::size_t i = 0; i < all.size();) {
      std::size_t j = all.find_first_of(" \n", i);
      if (j == std::string_view::npos) j = all.size();
      float value = 0;
      app::TOKREA(all.substr(i, j - i), value, status);
      if (status == 1 && value != 0.0F) std::abort();
      i = j + 1;
    }
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::test_one(data, size, run_input);
}
