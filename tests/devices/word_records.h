// Test-only reading of an unformatted file of fixed-length records through the record layer,
// each record as its little-endian 32-bit words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/recio.h"

namespace wordtest {

// Calls EACH with the words of every record of PATH in turn. ERROR is set where the file does
// not open or a record is not WORDS words long; that record ends the reading.
inline void for_each_record(const std::string& path, std::size_t words, std::string& error,
                            const std::function<void(const std::vector<std::uint32_t>&)>& each) {
  const int unit = plat::ru_free_unit();
  plat::OpenSpec spec;
  spec.file = path;
  spec.status = plat::OpenStatus::Old;
  spec.form = plat::Form::Unformatted;
  spec.read_only = true;
  if (plat::ru_open(unit, spec) != plat::kIosOk) {
    error = "cannot open " + path;
    return;
  }
  for (std::vector<std::byte> bytes; plat::ru_read_record(unit, bytes) == plat::kIosOk;) {
    if (bytes.size() != 4u * words) {
      error = "record of " + std::to_string(bytes.size()) + " bytes";
      break;
    }
    std::vector<std::uint32_t> w(words);
    for (std::size_t i = 0; i < w.size(); ++i)
      for (int b = 3; b >= 0; --b) w[i] = (w[i] << 8) | std::to_integer<std::uint32_t>(bytes[4 * i + b]);
    each(w);
  }
  (void)plat::ru_close(unit);
}

}  // namespace wordtest
