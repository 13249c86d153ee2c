// The attribute elements of the metafile driver: each sent only when its value differs from the
// one last sent in the picture, the colour table, and the user and generated pattern tables.
// Only the metafile driver's own files include it.
#pragma once

#include <array>
#include <vector>

#include "devices/cgm/cgmstate.h"
#include "graphics/drvops.h"

namespace dev::cgm {

// Sets attribute KEY to VALUE: the element is written only when the value differs from the
// last sent.
void CGMATT(Att key, float value);
// PATTERN SIZE for a pattern of COLUMNS x ROWS cells, when it differs from the last sent.
void send_pattern_size(int columns, int rows);
// COLOUR TABLE from index FIRST with COLOURS (the header's defaults or a definition).
void colour_table_element(int first, const std::vector<Rgb>& colours);
// A colour index the metafile holds: above the maximum (or below 0) it is 1.
[[nodiscard]] int colour_of(int index);
// The colour pair P of the generated patterns: (0, 1), (0, 2), (1, 2), (0, 3), ... (6, 7).
[[nodiscard]] std::array<int, 2> colour_pair(int p);
// Defines generated pattern T + 8 from its bitmap in the colours A (clear bits) and B (set
// bits), the other way round for T above 12.
void CGMHPT(int t, int a, int b);
// Colour-table definitions from index FIRST; index 0 is the background of the next picture.
void CGMCTB(int first, gfx::Words rgb);
// A user pattern's definition, in one or more instructions: pattern index, columns, rows, then
// cell colour indices.
void CGMPAT(gfx::Words p);
// Ends an open user pattern, its missing cells given colour 0.
void end_pattern();

}  // namespace dev::cgm
