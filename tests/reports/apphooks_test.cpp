// The reports reach the application's routines and work arrays through the table app fills.
#include <gtest/gtest.h>

#include "../app/app_fixture.h"
#include "app/partab.h"
#include "app/resins.h"
#include "reports/apphooks.h"

namespace {

// Writes through the reports' accessors and reads the application's own work arrays, then passes a
// parameter the other way, so agreement shows that both sides share one store. The death test
// first clears the table, and the failing lookup then ends only the child process.
class AppHooksTest : public AppTest {};

TEST_F(AppHooksTest, ReportsSeeTheApplicationsWorkArraysAndParameters) {
  rep::PDATA()[0] = 2.5F;
  rep::RDATA()[rep::kMaxReals - 1] = -1.0F;
  rep::IDATA()[3] = 7;
  EXPECT_EQ(app::ResultWork().pdata[0], 2.5F);
  EXPECT_EQ(app::ResultWork().rdata[rep::kMaxReals - 1], -1.0F);
  EXPECT_EQ(app::ResultWork().idata[3], 7);
  app::PUTI(app::param::kScreenPageLength, 33);
  std::int32_t page = 0;
  rep::app::GETI(app::param::kScreenPageLength, page);
  EXPECT_EQ(page, 33);
}

TEST(AppHooksDeathTest, AnUnconnectedEntryIsASystemError) {
  rep::apphooks_reset_for_tests();
  std::int32_t value = 0;
  EXPECT_EXIT(rep::app::GETI(101, value), testing::ExitedWithCode(1), "");
}

}  // namespace
