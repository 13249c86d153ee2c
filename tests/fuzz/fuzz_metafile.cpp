// The strict metafile reader of the tests on any bytes: the first byte chooses the encoding
// (character, binary or clear text), the rest is the file. It must refuse, never crash or hang.
#include "fuzz_support.h"
#include "tests/devices/cgm_decoder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::init_harness();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int encoding = 2 + data[0] % 3;
  const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
  const cgmtest::Decoded d = cgmtest::decode(file, encoding);
  if (d.ok() && d.elements.empty()) __builtin_trap();   // a decoded file has BEGIN METAFILE
  return 0;
}
