// Test fixture of the program frame: a fresh temporary folder, every module of the frame back to
// its start state, and helpers to connect units to files there and read them back.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "devices/frontend/frontend.h"
#include "platform/recio.h"
#include "services/files.h"
#include "services/grenot.h"
#include "services/grenot_util.h"
#include "services/host.h"
#include "services/switches.h"
#include "services/teluma.h"
#include "services/tovrik.h"
#include "tests/support/test_support.h"

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (dir_.empty()) {
      previous_ = std::filesystem::current_path();
    } else {
      // A test that starts over calls SetUp again: the folder of its first start goes first.
      plat::ru_reset_for_tests();
      std::filesystem::current_path(previous_);
      std::filesystem::remove_all(dir_);
    }
    dir_ = mxtest::make_scratch_dir(std::string("mlx_") + info->test_suite_name() + "_" + info->name());
    std::filesystem::current_path(dir_);
    reset_services();
  }
  // The program services and the front end back in their state at program start.
  static void reset_services() { mxtest::reset_all_modules(); }
  void TearDown() override {
    plat::ru_reset_for_tests();
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }

  // Connects UNIT to a new file NAME in the test folder.
  void open_unit(int unit, const std::string& name) {
    plat::OpenSpec spec;
    spec.file = (dir_ / name).string();
    spec.status = plat::OpenStatus::Unknown;
    ASSERT_EQ(plat::ru_open(unit, spec), 0);
  }
  // The output unit of the frame (reports, walkback) on a file; returns its name.
  void output_to(int unit, const std::string& name) {
    open_unit(unit, name);
    int in = 5;
    svc::STDUNI(1, in, unit);
  }
  std::vector<std::string> lines_of(const std::string& name, int unit = -1) {
    if (unit >= 0) (void)plat::ru_flush(unit);
    std::vector<std::string> lines;
    std::ifstream in(dir_ / name);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::string text_of(const std::string& name, int unit = -1) {
    std::string all;
    for (const std::string& line : lines_of(name, unit)) all += line + "\n";
    return all;
  }
  std::filesystem::path dir_;
  std::filesystem::path previous_;
};
