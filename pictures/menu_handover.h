// The on-screen command menu of the PICK interface: the hand-over from the command input
// library (what is about to be asked), the menu itself (GPIMNU: shows the question, waits in the
// screen's windows and answers one line), the panels it draws, the button table with its learned
// command sequences, and the interactive start (NITPCK, NITLRN).
//
//   pic::GPIPRM("#", " ", " ");            // the command reader, before a command word
//   pic::GPIALT(unit, words, n, " ", -1, 0, 1);
//   pic::GPIMNU(unit, line, istat);         // 1: LINE holds the answer
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pic {

inline constexpr int kMaxAlternatives = 100;
inline constexpr int kMaxButtons = 60;
inline constexpr int kMaxLearnLines = 200;
inline constexpr int kMaxRecordLines = 20;
inline constexpr int kLearnLineLength = 80;
inline constexpr int kButtonNameLength = 8;

// Identifiers (first names) of the menu's pickable elements.
inline constexpr int kAnswerId = 4094, kLearnButtonId = 4093, kLearnId = 4086;
// The view actions of the three-dimensional picture (no button of the program carries them):
// redraw, fit, cross-hair zoom in and out, rotate, views along model x, y and z, the reset view,
// a drawing routine registered by name ("VEMO-DRAWRUT", given the second name), pan.
inline constexpr int kRedrawId = 4092, kFitId = 4090, kZoomInId = 4089, kZoomOutId = 4088,
                     kRotateId = 4087, kAlongXId = 4079, kAlongYId = 4078, kAlongZId = 4077,
                     kResetViewId = 4076, kDrawingId = 4075, kPanId = 4074;

// The menu's run-wide state: the hand-over words, the typing and pick state, the answers of
// the alternatives panel, the button table, the recording and replay, the interactive start.
struct MenuState {
  // Hand-over.
  int mnuena = 0;
  int mnuopn = 0;
  int mnuuni = -1;
  std::string prmtxt = std::string(50, ' ');
  std::string cmdtxt = std::string(72, ' ');
  int expflg = 0;
  std::string expdef = std::string(100, ' ');
  std::string expknd = std::string(100, ' ');
  int altflg = 0, altdsh = 0, altsrt = 0, altcnt = 0, altcur = -1;
  std::array<std::string, kMaxAlternatives> altnam{};
  std::array<int, kMaxAlternatives> altmrk{};
  std::string altdef = std::string(100, ' ');
  // Editing characters.
  int backspace = 8, carriage_return = 13, del = 127, line_feed = 10, tab = 9;
  // The wait: input device list (211 on the screen, else 201), typing, the last pointer
  // position recorded in the picture area, the redraw request of the view actions.
  std::array<std::int32_t, 3> mnudev{201, -1, -1};
  int ntyped = 0;
  float last_x = 0, last_y = 0;
  int redraw_request = 0;
  // Answers of the alternatives panel.
  std::array<std::string, kMaxAlternatives> anstxt{};
  int nanswr = 1;
  // Button table.
  int nbuttn = 0, nbutpr = 0, nlrnln = 0, buttons_before_learn = 0;
  std::array<int, kMaxButtons> buttyp{}, butid{}, butfst{}, butnln{};
  std::array<std::string, kMaxButtons> butnam{};
  std::array<std::string, kMaxLearnLines> lrnlin{};
  // Recording and replay.
  std::array<std::string, kMaxRecordLines> lrnrec{};
  int rec_lines = 0, rec_fill = 1, recording = 0;
  std::string rec_name;
  int replay = 0, replay_next = 0, replay_last = 0;
  // Interactive start.
  int started = 0;
  std::array<int, 2> buffers{};
  int buffer_flag = 0;
  std::array<std::int32_t, 4> tables{};
};
MenuState& menu_state();

// ---- Hand-over from the command input library ----
// Switches the menu interface on (MODE 1) or off (any other MODE).
void NITPCK(int mode);
// Records UNIT as the command input unit the menu serves.
void GPIINU(int unit);
// FLAG = 1 when the menu is enabled, else 0.
void GPIENA(int& flag);
// The prompt (TEXT1 to its last non-blank, then TEXT2, 50 characters) and the accepted
// command text (72 characters).
void GPIPRM(std::string_view prompt, std::string_view mark, std::string_view line);
// The next answer is a free value of KIND ("Text", "Integer", "Real") with DEFAULT (DEFFLAG 0
// valid, -1 none).
void GPIEXP(int unit, std::string_view deflt, int defflag, std::string_view kind);
// The alternatives of the next answer (the first 100 of N) with the default entry (-1 none,
// 0 not an alternative) and, when VALUEFLAG is 1, the default text DEFTXT; SORT 1 ranked.
void GPIALT(int unit, std::span<const std::string> list, int n, std::string_view valuetext,
            int deflt, int valueflag, int mode);
// STATUS 0: the menu is off or serves another unit, the caller reads LINE itself; 1: LINE holds
// the answer; -1: the screen was closed.
void GPIMNU(int unit, std::string& line, int& status);
// Refreshes the menu after a read (nothing to do).
void GPIREF();

// Fills the command input's menu table (cmd::SetMenuHooks) with the calls above; the program's
// start-up calls it before the command input reads.
void ConnectMenu();
// Whether the screen gives input (a display or an event script): the program fills it at
// start-up from the screen driver. Without it the screen gives none.
void SetScreenInputHook(bool (*gives_input)());

// ---- Where the menu waits ----
// The input calls of the graphics library the wait uses; empty entries give no input (the
// wait answers 0). The program's start-up fills them; tests put an event source in their place.
struct MenuInput {
  // Waits on TOOLS (ended by -1); the position of the firing tool, 0 when none fired.
  int (*wait)(float timeout, std::span<const std::int32_t> tools, std::span<std::int32_t> iarr,
              int ni, std::span<float> rarr, int nr) = nullptr;
  void (*read_window)(int& window) = nullptr;
  void (*control)(int tool, std::span<const std::int32_t> iarr, int ni,
                  std::span<const float> rarr, int nr) = nullptr;
  void (*hit)(int tool, int wanted, std::span<std::int32_t> words, int& count) = nullptr;
  void (*input_window)(int first, int second) = nullptr;
};
void SetMenuInput(const MenuInput& input);
[[nodiscard]] const MenuInput& menu_input();

// ---- Panels ----
void MNUBTN();
void MNUPRM(std::string_view line, int ntyped, int segment);
void MNUINP(std::string_view context, std::string_view prompt, std::string_view line, int ntyped,
            int segment);
void MNUALT();
void PCKLAB(std::string_view text);
void ANSBEG();
void ANSNAM(std::string_view text, int length);
void ANSEND();
void ANSFIN();
void ANSVIS();
// The alternatives I (from 0) in the order the panel shows them when sorted: "END", "#",
// "DELETE", "EXIT" last in that order, the others first by their 30-character texts.
void ranked_order(std::span<const std::string> names, int n, std::span<int> order);
// Adds a panel button (type 1) NAME with identifier IDENT; refused past 60 buttons.
void SYSBUT(std::string_view name, int ident);
// Adds a learn button NAME of the N LINES (the start-up set, then the button bar); refused
// past 60 buttons or 200 lines. Answers whether it was added.
bool LRNBUT(std::string_view name, std::span<const std::string> lines, int n);
// The learn set-up: LEARN and the start-up learn buttons ";", "..", "//".
void NITLRN();

// ---- Picture windows ----
void PWDDEF(int w, int host, int parent, int corner, int pcorner, int colour, int unit,
            int wmode, int hmode, int width, int height, int xoff, int yoff);
// Creates the device windows of the defined picture windows 2 and up.
void PWDOPN();
// Places the defined picture windows 2 and up on the screen.
void PWDSIZ();
// Releases the screen (IDEV 72) when it is open and current, so that it is opened again.
void RLSSCR(int idev);
struct PictureWindow {
  int defined = 0, host = 0, parent = 0, corner = 0, pcorner = 0, colour = 0, unit = 0;
  int wmode = 0, hmode = 0, width = 0, height = 0, xoff = 0, yoff = 0;
  int xlo = 0, xhi = 0, ylo = 0, yhi = 0;
};
inline constexpr int kPictureWindows = 30;
[[nodiscard]] const PictureWindow& picture_window(int w);

// The screen window's corners x1, x2, y1, y2 (percent of the screen) for a "WINDOW-SIZE" of
// SIZE (held to 40..100) when GIVEN, else the default place.
[[nodiscard]] std::array<int, 4> window_corners(bool given, std::int32_t size);
// The clearing of a new picture empties the menu's pick bookkeeping.
void reset_pick_tables();
// The severity-1 line of a PICK interface without a display that gives input.
void pick_needs_display();
// Whether the screen gives input (through the program's hook).
[[nodiscard]] bool screen_gives_input();

// Back to the switched-off state (tests).
void menu_handover_reset_for_tests();
void picture_windows_reset_for_tests();

}  // namespace pic
