// Picture segments.
//
// Header word of a stored segment: identifier bits 0-27, slot - 1 bits 28-29, visible bit 30
// (set at the begin), detectable bit 31 (clear at the begin).
#include "graphics/gfxsegment.h"

#include <cstdint>

#include "graphics/drvcom.h"
#include "graphics/drvins.h"
#include "graphics/gfxbuffer.h"
#include "graphics/gfxdisplay.h"
#include "graphics/gfxerror.h"
#include "graphics/gfxkernel.h"
#include "graphics/gfxpicture.h"

namespace gfx {
namespace {

constexpr int kMaxNamedGroups = 10;
constexpr int kMaxName = 4095;
constexpr int kHighlightCapability = 0x80;

// Slots are counted from 1, so cur_slot 0 means none is chosen and the class reads as 0, which
// takes the picture-buffer path in the callers.
int segment_class() {
  const Kernel& k = K();
  return k.cur_slot != 0 ? k.slot[k.cur_slot - 1].segment_class : 0;
}

// The status a device that keeps its own segments answers after an operation.
void device_status(int id) {
  DriverBlock& d = DRVCOM();
  // Cleared first, so that a device which writes no answer counts as having succeeded and no old
  // value is reported.
  d.CP(1) = 0;
  SNDCTL(1, ctl::letter(ctl::kStatus));
  if (d.CP(1) != 0) ERRRPT(d.CP(1), id);
}

int check_id(int id) {
  set_argument(1);
  return CHKINT(id, 1, kMaxSegmentId);
}

}  // namespace

// A class 2 device gets just the instruction and answers with a status. For the others the stored
// header word is changed first, and the instruction then goes out between the two SEGOPN calls.
void SEGATR(int id, int value, int type) {
  Kernel& k = K();
  DriverBlock& d = DRVCOM();
  id = check_id(id);
  set_argument(2);
  value = CHKINT(value, 0, type == seg::kPriority ? 32767 : 1);
  const int c = segment_class();
  if (c != 2) {
    int block = 0, pos = 0;
    // The segment still being drawn is found through the buffer state; SEGLOC is asked about the
    // others. A position of 0 means not found, and nothing is sent.
    const bool open = BS().stored != 0 && id == k.open_segment;
    if (open) {
      block = k.buffer_current;
      pos = BS().stored;
    } else {
      SEGLOC(id, block, pos);
      if (pos == 0) return;
    }
    if (type == seg::kVisibility || type == seg::kDetectability) {
      std::int32_t& header = block_word(block, pos + 1);
      // The type selects the bit: visibility 1 gives bit 30, detectability 2 gives bit 31.
      // Priority has no bit in this word and travels in the instruction alone.
      header = value != 0 ? set_bit(header, 29 + type) : clear_bit(header, 29 + type);
      // An invisible open segment is stored but not drawn.
      if (open && c == 4 && type == seg::kVisibility) k.route_direct = value;
    }
    SEGOPN(block, pos, 0, 0);
  }
  d.nw = 2;
  if (type == seg::kPriority) {
    d.iw(1) = one_value_word(ins::kPriority, id);
    d.iw(2) = value;
  } else {
    d.iw(1) = one_value_word(ins::kVisibility, id);
    // The low byte names the attribute and the next byte holds its new state: visible is 1 + 256 =
    // 257, detectable 2 + 512 = 514, not detectable 2.
    d.iw(2) = type + 256 * type * value;
  }
  OUTINS();
  if (c != 2) {
    SEGOPN(0, 0, -1, 0);
  } else {
    device_status(id);
  }
}

void VISPIC(int id, int flag) {
  if (ENTRTN(65, kDevice) == 0) return;
  SEGATR(id, flag, seg::kVisibility);
}

void LPSPIC(int id, int flag) {
  if (ENTRTN(66, kDevice) == 0) return;
  SEGATR(id, flag, seg::kDetectability);
}

void PRIPIC(int id, int priority) {
  if (ENTRTN(62, kDevice) == 0) return;
  SEGATR(id, priority, seg::kPriority);
}

void HGHPIC(int id, int value) {
  if (ENTRTN(69, kDevice) == 0) return;
  Kernel& k = K();
  id = check_id(id);
  set_argument(2);
  value = CHKINT(value, 0, 32767);
  if (k.cur_slot == 0) return;
  const DeviceSlot& slot = k.slot[k.cur_slot - 1];
  // A device that cannot highlight is passed over without an error, as is an unknown segment
  // below.
  if ((slot.capability & kHighlightCapability) == 0 || k.target != 1 || slot.segment_class != 4)
    return;
  int block = 0, pos = 0;
  SEGLOC(id, block, pos);
  if (pos == 0) return;
  DriverBlock& d = DRVCOM();
  d.iw(1) = id;
  d.iw(2) = value;
  d.iw(3) = block;
  d.iw(4) = pos;
  DFLDRV(8);
}

void DELPIC(int id) {
  if (ENTRTN(64, kDevice) == 0) return;
  Kernel& k = K();
  id = check_id(id);
  // The device removes its own segment and reports a status; otherwise the buffer does it, which
  // needs target 1.
  if (segment_class() == 2) {
    DriverBlock& d = DRVCOM();
    d.iw(1) = one_value_word(ins::kDeleteSegment, id);
    d.nw = 1;
    OUTINS();
    device_status(id);
    return;
  }
  if (k.target != 1) {
    ERRRPT(92, id);
    return;
  }
  G1BUF(buf::kDelete, id);
}

void RETAIN(int flag) {
  if (ENTRTN(166, kPictureClosed) == 0) return;
  set_argument(1);
  K().retain = CHKINT(flag, 0, 1);
}

void LPSCTL(int flag) {
  if (ENTRTN(180, kPrimitive) == 0) return;
  set_argument(1);
  flag = CHKINT(flag, 0, 1);
  K().pick = flag;
  SNDATR(ins::kAttribute, atr::kPick, flag);
}

void BGNNAM(int name) {
  if (ENTRTN(186, kPrimitive) == 0) return;
  Kernel& k = K();
  // The depth is tested before anything is counted or sent, so a refused group leaves the nesting
  // as it was.
  if (k.named_depth >= kMaxNamedGroups) {
    ERRRPT(212, name);
    return;
  }
  set_argument(1);
  name = CHKINT(name, 1, kMaxName);
  k.named_depth += 1;
  SNDINS(ins::kName, name);
}

void ENDNAM() {
  if (ENTRTN(187, kPrimitive) == 0) return;
  Kernel& k = K();
  if (k.named_depth == 0) {
    ERRRPT(161, 0);
    return;
  }
  k.named_depth -= 1;
  // Names start at 1, so the same instruction with 0 can mark the end of a group.
  SNDINS(ins::kName, 0);
}

}  // namespace gfx
