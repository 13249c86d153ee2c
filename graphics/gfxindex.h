// The segment index of a picture-buffer block: a B+-tree of fixed-size nodes inside the
// block's own words, below its control words at the block's end. An index is named by its
// block handle and the word number of its first control word (block word N-4); nodes are
// named by their (negative) offset from that word. Keys are (slot - 1) * 2^28 + identifier,
// the data word of an entry is the segment's word position in the block.
#pragma once

#include <array>
#include <cstdint>

namespace gfx {

struct Index {
  int block = 0;  // handle from BUFALC
  int base = 0;   // word number (from 1) of the first control word
};

inline constexpr int kIndexHeaderNode = 10;
inline constexpr int kIndexNode = 53;        // 5 words + 24 entries of two words
inline constexpr int kIndexEntries = 24;
inline constexpr int kIndexFreshWords = 68;  // an empty index with its five end words
inline constexpr int kIndexMaxDepth = 20;

// The one current position of all indexes: the path of the last search from the root.
struct IndexState {
  struct Level {
    int node = 0, count = 0, entry = 0;
  };
  Index owner;       // the index the path belongs to (block 0: none)
  int depth = 0;     // levels on the path; the last one is the current position
  std::array<Level, kIndexMaxDepth> path{};
};
IndexState& IX();
void index_reset_for_tests();

// Builds an empty index whose first control word is block word BASE.
void IDXNIT(Index ix);
// The offset of a new node of SIZE words (the free-node list first, else below the mark).
[[nodiscard]] int IDXNOD(Index ix, int size);
// Searches KEY: the leaf, the entry number (the entry after which KEY would go when absent,
// 0 before the first) and the found flag; records the path.
void IDXSRC(Index ix, std::int32_t key, int& node, int& entry, int& found);
// Searches KEY; when found, mode 0 reads the data word into DATA, mode 1 writes it.
void IDXGET(Index ix, std::int32_t key, std::int32_t& data, int mode, int& found);
// Inserts (KEY, DATA); SEARCH 0 reuses the position of the immediately preceding search of
// the same index.
void IDXINS(Index ix, std::int32_t key, std::int32_t data, int search);
// Deletes the entry at the current position (set by a search for that key).
void IDXDEL(Index ix, std::int32_t key);
// The next entry after KEY (RESTART: search KEY first, else step on from the current
// position): KEY and DATA out with OK 1, OK 0 at the end.
void IDXNXT(Index ix, std::int32_t& key, std::int32_t& data, int restart, int& ok);
// Words that must stay free in the block so that one insertion can always be completed.
[[nodiscard]] int IDXSIZ(Index ix);

}  // namespace gfx
