// Ending the current superelements of the assigned files: RSEL73 releases the header entries of
// their data groups (the hierarchy groups HIERARCH and HSUPTRAN stay unless the release option
// says SPLIT), gives back the CD-arrays of temporary tables and leaves both files without a
// current superelement. RSELOP keeps the release option.
#pragma once

#include <cstdint>
#include <string_view>

namespace res {

// MODE "PUT" stores CODE (false); "GET" answers whether OPTION holds for the stored code
// ("SPLIT", "SPLIT+SUPER", "SPLIT+SUPER+MATRIX", "MATRIX", "SPLIT+MATRIX"), CODE the stored code
// for a known option text, else 0.
[[nodiscard]] bool RSELOP(std::string_view mode, std::string_view option, std::int64_t& code);
// STATUS 0; -7311 when a temporary table's CD-array cannot be given back; +1 passed on from the
// CD-array status table (an array not in use).
void RSEL73(int& status);
void resrel_reset_for_tests();

}  // namespace res
