// Start routine: the argument text for the front end, the version registrations, and the wave
// number of the environment module.
#include "app/start.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/oskem.h"
#include "app_fixture.h"
#include "services/wikora.h"

namespace {

TEST(ArgumentText, DefaultsComeFirstAndUserTextAfterOneBlank) {
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  };
  const std::string defaults = "/INTERFACE=PICK /STATUS=OLD /NAME=MARLINEX";
  const Case cases[] = {
      {{}, defaults},
      {{"-L"}, defaults + " -L"},
      {{"/INTERFACE=LINE", "/NAME=DEMO"}, defaults + " /INTERFACE=LINE /NAME=DEMO"},
      {{"/PREFIX=my folder/"}, defaults + " /PREFIX=\"my folder/\""},
      {{"/TITLE=say \"hi\""}, defaults + " /TITLE='say \"hi\"'"},
      {{"two words"}, defaults + " \"two words\""},
  };
  for (const Case& c : cases) EXPECT_EQ(app::BuildArgumentText(c.args), c.expected);
}

TEST(VersionRegistry, SixteenModulesAfterTheProgram) {
  svc::wikora_reset_for_tests();
  svc::REGVRS(app::MARVRS);
  app::RegisterVersionRoutines();
  const char* names[] = {"MARLINEX", "MARLINEX", "CIRDAN", "OSKEM",  "LUDRA",  "TOVRIK",
                         "VEMO",     "BRUVIK",   "TELUMA", "OMRIK",  "VESTRA", "REREDEZD",
                         "ZIRIRIZ",  "VESKAL",   "GRENOT", "PEMRUD", "WIKORA"};
  for (int k = 0; k <= 16; ++k) {
    std::string key = "VERSION_" + std::to_string(k);
    EXPECT_EQ(svc::GetVrsText(key, "P").value_or("?"), names[k]) << key;
  }
  EXPECT_FALSE(svc::GetVrsText("VERSION_17", "P").has_value());
  EXPECT_EQ(svc::GetVrsText("VERSION_0", "V").value_or(""), "6.1-10");
  EXPECT_EQ(svc::GetVrsText("VERSION_0", "D").value_or(""), "23-MAR-2011");
  EXPECT_EQ(svc::GetVrsText("VERSION_0", "S").value_or(""), "Postprocessor for General Response Statistics");
  EXPECT_EQ(svc::GetVrsText("VERSION_3", "D").value_or(""), "11-MAY-2009");
  EXPECT_EQ(svc::GetVrsText("VERSION_14", "D").value_or(""), " 3-NOV-2010");
}

TEST(WaveNumber, Cases) {
  float k = -1;
  std::int32_t n = -1;
  app::WAVNUM(0.0F, k, 9.81F, 10.0F, 1e-6F, n);
  EXPECT_EQ(k, 0.0F);
  EXPECT_EQ(n, 1000);
  app::WAVNUM(1.0F, k, -9.81F, 10.0F, 1e-6F, n);
  EXPECT_EQ(n, 1000);
  app::WAVNUM(1.0F, k, 9.81F, 0.0F, 1e-6F, n);  // no depth: deep water, no step
  EXPECT_FLOAT_EQ(k, 1.0F / 9.81F);
  EXPECT_EQ(n, 0);
  app::WAVNUM(1.0F, k, 9.81F, 2100.0F, 1e-6F, n);
  EXPECT_NEAR(k, 0.10194F, 1e-5F);
  EXPECT_EQ(n, 0);
  app::WAVNUM(1.0F, k, 9.81F, 10.0F, 0.0F, n);  // tolerance 0 behaves as 1.0E-5
  EXPECT_GT(n, 0);
  EXPECT_LT(n, 200);
  EXPECT_NEAR(1.0F, 9.81F * k * std::tanh(k * 10.0F), 1e-4F);
  EXPECT_GT(k, 1.0F / 9.81F);  // shallow water: longer than deep water's wave number
}

// The wind-up of a fatal path saves only what is open: before the data base is open it writes
// no "FILES SAVED BY" line.
class WindUp : public AppTest {};

TEST_F(WindUp, SystemErrorBeforeTheDataBaseSavesNothing) {
  start({});
  EXPECT_EXIT(svc::MSGSYS("TESTER"), ::testing::ExitedWithCode(1), "");
  const std::string out = output();
  EXPECT_NE(out.find("SYSTEM ERROR IN ROUTINE: TESTER"), std::string::npos) << out;
  EXPECT_NE(out.find(" %PROGRAM WALKBACK BY GRENOT:WALK:"), std::string::npos) << out;
  EXPECT_EQ(out.find("FILES SAVED BY"), std::string::npos) << out;
}

}  // namespace
