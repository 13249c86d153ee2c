// The program banner written at start-up on the output log: the word TALVO in block letters, the
// program name and title in a frame of stars, and the identification lines. The option chooses
// "NONE", "SHORT", "SHORT/SMALL", "NARROW", "NARROW/SMALL", "LONG"/"WIDE" or the batch default.
#pragma once

#include <string_view>

namespace svc {

// UPDATE: implementation update (10), NOTES: special notes (100), DATE: release date (11).
void BANNER(int unit, std::string_view name, std::string_view title, std::string_view version,
            std::string_view update, std::string_view notes, std::string_view date,
            std::string_view option);

}  // namespace svc
