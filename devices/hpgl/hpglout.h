// What the two HP-GL drivers (the HP-GL/2 stream and the pen plotters) share: the output buffer
// of 228 characters written with WRTCHR, the number forms of the command language, the stroke
// table of the nine markers drawn as pen moves, and the geometry of an arc instruction.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace dev {

// Pending errors of the HP-GL drivers, as the kernel reports them (message * 10 + severity).
inline constexpr int kHpglNoOutput = 342;     // no open plot file or line to write to
inline constexpr int kHpglWriteFailed = 352;  // a write failed, or a live plotter never answered

// The output buffer. It is written to the descriptor when it holds its capacity and on flush;
// after a failed write nothing more is written and the failure is kept.
class HpglBuffer {
 public:
  static constexpr int kCapacity = 228;

  void reset(int descriptor);
  void put(char c);
  void put(std::string_view text);
  // Decimal integer, "-" for negatives, at most 8 digits (larger sizes are held at 99999999).
  void integer(std::int64_t value);
  // At most three decimals: "-" when negative, the integer part only when above 0, ".", the
  // tenths digit, then hundredths and thousandths as far as they are not trailing zeros.
  void real(float value);
  void flush();
  // Writes what is held, closes the descriptor and forgets it; false when a write or the close
  // failed.
  [[nodiscard]] bool close();
  // Whether COUNT more characters fit without a write.
  [[nodiscard]] bool room_for(int count) const {
    return static_cast<int>(buf_.size()) + count <= kCapacity;
  }
  [[nodiscard]] int descriptor() const { return fd_; }
  [[nodiscard]] bool failed() const { return failed_; }
  void set_failed() { failed_ = true; }
  // The characters not yet written (tests).
  [[nodiscard]] std::string_view pending() const { return {buf_.data(), buf_.size()}; }

 private:
  std::vector<char> buf_;
  int fd_ = -1;
  bool failed_ = false;
};

// A value truncated toward zero, held within ±2^30 so that no coordinate overflows.
[[nodiscard]] std::int32_t hpgl_trunc(float v);

// Marker strokes on a 5 by 5 grid: bit 6 draw, bits 3-5 column 0-4, bits 0-2 row 0-4; marker m
// (0..8) runs from kMarkerStart[m] to kMarkerStart[m + 1] (counting strokes from 1).
extern const std::array<std::uint8_t, 48> kMarkerStrokes;
extern const std::array<int, 10> kMarkerStart;

// One stroke of a marker around (X, Y): HALF is the marker size truncated and halved, Q = HALF / 2.
struct MarkerStroke {
  std::int32_t x = 0, y = 0;
  bool draw = false;
};
[[nodiscard]] std::vector<MarkerStroke> marker_strokes(int marker, std::int32_t x, std::int32_t y,
                                                       float size);

// The arc from the current point C through the end point A around the centre B, in plotter
// units: the sweep in degrees (the other sense when CLOCKWISE is 1) and the chord angle. None
// when the centre coincides with C.
struct ArcSweep {
  float sweep = 0, chord = 0;
};
[[nodiscard]] std::optional<ArcSweep> arc_sweep(float cx, float cy, float ax, float ay, float bx,
                                                float by, int clockwise);
// The parameters of the arc instruction "AA": the centre (BX, BY) truncated, the sweep and the
// chord angle of ARC, separated by commas.
void put_arc(HpglBuffer& out, float bx, float by, const ArcSweep& arc);

}  // namespace dev
