// The named-data layer: the shape of a new file, the check of an old one (damaged, foreign and
// truncated files are refused with -2000 and leave nothing in the pool), selections, global
// values and the status check.
#include <algorithm>
#include <fstream>

#include "store/bruvik_state.h"
#include "store_fixture.h"

namespace {

using namespace store;
using store_test::kUnit;
using store_test::StoreTest;

// Runs the named-data layer against a real file on unit kUnit and reads the results back through
// the layer's own calls. SetUp passes the identification and version to NITPGA before a file is
// opened. A test then opens the unit through plat and hands it to NPGFIL, with 1 for a new file
// and 0 for an old one. make_file does both steps, while open_old expects the unit to be open
// already. Damaged files are built as byte strings and put on disk with write_file.
class LudraTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    NITPGA("RB3320", 3, 20, 20, 1, 1, 4);
  }
  // The blank identification and the version of -1 are set so that the values checked at the end
  // can only come from NPGFIL. A failed ASSERT leaves this helper but not the calling test, which
  // runs on.
  void make_file() {
    ASSERT_EQ(store_test::open_unit(path_, plat::OpenStatus::New), 0);
    std::string ident(10, ' ');
    std::int32_t version = -1;
    int st = 0;
    NPGFIL(kUnit, -1, 1, ident, version, st);
    ASSERT_EQ(st, 0);
    EXPECT_EQ(ident, "RB3320    ");
    EXPECT_EQ(version, 3);
  }
  // Returns the status unchecked, because the refusal test expects kNotThisKind where other tests
  // expect 0.
  int open_old(std::string& ident, std::int32_t& version) {
    int st = 0;
    NPGFIL(kUnit, -1, 0, ident, version, st);
    return st;
  }
  void write_file(const std::string& bytes) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the unit is opened. Opening it truncates the file, so a shorter case keeps no tail of a
    // longer one before it.
    std::ofstream(path_, std::ios::binary) << bytes;
  }
};

TEST_F(LudraTest, NewFileHasTheFourTypesTheGlobalRecordAndOneRecord) {
  make_file();
  EXPECT_EQ(detail::dw(detail::kDirTypeCount), 4);
  const std::int32_t types[4] = {1000, 1010, 1020, 1030};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(detail::te(i, detail::kTeType), types[i]);
  const std::int32_t g = GPTNXT(1020, 1);
  PoolPos pos = 0;
  int size = 0;
  BUFDAT(1020, g, pos, size);
  EXPECT_EQ(size, 52);
  std::int32_t v = 0;
  GEINVA(pos, 0, size, v);
  EXPECT_EQ(v, 830903);
  GEINVA(pos, 1, size, v);
  EXPECT_EQ(v, 3);
  // The six letters given to NITPGA come back padded with blanks to the 20 characters read from
  // offset 2.
  std::string text(20, ' ');
  GECHVA(pos, 2, size, text, 20);
  EXPECT_EQ(text, "RB3320              ");
  BUFDAT(1010, GPTNXT(1010, 1), pos, size);
  EXPECT_EQ(size, 21);
  // Starting at -1 lets the 0 for selections show that CNTSEL stored a value.
  int sel = -1, rec = -1, st = 0;
  CNTSEL(sel, rec, st);
  EXPECT_EQ(sel, 0);
  EXPECT_EQ(rec, 1);
  ANTDAT(1030, sel);
  EXPECT_EQ(sel, 0);
}

TEST_F(LudraTest, OldFileGivesItsIdentificationAndGlobalValuesSurvive) {
  make_file();
  std::int32_t i = 0;
  float r = 0;
  int st = 0;
  // One call stores an integer and a real, each followed by its index from 1 to 20. Index 0 skips
  // that half: the next call stores 7 as integer 20 and leaves real 20 at 2.5.
  PDBVDT(41, 1, 2.5f, 20, st);
  PDBVDT(7, 20, 0, 0, st);
  reopen();
  std::string ident(10, ' ');
  std::int32_t version = 0;
  ASSERT_EQ(open_old(ident, version), 0);
  EXPECT_EQ(ident, "RB3320    ");
  EXPECT_EQ(version, 3);
  GDBVDT(i, 1, r, 20, st);
  EXPECT_EQ(i, 41);
  EXPECT_EQ(r, 2.5f);
  GDBVDT(i, 20, r, 0, st);
  EXPECT_EQ(i, 7);
  // With both indexes 0 nothing is fetched, so the -5 must still be there afterwards.
  i = -5;
  GDBVDT(i, 0, r, 0, st);
  EXPECT_EQ(i, -5);
  // The statement runs in a child process, so ending the run there leaves this test and its pool
  // as they were.
  EXPECT_EXIT(GDBVDT(i, 21, r, 0, st), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(PDBVDT(i, 0, r, 21, st), ::testing::ExitedWithCode(1), "");
}

TEST_F(LudraTest, FilesNotOfThisKindAreRefusedAndLeaveNothingInThePool) {
  make_file();
  // Save, close in the layer, then close the unit: the bytes read below must be those of the
  // finished file.
  store::SAVFIL();
  store::CLSFIL(kUnit, -1);
  ASSERT_EQ(plat::ru_close(kUnit), 0);
  std::ifstream in(path_, std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(in)), {});
  in.close();
  std::string other_id = good;
  // The identification value at offset 0 of the global record, found by its bytes.
  const std::string id_bytes("\xb7\xad\x0c\x00", 4);  // 830903 little-endian
  const auto at = other_id.find(id_bytes);
  ASSERT_NE(at, std::string::npos);
  // Changes the lowest byte from b7 to 01, so the identification reads 830721 instead of 830903
  // and the rest of the file stays good.
  other_id[at] = 1;
  // The good file with word WORD (from 1) of the main directory replaced.
  auto with_word = [&](int word, std::int32_t v) {
    std::string bytes = good;
    // Lowest byte first. Word 48, which is kFirstSlot, covers bytes 188 to 191, and word 1 starts
    // at byte 0.
    for (int i = 0; i < 4; ++i) bytes[(word - 1) * 4 + i] = static_cast<char>((v >> (8 * i)) & 0xff);
    return bytes;
  };
  constexpr int kFirstSlot = 11 + 4 * 9 + 1;  // after the header and the four type entries
  constexpr int kFirstTypeWords = 12 + 6;     // words in use of the first type (1000)
  // Each case is a whole file image with a label for the failure trace. The negative slot is
  // written as -2147483647 - 1 because the literal 2147483648 does not fit an int.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"zero-filled", std::string(65536 * 2, '\0')},
      {"truncated", good.substr(0, 1000)},
      {"cut after the main directory", good.substr(0, 65536)},
      {"last record cut short", good.substr(0, good.size() - 100)},
      {"slot beyond the file", with_word(kFirstSlot, 99999)},
      {"negative slot", with_word(kFirstSlot, -2147483647 - 1)},
      {"words in use beyond the type's records", with_word(kFirstTypeWords, 0x7ffffff0)},
      {"empty", ""},
      {"another kind", std::string(70000, 'x')},
      {"another identification", other_id},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(c.bytes);
    ASSERT_EQ(store_test::open_unit(path_, plat::OpenStatus::Old), 0);
    std::string ident(10, ' ');
    std::int32_t version = 0;
    EXPECT_EQ(open_old(ident, version), kNotThisKind);
    // A refused file must leave neither a pool buffer marked with its unit nor a current buffer.
    // Otherwise the next file on the same unit could be served from old contents.
    const auto& units = detail::S().unit;
    EXPECT_EQ(std::count(units.begin(), units.end(), kUnit), 0);
    EXPECT_EQ(detail::S().cur_buf, 0);
    // The next case opens the same unit again, so it has to be closed here even after a refusal.
    ASSERT_EQ(plat::ru_close(kUnit), 0);
  }
  // A good file on the same unit afterwards is read from its own records.
  write_file(good);
  ASSERT_EQ(store_test::open_unit(path_, plat::OpenStatus::Old), 0);
  std::string ident(10, ' ');
  std::int32_t version = 0;
  EXPECT_EQ(open_old(ident, version), 0);
  EXPECT_EQ(ident, "RB3320    ");
}

int g_hook_calls = 0;
// Defines type 71 in the directory that is current when the layer calls it, and passes the status
// of NEWTYP straight back.
void define_types(int& status) {
  ++g_hook_calls;
  NEWTYP(71, 2, 1, 1, 1, 0, 1, 0, status);
}

TEST_F(LudraTest, SelectionsAreMadeFoundAndMadeCurrent) {
  g_hook_calls = 0;
  SetDefineTypesHook(define_types);
  make_file();
  int st = 0;
  NEWSEL(5, 2, st);
  NEWSEL(5, 1, st);
  NEWSEL(3, 9, st);
  // Three NEWSEL calls give three hook calls, so the hook runs once for each selection and not for
  // make_file, although it was set before that.
  EXPECT_EQ(g_hook_calls, 3);
  std::int32_t a = 0, b = 0;
  // Making a selection does not make it current: after three of them WHCSEL still answers -1, -1.
  WHCSEL(a, b, st);
  EXPECT_EQ(a, -1);
  EXPECT_EQ(b, -1);
  // Ranks follow the first number, and equal first numbers keep the order they were made in. So 3,
  // 9 comes first although made last, and 5, 2 stays before 5, 1.
  const std::pair<int, int> order[] = {{3, 9}, {5, 2}, {5, 1}};
  for (int rank = 1; rank <= 3; ++rank) {
    GSELNO(rank, a, b, st);
    EXPECT_EQ(std::make_pair(a, b), order[rank - 1]) << rank;
  }
  int exists = 0;
  EXSSEL(5, 1, exists, st);
  EXPECT_EQ(exists, 1);
  EXSSEL(5, 3, exists, st);
  EXPECT_EQ(exists, 0);
  CURSEL(5, 1, st);
  WHCSEL(a, b, st);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 1);
  // The selection's directory is current and holds the hook's type.
  const std::int32_t p = NEWDAT(71, 3, st);
  EXPECT_GT(p, 0);
  int count = 0;
  ANTDAT(71, count);
  EXPECT_EQ(count, 1);
  CNTSEL(count, a, st);  // directory 1 for the count, the selection current again after
  EXPECT_EQ(count, 3);
  ANTDAT(71, count);
  EXPECT_EQ(count, 1);
  // The instance made under 5, 1 must not be counted here, since each selection has its own
  // directory.
  CURSEL(5, 2, st);
  ANTDAT(71, count);
  EXPECT_EQ(count, 0);
  // A first number of -1 leaves no selection current.
  CURSEL(-1, 0, st);
  WHCSEL(a, b, st);
  EXPECT_EQ(a, -1);
  // The three misuses that end the run: a pair that exists already, a pair that does not exist,
  // and a rank beyond the three selections.
  EXPECT_EXIT(NEWSEL(5, 2, st), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(CURSEL(4, 4, st), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(GSELNO(4, a, b, st), ::testing::ExitedWithCode(1), "");
  // Selections survive a reopen.
  reopen();
  std::string ident(10, ' ');
  std::int32_t version = 0;
  int st2 = 0;
  NPGFIL(kUnit, -1, 0, ident, version, st2);
  ASSERT_EQ(st2, 0);
  CURSEL(5, 1, st);
  ANTDAT(71, count);
  EXPECT_EQ(count, 1);
}

TEST(LudraStatus, StatusCheckPassesOverflowAndEndsTheRunForOtherErrors) {
  // The statuses 0, -12 and 29 return to the caller, while -13 ends the run with exit code 1.
  STACHK(0, "TEST");
  STACHK(-12, "TEST");
  STACHK(29, "TEST");
  EXPECT_EXIT(STACHK(-13, "TEST"), ::testing::ExitedWithCode(1), "");
  NCMNAM("X", 1, 1);
  EXPECT_EXIT(NCMNAM("X", 1, 2), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(TPGMSG(-2), ::testing::ExitedWithCode(1), "");
}

// Every text of the layer's message table, line by line as it reaches the message buffer.
TEST_F(LudraTest, EveryMessageOfTheTableReachesTheBufferLineByLine) {
  struct Case { int number; std::vector<std::string> lines; };
  // No values are filled in before the text is fetched, so the runs of $ that hold their places
  // are expected unchanged.
  const Case cases[] = {
      {-4, {"ILLEGAL SIZE OF DATA INSTANCE, NSIZE = $$$$$$"}},
      {-8, {"LENGHT OF $$$$$$ TO LONG ,N=$$$$, M=$$$$"}},
      {-9, {"PREVIOUS LENGTH OF $$$$$$ <> NEW, N=$$$$,M=$$$$"}},
      {-10, {"UNKOWN SIZE OF DATA INSTANCE"}},
      {-11, {"DATA INSTANCE TYPE <> NEW IN PUT"}},
      {-12, {"ILLEGAL VALUE OF $$$$$$ = $$$$$$$$$$"}},
      {-101, {"SUPER ELEMENT DONOT EXIST", "ISUTP = $$$$$$$$ , ISUIN = $$$$$$$$"}},
      {-102, {"SUPER ELEMENT ALREADY EXISTS", "ISUTP = $$$$$$$$ , ISUIN = $$$$$$$$"}},
      {-104, {"ERROR WHEN INITIALIZING NEW FILE - ", "ILLEGAL DIRECTOTY POINTER FOR ADMINISTRATION",
              "DIRECTORY, IPADR = $$$$$$$$"}},
      {-105, {"ERROR WHEN INITIALIZING NEW SUPER ELEMENT -",
              "ILLEGAL DIRECTOTY POINTER, IPADR = $$$$$$$$"}},
      {-114, {"VERSION OF MODEL FILE TOO OLD = $$$$$$$$$"}},
      {-301, {"PARAMETER SETTING INCONSISTENCY. RECOMPILE"}},
  };
  for (const Case& c : cases) {
    svc::MSGCLR();
    TPGMSG(c.number);
    std::vector<std::string> got = svc::MessageBufferLines();
    // Trailing blanks are cut on both sides. For a line of blanks only, find_last_not_of gives
    // npos, and npos + 1 wraps to 0, so the whole line is erased.
    for (std::string& line : got) line.erase(line.find_last_not_of(' ') + 1);
    std::vector<std::string> want = c.lines;
    for (std::string& line : want) line.erase(line.find_last_not_of(' ') + 1);
    // Keeps one line more than expected. If that line is blank it is dropped, and if it holds text
    // it stays and fails the comparison, so an overlong message is noticed.
    got.resize(std::min(got.size(), want.size() + 1));
    if (got.size() > want.size() && got.back().empty()) got.pop_back();
    EXPECT_EQ(got, want) << c.number;
  }
  svc::MSGCLR();
  // Numbers of the family's table that have no text here, and positive numbers, are misuse.
  for (int n : {-1, -3, -106, -202, 4}) EXPECT_EXIT(TPGMSG(n), ::testing::ExitedWithCode(1), "") << n;
}

}  // namespace
