// The sorted key indexes of keyed types: their entries, the moves that keep them in order, and
// the batch that gathers the key entries of new instances and merges them in one pass.
//
// Rules of a batch (one at most, of one type of the current directory):
// 1. Entries 1..base of every key index of the type are the live entries placed before the
//    batch began, in ascending order of value and, among equal values, of placement; the batch
//    begins only on a type without deleted instances whose live entries were found in that
//    order (checked once a run per type).
// 2. Entries base + 1 .. base + m are the m instances made since, in creation order (ascending
//    pointers), each with its current value, and each key's time of placement kept in memory;
//    the instances' own key words always hold their values.
// 3. The merge gives every key index the order a placement at a time would have given: all
//    live entries by value, equal values in order of placement (an entry placed goes after the
//    equal ones). Every reader of an index (a look-up, a walk in key order, a deletion, a key
//    change of an older instance), a new type, a change of directory, a save and a close
//    merge first; so does a new instance whose largest key value is not known or would pass
//    the largest integer.
// 4. A new instance's key value is one above the largest live value: the sorted part's last
//    or the largest pending one (HI, held by HI_N entries; a change of the instance made last
//    can be taken back exactly through UNDO_*).
#include <algorithm>
#include <cstring>
#include <limits>

#include "store/bruvik_state.h"

namespace store::detail {

Group key_group(int index, int k) {
  Group g;
  std::int32_t c = 0, x = 0;
  GTRNGE(index, k, g.first, g.last, g.extent, c, x);
  return g;
}

PoolPos entry_pos(const Group& g, std::int64_t n, int& buffer) {
  return data_word(2 * (n - 1) + 1, g.first, g.last, g.extent, buffer);
}

void get_entry(const Group& g, std::int64_t n, std::int32_t& value, std::int32_t& ptr) {
  int b = 0;
  const PoolPos p = entry_pos(g, n, b);
  value = pw(p);
  ptr = pw(p + 1);
}

void put_entry(const Group& g, std::int64_t n, std::int32_t value, std::int32_t ptr) {
  int b = 0;
  const PoolPos p = entry_pos(g, n, b);
  pw(p) = value;
  pw(p + 1) = ptr;
  S().changed[b] = 1;
}

void get_entry(int index, int k, std::int64_t n, std::int32_t& value, std::int32_t& ptr) {
  get_entry(key_group(index, k), n, value, ptr);
}

void put_entry(int index, int k, std::int64_t n, std::int32_t value, std::int32_t ptr) {
  put_entry(key_group(index, k), n, value, ptr);
}

// Whole runs inside one record move at once.
void move_entry(int index, int k, std::int64_t from, std::int64_t to) {
  if (from == to) return;
  const Group g = key_group(index, k);
  std::int32_t value = 0, ptr = 0;
  get_entry(g, from, value, ptr);
  const int step = from < to ? 1 : -1;
  std::int64_t n = from;  // the hole
  while (n != to) {
    const std::int64_t src = n + step;
    const std::int64_t rec_n = (n - 1) / kEntriesPerRecord, rec_src = (src - 1) / kEntriesPerRecord;
    if (rec_n != rec_src) {
      std::int32_t v = 0, p = 0;
      get_entry(g, src, v, p);
      put_entry(g, n, v, p);
      n = src;
      continue;
    }
    // Run of entries in this record: holes n .. far, sources n+step .. far+step.
    const std::int64_t rec_first = rec_n * kEntriesPerRecord + 1;
    const std::int64_t rec_last = rec_first + kEntriesPerRecord - 1;
    std::int64_t far = step > 0 ? std::min(to, rec_last) - 1 : std::max(to, rec_first) + 1;
    // far is the last hole filled by this run (far + step is its source, inside the record).
    const std::int64_t count = (far - n) * step + 1;
    int b = 0;
    const std::int64_t low = std::min(n, far + step);
    const PoolPos p = entry_pos(g, low, b);
    if (step > 0) {
      std::memmove(&pw(p), &pw(p + 2), sizeof(std::int32_t) * 2 * count);
    } else {
      std::memmove(&pw(p + 2), &pw(p), sizeof(std::int32_t) * 2 * count);
    }
    S().changed[b] = 1;
    n = far + step;
  }
  put_entry(g, to, value, ptr);
}

std::int64_t last_at_most(int index, int k, std::int64_t low, std::int64_t high, std::int32_t v) {
  const Group g = key_group(index, k);
  std::int64_t lo = low, hi = high, result = low - 1;
  while (lo <= hi) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    std::int32_t value = 0, ptr = 0;
    get_entry(g, mid, value, ptr);
    if (value <= v) {
      result = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return result;
}


namespace {

// COUNT entries of G from entry N on, copied out of (or, WRITE, into) ENTRIES a record at a time.
void copy_entries(const Group& g, std::int64_t n, std::int64_t count, Entry* entries, bool write) {
  while (count > 0) {
    const std::int64_t run = std::min(count, kEntriesPerRecord - (n - 1) % kEntriesPerRecord);
    int b = 0;
    const PoolPos p = entry_pos(g, n, b);
    if (write) {
      std::memcpy(&pw(p), entries, sizeof(Entry) * static_cast<std::size_t>(run));
      S().changed[b] = 1;
    } else {
      std::memcpy(entries, &pw(p), sizeof(Entry) * static_cast<std::size_t>(run));
    }
    n += run;
    count -= run;
    entries += run;
  }
}

// Whether entries 1..LIVE of every key index of the type are in ascending order of value.
bool index_in_order(int index, int keys, std::int64_t live) {
  std::vector<Entry> chunk(static_cast<std::size_t>(std::min(live, kEntriesPerRecord)));
  for (int k = 1; k <= keys; ++k) {
    const Group g = key_group(index, k);
    std::int32_t last = std::numeric_limits<std::int32_t>::min();
    for (std::int64_t n = 1; n <= live;) {
      const std::int64_t run = std::min<std::int64_t>(live - n + 1, static_cast<std::int64_t>(chunk.size()));
      copy_entries(g, n, run, chunk.data(), false);
      for (std::int64_t i = 0; i < run; ++i) {
        if (chunk[static_cast<std::size_t>(i)].value < last) return false;
        last = chunk[static_cast<std::size_t>(i)].value;
      }
      n += run;
    }
  }
  return true;
}

// The order check of TYPE in the current directory's file, FRESH when it was not made yet.
CheckedType& checked(std::int32_t type, bool& fresh) {
  auto& s = S();
  const int unit = s.unit[s.cur_buf];
  const std::int64_t directory = s.record[s.cur_buf];
  fresh = false;
  for (CheckedType& c : s.checked_types) {
    if (c.unit == unit && c.directory == directory && c.type == type) return c;
  }
  fresh = true;
  return s.checked_types.emplace_back(CheckedType{unit, directory, type, false});
}

bool top_known(const KeyBatch& kb, int k) {
  return kb.pointers.empty() || kb.tops[static_cast<std::size_t>(k - 1)].hi_n > 0;
}

// The largest live value of key K (known, rule 4).
std::int32_t largest(const KeyBatch& kb, int k) {
  const KeyTop& t = kb.tops[static_cast<std::size_t>(k - 1)];
  if (t.hi_n <= 0) return t.sorted_hi;
  return t.sorted && t.sorted_hi > t.hi ? t.sorted_hi : t.hi;
}

// Adds VALUE to the pending values of T (OTHERS: how many other pending entries there are).
void add_pending(KeyTop& t, std::int32_t value, std::size_t others) {
  if (t.hi_n == 0 && others > 0) t.hi_n = -1;  // only an unknown rest could be empty here
  if (t.hi_n == 0 || (t.hi_n > 0 && value > t.hi)) {
    t.hi = value;
    t.hi_n = 1;
  } else if (t.hi_n > 0 && value == t.hi) {
    ++t.hi_n;
  }
}

}  // namespace

bool batch_holds(int index) {
  const KeyBatch& kb = S().batch;
  return kb.active && kb.index == index;
}

bool batch_new_instance(int index, std::int32_t type, int keys) {
  auto& s = S();
  KeyBatch& kb = s.batch;
  if (kb.active && kb.index != index) flush_key_batch();
  const std::int32_t c = te(index, kTeCreated), x = te(index, kTeDeleted);
  if (x != 0) {  // a deleted instance may be reused: its entry moves in the deleted part
    flush_key_batch();
    return false;
  }
  if (kb.active) {
    for (int k = 1; k <= keys; ++k) {
      if (!top_known(kb, k) || largest(kb, k) == std::numeric_limits<std::int32_t>::max()) {
        flush_key_batch();
        break;
      }
    }
  }
  if (kb.active) return true;
  bool fresh = false;
  CheckedType& known = checked(type, fresh);
  if (fresh) known.sorted = index_in_order(index, keys, c);
  if (!known.sorted) return false;
  kb.index = index;
  kb.keys = keys;
  kb.base = c;
  kb.pointers.clear();
  kb.placed.resize(static_cast<std::size_t>(keys));
  for (auto& p : kb.placed) p.clear();
  kb.tops.assign(static_cast<std::size_t>(keys), KeyTop{});
  for (int k = 1; k <= keys && c >= 1; ++k) {
    KeyTop& t = kb.tops[static_cast<std::size_t>(k - 1)];
    std::int32_t ptr = 0;
    get_entry(index, k, c, t.sorted_hi, ptr);
    t.sorted = true;
    if (t.sorted_hi == std::numeric_limits<std::int32_t>::max()) return false;
  }
  kb.active = true;
  return true;
}

std::int32_t batch_next_value(int k) { return largest(S().batch, k) + 1; }

void batch_add(std::int32_t ptr, std::span<const std::int32_t> values) {
  KeyBatch& kb = S().batch;
  const std::size_t slot = kb.pointers.size();
  kb.pointers.push_back(ptr);
  for (int k = 1; k <= kb.keys; ++k) {
    KeyTop& t = kb.tops[static_cast<std::size_t>(k - 1)];
    kb.placed[static_cast<std::size_t>(k - 1)].push_back(++kb.clock);
    t.undo_slot = static_cast<std::int64_t>(slot);
    t.undo_hi = t.hi;
    t.undo_n = t.hi_n;
    t.hi = values[static_cast<std::size_t>(k - 1)];  // above every live value
    t.hi_n = 1;
  }
}

bool batch_change(std::int32_t ptr, int k, std::int32_t old, std::int32_t value) {
  KeyBatch& kb = S().batch;
  const auto it = std::lower_bound(kb.pointers.begin(), kb.pointers.end(), ptr);
  if (it == kb.pointers.end() || *it != ptr) return false;
  const auto slot = static_cast<std::size_t>(it - kb.pointers.begin());
  const Group g = key_group(kb.index, k);
  const std::int64_t n = kb.base + 1 + static_cast<std::int64_t>(slot);
  std::int32_t v = 0, p = 0;
  get_entry(g, n, v, p);
  if (v != old || p != ptr) return false;  // not as the batch left it: the merge and the checks
  put_entry(g, n, value, ptr);
  kb.placed[static_cast<std::size_t>(k - 1)][slot] = ++kb.clock;
  KeyTop& t = kb.tops[static_cast<std::size_t>(k - 1)];
  const std::size_t others = kb.pointers.size() - 1;
  if (t.undo_slot == static_cast<std::int64_t>(slot)) {
    t.hi = t.undo_hi;  // the others are as they were when this instance was made
    t.hi_n = t.undo_n;
  } else {
    t.undo_slot = -1;
    if (t.hi_n > 0 && old == t.hi && --t.hi_n == 0) t.hi_n = others > 0 ? -1 : 0;
  }
  add_pending(t, value, others);
  return true;
}

void flush_key_batch() {
  KeyBatch& kb = S().batch;
  if (!kb.active) return;
  kb.active = false;
  const auto m = static_cast<std::int64_t>(kb.pointers.size());
  if (m == 0) return;
  struct Pending {
    Entry e;
    std::uint64_t placed;
  };
  std::vector<Entry> read(static_cast<std::size_t>(m)), sorted, merged;
  std::vector<Pending> pending(static_cast<std::size_t>(m));
  for (int k = 1; k <= kb.keys; ++k) {
    const Group g = key_group(kb.index, k);
    const auto& placed = kb.placed[static_cast<std::size_t>(k - 1)];
    copy_entries(g, kb.base + 1, m, read.data(), false);
    for (std::size_t i = 0; i < pending.size(); ++i) pending[i] = {read[i], placed[i]};
    const auto before = [](const Pending& a, const Pending& b) {
      return a.e.value != b.e.value ? a.e.value < b.e.value : a.placed < b.placed;
    };
    // Keys given in ascending order come in order already.
    if (!std::is_sorted(pending.begin(), pending.end(), before))
      std::sort(pending.begin(), pending.end(), before);
    // The sorted entries above the smallest pending value take part; those below stay.
    const std::int64_t from = last_at_most(kb.index, k, 1, kb.base, pending[0].e.value) + 1;
    sorted.resize(static_cast<std::size_t>(kb.base - from + 1));
    copy_entries(g, from, static_cast<std::int64_t>(sorted.size()), sorted.data(), false);
    merged.clear();
    std::size_t i = 0, j = 0;
    while (i < sorted.size() || j < pending.size()) {
      // On equal values the sorted part goes first: it was placed before the batch began.
      if (j == pending.size() || (i < sorted.size() && sorted[i].value <= pending[j].e.value)) {
        merged.push_back(sorted[i++]);
      } else {
        merged.push_back(pending[j++].e);
      }
    }
    copy_entries(g, from, static_cast<std::int64_t>(merged.size()), merged.data(), true);
  }
  kb.pointers.clear();
}

void mark_unsorted(std::int32_t type) {
  bool fresh = false;
  checked(type, fresh).sorted = false;
}

void forget_key_batches(int unit) {
  auto& s = S();
  if (s.batch.active && s.cur_buf != 0 && s.unit[s.cur_buf] == unit) {
    s.batch.active = false;
    s.batch.pointers.clear();
  }
  std::erase_if(s.checked_types, [unit](const CheckedType& c) { return c.unit == unit; });
}

}  // namespace store::detail
