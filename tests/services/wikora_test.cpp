// Version registry and call by name; shell commands.
#include "services/wikora.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <utility>
#include <vector>

#include "services/pemrud.h"
#include "tests/support/test_support.h"
#include "services/teluma.h"

namespace {

// Tests a registry that finds routines by name and calls them, and the running of shell commands.
// Registering stores a routine with its form of arguments; a call by name looks it up, compares
// the form, and leaves a status that CALSTA reads. Version routines such as this one get numbered
// keys and fill six text fields of the caller's lengths. The registry and the call counter are
// shared by the whole process, so the fixture clears them around each test.
void version_a(std::string& name, std::string& title, std::string& version, std::string& update,
               std::string& fifth, std::string& date) {
  svc::fill_fixed(name, "MARLINEX");
  svc::fill_fixed(title, "Response statistics");
  svc::fill_fixed(version, "6.1-10");
  svc::fill_fixed(update, "");
  svc::fill_fixed(fifth, "");
  svc::fill_fixed(date, "23-MAR-2011");
}

// One routine adds 1 and the other 100, so the total tells which of them ran.
int calls = 0;
void count_call() { ++calls; }
void other_call() { calls += 100; }
// Changes blanks and adds a character, which shows whether it was given the padded field or a
// trimmed copy: "a b   " becomes "a_b___!" or "a_b!".
void shout(std::string& text) {
  for (char& c : text) c = (c == ' ') ? '_' : c;
  text += "!";
}
// A blank first text has no trimmed value, so value_or leaves just "got ".
void two(std::string& text, std::string& a) { a = "got " + svc::StrTrimDup(text).value_or(""); }

class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    mxtest::reset_all_modules();
    svc::wikora_reset_for_tests();
    calls = 0;
  }
  // Cleared afterwards as well, so no routine of this file stays registered for later tests.
  void TearDown() override { svc::wikora_reset_for_tests(); }
  int call_status() {
    // Starts at a value that is no status used here, so a CALSTA that set nothing would be
    // noticed.
    int v = -5;
    svc::CALSTA(1, v);
    return v;
  }
};

TEST_F(Registry, VersionKeysCountUpAndIgnoreCase) {
  // PEMVRS is registered eleven times and gets a new key each time: version routines are numbered,
  // not merged. Twelve of them also take the keys into two digits.
  for (int k = 0; k < 12; ++k) svc::REGVRS(k == 0 ? version_a : svc::PEMVRS);
  std::optional<svc::Routine> r;
  int st = 0;
  for (const char* key : {"VERSION_0", "VERSION_9", "VERSION_10", "VERSION_11", "Version_0"}) {
    svc::FNDRTN(key, r, st);
    EXPECT_EQ(st, 0) << key;
  }
  svc::FNDRTN("VERSION_12", r, st);
  EXPECT_EQ(st, 1);
  std::string v(40, ' ');
  svc::GETVRS("Version_0", "Version", v);
  EXPECT_EQ(svc::StrTrimDup(v), "6.1-10");
  svc::GETVRS("VERSION_1", "STATUS?", v);
  EXPECT_EQ(svc::StrTrimDup(v), "Text handling routines");
  // The key may be in either case, but the item may not: "Version" is known and "version" is not.
  // The error comes back as the value itself.
  svc::GETVRS("VERSION_0", "version", v);
  EXPECT_EQ(svc::StrTrimDup(v), "Error in GETVRS");
  EXPECT_EQ(svc::GetVrsText("VERSION_0", "DATE"), "23-MAR-2011");
  EXPECT_EQ(svc::GetVrsText("VERSION_99", "DATE"), std::nullopt);
}

TEST_F(Registry, UnknownKeyBlanksTheVersionTexts) {
  std::string a(6, 'x'), b(6, 'x'), c(6, 'x'), d(6, 'x'), e(6, 'x'), f(6, 'x');
  // A key that is not found must blank the six fields, or the caller would take the old contents
  // for version data.
  svc::CALVRS("VERSION_0", a, b, c, d, e, f);
  EXPECT_EQ(call_status(), 1);
  EXPECT_EQ(a + b + c + d + e + f, std::string(36, ' '));
  svc::REGVRS(svc::WIKVRS);
  svc::CALVRS("VERSION_0", a, b, c, d, e, f);
  EXPECT_EQ(call_status(), 0);
  EXPECT_EQ(a, "WIKORA");
  EXPECT_EQ(c, "1.3-03");
  EXPECT_EQ(f, "10-FEB");  // cut to the caller's length
}

TEST_F(Registry, RegisteringAgainReplacesTheRoutine) {
  int st = 9;
  svc::REGRTN(count_call, "AppMain", st);
  EXPECT_EQ(st, 0);
  // Matches the first entry despite case and trailing blanks, so the routine is replaced while the
  // spelling "AppMain" from the first call is kept.
  svc::REGRTN(other_call, "APPMAIN  ", st);
  svc::CALNM0("appmain");
  EXPECT_EQ(calls, 100);
  EXPECT_EQ(call_status(), 0);
  std::string name(10, ' ');
  svc::NAMRTN(svc::Routine(other_call), name, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(name, "AppMain   ");
  svc::NAMRTN(svc::Routine(count_call), name, st);
  EXPECT_EQ(st, 1);  // the list did not grow: the old routine is gone
  // Three characters cannot hold the seven of "AppMain": the status is -4 rather than a cut name.
  std::string tiny(3, ' ');
  svc::NAMRTN(svc::Routine(other_call), tiny, st);
  EXPECT_EQ(st, -4);
  svc::REGRTN(count_call, "   ", st);
  EXPECT_EQ(st, 1);
}

TEST_F(Registry, CallsByNameCheckNameAndKind) {
  svc::CALNM0("VEMO-REDRAW");
  EXPECT_EQ(call_status(), 1);
  EXPECT_EQ(calls, 0);
  int st = 0;
  svc::REGRTN(shout, "HELP MENU SUPPORT", st);
  svc::CALNM0("HELP MENU SUPPORT");  // registered with a text argument: not callable without one
  EXPECT_EQ(call_status(), 1);
  std::string text = "a b   ";
  svc::CALNMT("help menu support", text);
  EXPECT_EQ(call_status(), 0);
  EXPECT_EQ(text, "a_b___!");  // a by-reference routine sees the caller's field itself
  svc::RegisterRoutine(shout, "CSHOUT", svc::CallType::CText, st);
  text = "a b   ";
  svc::CALNMT("cshout", text);  // C names are found by the exact name only
  EXPECT_EQ(call_status(), 1);
  svc::CALNMT("CSHOUT", text);
  EXPECT_EQ(text, "a_b!  ");  // a trimmed copy, written back blank-padded
  EXPECT_EQ(svc::CallTypeOf("CSHOUT"), 2);
  EXPECT_EQ(svc::CallTypeOf("nothing"), 0);
  svc::REGRTN(two, "VEMO-DRAWRUT", st);
  std::string blank = " ", second = "";
  svc::CALNM3("VEMO-DRAWRUT", blank, second);
  EXPECT_EQ(second, "got ");
  // CALSTA with 2 stores the status, and with 1 it reads it back.
  int set = 7;
  svc::CALSTA(2, set);
  EXPECT_EQ(call_status(), 7);
}

// A routine of as many address arguments as I names: argument k receives k + 1.
template <std::size_t... I>
void number_arguments(svc::detail::Address<I>... args) {
  ((*static_cast<int*>(args) = static_cast<int>(I) + 1), ...);
}
// Picks the instance of number_arguments that has as many arguments as the sequence has indices,
// and returns its address.
template <std::size_t... I>
svc::AddressRoutine<sizeof...(I)> numbering(std::index_sequence<I...>) {
  return &number_arguments<I...>;
}

// The trampoline of N arguments calls the routine registered with N, and refuses it with one
// argument fewer or more.
template <std::size_t N>
void check_trampoline() {
  int st = 0;
  const std::string name = "NUMBER " + std::to_string(N);
  svc::REGRTN(numbering(std::make_index_sequence<N>{}), name, st);
  std::optional<svc::Routine> r;
  svc::FNDRTN(name, r, st);
  ASSERT_EQ(st, 0) << N;
  // Ten slots, one more than the largest routine takes, so that a write past argument N shows up
  // as a value other than 0.
  std::array<int, 10> got{};
  const int called = [&]<std::size_t... I>(std::index_sequence<I...>) {
    // Expands to the addresses of the first N slots. For N = 3 the routine leaves 1, 2, 3 and
    // seven zeros.
    return svc::call_routine(*r, &got[I]...);
  }(std::make_index_sequence<N>{});
  EXPECT_EQ(called, 0) << N;
  for (std::size_t k = 0; k < got.size(); ++k) EXPECT_EQ(got[k], k < N ? static_cast<int>(k) + 1 : 0) << N;
  // Cleared so that the last check can prove the two refused calls wrote nothing.
  got = {};
  // Must be if constexpr: for N = 9 the call with ten arguments is then not even instantiated.
  if constexpr (N < 9) {
    EXPECT_EQ([&]<std::size_t... I>(std::index_sequence<I...>) {
      return svc::call_routine(*r, &got[I]...);
    }(std::make_index_sequence<N + 1>{}), 1) << N;
  }
  if constexpr (N > 2) {
    EXPECT_EQ([&]<std::size_t... I>(std::index_sequence<I...>) {
      return svc::call_routine(*r, &got[I]...);
    }(std::make_index_sequence<N - 1>{}), 1) << N;
  }
  EXPECT_EQ(got, (std::array<int, 10>{})) << N;
}

TEST_F(Registry, TrampolinesCallRoutinesOfTwoToNineArguments) {
  // The indices 0 to 7 plus 2 give the argument counts 2 to 9.
  [&]<std::size_t... N>(std::index_sequence<N...>) { (check_trampoline<N + 2>(), ...); }(
      std::make_index_sequence<8>{});
  int a = 0, b = 0;
  // A routine without arguments is refused when two are passed, and is not run.
  EXPECT_EQ(svc::call_routine(svc::Routine(count_call), &a, &b), 1);
  EXPECT_EQ(calls, 0);
}

TEST_F(Registry, CallingTypeOfARoutine) {
  int st = 0;
  svc::REGRTN(count_call, "COUNT", st);
  svc::RegisterRoutine(shout, "CSHOUT", svc::CallType::CText, st);
  // Looked up by the routine itself, not by its name: 1 for a plain registration, 2 for C text, 0
  // if not registered.
  EXPECT_EQ(svc::call_type_of_routine(svc::Routine(count_call)), 1);
  EXPECT_EQ(svc::call_type_of_routine(svc::Routine(shout)), 2);
  EXPECT_EQ(svc::call_type_of_routine(svc::Routine(other_call)), 0);
}

TEST_F(Registry, FixedTextsAndCTextsBothWays) {
  // Trailing blanks are padding and are dropped, while leading ones belong to the text. A blank or
  // zero-length field becomes no value, not an empty text.
  const std::vector<std::string> fixed{"      ", "ab    ", "abcdef", " a b  ", ""};
  const std::vector<std::optional<std::string>> c{std::nullopt, "ab", "abcdef", " a b", std::nullopt};
  EXPECT_EQ(svc::c_texts_of(fixed), c);
  // The target strings keep their lengths: short texts are padded to 6, "abcdefgh" is cut to
  // "abcdef", no value gives blanks, and the zero-length field stays empty.
  std::vector<std::string> back(6, "xxxxxx");
  back[4] = "";
  std::vector<std::optional<std::string>> texts = c;
  texts.push_back("abcdefgh");
  svc::fixed_texts_of(texts, back);
  EXPECT_EQ(back, (std::vector<std::string>{"      ", "ab    ", "abcdef", " a b  ", "", "abcdef"}));
  svc::fixed_texts_of(std::vector<std::optional<std::string>>{"z"}, back);  // the rest stays
  EXPECT_EQ(back[0], "z     ");
  EXPECT_EQ(back[1], "ab    ");
}

TEST(Syscmd, RunsThroughTheShellAndRefusesOverlongCommands) {
  auto dir = mxtest::make_scratch_dir("wikora_syscmd_test");
  auto made = dir / "made it";
  // The quotes are needed for the blank in the file name; the blanks at the end stand for a padded
  // Fortran text.
  svc::SYSCMD("echo hello > '" + made.string() + "'    ");
  EXPECT_TRUE(std::filesystem::exists(made));  // waited for: the file is there at once
  auto refused = dir / "refused";
  // The "#" turns the filler into a shell comment. If the command did run, whole or cut at the
  // limit, it would create the file, so a missing file proves it was refused.
  std::string longcmd = "touch '" + refused.string() + "' #" + std::string(svc::kMaxCommandLength, 'x');
  svc::teluma_reset_for_tests();
  // Messages go to unit 6, which the captures below read as standard output.
  svc::TELUMA(6, 5, 5);
  testing::internal::CaptureStdout();
  EXPECT_EQ(svc::RunCommand(longcmd, false), -1);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Command longer than 512 characters not run:"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(refused));
  // A NUL inside would cut the command: it is not started, and that is reported as a warning.
  testing::internal::CaptureStdout();
  // The length 12 is given explicitly, since a string built from the literal alone would end at
  // the NUL.
  EXPECT_EQ(svc::RunCommand(std::string("true\0touch '", 12) + refused.string() + "'", false), -1);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("** Cannot start the command interpreter /bin/sh:"), std::string::npos) << out;
  EXPECT_FALSE(std::filesystem::exists(refused));
  // 0 says that the command was run; its own exit code of 3 is not handed back.
  EXPECT_EQ(svc::RunCommand("exit 3", false), 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
