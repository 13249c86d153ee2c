// A scripted input device for tests: it joins the dispatch at the screen's driver code (device
// 72) and answers the input requests (control codes 6 wait, 8 answer, 9 settings) from an event
// script instead of a user, the way the screen driver answers them. It keeps every request it
// gets and counts its waits, so a test can tell a caller that waits again from one that spins on
// an answer of "no event".
//
//   gfxtest::ScriptDriver& s = gfxtest::join_script_driver("press 1 1 0.25 0.75\n");
//   ... the code under test opens device 72 and waits ...
//   EXPECT_EQ(s.waits, 1);
//   gfxtest::leave_script_driver();
//
// What the test driver does apart from the screen: a position of the script is handed on as it
// stands (unit lengths of its window), and every event of the script ends the wait it meets: a
// press or release answers kind 1 with the button (detail 1 on a press), motion kind 5, a
// character kind 2, a function key kind 3, another key kind 4 with its code as detail, resize,
// expose and close kinds 11, 12 and 13 with the window. A message-box answer met by a wait is a
// fault of the script: it is noted in FAULTS and the wait answers no tool. Each of the first
// NO_EVENT waits answers -1 (nothing happened) without reading the script.
//
// The rubber band of the locators (setting item 8, ended by item 0) is modelled as the screen
// does it: a wait under it passes over presses and movement and is answered by the release
// that follows a press, whose anchor (reals 3 and 4 of the answer) is the press's position;
// other answers have their own position as the anchor. The saved locator data of tool 2 (two
// reals, -1 and 0 at the start) are kept and handed back. Moves and draws that reach the driver
// are kept in STROKES.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "devices/screen/evscript.h"

namespace gfxtest {

inline constexpr int kScriptCode = 57;     // driver code of the screen
inline constexpr int kScriptDevice = 72;   // its device number
// The pick aperture answered until the locator settings set another, in unit lengths.
inline constexpr float kScriptAperture = 0.005f;

// One request as the driver received it: the control word, DRVCP and the parameter words
// DRVIW(1..80) with DRVRW(1..40) behind them.
struct ScriptRequest {
  std::int32_t ctl = 0;
  std::array<std::int32_t, 16> cp{};
  std::array<std::int32_t, 120> w{};
  [[nodiscard]] int code() const { return ctl & 63; }
};

struct ScriptDriver {
  dev::EventScript script;
  std::vector<ScriptRequest> requests;   // every control request, in order
  std::vector<std::string> faults;       // requests the script could not answer
  int waits = 0;                         // control code 6 requests
  int no_event = 0;                      // waits still to answer -1
  int pending_error = 0;                 // handed over by the status request

  // The answer the last wait kept.
  bool answered = false;                 // a window answered the last wait
  bool fresh = false;                    // no answer read since that wait
  int value = 0, kind = 0, modifiers = 0, detail = 0, window = 0;
  float x = 0, y = 0;
  std::array<bool, 3> buttons{};         // buttons down after the events given out

  // The device surface in normalised units, as the inquiry answers it.
  float width = 1, height = 1;
  // The rubber band: on, and the press that started it.
  bool band = false;
  bool band_pressed = false;
  float anchor_x = 0, anchor_y = 0;
  std::array<float, 2> saved_locator{-1.0f, 0.0f};
  struct Stroke {
    bool draw;
    float x, y;
  };
  std::vector<Stroke> strokes;

  // Settings of control code 9.
  bool sample = false;
  float aperture_x = kScriptAperture, aperture_y = kScriptAperture;
  bool has_start = false;
  float start_x = 0, start_y = 0;
  int start_window = 0;
};

// The driver's state (tests read and set it).
ScriptDriver& script_driver();
// Loads SCRIPT (event-script text) and installs the driver at code 57 (or at CODE, so that it
// stands for another device); a refused script fails the calling test with its message.
ScriptDriver& join_script_driver(std::string_view script, int code = kScriptCode);
// Puts the stub back and forgets the state.
void leave_script_driver();

// The request code of a driver tool code: (t & 255) + 100 * (t >> 8).
[[nodiscard]] constexpr int request_code(std::int32_t tool) { return (tool & 255) + 100 * (tool >> 8); }

}  // namespace gfxtest
