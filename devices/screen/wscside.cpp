// The real window side of the screen driver over platform/screen.h.
//
// Rules that always hold:
//   1. Window pixels: x as the interpreter gives it, y = h - y with h the window's client height
//      minus one as last asked (and stored).
//   2. A headless page is due when a window holding new drawing is cleared, before a wait for
//      input and at the release; it is written only when its pixels differ from the last page
//      written of that window number in this run (a panel drawn again unchanged adds nothing).
//      While a line is typed into a window (held by the menu) its clears and waits are not
//      due: the page of the line comes when it is entered, not one a key.
//      Its number is one above the highest page of that window in the working folder, however
//      many digits that takes, and its file is made exclusively: no file is ever written over.
//   3. Input comes from the event script when TALVO_EVENT_SCRIPT names one, else from the X
//      server; headless without a script every wait answers "no input" at once.
#include "devices/screen/wscside.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>

#include "devices/screen/evscript.h"
#include "graphics/gfxinput.h"
#include "platform/screen.h"
#include "platform/svcsys.h"
#include "services/grenot.h"
#include "services/switches.h"
#include "services/teluma.h"

namespace dev::wsc {
namespace {

constexpr int kWindows = plat::kScreenWindows;
constexpr int kAbortId = 27;
// The break check reads the X connection at most this often.
constexpr std::int64_t kBreakSpacingMs = 50;

struct SideWindow {
  bool open = false;
  int background = 0;
  int width_m1 = 0, height_m1 = 0;   // as last asked
  int state = 0;                     // 0, 1 resized, 2 exposed; + 10 close request pending
  int cursor = -1;
  bool drawn = false;                // new drawing since the last page
  bool held = false;                 // a line is being typed into it: no page is due
  bool direct = false;               // another program's window, drawn into directly
};

struct SideState {
  std::array<SideWindow, kWindows + 1> win{};
  int current = 0;
  std::int64_t main_window = 0;        // the owner of the top-level windows (device option 14)
  std::array<std::uint32_t, 256> table{};
  bool dark = false;
  int forced = -1;
  int font = 0, font_cell = 15;
  bool hotkey = false;
  int pending_hotkey = 0;
  bool window_events = false;
  std::int64_t next_break_check = 0;   // on the screen's coarse clock, in milliseconds
  // Input.
  bool script_read = false;
  bool scripted = false;
  EventScript script;
  bool spent_close = false;          // the last script event was the close of a spent script
  int last_x = 0, last_y = 0, last_window = 0;
  bool left_down = false, right_down = false;
  // Events a sample read from the display but left for the next wait to answer.
  std::deque<plat::ScreenEvent> held;
  std::string page_name;
  std::array<bool, kWindows + 1> page_failed{};   // reported once until a page is written
  // The digest of each window number's last page; kept when a window is made anew.
  std::array<std::optional<std::uint64_t>, kWindows + 1> last_page{};
};
// The window side's one state block (read for every polyline).
SideState g_side;
inline SideState& ss() { return g_side; }

bool valid(int w) { return w >= 1 && w <= kWindows; }

std::uint32_t colour_value(int index) {
  const SideState& s = ss();
  return table_colour(s.table, s.forced >= 0 ? s.forced : index);
}

std::uint32_t background_value(int w) { return table_colour(ss().table, ss().win[w].background); }

int flip(int y) { return ss().win[ss().current].height_m1 - y; }

bool headless() { return plat::screen_mode() != plat::ScreenMode::x11; }

// ---- pages --------------------------------------------------------------------------------------

std::string page_prefix() {
  SideState& s = ss();
  if (s.page_name.empty()) s.page_name = run_name();
  return s.page_name;
}

// The start of window W's page names, "<NAME>-W<nn>-"; the page number follows.
std::string page_head(int w) {
  char tag[16];
  std::snprintf(tag, sizeof tag, "-W%02d-", w);
  return page_prefix() + tag;
}

void write_page(int w) {
  SideWindow& win = ss().win[w];
  // Pages stand in for a screen only where no display was asked for.
  if (plat::screen_mode() != plat::ScreenMode::headless || !win.open || !win.drawn) return;
  win.drawn = false;
  std::optional<std::uint64_t>& last = ss().last_page[static_cast<std::size_t>(w)];
  const std::uint64_t digest = plat::screen_digest(w);
  if (last == digest) return;
  std::string file;
  bool& failed = ss().page_failed[static_cast<std::size_t>(w)];
  if (plat::screen_create_page(w, page_head(w), file) == 0) {
    failed = false;
    last = digest;
    return;
  }
  if (failed) return;
  failed = true;
  svc::MSGPUT("CANNOT WRITE THE SCREEN PAGE");
  svc::MSGAPP(1, file);
  svc::MSGUSE(2);
}

// The pages due before a wait: of every window but one a line is being typed into.
void write_waiting_pages() {
  for (int w = 1; w <= kWindows; ++w)
    if (!ss().win[w].held) write_page(w);
}

// ---- the operations -----------------------------------------------------------------------------

void set_handles(std::int64_t main_window, std::int64_t) {
  ss().current = 0;
  ss().main_window = main_window;
}

void read_script() {
  SideState& s = ss();
  if (s.script_read) return;
  s.script_read = true;
  const char* path = std::getenv("TALVO_EVENT_SCRIPT");
  if (path == nullptr || *path == '\0') return;
  s.scripted = true;
  ScriptFault fault;
  if (!s.script.load(path, fault)) {
    // A refused script holds no events: every wait answers close.
    svc::MSGPUT("EVENT SCRIPT REFUSED:");
    svc::MSGAPP(1, fault.text());
    svc::MSGUSE(2);
  }
}

DisplayInfo open_display(int palette, int background) {
  SideState& s = ss();
  // The X server went away: Xlib cannot go on, so the run ends through the one wind-up.
  plat::screen_on_lost(svc::DisplayLost);
  plat::screen_open();
  read_script();
  const plat::ScreenSize z = plat::screen_size();
  // A colour screen: 256 colour entries.
  s.dark = !(background == 1 || background == 2);
  s.table.fill(0x000000);
  s.table[0] = s.dark ? 0x000000 : 0xFFFFFF;
  s.table[1] = s.dark ? 0xFFFFFF : 0x000000;
  (void)palette;
  for (SideWindow& w : s.win) w = SideWindow{};
  return {z.width, z.height, z.width_mm, 255, 235, 0};
}

void create_window(int w, int mode, int parent, const CreateWords& c, std::string_view title) {
  SideState& s = ss();
  if (!valid(w)) return;
  SideWindow& win = s.win[w];
  // A window left on the screen by an earlier release of the device gives way to the new one.
  if (plat::screen_exists(w)) {
    write_page(w);
    plat::screen_destroy(w);
  }
  win = SideWindow{};
  win.open = true;
  win.background = std::clamp(c.background, -3, 256);
  if (mode == 1) {
    s.hotkey = true;
    s.current = w;
  }
  switch (mode) {
    case 3:
      (void)plat::screen_create_in(w, parent, c.x, c.y, c.width, c.height, title, c.hidden != 0,
                                   background_value(w));
      break;
    case 4:
      win.direct = true;
      (void)plat::screen_adopt(w, parent, background_value(w));
      break;
    default:
      plat::screen_create(w, mode == 2 ? parent : 0, c.x, c.y, c.width, c.height, title,
                          c.hidden != 0, background_value(w));
  }
  // The owner learns the new window's handle: the parent device window, the other program's
  // window, or the main window of a top-level one.
  if (mode == 1) plat::screen_tell_owner(w, 0, s.main_window);
  if (mode == 2) plat::screen_tell_owner(w, parent, 0);
  if (mode == 3) plat::screen_tell_owner(w, 0, parent);
}

void select_window(int w) {
  SideState& s = ss();
  if (!valid(w)) return;
  s.current = w;
  plat::screen_raise(w);
}

void window_op(int op, int w, int a, int b) {
  if (!valid(w)) return;
  SideWindow& win = ss().win[w];
  switch (op) {
    case 1:
      write_page(w);
      if (a != 0 || win.direct) {
        plat::screen_destroy(w);
        win = SideWindow{};
      }
      break;
    case 4:
      plat::screen_show(w, a != 0 ? 1 : (b == 1 ? 2 : 0));
      win.state = win.state >= 10 ? 10 : 0;
      break;
    case 6:
      if (a != 0) plat::screen_raise(w);
      break;
    case 7: plat::screen_move(w, a, b); break;
    case 8: plat::screen_resize(w, a, b); break;
    case 9: (void)(b != 0 ? plat::screen_reparent_in(w, a) : plat::screen_reparent(w, a)); break;
    default: break;
  }
}

void ask_size(int w, bool store, int& width_m1, int& height_m1) {
  int width = 1, height = 1;
  plat::screen_client(w, width, height);
  width_m1 = width - 1;
  height_m1 = height - 1;
  if (store && valid(w)) {
    ss().win[w].width_m1 = width_m1;
    ss().win[w].height_m1 = height_m1;
  }
}

bool foreign_size(std::int64_t handle, int& width_m1, int& height_m1) {
  int width = 1, height = 1;
  const bool found = plat::screen_foreign_size(handle, width, height);
  width_m1 = width - 1;
  height_m1 = height - 1;
  return found;
}

void default_font() {
  ss().font = 0;
  ss().font_cell = 15;
}
void delete_font() {}

void clear_window(int w) {
  if (!valid(w) || !ss().win[w].open) return;
  if (!ss().win[w].held) write_page(w);
  plat::screen_fill(w, background_value(w));
  SideWindow& win = ss().win[w];
  if (win.state % 10 == 2) win.state -= 2;
}

void forced_colour(int op, int colour) { ss().forced = op == 2 ? colour : -1; }

void polyline(std::span<const int> x, std::span<const int> y, Pen pen) {
  SideState& s = ss();
  const int w = s.current;
  const int n = static_cast<int>(std::min(x.size(), y.size()));
  if (!valid(w) || n < 1 || pen.type == 0) return;
  s.win[w].drawn = true;
  const plat::Dash dash = dash_of(pen.type);
  // Only the last point of type 2, as a line of no length.
  const int first = pen.type == 2 ? n - 1 : 0;
  plat::screen_polyline_upward(w, x.data() + first, y.data() + first, n - first, s.win[w].height_m1,
                               colour_value(pen.colour), std::max(pen.width, 1), dash);
}

void polygon(std::span<const int> x, std::span<const int> y, int colour, int mode) {
  SideState& s = ss();
  const int w = s.current;
  const int n = static_cast<int>(std::min(x.size(), y.size()));
  if (!valid(w) || n < 1) return;
  s.win[w].drawn = true;
  std::vector<int> wy(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) wy[i] = flip(y[i]);
  const std::uint32_t fill = colour_value(colour);
  plat::screen_polygon(w, x.data(), wy.data(), n, fill, mode == 1 ? fill : colour_value(0));
}

void pixel_row(int x, int y, std::span<const int> colours) {
  SideState& s = ss();
  const int w = s.current;
  if (!valid(w) || colours.empty()) return;
  s.win[w].drawn = true;
  std::vector<std::uint32_t> rgb(colours.size());
  for (std::size_t i = 0; i < colours.size(); ++i) rgb[i] = colour_value(colours[i]);
  plat::screen_pixels(w, x, flip(y), rgb.data(), static_cast<int>(rgb.size()));
}

void colour_entries(int first, std::span<const int> rgb) { set_table_entries(ss().table, first, rgb); }

int text(std::string_view chars, const TextRecord& r, int angle_tenths, bool draw) {
  SideState& s = ss();
  const int w = s.current;
  const plat::ScreenFont f = font_of(r.font, r.height);
  const double angle = angle_tenths / 10.0;
  const double width = plat::screen_text(w, f, chars, 0, 0, 0, 0, false);
  if (draw && valid(w)) {
    s.win[w].drawn = true;
    const double rad = angle * M_PI / 180.0;
    const double shift = width * r.align / 1000.0;
    const double x = r.x - shift * std::cos(rad);
    const double y = flip(r.y) + shift * std::sin(rad);
    plat::screen_text(w, f, chars, x, y, angle, colour_value(r.colour), true);
  }
  return static_cast<int>(width);
}

void arc(int x, int y, int side, int start64, int extent64, Pen pen) {
  SideState& s = ss();
  const int w = s.current;
  if (!valid(w) || side < 1) return;
  s.win[w].drawn = true;
  plat::screen_arc(w, x, flip(y), side, start64 / 64.0, extent64 / 64.0, colour_value(pen.colour),
                   std::max(pen.width, 1));
}

void cursor(int w, int type) {
  if (!valid(w)) return;
  SideWindow& win = ss().win[w];
  if (type == win.cursor) return;
  // Shapes of the cursor font for the types 0..16 (-1 the arrow).
  static constexpr int kShapes[17] = {68, 34, 34, 114, 34, 150, 88, 12, 152, 34, 92, 150,
                                      12, 14, 52, 116, 108};
  win.cursor = type;
  plat::screen_cursor(w, type >= 0 && type <= 16 ? kShapes[type] : 68);
}

void beep() { plat::screen_beep(); }

int option(int code, std::span<const int> values) {
  if (code == gfx::kWaitFlagRequest) {
    ss().window_events = !values.empty() ? values[0] != 0 : true;
    return 0;
  }
  if (code == gfx::kHoldPagesRequest) {
    const int w = !values.empty() ? values[0] : 0;
    if (valid(w)) ss().win[w].held = values.size() > 1 && values[1] != 0;
    return 0;
  }
  if (code == gfx::kScrollRequest) {
    // Window values(1) scrolled values(2) pixels down (up when negative), the strip left behind
    // in its background; the interpreter has checked that the window is open.
    const int w = !values.empty() ? values[0] : 0;
    if (!valid(w) || !ss().win[w].open) return 0;
    SideWindow& win = ss().win[w];
    plat::screen_scroll(w, values.size() > 1 ? values[1] : 0, background_value(w));
    win.state = 0;
    win.drawn = true;
    return 0;
  }
  return 411;
}

// ---- input --------------------------------------------------------------------------------------

bool listed(std::span<const int> windows, int w) {
  return std::find(windows.begin(), windows.end(), w) != windows.end();
}

// A script event as a screen event, in window pixels.
plat::ScreenEvent from_script(const ScriptEvent& e) {
  plat::ScreenEvent out;
  out.window = e.window;
  int width = 1, height = 1;
  plat::screen_client(e.window, width, height);
  out.x = static_cast<int>(e.x * (width - 1));
  out.y = static_cast<int>((1.0 - e.y) * (height - 1));
  switch (e.kind) {
    case EventKind::press: out.kind = plat::ScreenEvent::press; out.button = e.value; break;
    case EventKind::release: out.kind = plat::ScreenEvent::release; out.button = e.value; break;
    case EventKind::motion: out.kind = plat::ScreenEvent::motion; break;
    case EventKind::character: out.kind = plat::ScreenEvent::character; out.code = e.value; break;
    case EventKind::function_key:
      out.kind = plat::ScreenEvent::key;
      out.code = plat::kKeyFunction + e.value;
      break;
    case EventKind::other_key:
      out.kind = plat::ScreenEvent::key;
      out.code = plat::kKeyOther + e.value;
      break;
    case EventKind::resize:
      out.kind = plat::ScreenEvent::resize;
      plat::screen_resize(e.window, e.width, e.height);
      out.width = e.width;
      out.height = e.height;
      break;
    case EventKind::expose: out.kind = plat::ScreenEvent::expose; break;
    case EventKind::close: out.kind = plat::ScreenEvent::close; break;
    case EventKind::answer: out.kind = plat::ScreenEvent::none; break;
  }
  return out;
}

// The next event of either source; false when none comes (headless without a script, or the
// run is ending on a termination signal).
bool next_event(plat::ScreenEvent& e) {
  SideState& s = ss();
  if (plat::termination_refuses_waits()) return false;
  if (s.scripted) {
    s.spent_close = s.script.spent();
    e = from_script(s.script.next());
    return true;
  }
  if (headless()) return false;
  if (!s.held.empty()) {
    e = s.held.front();
    s.held.pop_front();
    return true;
  }
  while (!plat::screen_next_event(e, 200)) {
    if (plat::termination_refuses_waits()) return false;
  }
  return true;
}

void note_event(const plat::ScreenEvent& e) {
  SideState& s = ss();
  if (e.kind == plat::ScreenEvent::press || e.kind == plat::ScreenEvent::release ||
      e.kind == plat::ScreenEvent::motion) {
    s.last_x = e.x;
    s.last_y = e.y;
    s.last_window = e.window;
    const bool down = e.kind != plat::ScreenEvent::release;
    if (e.kind != plat::ScreenEvent::motion) {
      if (e.button == 1) s.left_down = down;
      if (e.button >= 2) s.right_down = down;
    }
  }
}

InputAnswer input_loop(const InputRequest& r) {
  SideState& s = ss();
  write_waiting_pages();
  InputAnswer a;
  const int cross = r.echo == 0 ? 3 : (r.echo < 0 ? 14 : 1);
  for (int w : r.windows)
    if (valid(w) && s.win[w].cursor < 0) plat::screen_cursor(w, cross == 3 ? 114 : (cross == 14 ? 52 : 34));
  bool band = false;
  int ax = 0, ay = 0;
  for (plat::ScreenEvent e; next_event(e);) {
    note_event(e);
    if (!valid(e.window)) continue;
    if (!s.win[e.window].open) {
      // X never delivers an event of a window that is not there; a script's is dropped too. The
      // close a spent script answers with every time goes to the first window the wait asks.
      if (!s.spent_close) continue;
      if (r.windows.empty() || !valid(r.windows.front()) || !s.win[r.windows.front()].open) break;
      e.window = r.windows.front();
    }
    const bool mine = listed(r.windows, e.window);
    a.window = e.window;
    a.modifiers = e.modifiers;
    a.x = e.x;
    a.y = e.y;
    a.detail = 0;
    switch (e.kind) {
      case plat::ScreenEvent::release:
        if (!mine) break;
        if (!band) {
          // A rubber band answers only after the press that starts it; every other echo
          // answers the release.
          if (r.echo == 7 || r.echo == 8) break;
          a.kind = 1;
          a.value = e.button;
          a.ax = e.x;
          a.ay = e.y;
          return a;
        }
        plat::screen_band_clear(e.window);
        a.kind = 1;
        a.value = e.button;
        a.ax = ax;
        a.ay = ay;
        return a;
      case plat::ScreenEvent::press:
        if (!mine) break;
        if (r.echo == 0 && r.report_press) {
          a.kind = 1;
          a.value = e.button;
          a.detail = 1;
          a.ax = e.x;
          a.ay = e.y;
          return a;
        }
        if (r.echo == 7 || r.echo == 8 || r.echo == 17 || r.echo == 18) {
          band = true;
          ax = e.x;
          ay = e.y;
          if (r.anchor_units || r.echo > 10) {
            int width = 1, height = 1;
            plat::screen_client(e.window, width, height);
            const int m = std::min(width, height) - 1;
            ax = static_cast<int>(r.anchor_x * m);
            ay = height - 1 - static_cast<int>(r.anchor_y * m);
          }
        }
        break;
      case plat::ScreenEvent::motion:
        if (band && mine) {
          int width = 1, height = 1;
          plat::screen_client(e.window, width, height);
          plat::screen_band(e.window, r.echo == 8 || r.echo == 18, ax, ay,
                            std::clamp(e.x, 0, width - 1), std::clamp(e.y, 0, height - 1));
        }
        if (mine && !band && r.report_motion) {
          a.kind = 5;
          return a;
        }
        break;
      case plat::ScreenEvent::character:
        if (!mine) break;
        a.kind = 2;
        a.value = e.code;
        return a;
      case plat::ScreenEvent::key:
        if (!mine) break;
        if (e.code == plat::kKeyAbort) {
          s.pending_hotkey = kAbortId;
          break;
        }
        if (e.code > plat::kKeyOther) {
          a.kind = 4;
          a.value = (s.left_down ? 1 : 0) + (s.right_down ? 2 : 0);
          a.detail = e.code - plat::kKeyOther;
        } else {
          a.kind = 3;
          a.value = e.code - plat::kKeyFunction;
        }
        return a;
      case plat::ScreenEvent::resize:
      case plat::ScreenEvent::expose:
        if (s.window_events) {
          a.kind = e.kind == plat::ScreenEvent::resize ? 11 : 12;
          a.value = e.window;
          return a;
        }
        break;
      case plat::ScreenEvent::close:
        // A close request never destroys the window; a script's close always ends the wait.
        if (s.window_events || s.scripted) {
          a.kind = 13;
          a.value = e.window;
          return a;
        }
        break;
      default: break;
    }
  }
  a.kind = -1;
  if (plat::termination_refuses_waits() && !r.windows.empty()) {
    // The run is ending: the wait answers as a spent script does, a close of a window it asked,
    // so the caller goes back to the command reader, which ends the run outside any graphics call.
    a.kind = 13;
    a.window = a.value = r.windows.front();
  }
  return a;
}

void event_poll(int button, int& x, int& y, int& window, int& down) {
  SideState& s = ss();
  if (!s.scripted && !headless()) {
    // A sample never reads past input still waiting to be answered: with a press, a release or
    // a key queued, the pointer is where the last answered event left it (a pick is searched at
    // its own click, not at a later one), and every event stays for the next wait. Without
    // one, queued motion moves the pointer and is spent; repaints and the rest stay.
    for (plat::ScreenEvent e; plat::screen_next_event(e, 0);) s.held.push_back(e);
    const bool input_waits = std::any_of(s.held.begin(), s.held.end(), [](const plat::ScreenEvent& e) {
      return e.kind != plat::ScreenEvent::motion && e.kind != plat::ScreenEvent::resize &&
             e.kind != plat::ScreenEvent::expose;
    });
    if (!input_waits) {
      for (const plat::ScreenEvent& e : s.held) note_event(e);
      std::erase_if(s.held, [](const plat::ScreenEvent& e) { return e.kind == plat::ScreenEvent::motion; });
    }
  }
  x = s.last_x;
  y = s.last_y;
  window = valid(s.last_window) && s.win[s.last_window].open ? s.last_window : 0;
  down = button == 1 ? s.left_down : (button == 2 ? s.right_down : 0);
}

void update() { plat::screen_update(); }

constexpr WindowSide kScreen = MX_WINDOW_SIDE_TABLE;

}  // namespace

const WindowSide& screen_side() { return kScreen; }

std::uint32_t table_colour(const ColourTable& table, int index) {
  switch (index) {
    case -1: return 0x000000;
    case -2: return 0xFFFFFF;
    case -3: return 0xC0C0C0;
    default: return table[static_cast<std::size_t>(std::clamp(index, 0, 255))];
  }
}

void set_table_entries(ColourTable& table, int first, std::span<const int> rgb) {
  for (std::size_t i = 0; i + 2 < rgb.size() && i / 3 + first < 256; i += 3) {
    const int k = first + static_cast<int>(i / 3);
    if (k < 0) continue;
    table[static_cast<std::size_t>(k)] = (static_cast<std::uint32_t>(rgb[i] & 255) << 16) |
                                         (static_cast<std::uint32_t>(rgb[i + 1] & 255) << 8) |
                                         static_cast<std::uint32_t>(rgb[i + 2] & 255);
  }
}

plat::Dash dash_of(int type) {
  switch (type) {
    case 3: return plat::Dash::dotted;
    case 4: return plat::Dash::dashed;
    case 5: return plat::Dash::dash_dot;
    default: return plat::Dash::solid;
  }
}

plat::ScreenFont font_of(int number, int height) {
  static constexpr const char* kFaces[4] = {"Courier New", "Arial", "Times New Roman",
                                            "Times New Roman"};
  plat::ScreenFont f;
  f.face = kFaces[number & 3];
  f.bold = (number & 4) != 0;
  f.italic = number >= 8;
  f.cell = std::max(2 * height, 1);
  return f;
}

std::string run_name() {
  int status = 0;
  const auto name = svc::ArgText("NAME", status);
  std::string n = status == 0 && name ? *name : std::string("MARLINEX");
  while (!n.empty() && n.back() == ' ') n.pop_back();
  return n.empty() ? std::string("MARLINEX") : n;
}

void BRKCHK(int& flag) {
  flag = 0;
  SideState& s = ss();
  if (!s.hotkey) return;
  if (s.pending_hotkey == 0) {
    const std::int64_t now = plat::screen_clock_ms();
    if (now < s.next_break_check) return;
    s.next_break_check = now + kBreakSpacingMs;
    if (plat::screen_take_key(plat::kKeyAbort)) s.pending_hotkey = kAbortId;
  }
  if (s.pending_hotkey == 0) return;
  const int id = s.pending_hotkey;
  s.pending_hotkey = 0;
  if (plat::screen_box("Abort command", "Enter YES to abort command, NO to continue", true))
    flag = id;
}

bool screen_gives_input() {
  plat::screen_open();
  read_script();
  return ss().scripted || plat::screen_mode() == plat::ScreenMode::x11;
}

bool screen_display_failed() { return plat::screen_open() == plat::ScreenMode::failed; }

// The pages of the release: written before the surfaces go.
void wscside_reset_for_tests() {
  plat::screen_reset_for_tests();
  ss() = SideState{};
}

}  // namespace dev::wsc
