// Parameter block of the data handling system and IDHS00.
#include "dov/dovpar.h"

#include "platform/edit.h"
#include "platform/recio.h"

namespace dov {
namespace {

// Only the end of the name is cut, for both blanks and NUL characters, so a name from a
// fixed-length padded field matches. Leading and inner blanks stay and make the name unknown; an
// all-blank name becomes empty.
std::string trimmed(std::string_view name) {
  std::size_t n = name.size();
  while (n > 0 && (name[n - 1] == ' ' || name[n - 1] == '\0')) --n;
  return std::string(name.substr(0, n));
}

void echo(std::string_view text, i64 value, int width) {
  PrintLine("     " + std::string(text) + I(value, width));
}

// Logical parameters take 0 (false) and 1 (true); any other value leaves them as they are.
void set_logical(i64& word, i64 value) {
  // An out-of-range value is dropped without a message, and IDHS00 still treats the call as done.
  if (value == 0 || value == 1) word = value;
}

void refuse_set(const std::string& name) {
  PrintBlank();
  PrintLine("     Not allowed to change parameter: " + name);
  PrintBlank(2);
  PrintLine(" *** ERROR return from IDHS00 ***");
}

// IPSWAL is read at each call, so setting IPSWAL from 0 to 3 prints only the Leaving line, and
// setting it back to 0 prints only the Entering line.
void trace(std::string_view word, const std::string& name, i64 value, i64 iop) {
  if (Params().IPSWAL < 3) return;
  PrintBlank();
  PrintLine("     " + std::string(word) + " IDHS00: CPAR=" + name + " IPAR=" + I(value, 10) +
            " IOP=" + I(iop, 4));
}

// The print switches IPSW01..IPSW09, IPSWCD, IPSWMD, IPSWAL, IPSWSA; nullptr for another name.
i64* print_switch(DovParams& p, const std::string& name) {
  // The name must be exactly six characters long. IPSW03 gives IPSW[2], while IPSW00 matches no
  // branch and ends in nullptr.
  if (name.size() == 6 && name.compare(0, 4, "IPSW") == 0) {
    if (name[4] == '0' && name[5] >= '1' && name[5] <= '9') return &p.IPSW[name[5] - '1'];
    if (name == "IPSWCD") return &p.IPSWCD;
    if (name == "IPSWMD") return &p.IPSWMD;
    if (name == "IPSWAL") return &p.IPSWAL;
    if (name == "IPSWSA") return &p.IPSWSA;
  }
  return nullptr;
}

// Returns false when NAME may not be set (or is unknown).
bool set_parameter(DovParams& p, const std::string& name, i64 v) {
  if (name == "IERR") { p.IERR = v; echo("Error Flag:        IERR =", v, 3); return true; }
  if (name == "IW") {
    p.IW = v;
    echo("Print unit:        IW     =", v, 6);  // written on the new unit
    return true;
  }
  if (name == "MAXSUB") { p.MAXSUB = v; echo("Submatrix size:    MAXSUB =", v, 6); return true; }
  if (name == "NWORK") { p.NWORK = v; echo("Real work area:    NWORK  =", v, 8); return true; }
  if (name == "NIWORK") { p.NIWORK = v; echo("Integer work area: NIWORK =", v, 8); return true; }
  if (name.compare(0, 4, "IPSW") == 0) {
    if (i64* sw = print_switch(p, name)) *sw = v;
    return true;  // an unknown IPSW name is ignored without a message
  }
  // The sizes of the storage are fixed once the system is open: the packets, the pool and the
  // files' word widths were laid out with them.
  if (name == "LENGT" || name == "NWR" || name == "NSPI") {
    if (p.is_open) return false;
    if (name == "LENGT") { p.LENGT = v; echo("Buffer area:       LENGT  =", v, 12); }
    if (name == "NWR") { p.NWR = v; echo("Buffer size:       NWR    =", v, 6); }
    // NSPI is stored without an echo line, unlike the two sizes above.
    if (name == "NSPI") p.NSPI = v;
    return true;
  }
  if (name == "NWS") { p.NWS = v; return true; }
  if (name == "NIPRL") { p.NIPRL = v; return true; }
  if (name == "LENEXT") { p.LENEXT = v; echo("Extended buffer:   LENEXT =", v, 12); return true; }
  if (name == "NBYIN") { p.NBYIN = v; return true; }
  if (name == "LMASY") { set_logical(p.LMASY, v); return true; }
  if (name == "LASY") { set_logical(p.LASY, v); return true; }
  if (name == "LZERO") {
    set_logical(p.LZERO, v);
    // The message follows the value passed in, not the stored word: a value of 2 leaves LZERO
    // alone and prints nothing.
    if (v == 0) PrintLine("     Files Not cleared: LZERO  =" + std::string(7, ' ') + "F");
    if (v == 1) echo("Zeroing of files:  IZERO  =", p.IZERO, 6);
    return true;
  }
  if (name == "IZERO") { p.IZERO = v; return true; }
  if (name == "DIRTRA") { p.DIRTRA = v; echo("Direct transfer:   IDRTRA =", v, 6); return true; }
  if (name == "FSAVE") { p.FSAVE = v; return true; }
  if (name == "MEMA") { p.MEMA = v; return true; }
  if (name == "MEMH") { p.MEMH = v; return true; }
  if (name == "MEMR") { p.MEMR = v; return true; }
  if (name == "MEMP") { p.MEMP = v; return true; }
  if (name == "MEMV") { p.MEMV = v; return true; }
  // NMDF, NSF, NCDF and NCDA also end here: get_parameter can read them, but they cannot be set by
  // name.
  return false;
}

// The result points into the parameter block itself. An unknown IPSW name gives nullptr and so an
// error on reading, although setting the same name is silently accepted.
const i64* get_parameter(DovParams& p, const std::string& name) {
  if (name.compare(0, 4, "IPSW") == 0) return print_switch(p, name);
  struct Entry {
    const char* name;
    const i64* word;
  };
  const Entry table[] = {
      {"IERR", &p.IERR},     {"IW", &p.IW},         {"MAXSUB", &p.MAXSUB}, {"NWORK", &p.NWORK},
      {"NIWORK", &p.NIWORK}, {"LENGT", &p.LENGT},   {"NWR", &p.NWR},       {"NMDF", &p.NMDF},
      {"NSF", &p.NSF},       {"NCDF", &p.NCDF},     {"NCDA", &p.NCDA},     {"NWS", &p.NWS},
      {"NIPRL", &p.NIPRL},   {"LENEXT", &p.LENEXT}, {"NBYIN", &p.NBYIN},   {"LMASY", &p.LMASY},
      {"LASY", &p.LASY},     {"LZERO", &p.LZERO},   {"IZERO", &p.IZERO},   {"DIRTRA", &p.DIRTRA},
      {"FSAVE", &p.FSAVE},   {"NSPI", &p.NSPI},     {"MEMA", &p.MEMA},     {"MEMH", &p.MEMH},
      {"MEMR", &p.MEMR},     {"MEMP", &p.MEMP},     {"MEMV", &p.MEMV},
  };
  for (const Entry& e : table)
    if (name == e.name) return e.word;
  return nullptr;
}

}  // namespace

// This also clears is_open, so LENGT, NWR and NSPI can be set again afterwards.
void dovpar_reset_for_tests() { Params() = DovParams{}; }

// Failures are only printed: IERR is not changed by them and VALUE keeps what the caller put in. A
// refused set or an unknown name returns before the Leaving trace, while a wrong IOP still reaches
// it.
void IDHS00(std::string_view cpar, i64& value, i64 iop) {
  DovParams& p = Params();
  const std::string name = trimmed(cpar);
  trace("Entering", name, value, iop);
  if (iop == 1) {
    if (!set_parameter(p, name, value)) {
      refuse_set(name);
      return;
    }
  } else if (iop == 2) {
    const i64* word = get_parameter(p, name);
    if (word == nullptr) {
      PrintBlank();
      PrintLine("     Parameter name not recognized :" + name);
      PrintBlank(2);
      PrintLine(" *** ERROR return from IDHS00 ***");
      return;
    }
    value = *word;
  } else {
    PrintBlank();
    PrintLine("     Option value not recognized :" + I(iop, 10));
  }
  trace("Leaving", name, value, iop);
}

// IW is looked up for each line, so a changed print unit takes effect from the very next line.
void PrintLine(std::string_view line) {
  (void)plat::ru_write_line(static_cast<int>(Params().IW), line);
}

// A count of zero or less prints nothing.
void PrintBlank(int n) {
  for (int k = 0; k < n; ++k) PrintLine("");
}

// This only prints. The caller sets IERR itself, as BUOP01 does just before calling it.
void PrintErrorReturn(std::string_view routine, i64 flag, int blank_before, int width) {
  PrintBlank(blank_before);
  PrintLine(" *** ERROR RETURN FROM " + std::string(routine) + " ***");
  PrintBlank();
  PrintLine("     ERROR FLAG =" + I(flag, width));
}

std::string I(i64 value, int width) { return plat::edit_i(value, width); }

}  // namespace dov
