// The device table, the hardcopy plot file, the device slots and the start-up settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/gfxdevice.h"
#include "graphics/gfxkernel.h"
#include "picture_fixture.h"
#include "services/files.h"
#include "services/grenot_util.h"

namespace {

using pictest::PictureTest;
using pictest::standin;

struct Listed {
  std::vector<std::string> names;
  std::vector<std::int32_t> numbers;
  int n = 0;
  // The meaning depends on the key: a list gives the position of its default, a default key gives
  // 0 on success, and the failures tested here are negative.
  int status = 0;
};

// The single element of numbers carries the device number in and the answer out, so one helper
// serves both the list keys and the keys that take a number.
Listed ask(std::string_view key, int max, std::int32_t number = 0) {
  Listed l;
  l.numbers.assign(1, number);
  pic::DEVLST(key, l.names, l.numbers, max, l.n, l.status, 20);
  // Names come back padded with blanks. For an all-blank name the search gives npos, and npos + 1
  // wraps to 0, so the whole name is erased.
  for (std::string& name : l.names) name.erase(name.find_last_not_of(' ') + 1);
  return l;
}

std::string device_value() {
  std::string value(10, ' ');
  svc::NAMVAL("GET", "HCPY-DEVICE", value);
  return value.substr(0, 10);
}

TEST_F(PictureTest, DeviceTableKeepsTheDevicesWithDriversAndAnswersEachKey) {
  stand_in_for_every_device();
  const Listed hard = ask("HARDCOPY-LIST", 8);
  EXPECT_EQ(hard.n, 7);
  EXPECT_EQ(hard.status, 1);
  EXPECT_EQ(hard.names, (std::vector<std::string>{"TALVO-NEUTRAL", "POSTSCRIPT", "HPGL-7550",
                                                   "WINDOWS-PRINTER", "HPGL-2", "LN03-PLUS",
                                                   "CGM-BINARY"}));
  EXPECT_EQ(hard.numbers.back(), 335);
  // Room for one name only: the list is cut to that one and the status -1 tells that more devices
  // exist.
  const Listed display = ask("DISPLAY-LIST", 1);
  EXPECT_EQ(display.n, 1);
  EXPECT_EQ(display.status, -1);
  struct Case {
    std::string key;
    std::int32_t number;
    std::string name;
    std::int32_t number_out;
    int status;
  };
  // The order matters, because an accepted default stays set for the cases after it. Number 0 asks
  // for the current default without changing it, so the last case shows that 72 survived the
  // refused 33.
  const Case cases[] = {
      {"DISPLAY-DEFAULT", 0, "WINDOWS", 72, 0},   {"DEVICE-NAME", 335, "CGM-BINARY", 335, 2},
      {"DEVICE-NAME", 235, "UNKNOWN", 235, -3},   {"DEVICE-NAME", 1, "DUMMY", 1, 1},
      {"HARDCOPY-DEFAULT", 90, "POSTSCRIPT", 90, 0},
      // A number the list does not hold does not become the default.
      {"DISPLAY-DEFAULT", 33, "UNKNOWN", 72, -2}, {"DISPLAY-DEFAULT", 0, "WINDOWS", 72, 0},
  };
  for (const Case& c : cases) {
    const Listed l = ask(c.key, 1, c.number);
    EXPECT_EQ(l.names[0], c.name) << c.key << " " << c.number;
    EXPECT_EQ(l.numbers[0], c.number_out) << c.key << " " << c.number;
    EXPECT_EQ(l.status, c.status) << c.key << " " << c.number;
  }
  EXPECT_EQ(ask("HARDCOPY-LIST", 8).status, 2);  // the new default's position
  EXPECT_EQ(ask("PRINTER-LIST", 8).status, -99);
}

TEST_F(PictureTest, WithoutStandInsOnlyTheDriversOfTheProgramAreOffered) {
  const Listed display = ask("DISPLAY-LIST", 8);
  EXPECT_EQ(display.names, (std::vector<std::string>{"WINDOWS", "DUMMY"}));
  const Listed hard = ask("HARDCOPY-LIST", 8);
  for (const std::string& name : hard.names) {
    int status = 0;
    // The address difference gives the index of name, which works only because the loop variable
    // is a reference into the vector. The driver code is the last two digits of the device number,
    // so 335 asks for driver 35.
    gfx::INQDRV(hard.numbers[&name - hard.names.data()] % 100, status);
    EXPECT_EQ(status, 1) << name;
  }
  EXPECT_NE(std::find(hard.names.begin(), hard.names.end(), "POSTSCRIPT"), hard.names.end());
  EXPECT_EQ(std::find(hard.names.begin(), hard.names.end(), "LN03-PLUS"), hard.names.end());
  EXPECT_EQ(ask("DISPLAY-DEFAULT", 1, 72).numbers[0], 72);
}

TEST_F(PictureTest, HardcopyFileByDevice) {
  stand_in_for_every_device();
  const std::string dir =
      mxtest::make_scratch_dir("pic_hcpdev").string() + "/";
  int unit = 18;
  std::string suffix(8, ' ');
  int status = 9;
  pic::HCPDEV(" ", 90, unit, dir, "PLOT", suffix, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(suffix, ".PS     ");
  EXPECT_TRUE(std::filesystem::is_regular_file(dir + "PLOT.PS"));
  // The value is a letter followed by the unit, right-justified in nine characters: a two-digit
  // unit has seven blanks before it.
  EXPECT_EQ(device_value(), "C" + std::string(9 - std::to_string(unit).size(), ' ') +
                                std::to_string(unit));
  EXPECT_EQ(gfx::K().iopt[0], unit);

  // The unit is passed by reference and the PostScript call may have changed it, so it is set
  // again.
  unit = 18;
  pic::HCPDEV(" ", 435, unit, dir, "PLOT", suffix, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(suffix, ".CGMT   ");
  EXPECT_TRUE(std::filesystem::is_regular_file(dir + "PLOT.CGMT"));
  EXPECT_EQ(device_value(), "F       18");
  EXPECT_EQ((std::array<std::int32_t, 3>{gfx::K().iopt[0], gfx::K().iopt[1], gfx::K().iopt[2]}),
            (std::array<std::int32_t, 3>{18, 1, 4}));
  int ios = 0;
  // Unit 18 was given to the CGMT file, so it is closed before the refused calls and the removal
  // of the folder.
  svc::CLOUNI(18, ios);

  struct Refused {
    std::int32_t devno;
    std::string name;
    int status;
    std::string suffix;
  };
  // For device 90 the suffix is already filled in when opening the file fails, while the first two
  // cases leave it untouched.
  const Refused refused[] = {{6, "PLOT", 0, "KEPT"},                   // the printer: no file
                             {535, "PLOT", -3, "KEPT"},                // not in the table
                             {90, std::string(500, 'N'), -1, ".PS "},  // beyond 512 characters
                             {90, "NO-SUCH-FOLDER/PLOT", -1, ".PS "}};
  for (const Refused& r : refused) {
    // Four characters long on purpose: the suffix comes back in the caller's length, here ".PS "
    // and not the eight characters seen above.
    suffix = "KEPT";
    // The 20 letters go in front of the name, so the long case has 520 characters even before the
    // folder is counted.
    pic::HCPDEV(" ", r.devno, unit, dir + std::string(20, 'P'), r.name, suffix, status);
    EXPECT_EQ(status, r.status) << r.devno;
    EXPECT_EQ(suffix, r.suffix) << r.devno;
    // Also after the printer's status 0, so no unit of an earlier plot file stays behind in the
    // setting.
    EXPECT_EQ(device_value(), "N         ") << r.devno;
  }
  std::filesystem::remove_all(dir);
}

TEST_F(PictureTest, SlotsChooseOpenSelectRefuseAndRelease) {
  stand_in_for_every_device();
  gfx::set_driver(gfx::driver_code_of(90), pictest::standin_driver);  // no plot file here
  start(72);
  EXPECT_EQ(pic::IGDEV(), 72);
  pic::NITP3("TALVO MARLINEX");
  // A reference to the live state, so each later check sees the effect of the calls before it.
  const pic::PictureState& s = pic::state();
  // -1 marks a free slot, since 0 is itself a device number and takes the fourth slot further
  // down.
  EXPECT_EQ(s.sltdev, (std::array<std::int32_t, 4>{1, 72, -1, -1}));
  // Slot states as they show in this test: 0 free, 1 held but not current, 2 chosen and waiting
  // for INIDEV, 3 open and current.
  EXPECT_EQ(s.sltsta, (std::array<int, 4>{1, 2, 0, 0}));
  pic::INIDEV(pic::IGDEV());
  pic::GPICLR();
  EXPECT_EQ(s.sltsta[1], 3);
  EXPECT_EQ(s.sltncl[1], 64);
  EXPECT_EQ(s.csrcap, 1);

  pic::GPIOPT(1);
  pic::GPISEL(90);
  EXPECT_EQ(s.sltsta, (std::array<int, 4>{1, 1, 2, 0}));
  EXPECT_EQ(pic::IGDEV(), 90);
  pic::INIDEV(90);
  EXPECT_EQ(s.sltknd[2], 2);  // colour PostScript
  // Options 2 to 7: colour option 1, portrait, A4.
  EXPECT_EQ(standin().opens.back(), 90);
  EXPECT_EQ((std::vector<std::int32_t>(standin().options.back().begin() + 1,
                                       standin().options.back().begin() + 7)),
            (std::vector<std::int32_t>{0, 1, 1, 0, 210, 297}));
  const std::size_t opens = standin().opens.size();
  pic::GPISEL(72);
  EXPECT_EQ(s.sltsta, (std::array<int, 4>{1, 3, 1, 0}));
  pic::INIDEV(72);
  EXPECT_EQ(standin().opens.size(), opens);  // only selected again
  // curslt counts from 1, so 2 is the slot at index 1; 0 means that no slot is current.
  EXPECT_EQ(s.curslt, 2);

  pic::GPISEL(0);
  pic::INIDEV(0);
  EXPECT_EQ(s.sltdev, (std::array<std::int32_t, 4>{1, 72, 90, 0}));
  pic::GPISEL(335);  // a fifth device
  EXPECT_NE(messages().find("MAXIMUM NUMBER OF ACTIVE DEVICES IS 4."), std::string::npos);
  EXPECT_EQ(pic::IGDEV(), 0);
  // The refused device changes nothing: device 0 keeps its slot and stays current.
  EXPECT_EQ(s.sltsta, (std::array<int, 4>{1, 1, 1, 3}));

  // The argument 190 releases device 90. Its slot becomes free in the middle of the table, and the
  // next GPISEL(90) takes it again.
  pic::GPIRLS(190);
  EXPECT_EQ(s.sltdev, (std::array<std::int32_t, 4>{1, 72, -1, 0}));
  // Colour option 2 reaches the device as black and white.
  pic::GPIOPT(2);
  pic::GPISEL(90);
  pic::INIDEV(90);
  EXPECT_EQ(s.sltknd[2], 4);
  EXPECT_EQ(standin().options.back()[2], 0);
  // The argument 0 releases every slot, not just that of device 0.
  pic::GPIRLS(0);
  EXPECT_EQ(s.sltsta, (std::array<int, 4>{0, 0, 0, 0}));
  EXPECT_EQ(s.curslt, 0);
}

TEST_F(PictureTest, ADeviceChosenAgainWhileAnotherWaitsIsNotOpenedTwice) {
  stand_in_for_every_device();
  start(72);
  pic::NITP3("TALVO MARLINEX");
  pic::INIDEV(72);
  pic::GPISEL(93);  // chosen, never opened
  pic::GPISEL(72);  // back to the open screen
  const pic::PictureState& s = pic::state();
  // Device 93 was never opened, so its slot is given back as soon as another device is chosen.
  EXPECT_EQ(s.sltsta, (std::array<int, 4>{1, 3, 0, 0}));
  const std::size_t opens = standin().opens.size();
  pic::INIDEV(72);
  EXPECT_EQ(standin().opens.size(), opens);
}

TEST_F(PictureTest, HardcopyDeviceGetsItsFileAfterAnotherDeviceWasOpened) {
  stand_in_for_every_device();
  gfx::set_driver(gfx::driver_code_of(90), pictest::standin_driver);
  start(72);
  pic::NITP3("TALVO MARLINEX");
  const std::string dir = mxtest::make_scratch_dir("pic_reopen").string() + "/";
  int unit = 18, status = 0;
  std::string suffix;
  pic::HCPDEV(" ", 90, unit, dir, "PLOT", suffix, status);
  ASSERT_EQ(status, 0);
  pic::INIDEV(72);  // the screen first: its own start options
  pic::GPISEL(90);
  pic::INIDEV(90);
  EXPECT_EQ(standin().opens.back(), 90);
  // Opening the screen in between must not cost the hardcopy device its options: the first one
  // still holds the unit from HCPDEV.
  EXPECT_EQ(standin().options.back()[0], unit);
  std::filesystem::remove_all(dir);
}

TEST_F(PictureTest, ModuleStartStoresTheTitleShortened) {
  struct Case {
    std::string title;
    std::string stored;
    int length;
  };
  // Outer blanks go and inner runs shrink to one blank: 5 + 1 + 8 characters make 14. A blank
  // title still has length 1.
  const Case cases[] = {{"  HELLO   WORLDWID ", "HELLO WORLDWID", 14},
                        {"    ", "", 1},
                        {"TALVO MARLINEX", "TALVO MARLINEX", 14}};
  for (const Case& c : cases) {
    reset();
    start(1);
    pic::NITP3(c.title);
    std::string stored = pic::state().tittxt;
    stored.erase(stored.find_last_not_of(' ') + 1);
    EXPECT_EQ(stored, c.stored) << c.title;
    EXPECT_EQ(pic::state().titlen, c.length) << c.title;
    EXPECT_EQ(pic::IGDEV(), 1);
  }
  EXPECT_EXIT(pic::NITP3(std::string(29, 'T')), ::testing::ExitedWithCode(1), "");
}

TEST_F(PictureTest, PaperSizesOrientationsAndColours) {
  start(1);
  pic::GPIPAP(" ", "A3");
  pic::GPIPAP("LANDSCAPE", " ");
  // Repeated on purpose: the sides are swapped to 420 by 297 once, and asking for landscape again
  // must not turn them back.
  pic::GPIPAP("LANDSCAPE", " ");
  const pic::PictureState& s = pic::state();
  EXPECT_EQ(s.papwid, 420);
  EXPECT_EQ(s.paphgt, 297);
  EXPECT_EQ(s.papori, 0);
  // An unknown orientation or size leaves the paper as it was.
  pic::GPIPAP("SIDEWAYS", "A9");
  EXPECT_EQ(s.papwid, 420);

  Listed l = ask("HARDCOPY-DEFAULT", 1, 90);
  ASSERT_EQ(l.status, 0);
  std::vector<std::string> names;
  int n = 0, current = 0;
  pic::GPIORI(names, n, current, 8);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(current, 1);  // landscape
  for (const std::string paper : {"A4", "US-LETTER"}) {
    pic::GPIPAP("P", paper);
    pic::GPISIZ(names, n, current, 8);
    EXPECT_EQ(n, 6) << paper;
    EXPECT_EQ(current, 4) << paper;
  }
  EXPECT_EQ(names.back().substr(0, 10), "US-LETTER ");
  EXPECT_EXIT(pic::GPISIZ(names, n, current, 4), ::testing::ExitedWithCode(1), "");

  // A copy, because s follows the live state and would always equal itself.
  const pic::PictureState before = s;
  int num = 101;
  pic::COLDEF(num, 1, 10, 0.5F, 0.5F, "PINK", 1);
  EXPECT_EQ(num, 101);
  EXPECT_EQ(s.ncoldf, before.ncoldf);
  EXPECT_EQ(s.ncoldf, 24);
  EXPECT_EQ(s.colnam[19].substr(0, 10), "middlegray");
  // With -1 COLDEF picks the number itself and hands it back in num.
  num = -1;
  pic::COLDEF(num, 1, 10, 0.5F, 0.5F, "PINK", 1);
  EXPECT_EQ(num, 26);
  EXPECT_EQ(s.ncoldf, 25);
  EXPECT_EQ(pic::GRATIO(2), 0.7F);
  EXPECT_EXIT((void)pic::GRATIO(3), ::testing::ExitedWithCode(1), "");
}

}  // namespace
