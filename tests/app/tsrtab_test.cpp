// Time-series table readers: text tables (layout of the first step, continuation lines, end
// marks, bad numbers) and unformatted tables (header and record split), read to the end.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "app/tsrtab.h"
#include "app_fixture.h"

namespace {

constexpr int kUnit = 21;

// The generated comparison is exact, with no tolerance, which suits tables whose numbers a float
// holds exactly. It takes -0.0 as equal to 0.0, so the rounding test compares bits instead.
struct Step {
  float time;
  std::vector<float> values;
  bool operator==(const Step&) const = default;
};

// steps and lines grow together, one entry each per step. last_status is the status that ended the
// reading, unless the guard in read_all ran out.
struct Read {
  std::vector<Step> steps;
  std::vector<int> lines;  // the line of each step's time
  int last_status = 0;
};

// All tables go through one unit and one reader that keeps state between calls. A test that reads
// several tables therefore resets the reader and closes the unit before each new one.
class TableReaderTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    start({"/NAME=TAB", "/STATUS=NEW"});
  }
  void open_table(const std::string& name, plat::Form form) {
    plat::OpenSpec spec;
    spec.file = (dir_ / name).string();
    spec.status = plat::OpenStatus::Old;
    spec.form = form;
    // A fatal assertion may stand only in a function that returns void, and it leaves only that
    // function.
    ASSERT_EQ(plat::ru_open(kUnit, spec), 0);
  }
  Read read_text(const std::string& text) {
    // The stream is a temporary that ends with this statement, so the text is written out and the
    // file closed before the reader opens it.
    std::ofstream(dir_ / "t.dat") << text;
    open_table("t.dat", plat::Form::Formatted);
    return read_all();
  }
  // Builds a sequential unformatted file by hand: each record is its content between two equal
  // 4-byte lengths. The header record holds nval and npr, 8 bytes in all.
  Read read_records(const std::vector<std::vector<float>>& records, std::int32_t nval,
                    std::int32_t npr, std::size_t cut_last_bytes = 0) {
    std::string bytes;
    auto put = [&](std::uint32_t w) {
      // The lowest byte goes first whatever the machine's own order: 8 becomes 08 00 00 00.
      for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<char>((w >> (8 * k)) & 0xFF));
    };
    put(8);
    put(static_cast<std::uint32_t>(nval));
    put(static_cast<std::uint32_t>(npr));
    put(8);
    for (const auto& r : records) {
      // The length counts bytes, not values: a time with 4 values gives 20.
      put(static_cast<std::uint32_t>(4 * r.size()));
      // The bit pattern is stored, 0x3F800000 for 1.0F; a plain conversion to an integer would
      // store 1.
      for (float v : r) put(std::bit_cast<std::uint32_t>(v));
      put(static_cast<std::uint32_t>(4 * r.size()));
    }
    // Bytes are taken from the end, so a cut of 3 leaves one byte of the last record's closing
    // length. A cut of 0 changes nothing.
    bytes.resize(bytes.size() - cut_last_bytes);
    std::ofstream(dir_ / "t.bin", std::ios::binary) << bytes;
    open_table("t.bin", plat::Form::Unformatted);
    return read_all();
  }
  Read read_all() {
    Read r;
    bool first = true;
    // The bound turns a reader that never ends into a failure instead of a hang. The longest table
    // here has 2,018 steps, well below it.
    for (int guard = 0; guard < 10000; ++guard) {
      float time = 0;
      std::vector<float> values;
      int count = -1, status = 0;
      app::GRETAB(time, values, count, kUnit, first, status);
      r.last_status = status;
      if (status != app::kTableStep) {
        // The reader keeps the caller's flag: true asks for a new table, a step sets it to false,
        // and a normal end leaves it true for the next table. After an error it must be false.
        EXPECT_EQ(first, status == app::kTableEnd);
        return r;
      }
      EXPECT_FALSE(first);
      EXPECT_EQ(count, static_cast<int>(values.size()));
      r.steps.push_back({time, values});
      // The line number belongs to the step just read, so it is fetched before the next call of
      // GRETAB.
      r.lines.push_back(app::table_step_line());
    }
    ADD_FAILURE() << "the reader never ended";
    return r;
  }
};

TEST_F(TableReaderTest, TokensFollowTheNumberGrammar) {
  struct Case {
    const char* token;
    int status;
    float value;
  };
  // Too small and too large are treated differently: 1e-60 becomes 0 with status 0, but 1e39
  // exceeds the largest float and is refused. A refused token must set the value to 0, which the
  // starting value -9 would reveal if it were left alone.
  const Case cases[] = {
      {"0.0", 0, 0.0F},    {"+1.5", 0, 1.5F},  {"-2.", 0, -2.0F},   {".25", 0, 0.25F},
      {"1E3", 0, 1000.0F}, {"1d-2", 0, 0.01F}, {"2.5e+1", 0, 25.0F}, {"1e-60", 0, 0.0F},
      {"1.5E", 1, 0.0F},   {"1..5", 1, 0.0F},  {"1.2.3", 1, 0.0F},   {".", 1, 0.0F},
      {"+", 1, 0.0F},      {"E5", 1, 0.0F},    {"1E+", 1, 0.0F},     {"1e39", 1, 0.0F},
      {"nan", 1, 0.0F},    {"inf", 1, 0.0F},   {"1,5", 1, 0.0F},     {"0x10", 1, 0.0F},
  };
  for (const Case& c : cases) {
    float value = -9.0F;
    int status = -1;
    app::TOKREA(c.token, value, status);
    EXPECT_EQ(status, c.status) << c.token;
    EXPECT_FLOAT_EQ(value, c.value) << c.token;
  }
}

// Later steps convert plain numbers in the pass that splits the line; each value must be the
// correctly rounded float, bit for bit what the general conversion gives, halfway cases included.
TEST_F(TableReaderTest, LaterStepsConvertEveryValueToTheNearestFloat) {
  // 16777217 lies halfway between the floats 16777216 and 16777218 and must go to the even one,
  // 16777216; 16777219 must go up to 16777220. "-0.0" checks that the sign of zero survives.
  std::vector<std::string> tokens = {"16777217", "16777219", "-0.0",   "1e-22",  "5.",
                                     ".5",       "-.5",      "3.4028235e38", "0.1", "123456789012345",
                                     "1234567890123456", "4.9999999e-1", "8.589973e9", "2.2250738e-10",
                                     "33554433", "0.000000059604644775390625", "6.75029419362545e-02"};
  // The fixed start value gives the same tokens in every run, and the unsigned product wraps
  // without undefined behaviour.
  std::uint64_t x = 12345;
  auto next = [&] { return x = x * 6364136223846793005ULL + 1442695040888963407ULL; };
  char buffer[64];
  for (int k = 0; k < 2000; ++k) {
    // The upper 53 bits, scaled by 2 to the power -53, give a value from 0 up to but not including
    // 1, which is then spread over -1 to 1.
    const double v = static_cast<double>(next() >> 11) * 0x1p-53 * 2.0 - 1.0;
    const int digits = static_cast<int>(next() % 12);
    const int scale = static_cast<int>(next() % 9) - 4;
    if (k % 2 == 0) {
      std::snprintf(buffer, sizeof buffer, "%.*f", digits, v * std::pow(10.0, scale));
    } else {
      std::snprintf(buffer, sizeof buffer, "%.*e", digits, v * std::pow(10.0, 3 * scale));
    }
    tokens.emplace_back(buffer);
  }
  // The first step fixes one value per step and takes none of the tokens, so token k is the value
  // of step k + 1 and goes through the conversion for later steps.
  std::string text = "0.0 1.0\n";
  for (std::size_t k = 0; k < tokens.size(); ++k) text += std::to_string(k + 1) + " " + tokens[k] + "\n";
  Read r = read_text(text);
  ASSERT_EQ(r.steps.size(), tokens.size() + 1);
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    float expected = 0.0F;
    // Converts straight to float, since going through double could round twice. from_chars accepts
    // no leading plus sign, and none of the tokens has one.
    std::from_chars(tokens[k].data(), tokens[k].data() + tokens[k].size(), expected);
    ASSERT_EQ(r.steps[k + 1].values.size(), 1U) << tokens[k];
    EXPECT_EQ(std::bit_cast<std::uint32_t>(r.steps[k + 1].values[0]), std::bit_cast<std::uint32_t>(expected))
        << tokens[k];
  }
}

TEST_F(TableReaderTest, HeadingsAreSkippedAndTheEndIsReported) {
  // The heading's "1.5E" does no harm because no step has begun; the same text on a continuation
  // line of the first step is an error in the bad-text test.
  Read r = read_text("TIME SERIES TABLE\n  t   x1   x2  1.5E\n\n0.0 1.0 2.0\n0.5 1.5 2.5\n");
  EXPECT_EQ(r.steps, (std::vector<Step>{{0.0F, {1.0F, 2.0F}}, {0.5F, {1.5F, 2.5F}}}));
  EXPECT_EQ(r.last_status, app::kTableEnd);
  EXPECT_NE(output().find("End of table file."), std::string::npos);
}

TEST_F(TableReaderTest, TheFirstStepFixesTheLayoutOfContinuationLines) {
  // Later steps are free-format: values may run over lines and be separated by commas, the rest
  // of a statement's last line is dropped, blank lines give nothing.
  Read r = read_text(
      "  0.0 1 2\n      3\n"
      "  0.5 4,5\n\n 6 99\n"
      "  1.0 7 8\n 9\n");
  EXPECT_EQ(r.steps, (std::vector<Step>{{0.0F, {1, 2, 3}}, {0.5F, {4, 5, 6}}, {1.0F, {7, 8, 9}}}));
  EXPECT_EQ(r.last_status, app::kTableEnd);
}

TEST_F(TableReaderTest, TablesEndAtEndMarksAndCutSteps) {
  struct Case {
    const char* text;
    std::vector<Step> steps;
  };
  // Nothing after an end mark is read, and a last step with too few values is dropped whole: "2 5"
  // lacks its second value, so time 2 does not appear. All of these are normal ends.
  const Case cases[] = {
      {"IEND    \n0 1\n", {}},
      {"heading only\n", {}},
      {"0 1 2\n", {{0, {1, 2}}}},                   // one step
      {"0 1\n1 2\nIEND    \n3 4\n", {{0, {1}}, {1, {2}}}},
      {"0 1\nENDFILE \n3 4\n", {{0, {1}}}},
      {"0 1\n  2\n1 3\n  4\n2 5\n", {{0, {1, 2}}, {1, {3, 4}}}},  // the last step cut short
  };
  for (const Case& c : cases) {
    // Both leftovers of the previous case must go before unit 21 is opened again. The result of
    // closing is ignored because nothing is open in the first turn.
    app::tsrtab_reset_for_tests();
    (void)plat::ru_close(kUnit);
    Read r = read_text(c.text);
    EXPECT_EQ(r.steps, c.steps) << c.text;
    EXPECT_EQ(r.last_status, app::kTableEnd) << c.text;
  }
  EXPECT_NE(output().find("cut short"), std::string::npos);
}

// A first step of 10,500 values on continuation lines of 1,002 characters.
std::string many_values() {
  std::string line = " ";
  for (int k = 0; k < 500; ++k) line += " 1";
  // The 21 lines of 500 values stay readable one by one, so that the count of values is what
  // fails, unlike the line of 1,100 digits in the cases below.
  std::string text = "0 1\n";
  for (int k = 0; k < 21; ++k) text += line + "\n";
  return text;
}

TEST_F(TableReaderTest, BadTextEndsTheTableWithItsStatus) {
  struct Case {
    std::string text;
    int status;
    const char* message;
  };
  // The status depends on where the bad token stands: on a continuation line of the first step it
  // is illegal text, in a later step a formatted read error.
  const Case cases[] = {
      {"0 1\n  1.5E\n", app::kTableIllegalText, "Error: Line contains illegal text:"},
      // A "$" of the file is shown as it stands, never taken for a field of the message.
      {"0 1\n  3&$EG\n", app::kTableIllegalText, "3&$EG"},
      {"0 1\n1 2\n2 1e39\n", app::kTableFormattedError, "Error reading formatted file. Unit"},
      {"0 1\n1 x\n", app::kTableFormattedError, "INVALID NUMBER IN INPUT"},
      {"0 1\n" + std::string(1100, '1') + "\n", app::kTableFormattedError,
       "Error return from GREFTS, ERROR FLAG = -7526"},
      {many_values(), app::kTableFormattedError, "TOO MANY VALUES IN ONE TIME STEP"},
  };
  for (const Case& c : cases) {
    app::tsrtab_reset_for_tests();
    (void)plat::ru_close(kUnit);
    Read r = read_text(c.text);
    EXPECT_EQ(r.last_status, c.status) << c.text.substr(0, 20);
    EXPECT_NE(output().find(c.message), std::string::npos) << c.message;
  }
}

TEST_F(TableReaderTest, EachStepIsKnownByTheLineOfItsTime) {
  // Headings and blank lines count; a step's continuation lines and the line held for the
  // next step keep their numbers.
  Read r = read_text(
      "TIME SERIES TABLE\n\n"
      "  0.0 1 2\n      3\n"
      "  0.5 4,5\n\n 6 99\n"
      "\n  1.0 7 8\n 9\n");
  EXPECT_EQ(r.steps, (std::vector<Step>{{0.0F, {1, 2, 3}}, {0.5F, {4, 5, 6}}, {1.0F, {7, 8, 9}}}));
  EXPECT_EQ(r.lines, (std::vector<int>{3, 5, 9}));
  // An unformatted table has no lines.
  app::tsrtab_reset_for_tests();
  (void)plat::ru_close(kUnit);
  r = read_records({{0.0F, 1.0F}}, 1, 1);
  EXPECT_EQ(r.lines, (std::vector<int>{0}));
}

TEST_F(TableReaderTest, ATokenThatIsNoNumberIsShownWithItsLine) {
  struct Case {
    std::string text;
    const char* line;
    std::string token;
  };
  const Case cases[] = {
      {"0 1\n1 2\n2 NaN\n", "LINE        3 OF THE TABLE FILE", "'NaN'"},
      {"HEAD\n0 1 2\n1 2\n missing,3\n", "LINE        4 OF THE TABLE FILE", "'missing'"},
      {"0 1\n1 2\n2 1e39\n", "LINE        3 OF THE TABLE FILE", "'1e39'"},
      {"0 1\n1 2\n\n2 x*3\n", "LINE        4 OF THE TABLE FILE", "'x*3'"},
      {"0 1\n  1.5E\n", "LINE        2 OF THE TABLE FILE", "'1.5E'"},  // a continuation line
      {"0 1\n1 " + std::string(50, 'w') + "\n", "LINE        2 OF THE TABLE FILE",
       "'" + std::string(40, 'w') + "...'"},
  };
  for (const Case& c : cases) {
    app::tsrtab_reset_for_tests();
    (void)plat::ru_close(kUnit);
    // The output grows over the cases, so only the part after this size is searched; otherwise
    // "LINE        3" from the first case would satisfy the third.
    const std::size_t before = output().size();
    Read r = read_text(c.text);
    EXPECT_LT(r.last_status, 0) << c.text;
    const std::string shown = output().substr(before);
    EXPECT_NE(shown.find(std::string(c.line) + " HOLDS A TOKEN THAT IS NO 4-BYTE REAL:"), std::string::npos)
        << shown;
    EXPECT_NE(shown.find(c.token), std::string::npos) << shown;
  }
  // Other read errors name no token.
  app::tsrtab_reset_for_tests();
  (void)plat::ru_close(kUnit);
  const std::size_t before = output().size();
  (void)read_text(many_values());
  EXPECT_EQ(output().substr(before).find("HOLDS A TOKEN"), std::string::npos);
}

TEST_F(TableReaderTest, ASlashEndsAStepEarly) {
  Read r = read_text("0 1 2\n1 3 /\n");
  // The second step keeps the one value before the slash; the missing one is neither filled in nor
  // taken from the step before.
  EXPECT_EQ(r.steps, (std::vector<Step>{{0, {1, 2}}, {1, {3}}}));
}

TEST_F(TableReaderTest, UnformattedStepsAreSplitIntoRecords) {
  // Header 10, 4: per step the time and 4 values, 4 values, 2 values.
  std::vector<std::vector<float>> records;
  for (int step = 0; step < 2; ++step) {
    const float b = 10.0F * static_cast<float>(step);
    // The time comes on top of the 4 values per record, so the first record holds 5 numbers. The
    // last one takes the remainder, 10 - 2 * 4 = 2.
    records.push_back({0.5F * static_cast<float>(step), b + 1, b + 2, b + 3, b + 4});
    records.push_back({b + 5, b + 6, b + 7, b + 8});
    records.push_back({b + 9, b + 10});
  }
  Read r = read_records(records, 10, 4);
  ASSERT_EQ(r.steps.size(), 2U);
  EXPECT_EQ(r.steps[1], (Step{0.5F, {11, 12, 13, 14, 15, 16, 17, 18, 19, 20}}));
  EXPECT_EQ(r.last_status, app::kTableEnd);
}

TEST_F(TableReaderTest, DamagedUnformattedTablesGiveTheReadError) {
  struct Case {
    std::int32_t nval, npr;
    std::size_t cut;
  };
  // The records fit a header of 2, 2, so the first case fails by its missing bytes alone. The next
  // two have the same whole records under another record split, and the last header promises 20000
  // values that the file does not hold.
  const Case cases[] = {{2, 2, 3}, {2, 0, 0}, {2, 3, 0}, {20000, 1, 0}};
  for (const Case& c : cases) {
    app::tsrtab_reset_for_tests();
    (void)plat::ru_close(kUnit);
    Read r = read_records({{0, 1, 2}, {1, 2, 3}}, c.nval, c.npr, c.cut);
    EXPECT_EQ(r.last_status, app::kTableUnformattedError) << c.nval << " " << c.npr;
  }
  EXPECT_NE(output().find("Error reading unformatted file. Unit"), std::string::npos);
}

}  // namespace
