// The MD-file open of a damaged file: the input is the file, opened as an old MD-file of a
// system with two MD-files; when the open succeeds, integers, singles and doubles are read
// from pointers the input chooses, and the file is closed.
#include "dov/dovmdw.h"
#include "dov/dovopen.h"
#include "fuzz_support.h"

#include <vector>

namespace {

constexpr int kPrintUnit = 77;

void open_system() {
  plat::OpenSpec spec;
  spec.file = "print.txt";
  spec.status = plat::OpenStatus::Unknown;
  if (plat::ru_open(kPrintUnit, spec) != 0) std::abort();
  dov::Params().IW = kPrintUnit;
  svc::PRTINI();
  svc::INIUNI(kPrintUnit);
  svc::TELUMA(kPrintUnit, 10, 10);
  dov::i64 v = 20000;
  dov::IDHS00("LENGT", v, 1);
  v = 1024;
  dov::IDHS00("NWR", v, 1);
  dov::i64 ncda = 10, nsf = 0, nwr = 1024;
  std::vector<dov::i64> mnws{1, 1}, mmdfu{11, 12}, mnwsr, mcdfu{0, 0}, msfu;
  dov::OPEN00(ncda, 2, nsf, nwr, mnwsr, mnws, mcdfu, mmdfu, msfu);
}

dov::i64 pointer_from(const std::uint8_t* data, std::size_t size, std::size_t at) {
  if (size < 4) return 1;
  const std::size_t k = at % (size - 3);
  return 1 + static_cast<dov::i64>((data[k] | data[k + 1] << 8 | data[k + 2] << 16) % 40000);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::init_harness();
  return 0;
}

static int run_input(const std::uint8_t* data, std::size_t size) {
  fuzz::reset_frame();
  fuzz::reset_data_handling();
  fuzz::write_file("damaged.duv", data, size);
  fuzz::run_counting_exits([&] {
    open_system();
    if (dov::Params().IERR != 0) std::abort();   // the system itself opens on any input
    std::string name = "damaged.duv", status = "OLD";
    dov::MAOP02(1, 1, 0, name, status);
    if (dov::Params().IERR == 0) {
      std::vector<dov::i64> ints(64);
      std::vector<float> singles(64);
      std::vector<double> doubles(64);
      for (std::size_t k = 0; k < 6 && dov::Params().IERR == 0; ++k) {
        dov::i64 ip = pointer_from(data, size, 7 * k);
        dov::MARI02(1, ip, 64, ints);
        ip = pointer_from(data, size, 7 * k + 3);
        dov::MARS02(1, ip, 64, std::span<float>(singles));
        ip = pointer_from(data, size, 7 * k + 5);
        dov::MARD02(1, ip, 64, std::span<double>(doubles));
      }
    }
    dov::Params().IERR = 0;
    dov::MACL02(0);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::test_one(data, size, run_input);
}
