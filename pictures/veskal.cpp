// Keyed record tables. Layout (32-bit words of memory-service areas, named by handle):
//   header, 10 words: 0 last node, 1 first node of the ring of nodes, 3 NKEY, 4 NDATA, 5 root,
//     6 unique-keys flag.
//   node: 0 previous, 1 next in the ring (the header closes it), 2 level (1 = leaf),
//     3 number of entries, entries from word 4; at most 22 entries.
//   leaf entry: key (NKEY), ordinal, data (NDATA); higher entry: key (NKEY), ordinal, child.
// Rules:
//   1. Entries stand in ascending (key, ordinal) order, across leaves in tree order.
//   2. The first entry of every higher node holds the lowest integer in all key words and the
//      ordinal; every other higher entry holds the first key and ordinal of its child subtree.
//   3. Only the root may be empty; it is then a leaf. Underfull nodes are never merged.
#include "pictures/veskal.h"

#include <algorithm>
#include <vector>

#include "services/grenot_util.h"
#include "store/memarea.h"

namespace pic {
namespace {

constexpr int kCapacity = 22;
constexpr int kHeaderWords = 10;
constexpr int kPrev = 0, kNext = 1, kLevel = 2, kCount = 3, kEntries = 4;
constexpr int kHdrNkey = 3, kHdrNdata = 4, kHdrRoot = 5, kHdrUnique = 6;

struct PathStep {
  std::int32_t node;
  int pos;  // higher levels: the entry descended through; leaf: the search position
};

struct VeskalState {
  TableAllocator allocate = store::IMEMAL;
  std::vector<PathStep> path;  // root first; the last step is the leaf
};

VeskalState& state() {
  static VeskalState s;
  return s;
}

std::span<std::int32_t> words(std::int32_t handle) { return store::MEMWDS(handle); }

// One table's shape, read from its header.
struct Table {
  std::int32_t handle;
  int nkey, ndata, unique;
  [[nodiscard]] std::int32_t root() const { return words(handle)[kHdrRoot]; }
  [[nodiscard]] int leaf_size() const { return nkey + 1 + ndata; }
  [[nodiscard]] int higher_size() const { return nkey + 2; }
  [[nodiscard]] int node_words() const { return (nkey + std::max(ndata, 1) + 1) * kCapacity + 5; }
};

bool open_table(std::int32_t t, Table& tab) {
  if (t == 0) return false;
  auto h = words(t);
  if (h.size() < kHeaderWords) return false;
  tab = {t, h[kHdrNkey], h[kHdrNdata], h[kHdrUnique]};
  return true;
}

int entry_size(const Table& tab, std::span<const std::int32_t> node) {
  return node[kLevel] == 1 ? tab.leaf_size() : tab.higher_size();
}
// Entry I (from 1) of NODE.
std::span<std::int32_t> entry(const Table& tab, std::span<std::int32_t> node, int i) {
  int size = entry_size(tab, node);
  return node.subspan(kEntries + (i - 1) * size, size);
}

int compare_entry(const Table& tab, std::span<const std::int32_t> e,
                  std::span<const std::int32_t> key, int ord) {
  int result = 0;
  TBLCMP(e.first(tab.nkey), e[tab.nkey], key, ord, tab.nkey, result);
  return result;
}

void ring_link_after(std::int32_t after, std::int32_t node) {
  auto a = words(after);
  auto n = words(node);
  std::int32_t next = a[kNext];
  n[kPrev] = after;
  n[kNext] = next;
  a[kNext] = node;
  words(next)[kPrev] = node;
}

void ring_unlink(std::int32_t node) {
  auto n = words(node);
  words(n[kPrev])[kNext] = n[kNext];
  words(n[kNext])[kPrev] = n[kPrev];
}

std::int32_t new_node(const Table& tab, int level) {
  std::int32_t h = 0;
  if (state().allocate(tab.node_words(), h) == 0 || h == 0) return 0;
  words(h)[kLevel] = level;
  words(h)[kCount] = 0;
  return h;
}

void set_lowest(const Table& tab, std::span<std::int32_t> e) {
  std::fill_n(e.begin(), tab.nkey + 1, svc::LOWINT());
}

// Moves entries FROM.. of SRC to the end of DST (same level).
void move_tail(const Table& tab, std::int32_t src, int from, std::int32_t dst) {
  auto s = words(src);
  auto d = words(dst);
  int size = entry_size(tab, s);
  int n = s[kCount] - from + 1;
  auto first = s.begin() + kEntries + (from - 1) * size;
  std::copy(first, first + n * size, d.begin() + kEntries + d[kCount] * size);
  d[kCount] += n;
  s[kCount] = from - 1;
}

// Inserts a higher entry (KEY/ORD copied from SEP, child CHILD) after position POS of NODE,
// which has room.
void insert_higher(const Table& tab, std::int32_t node, int pos,
                   std::span<const std::int32_t> sep, std::int32_t child) {
  auto n = words(node);
  int size = tab.higher_size();
  auto at = n.begin() + kEntries + pos * size;
  std::copy_backward(at, n.begin() + kEntries + n[kCount] * size,
                     n.begin() + kEntries + (n[kCount] + 1) * size);
  std::copy_n(sep.begin(), tab.nkey + 1, at);
  at[tab.nkey + 1] = child;
  ++n[kCount];
}

// Splits the node at path step LEVEL (from 0, the root), whose parent has room. False when no
// memory could be had; the tree is then unchanged.
bool split(const Table& tab, std::size_t level) {
  std::int32_t node = state().path[level].node;
  int count = words(node)[kCount];
  int keep = (count + 1) / 2;
  int node_level = words(node)[kLevel];
  std::vector<std::int32_t> sep(tab.nkey + 1);
  if (level == 0) {
    // The root stays in place one level up, over two new halves.
    std::int32_t left = new_node(tab, node_level);
    if (left == 0) return false;
    std::int32_t right = new_node(tab, node_level);
    if (right == 0) {
      store::MEMFRE(left);
      return false;
    }
    ring_link_after(node, left);
    ring_link_after(left, right);
    move_tail(tab, node, keep + 1, right);
    move_tail(tab, node, 1, left);
    auto r = words(right);
    auto r1 = entry(tab, r, 1);
    std::copy_n(r1.begin(), tab.nkey + 1, sep.begin());
    if (node_level > 1) set_lowest(tab, r1);
    auto root = words(node);
    root[kLevel] = node_level + 1;
    root[kCount] = 0;
    std::vector<std::int32_t> lowest(tab.nkey + 1, svc::LOWINT());
    insert_higher(tab, node, 0, lowest, left);
    insert_higher(tab, node, 1, sep, right);
    return true;
  }
  std::int32_t sibling = new_node(tab, node_level);
  if (sibling == 0) return false;
  ring_link_after(node, sibling);
  move_tail(tab, node, keep + 1, sibling);
  auto s1 = entry(tab, words(sibling), 1);
  std::copy_n(s1.begin(), tab.nkey + 1, sep.begin());
  if (node_level > 1) set_lowest(tab, s1);
  const PathStep& parent = state().path[level - 1];
  insert_higher(tab, parent.node, parent.pos, sep, sibling);
  return true;
}

// Writes NEW_FIRST as the separator of the subtree whose first entry changed, at path step
// LEVEL; first entries that hold the lowest integer stay as they are.
void raise_first_key(const Table& tab, std::size_t level, std::span<const std::int32_t> first) {
  while (level > 0) {
    const PathStep& parent = state().path[level - 1];
    if (parent.pos != 1) {
      auto e = entry(tab, words(parent.node), parent.pos);
      std::copy_n(first.begin(), tab.nkey + 1, e.begin());
      return;
    }
    --level;
  }
}

// Removes entry POS of the node at path step LEVEL, freeing nodes that become empty.
void remove_entry(const Table& tab, std::size_t level, int pos) {
  std::int32_t node = state().path[level].node;
  auto n = words(node);
  int size = entry_size(tab, n);
  if (n[kCount] == 1) {
    if (level == 0) {
      n[kCount] = 0;
      n[kLevel] = 1;
      return;
    }
    ring_unlink(node);
    store::MEMFRE(node);
    remove_entry(tab, level - 1, state().path[level - 1].pos);
    return;
  }
  bool higher = n[kLevel] > 1;
  if (higher && pos == 1) {
    // The lowest-integer first entry takes the child of the second, whose key is the new first.
    auto e1 = entry(tab, n, 1);
    auto e2 = entry(tab, n, 2);
    std::vector<std::int32_t> first(e2.begin(), e2.begin() + tab.nkey + 1);
    e1[tab.nkey + 1] = e2[tab.nkey + 1];
    pos = 2;
    auto at = n.begin() + kEntries + (pos - 1) * size;
    std::copy(at + size, n.begin() + kEntries + n[kCount] * size, at);
    --n[kCount];
    raise_first_key(tab, level, first);
    return;
  }
  auto at = n.begin() + kEntries + (pos - 1) * size;
  std::copy(at + size, n.begin() + kEntries + n[kCount] * size, at);
  --n[kCount];
  if (pos == 1) {
    auto e1 = entry(tab, n, 1);
    std::vector<std::int32_t> first(e1.begin(), e1.begin() + tab.nkey + 1);
    raise_first_key(tab, level, first);
  }
}

void search(const Table& tab, std::span<const std::int32_t> key, int ord, std::int32_t& leaf,
            int& pos, int& found) {
  auto& path = state().path;
  path.clear();
  std::int32_t node = tab.root();
  int probe = ord == 0 ? kOrdAfterKey : ord;
  for (;;) {
    auto n = words(node);
    int count = n[kCount];
    if (count == 0) {
      path.push_back({node, 0});
      leaf = node;
      pos = 0;
      found = 0;
      return;
    }
    int lo = 1, hi = count + 1;
    while (lo < hi - 1) {
      int mid = (lo + hi) / 2;
      if (compare_entry(tab, entry(tab, n, mid), key, probe) == -1) {
        hi = mid;
      } else {
        lo = mid;
      }
    }
    if (n[kLevel] > 1) {
      path.push_back({node, lo});
      node = entry(tab, n, lo)[tab.nkey + 1];
      continue;
    }
    int result = compare_entry(tab, entry(tab, n, lo), key, ord);
    leaf = node;
    found = result == 0 ? 1 : 0;
    pos = result == 0 ? lo : (result == -1 ? lo - 1 : lo);
    path.push_back({node, pos});
    return;
  }
}

void copy_record(const Table& tab, std::span<const std::int32_t> e, std::span<std::int32_t> key,
                 int& ord, std::span<std::int32_t> data) {
  std::copy_n(e.begin(), std::min<std::size_t>(tab.nkey, key.size()), key.begin());
  ord = e[tab.nkey];
  std::copy_n(e.begin() + tab.nkey + 1, std::min<std::size_t>(tab.ndata, data.size()),
              data.begin());
}

}  // namespace

void TBLCMP(std::span<const std::int32_t> entry_key, int entry_ord,
            std::span<const std::int32_t> key, int ord, int nkey, int& result) {
  for (int i = 0; i < nkey; ++i) {
    if (entry_key[i] != key[i]) {
      result = entry_key[i] > key[i] ? -1 : 1;
      return;
    }
  }
  if (entry_ord == ord || ord == kOrdAny) {
    result = 0;
  } else if (ord == kOrdBeforeKey) {
    result = -1;
  } else if (ord == kOrdAfterKey) {
    result = 1;
  } else {
    result = entry_ord > ord ? -1 : 1;
  }
}

void TBLNEW(std::int32_t& t, int nkey, int ndata, int unique, int /*capacity*/, int /*unused*/) {
  t = 0;
  if (nkey < 1 || ndata < 0) return;
  std::int32_t header = 0;
  if (state().allocate(kHeaderWords, header) == 0 || header == 0) return;
  auto h = words(header);
  h[kPrev] = header;
  h[kNext] = header;
  h[kHdrNkey] = nkey;
  h[kHdrNdata] = ndata;
  h[kHdrUnique] = unique != 0 ? 1 : 0;
  Table tab{header, nkey, ndata, h[kHdrUnique]};
  std::int32_t root = new_node(tab, 1);
  if (root == 0) {
    store::MEMFRE(header);
    return;
  }
  ring_link_after(header, root);
  words(header)[kHdrRoot] = root;
  t = header;
}

void TBLDEL(std::int32_t& t) {
  Table tab{};
  if (!open_table(t, tab)) return;
  std::int32_t node = words(t)[kNext];
  while (node != t) {
    std::int32_t next = words(node)[kNext];
    store::MEMFRE(node);
    node = next;
  }
  store::MEMFRE(t);
  t = 0;
}

void TBLSRC(std::int32_t t, std::span<const std::int32_t> key, int ord, std::int32_t& node,
            int& pos, int& found) {
  Table tab{};
  if (!open_table(t, tab)) return;
  search(tab, key, ord, node, pos, found);
}

void TBLINS(std::int32_t t, std::span<const std::int32_t> key,
            std::span<const std::int32_t> data, int& status) {
  Table tab{};
  if (!open_table(t, tab)) return;
  status = 0;
  for (;;) {
    std::int32_t leaf = 0;
    int pos = 0, found = 0;
    search(tab, key, tab.unique ? kOrdAny : kOrdAfterKey, leaf, pos, found);
    if (tab.unique && found) return;
    auto n = words(leaf);
    if (n[kCount] < kCapacity) {
      int ordinal = 1;
      if (pos > 0) {
        auto before = entry(tab, n, pos);
        if (std::equal(before.begin(), before.begin() + tab.nkey, key.begin())) {
          ordinal = before[tab.nkey] + 1;
        }
      }
      int size = tab.leaf_size();
      auto at = n.begin() + kEntries + pos * size;
      std::copy_backward(at, n.begin() + kEntries + n[kCount] * size,
                         n.begin() + kEntries + (n[kCount] + 1) * size);
      std::copy_n(key.begin(), tab.nkey, at);
      at[tab.nkey] = ordinal;
      std::copy_n(data.begin(), std::min<std::size_t>(tab.ndata, data.size()), at + tab.nkey + 1);
      ++n[kCount];
      status = 1;
      return;
    }
    // Split the highest full node of the path below a parent with room, then search again.
    std::size_t level = state().path.size() - 1;
    while (level > 0 && words(state().path[level - 1].node)[kCount] == kCapacity) --level;
    if (!split(tab, level)) return;
  }
}

void TBLGET(std::int32_t t, std::span<const std::int32_t> key, int& ord,
            std::span<std::int32_t> data, int& status) {
  Table tab{};
  if (!open_table(t, tab)) return;
  status = 0;
  std::int32_t leaf = 0;
  int pos = 0, found = 0;
  search(tab, key, std::max(ord, 0), leaf, pos, found);
  if (!found) return;
  auto e = entry(tab, words(leaf), pos);
  ord = e[tab.nkey];
  std::copy_n(e.begin() + tab.nkey + 1, std::min<std::size_t>(tab.ndata, data.size()),
              data.begin());
  status = 1;
}

void TBLNXT(std::int32_t t, std::span<std::int32_t> key, int& ord, std::span<std::int32_t> data,
            int& status) {
  Table tab{};
  if (!open_table(t, tab)) return;
  status = 0;
  std::int32_t leaf = 0;
  int pos = 0, found = 0;
  search(tab, key, std::max(ord, 0), leaf, pos, found);
  auto& path = state().path;
  std::size_t level = path.size() - 1;
  int next = pos + 1;
  if (next > words(leaf)[kCount]) {
    // Climb to the next higher entry, then down its leftmost branch.
    for (;;) {
      if (level == 0) return;
      --level;
      if (path[level].pos < words(path[level].node)[kCount]) break;
    }
    std::int32_t node = entry(tab, words(path[level].node), path[level].pos + 1)[tab.nkey + 1];
    while (words(node)[kLevel] > 1) node = entry(tab, words(node), 1)[tab.nkey + 1];
    leaf = node;
    next = 1;
  }
  copy_record(tab, entry(tab, words(leaf), next), key, ord, data);
  status = 1;
}

void TBLFST(std::int32_t t, std::span<std::int32_t> key, int& ord, std::span<std::int32_t> data,
            int& status) {
  Table tab{};
  if (!open_table(t, tab)) return;
  std::fill_n(key.begin(), std::min<std::size_t>(tab.nkey, key.size()), svc::LOWINT());
  ord = 0;
  TBLNXT(t, key, ord, data, status);
}

void TBLREM(std::int32_t t, std::span<const std::int32_t> key, int ord) {
  Table tab{};
  if (!open_table(t, tab)) return;
  std::int32_t leaf = 0;
  int pos = 0, found = 0;
  search(tab, key, ord, leaf, pos, found);
  if (!found) return;
  remove_entry(tab, state().path.size() - 1, pos);
}

void veskal_set_allocator(TableAllocator allocate) { state().allocate = allocate; }

void veskal_reset_for_tests() { state() = VeskalState{}; }

}  // namespace pic
