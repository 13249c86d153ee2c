// Sequential results files: the formatted and unformatted layouts the writers produce, the
// reader that walks them (and an addressable file's data groups), stretches of long records,
// the copy between the three forms, damaged files and a full disk.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "file_writer.h"
#include "platform/recio.h"
#include "res_fixture.h"
#include "results/records.h"

namespace {

using restest::ResTest;
using restest::SequentialFileWriter;

// The expected error text in OptionsAndTheSameFile spells this number out as "Unit  41", so the
// two change together.
constexpr int kSeqUnit = 41;
constexpr int kSeqUnit2 = 42;

// Binary mode keeps the line ends as written, so the layout tests compare every byte. A file that
// cannot be opened also gives an empty string.
std::string text_of(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The record sizes of an unformatted file.
std::vector<std::size_t> record_sizes(const std::string& file) {
  // Unit 50 is used by these two readers alone and closed again before they return, so the file
  // must already be closed on the unit that wrote it. Sizes are in bytes of payload: a name of 8
  // characters with four 4-byte values counts 24.
  plat::OpenSpec spec{file, plat::OpenStatus::Old, plat::Form::Unformatted};
  EXPECT_EQ(plat::ru_open(50, spec), 0);
  std::vector<std::size_t> sizes;
  std::vector<std::byte> b;
  while (plat::ru_read_record(50, b) == 0) sizes.push_back(b.size());
  (void)plat::ru_close(50);
  return sizes;
}

// The first 8 characters of every record of an unformatted file.
std::vector<std::string> record_names(const std::string& file) {
  plat::OpenSpec spec{file, plat::OpenStatus::Old, plat::Form::Unformatted};
  EXPECT_EQ(plat::ru_open(50, spec), 0);
  std::vector<std::string> names;
  std::vector<std::byte> b;
  while (plat::ru_read_record(50, b) == 0)
    names.emplace_back(reinterpret_cast<const char*>(b.data()), std::min<std::size_t>(8, b.size()));
  (void)plat::ru_close(50);
  return names;
}

// Without LENREC the full vector is stored. Word 1 of REC is the record's own word count in most
// calls, and the caller has to set it; nothing here fills it in.
int store(const std::string& name, const std::vector<float>& rec, int lenrec = -1) {
  int st = 0, len = lenrec < 0 ? static_cast<int>(rec.size()) : lenrec;
  res::PRES73_R(name, static_cast<int>(rec.size()), rec, len, st);
  return st;
}

// What one call of the reader gave back. The array keeps its 1028 words whatever was delivered, so
// compare only the first WORDS of them.
struct Next {
  std::string name;
  int status = 0, words = 0, alen = 0;
  std::vector<float> a;
};

// The blank name asks a sequential file for whatever record comes next, and the reader puts the
// name it found there. ALEN is the room offered to the reader and comes back changed; it must not
// exceed the 1028 words of the array, and a small value forces a record to be read in stretches.
Next next(int alen = 1028) {
  Next n;
  n.name = std::string(8, ' ');
  n.a.assign(1028, 0.0f);
  n.alen = alen;
  res::GREC73_R(n.name, n.words, n.a, n.alen, n.status);
  return n;
}

// The tests connect a unit themselves, hand it to the layer and close it again: assign(), then the
// reads or writes, then done(). The assertions inside these void helpers end only the helper on
// failure, so the test itself runs on.
class Sequential : public ResTest {
 protected:
  // Opens FILE on UNIT in FORM and assigns it as output (OUT) or input.
  void assign(const std::string& file, bool formatted, bool out, int unit = kSeqUnit) {
    plat::OpenSpec spec{file, out ? plat::OpenStatus::Unknown : plat::OpenStatus::Old,
                        formatted ? plat::Form::Formatted : plat::Form::Unformatted};
    ASSERT_EQ(plat::ru_open(unit, spec), 0) << file;
    // ASGN73 takes an input pair and an output pair; the side not meant gets unit 0 and "DEFAULT".
    // The copy test calls this once for each side before it copies between two sequential files.
    int u = unit, none = 0, st = 0;
    const char* type = formatted ? "FORMATTED" : "UNFORMATTED";
    if (out) res::ASGN73(none, "DEFAULT", u, type, 0, st);
    else res::ASGN73(u, type, none, "DEFAULT", 0, st);
    ASSERT_EQ(st, 0) << printed();
  }
  // Call this before a written file is looked at through text_of or record_sizes, which open it
  // anew.
  static void done(int unit = kSeqUnit) { ASSERT_EQ(plat::ru_close(unit), 0); }
  // FILE opened as the addressable input with superelement 1 selected.
  void open_input_file(const std::string& file) {
    ASSERT_EQ(open(file, "OLD"), "RESULTS") << printed();
    int iref = 0;
    ASSERT_EQ(select(iref), 0) << printed();
  }
  // Status word for ASGN73 where a test assigns both sides itself.
  int st_ = 0;
};

// Each record is an 8-column name with four values, and further values go on lines that start with
// 8 blanks. HIERARCH shows its count of 7 on the file, while IDENT loses it: {6, 1, 2, 3, 4, 5}
// becomes four values and one continuation line with 5.
TEST_F(Sequential, FormattedLayouts) {
  start();
  const std::string file = path("F.SEQ");
  assign(file, true, true);
  const std::vector<float> hierarch = {7, 1, 2, 3, 4, 5, 6};
  EXPECT_EQ(store("HIERARCH", hierarch), 0);
  EXPECT_EQ(store("IDENT", {5, 1, 2, 3, 4}), 0);
  EXPECT_EQ(store("IDENT", {6, 1, 2, 3, 4, 5}), 0);
  EXPECT_EQ(store("FORMAT16", {2, 16.8f}), 0);
  EXPECT_EQ(store("IEND", {1, 0, 0, 0}), 0);
  // A definition line starts with a negative count, then the type and the sizes. Type 2 gives -4,
  // 2, -1, 0; type 3 needs a third size, so the count is -5 and 30 moves to a continuation line.
  EXPECT_EQ(table("NEWTWO", {-1, 0, 0}, 2), 0);
  EXPECT_EQ(table("NEWTHREE", {10, 20, 30}, 3), 0);
  EXPECT_EQ(table("IDENT", {1, 0, 0}, 0), 0);  // a predefined single-precision name: nothing
  // A type above 200 marks a double-precision group: the definition carries 24.16 as its last
  // value and a FORMAT24 line follows by itself. The wide layout then holds for later records too,
  // which the second HIERARCH shows with 16 decimals.
  EXPECT_EQ(table("NEWWIDE", {7, 0, 0}, 201), 0);
  EXPECT_EQ(store("HIERARCH", hierarch), 0);
  EXPECT_EQ(store("FORMAT24", {2, 24.16f}), 0);
  done();
  EXPECT_EQ(text_of(file),
            "HIERARCH  7.00000000E+00  1.00000000E+00  2.00000000E+00  3.00000000E+00\n"
            "          4.00000000E+00  5.00000000E+00  6.00000000E+00\n"
            "IDENT     1.00000000E+00  2.00000000E+00  3.00000000E+00  4.00000000E+00\n"
            "IDENT     1.00000000E+00  2.00000000E+00  3.00000000E+00  4.00000000E+00\n"
            "          5.00000000E+00\n"
            "FORMAT16            2.00           16.80\n"
            "IEND                1.00            0.00            0.00            0.00\n"
            "NEWTWO   -4.00000000E+00  2.00000000E+00 -1.00000000E+00  0.00000000E+00\n"
            "NEWTHREE -5.00000000E+00  3.00000000E+00  1.00000000E+01  2.00000000E+01\n"
            "          3.00000000E+01\n"
            "NEWWIDE  -4.00000000E+00  2.01000000E+02  7.00000000E+00  2.41599998E+01\n"
            "FORMAT24            2.00           24.16\n"
            "HIERARCH  7.0000000000000000E+00  1.0000000000000000E+00  2.0000000000000000E+00  3.0000000000000000E+00\n"
            "          4.0000000000000000E+00  5.0000000000000000E+00  6.0000000000000000E+00\n"
            "FORMAT24            2.00           24.16\n");
}

// Unformatted: continuation records of R values after a first record of four; the reader
// gives the records back, a long one in stretches.
TEST_F(Sequential, UnformattedRecordsReadBackInStretches) {
  start();
  const std::string file = path("U.SEQ");
  assign(file, false, true);
  std::vector<float> big(2000);
  for (int k = 0; k < 2000; ++k) big[static_cast<std::size_t>(k)] = 0.5f * static_cast<float>(k);
  // Word 1 must hold the word count, since the reader takes the length of a record such as NEWBIG
  // from it.
  big[0] = 2000;
  EXPECT_EQ(store("IRECSIZE", {2, 1024, 0, 0}), 0);
  EXPECT_EQ(store("NEWBIG", big), 0);
  // A new IRECSIZE holds from the next record on, so NEWMID is cut differently from NEWBIG.
  EXPECT_EQ(store("IRECSIZE", {2, 100, 0, 0}), 0);
  std::vector<float> mid(big.begin(), big.begin() + 250);
  mid[0] = 250;
  EXPECT_EQ(store("NEWMID", mid), 0);
  EXPECT_EQ(store("IEND", {1, 0, 0, 0}), 0);
  done();
  // NEWBIG has 2000 - 4 = 1996 words after its first record: 1024 and 972, or 4096 and 3888 bytes.
  // NEWMID has 246 left, cut by 100 into 100, 100 and 46 words, or 400, 400 and 184 bytes. The 24s
  // are first records and keywords.
  EXPECT_EQ(record_sizes(file), (std::vector<std::size_t>{24, 24, 4096, 3888, 24, 24, 400, 400, 184, 24}));

  assign(file, false, false);
  // The IRECSIZE record is used up inside the reader and not delivered, so the first name to come
  // back is NEWBIG. Its 2000 words exceed the room of 1028, hence 7304 with the array full.
  Next n = next(1028);
  EXPECT_EQ(n.status, 7304);
  EXPECT_EQ(n.name, "NEWBIG  ");
  EXPECT_EQ(n.words, 1028);
  EXPECT_EQ(std::vector<float>(n.a.begin(), n.a.begin() + 1028), std::vector<float>(big.begin(), big.begin() + 1028));
  std::vector<float> part(1024);
  int nwr = 0, nrec = 1024, st = 0;
  // Reading goes on at word 1029, just behind the 1028 words delivered. There is room for 1024,
  // but only 2000 - 1028 = 972 are left, and NWR reports that number.
  res::GREM73("NEWBIG", nwr, {}, 0, 1029, part, nrec, st);
  EXPECT_EQ(st, 7331) << printed();  // a name found nowhere: the lookup's condition
  EXPECT_EQ(nwr, 972);
  EXPECT_EQ(std::vector<float>(part.begin(), part.begin() + 972), std::vector<float>(big.begin() + 1028, big.end()));
  n = next();
  EXPECT_EQ(n.status, 7331);  // delivered; its name is found nowhere
  EXPECT_EQ(n.name, "NEWMID  ");
  EXPECT_EQ(std::vector<float>(n.a.begin(), n.a.begin() + 250), mid);
  EXPECT_EQ(next().status, 7302);
  done();
}

// A superelement of every kind of record: length-word records (one of 3000 words, longer than
// the copy's array), self-delimited ones of 4k + 1 words, a double-precision group and both
// kinds of text record; written on the addressable form and saved.
struct Original {
  std::vector<std::pair<std::string, std::vector<int>>> refs;  // name, reference values
};

// Takes one superelement through all three file forms. Records are compared by name and reference
// values, not by their place in the file, so the order a copy writes them in does not matter.
class Copy : public Sequential {
 protected:
  Original write_direct(const std::string& file) {
    Original o;
    EXPECT_EQ(open(file, "NEW"), "EMPTY");
    // Stores a record and notes how to find it again. REFS must be the values the layer files it
    // under: the second IDENT is read with 2, its turn in the group, although its word 2 is 5.
    auto put = [&](const std::string& name, const std::vector<float>& rec, std::vector<int> refs) {
      EXPECT_EQ(store(name, rec), 0) << name << printed();
      o.refs.emplace_back(name, refs);
    };
    put("HIERARCH", {7, 1, 0, 0, 1, 0, 0}, {1});
    put("IDENT", {5, 1, 2, 3, 4}, {1});
    put("IDENT", {9, 5, 6, 7, 8, 9, 10, 11, 12}, {2});
    std::vector<float> series(1004);
    for (int r = 1; r <= 2; ++r) {
      for (int k = 0; k < 1004; ++k) series[static_cast<std::size_t>(k)] = 0.125f * static_cast<float>(k * r);
      // The count and the reference value go in after the fill, which would overwrite them.
      series[0] = 1004;
      series[1] = static_cast<float>(r);
      put("RVORDINA", series, {r});
    }
    std::vector<float> lng(3000);
    // Sevenths have no exact binary or short decimal form, so a lost digit on the formatted file
    // would show. Nine significant digits are enough to restore a single-precision value exactly.
    for (int k = 0; k < 3000; ++k) lng[static_cast<std::size_t>(k)] = static_cast<float>(k) / 7.0f;
    lng[0] = 3000;
    lng[1] = 1;
    put("NEWLONG", lng, {1});
    put("GNODE", {9, 0, 2, 3, 4, 5, 6, 7, 8}, {2});
    // The definition has to come before the record, because type 201 is what makes DOUBLES a
    // double-precision group.
    EXPECT_EQ(table("DOUBLES", {4, 0, 0}, 201), 0);
    // The values pass through single precision on the way in. That is why the formatted copy shows
    // 3.3333334326744080E-01 and 1.0000000150474662E+30 and not rounder numbers.
    put("DOUBLES", {4, 2, 1.0f / 3.0f, 1e30f}, {2});
    int st = 0;
    const int three[] = {3}, two[] = {1, 2};
    res::PTXT73("TDSERIES", three, 1, "AB      ", 1, std::vector<std::string>{std::string(64, 'D')}, 1, st);
    EXPECT_EQ(st, 0) << printed();
    o.refs.emplace_back("TDSERIES", std::vector<int>{3});
    std::vector<std::string> lines;
    // Each line is 71 letters and a "!", 72 characters in all, so a cut last column changes the
    // record.
    for (int k = 0; k < 3; ++k) lines.push_back(std::string(71, static_cast<char>('A' + k)) + "!");
    res::PTXT73("TEXT", two, 2, "", 0, lines, 3, st);
    EXPECT_EQ(st, 0) << printed();
    // TEXT is written with the reference values 1 and 2 but read back by the first alone.
    o.refs.emplace_back("TEXT", std::vector<int>{1});
    // The superelement is saved before the file is closed; the tests select it again after
    // reopening the file.
    EXPECT_EQ(save(1), 0) << printed();
    EXPECT_EQ(close(), 0);
    return o;
  }
  // Every record of O on the addressable input, read by its reference values.
  std::vector<std::vector<float>> records(const Original& o) {
    std::vector<std::vector<float>> all;
    for (const auto& [name, refs] : o.refs) {
      // The room of 4000 words exceeds the longest record, 3000, so no read stops short. Trimming
      // to NWR leaves only delivered words to compare, and the max() keeps a negative NWR from
      // turning into a huge size.
      std::vector<float> a(4000);
      int nwr = 0, st = 0;
      res::GRES73(name, nwr, refs, static_cast<int>(refs.size()), a, 4000, st);
      EXPECT_EQ(st, 0) << name << printed();
      a.resize(static_cast<std::size_t>(std::max(nwr, 0)));
      all.push_back(a);
    }
    return all;
  }
  static int mres(int option) {
    int st = 0;
    res::MRES73(option, st);
    return st;
  }
};

// Each step reads what the one before wrote, so a loss anywhere in the chain shows in the last
// comparison with the records taken from A.DUV at the start.
TEST_F(Copy, DirectToFormattedToUnformattedToDirect) {
  start();
  const Original o = write_direct("A.DUV");
  open_input_file("A.DUV");
  const std::vector<std::vector<float>> before = records(o);

  // Only the output is assigned here; the input stays the addressable A.DUV selected above.
  assign(path("C.FMT"), true, true);
  ASSERT_EQ(mres(10), 0) << printed();
  done();
  const std::string fmt = text_of(path("C.FMT"));
  EXPECT_TRUE(fmt.ends_with("IEND                1.00            0.00            0.00            0.00\n"));
  // The wide layout is limited to the group that needs it: FORMAT24 stands before the DOUBLES
  // record and FORMAT16 behind it. The size in the definition is 2, the reference value of the one
  // record, not the 4 the table was made with. On failure the message prints only lines that do
  // not start with a blank, that is, the first line of each record.
  EXPECT_NE(fmt.find("DOUBLES  -4.00000000E+00  2.01000000E+02  2.00000000E+00  2.41599998E+01\n"
                     "FORMAT24            2.00           24.16\n"
                     "DOUBLES   4.0000000000000000E+00  2.0000000000000000E+00  3.3333334326744080E-01  1.0000000150474662E+30\n"
                     "FORMAT16            2.00           16.80\n"),
            std::string::npos)
      << [&] { std::string r; std::size_t p = 0; while (p < fmt.size()) { std::size_t e = fmt.find('\n', p); if (fmt[p] != ' ') r += fmt.substr(p, e - p + 1); p = e + 1; } return r; }();

  assign(path("C.FMT"), true, false, 43);
  assign(path("C.UNF"), false, true, kSeqUnit2);
  ASSERT_EQ(mres(10), 0) << printed();
  done(43);
  done(kSeqUnit2);
  const std::vector<std::string> names = record_names(path("C.UNF"));
  // Guards front() and back(), which must not be called on an empty vector.
  ASSERT_GE(names.size(), 2u);
  // The test stores no IRECSIZE here, so the copy itself has to put the record size in front of
  // the data.
  EXPECT_EQ(names.front(), "IRECSIZE");
  EXPECT_EQ(names.back(), "IEND    ");

  // A.DUV still occupies the first MD-file, so the new file goes on the second.
  ASSERT_EQ(open("B.DUV", "NEW", 2), "EMPTY");
  assign(path("C.UNF"), false, false, 44);
  // This copy ends with 7302 and not 0, the status the reader also gives at a final end record.
  EXPECT_EQ(mres(10), 7302) << printed();
  ASSERT_EQ(save(1), 0) << printed();
  done(44);
  int st = 0;
  // close() handles the first MD-file only. B.DUV is closed on the second and then opened again on
  // the first as input.
  res::CLOS73(2, st);
  open_input_file("B.DUV");
  EXPECT_EQ(records(o), before);
  EXPECT_EQ(close(), 0);
}

TEST_F(Copy, OptionsAndTheSameFile) {
  start();
  write_direct("A.DUV");
  struct Case {
    int option;
    bool hierarchy, others;
  };
  // Option 1 leaves HIERARCH out, 2 and 12 copy nothing but HIERARCH, and 10 copies both. RVORDINA
  // stands for all other groups. The rounds share O.FMT, so each must also replace what the round
  // before wrote: round two expects no RVORDINA after round one wrote it.
  for (const Case c : {Case{1, false, true}, Case{2, true, false}, Case{12, true, false}, Case{10, true, true}}) {
    open_input_file("A.DUV");
    assign(path("O.FMT"), true, true);
    EXPECT_EQ(mres(c.option), 0) << printed();
    done();
    const std::string t = text_of(path("O.FMT"));
    EXPECT_EQ(t.find("HIERARCH") != std::string::npos, c.hierarchy) << c.option;
    EXPECT_EQ(t.find("RVORDINA") != std::string::npos, c.others) << c.option;
    EXPECT_EQ(close(), 0);
  }
  // The same unformatted unit on both sides: nothing written.
  plat::OpenSpec spec{path("S.UNF"), plat::OpenStatus::Unknown, plat::Form::Unformatted};
  ASSERT_EQ(plat::ru_open(kSeqUnit, spec), 0);
  int u = kSeqUnit, v = kSeqUnit;
  // Both sides are set in one call, which assign() cannot do.
  res::ASGN73(u, "UNFORMATTED", v, "UNFORMATTED", 0, st_);
  EXPECT_EQ(mres(10), 7308);
  EXPECT_NE(printed().find(" *** Impossible file type for operation.\n"
                           "     Input  file:UNFORMATTED Unit  41\n"
                           "     Output file:UNFORMATTED Unit  41\n"
                           " *** ERROR RETURN FROM MRES73, ERROR FLAG =  7308\n"),
            std::string::npos)
      << printed();
  done();
  EXPECT_EQ(text_of(path("S.UNF")), "");
}

// The reader on a formatted file of the test writer: a length-word record read in stretches,
// a text record that does not fit, a self-delimited record running into the next first line,
// a blank name, a precision keyword and the end records.
TEST_F(Sequential, ReadingRecordsAndTheirRest) {
  // The end records differ by their first value: the one with 3 is delivered like a record with
  // status 0, the one with 1 ends the file with 7302.
  start();
  SequentialFileWriter w(true);
  w.line("NEWREC", {14, 1, 2, 3});
  w.values({4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
  w.line("TEXT", {1, 2, 3, 72});
  for (char c : {'A', 'B', 'C'}) w.raw(std::string(72, c));
  w.line("", {0, 0, 0, 0});
  w.line("IDENT", {1, 2, 3, 4});
  w.values({5, 6, 7, 8});
  w.line("IEND", {3, 0, 0, 0});
  w.line("FORMAT24", {2, 24.16});
  w.line("NEWWIDE", {4, 1, 1.0 / 3.0, 2}, true);
  w.line("IEND", {1, 0, 0, 0}, true);
  w.write(path("R.FMT"));
  assign(path("R.FMT"), true, false);

  // NEWREC claims 14 words and the room is 4, so 10 are left for the two stretches below.
  Next n = next(4);
  EXPECT_EQ(n.status, 7304);
  EXPECT_EQ(n.words, 4);
  struct Stretch {
    int nrec, status, nwr;
  };
  std::vector<float> part(8);
  // Both calls pass the same start word 5, yet the second goes on where the first stopped: first
  // the values 4 to 11, then 12 and 13. The status changes from 7304 to 7331 once nothing is left.
  for (const Stretch c : {Stretch{8, 7304, 8}, Stretch{8, 7331, 2}}) {
    int nwr = 0, nrec = c.nrec, st = 0;
    res::GREM73("NEWREC", nwr, {}, 0, 5, part, nrec, st);
    EXPECT_EQ(st, c.status);
    EXPECT_EQ(nwr, c.nwr);
    EXPECT_EQ(part[0], c.nwr == 8 ? 4.0f : 12.0f);
  }
  // A text line of 72 characters takes 18 words. The first line brings the record to 24 words; a
  // second would make 42 and exceed the room of 40, so the reader stops at a whole line and sets
  // word 1 to 24.
  n = next(40);
  EXPECT_EQ(n.status, 7304);
  EXPECT_EQ(n.words, 24);
  EXPECT_EQ(n.alen, 24);
  EXPECT_EQ(n.a[0], 24.0f);
  std::vector<float> lines(40);
  int nwr = 0, nrec = 40, st = 0;
  res::GREM73("TEXT", nwr, {}, 0, 25, lines, nrec, st);
  EXPECT_EQ(st, 7309);
  EXPECT_EQ(nwr, 38);
  // IDENT has no length on the file: 8 values and the count word make 9 and fill the array
  // exactly. The reader cannot tell yet that the record is over, so it reports 7304 and the next
  // call finds out.
  n = next(9);
  EXPECT_EQ(n.status, 7304);
  EXPECT_EQ(n.words, 9);
  EXPECT_EQ(n.alen, 9);
  // NREC goes back to 8 because PART holds only 8 values, fewer than the array used for TEXT.
  nwr = 0, nrec = 8;
  res::GREM73("IDENT", nwr, {}, 0, 10, part, nrec, st);
  EXPECT_EQ(st, 7332);  // the next record's first line; it waits for the reader
  n = next();
  EXPECT_EQ(n.status, 0);
  EXPECT_EQ(n.name, "IEND    ");
  EXPECT_EQ(n.words, 3);
  EXPECT_NE(printed().find("     Unsupported data type ignored.        \n"), std::string::npos);
  // FORMAT24 comes back as status 7354 with no words, which tells the caller to go on with a
  // double-precision array, as done below.
  n = next();
  EXPECT_EQ(n.status, 7354);
  EXPECT_EQ(n.words, 0);
  std::string name(8, ' ');
  std::vector<double> wide(1028);
  int words = 0, alen = 1028;
  res::GREC73(name, words, wide, alen, st);
  EXPECT_EQ(st, 7331);
  EXPECT_EQ(name, "NEWWIDE ");
  // Holds only if the value never passed through single precision.
  EXPECT_EQ(wide[2], 1.0 / 3.0);
  res::GREC73(name, words, wide, alen, st);
  EXPECT_EQ(st, 7302);
  done();
}

// The walk of an addressable data group: empty slots are passed within a call, the end comes
// as +7303 and the next call starts again; two reference values in the order of the second.
TEST_F(Sequential, WalkOfAnAddressableDataGroup) {
  start();
  restest::ResultsFileWriter w;
  std::vector<std::int64_t> one(5, 0), two(6, 0);
  // Slots 1 and 3 stay 0, which marks them empty; the walk must pass them without returning to the
  // caller.
  for (int k : {0, 2, 4}) one[static_cast<std::size_t>(k)] = w.record({3, static_cast<float>(k + 1), 7});
  // The second reference value runs fastest: k = 4 gives (2,2), the fifth slot.
  for (int k = 0; k < 6; ++k) two[static_cast<std::size_t>(k)] = w.record({3, static_cast<float>(k / 3 + 1), static_cast<float>(k % 3 + 1)});
  std::vector<restest::SuperelementSpec> ses = {{1, {{"HIERARCH", 1, {5}, {5}, one}, {"AME", 22, {2, 3}, {2, 3}, two}}}};
  w.standard(ses);
  w.write(path("W.DUV"));
  ASSERT_EQ(open("W.DUV", "OLD"), "RESULTS") << printed();
  int iref = 0;
  ASSERT_EQ(select(iref), 0) << printed();
  auto walk = [](const std::string& group, int calls) {
    std::vector<std::string> got;
    for (int k = 0; k < calls; ++k) {
      // The name is set anew for every call because the reader takes it by reference. The position
      // in the group is not kept here but in the layer between calls.
      std::string name = group;
      std::vector<float> a(10);
      int words = 0, alen = 10, st = 0;
      res::GREC73_R(name, words, a, alen, st);
      got.push_back(st != 0 ? std::to_string(st) : std::to_string(static_cast<int>(a[1])) + "," + std::to_string(static_cast<int>(a[2])));
    }
    return got;
  };
  EXPECT_EQ(walk("HIERARCH", 5), (std::vector<std::string>{"1,7", "3,7", "5,7", "7303", "1,7"}));
  // The walk of HIERARCH stopped after its first record; asking for another group still starts
  // that group at its first slot.
  EXPECT_EQ(walk("AME", 7), (std::vector<std::string>{"1,1", "1,2", "1,3", "2,1", "2,2", "2,3", "7303"}));
  EXPECT_EQ(close(), 0);
}

// Damaged and hostile sequential files: each read ends with its status and lines, no overflow,
// hang or crash (the reader is called until it reports an end or an error).
TEST_F(Sequential, DamagedFilesEndWithTheirStatus) {
  start();
  // STATUS is the one that ends the reading. An empty TEXT is found in any output, so such a case
  // checks the status alone.
  struct Case {
    const char* what;
    bool formatted;
    std::function<void(SequentialFileWriter&)> build;
    int status;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"99-character descriptor lines", true,
       [](SequentialFileWriter& w) {
         w.line("TDSERIES", {4, 1, 199, 199});
         w.raw("        " + std::string(99, 'N'));
         w.raw("        " + std::string(99, 'L'));
         w.line("IEND", {0, 0, 0, 0});
       },
       7301, ""},
      {"table definition of n = -5000", true, [](SequentialFileWriter& w) { w.line("NEWDEF", {-5000, 1, 10, 0}); }, -7304,
       "     Record is too long to fit in record array."},
      {"IRECSIZE 5000", false,
       [](SequentialFileWriter& w) {
         // The size exceeds the reader's array of 1028 words, but the record has only 6 words to
         // follow, so reading goes through to the end record.
         w.line("IRECSIZE", {2, 5000, 0, 0});
         w.line("NEWREC", {10, 1, 2, 3});
         w.values({4, 5, 6, 7, 8, 9});
         w.line("IEND", {0, 0, 0, 0});
       },
       7301, ""},
      {"IRECSIZE 0", false,
       [](SequentialFileWriter& w) {
         w.line("IRECSIZE", {2, 0, 0, 0});
         w.line("NEWREC", {10, 1, 2, 3});
         w.values({4, 5, 6, 7, 8, 9});
       },
       -7301, "     End of result file data."},
      {"truncated formatted file", true,
       [](SequentialFileWriter& w) {
         // Word 1 promises 14 words and the file holds 8.
         w.line("NEWREC", {14, 1, 2, 3});
         w.values({4, 5, 6, 7});
       },
       -7301, "     End of result file data."},
      {"a number that does not parse", true, [](SequentialFileWriter& w) { w.raw("NEWREC    1.0000000E+0x"); }, -7326,
       "     Error reading formatted results file."},
      {"damaged length marker", false,
       [](SequentialFileWriter& w) {
         w.line("NEWREC", {10, 1, 2, 3});
         w.values({4, 5, 6, 7, 8, 9});
         // The first record takes 24 bytes and two 4-byte length markers, 32 in all. Offset 35 is
         // then the high byte of the second record's little-endian marker, and a length of 24
         // becomes 0x7f000018, over two thousand million.
         w.poke(24 + 8 + 3, 0x7f);
       },
       -7327, "     Error reading unformatted results file."},
      {"word 1 claims 10^9 words", true,
       [](SequentialFileWriter& w) {
         // The claimed length must not drive the reader past the data: 8 words exist, and the end
         // of the file is reported.
         w.line("NEWREC", {1e9, 1, 2, 3});
         w.values({4, 5, 6, 7});
       },
       -7301, "     End of result file data."},
  };
  int unit = 60;
  for (const Case& c : cases) {
    SequentialFileWriter w(c.formatted);
    c.build(w);
    const std::string file = path(std::string("H") + std::to_string(unit));
    w.write(file);
    assign(file, c.formatted, false, unit);
    int last = 0;
    // The limit of 20 calls turns a reader that never ends into a failed status check instead of a
    // hang. Statuses such as 7304 are not an end, so the loop carries on over them.
    for (int k = 0; k < 20; ++k) {
      last = next().status;
      if (last < 0 || last == 7301 || last == 7302) break;
    }
    EXPECT_EQ(last, c.status) << c.what;
    EXPECT_NE(printed().find(c.text), std::string::npos) << c.what;
    // Every case gets its own unit and file name, H60 onwards, so none inherits the state of the
    // one before.
    done(unit++);
  }
}

// A looped chain of kind-5 records on an addressable file ends the walk with an error.
TEST_F(Sequential, LoopedChainEndsTheWalk) {
  start();
  restest::ResultsFileWriter w;
  // The 2 leaves two words in front of the record for its chain word, hence the r - 2 below.
  const std::int64_t r = w.record({4, 7, 1, 2}, 2);
  w.poke_single(r - 2, static_cast<std::int32_t>(r));  // the record's chain word names itself
  std::vector<restest::SuperelementSpec> ses = {{1, {{"BNMASS", 51, {7}, {7}, {0, 0, 0, 0, 0, 0, r}}}}};
  w.standard(ses);
  w.write(path("L.DUV"));
  ASSERT_EQ(open("L.DUV", "OLD"), "RESULTS") << printed();
  int iref = 0;
  ASSERT_EQ(select(iref), 0) << printed();
  int st = 0, calls = 0;
  // 7351 means that more of the chain follows. The cap on calls stops the test if the loop goes
  // unnoticed; the status is then still 7351 and the check after it fails.
  do {
    std::string name = "BNMASS";
    std::vector<float> a(10);
    int words = 0, alen = 10;
    res::GREC73_R(name, words, a, alen, st);
  } while (st == 7351 && ++calls < 100000);
  EXPECT_EQ(st, -7325);
  EXPECT_EQ(close(), 0);
}

// A full disk: every sequential write reports its failure.
TEST_F(Sequential, WritesToAFullDiskFail) {
  start();
  for (const bool formatted : {true, false}) {
    // The Linux device /dev/full opens normally and refuses every write for lack of space, so the
    // assignment succeeds and the failure first shows in the calls below.
    assign("/dev/full", formatted, true, formatted ? 70 : 71);
    const int want = formatted ? -7316 : -7317;
    // The status is expected from the very call that wrote, not from a later one or from the
    // close, so output must not linger in a buffer when the call returns.
    EXPECT_EQ(store("HIERARCH", {7, 1, 2, 3, 4, 5, 6}), want);
    EXPECT_EQ(store("IDENT", {5, 1, 2, 3, 4}), want);
    int st = 0;
    res::PTAB73("NEWWIDE", {7, 0, 0}, 201, st);
    EXPECT_EQ(st, want);
    std::vector<float> v(8, 1.0f);
    int nrec = 8;
    // The rest of a record is written by its own routine and has to report the same status as the
    // first part.
    res::PREM73("HIERARCH", 8, {}, 0, 5, v, nrec, st);
    EXPECT_EQ(st, want);
    const int one[] = {1};
    res::PTXT73("TDSERIES", one, 1, "NAME    ", 1, std::vector<std::string>{"LINE"}, 1, st);
    EXPECT_EQ(st, want);
    EXPECT_NE(printed().find(formatted ? "     Error writing to formatted results file.\n     Fortran I/O Status value:"
                                       : "     Error writing to unformatted results file.\n     Fortran I/O Status value:"),
              std::string::npos);
    (void)plat::ru_close(formatted ? 70 : 71);
  }
}

}  // namespace
