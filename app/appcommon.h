// Small helpers shared by the program's own modules: parameters read as values and fixed texts
// without their trailing blanks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/partab.h"
#include "services/pemrud.h"

namespace app {

// Text parameter NUMBER blank-padded to WIDTH (0: without its trailing blanks).
inline std::string text_parameter(int number, int width = 0) {
  std::string text(static_cast<std::size_t>(width), ' ');
  GETC(number, text);
  return text;
}

// Integer parameter NUMBER.
inline std::int32_t integer_parameter(int number) {
  std::int32_t value = 0;
  GETI(number, value);
  return value;
}

// TEXT without trailing blanks and NULs.
inline std::string_view trimmed(std::string_view text) {
  return text.substr(0, static_cast<std::size_t>(svc::LENTXT(text)));
}

}  // namespace app
