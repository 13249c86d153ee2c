// The driver interface block DRVCOM through which the kernel hands a driver one drawing
// instruction or control request, the dispatcher DRVDSP by driver code, the device-number table,
// and the support routines the drivers call (options, creator texts, character I/O, word copy).
// A driver is one function taking a function code: 1 defaults, 2 draw, 3 end of output, 4 control.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace gfx {

// Function codes of a driver entry.
inline constexpr int kDrvDefaults = 1;
inline constexpr int kDrvDraw = 2;
inline constexpr int kDrvEnd = 3;
inline constexpr int kDrvControl = 4;
// A run of position instructions in one call (only for a driver installed as taking runs).
inline constexpr int kDrvRun = 5;

// DRVCOM. Indices of the accessors count from 1 as the words are documented. The 80 integer
// words DRVIW and the 40 reals DRVRW follow each other, so an instruction of more than 79
// parameter words runs on into DRVRW: both live in one array of 120 words.
struct DriverBlock {
  std::int32_t sta = 0;                 // DRVSTA: 0 done, 1 medium full, other = failure
  std::int32_t nw = 0;                  // DRVNW: words of the instruction in iw
  std::array<std::int32_t, 120> w{};    // DRVIW(1..80), then the bits of DRVRW(1..40)
  std::int32_t ctl = 0;                 // DRVCTL: 256 * parameter count + 64 + control code
  std::array<std::int32_t, 16> cp{};    // DRVCP(1..16)

  std::int32_t& iw(int k) { return w[k - 1]; }
  [[nodiscard]] std::int32_t iw(int k) const { return w[k - 1]; }
  // A parameter word read or written as a 32-bit real.
  [[nodiscard]] float iwr(int k) const { return std::bit_cast<float>(w[k - 1]); }
  void set_iwr(int k, float v) { w[k - 1] = std::bit_cast<std::int32_t>(v); }
  [[nodiscard]] float rw(int k) const { return iwr(80 + k); }
  void set_rw(int k, float v) { set_iwr(80 + k, v); }
  std::int32_t& CP(int k) { return cp[k - 1]; }
};
namespace detail {
extern DriverBlock g_drvcom;
}
inline DriverBlock& DRVCOM() { return detail::g_drvcom; }

using DriverEntry = void (*)(int function_code);

// One position instruction of a run: its instruction word (class 5 and the sub-code) and the
// point in window coordinates, as DRVIW(1..4) would hold them.
struct RunPoint {
  std::int32_t word = 0;
  float x = 0, y = 0, z = 0;
};

// Number of driver codes (1..64) and of the device-number table DEVNUM.
inline constexpr int kDriverCodes = 64;
// The device number (mod 100) served by driver code CODE (1..64); -1 outside.
[[nodiscard]] int DEVNUM(int code);
// The driver code serving device number NUMBER (0..99), 0 when none.
[[nodiscard]] int driver_code_of(int number);

// Calls the driver of the current driver code; codes outside 1..64 reach the memory
// pseudo-device (code 1), code 2 returns at once.
void DRVDSP(int function_code);
// Installs ENTRY as the driver of CODE (1..64), or the stub back when ENTRY is null: how driver
// modules that are not linked in by default (and test recorders) join the dispatch table.
// TAKES_RUNS: the entry serves function code 5 (a run of positions, see DRVRUN) and never
// answers a position with DRVSTA other than 0.
void set_driver(int code, DriverEntry entry, bool takes_runs = false);
// True when the driver of the current driver code takes runs.
[[nodiscard]] bool driver_takes_runs();
// Sends the position instructions of RUN to the current driver: in one call (function code 5,
// the run in run_points()) when it takes runs, else one by one through DRVDSP(2) with DRVCOM
// holding each and DRVSTA cleared before each. Afterwards DRVCOM holds the last of them, as
// after the last of single sends.
void DRVRUN(std::span<const RunPoint> run);
// The run of the call of function code 5 in progress (empty outside one).
[[nodiscard]] std::span<const RunPoint> run_points();
// Loads position instruction P into DRVCOM (DRVIW(1..4), DRVNW = 4).
inline void load_position(DriverBlock& d, const RunPoint& p) {
  d.w[0] = p.word;
  d.w[1] = std::bit_cast<std::int32_t>(p.x);
  d.w[2] = std::bit_cast<std::int32_t>(p.y);
  d.w[3] = std::bit_cast<std::int32_t>(p.z);
  d.nw = 4;
}
// The common body of the stubs of drivers that are not present.
void DRVMIS(int function_code, std::string_view tag);

// Copies the options collected with NITOPT/DEVOPT to a driver serving the open request. Each
// span receives at most its own size and the documented maximum; TEXT entries keep their size
// (cut or blank-padded), TLEN the stored lengths.
void DEVINF(std::span<std::int32_t> iopt, std::span<float> ropt, std::span<std::int32_t> tlen,
            std::span<std::string> text);
// Creator and date texts for file headers: 1 "TALVO(QELD-F)", 3 date, 4 time, 5 both, else "?".
[[nodiscard]] std::string CRETXT(int selector);

// Writes the low byte of each word of BUF to DESCRIPTOR (0: standard output) in pieces of at
// most 8192 bytes. Returns the count given, or a negative errno value when the write failed.
[[nodiscard]] int WRTCHR(int descriptor, std::span<const std::int32_t> buf);
// Reads one line from DESCRIPTOR (1: standard input) into BUF, one character a word, at most
// BUF.size(); the rest of the line is read and dropped. Returns the characters stored.
[[nodiscard]] int REDLIN(int descriptor, std::span<std::int32_t> buf);
// Copies N words between the library's memory block BLOCK (a handle from BUFALC) at word
// OFFSET (from 1) and ARRAY: direction != 0 array -> block, 0 block -> array. Words outside the
// block are neither read nor written.
void CPYWRD(int block, int offset, std::span<std::int32_t> array, int n, int direction);
// CPYWRD with the direction as a letter: "R" copies the block into ARRAY, any other letter
// (or none) ARRAY into the block.
void copy_words_by_letter(int block, int offset, std::span<std::int32_t> array, int n,
                          std::string_view letter);
// Sleeps; 0 means 1000 ms, values above 10000 are cut to 10000.
void WAITMS(int milliseconds);
// Opens NAME (trailing blanks ignored, used whole) as a new plot file; a present file is kept
// as NAME.bak. The descriptor, or -1 when the name is empty, longer than kMaxPlotName or the
// file cannot be created.
[[nodiscard]] int OPNWRT(std::string_view name);
inline constexpr std::size_t kMaxPlotName = 4096;
// Closes DESCRIPTOR (a handle from OPNWRT); 0, the file's kept write error or the error of
// closing, EBADF when it is not open.
[[nodiscard]] int close_descriptor(int descriptor);
// The value of the environment variable NAME (trailing blanks ignored) into BUF, one character
// a word, at most kMaxEnvChars and BUF.size(); returns the number stored, 0 when it is not set.
inline constexpr std::size_t kMaxEnvChars = 60;
[[nodiscard]] int env_chars(std::string_view name, std::span<std::int32_t> buf);

// Resets the dispatch table and DRVCOM (tests).
void drvcom_reset_for_tests();

}  // namespace gfx
