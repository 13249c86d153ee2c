// The main of every test binary: the tests, or with "--child NAME ARGS..." one child mode.
#include <gtest/gtest.h>

#include <string_view>

#include "tests/support/child_mode.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc >= 3 && std::string_view(argv[1]) == "--child") return mxtest::run_child_mode(argc - 2, argv + 2);
  return RUN_ALL_TESTS();
}
