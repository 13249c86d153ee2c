// The tip of a text window's button: one override-redirect window of the root, shared by every
// button, shown below the pointer once the pointer has rested on a button. The text windows
// (platform/textwin.cpp) report the pointer's crossings and the presses; the timer runs where
// the events are read (platform/xconn.h). Only platform/ includes this header.
//
//   NONE --entered a button with a tip--> WAITING --run_timer, the delay passed--> SHOWN
//   WAITING, SHOWN --left, pressed, window_gone--> NONE
// Rules:
//   1. At most one tip is shown, and only while the pointer is on its button.
//   2. The timer runs only when events are read, so a run that reads none shows no tip.
#pragma once

#include <string_view>

namespace plat::texttip {

// The pointer entered button SLOT of text window ID; TEXT (Latin-1) is its tip, empty: none.
void entered(int id, int slot, std::string_view text);
// The pointer left that button.
void left(int id, int slot);
// A button was pressed.
void pressed();
// Text window ID was unmapped or is destroyed.
void window_gone(int id);
// Shows the tip that has come due; the milliseconds until the waiting one is due, or -1.
[[nodiscard]] int run_timer();

// Back to NONE, the tip's window destroyed (tests).
void reset_for_tests();

}  // namespace plat::texttip
