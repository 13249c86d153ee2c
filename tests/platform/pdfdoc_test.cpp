// Printed documents checked with poppler (pdfinfo, pdftoppm), and the print queue with a fake lp.
#include "platform/pdfdoc.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include "platform/printqueue.h"
#include "platform/sysfile.h"
#include "tests/devices/gs_helpers.h"
#include "tests/support/images.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Runs the test in a scratch folder of its own.
class PdfDocumentTest : public ::testing::Test {
 protected:
  // Documents are created under bare names, so they land in the current folder. The old folder is
  // saved before the change because TearDown has to return to it.
  void SetUp() override {
    old_ = fs::current_path();
    dir_ = mxtest::make_scratch_dir("pdfdoc");
    fs::current_path(dir_);
  }
  // Faults are process-wide, so one left armed by a test that stopped at an ASSERT would reach the
  // next test. The process leaves the scratch folder before it is deleted.
  void TearDown() override {
    plat::clear_faults();
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  // Error output is merged in, so a file pdfinfo cannot read gives text without a "Pages:" line
  // and the result is -1, which no real page count equals.
  static int pdf_pages(const std::string& file) {
    const std::string info = mxtest::shell_output("pdfinfo '" + file + "' 2>&1");
    std::smatch m;
    if (!std::regex_search(info, m, std::regex("Pages: +([0-9]+)"))) return -1;
    return std::stoi(m[1]);
  }
  // Page PAGE rendered at 600 dots per inch, the window W x H from (X, Y) in page pixels.
  gstest::Ppm render(const std::string& file, int page, int x, int y, int w, int h) {
    // With -singlefile, pdftoppm adds only ".ppm" to the output name and no page number. Each call
    // overwrites the crop of the one before.
    const std::string out = (dir_ / "crop").string();
    (void)mxtest::shell_output("pdftoppm -r 600 -f " + std::to_string(page) + " -l " +
                               std::to_string(page) + " -x " + std::to_string(x) + " -y " +
                               std::to_string(y) + " -W " + std::to_string(w) + " -H " +
                               std::to_string(h) + " -singlefile '" + file + "' '" + out + "'");
    return gstest::read_ppm(out + ".ppm");
  }
  fs::path old_, dir_;
};

TEST_F(PdfDocumentTest, NumbersFollowTheHighestDocumentOfTheStem) {
  for (const char* f : {"X-PRINT-002.pdf", "X-PRINT-010.pdf", "X-PRINT-0x1.pdf", "X-PRINT-.pdf",
                        "X-PRINT-500.txt", "Y-PRINT-900.pdf", "X-HARDCOPY-777.pdf"})
    mxtest::write_file(f, "keep");
  // Only 002 and 010 count: 10 + 1, padded to three digits, is 011. "0x1" and the empty number are
  // not plain digits, 500 is not a PDF, and 900 and 777 belong to other stems.
  EXPECT_EQ(plat::next_document_name("X-PRINT"), "X-PRINT-011.pdf");
  EXPECT_EQ(plat::next_document_name("Z-PRINT"), "Z-PRINT-001.pdf");
  mxtest::write_file("Z-PRINT-999.pdf", "keep");
  // Three digits are a minimum width, not a limit: 999 is followed by 1000.
  EXPECT_EQ(plat::next_document_name("Z-PRINT"), "Z-PRINT-1000.pdf");
  // Numbers of any length count, so the name made is above every name there.
  mxtest::write_file("Z-PRINT-999999999.pdf", "keep");
  EXPECT_EQ(plat::next_document_name("Z-PRINT"), "Z-PRINT-1000000000.pdf");
  mxtest::write_file("Z-PRINT-99999999999999999999.pdf", "keep");
  // Twenty nines are more than a 64-bit integer holds, and the carry still gives the right 21
  // digits.
  EXPECT_EQ(plat::next_document_name("Z-PRINT"), "Z-PRINT-100000000000000000000.pdf");

  int err = -1;
  plat::PdfDocument a = plat::PdfDocument::create("X-PRINT", err);
  ASSERT_EQ(err, 0);
  // The first document is not finished yet, but the second gets 012: a number is taken at
  // creation, not at finish.
  plat::PdfDocument b = plat::PdfDocument::create("X-PRINT", err);
  ASSERT_EQ(err, 0);
  EXPECT_EQ(a.path(), "X-PRINT-011.pdf");
  EXPECT_EQ(b.path(), "X-PRINT-012.pdf");
  EXPECT_EQ(a.finish(), 0);
  EXPECT_EQ(b.finish(), 0);
  EXPECT_EQ(mxtest::read_file("X-PRINT-010.pdf"), "keep");
}

TEST_F(PdfDocumentTest, PagesAreA4AndOnlyDrawnPagesFollowTheFirst) {
  int err = -1;
  plat::PdfDocument doc = plat::PdfDocument::create("P", err);
  ASSERT_EQ(err, 0);
  const int x[] = {500, 4000}, y[] = {1000, 1000};
  doc.polyline(x, y, 2, 0x000000, 12, plat::Dash::solid);
  EXPECT_TRUE(doc.page_drawn());
  doc.end_page();
  EXPECT_FALSE(doc.page_drawn());
  plat::ScreenFont font{"Courier New", false, false, 150};
  const double width = doc.text(font, "HARDCOPY LINE", 300, 600, 0, 0x000000, true);
  EXPECT_GT(width, 13 * 50.0);
  doc.end_page();  // the last page closed: no empty page after it
  ASSERT_EQ(doc.finish(), 0);
  EXPECT_FALSE(doc.is_open());

  EXPECT_EQ(pdf_pages("P-001.pdf"), 2);
  const std::string info = mxtest::shell_output("pdfinfo P-001.pdf");
  // This size at 600 dots per inch is 595.32 / 72 * 600 = 4961 by 7016 pixels, the space in which
  // the drawing coordinates lie.
  EXPECT_NE(info.find("595.32 x 841.92 pts (A4)"), std::string::npos) << info;
  // The 12-pixel line is 12 rows thick at 600 dots per inch.
  const gstest::Ppm line = render("P-001.pdf", 1, 1900, 950, 200, 100);
  ASSERT_EQ(line.width, 200);
  int rows = 0;
  // Column 100 of the crop is x = 2000 on the page, well inside the line from 500 to 4000. The
  // crop's rows 950 to 1049 hold the full thickness around y = 1000.
  for (int r = 0; r < line.height; ++r) rows += line.dark(100, r) ? 1 : 0;
  EXPECT_EQ(rows, 12);
  // The text of page 2 is there, above its baseline.
  const gstest::Ppm text = render("P-001.pdf", 2, 300, 450, 700, 150);
  ASSERT_EQ(text.width, 700);
  int dark = 0;
  for (int r = 0; r < text.height; ++r)
    for (int c = 0; c < text.width; ++c) dark += text.dark(c, r) ? 1 : 0;
  // The crop ends at row 599, just above the baseline at 600. Over 1000 dark pixels of 105,000
  // show that text is there, not what it says.
  EXPECT_GT(dark, 1000);
}

TEST_F(PdfDocumentTest, AnUntouchedDocumentHasOnePageAndAnAbandonedOneNoFile) {
  int err = -1;
  plat::PdfDocument kept = plat::PdfDocument::create("E", err);
  ASSERT_EQ(err, 0);
  ASSERT_EQ(kept.finish(), 0);
  EXPECT_EQ(pdf_pages("E-001.pdf"), 1);

  plat::PdfDocument dropped = plat::PdfDocument::create("E", err);
  ASSERT_EQ(err, 0);
  EXPECT_EQ(dropped.path(), "E-002.pdf");
  // Abandoning deletes only the document's own file; the finished E-001 stays.
  dropped.abandon();
  EXPECT_FALSE(fs::exists("E-002.pdf"));
  EXPECT_TRUE(fs::exists("E-001.pdf"));
}

TEST_F(PdfDocumentTest, CreationAndWriteErrorsAreReported) {
  int err = 0;
  plat::fail_next(plat::Sys::Open, EACCES);
  plat::PdfDocument refused = plat::PdfDocument::create("F", err);
  EXPECT_EQ(err, EACCES);
  EXPECT_FALSE(refused.is_open());
  // A document that was never opened finishes with 0, so the caller learns of the failure only
  // from the error number set by create.
  EXPECT_EQ(refused.finish(), 0);
  const int x[] = {0, 100}, y[] = {0, 100};
  refused.polyline(x, y, 2, 0, 1, plat::Dash::solid);  // nothing happens
  EXPECT_FALSE(fs::exists("F-001.pdf"));

  plat::PdfDocument full = plat::PdfDocument::create("F", err);
  ASSERT_EQ(err, 0);
  plat::fail_always(plat::Sys::Write, ENOSPC);
  full.polyline(x, y, 2, 0, 1, plat::Dash::solid);
  // Each write fails from here on, and the error number comes out at finish, which a caller
  // therefore has to check.
  EXPECT_EQ(full.finish(), ENOSPC);
  plat::clear_faults();
}

// ---- the print queue ----------------------------------------------------------------------------

class PrintQueueTest : public PdfDocumentTest {
 protected:
  // The base class runs first because it makes dir_. TALVO_CONFIG then points there, so the
  // talvo.ini that queue() writes is the one in force.
  void SetUp() override {
    PdfDocumentTest::SetUp();
    saved_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    const char* cfg = std::getenv("TALVO_CONFIG");
    saved_config_ = cfg ? cfg : "";
    // An unset variable and an empty one are told apart, so that TearDown unsets what was not set
    // before.
    had_config_ = cfg != nullptr;
    fs::create_directories(dir_ / "bin");
    setenv("TALVO_CONFIG", dir_.c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", saved_path_.c_str(), 1);
    if (had_config_) {
      setenv("TALVO_CONFIG", saved_config_.c_str(), 1);
    } else {
      unsetenv("TALVO_CONFIG");
    }
    PdfDocumentTest::TearDown();
  }
  void queue(const std::string& name) {
    mxtest::write_file(dir_ / "talvo.ini", "[Printer]\nQueue=" + name + "\n");
  }
  // A fake lp first on PATH: it writes its arguments one a line to lp.args, then runs BODY.
  void fake_lp(const std::string& body) {
    // One argument a line keeps the argument boundaries visible. The old PATH stays behind the
    // fake folder, so the script still finds programs such as sleep, and a second call does not
    // lengthen it.
    const fs::path lp = dir_ / "bin" / "lp";
    mxtest::write_file(lp, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                               (dir_ / "lp.args").string() + "'\n" + body + "\n");
    fs::permissions(lp, fs::perms::owner_all);
    setenv("PATH", ((dir_ / "bin").string() + ":" + saved_path_).c_str(), 1);
  }
  std::string saved_path_, saved_config_;
  bool had_config_ = false;
};

TEST_F(PrintQueueTest, PlainNames) {
  for (const char* ok : {"office", "Lab-2_b.x", "a"}) EXPECT_TRUE(plat::plain_queue_name(ok)) << ok;
  // A leading dash would read as an option to lp; the others hold shell characters, a space, a
  // slash or bytes outside ASCII.
  for (const char* bad : {"", "-d", "x;rm", "a b", "q/1", "$(q)", "\xe9t\xe9"})
    EXPECT_FALSE(plat::plain_queue_name(bad)) << bad;
}

TEST_F(PrintQueueTest, TheFileGoesToLpByArgumentVector) {
  fake_lp("exit 0");
  queue("office-1");
  const plat::QueueResult r = plat::send_to_print_queue("M-PRINT-001.pdf");
  EXPECT_EQ(r.status, plat::QueueStatus::sent);
  // The "--" ends lp's options, so a file name that starts with a dash is still taken as a file.
  EXPECT_EQ(mxtest::read_file(dir_ / "lp.args"), "-d\noffice-1\n--\nM-PRINT-001.pdf\n");
  EXPECT_TRUE(plat::queue_lines(r, "M-PRINT-001.pdf").empty());
}

TEST_F(PrintQueueTest, RefusedNamesAndFailuresRunNothingOrSaySo) {
  fake_lp("exit 3");
  queue("x;rm");
  plat::QueueResult r = plat::send_to_print_queue("M.pdf");
  EXPECT_EQ(r.status, plat::QueueStatus::refused);
  // The fake lp writes lp.args whenever it runs, so the missing file proves that it was not
  // started.
  EXPECT_FALSE(fs::exists(dir_ / "lp.args"));
  auto lines = plat::queue_lines(r, "M.pdf");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "PRINT QUEUE NAME REFUSED: x;rm");
  EXPECT_EQ(lines[1], "THE DOCUMENT M.pdf IS KEPT, NOT PRINTED");

  queue("office");
  r = plat::send_to_print_queue("M.pdf");
  EXPECT_EQ(r.status, plat::QueueStatus::failed);
  // For a failed run the detail is lp's own exit status, here 3.
  EXPECT_EQ(r.detail, 3);

  // The exec puts sleep in the shell's place, so the process that overruns the limit is the very
  // one that was started.
  fake_lp("exec sleep 20");
  r = plat::send_to_print_queue("M.pdf", 300);
  EXPECT_EQ(r.status, plat::QueueStatus::timed_out);

  setenv("PATH", "/nonexistent", 1);
  EXPECT_EQ(plat::send_to_print_queue("M.pdf").status, plat::QueueStatus::no_program);
  fs::remove(dir_ / "talvo.ini");
  // PATH still has no lp, yet the status is none: without a configured queue the program does not
  // matter.
  EXPECT_EQ(plat::send_to_print_queue("M.pdf").status, plat::QueueStatus::none);
}

}  // namespace
