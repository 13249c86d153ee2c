// The plot-file driver: the empty plot through the kernel, the strokes it writes for lines,
// dashes, pen and frame changes, markers and text, a second open, and the bad output paths (a
// unit without a file, a record write failing half-way).
#include "tests/devices/plot_file_reader.h"
#include "tests/devices/unit_file_fixture.h"

#include <cmath>
#include <filesystem>

#include "graphics/gfxdevice.h"
#include "graphics/gfxline.h"
#include "graphics/gfxpicture.h"
#include "graphics/gfxcolour.h"
#include "graphics/gfxtrans.h"

using namespace gfxtest;
using plftest::Triple;
namespace fs = std::filesystem;

namespace {

constexpr int kPlotFile = 13;

class PlotFileDriver : public UnitFileTest {
 protected:
  void SetUp() override {
    UnitFileTest::SetUp();
    base_ = dir_ + "plot";
  }
  std::string connect(int unit) {
    return connect_new(unit, base_ + "_" + std::to_string(unit) + ".plo");
  }
  plftest::PlotFile read(const std::string& path) {
    close_units();
    return plftest::read_plot_file(path);
  }
  // Defaults and the open request straight to the driver, as the kernel sends them; the
  // pending error the status query answers.
  static int open_direct(int unit) {
    dev::DRVPLF(gfx::kDrvDefaults);
    gfx::DriverBlock& d = gfx::DRVCOM();
    d.cp.fill(0);
    d.CP(3) = kPlotFile * 256 + 2;
    d.CP(7) = unit;
    d.ctl = 64 + 16 * 256;
    dev::DRVPLF(gfx::kDrvControl);
    EXPECT_EQ(d.CP(6), 1);
    d.ctl = 64 + 1 * 256 + 3;
    dev::DRVPLF(gfx::kDrvControl);
    return d.CP(1);
  }
  static void send(const std::vector<std::int32_t>& w) {
    gfx::DriverBlock& d = gfx::DRVCOM();
    for (std::size_t i = 0; i < w.size(); ++i) d.iw(static_cast<int>(i) + 1) = w[i];
    d.nw = static_cast<int>(w.size());
    dev::DRVPLF(gfx::kDrvDraw);
  }
  // A window of 80 x 80 centred on (40, 40): window coordinates are centimetres on the plot.
  static void centimetre_window() {
    send({4 + 16 * 11 + 256 * 6, fbits(80), fbits(40), fbits(80), fbits(40), fbits(1), fbits(0)});
  }
  std::string base_;
};

// Instructions of the tests.
std::vector<std::int32_t> move(float x, float y) { return pos(1, x, y); }
std::vector<std::int32_t> draw(float x, float y) { return pos(3, x, y); }
std::vector<std::int32_t> attribute(int sub, int value) { return {8 + 16 * sub + 256 * value}; }
std::vector<std::int32_t> colour(int index) { return {11 + 256, index}; }
std::vector<std::int32_t> segment_begin() { return {10 + 16 * 1}; }
std::vector<std::int32_t> marker_size(float size) { return {4 + 16 * 6 + 256, fbits(size)}; }
std::vector<std::int32_t> text(const std::string& s) {
  std::vector<std::int32_t> w{7 + 16 + 256 * static_cast<int>(s.size())};
  for (std::size_t i = 0; i < s.size(); i += 2)
    w.push_back(256 * static_cast<unsigned char>(s[i]) +
                (i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0));
  return w;
}

void expect_triples(const std::vector<Triple>& got, const std::vector<Triple>& want,
                    const std::string& what) {
  ASSERT_GE(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-4) << what << ", triple " << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-4) << what << ", triple " << i;
    EXPECT_EQ(got[i].code, want[i].code) << what << ", triple " << i;
  }
}

// The triples between the header and the end triple.
std::vector<Triple> body(const plftest::PlotFile& f) {
  std::vector<Triple> out;
  for (std::size_t i = 1; i < f.triples.size() && f.triples[i].code != 999; ++i)
    out.push_back(f.triples[i]);
  return out;
}

TEST_F(PlotFileDriver, EmptyPlotThroughTheKernel) {
  int present = 0;
  gfx::INQDRV(kPlotFile, present);
  EXPECT_EQ(present, 1);
  const std::string path = connect(18);
  const std::int32_t opt[1] = {18};
  gfx::NITOPT(opt, 1);
  gfx::NITDEV(kPlotFile);
  gfx::RLSDEV(kPlotFile);
  const plftest::PlotFile f = read(path);
  ASSERT_EQ(f.error, "");
  // 200 words: the header, the end triple, 64 zero triples and two words of a 65th, dropped.
  ASSERT_EQ(f.triples.size(), 66u);
  expect_triples(f.triples, {{0, 18, 6}, {0, 0, 999}}, "empty plot");
  for (std::size_t i = 2; i < f.triples.size(); ++i) EXPECT_EQ(f.triples[i].code, 0) << i;
  EXPECT_EQ(f.end_records, 2);
}

TEST_F(PlotFileDriver, StrokesOfLinesMarkersAndText) {
  struct Case {
    std::string what;
    std::vector<std::vector<std::int32_t>> sent;
    std::vector<Triple> written;   // after the pen triple of the segment
  };
  const Case cases[] = {
      {"two moves, then a draw", {move(1, 1), move(2, 2), draw(3, 3)}, {{2, 2, 3}, {3, 3, 2}}},
      {"dots of line type 2",
       {attribute(1, 2), move(1, 1), draw(2, 1), draw(3, 1)},
       {{2, 1, 3}, {2, 1, 2}, {3, 1, 3}, {3, 1, 2}}},
      {"dashes of line type 4 running on into the next segment",
       {attribute(1, 4), move(0, 5), draw(1, 5), draw(2, 5)},
       {{0, 5, 3}, {0.25f, 5, 2}, {0.5f, 5, 3}, {0.75f, 5, 2}, {1, 5, 3}, {1, 5, 2},
        {1.25f, 5, 2}, {1.5f, 5, 3}, {1.75f, 5, 2}, {2, 5, 3}, {2, 5, 2}}},
      {"frame break, pen change and the owed move, in that order",
       {move(1, 1), draw(2, 1), colour(3), attribute(4, 0), move(5, 5), draw(6, 5)},
       {{1, 1, 3}, {2, 1, 2}, {0, 0, 16}, {3, 0, 12}, {5, 5, 3}, {6, 5, 2}}},
      {"pens above 7 are pen 1: no change",
       {move(1, 1), colour(9), draw(2, 1)}, {{1, 1, 3}, {2, 1, 2}}},
      {"clipped to the plot", {move(-1, 10), draw(5, 100)}, {{0, 10, 3}, {5, 80, 2}}},
      {"plus marker of half-size 0.2",
       {marker_size(0.2f / 40), move(2.4f, 40), attribute(0, 3)},
       {{2.4f, 39.8f, 3}, {2.4f, 40.2f, 2}, {2.2f, 40, 3}, {2.6f, 40, 2}}},
      {"one character of text, stroked with font 0",
       {move(16, 24), pos(5, 17.6f, 24), pos(9, 16, 24.8f), text("L")},
       {{16, 24.4f, 3}, {16, 24, 2}, {17.12f, 24, 2}}},
      {"arcs only move the pen to their end",
       {move(1, 1), pos(5, 4, 4), pos(9, 2, 2), attribute(8, 0), draw(5, 4)},
       {{4, 4, 3}, {5, 4, 2}}},
  };
  for (const Case& c : cases) {
    dev::drvplf_reset_for_tests();
    dev::pltcal_reset_for_tests();
    const std::string path = connect(18);
    ASSERT_EQ(open_direct(18), 0);
    centimetre_window();
    send(segment_begin());
    for (const auto& w : c.sent) send(w);
    dev::DRVPLF(gfx::kDrvEnd);
    const plftest::PlotFile f = read(path);
    ASSERT_EQ(f.error, "") << c.what;
    std::vector<Triple> want{{1, 0, 12}};
    want.insert(want.end(), c.written.begin(), c.written.end());
    const std::vector<Triple> got = body(f);
    EXPECT_EQ(got.size(), want.size()) << c.what;
    expect_triples(got, want, c.what);
  }
}

TEST_F(PlotFileDriver, SecondOpenOnTheSameAndOnAnotherUnit) {
  const std::string first = connect(18);
  const std::string second = connect(19);
  ReportCapture out;
  ASSERT_EQ(open_direct(18), 0);
  ASSERT_EQ(open_direct(18), 0);   // the same unit: no second header
  centimetre_window();
  send(segment_begin());
  send(move(1, 1));
  send(draw(2, 2));
  ASSERT_EQ(open_direct(19), 0);   // another unit: the first plot is ended
  dev::DRVPLF(gfx::kDrvEnd);
  EXPECT_EQ(out.lines(),
            std::vector<std::string>{" **IRREGULAR OPEN CALL ENCOUNTERED TO PLOT FILE:   19"});
  const plftest::PlotFile a = read(first);
  expect_triples(a.triples, {{0, 18, 6}, {1, 0, 12}, {1, 1, 3}, {2, 2, 2}, {0, 0, 999}}, "first");
  EXPECT_EQ(a.end_records, 2);
  const plftest::PlotFile b = read(second);
  expect_triples(b.triples, {{0, 19, 6}, {0, 0, 999}}, "second");
  EXPECT_EQ(b.end_records, 2);
}

TEST_F(PlotFileDriver, AUnitWithoutAPlotFileIsError342AndNothingIsWritten) {
  // A formatted file on unit 20: the driver must not write records into it.
  const std::string text_path = base_ + "_20.txt";
  plat::OpenSpec spec;
  spec.file = text_path;
  spec.status = plat::OpenStatus::New;
  ASSERT_EQ(plat::ru_open(20, spec), 0);
  opened_.push_back(20);
  for (const int unit : {41, 6, 20}) {
    ReportCapture out;
    const std::int32_t opt[1] = {unit};
    gfx::NITOPT(opt, 1);
    gfx::NITDEV(kPlotFile);
    gfx::BGNPIC(1);
    gfx::LINE(0.1f, 0.1f, 0);
    gfx::LINE(0.5f, 0.5f, 1);
    gfx::ENDPIC();
    gfx::RLSDEV(kPlotFile);
    const auto lines = out.lines();
    ASSERT_EQ(lines.size(), 7u) << "unit " << unit;   // one report: the open's
    EXPECT_EQ(lines[0], report(34, 2, 0, 0, 0, 0)[0]) << "unit " << unit;
    EXPECT_EQ(lines[1], report(34, 2, 0, 0, 0, 0)[1]) << "unit " << unit;
    EXPECT_FALSE(plat::ru_connected(41));
  }
  (void)plat::ru_close(20);
  opened_.clear();
  EXPECT_EQ(read_file(text_path), "");
}

TEST_F(PlotFileDriver, ARecordWriteFailingHalfWayIsError352AtTheRelease) {
  const std::string path = connect(18);
  const std::int32_t opt[1] = {18};
  gfx::NITOPT(opt, 1);
  gfx::NITDEV(kPlotFile);
  plat::ru_inject_write_error_for_tests(18, 1);   // the second record fails
  ReportCapture out;
  gfx::BGNPIC(1);
  gfx::LINE(0.0f, 0.5f, 0);
  for (int i = 1; i <= 200; ++i) gfx::LINE(static_cast<float>(i) / 400, 0.5f, 1);
  gfx::ENDPIC();
  gfx::RLSDEV(kPlotFile);
  // The run goes on: the device opens again, and its release says again that the file is cut.
  gfx::NITOPT(opt, 1);
  gfx::NITDEV(kPlotFile);
  gfx::RLSDEV(kPlotFile);
  const auto lines = out.lines();
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[0], report(35, 2, 0, 0, 0, 0)[0]);
  EXPECT_EQ(lines[7], report(35, 2, 0, 0, 0, 0)[0]);
  // The record written before the failure is whole and readable; nothing came after it.
  const plftest::PlotFile f = read(path);
  ASSERT_EQ(f.error, "");
  EXPECT_EQ(f.triples.size(), 66u);
  EXPECT_EQ(f.end_records, 0);
  expect_triples(f.triples, {{0, 18, 6}, {1, 0, 12}, {0, 40, 3}, {0.2f, 40, 2}}, "first record");
}

// The driver takes runs of positions from the kernel: the file is the same, byte for byte, as
// when every position reaches it alone, for solid and dashed lines, pen changes, markers,
// clipped lines and several records.
TEST_F(PlotFileDriver, RunsOfPositionsWriteTheSameFile) {
  auto plot = [&](bool takes_runs) {
    reset();   // a fresh library and plot file: the second plot writes its header again
    const std::string path = connect(18);
    gfx::set_driver(gfx::driver_code_of(kPlotFile), dev::DRVPLF, takes_runs);
    const std::int32_t opt[1] = {18};
    gfx::NITOPT(opt, 1);
    gfx::NITDEV(kPlotFile);
    const float window[4] = {0.05f, 0.95f, 0.05f, 0.95f};
    gfx::WINDW(window);
    gfx::CLICTL(1);
    gfx::BGNPIC(1);
    gfx::LINE(0.5f, 0.5f, 0);
    for (int i = 0; i < 3000; ++i) {
      const float t = static_cast<float>(i) / 40;
      gfx::LINE(0.5f + 0.5f * std::cos(t), 0.5f + 0.5f * std::sin(0.7f * t), 1 + (i / 400) % 5);
      if (i % 500 == 0) gfx::COLOUR(1 + i / 500);
      if (i % 777 == 0) gfx::MARKER(4);
    }
    gfx::ENDPIC();
    gfx::RLSDEV(kPlotFile);
    close_units();
    std::filesystem::rename(path, path + (takes_runs ? ".runs" : ".single"));
    return read_file(path + (takes_runs ? ".runs" : ".single"));
  };
  const std::string single = plot(false);
  const std::string runs = plot(true);
  EXPECT_GT(single.size(), 20u * 808);
  EXPECT_TRUE(runs == single) << "the files differ";
}

}  // namespace
