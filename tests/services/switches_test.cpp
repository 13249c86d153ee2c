// Command-line switches: parsing, abbreviations, negation, quoting, argument files, listing.
#include "services/switches.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/recio.h"
#include "tests/support/test_support.h"

namespace {

// The front end's defaults come first, as the start routine builds them.
const std::vector<std::string> kDefaults{"/work/bin/marlinex", "/INTERFACE=PICK", "/STATUS=OLD",
                                         "/NAME=MARLINEX"};

// The parsed switches are module state shared by all callers, so they are cleared before and after
// each test.
class Switches : public ::testing::Test {
 protected:
  void SetUp() override {
    mxtest::reset_all_modules();
    svc::switches_reset_for_tests();
    plat::ru_reset_for_tests();
  }
  void TearDown() override { svc::switches_reset_for_tests(); }

  // Parses the defaults followed by USER; returns what the parser wrote to standard output.
  std::string parse(std::vector<std::string> user, bool with_defaults = true) {
    // Clearing the store here lets one test parse several command lines, with nothing left from
    // the one before.
    svc::switches_reset_for_tests();
    std::vector<std::string> args = with_defaults ? kDefaults : std::vector<std::string>{"marlinex"};
    // The user's switches come after the defaults, which is what lets them replace the defaults'
    // values.
    args.insert(args.end(), user.begin(), user.end());
    // Messages and listings go to standard output. The error count is kept in errors_ so that a
    // test can check it even when the messages are not shown.
    testing::internal::CaptureStdout();
    errors_ = svc::ParseArgs("MARLINEX", args);
    return testing::internal::GetCapturedStdout();
  }
  // A switch that gives no text yields its status in angle brackets, so one comparison covers both
  // the value and the reason why there is none.
  std::string text(std::string_view name) {
    int st = 0;
    auto t = svc::ArgText(name, st);
    return t ? *t : "<status " + std::to_string(st) + ">";
  }
  int errors_ = 0;
};

TEST_F(Switches, KeywordValuesAbbreviateAndLaterOnesReplace) {
  EXPECT_EQ(parse({"/INTERFACE=W", "/plot-colour=g", "/STATUS=NEW"}), "");
  EXPECT_EQ(errors_, 0);
  EXPECT_EQ(text("INTERFACE"), "WINDOWS");
  EXPECT_EQ(text("PLOT-COLOUR"), "GREYSCALE");
  EXPECT_EQ(text("STATUS"), "NEW");
  EXPECT_EQ(text("NAME"), "MARLINEX");
  EXPECT_EQ(text("EXECUTABLE"), "/work/bin/marlinex");
  EXPECT_EQ(text("INPUT"), "<status 1>");  // not given
  // Without the defaults nothing else could supply INTERFACE, so "PICK" shows that the lower-case
  // value was stored as the keyword itself.
  parse({"/interface=pick"}, false);
  EXPECT_EQ(text("INTERFACE"), "PICK");
}

TEST_F(Switches, KeywordValueAmbiguousIsDroppedUnknownIsKept) {
  // HPGL fits more than one of the format's keywords. The switch is dropped without a message,
  // while a value that fits none is kept as it was typed.
  EXPECT_EQ(parse({"/PLOT-FORMAT=HPGL"}), "");
  EXPECT_EQ(svc::ArgGiven("PLOT-FORMAT"), 0);
  parse({"/PLOT-FORMAT=XYZ"});
  EXPECT_EQ(text("PLOT-FORMAT"), "XYZ");
}

TEST_F(Switches, SegmentAbbreviationsAndAmbiguousNames) {
  EXPECT_EQ(parse({"/PL-F=POSTSCRIPT"}), "");
  EXPECT_EQ(text("PLOT-FORMAT"), "POSTSCRIPT");
  EXPECT_EQ(parse({"/P-F=POSTSCRIPT"}),
            "Cmd.Line: Ambiguous match: /P-F has been ignored.\n"
            "Cmd.Line: 1 error in parsing of command line arguments.\n");
  EXPECT_EQ(errors_, 1);
  // NOH abbreviates both NOHEADER and NOHELPFILE.
  EXPECT_EQ(parse({"/NOH", "/N", "/NO"}),
            "Cmd.Line: Ambiguous match: /NOH has been ignored.\n"
            "Cmd.Line: Ambiguous match: /N has been ignored.\n"
            "Cmd.Line: Ambiguous match: /NO has been ignored.\n"
            "Cmd.Line: 3 errors in parsing of command line arguments.\n");
  EXPECT_EQ(errors_, 3);
  // An ambiguous name is ignored altogether, so neither of the switches it might have meant is
  // stored.
  EXPECT_EQ(svc::ArgGiven("HEADER"), 0);
  // One more letter settles the name. Negating HEADER stores the keyword NONE, whereas a flag such
  // as FORCED-EXIT is stored as OFF.
  parse({"/NOHEA"});
  EXPECT_EQ(text("HEADER"), "NONE");
}

TEST_F(Switches, NegationAndTextSwitches) {
  parse({"/NOSTATUS", "/NOFORCED-EXIT", "/PRINT-PAGESIZE=60", "/PREFIX", "/NOARGFILE"});
  EXPECT_EQ(text("STATUS"), "OLD");  // NOSTATUS is a text switch of its own
  EXPECT_EQ(svc::ArgGiven("NOSTATUS"), 1);
  EXPECT_EQ(text("NOSTATUS"), "<status 1>");
  EXPECT_EQ(text("FORCED-EXIT"), "OFF");
  std::int32_t i = 0;
  int st = 9;
  svc::SWTINT("PRINT-PAGESIZE", i, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(i, 60);
  svc::SWTINT("FORCED-EXIT", i, st);  // a flag's text is ON or OFF
  EXPECT_EQ(st, svc::kSwtWrongKind);
  // A switch without a value counts as given, yet asking for its text returns status 1, as for one
  // that was never given. ArgGiven is what tells the two apart.
  EXPECT_EQ(svc::ArgGiven("PREFIX"), 1);
  EXPECT_EQ(text("PREFIX"), "<status 1>");
  EXPECT_EQ(svc::ArgGiven("ARGFILE"), 1);
}

TEST_F(Switches, QuotedValuesKeepBlanksAndSlashes) {
  // Either kind of quote may enclose a value, and the other kind is then an ordinary character.
  // Inside quotes a slash does not begin a new switch.
  parse({"/NAME='My File'", "/PREFIX=\"a/b c/\"", "/COMPANY-NAME=\"it's\"", "/STRUCTURE-TYPE=''"});
  EXPECT_EQ(text("NAME"), "My File");
  EXPECT_EQ(text("PREFIX"), "a/b c/");
  EXPECT_EQ(text("COMPANY-NAME"), "it's");
  EXPECT_EQ(text("STRUCTURE-TYPE"), "");
  // Blanks around the equals sign are passed over, and a value whose quote is never closed runs to
  // the end of the text.
  parse({"/NAME = 'unclosed value"});
  EXPECT_EQ(text("NAME"), "unclosed value");
  // Unquoted values end at a slash.
  parse({"/PREFIX=a/NAME=b"});
  EXPECT_EQ(text("PREFIX"), "a");
  EXPECT_EQ(text("NAME"), "b");
}

TEST_F(Switches, LineTokensAndPositionalWords) {
  // Words without a slash are numbered as ARG1 to ARG3. The fourth is dropped without a message or
  // an error.
  EXPECT_EQ(parse({"-line", "one", "two", "three", "four"}), "");
  EXPECT_EQ(text("INTERFACE"), "LINE");
  EXPECT_EQ(text("ARG1"), "one");
  EXPECT_EQ(text("ARG3"), "three");
  EXPECT_EQ(svc::ArgGiven("ARG4"), 0);
  // A token that only begins with -LINE or -L is refused, so the interface stays at the default
  // PICK.
  EXPECT_EQ(parse({"-LINES", "-Lx"}),
            "Cmd.Line: -LINE must stand by itself.\n"
            "Cmd.Line: -L must stand by itself.\n"
            "Cmd.Line: 2 errors in parsing of command line arguments.\n");
  EXPECT_EQ(text("INTERFACE"), "PICK");
}

TEST_F(Switches, NumberSwitchesAndTheirMessages) {
  // The message quotes the value when there is one. A number switch without a value is an error
  // too, unlike a text switch such as /PREFIX.
  EXPECT_EQ(parse({"/DIVO-SUPERELEMENT=1.5", "/EYEDIR-X=abc", "/WINDOW-SIZE"}),
            "Cmd.Line: /DIVO-SUPERELEMENT(=1.5) must have an integer value.\n"
            "Cmd.Line: /EYEDIR-X(=abc) must have a numerical value.\n"
            "Cmd.Line: /WINDOW-SIZE must have an integer value.\n"
            "Cmd.Line: 3 errors in parsing of command line arguments.\n");
  // "2.0" is accepted for an integer since its value is whole, and a negated number switch is
  // stored as 0.
  parse({"/DIVO-SUPERELEMENT=2.0", "/EYEDIR-X=-0.5", "/NOWRITE-SUPERELEMENT"});
  int st = 0;
  // The name may be abbreviated when a value is asked for, not only on the command line.
  EXPECT_EQ(svc::ArgInt("DIVO", st), 2);
  EXPECT_EQ(svc::ArgReal("EYEDIR-X", st), -0.5);
  EXPECT_EQ(svc::ArgInt("WRITE-SUPERELEMENT", st), 0);
  EXPECT_EQ(st, 0);
  parse({"/BIG=1e300"});
  float f = 1;
  svc::SWTREA("BIG", f, st);  // beyond a 4-byte real
  EXPECT_EQ(st, svc::kSwtWrongKind);
}

TEST_F(Switches, MissingValueEndsTheText) {
  EXPECT_EQ(parse({"/STATUS=NEW", "/NAME=", "/PREFIX=x"}), "");  // a value may be empty
  EXPECT_EQ(text("NAME"), "");
  // An equals sign followed by another switch gives an empty value, but at the very end of the
  // text the value is missing. The switch is then ignored and the default name remains.
  EXPECT_EQ(parse({"/STATUS=NEW", "/NAME="}),
            "Cmd.Line: Missing value after /NAME= \n"
            "Cmd.Line: 1 error in parsing of command line arguments.\n");
  EXPECT_EQ(text("STATUS"), "NEW");
  EXPECT_EQ(text("NAME"), "MARLINEX");
  // A lone slash costs one error and nothing more: the switch after it is still read.
  EXPECT_EQ(parse({"/", "/PREFIX=x"}),
            "Cmd.Line: Missing command line argument after / \n"
            "Cmd.Line: 1 error in parsing of command line arguments.\n");
  EXPECT_EQ(text("PREFIX"), "x");
}

TEST_F(Switches, ArginfoLevelsGovernWhatFollows) {
  // A switch is listed only if it comes after /ARGINFO, so the defaults before it are not shown.
  EXPECT_EQ(parse({"/ARGINFO=ALL", "/NAME=RUN1"}), "     /NAME = RUN1\n");
  // Turning the listing off is itself still listed. The ambiguous /P-F after it brings no message.
  EXPECT_EQ(parse({"/ARGINFO=ALL", "/PREFIX", "/NOARGINFO", "/P-F=X"}), "     /PREFIX = (Not specified)\n     /ARGINFO = NONE\n");
  EXPECT_EQ(errors_, 1);  // still counted, only not shown
  testing::internal::CaptureStdout();
  // Four defaults, ARGINFO and PREFIX. The second ARGINFO replaced the value of the first in its
  // old place, so the name appears once and before PREFIX.
  EXPECT_EQ(svc::ListArgs(), 6);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "     /EXECUTABLE = /work/bin/marlinex\n"
            "     /INTERFACE = PICK\n"
            "     /STATUS = OLD\n"
            "     /NAME = MARLINEX\n"
            "     /ARGINFO = NONE\n"
            "     /PREFIX = (no value specified)\n");
}

TEST_F(Switches, StoreLimitAndIntegerSwitchesOfTheFrontEnd) {
  std::vector<std::string> many;
  for (int k = 0; k < 97; ++k) many.push_back("/S" + std::to_string(k));
  // Of the 98 places the defaults take 4, which leaves 94 for S0 to S93. S94, S95 and S96 are
  // refused with one error each.
  std::string out = parse(many);  // 4 defaults + 97 = 101 names
  // The user's switches leave room for the two the front end stores itself.
  const std::string too_many = "Cmd.Line: Too many command line arguments. Max 98 allowed.\n";
  EXPECT_EQ(out, too_many + too_many + too_many +
                     "Cmd.Line: 3 errors in parsing of command line arguments.\n");
  EXPECT_EQ(svc::ArgGiven("S93"), 1);
  EXPECT_EQ(svc::ArgGiven("S94"), 0);
  testing::internal::CaptureStdout();
  // StoreArg may fill the last two places, up to 100 names. After that it returns -2 and prints
  // its own message.
  EXPECT_GE(svc::StoreArg("HWND", 5), 0);
  EXPECT_GE(svc::StoreArg("HINST", 5), 0);
  EXPECT_EQ(svc::StoreArg("THIRD", 5), -2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Cmd.Line: Too many command line arguments. Max 100 allowed.\n");
  parse({});
  EXPECT_GE(svc::StoreArg("HWND", 1234), 0);
  std::string value(8, 'x');
  int st = 0;
  // An integer switch has no text, so it is reported as not given and the field is blanked. SWTINT
  // still finds its value. The blanks after the name are filling.
  svc::SWTCHR("HWND    ", value, st);
  EXPECT_EQ(st, svc::kSwtNotGiven);
  EXPECT_EQ(value, "        ");
  std::int32_t i = 0;
  svc::SWTINT("HWND", i, st);
  EXPECT_EQ(i, 1234);
}

TEST_F(Switches, SwtchrCutsToTheField) {
  parse({"/COMMAND-FILE=averylongname"});
  std::string value(5, ' ');
  int st = 0;
  // A value longer than the field is cut to fit, and the status tells the caller that the rest was
  // lost.
  svc::SWTCHR("COMMAND-FILE", value, st);
  EXPECT_EQ(st, svc::kSwtTooLong);
  EXPECT_EQ(value, "avery");
  std::string line(4, ' ');
  svc::SWTLIN(line);
  EXPECT_EQ(line, "  /w");  // the command text starts with two blanks
}

TEST_F(Switches, ArgumentFileAddsWithoutReplacing) {
  auto dir = std::filesystem::temp_directory_path() / ("swt_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::create_directories(dir);
  auto file = (dir / "args.txt").string();
  {
    // The enclosing block ends the stream's life, so the file is closed and complete before the
    // parser opens it.
    std::ofstream f(file);
    // Only the sections of the program and of the suite count, so [OTHER] is passed over. The run
    // of blanks keeps the file below 1 MiB but puts the last switch far behind the rest, and it
    // must still be read.
    f << "/PLOT-COLOUR=ON\n"          // before any heading: ignored
      << "[OTHER]\n/HEADER=SHORT\n"
      << "[marlinex]\n  STATUS=OLD\n/PLOT-FORMAT=POSTSCRIPT /PLOT-ORIENTATION=L\n\n"
      << "[TALVO]\n/EYEDIR-Y=zz\n/PLOT-FORMAT=CGM\n" << std::string(600000, ' ') << "\n/DISPLAY-COLOUR=OFF\n";
  }
  // STATUS is given both here and in the file. The command line wins, because switches from the
  // file only fill in names not yet stored.
  std::string out = parse({"/STATUS=NEW", "/ARGFILE='" + file + "'"});
  EXPECT_EQ(out,
            "Cmd.Line: /EYEDIR-Y(=zz) must have a numerical value.\n"
            "Cmd.Line: Cannot interpret: /EYEDIR-Y=zz\n");
  // The bad value brings two lines of output but counts as one error, and the switches after it in
  // the file are still read.
  EXPECT_EQ(errors_, 1);
  EXPECT_EQ(text("STATUS"), "NEW");
  EXPECT_EQ(text("PLOT-FORMAT"), "POSTSCRIPT");  // first occurrence in the file wins
  EXPECT_EQ(text("PLOT-ORIENTATION"), "LANDSCAPE");
  EXPECT_EQ(text("DISPLAY-COLOUR"), "OFF");
  EXPECT_EQ(svc::ArgGiven("PLOT-COLOUR"), 0);
  EXPECT_EQ(svc::ArgGiven("HEADER"), 0);
  // After the file, later stores replace again.
  EXPECT_GE(svc::StoreArg("STATUS", 3), 0);
  int st = 0;
  EXPECT_EQ(svc::ArgInt("STATUS", st), 3);

  // A file that is not there is no error: the count stays 0, and the message appears here with
  // /ARGINFO=ALL in force.
  EXPECT_EQ(parse({"/ARGINFO=ALL", "/ARGFILE=\"" + (dir / "none.txt").string() + "\""}),
            "     /ARGFILE = " + (dir / "none.txt").string() + "\nArg. file : " + (dir / "none.txt").string() +
                " not found\n");
  EXPECT_EQ(errors_, 0);
  // A file over 1 MiB or one that is not a regular file (it could block or never end) is not
  // read.
  const auto big = (dir / "big.txt").string();
  // The blanks alone make up 1 MiB, so the two lines before them bring the file over the limit. A
  // switch stands at the front to show that not even the beginning is used.
  std::ofstream(big) << "[marlinex]\n/HEADER=SHORT\n" << std::string(1 << 20, ' ') << "\n";
  EXPECT_EQ(parse({"/ARGFILE='" + big + "'"}),
            "Cmd.Line: Arg. file : " + big + " is larger than 1 MiB, not read\n");
  EXPECT_EQ(svc::ArgGiven("HEADER"), 0);
  EXPECT_EQ(parse({"/ARGFILE='/dev/zero'"}), "Cmd.Line: Arg. file : /dev/zero is not a regular file, not read\n");
  std::filesystem::remove_all(dir);
}

}  // namespace
