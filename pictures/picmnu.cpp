// The screen menu: the hand-over words the command input library fills before each question,
// the wait for an answer in the screen's windows (picks, typing, learned buttons), the panels
// it draws and the button table with the recording and replay of command sequences.
//
// This file: the hand-over words, the recording and replay of command sequences and the wait
// for an answer. The panels: picmnu_panels.cpp; the shared state: picmnu_state.h.
#include "pictures/picmnu_state.h"

namespace pic {

using namespace menu_detail;

namespace menu_detail {

// ---- Recording and replay ----

void new_record_line();

void stop_recording() {
  MenuState& m = g_menu;
  const int n = m.rec_lines - (m.rec_fill == 1 ? 1 : 0);
  if (n > 0) {
    (void)LRNBUT(m.rec_name, std::span<const std::string>(m.lrnrec.data(), m.lrnrec.size()), n);
  }
  m.recording = 0;
  m.rec_lines = 0;
  m.rec_fill = 1;
  for (int k = 0; k < m.nbuttn; ++k) {
    if (m.butid[static_cast<std::size_t>(k)] == kLearnId)
      m.buttyp[static_cast<std::size_t>(k)] = std::abs(m.buttyp[static_cast<std::size_t>(k)]);
  }
}

void new_record_line() {
  MenuState& m = g_menu;
  if (m.rec_lines >= kMaxRecordLines) {
    svc::MSGPUT("LEARN: NO MORE THAN 20 LINES IN ONE RECORDING, THE RECORDING STOPS");
    svc::MSGUSE(2);
    stop_recording();
    return;
  }
  m.lrnrec[static_cast<std::size_t>(m.rec_lines)] = std::string(kLearnLineLength, ' ');
  ++m.rec_lines;
  m.rec_fill = 1;
}

void record_answer(std::string_view line) {
  MenuState& m = g_menu;
  if (m.recording == 0) return;
  if (m.ntyped + m.rec_fill >= kLearnLineLength) {
    new_record_line();
    if (m.recording == 0) return;
  }
  const std::string_view text = trimmed(line);
  std::string& rec = m.lrnrec[static_cast<std::size_t>(m.rec_lines - 1)];
  const std::size_t from = static_cast<std::size_t>(m.rec_fill - 1);
  if (from < rec.size()) {
    const std::size_t room = rec.size() - from;
    rec.replace(from, std::min(room, text.size()), text.substr(0, std::min(room, text.size())));
  }
  m.rec_fill += static_cast<int>(text.size()) + 1;
}

void fill_line(std::string& line, std::string_view text) {
  const std::size_t n = line.size();
  line.assign(text.substr(0, std::min(text.size(), n)));
  line.resize(n, ' ');
}

void play_button(int k, std::string& line) {
  MenuState& m = g_menu;
  const int first = m.butfst[static_cast<std::size_t>(k - 1)];
  const int last = first + m.butnln[static_cast<std::size_t>(k - 1)] - 1;
  fill_line(line, m.lrnlin[static_cast<std::size_t>(first - 1)]);
  if (first < last) {
    m.replay = 1;
    m.replay_next = first + 1;
    m.replay_last = last;
  }
}

// ---- The wait ----

struct Event {
  int position = 0;  // 0: the wait ended without an event
  int code = 0, cls = 0, repeat = 0;
  float x = 0, y = 0;
};

Event wait_event() {
  Event e;
  if (g_input.wait == nullptr) return e;
  std::array<std::int32_t, kEventIntegers> ia{};
  std::array<float, kEventReals> ra{};
  control(gfx::kWaitFlagRequest, {1});
  e.position = g_input.wait(-1.0F, g_menu.mnudev, ia, kEventIntegers, ra, kEventReals);
  control(gfx::kWaitFlagRequest, {0});
  e.code = ia[0];
  e.cls = ia[1];
  e.repeat = ia[3];
  e.x = ra[0];
  e.y = ra[1];
  return e;
}

int event_window() {
  int w = 0;
  if (g_input.read_window != nullptr) g_input.read_window(w);
  return w;
}

bool screen_input() { return g_menu.mnudev[0] == kScreenInput; }

// The locator device answers a key as a text word, the character followed by three blanks.
int locator_character(std::int32_t word) {
  return word > 255 ? static_cast<int>((static_cast<std::uint32_t>(word) >> 24) & 255U) : word;
}

void redraw() {
  MNUPRM(std::string(), 0, kPromptSegment);
  MNUALT();
  if (g_menu.redraw_request != 0) {
    cursors(true);
    svc::CALNM0("VEMO-REDRAW");
    g_menu.redraw_request = 0;
  }
}

void redraw_all() {
  MNUBTN();
  redraw();
}

// The view actions of the three-dimensional picture, by the first name of the picked element;
// false when FIRST names none. After the action the panels are drawn again; the redraw request
// makes that redraw ask for the picture by name ("VEMO-REDRAW").
bool view_action(int first, int second) {
  static constexpr std::array<std::array<float, 3>, 3> kAxes = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  int status = 0;
  switch (first) {
    case kRedrawId: break;
    case kFitId: FITALL(); break;
    case kZoomInId: HAIRZM(3, status); break;
    case kZoomOutId: HAIRZM(4, status); break;
    case kRotateId: MOUROT(); break;
    case kAlongXId: case kAlongYId: case kAlongZId:
      SETEYE(1, kAxes[static_cast<std::size_t>(kAlongXId - first)], 3);
      break;
    case kResetViewId: {
      std::array<float, 3> eye{};
      INIEYE(eye);
      SETEYE(1, eye, 3);
      FITALL();
      break;
    }
    case kDrawingId: {
      cursors(true);
      std::string text = " ", name = std::to_string(second);
      svc::CALNM3("VEMO-DRAWRUT", text, name);
      g_menu.redraw_request = 0;
      redraw_all();
      return true;
    }
    case kPanId: MOUPAN(); break;
    default: return false;
  }
  g_menu.redraw_request = 1;
  redraw_all();
  return true;
}

void resized() {
  gfx::CLRDEV(kScreenDevice, 0);
  state().alternatives_segment = 0;
  PWDSIZ();
  redraw_all();
}

// The screen's windows are looked after while the user types: resize and repaint.
bool look_after(const Event& e, int window) {
  if (e.cls == kClassResize) {
    resized();
    return true;
  }
  if (e.cls == kClassRepaint) {
    if (window != kPictureWindow) gfx::RDRDWI(window);
    return true;
  }
  return false;
}

enum class Typed { answer, empty, dropped, closed, no_input };

// One typed character C at position NTYPED + 1 of LINE; ANSWER when the line is complete.
Typed put_character(std::string& line, int c, int& n) {
  MenuState& m = g_menu;
  const int p = m.ntyped;
  const int room = static_cast<int>(line.size());
  if (c == m.carriage_return) {
    if (p < room) line.replace(static_cast<std::size_t>(p), line.size() - p, line.size() - p, ' ');
    return Typed::answer;
  }
  if (c == m.line_feed) {
    n = p;
    return Typed::dropped;
  }
  if (c == m.backspace || c == m.del) {
    const std::size_t from = static_cast<std::size_t>(std::max(p - 1, 0));
    if (from < line.size()) line.replace(from, line.size() - from, line.size() - from, ' ');
    n = std::max(p - 1, 0);
    return n == 0 ? Typed::empty : Typed::dropped;
  }
  if (c == ' ' || c == m.tab) {
    if (!screen_input()) return Typed::answer;
    c = ' ';
  }
  // Characters beyond the length of LINE are not taken.
  if (p >= room) {
    n = p;
    return Typed::dropped;
  }
  line[static_cast<std::size_t>(p)] = static_cast<char>(c);
  n = p + 1;
  return Typed::dropped;
}

// The next character while typing: events of classes 3, 4 and 5 and repeated presses are
// dropped; the screen's windows are looked after.
Typed next_character(int& c) {
  for (;;) {
    const Event e = wait_event();
    if (e.position == 0) return Typed::no_input;
    if (e.cls == kClassClose) return Typed::closed;
    if ((e.cls == kClassButton && e.repeat == 1) || e.cls == 3 || e.cls == 4 ||
        e.cls == kClassMotion)
      continue;
    const int window = event_window();
    if (look_after(e, window)) continue;
    c = screen_input() ? (e.code & 127) : locator_character(e.code);
    return Typed::answer;
  }
}

// The typing of type_line.
bool type_characters(std::string& line, int c, int& status) {
  MenuState& m = g_menu;
  for (;;) {
    if (c == 3) {
      m.ntyped = 0;
      fill_line(line, "");
      redraw();
      return false;
    }
    int n = m.ntyped;
    if (c >= 8) {
      const Typed t = put_character(line, c, n);
      if (t == Typed::answer) {
        m.ntyped = std::min<int>(m.ntyped, static_cast<int>(line.size()));
        status = 1;
        return true;
      }
      if (n == 0) {
        fill_line(line, "");
        m.ntyped = 0;
        redraw();
        return false;
      }
    }
    // Pointer buttons 1 and 2 while typing change nothing.
    m.ntyped = n;
    MNUINP(m.cmdtxt, m.prmtxt, line, n, kPromptSegment);
    const Typed t = next_character(c);
    if (t == Typed::no_input) {
      status = 0;
      return true;
    }
    if (t == Typed::closed) {
      status = -1;
      return true;
    }
  }
}

// Typing into the prompt window from the character C: STATUS 1 with the typed line, 0 when
// the wait ended without input, -1 on close; false when the typed text was dropped. The
// window's pages wait meanwhile: its page shows the line entered, not each key.
bool type_line(std::string& line, int c, int& status) {
  control(gfx::kHoldPagesRequest, {kPromptWindow, 1});
  const bool typed = type_characters(line, c, status);
  control(gfx::kHoldPagesRequest, {kPromptWindow, 0});
  return typed;
}

// LEARN picked while not recording: the button's name, typed into the prompt window.
void learn_name() {
  MenuState& m = g_menu;
  constexpr std::string_view kContext = "Learn - Name - Sequence of commands - Learn";
  std::string name;
  for (;;) {
    MNUINP(kContext, "Give button name", name, static_cast<int>(name.size()), kPromptSegment);
    Event e;
    for (;;) {
      e = wait_event();
      if (e.position == 0 || e.cls == kClassClose) break;
      if (e.cls > 2 && !(e.cls == kClassResize || e.cls == kClassRepaint)) continue;
      if ((e.code & 127) == 1 && e.repeat == 1) continue;
      if (look_after(e, event_window())) {
        MNUINP(kContext, "Give button name", name, static_cast<int>(name.size()), kPromptSegment);
        continue;
      }
      break;
    }
    const int c = e.code & 127;
    if (e.position == 0 || e.cls == kClassClose || c == 3) {
      m.ntyped = 0;
      redraw_all();
      return;
    }
    if (c == 2) {
      name.clear();
      continue;
    }
    if (c == 1 || c == m.carriage_return) break;
    if (c == m.line_feed) continue;
    if (c == m.backspace || c == m.del) {
      if (!name.empty()) name.pop_back();
      continue;
    }
    if (c >= 8 && name.size() < static_cast<std::size_t>(kLearnLineLength))
      name.push_back(static_cast<char>(c));
  }
  m.rec_name = fixed(name, kButtonNameLength);
  m.lrnrec[0] = std::string(kLearnLineLength, ' ');
  m.rec_lines = 1;
  m.rec_fill = 1;
  m.ntyped = 0;
  m.recording = 1;
  for (int k = 0; k < m.nbuttn; ++k) {
    if (m.butid[static_cast<std::size_t>(k)] == kLearnId)
      m.buttyp[static_cast<std::size_t>(k)] = -std::abs(m.buttyp[static_cast<std::size_t>(k)]);
  }
  redraw_all();
}

// The screen the menu waits on: open, giving input and still the display (SET GRAPHICS DEVICE
// may have moved the display to another device). Otherwise the menu is turned off.
bool screen_ready() {
  const PictureState& s = state();
  if (s.pruned && s.display_default % 100 != kScreenDevice) return false;
  bool open = false;
  for (int k = 0; k < kSlots; ++k) {
    if (s.sltdev[static_cast<std::size_t>(k)] % 100 == kScreenDevice &&
        (s.sltsta[static_cast<std::size_t>(k)] == kSlotOpen ||
         s.sltsta[static_cast<std::size_t>(k)] == kSlotCurrent))
      open = true;
  }
  return open && g_gives_input != nullptr && g_gives_input();
}

}  // namespace menu_detail

MenuState& menu_state() { return g_menu; }

void pick_needs_display() {
  svc::MSGPUT("PICK INTERFACE NEEDS A DISPLAY: COMMANDS ARE READ AS LINES");
  svc::MSGUSE(1);
}

bool screen_gives_input() { return g_gives_input != nullptr && g_gives_input(); }

// ---- Hand-over ----

void GPIINU(int unit) { g_menu.mnuuni = unit; }

void GPIENA(int& flag) { flag = g_menu.mnuena; }

void GPIPRM(std::string_view prompt, std::string_view mark, std::string_view line) {
  g_menu.prmtxt = fixed(std::string(trimmed(prompt)) + std::string(mark), 50);
  g_menu.cmdtxt = fixed(line, 72);
}

void GPIEXP(int unit, std::string_view deflt, int defflag, std::string_view kind) {
  if (!served(unit)) return;
  g_menu.expflg = 1;
  g_menu.altflg = 0;
  g_menu.expknd = fixed(kind, 100);
  g_menu.expdef = fixed(deflt, 100);
  g_menu.altcur = defflag;
}

void GPIALT(int unit, std::span<const std::string> list, int n, std::string_view valuetext,
            int deflt, int valueflag, int mode) {
  MenuState& m = g_menu;
  m.altflg = 0;
  if (!served(unit)) return;
  const int kept =
      std::clamp(std::min(n, static_cast<int>(list.size())), 0, kMaxAlternatives);
  m.altdsh = valueflag;
  m.expflg = 0;
  m.altflg = 1;
  m.altsrt = mode;
  m.altdef = fixed(valuetext, 100);
  m.altcur = std::min(deflt, kept);
  m.altcnt = kept;
  for (int i = 0; i < kept; ++i) {
    m.altnam[static_cast<std::size_t>(i)] = fixed(list[static_cast<std::size_t>(i)], 30);
    m.altmrk[static_cast<std::size_t>(i)] = 0;
  }
}

void GPIREF() {}

void GPIMNU(int unit, std::string& line, int& status) {
  MenuState& m = g_menu;
  status = 0;
  if (m.mnuena == 0 || unit != m.mnuuni) return;
  if (!screen_ready()) {
    // The display moved to a device without input: questions are read as lines.
    m.mnuena = 0;
    pick_needs_display();
    return;
  }
  if (line.empty()) line.assign(512, ' ');
  if (m.recording != 0 && !m.prmtxt.empty() && m.prmtxt[0] == '#') new_record_line();
  if (m.replay != 0) {
    fill_line(line, m.lrnlin[static_cast<std::size_t>(m.replay_next - 1)]);
    ++m.replay_next;
    m.replay = m.replay_next <= m.replay_last ? 1 : 0;
    status = 1;
  } else {
    // Selects the screen for the panels.
    GPISEL(kScreenDevice);
    INIDEV(kScreenDevice);
    m.ntyped = 0;
    fill_line(line, "");
    control(3, {6});
    redraw_all();
    for (;;) {
      cursors(false);
      control(211, {31, 1});
      control(211, {5});
      const Event e = wait_event();
      if (e.position == 0) {
        status = 0;
        break;
      }
      if ((e.cls == kClassButton && e.repeat == 1) || e.cls == 3 || e.cls == 4) continue;
      const int window = event_window();
      bool motion = false;
      if (e.cls == kClassMotion) {
        if (window != kPictureWindow) continue;
        Panel p;
        MNUSIZ(p.w, p.h, p.unit, p.px, p.py);
        if (std::abs(e.x - m.last_x) <= 5 * p.px && std::abs(e.y - m.last_y) <= 5 * p.py) continue;
        m.last_x = e.x;
        m.last_y = e.y;
        motion = true;
      } else if (e.cls == kClassClose) {
        status = -1;
        break;
      } else if (e.cls == kClassResize) {
        resized();
        continue;
      } else if (e.cls == kClassRepaint) {
        if (window != kPictureWindow) gfx::RDRDWI(window);
        continue;
      }
      int code = 1;
      if (motion) {
        code = 0;
      } else if (screen_input()) {
        code = e.code & 127;
        if (code >= 1 && code <= 7) code = code <= 3 ? code : 0;
      } else if (e.cls == kClassCharacter && locator_character(e.code) >= 8) {
        // On the locator device a button picks; a typed character goes to the prompt window.
        code = locator_character(e.code);
      }
      if (code == 3) {
        fill_line(line, "..");
        status = 1;
        break;
      }
      if (code >= 8) {
        if (type_line(line, code, status)) break;
        continue;
      }
      if (motion) {
        PCKLAB(" ");
        continue;
      }
      // A pick.
      Panel p;
      gfx::SELDWI(window > 0 ? window : kPictureWindow);
      MNUSIZ(p.w, p.h, p.unit, p.px, p.py);
      if (window == kPictureWindow) {
        redraw();
        continue;
      }
      control(3, {5, 1}, {p.px, p.py});
      std::array<std::int32_t, kHitWords> hit{};
      int count = 0;
      // The panels' entries are kept in the menu's buffer.
      menu_buffer(0);
      if (g_input.hit != nullptr) g_input.hit(3, kHitWords, hit, count);
      menu_buffer(1);
      gfx::SELDWI(kPictureWindow);
      const int first = count >= 2 ? hit[1] : 0;
      const int second = count >= 3 ? hit[2] : 0;
      if (first == kAnswerId && second >= 1 && second < m.nanswr && second <= kMaxAlternatives) {
        fill_line(line, m.anstxt[static_cast<std::size_t>(second - 1)]);
        status = 1;
        break;
      }
      if (first == kLearnButtonId && second >= 1 && second <= m.nbuttn) {
        play_button(second, line);
        status = 1;
        break;
      }
      if (first == kLearnId) {
        if (m.recording != 0) {
          stop_recording();
          redraw_all();
        } else {
          learn_name();
        }
        continue;
      }
      if (view_action(first, second)) continue;
      // Not an answer, a button or a view action: no hit.
      redraw();
    }
  }
  if (status == 1) record_answer(line);
  if (m.mnuena != 0 && unit == m.mnuuni) {
    control(211, {31, 0});
    cursors(true);
  }
}

void SetScreenInputHook(bool (*gives_input)()) { g_gives_input = gives_input; }
void SetMenuInput(const MenuInput& input) { g_input = input; }
const MenuInput& menu_input() { return g_input; }

void ConnectMenu() {
  SetMenuInput({.wait = gfx::INWAIT,
                .read_window = gfx::READWI,
                .control = gfx::ECHTOL,
                .hit = gfx::SMPHIT,
                .input_window = gfx::INPDWI});
  cmd::SetMenuHooks({.NITPCK = NITPCK,
                     .GPIINU = GPIINU,
                     .GPIENA = GPIENA,
                     .GPIPRM = GPIPRM,
                     .GPIEXP = GPIEXP,
                     .GPIALT = GPIALT,
                     .GPIMNU = GPIMNU,
                     .GPIREF = GPIREF});
}

void menu_handover_reset_for_tests() {
  g_menu = MenuState{};
  g_input = MenuInput{};
  g_gives_input = nullptr;
  g_names_open = false;
  g_label = false;
  picture_windows_reset_for_tests();
}

}  // namespace pic
