// The second alternative-set server, for the SET command, SET GRAPHICS and the paper size of
// PLOT (ALTSEF), and the fetch of a stored definition by key name with its data type check
// (GETDAT).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace app {

// Alternative set -ISET: PROMPT (cut or padded to its size; empty: as it stands), ALTS resized
// to NALT entries (each ENTRY_LENGTH characters, 0: as they stand), IDEF the default position.
// An unknown set: NALT 0 with message -3 (severity 5). More than MAXALT alternatives: "NO. OF
// ALTERNATIVES TO LARGE" (severity 5) and the first MAXALT.
void ALTSEF(int iset, int maxalt, int& idef, std::string& prompt, std::vector<std::string>& alts,
            int& nalt, int entry_length = 0);

// Reads the definition named KEYWORD (1 to 8 characters: its size; else a system error) of
// data type ITYPE into the outputs of GETRES; KEYWORD receives the stored key name. ISTAT 0
// found and read, 1 no such name (no message), 2 the name holds another data type (warning).
void GETDAT(std::string& keyword, std::int32_t itype, std::string& text, int& ni, int& np,
            int& nr, std::span<std::int32_t> idata, std::span<float> pdata,
            std::span<float> rdata, int& istat);

}  // namespace app
