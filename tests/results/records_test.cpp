// Records by reference values: reading the test writer's files (native and byte-reversed),
// counting, writing records and text records and reading them back from the saved file.
#include <gtest/gtest.h>

#include <cstring>

#include "file_writer.h"
#include "res_fixture.h"
#include "results/records.h"
#include "results/resrel.h"

namespace {

using restest::GroupSpec;
using restest::ResTest;
using restest::ResultsFileWriter;
using restest::SuperelementSpec;

// Result of one GRES73 call, with the words cut to the count it returns; a refused read therefore
// has no words.
struct Read {
  int status = 0, nwr = 0;
  std::vector<float> words;
};

// NDIM is the room GRES73 is told it has. NIREF is normally the number of values in IREF; a test
// passes it separately to give a count that does not match.
Read read(const std::string& name, std::vector<int> iref, int ndim = 2000, int niref = -1) {
  Read r;
  r.words.assign(static_cast<std::size_t>(std::max(ndim, 1)), 0.0f);
  res::GRES73(name, r.nwr, iref, niref < 0 ? static_cast<int>(iref.size()) : niref, r.words, ndim, r.status);
  r.words.resize(static_cast<std::size_t>(r.nwr));
  return r;
}

// LENREC is the number of words handed over, by default all of them. The first word of the record
// states its own length, so the two can differ.
int store(const std::string& name, const std::vector<float>& rec, int lenrec = -1) {
  int st = 0;
  res::PRES73(name, static_cast<int>(rec.size()), rec, lenrec < 0 ? static_cast<int>(rec.size()) : lenrec, st);
  return st;
}

std::vector<float> as_reals(const std::vector<std::int32_t>& bits) {
  std::vector<float> f(bits.size());
  // The bits are copied, not converted: the words of a text record hold characters, and a numeric
  // conversion would change them.
  std::memcpy(f.data(), bits.data(), 4 * bits.size());
  return f;
}

bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
  // Text seen as reals can form NaN, which is unequal to itself, so == on the vectors could fail
  // for identical words. The sizes are compared first because memcmp reads the length of A from
  // both.
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), 4 * a.size()) == 0;
}

// write_file only lays the file down and keeps the expected words of the text record in the member
// text; open_input opens it and selects its first superelement. Calling start() is left to the
// test, so one test can open several files in turn.
class Records : public ResTest {
 protected:
  // A file of superelement 1: GNODE (reference in word 3) with 700 slots (records 1, 2, a damaged record 3, and every
  // seventh slot from 7 on pointing at record 1), AME (two reference values) with one record at
  // (2, 3), and a TDSERIES text record 4.
  void write_file(const std::string& file, bool reversed) {
    ResultsFileWriter w;
    const std::int64_t r1 = w.record({6, 10, 1, 20, 30, 40});
    const std::int64_t r2 = w.record({6, 11, 2, 21, 31, 41});
    // This record goes into slot 3 but carries 99 as its reference in word 3; that mismatch is the
    // damage.
    const std::int64_t r3 = w.record({6, 12, 99, 22, 32, 42});
    const std::int64_t a = w.record({5, 2, 3, 7.5f, 8.5f});
    text = as_reals(ResultsFileWriter::text_record(4, "SERIES-A", {"FIRST LINE OF TEXT", "SECOND"}));
    std::vector<std::int32_t> bits(text.size());
    std::memcpy(bits.data(), text.data(), 4 * text.size());
    const std::int64_t t = w.record_bits(bits);
    std::vector<std::int64_t> slots(700, 0);
    slots[0] = r1;
    slots[1] = r2;
    slots[2] = r3;
    for (int k = 7; k <= 700; k += 7) slots[static_cast<std::size_t>(k - 1)] = r1;
    std::vector<std::int64_t> ame(12, 0);
    // The first reference value moves by the allocated width 4, not by the 3 in use: (2, 3) is
    // slot 1 * 4 + 3 = 7, index 6 here.
    ame[(2 - 1) * 4 + 3 - 1] = a;
    std::vector<SuperelementSpec> ses = {{1,
                                          {{"GNODE", 31, {700}, {700}, slots},
                                           {"AME", 22, {2, 3}, {3, 4}, ame},
                                           {"TDSERIES", 41, {4}, {4}, {0, 0, 0, t}}}}};
    w.standard(ses);
    w.write(path(file), reversed);
  }
  void open_input(const std::string& file) {
    ASSERT_EQ(open(file, "OLD"), "RESULTS") << printed();
    int iref = 0;
    ASSERT_EQ(select(iref), 0) << printed();
  }
  std::vector<float> text;
};

TEST_F(Records, ReadsByReferenceValuesFromNativeAndReversedFiles) {
  start();
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "native");
    const std::string file = reversed ? "REV.DUV" : "NAT.DUV";
    write_file(file, reversed);
    open_input(file);
    Read r = read("GNODE", {1});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.words, (std::vector<float>{6, 10, 1, 20, 30, 40}));
    EXPECT_EQ(read("AME", {2, 3}).words, (std::vector<float>{5, 2, 3, 7.5f, 8.5f}));
    r = read("TDSERIES", {4});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(same_bits(r.words, text));
    int nrec = 0, nref = 0, st = 0;
    std::vector<int> ext(3, -1);
    res::GNRC73("GNODE", nrec, ext, nref, st);
    EXPECT_EQ(st, 0);
    // Occupied slots are counted, not distinct records: 100 multiples of 7 up to 700, plus slots
    // 1, 2 and 3. The damaged record counts too.
    EXPECT_EQ(nrec, 103);
    EXPECT_EQ(ext[0], 700);
    res::GNRC73("AME", nrec, ext, nref, st);
    EXPECT_EQ(nrec, 1);
    EXPECT_EQ(nref, 2);
    // The extents are those in use, 2 and 3, not the allocated 3 and 4.
    EXPECT_EQ((std::vector<int>{ext[0], ext[1]}), (std::vector<int>{2, 3}));
    EXPECT_EQ(close(), 0);
  }
}

TEST_F(Records, ConditionsAndDamagedRecords) {
  start();
  write_file("C.DUV", false);
  open_input("C.DUV");
  struct Case {
    const char* name;
    std::vector<int> iref;
    int ndim, niref, status, nwr;
  };
  // In order: a value past the 700 slots; an empty slot; room for 3 of 6 words, which still
  // delivers those 3; no reference values; one value too many, which is ignored with a printed
  // warning; each AME value outside its own range; and a group the file lacks. AME (2, 5) shows
  // why each value is checked by itself: slot 4 + 5 = 9 exists but belongs to (3, 1).
  for (const Case& c : std::vector<Case>{{"GNODE", {701}, 100, 1, 7305, 0},
                                         {"GNODE", {4}, 100, 1, 7306, 0},
                                         {"GNODE", {2}, 3, 1, 7304, 3},
                                         {"GNODE", {1}, 100, 0, -7338, 0},
                                         {"GNODE", {1, 9}, 100, 2, 0, 6},
                                         {"AME", {2, 5}, 100, 2, 7305, 0},
                                         {"AME", {4, 1}, 100, 2, 7305, 0},
                                         {"IDENT", {1}, 100, 1, 7309, 0}}) {
    const Read r = read(c.name, c.iref, c.ndim, c.niref);
    EXPECT_EQ(r.status, c.status) << c.name << ' ' << c.iref[0];
    EXPECT_EQ(r.nwr, c.nwr) << c.name << ' ' << c.iref[0];
  }
  EXPECT_NE(printed().find("     Wrong number of Reference values. IDGR:GNODE    NIREF:   2 NREF:   1"), std::string::npos);
  // Slot 3 leads to a record that names reference 99, so the read is refused and the record
  // printed, five words to a line. The pointer in the expected text follows from the layout
  // write_file produces, so adding records there can move it.
  EXPECT_EQ(read("GNODE", {3}).status, -7356);
  EXPECT_NE(printed().find(
            "     Record is empty or destroyed. IDGR:GNODE   \n"
            "     POINTER:        1215 NWG:       6\n"
            "     NREF:   1 IREF:       3\n"
            "     RECORD:  6.0000E+00  1.2000E+01  9.9000E+01  2.2000E+01  3.2000E+01\n"
            "     RECORD:  4.2000E+01\n"
            " *** ERROR RETURN FROM GRES73, ERROR FLAG = -7356\n"),
            std::string::npos) << printed();
  EXPECT_EQ(close(), 0);
}

TEST_F(Records, WrittenRecordsComeBackFromTheSavedFile) {
  start();
  ASSERT_EQ(open("W.DUV", "NEW"), "EMPTY");
  std::vector<float> series(1004);
  // Multiples of 0.25 in this range are exact in a float, so the records can be compared with ==
  // after the round trip.
  for (int k = 0; k < 1004; ++k) series[static_cast<std::size_t>(k)] = 0.25f * static_cast<float>(k);
  for (int r = 1; r <= 3; ++r) {
    series[0] = 1004;
    series[1] = static_cast<float>(r);
    // No table was defined for RVORDINA beforehand; storing the first record makes it.
    ASSERT_EQ(store("RVORDINA", series), 0) << printed();
  }
  // The series still carries reference 3 from the last pass of the loop, so this is a second
  // record for a taken slot.
  EXPECT_EQ(store("RVORDINA", series), 7307);
  EXPECT_NE(printed().find("     Record is already established. IDGR:RVORDINA       1       3"), std::string::npos);
  // GNODE has its reference in word 3, and 0 is no valid reference.
  EXPECT_EQ(store("GNODE", {5, 1, 0, 2, 3}), -7336);
  EXPECT_EQ(store("GNODE", {-5, 1, 1, 2, 3}), 0);  // a table definition is not stored here
  // The record states 8 words but only 5 are handed over. It is stored all the same, and the read
  // after reopening finds the last three words zero.
  EXPECT_EQ(store("GNODE", {8, 0, 2, 3, 4, 5, 6, 7}, 5), 7304);
  // Three records share reference 7. Unlike RVORDINA, BNMASS accepts them; reading 7 later returns
  // the first, whose third word is 0, with status 7351 instead of 0.
  for (int k = 0; k < 3; ++k) ASSERT_EQ(store("BNMASS", {4, 7, 1.5f * static_cast<float>(k), 9}), 0) << printed();
  ASSERT_EQ(table("DOUBLES", {4, 0, 0}, 221), 0) << printed();
  EXPECT_EQ(store("DOUBLES", {4, 2, 1.0f / 3.0f, 1e30f}), 0) << printed();
  ASSERT_EQ(save(1), 0) << printed();
  ASSERT_EQ(close(), 0);

  open_input("W.DUV");
  for (int r = 1; r <= 3; ++r) {
    series[1] = static_cast<float>(r);
    EXPECT_EQ(read("RVORDINA", {r}).words, series) << r;
  }
  EXPECT_EQ(read("GNODE", {2}).words, (std::vector<float>{8, 0, 2, 3, 4, 0, 0, 0}));
  // The table definition above left slot 1 empty, though the table itself reaches slot 2.
  EXPECT_EQ(read("GNODE", {1}).status, 7306);
  const Read b = read("BNMASS", {7});
  EXPECT_EQ(b.status, 7351);
  EXPECT_EQ(b.words, (std::vector<float>{4, 7, 0, 9}));
  EXPECT_EQ(read("DOUBLES", {2}).words, (std::vector<float>{4, 2, 1.0f / 3.0f, 1e30f}));

  // Stretches from a word on: 10 words left in an array of 8, then the rest; positions outside.
  struct Stretch {
    int ipos, nrec, status, nwr;
  };
  std::vector<float> part(8);
  // Positions count from 1. From 995 there are 1004 - 995 + 1 = 10 words left, so 8 fit and the
  // status is 7304; from 1003 there are 2. For a position outside the record the count returned is
  // the full record length.
  for (const Stretch c : {Stretch{995, 8, 7304, 8}, Stretch{1003, 8, 0, 2}, Stretch{0, 8, 7332, 1004},
                          Stretch{1005, 8, 7332, 1004}}) {
    int nwr = 0, nrec = c.nrec, st = 0;
    const int ref[] = {3};
    res::GREM73("RVORDINA", nwr, ref, 1, c.ipos, part, nrec, st);
    EXPECT_EQ(st, c.status) << c.ipos;
    EXPECT_EQ(nwr, c.nwr) << c.ipos;
    // With status 7332 the count is 1004 while the array has 8 words, so the comparison must not
    // run then.
    if (st == 0 || st == 7304) {
      for (int k = 0; k < nwr; ++k) EXPECT_EQ(part[static_cast<std::size_t>(k)], series[static_cast<std::size_t>(c.ipos - 1 + k)]);
    }
  }
  std::vector<double> wide(4);
  int nwr = 0, nrec = 4, st = 0;
  const int two[] = {2};
  // Words 3 and 4 of the four-word record are left from position 3, hence a count of 2.
  res::GREM73_D("DOUBLES", nwr, two, 1, 3, wide, nrec, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(nwr, 2);
  // The value was stored from a float, so the double read back is that float widened, not a closer
  // 1/3.
  EXPECT_EQ(wide[0], static_cast<double>(1.0f / 3.0f));
  EXPECT_EQ(close(), 0);
}

// A file opened on the MD-file of a file still open takes none of that file's record-area
// chunks: the areas of its records are its own, and no later area of it overlays them.
TEST_F(Records, AFileOpenedOverAnOpenOneKeepsItsRecordsInItsOwnAreas) {
  start();
  ASSERT_EQ(open("A.DUV", "NEW"), "EMPTY");
  ASSERT_EQ(table("RVORDINA", {-1, 0, 0}, 2), 0) << printed();
  // This record is never saved; it makes A.DUV occupy record space while B.DUV is opened and
  // filled.
  ASSERT_EQ(store("RVORDINA", {7, 1, 1, 0, -1, -2, -3}), 0) << printed();
  ASSERT_EQ(open("B.DUV", "NEW"), "EMPTY") << printed();
  ASSERT_EQ(table("RVORDINA", {-1, 0, 0}, 2), 0) << printed();
  auto series = [](int r, int b) {
    // The values differ for each pair, for example 23, -23 and 46 for (2, 3), so a record overlaid
    // by another shows up in the comparison.
    const float f = static_cast<float>(10 * r + b);
    return std::vector<float>{7, static_cast<float>(r), static_cast<float>(b), 0, f, -f, 2 * f};
  };
  // The second reference value is the outer loop, so the records of one r are stored with those of
  // the others in between, and later areas are taken after earlier ones are filled.
  for (int b = 1; b <= 3; ++b)
    for (int r = 1; r <= 3; ++r) ASSERT_EQ(store("RVORDINA", series(r, b)), 0) << r << " " << b << printed();
  ASSERT_EQ(save(1), 0) << printed();
  ASSERT_EQ(close(), 0);

  open_input("B.DUV");
  for (int b = 1; b <= 3; ++b)
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(read("RVORDINA", {r, b}).words, series(r, b)) << r << " " << b;
  EXPECT_EQ(close(), 0);
}

// A stretch after the record's slot was rewritten reads the record the slot names now.
TEST_F(Records, StretchFollowsARewrittenSlot) {
  start();
  write_file("S.DUV", false);
  open_input("S.DUV");
  const int g = entry("GNODE");
  // Slot k of the table is the word at the table pointer + k, on the MD-file named by the entry.
  const std::int64_t md = res::HW(g, res::hw::IFTAB), slots = res::HW(g, res::hw::IPTAB);
  const int one[] = {1};
  std::vector<float> part(8);
  for (const float first : {10.0f, 11.0f}) {
    int nwr = 0, nrec = 8, st = 0;
    // Reading starts at word 2, so 5 of the 6 words remain and the first is 10 for record 1 and 11
    // for record 2. The second pass must see the new slot and not reuse what the first pass found.
    res::GREM73("GNODE", nwr, one, 1, 2, part, nrec, st);
    EXPECT_EQ(st, 0) << printed();
    EXPECT_EQ(nwr, 5);
    EXPECT_EQ(part[0], first);
    put_int(md, slots + 1, ints(md, slots + 2, 1)[0]);  // slot 1 now names record 2
  }
  EXPECT_EQ(close(), 0);
}

TEST_F(Records, TextRecordsRoundTrip) {
  start();
  ASSERT_EQ(open("T.DUV", "NEW"), "EMPTY");
  int st = 0;
  // Only the first 64 characters come back from TDSERIES, as the check further down shows: six D
  // and the XY are lost, and blanks fill the line to 80.
  const std::vector<std::string> desc = {std::string(70, 'D') + "XY"};  // 72 characters
  const int one[] = {3};
  res::PTXT73("TDSERIES", one, 1, "AB      ", 1, desc, 1, st);
  ASSERT_EQ(st, 0) << printed();
  std::vector<std::string> lines;
  // The mark in column 80 shows that lines of TEXT keep their full width.
  for (int k = 0; k < 3; ++k) lines.push_back(std::string(79, static_cast<char>('A' + k)) + "!");
  const int two[] = {1, 2};
  res::PTXT73("TEXT", two, 2, "", 0, lines, 3, st);
  ASSERT_EQ(st, 0) << printed();
  // 60 lines of 80 characters are 4800 characters, or 1200 words of four, more than the record
  // array takes.
  const std::vector<std::string> many(60, std::string(80, 'M'));
  res::PTXT73("DATE", two, 2, "", 0, many, 60, st);
  EXPECT_EQ(st, -7304);
  EXPECT_NE(printed().find("     Record is too long to fit in record array."), std::string::npos);
  ASSERT_EQ(save(1), 0) << printed();
  ASSERT_EQ(close(), 0);

  open_input("T.DUV");
  const Read raw = read("TDSERIES", {3});
  ASSERT_EQ(raw.status, 0);
  EXPECT_EQ(raw.words[2], 108.0f);
  EXPECT_EQ(raw.words[3], 164.0f);
  std::string tname(8, '?');
  int ntname = 0, nline = 0;
  // The buffers are filled with question marks, so the blanks expected below must have been
  // written by GTXT73.
  std::vector<std::string> got(10, std::string(80, '?'));
  res::GTXT73("TDSERIES", one, 1, tname, ntname, 10, got, nline, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(ntname, 1);
  EXPECT_EQ(tname, "AB      ");
  ASSERT_EQ(nline, 1);
  EXPECT_EQ(got[0], desc[0].substr(0, 64) + std::string(16, ' '));
  // Three lines are stored and room for two is given: the count is cut to 2 and the status stays
  // 0.
  res::GTXT73("TEXT", two, 2, tname, ntname, 2, got, nline, st);
  EXPECT_EQ(st, 0);
  ASSERT_EQ(nline, 2);  // cut to MAXLIN
  EXPECT_EQ(got[0], lines[0]);
  EXPECT_EQ(got[1], lines[1]);
  res::GTXT73("DATE", two, 2, tname, ntname, 2, got, nline, st);
  EXPECT_EQ(st, 7305);  // its table was made, its record refused
  EXPECT_EQ(close(), 0);
}

TEST_F(Records, TextRecordShorterThanItsItemsIsRefused) {
  start();
  ResultsFileWriter w;
  std::vector<std::int32_t> bits = ResultsFileWriter::text_record(1, "NAME", {"A LINE THAT IS LONG"});
  const std::int32_t nwr = static_cast<std::int32_t>(bits.size()) - 2;
  float f = static_cast<float>(nwr);
  // Only the length in word 1 is lowered by two. The items inside still describe the whole line,
  // so they reach past the stated end of the record.
  std::memcpy(&bits[0], &f, 4);
  const std::int64_t t = w.record_bits(bits);
  std::vector<SuperelementSpec> ses = {{1, {{"TDSERIES", 41, {1}, {1}, {t}}}}};
  w.standard(ses);
  w.write(path("S.DUV"));
  ASSERT_EQ(open("S.DUV", "OLD"), "RESULTS") << printed();
  int iref = 0;
  ASSERT_EQ(select(iref), 0) << printed();
  std::string tname(8, ' ');
  int ntname = 0, nline = 0, st = 0;
  std::vector<std::string> got(2, std::string(80, ' '));
  const int one[] = {1};
  res::GTXT73("TDSERIES", one, 1, tname, ntname, 2, got, nline, st);
  // The text is refused as a whole: no line is delivered, not even a shortened one.
  EXPECT_EQ(st, -7335);
  EXPECT_EQ(nline, 0);
  EXPECT_NE(printed().find("     Error decoding Text record, IDGR:TDSERIES"), std::string::npos);
  EXPECT_EQ(close(), 0);
}

}  // namespace

namespace {

using restest::ResTest;

TEST_F(ResTest, ReleaseKeepsTheHierarchyUnlessTheOptionSplits) {
  start();
  restest::ResultsFileWriter w;
  // The slots are all zero because the release is judged by the groups left in the layer, not by
  // their records.
  std::vector<restest::SuperelementSpec> ses = {
      {1, {{"HIERARCH", 1, {1}, {1}, {0}}, {"GNODE", 31, {1}, {1}, {0}}, {"TDNODE", 41, {1}, {1}, {0}}}}};
  w.standard(ses);
  w.write(path("R.DUV"));
  for (const std::int64_t option : {0, 1}) {
    SCOPED_TRACE(option);
    std::int64_t code = option;
    // PUT stores the option for the later release and returns false.
    EXPECT_FALSE(res::RSELOP("PUT", "", code));
    ASSERT_EQ(open("R.DUV", "OLD"), "RESULTS") << printed();
    int iref = 0;
    ASSERT_EQ(select(iref), 0) << printed();
    ASSERT_EQ(res::layer().n, 3);
    int in = 0, out = 1, st = -1;
    res::ASGN73(in, "DEFAULT", out, "KAVRIN", 0, st);  // the release works with an addressable output
    ASSERT_EQ(st, 0) << printed();
    res::RSEL73(st);
    EXPECT_EQ(st, 0);
    // Of the three groups only HIERARCH stays under option 0; under option 1 nothing does.
    EXPECT_EQ(res::layer().n, option == 0 ? 1 : 0);
    EXPECT_EQ(entry("GNODE"), 0);
    // In both cases no superelement is current any more.
    EXPECT_EQ(res::layer().slot[static_cast<std::size_t>(res::layer().input)].superelement, -1);
    EXPECT_EQ(close(), 0);
  }
  std::int64_t code = 4;
  (void)res::RSELOP("PUT", "", code);
  // GET tells whether the stored option is the one named and returns a code through its last
  // argument. With 4 stored only MATRIX of these three names answers true; after an unknown name
  // the code is 0.
  EXPECT_TRUE(res::RSELOP("GET", "MATRIX", code));
  EXPECT_EQ(code, 4);
  EXPECT_FALSE(res::RSELOP("GET", "SPLIT+SUPER", code));
  EXPECT_FALSE(res::RSELOP("GET", "OTHER", code));
  EXPECT_EQ(code, 0);
}

}  // namespace
