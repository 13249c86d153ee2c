// Run-time formats and numeric input: the input up to its first NUL is a format, applied to
// values made from the bytes after it; the whole input is also read as an integer, a real, a
// list of reals and as the answer texts of the command readers.
#include "fuzz_support.h"
#include "platform/edit.h"

#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::init_harness();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  cmd::cmdinput_reset_for_tests();
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = all.find('\0');
  const std::string_view format = all.substr(0, cut);
  const std::string_view rest = cut == std::string_view::npos ? std::string_view() : all.substr(cut + 1);

  std::vector<plat::EditValue> values;
  for (std::size_t k = 0; k < rest.size() && values.size() < 64; ++k) {
    const auto b = static_cast<unsigned char>(rest[k]);
    switch (b % 3) {
      case 0:
        values.push_back({plat::EditValue::Kind::Int, (static_cast<std::int64_t>(b) - 128) * (std::int64_t{1} << (b % 40)), 0, {}});
        break;
      case 1: {
        const double special[] = {0.0, -0.0, 1e300, -1e-300, 0.5, 123456.789, 1e38, -7.25};
        values.push_back({plat::EditValue::Kind::Real, 0, special[b % 8] * (b - 100), {}});
        break;
      }
      default:
        values.push_back({plat::EditValue::Kind::Text, 0, 0, std::string(b % 9, static_cast<char>('A' + b % 26))});
        break;
    }
  }
  fuzz::run_counting_exits([&] {
    (void)plat::edit_format(format, values);
    (void)plat::read_int(all);
    (void)plat::read_real(all, static_cast<int>(size % 12));
    (void)plat::read_list_reals(all);
    int ierr = 0;
    (void)cmd::TXTNUM(format, ierr);
    (void)cmd::TXTINT(format, ierr);
    (void)cmd::TXTREA(format, ierr);
  });
  return 0;
}
