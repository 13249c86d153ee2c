// Allocation accounts: areas handed out and given back with their free-area table, the chain
// of MD-files with its reserve and fall-back, the account print, the integer fill, accounts
// saved in the file and read back in a new process, read-only opens, damaged records.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "dov/dovmdf.h"
#include "dov/dovmdw.h"
#include "tests/dov/dov_fixture.h"
#include "tests/support/child_mode.h"
#include "tests/support/process.h"

namespace dovtest {
namespace {

struct MdArea {
  i64 file, kind, pointer, n, seed;  // kind 1 integer, 2 single, 3 double
};

i64 single_of(const MdArea& a, i64 k) { return a.seed * 7919 + k; }

class Alloc : public DovTest {
 protected:
  i64& ierr() { return dov::Params().IERR; }

  void start(i64 nmdf = 2) {
    open_storage(nmdf, 40000, 1024, 12);
    for (i64 j = 1; j <= nmdf; ++j) dov::MACL02(j);  // the start-up's scratch files
    ASSERT_EQ(ierr(), 0) << printed();
  }
  std::string open_md(i64 ifile, const std::string& file, const std::string& word) {
    std::string name = file, status = word;
    dov::MAOP02(ifile, 1, 10 + ifile, name, status);
    return status;
  }
  i64 account(i64 ifile, i64 k) { return dov::ICDR00(10, 10 * ifile + k); }
  void set_account(i64 ifile, i64 k, i64 v) {
    i64 p = 10 * ifile + k;
    const std::vector<i64> w{v};
    dov::NCDW01(10, p, 1, w);
  }
  void fill(i64 ifile, i64 ip, i64 n, i64 seed) {
    std::vector<i64> w(static_cast<std::size_t>(n));
    for (i64 k = 0; k < n; ++k) w[static_cast<std::size_t>(k)] = seed * 1000003 + k;
    dov::MAWI02(ifile, ip, n, w);
  }
  // Fills the chain of MD-files 1 and 2 (limit 20000 words each) until the fall-back has taken
  // the caller's file to its limit; the areas are listed in DIR/areas.tx
  void write_chain(const std::string& dir) {
    open_md(1, dir + "/F1.DUV", "NEW");
    open_md(2, dir + "/F2.DUV", "NEW");
    ASSERT_EQ(dov::Params().IERR, 0);
    set_account(1, 6, 20001);
    set_account(2, 6, 20001);
    dov::ALDU03(1);
    std::vector<MdArea> areas;
    for (i64 seed = 1; seed < 100; ++seed) {
      const i64 kind = seed % 3 + 1;
      const i64 n = 600 + 37 * seed;
      i64 f = -1;
      const i64 p = kind == 1 ? dov::IAMI03(f, n) : (kind == 2 ? dov::IAMS03(f, n) : dov::IAMD03(f, n));
      const bool fallback = dov::Params().IERR == 3;
      if (dov::Params().IERR < 0) break;
      dov::Params().IERR = 0;
      MdArea a{f, kind, p, n, seed};
      i64 ip = p;
      if (kind == 1) {
        if (seed % 2 == 0) {
          dov::MDCI02(f, ip, n, -seed);
        } else {
          std::vector<i64> w(static_cast<std::size_t>(n));
          for (i64 k = 0; k < n; ++k) w[static_cast<std::size_t>(k)] = seed * 1000003 + k;
          dov::MAWI02(f, ip, n, w);
        }
      } else if (kind == 2) {
        std::vector<std::int32_t> w(static_cast<std::size_t>(n));
        for (i64 k = 0; k < n; ++k) w[static_cast<std::size_t>(k)] = static_cast<std::int32_t>(single_of(a, k));
        dov::MAWS02(f, ip, n, std::span<const std::int32_t>(w));
      } else {
        std::vector<double> w(static_cast<std::size_t>(n));
        for (i64 k = 0; k < n; ++k) w[static_cast<std::size_t>(k)] = 0.5 * static_cast<double>(seed * 100000 + k);
        dov::MAWT02(f, ip, n, std::span<const double>(w));
      }
      ASSERT_EQ(dov::Params().IERR, 0) << printed();
      areas.push_back(a);
      if (fallback) break;
    }
    dov::Params().IERR = 0;
    dov::ALDU03(1);
    dov::ALDU03(2);
    std::ofstream out(dir + "/areas.txt");
    out << account(1, 5) << " " << account(2, 5) << "\n";
    for (const MdArea& a : areas) out << a.file << " " << a.kind << " " << a.pointer << " " << a.n << " " << a.seed << "\n";
    out.close();
    dov::MACL02(0);
    ASSERT_EQ(dov::Params().IERR, 0) << printed();
  }

  // The byte offset of the "ALLOCATE" keyword in FILE.
  static std::size_t allocate_at(const std::vector<unsigned char>& b) {
    const std::string s(b.begin(), b.end());
    return s.find("ALLOCATE");
  }
};

TEST_F(Alloc, AreasOfAFreshAccountAndTheLimit) {
  start();
  ASSERT_EQ(open_md(1, path("A.DUV"), "NEW"), "EMPTY") << printed();
  EXPECT_NE(printed().find("MD-FILE    1 ALLOCATION ACCOUNT OPENED"), std::string::npos);
  EXPECT_EQ(account(1, 1), 2);            // saved in the file
  EXPECT_EQ(account(1, 5), 1025);         // IPL1 = IPLU: the first block holds the header
  set_account(1, 6, 100001);              // a limit of 100000 words
  i64 f = 1;
  EXPECT_EQ(dov::IAMI03(f, 100), 1025);
  EXPECT_EQ(account(1, 5), 1125);
  f = 1;
  EXPECT_EQ(dov::IAMI03(f, 98877), 0);
  EXPECT_EQ(ierr(), -3);
  EXPECT_NE(paged().find("Previous allocation plus the present request will exceed"), std::string::npos);
  EXPECT_NE(printed().find("Allocation not possible or space not available in file    1"),
            std::string::npos);
  EXPECT_NE(printed().find("Dump of allocation account of file    1 is attempted"), std::string::npos);
  ierr() = 0;
  EXPECT_EQ(account(1, 5), 1125);  // a refusal changes nothing
  EXPECT_EQ(dov::IAMI03(f, 98876), 1125);
  EXPECT_EQ(account(1, 5), 100001);
  // Single-precision words, two to a file word; double-precision words, one each.
  set_account(1, 6, 200001);
  EXPECT_EQ(dov::IAMS03(f, 2049), 2 * 100000 + 1);
  EXPECT_EQ(account(1, 5), 100001 + 1025);
  EXPECT_EQ(dov::IAMD03(f, 10), 101026);
  // Wrong arguments.
  f = 0;
  (void)dov::IAMI03(f, 1);
  EXPECT_EQ(ierr(), -2);
  ierr() = 0;
  f = 3;
  (void)dov::IAMS03(f, 1);
  EXPECT_EQ(ierr(), -2);
  ierr() = 0;
}

TEST_F(Alloc, ReleasesJoinFreeAreasAndRefuseTwice) {
  start();
  ASSERT_EQ(open_md(1, path("B.DUV"), "NEW"), "EMPTY");
  i64 a[5];
  for (i64& p : a) {
    i64 f = 1;
    p = dov::IAMI03(f, 100);
  }
  ASSERT_EQ(a[4], 1425);
  // An area below the end: the current free area.
  dov::REMI03(1, a[1], 100);
  EXPECT_EQ(account(1, 3), 1125);
  EXPECT_EQ(account(1, 4), 1225);
  // Twice: a warning, nothing changes; silent with the switch negative.
  dov::REMI03(1, a[1], 100);
  EXPECT_EQ(ierr(), 1);
  EXPECT_NE(printed().find("Attempt to release area that was not allocated."), std::string::npos);
  ierr() = 0;
  dov::Params().IPSWAL = -1;
  const std::size_t before = printed().size();
  dov::REMI03(1, a[1] + 50, 10);
  EXPECT_EQ(ierr(), 1);
  ierr() = 0;
  dov::Params().IPSWAL = 0;
  EXPECT_EQ(printed().size(), before);
  // Another one higher up: the current area goes to the table.
  dov::REMI03(1, a[3], 100);
  EXPECT_EQ(account(1, 3), 1325);
  // Below, touching the table entry from beneath: joined into one entry.
  dov::REMI03(1, a[0], 100);
  // Between the entry and the current area: all three join into the current area.
  dov::REMI03(1, a[2], 100);
  EXPECT_EQ(account(1, 3), 1025);
  EXPECT_EQ(account(1, 4), 1425);
  // The last one ends at the end mark: everything is free again.
  dov::REMI03(1, a[4], 100);
  ASSERT_EQ(ierr(), 0) << printed();
  EXPECT_EQ(account(1, 5), 1025);
  EXPECT_EQ(account(1, 3), 0);
  // The same areas come out again.
  i64 f = 1;
  EXPECT_EQ(dov::IAMI03(f, 300), 1025);
  // The current area serves first, then the table, first fit.
  i64 c[4];
  for (i64& p : c) p = dov::IAMI03(f, 100);
  dov::REMI03(1, c[0], 100);
  dov::REMI03(1, c[2], 100);  // the current area goes to the table
  EXPECT_EQ(dov::IAMI03(f, 50), c[2]);
  EXPECT_EQ(dov::IAMI03(f, 60), c[0]);
  ASSERT_EQ(ierr(), 0) << printed();
}

TEST_F(Alloc, AccountPrintAndTheHighestEntryBecomingCurrent) {
  start();
  ASSERT_EQ(open_md(1, path("C.DUV"), "NEW"), "EMPTY");
  const i64 q = account(1, 8);
  i64 p = q + 1;
  const std::vector<i64> table{3, 100, 150, 0, 0, 300, 310};
  dov::NCDW01(10, p, 7, table);
  set_account(1, 3, 400);
  set_account(1, 4, 1000);
  dov::ALDU03(1);
  const std::string out = printed();
  const std::string pad(21, ' ');
  using dov::I;
  for (const std::string& line :
       {std::string("\n Dump of allocation account of file  1\n     Main parameters:"), pad + I(400, 12) + I(600, 12) + "\n",
        pad + I(100, 12) + I(50, 12) + I(100, 12), pad + I(300, 12) + I(10, 12) + I(300, 12),
        "     Internal free areas total length:" + I(660, 10) + "   Number of empty entries" + I(1, 6)})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  // The entry with the highest start becomes the current area; it was the last entry, so the
  // count is cut back past the empty one.
  dov::ALSQ03(1);
  EXPECT_EQ(account(1, 3), 300);
  EXPECT_EQ(account(1, 4), 310);
  EXPECT_EQ(dov::ICDR00(10, q + 1), 1);
  ierr() = -1;
  dov::ALDU03(1);
  EXPECT_NE(printed().find("Dump is prohibited by the error flag"), std::string::npos);
  ierr() = 0;
  set_account(2, 1, 0);
  dov::ALDU03(2);
  EXPECT_NE(printed().find("This is a Non-Allocation file"), std::string::npos);
}

TEST_F(Alloc, IntegerFillShortAndLongLeavesTheAccountAsItWas) {
  start();
  ASSERT_EQ(open_md(1, path("D.DUV"), "NEW"), "EMPTY");
  i64 f = 1;
  const i64 at = dov::IAMI03(f, 5000);
  const i64 end_mark = account(1, 5);
  i64 ip = at;
  dov::MDCI02(1, ip, 2500, -4);  // the fill buffer: 1024, 1024, 452
  ASSERT_EQ(ierr(), 0) << printed();
  EXPECT_EQ(ip, at + 2500);
  i64 nwork = 100;
  dov::IDHS00("NWORK", nwork, 1);
  dov::MDCI02(1, ip, 2500, 9);  // the work array, saved in a scratch area meanwhile
  ASSERT_EQ(ierr(), 0) << printed();
  EXPECT_EQ(ip, at + 5000);
  EXPECT_EQ(account(1, 5), end_mark);
  std::vector<i64> got(5000);
  ip = at;
  dov::MARI02(1, ip, 5000, got);
  for (i64 k = 0; k < 5000; ++k) ASSERT_EQ(got[static_cast<std::size_t>(k)], k < 2500 ? -4 : 9) << k;
  ip = 1;
  dov::MDCI02(7, ip, 1, 0);
  EXPECT_EQ(ierr(), -1);
  ierr() = 0;
}

TEST_F(Alloc, LongFillOnAFileOfFourByteIntegersStaysWithinTheConversionLimit) {
  start();
  ASSERT_EQ(open_md(1, path("N.DUV"), "NEW"), "EMPTY") << printed();
  dov::PkPrecision(19) = 1001;  // integers kept in single words
  i64 f = 1;
  const i64 at = dov::IAMI03(f, 25000);
  ASSERT_EQ(ierr(), 0) << printed();
  i64 nwork = 2000;  // a work array above the 1024 words one converted transfer takes
  dov::IDHS00("NWORK", nwork, 1);
  i64 ip = at;
  dov::MDCI02(1, ip, 25000, -3);
  ASSERT_EQ(ierr(), 0) << printed();
  EXPECT_EQ(ip, at + 25000);
  std::vector<i64> got(1000);
  for (ip = at; ip < at + 25000;) {
    dov::MARI02(1, ip, 1000, got);
    ASSERT_EQ(ierr(), 0) << printed();
    ASSERT_EQ(got, std::vector<i64>(1000, -3)) << ip;
  }
}

TEST_F(Alloc, AFileNotOpenHasNoGranuleAndIsRefused) {
  start();
  for (i64 kind = 1; kind <= 3; ++kind) {
    i64 f = 2;
    const i64 p = kind == 1 ? dov::IAMI03(f, 5) : (kind == 2 ? dov::IAMS03(f, 5) : dov::IAMD03(f, 5));
    EXPECT_EQ(p, 0) << kind;
    EXPECT_EQ(ierr(), -3) << kind;
    ierr() = 0;
  }
}

// Files of two file words to a double-precision word: pointers count double words, areas come in
// granules of 1024 / 2 = 512 file words, and a release finds its area from the double pointer.
TEST_F(Alloc, DoubleWordAreasAreGivenBackByTheirOwnPointers) {
  i64 niprl = 2;
  dov::IDHS00("NIPRL", niprl, 1);
  start();
  std::string name = path("R.DUV"), status = "NEW";
  dov::MAOP02(1, 1024, 11, name, status);  // sectors of 1024 file words
  ASSERT_EQ(status, "EMPTY") << printed();
  ASSERT_EQ(dov::MDPR02(1), 2);
  ASSERT_EQ(dov::NWSI02(1), 512);
  i64 f = 1;
  const i64 a = dov::IAMD03(f, 600);  // 1200 file words: three granules from word 1025
  const i64 b = dov::IAMD03(f, 100);
  const i64 c = dov::IAMD03(f, 10);
  ASSERT_EQ(ierr(), 0) << printed();
  ASSERT_EQ(std::vector<i64>({a, b, c, account(1, 5)}), std::vector<i64>({513, 1281, 1537, 3585}));
  std::vector<double> w(1200, 0.25), back(1200);  // each word two file words
  i64 ip = a;
  dov::MAWT02(1, ip, 600, std::span<const double>(w));
  // The lowest area becomes the current free area, the next one joins it from above, and the
  // last one, ending at the end mark, takes both back into the free end.
  dov::REMD03(1, a, 600);
  EXPECT_EQ(std::vector<i64>({account(1, 3), account(1, 4)}), std::vector<i64>({1025, 2561}));
  dov::REMD03(1, b, 100);
  EXPECT_EQ(account(1, 4), 3073);
  ip = a;
  dov::MARD02(1, ip, 600, std::span<double>(back));
  EXPECT_EQ(back, w);  // a release leaves the words on the file
  dov::REMD03(1, c, 10);
  ASSERT_EQ(ierr(), 0) << printed();
  EXPECT_EQ(std::vector<i64>({account(1, 3), account(1, 4), account(1, 5)}), std::vector<i64>({0, 0, 1025}));

  // Refusals and warnings with their lines. IP shows the first file word once it is known.
  const std::string none = "Attempt to release area that was not allocated.";
  struct Case {
    i64 file, ip, nw, ierr;
    std::string lines;
  };
  const Case cases[] = {
      {1, a, 600, 1,
       "\n\n *** WARNING FROM REMD03 ***\n     " + none +
           "\n     ERROR FLAG =  1 IFILE=    1 IP=           1025 NW=       600\n"},
      {1, a + 1, 10, -2,
       "\n\n *** ERROR RETURN FROM REMD03 ***\n     ERROR FLAG = -2 IFILE=    1 IP=           1027 NW=        10\n"
       "     DUMP OF ALLOCATION ACCOUNT OF FILE    1 IS ATTEMPTED\n"},
      {1, a, 0, -2, "\n\n *** ERROR RETURN FROM REMD03 ***\n     ERROR FLAG = -2 IFILE=    1 IP=           1025 NW=         0\n"},
      {3, a, 10, -2, "\n\n *** ERROR RETURN FROM REMD03 ***\n     ERROR FLAG = -2 IFILE=    3 IP=            513 NW=        10\n"},
      // File 2 is closed: its sector length is 0. A warning, and the flag stays 0.
      {2, 1, 10, 0,
       "\n\n *** WARNING FROM REMD03 ***\n     Attempt to release area on file that was not open.\n"
       "     STATUS FLAG =  0 IFILE=    2 IP=              1 NW=        10\n"},
  };
  for (const Case& k : cases) {
    const std::size_t from = printed().size();
    dov::REMD03(k.file, k.ip, k.nw);
    EXPECT_EQ(ierr(), k.ierr) << k.file << " " << k.ip;
    EXPECT_EQ(printed().substr(from, k.lines.size()), k.lines) << printed().substr(from);
    ierr() = 0;
    EXPECT_EQ(account(1, 5), 1025);
  }
  // With the switch negative the +1 warning is silent; the two warnings of a file without an
  // open file or account are written whatever the switch says.
  dov::Params().IPSWAL = -1;
  std::size_t from = printed().size();
  dov::REMD03(1, a, 600);
  EXPECT_EQ(ierr(), 1);
  EXPECT_EQ(printed().size(), from);
  ierr() = 0;
  dov::REMD03(2, 1, 10);
  EXPECT_NE(printed().find("Attempt to release area on file that was not open.", from), std::string::npos);

  // A file without an account: +2, the account untouched. At the highest print level the
  // account is dumped before the test, and after the warning only the leaving line follows.
  f = 1;
  const i64 d = dov::IAMD03(f, 10);
  set_account(1, 1, 0);
  dov::Params().IPSWAL = 4;
  from = printed().size();
  dov::REMD03(1, d, 10);
  EXPECT_EQ(ierr(), 2);
  ierr() = 0;
  dov::Params().IPSWAL = 0;
  const std::string out = printed().substr(from);
  EXPECT_EQ(out.rfind("\n     ENTERING REMD03 : IFILE=    1 IP=            513 NW=        10\n", 0), 0u) << out;
  const std::string tail =
      "\n\n *** WARNING FROM REMD03 ***\n     Attempt to release area on file without allocation.\n"
      "     STATUS FLAG =  2 IFILE=    1 IP=           1025 NW=        10\n     LEAVING REMD03\n";
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << out;
  EXPECT_LT(out.find("This is a Non-Allocation file"), out.find("WARNING")) << out;  // the dump before the test
  EXPECT_EQ(account(1, 5), 1025 + 512);
}

// ---------------------------------------------------------------------------------------------
// Accounts saved in the file and read back in a new process.



// The child's half: writes the chain into the folder args[0] and its print beside it.
class AllocChainChild : public mxtest::ChildHalf<Alloc> {
 public:
  void child_body() override {
    start();
    write_chain(args.at(0));
    std::ofstream(args.at(0) + "/child.print") << printed();
  }
};
MX_CHILD_MODE(dov_alloc_chain) { return mxtest::run_child_half<AllocChainChild>(args); }

TEST_F(Alloc, AreasOfTheChainComeBackInANewProcess) {
  ASSERT_EQ(mxtest::run_child("dov_alloc_chain", {dir.string()}, path("child.log")), 0)
      << read_bytes(path("child.log")).size();
  std::ifstream in(path("areas.txt"));
  i64 end1 = 0, end2 = 0;
  in >> end1 >> end2;
  std::vector<MdArea> areas;
  for (MdArea a{}; in >> a.file >> a.kind >> a.pointer >> a.n >> a.seed;) areas.push_back(a);
  ASSERT_GT(areas.size(), 10u);
  const auto child_bytes = read_bytes(path("child.print"));
  const std::string child(child_bytes.begin(), child_bytes.end());
  EXPECT_NE(child.find("Remaining space in MD-file   -1 is small."), std::string::npos);
  EXPECT_NE(child.find("Internal free areas:   START      LENGTH    DISTANCE"), std::string::npos);
  // The chain reached the second file, and the fall-back took the first beyond its reserve.
  EXPECT_TRUE(std::any_of(areas.begin(), areas.end(), [](const MdArea& a) { return a.file == 2; }));
  EXPECT_GT(end1, 16000);
  EXPECT_GT(end2, 12000);

  start();
  ASSERT_EQ(open_md(1, path("F1.DUV"), "OLD"), "OLD") << printed();
  ASSERT_EQ(open_md(2, path("F2.DUV"), "OLD"), "OLD") << printed();
  EXPECT_EQ(account(1, 5), end1);
  EXPECT_EQ(account(2, 5), end2);
  dov::ALDU03(1);
  EXPECT_NE(printed().find(" IPL1 =" + dov::I(end1, 15)), std::string::npos);
  for (const MdArea& a : areas) {
    i64 ip = a.pointer;
    if (a.kind == 1) {
      std::vector<i64> w(static_cast<std::size_t>(a.n));
      dov::MARI02(a.file, ip, a.n, w);
      for (i64 k = 0; k < a.n; ++k)
        ASSERT_EQ(w[static_cast<std::size_t>(k)], a.seed % 2 == 0 ? -a.seed : a.seed * 1000003 + k) << a.seed;
    } else if (a.kind == 2) {
      std::vector<std::int32_t> w(static_cast<std::size_t>(a.n));
      dov::MARS02(a.file, ip, a.n, std::span<std::int32_t>(w));
      for (i64 k = 0; k < a.n; ++k) ASSERT_EQ(w[static_cast<std::size_t>(k)], single_of(a, k)) << a.seed;
    } else {
      std::vector<double> w(static_cast<std::size_t>(a.n));
      dov::MARD02(a.file, ip, a.n, std::span<double>(w));
      for (i64 k = 0; k < a.n; ++k)
        ASSERT_EQ(w[static_cast<std::size_t>(k)], 0.5 * static_cast<double>(a.seed * 100000 + k)) << a.seed;
    }
    ASSERT_EQ(ierr(), 0) << printed();
  }
  // The account goes on where the last run left it.
  i64 f = 2;
  EXPECT_EQ(dov::IAMI03(f, 10), end2);
}

TEST_F(Alloc, ReadOnlyOpensLeaveTheFileAsItWasAndRefuseAllocations) {
  start();
  const std::string file = path("E.DUV");
  ASSERT_EQ(open_md(1, file, "NEW"), "EMPTY");
  i64 f = 1;
  const i64 p = dov::IAMI03(f, 3000);
  fill(1, p, 3000, 5);
  dov::MACL02(1);
  ASSERT_EQ(ierr(), 0) << printed();
  const auto before = read_bytes(file);
  EXPECT_EQ(open_md(1, file, "DIVO"), "DIVO");
  EXPECT_EQ(account(1, 1), 3);
  dov::Params().IPSWAL = -1;
  f = 1;
  (void)dov::IAMI03(f, 10);
  EXPECT_EQ(ierr(), -319);
  EXPECT_NE(paged().find("File is protected against writing. IFILE=    1"), std::string::npos);
  ierr() = 0;
  dov::Params().IPSWAL = 0;
  dov::MACL02(1);
  EXPECT_EQ(read_bytes(file), before);
  // Opened for writing, only read, closed: not rewritten either.
  EXPECT_EQ(open_md(1, file, "OLD"), "OLD");
  std::vector<i64> w(3000);
  i64 ip = p;
  dov::MARI02(1, ip, 3000, w);
  EXPECT_EQ(w[2999], 5 * 1000003 + 2999);
  dov::FLSH02(1);
  dov::MACL02(0);
  EXPECT_EQ(ierr(), 0);
  EXPECT_EQ(read_bytes(file), before);
}

TEST_F(Alloc, RestartTakesTheSavedAccountAndOtherKeywordsAreRefused) {
  start();
  const std::string file = path("H.DUV");
  ASSERT_EQ(open_md(1, file, "NEW"), "EMPTY");
  i64 f = 1;
  fill(1, dov::IAMI03(f, 2000), 2000, 3);
  dov::MACL02(1);
  set_account(1, 5, 1025);  // the store forgets; the file remembers
  EXPECT_EQ(open_md(1, file, "RESTART"), "RESTART") << printed();
  EXPECT_EQ(account(1, 5), 3025);
  EXPECT_NE(printed().find("MD-FILE    1 ALLOCATION ACCOUNT MODIFIED"), std::string::npos);
  for (const char* word : {"EXTEND", "scratch"}) {
    i64 maxl = 1000000, ipt = 1;
    dov::ALMD03(1, 1024, 1, maxl, word, ipt);
    EXPECT_EQ(ierr(), -2) << word;
    EXPECT_NE(printed().find(std::string("UNKNOWN FILE STATUS KEYWORD:") + word), std::string::npos);
    ierr() = 0;
  }
}

TEST_F(Alloc, DamagedAllocationRecordsGiveAStatusAndAMessage) {
  start();
  const std::string good = path("G.DUV");
  ASSERT_EQ(open_md(1, good, "NEW"), "EMPTY");
  i64 f = 1;
  fill(1, dov::IAMI03(f, 3000), 3000, 1);  // data: the file is not empty when opened again
  dov::MACL02(1);
  const auto bytes = read_bytes(good);
  const std::size_t at = allocate_at(bytes);
  ASSERT_NE(at, std::string::npos);
  const std::size_t count = at + 8, record = at + 12;  // count single word, then the words
  struct Damage {
    const char* name;
    std::size_t offset;
    std::int64_t value;
    int size;
    i64 ierr;
  };
  const Damage cases[] = {
      {"count.duv", count, 99, 4, -209},        // a data part longer than any packet's
      {"short.duv", count, 11, 4, -1},          // a record of another length
      {"kind.duv", record, 7, 8, -1},           // an account kind that does not exist
      {"mark.duv", record + 8 * 4, 3, 8, -1},   // end mark below the lowest word
      {"current.duv", record + 8 * 2, 5000, 8, -1},            // current area inside out
      {"huge.duv", record + 8 * 4, std::int64_t{1} << 62, 8, -1},  // end mark beyond the limit
  };
  for (const Damage& d : cases) {
    auto b = bytes;
    std::memcpy(b.data() + d.offset, &d.value, static_cast<std::size_t>(d.size));
    const std::string file = path(d.name);
    write_bytes(file, b);
    ierr() = 0;
    (void)open_md(2, file, "OLD");
    EXPECT_EQ(ierr(), d.ierr) << d.name << printed();
    ierr() = 0;
    dov::MACL02(2);
    ierr() = 0;
    EXPECT_EQ(read_bytes(file), b) << d.name;  // a refused file is left alone
  }
  EXPECT_NE(printed().find("Allocation record of MD-file    2 is damaged."), std::string::npos);
  EXPECT_NE(printed().find(" *** ERROR RETURN FROM ALMD03 ***"), std::string::npos);
}

}  // namespace
}  // namespace dovtest
