// The plot-call layer: the empty plot file, the step back over the last end record, a second
// open on the same and on another unit, the record listing.
#include "devices/plotfile/pltcal.h"
#include "tests/devices/unit_file_fixture.h"

#include <filesystem>

using namespace gfxtest;
namespace fs = std::filesystem;

namespace {

// Each test drives the plot calls on a connected unit, then decodes the raw bytes of the file and
// compares whole 200-word records with lists built by hand. The plot layer keeps state between
// calls, so it is reset before and after each test.
class PlotCalls : public UnitFileTest {
 protected:
  void SetUp() override {
    UnitFileTest::SetUp();
    dev::pltcal_reset_for_tests();
  }
  void TearDown() override {
    close_units();
    dev::pltcal_reset_for_tests();
    UnitFileTest::TearDown();
  }
  std::string connect(int unit) {
    return connect_new(unit, dir_ + "unit_" + std::to_string(unit) + ".plo");
  }
  // Taking the unit off opened_ keeps that list to the units still connected after an explicit
  // close in the middle of a test.
  void close(int unit) {
    EXPECT_EQ(plat::ru_close(unit), 0);
    std::erase(opened_, unit);
  }
  // The records of a plot file, each as its REAL words.
  static std::vector<std::vector<float>> records(const std::string& path) {
    std::vector<std::vector<float>> out;
    // Just units 13 and 14 are flushed, so a test that writes on another unit must flush or close
    // it before it reads the file here.
    for (int u : {13, 14})
      if (plat::ru_connected(u)) {
        EXPECT_EQ(plat::ru_flush(u), 0);
      }
    // The writing unit may still be connected: the bytes are read straight from the file.
    const std::string bytes = read_file(path);
    // Assembles four bytes with the lowest first; the caller must make sure that at + 3 is inside
    // the file.
    auto u32 = [&](std::size_t at) {
      std::uint32_t v = 0;
      for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(bytes[at + k]);
      return v;
    };
    // A record is its byte count, the data and the count again: 200 words give n = 800 and a step
    // of 808 bytes.
    for (std::size_t at = 0; at + 8 <= bytes.size();) {
      const std::uint32_t n = u32(at);
      // The size test comes first so that the trailing count is not read past the end of the file.
      if (at + 8 + n > bytes.size() || u32(at + 4 + n) != n) {
        ADD_FAILURE() << "damaged record at byte " << at;
        break;
      }
      std::vector<float> w(n / 4);
      for (std::size_t i = 0; i < w.size(); ++i) w[i] = std::bit_cast<float>(u32(at + 4 + 4 * i));
      out.push_back(std::move(w));
      at += 8 + n;
    }
    return out;
  }
  static std::vector<float> end_record() {
    std::vector<float> w(200);
    for (int i = 0; i < 200; ++i) w[i] = -static_cast<float>(i + 1);
    return w;
  }
  static std::vector<float> first_record(std::initializer_list<float> triples) {
    std::vector<float> w(triples);
    w.resize(200, 0.0f);
    return w;
  }
};

TEST_F(PlotCalls, EmptyPlotAndTheStepBackOverTheLastEndRecord) {
  const std::string path = connect(13);
  dev::PLOTS(0, 13);
  dev::PLTCAL(0, 0, 999);
  auto r = records(path);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0], first_record({0, 13, 6, 0, 0, 999}));
  EXPECT_EQ(r[1], end_record());
  EXPECT_EQ(r[2], end_record());
  // The unit stands before the second end record: the next record replaces it.
  const std::array<std::byte, 8> mark{};
  EXPECT_EQ(plat::ru_write_record(13, mark), 0);
  close(13);
  r = records(path);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[1], end_record());
  // The eight bytes of the mark come back as two words, and the count of three shows that they
  // replaced an end record.
  EXPECT_EQ(r[2].size(), 2u);
}

TEST_F(PlotCalls, TriplesRunAcrossRecordsInOrder) {
  const std::string path = connect(13);
  dev::PLOTS(0, 13);
  dev::PLTPEN(2);
  dev::PLTFRM();
  for (int i = 0; i < 70; ++i) dev::PLTCAL(static_cast<float>(i), 1.0f, i % 2 == 0 ? 3 : 2);
  dev::PLTCAL(0, 0, 999);
  const auto r = records(path);
  ASSERT_EQ(r.size(), 4u);
  std::vector<float> stream(r[0]);
  stream.insert(stream.end(), r[1].begin(), r[1].end());
  // Header, pen and frame triples take 9 words, the 70 points 210 and the closing triple 3. These
  // 222 words need two records, and since 200 is not a multiple of 3, one triple is split between
  // them.
  std::vector<float> expected = {0, 13, 6, 2, 0, 12, 0, 0, 16};
  for (int i = 0; i < 70; ++i) expected.insert(expected.end(), {float(i), 1.0f, i % 2 == 0 ? 3.0f : 2.0f});
  expected.insert(expected.end(), {0, 0, 999});
  expected.resize(400, 0.0f);
  EXPECT_EQ(stream, expected);
  EXPECT_EQ(r[2], end_record());
}

TEST_F(PlotCalls, SecondOpenSameUnitKeepsThePlotAnotherUnitEndsIt) {
  ReportCapture cap;
  const std::string first = connect(13);
  const std::string second = connect(14);
  dev::PLOTS(0, 13);
  dev::PLOTS(0, 13);   // no second header
  dev::PLTCAL(1.0f, 2.0f, 3);
  dev::PLOTS(0, 14);
  dev::PLTCAL(0, 0, 999);
  EXPECT_EQ(cap.lines(),
            std::vector<std::string>{" **IRREGULAR OPEN CALL ENCOUNTERED TO PLOT FILE:   14"});
  // Opening unit 14 closed the plot on 13 with its own 999 triple and end records.
  const auto a = records(first);
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0], first_record({0, 13, 6, 1, 2, 3, 0, 0, 999}));
  const auto b = records(second);
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[0], first_record({0, 14, 6, 0, 0, 999}));
}

TEST_F(PlotCalls, NegativeUnitListsEveryRecord) {
  ReportCapture cap;
  const std::string path = connect(13);
  dev::PLOTS(0, -13);
  dev::PLTCAL(0, 0, 999);
  const auto lines = cap.lines();
  ASSERT_EQ(lines.size(), 3u * 16u);  // three records, eight lines of numbers and eight of texts
  // After one leading blank each number takes five columns, so six numbers fill 31 characters. A
  // record's 200 numbers run 25 to a line.
  EXPECT_EQ(lines[0].substr(0, 31), "   0.0-13.0  6.0  0.0  0.0999.0");
  EXPECT_EQ(lines[16].substr(0, 16), "  -1.0 -2.0 -3.0");
  EXPECT_EQ(lines[23].substr(lines[23].size() - 5), "*****");  // -200.0
  // The header keeps the negative sign although the file is on unit 13.
  EXPECT_EQ(records(path)[0], first_record({0, -13, 6, 0, 0, 999}));
}

}  // namespace
