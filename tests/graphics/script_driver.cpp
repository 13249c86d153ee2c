/*
 * Plays a parsed event script to the graphics kernel as an input device and keeps the requests and
 * strokes it receives. The kernel calls one entry function, which passes the function code and a
 * table of operations to the driver runner. A wait takes events from the script and stores the
 * answer in one shared state object; a read then turns that state into words of the driver block,
 * and settings made beforehand change what the wait or read does. Joining resets the state and
 * registers the driver, so it comes first, and leaving undoes both.
 */
#include "tests/graphics/script_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "graphics/drvcom.h"
#include "graphics/drvins.h"
#include "graphics/drvops.h"
#include "services/pemrud.h"

namespace gfxtest {
namespace {

constexpr int kLocator = 3, kButton = 201, kString = 211, kSavedLocator = 2;
constexpr int kBadRequest = 411;

// The answer record a script event gives: value, kind, detail.
struct Answer {
  int value = 0, kind = 0, detail = 0;
};

// A press of button 2 gives {2, 1, 1} and its release {2, 1, 0}. Window events carry the window as
// value and the event kind's own number as kind. A message-box answer returns false and leaves the
// record untouched.
bool to_answer(const dev::ScriptEvent& e, Answer& a) {
  using K = dev::EventKind;
  switch (e.kind) {
    case K::press: a = {e.value, 1, 1}; return true;
    case K::release: a = {e.value, 1, 0}; return true;
    case K::motion: a = {0, 5, 0}; return true;
    case K::character: a = {e.value, 2, 0}; return true;
    case K::function_key: a = {e.value, 3, 0}; return true;
    case K::other_key: a = {0, 4, e.value}; return true;
    case K::resize: case K::expose: case K::close:
      a = {e.window, static_cast<int>(e.kind), 0};
      return true;
    case K::answer: break;
  }
  return false;
}

// CP(3) tells the outcome: 1 for an answer, -1 for no event, 0 for a request or event that cannot
// be answered.
void await_input(gfx::DriverBlock& d) {
  ScriptDriver& s = script_driver();
  ++s.waits;
  s.fresh = true;
  // Cleared before the early returns, so a locator read after an unanswered wait reports window 0
  // unless a sample was requested.
  s.answered = false;
  // Each such wait uses up one count and leaves the script where it is.
  if (s.no_event > 0) {
    --s.no_event;
    d.CP(3) = -1;
    return;
  }
  const int code = request_code(d.iw(1));
  if (code != kLocator && code != kButton && code != kString) {
    d.CP(3) = 0;
    return;
  }
  dev::ScriptEvent e = s.script.next();
  s.band_pressed = false;
  if (s.band && code == kString) {
    // Under the rubber band only a release after a press (or an event that is no pointer
    // event) answers; the press sets the anchor.
    for (;;) {
      if (e.kind == dev::EventKind::press) {
        s.band_pressed = true;
        s.anchor_x = static_cast<float>(e.x);
        s.anchor_y = static_cast<float>(e.y);
        // Noted here because the next event replaces this press before the button update after the
        // loop could see it.
        if (e.value >= 1 && e.value <= 3) s.buttons[e.value - 1] = true;
      } else if (e.kind == dev::EventKind::release && s.band_pressed) {
        break;
      } else if (e.kind != dev::EventKind::motion && e.kind != dev::EventKind::release) {
        s.band_pressed = false;
        break;
      }
      e = s.script.next();
    }
  }
  Answer a;
  if (!to_answer(e, a)) {
    s.faults.push_back("a wait met a message-box answer");
    d.CP(3) = 0;
    return;
  }
  if (e.kind == dev::EventKind::press || e.kind == dev::EventKind::release) {
    if (e.value >= 1 && e.value <= 3) s.buttons[e.value - 1] = e.kind == dev::EventKind::press;
  }
  s.value = a.value;
  s.kind = a.kind;
  s.detail = a.detail;
  s.modifiers = 0;
  s.window = e.window;
  // Other events keep the last pointer position, which a later read still reports.
  if (e.kind == dev::EventKind::press || e.kind == dev::EventKind::release ||
      e.kind == dev::EventKind::motion) {
    s.x = static_cast<float>(e.x);
    s.y = static_cast<float>(e.y);
  }
  s.answered = true;
  d.CP(3) = 1;
}

// The first read after a wait only flags success; a further one gives the event. With n = 4 and
// button 1 pressed in window 2, the first read fills words 1 to 4 with -1, the second with 1, 1,
// 0, 1, and both put 2 in word 5.
void read_locator(gfx::DriverBlock& d, ScriptDriver& s, int n) {
  float x = s.x, y = s.y;
  int window = s.answered ? s.window : 0;
  bool after_wait = s.fresh;
  // A sample needs no answered wait: it takes the last known window and position, or the start
  // position once one was set.
  if (s.sample) {
    after_wait = true;
    window = s.window;
    if (s.has_start) {
      x = s.start_x;
      y = s.start_y;
      if (s.start_window > 0) window = s.start_window;
    }
  }
  if (after_wait) {
    for (int k = 1; k <= n; ++k) d.iw(k) = window != 0 ? -1 : 0;
  } else {
    const std::array<int, 4> record{s.value, s.kind, s.modifiers, s.detail};
    for (int k = 1; k <= std::min(n, 4); ++k) d.iw(k) = record[k - 1];
  }
  d.set_rw(1, window != 0 ? x : 0.0f);
  d.set_rw(2, window != 0 ? y : 0.0f);
  d.iw(n + 1) = window;
  d.set_rw(3, s.aperture_x);
  d.set_rw(4, s.aperture_y);
}

void read_choice(gfx::DriverBlock& d, ScriptDriver& s, int code, int n) {
  if (code == kButton) {
    // The value travels as a character, padded with blanks to the four that fill one integer word.
    std::string word(1, static_cast<char>(s.value));
    word += "   ";
    d.iw(1) = svc::CH4INT(word);
  } else {
    d.iw(1) = s.value;
  }
  const std::array<int, 3> rest{s.kind, s.modifiers, s.detail};
  for (int k = 2; k <= std::min(n, 4); ++k) d.iw(k) = rest[k - 2];
  d.set_rw(1, s.x);
  d.set_rw(2, s.y);
  // Without a press under the band, the anchor equals the current position.
  d.set_rw(3, s.band_pressed ? s.anchor_x : s.x);
  d.set_rw(4, s.band_pressed ? s.anchor_y : s.y);
  d.iw(n + 1) = s.window;
}

void read_input(gfx::DriverBlock& d) {
  ScriptDriver& s = script_driver();
  const int code = request_code(d.CP(1));
  // DRVIW(n + 1) takes the window: n stays inside the parameter words.
  const int n = std::clamp(d.CP(2), 0, 79);
  if (code == kLocator) {
    read_locator(d, s, n);
  } else if (code == kButton || code == kString) {
    read_choice(d, s, code, n);
  } else if (code == kSavedLocator) {
    d.set_rw(1, s.saved_locator[0]);
    d.set_rw(2, s.saved_locator[1]);
  } else if (code >= 401 && code <= 405) {
    d.iw(2) = s.window;
    const int button = code - 400;
    // Codes 401 to 403 map to buttons 1 to 3. The bound on the button keeps the index within 0 to
    // 2, so 404 and 405 read as not pressed.
    d.iw(1) = s.sample && button <= 3 && s.buttons[button - 1] ? 1 : 0;
  } else {
    s.pending_error = kBadRequest;
    s.faults.push_back("answer request " + std::to_string(code) + " is not scripted");
  }
  // Both flags last for one read, whatever its code, so a sample must be requested again before
  // the next.
  s.fresh = false;
  s.sample = false;
}

void settings(gfx::DriverBlock& d) {
  ScriptDriver& s = script_driver();
  const int code = request_code(d.CP(1));
  const int item = d.iw(1);
  if (code == kLocator) {
    if (item == -2) {
      s.sample = true;
    } else if (item == 5) {
      s.aperture_x = d.rw(1);
      s.aperture_y = d.rw(2);
    } else if (item == 31 && d.iw(2) == 1) {
      s.has_start = true;
      s.start_x = d.rw(1);
      s.start_y = d.rw(2);
      // A window outside 1 to 30 leaves the earlier start window in force.
      if (d.iw(3) >= 1 && d.iw(3) <= 30) s.start_window = d.iw(3);
    }
    return;  // pick polygons, prompts and echoes are only kept among the requests
  }
  if (code >= 401 && code <= 405) {
    if (item == -2) s.sample = true;
    return;
  }
  if (code == kSavedLocator) {
    s.saved_locator = {d.rw(1), d.rw(2)};
    return;
  }
  // Item 8 turns the rubber band on and item 0 turns it off; other items leave it as it was.
  if (code == kString && (item == 8 || item == 0)) s.band = item == 8;
  switch (code) {
    case kButton: case kString: case 4: case 801: case 802: case 901: case 902: case 911:
    case 912:
      return;
    default:
      // Held until the status operation returns it, which also clears it.
      s.pending_error = kBadRequest;
  }
}

const gfx::DriverOps kOps{
    .open = [](const gfx::OpenRequest&) {
      return gfx::OpenAnswer{.segment_class = 4, .capability = 417, .flags = 35};
    },
    .inquire = [](gfx::DriverBlock& d) {
      gfx::DeviceCharacteristics c;
      c.locators = 1;
      c.colours = 15;
      c.palette = 2;
      gfx::answer_inquiry(d, c, gfx::DeviceCharacteristics::kWords,
                          {.width = script_driver().width, .height = script_driver().height,
                           .real3 = 10000, .metres_per_unit = 0.3f,
                           .unit_x = 0.001f, .real6 = 0.1f, .unit_y = 0.001f},
                          7);
    },
    .status = [] { return std::exchange(script_driver().pending_error, 0); },
    .escape = settings,
    .await_input = await_input,
    .read_input = read_input,
    .record_control = [](const gfx::DriverBlock& d) {
      script_driver().requests.push_back({.ctl = d.ctl, .cp = d.cp, .w = d.w});
    },
    .move = [](gfx::Point p) { script_driver().strokes.push_back({false, p.x, p.y}); },
    .draw = [](gfx::Point p) { script_driver().strokes.push_back({true, p.x, p.y}); },
};

void entry(int function_code) { gfx::run_driver(kOps, function_code); }

int& joined_code() {
  static int code = kScriptCode;
  return code;
}

}  // namespace

// The driver entry receives only a function code, so its operations reach their state through this
// single static object.
ScriptDriver& script_driver() {
  static ScriptDriver s;
  return s;
}

ScriptDriver& join_script_driver(std::string_view script, int code) {
  ScriptDriver& s = script_driver();
  // Settings from before this call are lost, so a test changes the returned state afterwards. A
  // script that fails to parse fails the test but the driver is still registered.
  s = ScriptDriver{};
  dev::ScriptFault fault;
  EXPECT_TRUE(s.script.parse(script, "script", fault)) << fault.text();
  joined_code() = code;
  gfx::set_driver(code, entry);
  return s;
}

void leave_script_driver() {
  // Unregisters under the code given at joining, so this must run before that code is reset.
  gfx::set_driver(joined_code(), nullptr);
  joined_code() = kScriptCode;
  script_driver() = ScriptDriver{};
}

}  // namespace gfxtest
