// BRUVIK, the keyed data store: one direct-access file of 65536-byte records on a unit opened
// by the caller, holding directories of data types whose keyed data instances are reached by
// pointer, key or rank through a buffer pool. Start with BRUVIK once, then NITFIL (new file) or
// CURDIR (old file); read and write instance values at the pool position BUFDAT returns;
// SAVFIL/CLSFIL write back. Every error not returned as a status ends the run (MSGSYS).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace store {

// Words per file record (65536 bytes).
inline constexpr int kRecordWords = 16384;
// A pool position: the 1-based word index into the pool (buffer b holds words
// (b - 1) * 16384 + 1 .. b * 16384). Valid until the next store operation that may bring
// another record into the pool, unless the buffer is fixed with FIXBUF.
using PoolPos = std::int64_t;

// ---- Start-up, version, raw records ----
// Start-up with the byte sizes of INTEGER, INTEGER*2, INTEGER*4, REAL, REAL*4 and REAL*8, which
// must be 4, 4, 4, 4, 4 and 8. The pool is allocated at the first call of the run only; a later
// call resets its bookkeeping.
void BRUVIK(int b_integer, int b_integer2, int b_integer4, int b_real, int b_real4, int b_real8);
// The version routine: "BRUVIK", blank, "5.5-01", blank, blank, "10-FEB-2004".
void BRUVRS(std::string& name, std::string& title, std::string& version, std::string& update,
            std::string& fifth, std::string& date);
// One record of 16384 words to or from UNIT (words little-endian on disk); STATUS is the I/O
// status (0 done). A negative unit is a system error. AREA must hold 16384 words.
void WRIFIL(int unit, std::int64_t record, std::span<const std::int32_t> area, int& status);
void REAFIL(int unit, std::int64_t record, std::span<std::int32_t> area, int& status);

// ---- Buffer pool ----
// OPTION 1: COUNT (raised to 50) becomes the default buffer count; OPTION 2: COUNT = the buffer
// count to use (the "BUFFER" memory size / 65536, else the default 150; never below 50).
void FSSIZE(int option, int& count);
// Fix, release or mark changed the buffer holding the N words from pool position POS.
void FIXBUF(PoolPos pos, int n);
void RELBUF(PoolPos pos, int n);
void CNGBUF(PoolPos pos, int n);
// Writes back every changed buffer of every file; the buffers stay in the pool.
void SAVFIL();
// Writes back and forgets every buffer of UNIT (BACKUP must be -1); the unit itself stays open.
void CLSFIL(int unit, int backup);
// Forgets every buffer of UNIT without writing it back (a file refused after its open); the
// unit itself stays open.
void DropFileBuffers(int unit);

// ---- Damaged files ----
// Thrown by SystemError while a CheckScope lives: the file's contents are inconsistent.
struct FileDamaged {};
// While one lives, a system error of the store (the contents of a file found inconsistent)
// throws FileDamaged instead of ending the run, so a read-only walk of a file just opened can
// refuse it. Scopes do not nest.
class CheckScope {
 public:
  CheckScope();
  ~CheckScope();
  CheckScope(const CheckScope&) = delete;
  CheckScope& operator=(const CheckScope&) = delete;
};
// The store's system error: the message lines built so far and the end of the run (MSGSYS),
// or, inside a CheckScope, the lines dropped and FileDamaged thrown.
[[noreturn]] void SystemError(std::string_view routine);

// ---- Directories (BACKUP must be -1 in all of them) ----
// Starts a new file on UNIT: record 1 as a main directory not yet in use.
void NITFIL(int unit, int backup, int& status);
// A new directory with the caller's IDENTIFIER: its record number (1 for the first of a file),
// -1 on failure with STATUS set.
[[nodiscard]] std::int32_t NEWDIR(int unit, int backup, std::int32_t identifier, int& status);
// Makes DIRECTORY current; PREVIOUS and NEXT in the directory list, -1 for the main directory.
// STATUS: 0, -4 (not a directory), -38 (main directory not in use) or an I/O status; on failure
// the previously current directory stays current.
void CURDIR(int unit, int backup, std::int32_t directory, std::int32_t& identifier,
            std::int32_t& previous, std::int32_t& next, int& status);
// Deletes DIRECTORY with its types and instances; its records are reused by later creations.
void DELDIR(int unit, int backup, std::int32_t directory, int& status);

// ---- Data types and instances (in the current directory) ----
// Attribute flags: 0 size word, 1 pointer check, 2 two-way list, 3 kept only.
// OPTION 1 defines, 0 checks, 2 defines or checks TYPE with KEYS search keys (0..63); SPLIT
// must be 0. STATUS: 0, -12 directory overflow, -35 no current directory.
void NEWTYP(std::int32_t type, int option, int f0, int f1, int f2, int f3, int keys, int split,
            int& status);
// NOT_FOUND 1 when TYPE does not exist; else 0, its four attribute flags and its key count.
void INFTYP(std::int32_t type, int& not_found, std::array<bool, 4>& flags, int& keys,
            int& status);
// A new instance of SIZE data words (all 0; keys 1, 2, ... after the last live instance): its
// pointer, or -1 with STATUS -34 (no room), -35 (no current directory) or an I/O status.
[[nodiscard]] std::int32_t NEWDAT(std::int32_t type, int size, int& status);
void DELDAT(std::int32_t type, std::int32_t pointer);
// Changes search key KEY (from 1) of the instance; among equal values it goes after the others.
void CNGKEY(std::int32_t type, std::int32_t pointer, int key, std::int32_t value);
// Brings the instance into the pool: POS of its first data word and its data SIZE (-1 for a
// type without a size word).
void BUFDAT(std::int32_t type, std::int32_t pointer, PoolPos& pos, int& size);
// The null pointer.
[[nodiscard]] constexpr std::int32_t NULPTR() { return -1; }

// ---- Walks ----
// Live instances of TYPE (0 with no current directory).
void ANTDAT(std::int32_t type, int& count);
// The next live instance after POINTER in data-space order (POINTER 1: the first); -1 after
// the last.
[[nodiscard]] std::int32_t GPTNXT(std::int32_t type, std::int32_t pointer);
// The instance at RANK (from 1) in the order of key KEY, with its key VALUE; -1 outside.
[[nodiscard]] std::int32_t GPTSEQ(std::int32_t type, int key, int rank, std::int32_t& value);
// The last instance whose key KEY equals VALUE, with its RANK; -1 when none (RANK unchanged).
[[nodiscard]] std::int32_t GPTKEY(std::int32_t type, int key, std::int32_t value, int& rank);
// Caller-kept linear two-way lists through two 4-byte fields (word offsets into the data):
// INSTWL puts FRESH right after ANCHOR, REMTWL takes P out.
void INSTWL(std::int32_t type, int next_field, int prev_field, std::int32_t anchor,
            std::int32_t fresh);
void REMTWL(std::int32_t type, int next_field, int prev_field, std::int32_t p);

// ---- Value access at a pool position from BUFDAT ----
// OFFSET counts words from 0; SIZE is the number of words the caller allows (the instance's
// data size). Reaching beyond SIZE ends the run ("OUTSIDE RANGE OF DATA-INSTANCE.").
void GEINVA(PoolPos pos, int offset, int size, std::int32_t& value);
void PUINVA(PoolPos pos, int offset, int size, std::int32_t value);
void GEI4VA(PoolPos pos, int offset, int size, std::int32_t& value);
void PUI4VA(PoolPos pos, int offset, int size, std::int32_t value);
void GEREVA(PoolPos pos, int offset, int size, float& value);
void PUREVA(PoolPos pos, int offset, int size, float value);
// VALUES.size() words.
void GEINAR(PoolPos pos, int offset, int size, std::span<std::int32_t> values);
void PUINAR(PoolPos pos, int offset, int size, std::span<const std::int32_t> values);
void GEREAR(PoolPos pos, int offset, int size, std::span<float> values);
void PUREAR(PoolPos pos, int offset, int size, std::span<const float> values);
// A text of N characters in (max(N - 1, 0) / 4) + 1 words, four a word, the first character in
// the high-order byte. PUCHVA blank-pads beyond TEXT; GECHVA blanks TEXT (its size is its
// declared length) and unpacks whole words as far as TEXT is long.
void GECHVA(PoolPos pos, int offset, int size, std::string& text, int n);
void PUCHVA(PoolPos pos, int offset, int size, std::string_view text, int n);

// ---- Messages ----
// Put the text of message N (negative) of the store's table, of the value access table or of
// the caller-list table into the message buffer; an unknown number is an illegal use.
void FILMSG(int n);
void FPGMSG(int n);
void FAXMSG(int n);

// ---- For tests ----
// The number of pool buffers (0 before the first start-up).
[[nodiscard]] int BufferCount();
// Back to the state before the first start-up (the pool is freed).
void bruvik_reset_for_tests();

}  // namespace store
