// Names of data instances within a selection: name entries (type 190) of up to 8 characters
// (letter case ignored when found) reached through a balanced tree of nodes (type 191) keyed by
// NAMKEY. NTPNAM defines the types and an empty tree in the current directory; NEWNAM/GPENAM
// make and find a name; GNAMP/PNAMP read and write the two caller values; DELNAM deletes.
#pragma once

#include <cstdint>
#include <string_view>

namespace store {

inline constexpr std::int32_t kNameEntryType = 190;
inline constexpr std::int32_t kNameNodeType = 191;

// Defines types 190 and 191 (or checks them) and makes an empty name tree. TEXT is not used.
void NTPNAM(std::string_view text, int& status);
// The name entry of the first N characters of NAME (NULPTR when none); SECOND is always 0.
void GPENAM(std::string_view name, int n, std::int32_t& entry, std::int32_t& second);
// The same, made when missing (caller integer -1 and pointer NULPTR); ENTRY -1 with STATUS
// an I/O status when it cannot be made.
void NEWNAM(std::string_view name, int n, std::int32_t& entry, std::int32_t& second,
            int& status);
// The caller's integer and data-instance pointer kept in the entry.
void GNAMP(std::int32_t entry, std::int32_t& ivalue, std::int32_t& pointer);
void PNAMP(std::int32_t entry, std::int32_t ivalue, std::int32_t pointer);
// Deletes the name entry and its tree entry.
void DELNAM(std::int32_t entry);
// Finds every name entry of the current directory (at most LIMIT) again through the tree, and
// the instance each names; damage ends in the store's system error.
void CheckNames(int limit);

}  // namespace store
