// The DISPLAY and PLOT handler outside a dialogue: an index outside the list is reported.
#include "app/mxtdis.h"

#include "tests/app/app_fixture.h"
#include "tests/stats/message_capture.h"

namespace {

class DisplayHandler : public AppTest {};

TEST_F(DisplayHandler, AnIndexOutsideTheListIsReported) {
  new_data_base_with_selection("DISP");
  stats_test::capture_messages();
  app::MXTDIS(9, 1);
  EXPECT_NE(stats_test::captured_text().find("ERROR IN MXTDIS IERROR =      9"), std::string::npos)
      << stats_test::captured_text();
}

}  // namespace
