// Event scripts: the input events a headless screen (and the scripted test driver) answers, read
// from a text file, one event per line. A script is read whole and checked before its first event
// is given out; each call of next() then answers the following event, and close once it is spent.
//
// The format, one line each ("W" is a device window 1-30, "X Y" a position in unit lengths of that
// window, 0 at the left and bottom, 1 at the right and top, so a script does not depend on pixel
// sizes). Words are lower case; values are separated by blanks or tabs; blank lines and lines whose
// first non-blank character is "#" are skipped.
//
//   press W B X Y       button B (1-3) goes down at (X, Y)
//   release W B X Y     button B (1-3) comes up at (X, Y)
//   move W X Y          the pointer moves to (X, Y)
//   char W C            the one character C typed ("char 1 a"; a blank is "code 1 32")
//   code W N            the character of code N (1-255) typed
//   text W TEXT         every character of TEXT, the rest of the line after one blank, typed in
//                       turn (one character event each; TEXT may hold blanks and "#")
//   fkey W N            function key N (1-16)
//   key W NAME          another key: pageup, pagedown, end, home, left, up, right, down, select,
//                       print, execute, snapshot, insert, delete, help (or its key code 33-47)
//   resize W WIDTH HEIGHT   the window now has WIDTH x HEIGHT pixels (1-32767 each)
//   expose W            the window must be drawn again
//   close W             the user asks to close the window
//   answer ok|yes|no    the button a message box is answered with (no window)
//
// Anything else refuses the whole script with "FILE:LINE: message": an unknown word, a missing or
// non-numeric value, a value outside its range, or text after the values. A spent (or empty)
// script answers close on the window its last event named (window 1 when none did), every time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dev {

// The kinds carry the screen driver's event numbers; a message-box answer has none of its own.
enum class EventKind : int {
  press = 3, release = 4, motion = 5, character = 7, function_key = 9, other_key = 10,
  resize = 11, expose = 12, close = 13, answer = 20
};
enum class BoxAnswer : int { ok = 1, yes = 2, no = 3 };

// One event. VALUE: the button, the character code, the function-key number, the key code or
// the BoxAnswer; X, Y: the position (pointer events); WIDTH, HEIGHT: pixels (resize).
struct ScriptEvent {
  EventKind kind = EventKind::close;
  int window = 1;
  int value = 0;
  double x = 0.0, y = 0.0;
  int width = 0, height = 0;
  bool operator==(const ScriptEvent&) const = default;
};

// Why a script was refused: the line (1 for the first) and the message; text() joins them with
// the script's name as "NAME:LINE: message".
struct ScriptFault {
  std::string name;
  int line = 0;
  std::string message;
  [[nodiscard]] std::string text() const;
};

class EventScript {
 public:
  // Reads the script file PATH; false with FAULT when it cannot be read or a line is refused
  // (the script is then empty).
  [[nodiscard]] bool load(const std::string& path, ScriptFault& fault);
  // The same for the script text TEXT, named NAME in a fault.
  [[nodiscard]] bool parse(std::string_view text, std::string_view name, ScriptFault& fault);
  // The next event; close (see above) once every event has been given out.
  [[nodiscard]] ScriptEvent next();
  // Starts again from the first event.
  void rewind() { position_ = 0; }
  [[nodiscard]] const std::vector<ScriptEvent>& events() const { return events_; }
  [[nodiscard]] bool spent() const { return position_ >= events_.size(); }

 private:
  std::vector<ScriptEvent> events_;
  std::size_t position_ = 0;
  int last_window_ = 1;
};

}  // namespace dev
