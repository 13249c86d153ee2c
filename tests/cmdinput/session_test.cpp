// Command input files fed through the library: answers, output lines and the command log.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "platform/svcsys.h"
#include "services/frontend_hooks.h"
#include "session_fixture.h"

namespace {

using Answers = std::vector<std::string>;

// The words are typed in lower case and cut short, while the record holds the full upper-case
// names. 2.5 already has a point and is logged as typed. The recorded FACTOR shows six decimals
// because run_loop formats it with std::to_string.
TEST_F(CmdSession, AbbreviatedAnswersAreLoggedInFull) {
  start({"def sn 'A B' 3 2.5", "EXIT"});
  auto r = run_loop();
  EXPECT_EQ(r.answers, (Answers{"COMMAND DEFINE", "TYPE 1", "NAME [A B]", "COUNT 3",
                                "FACTOR 2.500000"}));
  EXPECT_EQ(log(), (Answers{" DEFINE SN-CURVE 'A B' 3 2.5", " EXIT"}));
}

TEST_F(CmdSession, IllegalAndAmbiguousCommandWords) {
  // "D" fits DEFINE, DELETE, DISPLAY and DIVO, so it is refused as not unique. "EX" fits one
  // command but is refused as well, because EXIT has to be typed in full, though lower case will
  // do.
  start({"EX", "D", "exit"});
  auto r = run_loop();
  EXPECT_EQ(r.last_command, 5);
  // run_loop returns on command 5 before it records anything, so a session of refused words and
  // EXIT leaves no answers.
  EXPECT_TRUE(r.answers.empty());
  EXPECT_TRUE(out_has("    * EXIT command may not be abbreviated\n")) << out();
  EXPECT_TRUE(out_has("\n    ?EX?  ILLEGAL COMMAND\n")) << out();
  EXPECT_TRUE(out_has("    ?D?  NOT UNIQUE COMMAND\n")) << out();
  EXPECT_EQ(log(), (Answers{" EXIT"}));
}

TEST_F(CmdSession, AbortKeysGiveTheCommandUp) {
  // The bare "$" in the second line cancels the whole line, including the DEF before it, so that
  // line adds no "COMMAND DEFINE". The two DEFINE entries with full answers come from the third
  // and fourth lines, where the quotes turn ".." and "$" into plain text.
  start({"DEF ..", "DEF SN A $ 1", "DEF SN '..' 1 1.0", "DEF SN 'A$' 1 1.0 ", "EXIT"});
  auto r = run_loop();
  EXPECT_EQ(r.answers, (Answers{"COMMAND DEFINE", "COMMAND DEFINE", "TYPE 1", "NAME [..]",
                                "COUNT 1", "FACTOR 1.000000", "COMMAND DEFINE", "TYPE 1",
                                "NAME [A$]", "COUNT 1", "FACTOR 1.000000"}));
  EXPECT_TRUE(out_has("      END COMMAND\n")) << out();
  // Texts holding special keys are logged in quotes, so the replay reads them again; a
  // given-up line is logged as "..", which gives the command up again on replay.
  EXPECT_EQ(log(), (Answers{" DEFINE ..", " ..", " DEFINE SN-CURVE '..' 1 1.0",
                            " DEFINE SN-CURVE 'A$' 1 1.0", " EXIT"}));
}

TEST_F(CmdSession, HelpRequestListsTheMatchingAlternatives) {
  // "DEF ?" and "T?" are both put to the type question: the first lists all four types, the second
  // those that begin with T. "SN X 1 2" then goes on with the same DEFINE, so a single command is
  // recorded.
  start({"?", "DEF ?", "T?", "SN X 1 2", "EXIT"});
  auto r = run_loop();
  EXPECT_EQ(r.answers, (Answers{"COMMAND DEFINE", "TYPE 1", "NAME [X]", "COUNT 1",
                                "FACTOR 2.000000"}));
  std::string o = out();
  // HELP is not in the list that run_loop passes to NXTCOM; the library adds it to the commands on
  // offer.
  EXPECT_NE(o.find("      DEFINE\n      DELETE\n      DISPLAY\n      DIVO\n      EXIT\n"
                   "      HELP\n"),
            std::string::npos)
      << o;
  EXPECT_NE(o.find("    GIVE\n        SN-CURVE\n        TIME-RANGE\n        TRANSFER-FUNCTION\n"
                   "        END\n"),
            std::string::npos)
      << o;
  EXPECT_NE(o.find("    GIVE\n        TIME-RANGE\n        TRANSFER-FUNCTION\n"), std::string::npos)
      << o;
  // A real typed without a point is logged in the short real form; the help left no trace.
  EXPECT_EQ(log(), (Answers{" DEFINE SN-CURVE X 1 0.2E+01", " EXIT"}));
}

TEST_F(CmdSession, QuotedTextsKeepBlanksAndQuotes) {
  start({"DEF SN 'A  B' 1 1.0", "DEF SN 'IT''S' 1 1.0", "DEF SN ' ' 1 1.0", "EXIT"});
  auto r = run_loop();
  // A completed DEFINE records five answers in the order command, type, name, count, factor. The
  // names of the three commands therefore stand at 2, 2 + 5 = 7 and 2 + 10 = 12.
  EXPECT_EQ(r.answers[2], "NAME [A  B]");
  EXPECT_EQ(r.answers[7], "NAME [IT'S]");
  EXPECT_EQ(r.answers[12], "NAME [ ]");
  // The quote inside the text is doubled again in the record. Logged as a single quote it would
  // end the text early on replay.
  EXPECT_EQ(log()[1], " DEFINE SN-CURVE 'IT''S' 1 1.0");
}

TEST_F(CmdSession, BadNumbersAreReportedAndAskedAgain) {
  // The first three lines each end in a refused count: 3X is no number, 1.5 is a real, and 2E7
  // (20000000) is too large. In "4 1.0X" the 4 is accepted and stays accepted while the factor is
  // refused, so 2.5 answers the factor question alone.
  start({"DEF SN X 3X", "1.5", "2E7", "4 1.0X", "2.5", "EXIT"});
  auto r = run_loop();
  EXPECT_EQ(r.answers, (Answers{"COMMAND DEFINE", "TYPE 1", "NAME [X]", "COUNT 4",
                                "FACTOR 2.500000"}));
  EXPECT_TRUE(out_has("    ?3X?  ILLEGAL <INTEGER>\n")) << out();
  EXPECT_TRUE(out_has("    ?1.5?  IS <REAL>, NOT <INTEGER>\n")) << out();
  EXPECT_TRUE(out_has("    ?2E7?  TOO LARGE <INTEGER>\n")) << out();
  EXPECT_TRUE(out_has("    ?1.0X?  ILLEGAL <REAL>\n")) << out();
  // Refused answers leave no trace in the record, which reads as if 4 and 2.5 had been typed at
  // once.
  EXPECT_EQ(log(), (Answers{" DEFINE SN-CURVE X 4 2.5", " EXIT"}));
}

TEST_F(CmdSession, EmptyAnswersTakeTheDefaultsWrittenOut) {
  // Three ways to take defaults: an empty line answers one question, ";" answers all that remain,
  // and adjoining commas leave the answers between them empty. The first comma after T-R only ends
  // that word; the next ones leave name and count empty. T-R itself shortens both parts of
  // TIME-RANGE.
  start({"DEF SN X", "", "", "DEF ;", "DEF T-R,,,", "", "EXIT"});
  auto r = run_loop();
  EXPECT_EQ(r.answers,
            (Answers{"COMMAND DEFINE", "TYPE 1", "NAME [X]", "COUNT 10", "FACTOR 5.000000",
                     "COMMAND DEFINE", "TYPE 4", "NAME [NONAME]", "COUNT 10", "FACTOR 5.000000",
                     "COMMAND DEFINE", "TYPE 2", "NAME [NONAME]", "COUNT 10", "FACTOR 5.000000"}));
  // The log holds the default values themselves, not the empty answers, so a replay does not
  // depend on the defaults offered then. The real default 5.0 is written as 0.5E+01.
  EXPECT_EQ(log(), (Answers{" DEFINE SN-CURVE X 10 0.5E+01", " DEFINE END NONAME 10 0.5E+01",
                            " DEFINE TIME-RANGE NONAME 10 0.5E+01", " EXIT"}));
}

TEST_F(CmdSession, TheLogReplaysToTheSameAnswers) {
  // The lines mix what must be copied (a "%" comment, commands), what must be left out (a "%%"
  // comment, the refused EX) and what must be expanded (abbreviations and ";"). Comparing the
  // answers of both runs then covers all of these at once.
  start({"% first session", "%% not copied", "def sn 'A B' 3 2", "DIVO", "EX", "def t-r ;",
         "DEF TR X 2 3.5", "EXIT"});
  auto first = run_loop();
  (void)plat::ru_close(kLog);
  // This has to be read before replay_log, which renames log.jnl to replay.jnl.
  std::vector<std::string> logged = log();
  EXPECT_NE(std::find(logged.begin(), logged.end(), " % FIRST SESSION"), logged.end());
  bool message_copied = false;
  // A message copy is recognised by "%% " at the very start of the line: rfind with position 0 can
  // match nowhere else. DIVO DONE is the message run_loop puts out for command 4.
  for (const auto& l : logged) message_copied |= l.rfind("%% ", 0) == 0 && l.find("DIVO DONE") != std::string::npos;
  EXPECT_TRUE(message_copied) << text_of("log.jnl");

  auto second = replay_log();
  EXPECT_EQ(second.answers, first.answers);
  // 5 shows that the replay ended on the logged EXIT; running out of input would have given -1.
  EXPECT_EQ(second.last_command, 5);
  EXPECT_TRUE(out_has("% FIRST SESSION")) << out();
}

TEST_F(CmdSession, EndOfTerminalInputForcesTheExit) {
  // The input stops after the count, so the factor question meets the end of the file. That
  // question is broken off, and the next command request returns -1, on which run_loop writes the
  // log and ends.
  start({"DEF SN X 1"});
  auto r = run_loop();
  EXPECT_EQ(r.last_command, -1);
  EXPECT_TRUE(out_has(" * TERMINATED BY END-OF-FILE OR CONTROL-Z\n")) << out();
  EXPECT_TRUE(out_has("      * FORCED EXIT FROM PROGRAM\n")) << out();
}

TEST_F(CmdSession, ForcedExitEndsTheRunAfterTheCommandFile) {
  write_file("cmds.JNL", {"DIVO", "DELETE"});
  // The switches must be parsed before OPNCIF, which takes the file name from them. The switch
  // says "cmds" and OPNCIF supplies the extension, giving cmds.JNL.
  ASSERT_EQ(svc::ParseArgs("MARLINEX", std::vector<std::string>{"marlinex", "/FORCED-EXIT",
                                                                "/COMMAND-FILE=cmds"}),
            0);
  start({"DISPLAY"});
  cmd::OPNCIF(kCif, ".JNL");
  EXPECT_FALSE(cmd::ISTERM());
  auto r = run_loop();
  // DISPLAY waits on the terminal but is not reached: at the end of the command file the library
  // itself answers the next request with EXIT, which run_loop sees as command 5.
  EXPECT_EQ(r.answers, (Answers{"COMMAND DIVO", "COMMAND DELETE"}));
  EXPECT_EQ(r.last_command, 5);
  EXPECT_TRUE(out_has("READING COMMAND INPUT FILE: cmds.JNL")) << out();
  EXPECT_TRUE(out_has(" END OF COMMAND INPUT FILE\n PROGRAM EXIT REQUESTED FROM COMMAND LINE\n"))
      << out();
}

TEST_F(CmdSession, CommandFilesThatCannotBeReadAreReportedAndTheTerminalKept) {
  struct Case {
    const char* name;
    const char* message;
  };
  // ALIAS.JNL is a second name of the command log: the file itself is compared, not its name.
  const Case cases[] = {{"log.jnl", "COMMAND-INPUT-FILE IS SAME AS COMMAND-LOG-FILE"},
                        {"ALIAS", "COMMAND-INPUT-FILE IS SAME AS COMMAND-LOG-FILE"},
                        {"run", "COMMAND INPUT FILE NOT FOUND: run.JNL"}};
  // The cases share one folder and one output file, so each pass first clears the switches and the
  // library state and closes the input and log units, which start opens anew.
  for (const auto& c : cases) {
    svc::switches_reset_for_tests();
    cmd::cmdinput_reset_for_tests();
    (void)plat::ru_close(kIn);
    (void)plat::ru_close(kLog);
    // create_hard_link throws when the new name already exists, so the link of the previous pass
    // has to go first. Removing a missing file is no error, which covers the first pass.
    std::filesystem::remove(dir_ / "ALIAS.JNL");
    std::string sw = std::string("/COMMAND-FILE=") + c.name;
    ASSERT_EQ(svc::ParseArgs("MARLINEX", std::vector<std::string>{"marlinex", sw}), 0);
    start({"EXIT"});
    // The link can be made only after start, because start opens log.jnl and a hard link needs an
    // existing file. It must also be there before OPNCIF looks for ALIAS.JNL.
    std::filesystem::create_hard_link(dir_ / "log.jnl", dir_ / "ALIAS.JNL");
    cmd::OPNCIF(kCif, ".JNL");
    EXPECT_TRUE(cmd::ISTERM()) << c.name;
    // The output collects every case: the message of this case is the last line.
    auto lines = lines_of("out.txt");
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find(c.message), std::string::npos) << c.name << "\n" << out();
  }
}

TEST_F(CmdSession, StepModeAsksBeforeEachCommandOnceTheCountIsUsed) {
  write_file("steps.jnl", {"DIVO", "DELETE", "DISPLAY"});
  start({"GO ON", "#", "EXIT"});
  open(kCif, "steps.jnl", plat::OpenStatus::Old);
  // With a count of 1 the file supplies DIVO without a question. The next step is asked about at
  // the terminal, and after the replies there the input stays with the terminal, so DELETE and
  // DISPLAY from the file are not run.
  cmd::SETINP(kCif, 1);
  auto r = run_loop();
  EXPECT_EQ(r.answers, (Answers{"COMMAND DIVO"}));
  EXPECT_TRUE(cmd::ISTERM());
}

TEST_F(CmdSession, NoCommandFileOpenIsSaidAndInputStays) {
  start({"EXIT"});
  // Nothing was opened on unit 33, so SETINP reports this and the terminal remains the source of
  // input.
  cmd::SETINP(33, 5);
  EXPECT_TRUE(cmd::ISTERM());
  EXPECT_TRUE(out_has("NO COMMAND INPUT FILE IS OPEN")) << out();
}

TEST_F(CmdSession, HelpTextsAndTheMenuDefault) {
  // The bare HELP asks for a topic; "?" lists the topics, and the empty line accepts the default,
  // the GENERAL-SYNTAX entry that "HELP GEN" had chosen.
  start({"HELP SPECIAL-KEYS", "HELP GEN", "HELP", "?", "", "EXIT"});
  auto r = run_loop();
  std::string o = out();
  // The second HELP offers the entry chosen before; STATUS-LIST needs the program's version.
  for (const char* text :
       {"       KEY(S)   Function\n       ------   ----", "         ?      Give short help text\n",
        "         ;      Accept as many defaults as possible\n",
        "         $      Abort input on command line\n", "Selection between alternatives",
        "COMMAND-INPUT-FILE may eg. be abbreviated as C-I-F or COMM or co-i",
        "        SPECIAL-KEYS\n Help? /GENERAL-SYNTAX/"})
    EXPECT_NE(o.find(text), std::string::npos) << text << "\n" << o;
  EXPECT_EQ(o.find("STATUS-LIST"), std::string::npos) << o;
  // Help is dealt with inside NXTCOM and does not come back to run_loop as a command, so four help
  // requests and their replies leave nothing in the log.
  EXPECT_EQ(log(), (Answers{" EXIT"}));
}

TEST_F(CmdSession, CommentsAreCopiedAndSystemCommandsNeverLogged) {
  // One "%" marks a comment that is copied in upper case; two keep it out of the log. The "!" line
  // is carried out in the test folder, where sys.txt appears, but leaves no record.
  start({"% a note", "%% hidden", "!echo hi > sys.txt", "DIVO", "EXIT"});
  auto r = run_loop();
  EXPECT_EQ(r.answers, (Answers{"COMMAND DIVO"}));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "sys.txt"));
  EXPECT_EQ(log(), (Answers{" % A NOTE", " DIVO", "%%       DIVO DONE", " EXIT"}));
}

TEST_F(CmdSession, AnOverlongLineIsWarnedAboutAndItsStartUsed) {
  // The useful part takes 14 characters, so with 600 blanks and TAIL the line has 618. TAIL begins
  // at position 615, past the 512 that are used, and is not read as a further answer or command.
  std::string line = "DEF SN X 7 1.0" + std::string(600, ' ') + "TAIL";
  start({line, "EXIT"});
  auto r = run_loop();
  EXPECT_EQ(r.answers[3], "COUNT 7");
  EXPECT_TRUE(out_has("INPUT LINE LONGER THAN 512 CHARACTERS")) << out();
}

TEST_F(CmdSession, InterruptInABatchRunAbortsAndLeavesTheCommandFile) {
  if (std::ifstream("/dev/tty").is_open()) GTEST_SKIP() << "a controlling terminal would be asked";
  write_file("steps.jnl", {"DIVO"});
  start({"EXIT"});
  open(kCif, "steps.jnl", plat::OpenStatus::Old);
  cmd::SETINP(kCif, 100);
  // The handler must be in place before the signal is raised, since the default action of SIGINT
  // ends the process. std::raise returns after the handler has run, so CHKBRK finds the interrupt
  // already noted.
  plat::catch_interrupts();
  std::raise(SIGINT);
  EXPECT_TRUE(cmd::CHKBRK());
  EXPECT_TRUE(cmd::ISTERM());
  EXPECT_TRUE(out_has("TERMINATED BY CONTROL-C OR <SHIFT><ESC>")) << out();
  EXPECT_TRUE(out_has("STOPPED READING FROM COMMAND INPUT FILE")) << out();
}

TEST_F(CmdSession, TheScreensAbortKeyIsTakenAsConfirmedWithoutASecondQuestion) {
  write_file("steps.jnl", {"DIVO"});
  start({"EXIT"});
  open(kCif, "steps.jnl", plat::OpenStatus::Old);
  cmd::SETINP(kCif, 100);
  // The screen answers its key (27) once: the box asked already.
  static int pressed = 0;
  // Set here and not only in the declaration, because a static is initialised once per process and
  // a repeated run of the test would find it used up.
  pressed = 1;
  svc::FrontEndHooks hooks = svc::FrontEnd();
  // The test is made on the value before the decrement: the first call sees 1 and reports 27, and
  // later calls see 0 or less and report 0. The lambda needs no capture because pressed is static.
  hooks.break_key = [](int& flag) { flag = pressed-- > 0 ? 27 : 0; };
  svc::SetFrontEndHooks(hooks);
  EXPECT_TRUE(cmd::CHKBRK());
  EXPECT_TRUE(cmd::ISTERM());
  EXPECT_TRUE(out_has("TERMINATED BY CONTROL-C OR <SHIFT><ESC>")) << out();
  EXPECT_TRUE(out_has("STOPPED READING FROM COMMAND INPUT FILE")) << out();
}

}  // namespace

namespace {

TEST_F(CmdSession, AMessageInTheMiddleOfACommandSplitsItsRecord) {
  // The questions are asked by hand and not through run_loop, because the notes have to fall
  // between two answers of the same DEFINE.
  start({"DEF SN", "X", "DIVO", "EXIT"});
  const std::vector<std::string> commands = {"DEFINE", "DIVO", "EXIT"};
  const std::vector<std::string> types = {"SN-CURVE", "END"};
  int icom = 0;
  cmd::NXTCOM(icom, "# ", commands);
  ASSERT_FALSE(cmd::CHKBRK());
  cmd::SETLFL();
  int type = 0;
  cmd::NXTALT(type, 2, "Type", types);
  ASSERT_FALSE(cmd::CHKBRK());
  // Five notes can wait while the record is still open; the sixth forces a write. DEFINE and notes
  // 1 to 5 go out, SN-CURVE follows later, and so the one command is spread over three records.
  for (int k = 1; k <= 6; ++k) {
    svc::MSGPUT("NOTE " + std::to_string(k));
    svc::MSGUSE(2);
  }
  std::string name;
  int length = 0;
  cmd::NXTTXT(name, length, "", "Name");
  ASSERT_FALSE(cmd::CHKBRK());
  // DIVO runs with the per-command flag off: its record is dropped.
  cmd::NXTCOM(icom, "# ", commands);
  ASSERT_FALSE(cmd::CHKBRK());
  cmd::CLRLFL();
  cmd::NXTCOM(icom, "# ", commands);
  ASSERT_EQ(icom, 3);
  // The flag goes back on for EXIT, which is why EXIT is in the log while DIVO is not.
  cmd::SETLFL();
  cmd::WRILOG();
  // The last answer stays back when the sixth note writes the five before it: until the next
  // read it may still be refused.
  EXPECT_EQ(log(), (std::vector<std::string>{" DEFINE", "%%    ** NOTE 1", "%%    ** NOTE 2",
                                             "%%    ** NOTE 3", "%%    ** NOTE 4", "%%    ** NOTE 5",
                                             " SN-CURVE", "%%    ** NOTE 6", " X", " EXIT"}));
}

// The handler refuses an answer after its messages filled the pending lines: the refused
// answer never reaches the log, and the record replays to the answers accepted.
TEST_F(CmdSession, AnAnswerRefusedAfterManyMessagesNeverReachesTheLog) {
  start({"DEF SN", "TR X", "EXIT"});
  const std::vector<std::string> commands = {"DEFINE", "EXIT"};
  const std::vector<std::string> types = {"SN-CURVE", "TRANSFER-FUNCTION"};
  int icom = 0;
  cmd::NXTCOM(icom, "# ", commands);
  ASSERT_FALSE(cmd::CHKBRK());
  cmd::SETLFL();
  int type = 0;
  cmd::NXTALT(type, 1, "Type", types);
  ASSERT_FALSE(cmd::CHKBRK());
  for (int k = 1; k <= 6; ++k) {
    svc::MSGPUT("NO SUCH TYPE HERE " + std::to_string(k));
    svc::MSGUSE(2);
  }
  // NEWTRY(1) takes back SN-CURVE, the answer given last. The repeated question then reads TR from
  // the next line, and X on that line answers the name.
  cmd::NEWTRY(1);
  cmd::NXTALT(type, 1, "Type", types);
  ASSERT_FALSE(cmd::CHKBRK());
  EXPECT_EQ(type, 2);
  std::string name;
  int length = 0;
  cmd::NXTTXT(name, length, "", "Name");
  ASSERT_FALSE(cmd::CHKBRK());
  cmd::NXTCOM(icom, "# ", commands);
  EXPECT_EQ(icom, 2);
  cmd::WRILOG();
  Answers records;
  // Lines that begin with "%" are the copied messages. They are left out here because only the
  // records that give answers on replay are compared.
  for (const auto& l : log())
    if (l.rfind("%", 0) != 0) records.push_back(l);
  EXPECT_EQ(records, (Answers{" DEFINE", " TRANSFER-FUNCTION X", " EXIT"}));
}

TEST_F(CmdSession, DataBaseQuestionsFromSwitchesAskNothing) {
  ASSERT_EQ(svc::ParseArgs("MARLINEX", std::vector<std::string>{"marlinex", "/PREFIX=run_",
                                                                "/NAME=model"}),
            0);
  // The terminal is empty, so a question put to it would run into the end of the file; both values
  // have to come from the switches.
  start({}, false);
  std::string prefix(40, ' ');
  std::string name(40, ' ');
  std::string status = "OLD";
  int given = 0;
  int ierr = 0;
  cmd::DBFPRM("", prefix, name, status, given, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(given, 1);
  // The switch value keeps its lower case, unlike a typed prefix, which is turned into upper case.
  // The result is padded to the 40 characters passed in, hence the comparison of the first 4.
  EXPECT_EQ(prefix.substr(0, 4), "run_");
  EXPECT_EQ(name.substr(0, 5), "model");
  EXPECT_EQ(status, "OLD");
  // The length of the string passed in is the room for the result: "run_" needs 4 characters and
  // does not fit into 3, which gives -4.
  std::string tiny(3, ' ');
  cmd::DBFPRM("", tiny, name, status, given, ierr);
  EXPECT_EQ(ierr, -4);
}

TEST_F(CmdSession, DataBaseQuestionsAreAskedWithoutSwitches) {
  // The first line answers two questions: the prefix, and with '' a deliberately blank name. The
  // empty second line accepts the status offered, NEW.
  start({"ab/ ''", "", "EXIT"}, false);
  std::string prefix(40, ' ');
  std::string name = "MARLINEX";
  std::string status = "NEW";
  int given = 0;
  int ierr = 0;
  cmd::DBFPRM("", prefix, name, status, given, ierr);
  ASSERT_FALSE(cmd::CHKBRK());
  EXPECT_EQ(given, 0);
  EXPECT_EQ(prefix.substr(0, 4), "AB/ ");
  // An explicit '' is not the same as no answer: it replaces the default MARLINEX with blanks, in
  // the 8 characters the string had.
  EXPECT_EQ(name, "        ");
  EXPECT_EQ(status, "NEW");
  EXPECT_TRUE(out_has("Database File Prefix? // ")) << out();
  EXPECT_TRUE(out_has("Database File Status? /NEW/")) << out();
}

TEST_F(CmdSession, AnInputFileReplacesTheTerminal) {
  write_file("answers.txt", {"DIVO"});
  ASSERT_EQ(svc::ParseArgs("MARLINEX",
                           std::vector<std::string>{"marlinex", "/INPUT-FILE=answers.txt"}),
            0);
  start({"EXIT"});
  cmd::OPNCIF(kCif, ".JNL");
  EXPECT_TRUE(out_has("INPUT FILE FOUND: answers.txt")) << out();
  auto r = run_loop();
  EXPECT_EQ(r.answers, (Answers{"COMMAND DIVO"}));
  // An input file stands in for the terminal itself, so its end counts as the end of terminal
  // input and gives -1. The EXIT in terminal.txt is not read.
  EXPECT_EQ(r.last_command, -1);
}

}  // namespace

namespace {

TEST_F(CmdSession, WithTheProgramVersionTheMenuOffersStatusListAndSupportData) {
  // The versions must be registered before the HELP requests are read. Without them STATUS-LIST is
  // not on offer, as HelpTextsAndTheMenuDefault checks.
  svc::REGVRS(&cmd::CIRVRS);   // stands in for the program's version routine (VERSION_0)
  svc::REGVRS(&cmd::CIRVRS);   // and one linked module (VERSION_1)
  start({"HELP ?", "SUPPORT", "HELP STATUS-LIST", "EXIT"});
  auto r = run_loop();
  EXPECT_EQ(r.last_command, 5);
  std::string o = out();
  for (const char* text :
       {"        STATUS-LIST\n", "Program          :  CIRDAN  7.1-02", "Impl. update     :  None",
        "Library      Version      Date               Implementation update",
        "CIRDAN       7.1-02        2-DEC-2005"})
    EXPECT_NE(o.find(text), std::string::npos) << text << "\n" << o;
  // Without the tool installed nothing is started and nothing fails.
  EXPECT_EQ(o.find("Cannot execute callback routine"), std::string::npos) << o;
}

// The status-list tool is started only when its path names an executable file.
TEST_F(CmdSession, StatusListStartsOnlyAnExecutableTool) {
  svc::REGVRS(&cmd::CIRVRS);
  const auto tool = dir_ / "status_tool";
  const auto ran = dir_ / "ran.txt";
  // The script writes its first argument to ran.txt, so the existence of that file shows that the
  // tool was started. write_file creates it without execute permission.
  write_file("status_tool", {"#!/bin/sh", "echo \"$1\" > \"" + ran.string() + "\""});
  ::setenv("TALVO_VARDEN_MOTIF", tool.c_str(), 1);
  // The pass without permission has to come first: ran.txt is not removed between the passes, and
  // the permission, once added, stays.
  for (bool executable : {false, true}) {
    if (executable)
      std::filesystem::permissions(tool, std::filesystem::perms::owner_exec,
                                   std::filesystem::perm_options::add);
    cmd::cmdinput_reset_for_tests();
    (void)plat::ru_close(kIn);
    start({"HELP STATUS-LIST", "EXIT"}, false);
    EXPECT_EQ(run_loop().last_command, 5);
    // The tool is started without waiting for it.
    for (int k = 0; k < 200 && executable && !std::filesystem::exists(ran); ++k)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The wait before this takes at most 200 rounds of 10 ms, 2 seconds, and applies to the
    // executable pass alone.
    EXPECT_EQ(std::filesystem::exists(ran), executable);
  }
  ::unsetenv("TALVO_VARDEN_MOTIF");
}

}  // namespace

namespace {

TEST_F(CmdSession, AFullAcceptedLineIsWrittenBeforeTheAnswerThatOverflowsIt) {
  // The record up to and including the count is 510 characters long: 18 up to the opening quote,
  // 488 for the name, 1 for the closing quote and 3 for " 10". Adding " 0.5E+01" would make 518,
  // more than the 512 of an input line, so the factor starts a new record. The typed line itself
  // has 500 characters and is read whole.
  const std::string name(488, 'A');
  start({"DEF SN '" + name + "',,,", "EXIT"});
  auto r = run_loop();
  EXPECT_EQ(r.answers[3], "COUNT 10");
  EXPECT_EQ(r.answers[4], "FACTOR 5.000000");
  EXPECT_EQ(log(), (Answers{" DEFINE SN-CURVE '" + name + "' 10", " 0.5E+01", " EXIT"}));
  // The split record replays to the same answers.
  EXPECT_EQ(replay_log().answers, r.answers);
}

// Typed texts that would not replay as typed are logged in quotes: a "$" that a quote earlier
// in the line kept, and a leading "%" or "!" at the start of a record (here split by the
// warning about the long line).
TEST_F(CmdSession, TypedTextsThatWouldNotReplayAreLoggedInQuotes) {
  const std::string pad(600, ' ');
  struct Case {
    std::vector<std::string> lines;
    std::string record;
  };
  // In the first case '' takes the default type END, and $X is read as a name. Logged without
  // quotes, the "$" would cancel the line on replay.
  const Case cases[] = {{{"DEF", "'',$X 1 1.0"}, " DEFINE END '$X' 1 1.0"},
                        {{"DEF", "SN %C 1 1.0" + pad + "TAIL"}, "  '%C' 1 1.0"},
                        {{"DEF", "SN !TRUE 1 1.0" + pad + "TAIL"}, "  '!TRUE' 1 1.0"}};
  for (const auto& c : cases) {
    cmd::cmdinput_reset_for_tests();
    (void)plat::ru_close(kIn);
    std::filesystem::remove(dir_ / "log.jnl");
    std::vector<std::string> lines = c.lines;
    lines.push_back("EXIT");
    start(lines);
    auto first = run_loop();
    // Five answers mean one complete DEFINE, so the comparison with the replay below covers every
    // question.
    ASSERT_EQ(first.answers.size(), 5U) << c.record;
    // The log must be read before replay_log renames it and resets the library.
    auto logged = log();
    EXPECT_NE(std::find(logged.begin(), logged.end(), c.record), logged.end())
        << c.record << "\n" << text_of("log.jnl");
    EXPECT_EQ(replay_log().answers, first.answers) << c.record;
  }
}

TEST_F(CmdSession, AskingAgainTakesBackSeveralAnswers) {
  start({"DEF SN X", "TR Y", "EXIT"});
  const std::vector<std::string> commands = {"DEFINE", "EXIT"};
  const std::vector<std::string> types = {"SN-CURVE", "TRANSFER-FUNCTION"};
  int icom = 0;
  cmd::NXTCOM(icom, "# ", commands);
  ASSERT_FALSE(cmd::CHKBRK());
  cmd::SETLFL();
  int type = 0;
  std::string name;
  int length = 0;
  cmd::NXTALT(type, 1, "Type", types);
  ASSERT_FALSE(cmd::CHKBRK());
  cmd::NXTTXT(name, length, "", "Name");
  ASSERT_FALSE(cmd::CHKBRK());
  // SN-CURVE and X are dropped but DEFINE stays, so the new answers join the same record and the
  // log shows one command.
  cmd::NEWTRY(2);   // the handler refuses the pair and asks for both again
  cmd::NXTALT(type, 1, "Type", types);
  ASSERT_FALSE(cmd::CHKBRK());
  name.clear();
  cmd::NXTTXT(name, length, "", "Name");
  ASSERT_FALSE(cmd::CHKBRK());
  EXPECT_EQ(type, 2);
  EXPECT_EQ(name, "Y");
  cmd::NXTCOM(icom, "# ", commands);
  EXPECT_EQ(icom, 2);
  cmd::WRILOG();
  EXPECT_EQ(log(), (Answers{" DEFINE TRANSFER-FUNCTION Y", " EXIT"}));
}

}  // namespace

namespace {

// Lines a hostile or careless user may type: a control character anywhere (a NUL before "!"
// made a text answer a system command on replay) and an operating-system command longer than
// a line are refused whole with a message; a command given up after the last failed try is
// logged with the give-up mark instead of its refused answer. Each log replays as typed.
TEST_F(CmdSession, HostileLinesAreRefusedAndTheLogReplaysAsTyped) {
  // Built by count because a string literal converted to std::string ends at its first NUL, which
  // would lose the character under test.
  const std::string nul(1, '\0');
  // 6 + 520 + 17 = 543 characters, above the limit of 512. If the command were run as typed, touch
  // would leave cut.txt behind, which is looked for at the end.
  const std::string long_command = "!echo " + std::string(520, 'x') + " && touch cut.txt";
  struct Case {
    std::vector<std::string> lines;
    std::string shown;
    Answers records;
  };
  std::vector<std::string> ten_bad_types = {"DEF"};
  std::vector<std::string> ten_bad_counts = {"DEF SN X"};
  // Ten refused answers use up the tries, so the DIVO that follows is read as a new command and
  // not as an eleventh answer.
  for (int k = 0; k < 10; ++k) {
    ten_bad_types.push_back("NO-SUCH-TYPE");
    ten_bad_counts.push_back("Q");
  }
  ten_bad_types.push_back("DIVO");
  ten_bad_counts.push_back("DIVO");
  // Five refused lines leave five message lines pending; the message that refuses the next
  // command word must not write that word to the log with them.
  std::vector<std::string> refused_then_bad_command = {"DIVO"};
  for (int k = 0; k < 5; ++k) refused_then_bad_command.push_back("DEL 'A \x05");
  refused_then_bad_command.insert(refused_then_bad_command.end(), {"EX", "DEF SN X 1 1.0"});
  // In the first case the line with the NUL is refused whole and X comes from the next line. The
  // refusal message splits the record, which is why count and factor stand in a record of their
  // own. In the second case the bad character takes DEF down with it, and DIVO alone is logged.
  const Case cases[] = {
      {{"DEF SN", nul + "!>X.MOD", "X 1 1.0"}, "CONTROL CHARACTER CODE   0 REFUSED",
       {" DEFINE SN-CURVE X", "  1 1.0"}},
      {{"DEF SN\x01 X 1 1.0", "DIVO"}, "CONTROL CHARACTER CODE   1 REFUSED", {" DIVO"}},
      {{long_command, "DIVO"}, "OPERATING SYSTEM COMMAND LONGER THAN 512 CHARACTERS, NOT RUN",
       {" DIVO"}},
      {ten_bad_types, "END COMMAND", {" DEFINE ..", " DIVO"}},
      {ten_bad_counts, "END COMMAND", {" DEFINE SN-CURVE X ..", " DIVO"}},
      {refused_then_bad_command, "CONTROL CHARACTER CODE   5 REFUSED",
       {" DIVO", " DEFINE SN-CURVE X 1 1.0"}},
  };
  for (const auto& c : cases) {
    cmd::cmdinput_reset_for_tests();
    (void)plat::ru_close(kIn);
    std::filesystem::remove(dir_ / "log.jnl");
    std::vector<std::string> lines = c.lines;
    lines.push_back("EXIT");
    start(lines);
    auto first = run_loop();
    EXPECT_TRUE(out_has(c.shown)) << out();
    Answers records;
    // Message copies and the EXIT added to every case are left out, so each case lists just the
    // records of its own lines.
    for (const auto& l : log())
      if (l.rfind("%", 0) != 0 && l != " EXIT") records.push_back(l);
    EXPECT_EQ(records, c.records) << c.shown;
    auto second = replay_log();
    EXPECT_EQ(second.answers, first.answers) << c.shown;
    EXPECT_EQ(second.last_command, 5) << c.shown;
  }
  // Checked after the loop so that the replays are covered too: neither a typed line nor its
  // logged form may have run a system command.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "cut.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "X.MOD"));
}

}  // namespace

namespace {

// A real typed without a point is logged with one; where the short form would not give the
// same value back, the typed digits are kept.
TEST_F(CmdSession, RealsTypedWithoutAPointReplayToTheSameValue) {
  // 10 survives the short form as 0.1E+02. The long digit string and 123456789 would lose digits
  // in it, so they are kept and given a point. "123456789+3" is an exponent without its letter,
  // 123456789 times 10 to the power 3, and the point goes before the sign.
  start({"DEF SN X 1 10", "DEF SN Y 1 177777777777777777777777777777777", "DEF SN Z 1 123456789+3",
         "EXIT"});
  auto first = run_loop();
  EXPECT_EQ(log(), (Answers{" DEFINE SN-CURVE X 1 0.1E+02",
                            " DEFINE SN-CURVE Y 1 177777777777777777777777777777777.",
                            " DEFINE SN-CURVE Z 1 123456789.+3", " EXIT"}));
  EXPECT_EQ(replay_log().answers, first.answers);
}

}  // namespace
