// Minimal stand-in of the results-file toolkit's start-up (see duxtol_standin.h).
#include "results/duxtol_standin.h"

#include "services/teluma.h"

namespace res {

namespace {

struct ToolkitStandinState {
  int started = 0;
};

ToolkitStandinState g_toolkit;

}  // namespace

void DUXTOL(int /*unit*/, int /*print_unit*/, int& /*cd_arrays*/,
            std::span<const std::int32_t> /*cd_units*/, int nmd,
            std::span<const std::int32_t> /*md_units*/, int& status) {
  status = 0;
  if (g_toolkit.started != 0) return;
  if (nmd > 99) {
    svc::MSGPUT("TOO MANY MD-FILES SPECIFIED");
    svc::MSGUSE(2);
    status = -1;
    return;
  }
  g_toolkit.started = 1;
}

int ToolkitStarted() { return g_toolkit.started; }

void duxtol_standin_reset_for_tests() { g_toolkit = ToolkitStandinState{}; }

}  // namespace res
