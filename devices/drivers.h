// The drivers of this library join the graphics dispatch table: the start-up calls
// install_drivers once, after which each driver's device number reaches its driver.
#pragma once

namespace dev {

// Device numbers (mod 100) of the drivers here.
inline constexpr int kMemoryDevice = 0;
inline constexpr int kRecordDevice = 8;
inline constexpr int kPlotFileDevice = 13;
inline constexpr int kMetafileDevice = 35;
inline constexpr int kPostScriptDevice = 90;
inline constexpr int kHpgl2Device = 93;
// The pen plotters: 4 (7475), 9 (7470), 18 (7580 family), 80 "HPGL-7550", 83 (7440).
inline constexpr int kPlotter7475 = 4, kPlotter7470 = 9, kPlotter7580 = 18, kPlotter7550 = 80,
                     kPlotter7440 = 83;

// Puts every driver of this library into the dispatch table under its device number's code.
void install_drivers();

}  // namespace dev
