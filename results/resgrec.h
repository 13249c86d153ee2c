// The rest of a record of a sequential input file, for GREM73 and GREM73_D (resgrec.cpp).
#pragma once

#include <span>
#include <string_view>

#include "results/reslayer.h"

namespace res::seq {

// Continues the record at hand of the sequential input F (data group IDGR of record kind IREC)
// into ARRAY (NREC words); STATUS comes in with the lookup's status.
void grem_sequential(FileSlot& f, std::string_view idgr, int irec, int& nwr, int ipos, std::span<float> array,
                     int& nrec, int& status);
void grem_sequential(FileSlot& f, std::string_view idgr, int irec, int& nwr, int ipos, std::span<double> array,
                     int& nrec, int& status);

}  // namespace res::seq
