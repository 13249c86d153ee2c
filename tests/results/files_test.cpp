// Addressable results files: opening and closing, superelement selection and saving, in one
// process and across two, on files of the layer and of the test writer and its byte-reversed
// copy.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "file_writer.h"
#include "platform/recio.h"
#include "platform/sysfile.h"
#include "res_fixture.h"
#include "tests/support/child_mode.h"
#include "tests/support/process.h"

namespace {

using restest::GroupSpec;
using restest::ResTest;
using restest::ResultsFileWriter;
using restest::SuperelementSpec;
using res::HW;
namespace hw = res::hw;

using Restored = std::map<std::string, std::vector<std::int64_t>>;

// The words a selection restores of the entry IND.
std::vector<std::int64_t> restored_words(int ind) {
  return {HW(ind, hw::NRTAB) % 100, HW(ind, hw::IPTAB), HW(ind, hw::NWTAB), HW(ind, hw::NWALL),
          HW(ind, hw::NWTAB2), HW(ind, hw::NWALL2), HW(ind, hw::IHDTAB), HW(ind, hw::ISETAB)};
}

Restored restored(std::initializer_list<const char*> names) {
  Restored r;
  for (const char* name : names) {
    const int ind = ResTest::entry(name);
    if (ind > 0) r[name] = restored_words(ind);
  }
  return r;
}

// The child's half: writes superelement 1 into the file args[0] and its restored words beside it.
class SaveChild : public mxtest::ChildHalf<ResTest> {
 public:
  void child_body() override;
};
MX_CHILD_MODE(results_save) { return mxtest::run_child_half<SaveChild>(args); }

void SaveChild::child_body() {
  const std::string file = args.at(0);
  start();
  ASSERT_EQ(open(file, "NEW"), "EMPTY");
  ASSERT_EQ(table("IDENT", {1, 0, 0}, 20), 0) << printed();
  ASSERT_EQ(table("GNODE", {10, 0, 0}, 31), 0) << printed();
  ASSERT_EQ(table("BNDISPL", {3, 4, 0}, 52), 0) << printed();
  const int g = entry("GNODE"), b = entry("BNDISPL");
  put_int(1, HW(g, hw::IPTAB) + 3, 777);
  HW(g, hw::NWTAB) = 3;
  put_int(1, HW(b, hw::IPTAB) + 4 + 2, 555);  // slot (2, 2)
  HW(b, hw::NWTAB) = 2;
  HW(b, hw::NWTAB2) = 2;
  ASSERT_EQ(save(1), 0) << printed();
  std::ofstream out(file + ".words");
  for (const auto& [name, words] : restored({"IDENT", "GNODE", "BNDISPL"})) {
    out << name;
    for (const std::int64_t v : words) out << ' ' << v;
    out << '\n';
  }
  ASSERT_EQ(close(), 0);
}

TEST_F(ResTest, SavedSuperelementComesBackInAnotherProcess) {
  const std::string file = path("ROUND.DUV");
  ASSERT_EQ(mxtest::run_child("results_save", {file}, path("child.log")), 0);
  Restored want;
  std::ifstream in(file + ".words");
  for (std::string name; in >> name;) {
    std::vector<std::int64_t> v(8);
    for (auto& x : v) in >> x;
    want[name] = v;
  }
  ASSERT_EQ(want.size(), 3U);
  EXPECT_EQ(want["IDENT"][0], 20);  // stored less 100

  start();
  ASSERT_EQ(open(file, "OLD"), "RESULTS") << printed();
  int iref = 0;
  ASSERT_EQ(select(iref), 0) << printed();
  EXPECT_EQ(iref, 1);
  EXPECT_EQ(restored({"IDENT", "GNODE", "BNDISPL"}), want);
  EXPECT_EQ(ints(1, HW(entry("GNODE"), hw::IPTAB) + 3, 1)[0], 777);
  EXPECT_EQ(ints(1, HW(entry("BNDISPL"), hw::IPTAB) + 6, 1)[0], 555);
  EXPECT_EQ(close(), 0);
}

// Superelements 5 (IDENT, GNODE, BNDISPL) and 7 (GNODE) written by the test writer.
struct TwoSuperelements {
  std::vector<SuperelementSpec> ses;
  ResultsFileWriter w;
  TwoSuperelements() {
    ses = {{5, {{"IDENT", 20, {1}, {1}, {0}}, {"GNODE", 31, {3}, {10}, {0, 0, 901}},
                {"BNDISPL", 52, {2, 3}, {3, 4}, {}}}},
           {7, {{"GNODE", 31, {2}, {4}, {902}}}}};
    w.standard(ses);
  }
  // The words a selection of superelement K must restore.
  Restored expected(std::size_t k) const {
    Restored r;
    for (const GroupSpec& g : ses[k].groups) {
      std::vector<std::int64_t> in = g.inuse, al = g.alloc;
      in.resize(2, 0);
      al.resize(2, 0);
      r[g.name] = {g.code, g.header + 8, in[0], al[0], in[1], al[1], g.header, ses[k].iref};
    }
    return r;
  }
};

TEST_F(ResTest, WriterFilesAndTheirReversedCopiesSelect) {
  TwoSuperelements f;
  f.w.write(path("NATIVE.DUV"));
  f.w.write(path("REVERSED.DUV"), true);
  start();
  for (const char* name : {"NATIVE.DUV", "REVERSED.DUV"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(open(name, "OLD"), "RESULTS") << printed();
    int iref = 0;
    ASSERT_EQ(select(iref), 0) << printed();
    EXPECT_EQ(iref, 5);
    EXPECT_EQ(restored({"IDENT", "GNODE", "BNDISPL"}), f.expected(0));
    EXPECT_EQ(ints(1, f.ses[0].groups[1].header + 8 + 3, 1)[0], 901);
    // Selecting the current superelement touches no file, even a failing one.
    dov::Params().IERR = -1;
    EXPECT_EQ(select(iref), 0);
    EXPECT_EQ(dov::Params().IERR, -1);
    dov::Params().IERR = 0;
    iref = 7;
    ASSERT_EQ(select(iref), 0);
    EXPECT_EQ(restored({"IDENT", "GNODE", "BNDISPL"}), f.expected(1));
    iref = 1;  // not on the file: the first is taken
    EXPECT_EQ(select(iref), 0);
    EXPECT_EQ(iref, 5);
    iref = 2;
    EXPECT_EQ(select(iref), 7345);
    EXPECT_EQ(res::layer().slot[static_cast<std::size_t>(res::layer().input)].superelement, -1);
    EXPECT_EQ(close(), 0);
  }
}

TEST_F(ResTest, AFileOpenedOldAndClosedIsUnchanged) {
  TwoSuperelements f;
  f.w.write(path("SAME.DUV"));
  const auto before = read_bytes(path("SAME.DUV"));
  start();
  ASSERT_EQ(open("SAME.DUV", "OLD"), "RESULTS");
  int iref = 7;
  ASSERT_EQ(select(iref), 0);
  ASSERT_EQ(close(), 0);
  EXPECT_EQ(read_bytes(path("SAME.DUV")), before);
}

// A new file whose writes meet a full disk: given up by its writer or only closed, it is
// removed, the older file its open moved to ".bak" has its name again, nothing more is written,
// and the next file opens and selects.
TEST_F(ResTest, AFileWhoseWritesFailedIsDroppedAndTheNextOneOpens) {
  TwoSuperelements f;
  f.w.write(path("SOUND.DUV"));
  const auto sound = read_bytes(path("SOUND.DUV"));
  start();
  struct Case {
    bool given_up, older;
  };
  for (const Case c : {Case{true, false}, Case{false, false}, Case{true, true}, Case{false, true}}) {
    const bool given_up = c.given_up, older = c.older;
    SCOPED_TRACE(std::string(given_up ? "given up" : "closed") + (older ? ", over an older file" : ""));
    if (older) std::filesystem::copy_file(path("SOUND.DUV"), path("NEW.DUV"));
    ASSERT_EQ(open("NEW.DUV", "NEW"), "EMPTY") << printed();
    ASSERT_EQ(table("IDENT", {1, 0, 0}, 20), 0) << printed();
    plat::fail_always(plat::Sys::Write, ENOSPC);
    EXPECT_LT(save(1), 0);
    if (given_up) {
      res::give_up_output(1);
    } else {
      EXPECT_EQ(close(), -7349);
    }
    EXPECT_EQ(dov::Params().IERR, 0);
    EXPECT_EQ(std::filesystem::exists(path("NEW.DUV")), older);
    EXPECT_FALSE(std::filesystem::exists(path("NEW.DUV.bak")));
    ASSERT_EQ(open("SOUND.DUV", "DIVO"), "RESULTS") << printed();
    int iref = 7;
    EXPECT_EQ(select(iref), 0) << printed();
    EXPECT_EQ(restored({"GNODE"}), f.expected(1));
    EXPECT_EQ(close(), 0);
    plat::clear_faults();
    EXPECT_EQ(read_bytes(path("SOUND.DUV")), sound);
    if (older) {
      EXPECT_EQ(read_bytes(path("NEW.DUV")), sound);
    }
    std::filesystem::remove(path("NEW.DUV"));
  }
}

// A NEW open of a file another run holds (its lock) is refused and moves nothing; once that run
// lets go, the file is kept as ".bak" and made anew, and this run holds it while it is open.
TEST_F(ResTest, ANewOpenLeavesAFileAnotherRunHolds) {
  TwoSuperelements f;
  f.w.write(path("HELD.DUV"));
  const auto held = read_bytes(path("HELD.DUV"));
  start();
  const int other = ::open(path("HELD.DUV").c_str(), O_RDONLY);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(open("HELD.DUV", "NEW"), "ERROR") << printed();
  EXPECT_EQ(read_bytes(path("HELD.DUV")), held);
  EXPECT_FALSE(std::filesystem::exists(path("HELD.DUV.bak")));
  ::close(other);
  ASSERT_EQ(open("HELD.DUV", "NEW"), "EMPTY") << printed();
  EXPECT_EQ(read_bytes(path("HELD.DUV.bak")), held);
  EXPECT_TRUE(plat::ru_file_locked(path("HELD.DUV")));
  EXPECT_EQ(close(), 0);
  EXPECT_FALSE(plat::ru_file_locked(path("HELD.DUV")));
}

TEST_F(ResTest, SavingTheSameReferenceReplacesItAndAFullBlockContinues) {
  start();
  ASSERT_EQ(open("MANY.DUV", "NEW"), "EMPTY");
  ASSERT_EQ(table("GNODE", {4, 0, 0}, 31), 0) << printed();
  EXPECT_EQ(save(1), 0) << printed();
  ASSERT_EQ(table("TDNODE", {2, 0, 0}, 41), 0) << printed();
  EXPECT_EQ(save(1), 7342) << printed();
  // Enough superelements to fill the first block of the key table.
  for (int r = 2; r <= 70; ++r) ASSERT_EQ(save(r), 0) << r << printed();
  ASSERT_EQ(close(), 0);
  ASSERT_EQ(open("MANY.DUV", "OLD"), "RESULTS") << printed();
  int iref = 70;
  EXPECT_EQ(select(iref), 0) << printed();
  iref = 1;
  EXPECT_EQ(select(iref), 0);
  EXPECT_GT(entry("TDNODE"), 0);  // the replacement's groups
  EXPECT_EQ(close(), 0);
  // The key table holds an IEXT record in its first block.
  const auto bytes = read_bytes(path("MANY.DUV"));
  EXPECT_NE(std::string(bytes.begin(), bytes.begin() + 4096).find("IEXT"), std::string::npos);
}

}  // namespace
