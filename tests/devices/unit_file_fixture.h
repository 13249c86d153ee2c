// A device test that writes its files through record units of its own: each opened unit is
// closed at the end of the test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/recio.h"
#include "tests/graphics/gfx_fixture.h"

namespace gfxtest {

class UnitFileTest : public FileGfxTest {
 protected:
  void TearDown() override {
    close_units();
    FileGfxTest::TearDown();
  }
  void close_units() {
    for (int u : opened_) (void)plat::ru_close(u);
    opened_.clear();
  }
  // A new unformatted file PATH on UNIT, as the picture layer opens the plot file.
  std::string connect_new(int unit, const std::string& path) {
    std::filesystem::remove(path);
    plat::OpenSpec spec;
    spec.file = path;
    spec.status = plat::OpenStatus::New;
    spec.form = plat::Form::Unformatted;
    EXPECT_EQ(plat::ru_open(unit, spec), 0);
    opened_.push_back(unit);
    return path;
  }
  std::vector<int> opened_;
};

}  // namespace gfxtest
