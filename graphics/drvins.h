// The numbers the kernel and the drivers share, each named once: the drawing instruction word
// (class in bits 0-3, sub-code in bits 4-7, value from bit 8 or bit 4) with its one decoder, the
// control codes of the control word, the escapes, and the device characteristics a driver
// answers to the inquiry. Senders build words with these names; drivers read them the same way.
#pragma once

#include <array>
#include <cstdint>

namespace gfx {

// Class of the drawing instruction word.
namespace ins {
inline constexpr int kEmpty = 0;          // does nothing; the presence probe
inline constexpr int kDeviceWindow = 2;   // operation in bits 4-7, window number from bit 8
inline constexpr int kName = 3;           // name bracket: a name from bit 4, 0 ends the group
inline constexpr int kParameters = 4;     // a block of real parameters
inline constexpr int kPosition = 5;       // a point: x, y, z as reals
inline constexpr int kMoveSegment = 6;    // display-file layer only
inline constexpr int kText = 7;           // n characters, two a word
inline constexpr int kAttribute = 8;
inline constexpr int kDeleteSegment = 9;  // segment from bit 4
inline constexpr int kSegment = 10;       // segment from bit 4: above 0 begins, 0 ends
inline constexpr int kColour = 11;
inline constexpr int kFill = 12;
inline constexpr int kDisplay = 13;       // display-file signals
inline constexpr int kVisibility = 14;    // segment from bit 4
inline constexpr int kPriority = 15;      // segment from bit 4
inline constexpr std::int32_t kNone = -1; // all bits set: no instruction
}  // namespace ins

// Sub-codes of the parameter blocks (class 4).
namespace par {
inline constexpr int kJustify = 4;           // x and y factors
inline constexpr int kMarkerSize = 6;
inline constexpr int kLetterFractions = 7;   // width and height of a letter in its box
inline constexpr int kViewport2 = 8;         // drivers take it as the viewport block
inline constexpr int kViewport = 9;          // x extent, x centre, y ..., z ... (6 reals)
inline constexpr int kWindow2 = 10;          // drivers take it as the window block
inline constexpr int kWindow = 11;           // same layout as the viewport block
inline constexpr int kCharMatrix = 12;       // 16 reals
inline constexpr int kMatrixEnd = 14;
}  // namespace par

// Sub-codes of the positions (class 5).
namespace pos {
inline constexpr int kMove = 1;     // drivers take 0 and 2 as moves too
inline constexpr int kDraw = 3;
inline constexpr int kSecond = 5;   // text baseline end point; arc end
inline constexpr int kThird = 9;    // text up point; arc centre
}  // namespace pos

// Sub-codes of the texts (class 7).
namespace txt {
inline constexpr int kDevice = 1;
inline constexpr int kMatrix = 2;
}  // namespace txt

// Sub-codes of the attributes (class 8); the value is the attribute.
namespace atr {
inline constexpr int kMarker = 0;      // draw a marker of that type at the current point
inline constexpr int kLineType = 1;
inline constexpr int kLineWidth = 2;   // width index
inline constexpr int kColourCode = 3;  // devices without colour table
inline constexpr int kClear = 4;       // mode 0-255
inline constexpr int kPick = 7;
inline constexpr int kArc = 8;         // value 0 counter-clockwise, 1 clockwise
inline constexpr int kArc2 = 9;        // taken like kArc
inline constexpr int kUpdateState = 10;
inline constexpr int kFillArea = 11;   // 0 closes, 1 solid, 2 hollow, 3-7 user patterns, ...
inline constexpr int kLanguage = 12;
inline constexpr int kFont = 13;
inline constexpr int kRelease = 255;   // clear mode that ends the output
}  // namespace atr

// Sub-codes of the colour instructions (class 11).
namespace col {
inline constexpr int kIndex = 0;        // colour index as parameter 1
inline constexpr int kTable = 1;        // first index, then red, green, blue triples
inline constexpr int kPattern = 2;      // user fill pattern cells
inline constexpr int kHatch = 3;        // style, angle x 100
inline constexpr int kImageStart = 4;
inline constexpr int kImageEnd = 5;
inline constexpr int kCellRun = 6;      // start x, y, cell colour indices
inline constexpr int kPixelSpan = 8;    // x1, x2, y
}  // namespace col

// Sub-codes of the fill instructions (class 12); the value from bit 8.
namespace fil {
inline constexpr int kSoftware = 0;     // 1 then 0 brackets a software pattern fill
inline constexpr int kKind = 1;         // 1 hatch, 2 pattern; value / 4 a pattern page
inline constexpr int kWidthTenths = 2;  // line width, value / 10
inline constexpr int kDashScale = 3;    // value / 10
}  // namespace fil

// Sub-codes of the display-file signals (class 13); the value from bit 8.
namespace dsp {
inline constexpr int kClear = 0;        // clear the windows for a redraw
inline constexpr int kReplayBegin = 1;  // a stored segment starts to be replayed
inline constexpr int kSaveRestore = 2;  // 1 saves the drawing attributes, 0 restores them
inline constexpr int kDrawingMode = 3;  // 1 erase, 0 normal
inline constexpr int kHighlight = 4;    // 1 highlight in the colour of DRVIW(2), 0 off
}  // namespace dsp

inline constexpr int kClassMask = 15;
inline constexpr int kSubShift = 4;
inline constexpr int kValueShift = 8;

// One-word instructions of the classes that hold one value from bit 4.
// Segment identifiers reach 2^28 - 1, so the word wraps as a 32-bit word does.
[[nodiscard]] constexpr std::int32_t one_value_word(int cls, int value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(cls) +
                                   16u * static_cast<std::uint32_t>(value));
}
// Instructions with a sub-code: class + 16 * sub-code + 256 * value (or count).
[[nodiscard]] constexpr std::int32_t instruction_word(int cls, int sub, int value) {
  return cls + 16 * sub + 256 * value;
}

struct Instruction {
  int cls = 0, sub = 0, value = 0;
};
// Splits an instruction word; the classes without sub-code get their value from bit 4, and a
// text's count is the word divided by 256 toward zero.
[[nodiscard]] constexpr Instruction decode(std::int32_t word) {
  const int cls = word & kClassMask;
  switch (cls) {
    case ins::kName: case ins::kMoveSegment: case ins::kDeleteSegment: case ins::kSegment:
    case ins::kVisibility: case ins::kPriority:
      return {cls, 0, word >> kSubShift};
    case ins::kText:
      return {cls, (word >> kSubShift) & 15, word / 256};
    default:
      return {cls, (word >> kSubShift) & 15, word >> kValueShift};
  }
}

// Control codes of the control word: code in bits 0-5, bit 6 always set, the number of
// parameter words in DRVCP from bit 8.
namespace ctl {
inline constexpr int kOpen = 0;
inline constexpr int kInquire = 1;
inline constexpr int kStorage = 2;        // storage area for the open segment
inline constexpr int kStatus = 3;         // the pending error code, then cleared
inline constexpr int kStoredSegment = 4;
inline constexpr int kSegmentEnd = 5;     // answers the stored segment's length
inline constexpr int kAwaitInput = 6;
inline constexpr int kUpdate = 7;         // everything drawn so far becomes visible
inline constexpr int kReadInput = 8;
inline constexpr int kWriteInput = 9;     // also the device escapes
inline constexpr int kTextExtent = 10;
inline constexpr int kRequestBit = 64;
// The letter SNDCTL takes: "@" + code.
[[nodiscard]] constexpr int letter(int code) { return kRequestBit + code; }
[[nodiscard]] constexpr int code_of(std::int32_t word) { return word & 63; }
}  // namespace ctl

// Escape numbers of control code 9 (DRVCP(1)).
namespace esc {
inline constexpr int kLineCap = 2335;    // DRVIW(1) cap 0-2
inline constexpr int kLineJoin = 2336;   // DRVIW(1) join 0-2, DRVRW(1) miter limit
inline constexpr int kDashScale = 2317;  // DRVRW(1) the scale of the dash patterns
}  // namespace esc

// The integer words of the device inquiry, word k as the k-th member. The picture layer reads
// the named ones; the others are fixed values each driver states.
struct DeviceCharacteristics {
  std::int32_t word1 = 0;
  std::int32_t locators = 0;        // 2: above 0 when the device has a locator
  std::int32_t word3 = 0, word4 = 0, word5 = 0, word6 = 0, word7 = 0, word8 = 0, word9 = 0;
  std::int32_t word10 = 0, word11 = 0, word12 = 0, word13 = 0, word14 = 0, word15 = 0;
  std::int32_t device_class = 0;    // 16: 0 or 2 ask for the viewport layout, 1 or 3 are
                                    // limited to two colours when black and white
  std::int32_t monochrome = 0;      // 17: 1 when the device shows two colours only
  std::int32_t colours = 0;         // 18: colour-table entries the picture layer uses
  std::int32_t palette = 0;         // 19: how colour-table entries are set
  std::int32_t word20 = 0, word21 = 0, word22 = 0, word23 = 0, word24 = 0, word25 = 0;
  std::int32_t word26 = 0, word27 = 0;

  static constexpr int kWords = 27;
  [[nodiscard]] constexpr std::array<std::int32_t, kWords> words() const {
    return {word1,  locators, word3,  word4,        word5,      word6,   word7,
            word8,  word9,    word10, word11,       word12,     word13,  word14,
            word15, device_class, monochrome, colours, palette, word20,  word21,
            word22, word23,   word24, word25,       word26,     word27};
  }
};

// The real words of the device inquiry.
struct DeviceGeometry {
  float width = 1, height = 1;     // 1, 2: the surface in normalised device units
  float real3 = 1;
  float metres_per_unit = 1;       // 4: length of one normalised unit in metres
  float unit_x = 1;                // 5: one device unit in normalised units, x
  float real6 = 1;
  float unit_y = 1;                // 7: the same in y (the kernel takes x when not answered)

  static constexpr int kReals = 7;
  [[nodiscard]] constexpr std::array<float, kReals> reals() const {
    return {width, height, real3, metres_per_unit, unit_x, real6, unit_y};
  }
};

}  // namespace gfx
