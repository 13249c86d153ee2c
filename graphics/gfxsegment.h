// Picture segments: the routines that act on a segment after it was drawn (visibility,
// detectability, priority, highlight, delete), the retain mode, and the named groups and the
// detectability of the primitives inside an open segment. A device of segment class 2 keeps
// its segments itself and gets the operations as instructions; for the others the segments
// live in the current picture buffer.
#pragma once

namespace gfx {

// Attribute types of SEGATR.
namespace seg {
inline constexpr int kVisibility = 1, kDetectability = 2, kPriority = 8;
}  // namespace seg

// Routine 65: segment ID visible (1) or not (0).
void VISPIC(int id, int flag);
// Routine 66: segment ID detectable (1) or not (0).
void LPSPIC(int id, int flag);
// Routine 62: priority 0..32767 of segment ID.
void PRIPIC(int id, int priority);
// Routine 69: highlights segment ID on a device that can (capability 0x80, segment class 4).
void HGHPIC(int id, int value);
// Routine 64: deletes segment ID.
void DELPIC(int id);
// Routine 166: the retain mode (0 or 1) of the following pictures.
void RETAIN(int flag);
// Routine 180: detectability of the following primitives.
void LPSCTL(int flag);
// Routine 186: opens named group NAME (1..4095), at most 10 deep.
void BGNNAM(int name);
// Routine 187: closes the innermost named group.
void ENDNAM();
// Sets attribute TYPE (seg::) of segment ID to VALUE.
void SEGATR(int id, int value, int type);

}  // namespace gfx
