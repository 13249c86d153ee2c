// Driver interface block, dispatch table by driver code and the drivers' support routines.
#include "graphics/drvcom.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "graphics/gfxerror.h"
#include "graphics/gfxkernel.h"
#include "platform/gfxfile.h"
#include "platform/host.h"

namespace gfx {
namespace {

// One row per driver code: the device number it serves, the tag of its stub when the driver
// is not present here, and the driver itself.
struct DriverRow {
  // The driver code is the row's position plus one, not this number: code 23 serves device 31.
  // Moving a row therefore changes the codes.
  int number;
  std::string_view tag;
  // Null sends calls for this row to DRVMIS until set_driver installs an entry.
  DriverEntry builtin;
};

// Accepts each function code and does nothing, so device 1 runs silently without a missing-driver
// report.
void no_driver(int) {}

// The real drivers live in the driver library, which installs them with set_driver at the
// start-up; until it does, each row answers like a stub under its tag or driver name.
constexpr DriverRow kRows[kDriverCodes] = {
    {0, "DRVMEM", nullptr},  {1, "", no_driver},  {2, "SNAP", nullptr},  {3, "META", nullptr},
    {4, "DRVH05", nullptr}, {5, "HP20", nullptr}, {6, "DRVWPR", nullptr}, {7, "NA68", nullptr},
    {8, "DRVREC", nullptr}, {9, "DRVH10", nullptr}, {10, "TX63", nullptr}, {11, "HP21", nullptr},
    {12, "TX62", nullptr},  {13, "DRVPLF", nullptr}, {14, "KING", nullptr}, {15, "VERS", nullptr},
    {16, "PRIN", nullptr},  {18, "DRVH18", nullptr}, {19, "CC81", nullptr}, {20, "TX14", nullptr},
    {21, "TX14", nullptr},  {22, "TX44", nullptr},  {31, "IWS1", nullptr}, {33, "APOL", nullptr},
    {40, "C600", nullptr},  {41, "ALTK", nullptr},  {51, "HP48", nullptr}, {52, "RAMT", nullptr},
    {53, "TX27", nullptr},  {54, "TX25", nullptr},  {55, "TD22", nullptr}, {57, "REGI", nullptr},
    {58, "TX42", nullptr},  {59, "TX43", nullptr},  {61, "IRGW", nullptr}, {62, "TX05", nullptr},
    {63, "TDGO", nullptr},  {64, "REGI", nullptr},  {65, "WW32", nullptr}, {66, "WW32", nullptr},
    {67, "TX29", nullptr},  {68, "TPAZ", nullptr},  {69, "WWGM", nullptr}, {80, "DRVH44", nullptr},
    {81, "CPCI", nullptr},  {82, "CNA2", nullptr},  {83, "DRVH47", nullptr}, {84, "TA10", nullptr},
    {85, "VCOL", nullptr},  {86, "CC81", nullptr},  {87, "LASR", nullptr}, {70, "TPAZ", nullptr},
    {88, "CCOL", nullptr},  {71, "RUBY", nullptr},  {89, "TX45", nullptr}, {35, "DRVCGM", nullptr},
    {72, "DRVWSC", nullptr}, {90, "DRVEPS", nullptr}, {74, "REGI", nullptr}, {92, "GTEC", nullptr},
    {91, "NDLA", nullptr},  {34, "UISD", nullptr},  {93, "DRVHG2", nullptr}, {46, "IBGD", nullptr},
};

struct DrvState {
  std::array<DriverEntry, kDriverCodes> table{};
  // True only where set_driver installed a real entry that asked for runs, so DRVRUN may call such
  // an entry without a null test.
  std::array<bool, kDriverCodes> takes_runs{};
  // While false, the next table() call reloads the built-in rows.
  bool table_set = false;
  std::span<const RunPoint> run;             // the run of function code 5 in progress
};
// A plain object, not a function-local one: the dispatch reads it for every instruction.
constinit DrvState g_drv;
DrvState& ds() { return g_drv; }

// REDLIN: bytes read past a line feed, by descriptor.
std::map<int, std::string>& pending_input() {
  static std::map<int, std::string> m;
  return m;
}

// Loads the built-in rows on first use and clears the run flags with them. Code that touches
// takes_runs has to call this first, or a later first load would wipe what it had set.
std::array<DriverEntry, kDriverCodes>& table() {
  DrvState& s = ds();
  if (!s.table_set) {
    for (int i = 0; i < kDriverCodes; ++i) s.table[i] = kRows[i].builtin;
    s.takes_runs.fill(false);
    s.table_set = true;
  }
  return s.table;
}

}  // namespace

namespace detail {
constinit DriverBlock g_drvcom;
}

// Gives -1 for a code out of range, since 0 is a real device number.
int DEVNUM(int code) { return code >= 1 && code <= kDriverCodes ? kRows[code - 1].number : -1; }

// The reverse of DEVNUM: device 31 gives code 23. Codes start at 1, so 0 means that no row serves
// the device.
int driver_code_of(int number) {
  for (int i = 0; i < kDriverCodes; ++i)
    if (kRows[i].number == number) return i + 1;
  return 0;
}

// Sends one function to the current driver. An out-of-range code falls back to the first row, and
// a row without an entry is answered by DRVMIS under its tag.
void DRVDSP(int function_code) {
  // Comes before the code and the entry are looked up, so the run is settled before the driver
  // sees this function.
  settle_run(true);
  int c = K().cur_code;
  if (c < 1 || c > kDriverCodes) c = 1;
  DriverEntry entry = table()[c - 1];
  if (entry != nullptr) {
    entry(function_code);
  } else {
    DRVMIS(function_code, kRows[c - 1].tag);
  }
}

void set_driver(int code, DriverEntry entry, bool takes_runs) {
  if (code < 1 || code > kDriverCodes) return;
  // A null entry puts the row back to its built-in state. The table() call also has to precede the
  // flag below, because a first load clears the flags.
  table()[code - 1] = entry != nullptr ? entry : kRows[code - 1].builtin;
  ds().takes_runs[static_cast<std::size_t>(code - 1)] = entry != nullptr && takes_runs;
}

bool driver_takes_runs() {
  const int c = K().cur_code;
  if (c < 1 || c > kDriverCodes) return false;
  (void)table();
  return ds().takes_runs[static_cast<std::size_t>(c - 1)];
}

// Hands a run over in one of two ways: a driver that takes runs gets a single call and fetches the
// points through run_points, while another gets one draw call per point.
void DRVRUN(std::span<const RunPoint> run) {
  if (run.empty()) return;
  DrvState& s = ds();
  DriverBlock& d = DRVCOM();
  if (driver_takes_runs()) {
    // The previous span is put back after the call, so a run started from inside a driver does not
    // lose the outer one.
    const std::span<const RunPoint> outer = s.run;
    s.run = run;
    // Calls the entry directly and not through DRVDSP, so no settle_run happens here.
    // driver_takes_runs has already checked the code range.
    s.table[static_cast<std::size_t>(K().cur_code - 1)](kDrvRun);
    s.run = outer;
    // Leaves the block at the last point, where the point-by-point path would also end.
    load_position(d, run.back());
    d.sta = 0;
    return;
  }
  for (const RunPoint& p : run) {
    d.sta = 0;
    load_position(d, p);
    DRVDSP(kDrvDraw);
  }
}

// Meaningful only while a driver handles the run call; the span refers to the caller's points and
// owns nothing.
std::span<const RunPoint> run_points() { return ds().run; }

// Stands in for an absent driver. Asked for defaults it prints a line with the tag, the presence
// probe gets a quiet answer, and other calls set CP(1), with an error report only for drawing.
void DRVMIS(int function_code, std::string_view tag) {
  DriverBlock& d = DRVCOM();
  if (function_code == kDrvDefaults) {
    std::string label(tag);
    label += "-Driver not impl. or at least not loaded";
    DIAGLN(label, 0);
  }
  // Has to be tested before the error below. The probe is a draw call with word 1 at zero; once it
  // is set to -1, a further draw counts as real and is reported.
  if (function_code == kDrvDraw && d.iw(1) == 0) {
    d.iw(1) = -1;  // the presence probe: not present
    return;
  }
  d.CP(1) = 133;
  if (function_code == kDrvDraw) ERRRPT(134, function_code);
}

// Each copy stops at the shorter of the two sides, so a caller may pass empty spans for the groups
// it does not want.
void DEVINF(std::span<std::int32_t> iopt, std::span<float> ropt, std::span<std::int32_t> tlen,
            std::span<std::string> text) {
  const Kernel& k = K();
  for (std::size_t i = 0; i < iopt.size() && i < k.iopt.size(); ++i) iopt[i] = k.iopt[i];
  for (std::size_t i = 0; i < ropt.size() && i < k.ropt.size(); ++i) ropt[i] = k.ropt[i];
  for (std::size_t i = 0; i < tlen.size() && i < k.toptln.size(); ++i) tlen[i] = k.toptln[i];
  for (std::size_t i = 0; i < text.size() && i < k.topt.size(); ++i) {
    std::string& t = text[i];
    std::string value = k.topt[i];
    if (t.empty()) {
      t = value;
    } else {
      // A non-empty string acts as a fixed-length field: with 4 characters, AB is padded with two
      // blanks and ABCDEF is cut to ABCD.
      value.resize(t.size(), ' ');
      t = value;
    }
  }
}

std::string CRETXT(int selector) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (selector == 1) return "TALVO(QELD-F)";
  if (selector < 3 || selector > 5) return "?";
  // The clock is read once, so the date and time of selector 5 belong to the same moment.
  const plat::LocalTime t = plat::local_time_now();
  auto two = [](int v) {
    std::string s = std::to_string(v);
    return s.size() < 2 ? "0" + s : s;
  };
  const std::string time = two(t.hour) + ":" + two(t.minute) + ":" + two(t.second);
  const std::string year = std::to_string(t.year);
  // The weekday counts from 0 for Sunday, while the month counts from 1 and is shifted for the
  // table.
  const std::string wd_mon_day =
      std::string(kDays[t.weekday]) + " " + kMonths[t.month - 1] + " " + two(t.day);
  if (selector == 3) return wd_mon_day + " " + year;
  if (selector == 4) return time;
  return wd_mon_day + " " + time + " " + year;
}

// Returns the number of words written, or the negated error code. A failure in a later piece does
// not undo the pieces already out.
int WRTCHR(int descriptor, std::span<const std::int32_t> buf) {
  const int n = static_cast<int>(buf.size());
  if (n < 1) return n;
  // Large pieces: a metafile or PostScript file of many megabytes goes out in few system calls.
  constexpr int kPiece = 8192;
  char piece[kPiece];
  for (int start = 0; start < n; start += kPiece) {
    // The last piece is shorter: 20000 words go out as 8192, 8192 and 3616 bytes.
    const int len = std::min(kPiece, n - start);
    // Each word carries one character in its low 8 bits; higher bits are dropped, so 0x141 writes
    // 0x41.
    for (int i = 0; i < len; ++i) piece[i] = static_cast<char>(buf[start + i] & 0xff);
    if (int err = plat::gf_write(descriptor, std::span<const char>(piece, len)); err != 0)
      return -err;
  }
  return n;
}

int REDLIN(int descriptor, std::span<std::int32_t> buf) {
  // Bytes that follow the line feed of a block are kept for the next line of the same
  // descriptor: a pipe delivers several lines in one read.
  const int fd = descriptor == 1 ? 0 : descriptor;
  std::string& pending = pending_input()[fd];
  int stored = 0;
  const int maxlen = static_cast<int>(buf.size());
  for (;;) {
    if (pending.empty()) {
      char block[80];
      const int got = plat::gf_read(fd, block);
      // At the end of input or on an error the characters gathered so far are returned, so a last
      // line without a line feed is still delivered. An empty line gives 0 as well.
      if (got <= 0) return stored;
      pending.assign(block, static_cast<std::size_t>(got));
    }
    std::size_t i = 0;
    for (; i < pending.size(); ++i) {
      const char c = pending[i];
      if (c == '\n') {
        // Removes the line feed too: from AB, line feed, CD the call returns 2 and CD waits for
        // the next one.
        pending.erase(0, i + 1);
        return stored;
      }
      // Characters beyond the buffer are read and dropped, so the next call starts at a new line.
      // The cast keeps codes above 127 positive.
      if (stored < maxlen) buf[stored++] = static_cast<unsigned char>(c);
    }
    pending.clear();
  }
}

// Copies between an array and a block, with OFFSET counted from 1. A nonzero direction writes the
// block, zero reads it; words falling outside the block are skipped without a report.
void CPYWRD(int block, int offset, std::span<std::int32_t> array, int n, int direction) {
  std::span<std::int32_t> words = block_words(block);
  // The words I of the array (0 <= I < N) whose block word OFFSET - 1 + I lies in the block.
  const long count = std::min<long>(n, static_cast<long>(array.size()));
  // With OFFSET = -1 the first two array words would fall before the block, so copying starts at
  // index 2.
  const long first = std::max<long>(0, 1 - static_cast<long>(offset));
  // A block of 10 words with OFFSET 8 takes only 3 of 5 words.
  const long last = std::min<long>(count, static_cast<long>(words.size()) - offset + 1);
  if (first >= last) return;
  const auto from = static_cast<std::size_t>(offset - 1 + first);
  const auto len = static_cast<std::size_t>(last - first);
  if (direction != 0) {
    std::copy_n(array.begin() + first, len, words.begin() + static_cast<long>(from));
  } else {
    std::copy_n(words.begin() + static_cast<long>(from), len, array.begin() + first);
  }
}

void copy_words_by_letter(int block, int offset, std::span<std::int32_t> array, int n,
                          std::string_view letter) {
  // Only a capital R at the start reads the block; another letter or an empty string writes it.
  CPYWRD(block, offset, array, n, !letter.empty() && letter[0] == 'R' ? 0 : 1);
}

void WAITMS(int milliseconds) {
  // Zero means one second, longer waits are capped at ten, and a negative value does not wait at
  // all.
  int ms = milliseconds == 0 ? 1000 : std::min(milliseconds, 10000);
  if (ms > 0) plat::gf_sleep_ms(ms);
}

int OPNWRT(std::string_view name) {
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.remove_suffix(1);
  // Tested after trailing blanks and nulls are stripped, so a name of blanks alone is refused as
  // well.
  if (name.empty() || name.size() > kMaxPlotName) return -1;
  return plat::gf_open_new(name);
}

int close_descriptor(int descriptor) { return plat::gf_close(descriptor); }

int env_chars(std::string_view name, std::span<std::int32_t> buf) {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  const std::optional<std::string> value = plat::env_value(name);
  // An unset variable gives 0, just as an empty one does.
  if (!value) return 0;
  // Longer values are cut to the buffer or the fixed maximum; no terminator is added, so the
  // returned count marks the end.
  const std::size_t n = std::min({value->size(), kMaxEnvChars, buf.size()});
  for (std::size_t i = 0; i < n; ++i) buf[i] = static_cast<unsigned char>((*value)[i]);
  return static_cast<int>(n);
}

void drvcom_reset_for_tests() {
  DrvState& s = ds();
  DRVCOM() = DriverBlock{};
  // This drops the installed drivers as well: the next table() call restores the built-in rows and
  // clears the run flags.
  s.table_set = false;
  pending_input().clear();
}

}  // namespace gfx
