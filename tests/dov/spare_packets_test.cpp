// Direct transfers recorded on spare IO packets while LMASY is set.
#include <algorithm>
#include <cstring>

#include "dov/dovmdw.h"
#include "tests/dov/dov_fixture.h"

namespace dovtest {
namespace {

// Writes and reads integers, doubles and 32-bit words through MD-file packets with LMASY at 0 and
// at 1, and compares the returned pointers, the data and the closed files' bytes between the two
// settings. Packet 19 belongs to MD-file 1 and packet 38 to MD-file 2. Each test marks packet 19
// with an earlier transfer still recorded, the state in which a further direct transfer needs a
// spare packet when LMASY is set. The last two tests claim spare packets themselves through GTPK02
// to show that transfers give them back and what happens when none is left. IERR is shared by the
// calls, so a test clears it after an expected refusal.
class SparePackets : public DovTest {
 protected:
  void SetUp() override {
    DovTest::SetUp();
    open_system(2, 40000, 1024);
  }
  // Returns a reference, so a test can clear the code after a refusal it expects.
  i64& ierr() { return dov::Params().IERR; }
  // An earlier direct transfer that is still recorded on MD-file 1's packet.
  static void leave_transfer_recorded() { dov::PkMark(19) = 9; }
  // A last argument of 1 stores the value and 2 fetches it; the getter starts from -1 so that a
  // fetch that fills in nothing cannot pass for 0 or 1.
  static void set_lmasy(i64 v) { dov::IDHS00("LMASY", v, 1); }
  static i64 lmasy() {
    i64 v = -1;
    dov::IDHS00("LMASY", v, 2);
    return v;
  }
};

// What one run with one LMASY value yields; the runs with 0 and 1 are compared through it.
struct Outcome {
  std::vector<i64> ints;
  std::vector<double> doubles;
  std::vector<std::int32_t> singles;
  std::vector<i64> pointers;
  std::vector<unsigned char> bytes;
};

// Each case runs twice on its own file, direct0 and direct1 for example, so that the bytes of both
// files can be compared at the end.
TEST_F(SparePackets, TransfersGiveTheSameWordsAndBytesWithAndWithoutLmasy) {
  const std::vector<i64> ints{7, -1, 1LL << 40};
  const std::vector<double> doubles{0.25, -3e200};
  const std::vector<std::int32_t> singles{11, -12, 13, 0x7fffffff};
  struct Case { const char* name; bool direct; };
  for (const Case c : {Case{"direct", true}, Case{"buffered", false}}) {
    std::vector<Outcome> outcomes;
    for (const i64 flag : {0, 1}) {
      const std::string file = path(std::string(c.name) + std::to_string(flag));
      attach_named(1, file, 1, 0);
      // The negative block size selects the direct path with blocks of 1024 words, and 1 the
      // buffered path.
      dov::PkNWSI(19) = c.direct ? -1024 : 1;
      set_lmasy(flag);
      leave_transfer_recorded();
      Outcome o;
      i64 ipt = 3;
      // Word 1025 is the first of the second 1024-word block, so the direct transfer starts on a
      // block boundary.
      if (c.direct) ipt = 1025;
      const i64 at_ints = ipt;
      dov::MAWI02(1, ipt, 3, ints);
      const i64 at_doubles = ipt;
      dov::MAWT02(1, ipt, 2, std::span<const double>(doubles));
      // Two single words share a file word, so file word 8 begins at single word (8 - 1) * 2 + 1 =
      // 15.
      const i64 at_singles = (ipt - 1) * 2 + 1;  // single words behind the doubles
      i64 sp = at_singles;
      dov::MAWS02(1, sp, 4, std::span<const std::int32_t>(singles));
      ASSERT_EQ(ierr(), 0) << c.name << flag << printed();
      o.pointers = {ipt, sp};
      o.ints.resize(3);
      o.doubles.resize(2);
      o.singles.resize(4);
      ipt = at_ints;
      dov::MARI02(1, ipt, 3, o.ints);
      o.pointers.push_back(ipt);
      ipt = at_doubles;
      dov::MARD02(1, ipt, 2, o.doubles);
      sp = at_singles;
      dov::MARS02(1, sp, 4, std::span<std::int32_t>(o.singles));
      o.pointers.insert(o.pointers.end(), {ipt, sp});
      ASSERT_EQ(ierr(), 0) << c.name << flag << printed();
      EXPECT_EQ(o.ints, ints) << c.name << flag;
      EXPECT_EQ(o.doubles, doubles) << c.name << flag;
      EXPECT_EQ(o.singles, singles) << c.name << flag;
      // The file is closed before its bytes are read, so that words still held in buffers are in
      // it.
      dov::CLOS02();
      o.bytes = read_bytes(file);
      outcomes.push_back(o);
      EXPECT_EQ(lmasy(), flag);
    }
    EXPECT_EQ(outcomes[0].pointers, outcomes[1].pointers) << c.name;
    EXPECT_EQ(outcomes[0].bytes, outcomes[1].bytes) << c.name;
    // Two empty files would also compare equal.
    EXPECT_FALSE(outcomes[1].bytes.empty()) << c.name;
  }
  // A logical parameter set to anything but 0 or 1 keeps its value.
  set_lmasy(2);
  // The loop above ended with flag 1, so 1 is the value kept when 2 is refused.
  EXPECT_EQ(lmasy(), 1);
  set_lmasy(0);
  EXPECT_EQ(lmasy(), 0);
}

TEST_F(SparePackets, AFileInTwoPiecesReadsBackTheSameWithAndWithoutLmasy) {
  std::vector<std::int32_t> singles(600);
  // A different value for each position, so a shifted or swapped half shows up.
  for (std::size_t k = 0; k < singles.size(); ++k) singles[k] = static_cast<std::int32_t>(7 * k + 1);
  singles[199] = -5;  // the halves on both sides of the end of the first piece
  singles[200] = -6;
  std::vector<i64> words(300);  // the file words the single words fill, low half first
  for (std::size_t k = 0; k < words.size(); ++k)
    words[k] = static_cast<i64>(static_cast<std::uint32_t>(singles[2 * k]) |
                                static_cast<std::uint64_t>(static_cast<std::uint32_t>(singles[2 * k + 1])) << 32);
  std::vector<Outcome> outcomes;
  for (const i64 flag : {0, 1}) {
    const std::string head = path("head" + std::to_string(flag)), tail = path("tail" + std::to_string(flag));
    attach_named(1, head, 1, 0);
    attach_named(2, tail, 1, 0);
    // BA(19 - 9) links packet 19 to the packet of the next piece; the length and the link together
    // make file word 1501 land in MD-file 2.
    dov::PkMaxLength(19) = 1500;  // MD-file 2 goes on behind word 1500 of MD-file 1
    dov::BA(19 - 9) = 38;
    set_lmasy(flag);
    leave_transfer_recorded();
    // File words 1401..1700: 100 in the first piece, 200 from word 1025 of the second.
    std::vector<std::int32_t> first(singles);
    // Zeros stand at single words 3000 and 3001 until the short write below replaces them.
    first[199] = 0;
    first[200] = 0;
    i64 sp = 2801;
    dov::MAWS02(1, sp, 600, std::span<const std::int32_t>(first));
    ASSERT_EQ(ierr(), 0) << printed();
    EXPECT_EQ(sp, 3401);
    EXPECT_EQ(dov::PkMRC(19), 1500);
    // The second piece holds 200 words from word 1025 on, so its last written word is 1025 + 200 -
    // 1 = 1224.
    EXPECT_EQ(dov::PkMRC(38), 1224);
    // Single word 3000 is the high half of word 1500, the last of the first piece, and 3001 the
    // low half of word 1501, the first of the second. Each piece gets half a word, and the
    // neighbouring halves must survive.
    sp = 3000;
    const std::vector<std::int32_t> halves{-5, -6};
    dov::MAWS02(1, sp, 2, std::span<const std::int32_t>(halves));
    ASSERT_EQ(ierr(), 0) << printed();
    Outcome o;
    o.singles.resize(600);
    o.ints.resize(300);
    std::vector<double> d(300);
    sp = 2801;
    dov::MARS02(1, sp, 600, std::span<std::int32_t>(o.singles));
    i64 ipt = 1401;
    dov::MARI02(1, ipt, 300, o.ints);
    o.pointers = {sp, ipt};
    ipt = 1401;
    dov::MARD02(1, ipt, 300, d);
    ASSERT_EQ(ierr(), 0) << printed();
    EXPECT_EQ(o.singles, singles);
    EXPECT_EQ(o.ints, words);
    // Compared as bits: word 99 of the list has -5 in its high half, which as a double is a NaN
    // and would not equal itself.
    EXPECT_EQ(std::memcmp(d.data(), words.data(), 300 * sizeof(double)), 0);
    // Beyond the words written in the second piece.
    std::vector<std::int32_t> more(602, 99);
    sp = 2801;
    // 602 single words end in file word 1701, one past the last written. The read reports -3 but
    // still delivers the 600 that exist.
    dov::MARS02(1, sp, 602, std::span<std::int32_t>(more));
    EXPECT_EQ(ierr(), -3);
    EXPECT_TRUE(std::equal(singles.begin(), singles.end(), more.begin()));
    ierr() = 0;
    dov::CLOS02();
    o.bytes = read_bytes(head);
    const auto rest = read_bytes(tail);
    o.bytes.insert(o.bytes.end(), rest.begin(), rest.end());
    outcomes.push_back(o);
  }
  EXPECT_EQ(outcomes[0].pointers, outcomes[1].pointers);
  EXPECT_EQ(outcomes[0].bytes, outcomes[1].bytes);
  // Without a next piece a write beyond the limit is refused and writes nothing.
  dov::BA(19 - 9) = 0;
  i64 sp = 2999;
  const std::vector<std::int32_t> four{1, 2, 3, 4};
  // Single words 2999 to 3002 cover words 1500 and 1501. Word 1500 is inside the limit, yet the
  // whole write is refused, which the read of 2999 and 3000 below confirms.
  dov::MAWS02(1, sp, 4, std::span<const std::int32_t>(four));
  EXPECT_EQ(ierr(), -4);
  EXPECT_NE(printed().find("Attempt to write outside file limit."), std::string::npos);
  ierr() = 0;
  std::vector<std::int32_t> kept(2);
  sp = 2999;
  dov::MARS02(1, sp, 2, std::span<std::int32_t>(kept));
  EXPECT_EQ(kept, std::vector<std::int32_t>(singles.begin() + 198, singles.begin() + 200));
}

TEST_F(SparePackets, AThousandTransfersDoNotExhaustThePackets) {
  dov::PkNWSI(19) = -1024;
  set_lmasy(1);
  leave_transfer_recorded();
  std::vector<i64> w(1), back(1);
  for (i64 k = 0; k < 1000; ++k) {
    w[0] = k;
    // The rounds cycle through words 1, 1025 and 2049. The value k differs every round, so a stale
    // word from three rounds earlier would be noticed.
    i64 ipt = 1 + 1024 * (k % 3);
    dov::MAWI02(1, ipt, 1, w);
    ipt = 1 + 1024 * (k % 3);
    dov::MARI02(1, ipt, 1, back);
    ASSERT_EQ(ierr(), 0) << k << printed();
    ASSERT_EQ(back[0], k);
  }
  // The file's own record is left alone, and every spare packet is free again.
  EXPECT_EQ(dov::PkMark(19), 9);
  EXPECT_EQ(printed().find("Incomplete asynchronous transfer"), std::string::npos);
  dov::TransferWords tw;
  tw.INDX = 19;
  std::vector<i64> claimed;
  // Claims as many packets as there are; one still held by a finished transfer would make a claim
  // return -1.
  for (i64 k = 0; k < dov::Area().spare_count; ++k) claimed.push_back(dov::GTPK02(tw));
  for (const i64 q : claimed) EXPECT_GT(q, 0);
  for (const i64 q : claimed) dov::ReleasePacket(q);
}

TEST_F(SparePackets, NoFreePacketRefusesTheTransferAndTouchesNothingBeyondThePackets) {
  dov::PkNWSI(19) = -1024;
  set_lmasy(1);
  std::vector<i64> w{5};
  i64 ipt = 1;
  // Puts 5 in the file before the earlier transfer is marked, so the refused write of 6 has a
  // known word to leave alone.
  dov::MAWI02(1, ipt, 1, w);
  ASSERT_EQ(ierr(), 0);
  leave_transfer_recorded();
  const dov::DovArea& a = dov::Area();
  ASSERT_GE(a.spare_count, 1);
  // Packets are 19 words apart, so with two of them the last word is spare_first + 20.
  const i64 top = a.spare_first + 19 * (a.spare_count - 1) + 1;  // last word of the packets
  // A copy of the 199 words behind the packets, compared after the refusals.
  const std::vector<i64> above(a.ba.begin() + top + 1, a.ba.begin() + top + 200);
  dov::TransferWords tw;
  tw.INDX = 19;
  std::vector<i64> claimed;
  for (i64 k = 0; k < a.spare_count; ++k) claimed.push_back(dov::GTPK02(tw));
  // The claimed packets are copies of the file's packet, chained from it.
  EXPECT_EQ(dov::PkUNIT(claimed[0]), dov::PkUNIT(19));
  EXPECT_EQ(dov::PkMaxLength(claimed[0]), dov::PkMaxLength(19));
  // The link at BA(19 - 10) names the packet claimed last.
  EXPECT_EQ(dov::BA(19 - 10), claimed.back());
  EXPECT_EQ(dov::GTPK02(tw), -1);
  EXPECT_NE(printed().find(" *** ERROR RETURN FROM GTPK02 ***"), std::string::npos);
  const i64 mrc = dov::PkMRC(19);
  w[0] = 6;
  ipt = 1;
  dov::MAWI02(1, ipt, 1, w);
  EXPECT_EQ(ierr(), -6);
  EXPECT_EQ(dov::PkMRC(19), mrc);
  EXPECT_EQ(std::vector<i64>(a.ba.begin() + top + 1, a.ba.begin() + top + 200), above);
  // Given back, the packets serve again; the refused write left the file as it was.
  for (const i64 q : claimed) dov::ReleasePacket(q);
  EXPECT_EQ(dov::BA(19 - 10), 0);
  ierr() = 0;
  std::vector<i64> back(1);
  ipt = 1;
  dov::MARI02(1, ipt, 1, back);
  EXPECT_EQ(ierr(), 0) << printed();
  EXPECT_EQ(back[0], 5);
}

}  // namespace
}  // namespace dovtest
