// Captures the lines the message module issues, for tests of routines that report.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "services/teluma.h"

namespace stats_test {

inline std::vector<std::string>& captured_lines() {
  static std::vector<std::string> lines;
  return lines;
}

// Starts the message module with the command log switched on and every line recorded.
inline void capture_messages() {
  svc::teluma_reset_for_tests();
  svc::TELUMA(0, 5, 5);
  svc::MSGOPT(1, -1);
  captured_lines().clear();
  svc::SetLogMessageHook([](int, std::string_view text) { captured_lines().emplace_back(text); });
}

// All captured lines joined by newlines.
inline std::string captured_text() {
  std::string all;
  for (const std::string& l : captured_lines()) all += l + "\n";
  return all;
}

}  // namespace stats_test
