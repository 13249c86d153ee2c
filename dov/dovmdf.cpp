// MD-file open by status word, write-back and close.
//
// Control packets at the start of an MD-file, in single words from pointer 1:
//   text part  NW words: 256 NCH + NW, then the keyword (8 characters, so NW = 3)
//   data part  N2 words, the first being N2
//   "KAVRIN  " N2 = 5: 5, MRC, precision code, NSPI, 0   (NSPI <= 1)
//              N2 = NSPI + 5: N2, 0, code, NSPI, MRC low, MRC high, 0 ...   (NSPI > 1)
//   "FILENAME" N2, the packed name;  "RESULTS " N2, reserved;  "IEXT    " N2, 0, next pointer
//   "EXTEND  " N2, maximum length, 3 reserved, packed name;  "IEND    " 5, 0, 0, 0, 0
// Everything read from a file is checked before use: the count words, the data-part lengths
// (at most 26 words, the longest part written or expected), the written length against the
// file's size, and the chain, which must move forward inside the file.
#include "dov/dovmdf.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

#include "dov/dovalloc.h"
#include "dov/dovarea.h"
#include "dov/dovcat.h"
#include "dov/dovio.h"
#include "dov/dovmdw.h"
#include "dov/dovpool.h"
#include "dov/dovtext.h"
#include "services/teluma.h"
#include "services/tovrik.h"

namespace dov {
namespace {

constexpr i64 kFileNumberMod = i64{1} << 30;
constexpr i64 kMaxDataPart = 26;
constexpr i64 kMaxPackets = 1000;
constexpr std::uint64_t kTwo32 = std::uint64_t{1} << 32;

struct MdfState {
  i64 saved_mode = 0;
  std::array<i64, 26> header_mrc{};  // the written length the control packets hold
};
MdfState& mdf() {
  static MdfState s;
  return s;
}

std::string trim(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
  return std::string(s.substr(0, n));
}

void trailer(std::string_view routine) {
  PrintBlank(3);
  PrintLine(" *** ERROR RETURN FROM " + std::string(routine) + " ***");
  PrintLine("     ERROR FLAG =" + I(Params().IERR, 8));
}

// Reads N single words at pointer IP (IP unchanged). False after a failed read.
bool read_singles(i64 ifile, i64 ip, i64 n, std::vector<std::int32_t>& w) {
  w.assign(static_cast<std::size_t>(n), 0);
  i64 p = ip;
  MARS02(ifile, p, n, std::span<std::int32_t>(w));
  return Params().IERR >= 0;
}

bool write_singles(i64 ifile, i64& ip, const std::vector<std::int32_t>& w) {
  MAWS02(ifile, ip, static_cast<i64>(w.size()), std::span<const std::int32_t>(w));
  return Params().IERR >= 0;
}

// A text part is sound when its count word agrees with itself: 1..80 characters in
// (NCH - 1) div 4 + 2 words.
bool sound_text(std::int32_t w1) {
  if (w1 <= 0) return false;
  const i64 nw = w1 % 256, nch = w1 / 256;
  return nch >= 1 && nch <= 80 && nw == (nch - 1) / 4 + 2;
}

std::string keyword_of(std::span<const std::int32_t> text) { return UnpackText(text).substr(0, 8); }

void header_packet(std::string_view keyword, i64 mrc, i64 code, i64 nspi, bool library,
                   std::vector<std::int32_t>& out) {
  PackText(keyword, out);
  if (nspi > 1) {
    const i64 n2 = nspi + 5;
    const std::int32_t part[] = {static_cast<std::int32_t>(n2), 0, static_cast<std::int32_t>(code),
                                 static_cast<std::int32_t>(nspi),
                                 static_cast<std::int32_t>(static_cast<std::uint64_t>(mrc) & 0xffffffffu),
                                 static_cast<std::int32_t>(static_cast<std::uint64_t>(mrc) >> 32)};
    out.insert(out.end(), std::begin(part), std::end(part));
    out.resize(out.size() + static_cast<std::size_t>(n2 - 6), 0);
  } else if (library) {
    const std::int32_t part[] = {5, static_cast<std::int32_t>(mrc), static_cast<std::int32_t>(code),
                                 static_cast<std::int32_t>(nspi), 0};
    out.insert(out.end(), std::begin(part), std::end(part));
  } else {
    const std::int32_t part[] = {3, static_cast<std::int32_t>(mrc), static_cast<std::int32_t>(code)};
    out.insert(out.end(), std::begin(part), std::end(part));
  }
}

bool write_end_packet(i64 ifile, i64& ip) {
  std::vector<std::int32_t> w;
  PackText("IEND    ", w);
  w.insert(w.end(), {5, 0, 0, 0, 0});
  return write_singles(ifile, ip, w);
}

void damaged(i64 ifile, std::string_view what, std::string& status) {
  Params().IERR = -209;
  PrintBlank();
  PrintLine("     *** Control packets of MD-file" + I(ifile, 5) + " are damaged: " + std::string(what));
  std::string line = "     *** Control packets of MD-file" + I(ifile, 5) + " are damaged: " + std::string(what);
  svc::WRLINE(std::string_view(line));
  trailer("MAOP02");
  status = "ERROR";
}

void width_error(i64 ifile, i64 ifile_in, std::string& status) {
  Params().IERR = -204;
  status = "ERROR";
  PrintBlank(3);
  PrintLine(" *** ERROR RETURN FROM MAOP02 ***");
  PrintLine("     ERROR FLAG =" + I(-204, 8));
  PrintLine(" *** Integer data type in file:" + I(ifile, 8) +
            " cannot be processed by this library version.");
  std::string line = " *** Integer data type in file:" + I(ifile_in, 8) +
                     " cannot be processed by this library version.";
  svc::WRLINE(std::string_view(line));
}

// Reads the chain of control packets of an existing file. RESTART: the restart form.
void read_packets(i64 ifile, i64 ifile_in, i64 unit, bool restart, const std::string& word,
                  std::string& status, bool& results) {
  DovParams& p = Params();
  const i64 indx = kPacketLength * ifile;
  const i64 file_words = std::max<i64>(NWFILE(indx - 18), 0);
  const i64 ln = p.NSPI;
  i64 file_nspi = ln;
  PkMRC(indx) = p.NWR;
  i64 ip = 1;
  std::vector<std::int32_t> w;
  for (i64 count = 0;; ++count) {
    if (count > kMaxPackets) return damaged(ifile, "too many packets", status);
    if (ip > file_words * std::max<i64>(ln, 1)) return damaged(ifile, "chain runs beyond the file", status);
    if (!read_singles(ifile, ip, 1, w)) return;
    if (!sound_text(w[0])) return damaged(ifile, "bad packet count word", status);
    const i64 nw = w[0] % 256;
    if (!read_singles(ifile, ip, nw + 1, w)) return;
    (void)TXSW02(ifile, std::span<std::int32_t>(w).subspan(0, static_cast<std::size_t>(nw)));
    const std::string key = keyword_of(std::span<const std::int32_t>(w).subspan(0, static_cast<std::size_t>(nw)));
    const i64 n2 = w[static_cast<std::size_t>(nw)];
    const bool known = key == "KAVRIN  " || key == "FILENAME" || key == "ALLOCATE" ||
                       key == "EXTEND  " || key == "RESULTS " || key == "IEXT    ";
    if (!known) return;  // "IEND    " and anything else end the chain
    if (n2 < 1 || n2 > kMaxDataPart) return damaged(ifile, "data part length out of range", status);
    std::vector<std::int32_t> d;
    auto read_data = [&]() {
      ip += nw;
      if (!read_singles(ifile, ip, n2, d)) return false;
      ip += n2;
      return true;
    };
    if (key == "KAVRIN  ") {
      if (!read_data()) return;
      if (n2 < 3 || n2 > 10) return width_error(ifile, ifile_in, status);
      i64 mrc = d[1];
      i64 prec = d[2];
      if (!restart && n2 == 3 && ln > 1) {
        file_nspi = 1;
        mrc = (static_cast<i64>(d[1]) + 1) / ln;
        prec = static_cast<i64>(d[2]) + 1000;
      } else if (!restart && n2 > 3 && d[3] != ln) {
        file_nspi = d[3];
        if (file_nspi != 1) return width_error(ifile, ifile_in, status);
        mrc = (static_cast<i64>(d[1]) + 1) / ln;
        prec = static_cast<i64>(d[2]) + 1000;
      } else if (n2 > 4 && d[3] == 2) {
        if (n2 < 6) return damaged(ifile, "header packet too short for its written length", status);
        file_nspi = 2;
        prec = 2000 + static_cast<i64>(d[2]);
        // The two halves combine unsigned.
        const std::uint64_t v = static_cast<std::uint32_t>(d[4]) + kTwo32 * static_cast<std::uint32_t>(d[5]);
        if (v > static_cast<std::uint64_t>(std::numeric_limits<i64>::max()))
          return damaged(ifile, "written length out of range", status);
        mrc = static_cast<i64>(v);
      } else {
        file_nspi = n2 == 3 ? 1 : d[3];
      }
      if (mrc < 0 || mrc > file_words) return damaged(ifile, "written length beyond the end of the file", status);
      PkMRC(indx) = mrc;
      PkPrecision(indx) = prec;
      mdf().header_mrc[static_cast<std::size_t>(ifile)] = mrc;
      if ((word == "OLD" || word == "DIVO" || restart) && (mrc <= ip || mrc <= p.NWR)) status = "EMPTY";
    } else if (key == "FILENAME") {
      ip += nw + n2;
    } else if (key == "ALLOCATE") {
      const i64 behind = ip + nw + n2;
      if (unit > 0 && p.NCDF != 0) {
        // A file that may not be written gets a read-only account.
        const bool read_only = PkMaxLength(indx) < 0;
        // An empty file gets a fresh account in place of its record, when the new record is
        // as long as the old one (nothing behind it is overwritten).
        const bool renew = status == "EMPTY" && n2 == 10 * p.NSPI + 1;
        const std::string as = read_only ? "DIVO" : (restart ? "RESTART" : (renew ? "EMPTY" : word));
        i64 maxl = PkMaxLength(indx) < 0 ? -PkMaxLength(indx) : PkMaxLength(indx);
        i64 at = ip;
        ALMD03(ifile, p.NWR, 1, maxl, as, at);
        if (p.IERR < 0) return;
        ip = std::max(at, behind);
      } else {
        ip = behind;
      }
      if (restart) return;
    } else if (restart) {
      return;
    } else if (key == "EXTEND  ") {
      if (!read_data()) return;
      // Extension files are not opened, and the name found in the packet goes nowhere.
      p.IERR = -7;
      PrintBlank();
      PrintLine("     Extension file control packet not defined.");
      PrintLine("     Unable to open Extension file:");
      trailer("MAOP02");
      return;
    } else if (key == "RESULTS ") {
      if (p.IPSWMD > 0)
        PrintLine("     MD-FILE" + I(ifile, 5) + " Is Kavrin direct access Results file.");
      results = true;
      ip += nw + n2;
    } else {  // IEXT
      const i64 from = ip;
      if (!read_data()) return;
      if (n2 < (file_nspi <= 1 ? 3 : 4)) return damaged(ifile, "short chain packet", status);
      const std::uint64_t next = file_nspi <= 1
                                     ? static_cast<std::uint32_t>(d[2])
                                     : static_cast<std::uint32_t>(d[2]) + kTwo32 * static_cast<std::uint32_t>(d[3]);
      // The chain only moves forward, so it cannot loop.
      if (next <= static_cast<std::uint64_t>(from) ||
          next > static_cast<std::uint64_t>(file_words) * static_cast<std::uint64_t>(std::max<i64>(ln, 1)))
        return damaged(ifile, "chain link out of order", status);
      ip = static_cast<i64>(next);
    }
  }
}

// Writes MRC into the single words at IP when they hold another value (an unchanged file keeps
// every byte). False after a failed transfer.
bool write_length_if_changed(i64 ifile, i64 ip, const std::vector<std::int32_t>& value) {
  std::vector<std::int32_t> now;
  if (!read_singles(ifile, ip, static_cast<i64>(value.size()), now)) return false;
  if (now == value) return true;
  return write_singles(ifile, ip, value);
}

// The written length in the form a header record of file NSPI F and data length L keeps: two
// single words (low, high) in data words 5-6, else MRC NSPI in data word 2. AT: the pointer of
// the first of them. False when the single word cannot hold it (IERR -9).
bool length_words(i64 mrc, i64 f, i64 l, i64 q, i64& at, std::vector<std::int32_t>& out) {
  if (f == 2 && l >= 5) {
    at = q + 4;
    out = {static_cast<std::int32_t>(static_cast<std::uint64_t>(mrc) & 0xffffffffu),
           static_cast<std::int32_t>(static_cast<std::uint64_t>(mrc) >> 32)};
    return true;
  }
  const i64 v = mrc * Params().NSPI;
  if (v > std::numeric_limits<std::int32_t>::max()) {
    // A length the single word cannot hold is refused, never cut.
    Params().IERR = -9;
    PrintLine("     Unable to convert integer data. MRC=" + I(mrc, 12));
    return false;
  }
  at = q + 1;
  out = {static_cast<std::int32_t>(v)};
  return true;
}

// The close of every MD-file: walks the control records from pointer 1 and brings the written
// length of every "KAVRIN  " and "SCRATCH " record up to date, skipping "FILENAME" and
// "UNKNOWN " records; "ALLOCATE", "IEND    " and any other keyword end the walk.
void update_every_header(i64 ifile) {
  const i64 indx = kPacketLength * ifile;
  const i64 mrc = PkMRC(indx);
  // A file with fewer than 6 words written holds no record to bring up to date; one whose
  // length the run did not change keeps every byte (a length read from 4-byte integers would
  // come back rounded).
  if (mrc < 6 || mrc == mdf().header_mrc[static_cast<std::size_t>(ifile)]) return;
  std::vector<std::int32_t> w, d, value;
  i64 ip = 1;
  for (i64 count = 0; count <= kMaxPackets; ++count) {
    if (!read_singles(ifile, ip, 6, w)) return;
    if (w[1] == 0 || !sound_text(w[0])) return;
    const i64 nw = w[0] % 256;
    if (!read_singles(ifile, ip, nw + 1, w)) return;
    const std::string key = keyword_of(std::span<const std::int32_t>(w).subspan(0, static_cast<std::size_t>(nw)));
    const i64 q = ip + nw;
    const i64 l = w[static_cast<std::size_t>(nw)];
    if (l < 1 || l > kMaxDataPart) return;
    if (key == "KAVRIN  " || key == "SCRATCH ") {
      if (!read_singles(ifile, q, l, d)) return;
      i64 at = 0;
      if (!length_words(mrc, l >= 4 ? d[3] : 1, l, q, at, value)) return;
      if (!write_length_if_changed(ifile, at, value)) return;
    } else if (key != "FILENAME" && key != "UNKNOWN ") {
      return;
    }
    ip = q + l;
  }
}

// Rewrites the written length in the header packet of MD-file IFILE when the run changed it.
void update_header(i64 ifile) {
  const i64 indx = kPacketLength * ifile;
  // A file with fewer than 6 words written holds no header to bring up to date.
  if (PkMRC(indx) < 6 || PkMRC(indx) == mdf().header_mrc[static_cast<std::size_t>(ifile)]) return;
  std::vector<std::int32_t> w;
  if (!read_singles(ifile, 1, 6, w)) return;
  if (!sound_text(w[0]) || w[1] == 0) return;
  const i64 nw = w[0] % 256;
  if (!read_singles(ifile, 1, nw + 1, w)) return;
  const i64 l = w[static_cast<std::size_t>(nw)];
  if (l < 1 || l > kMaxDataPart) return;
  std::vector<std::int32_t> d;
  if (!read_singles(ifile, nw + 1, l, d)) return;
  const i64 f = l >= 4 ? d[3] : 1;
  const i64 mrc = PkMRC(indx);
  // The single close writes only the two forms it knows (file NSPI 2 with words 5-6, or 1).
  if (!(f == 2 && l >= 5) && f != 1) return;
  i64 ip = 0;
  std::vector<std::int32_t> value;
  if (!length_words(mrc, f, l, nw + 1, ip, value)) return;
  if (!write_singles(ifile, ip, value)) return;
  mdf().header_mrc[static_cast<std::size_t>(ifile)] = mrc;
}

// Empties the buffers of MD-file IFILE after writing the changed ones, or, unless WRITE, with
// nothing written. 0 or an error code.
i64 release_buffers(i64 indx, bool write = true) {
  DovParams& p = Params();
  const i64 nwr = p.NWR;
  if (PkLADASY(indx) < 0) {
    const i64 st = FinishPending(indx);
    if (st < 0 && write) {
      PrintLine(" *** Error from finish of asyncronous transfer. IST:" + I(st, 6));
      return -211;
    }
    if (st < 0) {
      // Its words are dropped with the others: the buffer goes back empty.
      const i64 b = -PkLADASY(indx);
      PkLADASY(indx) = 0;
      (void)HashRemove(b);
      AppendFree(b);
      BufAddr(b) = 0;
      SetOwner(b, 0);
      BufStamp(b) = 0;
    }
  }
  i64 n = 0;
  for (i64 b = Fwd(indx); b != indx;) {
    if (b <= 0 || ++n > Area().NBUF) {
      PrintLine("     CHAIN OF BUFFERS IS LINKED IN LOOP. N:" + I(n, 8));
      return -204;
    }
    const i64 next = Fwd(b);
    if (BufOwner(b) > 0 && write) {
      if (p.IPSWMD != 0) IOTR02(2);
      std::span<i64> data(BAWords(BufData(b), nwr), static_cast<std::size_t>(nwr));
      const i64 st = IINP00(PkUNIT(indx), nwr, data, BufAddr(b), indx - 18);
      if (st != nwr) {
        PrintLine(" *** Error writing buffer to disk. IST:" + I(st, 6));
        return -2;
      }
    }
    if (BufOwner(b) != 0 && !HashRemove(b)) {
      PrintLine(" MACL02 Undetected error in hashing table.");
      HCHK02();
      return -255;
    }
    Unlink(b);
    AppendFree(b);
    BufAddr(b) = 0;
    SetOwner(b, 0);
    BufStamp(b) = 0;
    b = next;
  }
  return 0;
}

bool in_memory(i64 indx) { return PkNWSI(indx) == 0 && PkMaxLength(indx) != 0; }

// Gives the memory region of the memory-mode file of packet INDX back: the block shrinks when
// the region is its last one (a region inside it stays until the system is opened again).
void release_memory_region(i64 indx) {
  auto& block = Area().memory;
  const i64 origin = PkMemoryOrigin(indx);
  const i64 kmax = PkMaxLength(indx) < 0 ? -PkMaxLength(indx) : PkMaxLength(indx);
  if (origin >= 1 && origin + kmax == static_cast<i64>(block.size()))
    block.resize(static_cast<std::size_t>(origin));
  PkMemoryOrigin(indx) = 0;
}

// Closes the file behind MD-file packet INDX. 0 or -2 when the close failed.
i64 close_file(i64 indx) {
  i64 st = 0;
  if (in_memory(indx))
    release_memory_region(indx);  // no catalogue file behind it
  else
    st = ICLO00(PkUNIT(indx));
  Area().tw.IST = st;
  Area().tw.N = PkMRC(indx);
  PkMaxLength(indx) = 0;
  PkMRC(indx) = 0;
  return st < 0 ? -2 : 0;
}

}  // namespace

void dovmdf_reset_for_tests() { mdf() = MdfState{}; }

void PackText(std::string_view text, std::vector<std::int32_t>& words) {
  std::string t(text.substr(0, std::min<std::size_t>(text.size(), kTextItemChars)));
  words.assign(21, 0);
  i64 nchar = 0, nword = 0;
  CHRINT(t, nchar, std::span<std::int32_t>(words), nword, 1);
  words.resize(static_cast<std::size_t>(nword));
}

std::string UnpackText(std::span<const std::int32_t> words) {
  if (words.empty()) return "";
  std::vector<std::int32_t> item(words.begin(), words.begin() + std::min<std::size_t>(words.size(), 21));
  const i64 nwd = std::clamp<i64>(item[0] % 256, 2, 21);
  std::string t(static_cast<std::size_t>(std::max<i64>(4 * (nwd - 1), 8)), ' ');
  i64 nchar = 0, nword = 0;
  CHRINT(t, nchar, std::span<std::int32_t>(item), nword, 2);
  return t;
}

i64 TXSW02(i64 ifile, std::span<std::int32_t> buf) {
  const i64 state = ISWP00(0, ifile);
  if (state <= 0 || buf.empty()) return 0;
  const i64 nw = std::min<i64>(buf[0] % 256, static_cast<i64>(buf.size()));
  // State 2: the texts were packed as integers and the file layer's reversal already put the
  // characters in order. State 3: the texts were written as bytes and come reversed.
  if (state == 3) {
    for (i64 k = 1; k < nw; ++k) {
      auto v = static_cast<std::uint32_t>(buf[static_cast<std::size_t>(k)]);
      v = (v >> 24) | ((v >> 8) & 0xff00u) | ((v << 8) & 0xff0000u) | (v << 24);
      buf[static_cast<std::size_t>(k)] = static_cast<std::int32_t>(v);
    }
  }
  return nw;
}

void MAOP02(i64 ifile_in, i64 nws, i64 unit, std::string& name, std::string& status) {
  NoteFileChange();
  DovParams& p = Params();
  if (p.IERR < 0) return;
  bool results = false;
  const i64 ifile = ifile_in % kFileNumberMod;
  auto finish = [&]() {
    Area().tw.last_layer = 2;
    if (results) status = "RESULTS ";
  };
  if (ifile <= 0 || ifile > p.NMDF) {
    p.IERR = -202;
    PrintBlank();
    PrintLine(" *** FILE NUMBER IS WRONG" + I(ifile, 8) + " MAXIMUM" + I(p.NMDF, 8));
    trailer("MAOP02");
    return finish();
  }
  const i64 indx = kPacketLength * ifile;
  Area().tw.INDX = indx;
  const std::string word = trim(status);
  struct Mode { const char* word; i64 mode; };
  for (const Mode m : {Mode{"NEW", 1}, Mode{"OLD", 2}, Mode{"ANY", 3}, Mode{"UNKNOWN", 3},
                       Mode{"RESTART", 2}, Mode{"EXTEND", 2}, Mode{"SCRATCH", 5}, Mode{"DIVO", 6}})
    if (word == m.word) mdf().saved_mode = m.mode;
  const i64 mode = mdf().saved_mode;
  if (PkMRC(indx) != 0 && PkMaxLength(indx) != 0) {
    p.IERR = -208;
    PrintBlank();
    PrintLine(" *** File is open, IFILE:" + I(ifile, 8));
    trailer("MAOP02");
    return finish();
  }
  if (nws == 0) {
    p.IERR = -206;
    PrintLine("     *** NWS=0 I=" + I(ifile, 8) + " ILLEGAL FOR STANDARD VERSION ***");
    trailer("MAOP02");
    return finish();
  }
  const i64 sector = nws == 1 ? p.NWR : (nws < 0 ? -nws : nws);
  const i64 indu = indx - 18;
  const i64 uabs = unit < 0 ? -unit : unit;
  auto not_opened = [&](i64 r) {
    p.IERR = r;
    if (p.IPSWMD != -1) {
      PrintLine(" *** MD-FILE" + I(ifile, 5) + " NOT OPENED. UNIT" + I(uabs, 4) + " INDEX" +
                I(indu, 4) + " STATUS:" + I(r, 8));
      PrintLine(std::string(17, ' ') + " NAME   " + trim(name));
      PrintLine(std::string(17, ' ') + " STATUS " + word);
    }
    status = "ERROR";
    for (i64 k = indx - 5; k <= indx + 1; ++k) BA(k) = 0;
    finish();
  };
  // A name the catalogue cannot hold whole is refused before the backup rename.
  if (trim(name).size() > kCatalogueNameLength) {
    PrintLine("     File name longer than 260 characters:" + I(static_cast<i64>(trim(name).size()), 10));
    return not_opened(-6);
  }
  if (word == "NEW") {
    const i64 r = DAOP00(name, mode);
    if (r < 0) {
      p.IERR = -205;
      svc::WRLINE(std::string_view("     RENAME failed, IER = " + I(r, 10)));
      trailer("MAOP02");
      return finish();
    }
  }
  // A file still behind the packet (the start-up's scratch file) is closed first, its buffers
  // written and emptied: none of its blocks may be found as blocks of the new file.
  if (PkMaxLength(indx) != 0) {
    const i64 st = release_buffers(indx);
    if (st < 0) {
      p.IERR = st;
      trailer("MAOP02");
      return finish();
    }
    (void)close_file(indx);
  }
  i64 maxlen = 0, got = mode;
  const i64 r = ICAT00(indu, sector, maxlen, uabs, name, got, 2);
  if (r < 0) return not_opened(r);
  if (p.IPSWMD >= 0) {
    PrintLine("     MD-FILE" + I(ifile, 5) + " OPENED ON UNIT" + I(uabs, 4) + " WITH INDEX" +
              I(indu, 4) + " MAX LENGTH=" + I(maxlen, 15) + " WORDS AND BLOCKSIZE=" + I(sector, 6));
    PrintLine(std::string(17, ' ') + " NAME   " + trim(name));
    PrintLine(std::string(17, ' ') + " STATUS " + word);
  }
  PkMark(indx) = -1;
  if (PkPrecision(indx) == 0) PkPrecision(indx) = p.NIPRL;
  const bool read_only = word == "DIVO" || mode == 6 || got == 6;
  PkMaxLength(indx) = read_only ? -maxlen : maxlen;
  PkNWSI(indx) = nws;
  PkUNIT(indx) = indu;
  Back(indx) = indx;
  Fwd(indx) = indx;
  PkMRC(indx) = 0;
  mdf().header_mrc[static_cast<std::size_t>(ifile)] = 0;
  if (mode == 2 && got == 6) {
    svc::MSGPUT("Only Reading is allowed from existing file ");
    svc::MSGUSE(2);
  }
  if (nws < 0) return finish();
  const i64 nspi = p.NSPI;
  if (word == "DIVO" || word == "OLD" || word == "EXTEND" || word == "RESTART") {
    read_packets(ifile, ifile_in, unit, word == "RESTART", word, status, results);
    // A file whose control packets are refused is never written: it stays open read only, so
    // its close leaves every byte as it was.
    if (p.IERR < 0 && PkMaxLength(indx) > 0) PkMaxLength(indx) = -PkMaxLength(indx);
  } else if (word == "NEW" || word == "EMPTY" || word == "SCRATCH" || word == "UNKNOWN") {
    const i64 code = PkPrecision(indx) % 1000;
    if (nspi > 1) PkPrecision(indx) = 1000 * nspi + code;
    std::vector<std::int32_t> w;
    const bool library = word == "NEW";
    std::string key = library ? "KAVRIN  " : (word + "        ").substr(0, 8);
    header_packet(key, 0, code, nspi, library, w);
    i64 ip = 1;
    bool ok = write_singles(ifile, ip, w);
    if (ok && library) {
      PackText("FILENAME", w);
      ok = write_singles(ifile, ip, w);
      std::vector<std::int32_t> packed;
      PackText(trim(name), packed);
      packed.insert(packed.begin(), static_cast<std::int32_t>(packed.size() + 1));
      if (ok) ok = write_singles(ifile, ip, packed);
    }
    if (ok && unit > 0 && p.NCDF != 0) {
      i64 maxl = PkMaxLength(indx);
      ALMD03(ifile, p.NWR, 1, maxl, word, ip);
      ok = p.IERR >= 0;
    }
    if (ok) ok = write_end_packet(ifile, ip);
    if (ok) status = "EMPTY";
    mdf().header_mrc[static_cast<std::size_t>(ifile)] = 0;
  }
  finish();
}

void FLSH02(i64 ifile_in) {
  DovParams& p = Params();
  if (p.IERR < 0) return;
  if (p.IPSWCD > 0 || p.IPSWMD > 0) {
    PrintBlank();
    PrintLine("     ENTERING FLSH02");
  }
  TransferWords& tw = Area().tw;
  tw.OP = 6;
  tw.IA = 0;
  const i64 ifile = ifile_in % kFileNumberMod;
  auto leave = [&]() {
    if (p.IPSWCD > 0 || p.IPSWMD > 0) {
      PrintBlank();
      PrintLine("     LEAVING FLSH02");
    }
  };
  if (ifile <= 0 || ifile > p.NMDF) {
    p.IERR = -1;
    trailer("FLSH02");
    return leave();
  }
  const i64 indx = kPacketLength * ifile;
  tw.INDX = indx;
  tw.LAD = 0;
  if (p.IPSWMD != 0) IOTR02(0);
  if (PkMaxLength(indx) == 0) return leave();
  if (PkNWSI(indx) > 0 && PkMaxLength(indx) > 0) {
    update_header(ifile);
    WriteBackAccount(ifile);
  }
  const i64 st = FlushBuffers(indx);
  if (st < 0) {
    p.IERR = -2;
    if (st != -2) trailer("FLSH02");
  }
  leave();
}

void discard_md_file(i64 ifile) {
  NoteFileChange();
  DovParams& p = Params();
  if (ifile < 1 || ifile > p.NMDF) return;
  const i64 indx = kPacketLength * ifile;
  if (PkMaxLength(indx) != 0) {
    if (release_buffers(indx, false) < 0) PrintLine("     Buffers of MD-file" + I(ifile, 5) + " could not be released.");
    (void)close_file(indx);
  }
  PkMRC(indx) = 0;
  p.IERR = 0;
}

void open_memory_md_file(i64 ifile, i64 words) {
  NoteFileChange();
  DovParams& p = Params();
  if (p.IERR < 0) return;
  auto refuse = [&](i64 code, const std::string& line) {
    p.IERR = code;
    PrintBlank();
    PrintLine(line);
    trailer("MAOP02");
  };
  if (ifile <= 0 || ifile > p.NMDF)
    return refuse(-202, " *** FILE NUMBER IS WRONG" + I(ifile, 8) + " MAXIMUM" + I(p.NMDF, 8));
  const i64 indx = kPacketLength * ifile;
  if (PkMRC(indx) != 0 && PkMaxLength(indx) != 0)
    return refuse(-208, " *** File is open, IFILE:" + I(ifile, 8));
  if (words <= 0)
    return refuse(-206, "     *** MEMORY LENGTH=" + I(words, 12) + " I=" + I(ifile, 8) + " ILLEGAL ***");
  // The start-up's scratch file (or an earlier region) behind the packet goes first.
  if (PkMaxLength(indx) != 0) {
    const i64 st = release_buffers(indx);
    if (st < 0) return refuse(st, "     Buffers of MD-file" + I(ifile, 5) + " could not be written.");
    (void)close_file(indx);
  }
  auto& block = Area().memory;
  const i64 origin = block.empty() ? 1 : static_cast<i64>(block.size());
  try {
    block.resize(static_cast<std::size_t>(origin) + static_cast<std::size_t>(words), p.IZERO);
  } catch (const std::bad_alloc&) {
    block.resize(static_cast<std::size_t>(origin));
    return refuse(-2, "     No memory for MD-file" + I(ifile, 5) + " of" + I(words, 12) + " words.");
  } catch (const std::length_error&) {
    return refuse(-2, "     No memory for MD-file" + I(ifile, 5) + " of" + I(words, 12) + " words.");
  }
  PkMark(indx) = -1;
  PkLADASY(indx) = 0;
  PkPrecision(indx) = 1000 * p.NSPI + p.NIPRL % 1000;
  PkNWSI(indx) = 0;
  PkMaxLength(indx) = words;
  PkUNIT(indx) = 0;
  Back(indx) = indx;
  Fwd(indx) = indx;
  PkMRC(indx) = 0;
  PkMemoryOrigin(indx) = origin;
  BA(indx - 9) = 0;  // no further piece
  (void)ISWP00(-2, ifile);  // words in memory are in this byte order
  mdf().header_mrc[static_cast<std::size_t>(ifile)] = 0;
  if (p.IPSWMD >= 0)
    PrintLine("     MD-FILE" + I(ifile, 5) + " OPENED IN MEMORY AT ELEMENT" + I(origin, 12) +
              " MAX LENGTH=" + I(words, 15) + " WORDS");
  Area().tw.last_layer = 2;
}

void MACL02(i64 ifil) {
  NoteFileChange();
  DovParams& p = Params();
  const i64 i = ifil % kFileNumberMod;
  if (p.IPSWMD >= 3) {
    PrintBlank();
    PrintLine("     ENTERING MACL02 : IFIL=" + I(i, 5));
  }
  auto report = [&]() {
    PrintBlank(3);
    PrintLine(" *** ERROR RETURN FROM MACL02 ***");
    PrintBlank();
    PrintLine("     ERROR FLAG =" + I(p.IERR, 5));
  };
  auto leave = [&]() {
    if (p.IPSWMD >= 1) {
      PrintBlank();
      PrintLine("     LEAVING MACL02 : NW=" + I(Area().tw.N, 8));
    }
  };
  if (i < 0 || i > p.NMDF) {
    p.IERR = -201;
    PrintLine(" *** FILE NUMBER IS WRONG" + I(i, 8) + " MAXIMUM" + I(p.NMDF, 8));
    report();
    return leave();
  }
  if (i == 0) {
    for (i64 j = 1; j <= p.NMDF; ++j) {
      const i64 indx = kPacketLength * j;
      if (PkMaxLength(indx) > 0 && PkNWSI(indx) >= 0 && p.IERR >= 0) {
        update_every_header(j);
        WriteBackAccount(j);
      }
    }
    // Every changed buffer reaches its file whatever the flag says: nothing is lost.
    const i64 before = p.IERR;
    p.IERR = 0;
    CLOS02();
    const bool pool_failed = p.IERR < 0;
    if (!pool_failed) p.IERR = before;
    bool close_failed = false;
    for (i64 j = 1; j <= p.NMDF; ++j) {
      const i64 indx = kPacketLength * j;
      if (PkMaxLength(indx) != 0) close_failed |= close_file(indx) < 0;
      PkMRC(indx) = 0;
    }
    // Then the master file and the CD-file.
    const DovArea& a = Area();
    if (p.NCDF == 2 && a.master_indx > 0) {
      for (const i64 indx : {a.master_indx, a.cdb})
        if (PkMaxLength(indx) != 0) close_failed |= close_file(indx) < 0;
    }
    if (close_failed && p.IERR >= 0) {
      p.IERR = -2;
      report();
    }
    return leave();
  }
  const i64 indx = kPacketLength * i;
  if (PkMaxLength(indx) == 0) {
    p.IERR = 209;
    Area().tw.N = PkMRC(indx);
    if (p.IPSWMD >= 0)
      PrintLine(" *** MD-FILE" + I(i, 5) + " IS NOT OPEN.     NIPREA" + I(PkPrecision(indx), 4) +
                " MRC" + I(PkMRC(indx), 12) + " KMAX" + I(PkMaxLength(indx), 12));
    PkMRC(indx) = 0;
    return leave();
  }
  if (PkMaxLength(indx) > 0 && PkMRC(indx) >= 6 && PkNWSI(indx) >= 0 && p.IERR >= 0) {
    update_header(i);
    WriteBackAccount(i);
  }
  const i64 st = release_buffers(indx);
  if (st < 0) {
    p.IERR = st;
    report();
    return leave();
  }
  if (close_file(indx) < 0) {
    p.IERR = -2;
    report();
  }
  leave();
}

}  // namespace dov
