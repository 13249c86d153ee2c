// Toolkit start-up and its CD-array status table, the status texts, the text items and the
// data-group lookups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dov/dovmdf.h"
#include "dov/dovtext.h"
#include "res_fixture.h"
#include "results/dgroups.h"

namespace {

using restest::ResTest;

// An undefined number gives a prefix of 27 characters and then the number right-aligned in nine
// columns. For 7399 that is 27 + 9 = 36 characters, and the 37th compared is a blank of the
// padding.
TEST(StatusTexts, KnownUndefinedAndZero) {
  std::string t(72, ' ');
  res::EMSG73(-7336, t);
  EXPECT_EQ(t.substr(0, 37), "Reference value is zero or negative. ");
  res::EMSG73(7399, t);
  EXPECT_EQ(t.substr(0, 37), "ERROR MESSAGE NOT DEFINED,      7399 ");
  for (const int n : {0, 7320, 7323, 7329, 7330, 7340, 7343, 7348, 7350, 7355, -7320, 7257}) {
    res::EMSG73(n, t);
    EXPECT_EQ(t.substr(0, 27), "ERROR MESSAGE NOT DEFINED, ") << n;
    EXPECT_EQ(t.substr(27, 9), dov::I(n, 9)) << n;
  }
  // The buffer still holds the last undefined text, so this also shows that a defined message
  // replaces it.
  res::EMSG73(-7345, t);
  EXPECT_EQ(t.substr(0, 31), "Specified Reference not found. ");
}

// Expected result of one start: ncda is the count asked for, returned is what the call leaves in
// that argument. The ranges are inclusive slot pairs, and a slot in none of them is expected to
// stay at -2.
struct Layout {
  int ncda, returned;
  std::vector<std::pair<int, int>> free, reserved_library, reserved_toolkit;
};

TEST_F(ResTest, StartUpLaysOutTheStatusTableAndRunsOnce) {
  for (const Layout& l : {Layout{10, 30, {{1, 6}, {11, 30}}, {}, {{7, 10}}},
                          Layout{60, 60, {{1, 9}, {51, 60}}, {{11, 44}}, {{10, 10}, {45, 50}}}}) {
    // The started flag, the open parameters and their values must all go back before the next
    // layout. Otherwise the second start would count as a repeat, which returns 0 and changes
    // nothing, as the end of this test shows.
    res::duxtol_reset_for_tests();
    if (dov::Params().is_open) dov::MACL02(0);
    dov::dovpar_reset_for_tests();
    dov::Params().IW = dovtest::kPrintUnit;
    // The count is read and written by the call. A request for 10 comes back as 30, while 60 stays
    // 60.
    int ncda = l.ncda;
    ASSERT_EQ(start_toolkit(ncda, {-12}), 0) << printed() << paged();
    EXPECT_EQ(ncda, l.returned);
    EXPECT_EQ(res::ToolkitStarted(), 1);
    // Slots count from 1, so element 0 is only padding. With 10 requested, slots 31 to 99 keep the
    // -2 set here.
    std::vector<int> expect(100, -2);
    for (auto [a, b] : l.free) for (int k = a; k <= b; ++k) expect[k] = 0;
    // Both kinds of reservation show the same state 2. Only the owner tells them apart: slot 10
    // belongs to DUXTOL in both layouts, slot 20 to KAVRIN in the larger one.
    for (auto [a, b] : l.reserved_library) for (int k = a; k <= b; ++k) expect[k] = 2;
    for (auto [a, b] : l.reserved_toolkit) for (int k = a; k <= b; ++k) expect[k] = 2;
    for (int k = 1; k <= 99; ++k) EXPECT_EQ(res::status_slot(k).state, expect[k]) << l.ncda << " slot " << k;
    EXPECT_EQ(res::status_slot(10).owner, "DUXTOL");
    EXPECT_EQ(res::status_slot(99).use.substr(0, 11), "NOT OPENED ");
    if (l.ncda == 60) {
      EXPECT_EQ(res::status_slot(20).owner, "KAVRIN");
    }
    // The negative unit is kept as its absolute value for the later open.
    EXPECT_EQ(res::md_unit(1), 12);
  }
  EXPECT_NE(paged().find("Reredez    version 8.3-06   10-MAR-2009"), std::string::npos) << paged();
  // A start on a running toolkit returns 0 without writing anything, so both outputs are compared
  // as a whole. It also leaves the count at 10 instead of raising it to 30.
  const std::string before = paged() + printed();
  int ncda = 10;
  EXPECT_EQ(start_toolkit(ncda, {-12}), 0);
  EXPECT_EQ(ncda, 10);
  EXPECT_EQ(paged() + printed(), before);
}

// A refused start returns -1, leaves the started flag at 0 and the parameters not open, and
// reports both the cause and the flag on the page output.
TEST_F(ResTest, TooManyMdFilesAreRefusedAndNothingStarts) {
  int ncda = 10;
  std::vector<std::int32_t> units(100, 0);
  EXPECT_EQ(start_toolkit(ncda, units), -1);
  EXPECT_EQ(res::ToolkitStarted(), 0);
  EXPECT_FALSE(dov::Params().is_open);
  EXPECT_NE(paged().find("TOO MANY MD-FILES SPECIFIED"), std::string::npos);
  EXPECT_NE(paged().find("ERROR RETURN FROM DUXTOL, ERROR FLAG =     -1"), std::string::npos) << paged();
}

TEST_F(ResTest, StatusSlotsAreTakenFoundAndGivenBack) {
  // A request for 10 leaves slots 1 to 6 and 11 to 30 free, 26 in all, with 7 to 10 reserved. The
  // numbers further down depend on this layout.
  int ncda = 10;
  ASSERT_EQ(start_toolkit(ncda, {-12}), 0);
  int slot = 0, status = 9;
  // Each request takes the lowest free slot.
  for (const int want : {1, 2, 3}) {
    res::GETMDF("PTAB73", "POINTER TABLE G" + std::to_string(want), slot, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(slot, want);
  }
  res::RELMDF(2, status);
  EXPECT_EQ(status, 0);
  // The text is both key and result. The search matches on the leading "POINTER TABLE" and then
  // returns the full use text of the slot it found.
  std::string use(64, ' ');
  use.replace(0, 13, "POINTER TABLE");
  int start = 2;
  res::FNDMDF("PTAB73", use, start, status);  // from slot 2 on: 3 comes first
  EXPECT_EQ(status, 0);
  EXPECT_EQ(start, 3);
  EXPECT_EQ(use.substr(0, 18), "POINTER TABLE G3  ");
  // A start of 0 continues after the last hit, slot 3, and wraps round to slot 1. The key is set
  // again because the previous hit replaced it with the text of slot 3.
  start = 0;
  use = "POINTER TABLE";
  res::FNDMDF("PTAB73", use, start, status);  // on from the cursor, round to 1
  EXPECT_EQ(start, 1);
  res::FNDMDF("OTHER", use, start, status);
  EXPECT_EQ(status, 1);
  struct Case { int slot, status, state_after; };
  // Slot 2 is already free and 31 was never opened, so both give 1. Slot 10 is reserved by the
  // toolkit: it gives -2 and keeps state 2. Slots 100 and 0 lie outside the table and give -1.
  for (const Case c : {Case{2, 1, 0}, Case{31, 1, -2}, Case{10, -2, 2}, Case{100, -1, -2}, Case{0, -1, -2}}) {
    res::RELMDF(c.slot, status);
    EXPECT_EQ(status, c.status) << c.slot;
    EXPECT_EQ(res::status_slot(c.slot).state, c.state_after) << c.slot;
  }
  // A slot number of -1 gives back the slots still taken, here 1 and 3.
  res::RELMDF(-1, status);
  EXPECT_EQ(res::status_slot(1).state, 0);
  EXPECT_EQ(res::status_slot(3).state, 0);
  // The 26th request must still succeed. The next one fails with -1 because the reserved slots 7
  // to 10 are not handed out.
  for (int k = 0; k < 26; ++k) res::GETMDF("X", "Y", slot, status);
  EXPECT_EQ(status, 0);
  res::GETMDF("X", "Y", slot, status);  // 26 free slots of 30
  EXPECT_EQ(status, -1);
}

TEST(TextItems, PackAndUnpackFollowTheItemRules) {
  std::vector<std::int32_t> w(21, 0);
  std::int64_t nchar = 0, nword = 0;
  std::string t = "GNODE   ";
  dov::CHRINT(t, nchar, w, nword, 1);
  // The first word is 256 times the character count plus the word count, itself included. Eight
  // characters fill two words, so 256 * 8 + 3 = 2051.
  EXPECT_EQ(w[0], 2051);
  EXPECT_EQ(nword, 3);
  t = std::string(100, 'A');
  dov::CHRINT(t, nchar, w, nword, 1);
  // Text is cut at 80 characters, which is 20 words plus the header, exactly the 21 words of w.
  EXPECT_EQ(w[0], 256 * 80 + 21);
  EXPECT_EQ(nchar, 80);
  t = "ABCDE";
  dov::CHRINT(t, nchar, w, nword, 1);
  EXPECT_EQ(nword, 3);
  // The fifth character sits in the lowest byte of its word, and the three unused bytes are
  // blanks.
  EXPECT_EQ(static_cast<std::uint32_t>(w[2]), 0x20202045u);
  // Six characters in the words of a five-character item: all eight come back.
  w[2] = 0x20204645;
  std::string out(10, '-');
  dov::CHRINT(out, nchar, w, nword, 2);
  EXPECT_EQ(out, "ABCDEF    ");
  EXPECT_EQ(nchar, 5);
  // Headers that must be rejected: four characters need two words, not one; a count of zero; nine
  // characters need four words, not three; 84 characters agree with 22 words but exceed the limit
  // of 80; and a negative header.
  for (const std::int32_t bad : {256 * 4 + 1, 0 * 256 + 3, 256 * 9 + 3, 256 * 84 + 22, -2051}) {
    w[0] = bad;
    out = "xxxxxxxx";
    dov::CHRINT(out, nchar, w, nword, 2);
    EXPECT_EQ(out, "        ") << bad;
    EXPECT_EQ(nchar, 0) << bad;
  }
  // The control packets share the item form.
  std::vector<std::int32_t> packet;
  dov::PackText("IEND    ", packet);
  EXPECT_EQ(packet.size(), 3U);
  EXPECT_EQ(packet[0], 2051);
  EXPECT_EQ(dov::UnpackText(packet), "IEND    ");
}

TEST_F(ResTest, LookupsFindEntriesThenPredefinedRows) {
  struct Case { const char* name; int nref, irec, ierr; };
  // No entries exist yet, so ind stays 0 and the predefined rows answer. Trailing blanks do not
  // matter, but "GNODE    X" must not be cut to GNODE. An empty name gives 7309 here, whereas
  // DGRFND below answers a blank one with 7331.
  for (const Case c : {Case{"GNODE", 1, 3, 7309}, Case{"BNDISPL", 2, 5, 7309}, Case{"IDENT   ", 0, 2, 7309},
                       Case{"DATE", 0, 4, 7309}, Case{"AMDSTIFF", 3, 0, 7309}, Case{"NOSUCH", 0, 0, 7331},
                       Case{"GNODE    X", 0, 0, 7331}, Case{"", 0, 0, 7309}}) {
    int ind = -1, nref = -1, irec = -1, ierr = -1;
    res::DGRLOC(c.name, ind, nref, irec, ierr);
    EXPECT_EQ(ind, 0) << c.name;
    EXPECT_EQ(nref, c.nref) << c.name;
    EXPECT_EQ(irec, c.irec) << c.name;
    EXPECT_EQ(ierr, c.ierr) << c.name;
  }
  int ind = 0, nref = 0, irec = 0, ierr = 0;
  res::DGRFND("        ", ind, nref, irec, ierr);
  EXPECT_EQ(ierr, 7331);
  EXPECT_NE(printed().find("     Data group name is blank, IDGR: "), std::string::npos);

  // Entries of an input file (MD-file 1) and an output file (MD-file 2).
  res::LayerState& s = res::layer();
  s.slot[1].unit = 1;
  s.slot[1].type = res::kAddressable;
  s.slot[2].unit = 2;
  s.slot[2].type = res::kAddressable;
  s.input = 1;
  s.output = 2;
  // Entries count from 1, so the counter goes up before the name and the two header words are
  // stored under it.
  auto add = [&](const char* name, res::i64 file, res::i64 code) {
    ++s.n;
    s.name[static_cast<std::size_t>(s.n)] = res::name8(name);
    res::HW(res::index_of(s.n), res::hw::IFTAB) = file;
    res::HW(res::index_of(s.n), res::hw::NRTAB) = code;
  };
  add("GNODE", 2, 131);   // 1: output
  add("GNODE", 1, 122);   // 2: input
  add("MYGROUP", 1, 123); // 3: input only, not predefined
  res::DGRLOC("GNODE", ind, nref, irec, ierr);
  // Index 19 is entry 2, so DGRLOC prefers the input file, and nref 2 comes from its code 122.
  // DGRFND prefers the output file and returns index 1, which is entry 1.
  EXPECT_EQ(ind, 19);
  EXPECT_EQ(nref, 2);
  res::DGRFND("GNODE", ind, nref, irec, ierr);
  EXPECT_EQ(ind, 1);
  res::DGRFND("MYGROUP", ind, nref, irec, ierr);
  EXPECT_EQ(ierr, 7309);
  // The output file has no MYGROUP, so ind is 0. The name is not predefined either, so nref 3 and
  // irec 2 can only come from the input entry with code 123.
  EXPECT_EQ(ind, 0);
  EXPECT_EQ(nref, 3);
  EXPECT_EQ(irec, 2);
  s.name[2] = "        ";  // a freed entry: the cache no longer matches
  res::DGRLOC("GNODE", ind, nref, irec, ierr);
  // With the input entry blanked, the same lookup must fall back to the output entry instead of
  // repeating index 19.
  EXPECT_EQ(ind, 1);
}

}  // namespace
