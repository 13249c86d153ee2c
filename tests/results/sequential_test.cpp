// Sequential results files: the formatted and unformatted layouts the writers produce, the
// reader that walks them (and an addressable file's data groups), stretches of long records,
// the copy between the three forms, damaged files and a full disk.
#include <gtest/gtest.h>

#include <fstream>

#include "file_writer.h"
#include "platform/recio.h"
#include "res_fixture.h"
#include "results/records.h"

namespace {

using restest::ResTest;
using restest::SequentialFileWriter;

constexpr int kSeqUnit = 41;
constexpr int kSeqUnit2 = 42;

std::string text_of(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The record sizes of an unformatted file.
std::vector<std::size_t> record_sizes(const std::string& file) {
  plat::OpenSpec spec{file, plat::OpenStatus::Old, plat::Form::Unformatted};
  EXPECT_EQ(plat::ru_open(50, spec), 0);
  std::vector<std::size_t> sizes;
  std::vector<std::byte> b;
  while (plat::ru_read_record(50, b) == 0) sizes.push_back(b.size());
  (void)plat::ru_close(50);
  return sizes;
}

int store(const std::string& name, const std::vector<float>& rec, int lenrec = -1) {
  int st = 0, len = lenrec < 0 ? static_cast<int>(rec.size()) : lenrec;
  res::PRES73_R(name, static_cast<int>(rec.size()), rec, len, st);
  return st;
}

struct Next {
  std::string name;
  int status = 0, words = 0, alen = 0;
  std::vector<float> a;
};

Next next(int alen = 1028) {
  Next n;
  n.name = std::string(8, ' ');
  n.a.assign(1028, 0.0f);
  n.alen = alen;
  res::GREC73_R(n.name, n.words, n.a, n.alen, n.status);
  return n;
}

class Sequential : public ResTest {
 protected:
  // Opens FILE on UNIT in FORM and assigns it as output (OUT) or input.
  void assign(const std::string& file, bool formatted, bool out, int unit = kSeqUnit) {
    plat::OpenSpec spec{file, out ? plat::OpenStatus::Unknown : plat::OpenStatus::Old,
                        formatted ? plat::Form::Formatted : plat::Form::Unformatted};
    ASSERT_EQ(plat::ru_open(unit, spec), 0) << file;
    int u = unit, none = 0, st = 0;
    const char* type = formatted ? "FORMATTED" : "UNFORMATTED";
    if (out) res::ASGN73(none, "DEFAULT", u, type, 0, st);
    else res::ASGN73(u, type, none, "DEFAULT", 0, st);
    ASSERT_EQ(st, 0) << printed();
  }
  static void done(int unit = kSeqUnit) { ASSERT_EQ(plat::ru_close(unit), 0); }
};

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
  EXPECT_EQ(table("NEWTWO", {-1, 0, 0}, 2), 0);
  EXPECT_EQ(table("NEWTHREE", {10, 20, 30}, 3), 0);
  EXPECT_EQ(table("IDENT", {1, 0, 0}, 0), 0);  // a predefined single-precision name: nothing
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
  big[0] = 2000;
  EXPECT_EQ(store("IRECSIZE", {2, 1024, 0, 0}), 0);
  EXPECT_EQ(store("NEWBIG", big), 0);
  EXPECT_EQ(store("IRECSIZE", {2, 100, 0, 0}), 0);
  std::vector<float> mid(big.begin(), big.begin() + 250);
  mid[0] = 250;
  EXPECT_EQ(store("NEWMID", mid), 0);
  EXPECT_EQ(store("IEND", {1, 0, 0, 0}), 0);
  done();
  EXPECT_EQ(record_sizes(file), (std::vector<std::size_t>{24, 24, 4096, 3888, 24, 24, 400, 400, 184, 24}));

  assign(file, false, false);
  Next n = next(1028);
  EXPECT_EQ(n.status, 7304);
  EXPECT_EQ(n.name, "NEWBIG  ");
  EXPECT_EQ(n.words, 1028);
  EXPECT_EQ(std::vector<float>(n.a.begin(), n.a.begin() + 1028), std::vector<float>(big.begin(), big.begin() + 1028));
  std::vector<float> part(1024);
  int nwr = 0, nrec = 1024, st = 0;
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

}  // namespace
