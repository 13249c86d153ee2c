// The superelement hierarchy: the walk collecting the listed superelements, routes from the top,
// and the contents table, on the test writer's files; damaged trees end with a status.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "file_writer.h"
#include "platform/recio.h"
#include "res_fixture.h"
#include "results/reslist.h"

namespace {

using restest::GroupSpec;
using restest::ResTest;
using restest::ResultsFileWriter;
using restest::SuperelementSpec;

constexpr int kListUnit = 30;

// Result of one GESLST call. The list is cut to the count GESLST reports, so its size is the
// number of superelements collected.
struct Walk {
  int status = 0;
  std::vector<int> list;
};

// Each test goes through open_file first, which leaves superelement 1 selected; walk, route and
// table then work on that selection. A test that needs a second tree closes the file before
// calling open_file again, since H.DUV is rewritten in place.
class Hierarchy : public ResTest {
 protected:
  // Superelement 1 with HIERARCH (RECORDS[i] for reference i + 1, none when empty) and IDENT of
  // type 7, and superelement 3 with IDENT only.
  void open_file(const std::vector<std::vector<float>>& records) {
    start();
    ResultsFileWriter w;
    std::vector<GroupSpec> groups;
    // With no records the group is left out altogether, which gives a file without a hierarchy
    // rather than one with an empty table.
    if (!records.empty()) groups.push_back(w.group("HIERARCH", 1, records));
    groups.push_back(w.group("IDENT", 20, {{5, 1, 7, 0, 0}}));
    std::vector<SuperelementSpec> ses = {{1, groups}, {3, {w.group("IDENT", 20, {{5, 3, 9, 0, 0}})}}};
    w.standard(ses);
    w.write(path("H.DUV"));
    ASSERT_EQ(open("H.DUV", "OLD"), "RESULTS") << printed();
    // Reference 0 names no superelement, so select takes the first on the file, here 1.
    int iref = 0;
    ASSERT_EQ(select(iref), 0) << printed();
  }
  static Walk walk() {
    Walk w;
    // GESLST fills the array in place, so it is given its full capacity first and shortened to the
    // count afterwards.
    w.list.assign(res::kListCapacity, 0);
    int count = 0;
    res::GESLST(1, w.list, count, w.status);
    w.list.resize(static_cast<std::size_t>(count));
    return w;
  }
  // Mode 0 gives the position of each step among the children of its parent, mode 1 the references
  // passed on the way down. The top itself is in neither.
  static std::vector<int> route(int iha, int mode, int& status) {
    std::vector<int> r(res::kRouteCapacity, 0);
    int count = 0;
    res::HIERRD(iha, 0, mode, r, count, status);
    r.resize(static_cast<std::size_t>(count));
    return r;
  }
  // The table of LIST on a listing unit; DUXLST's status.
  int table(const std::vector<int>& list, std::string& text) {
    plat::OpenSpec spec;
    spec.file = path("list.txt");
    spec.status = plat::OpenStatus::Unknown;
    // EXPECT rather than ASSERT, because a fatal assertion cannot return from a function that has
    // a result.
    EXPECT_EQ(plat::ru_open(kListUnit, spec), 0);
    int st = 0;
    res::DUXLST(kListUnit, list, static_cast<int>(list.size()), st);
    // The unit is closed before the file is read back, so that the whole table is in it.
    EXPECT_EQ(plat::ru_close(kListUnit), 0);
    std::ifstream in(path("list.txt"));
    text.assign(std::istreambuf_iterator<char>(in), {});
    return st;
  }
};

std::string rtrim(std::string s) {
  // For a blank string the search gives npos, and npos + 1 wraps to 0, so everything is erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(rtrim(l));
  return out;
}

const std::string kDash = " " + std::string(75, '-');

TEST_F(Hierarchy, TreeIsWalkedRetrackedAndListed) {
  // 1 -> (2, 0, 3), 2 -> (4); superelement 3 has type 0.
  open_file({ResultsFileWriter::hierarch(1, 1, 1, 0, 0, {2, 0, 3}), ResultsFileWriter::hierarch(2, 2, 5, 1, 1, {4}),
             ResultsFileWriter::hierarch(3, 0, 0, 1, 1, {}), ResultsFileWriter::hierarch(4, 4, 6, 1, 2, {})});
  const Walk w = walk();
  EXPECT_EQ(w.status, 0) << paged();
  // Each child is followed at once by its own children: 2, then 4 below it, then 3. The zero child
  // is skipped and superelement 1 is not listed.
  EXPECT_EQ(w.list, (std::vector<int>{2, 4, 3}));
  int st = -9;
  // Superelement 3 is at position 3 because the zero child before it keeps its place. Superelement
  // 4 is the first child of 2, itself the first child of 1, hence 1, 1.
  EXPECT_EQ(route(3, 0, st), (std::vector<int>{3}));
  EXPECT_EQ(route(4, 0, st), (std::vector<int>{1, 1}));
  EXPECT_EQ(route(4, 1, st), (std::vector<int>{2, 4}));
  EXPECT_TRUE(route(1, 0, st).empty());
  EXPECT_EQ(st, 0);

  std::string text;
  EXPECT_EQ(table(w.list, text), 0) << paged();
  // Superelement 3 is on the file ("+"), 2 and 4 are not ("-").
  EXPECT_EQ(lines_of(text), (std::vector<std::string>{
                                kDash, "    SUPERELEMENT     ! FILE ! RETRACKING ROUTE OR",
                                "  KEY ! TYPE ! INDEX ! REF. ! DESCRIPTIVE TEXT", kDash,
                                "    1 !    2 !     5 !    2 ! - 1",
                                "    2 !    4 !     6 !    4 ! - 1  1",
                                "    3 !    ? !     ? !    3 ! + 3",
                                kDash}));
}

TEST_F(Hierarchy, TablesOfManyEntriesAndOfAFileWithoutHierarchy) {
  std::vector<int> children;
  std::vector<std::vector<float>> recs;
  for (int r = 2; r <= 24; ++r) {
    children.push_back(r);
    recs.push_back(ResultsFileWriter::hierarch(r, 1, r, 1, 1, {}));
  }
  // Record i belongs to reference i + 1, so the top must come first; it is inserted last because
  // its children are known only after the loop.
  recs.insert(recs.begin(), ResultsFileWriter::hierarch(1, 1, 1, 0, 0, children));
  open_file(recs);
  const Walk w = walk();
  ASSERT_EQ(w.list.size(), 23u);
  std::string text;
  EXPECT_EQ(table(w.list, text), 0);
  const std::vector<std::string> l = lines_of(text);
  // Four heading lines, 23 rows and two rules: one after row 21 (index 25) and one at the end
  // (index 28).
  ASSERT_EQ(l.size(), 4u + 23u + 2u);
  EXPECT_EQ(l[4], "    1 !    1 !     2 !    2 ! - 1");
  EXPECT_EQ(l[24], "   21 !    1 !    22 !   22 ! -21");
  EXPECT_EQ(l[25], kDash);
  EXPECT_EQ(l[26], "   22 !    1 !    23 !   23 ! -22");
  EXPECT_EQ(l[28], kDash);

  // Without HIERARCH: an empty list and the IDENT line.
  ASSERT_EQ(close(), 0);
  open_file({});
  const Walk none = walk();
  EXPECT_EQ(none.status, 0);
  EXPECT_TRUE(none.list.empty());
  EXPECT_EQ(table({}, text), 0);
  // The type 7 comes from the third word of the IDENT record.
  EXPECT_EQ(lines_of(text).at(4), "    1 !    7 !     ? !    - ! INPUT FILE OR DIRECT ANALYSIS");
}

TEST_F(Hierarchy, DamagedTreesEndWithAStatus) {
  // 1 -> (2), 2 -> (3), 3 -> (2), parents 2 and 3 pointing at each other.
  open_file({ResultsFileWriter::hierarch(1, 1, 1, 0, 0, {2}), ResultsFileWriter::hierarch(2, 1, 2, 1, 3, {3}),
             ResultsFileWriter::hierarch(3, 1, 3, 1, 2, {2})});
  Walk w = walk();
  EXPECT_EQ(w.status, res::kTreeCycle);
  EXPECT_TRUE(w.list.empty());
  EXPECT_NE(paged().find("ERROR RETURN FROM GESLST, IHA ="), std::string::npos) << paged();
  // Going up from 3 by the parents gives 2, 3, 2 and so on without reaching the top, so the route
  // must end with a status, not loop.
  int st = 0;
  EXPECT_TRUE(route(3, 0, st).empty());
  EXPECT_EQ(st, res::kTreeCycle);
  // A missing record is reported in its row and the table goes on.
  std::string text;
  EXPECT_NE(table({2, 9}, text), 0);
  const std::vector<std::string> l = lines_of(text);
  ASSERT_EQ(l.size(), 7u);
  EXPECT_EQ(l[4], "    1 !    1 !     2 !    2 !  RETRACK ERROR =    -3");
  EXPECT_NE(l[5].find("READ ERROR ="), std::string::npos) << l[5];

  // A chain of 200 superelements overflows the stack and a child count beyond its record.
  ASSERT_EQ(close(), 0);
  std::vector<std::vector<float>> chain;
  // Every reference occurs once and parents agree with children, so depth alone stops this walk.
  for (int r = 1; r <= 200; ++r) chain.push_back(ResultsFileWriter::hierarch(r, 1, r, 1, r - 1, r < 200 ? std::vector<int>{r + 1} : std::vector<int>{}));
  open_file(chain);
  w = walk();
  EXPECT_EQ(w.status, res::kStackHigh);
  EXPECT_NE(paged().find("ERROR RETURN FROM IPUSH, ERROR FLAG="), std::string::npos);
  ASSERT_EQ(close(), 0);
  std::vector<float> bad = ResultsFileWriter::hierarch(1, 1, 1, 1, 0, {2});
  // The record has room for its single child 2 but now claims 50, which the walk must refuse
  // before reading past its end.
  bad[7] = 50;
  open_file({bad, ResultsFileWriter::hierarch(2, 1, 2, 1, 1, {})});
  EXPECT_EQ(walk().status, res::kBadHierarchy);
}

}  // namespace
