// The picture store: buffers and their blocks, stored segments and their attributes, the
// picture-library entry, on the memory device and on recording devices of segment class 1 and 4.
#include <algorithm>

#include "graphics/gfxbuffer.h"
#include "graphics/gfxdevice.h"
#include "graphics/gfxdisplay.h"
#include "graphics/gfxdwin.h"
#include "graphics/gfxline.h"
#include "graphics/gfxpicture.h"
#include "graphics/gfxsegment.h"
#include "gfx_fixture.h"

using namespace gfxtest;

namespace {

constexpr int kMemory = 0;   // the memory pseudo-device

// Positions in a block count from 1, as the stored links do, so word i is element i - 1 of the
// span.
std::int32_t word(int block, int i) { return gfx::block_words(block)[static_cast<std::size_t>(i) - 1]; }

// A position of 0 means that the segment was not found.
struct Where {
  int block = 0, pos = 0;
};
// The search covers the current device's segments: the same identifier may be stored for several
// devices, so tests call SELDEV first to choose which copy they get.
Where locate(int id) {
  Where w;
  gfx::SEGLOC(id, w.block, w.pos);
  return w;
}

// A segment of N line pieces on the current device.
void picture(int id, int n) {
  gfx::BGNPIC(id);
  gfx::LINE(0.1f, 0.1f, 0);
  // The remainders keep long pictures inside bounds: at i = 999 x is 0.1 + 0.6993 = 0.7993, and y
  // stays below 0.41.
  for (int i = 0; i < n; ++i) gfx::LINE(0.1f + 0.0007f * static_cast<float>(i % 1000), 0.2f + 0.0003f * static_cast<float>(i % 700), 1);
  gfx::ENDPIC();
}

// The words of a stored segment after its frame.
std::vector<std::int32_t> body(Where w) {
  // The first word of a segment is its length, frame included, and the second its header. With
  // position 9 and length 6 the body is words 11 to 14.
  const int length = word(w.block, w.pos);
  std::vector<std::int32_t> out;
  for (int i = w.pos + 2; i < w.pos + length; ++i) out.push_back(word(w.block, i));
  return out;
}

class Buffers : public GfxTest {};
using BuffersDeathTest = Buffers;

// A block of 500 words starts with one free area of 424 at position 9, its size held in its first
// word. A segment is cut from the front: with a length of 14, word 2 would move to 23 and word 23
// would hold 410. The header is the identifier plus bit 30, the visible flag.
TEST_F(Buffers, FreshBlockAndFirstFrame) {
  int b = 0;
  gfx::ALOBUF(500, 0, 0, b);
  EXPECT_EQ(word(b, 9), 424);
  EXPECT_EQ(word(b, 4), 424);
  gfx::NITDEV(kMemory);
  gfx::BGNPIC(7);
  gfx::LINE(0.5f, 0.5f, 1);
  gfx::ENDPIC();
  const Where w = locate(7);
  EXPECT_EQ(w.block, b);
  EXPECT_EQ(w.pos, 9);
  EXPECT_EQ(word(b, 10), 7 + (1 << 30));
  const int length = word(b, 9);
  EXPECT_GT(length, 2);
  EXPECT_EQ(word(b, 2), 9 + length);
  EXPECT_EQ(word(b, 9 + length), 424 - length);
}

// The header also holds the slot from bit 28 upwards: the memory device is in slot 0 and adds
// nothing, kRecA in slot 1 adds 1 << 28. A repeated identifier is reported and replaced only
// within its slot. The old copy's header becomes 0 while its space stays occupied, so the new copy
// lies elsewhere.
TEST_F(Buffers, SameIdentifierReplacesOnItsSlotOnly) {
  int b = 0;
  gfx::ALOBUF(2000, 0, 0, b);
  rec(3).segment_class = 1;
  gfx::NITDEV(kMemory);
  gfx::NITDEV(kRecA);
  gfx::SELDEV(kMemory);
  picture(5, 3);
  const Where first = locate(5);
  {
    ReportCapture cap;
    picture(5, 3);
    const auto lines = cap.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], report(10, 2, 0, 0, 0, 0)[0]);
  }
  EXPECT_EQ(word(b, first.pos + 1), 0);   // the old copy is deleted
  const Where second = locate(5);
  EXPECT_NE(second.pos, first.pos);
  gfx::SELDEV(kRecA);
  ReportCapture quiet;
  picture(5, 3);
  EXPECT_TRUE(quiet.lines().empty());
  const Where other = locate(5);
  EXPECT_EQ(word(b, other.pos + 1), 5 + (1 << 28) + (1 << 30));
  gfx::SELDEV(kMemory);
  EXPECT_EQ(locate(5).pos, second.pos);
}

// A body too large for the main block continues in an extension block, word for word as it
// would have been stored in one large block.
TEST_F(Buffers, BodyThatDoesNotFitMovesToAnExtension) {
  // The large buffer supplies the reference body. More than 424 words guarantees that the same
  // picture cannot stay in the 500-word main block used next.
  int big = 0;
  gfx::ALOBUF(20000, 0, 0, big);
  gfx::NITDEV(kMemory);
  picture(3, 150);
  const std::vector<std::int32_t> expected = body(locate(3));
  ASSERT_GT(expected.size(), 424u);

  gfx::RLSDEV(kMemory);
  int small = 0;
  gfx::ALOBUF(500, 2000, 2, small);
  gfx::NITDEV(kMemory);
  picture(3, 150);
  const Where w = locate(3);
  EXPECT_NE(w.block, small);
  EXPECT_EQ(gfx::main_block_of(w.block), small);
  EXPECT_EQ(body(w), expected);
  EXPECT_EQ(word(small, 2), 9);            // the main block is free again
  EXPECT_EQ(word(small, 9), 424);
  std::int32_t info[4] = {};
  gfx::DATBUF(info, 4);
  EXPECT_EQ(info[3], 1);
}

// With extensions of 500 words a move would gain nothing, so it must fail with -1 before anything
// is altered. Word 9 still reads 424 because an open segment has no length of its own yet; word 10
// already carries its header.
TEST_F(Buffers, MoveWithoutRoomLeavesTheOpenSegment) {
  int b = 0;
  gfx::ALOBUF(500, 500, 1, b);
  gfx::NITDEV(kMemory);
  gfx::BGNPIC(4);
  // The main block's whole area is as large as an empty extension block could offer.
  int result = 0;
  gfx::G1BUF(gfx::buf::kMove, result);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(word(b, 7), 0);                // no block was added
  EXPECT_EQ(word(b, 9), 424);
  EXPECT_EQ(word(b, 10), 4 + (1 << 30));
  EXPECT_EQ(locate(4).pos, 9);
}

TEST_F(BuffersDeathTest, FullBufferWithoutExtensionEndsTheRun) {
  EXPECT_EXIT(
      {
        reports_to_stderr();
        int b = 0;
        gfx::ALOBUF(500, 0, 0, b);
        gfx::NITDEV(kMemory);
        picture(9, 400);
      },
      ::testing::ExitedWithCode(1), "QELD ERROR +1\n.*SEVERITY +3\n(.*\n){3}.*VALUE +9\n");
}

// Deleting 11 and 12 leaves gaps in front of 13 and 14. The inquiry must count those gaps as free
// space, and the bodies are copied beforehand to show that sliding the survivors down does not
// change their contents.
TEST_F(Buffers, InquiryReportsReclaimedSpaceAndCompactionKeepsOrder) {
  int b = 0;
  gfx::ALOBUF(3000, 0, 0, b);
  gfx::NITDEV(kMemory);
  for (int id : {11, 12, 13, 14}) picture(id, 5 + id);
  const Where w13 = locate(13);
  const std::vector<std::int32_t> body13 = body(w13), body14 = body(locate(14));
  const int before = word(b, word(b, 2));
  // Lengths are read before the deletions, since SEGLOC no longer finds a deleted segment.
  const int freed = word(b, locate(12).pos) + word(b, locate(11).pos);
  gfx::DELPIC(12);
  gfx::DELPIC(11);
  std::int32_t first[4] = {}, second[4] = {};
  gfx::DATBUF(first, 4);
  EXPECT_EQ(first[0], before + freed);
  EXPECT_EQ(first[2], 3000);
  gfx::DATBUF(second, 2);
  EXPECT_EQ(second[1], first[0]);
  // 13 and 14 slid down in their order; the index follows them.
  EXPECT_EQ(locate(13).pos, 9);
  EXPECT_EQ(locate(14).pos, 9 + word(b, 9));
  EXPECT_EQ(body(locate(13)), body13);
  EXPECT_EQ(body(locate(14)), body14);
  int id = 0, block = 0, pos = 0;
  gfx::Index ix;
  std::vector<int> walk;
  // SEGNXT continues from the values it left in its arguments, so the same variables go into each
  // call; a position of 0 ends the walk.
  for (gfx::SEGNXT(1, id, block, pos, ix); pos != 0; gfx::SEGNXT(1, id, block, pos, ix)) walk.push_back(id);
  EXPECT_EQ(walk, (std::vector<int>{13, 14}));
}

// Word 1 of a buffer links to the next one and is 0 at the end of the chain. The handle a + c + 1
// is larger than both and belongs to neither, and its refusal must leave the head at c, the newest
// buffer. Selecting a then gives a, c.
TEST_F(Buffers, SelectingMovesTheBufferToTheHead) {
  int a = 0, c = 0;
  {
    ReportCapture cap;
    gfx::SELBUF(1);
    EXPECT_EQ(cap.lines()[0], report(2, 2, 0, 0, 0, 0)[0]);
  }
  gfx::ALOBUF(500, 0, 0, a);
  gfx::ALOBUF(500, 0, 0, c);
  {
    ReportCapture cap;
    gfx::SELBUF(a + c + 1);
    const auto lines = cap.lines();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], report(2, 2, 0, 0, 0, 0)[0]);
  }
  EXPECT_EQ(gfx::K().buffer_head, c);
  gfx::SELBUF(a);
  EXPECT_EQ(gfx::K().buffer_head, a);
  EXPECT_EQ(gfx::K().buffer_current, a);
  EXPECT_EQ(word(a, 1), c);
  EXPECT_EQ(word(c, 1), 0);
}

// Element 499 is the guard word at the end of the block. Overwriting it yields severity 4, above
// the 3 of ordinary fatal errors, with the same exit code.
TEST_F(BuffersDeathTest, DamagedGuardWordIsASystemError) {
  EXPECT_EXIT(
      {
        reports_to_stderr();
        int b = 0;
        gfx::ALOBUF(500, 0, 0, b);
        gfx::NITDEV(kMemory);
        gfx::block_words(b)[499] = 1;
        picture(1, 1);
      },
      ::testing::ExitedWithCode(1), "QELD ERROR +19\n.*SEVERITY +4\n");
}

// Segment 1 exists on both devices, and kRecA's copy is stored first, at 9. Clearing the memory
// device adds the lengths of its own two segments to word 5, the count of deleted words, and
// leaves the other copy where it was.
TEST_F(Buffers, ClearingADeviceDeletesOnlyItsSegments) {
  int b = 0;
  gfx::ALOBUF(3000, 0, 0, b);
  rec(3).segment_class = 1;
  gfx::NITDEV(kMemory);
  gfx::NITDEV(kRecA);
  picture(1, 2);
  gfx::SELDEV(kMemory);
  picture(1, 2);
  picture(2, 2);
  const int deleted = word(b, locate(1).pos) + word(b, locate(2).pos);
  gfx::CLRDEV(kMemory, 0);
  EXPECT_EQ(word(b, 5), deleted);
  {
    ReportCapture cap;
    EXPECT_EQ(locate(1).pos, 0);
  }
  gfx::SELDEV(kRecA);
  EXPECT_EQ(locate(1).pos, 9);
}

TEST_F(Buffers, PictureLibraryEntry) {
  for (int code : {1, 2, 3, 4, 5, 6}) {
    ReportCapture cap;
    gfx::G1LIB(code, 0);
    const auto lines = cap.lines();
    if (code == 5) {
      EXPECT_TRUE(lines.empty());
    } else {
      EXPECT_EQ(lines, std::vector<std::string>{" G1LIB: Illegal code"}) << code;
    }
  }
}

class Segments : public GfxTest {
 protected:
  // The base set-up has to run first. Devices are left to the tests, which set segment_class
  // before opening one.
  void SetUp() override {
    GfxTest::SetUp();
    gfx::ALOBUF(4000, 0, 0, buffer_);
  }
  int buffer_ = 0;
};
using SegmentsDeathTest = Segments;

// Bit 31 is the detectable flag and bit 30 the visible one, so the header ends as 21 + 2 to the
// power 31, compared unsigned because that bit is the sign of a 32-bit integer. The priority goes
// to the device and does not show in this word.
TEST_F(Segments, AttributesSetHeaderBitsAndReachTheDevice) {
  rec(3).segment_class = 1;
  gfx::NITDEV(kRecA);
  picture(21, 2);
  rec(3).ins.clear();
  gfx::LPSPIC(21, 1);
  gfx::VISPIC(21, 0);
  gfx::PRIPIC(21, 300);
  const Where w = locate(21);
  EXPECT_EQ(static_cast<std::uint32_t>(word(w.block, w.pos + 1)), 21u + (1u << 31));
  const auto& ins = rec(3).ins;
  ASSERT_EQ(ins.size(), 3u);
  EXPECT_EQ(ins[0], words({14 + 16 * 21, 2 + 256 * 2}));
  EXPECT_EQ(ins[1], words({14 + 16 * 21, 1}));
  EXPECT_EQ(ins[2], words({15 + 16 * 21, 300}));
  picture(22, 1);   // a new segment starts visible and not detectable
  const Where v = locate(22);
  EXPECT_EQ(word(v.block, v.pos + 1), 22 + (1 << 30));
}

TEST_F(Segments, MissingSegmentsAreReportedAndChangeNothing) {
  rec(3).segment_class = 1;
  gfx::NITDEV(kRecA);
  picture(1, 2);
  const std::vector<std::int32_t> before(gfx::block_words(buffer_).begin(), gfx::block_words(buffer_).end());
  // The unary plus turns each lambda into a plain function pointer, giving the braced list one
  // common element type.
  for (auto call : {+[] { gfx::DELPIC(2); }, +[] { gfx::VISPIC(2, 1); }, +[] { gfx::PRIPIC(2, 4); }}) {
    ReportCapture cap;
    call();
    const auto lines = cap.lines();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], report(9, 2, 0, 0, 0, 0)[0]);
    EXPECT_EQ(lines[5], report(0, 0, 0, 0, 0, 2)[5]);
  }
  EXPECT_EQ(std::vector<std::int32_t>(gfx::block_words(buffer_).begin(), gfx::block_words(buffer_).end()), before);
}

// With class 2 the device keeps the segments, so identifier 77 is passed on although it was never
// drawn. Each operation is accompanied by the control 256 + 64 + 3 = 323, hence the count of 2.
TEST_F(Segments, DeviceThatKeepsItsSegmentsGetsTheOperations) {
  rec(3).segment_class = 2;
  gfx::NITDEV(kRecA);
  rec(3).ins.clear();
  rec(3).ctl.clear();
  gfx::DELPIC(77);   // not checked against any store
  gfx::VISPIC(77, 1);
  const auto& ins = rec(3).ins;
  ASSERT_EQ(ins.size(), 2u);
  EXPECT_EQ(ins[0], words({9 + 16 * 77}));
  EXPECT_EQ(ins[1], words({14 + 16 * 77, 1 + 256}));
  EXPECT_EQ(std::count(rec(3).ctl.begin(), rec(3).ctl.end(), 256 + 64 + 3), 2);
}

// Ten groups may be nested. The eleventh is reported and sends nothing, so the list still has ten
// entries, the last being 3 + 16 * 4095 = 65523. ENDPIC sets pick back to 1 after LPSCTL(0).
TEST_F(Segments, NamedGroupsAndPickControl) {
  rec(3).segment_class = 1;
  gfx::NITDEV(kRecA);
  gfx::BGNPIC(1);
  rec(3).ins.clear();
  for (int i = 1; i <= 10; ++i) gfx::BGNNAM(4085 + i);
  {
    ReportCapture cap;
    gfx::BGNNAM(5);
    EXPECT_EQ(cap.lines()[0], report(21, 2, 0, 0, 0, 0)[0]);
  }
  EXPECT_EQ(rec(3).ins.size(), 10u);
  EXPECT_EQ(rec(3).ins.back(), words({3 + 16 * 4095}));
  for (int i = 0; i < 10; ++i) gfx::ENDNAM();
  {
    ReportCapture cap;
    gfx::ENDNAM();
    EXPECT_EQ(cap.lines()[0], report(16, 1, 0, 0, 0, 0)[0]);
  }
  gfx::LPSCTL(0);
  EXPECT_EQ(rec(3).ins.back(), words({8 + 16 * 7}));
  EXPECT_EQ(gfx::K().pick, 0);
  gfx::ENDPIC();
  EXPECT_EQ(gfx::K().pick, 1);
}

TEST_F(Segments, HighlightNeedsItsCapability) {
  rec(3).segment_class = 4;
  gfx::NITDEV(kRecA);
  gfx::RETAIN(1);
  picture(8, 2);
  rec(3).ins.clear();
  gfx::HGHPIC(8, 1);
  EXPECT_TRUE(rec(3).ins.empty());
  gfx::RLSDEV(kRecA);
  // The recorder is wiped between release and reopening, which also clears segment_class; both
  // settings must be in place before NITDEV.
  rec(3) = Recorded{};
  rec(3).segment_class = 4;
  rec(3).capability = 0x80;
  gfx::NITDEV(kRecA);
  picture(8, 2);
  rec(3).ins.clear();
  gfx::HGHPIC(8, 1);
  const auto& ins = rec(3).ins;
  ASSERT_GE(ins.size(), 3u);
  EXPECT_EQ(ins.front(), words({13 + 16 * 4 + 256}));
  EXPECT_EQ(ins.back(), words({13 + 16 * 4}));
  EXPECT_NE(std::find(ins.begin(), ins.end(), words({13 + 16 * 1})), ins.end());   // a replay
}

// Each value lies just outside its range: 0 and 2 to the power 28 for identifiers, 32768 for the
// priority, 2 for a flag. Segment 1 is drawn first, so that a missing segment cannot be the cause,
// and the argument number tells which check fired.
TEST_F(SegmentsDeathTest, IdentifiersAndPrioritiesOutOfRange) {
  struct Case {
    void (*call)();
    const char* argument;
  };
  const Case cases[] = {
      {[] { gfx::VISPIC(0, 1); }, "1"},
      {[] { gfx::PRIPIC(1, 32768); }, "2"},
      {[] { gfx::DELPIC(268435456); }, "1"},
      {[] { gfx::LPSPIC(1, 2); }, "2"},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          reports_to_stderr();
          rec(3).segment_class = 1;
          gfx::NITDEV(kRecA);
          picture(1, 1);
          c.call();
        },
        ::testing::ExitedWithCode(1), std::string("QELD ERROR +11\n(.*\n){3}.*ARGUMENT NO. +") + c.argument);
  }
}

}  // namespace
