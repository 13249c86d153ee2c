// The printer driver on device 6 driven through DRVCOM onto real PDF documents, rendered by
// poppler: documents a page each and only after drawing, pens of the page's pen unit where the
// page's margins put them, the quarter turn, the inquiry, and the failures to create and to write.
#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <regex>
#include <string>
#include <vector>

#include "devices/printer/drvwpr.h"
#include "devices/printer/wprside.h"
#include "graphics/drvcom.h"
#include "graphics/drvins.h"
#include "platform/gfxfile.h"
#include "platform/sysfile.h"
#include "services/teluma.h"
#include "tests/devices/gs_helpers.h"
#include "tests/support/images.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

class PrinterDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    mxtest::reset_all_modules();
    old_ = fs::current_path();
    dir_ = mxtest::make_scratch_dir("drvwpr");
    fs::current_path(dir_);
  }
  void TearDown() override {
    plat::clear_faults();
    mxtest::reset_all_modules();
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  // The open with the orientation option (device option 9).
  static void open(int orientation = 0) {
    gfx::DriverBlock& d = gfx::DRVCOM();
    for (int k = 1; k <= 16; ++k) d.CP(k) = 0;
    d.CP(3) = (dev::kPrinterDevice << 8) | 2;
    d.CP(15) = orientation;
    control(gfx::ctl::kOpen);
  }
  static void control(int code) {
    gfx::DRVCOM().ctl = gfx::ctl::letter(code);
    dev::DRVWPR(gfx::kDrvControl);
  }
  static void end() { dev::DRVWPR(gfx::kDrvEnd); }
  static void instruction(std::initializer_list<std::int32_t> words) {
    gfx::DriverBlock& d = gfx::DRVCOM();
    int i = 1;
    for (std::int32_t w : words) d.iw(i++) = w;
    d.nw = static_cast<int>(words.size());
    dev::DRVWPR(gfx::kDrvDraw);
  }
  static std::int32_t bits(float v) { return std::bit_cast<std::int32_t>(v); }
  static void point(int sub, float x, float y) {
    instruction({gfx::instruction_word(gfx::ins::kPosition, sub, 0), bits(x), bits(y), bits(0)});
  }
  static void line(float x0, float y0, float x1, float y1) {
    point(gfx::pos::kMove, x0, y0);
    point(gfx::pos::kDraw, x1, y1);
  }
  static void clear() {
    instruction({gfx::instruction_word(gfx::ins::kAttribute, gfx::atr::kClear, 0)});
  }
  static int status() {
    gfx::DRVCOM().CP(1) = -5;
    control(gfx::ctl::kStatus);
    return gfx::DRVCOM().CP(1);
  }
  static int pages(const std::string& file) {
    const std::string info = mxtest::shell_output("pdfinfo '" + file + "' 2>&1");
    std::smatch m;
    if (!std::regex_search(info, m, std::regex("Pages: +([0-9]+)"))) return -1;
    return std::stoi(m[1]);
  }
  // The window W x H at (X, Y) of the page (pixels at 600 dots per inch).
  gstest::Ppm render(const std::string& file, int x, int y, int w, int h) {
    const std::string out = (dir_ / "crop").string();
    (void)mxtest::shell_output("pdftoppm -r 600 -x " + std::to_string(x) + " -y " +
                               std::to_string(y) + " -W " + std::to_string(w) + " -H " +
                               std::to_string(h) + " -singlefile '" + file + "' '" + out + "'");
    return gstest::read_ppm(out + ".ppm");
  }
  fs::path old_, dir_;
};

TEST_F(PrinterDriver, EveryDrawnPageIsADocumentAndUndrawnPagesLeaveNone) {
  open();
  clear();  // nothing drawn yet: no page break
  line(0.1f, 0.1f, 0.9f, 0.9f);
  clear();
  clear();  // the second break finds nothing drawn
  instruction({gfx::instruction_word(gfx::ins::kDisplay, gfx::dsp::kClear, 0)});
  line(0.1f, 0.9f, 0.9f, 0.1f);
  end();
  EXPECT_EQ(status(), 0);
  EXPECT_EQ(pages("MARLINEX-PRINT-001.pdf"), 1);
  EXPECT_EQ(pages("MARLINEX-PRINT-002.pdf"), 1);
  EXPECT_FALSE(fs::exists("MARLINEX-PRINT-003.pdf"));

  // A break after the last drawing: its empty document is not kept.
  open();
  line(0.1f, 0.1f, 0.9f, 0.9f);
  clear();
  end();
  EXPECT_TRUE(fs::exists("MARLINEX-PRINT-003.pdf"));
  EXPECT_FALSE(fs::exists("MARLINEX-PRINT-004.pdf"));
  // A job without drawing writes nothing at all.
  open();
  end();
  EXPECT_FALSE(fs::exists("MARLINEX-PRINT-004.pdf"));
}

TEST_F(PrinterDriver, WidthCodeFourDrawsTwelvePixelPensInsideTheMargins) {
  open();
  // Width index 200 is width code 4: four pen units of 3 pixels (0.15 mm at 600 dpi).
  instruction({gfx::instruction_word(gfx::ins::kAttribute, gfx::atr::kLineWidth, 200)});
  line(0.2f, 0.5f, 0.8f, 0.5f);
  end();
  // A4 at 600 dpi is 4961 x 7016 pixels with 23-pixel margins; the unit length is the usable
  // width minus two, 4914 pixels: y 0.5 is 2457 pixels above the bottom margin.
  const int row = 7016 - 23 - 2457;
  const gstest::Ppm p = render("MARLINEX-PRINT-001.pdf", 2400, row - 40, 100, 80);
  ASSERT_EQ(p.width, 100);
  int first = -1, rows = 0;
  for (int r = 0; r < p.height; ++r) {
    if (!p.dark(50, r)) continue;
    if (first < 0) first = r;
    ++rows;
  }
  EXPECT_EQ(rows, 12);
  EXPECT_EQ(first, 40 - 6);
}

TEST_F(PrinterDriver, OnATurnedPageThePicturesXRunsDownTheSheet) {
  open(2);  // a quarter turn of a page higher than wide
  instruction({gfx::instruction_word(gfx::ins::kAttribute, gfx::atr::kLineWidth, 200)});
  line(0.2f, 0.1f, 0.8f, 0.1f);
  end();
  // Page x = picture y + margin: 491 + 23; page y = picture x + margin, 1006 to 3954.
  const gstest::Ppm p = render("MARLINEX-PRINT-001.pdf", 474, 1900, 80, 2200);
  ASSERT_EQ(p.width, 80);
  int columns = 0;
  for (int c = 0; c < p.width; ++c) columns += p.dark(c, 100) ? 1 : 0;
  EXPECT_EQ(columns, 12);
  EXPECT_TRUE(p.dark(40, 2000));
  EXPECT_FALSE(p.dark(40, 2150));
}

TEST_F(PrinterDriver, AForcedColourTakesAllDrawingUntilItIsReleased) {
  open();
  instruction({gfx::instruction_word(gfx::ins::kAttribute, gfx::atr::kLineWidth, 200)});
  // Colour 4 of the page's first colours is blue; the pen stays at colour 1, black.
  dev::wpr::page_side().forced_colour(2, 4);
  line(0.2f, 0.5f, 0.8f, 0.5f);
  control(gfx::ctl::kUpdate);  // the buffered line is drawn while the colour is forced
  dev::wpr::page_side().forced_colour(0, 4);  // released
  line(0.2f, 0.3f, 0.8f, 0.3f);
  end();
  // The middle pixel of each line across column 2450: y 0.5 at row 4536, y 0.3 at row 5519.
  const gstest::Ppm p = render("MARLINEX-PRINT-001.pdf", 2400, 4400, 100, 1300);
  ASSERT_EQ(p.height, 1300);
  std::vector<std::string> lines;
  for (int r = 0; r < p.height;) {
    if (!p.dark(50, r)) {
      ++r;
      continue;
    }
    int end = r;
    while (end < p.height && p.dark(50, end)) ++end;
    const unsigned char* px = &p.rgb[3 * (static_cast<std::size_t>((r + end) / 2) * p.width + 50)];
    lines.push_back(std::to_string(px[0]) + "," + std::to_string(px[1]) + "," + std::to_string(px[2]));
    r = end;
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"0,0,255", "0,0,0"}));
}

TEST_F(PrinterDriver, InquiryAnswersThePageAtItsScale) {
  open();
  gfx::DriverBlock& d = gfx::DRVCOM();
  d.CP(1) = 30;
  d.CP(3) = 6;
  for (int i = 1; i <= 27; ++i) d.iw(i) = -7;
  control(gfx::ctl::kInquire);
  EXPECT_EQ(d.iw(16), 3);
  EXPECT_EQ(d.iw(17), 0);
  EXPECT_EQ(d.iw(18), 255);
  EXPECT_EQ(d.iw(25), 1);
  EXPECT_EQ(d.iw(26), -7) << "25 words only";
  EXPECT_FLOAT_EQ(d.rw(1), 1.0f);
  EXPECT_FLOAT_EQ(d.rw(2), 6969.0f / 4914.0f);
  EXPECT_FLOAT_EQ(d.rw(4), 0.208f);
  EXPECT_FLOAT_EQ(d.rw(5), 1.0f / 4914.0f);
  end();
}

TEST_F(PrinterDriver, TextExtentIsInUnitLengthsOfThePage) {
  open();
  // Eight letters along x with an up vector of 0.02 units (98 pixels high).
  gfx::DriverBlock& d = gfx::DRVCOM();
  d.CP(1) = -8;
  for (int i = 0; i < 8; ++i) d.w[static_cast<std::size_t>(i)] = 'H';
  d.CP(2) = bits(0.4f);
  d.CP(3) = bits(0.0f);
  d.CP(4) = bits(0.0f);
  d.CP(5) = bits(0.02f);
  control(gfx::ctl::kTextExtent);
  const float extent = std::bit_cast<float>(d.CP(2));
  EXPECT_EQ(d.CP(3), 0);
  point(gfx::pos::kMove, 0.2f, 0.5f);
  point(gfx::pos::kSecond, 0.6f, 0.5f);
  point(gfx::pos::kThird, 0.2f, 0.52f);
  instruction({gfx::instruction_word(gfx::ins::kText, gfx::txt::kDevice, 8), 'H' * 256 + 'H',
               'H' * 256 + 'H', 'H' * 256 + 'H', 'H' * 256 + 'H'});
  end();
  // The ink of the letters on the page, 4914 pixels a unit from x = 23 + 983.
  const gstest::Ppm p = render("MARLINEX-PRINT-001.pdf", 900, 7016 - 23 - 2457 - 150, 1600, 150);
  ASSERT_EQ(p.width, 1600);
  int left = -1, right = -1;
  for (int c = 0; c < p.width; ++c)
    for (int r = 0; r < p.height; ++r)
      if (p.dark(c, r)) {
        if (left < 0) left = c;
        right = c;
      }
  ASSERT_GE(left, 0) << "no text on the page";
  const float ink = static_cast<float>(right - left + 1) / 4914.0f;
  EXPECT_GT(extent, 0.0f);
  EXPECT_LE(ink, extent);
  EXPECT_GE(ink, 0.8f * extent);
  EXPECT_NEAR(static_cast<float>(left + 900), 23 + 983 + 0.05f * extent * 4914.0f, 40.0f);
}

TEST_F(PrinterDriver, ADocumentThatCannotBeMadeOrWrittenIsPendingAndNamed) {
  svc::TELUMA(6, 5, 5);
  // Nothing can be created in /proc, not even by root.
  fs::current_path("/proc");
  ::testing::internal::CaptureStdout();
  open();
  const int at_open = status();
  line(0.1f, 0.1f, 0.9f, 0.9f);
  end();
  std::string out = ::testing::internal::GetCapturedStdout();
  fs::current_path(dir_);
  EXPECT_EQ(at_open, 342);
  EXPECT_EQ(status(), 0);
  EXPECT_NE(out.find("CANNOT CREATE THE PRINTED DOCUMENT MARLINEX-PRINT-001.pdf"), std::string::npos)
      << out;

  ::testing::internal::CaptureStdout();
  open();
  line(0.1f, 0.1f, 0.9f, 0.9f);
  // The document's first write fails; it writes nothing more (the message lines do get out).
  plat::fail_next(plat::Sys::Write, ENOSPC);
  end();
  out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(status(), 352) << out;
  // The end of the run reports it with the other lost files.
  const std::vector<plat::LostFile> lost = plat::gf_take_lost_files();
  ASSERT_EQ(lost.size(), 1U) << out;
  EXPECT_EQ(lost[0].name, "MARLINEX-PRINT-001.pdf");
  EXPECT_EQ(lost[0].error, ENOSPC);
}

}  // namespace
