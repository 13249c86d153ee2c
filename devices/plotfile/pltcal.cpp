// The plot-call layer.
//
// Invariants:
//  1. 1 <= fill <= 200 between calls: a full buffer is written before the call returns.
//  2. After a failed write nothing more reaches the unit until a plot starts afresh.
#include "devices/plotfile/pltcal.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/recio.h"
#include "services/grenot.h"

namespace dev {
namespace {

using detail::PlotState;
using detail::ps;

// The result of the write is dropped, so a lost listing line neither stops the plot nor sets the
// failed flag.
void put_line(const std::string& line) {
  int in = 5, out = 6;
  svc::STDUNI(2, in, out);
  (void)plat::ru_write_line(out, line);
}

// Right-justifies V in WIDTH characters; a number too wide becomes all asterisks, so 123456 in
// width 5 gives "*****".
std::string int_field(int v, int width) {
  std::string t = std::to_string(v);
  if (static_cast<int>(t.size()) > width) return std::string(static_cast<std::size_t>(width), '*');
  return std::string(static_cast<std::size_t>(width) - t.size(), ' ') + t;
}

// Whatever the buffer still held is dropped by setting fill to 1. The header keeps the sign of
// UNIT, while the state splits it into unit number and listing flag.
void start_afresh(int ix, int unit) {
  PlotState& s = ps();
  s.unit = std::abs(unit);
  s.listing = unit < 0;
  s.fill = 1;
  s.state = 1;
  s.failed = false;
  s.stage[0] = static_cast<float>(ix);
  s.stage[1] = static_cast<float>(unit);
  s.stage[2] = kPlotHeader;
  PLTPUT(3);
}

}  // namespace

void PLOTS(int ix, int unit) {
  PlotState& s = ps();
  s.listing = false;
  // An ended plot must stand at word 1, because its two end records fill whole buffers. A damaged
  // state is reported and then replaced by a fresh plot, without end records for the old one.
  const bool damaged = (s.state == 1 && (s.fill < 1 || s.fill > kPlotRecordWords)) ||
                       (s.state == 2 && s.fill != 1);
  if (damaged) {
    put_line(" OPEN STATUS PLOTS: INDX,IUT,IEND" + int_field(s.fill, 10) + int_field(unit, 10) +
             int_field(s.state, 10));
  } else if (s.state == 1 || s.state == 2) {
    if (std::abs(unit) == s.unit) return;
    if (s.state == 1) {
      put_line(" **IRREGULAR OPEN CALL ENCOUNTERED TO PLOT FILE:" + int_field(unit, 5));
      PLTCAL(0, 0, 999);
    }
  }
  start_afresh(ix, unit);
}

namespace detail {
// Constant initialisation makes the state usable before any dynamic initialiser runs and keeps
// ps() free of a guard.
constinit PlotState g_plot;
}

// Since 200 is no multiple of 3, a triple can straddle two records: at fill 199, x and y complete
// one record and the code becomes word 1 of the next.
void staged_triple(float x, float y, int code) {
  PlotState& s = ps();
  s.stage[0] = x;
  s.stage[1] = y;
  s.stage[2] = static_cast<float>(code);
  PLTPUT(3);
  if (code < 32) return;
  PLTPAD();
  s.fill = 1;  // words of a zero triple spilling into a new record are dropped
  PLTEND();
  // The step back writes what the unit still buffers: a failure there is a lost record too.
  if (!s.failed && plat::ru_backspace(s.unit) != plat::kIosOk) s.failed = true;
  s.state = 2;
}

void PLTPEN(int pen) {
  PlotState& s = ps();
  s.stage[0] = static_cast<float>(pen);
  s.stage[1] = 0;
  s.stage[2] = kPlotPen;
  PLTPUT(3);
}

void PLTFRM() {
  PlotState& s = ps();
  s.stage[0] = 0;
  s.stage[1] = 0;
  s.stage[2] = kPlotFrame;
  PLTPUT(3);
}

// N may be at most 10, the size of the stage. The buffer is not cleared after a write; the next
// words simply replace the old ones.
void PLTPUT(int n) {
  PlotState& s = ps();
  for (int i = 0; i < n; ++i) {
    s.buffer[static_cast<std::size_t>(s.fill - 1)] = s.stage[static_cast<std::size_t>(i)];
    s.fill += 1;
    if (s.fill > kPlotRecordWords) {
      PLTWRT();
      s.fill = 1;
    }
  }
}

void PLTPAD() {
  PlotState& s = ps();
  if (s.fill <= 1) return;
  // Rounds the words left up to whole triples: at fill 5, 196 words are left, so 66 triples (198
  // words) go out and 2 spill into the next record.
  const int triples = (kPlotRecordWords + 1 - s.fill + 2) / 3;
  s.stage[0] = s.stage[1] = s.stage[2] = 0;
  for (int i = 0; i < triples; ++i) PLTPUT(3);
}

// Needs fill at 1 on entry, so that each round of 20 groups of ten fills exactly one record and
// PLTPUT writes it.
void PLTEND() {
  PlotState& s = ps();
  for (int r = 0; r < 2; ++r) {
    for (int g = 0; g < kPlotRecordWords / 10; ++g) {
      for (int k = 0; k < 10; ++k) s.stage[static_cast<std::size_t>(k)] = -static_cast<float>(10 * g + k + 1);
      PLTPUT(10);
    }
  }
}

void PLTWRT() {
  PlotState& s = ps();
  // Listing comes before the failure test, so records are still listed after the unit has failed.
  if (s.listing) PLTLST();
  if (s.failed) return;
  std::array<std::byte, kPlotRecordWords * 4> bytes;
  // The file holds the low byte first on every host; other byte orders are rearranged word by
  // word.
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(bytes.data(), s.buffer.data(), bytes.size());
  } else {
    for (int i = 0; i < kPlotRecordWords; ++i) {
      const auto v = std::bit_cast<std::uint32_t>(s.buffer[static_cast<std::size_t>(i)]);
      for (int b = 0; b < 4; ++b)
        bytes[static_cast<std::size_t>(4 * i + b)] = static_cast<std::byte>((v >> (8 * b)) & 0xFF);
    }
  }
  if (plat::ru_write_record(s.unit, bytes) != plat::kIosOk) s.failed = true;
  // A record written before any PLOTS call marks the layer open; an ended plot stays ended.
  if (s.state != 2) s.state = 1;
}

void PLTLST() {
  const PlotState& s = ps();
  for (int line = 0; line < kPlotRecordWords / 25; ++line) {
    std::string t = " ";
    for (int k = 0; k < 25; ++k) {
      char f[32];
      std::snprintf(f, sizeof f, "%5.1f", static_cast<double>(s.buffer[static_cast<std::size_t>(25 * line + k)]));
      // -99.0 just fits the five characters, while -100.0 shows as asterisks.
      t += std::string(f).size() > 5 ? std::string("*****") : std::string(f);
    }
    put_line(t);
  }
  for (int line = 0; line < kPlotRecordWords / 25; ++line) {
    std::string t;
    for (int k = 0; k < 25; ++k) {
      const auto v = std::bit_cast<std::uint32_t>(s.buffer[static_cast<std::size_t>(25 * line + k)]);
      t += ' ';
      for (int b = 0; b < 4; ++b) {
        // A byte that is no printable character (a line end among them) is shown as a dot.
        const auto c = static_cast<unsigned char>((v >> (8 * b)) & 0xFF);
        t += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.';
      }
    }
    put_line(t);
  }
}

bool pltcal_write_failed() { return ps().failed; }

void pltcal_reset_for_tests() { ps() = PlotState{}; }

}  // namespace dev
