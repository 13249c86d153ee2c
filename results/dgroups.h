// Data groups: the predefined table of 200 rows (132 named, each with its type code
// 10 IREC + NREF) and the two lookups over the header-entry table. DGRLOC (readers) looks among
// the entries of the input file, then of the output file; DGRFND (writers) only among those of
// the output file, taking the type from another file's entry when the name is not predefined.
// Both: IERR 0 entry found (IND > 0), +7309 type known but no table, +7331 unknown name.
#pragma once

#include <string_view>

#include "results/reslayer.h"

namespace res {

inline constexpr int kPredefinedRows = 200;

// Reader's lookup of data group IDGR: input file first, then output file.
void DGRLOC(std::string_view idgr, int& ind, int& nref, int& irec, int& ierr);
// Writer's lookup of data group IDGR among the output file's entries.
void DGRFND(std::string_view idgr, int& ind, int& nref, int& irec, int& ierr);

// Row K (1..200) of the predefined table: its 8-character name and code.
struct PredefinedRow {
  std::string_view name;
  int code;
};
[[nodiscard]] PredefinedRow predefined_row(int k);

}  // namespace res
