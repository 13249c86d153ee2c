// Component names of result types.
#include "app/compnames.h"

#include <array>
#include <string_view>

#include "app/appcommon.h"
#include "services/pemrud.h"
#include "services/teluma.h"

namespace app {

namespace {

using Names = std::span<const std::string_view>;

// A component number is the position in its table plus one, so the order of the names is the
// numbering: Z is 3, RX is 4. Inserting or moving a name renumbers what follows it for both CMPNAM
// and COMPNO.
constexpr std::array<std::string_view, 6> kMotion = {"X", "Y", "Z", "RX", "RY", "RZ"};
// COMP27 to COMP29 hold places 27 to 29, which keeps SIGEQU at 30 and SIGP1 to SIGP3 at 31 to 33.
constexpr std::array<std::string_view, 33> kStresses = {
    "SIGXX",  "SIGYY",  "SIGZZ",  "TAUXY",  "TAUXZ",  "TAUYZ",  "SIGMX",  "SIGMY",  "SIGBYX",
    "SIGBZX", "SIGBXY", "SIGBZY", "SIGBXZ", "SIGBYZ", "TAUBXY", "TAUBXZ", "TAUBYX", "TAUBYZ",
    "TAUBZX", "TAUBZY", "TAUTXY", "TAUTXZ", "TAUTZY", "SIGRR",  "TAURZ",  "HOOP",   "COMP27",
    "COMP28", "COMP29", "SIGEQU", "SIGP1",  "SIGP2",  "SIGP3"};
constexpr std::array<std::string_view, 26> kStrains = {
    "EPSXX",  "EPSYY",  "EPSZZ",  "GAMXY",  "GAMXZ",  "GAMYZ",  "EPSMX",  "EPSMY",  "EPSBYX",
    "EPSBZX", "EPSBXY", "EPSBZY", "EPSBXZ", "EPSBYZ", "GAMBXY", "GAMBXZ", "GAMBYX", "GAMBYZ",
    "GAMBZX", "GAMBZY", "GAMTXY", "GAMTXZ", "GAMTZY", "EPSRR",  "GAMRZ",  "HOOP"};
constexpr std::array<std::string_view, 19> kForces = {
    "NXX", "NXY", "NXZ", "NYX", "NYY", "NYZ", "NZX", "NZY", "NZZ", "MXX",
    "MXY", "MXZ", "MYX", "MYY", "MYZ", "MZX", "MZY", "MZZ", "NXXE"};
constexpr std::array<std::string_view, 6> kReactions = {"FX", "FY", "FZ", "MX", "MY", "MZ"};

// The default branch answers any other number with the reaction names, not only 7, so both callers
// check the range 1..7 before they come here.
Names table_of(int rtype) {
  switch (rtype) {
    case 1:
    case 2:
    case 3: return kMotion;
    case 4: return kStresses;
    case 5: return kStrains;
    case 6: return kForces;
    default: return kReactions;
  }
}

// The report of a result type outside 1..7; COMPNO's second line has no closing full stop.
void unknown_type(int rtype, std::string_view routine, std::string_view region_line) {
  svc::MSGPUT("SPECIFIED RESULT TYPE: $$$$$$$$ IS UNKNOWN,");
  svc::MSGPUT(region_line);
  svc::MSGPUT("REPORTED BY ROUTINE \"" + std::string(routine) + "\".");
  // The numbers fill the dollar fields in the order of the text: first the refused type, then 7 as
  // the upper bound in the region line.
  svc::MSGINT(rtype);
  svc::MSGINT(7);
  svc::MSGUSE(3);
}

}  // namespace

// The size of the type's table sets the valid range, so the same number can be good for one type
// and not for another: 30 gives SIGEQU for type 4 but is refused for type 5, which ends at 26.
void CMPNAM(int rtype, int count, std::span<const std::int32_t> numbers,
            std::span<std::string> names, int& status) {
  status = 0;
  if (rtype < 1 || rtype > 7) {
    unknown_type(rtype, "CMPNAM", "IT SHOULD BE IN THE REGION [1,$].");
    status = -1;
    return;
  }
  const Names table = table_of(rtype);
  const int n = static_cast<int>(table.size());
  for (int i = 0; i < count; ++i) {
    const std::int32_t c = numbers[i];
    if (c >= 1 && c <= n) {
      svc::fill_fixed(names[i], table[c - 1]);
      continue;
    }
    // For type 6, with 19 names, number 40 gives COMP40. Such a name is not in the table, so
    // COMPNO does not turn it back into 40.
    const std::string dummy = "COMP" + std::to_string(c);
    svc::fill_fixed(names[i], dummy);
    svc::MSGPUT("VESKAL::CMPNAM WARNING: Comp. " + std::to_string(c) + ", result type " +
                std::to_string(rtype) + " is out of range [1," + std::to_string(n) + "].");
    svc::MSGPUT("Dummy component name generated: " + dummy);
    svc::MSGUSE(1);
    status = -2;
    return;
  }
}

// The inverse of CMPNAM through the same tables. The type matters: MXX is 10 for type 6 and
// unknown for type 7.
void COMPNO(int rtype, int count, std::span<const std::string> names,
            std::span<std::int32_t> numbers, int& status) {
  status = 0;
  if (rtype < 1 || rtype > 7) {
    unknown_type(rtype, "COMPNO", "IT SHOULD BE IN THE REGION [1,$]");
    status = -1;
    return;
  }
  const Names table = table_of(rtype);
  for (int i = 0; i < count; ++i) {
    const std::string_view name = trimmed(names[i]);
    int found = 0;
    // FOUND stays 0 until a match, and the first match ends the search; k counts from 0, hence the
    // added 1.
    for (std::size_t k = 0; k < table.size() && found == 0; ++k) {
      if (table[k] == name) found = static_cast<int>(k) + 1;
    }
    if (found > 0) {
      numbers[i] = found;
      continue;
    }
    svc::MSGPUT("ERROR IN \"COMPNO\": SPECIFIED COMPONENT NAME:");
    svc::MSGPUT("$$$$$$$$ IS UNKNOWN FOR RESULT TYPE: $$$$$$$$,");
    svc::MSGTXT(name);
    svc::MSGINT(rtype);
    svc::MSGUSE(3);
    numbers[i] = -2;
    status = -2;
    return;
  }
}

}  // namespace app
