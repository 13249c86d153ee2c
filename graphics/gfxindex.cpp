// Segment index: search, insertion with node splits, deletion and the walk in key order. Every
// word is reached through a checked accessor, so a damaged index ends in a system error report
// and never in a read or write outside its block.
#include "graphics/gfxindex.h"

#include <span>

#include "graphics/gfxerror.h"
#include "graphics/gfxkernel.h"

namespace gfx {

namespace {

IndexState g_index;

constexpr int kCtlHeader = 0;  // control words: offset of the header node,
constexpr int kCtlFree = 1;    // head of the free-node list,
constexpr int kCtlMark = 2;    // allocation mark
constexpr int kLevel = 2, kCount = 3, kEntries = 4;

// The words of one index, addressed by offset from the first control word.
class Words {
 public:
  explicit Words(Index ix) : ix_(ix), w_(block_words(ix.block)) {}

  std::int32_t& at(int offset) {
    const long long n = static_cast<long long>(ix_.base) + offset;
    if (n < 1 || n > static_cast<long long>(w_.size())) ERRRPT(194, offset);
    return w_[static_cast<std::size_t>(n - 1)];
  }
  std::int32_t& ctl(int i) { return at(i); }
  std::int32_t& level(int node) { return at(node + kLevel); }
  std::int32_t& count(int node) { return at(node + kCount); }
  std::int32_t& key(int node, int e) { return at(node + kEntries + 2 * (e - 1)); }
  std::int32_t& data(int node, int e) { return at(node + kEntries + 2 * (e - 1) + 1); }
  int root() { return at(ctl(kCtlHeader) + 5); }

  // Count of NODE, checked against the node's capacity.
  int entries(int node) {
    const int c = count(node);
    if (c < 0 || c > kIndexEntries) ERRRPT(194, c);
    return c;
  }
  // Moves entries FROM..TO (inclusive) of NODE by SHIFT entries.
  void move_entries(int node, int from, int to, int shift) {
    if (from > to) return;
    if (shift > 0) {
      for (int e = to; e >= from; --e) copy_entry(node, e, node, e + shift);
    } else {
      for (int e = from; e <= to; ++e) copy_entry(node, e, node, e + shift);
    }
  }
  void copy_entry(int from_node, int from, int to_node, int to) {
    const std::int32_t k = key(from_node, from), d = data(from_node, from);
    key(to_node, to) = k;
    data(to_node, to) = d;
  }
  // Links NODE into the list of all nodes right after the header node.
  void link(int node) {
    const int head = ctl(kCtlHeader);
    const int next = at(head);
    at(node) = next;
    at(node + 1) = head;
    at(next + 1) = node;
    at(head) = node;
  }
  void unlink(int node) {
    const int next = at(node), prev = at(node + 1);
    at(prev) = next;
    at(next + 1) = prev;
  }

 private:
  Index ix_;
  std::span<std::int32_t> w_;
};

bool same(Index a, Index b) { return a.block == b.block && a.base == b.base; }

void push_level(IndexState& s, int node, int count, int entry) {
  if (s.depth >= kIndexMaxDepth) ERRRPT(194, s.depth);
  s.path[static_cast<std::size_t>(s.depth)] = {node, count, entry};
  ++s.depth;
}

// A new node of the given level with no entries, linked into the node list.
int new_node(Index ix, Words& w, int level) {
  const int node = IDXNOD(ix, kIndexNode);
  w.level(node) = level;
  w.count(node) = 0;
  w.link(node);
  return node;
}

// Splits the full root: its entries go into two new nodes and it becomes their parent.
void split_root(Index ix, Words& w, int root) {
  const int c = w.entries(root);
  const int keep = (c + 1) / 2;
  const int level = w.level(root);
  const int a = new_node(ix, w, level);
  const int b = new_node(ix, w, level);
  for (int e = 1; e <= keep; ++e) w.copy_entry(root, e, a, e);
  for (int e = keep + 1; e <= c; ++e) w.copy_entry(root, e, b, e - keep);
  w.count(a) = keep;
  w.count(b) = c - keep;
  w.level(root) = level + 1;
  w.count(root) = 2;
  w.key(root, 1) = -1;
  w.data(root, 1) = a;
  w.key(root, 2) = w.key(b, 1);
  w.data(root, 2) = b;
}

// Splits the full node at path level LVL (not the root) and inserts the new node into its
// parent. Returns true when the parent became full in turn.
bool split_node(Index ix, Words& w, IndexState& s, int lvl) {
  const int node = s.path[static_cast<std::size_t>(lvl)].node;
  const int c = w.entries(node);
  const int keep = (c + 1) / 2;
  const int fresh = new_node(ix, w, w.level(node));
  for (int e = keep + 1; e <= c; ++e) w.copy_entry(node, e, fresh, e - keep);
  w.count(fresh) = c - keep;
  w.count(node) = keep;

  const int parent = s.path[static_cast<std::size_t>(lvl - 1)].node;
  const int pc = w.entries(parent);
  int j = s.path[static_cast<std::size_t>(lvl - 1)].entry;
  if (j < 1 || j > pc || w.data(parent, j) != node) {
    j = 0;
    for (int e = 1; e <= pc; ++e) {
      if (w.data(parent, e) == node) j = e;
    }
    if (j == 0) ERRRPT(194, node);
  }
  if (pc >= kIndexEntries) ERRRPT(194, pc);
  w.move_entries(parent, j + 1, pc, 1);
  w.key(parent, j + 1) = w.key(fresh, 1);
  w.data(parent, j + 1) = fresh;
  w.count(parent) = pc + 1;
  return pc + 1 >= kIndexEntries;
}

}  // namespace

IndexState& IX() { return g_index; }

void index_reset_for_tests() { g_index = IndexState{}; }

void IDXNIT(Index ix) {
  Words w(ix);
  w.ctl(kCtlFree) = 0;
  w.ctl(kCtlMark) = 0;
  const int head = IDXNOD(ix, kIndexHeaderNode);
  w.ctl(kCtlHeader) = head;
  w.at(head) = head;
  w.at(head + 1) = head;
  const int leaf = IDXNOD(ix, kIndexNode);
  w.level(leaf) = 1;
  w.count(leaf) = 0;
  w.link(leaf);
  w.at(head + 5) = leaf;
  if (same(g_index.owner, ix)) g_index = IndexState{};
}

int IDXNOD(Index ix, int size) {
  Words w(ix);
  const int free = w.ctl(kCtlFree);
  if (free != 0) {
    w.ctl(kCtlFree) = w.at(free + 1);
    return free;
  }
  const int node = w.ctl(kCtlMark) - size;
  w.ctl(kCtlMark) = node;
  return node;
}

void IDXSRC(Index ix, std::int32_t key, int& node, int& entry, int& found) {
  Words w(ix);
  IndexState& s = g_index;
  s.owner = ix;
  s.depth = 0;
  found = 0;
  int n = w.root();
  for (;;) {
    const int c = w.entries(n);
    if (c == 0) {
      push_level(s, n, 0, 0);
      node = n;
      entry = 0;
      return;
    }
    int lo = 1, hi = c + 1;
    while (lo < hi - 1) {
      const int mid = (lo + hi) / 2;
      if (key < w.key(n, mid)) {
        hi = mid;
      } else {
        lo = mid;
      }
    }
    push_level(s, n, c, lo);
    if (w.level(n) <= 1) {
      node = n;
      if (w.key(n, lo) == key) {
        found = 1;
        entry = lo;
      } else {
        entry = w.key(n, lo) <= key ? lo : lo - 1;
        s.path[static_cast<std::size_t>(s.depth - 1)].entry = entry;
      }
      return;
    }
    n = w.data(n, lo);
  }
}

void IDXGET(Index ix, std::int32_t key, std::int32_t& data, int mode, int& found) {
  int node = 0, entry = 0;
  IDXSRC(ix, key, node, entry, found);
  if (found == 0) return;
  Words w(ix);
  if (mode == 0) {
    data = w.data(node, entry);
  } else {
    w.data(node, entry) = data;
  }
}

void IDXINS(Index ix, std::int32_t key, std::int32_t data, int search) {
  Words w(ix);
  IndexState& s = g_index;
  bool fresh_search = search != 0 || !same(s.owner, ix) || s.depth == 0;
  for (;;) {
    if (fresh_search) {
      int node = 0, entry = 0, found = 0;
      IDXSRC(ix, key, node, entry, found);
    }
    fresh_search = true;
    int lvl = s.depth - 1;
    auto& leaf = s.path[static_cast<std::size_t>(lvl)];
    const int c = w.entries(leaf.node);
    if (c < kIndexEntries) {
      const int p = leaf.entry;
      if (p < 0 || p > c) ERRRPT(194, p);
      w.move_entries(leaf.node, p + 1, c, 1);
      w.key(leaf.node, p + 1) = key;
      w.data(leaf.node, p + 1) = data;
      w.count(leaf.node) = c + 1;
      leaf.count = c + 1;
      leaf.entry = p + 1;
      return;
    }
    // The leaf is full: split upwards as far as needed, then insert again.
    for (;;) {
      if (lvl == 0) {
        split_root(ix, w, s.path[0].node);
        break;
      }
      if (!split_node(ix, w, s, lvl)) break;
      --lvl;
    }
  }
}

void IDXDEL(Index ix, std::int32_t /*key*/) {
  Words w(ix);
  IndexState& s = g_index;
  if (!same(s.owner, ix) || s.depth == 0) return;
  const int root = w.root();
  int lvl = s.depth - 1;
  for (;;) {
    const auto& at = s.path[static_cast<std::size_t>(lvl)];
    const int node = at.node, p = at.entry;
    const int c = w.entries(node);
    if (p < 1 || p > c) return;  // no entry at the current position
    if (c == 1 && node != root) {
      w.count(node) = 0;
      w.unlink(node);
      w.at(node + 1) = w.ctl(kCtlFree);
      w.ctl(kCtlFree) = node;
      --lvl;
      continue;
    }
    if (c == 1) {
      w.count(node) = 0;
      w.level(node) = 1;
      break;
    }
    if (w.level(node) > 1 && p == 1) {
      // The first key stays; the former second child becomes the first.
      w.data(node, 1) = w.data(node, 2);
      w.move_entries(node, 3, c, -1);
    } else {
      w.move_entries(node, p + 1, c, -1);
    }
    w.count(node) = c - 1;
    if (p == 1) {
      const std::int32_t first = w.key(node, 1);
      for (int up = lvl - 1; up >= 0; --up) {
        const auto& parent = s.path[static_cast<std::size_t>(up)];
        w.key(parent.node, parent.entry) = first;
        if (parent.entry != 1) break;
      }
    }
    break;
  }
  s.depth = 0;  // the path no longer describes the tree
}

void IDXNXT(Index ix, std::int32_t& key, std::int32_t& data, int restart, int& ok) {
  Words w(ix);
  IndexState& s = g_index;
  ok = 0;
  if (restart != 0 || !same(s.owner, ix) || s.depth == 0) {
    int node = 0, entry = 0, found = 0;
    IDXSRC(ix, key, node, entry, found);
  }
  int lvl = s.depth - 1;
  int e = s.path[static_cast<std::size_t>(lvl)].entry + 1;
  while (e > w.entries(s.path[static_cast<std::size_t>(lvl)].node)) {
    if (lvl == 0) {
      s.depth = 1;
      return;
    }
    --lvl;
    e = s.path[static_cast<std::size_t>(lvl)].entry + 1;
  }
  s.path[static_cast<std::size_t>(lvl)].entry = e;
  s.depth = lvl + 1;
  int node = s.path[static_cast<std::size_t>(lvl)].node;
  while (w.level(node) > 1) {
    node = w.data(node, e);
    e = 1;
    push_level(s, node, w.entries(node), 1);
    if (w.count(node) == 0) ERRRPT(194, node);
  }
  key = w.key(node, e);
  data = w.data(node, e);
  ok = 1;
}

int IDXSIZ(Index ix) {
  Words w(ix);
  const int h = w.level(w.root());
  int f = 0;
  for (int n = w.ctl(kCtlFree); n != 0 && f <= h; n = w.at(n + 1)) ++f;
  return f <= h ? kIndexNode * (h + 1 - f) : 0;
}

}  // namespace gfx
