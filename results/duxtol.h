// Start-up of the interface-file toolkit and its CD-array status table. DUXTOL runs once per
// run (a second call returns at once): it sets the standard units, writes the toolkit banner,
// starts the data handling system (OPEN00) and records which CD-arrays are free, reserved for
// the library or for the toolkit. Pointer tables take scratch CD-arrays with GETMDF, find them
// with FNDMDF and give them back with RELMDF.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace res {

inline constexpr int kStatusSlots = 99;

// Message unit, start-up print unit (-1: the message unit, print switches off), number of
// CD-arrays (10 becomes 30), units of the CD master file and CD-file, NMD MD-files with their
// units (a negative unit: opened later by OPEN73), STATUS (out: 0, -1 for more than 99 MD-files,
// or the data handling system's error word).
void DUXTOL(int unit, int print_unit, int& cd_arrays, std::span<const std::int32_t> cd_units,
            int nmd, std::span<const std::int32_t> md_units, int& status);

// The first free slot for OWNER with USE text: STATUS 0 and SLOT, or -1 when none is free.
void GETMDF(std::string_view owner, std::string_view use, int& slot, int& status);
// Gives SLOT back (-1: every slot in use). STATUS 0; -1 outside 1..99; -2 reserved; +1 not in
// use (a free slot stays free, a not-opened slot stays not opened).
void RELMDF(int slot, int& status);
// A slot in use by OWNER whose use text begins with USE (up to its last non-blank): STATUS 0,
// USE gets the slot's whole text, START the slot; 1 when none. START outside 1..99 walks on from
// the last slot found.
void FNDMDF(std::string_view owner, std::string& use, int& start, int& status);

// The unit DUXTOL keeps for MD-file IFILE (0 when none); the number of MD-files.
[[nodiscard]] std::int64_t md_unit(std::int64_t ifile);
[[nodiscard]] std::int64_t md_count();

// Status table inquiry (tests and reports): state -2 not opened, 0 free, 1 in use, 2 reserved.
struct StatusSlot {
  int state = -2;
  std::string owner = "<NONE>";
  std::string use = "NOT OPENED";
};
[[nodiscard]] StatusSlot status_slot(int slot);

// 1 once DUXTOL has started the toolkit.
[[nodiscard]] int ToolkitStarted();
void duxtol_reset_for_tests();

}  // namespace res
