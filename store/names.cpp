// Names and the name tree. A name entry (type 190) holds: 0 the name length N, 1 the caller's
// integer, 2 the caller's pointer, 3 NULPTR, 4 the name key, 5.. the name four characters a
// word. The tree (type 191, root = the first instance) is a multiway tree of fixed-size nodes:
//   0 level (1 leaf), 1 entries, 2 key words k, 3 previous node, 4 next node, 5 integers i,
//   6 reals r, 7.. entries: leaf (k key words, sequence, i integers, r reals), inner (k key
//   words, sequence, child).
// Invariants:
// 1. Entries of a node ascend by (key words, sequence); equal keys carry rising sequences.
// 2. An inner node's entry m holds the smallest (key, sequence) of its child, except that the
//    first entry on the leftmost path holds LOWINT in every word; entry 1 is never compared.
// 3. After an insertion no node holds more than 22 entries; inner nodes hold at most 21.
#include "store/names.h"

#include <algorithm>
#include <limits>
#include <set>
#include <vector>

#include "services/grenot_util.h"
#include "services/pemrud.h"
#include "services/teluma.h"
#include "store/bruvik.h"
#include "store/ludra.h"

namespace store {
namespace {

constexpr int kMaxEntries = 22;
constexpr int kMaxLevels = 100;
constexpr int kNodeHeader = 7;

struct Node {
  std::int32_t ptr = 0;
  std::vector<std::int32_t> w;

  int level() const { return w[0]; }
  int count() const { return w[1]; }
  int k() const { return w[2]; }
  int i() const { return w[5]; }
  int r() const { return w[6]; }
  int width() const { return level() == 1 ? k() + i() + r() + 1 : k() + 2; }
  int at(int m) const { return kNodeHeader + (m - 1) * width(); }
  std::int32_t seq(int m) const { return w[at(m) + k()]; }
  std::int32_t child(int m) const { return w[at(m) + k() + 1]; }
};

int node_size(int k, int i, int r) { return (k + std::max(i + r, 1)) * kMaxEntries + 29; }

Node load(std::int32_t ptr, std::string_view routine) {
  PoolPos pos = 0;
  int size = 0;
  BUFDAT(kNameNodeType, ptr, pos, size);
  if (size < kNodeHeader || size > kRecordWords) {
    TPGMSG(-10);
    SystemError(routine);
  }
  Node n;
  n.ptr = ptr;
  n.w.resize(size);
  GEINAR(pos, 0, size, n.w);
  // A node whose counts do not fit its words is damage, never something to index with.
  // (Each count is bounded by the node's words first, so that its item width cannot overflow.)
  if (n.k() < 1 || n.i() < 0 || n.r() < 0 || n.k() > size || n.i() > size || n.r() > size ||
      n.level() < 1 || n.count() < 0 || n.count() > kMaxEntries || n.at(n.count() + 1) > size) {
    SystemError(routine);
  }
  return n;
}

void save(const Node& n) {
  PoolPos pos = 0;
  int size = 0;
  BUFDAT(kNameNodeType, n.ptr, pos, size);
  PUINAR(pos, 0, size, n.w);
}

// -1 when the entry lies after the target, 1 before it, 0 a match (sequence 0 matches any;
// -2 sorts before and -1 after all entries of equal keys).
int CMPBTR(const Node& n, int m, const std::vector<std::int32_t>& key, std::int32_t seq) {
  const int a = n.at(m);
  for (int j = 0; j < n.k(); ++j) {
    if (n.w[a + j] > key[j]) return -1;
    if (n.w[a + j] < key[j]) return 1;
  }
  const std::int32_t es = n.seq(m);
  if (es == seq || seq == 0) return 0;
  if (seq == -2) return -1;
  if (seq == -1) return 1;
  return seq < es ? -1 : 1;
}

struct Step {
  std::int32_t node;
  int pos;
};

bool SRCBTR(std::int32_t root, const std::vector<std::int32_t>& key, std::int32_t seq,
            std::vector<Step>& path) {
  path.clear();
  std::int32_t ptr = root;
  for (;;) {
    if (static_cast<int>(path.size()) >= kMaxLevels) SystemError("SRCBTR");
    const Node n = load(ptr, "SRCBTR");
    if (n.count() == 0) {
      path.push_back({ptr, 0});
      return false;
    }
    int lo = 1, hi = n.count() + 1;
    while (lo < hi - 1) {
      const int mid = (lo + hi) / 2;
      if (CMPBTR(n, mid, key, seq) == -1) {
        hi = mid;
      } else {
        lo = mid;
      }
    }
    if (n.level() > 1) {
      path.push_back({ptr, lo});
      ptr = n.child(lo);
      continue;
    }
    const int c = CMPBTR(n, lo, key, seq);
    path.push_back({ptr, c == 0 ? lo : (c == -1 ? lo - 1 : lo)});
    return c == 0;
  }
}

// The integers and reals of entry M of leaf N.
void leaf_values(const Node& n, int m, std::vector<std::int32_t>& ints) {
  const int a = n.at(m);
  ints.assign(n.w.begin() + a + n.k() + 1, n.w.begin() + a + n.k() + 1 + n.i() + n.r());
}

bool GETBTR(std::int32_t root, const std::vector<std::int32_t>& key, std::int32_t seq,
            std::int32_t& seq_out, std::vector<std::int32_t>& ints) {
  std::vector<Step> path;
  if (!SRCBTR(root, key, seq < 0 ? 0 : seq, path)) return false;
  const Node n = load(path.back().node, "GETBTR");
  seq_out = n.seq(path.back().pos);
  leaf_values(n, path.back().pos, ints);
  return true;
}

// The entry of KEY with the highest sequence from 1 to below SEQ: the entry before (KEY, SEQ)
// in the tree's order, when it has KEY. Lower sequences go missing with deletions; the tree's
// order skips them, where trying each sequence in turn would take as many searches as the
// sequence is high, and a damaged file can make it 2**31.
bool GETPRV(std::int32_t root, const std::vector<std::int32_t>& key, std::int32_t seq,
            std::int32_t& seq_out, std::vector<std::int32_t>& ints) {
  std::vector<Step> path;
  const bool at_it = SRCBTR(root, key, seq, path);
  Node n = load(path.back().node, "GETPRV");
  int pos = at_it ? path.back().pos - 1 : path.back().pos;
  if (pos < 1) {
    // The last entry of the nearest subtree to the left.
    int lvl = static_cast<int>(path.size()) - 2;
    while (lvl >= 0 && path[lvl].pos <= 1) --lvl;
    if (lvl < 0) return false;
    n = load(path[lvl].node, "GETPRV");
    std::int32_t child = n.child(path[lvl].pos - 1);
    for (;;) {
      const int above = n.level();
      n = load(child, "GETPRV");
      if (n.level() != above - 1 || n.count() < 1) SystemError("GETPRV");
      if (n.level() == 1) break;
      child = n.child(n.count());
    }
    pos = n.count();
  }
  if (!std::equal(key.begin(), key.end(), n.w.begin() + n.at(pos))) return false;
  seq_out = n.seq(pos);
  // (Sequences below 1 are not tried; one not below SEQ is out of order: the end, too.)
  if (seq_out < 1 || seq_out >= seq) return false;
  leaf_values(n, pos, ints);
  return true;
}

std::int32_t new_node(int level, int k, int i, int r) {
  int status = 0;
  const std::int32_t p = NEWDAT(kNameNodeType, node_size(k, i, r), status);
  if (p == NULPTR()) SystemError("PUTBTR");
  Node n;
  n.ptr = p;
  n.w.assign(node_size(k, i, r), 0);
  n.w[0] = level;
  n.w[2] = k;
  n.w[3] = NULPTR();
  n.w[4] = NULPTR();
  n.w[5] = i;
  n.w[6] = r;
  save(n);
  return p;
}

// Entries FIRST..LAST of FROM become the entries of TO (which has none).
void copy_entries(const Node& from, int first, int last, Node& to) {
  const int width = from.width();
  std::copy(from.w.begin() + from.at(first), from.w.begin() + from.at(last) + width,
            to.w.begin() + kNodeHeader);
  to.w[1] = last - first + 1;
}

void insert_entry(Node& n, int after, const std::int32_t* entry) {
  const int width = n.width();
  const int a = n.at(after + 1);
  std::copy_backward(n.w.begin() + a, n.w.begin() + n.at(n.count() + 1),
                     n.w.begin() + n.at(n.count() + 1) + width);
  std::copy(entry, entry + width, n.w.begin() + a);
  ++n.w[1];
}

void split_root(std::int32_t root) {
  Node n = load(root, "PUTBTR");
  const int cnt = n.count(), keep = (cnt + 1) / 2;
  const std::int32_t a = new_node(n.level(), n.k(), n.i(), n.r());
  const std::int32_t b = new_node(n.level(), n.k(), n.i(), n.r());
  Node na = load(a, "PUTBTR"), nb = load(b, "PUTBTR");
  copy_entries(n, 1, keep, na);
  copy_entries(n, keep + 1, cnt, nb);
  save(na);
  save(nb);
  n.w[0] = n.level() + 1;
  n.w[1] = 0;
  std::vector<std::int32_t> e(n.k() + 2, svc::LOWINT());
  e[n.k() + 1] = a;
  insert_entry(n, 0, e.data());
  std::copy(nb.w.begin() + kNodeHeader, nb.w.begin() + kNodeHeader + n.k() + 1, e.begin());
  e[n.k() + 1] = b;
  insert_entry(n, 1, e.data());
  save(n);
  INSTWL(kNameNodeType, 4, 3, root, a);
  INSTWL(kNameNodeType, 4, 3, a, b);
}

void split_node(std::int32_t root, const std::vector<Step>& path, int lvl) {
  Node n = load(path[lvl].node, "PUTBTR");
  const int cnt = n.count(), keep = (cnt + 1) / 2;
  const std::int32_t fresh = new_node(n.level(), n.k(), n.i(), n.r());
  Node nf = load(fresh, "PUTBTR");
  copy_entries(n, keep + 1, cnt, nf);
  n.w[1] = keep;
  save(nf);
  save(n);
  Node parent = load(path[lvl - 1].node, "PUTBTR");
  int m = path[lvl - 1].pos;
  while (m >= 1 && parent.child(m) != n.ptr) --m;
  if (m < 1) SystemError("PUTBTR");
  std::vector<std::int32_t> e(parent.k() + 2);
  std::copy(nf.w.begin() + kNodeHeader, nf.w.begin() + kNodeHeader + n.k() + 1, e.begin());
  e[parent.k() + 1] = fresh;
  insert_entry(parent, m, e.data());
  save(parent);
  INSTWL(kNameNodeType, 4, 3, root, fresh);
}

void PUTBTR(std::int32_t root, const std::vector<std::int32_t>& key,
            const std::vector<std::int32_t>& ints) {
  std::vector<Step> path;
  for (;;) {
    SRCBTR(root, key, -1, path);
    bool split = false;
    for (int lvl = static_cast<int>(path.size()) - 1; lvl >= 0; --lvl) {
      if (load(path[lvl].node, "PUTBTR").count() < kMaxEntries) break;
      split = true;
      if (lvl == 0) {
        split_root(root);
        break;
      }
      split_node(root, path, lvl);
    }
    if (!split) break;
  }
  Node leaf = load(path.back().node, "PUTBTR");
  const int pos = path.back().pos;
  std::vector<std::int32_t> e(leaf.width(), 0);
  std::copy(key.begin(), key.end(), e.begin());
  std::int32_t seq = 1;
  if (pos >= 1 && std::equal(key.begin(), key.end(), leaf.w.begin() + leaf.at(pos)))
    seq = leaf.seq(pos) + 1;
  e[leaf.k()] = seq;
  std::copy(ints.begin(), ints.end(), e.begin() + leaf.k() + 1);
  insert_entry(leaf, pos, e.data());
  save(leaf);
}

bool holds_lowint(const Node& n, int m) {
  for (int j = 0; j <= n.k(); ++j) {
    if (n.w[n.at(m) + j] != svc::LOWINT()) return false;
  }
  return true;
}

void remove_at(const std::vector<Step>& path, int lvl, int pos) {
  Node n = load(path[lvl].node, "DELBTR");
  const int width = n.width();
  std::vector<std::int32_t> removed(n.w.begin() + n.at(pos), n.w.begin() + n.at(pos) + width);
  std::copy(n.w.begin() + n.at(pos + 1), n.w.begin() + n.at(n.count() + 1),
            n.w.begin() + n.at(pos));
  --n.w[1];
  if (n.count() == 0) {
    if (lvl == 0) {
      n.w[0] = 1;
      save(n);
      return;
    }
    REMTWL(kNameNodeType, 4, 3, n.ptr);
    DELDAT(kNameNodeType, n.ptr);
    remove_at(path, lvl - 1, path[lvl - 1].pos);
    return;
  }
  if (pos == 1 && n.level() > 1) {
    bool leftmost = true;
    for (int j = 0; j < lvl; ++j) leftmost = leftmost && path[j].pos == 1;
    if (leftmost) std::copy(removed.begin(), removed.begin() + n.k() + 1, n.w.begin() + n.at(1));
  }
  save(n);
  if (pos != 1) return;
  // The node's new first key goes up into its parent's entry while that entry is a first one.
  for (int l = lvl; l > 0; --l) {
    const Node child = load(path[l].node, "DELBTR");
    Node parent = load(path[l - 1].node, "DELBTR");
    const int m = path[l - 1].pos;
    if (!holds_lowint(parent, m)) {
      std::copy(child.w.begin() + kNodeHeader, child.w.begin() + kNodeHeader + child.k() + 1,
                parent.w.begin() + parent.at(m));
      save(parent);
    }
    if (l - 1 == 0 || m != 1) break;
  }
}

void DELBTR(std::int32_t root, const std::vector<std::int32_t>& key, std::int32_t seq) {
  std::vector<Step> path;
  if (!SRCBTR(root, key, seq, path)) return;
  remove_at(path, static_cast<int>(path.size()) - 1, path.back().pos);
}

std::int32_t tree_root() { return GPTNXT(kNameNodeType, 1); }

using NameEntry = SizedData;

NameEntry fetch_entry(std::int32_t entry, std::string_view routine) {
  return FetchSized(kNameEntryType, entry, routine);
}

// The first N characters of NAME, blank-padded to whole words.
std::string padded(std::string_view name, int n) {
  std::string s(static_cast<std::size_t>((std::max(n, 0) + 3) / 4 * 4), ' ');
  for (int j = 0; j < n && j < static_cast<int>(name.size()); ++j) s[j] = name[j];
  return s;
}

bool same_name(std::int32_t entry, std::string_view name, int n) {
  const NameEntry e = fetch_entry(entry, "GPENAM");
  std::int32_t stored = 0;
  GEINVA(e.pos, 0, e.size, stored);
  if (stored != n) return false;
  std::string want = padded(name, n);
  svc::CNVCAS(want, "Upper");
  for (int g = 0; 4 * g < static_cast<int>(want.size()); ++g) {
    std::int32_t word = 0;
    GEINVA(e.pos, 5 + g, e.size, word);
    std::string have(4, ' ');
    svc::INTCH4(word, have);
    svc::CNVCAS(have, "Upper");
    if (have != want.substr(4 * g, 4)) return false;
  }
  return true;
}

}  // namespace

void NTPNAM(std::string_view /*text*/, int& status) {
  NEWTYP(kNameEntryType, 2, 1, 1, 0, 0, 0, 0, status);
  STACHK(status, "NTPNAM");
  int ignored = 0;
  NEWTYP(kNameNodeType, 2, 1, 1, 0, 0, 0, 0, ignored);
  (void)new_node(1, 1, 1, 0);
}

void GPENAM(std::string_view name, int n, std::int32_t& entry, std::int32_t& second) {
  entry = NULPTR();
  second = 0;
  std::int32_t k = 0;
  svc::NAMKEY(padded(name, n), n, k);
  const std::vector<std::int32_t> key{k};
  const std::int32_t root = tree_root();
  std::int32_t seq = 0;
  std::vector<std::int32_t> ints;
  if (!GETBTR(root, key, 0, seq, ints)) return;
  for (;;) {
    if (same_name(ints[0], name, n)) {
      entry = ints[0];
      return;
    }
    if (!GETPRV(root, key, seq, seq, ints)) return;
  }
}

void NEWNAM(std::string_view name, int n, std::int32_t& entry, std::int32_t& second,
            int& status) {
  status = 0;
  GPENAM(name, n, entry, second);
  if (entry != NULPTR()) return;
  const int size = (std::max(n, 0) + 3) / 4 + 5;
  const std::int32_t p = NEWDAT(kNameEntryType, size, status);
  if (status < 0) {
    TPGMSG(-4);
    svc::MSGINT(size);
    SystemError("NEWNAM");
  }
  if (status > 0) {
    entry = -1;
    return;
  }
  const NameEntry e = fetch_entry(p, "NEWNAM");
  const std::string text = padded(name, n);
  for (int g = 0; 4 * g < static_cast<int>(text.size()); ++g)
    PUINVA(e.pos, 5 + g, e.size, svc::CH4INT(std::string_view(text).substr(4 * g, 4)));
  std::int32_t k = 0;
  svc::NAMKEY(text, n, k);
  PUINVA(e.pos, 3, e.size, NULPTR());
  PUINVA(e.pos, 2, e.size, NULPTR());
  PUINVA(e.pos, 1, e.size, -1);
  PUINVA(e.pos, 0, e.size, n);
  PUINVA(e.pos, 4, e.size, k);
  PUTBTR(tree_root(), {k}, {p});
  entry = p;
}

void GNAMP(std::int32_t entry, std::int32_t& ivalue, std::int32_t& pointer) {
  const NameEntry e = fetch_entry(entry, "GNAMP");
  GEINVA(e.pos, 1, e.size, ivalue);
  GEINVA(e.pos, 2, e.size, pointer);
}

void PNAMP(std::int32_t entry, std::int32_t ivalue, std::int32_t pointer) {
  const NameEntry e = fetch_entry(entry, "PNAMP");
  PUINVA(e.pos, 1, e.size, ivalue);
  PUINVA(e.pos, 2, e.size, pointer);
}

void DELNAM(std::int32_t entry) {
  const NameEntry e = fetch_entry(entry, "DELNAM");
  std::int32_t k = 0;
  GEINVA(e.pos, 4, e.size, k);
  const std::vector<std::int32_t> key{k};
  const std::int32_t root = tree_root();
  std::int32_t seq = 0;
  std::vector<std::int32_t> ints;
  if (GETBTR(root, key, 0, seq, ints)) {
    for (;;) {
      if (ints[0] == entry) {
        DELBTR(root, key, seq);
        DELDAT(kNameEntryType, entry);
        return;
      }
      if (!GETPRV(root, key, seq, seq, ints)) SystemError("DELNAM");
    }
  }
  SystemError("DELNAM");
}

namespace {

// Whether entry A of leaf N comes before its entry B by (key words, sequence).
bool before(const Node& n, int a, int b) {
  for (int j = 0; j <= n.k(); ++j) {
    const std::int32_t x = n.w[n.at(a) + j], y = n.w[n.at(b) + j];
    if (x != y) return x < y;
  }
  return false;
}

}  // namespace

// Every name entry of the current directory is found again through the tree and leads to the
// instance it names (a read-only walk; damage ends in the store's system error). LIMIT bounds
// the entries walked.
void CheckNames(int limit) {
  // Every node: the shape NTPNAM gives the tree (look-ups compare one key word and take the
  // entry from the one integer); each child of a node above the lowest level a node that holds,
  // one level lower and not empty (a node left empty by deletions goes; only the root may be
  // empty); the entries of the lowest level ascend, and each leads to a name entry (a new entry
  // of the same key takes the next sequence). Its children are handed to MORE.
  auto check = [](const Node& n, std::vector<std::int32_t>* more) {
    if (n.k() != 1 || n.i() != 1 || n.r() != 0) SystemError("CHKNAM");
    for (int m = 1; m <= n.count(); ++m) {
      if (n.level() > 1) {
        const Node child = load(n.child(m), "CHKNAM");
        if (child.level() != n.level() - 1 || child.count() < 1) SystemError("CHKNAM");
        if (more != nullptr) more->push_back(child.ptr);
      } else {
        if (n.seq(m) < 1 || n.seq(m) == std::numeric_limits<std::int32_t>::max()) SystemError("CHKNAM");
        if (m > 1 && !before(n, m - 1, m)) SystemError("CHKNAM");
        (void)fetch_entry(n.w[n.at(m) + n.k() + 1], "CHKNAM");
      }
    }
  };
  // The nodes every look-up may reach, down from the root (an empty tree still has one), and
  // every other node of the type.
  std::vector<std::int32_t> reach{tree_root()};
  std::set<std::int32_t> checked;
  for (int walked = 0; walked < limit && !reach.empty(); ++walked) {
    const std::int32_t node = reach.back();
    reach.pop_back();
    if (checked.insert(node).second) check(load(node, "CHKNAM"), &reach);
  }
  std::int32_t p = 1;
  for (int walked = 0; walked < limit && (p = GPTNXT(kNameNodeType, p)) != NULPTR(); ++walked)
    if (!checked.contains(p)) check(load(p, "CHKNAM"), nullptr);
  p = 1;
  for (int walked = 0; walked < limit && (p = GPTNXT(kNameEntryType, p)) != NULPTR(); ++walked) {
    const NameEntry e = fetch_entry(p, "CHKNAM");
    std::int32_t n = 0;
    GEINVA(e.pos, 0, e.size, n);
    if (n < 1 || n > 8) SystemError("CHKNAM");
    std::string name;
    for (int g = 0; 4 * g < n; ++g) {
      std::int32_t word = 0;
      GEINVA(fetch_entry(p, "CHKNAM").pos, 5 + g, e.size, word);
      std::string have(4, ' ');
      svc::INTCH4(word, have);
      name += have;
    }
    std::int32_t found = 0, second = 0;
    GPENAM(name, n, found, second);
    // The instance it names (its type and pointer), once it names one.
    std::int32_t type = 0, pointer = NULPTR();
    GNAMP(p, type, pointer);
    if (pointer != NULPTR()) {
      PoolPos pos = 0;
      int size = 0;
      BUFDAT(type, pointer, pos, size);
    }
  }
}

}  // namespace store
