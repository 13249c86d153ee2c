// Damaged and hostile results files of the test writer: each gives its status and its line, and
// the layer selects from a sound file right after.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "file_writer.h"
#include "res_fixture.h"
#include "results/records.h"

namespace {

using restest::GroupSpec;
using restest::ResTest;
using restest::ResultsFileWriter;
using restest::SuperelementSpec;

// Superelement 5 with three data groups.
std::vector<SuperelementSpec> sound_superelements() {
  return {{5, {{"IDENT", 20, {1}, {1}, {0}}, {"GNODE", 31, {3}, {10}, {0, 0, 901}}, {"BNDISPL", 52, {2, 3}, {3, 4}, {}}}}};
}

struct Fixture {
  const char* name;
  std::function<void(ResultsFileWriter&)> build;
  int status;          // of the selection of superelement 0
  const char* line;    // a line the selection writes
};

// A file whose key table the data handling system does not read past: an unknown keyword
// right after the leading record, then BODY.
void behind_unknown(ResultsFileWriter& w, const std::function<void(ResultsFileWriter&)>& body) {
  w.leading();
  w.keyword("NOTE    ", {1});
  body(w);
}

std::int32_t bits_of(float f) {
  std::int32_t v = 0;
  std::memcpy(&v, &f, 4);
  return v;
}

TEST_F(ResTest, DamagedFilesAreReportedAndTheLayerGoesOn) {
  const std::vector<Fixture> fixtures = {
      {"truncated",
       [](ResultsFileWriter& w) {
         auto ses = sound_superelements();
         w.standard(ses);
         w.truncate(ses[0].ptab + 2);
         w.claim_length(ses[0].ptab + 2);
       },
       -7324, "     Error reading pointer table."},
      {"IEXT cycle", [](ResultsFileWriter& w) { behind_unknown(w, [](ResultsFileWriter& x) { x.iext(1, 512); }); },
       -7325, "     Error reading addressable result file."},
      {"IEXT beyond the file",
       [](ResultsFileWriter& w) { behind_unknown(w, [](ResultsFileWriter& x) { x.iext(1 << 20, 512); }); }, -7325,
       "     Error reading addressable result file."},
      {"NWH 1000",
       [](ResultsFileWriter& w) {
         auto ses = sound_superelements();
         w.standard(ses);
         w.poke_int(ses[0].groups[1].header + 3, 1000);
       },
       7337, " *** Pointer table header is empty or destroyed."},
      {"slot beyond the file",
       [](ResultsFileWriter& w) {
         auto ses = sound_superelements();
         w.standard(ses);
         w.poke_int(ses[0].ptab + 8 + 2, 50000);
       },
       -7324, "     Error reading pointer table."},
      {"PTAB address far beyond the file",
       [](ResultsFileWriter& w) {
         w.leading();
         w.results(5, std::int64_t{0x2048435441524353});
         w.iend();
       },
       -7324, "     Error reading pointer table."},
      {"slot at the top of the integer range",
       [](ResultsFileWriter& w) {
         auto ses = sound_superelements();
         w.standard(ses);
         w.poke_int(ses[0].ptab + 8 + 1, std::numeric_limits<std::int64_t>::max());
       },
       -7324, "     Error reading pointer table."},
      {"1000 unknown keywords",
       [](ResultsFileWriter& w) {
         behind_unknown(w, [](ResultsFileWriter& x) {
           for (int k = 0; k < 1000; ++k) x.keyword("NOTE    ", {1});
           x.move_data(3000);
           auto ses = sound_superelements();
           for (auto& se : ses) x.superelement(se);
           x.iend();
         });
       },
       -7346, " *** ERROR RETURN FROM CSEL73, ERROR FLAG = -7346"},
      {"count word with NWORD 0",
       [](ResultsFileWriter& w) {
         behind_unknown(w, [](ResultsFileWriter& x) {
           const std::int64_t at = x.cursor();
           x.iend();
           x.poke_single(at, 256 * 8);
         });
       },
       -7325, "     Error reading addressable result file."},
      {"NaN in a size word",
       [](ResultsFileWriter& w) {
         auto ses = sound_superelements();
         w.standard(ses);
         w.poke_int(ses[0].groups[1].header + 3 + 3, bits_of(std::nanf("")));
       },
       7337, " *** Pointer table header is empty or destroyed."},
      {"1e30 in a size word",
       [](ResultsFileWriter& w) {
         auto ses = sound_superelements();
         w.standard(ses);
         w.poke_int(ses[0].groups[2].header + 3 + 4, bits_of(1e30F));
       },
       7337, " *** Pointer table header is empty or destroyed."},
  };
  auto good = sound_superelements();
  ResultsFileWriter sound;
  sound.standard(good);
  sound.write(path("SOUND.DUV"));
  start();
  for (const Fixture& f : fixtures) {
    SCOPED_TRACE(f.name);
    ResultsFileWriter w;
    f.build(w);
    w.write(path("BAD.DUV"));
    const std::size_t mark = printed().size();
    ASSERT_EQ(open("BAD.DUV", "OLD"), "RESULTS") << printed().substr(mark);
    int iref = 0;
    EXPECT_EQ(select(iref), f.status) << printed().substr(mark);
    EXPECT_NE(printed().find(f.line, mark), std::string::npos) << printed().substr(mark);
    (void)close();
    ASSERT_EQ(open("SOUND.DUV", "OLD"), "RESULTS") << printed().substr(mark);
    iref = 0;
    EXPECT_EQ(select(iref), 0) << printed().substr(mark);
    EXPECT_EQ(iref, 5);
    EXPECT_GT(entry("BNDISPL"), 0);
    EXPECT_EQ(close(), 0);
  }
}

// A record address at the top of the integer range in a table slot: every reader refuses it as
// damaged, and the next record reads.
TEST_F(ResTest, ARecordAddressOutsideTheFileIsDamaged) {
  auto ses = sound_superelements();
  ResultsFileWriter w;
  w.standard(ses);
  w.poke_int(ses[0].groups[1].header + 8 + 3, std::numeric_limits<std::int64_t>::max());  // GNODE slot 3
  w.write(path("FAR.DUV"));
  start();
  ASSERT_EQ(open("FAR.DUV", "DIVO"), "RESULTS") << printed();
  int iref = 0;
  ASSERT_EQ(select(iref), 0) << printed();
  std::vector<float> rec(100);
  int nwr = 0, status = 0, nrec = 100, alen = 100;
  std::string idgr = "GNODE";
  res::GREC73_R(idgr, nwr, rec, alen, status);  // the walk from slot 1 meets slot 3
  EXPECT_EQ(status, -7324) << printed();
  const std::array<int, 1> three = {3};
  res::GRES73("GNODE", nwr, three, 1, rec, 100, status);
  EXPECT_EQ(status, -7324) << printed();
  res::GREM73("GNODE", nwr, three, 1, 1, rec, nrec, status);
  EXPECT_EQ(status, -7324) << printed();
  EXPECT_EQ(dov::Params().IERR, 0);
  const std::array<int, 1> one = {1};
  res::GRES73("IDENT", nwr, one, 1, rec, 100, status);
  EXPECT_NE(status, -7324) << printed();
  EXPECT_EQ(close(), 0);
}

TEST_F(ResTest, AFileWithoutResultsIsAssignedAndSaysSo) {
  ResultsFileWriter w;
  w.leading();
  w.iend();
  w.write(path("NONE.DUV"));
  start();
  int in = 1, out = 0, st = 0;
  ASSERT_EQ(open("NONE.DUV", "OLD"), "RESULTS");
  // The header table was set up by that first assignment: a later one does not walk again.
  res::ASGN73(in, "KAVRIN", out, "DEFAULT", 1, st);
  EXPECT_EQ(st, 0);
  int iref = 0;
  EXPECT_EQ(select(iref), 7345);
  EXPECT_EQ(close(), 0);
  // An MD-file number beyond the toolkit's count touches nothing.
  std::string word(20, ' ');
  word.replace(0, 3, "OLD");
  res::OPEN73(3, "", path("NONE.DUV"), "", word);
  EXPECT_EQ(word.substr(0, 6), "ERROR ");
  EXPECT_NE(printed().find(" Illegal MD-file number=    3"), std::string::npos);
  word.replace(0, 7, "OLD    ");
  res::OPEN73(1, "", std::string(300, 'x'), "", word);
  EXPECT_EQ(word.substr(0, 6), "ERROR ");
}

// Every new input file has its keyword records walked: the second file's lack of results is told.
TEST_F(ResTest, EachNewInputFileIsWalked) {
  auto ses = sound_superelements();
  ResultsFileWriter good;
  good.standard(ses);
  good.write(path("GOOD.DUV"));
  ResultsFileWriter none;
  none.leading();
  none.iend();
  none.write(path("NONE.DUV"));
  start();
  ASSERT_EQ(open("GOOD.DUV", "OLD", 1), "RESULTS");
  ASSERT_EQ(open("NONE.DUV", "OLD", 2), "RESULTS");
  int in = 0, out = 0, st = 0;
  res::ASGN73(in, "CURRENT", out, "DEFAULT", 0, st);
  EXPECT_EQ(in, 2);
  in = 1;
  res::ASGN73(in, "KAVRIN", out, "DEFAULT", 1, st);  // assigned before: no walk
  EXPECT_EQ(st, 0);
  int iref = 0;
  EXPECT_EQ(select(iref), 0);
  in = -2;
  res::ASGN73(in, "KAVRIN", out, "DEFAULT", 1, st);  // released
  in = 2;
  res::ASGN73(in, "KAVRIN", out, "DEFAULT", 1, st);
  EXPECT_EQ(st, 7341);
  EXPECT_NE(printed().find("     MD-file:    2 is empty."), std::string::npos);
}

}  // namespace
