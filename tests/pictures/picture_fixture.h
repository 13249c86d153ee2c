// Test support of the picture module: a driver that stands for every device whose real driver
// is not in the program yet (it records opens, moves, draws and releases and answers the
// inquiry with a geometry the test chooses), and a fixture that starts the module as the
// program does.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "devices/drivers.h"
#include "graphics/drvcom.h"
#include "graphics/drvins.h"
#include "graphics/drvops.h"
#include "graphics/gfxerror.h"
#include "pictures/picstate.h"
#include "pictures/vemo.h"
#include "services/teluma.h"
#include "tests/stats/message_capture.h"
#include "tests/support/test_support.h"

namespace pictest {

struct Stroke {
  bool draw;
  float x, y;
};

struct StandIn {
  std::vector<int> opens;                        // device numbers, in order
  std::vector<std::array<std::int32_t, 10>> options;
  int releases = 0;
  std::vector<Stroke> strokes;
  gfx::DeviceGeometry geometry{.width = 1.3F, .height = 1.0F, .metres_per_unit = 0.3F,
                               .unit_x = 0.001F, .unit_y = 0.001F};
  gfx::DeviceCharacteristics characteristics{.locators = 1, .colours = 64};
};
inline StandIn& standin() {
  static StandIn s;
  return s;
}

inline constexpr gfx::DriverOps kStandIn{
    .end = [] { ++standin().releases; },
    .open = [](const gfx::OpenRequest& r) {
      standin().opens.push_back(r.variant * 100 + r.number);
      standin().options.push_back(r.options);
      return gfx::OpenAnswer{};
    },
    .inquire = [](gfx::DriverBlock& d) {
      gfx::answer_inquiry(d, standin().characteristics, gfx::DeviceCharacteristics::kWords,
                          standin().geometry, gfx::DeviceGeometry::kReals);
    },
    .move = [](gfx::Point p) { standin().strokes.push_back({false, p.x, p.y}); },
    .draw = [](gfx::Point p) { standin().strokes.push_back({true, p.x, p.y}); },
};
inline void standin_driver(int function_code) { gfx::run_driver(kStandIn, function_code); }

// The devices of the table whose drivers other parts of the program bring.
inline constexpr std::array<int, 7> kStoodInDevices = {72, 13, 80, 6, 93, 87, 35};

class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  // A case that reports a graphics error it does not announce in expected_graphics_errors
  // fails: the program's own use of the library reports none.
  void TearDown() override {
    const gfx::ReportTally& r = gfx::reported_errors();
    EXPECT_EQ(r.count, expected_graphics_errors)
        << "last graphics error " << r.message << " of routine " << r.routine;
  }
  int expected_graphics_errors = 0;
  // Every module back to its start state, as at the start of another run.
  static void reset() {
    mxtest::reset_all_modules();
    dev::install_drivers();
    standin() = StandIn{};
    stats_test::capture_messages();
  }
  static void stand_in_for_every_device() {
    for (int number : kStoodInDevices) gfx::set_driver(gfx::driver_code_of(number), standin_driver);
  }
  // The start-up of the module as the program makes it: display device DISPLAY, one view.
  static void start(std::int32_t display) {
    const float eye[] = {0.5F, -1.0F, 0.5F};
    const std::vector<std::int32_t> iopts(25, 0), ones(10, 1);
    const int up[] = {3};
    std::vector<float> ropts(25, 0.0F);
    ropts[4] = 4.0F;
    ropts[5] = 10.0F;
    pic::GPIHCP(display, eye, iopts, ones, up, ropts, 1);
  }
  static std::string messages() { return stats_test::captured_text(); }
};

}  // namespace pictest
