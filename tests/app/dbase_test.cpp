// The program data base through OPNDBF, CLSDBF and WINDUP: the program's data types in a new
// selection, the refusal of an unsuitable file with a clean retry, and the wind-up of a system
// error that saves an open data base once, and damaged data bases refused or opened whole.
#include "app/dbase.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "store/names.h"

namespace {

using DataBase = AppTest;

TEST_F(DataBase, NewSelectionHoldsTheProgramTypes) {
  new_data_base_with_selection("TYPES");
  for (std::int32_t type : app::kProgramTypes) {
    int not_found = -1, keys = 0, status = 0;
    std::array<bool, 4> flags{};
    store::INFTYP(type, not_found, flags, keys, status);
    EXPECT_EQ(not_found, 0) << type;
    EXPECT_EQ(flags, (std::array<bool, 4>{true, true, true, false})) << type;
    EXPECT_EQ(keys, 1) << type;
  }
  int not_found = -1, keys = 0, status = 0;
  std::array<bool, 4> flags{};
  store::INFTYP(store::kNameEntryType, not_found, flags, keys, status);
  EXPECT_EQ(not_found, 0);
  EXPECT_TRUE(app::SelectionCurrent());
}

TEST_F(DataBase, OpenCounterAndLogAcrossRuns) {
  start({"/NAME=RUNS", "/STATUS=NEW"});
  std::string dbstat;
  ASSERT_EQ(open_data_base(dbstat), 0);
  EXPECT_EQ(dbstat, "NEW");
  EXPECT_TRUE(app::DataBaseOpen());
  EXPECT_FALSE(app::SelectionCurrent());
  std::int32_t counter = -1;
  float unused = 0;
  int status = 0;
  store::GDBVDT(counter, 1, unused, 0, status);
  EXPECT_EQ(counter, 1);
  app::CLSDBF();
  EXPECT_FALSE(app::DataBaseOpen());
  const std::string log = text_of("RUNS.JNL");
  EXPECT_EQ(log.rfind("%%\n%% OPENED DATE: ", 0), 0U) << log;
  EXPECT_NE(log.find("%% PROGRAM:"), std::string::npos);
  EXPECT_NE(log.find("%% CLOSED DATE: "), std::string::npos);

  // An old data base whose log went missing gets a new one.
  std::filesystem::remove(dir_ / "RUNS.JNL");
  restart();
  start({"/NAME=RUNS"});
  ASSERT_EQ(open_data_base(dbstat), 0);
  EXPECT_EQ(dbstat, "OLD");
  store::GDBVDT(counter, 1, unused, 0, status);
  EXPECT_EQ(counter, 1);  // the first run closed it with 0
  app::CLSDBF();
  EXPECT_NE(text_of("RUNS.JNL").find("%% OPENED DATE: "), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "RUNS.MOD.bak"));
}

TEST_F(DataBase, UnsuitableFileIsRefusedAndLeftUnwritten) {
  // A data base of another identification code, and one of another format number (word 1 of
  // the global value record, type 1020 of the main directory).
  struct Case {
    const char* ident;
    std::int32_t format;
    std::vector<std::string> report;
  };
  const Case cases[] = {
      {"XX9999", 0, {"UNCOMPATIBLE MARLINEX DATABASE FILE NAME XX9999"}},
      {"RB3320",
       7,
       {"WRONG VERSION OF THE MARLINEX DATABASE FILE", "    VERSION PROGRAM:        0",
        "    VERSION FILE:           7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ident);
    restart();
    start({"/NAME=OTHER", "/STATUS=NEW"});
    app::PUTC(92, c.ident);
    store::NITPGA(c.ident, 0, 20, 20, 1, 1, 4);
    std::string dbstat;
    ASSERT_EQ(open_data_base(dbstat), 0);
    const std::int32_t global = store::GPTNXT(1020, 1);
    store::PoolPos pos = 0;
    int size = 0;
    store::BUFDAT(1020, global, pos, size);
    store::PUINVA(pos, 1, size, c.format);
    app::CLSDBF();
    const auto before = std::filesystem::last_write_time(dir_ / "OTHER.MOD");
    const auto bytes = std::filesystem::file_size(dir_ / "OTHER.MOD");

    restart();
    start({"/NAME=OTHER"});
    EXPECT_NE(open_data_base(dbstat), 0);
    EXPECT_FALSE(app::DataBaseOpen());
    const std::string out = output();
    for (const std::string& line : c.report) EXPECT_NE(out.find(line), std::string::npos) << out;
    EXPECT_EQ(std::filesystem::last_write_time(dir_ / "OTHER.MOD"), before);
    EXPECT_EQ(std::filesystem::file_size(dir_ / "OTHER.MOD"), bytes);
    EXPECT_FALSE(plat::ru_connected(12));  // the data base unit
    EXPECT_FALSE(plat::ru_connected(9));   // the command log unit
    const std::string log = text_of("OTHER.JNL");
    const std::string tail = log.substr(log.rfind("%% CLOSED DATE: "));  // closed properly, last
    EXPECT_EQ(tail.substr(tail.find('\n') + 1), "%%\n") << log;
  }
}

TEST_F(DataBase, SystemErrorSavesTheOpenDataBaseOnce) {
  new_data_base_with_selection("SAVED");
  const std::vector<std::int32_t> on = {1};
  std::int32_t p = -1;
  int status = 0;
  app::NEWRES(0, "SMOOTHNG", "SMOOTHING OF RESPONSE SPECTRUM", 71, 1, 0, 0, on, {}, {}, p,
              status);
  std::int32_t entry = -1, second = 0;
  store::NEWNAM("SMOOTHNG", 8, entry, second, status);
  store::PNAMP(entry, 71, p);
  (void)output();
  EXPECT_EXIT(svc::MSGSYS("TESTER"), ::testing::ExitedWithCode(1), "");
  std::string out = output();
  EXPECT_NE(out.find("SYSTEM ERROR IN ROUTINE: TESTER"), std::string::npos) << out;
  EXPECT_NE(out.find(" ----- FILES SAVED BY \"MARLINEX:WINDUP\""), std::string::npos) << out;

  // A second entry of the wind-up gives up.
  EXPECT_EXIT(
      {
        app::WINDUP();
        app::WINDUP();
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_NE(output().find(" ***** ERROR WHEN SAVING FILES"), std::string::npos);

  // Reopened in a fresh start: the definition, the counters and the log's closing lines.
  restart();
  start({"/NAME=SAVED"});
  std::string dbstat;
  ASSERT_EQ(open_data_base(dbstat), 0);
  std::int32_t winds = -1;
  float unused = 0;
  store::GDBVDT(winds, 2, unused, 0, status);
  EXPECT_EQ(winds, 1);
  store::CURSEL(1, 0, status);
  store::GPENAM("SMOOTHNG", 8, entry, second);
  ASSERT_NE(entry, store::NULPTR());
  std::int32_t type = 0;
  store::GNAMP(entry, type, p);
  EXPECT_EQ(type, 71);
  app::ResultWorkArrays& w = app::ResultWork();
  std::string key, text;
  int ni = 0, np = 0, nr = 0;
  app::GETRES(p, key, text, 71, ni, np, nr, w.idata, w.pdata, w.rdata);
  EXPECT_EQ(text, "SMOOTHING OF RESPONSE SPECTRUM");
  EXPECT_EQ(w.idata[0], 1);
  app::CLSDBF();
  EXPECT_NE(text_of("SAVED.JNL").find("%% CLOSED DATE: "), std::string::npos);
}

// The seeded damage of VARIANT to a copy of BYTES: one to three of bytes flipped, a word set, a
// record zeroed, two records swapped, the file cut.
std::vector<char> damaged(const std::vector<char>& bytes, unsigned variant) {
  constexpr std::size_t kRecord = 65536;
  std::mt19937 random(variant);
  std::vector<char> d = bytes;
  const int damages = 1 + static_cast<int>(random() % 3);
  for (int k = 0; k < damages && !d.empty(); ++k) {
    const std::size_t records = (d.size() + kRecord - 1) / kRecord;
    // Most words in use lie at the start of a record.
    const std::size_t record = random() % records;
    const std::size_t near = std::min(d.size() - 1, record * kRecord + random() % 2048);
    switch (random() % 6) {
      case 0:
      case 1:
        d[near] = static_cast<char>(d[near] ^ (1 << random() % 8));
        break;
      case 2: {
        const std::size_t at = near / 4 * 4;
        const std::int32_t values[] = {0, -1, 1, 2, 0x7FFFFFFF, static_cast<std::int32_t>(random())};
        const std::int32_t v = values[random() % 6];
        for (std::size_t b = 0; b < 4 && at + b < d.size(); ++b) d[at + b] = static_cast<char>(v >> 8 * b);
        break;
      }
      case 3:
        std::fill(d.begin() + record * kRecord, d.begin() + std::min(d.size(), (record + 1) * kRecord), 0);
        break;
      case 4: {
        const std::size_t other = random() % records;
        for (std::size_t b = 0; b < kRecord && record * kRecord + b < d.size() && other * kRecord + b < d.size(); ++b)
          std::swap(d[record * kRecord + b], d[other * kRecord + b]);
        break;
      }
      default:
        d.resize(random() % 2 == 0 ? record * kRecord : random() % d.size());
        break;
    }
  }
  return d;
}

std::vector<char> bytes_of(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::vector<char> bytes(in ? static_cast<std::size_t>(in.tellg()) : 0);
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// What a run reads of an opened data base: every selection, the instances of every type and
// the names.
void read_everything() {
  int selections = 0, records = 0, status = 0;
  store::CNTSEL(selections, records, status);
  for (int rank = 1; rank <= selections && status == 0; ++rank) {
    std::int32_t a = 0, b = 0;
    store::GSELNO(rank, a, b, status);
    store::CURSEL(a, b, status);
    for (std::int32_t type : app::kProgramTypes) {
      int count = 0;
      store::ANTDAT(type, count);
      for (std::int32_t p = 1; (p = store::GPTNXT(type, p)) != store::NULPTR();) {
        store::PoolPos pos = 0;
        int size = 0;
        store::BUFDAT(type, p, pos, size);
      }
    }
    for (const char* name : {"R1", "R2", "R3", "ABSENT"}) {
      std::int32_t entry = 0, second = 0;
      store::GPENAM(name, 8, entry, second);
      if (entry != store::NULPTR()) {
        std::int32_t ivalue = 0, pointer = 0;
        store::GNAMP(entry, ivalue, pointer);
      }
    }
  }
}

// The damaged variants are shared out in ranges that ctest runs side by side: each range is a
// test of its own, with the good data base made again.
constexpr unsigned kVariants = 3000, kVariantsPerRange = 100;

class DamagedDataBase : public AppTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(DamagedDataBase, IsRefusedUnwrittenOrOpensWhole) {
  const unsigned first = GetParam(), last = first + kVariantsPerRange - 1;
  // Two selections, each with named definitions.
  start({"/NAME=GOOD", "/STATUS=NEW"});
  std::string dbstat;
  ASSERT_EQ(open_data_base(dbstat), 0);
  for (std::int32_t a = 1; a <= 2; ++a) {
    int status = 0;
    store::NEWSEL(a, 0, status);
    store::CURSEL(a, 0, status);
    ASSERT_EQ(status, 0);
    for (int r = 1; r <= 3; ++r) {
      std::int32_t p = -1;
      app::NEWRES(0, "R" + std::to_string(r), "DEFINITION " + std::to_string(r), 71, 1, 0, 0,
                  std::vector<std::int32_t>{r}, {}, {}, p, status);
      std::int32_t entry = -1, second = 0;
      store::NEWNAM("R" + std::to_string(r), 8, entry, second, status);
      store::PNAMP(entry, 71, p);
    }
  }
  app::CLSDBF();
  const std::vector<char> good = bytes_of(dir_ / "GOOD.MOD");
  ASSERT_FALSE(good.empty());

  // Each variant is opened by a run of its own. The runs' large work areas are freed and taken
  // again for every variant: the heap keeps the pages it got, so the runs do not pay for new
  // pages of memory each time.
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  int refused = 0, opened = 0;
  for (unsigned variant = first; variant <= last; ++variant) {
    const std::vector<char> bad = damaged(good, variant);
    {
      std::ofstream out(dir_ / "BAD.MOD", std::ios::binary | std::ios::trunc);
      out.write(bad.data(), static_cast<std::streamsize>(bad.size()));
    }
    std::filesystem::remove(dir_ / "BAD.JNL");
    restart();
    start({"/NAME=BAD", "/STATUS=OLD"});
    if (open_data_base(dbstat) == 0) {
      ++opened;
      read_everything();
      app::CLSDBF();
    } else {
      ++refused;
      ASSERT_FALSE(app::DataBaseOpen()) << variant;
      ASSERT_EQ(bytes_of(dir_ / "BAD.MOD"), bad) << variant;
    }
  }
  // Both outcomes occur among the variants of every range.
  EXPECT_GT(refused, 0);
  EXPECT_GT(opened, 0);
}

INSTANTIATE_TEST_SUITE_P(Variants, DamagedDataBase,
                         ::testing::Range(1u, kVariants + 1, kVariantsPerRange),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                           return std::to_string(info.param) + "To" +
                                  std::to_string(info.param + kVariantsPerRange - 1);
                         });

}  // namespace
