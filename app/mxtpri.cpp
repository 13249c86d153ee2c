// The PRINT command's handler.
#include "app/mxtpri.h"

#include "app/appcommon.h"
#include "app/heading.h"
#include "reports/frame.h"

namespace app {
namespace {

constexpr int kNumberFormatParameter = 28;  // one letter: E, F or G

}  // namespace

void ConnectReportFrame() {
  rep::SetFrameHooks({.new_print_file = [] () -> int& { return PageResetFlag(); },
                      .number_format = [] {
                        const std::string letter = text_parameter(kNumberFormatParameter, 1);
                        return letter[0];
                      }});
}

}  // namespace app
