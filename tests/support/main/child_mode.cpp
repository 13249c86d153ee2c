// The registry of child modes.
#include "tests/support/child_mode.h"

#include <cstdio>
#include <map>
#include <string>

namespace mxtest {

namespace {

// Keeps a map from mode names to functions, filled by register_child_mode and searched by
// run_child_mode. Being a function-local static, it is built at the first registration, so static
// initialisers in other source files can use it in any order.
std::map<std::string, ChildMain>& modes() {
  static std::map<std::string, ChildMain> m;
  return m;
}

}  // namespace

bool register_child_mode(const char* name, ChildMain main) {
  modes()[name] = main;
  return true;
}

int run_child_mode(int argc, char** argv) {
  if (argc < 1) return 2;
  auto it = modes().find(argv[0]);
  if (it == modes().end()) {
    std::fprintf(stderr, "unknown child mode %s\n", argv[0]);
    return 2;
  }
  return it->second(std::vector<std::string>(argv + 1, argv + argc));
}

// Assertions that fail while no test is running are booked in this ad hoc result.
int child_status() { return ::testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed() ? 1 : 0; }

}  // namespace mxtest
