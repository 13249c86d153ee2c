// The results layer's run-wide state: the ten results-file slots, the input and output slot,
// the print switch, the scratch CD-arrays of temporary pointer tables, the header-entry table
// (200 entries of 18 words, addressed by the header index IND = 18 (k - 1) + 1) and the work
// buffer; the status texts (EMSG73) and the report lines every routine of the layer writes.
// Status convention: 0 success, -(7300 + n) error n, +(7300 + n) condition n.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dov/dovpar.h"

namespace res {

using i64 = std::int64_t;

inline constexpr int kSlotCount = 10;
inline constexpr int kMaxEntries = 200;
inline constexpr int kEntryWords = 18;
inline constexpr int kWorkWords = 300;

// File-type words of a slot (11 characters).
inline constexpr std::string_view kAddressable = "KAVRIN     ";
inline constexpr std::string_view kFormatted = "FORMATTED  ";
inline constexpr std::string_view kUnformatted = "UNFORMATTED";

// Words of a header entry (1-based, as IND + w - 1).
namespace hw {
inline constexpr int IATAB = 1, IPTAB = 2, NWTAB = 3, NWALL = 4, IDSEQ = 5, IFTAB = 6, NRTAB = 7,
                     IPSEQ = 8, IOPTAB = 9, IHDTAB = 10, ISLTAB = 11, ISETAB = 12, NWTAB2 = 13,
                     NWTAB3 = 14, NWALL2 = 15, NWALL3 = 16, IDSEQ2 = 17, IDSEQ3 = 18;
}

struct FileSlot {
  i64 unit = 0;                          // sequential unit or MD-file number; 0 free
  std::string type = std::string(11, ' ');  // file-type word; blank free
  std::string record_name = std::string(8, ' ');
  i64 continuation = 0;                  // words per continuation record (unformatted)
  i64 superelement = -1;                 // current superelement; -1 none
  i64 field_width = 0;
  // Sequential input: the four values of the pending first line (value 1 also the words of a
  // record left unread, values 3 and 4 the next and the last line of a text record cut short)
  // and the same line's values as read in double precision.
  std::array<float, 4> ahead{};
  std::array<double, 4> line_values{};
};

struct LayerState {
  std::array<FileSlot, kSlotCount + 1> slot;  // 1..10
  i64 input = 0, output = 0;  // slot indices; 0 none
  i64 print = 0;
  bool first_call = true;
  i64 temp_cda = 0;           // CD-array of temporary tables of record kind 1
  i64 scratch_count = 0;      // scratch-array list: negative while lent
  std::array<i64, kSlotCount + 1> scratch{};
  std::array<i64, kSlotCount + 1> scratch_entry{};
  i64 scratch_current = 0;
  i64 header_source = 0;
  std::array<i64, kWorkWords> work{};
  // Header-entry table: entries 1..n in use; entry 0 exists with a blank name.
  i64 n = 0;
  std::array<std::string, kMaxEntries + 1> name;
  std::vector<i64> words = std::vector<i64>(kEntryWords * kMaxEntries + 1, 0);
  i64 loc_cache = 0, fnd_cache = 0;
  // By MD-file: the file OPEN73 created ("NEW") on it, while it is open; empty otherwise.
  std::array<std::string, 100> created;
  // By MD-file: the NEW open of the file it holds moved an older one to its ".bak".
  std::array<bool, 100> moved_aside{};
  // The precision (1 single, 2 double) of the addresses the last input-side keyword walk
  // found; an output-side walk of the same run reads its extension addresses with it.
  i64 walk_precision = 1;
  // Records read along a data group's chain since a read last started from its pointer
  // table; past twice the file's written length the chain loops.
  i64 chain_steps = 0;
  LayerState() { name.fill(std::string(8, ' ')); }
};

// The layer's one run-wide state.
[[nodiscard]] LayerState& layer();
// Back to the state before the first start (tests).
void reslayer_reset_for_tests();

// Word W (1..18) of the entry with header index IND.
[[nodiscard]] inline i64& HW(i64 ind, int w) { return layer().words[static_cast<std::size_t>(ind + w - 1)]; }
[[nodiscard]] inline i64 entry_of(i64 ind) { return (ind - 1) / kEntryWords + 1; }
[[nodiscard]] inline i64 index_of(i64 k) { return kEntryWords * (k - 1) + 1; }
[[nodiscard]] inline std::string& entry_name(i64 ind) { return layer().name[static_cast<std::size_t>(entry_of(ind))]; }

// The MD-file number of the input (output) slot when it holds an addressable file, else 0.
[[nodiscard]] i64 input_md();
[[nodiscard]] i64 output_md();
[[nodiscard]] bool output_addressable();

// NAME cut or blank-padded to 8 characters.
[[nodiscard]] std::string name8(std::string_view name);
// Blank-padded comparison of two names.
[[nodiscard]] bool same_name(std::string_view a, std::string_view b);

// Report lines on the data handling system's print unit.
void line(std::string_view text);
// " *** ERROR RETURN FROM name, ERROR FLAG =" with the status in 6 columns.
void error_return(std::string_view routine, int status);

// The text of STATUS into TEXT (its length kept; at least 36 characters are meaningful).
void EMSG73(int status, std::string& text);

// Text item of NAME into WORDS (count word first); T, the item's word count.
[[nodiscard]] int pack_name(std::string_view name, std::vector<std::int32_t>& words);
// The 8-character keyword of the item at WORDS[0] (blank when it is not sound).
[[nodiscard]] std::string unpack_name(std::vector<std::int32_t> words);

// A real read from a file as an integer, when it is finite and within 32-bit range.
[[nodiscard]] bool real_to_int(float value, i64& out);

}  // namespace res
