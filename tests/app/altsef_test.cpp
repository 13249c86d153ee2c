// Alternative sets of SET, graphics and plot size; fetching a stored definition by key name.
#include "app/altsef.h"

#include <gtest/gtest.h>

#include "app_fixture.h"
#include "store/names.h"

namespace {

using AlternativeSets = AppTest;
using DefinitionFetch = AppTest;

// start stops at the module start-up, so the sets are asked for here with no data base open.
TEST_F(AlternativeSets, PromptListAndDefault) {
  start({"/NAME=ALT", "/STATUS=NEW"});
  int idef = -1, nalt = -1;
  std::string prompt;
  std::vector<std::string> alts;
  // The last argument, 26, is the width of each alternative: "A4" comes back with 24 blanks after
  // it.
  app::ALTSEF(-1304, 10, idef, prompt, alts, nalt, 26);
  EXPECT_EQ(prompt, "Size");
  EXPECT_EQ(nalt, 5);
  EXPECT_EQ(idef, 4);
  ASSERT_EQ(alts.size(), 5U);
  EXPECT_EQ(alts[3], "A4" + std::string(24, ' '));

  // idef and nalt still hold 4 and 5 from the call before, so the zeros show that both are written
  // for this set too.
  app::ALTSEF(-1214, 10, idef, prompt, alts, nalt);
  EXPECT_EQ(nalt, 0);
  EXPECT_EQ(idef, 0);

  // A set longer than the limit of 10 is cut there and reported, not refused.
  app::ALTSEF(-1211, 10, idef, prompt, alts, nalt);
  EXPECT_EQ(nalt, 10);
  EXPECT_EQ(alts.back(), "Y-AXIS-LOG-LINEAR");
  EXPECT_NE(output().find("NO. OF ALTERNATIVES TO LARGE"), std::string::npos);

  app::ALTSEF(-50, 10, idef, prompt, alts, nalt);
  EXPECT_EQ(nalt, 0);
  EXPECT_NE(output().find("UNDEFINED ALTERNATIVE SET NO    -50"), std::string::npos) << output();
}

TEST_F(DefinitionFetch, FoundMissingAndOfAnotherType) {
  new_data_base_with_selection("DEF");
  const std::vector<float> lines = {1.0F, 0.0F, 0.0F, 1.0F};
  std::int32_t p = -1;
  int status = 0;
  app::NEWRES(0, "TF1", "FFT CREATED TRANSFER FUNCTION", 54, 0, 4, 0, {}, lines, {}, p, status);
  std::int32_t entry = -1, second = 0;
  // GETDAT goes by key name, so the instance needs a name entry holding its type, 54, and its
  // pointer.
  store::NEWNAM("TF1     ", 8, entry, second, status);
  store::PNAMP(entry, 54, p);

  app::ResultWorkArrays& w = app::ResultWork();
  std::string text(80, ' ');
  int ni = 0, np = 0, nr = 0, istat = -1;
  std::string key = "TIMRANGE";
  app::GETDAT(key, 71, text, ni, np, nr, w.idata, w.pdata, w.rdata, istat);
  EXPECT_EQ(istat, 1);
  // This must come before the next fetch, because output() returns everything written so far and a
  // wrong type does print USER ERROR.
  EXPECT_EQ(output().find("USER ERROR"), std::string::npos);

  key = "tf1     ";  // the name tree ignores letter case
  app::GETDAT(key, 71, text, ni, np, nr, w.idata, w.pdata, w.rdata, istat);
  EXPECT_EQ(istat, 2);
  const std::string out = output();
  EXPECT_NE(out.find("USER ERROR: WHEN READING"), std::string::npos) << out;
  EXPECT_NE(out.find("RESULT TYPE STORED ON DATA BASE IS:       54"), std::string::npos) << out;

  // With the matching type the key comes back as stored: "tf1     " has become "TF1     ".
  app::GETDAT(key, 54, text, ni, np, nr, w.idata, w.pdata, w.rdata, istat);
  EXPECT_EQ(istat, 0);
  EXPECT_EQ(key, "TF1     ");
  EXPECT_EQ(np, 4);
  EXPECT_EQ(w.pdata[3], 1.0F);

  std::string too_long = "TOOLONGNAME";
  // Eleven characters exceed the eight of a name, which ends the process. The exit happens in a
  // child process, but its message is in the output unit's file, where the parent finds it.
  EXPECT_EXIT(app::GETDAT(too_long, 71, text, ni, np, nr, w.idata, w.pdata, w.rdata, istat),
              ::testing::ExitedWithCode(1), "");
  EXPECT_NE(output().find("SYSTEM ERROR IN ROUTINE: GETDAT"), std::string::npos);
}

}  // namespace
