// The table import of DIVO in one process: the blocks of abscissas and ordinates and the
// series headers it writes, read back from the results file through the results layer.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "app/divo.h"
#include "app_fixture.h"
#include "results/records.h"

namespace {

// Runs table imports through the command reader and checks the records they leave in the results
// file. SetUp opens a new data base, which each import needs. A test writes its table into dir_,
// divo() replays a prepared dialogue naming it, and record() then fetches single records by their
// key. Abscissas are stored once, under reference 1, while ordinates and headers go by series
// number.
class Import : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    start({"/NAME=IMP", "/STATUS=NEW"});
    std::string dbstat;
    ASSERT_EQ(open_data_base(dbstat), 0);
  }
  void answers(const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is on disk before unit
    // 5 is opened on it.
    std::ofstream(dir_ / "answers.txt") << text;
    (void)plat::ru_close(5);
    plat::OpenSpec spec;
    spec.file = (dir_ / "answers.txt").string();
    spec.status = plat::OpenStatus::Old;
    ASSERT_EQ(plat::ru_open(5, spec), 0);
  }
  // DIVO of the table NAME (FORM blank: formatted) kept in R1.DUV, names generated; the status.
  int divo(const std::string& name, const std::string& form = "") {
    answers("TIMESERIES-TABLE\nKEEP\n\nR1\n\n" + name + "\n\n" + form + "\nGenerate\nS\n\n\nEND\n\n");
    std::string dbstat = "NEW";
    int status = 0;
    app::CMDREA(dbstat, status);
    // The status word turns to OLD only when the import succeeds; a failed one must leave NEW.
    EXPECT_EQ(dbstat, status == 0 ? "OLD" : "NEW");
    return status;
  }
  // The record IDGR / IREF of the results file.
  static std::vector<float> record(const std::string& idgr, std::vector<int> iref) {
    std::vector<float> words(5000, 0.0F);
    int nwr = 0, st = 0;
    res::GRES73(idgr, nwr, iref, static_cast<int>(iref.size()), words, 5000, st);
    EXPECT_EQ(st, 0) << idgr << " " << iref[0];
    // A failed read gives an empty vector, so callers check the size before they index.
    words.resize(static_cast<std::size_t>(st == 0 ? nwr : 0));
    return words;
  }
  void write_steps(const std::string& name, int steps) {
    std::ofstream out(dir_ / name);
    out << "TIME X Y\n";
    for (int i = 0; i < steps; ++i) out << 0.5 * i << ' ' << i << ' ' << -i << '\n';
  }
};

TEST_F(Import, BlocksOfAThousandStepsAndTheSeriesHeaders) {
  struct Case {
    int steps;
    std::vector<float> block_words;
  };
  // A block is 4 leading words and up to 1000 values: 2500 steps give 1004, 1004 and 504 words.
  // When the last block is exactly full, as with 1000 steps, one of 4 leading words and no values
  // follows.
  for (const Case& c : {Case{2500, {1004, 1004, 504}}, Case{1000, {1004, 4}}, Case{1, {5}}}) {
    SCOPED_TRACE(c.steps);
    // The cases share one process and data base, and each expects its series to be numbered from 1
    // again.
    app::divo_reset_for_tests();
    const std::string name = "S" + std::to_string(c.steps);
    write_steps(name + ".DAT", c.steps);
    ASSERT_EQ(divo(name), 0) << output();
    for (std::size_t b = 0; b < c.block_words.size(); ++b) {
      const int block = static_cast<int>(b) + 1;
      const std::vector<float> t = record("RVABSCIS", {1, block});
      ASSERT_EQ(t.size(), static_cast<std::size_t>(c.block_words[b]));
      EXPECT_EQ(t[1], 1.0F);
      EXPECT_EQ(t[2], static_cast<float>(block));
      if (t.size() > 4) {
        EXPECT_EQ(t[4], 0.5F * 1000.0F * static_cast<float>(b));
      }
      const std::vector<float> y = record("RVORDINA", {2, block});
      ASSERT_EQ(y.size(), t.size());
      if (y.size() > 5) {
        // Word 5 is the block's second value: in block 2 that is step 1001, so Y is -1001.
        EXPECT_EQ(y[5], -(1000.0F * static_cast<float>(b) + 1.0F));
      }
    }
    const std::vector<float> header = record("RDSERIES", {2});
    const float last = 0.5F * static_cast<float>(c.steps - 1);
    EXPECT_EQ(header, (std::vector<float>{14, 2, 0, 11, 0, 0, 2, 1, 2, 0, last, static_cast<float>(c.steps), 1, 2}));
    EXPECT_EQ(record("IDENT", {1}), (std::vector<float>{5, 1, 1, 0, 0}));
  }
}

TEST_F(Import, UnformattedStepsInRecordsOfTheHeadersSplit) {
  // Header 10, 4: per step a record of the time and 4 values, one of 4 and one of 2.
  std::string bytes;
  auto put = [&](std::uint32_t w) {
    for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<char>((w >> (8 * k)) & 0xFF));
  };
  // The byte count stands before and after the values: five values give 20, 80 bits... of data in
  // 4-byte words, low byte first.
  auto rec = [&](const std::vector<float>& v) {
    put(static_cast<std::uint32_t>(4 * v.size()));
    for (float f : v) put(std::bit_cast<std::uint32_t>(f));
    put(static_cast<std::uint32_t>(4 * v.size()));
  };
  put(8);
  put(10);
  put(4);
  put(8);
  for (int step = 0; step < 3; ++step) {
    const float base = 100.0F * static_cast<float>(step);
    rec({static_cast<float>(step), base + 1, base + 2, base + 3, base + 4});
    rec({base + 5, base + 6, base + 7, base + 8});
    rec({base + 9, base + 10});
  }
  std::ofstream(dir_ / "U.DAT", std::ios::binary) << bytes;
  ASSERT_EQ(divo("U", "UNFORMATTED"), 0) << output();
  // Value 10 ends the third record and value 5 begins the second, so a wrong split would shift
  // them.
  EXPECT_EQ(record("RVORDINA", {10, 1}), (std::vector<float>{7, 10, 1, 0, 10, 110, 210}));
  EXPECT_EQ(record("RVORDINA", {5, 1}), (std::vector<float>{7, 5, 1, 0, 5, 105, 205}));
  EXPECT_EQ(record("RVABSCIS", {1, 1}), (std::vector<float>{7, 1, 1, 0, 0, 1, 2}));
}

}  // namespace
