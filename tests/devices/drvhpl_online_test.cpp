// The pen-plotter driver online, against a fake plotter on a pseudo-terminal: framed bursts,
// the handshake, limits and digitised points from replies, the hand-held pen of the 7470, a
// plotter that never answers; and the reading of reply lines.
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>

#include "devices/hpgl/drvhpl.h"
#include "graphics/gfxcolour.h"
#include "graphics/gfxdevice.h"
#include "graphics/gfxline.h"
#include "graphics/gfxpicture.h"
#include "tests/devices/fake_plotter.h"
#include "tests/graphics/gfx_fixture.h"

using namespace gfxtest;
using namespace hpgltest;

namespace {

constexpr int k7470 = 9, k7550 = 80;

TEST(PlotterReply, NumbersOfAReplyLine) {
  struct Case {
    const char* line;
    int count;
    std::array<std::int32_t, 4> numbers;
  };
  for (const Case c : {Case{"0,0,10870,7600", 4, {0, 0, 10870, 7600}},
                       Case{"1250,330,1", 3, {1250, 330, 1, 0}},
                       Case{"24", 1, {24, 0, 0, 0}},
                       Case{"-15,-7", 2, {-15, -7, 0, 0}},
                       Case{"", 0, {}},
                       Case{"\x06" "12", 0, {}},
                       Case{"1,2,3,4,5,6", 6, {1, 2, 3, 4}},
                       // Forty digits: the first nine are kept, no overflow.
                       Case{"1234567890123456789012345678901234567890", 1, {123456789, 0, 0, 0}}}) {
    const dev::PlotterReply r = dev::parse_plotter_reply(c.line);
    EXPECT_EQ(r.count, c.count) << c.line;
    EXPECT_EQ(r.numbers, c.numbers) << c.line;
  }
}

class LivePlotter : public FileGfxTest {
 protected:
  void SetUp() override {
    FileGfxTest::SetUp();
    dev::drvhpl_reset_for_tests();
    // The reply time limit comes from the configuration folder's talvo.ini.
    std::ofstream(dir_ + "talvo.ini") << "[Plotter]\nReplySeconds=1\n";
    const char* old = std::getenv("TALVO_CONFIG");
    if (old != nullptr) saved_ = old;
    had_ = old != nullptr;
    ::setenv("TALVO_CONFIG", dir_.c_str(), 1);
  }
  void TearDown() override {
    if (had_) {
      ::setenv("TALVO_CONFIG", saved_.c_str(), 1);
    } else {
      ::unsetenv("TALVO_CONFIG");
    }
    FileGfxTest::TearDown();
  }
  // Opens DEVICE on the fake plotter's line.
  void open_on(FakePlotter& fake, int device) {
    const int fd = plat::gf_open_device(fake.line());
    ASSERT_GE(fd, 3) << fake.line();
    EXPECT_TRUE(plat::gf_is_device(fd));
    const std::int32_t opt[1] = {fd};
    gfx::NITOPT(opt, 1);
    gfx::NITDEV(device);
  }
  std::string saved_;
  bool had_ = false;
};

// The status words and replies of a plotter that is ready, with A4 limits.
const std::map<std::string, std::string> kReady = {
    {"\x1b.L", "1024\n"}, {"\x1b.O", "8\n"}, {"OH;", "0,0,10870,7600\n"},
    {"OS;", "4\n"},       {"OD;", "1250,330,1\n"}};

TEST_F(LivePlotter, BurstsAreFramedAfterTheHandshakeAndRepliesSetTheLimits) {
  FakePlotter fake(kReady);
  open_on(fake, k7550);
  EXPECT_EQ(dev::drvhpl_clip_for_tests(), (std::array<std::int32_t, 4>{0, 0, 10870, 7600}));
  gfx::BGNPIC(1);
  gfx::LINE(0.25f, 0.25f, 0);
  gfx::LINE(0.5f, 0.25f, 1);
  gfx::ENDPIC();
  gfx::RLSDEV(k7550);
  const std::string t = fake.received_to_the_end();
  EXPECT_TRUE(t.starts_with("\x1b.(\x1b.I30;;17:\x1b.N;19;:\x1b.M;0;10:\x1b.T;;;;1000:\x1b.L"))
      << t;
  // The limits of the reply: 1900 units is a quarter of the shorter side.
  EXPECT_NE(t.find("PA1900,1900LTPDPR1900,0PU;"), std::string::npos) << t;
  // Every burst between plotter on and off; nothing outside.
  std::size_t at = 0;
  int bursts = 0;
  while (at < t.size()) {
    ASSERT_EQ(t.compare(at, 3, "\x1b.("), 0) << at << " " << t;
    const std::size_t off = t.find("\x1b.)", at);
    ASSERT_NE(off, std::string::npos) << t;
    ASSERT_EQ(t.find("\x1b.(", at + 3) < off, false) << t;
    at = off + 3;
    ++bursts;
  }
  EXPECT_GE(bursts, 3);  // the open, the picture, the end of the plot
}

TEST_F(LivePlotter, HandHeldPenWaitsForTheOperatorAndTheDigitisedPointIsRead) {
  FakePlotter fake(kReady);
  open_on(fake, k7470);
  gfx::BGNPIC(1);
  gfx::COTIND(3);  // the 7470 holds pens 1 and 2; pen 3 is put in by hand
  gfx::LINE(0.25f, 0.25f, 0);
  gfx::LINE(0.5f, 0.25f, 1);
  gfx::ENDPIC();
  const std::string before_release = fake.received();
  EXPECT_EQ(dev::drvhpl_digitised_for_tests(), (std::array<std::int32_t, 3>{1250, 330, 1}));
  gfx::RLSDEV(k7470);
  // The pen put away, then the driver asks for the operator's confirmation before drawing.
  const std::size_t sp = before_release.find("SPDP;");
  ASSERT_NE(sp, std::string::npos) << before_release;
  const std::size_t answer = before_release.find("OD;", sp);
  ASSERT_NE(answer, std::string::npos) << before_release;
  EXPECT_TRUE(std::regex_match(before_release.substr(sp, answer + 3 - sp),
                               std::regex("SPDP;(OS;)+OD;")))
      << before_release;
  EXPECT_EQ(before_release.find("SP3"), std::string::npos) << before_release;
}

TEST_F(LivePlotter, APlotterThatNeverAnswersEndsTheWaitAtTheTimeLimit) {
  ReportCapture cap;
  FakePlotter fake({});
  open_on(fake, k7550);
  const auto lines = cap.lines();
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], report(35, 2, 0, 0, 0, 0)[0]);
  // The run goes on: the plot is written without waiting any more.
  gfx::BGNPIC(1);
  gfx::LINE(0.25f, 0.25f, 0);
  gfx::LINE(0.5f, 0.25f, 1);
  gfx::ENDPIC();
  gfx::RLSDEV(k7550);
  EXPECT_NE(fake.received_to_the_end().find("PU;"), std::string::npos);
}

}  // namespace
