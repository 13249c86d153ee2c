// SET in one process: the parameters each option stores, refused answers asked again, the
// display device and its alternative code, an interrupt or ".." at any question ending SET, and
// the page length 0 handed to the print module as no paging.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "app/cmdset.h"
#include "app/heading.h"
#include "app_fixture.h"
#include "services/frontend_hooks.h"

namespace {

class Set : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    new_data_base_with_selection("SETT");
  }
  // Reads the command word SET and runs CMDSET on the answers TEXT (one per line), as the
  // command loop does; the print flag it leaves.
  int set(const std::string& text) {
    std::ofstream(dir_ / "answers.txt") << "SET\n" << text;
    (void)plat::ru_close(5);
    plat::OpenSpec spec;
    spec.file = (dir_ / "answers.txt").string();
    spec.status = plat::OpenStatus::Old;
    EXPECT_EQ(plat::ru_open(5, spec), 0);
    const std::vector<std::string> commands = {"SET"};
    int command = 0;
    cmd::NXTCOM(command, "# ", commands);
    EXPECT_FALSE(cmd::CHKBRK());
    EXPECT_EQ(command, 1);
    int print_flag = -1, domain = 0;
    std::string dbstat = "OLD";
    app::CMDSET(print_flag, domain, dbstat, 1);
    return print_flag;
  }
  static std::int32_t integer(int number) {
    std::int32_t v = 0;
    app::GETI(number, v);
    return v;
  }
  static float real(int number) {
    float v = 0.0F;
    app::GETR(number, v);
    return v;
  }
  static std::string text(int number) {
    std::string t;
    app::GETC(number, t);
    return t;
  }
  int count(const std::string& what) {
    const std::string out = output();
    int n = 0;
    for (std::size_t at = out.find(what); at != std::string::npos; at = out.find(what, at + 1)) ++n;
    return n;
  }
};

TEST_F(Set, EachOptionStoresItsParameter) {
  struct Case {
    std::string answers;  // after SET, before its final END
    int number;
    std::int32_t value;
  };
  const std::vector<Case> cases = {
      {"PRINT\nPAGESIZE\nSCREEN\n-5\nEND\n", 137, 0},
      {"PRINT\nPAGESIZE\nFILE\n18\nEND\n", 139, 18},
      {"PRINT\nFILE\nLINEPRINTER\nEND\n", 143, 0},
      {"GRAPHICS\nCHARACTER-TYPE\nHARDWARE\nEND\n", 148, 1},
      {"GRAPHICS\nCOMPLEX-DISPLAY\nREAL-IMAGINARY\nEND\n", 162, 2},
      {"GRAPHICS\nABSCISSA-AXIS\nPERIOD\nEND\n", 161, 2},
      {"GRAPHICS\nGRID\nOFF\nEND\n", 163, 2},
      {"GRAPHICS\nCOLOUR\nOFF\nEND\n", 160, 0},
      {"GRAPHICS\nX-AXIS-LOG-LINEAR\nLOG\nEND\n", 164, 2},
      {"GRAPHICS\nY-AXIS-LOG-LINEAR\nLOG\nEND\n", 165, 2},
      {"GRAPHICS\nFIXED/FREE-AXIS\nX-AXIS-FIX\n-1\n2\nEND\nEND\n", 166, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    set(c.answers + "END\n");
    EXPECT_EQ(integer(c.number), c.value);
  }
  EXPECT_EQ(real(221), -1.0F);
  EXPECT_EQ(real(222), 2.0F);

  // COLOUR and GRID take ON as their default, whatever their set says.
  set("GRAPHICS\nCOLOUR\n\nGRID\n\nEND\nEND\n");
  EXPECT_EQ(integer(160), 1);
  EXPECT_EQ(integer(163), 1);
  set("PRINT\nFORMAT\nG\nEND\nEND\n");
  EXPECT_EQ(text(28), "G");
}

TEST_F(Set, RefusedValuesAreAskedAgain) {
  set("PRINT\nPAGESIZE\nSCREEN\n3\n17\n1\n19\nEND\nEND\n");
  EXPECT_EQ(integer(137), 19);
  EXPECT_EQ(count("INPUT VALUE MUST BE GREATER OR EQUAL TO         18"), 3) << output();

  set("GRAPHICS\nSIZE-SYMBOLS\n100.5\n0.5\n100\nEND\nEND\n");
  EXPECT_EQ(real(212), 100.0F);
  EXPECT_EQ(count("ILLEGAL SIZE VALUE"), 2);
  EXPECT_EQ(count("SORRY, NOT IMPLEMENTED. NO CHANGE"), 1);
  EXPECT_EQ(count("OF THE SYMBOL-SIZE IN THE PLOT"), 1);

  // Only the upper value is asked again.
  set("GRAPHICS\nFIXED/FREE-AXIS\nY-AXIS-FIX\n5\n5\n4\n10\nEND\nEND\nEND\n");
  EXPECT_EQ(count("INPUT VALUE MUST BE GREATER THAN THE FIRST VALUE GIVEN"), 2);
  EXPECT_EQ(count("Lower value on y-axis"), 1);
  EXPECT_EQ(real(223), 5.0F);
  EXPECT_EQ(real(224), 10.0F);
  EXPECT_EQ(integer(167), 1);
  set("GRAPHICS\nFIXED/FREE-AXIS\nY-AXIS-FREE\nEND\nEND\nEND\n");
  EXPECT_EQ(integer(167), 0);
}

TEST_F(Set, DisplayDeviceOnlyFromTheDisplayList) {
  // 90 is a hardcopy device and 5 no device at all: both refused; DUMMY (1) and 72 are taken.
  set("GRAPHICS\nDEVICE\n90\n5\nDUMMY\nEND\nEND\n");
  EXPECT_EQ(count("DEVICE NUMBER       90 IS NOT A DISPLAY DEVICE"), 1) << output();
  EXPECT_EQ(count("DEVICE NUMBER        5 IS NOT A DISPLAY DEVICE"), 1) << output();
  EXPECT_EQ(integer(110), 1);
  EXPECT_EQ(pic::IGDEV(), 1);
  set("GRAPHICS\nDEVICE\n72\nEND\nEND\n");
  EXPECT_EQ(integer(110), 72);
  EXPECT_EQ(pic::IGDEV(), 72);
  EXPECT_EQ(count("IS NOT A DISPLAY DEVICE"), 2);
}

TEST_F(Set, AlternativeScreenDeviceCode) {
  struct Case {
    std::int32_t current;
    std::int32_t on;
  };
  for (const Case& c : {Case{72, 3372}, Case{1, 3301}}) {
    SCOPED_TRACE(c.current);
    pic::GPISEL(c.current);
    set("GRAPHICS\nALTERNATIVE-SCREEN-DEVICE\nON\nEND\nEND\n");
    EXPECT_EQ(integer(153), 33);
    EXPECT_EQ(integer(110), c.on);
    EXPECT_EQ(pic::IGDEV(), c.on);
    // The default answer (ON now) changes nothing.
    set("GRAPHICS\nALTERNATIVE-SCREEN-DEVICE\n\nEND\nEND\n");
    EXPECT_EQ(integer(110), c.on);
    set("GRAPHICS\nALTERNATIVE-SCREEN-DEVICE\nOFF\nEND\nEND\n");
    EXPECT_EQ(integer(153), -33);
    EXPECT_EQ(integer(110), c.current);
    EXPECT_EQ(pic::IGDEV(), c.current);
  }
  // With the alternative on, DEVICE stores the coded number.
  set("GRAPHICS\nALTERNATIVE-SCREEN-DEVICE\nON\nDEVICE\nDUMMY\nEND\nEND\n");
  EXPECT_EQ(integer(110), 3301);
}

TEST_F(Set, InputOnLeavesTheGraphicsMenuAtOnce) {
  set("GRAPHICS\nINPUT\nON\nGRID\nOFF\nEND\nEND\n");
  EXPECT_EQ(integer(163), 1);
  EXPECT_FALSE(cmd::CommandAlive());
  cmd::INPMOD(0);
}

// Ctrl+C is pressed while the question PROMPT is written.
std::string g_abort_at;
bool g_abort = false;
void abort_at_prompt(int, std::string_view text) {
  if (!g_abort_at.empty() && text.find(g_abort_at) != std::string_view::npos) g_abort = true;
}
void break_key(int& flag) {
  flag = g_abort ? svc::kAbortKey : 0;
  g_abort = false;
}

TEST_F(Set, InterruptOrGiveUpAtAnyQuestionEndsSet) {
  if (std::ifstream("/dev/tty").is_open()) GTEST_SKIP() << "a controlling terminal would be asked";
  svc::FrontEndHooks hooks = svc::FrontEnd();
  hooks.prompt_text = abort_at_prompt;
  hooks.break_key = break_key;
  svc::SetFrontEndHooks(hooks);
  struct Case {
    std::string answers;
    std::string prompt;  // the question interrupted
    std::string answer;  // a valid answer to it
  };
  // Each goes on with answers that would change parameter 137 if SET went on.
  const std::string rest = "PRINT\nPAGESIZE\nSCREEN\n40\nEND\nEND\n";
  const std::vector<Case> cases = {
      {"", "Set?", "GRAPHICS"},
      {"PRINT\n", "Set print?", "FORMAT"},
      {"PRINT\nPAGESIZE\nSCREEN\n", "Number of lines", "30"},
      {"GRAPHICS\n", "Set graphics?", "GRID"},
      {"GRAPHICS\nDEVICE\n", "Set graphics device", "DUMMY"},
      {"GRAPHICS\nFIXED/FREE-AXIS\nY-AXIS-FIX\n1\n", "Upper value on y-axis", "2"},
      {"GLOBAL-VARIABLES\nTEXT\n", "Set user defined text", "T"},
      {"COMMAND-INPUT-FILE\n\n", "Set command input file", "C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prompt);
    g_abort_at = c.prompt;
    set(c.answers + c.answer + "\n" + rest);
    EXPECT_EQ(integer(137), 24);
    g_abort_at.clear();
    // ".." gives the command up the same way.
    set(c.answers + "..\n" + rest);
    EXPECT_EQ(integer(137), 24);
  }
  // Without a results file SUPERELEMENT ends SET at once.
  set("SUPERELEMENT\n1\n" + rest);
  EXPECT_EQ(integer(137), 24);
  EXPECT_EQ(count("NO INTERFACE FILES HAS BEEN DIVO BEFORE"), 1) << output();
  EXPECT_GE(count("TERMINATED BY CONTROL-C OR <SHIFT><ESC>"), 8);
  EXPECT_EQ(count("SYSTEM ERROR"), 0);
}

TEST_F(Set, PageLengthZeroMeansNoPaging) {
  set("PRINT\nPAGESIZE\nSCREEN\n0\nPAGESIZE\nFILE\n-1\nEND\nEND\n");
  app::PRIHDG(1);
  EXPECT_EQ(svc::PAGLEN(), svc::kNoPagingLength);
  app::PRIHDG(0);
  EXPECT_EQ(svc::PAGLEN(), svc::kNoPagingLength);
  set("PRINT\nPAGESIZE\nFILE\n18\nEND\nEND\n");
  app::PRIHDG(0);
  EXPECT_EQ(svc::PAGLEN(), app::kSmallestPageLength);
}

}  // namespace
