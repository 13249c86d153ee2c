// DIVO: ties a new data base to the results it works on. CMDREA asks for the results file
// (DUXOPR: a direct-access results file opened as it is, or time-series tables imported into
// one), lets the user choose a superelement, makes its selection current and records the file
// in it; CNTTSR names the series of that superelement in the data base. An old data base's
// open calls CMDREA with "OLD": it makes a selection current and re-opens its results file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace app {

// DBSTAT ("NEW" or "OLD", 3 characters; "NEW" becomes "OLD" after success); STATUS 0 or the
// failing status. With "OLD": the re-open path of an old data base (STATUS 0 also when the
// results file could not be opened: the selection stays current).
void CMDREA(std::string& dbstat, int& status);
// KIND (in: the file type offered, 1 direct access, 2 table; out: 1 after a direct-access
// open), PREFIX (in/out); STATUS 0 or -1.
void DUXOPR(int& kind, std::string& prefix, int& status);
// Names the series of the current superelement in the current selection; STATUS 0 or the
// results layer's status.
void CNTTSR(int& status);
// Lists the selections of the data base and the current one.
void LSTSEL();

// Creates the instance NAME of TYPE with TEXT and the given arrays, and its name entry, in the
// current selection; false (nothing written) when the name holds an instance already.
bool CreateNamedResult(std::string_view name, std::int32_t type, std::string_view text,
                       std::span<const std::int32_t> idata, std::span<const float> pdata = {},
                       std::span<const float> rdata = {});
// Records the current results file in the current selection: "DUVPRFIX" (its prefix) and
// "DUVFILE" (its name, text parameter 20), each with IDATA(1) the superelement INDEX in the
// file; made, or rewritten in place.
void RecordResultsFile(std::int32_t index);
// Makes the default body characteristics "BODYCHAR" of superelement N unless the current
// selection holds an instance of data type 1.
void StoreBodyCharacteristics(std::int32_t n);

// True when a results file is open: DIVO opened one in this run, or the open of an old data
// base re-opened the one it records.
[[nodiscard]] bool ResultsFileOpen();
// True when the data base holds at least one selection.
[[nodiscard]] bool DataBaseHasSelection();

// Back to the state at program start (tests).
void divo_reset_for_tests();

}  // namespace app
