// Word-area memory service of the keyed data store: areas of 32-bit words handed out as small
// integer handles (never addresses), so a handle may be kept in a stored word. IMEMAL/MEMALO
// allocate, MEMFRE frees, MEMWDS gives the words of a live area. Used by the buffer pool and by
// the picture module's keyed record tables.
#pragma once

#include <cstdint>
#include <span>

namespace store {

// Allocates an area of N words (all 0) and returns its handle, also stored in AREA; 0 when N is
// below 1 or no memory is left.
[[nodiscard]] std::int32_t IMEMAL(std::int64_t n, std::int32_t& area);
// The same as a subroutine.
void MEMALO(std::int64_t n, std::int32_t& area);
// Frees the area (a handle of 0 or one not handed out does nothing) and sets AREA to 0.
void MEMFRE(std::int32_t& area);
// The words of a live area; an empty span for 0 or a handle not handed out. The span stays
// valid until MEMFRE of that handle.
[[nodiscard]] std::span<std::int32_t> MEMWDS(std::int32_t area);

// Frees every area and forgets all handles (for tests).
void memarea_reset_for_tests();
// With KEEP, the largest area freed stays allocated and IMEMAL of the same size hands it out
// again, cleared: what a caller sees is as after a fresh allocation (for the fuzz targets).
void memarea_keep_freed_for_tests(bool keep);

}  // namespace store
