// File catalogue and byte-order detection.
//
// Byte order: a results file (".DUV") begins with its library header control record, whose
// first single word is the count word 2051 (8 characters, 3 words) and whose next two hold the
// tag "KAVRIN  ". A file whose first 12 bytes read so after reversing each 4-byte group was
// written in the other byte order: it is opened read only and the file layer reverses its
// 4-byte groups (8-byte values are rebuilt from the two halves by the word routines). The tag
// may also stand as plain characters behind a reversed count (texts written as bytes): that
// file gets the state 3, and TXSW02 puts its text words in order. A file that shows the count
// or the tag in one order but not both is damaged and is refused.
#include "dov/dovcat.h"

#include <array>
#include <cstring>
#include <string>

#include "dov/dovarea.h"
#include "dov/dovfil.h"
#include "dov/dovio.h"
#include "platform/recio.h"
#include "services/files.h"
#include "services/grenot_util.h"

namespace dov {
namespace {

struct CatState {
  std::array<i64, kSwapTableSize + 1> iswap{};  // iswap[1..100]
  bool initialised = false;
};
CatState& cat_state() {
  static CatState s;
  if (!s.initialised) {
    s.iswap.fill(-2);
    s.initialised = true;
  }
  return s;
}

constexpr std::size_t kLine = 131;
constexpr std::uint32_t kTagCount = 256 * 8 + 3;

const char* status_word(i64 istat) {
  switch (istat) {
    case 1: return "NEW     ";
    case 2: return "OLD     ";
    case 3: return "UNKNOWN ";
    case 5: return "SCRATCH ";
    case 6: return "DIVO    ";
    default: return nullptr;
  }
}

std::string trim(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return std::string(s.substr(0, n));
}

void argument_error(std::string_view text, i64 value) {
  PrintLine("  ** ERROR **, ICAT00 has detected an error ");
  PassLine("     " + std::string(text) + I(value, 10), kLine);
}

enum class Order { Native, Swapped, SwappedPlainText, Damaged };

// Reads the first 12 bytes of the file raw and judges its byte order.
Order leading_record_order(i64 handle, i64 size) {
  std::array<i64, 2> words{};
  i64 errnum = 0, result = 0;
  FilMove(handle, 2, 0, 2, words.data(), errnum, result);
  if (result < 2) return size > 0 ? Order::Damaged : Order::Native;
  unsigned char b[12];
  std::memcpy(b, words.data(), 12);
  const std::uint32_t native_count = b[0] | b[1] << 8 | b[2] << 16 | std::uint32_t(b[3]) << 24;
  const std::uint32_t swapped_count = b[3] | b[2] << 8 | b[1] << 16 | std::uint32_t(b[0]) << 24;
  const bool native_tag = std::memcmp(b + 4, "KAVRIN  ", 8) == 0;
  const bool swapped_tag = std::memcmp(b + 4, "RVAK  NI", 8) == 0;
  if (native_count == kTagCount && native_tag) return Order::Native;
  if (swapped_count == kTagCount && swapped_tag) return Order::Swapped;
  if (swapped_count == kTagCount && native_tag) return Order::SwappedPlainText;
  if (native_count == kTagCount || swapped_count == kTagCount || native_tag || swapped_tag)
    return Order::Damaged;
  return Order::Native;  // no control record at all: a file of plain words
}

bool ends_with_duv(const std::string& name) {
  std::string up = name;
  svc::UPCASE(up);
  return up.size() > 4 && up.compare(up.size() - 4, 4, ".DUV") == 0;
}

i64 packet_number(i64 indu) { return (indu + kPacketLength - 1) / kPacketLength; }

}  // namespace

i64 ICAT00(i64 indu, i64 nws, i64& mxphys, i64 iuinp, std::string_view cname, i64& istat,
           i64 iorg) {
  if (indu <= 0) return argument_error("INDU less equal 0 ", indu), -1;
  if (nws <= 0) return argument_error("NWS less equal 0 ", nws), -2;
  const char* word = status_word(istat);
  if (word == nullptr) return argument_error("Illegal ISTAT :", istat), -3;
  if (iorg != 1 && iorg != 2) return argument_error("Illegal IORG : ", iorg), -4;
  if (iuinp < 0) return argument_error("Negative unit number :", iuinp), -5;
  std::string status = word;
  const DovParams& p = Params();

  // Name: the caller's, or the default SCRnnnn / DOVnnnn; scratch files go to the scratch
  // folder unless the name holds a folder. A name the catalogue cannot hold whole is refused.
  std::string name = trim(cname);
  if (name.empty()) {
    std::string digits = std::to_string(iuinp);
    if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
    name = (istat == 5 ? "SCR" : "DOV") + digits;
  }
  if (istat == 5 && trim(cname).find_first_of("/\\:") == std::string::npos) {
    std::string prefix(80, ' ');
    svc::SCRNAM(prefix);
    name = trim(prefix) + name;
  }
  if (name.size() > kCatalogueNameLength) {
    argument_error("File name longer than 260 characters:", static_cast<i64>(name.size()));
    return -6;
  }

  i64 handle = iuinp;
  i64 nwfile = 0;
  if (iorg == 1) {
    plat::OpenSpec spec;
    spec.file = name;
    spec.form = plat::Form::Unformatted;
    spec.access = plat::Access::Sequential;
    switch (istat) {
      case 5: spec.status = plat::OpenStatus::Scratch; spec.file.clear(); istat = 5; break;
      case 6:
        status = "OLD     ";
        spec.status = plat::OpenStatus::Old;
        spec.read_only = true;
        istat = 0;
        break;
      case 1: {
        int st = 0;
        svc::RENFIL(name, name + ".bak", st);  // its status is not examined
        spec.status = plat::OpenStatus::New;
        istat = 0;
        break;
      }
      case 2: spec.status = plat::OpenStatus::Old; istat = 0; break;
      default: spec.status = plat::OpenStatus::Unknown; istat = 0; break;
    }
    const int ios = plat::ru_open(static_cast<int>(iuinp), spec);
    if (ios != 0) {
      PrintLine(" *** ERROR ***, ICAT00 has detected a sequential OPEN error:");
      PassLine("     Sequential OPEN failed in ICAT00, IOSTAT = " + I(ios, 10), kLine);
      std::string text(126, ' ');
      svc::IOSTXT(ios, text);
      PassLine("     " + text, kLine);
      return ios > 0 ? -ios : ios;
    }
    mxphys = kMaxSequentialLength;
    nwfile = (status == "OLD     ") ? -1 : 0;
    if (p.IPSWSA >= 0)
      PrintLine(" Sequential file opened (CNAME,IU,NWS,STATUS) : " + name + " " + I(iuinp, 6) +
                I(nws, 10) + "   " + status);
  } else {
    i64 errnum = 0, size = 0;
    FilOpen(istat, errnum, handle, size, name);
    if (handle < 0) {
      PrintLine(" *** ERROR ***, ICAT00 has detected CIO I/O  error:");
      PassLine("     Direct access CIO OPEN failed, IOSTAT = " + I(handle, 10), kLine);
      PassErrnoLine(errnum);
      return handle < 0 ? handle : -1;
    }
    FilSetSwap(handle, 0);
    const bool old = status == "OLD     " || status == "DIVO    ";
    bool swapped = false;
    i64 swap_state = 2;
    if (old && ends_with_duv(name)) {
      const i64 pn = packet_number(indu);
      const bool armed = pn < 1 || pn > kSwapTableSize || cat_state().iswap[pn] == -2 ||
                         cat_state().iswap[pn] == 2 || cat_state().iswap[pn] == 3;
      if (armed) {
        const Order order = leading_record_order(handle, size);
        if (order == Order::Damaged) {
          i64 e = 0, r = 0;
          FilClose(handle, e, r);
          PrintLine(" *** ERROR ***, ICAT00 has detected a damaged file header:");
          PassLine("     File header readable in neither byte order: " + name, kLine);
          return -1;
        }
        swapped = order == Order::Swapped || order == Order::SwappedPlainText;
        if (order == Order::SwappedPlainText) swap_state = 3;
      }
    }
    if (istat != 5) istat = size > 0 ? 3 : 4;
    nwfile = size;
    if (old && size == 0) {
      nwfile = -1;
      istat = 0;
    }
    mxphys = kMaxDirectLength;
    if (p.IPSWMD >= 0) {
      PrintLine(" Direct file opened: " + name);
      PrintLine(" (IUINP,NWS,IUIDNT,MXPHYS,STATUS) :  " + I(iuinp, 10) + I(nws, 10) +
                I(handle, 6) + I(nwfile, 20) + "   " + status);
    }
    if (swapped) {
      FilSetSwap(handle, 1);
      const i64 pn = packet_number(indu);
      if (pn >= 1 && pn <= kSwapTableSize) cat_state().iswap[pn] = swap_state;
      if (status == "OLD     ") {
        istat = 6;
        PrintLine(" File is swapped, only read access is allowed.");
      }
    } else {
      const i64 pn = packet_number(indu);
      if (pn >= 1 && pn <= kSwapTableSize &&
          (cat_state().iswap[pn] == 2 || cat_state().iswap[pn] == 3))
        cat_state().iswap[pn] = -2;
    }
  }
  const i64 pn = packet_number(indu);
  if (iorg == 1 && pn >= 1 && pn <= kSwapTableSize &&
      (cat_state().iswap[pn] == 2 || cat_state().iswap[pn] == 3))
    cat_state().iswap[pn] = -2;
  if (p.IPSWMD >= 0 && pn >= 1 && pn <= kSwapTableSize) {
    const i64 s = cat_state().iswap[pn];
    if (s == 1) PrintLine(" File is swapped (forced)");
    else if (s == 2 || s == 3) PrintLine(" File is swapped (autodetect)");
    else if (s < 0) PrintLine(" File is native");
  }
  NWFILE(indu) = nwfile;
  NXTWRD(indu) = 1;
  IUINP(indu) = iuinp;
  NWS(indu) = nws;
  IORG(indu) = iorg;
  NWTRC(indu) = -1;
  IUIDNT(indu) = handle;
  return 0;
}

i64 CATUNT(i64& iu, i64 nws, i64& mxphys) {
  const i64 iorg = iu < 0 ? 1 : 2;
  if (iu < 0) iu = -iu;
  i64 istat = 5;
  const i64 next = Area().NEXT;
  const i64 r = ICAT00(next, nws, mxphys, iu, " ", istat, iorg);
  iu = next;
  return r;
}

i64 CATREG(i64& iu, i64 nws, i64& mxphys, std::string_view cname) {
  const i64 iorg = iu < 0 ? 1 : 2;
  if (iu < 0) iu = -iu;
  i64 istat = 3;
  const i64 next = Area().NEXT;
  const i64 r = ICAT00(next, nws, mxphys, iu, cname, istat, iorg);
  iu = next;
  return r;
}

i64 DAOP00(std::string_view cname, i64 istat) {
  if (istat != 1) return 0;
  const std::string name = trim(cname);
  if (name.empty()) return 0;
  i64 errnum = 0, status = 0;
  FilRename(name, name + ".bak", errnum, status);
  if (status >= 0) return 0;
  PassLine(" *** ERROR ***, DAOP00 has detected CIO Rename  error:", kLine);
  if (status == -17)
    PassLine("     File name longer than 512 characters", kLine);
  else
    PassErrnoLine(errnum);
  return -205;
}

i64 ISWP00(i64 iset, i64 i) {
  if (i < 1 || i > kSwapTableSize) return 0;
  if (iset != 0) cat_state().iswap[i] = iset;
  return cat_state().iswap[i];
}

void dovcat_reset_for_tests() { cat_state() = CatState{}; }

}  // namespace dov
