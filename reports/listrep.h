// The listing reports of PRINT: the response variables (PRIRVA: one named instance, ALL, or the
// OVERVIEW of one line each), the stored time-series combinations (PRITSC) and general series
// (PRIGTS), and the element or node series of the results file (PRIETS). Each reads the stored
// instances through the application's table into the current result's work arrays.
#pragma once

#include <string_view>

namespace rep {

// MODE the print mode; NAME a key name (8 characters), "ALL" or "OVERVIEW". ALL_DIRECTIONS and
// DIRECTION: only all directions are printed (the PRINT handler passes 1 and 0.0). STOP is set
// to -1 when the user ended the report at a page break, else 0.
void PRIRVA(int mode, std::string_view name, int all_directions, float direction, int& stop);

// NAME a key name or "ALL"; MODE the print mode.
void PRITSC(std::string_view name, int mode);
void PRIGTS(std::string_view name, int mode);
// OWNER 1 the element series, 2 the node series of the current superelement.
void PRIETS(int owner, int mode);

}  // namespace rep
