// The output buffer, number forms, marker strokes and arc geometry of the HP-GL drivers.
#include "devices/hpgl/hpglout.h"

#include <algorithm>
#include <cmath>

#include "graphics/drvcom.h"
#include "platform/gfxfile.h"

namespace dev {

void HpglBuffer::reset(int descriptor) {
  // Pending characters are dropped unwritten and the old descriptor stays open, so flush or close
  // has to come first if either still matters.
  buf_.clear();
  buf_.reserve(kCapacity);
  fd_ = descriptor;
  failed_ = false;
}

void HpglBuffer::put(char c) {
  buf_.push_back(c);
  // A command can be split over two writes here unless the caller asks room_for first.
  if (static_cast<int>(buf_.size()) >= kCapacity) flush();
}

void HpglBuffer::put(std::string_view text) {
  for (char c : text) put(c);
}

void HpglBuffer::integer(std::int64_t value) {
  constexpr std::int64_t kMost = 99999999;
  // The clamp comes before the negation, so -value cannot overflow and the size fits the eight
  // places of digits.
  value = std::clamp(value, -kMost, kMost);
  if (value < 0) put('-');
  std::uint64_t v = static_cast<std::uint64_t>(value < 0 ? -value : value);
  char digits[8];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n > 0) put(digits[--n]);
}

void HpglBuffer::real(float value) {
  if (!std::isfinite(value)) value = 0;
  if (value < 0) put('-');
  // Thousandths of the size rounded at the fourth decimal, computed in double so that the
  // float's own value decides the digits.
  const double a = std::min(std::fabs(static_cast<double>(value)) + 0.0005, 99999999.0);
  // Example: 1.25 becomes 1.2505, so whole is 1 and thousandths 250, written "1.25"; 0.67 gives
  // ".67" and 2 gives "2.0".
  const auto whole = static_cast<std::int64_t>(a);
  const auto thousandths = static_cast<int>((a - static_cast<double>(whole)) * 1000.0);
  if (whole > 0) integer(whole);
  put('.');
  put(static_cast<char>('0' + thousandths / 100));
  const int hundredths = thousandths / 10 % 10, last = thousandths % 10;
  // A zero hundredths digit is still needed when thousandths follow, as in ".205".
  if (hundredths != 0 || last != 0) put(static_cast<char>('0' + hundredths));
  if (last != 0) put(static_cast<char>('0' + last));
}

bool HpglBuffer::close() {
  flush();
  if (fd_ >= 0 && plat::gf_close(fd_) != 0) failed_ = true;
  // Taken before reset, which clears the failure flag.
  const bool ok = !failed_;
  reset(-1);
  return ok;
}

void HpglBuffer::flush() {
  if (buf_.empty()) return;
  if (fd_ >= 0 && !failed_) {
    std::vector<std::int32_t> words(buf_.begin(), buf_.end());
    if (gfx::WRTCHR(fd_, words) < 0) failed_ = true;
  }
  // Cleared even when nothing was written, so without a descriptor or after a failure the output
  // is discarded instead of piling up.
  buf_.clear();
}

std::int32_t hpgl_trunc(float v) {
  constexpr float kMost = 1073741824.0f;
  // clamp would let a NaN through, and converting it to an integer is undefined.
  if (!(v == v)) return 0;  // not a number
  return static_cast<std::int32_t>(std::clamp(v, -kMost, kMost));
}

const std::array<std::uint8_t, 48> kMarkerStrokes = {
    9,  75, 91, 89, 73, 0,  96, 84, 64, 16, 100, 68, 80, 16, 84, 2,
    98, 0,  100, 4, 96, 0,  96, 100, 68, 64, 16, 98, 84, 66, 80, 8,
    88, 97, 99, 92, 76, 67, 65, 72, 16, 84, 2,  98, 0,  100, 4,  96};
const std::array<int, 10> kMarkerStart = {1, 6, 10, 14, 18, 22, 27, 32, 41, 49};

std::vector<MarkerStroke> marker_strokes(int marker, std::int32_t x, std::int32_t y, float size) {
  if (marker < 0 || marker > 8) marker = 0;
  // Size 80 gives half 40 and q 20, so the grid spans -40 to +40 around the point; below size 4, q
  // is 0 and all strokes fall on one point.
  const std::int32_t half = hpgl_trunc(size) / 2, q = half / 2;
  std::vector<MarkerStroke> out;
  for (int k = kMarkerStart[marker]; k < kMarkerStart[marker + 1]; ++k) {
    const int s = kMarkerStrokes[static_cast<std::size_t>(k - 1)];
    out.push_back({x - half + ((s >> 3) & 7) * q, y - half + (s & 7) * q, (s & 64) != 0});
  }
  return out;
}

std::optional<ArcSweep> arc_sweep(float cx, float cy, float ax, float ay, float bx, float by,
                                  int clockwise) {
  float a1 = ax - cx, a2 = ay - cy, b1 = bx - cx, b2 = by - cy;
  if (std::fabs(a1) < 1 && std::fabs(a2) < 1) a1 = a2 = 0;
  if (std::fabs(b1) < 1) b1 = 0;
  if (std::fabs(b2) < 1) b2 = 0;
  // Also keeps the radius below from being 0 in the division.
  if (b1 == 0 && b2 == 0) return std::nullopt;
  const float dot = a1 * b1 + a2 * b2;
  // A equal to C: a dot product of 0 gives an angle of -90, a full circle.
  const float angle =
      dot == 0 ? -90.0f
               : static_cast<float>(std::atan2(a1 * b2 - b1 * a2, dot) * 180.0 / 3.14159265358979);
  // The angle at C between the chord to A and the radius to B is a base angle of an isosceles
  // triangle, so the centre angle is 180 - 2 * angle. With C (100,0), B (0,0) and A (0,100) the
  // angle is 45 and the sweep 90; clockwise makes it -270.
  float sweep = 2 * (90 - angle);
  if (clockwise == 1 && sweep != 360) sweep -= 360;
  const float radius = std::sqrt(b1 * b1 + b2 * b2);
  // The chord angle stays at 5 degrees up to radius 1600 and then shrinks, to 2.5 at 3200, so
  // large arcs remain smooth.
  return ArcSweep{sweep, std::min(5.0f, 8000.0f / radius)};
}

// Neither the mnemonic nor a terminator is written here.
void put_arc(HpglBuffer& out, float bx, float by, const ArcSweep& arc) {
  out.integer(hpgl_trunc(bx));
  out.put(',');
  out.integer(hpgl_trunc(by));
  out.put(',');
  out.real(arc.sweep);
  out.put(',');
  out.real(arc.chord);
}

}  // namespace dev
