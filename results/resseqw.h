// Writers of the sequential forms: PRES73's formatted and unformatted layouts and PTAB73's
// pointer-table information records (resseq.h has the layouts).
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "results/resseq.h"

namespace res::seq {

// Writes record REC (NWREC words; the caller's array holds LENREC) of IDGR on the sequential
// output F; LENREC comes back with the words taken when the record is cut (+7304).
template <class Real>
void put_sequential(FileSlot& f, std::string_view idgr, int nwrec, std::span<const Real> rec, int& lenrec, int& ierr);

// The information record of a pointer table (ITAB, NTAB) of IDGR on the sequential output F;
// IERR is changed only by a failed write.
void table_info(FileSlot& f, std::string_view idgr, std::array<int, 3> itab, int ntab, int& ierr);

}  // namespace res::seq
