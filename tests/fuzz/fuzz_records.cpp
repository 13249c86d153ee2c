// The unformatted record reader: the input is a sequential unformatted file (4-byte length
// markers before and after each record), read record by record to its end, with backspaces
// and a rewind on the way, then read again as formatted lines and as direct-access records.
#include "fuzz_support.h"

#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::init_harness();
  return 0;
}

namespace {

constexpr int kUnit = 21;

bool open_as(plat::Form form, plat::Access access, std::int64_t record_length) {
  plat::OpenSpec spec;
  spec.file = "records.bin";
  spec.status = plat::OpenStatus::Old;
  spec.form = form;
  spec.access = access;
  spec.record_length = record_length;
  spec.read_only = true;
  return plat::ru_open(kUnit, spec) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  plat::ru_reset_for_tests();
  fuzz::write_file("records.bin", data, size);
  fuzz::run_counting_exits([&] {
    if (open_as(plat::Form::Unformatted, plat::Access::Sequential, 0)) {
      std::vector<std::byte> record;
      for (int k = 0; k < 1000; ++k) {
        if (plat::ru_read_record(kUnit, record) != 0) break;
        if (k % 3 == 2) (void)plat::ru_backspace(kUnit);
        if (k % 7 == 6) (void)plat::ru_read_record(kUnit, record);
      }
      (void)plat::ru_backspace(kUnit);
      (void)plat::ru_backspace(kUnit);
      (void)plat::ru_read_record(kUnit, record);
      (void)plat::ru_rewind(kUnit);
      (void)plat::ru_read_record(kUnit, record);
      (void)plat::ru_close(kUnit);
    }
    if (open_as(plat::Form::Formatted, plat::Access::Sequential, 0)) {
      std::string line;
      for (int k = 0; k < 1000 && plat::ru_read_line(kUnit, line, 512) != plat::kIosEnd; ++k) {
      }
      (void)plat::ru_close(kUnit);
    }
    const std::int64_t length = size > 0 ? 1 + data[0] % 64 : 4;
    if (open_as(plat::Form::Unformatted, plat::Access::Direct, length)) {
      std::vector<std::byte> record(static_cast<std::size_t>(length));
      for (std::int64_t r = 1; r <= 20; ++r) (void)plat::ru_read_direct(kUnit, r, record);
      (void)plat::ru_close(kUnit);
    }
  });
  return 0;
}
