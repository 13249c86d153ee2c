// DEFINE, CHANGE and DELETE through the real marlinex on the data base of a two-step table
// import: the six settings, SN curves, the shape and force-diagram data, deletion, refusals,
// given-up dialogues and the command log replayed.
#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>

#include "session_fixture.h"

namespace {

// Feeds scripted dialogues to the program and checks three results: the messages in mlg_, the
// prompts in out_, and the definitions stored in the data base. Every run starts a new data base
// on this table, whose two steps, 0.0 and 0.5, and two data columns give the series S1 and S2 that
// the scripts refer to. In a script each line is one answer, an empty line takes the offered
// default, and END leaves a level. Several tests finish by replaying the command log, which must
// lead to the same result. The expected definitions are compared as whole text, so their order and
// any surplus entry count too.
constexpr const char* kTable = "HEADING OF THE TABLE\nTIME  SURGE  HEAVE\n0.0 1.0 2.0\n0.5 1.5 2.5\n";

// Binds the table to the session fixture and adds a filtered view of the stored definitions.
class Define : public e2e_test::TableSession {
 protected:
  // A new data base NAME on the two-step table.
  void run_new(const std::string& name, const std::string& commands) { TableSession::run_new(name, kTable, commands); }
  // The definitions of data base NAME (series and file records left out), with their reals.
  std::string definitions(const std::string& name) {
    // Asks for the reals as well, since the selected steps, the elements and the scaling factors
    // are stored there. Each kept line shows the integers after i, the parameters after p and the
    // reals after r.
    std::istringstream all(e2e_test::DescribeDataBase((dir_ / (name + ".MOD")).string(), true));
    std::string line, kept;
    while (std::getline(all, line)) {
      // The blanks around the number keep a type such as 710 from matching; selection lines drop
      // out as well because they carry no type.
      if (line.find(" type 71 ") != std::string::npos || line.find(" type 72 ") != std::string::npos ||
          line.find(" type 54 ") != std::string::npos)
        kept += line + "\n";
    }
    return kept;
  }
};

// Formats a float with the same default stream settings as the dump, so that a value too awkward
// to spell out can be put in the expected text.
std::string real(float f) {
  std::ostringstream s;
  s << f;
  return s.str();
}

// Goes through the settings in one session, mixing valid answers with refused ones; after a
// refused value the script's next line answers the same question.
TEST_F(Define, SettingsDefinedChangedAndRefused) {
  run_new("SET1",
          "DEFINE\nSMOOTHING-OF-SPECTRUM\nON\nSMOOTHING-OF-SPECTRUM\nEND\n"
          "CHANGE\nSMOOTHING-OF-SPECTRUM\n\nSEASTATE-DURATION\nEND\n"
          "DEFINE\nTIME-RANGE\nSTART-AND-STOP\n100\n50\n200\nEND\n"
          "CHANGE\nTIME-RANGE\n\n0\n100\nEND\n"
          "DEFINE\nSEASTATE-DURATION\n0\n5\nEND\n"
          "DEFINE\nAVERAGING-OF-SPECTRUM\n16\nEND\n"
          "CHANGE\nAVERAGING-OF-SPECTRUM\nNO-AVERAGING-OF-SPECTRUM\nEND\n"
          "DEFINE\nREMOVAL-OF-MEAN-AND-DRIFT\n\nRAINFLOW-COUNTING\n2.5\nEND\n");
  EXPECT_TRUE(logged("THE SMOOTHING OF RESPONSE SPECTRUM HAS BEEN DEFINED")) << mlg_;
  EXPECT_TRUE(logged("USE THE 'CHANGE SMOOTHING' COMMAND"));
  // The empty answer to this prompt takes OFF, which is why the stored code below is 2 although ON
  // was defined first.
  EXPECT_NE(out_.find("Smoothing of spectrum? /OFF/ "), std::string::npos) << out_;
  // CHANGE on a duration that does not exist yet is refused and points to DEFINE; the definition
  // follows later in the script.
  EXPECT_TRUE(logged("THE SEA STATE DURATION HAS NOT BEEN DEFINED"));
  EXPECT_TRUE(logged("USE THE 'DEFINE SEASTATE-DURATION' COMMAND"));
  // The stop of 50 is refused after a start of 100, and 200 is then taken.
  EXPECT_EQ(count(mlg_, "INPUT VALUE MUST BE GREATER THAN THE FIRST VALUE GIVEN"), 1);
  // Comes from the duration of 0; the 5 after it is stored.
  EXPECT_EQ(count(mlg_, "INPUT VALUE MUST BE GREATER THAN ZERO"), 1);
  // CHANGE offers the stored stop, and a stored start of -2e as 0.0.
  EXPECT_NE(out_.find("Specifiy last time step? /0.2E+03/ "), std::string::npos) << out_;
  EXPECT_NE(out_.find("No. of frequency lines? /16/ "), std::string::npos) << out_;
  // A start typed as 0 is stored as this tiny negative number, so the expected text is built from
  // the value.
  const float tiny = -2.0F * std::numeric_limits<float>::min();
  EXPECT_EQ(definitions("SET1"),
            "SMOOTHNG type 71 'SMOOTHING OF RESPONSE SPECTRUM' i 2 p r\n"
            "TIMRANGE type 71 'TIME RANGE' i 1 p " + real(tiny) + " 100 r\n"
            "SEASTDUR type 71 'SEA STATE DURATION' i p 5 r\n"
            "AVERAGNG type 71 'AVERAGING OF RESPONSE SPECTRUM' i 0 p r\n"
            "REMEADRI type 71 'REMOVAL OF MEAN AND DRIFT' i 3 p r\n"
            "RAINPARA type 71 'PARAMETERS FOR RAINFLOW COUNTING' i 0 p 2.5 0 0 r\n");
  // The journal holds the typed 5 in exponent form, which the replay has to read back.
  EXPECT_NE(read("SET1.JNL").find("0.5E+01"), std::string::npos) << read("SET1.JNL");
  expect_replay_gives_same("SET1");

  // A stop below the start not given (0.0) is refused; the options that keep one side.
  run_new("SET2", "DEFINE\nTIME-RANGE\nSTOP-VALUE\n-5\n7\nEND\nCHANGE\nTIME-RANGE\nSTART-VALUE\n3\nEND\n");
  // STOP-VALUE leaves the start at 0.0, so -5 is refused and 7 taken. The later START-VALUE of 3
  // keeps that 7, giving 3 7 below.
  EXPECT_EQ(count(mlg_, "INPUT VALUE MUST BE GREATER THAN THE FIRST VALUE GIVEN"), 1) << mlg_;
  EXPECT_EQ(definitions("SET2"), "TIMRANGE type 71 'TIME RANGE' i 2 p 3 7 r\n");
  run_new("SET3", "DEFINE\nTIME-RANGE\nALL\nEND\n");
  EXPECT_EQ(definitions("SET3"), "TIMRANGE type 71 'TIME RANGE' i 4 p 0 0 r\n");
}

// Follows two curves through definition, change, deletion and a second definition, with reserved,
// unknown and wrong-kind names in between.
TEST_F(Define, SnCurvesNamedRefusedChangedAndDeleted) {
  run_new("SN",
          "DEFINE\nSN-CURVE\nALL\nTIMRANGE\nplotstep\nCURVE1\n\n0\n100\n0\n2E6\n3\n"
          "LONGNAME12\nEXTENDED-MINER-SUM-CALCULATION\n50\n1E7\n5\nCURVE1\nEND\nEND\n"
          "CHANGE\nSN-CURVE\nS1\nNOSUCH\nCURVE1\n\n\n\n4\nEND\nEND\n"
          "DEFINE\nSMOOTHING-OF-SPECTRUM\nOFF\nEND\n"
          "DELETE\nSN-CURVE\nXYZ\nSMOOTHNG\nLONGNAME\nEND\n"
          "TIME-SERIES-COMBINATION\nS1\nEND\nEND\n"
          "DEFINE\nSN-CURVE\nLONGNAME\n\n60\n1E6\n4\nEND\nEND\n");
  EXPECT_TRUE(logged("ALL      IS AN ILLEGAL ALTERNATIVE")) << mlg_;
  EXPECT_TRUE(logged("TIMRANGE IS AN ILLEGAL ALTERNATIVE"));
  // The name was typed in small letters; the message shows it in capitals, so the check against
  // reserved names does not depend on case.
  EXPECT_TRUE(logged("PLOTSTEP IS AN ILLEGAL ALTERNATIVE"));
  // The limit and the number of cycles are each first answered with 0, refused once, and then
  // given properly.
  EXPECT_EQ(count(mlg_, "LIMIT HAS TO BE GREATER THAN ZERO"), 1);
  EXPECT_EQ(count(mlg_, "NO. OF CYCLES HAS TO BE GREATER THAN ZERO"), 1);
  // CURVE1 is named a second time under DEFINE, which does not overwrite it.
  EXPECT_TRUE(logged("THIS SN-CURVE HAS BEEN DEFINED"));
  EXPECT_TRUE(logged("S1       IS NOT SN-CURVE"));
  EXPECT_TRUE(logged("THIS SN-CURVE HAS NOT BEEN DEFINED"));
  EXPECT_NE(out_.find("Fatigue limit as stress range greater than zero? /0.1E+03/ "), std::string::npos) << out_;
  EXPECT_TRUE(logged("THE RESPONSE XYZ      DOES NOT EXIST"));
  EXPECT_TRUE(logged("GIVEN NAME, S1       IS NOT A TIME SERIES COMBINATION"));
  // CURVE1 keeps 100 and 2e+06 through empty answers and gets 4 in place of 3. LONGNAME12 was cut
  // to eight characters; its first values, 50, 1E7 and 5, went with the deletion, so the name
  // could be defined anew with 60, 1E6 and 4. The smoothing setting named under DELETE is gone as
  // well.
  EXPECT_EQ(definitions("SN"),
            "CURVE1 type 71 'DATA FOR A SN-CURVE' i 1 p 100 2e+06 4 r\n"
            "LONGNAME type 71 'DATA FOR A SN-CURVE' i 1 p 60 1e+06 4 r\n");
  expect_replay_gives_same("SN");
}

// Builds step and element lists from groups and single values, then tries to define or change them
// again.
TEST_F(Define, StepsElementsAndScalingOfTheDiagrams) {
  run_new("PLT",
          "DEFINE\nSHAPE-OR-FORCE-DIAGRAM-DATA\n"
          "STEPS-ON-PLOT\nGROUP\n0\n1\n0.25\nGROUP\n0\n0.5\n0.5\nGROUP\n2\n3\n0\n0.5\n0.1\nEND\n"
          "STRUCTURE\nGROUP\n1\n10\n3\nGROUP\n10\n1\n3\nGROUP\n1\n5\n0\n12\nEND\n"
          "SCALING-FACTOR\n2.5\n\nSTEPS-ON-PLOT\nEND\nEND\n"
          "CHANGE\nSHAPE-OR-FORCE-DIAGRAM-DATA\nSTEPS-ON-PLOT\nEND\nSCALING-FACTOR\n\n3\nEND\nEND\n");
  EXPECT_EQ(count(mlg_, "HAS ALREADY BEEN SELECTED"), 3) << mlg_;  // 0.0 and 0.5 by group, 0.5 typed
  EXPECT_TRUE(logged("THIS TIME STEP HAS ALREADY BEEN SELECTED"));
  // An increment of 0 ends that group without adding anything, so the next line, 0.5, is read as a
  // single step.
  EXPECT_TRUE(logged("STEP INCREMENT MUST NOT BE ZERO"));
  EXPECT_TRUE(logged("ELEMENT INCREMENT MUST NOT BE ZERO"));
  EXPECT_TRUE(logged("THE STEPS SELECTED FOR THE PLOT OF SHAPE/FORCE DIAGRAM"));
  EXPECT_TRUE(logged("HAVE BEEN DEFINED, USE THE CHANGE COMMAND"));
  // Ending CHANGE without a selection keeps the stored list instead of emptying it.
  EXPECT_TRUE(logged("NO TIME STEPS HAVE BEEN SELECTED"));
  EXPECT_TRUE(logged("NO CHANGES IN THE DATA STORAGE IS DONE"));
  EXPECT_NE(out_.find("Factor? /0.25E+01/ "), std::string::npos) << out_;
  // The 8 steps are five from the first group, 0 and 0.5 again from the second, and the typed 0.1,
  // sorted; the typed 0.5 is not added. The elements are 1, 4, 7 and 10 from the first group and
  // the typed 12, as the group from 10 down to 1 adds none. The factor 2.5 is kept by an empty
  // answer while the second becomes 3.
  EXPECT_EQ(definitions("PLT"),
            "PLOTSTEP type 71 'STEPS SELECTED FOR THE PLOT' i 8 0 p r 0 0 0.1 0.25 0.5 0.5 0.75 1\n"
            "PLOTELEM type 71 'ELEMENTS SELECTED FOR THE PLOT' i 5 0 p r 1 4 7 10 12\n"
            "PLOTSCAL type 71 'SCALING FACTOR GIVEN FOR THE PLOT' i p 2.5 3 r\n");
  expect_replay_gives_same("PLT");

  // ALL steps of the file, in its order; a group after them is refused.
  run_new("ALL", "DEFINE\nSHAPE-OR-FORCE-DIAGRAM-DATA\nSTEPS-ON-PLOT\nGROUP\n5\n6\n1\nALL\nGROUP\nEND\nEND\nEND\n"
                 "CHANGE\nSHAPE-OR-FORCE-DIAGRAM-DATA\nSTRUCTURE\nEND\nEND\n");
  EXPECT_TRUE(logged("ALL TIME STEPS HAVE ALREADY BEEN SELECTED")) << mlg_;
  EXPECT_TRUE(logged("DIAGRAM HAVE NOT BEEN DEFINED, USE THE DEFINE COMMAND"));
  // ALL replaces the steps 5 and 6 selected before it with the two steps of the table; the second
  // integer is 1 here and 0 for a list picked by hand.
  EXPECT_EQ(definitions("ALL"), "PLOTSTEP type 71 'STEPS SELECTED FOR THE PLOT' i 2 1 p r 0 0.5\n");
}

// Groups far larger than the lists can hold must end at the limit rather than be walked to their
// end; from 0 to 1e30 by 1e-30 would be some 1e60 steps.
TEST_F(Define, HugeGroupsStopAtTheirLimits) {
  // Integer answers stop at the largest the reader accepts (10,000,000): the widest group it lets in.
  run_new("BIG", "DEFINE\nSHAPE-OR-FORCE-DIAGRAM-DATA\nSTEPS-ON-PLOT\nGROUP\n0\n1e30\n1e-30\nEND\n"
                 "STRUCTURE\nGROUP\n-10000000\n10000000\n1\n5\nEND\nEND\nEND\n");
  EXPECT_EQ(count(mlg_, "MAXIMUM NUMBER OF TIME STEPS ON A PLOT IS 50"), 1) << mlg_;
  EXPECT_TRUE(logged("THE USER HAS AT STEP"));
  // Two reports are expected: one for the group and one for the 5 typed after the list is full.
  EXPECT_EQ(count(mlg_, "IS 50. THIS IS REACHED BY ELEMENT"), 2);
  // Counting from -10000000, the 200th element is -9999801, so -9999800 is the first that finds no
  // room.
  EXPECT_TRUE(logged("IS 50. THIS IS REACHED BY ELEMENT -9999800"));
  const std::string defs = definitions("BIG");
  EXPECT_NE(defs.find("PLOTSTEP type 71 'STEPS SELECTED FOR THE PLOT' i 50 0 p r"), std::string::npos) << defs;
  EXPECT_NE(defs.find("PLOTELEM type 71 'ELEMENTS SELECTED FOR THE PLOT' i 200 0 p r -1e+07"), std::string::npos)
      << defs;
}

// Tries reserved words and names already in use wherever a new name is asked for.
TEST_F(Define, NamesOfCombinationsAndTransferFunctionsAreChecked) {
  run_new("NAMES",
          "DEFINE\nTIME-SERIES-COMBINATION\nTEXT6\nduvfile\nS1\nNONE\nEND\n"
          "TRANSFER-FUNCTION\nBODYCHAR\nS2\nTF1\n\nTF1\nS1\nAUTO\nNONE\nEND\nEND\n"
          "CHANGE\nTIME-SERIES-COMBINATION\nNOSUCH\nS1\nEND\nEND\n");
  EXPECT_TRUE(logged("TEXT6    IS AN ILLEGAL ALTERNATIVE")) << mlg_;
  EXPECT_TRUE(logged("DUVFILE  IS AN ILLEGAL ALTERNATIVE"));
  EXPECT_TRUE(logged("BODYCHAR IS AN ILLEGAL ALTERNATIVE"));
  EXPECT_TRUE(logged("NONE     IS AN ILLEGAL ALTERNATIVE"));
  EXPECT_TRUE(logged("AUTO     IS AN ILLEGAL ALTERNATIVE"));
  // S1 and S2 name the general series; the coherence function may not take TF1's name.
  EXPECT_EQ(count(mlg_, "ALREADY DEFINED - USE CHANGE COMMAND"), 4);
  EXPECT_TRUE(logged("NO TIME SERIES COMBINATION STORED FOR THIS NAME."));
  EXPECT_TRUE(logged("S1       IS NOT A TIME SERIES COMBINATION"));
  // END at the response's selection ends the transfer function: nothing is stored.
  EXPECT_EQ(definitions("NAMES"), "");
}

// Gives up three dialogues at different depths, two of them after a complete definition in the
// same command.
TEST_F(Define, GivenUpDialoguesStoreNothingOfTheDefinitionInProgress) {
  // ".." gives up the command: the curve and the list in progress are lost, what was stored
  // before them stays.
  run_new("UP", "DEFINE\nSN-CURVE\nKEPT\n\n10\n1E6\n3\nHALF\n\n100\n..\n"
                "DEFINE\nSHAPE-OR-FORCE-DIAGRAM-DATA\nSCALING-FACTOR\n\n\nSTEPS-ON-PLOT\nGROUP\n0\n1\n0.5\n..\n"
                "DEFINE\nTIME-RANGE\nSTART-AND-STOP\n1\n..\n");
  // KEPT was complete before HALF was begun, and the scaling factors, both taken as the default 1,
  // before the step group. HALF, the steps and the time range were still being answered when ".."
  // came, so they are absent.
  EXPECT_EQ(definitions("UP"),
            "KEPT type 71 'DATA FOR A SN-CURVE' i 1 p 10 1e+06 3 r\n"
            "PLOTSCAL type 71 'SCALING FACTOR GIVEN FOR THE PLOT' i p 1 1 r\n");
}

}  // namespace
