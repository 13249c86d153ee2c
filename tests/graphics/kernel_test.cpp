// Routine entry, error reports, the fatal path, devices and the picture brackets.
#include <filesystem>

#include "graphics/gfxdevice.h"
#include "graphics/gfxline.h"
#include "graphics/gfxpicture.h"
#include "graphics/gfxtrans.h"
#include "gfx_fixture.h"
#include "services/teluma.h"

using namespace gfxtest;

namespace {

class Kernel : public GfxTest {};

// DATUSR is the first call, so the defaults must be set up inside it: the 9 in x gives way to 0. A
// device number of -1 means that none is current.
TEST_F(Kernel, FirstCallRunsTheDefaultsAndIsCallOne) {
  float x = 9, y = 9, z = 9;
  gfx::DATUSR(x, y, z);
  EXPECT_EQ(gfx::K().err.call, 1);
  EXPECT_EQ(gfx::K().err.routine, 320);
  EXPECT_EQ(gfx::K().initialised, 1);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(gfx::K().cur_number, -1);
}

// NITDEV is call 1, so the first LINE is call 2. The arguments of report are error, severity,
// call, routine, argument number and value; a second report from the later LINE or MARKER would
// make the captured lines longer than one report.
TEST_F(Kernel, PrimitiveWithoutPictureWarnsOnceAndDrawsNothing) {
  gfx::NITDEV(kRecA);
  rec(3).ins.clear();
  ReportCapture cap;
  gfx::LINE(1, 1, 1);   // call 2
  gfx::LINE(2, 2, 1);
  gfx::MARKER(1);
  EXPECT_EQ(cap.lines(), report(8, 2, 2, 106, 0, 0));
  EXPECT_TRUE(rec(3).ins.empty());
}

// The value 5 in the warning is the identifier of the picture left open. Its end is the bare word
// 10, and the new segment begins with 10 + 16 * 6 = 106.
TEST_F(Kernel, PictureOpenWhenNeededClosedIsClosedWithWarning) {
  gfx::NITDEV(kRecA);
  gfx::BGNPIC(5);
  rec(3).ins.clear();
  ReportCapture cap;
  gfx::BGNPIC(6);  // call 3
  EXPECT_EQ(cap.lines(), report(7, 2, 3, 60, 0, 5));
  // The old segment ends before the new one begins.
  const auto& ins = rec(3).ins;
  ASSERT_GE(ins.size(), 2u);
  EXPECT_EQ(ins[0], words({10}));
  EXPECT_EQ(gfx::K().open_segment, 6);
  EXPECT_NE(std::find(ins.begin(), ins.end(), words({10 + 16 * 6})), ins.end());
}

TEST_F(Kernel, QeldForgetsOpenDevices) {
  gfx::NITDEV(kRecA);
  gfx::QELD();
  EXPECT_EQ(gfx::K().cur_slot, 0);
  EXPECT_EQ(gfx::K().slot[0].code, 0);
  EXPECT_EQ(gfx::K().err.call, 1);
}

// EXPECT_EXIT matches what the child process writes to stderr, so the hook proves that it ran by
// printing there; the pattern wants its line after the report.
void windup_says_so() { std::fprintf(stderr, "WINDUP RAN\n"); }

using KernelDeathTest = Kernel;

TEST_F(KernelDeathTest, MissingDeviceEndsTheRunThroughTheWindup) {
  EXPECT_EXIT(
      {
        reports_to_stderr();
        svc::SetWindupHook(windup_says_so);
        gfx::BGNPIC(1);
      },
      ::testing::ExitedWithCode(1),
      "QELD ERROR +4\n.*SEVERITY +3\n.*CALL NO. +1\n.*ROUTINE NO. +60\n.*ARGUMENT NO. +0\n"
      ".*VALUE +0\n.*QELD VERSION +9408\nWINDUP RAN");
}

// Line code 256 is fatal. The pattern fixes the order of the shutdown: the device opened first is
// cleared with 255 and ended before the second one is touched.
TEST_F(KernelDeathTest, FatalErrorReleasesEveryOpenDevice) {
  EXPECT_EXIT(
      {
        reports_to_stderr();
        gfx::NITDEV(kRecA);
        gfx::NITDEV(kRecB);
        rec(3).say_end_on_stderr = rec(4).say_end_on_stderr = true;
        gfx::BGNPIC(1);
        gfx::LINE(1, 1, 256);
      },
      ::testing::ExitedWithCode(1),
      "ARGUMENT NO. +3\n.*VALUE +256\n.*\nCLEAR255 3\nEND 3\nCLEAR255 4\nEND 4");
}

// The control list is emptied after BGNPIC, so its first entry, 71, comes from the handling of
// MARKER(300). The substituted exit function reads the list at the moment the run would end.
TEST_F(KernelDeathTest, ErrorInsideAPictureUpdatesTheDeviceFirst) {
  EXPECT_EXIT(
      {
        reports_to_stderr();
        gfx::NITDEV(kRecA);
        gfx::BGNPIC(1);
        rec(3).ctl.clear();
        rec(3).say_end_on_stderr = true;
        gfx::set_fatal_exit([] {
          // An empty list prints -1, which avoids indexing into nothing and makes a missing update
          // fail the pattern.
          std::fprintf(stderr, "first control %d\n", rec(3).ctl.empty() ? -1 : rec(3).ctl[0]);
          svc::PGEXIT(1);
        });
        gfx::MARKER(300);
      },
      ::testing::ExitedWithCode(1), "first control 71");
}

// ---- Devices ----

class Devices : public GfxTest {};

// Of 235, cur_number keeps the 35; the leading 2 is passed on separately. kRecA occupies slot 0,
// so this device lands in slot 1, and its driver code 56 is pointed at the recorder behind rec(6).
TEST_F(Devices, OpenHandsVariantSlotAndNumberToTheDriver) {
  gfx::set_driver(56, recorder<6>);
  gfx::NITDEV(kRecA);
  gfx::NITDEV(235);
  ASSERT_FALSE(rec(6).ctl.empty());
  EXPECT_EQ(rec(6).ctl[0], 16 * 256 + 64);
  // The open request's words as the driver saw them are gone; check what the slot recorded.
  EXPECT_EQ(gfx::K().slot[1].code, 56);
  EXPECT_EQ(gfx::K().cur_number, 35);
  gfx::set_driver(56, nullptr);
}

// The request words sit in the shared driver block and do not outlast the open, so the driver
// copies them while it runs. For 235 they are 4096 + 2 = 4098 and 35 * 256 + 2 = 8962, and word 7
// carries the option given to NITOPT.
TEST_F(Devices, OpenRequestWords) {
  struct Seen {
    static void driver(int f) {
      gfx::DriverBlock& d = gfx::DRVCOM();
      // Six low bits of zero mark the open among the control requests; other controls must not
      // overwrite the copies.
      if (f == gfx::kDrvControl && (d.ctl & 63) == 0) {
        cp1() = d.CP(1);
        cp3() = d.CP(3);
        opt1() = d.CP(7);
      }
    }
    static int& cp1() { static int v; return v; }
    static int& cp3() { static int v; return v; }
    static int& opt1() { static int v; return v; }
  };
  gfx::set_driver(56, Seen::driver);
  gfx::NITDEV(kRecA);
  const std::int32_t opt[1] = {7};
  gfx::NITOPT(opt, 1);
  gfx::NITDEV(235);
  EXPECT_EQ(Seen::cp1(), 1 * 4096 + 2);
  EXPECT_EQ(Seen::cp3(), 35 * 256 + 2);
  EXPECT_EQ(Seen::opt1(), 7);
  EXPECT_EQ(gfx::K().iopt[0], 0);  // the option store is emptied by the open
  gfx::set_driver(56, nullptr);
}

TEST_F(Devices, DeviceNumberOneHasFlagsOne) {
  gfx::NITDEV(1);
  EXPECT_EQ(gfx::K().slot[0].flags, 1);
  EXPECT_EQ(gfx::K().slot[0].colour_codes[2], 60);
}

// The answer 1 means a driver is present, -1 a known device whose driver is not loaded, and -2 a
// number that is not accepted, such as 190 although 90 is. An inquiry must not make the device
// current, so cur_code stays 0.
TEST_F(Devices, InquiryOfDriverPresence) {
  struct Case {
    int device, expected;
  };
  for (const Case c : {Case{90, 1}, Case{0, 1}, Case{1, 1}, Case{87, -1}, Case{35, 1},
                       Case{17, -2}, Case{190, -2}}) {
    int istat = 99;
    gfx::INQDRV(c.device, istat);
    EXPECT_EQ(istat, c.expected) << c.device;
    EXPECT_EQ(gfx::K().cur_code, 0);
  }
}

TEST_F(Devices, ReleaseKeepsOrDropsTheCurrentDevice) {
  gfx::NITDEV(kRecA);
  gfx::NITDEV(kRecB);  // current
  gfx::RLSDEV(kRecA);
  EXPECT_EQ(gfx::K().cur_number, kRecB);
  EXPECT_EQ(rec(3).ends, 1);
  EXPECT_EQ(rec(3).ins.back(), words({8 + 16 * 4 + 256 * 255}));
  gfx::RLSDEV(kRecB);
  EXPECT_EQ(gfx::K().cur_number, -1);
  EXPECT_EQ(gfx::K().cur_slot, 0);
  // Opening a device that is still open is fatal, so this open succeeds only if the release gave
  // the slot back.
  gfx::NITDEV(kRecA);  // the slot is free again
  EXPECT_EQ(gfx::K().cur_number, kRecA);
}

TEST_F(Devices, ClearKeepsTheCurrentDevice) {
  gfx::NITDEV(kRecA);
  gfx::NITDEV(kRecB);
  gfx::CLRDEV(kRecA, 3);
  EXPECT_EQ(rec(3).ins.back(), words({8 + 16 * 4 + 256 * 3}));
  EXPECT_EQ(gfx::K().cur_number, kRecB);
}

// A negative count addresses one single entry: -14 sets option 14 (element 13) and -3 sets text 3
// (element 2). The text is padded to 40 characters, while its length of 7 counts PLOT.PS without
// the trailing blanks.
TEST_F(Devices, SingleOptionsAndTexts) {
  const std::int32_t v[1] = {1234};
  const std::string t[1] = {"PLOT.PS   "};
  gfx::DEVOPT(v, -14, {}, 0, t, -3);
  EXPECT_EQ(gfx::K().iopt[13], 1234);
  EXPECT_EQ(gfx::K().iopt[0], 0);
  EXPECT_EQ(gfx::K().toptln[2], 7);
  EXPECT_EQ(gfx::K().topt[2].size(), 40u);
  std::vector<std::string> out(1, std::string(10, '#'));
  std::vector<std::int32_t> len(3);
  gfx::DEVINF({}, {}, len, out);
  EXPECT_EQ(len[2], 7);
}

TEST_F(Devices, InquiryOfCharacteristicsFillsTheMissingYSize) {
  gfx::NITDEV(kRecA);
  std::int32_t ia[2];
  float ra[7];
  gfx::DATDEV(ia, 2, ra, 7);
  EXPECT_EQ(ra[4], 5.0f);
  EXPECT_EQ(ra[6], 5.0f);
}

// The driver status 342 splits into error 34 and severity 2. Severity 2 is only reported, whereas
// 3 would end the run, so the device stays open and current.
TEST_F(Devices, OpenErrorOfLowSeverityIsReportedAndTheDeviceStays) {
  rec(3).pending_error = 342;
  ReportCapture cap;
  gfx::NITDEV(kRecA);
  auto lines = cap.lines();
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], report(34, 2, 1, 1, 0, kRecA)[0]);
  EXPECT_EQ(gfx::K().cur_number, kRecA);
}

using DevicesDeathTest = Devices;

// Four devices fill the slots; the fifth open fails and reports its own number, 1, as the value.
TEST_F(DevicesDeathTest, SlotLimitsAndUnknownDevices) {
  EXPECT_EXIT(
      {
        reports_to_stderr();
        gfx::set_driver(6, recorder<6>);
        for (int n : {kRecA, kRecB, kRecC, 5}) gfx::NITDEV(n);
        gfx::NITDEV(1);
      },
      ::testing::ExitedWithCode(1), "QELD ERROR +13\n.*SEVERITY +3\n(.*\n){3}.*VALUE +1\n");
  EXPECT_EXIT(
      {
        reports_to_stderr();
        gfx::NITDEV(kRecA);
        gfx::NITDEV(kRecA);
      },
      ::testing::ExitedWithCode(1), "QELD ERROR +13\n");
  EXPECT_EXIT(
      {
        reports_to_stderr();
        gfx::NITDEV(17);
      },
      ::testing::ExitedWithCode(1), "QELD ERROR +13\n(.*\n){4}.*VALUE +17\n");
  // A driver that is not present: its line, then the fatal status of the open.
  EXPECT_EXIT(
      {
        reports_to_stderr();
        gfx::NITDEV(87);
      },
      ::testing::ExitedWithCode(1),
      "LASR-Driver not impl. or at least not loaded +0\n.*QELD ERROR +13\n.*SEVERITY +3");
}

// A successful PLFNAM returns an open descriptor that the caller must close, at least 3 because 0
// to 2 are the standard streams. Refusals return -1.
TEST_F(Devices, PlotFileNameIsUsedWholeAndKeepsABackup) {
  namespace fs = std::filesystem;
  const std::string dir = mxtest::make_scratch_dir("gfx_plfnam").string() + "/";
  const std::string name = dir + "my plot.ps";
  int fd = gfx::PLFNAM(1, name + "    ");
  ASSERT_GE(fd, 3);
  EXPECT_TRUE(fs::exists(name));
  EXPECT_EQ(plat::gf_close(fd), 0);
  fd = gfx::PLFNAM(1, name);
  ASSERT_GE(fd, 3);
  EXPECT_TRUE(fs::exists(name + ".bak"));
  EXPECT_EQ(plat::gf_close(fd), 0);
  // A long name is used whole, a name beyond the limit is refused.
  const std::string long_name = dir + std::string(120, 'x') + ".ps";
  fd = gfx::PLFNAM(1, long_name);
  ASSERT_GE(fd, 3);
  EXPECT_TRUE(fs::exists(long_name));
  EXPECT_EQ(plat::gf_close(fd), 0);
  EXPECT_EQ(gfx::PLFNAM(1, std::string(gfx::kMaxPlotName + 1, 'y')), -1);
  EXPECT_EQ(gfx::PLFNAM(1, "   "), -1);
  EXPECT_EQ(gfx::PLFNAM(1, dir + "no/such/dir.ps"), -1);
  EXPECT_EQ(gfx::PLFNAM(3, "NAME.PS"), 99);
  EXPECT_EQ(gfx::K().toptln[0], 7);
  fs::remove_all(dir);
}

// ---- Picture brackets ----

class Pictures : public GfxTest {};

// The viewport is unchanged in the second round and must still be sent. Its first value is the
// width, 0.9 - 0.1 = 0.8, and floats travel as bit patterns in integer words.
TEST_F(Pictures, BeginSendsViewportAndWindowEveryTime) {
  gfx::NITDEV(kRecA);
  const float vp[4] = {0.1f, 0.9f, 0.2f, 0.8f};
  gfx::VPORT(vp);
  for (int id : {1, 2}) {
    rec(3).ins.clear();
    gfx::BGNPIC(id);
    const auto& ins = rec(3).ins;
    ASSERT_GE(ins.size(), 2u);
    EXPECT_EQ(ins[0][0], 4 + 16 * 9 + 256 * 6);
    EXPECT_FLOAT_EQ(std::bit_cast<float>(ins[0][1]), 0.8f);
    EXPECT_EQ(ins[1], words({10 + 16 * id}));
    gfx::ENDPIC();
  }
}

// 268435456 is 2 to the power 28, one more than the largest identifier that fits in the low 28
// bits of a stored segment's header.
TEST_F(Pictures, SegmentIdentifierRange) {
  EXPECT_EXIT(
      {
        reports_to_stderr();
        gfx::NITDEV(kRecA);
        gfx::BGNPIC(268435456);
      },
      ::testing::ExitedWithCode(1), "QELD ERROR +11\n(.*\n){3}.*ARGUMENT NO. +1\n");
}

// Setting named_depth by hand stands for two open groups. Both must be closed, one word 3 each,
// before the 10 that ends the segment.
TEST_F(Pictures, EndClosesOpenNamedGroups) {
  gfx::NITDEV(kRecA);
  gfx::BGNPIC(1);
  gfx::K().named_depth = 2;
  rec(3).ins.clear();
  ReportCapture cap;
  gfx::ENDPIC();
  EXPECT_EQ(cap.lines()[0], report(16, 1, 0, 0, 0, 0)[0]);
  const auto& ins = rec(3).ins;
  ASSERT_EQ(ins.size(), 3u);
  EXPECT_EQ(ins[0], words({3}));
  EXPECT_EQ(ins[1], words({3}));
  EXPECT_EQ(ins[2], words({10}));
}

// The driver answers each drawing request with status 1. Two instructions lead to exactly two
// driver calls, so neither is retried, and the seven captured lines are a single report.
TEST_F(Pictures, FullMediumWithoutRoomIsReportedOnceAndDropped) {
  struct Full {
    static void driver(int f) {
      gfx::DriverBlock& d = gfx::DRVCOM();
      if (f == gfx::kDrvDraw && d.iw(1) != 0) {
        ++calls();
        d.sta = 1;
      }
    }
    static int& calls() { static int v; return v; }
  };
  gfx::NITDEV(kRecA);
  gfx::K().target = 1;           // a picture buffer is the target, but it cannot grow
  gfx::K().noseg_flag = -1;      // and no segment is open
  gfx::set_driver(3, Full::driver);
  ReportCapture cap;
  gfx::SNDINS(8, 0);
  gfx::SNDINS(8, 0);
  EXPECT_EQ(Full::calls(), 2);
  EXPECT_EQ(cap.lines().size(), 7u);
}

// In a fresh block word 2 is the first free position, 9, word 3 the size, and the last word the
// guard 12345. A new buffer goes to the head of the chain, so the search finds the first buffer
// behind the second. A size of 500 is accepted, 499 is not.
TEST_F(Pictures, BufferAllocationChecksItsSizes) {
  int ibuf = 0;
  gfx::ALOBUF(500, 0, 0, ibuf);
  ASSERT_GT(ibuf, 0);
  auto w = gfx::block_words(ibuf);
  EXPECT_EQ(w[1], 9);
  EXPECT_EQ(w[2], 500);
  EXPECT_EQ(w[499], 12345);
  EXPECT_EQ(gfx::K().target, 1);
  int second = 0;
  gfx::ALOBUF(600, 500, 2, second);
  int prev = -1, found = 0;
  gfx::BUFFND(ibuf, prev, found);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(prev, second);
  EXPECT_EXIT(
      {
        reports_to_stderr();
        int b = 0;
        gfx::ALOBUF(499, 0, 0, b);
      },
      ::testing::ExitedWithCode(1), "QELD ERROR +11\n(.*\n){3}.*ARGUMENT NO. +1\n.*VALUE +499");
}

}  // namespace
