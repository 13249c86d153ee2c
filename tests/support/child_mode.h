// Child modes of a test binary: the half of a new-process test that runs in the child. The
// parent starts this binary again as `SELF --child NAME ARGS...` (run_process); the shared
// main runs the mode NAME instead of the tests, so the child half is never a test of its own.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mxtest {

using ChildMain = int (*)(const std::vector<std::string>& args);

// Registers MAIN under NAME; returns true (for a static initialiser).
bool register_child_mode(const char* name, ChildMain main);
// Runs the mode argv[0] with the arguments after it: its exit code, 2 for an unknown mode.
int run_child_mode(int argc, char** argv);
// 0 when no assertion failed in the child so far, else 1.
[[nodiscard]] int child_status();

// A fixture's SetUp, the child's body and TearDown run once in the child, with the mode's
// arguments.
template <class Fixture>
class ChildHalf : public Fixture {
 public:
  std::vector<std::string> args;
  virtual void child_body() = 0;
  int run_once() {
    this->SetUp();
    if (!::testing::Test::HasFatalFailure()) child_body();
    this->TearDown();
    return child_status();
  }

 private:
  void TestBody() override {}
};

// Runs the child half CHILD (a ChildHalf with its child_body) with ARGS.
template <class Child>
int run_child_half(const std::vector<std::string>& args) {
  Child child;
  child.args = args;
  return child.run_once();
}

}  // namespace mxtest

// MX_CHILD_MODE(name) { ... return status; } defines the mode NAME with `args`.
#define MX_CHILD_MODE(name)                                                              \
  static int name##_child_main(const std::vector<std::string>& args);                    \
  [[maybe_unused]] static const bool name##_child_registered =                           \
      ::mxtest::register_child_mode(#name, name##_child_main);                           \
  static int name##_child_main([[maybe_unused]] const std::vector<std::string>& args)
