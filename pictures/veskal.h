// VESKAL, the keyed record tables: ordered in-memory tables of fixed-size records under keys of
// NKEY 32-bit words, kept as a balanced multiway tree of 22-entry nodes. The caller owns one
// handle word T (0: no table; every routine does nothing on it); header and nodes are word areas
// of the memory service (store/memarea.h) named by their handles, never by address.
#pragma once

#include <cstdint>
#include <span>

namespace pic {

// Search ordinals that select among records under one key (a positive value is that ordinal).
inline constexpr int kOrdAny = 0, kOrdAfterKey = -1, kOrdBeforeKey = -2;

// Creates an empty table (header and one empty leaf as root) in T; UNIQUE nonzero refuses a
// second record under a key. CAPACITY 0 selects the node capacity 22 (the only one); UNUSED is
// ignored. T stays 0 when no memory can be had or NKEY is below 1 or NDATA below 0.
void TBLNEW(std::int32_t& t, int nkey, int ndata, int unique, int capacity, int unused);
// Frees every node and the header; T = 0.
void TBLDEL(std::int32_t& t);
// Inserts a record (KEY of NKEY words, DATA of NDATA words); STATUS 1 inserted, 0 refused (a
// key already in a unique table, or no memory for a node split).
void TBLINS(std::int32_t t, std::span<const std::int32_t> key,
            std::span<const std::int32_t> data, int& status);
// Finds (KEY, ORD) (ORD below 0 taken as 0, which finds the last record under KEY); STATUS 1 with
// ORD and DATA returned, else 0.
void TBLGET(std::int32_t t, std::span<const std::int32_t> key, int& ord,
            std::span<std::int32_t> data, int& status);
// The first record: KEY, ORD, DATA returned and STATUS 1; 0 for an empty table.
void TBLFST(std::int32_t t, std::span<std::int32_t> key, int& ord, std::span<std::int32_t> data,
            int& status);
// The record after (KEY, ORD) replaces KEY, ORD, DATA, STATUS 1; 0 after the last. ORD 0 (or
// below) steps past every record under KEY.
void TBLNXT(std::int32_t t, std::span<std::int32_t> key, int& ord, std::span<std::int32_t> data,
            int& status);
// Removes (KEY, ORD); a record not found leaves the table unchanged.
void TBLREM(std::int32_t t, std::span<const std::int32_t> key, int ord);
// Searches down from the root and keeps the path: NODE is the leaf, POS the position of the
// record found (FOUND 1) or the one it would follow (FOUND 0).
void TBLSRC(std::int32_t t, std::span<const std::int32_t> key, int ord, std::int32_t& node,
            int& pos, int& found);
// RESULT: the sign of (KEY, ORD) minus the entry (ENTRY_KEY, ENTRY_ORD) over NKEY words.
void TBLCMP(std::span<const std::int32_t> entry_key, int entry_ord,
            std::span<const std::int32_t> key, int ord, int nkey, int& result);

// Areas come from this allocator (store::IMEMAL unless a test puts another in).
using TableAllocator = std::int32_t (*)(std::int64_t n, std::int32_t& area);
void veskal_set_allocator(TableAllocator allocate);
// Default allocator and an empty search path (for tests).
void veskal_reset_for_tests();

}  // namespace pic
