// Plotter replies: any bytes read as a reply line give at most four bounded numbers.
#include "fuzz_support.h"

#include <cstdlib>

#include "devices/hpgl/drvhpl.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::init_harness();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const dev::PlotterReply r = dev::parse_plotter_reply(line);
  if (r.count < 0 || static_cast<std::size_t>(r.count) > size + 1) std::abort();
  for (const std::int32_t n : r.numbers)
    if (n > 999999999 || n < -999999999) std::abort();
  return 0;
}
