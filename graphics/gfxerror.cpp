// Error reports of the graphics library and its fatal shut-down.
#include "graphics/gfxerror.h"

#include <string>

#include "graphics/drvcom.h"
#include "graphics/drvins.h"
#include "graphics/dgpack.h"
#include "graphics/gfxbuffer.h"
#include "graphics/gfxdevice.h"
#include "graphics/gfxkernel.h"
#include "platform/edit.h"
#include "platform/recio.h"
#include "services/grenot.h"
#include "services/teluma.h"

namespace gfx {
namespace {

// Lines of the message catalogue: number (0 on a continuation line) and text.
struct CatalogueLine {
  int number;
  // Views string literals, so the lines message_text returns stay valid for the whole run.
  std::string_view text;
};
// Order matters: a line numbered 0 belongs to the nearest numbered line above it, so a new message
// must not be put between a message and its continuation lines. The numbers have gaps, and the
// search does not depend on their being sorted.
constexpr CatalogueLine kCatalogue[] = {
    {1, "End of medium - buffer limit exceeded."},
    {2, "Buffer not initialized or buffer already initialized."},
    {3, "No current buffer."},
    {4, "No device."},
    {0, "Graphical output generated but no device is \"current\"."},
    {5, "Undefined device facility requested."},
    {0, "Driver cannot fulfil request."},
    {6, "Segment reference not allowed for this device."},
    {7, "Picture segment open."},
    {0, "The previous picture segment should be closed."},
    {8, "No picture segment open."},
    {0, "Graphical output generated but no picture segment is open."},
    {9, "Picture segment does not exist."},
    {0, "This is not a pseudo or retained segment."},
    {10, "Picture segment already exist."},
    {0, "Identifier is used before."},
    {11, "Illegal value of argument."},
    {0, "Argument outside allowable range."},
    {12, "Illegal area - argument indicates illegal area."},
    {13, "Illegal device number, unknown or not usable"},
    {14, "No background device has been selected."},
    {15, "Undefined arithmetic operation."},
    {0, "Error in floating data."},
    {16, "Stack error - too many nested levels or unmatched calls."},
    {17, "String error - illegal character or control command."},
    {18, "Too large array."},
    {19, "System error. Contact system people."},
    {20, "Illegal routine call. NITBUF and ALOBUF may not be mixed."},
    {21, "System resources exceeded - some table has overflowed."},
    {22, "Recursive picture segment reference in pseudo picture."},
    {23, "Driver error. Contact system people."},
    {24, "Unmatched calls - end before begin."},
    {25, "Illegal command. Something is rotten in device independant"},
    {0, "picture code."},
    {26, "Inconsistend end of picture segment. Error when fetching"},
    {0, "picture segment from buffer or file. May be buffer crash"},
    {0, "or overwritten buffer. Contact system people."},
    {27, "Buffer inconsistency."},
    {0, "Buffer area crashed, overwritten etc."},
    {30, "Library not initialized."},
    {0, "Attempt to use library file without NITLIB."},
    {31, "Library already initialized."},
    {0, "Attempt to NITLIB a library twice."},
    {32, "Too many libraries open"},
    {0, "Max 4 library files allowed open."},
    {33, "No current library."},
    {34, "File access error."},
    {0, "I/O on file that is not opened, or illegal access"},
    {0, "(read/write not permitted)."},
    {35, "Unexpected I/O error - contact system people."},
    {36, "Library not properly closed."},
    {0, "May be inconsistency in the library file because it was not"},
    {0, "closed in last run."},
    {37, "Segment table full, cannot store more segments."},
    {38, "Writing past end-of-file."},
    {39, "Library file not compatible with current QELD-F version."},
    {40, "No tool active - infinite wait."},
    {41, "Illegal class number - input tool does not exist."},
    {42, "Too many tools enabled for event input."},
    {44, "Tool enabled for event input."},
    {0, "Tool used in request or sample mode, or tool to be enabled"},
    {0, "is already set to event mode."},
    {45, "Tool not enabled for event input."},
    {0, "Tool to be disabled from event mode was not enabled."},
    {46, "Current event report is of illegal type."},
    {0, "Data in current event report is not of the requested type."},
    {47, "No current event."},
    {0, "Event report data requested, but no current event."},
    {50, "Singular transformation matrix."},
    {0, "Cannot invert the matrix."},
    {51, "Too many vertices in hatched or patterned polygon."},
    {0, "Too 'large' polygon, polygon is closed."},
    {52, "Degenerate polygon."},
    {0, "Cannot compute the polygon plane normal."},
    {53, "Too complex polygon."},
    {0, "Cannot hold all intersections between line through the"},
    {0, "polygon and vertices. Internal table overflow."},
    {54, "Internal error when scanconverting the polygon."},
    {61, "Missing definition of axis."},
    {0, "Both axes must be defined before drawing the axis"},
    {0, "or plotting data."},
    {62, "Illegal area dimensioning."},
    {0, "Illegal length of axis, page etc."},
    {63, "No current axis."},
    {0, "Drawing axis, title, ticks, grids etc. without SELAX."},
    {64, "No previous axis defined when drawing axis"},
    {0, "\"next to previous\"."},
    {65, "Illegal angle for axis title. Axis title must be either"},
    {0, "parallel or perpendicular (normal) to the axis."},
    {66, "Pie chart not defined. PIEDEF must be called before using"},
    {0, "the HACSEG and FILSEG routines."},
    {67, "Too many blanked areas."},
    {0, "Internal storage in the blanking system has overflowed."},
    {0, "Either too many points or too many areas added."},
    {68, "Illegal option name."},
    {0, "The text string given to select an option did not match"},
    {0, "any of the legal choises."},
    {69, "One axis must be discrete."},
    {0, "Some of the bar plotting routines requires a discrete axis."},
    {71, "Too small working array."},
    {0, "Working array supplied to VOLMANTIK must be extended."},
    {72, "No viewing transformation present."},
    {73, "Illegal subarea - area or subarea have min length 2."},
    {74, "No 3-D surface present."},
    {0, "Adding features without drawing a surface."},
    {75, "Singular matrix for inversion."},
    {0, "Transformation matrix (QELD-F + VOLMANTIK) is singular."},
    {76, "Undefined points mismatch."},
    {0, "The same points must be undefined in two surfaces."},
    {90, "HLHS module has not been initiated."},
    {91, "Too many polygons added to HLHS module."},
    {92, "Too many vertices added to HLHS module."},
    {93, "Too many vertices in polygon  added to HLHS module."},
    {94, "Too complex polygon in HLHS module."},
    {0, "Cannot hold all intersections between two polygons."},
    {95, "Internal error when splitting HLHS polygon."},
    {96, "Too many lines added to HLHS module."},
    {100, "Device Window does not exist."},
    {101, "Device Window already exists."},
    {102, "Illegal Device Window. Attempt to close Device Window 1,"},
    {0, "or a window not created by QELD-F."},
    {103, "Parent Device Window does not exist."},
    {104, "Illegal reparent command."},
    {0, "A top-level window may not be reparented."},
    {105, "Illegal Device Window identifier."},
    {106, "Illegal operation for this type of Device Window."},
    {107, "Referenced Device Window does not exist."},
};

// In force until set_fatal_exit installs another hook, and again after it is given null.
void default_fatal_exit() {
  // The program's wind-up saves the data base; then the single exit of the program.
  svc::RunWindUp(svc::WindUpFrom::anywhere);
  svc::PGEXIT(1);
}

struct ErrorState {
  FatalExit fatal = default_fatal_exit;
};
// Built on first use, so a hook can be set even while other files' static objects are still being
// initialised.
ErrorState& state() {
  static ErrorState s;
  return s;
}

}  // namespace

// Null is replaced here, so ERRRPT can call the pointer without testing it.
void set_fatal_exit(FatalExit fn) { state().fatal = fn != nullptr ? fn : default_fatal_exit; }

// A numbered line switches the collecting on or off and a continuation line leaves it as it was.
// For message 4 the line numbered 4 turns it on, the following 0 line is kept and the line
// numbered 5 turns it off. Asking for 0 gives an empty list, because continuation lines are never
// compared.
std::vector<std::string_view> message_text(int number) {
  std::vector<std::string_view> lines;
  bool in = false;
  for (const auto& line : kCatalogue) {
    if (line.number != 0) in = line.number == number;
    if (in) lines.push_back(line.text);
  }
  return lines;
}

// Asks for the output unit on each call and keeps none between calls. The result of the write is
// dropped, so a failed write makes no further report from here.
void DIAGLN(std::string_view label, int value) {
  int in_unit = 5, out_unit = 6;
  svc::STDUNI(2, in_unit, out_unit);
  std::string line = " ";
  line += label;
  line += ' ';
  line += plat::edit_i(value, 10);
  (void)plat::ru_write_line(out_unit, line);
}

// Prints the context as it stands: ERRRPT sets message, severity and value, while call, routine
// and argument must have been set earlier. The labels are padded to 15 characters, so the values
// line up in columns 18 to 27.
void ERRLIN() {
  const ErrorContext& e = K().err;
  DIAGLN("**QELD ERROR   ", e.message);
  DIAGLN("* SEVERITY     ", e.severity);
  DIAGLN("* CALL NO.     ", e.call);
  DIAGLN("* ROUTINE NO.  ", e.routine);
  DIAGLN("* ARGUMENT NO. ", e.argument);
  DIAGLN("* VALUE        ", e.value);
  DIAGLN("**QELD VERSION ", kVersion);
}

namespace {
// Initialised at compile time, so a report made during another file's static initialisation is not
// wiped later.
constinit ReportTally g_reports;
}  // namespace

// The reference is to the live tally, so a caller that wants to compare before and after must copy
// it.
const ReportTally& reported_errors() { return g_reports; }
void reported_errors_reset() { g_reports = ReportTally{}; }

// Splits the code, counts the report, brings the device's picture up to date, hands the context on
// and, from severity 3, ends the run. For example, 1031 is message 103 with severity 1 and returns
// to the caller, while 193 is message 19 with severity 3 and does not. The routine and argument
// numbers are not parameters, so callers set them beforehand.
void ERRRPT(int code, int value) {
  Kernel& k = K();
  // Comes before the fields below are written, so nothing it does can replace this report's value,
  // message or severity.
  settle_run(true);
  k.err.value = value;
  k.err.message = code / 10;
  k.err.severity = code % 10;
  // Counted for every severity, and before the fatal branch, so a hook can already see the report
  // in the tally.
  g_reports.count += 1;
  g_reports.message = k.err.message;
  g_reports.routine = k.err.routine;
  if (k.open_segment != 0) {
    // Make what the device has drawn visible before the report.
    DRVCOM().ctl = ctl::letter(ctl::kUpdate);
    // DRVDSP takes only the function code, so the control letter has to be in the driver block
    // before the call.
    DRVDSP(kDrvControl);
  }
  // Handed on before LIBEND, while the devices are still held.
  DGCALR(k.err);
  if (k.err.severity >= 3) {
    // The devices are released before the hook runs, so the hook must not count on drawing
    // anything.
    LIBEND();
    state().fatal();
    // A fatal exit hook must not come back into the library.
    svc::PGEXIT(1);
  }
}

// Closes the open segment, ends each device in use, then gives back the buffer blocks and marks
// the library as not initialised. A second call finds that mark and does nothing.
void LIBEND() {
  Kernel& k = K();
  if (k.initialised == 0) return;
  DriverBlock& d = DRVCOM();
  // Done before the loop, which changes the current slot; the closing instruction must still reach
  // the device that was current.
  if (k.open_segment != 0) {
    d.iw(1) = one_value_word(ins::kSegment, 0);
    d.nw = 1;
    DRVDSP(kDrvDraw);
    // Cleared once closed, so a later ERRRPT sends no update control for a segment that is gone.
    k.open_segment = 0;
  }
  for (int s = 1; s <= kSlots; ++s) {
    DeviceSlot& slot = k.slot[s - 1];
    // Code 0 marks a slot with no device.
    if (slot.code == 0) continue;
    // DRVDSP is not told which device to use, so the slot and its code are made current before
    // each device's calls.
    k.cur_slot = s;
    k.cur_code = slot.code;
    d.iw(1) = instruction_word(ins::kAttribute, atr::kClear, atr::kRelease);
    d.nw = 1;
    // Starts each device with a clear status instead of the one the previous device left.
    d.sta = 0;
    // The release instruction has to go out before the end call, while the driver is still
    // running.
    DRVDSP(kDrvDraw);
    DRVDSP(kDrvEnd);
    // Frees the slot, so a later pass over the table skips it.
    slot.code = 0;
  }
  DEVSEL(-1);
  G1LIB(5, 0);
  // Swapping with an empty temporary gives the memory back, whereas clear() would keep the
  // capacity. The block entries themselves remain, now empty.
  for (auto& b : k.blocks) std::vector<std::int32_t>().swap(b);
  // Cleared only after the devices and blocks are gone, since the test at the top relies on it.
  k.initialised = 0;
  // The head and current block numbers would otherwise still refer to blocks that have just been
  // emptied.
  k.buffer_head = 0;
  k.buffer_current = 0;
}

}  // namespace gfx
