// The print heading of the print file and the title lines from the data base.
#include "app/heading.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "app_fixture.h"
#include "services/tovrik.h"
#include "store/names.h"

namespace {

using PrintHeading = AppTest;

// Opens the print file unit (integer parameter 103) on NAME.
void print_file_on(const std::filesystem::path& path) {
  plat::OpenSpec spec;
  spec.file = path.string();
  spec.status = plat::OpenStatus::Unknown;
  ASSERT_EQ(plat::ru_open(4, spec), 0);
}

TEST_F(PrintHeading, IdentificationLineAndUserTitle) {
  new_data_base_with_selection("HDG");
  std::array<std::string, 2> title = {std::string(80, '?'), std::string(80, '?')};
  int nlines = 0;
  app::GETTIT(title, nlines);
  EXPECT_EQ(nlines, 1);
  EXPECT_EQ(title[0], "TALVO:MARLINEX 6.1-10" + std::string(59, ' '));

  print_file_on(dir_ / "print.txt");
  app::PRIHDG(0);
  svc::WRLINE(std::string_view("BODY"));
  (void)plat::ru_flush(4);
  std::string text = text_of("print.txt");
  EXPECT_NE(text.find("PROGRAM: TALVO    MARLINEX 6.1-10  23-MAR-2011"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("TALVO:MARLINEX"), std::string::npos) << text;  // the default is blanked

  // The user title "TEXT6" (data type 31) stands in both title lines.
  std::int32_t p = -1;
  int status = 0;
  app::NEWRES(0, "TEXT6", "JACKET FATIGUE STUDY", 31, 0, 0, 0, {}, {}, {}, p, status);
  std::int32_t entry = -1, second = 0;
  store::NEWNAM("TEXT6   ", 8, entry, second, status);
  store::PNAMP(entry, 31, p);
  app::GETTIT(title, nlines);
  EXPECT_EQ(nlines, 2);
  EXPECT_EQ(title[0].substr(0, 21), "JACKET FATIGUE STUDY ");
  EXPECT_EQ(title[1], title[0]);
  app::PRIHDG(0);
  svc::CHGPAG(0);
  svc::WRLINE(std::string_view("BODY"));
  (void)plat::ru_flush(4);
  text = text_of("print.txt");
  EXPECT_NE(text.find("JACKET FATIGUE STUDY"), std::string::npos) << text;
}

TEST_F(PrintHeading, TitleNameOfAnotherKindIsNoTitle) {
  // The name tree is shared: an SN curve may be called TEXT6.
  new_data_base_with_selection("HDG");
  const std::vector<float> curve = {100.0F, 2.0E6F, 3.0F};
  const std::vector<std::int32_t> miner = {1};
  std::int32_t p = -1;
  int status = 0;
  app::NEWRES(0, "TEXT6", "DATA FOR A SN-CURVE", 71, 1, 3, 0, miner, curve, {}, p, status);
  std::int32_t entry = -1, second = 0;
  store::NEWNAM("TEXT6   ", 8, entry, second, status);
  store::PNAMP(entry, 71, p);
  std::array<std::string, 2> title = {std::string(80, '?'), std::string(80, '?')};
  int nlines = 0;
  app::GETTIT(title, nlines);
  EXPECT_EQ(nlines, 1);
  EXPECT_EQ(title[0], "TALVO:MARLINEX 6.1-10" + std::string(59, ' '));
}

}  // namespace
