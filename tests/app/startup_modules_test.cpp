// The module start-up: parameter defaults from the registry and the device table, the plot
// switches against the hardcopy lists, and the toolkit start.
#include "app/duxini.h"

#include <gtest/gtest.h>

#include "app_fixture.h"
#include "graphics/gfxkernel.h"
#include "pictures/picstate.h"
#include "pictures/vemo.h"

namespace {

using ModuleStartup = AppTest;

TEST_F(ModuleStartup, DefaultsFromRegistryAndDeviceTable) {
  start({});
  std::string version(7, ' '), date(11, ' ');
  app::GETC(25, version);
  app::GETC(26, date);
  EXPECT_EQ(version, "6.1-10 ");
  EXPECT_EQ(date, "23-MAR-2011");
  std::int32_t value = 0;
  app::GETI(110, value);
  EXPECT_EQ(value, 72);  // the screen has its driver: the display default is WINDOWS
  app::GETI(137, value);
  EXPECT_EQ(value, 24);
  app::GETI(111, value);
  EXPECT_EQ(value, 13);  // no PLOT-FORMAT: the neutral file stays the hardcopy device
  EXPECT_EQ(res::ToolkitStarted(), 1);
  EXPECT_EQ(pic::state().prgnam, "MARLINEX  ");
  // The picture start-up leaves the labels in font 1 with the escape "@".
  pic::NITP3("TALVO MARLINEX");
  EXPECT_EQ(gfx::K().text.font, 1);
  EXPECT_EQ(gfx::K().text.escape, '@');
  std::int32_t started = 0;
  app::GETI(149, started);
  EXPECT_EQ(started, 1);
}

TEST_F(ModuleStartup, PlotSwitches) {
  // The hardcopy default is the first device whose driver is present; sizes beyond A4 need
  // PostScript, which the cases name.
  struct Case {
    std::vector<std::string> switches;
    std::int32_t device;
    int colour;
    std::string message;  // empty: none
  };
  const Case cases[] = {
      {{"/PLOT-FORMAT=postscript"}, 90, 0, ""},
      {{"/PLOT-FORMAT=HPGL-7470"}, 13, 0, "Illegal plot device specified HPGL-7470"},
      {{"/PLOT-FORMAT=HPGL-2"}, 93, 0, ""},  // its driver is present: the table keeps it
      {{"/PLOT-COLOUR=on"}, 13, 1, ""},
      {{"/PLOT-COLOUR=YES"}, 13, 0, ""},
      {{"/PLOT-FORMAT=POSTSCRIPT", "/PLOT-PAGE-SIZE=a3", "/PLOT-ORIENTATION=LANDSCAPE"}, 90, 0,
       ""},
      {{"/PLOT-FORMAT=POSTSCRIPT", "/PLOT-PAGE-SIZE=A9"}, 90, 0, "Illegal plot size specified A9"},
      {{"/PLOT-ORIENTATION=SIDEWAYS"}, 13, 0, "Illegal plot orientation specified SIDEWAYS"},
  };
  for (const Case& c : cases) {
    restart();
    start(c.switches);
    std::int32_t device = 0;
    app::GETI(111, device);
    EXPECT_EQ(device, c.device) << c.switches[0];
    EXPECT_EQ(pic::state().picopt, c.colour) << c.switches[0];
    const std::string out = output();
    if (c.message.empty()) {
      EXPECT_EQ(out.find("Illegal plot"), std::string::npos) << out;
    } else {
      EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
    if (c.switches.size() < 3) {
      EXPECT_EQ(pic::state().papwid, 210) << c.switches[0];
      EXPECT_EQ(pic::state().paphgt, 297) << c.switches[0];
    }
  }
  restart();
  start({"/PLOT-FORMAT=POSTSCRIPT", "/PLOT-PAGE-SIZE=a3", "/PLOT-ORIENTATION=LANDSCAPE"});
  EXPECT_EQ(pic::state().papwid, 420);
  EXPECT_EQ(pic::state().paphgt, 297);
  EXPECT_EQ(pic::state().papori, 0);
}

}  // namespace
