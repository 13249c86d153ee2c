// The driver-record file.
//
// Invariants:
//  1. 1 <= fill < kRecordWords between calls; word 1 of the buffer is the tag.
//  2. Words above fill are zero, so the last record carries no leftovers of earlier ones.
//  3. After a failed write nothing more is stored or written (failed stays set).
#include "devices/plotfile/drvrec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <span>
#include <string>
#include <utility>

#include "devices/drivers.h"
#include "graphics/drvcom.h"
#include "graphics/drvins.h"
#include "graphics/drvops.h"
#include "platform/recio.h"
#include "services/grenot.h"

namespace dev {
namespace {

constexpr std::size_t kNameLength = 50;
constexpr int kOpenFailed = 133;

struct RecState {
  std::array<std::int32_t, kRecordWords> buffer{};
  int fill = 1;                // words of the buffer in use
  bool two_dimensional = true; // positions stored without their z coordinate
  int unit = 0;                // record I/O unit of the open file, 0 = none
  bool failed = false;         // a record write failed: recording has stopped
  int status = 0;              // pending error for the status query
};
RecState& rs() {
  static RecState s;
  return s;
}

// Writes LINE to the default output unit as a list-directed write does.
void say(const std::string& line) {
  int in = 5, out = 6;
  svc::STDUNI(2, in, out);
  (void)plat::ru_write_line(out, " " + line);
}

// Writes the whole buffer as one record; on success the buffer starts over after the tag.
bool write_buffer() {
  RecState& s = rs();
  std::array<std::byte, kRecordWords * 4> bytes{};
  for (int i = 0; i < kRecordWords; ++i) {
    const auto v = static_cast<std::uint32_t>(s.buffer[static_cast<std::size_t>(i)]);
    for (int b = 0; b < 4; ++b)
      bytes[static_cast<std::size_t>(4 * i + b)] = static_cast<std::byte>((v >> (8 * b)) & 0xFF);
  }
  if (plat::ru_write_record(s.unit, bytes) != plat::kIosOk) {
    s.failed = true;
    return false;
  }
  std::fill(s.buffer.begin() + 1, s.buffer.end(), 0);
  s.fill = 1;
  return true;
}

// Defaults: the tag in word 1, the buffer empty, positions stored without z.
void RECDEF() {
  RecState& s = rs();
  s.buffer.fill(0);
  s.buffer[0] = kRecordTag;
  s.fill = 1;
  s.two_dimensional = true;
  s.failed = false;
}

// Stores the instruction in DRVCOM: a position without bit 10 loses its z while positions are
// two-dimensional, and gets bit 10 in DRVCOM itself.
void RECPUT(const gfx::DriverBlock&) {
  RecState& s = rs();
  gfx::DriverBlock& d = gfx::DRVCOM();
  if (s.unit == 0 || s.failed) return;
  int n = d.nw;
  if (s.two_dimensional && (d.iw(1) & 15) == gfx::ins::kPosition &&
      (d.iw(1) & kShortPosition) == 0) {
    n -= 1;
    d.iw(1) += kShortPosition;
  }
  for (int k = 1; k <= n; ++k) {
    s.buffer[static_cast<std::size_t>(s.fill)] = d.iw(k);
    s.fill += 1;
    if (s.fill == kRecordWords && !write_buffer()) {
      d.sta = -1;  // the rest of the instruction is dropped
      return;
    }
  }
}

// Open: the file named by text option 1, or by the user when the run is at a terminal, on a
// free unit of the record layer.
gfx::OpenAnswer RECOPN(const gfx::OpenRequest& r) {
  RecState& s = rs();
  if (r.option(3) == 1) s.two_dimensional = false;
  std::array<std::int32_t, 1> len{};
  std::array<std::string, 1> text{std::string(kNameLength, ' ')};
  gfx::DEVINF({}, {}, len, text);
  std::string name = len[0] > 0 ? text[0] : std::string();
  int in = 5, out = 6;
  svc::STDUNI(2, in, out);
  if (name.empty() && plat::ru_is_terminal(in)) {
    say("Name of file where QELD-F commands are to be stored:");
    std::string line;
    if (plat::ru_read_line(in, line) == plat::kIosOk) name = line.substr(0, kNameLength);
  }
  name.erase(name.find_last_not_of(' ') + 1);
  s.status = 0;
  s.unit = 0;
  const int unit = name.empty() ? 0 : plat::ru_free_unit();
  plat::OpenSpec spec;
  spec.file = name;
  spec.status = plat::OpenStatus::Unknown;
  spec.form = plat::Form::Unformatted;
  if (unit <= 0 || plat::ru_open(unit, spec) != plat::kIosOk) {
    say("Error when opening file");
    s.status = kOpenFailed;
  } else {
    s.unit = unit;
  }
  return {.segment_class = 0, .capability = 0, .flags = 9};
}

// Inquiry: no integer answers; aspects and the device values the picture layer reads.
void RECINQ(gfx::DriverBlock& d) {
  static constexpr gfx::DeviceGeometry kGeometry{
      .width = 1.0f, .height = 1.0f, .real3 = 1.0f, .metres_per_unit = 1.0f,
      .unit_x = 0.0019565641f, .real6 = 1.0f};
  gfx::answer_inquiry(d, {}, 0, kGeometry, 6);
}

int RECSTA() { return std::exchange(rs().status, 0); }

// End of file: the last record, its unused words zero, and the unit closed.
void RECEND() {
  RecState& s = rs();
  if (s.unit == 0) return;
  if (!s.failed) (void)write_buffer();
  (void)plat::ru_close(s.unit);
  s.unit = 0;
}

constexpr gfx::DriverOps kRecord{
    .defaults = RECDEF,
    .end = RECEND,
    .open = RECOPN,
    .inquire = RECINQ,
    .status = RECSTA,
    .record = RECPUT,
};

}  // namespace

void DRVREC(int function_code) {
  switch (function_code) {
    case gfx::kDrvDefaults: case gfx::kDrvDraw: case gfx::kDrvControl:
      gfx::run_driver(kRecord, function_code);
      break;
    default: RECEND(); break;
  }
}

void drvrec_reset_for_tests() {
  if (rs().unit != 0) (void)plat::ru_close(rs().unit);
  rs() = RecState{};
}

}  // namespace dev
