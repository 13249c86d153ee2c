// Data types and data instances: the type entries of a directory, the data space of a type
// with its list head and deleted instances, the sorted key indexes, and the value access.
//
// Instance of a type with a header, from its pointer p (word numbers of the data space):
//   p             extent: words to the next instance (its own total for the last); negative
//                 while deleted
//   p+1, p+2      list: previous and next instance (bit 2)
//   then          data size (bit 0), own pointer (bit 1), one word per search key
//   then          the data words
// Pointer 1 is the list head [extent 5, last, first, first free class, last appended].
// Invariants:
// 1. An instance never crosses a data record (16384 words).
// 2. Key index entries 1..C-X are the live instances in ascending key order; C-X+1..C are the
//    deleted ones, in key 1's index ascending by extent. While a batch of new instances is open
//    (bruvik_keys.cpp) the batch's entries stand unsorted after the others until it is merged.
// 3. Without keys the deleted instances hang in size classes from head word 4, ascending
//    extent; each class chains its equal-extent instances through word 4.
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "services/teluma.h"
#include "store/bruvik_state.h"

namespace store {
namespace detail {

void FNDTYP(std::int32_t type, bool& found, int& index, int& status) {
  auto& s = S();
  found = false;
  index = 0;
  if (s.cur_buf == 0) {
    issue(-35);
    status = -35;
    return;
  }
  const int n = dw(kDirTypeCount);
  const int c = s.last_type_index;
  if (c >= 0 && c < n && te(c, kTeType) == type) {
    found = true;
    index = c;
    return;
  }
  int lo = 0, hi = n;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (te(mid, kTeType) < type) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  index = lo;
  if (lo < n && te(lo, kTeType) == type) {
    found = true;
    s.last_type_index = lo;
  }
}

void GTRNGE(int index, int k, int& first, int& last, std::int64_t& extent,
            std::int32_t& created, std::int32_t& deleted) {
  const int start = index == 0 ? dw(kDirFirstSlot) : te(index - 1, kTeSlotEnd);
  const int end = te(index, kTeSlotEnd) - 1;
  const int slots = end - start + 1;
  const std::int32_t w = te(index, kTeWords);
  const int d = w >= 1 ? (w - 1) / kRecordWords + 1 : 0;
  const int keys = (te(index, kTeAttr) >> 4) & 63;
  created = te(index, kTeCreated);
  deleted = te(index, kTeDeleted);
  if (k == 0) {
    first = start + slots - d;
    last = end;
    extent = w;
  } else if (k >= 1 && k <= keys) {
    const int kk = (slots - d) / keys;
    first = start + (k - 1) * kk;
    last = start + k * kk - 1;
    extent = 2 * static_cast<std::int64_t>(created);
  } else {
    fatal("GTRNGE", -27);
  }
}

void INSREC(int index, int d, int d_new, int k, int k_new, int keys, int& status) {
  auto& s = S();
  status = 0;
  const int g = (k_new - k) * keys + (d_new - d);
  if (g == 0) return;
  if (g < 0) fatal("INSREC", -25);
  if (dw(kDirLastWord) + g > kRecordWords) {
    issue(-12);
    status = -12;
    return;
  }
  const int unit = s.unit[s.cur_buf];
  std::vector<std::int32_t> made;
  for (int i = 0; i < g; ++i) {
    std::int64_t rec = 0;
    int b = 0, mb = 0, st = 0;
    PoolPos p = 0, mp = 0;
    CREREC(unit, rec, s.cur_buf, b, p, mb, mp, st);
    if (st != 0) {
      for (auto r : made) DELREC(unit, r);
      status = st;
      return;
    }
    made.push_back(static_cast<std::int32_t>(rec));
  }
  const int start = index == 0 ? dw(kDirFirstSlot) : te(index - 1, kTeSlotEnd);
  const int end = te(index, kTeSlotEnd);  // one past the type's last slot
  move_slots("INSREC", end, dw(kDirLastWord), g);
  const int ntypes = dw(kDirTypeCount);
  for (int j = index; j < ntypes; ++j) te(j, kTeSlotEnd) += g;
  dw(kDirLastWord) += g;
  // Rebuild: each key group gets its new records at its end, then the data group.
  std::vector<std::int32_t> old(end - start);
  for (int i = 0; i < end - start; ++i) old[i] = dw(start + i);
  std::vector<std::int32_t> rebuilt;
  std::size_t next_new = 0, next_old = 0;
  for (int key = 0; key < keys; ++key) {
    for (int i = 0; i < k; ++i) rebuilt.push_back(old[next_old++]);
    for (int i = k; i < k_new; ++i) rebuilt.push_back(made[next_new++]);
  }
  for (int i = 0; i < d; ++i) rebuilt.push_back(old[next_old++]);
  for (int i = d; i < d_new; ++i) rebuilt.push_back(made[next_new++]);
  if (start + static_cast<int>(rebuilt.size()) != te(index, kTeSlotEnd)) fatal("INSREC", -25);
  for (std::size_t i = 0; i < rebuilt.size(); ++i) {
    const int w = start + static_cast<int>(i);
    dw(w) = rebuilt[i];
    if (rebuilt[i] < 0) {
      const int b = -rebuilt[i];
      if (b > s.nbuf || s.owner[b] != s.cur_buf) fatal("INSREC", -6);
      s.slot[b] = w;
    }
  }
  s.changed[s.cur_buf] = 1;
}

}  // namespace detail

using namespace detail;

namespace {

// What a type's attribute word says about its instances.
struct TypeLayout {
  int index = 0;
  std::int32_t type = 0;
  std::int32_t attr = 0;
  int keys = 0;
  bool size_word = false, ptr_check = false, list = false, header = false;
  int off_size = 0, off_ptr = 0, off_keys = 0;  // offsets from the pointer
  int data_off = 0;                             // 1 + header words after the extent
};

TypeLayout layout(int index) {
  TypeLayout t;
  t.index = index;
  t.type = te(index, kTeType);
  t.attr = te(index, kTeAttr);
  t.size_word = (t.attr & 1) != 0;
  t.ptr_check = (t.attr & 2) != 0;
  t.list = (t.attr & 4) != 0;
  t.keys = (t.attr >> 4) & 63;
  t.header = t.size_word || t.ptr_check || t.list || t.keys > 0;
  int off = 1 + (t.list ? 2 : 0);
  t.off_size = off;
  off += t.size_word ? 1 : 0;
  t.off_ptr = off;
  off += t.ptr_check ? 1 : 0;
  t.off_keys = off;
  off += t.keys;
  t.data_off = t.header ? off : 0;
  return t;
}

// Pool position of data-space word W of the type (through its data records): the data group
// of GTRNGE, worked out here on every access since creation moves it.
PoolPos data_pos(int index, std::int64_t w, int& buffer) {
  const int end = te(index, kTeSlotEnd) - 1;
  const std::int32_t words = te(index, kTeWords);
  const int d = words >= 1 ? (words - 1) / kRecordWords + 1 : 0;
  return data_word(w, end + 1 - d, end, words, buffer);
}

// The pool words of P .. P + N - 1 of the data space when they lie in one of its records and
// in the words in use (an instance never crosses a record), else null: then the words are read
// one by one, with the checks of each access.
const std::int32_t* instance_words(int index, std::int64_t p, int n) {
  const std::int32_t words = te(index, kTeWords);
  if (p < 1 || p + n - 1 > words || (p - 1) / kRecordWords != (p + n - 2) / kRecordWords)
    return nullptr;
  int b = 0;
  return &pw(data_pos(index, p, b));
}

std::int32_t rd(int index, std::int64_t w) {
  int b = 0;
  return pw(data_pos(index, w, b));
}

void wr(int index, std::int64_t w, std::int32_t v) {
  int b = 0;
  const PoolPos p = data_pos(index, w, b);
  pw(p) = v;
  S().changed[b] = 1;
}

// The live entry of key K holding pointer P with value V.
std::int64_t find_entry(std::string_view routine, const TypeLayout& t, int k, std::int64_t live,
                        std::int32_t v, std::int32_t p) {
  std::int64_t n = last_at_most(t.index, k, 1, live, v);
  const Group g = key_group(t.index, k);
  while (n >= 1) {
    std::int32_t value = 0, ptr = 0;
    get_entry(g, n, value, ptr);
    if (value != v) break;
    if (ptr == p) return n;
    --n;
  }
  fail(routine, 1, -17, t.type, 0, 1);
}

// Common checks of an operation naming a live instance.
void check_live(std::string_view routine, const TypeLayout& t, std::int32_t p) {
  const std::int32_t w = te(t.index, kTeWords);
  if (p < 1 || p > w || (t.header && p == 1)) fail(routine, 1, -20, t.type, p, 2);
  if (rd(t.index, p) < 0) fail(routine, 1, -19, t.type, p, 2);
  if (t.ptr_check && rd(t.index, p + t.off_ptr) != p) fail(routine, 1, -20, t.type, p, 2);
}

// The store's state check (ENTRY its call number), then TYPE's entry in the current
// directory; false (status set) when there is no current directory.
bool check_and_find_type(std::int32_t type, int& entry, bool& found, int& index, int& status) {
  ABCHEC(entry);
  status = 0;
  FNDTYP(type, found, index, status);
  return status == 0;
}

// The type's layout, or a fatal -9; false (status set) when there is no current directory.
bool find_layout(std::string_view routine, std::int32_t type, TypeLayout& t, int& status) {
  bool found = false;
  int index = 0;
  status = 0;
  FNDTYP(type, found, index, status);
  if (status != 0) return false;
  if (!found) fail(routine, 1, -9, type, 0, 1);
  t = layout(index);
  return true;
}

// Packing of four characters a word, the first in the high-order byte, each taken as a signed
// byte, and its exact inverse.
std::int32_t pack4(const char* c) {
  std::int64_t v = 0;
  for (int i = 0; i < 4; ++i) v = v * 256 + static_cast<signed char>(c[i]);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

void unpack4(std::int32_t word, char* c) {
  std::int64_t v = word;
  for (int i = 3; i >= 0; --i) {
    const auto low = static_cast<signed char>(static_cast<std::uint8_t>(v & 0xff));
    c[i] = static_cast<char>(low);
    v = (v - low) / 256;
  }
}

void check_value(std::string_view routine, PoolPos pos, int offset, int size, std::int64_t words) {
  auto& s = S();
  int entry = 0;
  ABCHEC(entry);
  const std::int64_t first = pos + offset;
  const std::int64_t b = pos >= 1 ? (pos - 1) / kRecordWords + 1 : 0;
  // No words moved touch nothing, so only the offset is checked for them.
  if (offset < 0 || offset + words > size || b < 1 || b > s.nbuf ||
      (words > 0 && (first + words - 2) / kRecordWords + 1 != b)) {
    FPGMSG(-1);
    SystemError(routine);
  }
}

void mark(PoolPos pos) { S().changed[(pos - 1) / kRecordWords + 1] = 1; }

}  // namespace

void NEWTYP(std::int32_t type, int option, int f0, int f1, int f2, int f3, int keys, int split,
            int& status) {
  auto& s = S();
  int entry = 0;
  bool found = false;
  int index = 0;
  if (!check_and_find_type(type, entry, found, index, status)) return;
  if (found && option == 1) fail("NEWTYP", entry, -10, type, 0, 1);
  if (!found && option == 0) fail("NEWTYP", entry, -9, type, 0, 1);
  if (split != 0) fail("NEWTYP", entry, -8);
  if (keys < 0 || keys > 63) fail("NEWTYP", entry, -11, type, keys, 2);
  const std::int32_t attr = (f0 != 0 ? 1 : 0) + 2 * (f1 != 0 ? 1 : 0) + 4 * (f2 != 0 ? 1 : 0) +
                            8 * (f3 != 0 ? 1 : 0) + 16 * keys;
  if (found) {
    if (te(index, kTeAttr) != attr) fail("NEWTYP", entry, -13, type, 0, 1);
    return;
  }
  if (dw(kDirLastWord) + kEntryWords > kRecordWords) {
    issue(-12);
    status = -12;
    return;
  }
  flush_key_batch();  // the later type entries move
  const int n = dw(kDirTypeCount);
  for (int j = 0; j < n; ++j) te(j, kTeSlotEnd) += kEntryWords;
  const int at = entry_word(index);
  const int slot_start = dw(kDirSlotStart), last = dw(kDirLastWord);
  // The slot area moves first (with its buffer links), then the later entries as plain words.
  move_slots("NEWTYP", slot_start, last, kEntryWords);
  std::memmove(&dw(at + kEntryWords), &dw(at), sizeof(std::int32_t) * (slot_start - at));
  dw(kDirAfterTypes) += kEntryWords;
  dw(kDirSlotStart) += kEntryWords;
  dw(kDirLastWord) += kEntryWords;
  dw(kDirFirstSlot) += kEntryWords;
  for (int k = 0; k < kEntryWords; ++k) dw(at + k) = 0;
  dw(at + kTeType) = type;
  dw(at + kTeAttr) = attr;
  dw(at + kTeSlotEnd) = index == 0 ? dw(kDirFirstSlot) : te(index - 1, kTeSlotEnd);
  dw(kDirTypeCount) = n + 1;
  s.changed[s.cur_buf] = 1;
  s.last_type_index = index;
}

void INFTYP(std::int32_t type, int& not_found, std::array<bool, 4>& flags, int& keys,
            int& status) {
  int entry = 0;
  bool found = false;
  int index = 0;
  if (!check_and_find_type(type, entry, found, index, status)) return;
  not_found = found ? 0 : 1;
  if (!found) return;
  const std::int32_t attr = te(index, kTeAttr);
  for (int i = 0; i < 4; ++i) flags[i] = ((attr >> i) & 1) != 0;
  keys = (attr >> 4) & 63;
}

std::int32_t NEWDAT(std::int32_t type, int size, int& status) {
  auto& s = S();
  int entry = 0;
  ABCHEC(entry);
  TypeLayout t;
  if (!find_layout("NEWDAT", type, t, status)) return -1;
  const int ix = t.index;
  const std::int64_t total =
      t.header ? std::max<std::int64_t>(static_cast<std::int64_t>(t.data_off) + size, 4) : size;
  if (size < 1 || size > kRecordWords || total > kRecordWords)
    fail("NEWDAT", entry, -14, type, size, 2);
  const int tw = static_cast<int>(total);
  std::int32_t ptr = -1;
  const bool batched = t.keys > 0 && batch_new_instance(ix, type, t.keys);

  // Reuse a deleted instance that is large enough.
  if (t.header && te(ix, kTeDeleted) >= 1) {
    const std::int32_t c = te(ix, kTeCreated), x = te(ix, kTeDeleted);
    if (t.keys == 0) {
      std::int64_t link = 4;  // the word that names the current class
      std::int32_t cls = rd(ix, link);
      for (std::int32_t guard = 0; cls != -1; ++guard) {
        if (cls < 2 || cls > te(ix, kTeWords) || guard > x) fail("NEWDAT", entry, -37, type, 0, 1);
        const std::int32_t ext = rd(ix, cls);
        if (ext >= 0) fail("NEWDAT", entry, -37, type, 0, 1);
        if (-ext >= tw) {
          const std::int32_t same = rd(ix, cls + 3), next_class = rd(ix, cls + 2);
          if (same != -1) {
            if (same < 2 || same > te(ix, kTeWords)) fail("NEWDAT", entry, -37, type, 0, 1);
            wr(ix, same + 2, next_class);
            wr(ix, link, same);
          } else {
            wr(ix, link, next_class);
          }
          wr(ix, cls, -ext);
          ptr = cls;
          break;
        }
        link = cls + 2;
        cls = rd(ix, link);
      }
    } else {
      const std::int64_t live = c - x;
      const std::int64_t j = last_at_most(ix, 1, live + 1, c, tw - 1) + 1;
      if (j <= c) {
        std::int32_t v = 0, p = 0;
        get_entry(ix, 1, j, v, p);
        if (p < 2 || p > te(ix, kTeWords) || rd(ix, p) >= 0) fail("NEWDAT", entry, -37, type, 0, 1);
        wr(ix, p, -rd(ix, p));
        for (int k = 1; k <= t.keys; ++k) move_entry(ix, k, j, live + 1);
        ptr = p;
      }
    }
    if (ptr != -1) te(ix, kTeDeleted) -= 1;
  }

  // Append at the end of the data space.
  if (ptr == -1) {
    const std::int32_t w = te(ix, kTeWords), c = te(ix, kTeCreated);
    std::int64_t start = w;
    const bool first_record = t.header && w == 0;
    if (first_record) start = 5;  // after the list head
    if (start / kRecordWords != (start + tw - 1) / kRecordWords)
      start = (start + tw - 1) / kRecordWords * kRecordWords;
    const std::int64_t new_w = start + tw;
    const int slots = te(ix, kTeSlotEnd) - (ix == 0 ? dw(kDirFirstSlot) : te(ix - 1, kTeSlotEnd));
    const int d = w >= 1 ? (w - 1) / kRecordWords + 1 : 0;
    const int d_new = std::max<int>(d, static_cast<int>((new_w - 1) / kRecordWords + 1));
    const int k = t.keys > 0 ? (slots - d) / t.keys : 0;
    const int k_new = t.keys > 0 ? std::max(k, (2 * c + 1) / kRecordWords + 1) : 0;
    int st = 0;
    INSREC(ix, d, d_new, k, k_new, t.keys, st);
    if (st != 0) {
      issue(-34);
      status = st;
      return -1;
    }
    if (first_record) {
      te(ix, kTeWords) = 5;
      const std::int32_t head[5] = {5, 1, 1, -1, 1};
      for (int i = 0; i < 5; ++i) wr(ix, 1 + i, head[i]);
    }
    ptr = static_cast<std::int32_t>(start + 1);
    te(ix, kTeWords) = static_cast<std::int32_t>(new_w);
    te(ix, kTeCreated) = c + 1;
    if (t.header) {
      wr(ix, ptr, tw);
      const std::int32_t before = rd(ix, 5);
      const std::int32_t ext = rd(ix, before);
      const std::int32_t dist = ptr - before;
      wr(ix, before, ext < 0 ? -dist : dist);
      wr(ix, 5, ptr);
    }
    const std::int32_t live = te(ix, kTeCreated) - te(ix, kTeDeleted);
    for (int key = 1; key <= t.keys; ++key) move_entry(ix, key, c + 1, live);
  }

  s.changed[s.cur_buf] = 1;
  int b = 0;
  const PoolPos ipos = data_pos(ix, ptr, b);
  if (t.header && pw(ipos) < 0) fail("NEWDAT", entry, -37, type, 0, 1);
  FIXREC(b);
  if (t.list) {
    const std::int32_t last = rd(ix, 2);
    if (rd(ix, last + 2) != 1) fail("NEWDAT", entry, -15, type, 0, 1);
    wr(ix, last + 2, ptr);
    wr(ix, ptr + 1, last);
    wr(ix, ptr + 2, 1);
    wr(ix, 2, ptr);
  }
  if (t.size_word) wr(ix, ptr + t.off_size, size);
  if (t.ptr_check) wr(ix, ptr + t.off_ptr, ptr);
  if (t.keys > 0) {
    const std::int32_t live = te(ix, kTeCreated) - te(ix, kTeDeleted);
    std::array<std::int32_t, 64> values{};
    for (int key = 1; key <= t.keys; ++key) {
      std::int32_t value = 1, p = 0;
      if (live > 1 && batched) {
        value = batch_next_value(key);
      } else if (live > 1) {
        get_entry(ix, key, live - 1, value, p);
        if (value == std::numeric_limits<std::int32_t>::max()) mark_unsorted(type);
        ++value;
      }
      put_entry(ix, key, live, value, ptr);
      wr(ix, ptr + t.off_keys + key - 1, value);
      values[static_cast<std::size_t>(key - 1)] = value;
    }
    if (batched) batch_add(ptr, std::span(values).first(static_cast<std::size_t>(t.keys)));
  }
  RELREC(b, 0);
  const PoolPos dpos = data_pos(ix, ptr, b) + t.data_off;
  std::memset(&pw(dpos), 0, sizeof(std::int32_t) * size);
  s.changed[b] = 1;
  return ptr;
}

void DELDAT(std::int32_t type, std::int32_t pointer) {
  auto& s = S();
  int entry = 0;
  ABCHEC(entry);
  TypeLayout t;
  int status = 0;
  if (!find_layout("DELDAT", type, t, status)) return;
  const int ix = t.index;
  if (batch_holds(ix)) flush_key_batch();
  if (!t.header) fail("DELDAT", entry, -16, type, 0, 1);
  check_live("DELDAT", t, pointer);
  const std::int32_t p = pointer;
  int b = 0;
  PoolPos ipos = data_pos(ix, p, b);
  const std::int32_t e = pw(ipos);
  // The extent reaches the next instance, which starts no later than the next record.
  if (e < 4 || (p - 1) / kRecordWords != (static_cast<std::int64_t>(p) + e - 2) / kRecordWords)
    fail("DELDAT", entry, -20, type, p, 2);
  FIXREC(b);
  wr(ix, p, -e);
  if (t.list) {
    const std::int32_t prev = rd(ix, p + 1), next = rd(ix, p + 2);
    if (rd(ix, next + 1) != p || rd(ix, prev + 2) != p) fail("DELDAT", entry, -15, type, 0, 1);
    wr(ix, prev + 2, next);
    wr(ix, next + 1, prev);
  }
  const std::int32_t c = te(ix, kTeCreated), x = te(ix, kTeDeleted);
  const std::int64_t live = c - x;
  std::int64_t dest = 0;
  for (int key = 1; key <= t.keys; ++key) {
    const std::int32_t kv = rd(ix, p + t.off_keys + key - 1);
    const std::int64_t q = find_entry("DELDAT", t, key, live, kv, p);
    if (key == 1) dest = last_at_most(ix, 1, live + 1, c, e - 1);
    move_entry(ix, key, q, dest);
    put_entry(ix, key, dest, key == 1 ? e : kv + 1, p);
  }
  ipos = data_pos(ix, p, b);
  std::memset(&pw(ipos + 1), 0, sizeof(std::int32_t) * (e - 1));
  s.changed[b] = 1;
  te(ix, kTeDeleted) = x + 1;
  s.changed[s.cur_buf] = 1;
  if (t.keys == 0) {
    std::int64_t link = 4;
    std::int32_t cls = rd(ix, link);
    for (std::int32_t guard = 0; cls != -1 && -rd(ix, cls) < e; ++guard) {
      if (guard > x) fail("DELDAT", entry, -37, type, 0, 1);
      link = cls + 2;
      cls = rd(ix, link);
    }
    if (cls != -1 && -rd(ix, cls) == e) {
      wr(ix, p + 3, rd(ix, cls + 3));
      wr(ix, cls + 3, p);
    } else {
      wr(ix, p + 2, cls);
      wr(ix, p + 3, -1);
      wr(ix, link, p);
    }
    wr(ix, p + 1, e);
  }
  RELREC(b, 0);
}

void CNGKEY(std::int32_t type, std::int32_t pointer, int key, std::int32_t value) {
  int entry = 0;
  ABCHEC(entry);
  TypeLayout t;
  int status = 0;
  if (!find_layout("CNGKEY", type, t, status)) return;
  const int ix = t.index;
  if (key < 1 || key > t.keys) fail("CNGKEY", entry, -36, type, 0, 1);
  check_live("CNGKEY", t, pointer);
  const std::int64_t kw = pointer + t.off_keys + key - 1;
  const std::int32_t old = rd(ix, kw);
  wr(ix, kw, value);
  if (batch_holds(ix)) {
    if (batch_change(pointer, key, old, value)) return;
    flush_key_batch();  // an instance made before the batch: its entry moves now
  }
  const std::int64_t live = te(ix, kTeCreated) - te(ix, kTeDeleted);
  const std::int64_t q = find_entry("CNGKEY", t, key, live, old, pointer);
  std::int64_t place = last_at_most(ix, key, 1, live, value);
  if (place < q) ++place;
  move_entry(ix, key, q, place);
  put_entry(ix, key, place, value, pointer);
}

void BUFDAT(std::int32_t type, std::int32_t pointer, PoolPos& pos, int& size) {
  int entry = 0;
  ABCHEC(entry);
  size = -1;
  pos = 0;
  TypeLayout t;
  int status = 0;
  if (!find_layout("BUFDAT", type, t, status)) return;
  const int ix = t.index;
  const std::int32_t w = te(ix, kTeWords);
  if (pointer < 1 || pointer > w || (t.header && pointer == 1))
    fail("BUFDAT", entry, -20, type, pointer, 2);
  int b = 0;
  const PoolPos p = data_pos(ix, pointer, b);
  if (!t.header) {
    pos = p;
    return;
  }
  if (pw(p) < 0) fail("BUFDAT", entry, -19, type, pointer, 2);
  if (t.ptr_check && pw(p + t.off_ptr) != pointer) fail("BUFDAT", entry, -20, type, pointer, 2);
  if (t.size_word) size = pw(p + t.off_size);
  pos = p + t.data_off;
}

// ---- Value access ----

namespace {

void get_word(std::string_view routine, PoolPos pos, int offset, int size, std::int32_t& value) {
  check_value(routine, pos, offset, size, 1);
  value = pw(pos + offset);
}

void put_word(std::string_view routine, PoolPos pos, int offset, int size, std::int32_t value) {
  check_value(routine, pos, offset, size, 1);
  pw(pos + offset) = value;
  mark(pos + offset);
}

}  // namespace

// Integers and 4-byte integers are the same 32-bit word here.
void GEINVA(PoolPos pos, int offset, int size, std::int32_t& value) {
  get_word("GEINVA", pos, offset, size, value);
}
void PUINVA(PoolPos pos, int offset, int size, std::int32_t value) {
  put_word("PUINVA", pos, offset, size, value);
}
void GEI4VA(PoolPos pos, int offset, int size, std::int32_t& value) {
  get_word("GEI4VA", pos, offset, size, value);
}
void PUI4VA(PoolPos pos, int offset, int size, std::int32_t value) {
  put_word("PUI4VA", pos, offset, size, value);
}

void GEREVA(PoolPos pos, int offset, int size, float& value) {
  std::int32_t w = 0;
  get_word("GEREVA", pos, offset, size, w);
  value = std::bit_cast<float>(w);
}
void PUREVA(PoolPos pos, int offset, int size, float value) {
  put_word("PUREVA", pos, offset, size, std::bit_cast<std::int32_t>(value));
}

void GEINAR(PoolPos pos, int offset, int size, std::span<std::int32_t> values) {
  check_value("GEINAR", pos, offset, size, static_cast<std::int64_t>(values.size()));
  if (!values.empty()) std::memcpy(values.data(), &pw(pos + offset), 4 * values.size());
}

void PUINAR(PoolPos pos, int offset, int size, std::span<const std::int32_t> values) {
  check_value("PUINAR", pos, offset, size, static_cast<std::int64_t>(values.size()));
  if (values.empty()) return;
  std::memcpy(&pw(pos + offset), values.data(), 4 * values.size());
  mark(pos + offset);
}

void GEREAR(PoolPos pos, int offset, int size, std::span<float> values) {
  check_value("GEREAR", pos, offset, size, static_cast<std::int64_t>(values.size()));
  if (!values.empty()) std::memcpy(values.data(), &pw(pos + offset), 4 * values.size());
}

void PUREAR(PoolPos pos, int offset, int size, std::span<const float> values) {
  check_value("PUREAR", pos, offset, size, static_cast<std::int64_t>(values.size()));
  if (values.empty()) return;
  std::memcpy(&pw(pos + offset), values.data(), 4 * values.size());
  mark(pos + offset);
}

void GECHVA(PoolPos pos, int offset, int size, std::string& text, int n) {
  const int words = std::max(n - 1, 0) / 4 + 1;
  check_value("GECHVA", pos, offset, size, words);
  if (text.empty()) text.assign(std::max(n, 0), ' ');
  std::fill(text.begin(), text.end(), ' ');
  for (int w = 0; w < words && 4 * static_cast<std::size_t>(w) < text.size(); ++w) {
    char c[4];
    unpack4(pw(pos + offset + w), c);
    for (int i = 0; i < 4 && 4 * static_cast<std::size_t>(w) + i < text.size(); ++i)
      text[4 * w + i] = c[i];
  }
}

void PUCHVA(PoolPos pos, int offset, int size, std::string_view text, int n) {
  const int words = std::max(n - 1, 0) / 4 + 1;
  check_value("PUCHVA", pos, offset, size, words);
  for (int w = 0; w < words; ++w) {
    char c[4];
    for (int i = 0; i < 4; ++i) {
      const std::size_t k = 4 * static_cast<std::size_t>(w) + i;
      c[i] = k < text.size() ? text[k] : ' ';
    }
    pw(pos + offset + w) = pack4(c);
  }
  mark(pos + offset);
}

// ---- Walks ----

void ANTDAT(std::int32_t type, int& count) {
  int entry = 0;
  ABCHEC(entry);
  count = 0;
  if (S().cur_buf == 0) return;
  TypeLayout t;
  int status = 0;
  if (!find_layout("ANTDAT", type, t, status)) return;
  count = te(t.index, kTeCreated) - te(t.index, kTeDeleted);
}

std::int32_t GPTNXT(std::int32_t type, std::int32_t pointer) {
  int entry = 0;
  ABCHEC(entry);
  if (S().cur_buf == 0) return -1;
  TypeLayout t;
  int status = 0;
  if (!find_layout("GPTNXT", type, t, status)) return -1;
  const int ix = t.index;
  if (!t.header) fail("GPTNXT", entry, -16, type, 0, 1);
  const std::int32_t w = te(ix, kTeWords);
  if (pointer != 1 && (pointer < 1 || pointer > w)) fail("GPTNXT", entry, -20, type, pointer, 2);
  if (w == 0) return -1;
  // An instance's extent and pointer-check words are read in its record at once.
  const int head = t.ptr_check ? t.off_ptr + 1 : 1;
  std::int64_t cand = 0;
  if (pointer == 1) {
    // The first instance follows the list head by the head's extent (5, unless the first
    // instance did not fit in the rest of the first record), so at least 5 and inside the data
    // space; anything else is damage.
    const std::int64_t head_extent = std::abs(static_cast<std::int64_t>(rd(ix, 1)));
    if (head_extent < 5 || head_extent >= w) fail("GPTNXT", entry, -20, type, pointer, 2);
    cand = 1 + head_extent;
  } else if (const std::int32_t* q = instance_words(ix, pointer, head)) {
    if (q[0] < 0) fail("GPTNXT", 1, -19, type, pointer, 2);
    if (t.ptr_check && q[t.off_ptr] != pointer) fail("GPTNXT", 1, -20, type, pointer, 2);
    cand = pointer + static_cast<std::int64_t>(q[0]);
  } else {
    check_live("GPTNXT", t, pointer);
    cand = pointer + static_cast<std::int64_t>(rd(ix, pointer));
  }
  std::int32_t e = 0;
  const std::int32_t* q = nullptr;
  while (cand <= w) {
    q = instance_words(ix, cand, head);
    e = q ? q[0] : rd(ix, cand);
    if (e >= 0) break;
    cand -= e;
  }
  if (cand > w) return -1;
  if (e == 0) fail("GPTNXT", entry, -20, type, static_cast<std::int32_t>(cand), 2);
  const auto p = static_cast<std::int32_t>(cand);
  if (t.ptr_check && (q ? q[t.off_ptr] : rd(ix, p + t.off_ptr)) != p)
    fail("GPTNXT", entry, -20, type, p, 2);
  return p;
}

namespace {

// The checks GPTSEQ and GPTKEY share; false when the walk gives -1 at once.
bool keyed_walk(std::string_view routine, std::int32_t type, int key, TypeLayout& t,
                std::int64_t& live) {
  int entry = 0;
  ABCHEC(entry);
  if (S().cur_buf == 0) return false;
  int status = 0;
  if (!find_layout(routine, type, t, status)) return false;
  if (key < 1 || key > t.keys) fail(routine, entry, -36, type, 0, 1);
  if (batch_holds(t.index)) flush_key_batch();
  live = te(t.index, kTeCreated) - te(t.index, kTeDeleted);
  return true;
}

}  // namespace

std::int32_t GPTSEQ(std::int32_t type, int key, int rank, std::int32_t& value) {
  TypeLayout t;
  std::int64_t live = 0;
  if (!keyed_walk("GPTSEQ", type, key, t, live)) return -1;
  if (rank < 1 || rank > live) return -1;
  std::int32_t ptr = 0;
  get_entry(t.index, key, rank, value, ptr);
  return ptr;
}

std::int32_t GPTKEY(std::int32_t type, int key, std::int32_t value, int& rank) {
  TypeLayout t;
  std::int64_t live = 0;
  if (!keyed_walk("GPTKEY", type, key, t, live)) return -1;
  const std::int64_t n = last_at_most(t.index, key, 1, live, value);
  if (n < 1) return -1;
  std::int32_t v = 0, ptr = 0;
  get_entry(t.index, key, n, v, ptr);
  if (v != value) return -1;
  rank = static_cast<int>(n);
  return ptr;
}

namespace {

struct ListField {
  PoolPos pos = 0;
  int size = 0;
};

ListField list_instance(std::int32_t type, std::int32_t p) {
  ListField f;
  BUFDAT(type, p, f.pos, f.size);
  return f;
}

std::int32_t get_field(std::int32_t type, std::int32_t p, int field) {
  const ListField f = list_instance(type, p);
  std::int32_t v = 0;
  GEI4VA(f.pos, field, f.size, v);
  return v;
}

void put_field(std::int32_t type, std::int32_t p, int field, std::int32_t v) {
  const ListField f = list_instance(type, p);
  PUI4VA(f.pos, field, f.size, v);
}

[[noreturn]] void list_error(std::string_view routine, int n) {
  FAXMSG(n);
  SystemError(routine);
}

}  // namespace

void INSTWL(std::int32_t type, int next_field, int prev_field, std::int32_t anchor,
            std::int32_t fresh) {
  int entry = 0;
  ABCHEC(entry);
  const std::int32_t n = get_field(type, anchor, next_field);
  put_field(type, anchor, next_field, fresh);
  if (n != NULPTR()) {
    if (get_field(type, n, prev_field) != anchor) list_error("INSTWL", -1);
    put_field(type, n, prev_field, fresh);
  }
  if (get_field(type, fresh, prev_field) != NULPTR() ||
      get_field(type, fresh, next_field) != NULPTR())
    list_error("INSTWL", -2);
  put_field(type, fresh, prev_field, anchor);
  put_field(type, fresh, next_field, n);
}

void REMTWL(std::int32_t type, int next_field, int prev_field, std::int32_t p) {
  int entry = 0;
  ABCHEC(entry);
  const std::int32_t n = get_field(type, p, next_field);
  const std::int32_t v = get_field(type, p, prev_field);
  put_field(type, p, next_field, NULPTR());
  put_field(type, p, prev_field, NULPTR());
  if (v != NULPTR()) {
    if (get_field(type, v, next_field) != p) list_error("REMTWL", -1);
    put_field(type, v, next_field, n);
  }
  if (n != NULPTR()) {
    if (get_field(type, n, prev_field) != p) list_error("REMTWL", -1);
    put_field(type, n, prev_field, v);
  }
}

}  // namespace store
