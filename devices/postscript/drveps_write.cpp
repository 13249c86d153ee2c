// The file writer of the PostScript driver: the output buffer of 300 characters with its column
// count, the number forms, and the write to the plot file through WRTCHR. A write error stops
// the output; the error waits in the status word.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "devices/postscript/drveps.h"
#include "devices/postscript/epsstate.h"
#include "graphics/drvcom.h"

namespace dev {
namespace {

constexpr int kBufferCapacity = 300;

}  // namespace

// Appends one character; a full buffer is written.
void EPSCHR(char c) {
  EpsState& s = eps_state();
  s.buf.push_back(c);
  s.column += 1;
  if (static_cast<int>(s.buf.size()) >= kBufferCapacity) EPSFLU();
}

// A line break when the column is past LIMIT.
void EPSBRK(int limit) {
  EpsState& s = eps_state();
  if (s.column > limit) {
    s.buf.push_back('\n');
    s.column = 0;
  }
}

// Appends a literal piece; "^" breaks the line.
void EPSPUT(std::string_view text) {
  for (char c : text) {
    if (c == '^') {
      EPSBRK(0);
    } else {
      EPSCHR(c);
    }
  }
}

// Appends an integer and one blank.
void EPSINT(std::int64_t value) {
  // Coordinates of any size keep all their digits.
  EPSPUT(std::to_string(value));
  EPSCHR(' ');
}

// Appends a real with 1 to 3 decimals, trailing zeros dropped, and one blank.
void EPSREA(float value, int decimals) {
  if (!std::isfinite(value)) value = 0;
  decimals = std::clamp(decimals, 1, 3);
  if (value < 0) EPSCHR('-');
  const float half = decimals == 1 ? 0.05f : (decimals == 2 ? 0.005f : 0.0005f);
  const float s = std::fabs(value) + half;
  const float ip = std::trunc(s);
  char digits[64];
  auto r = std::to_chars(digits, digits + sizeof digits, static_cast<double>(ip),
                         std::chars_format::fixed, 0);
  EPSPUT(std::string_view(digits, static_cast<std::size_t>(r.ptr - digits)));
  float f = s - ip;
  char frac[3];
  int last = 0;
  for (int k = 1; k <= decimals; ++k) {
    const float t = 10 * f;
    const int dg = t < 1 ? 0 : static_cast<int>(t);
    frac[k - 1] = static_cast<char>('0' + dg);
    f = t - static_cast<float>(dg);
    if (dg != 0) last = k;
  }
  if (last > 0) {
    EPSCHR('.');
    for (int k = 0; k < last; ++k) EPSCHR(frac[k]);
  }
  EPSCHR(' ');
}

// Appends a byte as two lower-case hexadecimal digits.
void EPSHEX(int byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  EPSCHR(kHex[(byte >> 4) & 15]);
  EPSCHR(kHex[byte & 15]);
}

void eps_digit(int d) { EPSCHR(static_cast<char>('0' + std::clamp(d, 0, 9))); }

// Writes the buffer to the plot file.
void EPSFLU() {
  EpsState& s = eps_state();
  if (s.buf.empty()) return;
  if (s.fd >= 0 && !s.write_failed) {
    std::vector<std::int32_t> words(s.buf.begin(), s.buf.end());
    if (gfx::WRTCHR(s.fd, words) < 0) {
      s.write_failed = true;
      s.status = kWriteError;
    }
  }
  s.buf.clear();
}

// The unwritten text of the buffer, taken out (tests).
std::string drveps_take_buffer_for_tests() {
  std::string out;
  out.swap(eps_state().buf);
  eps_state().column = 0;
  return out;
}

}  // namespace dev
