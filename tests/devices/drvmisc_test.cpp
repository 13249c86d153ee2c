// The driver library's small routines and a plot file that cannot be written.
#include <cerrno>

#include "devices/drvmisc.h"
#include "graphics/gfxdevice.h"
#include "graphics/gfxline.h"
#include "graphics/gfxpicture.h"
#include "tests/graphics/gfx_fixture.h"

using namespace gfxtest;

namespace {

TEST(DriverLibrary, VersionAndClock) {
  std::string name(10, '#'), title, version(3, '#'), update(1, '#'), fifth(1, '#'), date(11, '#');
  dev::QDRVRS(name, title, version, update, fifth, date);
  EXPECT_EQ(name, "QELDDRV   ");
  EXPECT_EQ(title, "QELD driver library");
  EXPECT_EQ(version, "1.3");
  EXPECT_EQ(update, " ");
  EXPECT_EQ(date, "10-FEB-2004");
  EXPECT_EQ(dev::elapsed_between(100, 86000), 500);   // a midnight in between
  EXPECT_EQ(dev::elapsed_between(500.7f, 100), 400);
  EXPECT_EQ(dev::CHNSCS(1.5f), -1.5f);
  EXPECT_GE(dev::CPUSCS(0), 0);
  dev::DUMTXT("anything");
}

class Timing : public GfxTest {};

TEST_F(Timing, MeasureAndPrint) {
  dev::drvmisc_reset_for_tests();
  float wall = 0, cpu = 0, channel = 0;
  dev::TIMUSE(wall, cpu, channel, 0);
  EXPECT_GE(wall, 0);
  dev::TIMUSE(wall, cpu, channel, 1);
  EXPECT_GE(wall, 0);
  EXPECT_LT(wall, 60);
  EXPECT_GE(cpu, 0);
  ReportCapture cap;
  dev::TIMUSE(wall, cpu, channel, 3);
  dev::TIMUSE(wall, cpu, channel, -5);
  const auto lines = cap.lines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "TIME USED  (IN SECONDS)");
  EXPECT_TRUE(lines[1].starts_with(" CPU TIME        :"));
  EXPECT_EQ(lines[1].size(), 28u);
  EXPECT_TRUE(lines[5].starts_with("CPU Time:"));
  EXPECT_NE(lines[5].find("   Clock Time:"), std::string::npos);
}

class PlotFile : public GfxTest {};

// The disk fills up while the plot is written; whatever the driver is asked in between (a status
// query, an escape that clears its status word), the release reports the incomplete file.
TEST_F(PlotFile, WriteErrorIsReportedAtTheRelease) {
  struct Case {
    const char* between;
    int control, escape;  // control request sent after the failure (0: none), DRVCP(1)
  };
  for (const Case c : {Case{"nothing", 0, 0}, Case{"a status query", 'C', 0},
                       Case{"a line cap escape", 'I', 2335}}) {
    reset();
    const std::string path = (mxtest::make_scratch_dir("gfx_full_disk") / "plot.ps").string();
    const int fd = gfx::PLFNAM(1, path);
    ASSERT_GE(fd, 3);
    const std::int32_t opt[2] = {fd, 1};
    gfx::NITOPT(opt, 2);
    gfx::NITDEV(90);
    gfx::BGNPIC(1);
    plat::fail_next(plat::Sys::Write, ENOSPC);  // the next write is the plot file's
    gfx::LINE(0, 0, 0);
    gfx::LINE(1, 1, 1);
    gfx::ENDPIC();
    if (c.control != 0) {
      gfx::DriverBlock& d = gfx::DRVCOM();
      d.CP(1) = c.escape;
      d.CP(2) = 1;
      d.iw(1) = 1;
      gfx::SNDCTL(2, c.control);
    }
    ReportCapture cap;
    gfx::RLSDEV(90);
    const auto lines = cap.lines();
    ASSERT_EQ(lines.size(), 7u) << c.between;
    EXPECT_EQ(lines[0], report(35, 2, 0, 0, 0, 0)[0]) << c.between;
    EXPECT_EQ(lines[1], report(0, 2, 0, 0, 0, 0)[1]);
    EXPECT_EQ(lines[5], report(0, 0, 0, 0, 0, 90)[5]);
    EXPECT_EQ(gfx::K().cur_slot, 0);
    EXPECT_FALSE(plat::gf_is_open(fd));
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
  }
}

}  // namespace
