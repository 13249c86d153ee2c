// Event scripts: good lines and their events, refused lines and their line numbers, the close of
// a spent script, and a script read twice.
#include "devices/screen/evscript.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "tests/support/test_support.h"

using dev::BoxAnswer;
using dev::EventKind;
using dev::EventScript;
using dev::ScriptEvent;
using dev::ScriptFault;

namespace {

// Builds an expected event for comparison with the parser's. What value means depends on kind: the
// button for press and release, the character or key code, or the BoxAnswer cast to int; width and
// height keep their defaults.
ScriptEvent ev(EventKind kind, int window, int value = 0, double x = 0, double y = 0) {
  ScriptEvent e;
  e.kind = kind;
  e.window = window;
  e.value = value;
  e.x = x;
  e.y = y;
  return e;
}

// Uses EXPECT, not ASSERT, so a refused line is reported with its fault text and the remaining
// table rows still run. The name "t.evs" only labels messages; no file is opened.
std::vector<ScriptEvent> parsed(std::string_view text) {
  EventScript s;
  ScriptFault f;
  EXPECT_TRUE(s.parse(text, "t.evs", f)) << text << " -> " << f.text();
  return s.events();
}

TEST(EventScript, GoodLinesGiveTheirEvents) {
  // The only kind here that carries a size, which ev cannot set. Window 30 and height 1 sit on the
  // limits of their ranges.
  ScriptEvent resize = ev(EventKind::resize, 30);
  resize.width = 640;
  resize.height = 1;
  const struct {
    const char* line;
    std::vector<ScriptEvent> events;
  } cases[] = {
      {"press 1 1 0.25 0.75", {ev(EventKind::press, 1, 1, 0.25, 0.75)}},
      {"  release\t2 3 1 0  ", {ev(EventKind::release, 2, 3, 1.0, 0.0)}},
      {"move 30 0.5 1e-1", {ev(EventKind::motion, 30, 0, 0.5, 0.1)}},
      {"char 1 a", {ev(EventKind::character, 1, 'a')}},
      {"char 1 5", {ev(EventKind::character, 1, '5')}},
      {"char 1 #", {ev(EventKind::character, 1, '#')}},
      {"code 4 32", {ev(EventKind::character, 4, ' ')}},
      {"text 2 a b", {ev(EventKind::character, 2, 'a'), ev(EventKind::character, 2, ' '),
                      ev(EventKind::character, 2, 'b')}},
      {"text 2  #\r", {ev(EventKind::character, 2, ' '), ev(EventKind::character, 2, '#')}},
      {"fkey 3 16", {ev(EventKind::function_key, 3, 16)}},
      {"key 3 pageup", {ev(EventKind::other_key, 3, 33)}},
      {"key 3 help", {ev(EventKind::other_key, 3, 47)}},
      {"key 3 37", {ev(EventKind::other_key, 3, 37)}},
      {"resize 30 640 1", {resize}},
      {"expose 7", {ev(EventKind::expose, 7)}},
      {"close 1", {ev(EventKind::close, 1)}},
      {"answer yes", {ev(EventKind::answer, 0, static_cast<int>(BoxAnswer::yes))}},
      {"answer ok", {ev(EventKind::answer, 0, static_cast<int>(BoxAnswer::ok))}},
      {"answer no", {ev(EventKind::answer, 0, static_cast<int>(BoxAnswer::no))}},
      {"# press 1 1 0 0\n\n   \n\t# x\n", {}},
  };
  // A line may give no event, one or several. In "text 2  #\r" the first blank ends the window
  // number, the second is text, and the carriage return is dropped, which leaves two events.
  for (const auto& c : cases) EXPECT_EQ(parsed(c.line), c.events) << c.line;
}

// The rows also fix which fault is reported: "press 4" takes 4 as the window and so lacks a
// button, 99999999999 is out of range rather than wrapped or not a number, and nan reads as a
// number but fails the 0..1 check.
TEST(EventScript, BadLinesAreRefusedWithTheirLineNumber) {
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"push 1 1 0 0", "unknown event \"push\""},
      {"Press 1 1 0 0", "unknown event \"Press\""},
      {"press 4", "missing button"},
      {"press 1 4 0.5 0.5", "button must be 1-3"},
      {"press 1 1 0.5", "missing y"},
      {"move 31 0.5 0.5", "window must be 1-30"},
      {"move 0 0.5 0.5", "window must be 1-30"},
      {"move 99999999999 0.5 0.5", "window must be 1-30"},
      {"move 0.5", "window is not a number: \"0.5\""},
      {"move 1 x 0.5", "x is not a number: \"x\""},
      {"move 1 0.5 1.5", "y must lie in 0..1"},
      {"move 1 nan 0.5", "x must lie in 0..1"},
      {"move 1 -0.1 0.5", "x must lie in 0..1"},
      {"move 1 0.5 0.5 0.5", "text after the values"},
      {"close 1 now", "text after the values"},
      {"close", "missing window"},
      {"char 1 ab", "one character expected, not \"ab\""},
      {"char 1", "missing character"},
      {"code 1 0", "character code must be 1-255"},
      {"text 1", "missing text"},
      {"fkey 1 17", "function key must be 1-16"},
      {"key 1 escape", "unknown key \"escape\""},
      {"key 1 48", "key code must be 33-47"},
      {"resize 1 640", "missing height"},
      {"resize 1 0 480", "width must be 1-32767"},
      {"answer maybe", "unknown answer \"maybe\" (ok, yes or no)"},
      {"answer yes no", "text after the values"},
  };
  for (const auto& c : cases) {
    // The bad line comes third, after a comment and a good line, so the number is counted.
    const std::string text = std::string("# start\nexpose 1\n") + c.line + "\nclose 1\n";
    EventScript s;
    ScriptFault f;
    // An accepted line ends the test here, since the fault text compared next would then mean
    // nothing.
    ASSERT_FALSE(s.parse(text, "bad.evs", f)) << c.line;
    EXPECT_EQ(f.text(), std::string("bad.evs:3: ") + c.message) << c.line;
    EXPECT_TRUE(s.events().empty()) << c.line;
  }
}

TEST(EventScript, SpentOrEmptyScriptAnswersClose) {
  EventScript empty;
  ScriptFault f;
  ASSERT_TRUE(empty.parse("", "e.evs", f));
  // With no window ever named, the close goes to window 1.
  EXPECT_EQ(empty.next(), ev(EventKind::close, 1));

  EventScript s;
  ASSERT_TRUE(s.parse("press 4 1 0 0\nmove 6 1 1\nanswer ok\n", "s.evs", f));
  EXPECT_EQ(s.next().kind, EventKind::press);
  EXPECT_EQ(s.next().kind, EventKind::motion);
  EXPECT_EQ(s.next().kind, EventKind::answer);
  // The answer names no window, so the 6 of the move before it stands. Further calls repeat the
  // same close.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(s.next(), ev(EventKind::close, 6));  // last window named

  // A refused script holds nothing and closes too, even after an earlier good one.
  ASSERT_FALSE(s.parse("expose 2\nbogus\n", "s.evs", f));
  // Window 1 again: neither the 6 of the earlier script nor the 2 of the good line before the
  // fault is kept.
  EXPECT_EQ(s.next(), ev(EventKind::close, 1));
}

TEST(EventScript, FileReadTwiceGivesTheSameEvents) {
  const auto dir = mxtest::make_scratch_dir("evscript");
  const std::string path = (dir / "run.evs").string();
  // The temporary stream closes at the end of this statement, so the text is on disk before load.
  // Line ends are mixed and the last line has none.
  std::ofstream(path) << "# a pick\r\nmove 1 0.5 0.5\r\npress 1 1 0.5 0.5\r\nrelease 1 1 0.5 0.5\n"
                      << "text 1 OK\nresize 2 800 600\nanswer no";
  EventScript a, b;
  ScriptFault f;
  ASSERT_TRUE(a.load(path, f)) << f.text();
  ASSERT_TRUE(b.load(path, f)) << f.text();
  // The comment gives nothing, "text 1 OK" gives two events and the other five lines one each.
  ASSERT_EQ(a.events().size(), 7u);
  EXPECT_EQ(a.events(), b.events());
  std::vector<ScriptEvent> first, second;
  while (!a.spent()) first.push_back(a.next());
  // Without the rewind the script stays spent and second would be empty.
  a.rewind();
  while (!a.spent()) second.push_back(a.next());
  EXPECT_EQ(first, second);
  EXPECT_EQ(first, b.events());

  EventScript missing;
  ASSERT_FALSE(missing.load((dir / "none.evs").string(), f));
  // Line number 0 marks a fault of the file as a whole, as no line was read.
  EXPECT_NE(f.text().find("none.evs:0: cannot read the script"), std::string::npos) << f.text();
  std::filesystem::remove_all(dir);
}

}  // namespace
