// Program start-up and exit: the output log with its ".bak", a second start-up, the open
// failure path, standard units and the small numeric routines.
#include <gtest/gtest.h>

#include <climits>

#include "frame_fixture.h"

namespace {

class Grenot : public FrameTest {
 protected:
  // Runs the start-up with fixed identification texts. Unless a named value says otherwise, the
  // output log is the program name with ".MLG" on unit 6.
  void start(std::string_view name, std::string_view option = "SHORT") {
    svc::PRGSTA(name, "Title", "1.0-01", "", "", "01-JAN-2011", option);
  }
};

TEST_F(Grenot, OutputLogKeepsThePreviousRun) {
  start("PROG");
  ASSERT_EQ(plat::ru_write_line(6, "FIRST RUN"), 0);
  auto first = lines_of("PROG.MLG", 6);
  EXPECT_TRUE(std::any_of(first.begin(), first.end(),
                          [](const std::string& l) { return l.find("Program id   : 1.0-01") != std::string::npos; }));
  // Both resets are needed to imitate a new run: the first closes the log, the second forgets that
  // start-up took place. Without them the next start would keep the open log, as the test below
  // shows.
  plat::ru_reset_for_tests();
  svc::grenot_reset_for_tests();
  start("PROG");
  (void)plat::ru_flush(6);
  EXPECT_NE(text_of("PROG.MLG.bak").find("FIRST RUN"), std::string::npos);
  EXPECT_EQ(text_of("PROG.MLG").find("FIRST RUN"), std::string::npos);
}

TEST_F(Grenot, SecondStartKeepsTheOpenLog) {
  start("PROG");
  // A second start within one run opens no log of its own; unit 6 stays on the first program's
  // file.
  start("TOOLKIT", "NONE");
  ASSERT_EQ(plat::ru_write_line(6, "AFTER SECOND"), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "TOOLKIT.MLG"));
  EXPECT_NE(text_of("PROG.MLG", 6).find("AFTER SECOND"), std::string::npos);
}

TEST_F(Grenot, NoOpenLeavesTheUnit) {
  std::string value = "NOOPEN";
  // The value must be stored before the start, which looks it up when deciding about the log.
  svc::NAMVAL("PUT", "OUTNAME", value);
  ::testing::internal::CaptureStdout();
  start("PROG", "NONE");
  (void)::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "PROG.MLG"));
}

TEST_F(Grenot, LogThatCannotBeOpenedEndsTheRun) {
  // A short absolute name: the log name field would cut a long scratch-folder path.
  std::string value = "/nonexistent-marlinex/no/such/folder/x.log";
  svc::NAMVAL("PUT", "OUTNAME", value);
  // The start runs in a child process that inherits the named value. Its error output must give
  // the file name and then a line with the status number.
  EXPECT_EXIT(start("PROG"), ::testing::ExitedWithCode(1),
              "Error: Error opening .*no/such/folder/x.log\nError: +[0-9]+:");
}

TEST_F(Grenot, StandardUnits) {
  int in = 0, out = 0;
  svc::STDUNI(2, in, out);
  EXPECT_EQ(in, 5);
  EXPECT_EQ(out, 6);
  int new_in = 7, new_out = 8;
  svc::STDUNI(1, new_in, new_out);
  // The variables hold 5 and 6 here. Had this call stored them, the read that follows would not
  // return 7 and 8.
  svc::STDUNI(3, in, out);  // any other option does nothing
  svc::STDUNI(2, in, out);
  EXPECT_EQ(in, 7);
  EXPECT_EQ(out, 8);
}

TEST_F(Grenot, SmallRoutines) {
  std::int32_t t = 0;
  svc::CPUSEC(t);
  EXPECT_GE(t, 0);
  std::int32_t start = t;
  svc::CPUSEC(start);
  EXPECT_GE(start, 0);
  EXPECT_EQ(svc::GETONE(), 1.0F);
  std::int32_t i = 5;
  svc::NEGINT(i);
  EXPECT_EQ(i, -5);
  // The smallest integer has no positive counterpart in 32 bits, so it must come back unchanged.
  i = INT_MIN;
  svc::NEGINT(i);
  EXPECT_EQ(i, INT_MIN);
}

TEST_F(Grenot, ExitClosesTheUnits) {
  open_unit(30, "pending.txt");
  ASSERT_EQ(plat::ru_write_line(30, "FLUSHED AT EXIT"), 0);
  // The exit happens in a child process that inherits the open unit, so this test process goes on
  // and can read the file afterwards.
  EXPECT_EXIT(svc::PGEXIT(3), ::testing::ExitedWithCode(3), "");
  EXPECT_NE(text_of("pending.txt").find("FLUSHED AT EXIT"), std::string::npos);
}

}  // namespace
