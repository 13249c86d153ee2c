// The screen menu: the hand-over from the command input, the answers of the panels, typing,
// the learned buttons and the interactive start, on the headless screen with a queue of events
// in place of the screen's input.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "devices/screen/drvwsc.h"
#include "graphics/gfxdwin.h"
#include "pictures/menu_handover.h"
#include "pictures/picstate.h"
#include "pictures/vemo.h"
#include "platform/screen.h"
#include "services/switches.h"
#include "tests/pictures/picture_fixture.h"
#include "tests/support/menu_frames.h"

namespace {

using pic::menu_state;

constexpr int kTerminal = 5, kFile = 12;

struct FakeEvent {
  int cls = 1, code = 1, repeat = 0, window = 5;
  float x = 0, y = 0;
  std::array<std::int32_t, 3> hit{};  // segment, first and second name; {} no hit
};

struct Source {
  std::deque<FakeEvent> events;
  FakeEvent last;
  int waits = 0;
};
Source& source() {
  static Source s;
  return s;
}

// What reached the screen's windows, in order: 'c' a window cleared, 'l' a polyline, 'p' a
// polygon, 't' a text; 'w' a wait of the menu (its window word the class it answered).
struct Drawn {
  char what;
  int window;
  int colour = 0;  // of a polyline
};
std::vector<Drawn>& drawn() {
  static std::vector<Drawn> d;
  return d;
}
int& selected_window() {
  static int w = 0;
  return w;
}
// The screen's own window side, with every clear and drawing noted in drawn().
const dev::wsc::WindowSide& noting_side() {
  static const dev::wsc::WindowSide side = [] {
    dev::wsc::WindowSide s = dev::wsc::screen_side();
    s.select_window = [](int w) {
      selected_window() = w;
      dev::wsc::screen_side().select_window(w);
    };
    s.clear_window = [](int w) {
      drawn().push_back({'c', w});
      dev::wsc::screen_side().clear_window(w);
    };
    s.polyline = [](std::span<const int> x, std::span<const int> y, dev::wsc::Pen pen) {
      drawn().push_back({'l', selected_window(), pen.colour});
      dev::wsc::screen_side().polyline(x, y, pen);
    };
    s.polygon = [](std::span<const int> x, std::span<const int> y, int colour, int mode) {
      drawn().push_back({'p', selected_window()});
      dev::wsc::screen_side().polygon(x, y, colour, mode);
    };
    s.text = [](std::string_view chars, const dev::wsc::TextRecord& r, int angle, bool draw) {
      if (draw) drawn().push_back({'t', selected_window()});
      return dev::wsc::screen_side().text(chars, r, angle, draw);
    };
    return s;
  }();
  return side;
}

FakeEvent key(int c) { return {.cls = 2, .code = c, .window = 2}; }
// A key on the locator device: a text word, the character followed by three blanks.
FakeEvent locator_key(int c) { return {.cls = 2, .code = (c << 24) | 0x202020, .window = 2}; }
FakeEvent button(int b, int window = 5) { return {.cls = 1, .code = b, .window = window}; }
FakeEvent pick(int first, int second, int window = 5) {
  return {.cls = 1, .code = 1, .window = window, .hit = {10, first, second}};
}

void install_source() {
  source() = Source{};
  pic::SetMenuInput(
      {.wait = [](float, std::span<const std::int32_t>, std::span<std::int32_t> ia, int,
                  std::span<float> ra, int) {
         ++source().waits;
         if (source().events.empty()) return 0;
         source().last = source().events.front();
         source().events.pop_front();
         drawn().push_back({'w', source().last.cls});
         ia[0] = source().last.code;
         ia[1] = source().last.cls;
         ia[3] = source().last.repeat;
         ra[0] = source().last.x;
         ra[1] = source().last.y;
         return 1;
       },
       .read_window = [](int& w) { w = source().last.window; },
       .control = [](int, std::span<const std::int32_t>, int, std::span<const float>, int) {},
       .hit = [](int, int, std::span<std::int32_t> words, int& count) {
         count = source().last.hit[1] != 0 ? 3 : 0;
         for (int k = 0; k < 3; ++k) words[k] = source().last.hit[k];
       }});
}

class MenuTest : public pictest::PictureTest {
 protected:
  void SetUp() override {
    reset();
    plat::screen_force_headless(true);
    install_source();
  }
  void TearDown() override {
    dev::set_window_side(nullptr);
    plat::screen_force_headless(false);
    PictureTest::TearDown();
  }
  // The start of the PICK interface on the headless screen that gives input.
  static void start_menu() {
    pic::SetScreenInputHook([] { return true; });
    start(72);
    pic::NITP3("TEST");
    pic::NITLRN();
    pic::GPIINU(kTerminal);
    pic::NITPCK(1);
    ASSERT_EQ(menu_state().mnuena, 1) << messages();
  }
  static std::string ask(std::vector<FakeEvent> events, int& status, std::size_t room = 512) {
    source().events.assign(events.begin(), events.end());
    std::string line(room, ' ');
    pic::GPIMNU(kTerminal, line, status);
    return line.substr(0, line.find_last_not_of(' ') + 1);
  }
  static void command_question(std::vector<std::string> words) {
    pic::GPIPRM("#", " ", " ");
    pic::GPIALT(kTerminal, words, static_cast<int>(words.size()), " ", -1, 0, 1);
  }
  // Events typed into the prompt window: the answer they give and how many characters it holds.
  struct TypedCase {
    std::vector<FakeEvent> events;
    std::string answer;
    int typed;
  };
  static void expect_typed(const std::vector<TypedCase>& cases) {
    for (const TypedCase& c : cases) {
      int status = 0;
      EXPECT_EQ(ask(c.events, status), c.answer);
      EXPECT_EQ(status, 1) << c.answer;
      EXPECT_EQ(menu_state().ntyped, c.typed) << c.answer;
    }
  }
};

TEST_F(MenuTest, HandOverKeepsTheTerminalQuestionOnly) {
  start_menu();
  pic::GPIPRM("#", " ", " ");
  EXPECT_EQ(menu_state().prmtxt, "# " + std::string(48, ' '));
  EXPECT_EQ(menu_state().cmdtxt, std::string(72, ' '));
  pic::GPIPRM(std::string(60, 'P') + "   ", "?", "DEFINE");
  EXPECT_EQ(menu_state().prmtxt, std::string(50, 'P'));
  EXPECT_EQ(menu_state().cmdtxt.substr(0, 7), "DEFINE ");

  const std::vector<std::string> words = {"LIST", "EXIT"};
  pic::GPIALT(kTerminal, words, 2, " ", 2, 0, 1);
  ASSERT_EQ(menu_state().altflg, 1);
  // A command input file's reader: nothing changes but the alternatives flag.
  const std::vector<std::string> others = {"A"};
  pic::GPIEXP(kFile, "7", 0, "Integer");
  EXPECT_EQ(menu_state().expflg, 0);
  EXPECT_EQ(menu_state().altflg, 1);
  pic::GPIALT(kFile, others, 1, " ", 1, 0, 1);
  EXPECT_EQ(menu_state().altflg, 0);
  EXPECT_EQ(menu_state().altnam[0].substr(0, 5), "LIST ");
  int status = 9;
  std::string line(512, ' ');
  pic::GPIMNU(kFile, line, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(source().waits, 0);

  // More alternatives than the menu holds: the first 100.
  std::vector<std::string> many(101, "X");
  many[99] = "LAST";
  pic::GPIALT(kTerminal, many, 101, " ", 101, 0, 0);
  EXPECT_EQ(menu_state().altcnt, 100);
  EXPECT_EQ(menu_state().altcur, 100);
  pic::MNUALT();
  EXPECT_EQ(menu_state().nanswr, 101);
}

TEST_F(MenuTest, DisabledMenuAnswersNothing) {
  pic::GPIINU(kTerminal);
  int flag = 9, status = 9;
  pic::GPIENA(flag);
  EXPECT_EQ(flag, 0);
  std::string line(512, ' ');
  pic::GPIMNU(kTerminal, line, status);
  EXPECT_EQ(status, 0);
}

TEST_F(MenuTest, WithoutInputTheMenuStaysOffWithOneLine) {
  pic::SetScreenInputHook([] { return false; });
  start(72);
  pic::NITP3("TEST");
  pic::GPIINU(kTerminal);
  pic::NITPCK(1);
  EXPECT_EQ(menu_state().mnuena, 0);
  EXPECT_NE(messages().find("PICK INTERFACE NEEDS A DISPLAY"), std::string::npos) << messages();
}

TEST_F(MenuTest, RankedOrderAndTheAnswersOfThePanel) {
  const std::vector<std::string> names = {"EXIT", "LIST", "DELETE", "ADD", "END"};
  std::array<int, 5> order{};
  pic::ranked_order(names, 5, order);
  std::vector<std::string> shown;
  for (int i : order) shown.push_back(pic::menu_entry_text(names[static_cast<std::size_t>(i)], false));
  EXPECT_EQ(shown, (std::vector<std::string>{"Add", "List", "End", "Delete", "Exit"}));
  EXPECT_EQ(pic::menu_entry_text("TIME-SERIES", false), "Time series");
  EXPECT_EQ(pic::menu_entry_text("TIME-SERIES", true), "Time-series");
  EXPECT_EQ(pic::menu_entry_text("#", false), "#");

  start_menu();
  const std::vector<std::string> alts = {"SPECTRUM", "TIME-SERIES", "RAINFLOW"};
  pic::GPIPRM("Give kind", "?", "DEFINE");
  pic::GPIALT(kTerminal, alts, 3, " ", 3, 0, 0);
  pic::MNUALT();
  const auto& m = menu_state();
  ASSERT_EQ(m.nanswr, 5);  // three alternatives and the bottom entry
  EXPECT_EQ(m.anstxt[1].substr(0, 12), "TIME-SERIES ");
  EXPECT_EQ(m.anstxt[3].substr(0, 9), "RAINFLOW ");
  int status = 0;
  EXPECT_EQ(ask({pick(pic::kAnswerId, 2)}, status), "TIME-SERIES");
  EXPECT_EQ(status, 1);
  EXPECT_EQ(ask({pick(pic::kAnswerId, 4)}, status), "RAINFLOW");
}

// An entry that would run past its button's right edge at the panel's character size is drawn
// smaller: in a narrowed alternatives panel the longest entries (18 characters) keep their
// letters inside their frames on the panel's page, as ImageMagick reads it.
TEST_F(MenuTest, EntriesOfANarrowPanelShrinkToFitTheirButtons) {
  start_menu();
  gfx::RSZDWI(5, 70, 556, 1);
  const std::vector<std::string> alts = {"TIME-SERIES-COMBINATION", "SMOOTHING-OF-SPECTRUM", "SEASTATE-DURATION"};
  pic::GPIPRM("Give kind", "?", "DEFINE");
  pic::GPIALT(kTerminal, alts, 3, " ", 2, 0, 0);
  pic::MNUALT();
  ASSERT_TRUE(plat::screen_write_png(5, "panel.png"));
  const mxtest::Image im = mxtest::read_image("panel.png");
  ASSERT_EQ(im.width, 70);
  EXPECT_EQ(mxtest::letters_outside_frames(im), std::vector<std::string>{});
}

TEST_F(MenuTest, TypingIntoThePromptWindow) {
  start_menu();
  command_question({"LIST", "EXIT"});
  expect_typed({
      {{key('A'), key('B'), key(8), key('C'), key(13)}, "AC", 2},
      {{key('A'), key(10), key('B'), key(13)}, "AB", 2},
      {{key('A'), key(' '), key(9), key('B'), key(13)}, "A  B", 4},
      {{key(8), key('X'), key(13)}, "X", 1},
      {{button(3)}, "..", 0},
      // A click in the picture area answers nothing; the next key does.
      {{button(1, 3), key('E'), key(13)}, "E", 1},
  });
  // A line longer than the caller's buffer stops at its length.
  std::vector<FakeEvent> long_line(600, key('Z'));
  long_line.push_back(key(13));
  int status = 0;
  EXPECT_EQ(ask(long_line, status, 512), std::string(512, 'Z'));
}

// A line typed past the input box scrolls inside it: its last characters stand at the box's
// right edge and nothing typed runs on into the window's right quarter.
TEST_F(MenuTest, ALongTypedLineScrollsInsideTheInputBox) {
  start_menu();
  command_question({"LIST", "EXIT"});
  int status = 0;
  (void)ask(std::vector<FakeEvent>(150, key('W')), status);  // the last wait answers nothing
  ASSERT_EQ(menu_state().ntyped, 150);
  const std::filesystem::path dir = mxtest::make_scratch_dir("pic_long_line");
  ASSERT_TRUE(plat::screen_write_png(2, (dir / "prompt.png").string()));
  const mxtest::Image im = mxtest::read_image(dir / "prompt.png");
  std::filesystem::remove_all(dir);
  ASSERT_GT(im.width, 100);
  // Text pixels (black) of the typed line, the window's lower half, in columns [from, to).
  const auto text_pixels = [&im](int from, int to) {
    int n = 0;
    for (int y = im.height / 2; y < im.height; ++y)
      for (int x = from; x < to; ++x) n += im.at(x, y) == 0 ? 1 : 0;
    return n;
  };
  const int box_right = 3 * im.width / 4;
  EXPECT_EQ(text_pixels(box_right, im.width), 0);
  EXPECT_GT(text_pixels(box_right - im.width / 40, box_right), 0);
}

// On the locator device a pointer button picks (every button counts as the first), and a key
// types into the prompt window, where a blank or a tab ends the word typed so far.
TEST_F(MenuTest, OnTheLocatorDeviceABlankEndsTheTypedAnswer) {
  start_menu();
  menu_state().mnudev = {201, -1, -1};
  command_question({"LIST", "EXIT"});
  expect_typed({
      {{locator_key('A'), locator_key('B'), locator_key(' '), locator_key('C')}, "AB", 2},
      {{locator_key('A'), locator_key(9), locator_key('B')}, "A", 1},
      {{locator_key('L'), locator_key('X'), locator_key(8), locator_key('I'), locator_key(13)}, "LI", 2},
      {{locator_key('A'), locator_key(10), locator_key('B'), locator_key(' ')}, "AB", 2},
      // The third button is a pick on this device, not "..".
      {{{.cls = 1, .code = 3, .window = 5, .hit = {10, pic::kAnswerId, 2}}}, "EXIT", 0},
  });
}

// A resize clears the screen and draws the button panel, the button bar, the prompt window and
// the alternatives panel again before the menu waits for the next event.
TEST_F(MenuTest, AResizeRedrawsEveryPanel) {
  start_menu();
  command_question({"LIST", "EXIT"});
  dev::set_window_side(&noting_side());
  drawn().clear();
  int status = 0;
  EXPECT_EQ(ask({{.cls = 11, .code = 0, .window = 1}, key('R'), key(13)}, status), "R");
  const auto resize = std::find_if(drawn().begin(), drawn().end(),
                                   [](const Drawn& d) { return d.what == 'w' && d.window == 11; });
  ASSERT_NE(resize, drawn().end());
  const auto next = std::find_if(resize + 1, drawn().end(), [](const Drawn& d) { return d.what == 'w'; });
  ASSERT_NE(next, drawn().end());
  const auto first_wait = std::find_if(drawn().begin(), drawn().end(), [](const Drawn& d) { return d.what == 'w'; });
  // What window W shows: the drawing after its last clear, in the drawing up to END.
  const auto shown = [](std::vector<Drawn>::iterator begin, std::vector<Drawn>::iterator end, int w) {
    int last_clear = -1;
    for (auto d = begin; d != end; ++d)
      if (d->what == 'c' && d->window == w) last_clear = static_cast<int>(d - begin);
    if (last_clear < 0) return -1;
    int n = 0;
    for (auto d = begin + last_clear; d != end; ++d) n += d->window == w && d->what != 'c' && d->what != 'w' ? 1 : 0;
    return n;
  };
  // Each panel shows after the resize all it showed when the question began.
  for (const int w : {2, 5, 6, 7}) {
    const int before = shown(drawn().begin(), first_wait, w);
    EXPECT_GT(before, 0) << "window " << w;
    EXPECT_EQ(shown(resize + 1, next, w), before) << "window " << w;
  }
}

// A learned button in the bar has its text in the text colour at the command question only;
// at any other question it is greyed.
TEST_F(MenuTest, TheButtonBarIsGreyedExceptAtTheCommandQuestion) {
  start_menu();
  const std::array<std::string, 1> line = {"LIST"};
  ASSERT_TRUE(pic::LRNBUT("MINE", line, 1));
  ASSERT_EQ(menu_state().buttyp[4], 3);
  dev::set_window_side(&noting_side());
  const std::vector<std::string> words = {"LIST", "EXIT"};
  // The colours of the lines drawn in the bar before the wait of a question with PROMPT.
  const auto bar = [&](const char* prompt) {
    pic::GPIPRM(prompt, " ", " ");
    pic::GPIALT(kTerminal, words, 2, " ", -1, 0, 1);
    drawn().clear();
    int status = 0;
    ask({key('X'), key(13)}, status);
    std::vector<int> colours;
    for (const Drawn& d : drawn()) {
      if (d.what == 'w') break;
      if (d.what == 'l' && d.window == 7) colours.push_back(d.colour);
    }
    return colours;
  };
  const std::vector<int> command = bar("#");
  const std::vector<int> other = bar("Give name");
  const int text = pic::state().colmap[static_cast<std::size_t>(pic::state().menu_colours[3] - 1)];
  ASSERT_GE(text, 0);
  EXPECT_NE(std::find(command.begin(), command.end(), text), command.end());
  EXPECT_EQ(std::find(other.begin(), other.end(), text), other.end());
  EXPECT_FALSE(other.empty());
}

TEST_F(MenuTest, CloseAndTheEndOfInput) {
  start_menu();
  command_question({"LIST"});
  int status = 0;
  ask({{.cls = 13, .code = 0, .window = 1}}, status);
  EXPECT_EQ(status, -1);
  ask({}, status);
  EXPECT_EQ(status, 0);
  ask({key('A')}, status);
  EXPECT_EQ(status, 0);
  // A resize redraws and the menu goes on waiting.
  EXPECT_EQ(ask({{.cls = 11, .code = 0, .window = 1}, key('R'), key(13)}, status), "R");
}

TEST_F(MenuTest, LearnRecordsAndReplaysAButton) {
  start_menu();
  const auto& m = menu_state();
  ASSERT_EQ(m.nbuttn, 4);
  ASSERT_EQ(m.nbutpr, 4);
  int status = 0;
  command_question({"LIST", "EXIT"});
  // The start-up button "//" answers an empty line, ".." two dots.
  EXPECT_EQ(ask({pick(pic::kLearnButtonId, 4, 6)}, status), "");
  EXPECT_EQ(status, 1);
  EXPECT_EQ(ask({pick(pic::kLearnButtonId, 3, 6)}, status), "..");
  // LEARN, then the third pointer button: no recording.
  ask({pick(pic::kLearnId, 1, 6), button(3), key('L'), key(13)}, status);
  EXPECT_EQ(m.recording, 0);
  EXPECT_EQ(m.buttyp[0], 1);
  // LEARN, a name, the first button; then two commands; then LEARN again.
  EXPECT_EQ(ask({pick(pic::kLearnId, 1, 6), key('A'), key('B'), button(1), key('L'),
                 key('I'), key(13)},
                status),
            "LI");
  EXPECT_EQ(m.recording, 1);
  EXPECT_EQ(m.buttyp[0], -1);
  pic::GPIPRM("Give name", "?", "LI");
  EXPECT_EQ(ask({pick(pic::kAnswerId, 1)}, status).empty(), false);
  command_question({"LIST", "EXIT"});
  EXPECT_EQ(ask({pick(pic::kLearnId, 1, 6), pick(pic::kAnswerId, 1)}, status), "LIST");
  ASSERT_EQ(m.nbuttn, 5);
  EXPECT_EQ(m.butnam[4], "AB      ");
  EXPECT_EQ(m.buttyp[4], 3);
  EXPECT_EQ(m.recording, 0);
  // The replay answers the recorded lines one per question.
  const std::string first = m.lrnlin[static_cast<std::size_t>(m.butfst[4] - 1)];
  EXPECT_EQ(first.substr(0, 3), "LI ");
  EXPECT_EQ(ask({pick(pic::kLearnButtonId, 5, 7)}, status).substr(0, 2), "LI");
  // Stopping at once adds no button; a long name is cut to 8.
  command_question({"LIST"});
  ask({pick(pic::kLearnId, 1, 6), key('L'), key('O'), key('N'), key('G'), key('N'), key('A'),
       key('M'), key('E'), key('S'), key(13), pick(pic::kLearnId, 1, 6), key('Q'), key(13)},
      status);
  EXPECT_EQ(m.nbuttn, 5);
  EXPECT_EQ(m.recording, 0);
  // The long name with a recorded answer: the button's name is cut to 8.
  ask({pick(pic::kLearnId, 1, 6), key('L'), key('O'), key('N'), key('G'), key('N'), key('A'),
       key('M'), key('E'), key('S'), key(13), key('Q'), key(13)},
      status);
  command_question({"LIST"});
  ask({pick(pic::kLearnId, 1, 6), pick(pic::kAnswerId, 1)}, status);
  ASSERT_EQ(m.nbuttn, 6);
  EXPECT_EQ(m.butnam[5], "LONGNAME");
}

TEST_F(MenuTest, RecordingStopsAtTwentyLinesAndButtonsAtSixty) {
  start_menu();
  auto& m = menu_state();
  command_question({"LIST"});
  int status = 0;
  ask({pick(pic::kLearnId, 1, 6), key('N'), button(1), key('A'), key(13)}, status);
  ASSERT_EQ(m.recording, 1);
  for (int k = 0; k < 25 && m.recording != 0; ++k) {
    command_question({"LIST"});
    ask({key('A'), key(13)}, status);
  }
  EXPECT_EQ(m.recording, 0);
  EXPECT_EQ(m.nbuttn, 5);
  EXPECT_EQ(m.butnln[4], 20);
  EXPECT_NE(messages().find("20 LINES"), std::string::npos);
  const std::array<std::string, 1> one = {"X"};
  while (m.nbuttn < pic::kMaxButtons) ASSERT_TRUE(pic::LRNBUT("B", one, 1));
  EXPECT_FALSE(pic::LRNBUT("B", one, 1));
  pic::SYSBUT("C", 4086);
  EXPECT_EQ(m.nbuttn, pic::kMaxButtons);
  // The full bar is still drawn.
  pic::MNUBTN();
}

TEST_F(MenuTest, WindowCornersAndASecondStart) {
  struct Case {
    bool given;
    int size;
    std::array<int, 4> corners;
  };
  for (const Case& c : {Case{true, 70, {4, 101, 15, 85}}, Case{true, 30, {2, 58, 30, 70}},
                        Case{true, 120, {5, 144, 0, 100}}, Case{false, 0, {10, 125, 20, 100}}}) {
    EXPECT_EQ(pic::window_corners(c.given, c.size), c.corners) << c.size;
  }
  start_menu();
  const auto buffers = menu_state().buffers;
  const auto tables = menu_state().tables;
  pic::NITPCK(0);
  EXPECT_EQ(menu_state().mnuena, 0);
  pic::NITPCK(1);
  EXPECT_EQ(menu_state().mnuena, 1);
  EXPECT_EQ(menu_state().buffers, buffers);
  EXPECT_EQ(menu_state().tables, tables);
}

// The prompt line is 10 mm high and the pick label 30 mm wide on a host of any shape: each
// axis takes its own pixels per millimetre, not one worked out from the width and the height
// together (which holds for a square host only).
TEST_F(MenuTest, PromptLineAndPickLabelKeepTheirMillimetresOnAnyHost) {
  start_menu();
  const plat::ScreenSize z = plat::screen_size();
  const double px_per_mm = static_cast<double>(z.width) / z.width_mm;
  for (const std::array<int, 2> host : {std::array{600, 600}, {900, 600}, {1176, 818}, {600, 900}}) {
    gfx::SELDWI(1);
    gfx::RSZDWI(1, static_cast<float>(host[0]), static_cast<float>(host[1]), 1);
    pic::PWDSIZ();
    const pic::PictureWindow& prompt = pic::picture_window(2);
    const pic::PictureWindow& label = pic::picture_window(4);
    EXPECT_NEAR(prompt.yhi - prompt.ylo, 10 * px_per_mm, 1.0) << host[0] << " x " << host[1];
    EXPECT_NEAR(label.xhi - label.xlo, 30 * px_per_mm, 1.0) << host[0] << " x " << host[1];
  }
}

// Menu elements draw into fixed segments; any other kind takes the next number of a counter
// the start of the interface sets to 100; while the menu is off every element is segment 1.
TEST_F(MenuTest, MenuElementsTakeTheirSegments) {
  pic::GPIINU(kTerminal);
  for (int kind : {1, 5, 12}) EXPECT_EQ(pic::MNUSEG(kind), 1) << kind;
  start_menu();
  const int fixed[] = {3, 2, 5, 6, 7, 8, 9, 10, 11};
  for (int kind = 1; kind <= 9; ++kind) EXPECT_EQ(pic::MNUSEG(kind), fixed[kind - 1]) << kind;
  pic::state().menu_segment_counter = 100;
  EXPECT_EQ(pic::MNUSEG(0), 100);
  EXPECT_EQ(pic::MNUSEG(10), 101);
  EXPECT_EQ(pic::MNUSEG(3), 5);
  EXPECT_EQ(pic::MNUSEG(-4), 102);
}

}  // namespace
