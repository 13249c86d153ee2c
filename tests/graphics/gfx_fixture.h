// Test support of the graphics library: a recording driver that stands in for a device, a
// capture of the error-report lines, and a fixture that resets the library around each test.
#pragma once

#include "services/host.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "devices/drivers.h"
#include "devices/cgm/drvcgm.h"
#include "devices/postscript/drveps.h"
#include "devices/memory/drvmem.h"
#include "devices/plotfile/drvplf.h"
#include "devices/plotfile/drvrec.h"
#include "devices/plotfile/pltcal.h"
#include "graphics/drvcom.h"
#include "graphics/drvops.h"
#include "graphics/gfxerror.h"
#include "graphics/gfxkernel.h"
#include "platform/gfxfile.h"
#include "platform/recio.h"
#include "platform/sysfile.h"
#include "services/grenot.h"
#include "tests/support/test_support.h"

namespace gfxtest {

// Device numbers whose driver codes (3, 4, 5) only have stubs, so a recorder can take them.
inline constexpr int kRecA = 2, kRecB = 3, kRecC = 4;

// What a recording driver received and how it answers.
struct Recorded {
  std::vector<std::vector<std::int32_t>> ins;   // drawing instructions, words 1..DRVNW
  std::vector<int> ctl;                         // control words
  int ends = 0;                                 // function code 3
  int flags = 0;                                // device flags answered at the open
  int segment_class = 0;
  int capability = 0;                           // answered at the open
  int pending_error = 0;                        // answered to the status query
  std::array<float, 6> reals{1, 2, 3, 4, 5, 6};  // answered to the characteristics inquiry
  bool say_end_on_stderr = false;               // for death tests
};
inline Recorded& rec(int code) {
  static Recorded r[8];
  return r[code];
}

// The recording driver: a table of a few operations that keep what reached the device.
template <int Code>
inline constexpr gfx::DriverOps kRecorder{
    .end = [] {
      rec(Code).ends += 1;
      if (rec(Code).say_end_on_stderr) std::fprintf(stderr, "END %d\n", Code);
    },
    .open = [](const gfx::OpenRequest&) {
      return gfx::OpenAnswer{.segment_class = rec(Code).segment_class,
                             .capability = rec(Code).capability,
                             .flags = rec(Code).flags};
    },
    .inquire = [](gfx::DriverBlock& d) {
      const std::array<float, 6>& r = rec(Code).reals;
      gfx::answer_inquiry(d, {}, 0, {r[0], r[1], r[2], r[3], r[4], r[5]}, 6);
    },
    .status = [] { return std::exchange(rec(Code).pending_error, 0); },
    .record = [](const gfx::DriverBlock& d) {
      // A one-word signal comes with DRVNW = 0: its word is kept all the same.
      rec(Code).ins.emplace_back(d.w.begin(), d.w.begin() + std::max(d.nw, 1));
      if (rec(Code).say_end_on_stderr &&
          d.iw(1) == gfx::instruction_word(gfx::ins::kAttribute, gfx::atr::kClear,
                                           gfx::atr::kRelease))
        std::fprintf(stderr, "CLEAR255 %d\n", Code);
    },
    .record_control = [](const gfx::DriverBlock& d) { rec(Code).ctl.push_back(d.ctl); },
};
template <int Code>
void recorder(int function_code) {
  gfx::run_driver(kRecorder<Code>, function_code);
}

inline std::vector<std::int32_t> words(std::initializer_list<std::int32_t> w) { return w; }
inline std::int32_t fbits(float v) { return std::bit_cast<std::int32_t>(v); }
// A position instruction of class 5 with its three coordinates.
inline std::vector<std::int32_t> pos(int sub, float x, float y, float z = 0) {
  return {5 + 16 * sub, fbits(x), fbits(y), fbits(z)};
}

// Collects the report lines written to the standard output unit while it lives.
class ReportCapture {
 public:
  ReportCapture() : path_(::testing::TempDir() + "gfx_report_" + std::to_string(process_id()) + "_" +
                           std::to_string(++serial()) + ".txt") {
    std::remove(path_.c_str());
    plat::OpenSpec spec;
    spec.file = path_;
    spec.status = plat::OpenStatus::Unknown;
    EXPECT_EQ(plat::ru_open(kUnit, spec), 0);
    int in = 5, out = kUnit;
    svc::STDUNI(1, in, out);
  }
  ~ReportCapture() {
    finish();
    std::remove(path_.c_str());
  }
  std::vector<std::string> lines() {
    finish();
    std::vector<std::string> out;
    std::ifstream f(path_);
    for (std::string l; std::getline(f, l);) out.push_back(l);
    return out;
  }

 private:
  void finish() {
    if (done_) return;
    done_ = true;
    (void)plat::ru_close(kUnit);
    int in = 5, out = 6;
    svc::STDUNI(1, in, out);
  }
  // Test processes run side by side: the capture file names the process.
  static int process_id() {
    std::int32_t pid = 0;
    svc::GETPID(pid);
    return pid;
  }
  static int& serial() {
    static int s = 0;
    return s;
  }
  static constexpr int kUnit = 77;
  std::string path_;
  bool done_ = false;
};

// The seven report lines of an error as the report writes them.
inline std::vector<std::string> report(int message, int severity, int call, int routine,
                                       int argument, int value) {
  auto line = [](const char* label, int v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, " %s %10d", label, v);
    return std::string(buf);
  };
  return {line("**QELD ERROR   ", message), line("* SEVERITY     ", severity),
          line("* CALL NO.     ", call),     line("* ROUTINE NO.  ", routine),
          line("* ARGUMENT NO. ", argument), line("* VALUE        ", value),
          line("**QELD VERSION ", 9408)};
}

// In a death test: report lines to standard error so that the test can match them.
inline void reports_to_stderr() {
  int in = 5, out = 0;
  svc::STDUNI(1, in, out);
}

class GfxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mxtest::reset_all_modules();
    reset();
  }
  void TearDown() override { reset(); }
  static void reset() {
    gfx::gfx_reset_for_tests();
    dev::drvcgm_reset_for_tests();
    dev::drveps_reset_for_tests();
    dev::drvmem_reset_for_tests();
    dev::drvrec_reset_for_tests();
    dev::drvplf_reset_for_tests();
    dev::pltcal_reset_for_tests();
    plat::gf_reset_for_tests();
    plat::clear_faults();
    gfx::set_fatal_exit(nullptr);
    dev::install_drivers();
    for (int i = 0; i < 8; ++i) rec(i) = Recorded{};
    gfx::set_driver(3, recorder<3>);
    gfx::set_driver(4, recorder<4>);
    gfx::set_driver(5, recorder<5>);
  }
};

// A graphics test whose files go into a scratch folder of its own (dir_, ending in "/"),
// removed after a passing test unless KEEP is set in the environment.
class FileGfxTest : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    dir_ = mxtest::make_scratch_dir(
               std::string("gfx_") +
               ::testing::UnitTest::GetInstance()->current_test_info()->name())
               .string() +
           "/";
  }
  void TearDown() override {
    if (!HasFailure() && !std::getenv("KEEP")) std::filesystem::remove_all(dir_);
    GfxTest::TearDown();
  }
  std::string dir_;
};

inline std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream ss(text);
  for (std::string l; std::getline(ss, l);) out.push_back(l);
  return out;
}

}  // namespace gfxtest
