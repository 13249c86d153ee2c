// The parameter block of the data handling system: the 40 named 64-bit settings (IERR, IW, the
// print switches, LENGT, NWR, ...) read and set by name through IDHS00, and the print-unit line
// writer every routine of the system uses. Read the block directly with dov::Params().
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace dov {

using i64 = std::int64_t;

struct DovParams {
  i64 IERR = 0;
  i64 IW = 6;
  i64 MAXSUB = 36;
  i64 NWORK = 1000000;
  i64 NIWORK = 1000000;
  std::array<i64, 9> IPSW{};  // IPSW01 .. IPSW09
  i64 IPSWCD = 0;
  i64 IPSWMD = 0;
  i64 IPSWAL = 0;
  i64 IPSWSA = 0;
  i64 LENGT = 1000000;
  i64 NWR = 1024;
  i64 NMDF = 0;
  i64 NSF = 0;
  i64 NCDF = 0;
  i64 NCDA = 0;
  i64 NWS = 1;
  i64 NIPRL = 1;
  i64 LENEXT = 0;
  i64 NBYIN = 8;
  i64 LMASY = 0;
  i64 LASY = 0;
  i64 LZERO = 1;
  i64 IZERO = 0;
  i64 DIRTRA = 16000;
  i64 FSAVE = 0;
  i64 NSPI = 2;
  i64 MEMA = 0, MEMH = 0, MEMR = 0, MEMP = 0, MEMV = 0;
  // Start-up's own state: counts passed to OPEN00, the version text, the MD-file limits.
  i64 open_ncda = 0, open_nmdf = 0, open_nsf = 0;
  bool is_open = false;  // set by a successful OPEN00
  std::string version_text;
  std::array<i64, 26> md_limit{};  // md_limit[j]: maximum length of MD-file j
};

// The parameters of the run (inline: the transfers read them on every call).
[[nodiscard]] inline DovParams& Params() {
  static DovParams params;
  return params;
}
void dovpar_reset_for_tests();

// IOP 1 sets the parameter NAME to VALUE (with its echo line), 2 returns it in VALUE. Names of
// any length, compared after trailing blanks are removed.
void IDHS00(std::string_view name, i64& value, i64 iop);

// A line on the print unit IW ("" for an empty line). Output errors are not examined.
void PrintLine(std::string_view line);
// Lines often used in reports: N empty lines, and " *** ERROR RETURN FROM name ***" followed
// by a blank line and "     ERROR FLAG =" with FLAG in WIDTH columns.
void PrintBlank(int n = 1);
void PrintErrorReturn(std::string_view routine, i64 flag, int blank_before = 3, int width = 3);

// Number fields: right-aligned integer of WIDTH columns ("*" when too wide).
[[nodiscard]] std::string I(i64 value, int width);

}  // namespace dov
