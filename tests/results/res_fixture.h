// Test fixture of the results layer: the data handling system's fixture (fresh state, private
// folder, print unit and message unit captured) with the toolkit and the layer reset.
#pragma once

#include <cstdint>
#include <vector>

#include "../dov/dov_fixture.h"
#include "results/duxtol.h"
#include "results/reslayer.h"

namespace restest {

class ResTest : public dovtest::DovTest {
 protected:
  void SetUp() override {
    dovtest::DovTest::SetUp();
    res::duxtol_reset_for_tests();
    res::reslayer_reset_for_tests();
  }

  // Starts the toolkit with NCDA CD-arrays in memory and NMD MD-files on UNITS; the status.
  int start_toolkit(int& ncda, std::vector<std::int32_t> units) {
    const std::int32_t cd_units[] = {0, 0};
    int status = 0;
    res::DUXTOL(dovtest::kPagedUnit, dovtest::kPrintUnit, ncda, cd_units,
                static_cast<int>(units.size()), units, status);
    dov::Params().IW = dovtest::kPrintUnit;
    return status;
  }
};

}  // namespace restest
