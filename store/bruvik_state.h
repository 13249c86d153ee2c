// Internal to the keyed data store: the one run-wide state of the BRUVIK module and the routines
// its source files share (record creation, pool fetches, type lookup, the error exit). Not for
// callers outside store/ (tests may use it).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "store/bruvik.h"

namespace store::detail {

// Directory header words (1-based word numbers of a directory record).
inline constexpr int kDirFreeChain = 1;    // main: first free record, -1 none
inline constexpr int kDirAfterTypes = 2;
inline constexpr int kDirSlotStart = 3;
inline constexpr int kDirLastWord = 4;
inline constexpr int kDirPrev = 5;
inline constexpr int kDirNext = 6;
inline constexpr int kDirIdent = 7;        // 8203 main, else the record number
inline constexpr int kDirCaller = 8;
inline constexpr int kDirHighest = 9;      // main: highest record number of the file
inline constexpr int kDirTypeCount = 10;   // -1: main directory not in use
inline constexpr int kDirFirstSlot = 11;
inline constexpr int kDirFirstEntry = 12;
inline constexpr int kEntryWords = 9;
inline constexpr std::int32_t kMainIdent = 8203;

// Words of a type entry (offsets from its first word).
inline constexpr int kTeType = 0, kTeAttr = 1, kTeCreated = 2, kTeDeleted = 4, kTeWords = 6,
                     kTeSlotEnd = 8;

// Owner kinds of a buffer.
inline constexpr int kOwnerDirectory = 0;
inline constexpr int kOwnerNone = -2;

// Key changes of the new instances of one keyed type, gathered until its key indexes are next
// read (rules in bruvik_keys.cpp).
struct KeyTop {
  bool sorted = false;         // the sorted part holds an entry
  std::int32_t sorted_hi = 0;  // the value of its last entry
  std::int32_t hi = 0;         // the largest pending value
  std::int64_t hi_n = 0;       // pending entries holding it; 0 none pending, -1 not known
  std::int64_t undo_slot = -1; // the pending entry whose value HI and HI_N leave out as UNDO_*
  std::int32_t undo_hi = 0;
  std::int64_t undo_n = 0;
};

struct KeyBatch {
  bool active = false;
  int index = 0;  // the type's entry in the current directory
  int keys = 0;
  std::int64_t base = 0;                // index entries 1..base: sorted, placed before the rest
  std::vector<std::int32_t> pointers;   // the pending instances, entries base + 1 .., ascending
  std::vector<std::vector<std::uint64_t>> placed;  // per key and pending entry: when placed
  std::vector<KeyTop> tops;             // per key
  std::uint64_t clock = 0;
};

// A keyed type whose live index entries were checked to be in order this run.
struct CheckedType {
  int unit = 0;
  std::int64_t directory = 0;
  std::int32_t type = 0;
  bool sorted = false;
};

struct BruvikState {
  bool entered = false;
  bool checking = false;  // a CheckScope lives: system errors throw FileDamaged
  bool started = false;
  int last_error = 0;
  int default_buffers = 150;

  // Pool: nbuf buffers of 16384 words in one word area; per-buffer arrays are 1-based.
  int nbuf = 0;
  std::int32_t pool_area = 0;
  std::int32_t* pool = nullptr;  // pool word p (1-based) is pool[p - 1]
  std::vector<int> unit, owner, slot, fix;
  std::vector<std::int64_t> record;
  std::vector<char> changed;
  // Order list: positions 1..F-1 fixed, F..U in use, U+1..N free; where[b] is b's position.
  std::vector<int> order, where;
  int first_unfixed = 1;  // F
  int last_used = 0;      // U
  std::int32_t seed = 1;

  // Current directory: its buffer (0 none) and unit.
  int cur_buf = 0;

  // Type lookup cache: the entry index found last time.
  int last_type_index = -1;

  KeyBatch batch;
  std::vector<CheckedType> checked_types;
};

// The module's one state. Every word access goes through it, so it is one object made before
// the program starts (constinit) rather than a function-local static, whose guard would be
// tested on each access.
constinit inline BruvikState bruvik_state{};
inline BruvikState& S() { return bruvik_state; }

// ---- Pool word access ----
inline std::int32_t& pw(PoolPos p) { return S().pool[p - 1]; }
inline PoolPos buf_pos(int b) { return static_cast<PoolPos>(b - 1) * kRecordWords + 1; }
// Word K (1-based) of the record in buffer B.
inline std::int32_t& bw(int b, int k) { return pw(buf_pos(b) + k - 1); }
// Word K of the current directory.
inline std::int32_t& dw(int k) { return bw(S().cur_buf, k); }

// ---- Entry check and errors ----
// Entry check of every operation; ENTRY receives the old entered flag.
void ABCHEC(int& entry);
// The checking build's check of the pool's rules (nothing otherwise).
void CheckPoolRules();
// Common error exit after the message is in the buffer: a plain error (entry 0) or the system
// error under ROUTINE.
void FILERR(std::string_view routine, int entry, int n);
// The message N with up to two integer fields, then FILERR.
[[noreturn]] void fail(std::string_view routine, int entry, int n, std::int64_t f1 = 0, std::int64_t f2 = 0,
          int nfields = 0);
// The message N (with the I/O status line when IOS is not 0) issued as an error (severity 2).
void issue(int n, int ios = 0);
// A system error under ROUTINE with message N.
[[noreturn]] void fatal(std::string_view routine, int n);

// ---- Records and pool ----
void CREREC(int unit, std::int64_t& recno, int owner, int& buffer, PoolPos& pos, int& main_buf,
            PoolPos& main_pos, int& status);
void DELREC(int unit, std::int64_t recno);
// MODE 0: read failures return in MODE (I/O status, -4 wrong identification); else fatal.
void GFIREC(int unit, std::int64_t recno, int owner, int& buffer, PoolPos& pos, int& mode);
void GDAREC(std::int64_t w, int first_slot, int last_slot, std::int64_t words_in_use,
            PoolPos& pos, int& buffer);
void FREBUF(int option, int& buffer, PoolPos& pos);
// GDAREC's result: the pool position of word W of a data space with slots FIRST..LAST and
// WORDS in use, its buffer in BUFFER. A slot that already names a buffer of the current
// directory is followed here; anything else (a record to fetch, a word out of range, links
// that do not agree) goes through GDAREC itself, with its messages.
inline PoolPos data_word(std::int64_t w, int first_slot, int last_slot, std::int64_t words,
                         int& buffer) {
  auto& s = S();
  if (w >= 1 && w <= words) {
    const std::int64_t i = (w - 1) / kRecordWords;
    const std::int64_t slot = first_slot + i;
    if (slot <= last_slot) {
      const std::int32_t v = dw(static_cast<int>(slot));
      const int b = -v;
      if (v < 0 && b <= s.nbuf && s.owner[b] == s.cur_buf && s.slot[b] == slot) {
        buffer = b;
        return buf_pos(b) + (w - i * kRecordWords) - 1;
      }
    }
  }
  PoolPos pos = 0;
  GDAREC(w, first_slot, last_slot, words, pos, buffer);
  return pos;
}
void FIXREC(int b);
void RELREC(int b, int force);
void SAVDIR(int b, PoolPos pos);
[[nodiscard]] int RANIDX(int low, int high, std::int32_t& seed);
[[nodiscard]] float RANNUM(std::int32_t& seed);
// Resets buffer B to hold no record (unit -1, record -1, owner -2, slot -1, unchanged).
void clear_buffer(int b);
// Forgets every buffer of UNIT without writing it (and the current directory when it is one).
void forget_unit(int unit);
// The buffer holding record RECNO of UNIT, 0 when none.
[[nodiscard]] int find_buffer(int unit, std::int64_t recno);
// Moves the slot words FROM..TO of the current directory by DELTA words (up when positive) and
// updates the slot numbers of the buffers they name.
void move_slots(std::string_view routine, int from, int to, int delta);

// ---- Key indexes (bruvik_keys.cpp) ----
// Entries (value, pointer) of key K of a type, numbered from 1, 8192 per record; a group is the
// key's slot range, worked out once per operation (it moves only in INSREC).
struct Group {
  int first = 0, last = 0;
  std::int64_t extent = 0;
};
struct Entry {  // two words as the index holds them
  std::int32_t value, ptr;
};
inline constexpr std::int64_t kEntriesPerRecord = kRecordWords / 2;
[[nodiscard]] Group key_group(int index, int k);
PoolPos entry_pos(const Group& g, std::int64_t n, int& buffer);
void get_entry(const Group& g, std::int64_t n, std::int32_t& value, std::int32_t& ptr);
void put_entry(const Group& g, std::int64_t n, std::int32_t value, std::int32_t ptr);
void get_entry(int index, int k, std::int64_t n, std::int32_t& value, std::int32_t& ptr);
void put_entry(int index, int k, std::int64_t n, std::int32_t value, std::int32_t ptr);
// Moves entry FROM of key K's index to TO; the entries between shift one place towards FROM.
void move_entry(int index, int k, std::int64_t from, std::int64_t to);
// The last entry among LOW..HIGH whose value is at most V (LOW - 1 when none), by bisection.
[[nodiscard]] std::int64_t last_at_most(int index, int k, std::int64_t low, std::int64_t high,
                                        std::int32_t v);
// The batch of the type at INDEX of the current directory for its next instance: true when
// the instance's key entries may be gathered (started or continued), false when they go
// straight into place (an earlier batch merged first).
[[nodiscard]] bool batch_new_instance(int index, std::int32_t type, int keys);
// The value a new instance gets for key K of the batch: one above the largest live value.
[[nodiscard]] std::int32_t batch_next_value(int k);
// The new instance PTR with the values its keys got is in the batch.
void batch_add(std::int32_t ptr, std::span<const std::int32_t> values);
// Key K of the batched instance PTR changes from OLD to VALUE: true when the batch took it.
[[nodiscard]] bool batch_change(std::int32_t ptr, int k, std::int32_t old, std::int32_t value);
// Puts the gathered entries into place (nothing without a batch). Every reader of a key index
// calls it first.
void flush_key_batch();
// True while a batch holds the type at INDEX.
[[nodiscard]] bool batch_holds(int index);
// The eager way gave key K of the type an index out of order (a value wrapped past the
// largest integer): it is never batched again this run.
void mark_unsorted(std::int32_t type);
// Forgets the batch (unmerged) and the order checks of the files on UNIT.
void forget_key_batches(int unit);

// ---- Types ----
// Finds TYPE in the current directory: FOUND, and INDEX the entry (0-based) or the index at
// which a new entry belongs. STATUS -35 when there is no current directory.
void FNDTYP(std::int32_t type, bool& found, int& index, int& status);
// Word number of entry INDEX's first word in the current directory.
inline int entry_word(int index) { return kDirFirstEntry + kEntryWords * index; }
inline std::int32_t& te(int index, int field) { return dw(entry_word(index) + field); }
void GTRNGE(int index, int k, int& first, int& last, std::int64_t& extent, std::int32_t& created,
            std::int32_t& deleted);
void INSREC(int index, int d, int d_new, int k, int k_new, int keys, int& status);

}  // namespace store::detail
