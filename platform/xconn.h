// The screen's X connection as the platform's other X11 windows (the text windows and the
// main window) share it. Only platform/ includes this header.
#pragma once

#include <X11/Xlib.h>

namespace plat::x11 {

// The open connection (nullptr while the screen has none: headless, failed or not opened).
[[nodiscard]] Display* display();
[[nodiscard]] int screen_number();
[[nodiscard]] Atom wm_delete_window();
// The type of a window manager's messages: a close request is one of them.
[[nodiscard]] Atom wm_protocols();
// A handler that takes the events of X windows that are not the screen's device windows: it
// answers true when the event was for one of its windows. The screen offers it every such
// event it reads (also inside its modal box).
using ForeignHandler = bool (*)(XEvent& event);
void set_foreign_handler(ForeignHandler handler);
// A timer of those windows: runs what has come due and answers the milliseconds until it is
// due again (-1: nothing waits). The screen runs it after every read of the connection and
// wakes for it in its modal box.
using ForeignTimer = int (*)();
void set_foreign_timer(ForeignTimer timer);
// Reads every event waiting on the connection, as the screen's own reads do.
void read_events();

}  // namespace plat::x11
