// Buffer area of the data handling system.
//
// Layout from the bottom (indices of BA):
//   1              LP = 19
//   2 .. N         file packets (19 words each) and CD-array descriptors
//   N+1 .. N+2     free chain head: backward link BA(IXHASH-1), forward link BA(IXHASH)
//   IXHASH+1       first buffer of the extended area (0 = none); IXHASH+2: NWHASH
//   IXHASH+4 ..    NWHASH hash slots
//   p0, p0+LNGTBF  buffers: links, block address, owner, stamp, NWR data words
//   top 199 words  never given to buffers
//   LENGT+2 ..     the extended area, when there is one
#include "dov/dovarea.h"

#include <cstring>
#include <new>
#include <stdexcept>

#include "services/teluma.h"

namespace dov {
namespace {


// A file number outside 1..NMDF: IERR -1 and the error return of ROUTINE. True when refused.
bool refuse_file_number(i64 ifile, const char* routine) {
  DovParams& p = Params();
  if (ifile >= 1 && ifile <= p.NMDF) return false;
  p.IERR = -1;
  PrintErrorReturn(routine, p.IERR);
  return true;
}

}  // namespace

void BadAreaIndex(i64 k) {
  svc::MSGPUT("Word $ outside the buffer area of the data handling system.");
  svc::MSGINT(k);
  svc::MSGSYS("BA    ");
}

namespace {

// The words of the area a test reset took away, kept with their length so that the next open
// of the same length clears them in one sweep instead of making each word anew.
std::vector<i64>& spare_words() {
  static std::vector<i64> words;
  return words;
}

}  // namespace

void dovarea_reset_for_tests() {
  // The words go (the area is empty, as at the start of a run); the memory stays for the next
  // open, which clears what it uses.
  spare_words() = std::move(Area().ba);
  Area() = DovArea{};
}

bool ClearArea() {
  DovArea& a = Area();
  const i64 lengt = Params().LENGT;
  if (lengt < 1) return false;
  try {
    const auto total = static_cast<std::size_t>(lengt + 2 + a.ext_words);
    if (a.ba.empty() && spare_words().size() == total) a.ba.swap(spare_words());
    if (a.ba.size() == total) {
      std::memset(a.ba.data(), 0, total * sizeof(i64));
    } else {
      a.ba.assign(total, 0);
    }
  } catch (const std::bad_alloc&) {
    a.ba.clear();
    return false;
  } catch (const std::length_error&) {
    a.ba.clear();
    return false;
  }
  a.ba[1] = kPacketLength;
  a.NEXT = 1;
  a.memory.clear();  // the memory-mode files of an earlier open go with their packets
  a.ext_first = a.ext_words > 0 ? lengt + 2 : 0;
  return true;
}

bool AddExtendedArea(i64 words) {
  DovArea& a = Area();
  if (words <= 0) return false;
  try {
    a.ba.resize(a.ba.size() + static_cast<std::size_t>(words), 0);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  a.ext_words = words;
  a.ext_first = Params().LENGT + 2;
  return true;
}

i64* BAWords(i64 k, i64 n) {
  auto& ba = Area().ba;
  if (k < 1 || n < 0 || k + n > static_cast<i64>(ba.size())) BadAreaIndex(k);
  return ba.data() + k;
}

i64 NWSI02(i64 ifile) {
  DovParams& p = Params();
  if (p.IERR < 0) return 0;
  if (refuse_file_number(ifile, "NWSI02")) {
    PrintBlank();
    PrintLine("      IFILE=" + I(ifile, 5));
    return 0;
  }
  const i64 indx = kPacketLength * ifile;
  if (PkMaxLength(indx) == 0) return 0;
  i64 prec = PkPrecision(indx) % 1000;
  if (prec == 0) prec = 1;
  const i64 r = PkNWSI(indx) / prec;
  return r == 0 ? 1 : r;
}

i64 MDPR02(i64 ifile) {
  DovParams& p = Params();
  if (p.IERR < 0) return 0;
  if (refuse_file_number(ifile, "MDPR02")) return 0;
  return PkPrecision(kPacketLength * ifile) % 1000;
}

}  // namespace dov
