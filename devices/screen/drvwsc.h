// The screen driver of device 72 ("WINDOWS", driver code 57): the interpreter of the drawing
// instructions and control requests, in device pixels with y upward, over the window side of
// wscside.h. It buffers polylines (pieces of 200 points) and polygons, strokes markers, lays out
// hardware text, computes arcs and keeps the device windows 1..30.
#pragma once

#include "devices/screen/wscside.h"

namespace dev {

inline constexpr int kScreenDevice = 72;

// The driver entry.
void DRVWSC(int function_code);

// The window side the driver calls (the screen's own unless a test put another one in).
void set_window_side(const wsc::WindowSide* side);

// Back to the start (tests).
void drvwsc_reset_for_tests();

}  // namespace dev
