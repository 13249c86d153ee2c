// The one decoder of the driver interface block for drivers written as tables of operations.
#include "graphics/drvops.h"

#include <algorithm>
#include <string>
#include <utility>

namespace gfx {
namespace {

// The parameter words of the instruction in the block: words 2..DRVNW.
Words parameters(const DriverBlock& d) {
  // Clamping DRVNW to 1..120 before taking one off keeps the span inside the block: a count of 0
  // or less gives an empty span, and DRVNW = 4 gives the three words DRVIW(2..4). The span is a
  // view into DRVCOM, so its contents change as soon as another instruction is loaded.
  const int n = std::clamp(d.nw, 1, static_cast<int>(d.w.size())) - 1;
  return Words(d.w.data() + 1, static_cast<std::size_t>(n));
}

// Reads DRVIW(2..7) without looking at DRVNW, so the sender must have filled all six words.
Block block_of(const DriverBlock& d) {
  return {d.iwr(2), d.iwr(3), d.iwr(4), d.iwr(5), d.iwr(6), d.iwr(7)};
}

// N characters, two a word from DRVIW(2): the first in bits 8-15, the second in bits 0-7.
std::string text_of(const DriverBlock& d, int n) {
  // The 119 words after the instruction word hold at most 238 characters; a larger count is cut to
  // that and a negative one gives an empty text.
  const int most = 2 * (static_cast<int>(d.w.size()) - 1);
  n = std::clamp(n, 0, most);
  std::string s(static_cast<std::size_t>(n), '\0');
  for (int i = 0; i < n; ++i) {
    // For i = 3 this picks DRVIW(3) and its low byte. The mask after the shift drops the sign bits
    // that a negative word brings in.
    const std::int32_t word = d.iw(2 + i / 2);
    s[static_cast<std::size_t>(i)] = static_cast<char>(i % 2 == 0 ? (word >> 8) & 255 : word & 255);
  }
  return s;
}

// A null entry in the table means the driver ignores that operation. The arguments are evaluated
// before the null test, so callers test the pointer themselves where building an argument costs
// work or needs a check first, as with texts and blocks.
template <class F, class... A>
void call(F* op, A&&... args) {
  if (op != nullptr) op(std::forward<A>(args)...);
}

void parameter_block(const DriverOps& o, const DriverBlock& d, int sub) {
  switch (sub) {
    case par::kJustify: call(o.justify, d.iwr(2), d.iwr(3)); break;
    case par::kMarkerSize: call(o.marker_size, d.iwr(2)); break;
    case par::kLetterFractions: call(o.letter_fractions, d.iwr(2), d.iwr(3)); break;
    case par::kViewport2: case par::kViewport:
      if (o.viewport != nullptr) o.viewport(block_of(d));
      break;
    case par::kWindow2: case par::kWindow:
      if (o.window != nullptr) o.window(block_of(d));
      break;
    default: break;
  }
}

// Kept apart from position() so that a run can pass the coordinates straight from its RunPoint.
void position_at(const DriverOps& o, const Point& p, int sub) {
  switch (sub) {
    case 0: case pos::kMove: case 2: call(o.move, p); break;
    case pos::kDraw: call(o.draw, p); break;
    case pos::kSecond: call(o.second_point, p); break;
    case pos::kThird: call(o.third_point, p); break;
    default: break;
  }
}

void position(const DriverOps& o, const DriverBlock& d, int sub) {
  position_at(o, Point{d.iwr(2), d.iwr(3), d.iwr(4)}, sub);
}

// A run: each instruction as it stands to a record-keeping device, then the run whole to a
// driver that takes it so, else one position at a time with DRVCOM holding it.
void run_of_positions(const DriverOps& o, DriverBlock& d, std::span<const RunPoint> run) {
  // Here all points are recorded before the first is drawn. Without a record operation DRVCOM is
  // not loaded on this path, so the driver must take its points from the run.
  if (o.positions != nullptr) {
    if (o.record != nullptr) {
      for (const RunPoint& p : run) {
        load_position(d, p);
        o.record(d);
      }
    }
    o.positions(run);
    return;
  }
  // A driver that only records skips the choice of operation for each point.
  const bool drawn = o.move != nullptr || o.draw != nullptr || o.second_point != nullptr ||
                     o.third_point != nullptr;
  for (const RunPoint& p : run) {
    load_position(d, p);
    call(o.record, d);
    if (drawn) position_at(o, Point{p.x, p.y, p.z}, position_sub(p.word));
  }
}

// The pick and update-state sub-codes have no operation and are dropped. The word 8 + 16 * 1 + 256
// * 3 = 792 arrives here as sub 1, value 3 and calls line_type(3).
void attribute(const DriverOps& o, int sub, int value) {
  switch (sub) {
    case atr::kMarker: call(o.marker, value); break;
    case atr::kLineType: call(o.line_type, value); break;
    case atr::kLineWidth: call(o.line_width, value); break;
    case atr::kColourCode: call(o.colour_code, value); break;
    case atr::kClear: call(o.clear, value); break;
    case atr::kArc: case atr::kArc2: call(o.arc, value); break;
    case atr::kFillArea: call(o.fill_area, value); break;
    case atr::kLanguage: call(o.language, value); break;
    case atr::kFont: call(o.font, value); break;
    default: break;
  }
}

void colour(const DriverOps& o, const DriverBlock& d, int sub) {
  const Words p = parameters(d);
  switch (sub) {
    case col::kIndex: call(o.colour, d.iw(2)); break;
    case col::kTable:
      // With DRVNW = 5 the operation gets the first index and three words, one colour triple. The
      // empty test must come first, as p[0] and subspan(1) need at least one word.
      if (o.colour_table != nullptr && !p.empty()) o.colour_table(p[0], p.subspan(1));
      break;
    case col::kPattern: call(o.pattern, p); break;
    case col::kHatch: call(o.hatch, d.iw(2), d.iw(3)); break;
    case col::kImageStart: call(o.image_start, p); break;
    case col::kImageEnd: call(o.image_end); break;
    case col::kCellRun: call(o.cell_run, p); break;
    case col::kPixelSpan: call(o.pixel_span, d.iw(2), d.iw(3), d.iw(4)); break;
    default: break;
  }
}

// Values go on unscaled: 12 + 16 * 2 + 256 * 25 = 6444 calls width_tenths(25), and the operation
// itself divides by 10 to get 2.5.
void fill(const DriverOps& o, int sub, int value) {
  switch (sub) {
    case fil::kSoftware: call(o.software_fill, value); break;
    case fil::kKind: call(o.fill_kind, value); break;
    case fil::kWidthTenths: call(o.width_tenths, value); break;
    case fil::kDashScale: call(o.dash_scale, value); break;
    default: break;
  }
}

void display_signal(const DriverOps& o, const DriverBlock& d, int sub, int value) {
  switch (sub) {
    case dsp::kClear: call(o.replay_clear, value); break;
    case dsp::kReplayBegin: call(o.replay_begin); break;
    case dsp::kSaveRestore: call(o.save_restore, value); break;
    case dsp::kDrawingMode: call(o.drawing_mode, value); break;
    // The colour word is passed even when value is 0, where it carries no meaning.
    case dsp::kHighlight: call(o.highlight, value, d.iw(2)); break;
    default: break;
  }
}

void instruction(const DriverOps& o, DriverBlock& d) {
  const std::int32_t word = d.iw(1);
  // Must precede decode: -1 would split into class 15 with value -1 and be recorded as a priority
  // instruction.
  if (word == ins::kNone) return;
  const Instruction i = decode(word);
  if (i.cls == ins::kEmpty) return;  // the presence probe: DRVIW(1) stays 0
  // Recording comes before the operation and also covers classes that the switch below ignores,
  // such as names and priorities.
  call(o.record, d);
  switch (i.cls) {
    case ins::kDeviceWindow:
      if (o.device_window != nullptr) o.device_window(i.sub, i.value, parameters(d));
      break;
    case ins::kParameters: parameter_block(o, d, i.sub); break;
    case ins::kPosition: position(o, d, i.sub); break;
    case ins::kText:
      if (o.text != nullptr) o.text(i.sub, text_of(d, i.value));
      break;
    case ins::kAttribute: attribute(o, i.sub, i.value); break;
    case ins::kSegment:
      // The word 90 = 10 + 16 * 5 begins segment 5; the bare word 10 ends the open one.
      if (i.value > 0) {
        call(o.segment_begin, i.value);
      } else {
        call(o.segment_end);
      }
      break;
    case ins::kColour: colour(o, d, i.sub); break;
    case ins::kFill: fill(o, i.sub, i.value); break;
    case ins::kDisplay: display_signal(o, d, i.sub, i.value); break;
    default: break;
  }
}

// Unpacks the packed words: DRVCP(1) = 8197 gives slot 3 and variant 5, DRVCP(3) = 770 gives
// number 3 and language 2. The ten options come from DRVCP(7..16).
OpenRequest open_request(DriverBlock& d) {
  OpenRequest r;
  r.slot = d.CP(1) / 4096 + 1;
  r.variant = d.CP(1) % 4096;
  r.buffer_head = d.CP(2);
  r.number = d.CP(3) >> 8;
  r.language = d.CP(3) & 255;
  for (int k = 1; k <= 10; ++k) r.options[k - 1] = d.CP(6 + k);
  return r;
}

void control(const DriverOps& o, DriverBlock& d) {
  call(o.record_control, d);
  switch (ctl::code_of(d.ctl)) {
    case ctl::kOpen:
      if (o.open != nullptr) {
        // The request is copied out of DRVCP before the answer overwrites words 4 to 6. Without an
        // open operation those words stay as the kernel sent them.
        const OpenAnswer a = o.open(open_request(d));
        d.CP(4) = a.segment_class;
        d.CP(5) = a.capability;
        d.CP(6) = a.flags;
      }
      break;
    case ctl::kInquire: call(o.inquire, d); break;
    case ctl::kStorage: call(o.storage, d); break;
    case ctl::kStatus:
      // The answer replaces DRVCP(1); when the driver has no such operation the word keeps the
      // value it came with.
      if (o.status != nullptr) d.CP(1) = o.status();
      break;
    case ctl::kSegmentEnd:
      if (o.segment_length != nullptr) d.CP(1) = o.segment_length();
      break;
    case ctl::kUpdate: call(o.flush); break;
    case ctl::kWriteInput: call(o.escape, d); break;
    case ctl::kAwaitInput: call(o.await_input, d); break;
    case ctl::kReadInput: call(o.read_input, d); break;
    case ctl::kTextExtent: call(o.text_extent, d); break;
    default: break;
  }
}

}  // namespace

// A driver's entry function passes its own table and the function code it received; everything
// else travels through the shared DRVCOM. Unknown codes do nothing.
void run_driver(const DriverOps& ops, int function_code) {
  DriverBlock& d = DRVCOM();
  switch (function_code) {
    case kDrvDefaults: call(ops.defaults); break;
    case kDrvDraw: instruction(ops, d); break;
    case kDrvEnd: call(ops.end); break;
    case kDrvControl: control(ops, d); break;
    case kDrvRun: run_of_positions(ops, d, run_points()); break;
    default: break;
  }
}

// DRVCP(1) and DRVCP(3) hold how many integer and real words the caller wants. The smallest of
// that, the driver's own limit and the table size is copied: 30 asked with a limit of 19 fills
// DRVIW(1..19). A count of 0 or less copies nothing, and words beyond the count keep their old
// contents.
void answer_inquiry(DriverBlock& d, const DeviceCharacteristics& c, int words,
                    const DeviceGeometry& g, int reals) {
  const auto iw = c.words();
  const auto rw = g.reals();
  const int n = std::min({d.CP(1), words, DeviceCharacteristics::kWords});
  for (int i = 1; i <= n; ++i) d.iw(i) = iw[static_cast<std::size_t>(i - 1)];
  const int k = std::min({d.CP(3), reals, DeviceGeometry::kReals});
  for (int i = 1; i <= k; ++i) d.set_rw(i, rw[static_cast<std::size_t>(i - 1)]);
}

}  // namespace gfx
