// MD-file word transfers.
//
// File words are 8 bytes. Single-precision words are 4 bytes, NSPI of them to a file word (the
// first in the low half, as stored little-endian). An integer or double word takes R file words
// (R = IPREC mod 1000, 1 in practice). A file whose byte-order state is positive was written
// in the other byte order: the file layer reversed each 4-byte group, so single words read
// right and 8-byte values are rebuilt from their two halves.
//
// IO packet words used (buffer-area layout): precision word IPREC, signed sector length LSECT
// (< 0 direct mode, > 0 buffered, 0 memory mode), KMAX (maximum length, negative = read only,
// 0 = not open), INDF (catalogue file index), MRC, NWTR, the words of a direct transfer in
// progress, IPNEXT (word 9), the packet of the next piece, and IMORG (PkMemoryOrigin).
//
// Memory mode. File word k of a file in memory mode is element IMORG + k - 1 of the memory
// block (Area().memory); IMORG is an index into that block, never an address. Writes stop at
// KMAX (the region's length), reads at MRC; single words merge into the halves of the first
// and last element as the buffered mode merges them into file words.
//
// Pieces. A buffered file may go on in further pieces chained through IPNEXT: pointers beyond
// a piece's KMAX address the next piece from its word NWR + 1. Single-precision writes go on
// into the next piece; reads follow the chain from a piece written up to its KMAX.
//
// Spare packets (LMASY). A direct pass that finds NWTR still set on the file's packet (an
// earlier transfer ended without clearing it) records itself on a spare packet instead: a copy
// of the file's packet, chained from it, claimed for the pass and given back when the pass is
// over. Transfers are synchronous, so the words moved are the same either way.
//   packet word 8   file packet: first claimed packet of its chain (0: none);
//                   claimed packet: the next one of the chain (0: the last)
//   packet word 10  spare packet: the file packet it is claimed for (0: free)
// Rules: a chain holds only claimed packets of its file, and no more than there are spare
// packets; no claimed packet is left behind by a transfer.
#include "dov/dovmdw.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "dov/dovarea.h"
#include "dov/dovcat.h"
#include "dov/dovfil.h"
#include "dov/dovio.h"
#include "dov/dovpool.h"

namespace dov {
namespace {

enum class Kind { Integer, Single, Double, Typeless };

struct Member {
  const char* name;
  Kind kind;
  bool write;
};

constexpr Member kMARI{"MARI02", Kind::Integer, false};
constexpr Member kMARS{"MARS02", Kind::Single, false};
constexpr Member kMARD{"MARD02", Kind::Double, false};
constexpr Member kMAWI{"MAWI02", Kind::Integer, true};
constexpr Member kMAWS{"MAWS02", Kind::Single, true};
constexpr Member kMAWT{"MAWT02", Kind::Typeless, true};

constexpr i64 kConvertLimit = 1024;

i64& NWTR(i64 indx) { return PkMark(indx); }
i64& ChainLink(i64 indx) { return BA(indx - 10); }
i64& IPNEXT(i64 indx) { return BA(indx - 9); }
i64& ClaimedFor(i64 indx) { return BA(indx - 8); }

bool swapped(i64 ifile) { return ISWP00(0, ifile) > 0; }

struct MdwState {
  std::uint64_t file_changes = 0;
  i64 last_ipv = 0;  // the element after the last one the latest memory-mode MAWS02 wrote
};
MdwState& mdw() {
  static MdwState s;
  return s;
}

// Memory mode: the NWF elements of the memory block that hold the words IPF.. of the file of
// packet INDX; nullptr when they do not lie inside the block (damaged control words).
i64* memory_words(i64 indx, i64 ipf, i64 nwf) {
  auto& block = Area().memory;
  const i64 origin = PkMemoryOrigin(indx);
  i64 first = 0;
  if (origin < 1 || ipf < 1 || nwf < 0 || __builtin_add_overflow(origin, ipf - 1, &first) ||
      first > static_cast<i64>(block.size()) - nwf)
    return nullptr;
  return block.data() + first;
}

std::string message_of(i64 code, i64 ifile, i64 status) {
  switch (code) {
    case -2: return "     Error in input argument.";
    case -3: return "     Attempt to read outside written data.";
    case -4: return "     Attempt to write outside file limit.";
    case -5: return "     Pointer is not a sector boundary on direct transfer.";
    case -6: return "     Error status from direct transfer routine." + I(status, 8);
    case -8: return "     Error in file control information.";
    case -9: return "     Unable to convert integer data.";
    case -218: return "     File is not open. IFILE" + I(ifile, 4);
    case -219: return "     File is protected against writing. IFILE=" + I(ifile, 4);
    default: return "";
  }
}

struct Call {
  const Member& m;
  i64 ifile;
  i64 ipt;
  i64 nw;
  i64 status = 0;  // the failing transfer's status
  bool quiet = false;  // a converted transfer: the inner member has reported
};

// IPV: the memory element after the last one written, shown by MAWI02 and MAWT02 after a
// memory-mode write (negative: none).
void leaving(const Member& m, i64 ipt, i64 ipv = -1) {
  if (m.write && m.kind != Kind::Single) {
    PrintLine("     LEAVING " + std::string(m.name) + " : IPT=" + I(ipt, 12) +
              (ipv >= 0 ? " IPV=" + I(ipv, 10) : std::string()));
  } else if (m.write) {
    PrintBlank();
    PrintLine("     LEAVING MAWS02 : IPT=" + I(ipt, 15) + " IPV=" + I(mdw().last_ipv, 15));
  } else {
    PrintBlank();
    PrintLine("     LEAVING " + std::string(m.name) + " : IPT=" + I(ipt, 15));
  }
}

void entering(const Member& m, i64 ifile, i64 ipt, i64 nw, bool with_mrc) {
  PrintBlank();
  if (m.write && m.kind != Kind::Single) {
    PrintLine("     ENTERING " + std::string(m.name) + ": IFILE=" + I(ifile, 4) + "  IPT=" +
              I(ipt, 12) + "  NW=" + I(nw, 10));
  } else if (m.kind == Kind::Single && m.write) {
    std::string line = "     ENTERING MAWS02 : IFILE=" + I(ifile, 4) + " IPT=" + I(ipt, 15) +
                       " NW=" + I(nw, 10);
    if (with_mrc && ifile >= 1 && ifile <= Params().NMDF) line += I(PkMRC(kPacketLength * ifile), 15);
    PrintLine(line);
  } else {
    PrintLine("     ENTERING " + std::string(m.name) + " : IFILE=" + I(ifile, 4) + " IPT=" +
              I(ipt, 15) + " NW=" + I(nw, 8));
  }
}

// The error tail: IERR, the report, the trace and the hook.
void fail(const Call& c, i64 code) {
  DovParams& p = Params();
  TransferWords& tw = Area().tw;
  p.IERR = code;
  tw.OP = 3;
  const Member& m = c.m;
  const std::string msg = c.quiet ? "" : message_of(code, c.ifile, c.status);
  const bool has_packet = c.ifile >= 1 && c.ifile <= p.NMDF;
  const i64 indx = kPacketLength * c.ifile;
  auto header = [&](int blanks) {
    PrintBlank(blanks);
    PrintLine(" *** ERROR RETURN FROM " + std::string(m.name) + " ***");
  };
  if (m.write && m.kind != Kind::Single) {
    header(2);
    const int width = m.kind == Kind::Typeless ? 5 : 3;
    if (code == -7) {
      PrintLine("     ERROR FLAG =" + I(code, width));
      PrintLine("     Unable to increase file size. IST=" + I(c.status, 8) + " INDF=" +
                I(has_packet ? PkUNIT(indx) : 0, 5) + " MRC=" + I(has_packet ? PkMRC(indx) : 0, 12) +
                "KMAX=" + I(has_packet ? PkMaxLength(indx) : 0, 12));
    } else if (code == -219 && m.kind == Kind::Typeless) {
      PrintLine("     ERROR FLAG =" + I(code, width));
      PrintBlank();
      PrintLine(msg);
      ERRT02();
      return;
    } else {
      if (!msg.empty()) {
        if (code == -9 || code == -218 || code == -219) PrintBlank();
        PrintLine(msg);
      }
      PrintLine("     ERROR FLAG =" + I(code, width));
    }
    PrintLine("     Input arguments: IFILE=" + I(c.ifile, 4) + "  IPT=" + I(c.ipt, 12) +
              "  NW=" + I(c.nw, 10) + "  MRC=" + I(has_packet ? PkMRC(indx) : 0, 12));
    if (p.IPSWMD != 0) IOTR02(0);
    if (code != -7) ERRT02();
    leaving(m, c.ipt);
    return;
  }
  if (m.write) {  // MAWS02
    header(3);
    if (!msg.empty()) {
      PrintBlank();
      PrintLine(msg);
    }
    PrintBlank();
    PrintLine("     ERROR FLAG =" + I(code, 5));
    if (code != -219) {
      entering(m, c.ifile, c.ipt, c.nw, true);
      IOTR02(0);
    }
    ERRT02();
    return;
  }
  // Reads.
  if (m.kind == Kind::Double) header(3);
  if (!msg.empty()) {
    PrintBlank();
    PrintLine(msg);
  }
  if (m.kind != Kind::Double) header(3);
  PrintBlank();
  PrintLine("     ERROR FLAG =" + I(code, 3));
  entering(m, c.ifile, c.ipt, c.nw, false);
  if (p.IPSWMD != 0) IOTR02(0);
  ERRT02();
}

// Pending check before a direct pass (transfers are synchronous: normally nothing is pending).
// USE comes back as the packet the pass is recorded on: the file's own or, with LMASY set, a
// spare packet claimed for it (MARS02 and MAWS02 then skip the check).
i64 pending_check(Call& c, i64 indx, i64 n, i64& use) {
  use = indx;
  const bool lmasy = Params().LMASY != 0;
  if (lmasy && c.m.kind == Kind::Single) return 0;
  i64& nwtr = NWTR(indx);
  if (nwtr == 0) {
    nwtr = n;
    return 0;
  }
  if (nwtr < 0) return 0;
  if (lmasy) {
    const i64 q = GTPK02(Area().tw);
    if (q < 0) {
      c.status = q;
      return -6;
    }
    use = q;
    NWTR(q) = n;
    return 0;
  }
  const i64 st = ICHK00(PkUNIT(indx), indx - 18);
  if (st < 0) {
    c.status = st;
    return st == -7 ? -7 : -6;
  }
  if (st != nwtr) {
    PrintBlank();
    PrintLine(" *** WARNING FROM " + std::string(c.m.name) + " ***");
    PrintLine(std::string("     ") + (c.m.kind == Kind::Single && c.m.write ? "" : " ") +
              "Incomplete asynchronous transfer from MD-file" + I(c.ifile, 3) +
              " FILE IDENTIFIER" + I(indx - 18, 8) + " STATUS=" + I(st, 8) + " NWTR=" +
              I(nwtr, 8));
  }
  nwtr = n;
  return 0;
}

// Direct mode: NWF file words at IPF (1-based) between WORDS and the file, sector by sector.
// IPF comes back one past the last word moved. 0 or an error code.
i64 direct_transfer(Call& c, i64 indx, i64& ipf, i64 nwf, std::span<i64> words) {
  TransferWords& tw = Area().tw;
  const i64 s = -PkNWSI(indx);
  if ((ipf - 1) % s != 0) return -5;
  tw.INDX = indx;
  tw.N = nwf;
  tw.IP = ipf - 1;
  tw.IA = 1;
  while (tw.N > 0) {
    if (!c.m.write && tw.IP + tw.N > PkMRC(indx)) return -3;
    i64 use = indx;
    const i64 pend = pending_check(c, indx, tw.N, use);
    if (pend < 0) return pend;
    tw.OP = c.m.write ? 4 : 5;
    if (Params().IPSWMD != 0) IOTR02(5);
    const auto part = words.subspan(static_cast<std::size_t>(tw.IA - 1));
    tw.IST = c.m.write ? IINP00(PkUNIT(indx), tw.N, part, tw.IP, use - 18)
                       : IOUT00(PkUNIT(indx), tw.N, part, tw.IP, use - 18);
    // The pass is over, done or failed: a claimed packet goes back at once.
    if (use != indx) ReleasePacket(use);
    if (tw.IST <= 0) {
      c.status = tw.IST;
      return (tw.IST == -7 && c.m.kind != Kind::Single) ? -7 : -6;
    }
    ipf += tw.IST;
    tw.N -= tw.IST;
    tw.IA += tw.IST;
    tw.IP = ipf - 1;
    if (c.m.write && ipf - 1 > PkMRC(indx)) PkMRC(indx) = ipf - 1;
    if (use == indx) NWTR(indx) = 0;
  }
  return 0;
}

// The position after a direct transfer: the start of the next sector.
i64 next_sector_start(i64 ipf_after, i64 s) { return ((ipf_after - 2) / s) * s + s + 1; }

// A run of file words within one piece of a file: COUNT words from file word AT of the piece
// whose packet is INDX.
struct Run {
  i64 indx, at, count;
};

// The packet of the piece that follows the piece of packet INDX, 0 when there is none.
i64 next_piece(i64 indx) {
  const i64 q = IPNEXT(indx);
  if (q <= 0 || q % kPacketLength != 0 || q / kPacketLength > Params().NMDF || q == indx) return 0;
  return q;
}

// A write the file's pieces cannot hold is refused by the limit of the piece where it stops.
i64 refusal(i64 kmax) { return kmax < 0 ? -219 : (kmax == 0 ? -218 : -4); }

// Lays NWF file words from file word IPF of the piece INDX over the pieces of the file. A piece
// holds its words up to its KMAX; the words go on at word NWR + 1 of the next piece. A read
// goes on only from a piece written up to its end. 0; or -3 for a read beyond the written words
// (RUNS then holds the words that can be read); or the refusal of a write (RUNS empty).
i64 lay_runs(i64 indx, i64 ipf, i64 nwf, bool write, std::vector<Run>& runs) {
  runs.clear();
  i64 p = indx, at = ipf, left = nwf;
  for (i64 hops = 0;; ++hops) {
    const i64 kmax = PkMaxLength(p);
    const i64 end = kmax < 0 ? -kmax : kmax;
    const i64 mrc = PkMRC(p);
    if (at + left - 1 <= (write ? kmax : mrc)) {
      runs.push_back({p, at, left});
      return 0;
    }
    if (!write && mrc < end) {
      if (mrc >= at) runs.push_back({p, at, mrc - at + 1});
      return -3;
    }
    if (at <= end) {
      runs.push_back({p, at, end - at + 1});
      left -= end - at + 1;
      at = Params().NWR + 1;
    } else {
      at = Params().NWR + 1 + (at - end - 1);
    }
    const i64 q = next_piece(p);
    const bool open = q != 0 && (write ? PkMaxLength(q) > 0 : PkMaxLength(q) != 0);
    if (!open || hops >= Params().NMDF) {
      if (!write) return -3;
      runs.clear();
      return refusal(q == 0 ? kmax : PkMaxLength(q));
    }
    p = q;
  }
}

// Buffered read of NWF file words at IPF of the piece INDX and the pieces behind it. GOT comes
// back as the words read; beyond the written words only those are read: -3.
i64 buffered_read(Call& c, i64 indx, i64 ipf, i64 nwf, std::span<i64> words, i64& got) {
  // Kept between calls (a read never comes back here before its runs are done).
  static std::vector<Run> runs;
  const i64 code = lay_runs(indx, ipf, nwf, false, runs);
  got = 0;
  for (const Run& run : runs) {
    i64 at = run.at;
    const i64 r = IBRD02(run.indx, run.count, words.subspan(static_cast<std::size_t>(got)), at);
    if (r <= 0) {
      c.status = r;
      return (Params().IERR < 0 && c.m.kind != Kind::Single) ? Params().IERR : -1;
    }
    got += run.count;
  }
  return code;
}

i64 buffered_write(Call& c, i64 indx, i64& ipf, i64 nwf, std::span<const i64> words) {
  const i64 r = IBWT02(indx, nwf, words, ipf);
  if (r <= 0) {
    c.status = Area().tw.IST;
    return Area().tw.IST == -7 ? -7 : -1;
  }
  return 0;
}

i64 write_runs(Call& c, const std::vector<Run>& runs, std::span<const i64> words) {
  i64 done = 0;
  for (const Run& run : runs) {
    i64 at = run.at;
    const i64 code = buffered_write(c, run.indx, at, run.count, words.subspan(static_cast<std::size_t>(done)));
    if (code < 0) return code;
    done += run.count;
  }
  return 0;
}

bool valid_file(i64 ifile) { return ifile >= 1 && ifile <= Params().NMDF; }

// Checks common to the members: -2 on a bad file number, count or pointer; 1 for NW = 0.
i64 check_arguments(i64 ifile, i64 ipt, i64 nw, std::size_t have) {
  if (!valid_file(ifile) || nw < 0) return -2;
  if (nw == 0) return 1;
  if (ipt < 1 || static_cast<i64>(have) < nw) return -2;
  return 0;
}

// File words of the integer, double and typeless members: IPF and NWF from IPT and NW.
bool map_wide(i64 ipt, i64 nw, i64 r, i64& ipf, i64& nwf) {
  i64 t = 0;
  if (__builtin_mul_overflow(ipt - 1, r, &t) || __builtin_mul_overflow(nw, r, &nwf)) return false;
  ipf = t + 1;
  return ipf <= std::numeric_limits<i64>::max() - nwf;
}

// Wide words (integer with 8-byte file integers, double, typeless).
void wide_transfer(const Member& m, i64 ifile, i64& ipt, i64 nw, std::span<i64> a) {
  DovParams& p = Params();
  if (m.write) NoteFileChange();
  if (p.IERR < 0) return;
  if (p.IPSWMD >= (m.write ? 2 : 1)) entering(m, ifile, ipt, nw, false);
  if (m.write && p.IPSWMD >= 1 && nw >= 10000) {
    PrintBlank();
    PrintLine("     Large MD transfer:  IFILE=" + I(ifile, 4) + "  IPT=" + I(ipt, 12) + "  NW=" +
              I(nw, 10));
    ERRT02();
  }
  Call c{m, ifile, ipt, nw};
  const i64 chk = check_arguments(ifile, ipt, nw, a.size());
  if (chk < 0) return fail(c, chk);
  i64 ipv = -1;
  if (chk == 0) {
    const i64 indx = kPacketLength * ifile;
    const i64 r = PkPrecision(indx) % 1000;
    if (r <= 0) return fail(c, m.write ? -8 : -2);
    i64 ipf = 0, nwf = 0;
    if (!map_wide(ipt, nw, r, ipf, nwf) || static_cast<i64>(a.size()) < nwf) return fail(c, -2);
    const i64 kmax = PkMaxLength(indx);
    if (m.write && ipf + nwf - 1 > kmax) {
      if (m.kind == Kind::Typeless && kmax < 0) return fail(c, -219);
      if (m.kind == Kind::Typeless && kmax == 0) return fail(c, -218);
      return fail(c, -4);
    }
    const i64 lsect = PkNWSI(indx);
    const auto words = a.subspan(0, static_cast<std::size_t>(nwf));
    i64 code = 0;
    if (lsect < 0) {
      if (m.write && nwf % -lsect != 0) {
        // Whole sectors go to the file: the last one is padded from a copy.
        std::vector<i64> padded(words.begin(), words.end());
        padded.resize(static_cast<std::size_t>((nwf / -lsect + 1) * -lsect), p.IZERO);
        code = direct_transfer(c, indx, ipf, nwf, padded);
      } else {
        code = direct_transfer(c, indx, ipf, nwf, words);
      }
      if (code == 0) ipt = (next_sector_start(ipf, -lsect) - 1) / r + 1;
    } else if (lsect == 0) {
      i64* mem = nullptr;
      if (!m.write && ipf + nwf - 1 > PkMRC(indx)) {
        code = -3;
      } else if ((mem = memory_words(indx, ipf, nwf)) == nullptr) {
        code = -8;
      } else if (m.write) {
        MVWD02(words.data(), mem, nwf);
        PkMRC(indx) = std::max(PkMRC(indx), ipf + nwf - 1);
        ipv = PkMemoryOrigin(indx) + ipf - 1 + nwf;
      } else {
        MVWD02(mem, words.data(), nwf);
      }
      if (code == 0) ipt = (ipf + nwf - 1) / r + 1;
    } else {
      i64 got = 0;
      code = m.write ? buffered_write(c, indx, ipf, nwf, words)
                     : buffered_read(c, indx, ipf, nwf, words, got);
      if (code == 0) ipt = (m.write ? ipf - 1 : ipf + nwf - 1) / r + 1;
    }
    if (!m.write && code == 0 && m.kind != Kind::Typeless && swapped(ifile))
      for (i64& w : words) w = RebuildSwappedWord(w);
    if (code < 0) return fail(c, code);
  }
  if (p.IPSWMD >= (m.write ? 2 : 1)) leaving(m, ipt, ipv);
  Area().tw.last_layer = 2;
}

std::uint32_t half_of(i64 word, int half) {
  const auto u = static_cast<std::uint64_t>(word);
  return static_cast<std::uint32_t>(half == 0 ? u : u >> 32);
}

i64 with_half(i64 word, int half, std::uint32_t v) {
  auto u = static_cast<std::uint64_t>(word);
  if (half == 0)
    u = (u & 0xffffffff00000000ULL) | v;
  else
    u = (u & 0xffffffffULL) | (static_cast<std::uint64_t>(v) << 32);
  return static_cast<i64>(u);
}

// Single words (4 bytes each at BYTES): the file words that hold them are moved whole, and
// only the requested halves of the first and last file word change.
void single_transfer(const Member& m, i64 ifile, i64& ipt, i64 nw, unsigned char* bytes,
                     std::size_t have) {
  DovParams& p = Params();
  if (m.write) NoteFileChange();
  if (p.IERR < 0) return;
  if (p.IPSWMD > 0) entering(m, ifile, ipt, nw, false);
  Call c{m, ifile, ipt, nw};
  const i64 chk = check_arguments(ifile, ipt, nw, have);
  if (chk < 0) return fail(c, chk);
  if (chk == 1) {
    if (p.IPSWMD > 0) leaving(m, ipt);
    return;
  }
  const i64 indx = kPacketLength * ifile;
  const i64 kmax = PkMaxLength(indx);
  if (m.write && kmax < 0) return fail(c, -219);
  const i64 nspi = p.NSPI == 1 ? 1 : 2;
  const i64 ipf = nspi == 1 ? ipt : (ipt - 1) / 2 + 1;
  const i64 nwf = nspi == 1 ? nw : (ipt + nw) / 2 - ipf + 1;
  if (ipt > std::numeric_limits<i64>::max() - nw) return fail(c, -2);
  const i64 lsect = PkNWSI(indx);
  i64* mem = nullptr;
  if (lsect == 0) {
    // Memory mode: a write within KMAX, a read within MRC, inside the file's region.
    if (m.write && ipf + nwf - 1 > kmax) return fail(c, refusal(kmax));
    if (!m.write && ipf + nwf - 1 > PkMRC(indx)) return fail(c, -3);
    mem = memory_words(indx, ipf, nwf);
    if (mem == nullptr) return fail(c, -8);
  }
  // File word k (0-based in the run) and half of single word j (0-based).
  auto place = [&](i64 j, i64& k, int& half) {
    const i64 g = ipt - 1 + j;
    k = nspi == 1 ? j : g / 2 - (ipf - 1);
    half = nspi == 1 ? 0 : static_cast<int>(g % 2);
  };
  // A read of up to kKeptWords file words goes through a buffer kept between calls; a write,
  // or a longer read, through its own.
  constexpr i64 kKeptWords = 4096;
  static std::vector<i64> kept(static_cast<std::size_t>(kKeptWords));
  std::vector<i64> own;
  if (m.write || nwf > kKeptWords) own.assign(static_cast<std::size_t>(nwf), 0);
  const std::span<i64> words = own.empty() ? std::span<i64>(kept).first(static_cast<std::size_t>(nwf)) : std::span<i64>(own);
  i64 code = 0;
  i64 at = ipf;
  if (m.write) {
    std::vector<Run> runs;
    if (lsect > 0) {
      // Beyond the piece's limit the words go on in the pieces behind it.
      const i64 laid = lay_runs(indx, ipf, nwf, true, runs);
      if (laid < 0) return fail(c, laid);
    }
    if (nspi == 2 && lsect > 0) {
      // Partial first and last file words keep their other half.
      struct End { i64 indx, file_word, k; };
      const Run& last = runs.back();
      const End ends[] = {{runs.front().indx, runs.front().at, 0},
                          {last.indx, last.at + last.count - 1, nwf - 1}};
      for (const End& e : ends) {
        if (e.file_word <= PkMRC(e.indx)) {
          std::vector<i64> one(1);
          i64 q = e.file_word;
          if (IBRD02(e.indx, 1, one, q) <= 0) return fail(c, -1);
          words[static_cast<std::size_t>(e.k)] = one[0];
        }
      }
    }
    if (nspi == 2 && lsect == 0) {
      // The other halves of a partial first and last element stay; beyond MRC they are zero.
      const i64 mrc = PkMRC(indx);
      for (const i64 k : {i64{0}, nwf - 1})
        words[static_cast<std::size_t>(k)] = ipf + k <= mrc ? mem[k] : 0;
    }
    if (lsect < 0 && nspi == 2 && ((ipt - 1) % 2 != 0 || (ipt - 1 + nw) % 2 != 0))
      return fail(c, -5);
    for (i64 j = 0; j < nw; ++j) {
      i64 k;
      int half;
      place(j, k, half);
      std::uint32_t v;
      std::memcpy(&v, bytes + 4 * j, 4);
      words[static_cast<std::size_t>(k)] = with_half(nspi == 1 ? 0 : words[static_cast<std::size_t>(k)], half, v);
    }
    if (lsect < 0) {
      if (nwf % -lsect != 0) own.resize(static_cast<std::size_t>((nwf / -lsect + 1) * -lsect), p.IZERO);
      code = direct_transfer(c, indx, at, nwf, own);
      if (code == 0) ipt = (next_sector_start(at, -lsect) - 1) * nspi + 1;
    } else if (lsect == 0) {
      MVWD02(words.data(), mem, nwf);
      PkMRC(indx) = std::max(PkMRC(indx), ipf + nwf - 1);
      mdw().last_ipv = PkMemoryOrigin(indx) + ipf - 1 + nwf;
      ipt += nw;
    } else {
      code = write_runs(c, runs, words);
      if (code == 0) ipt += nw;
    }
  } else {
    i64 got = 0;
    if (lsect < 0) {
      if (nspi == 2 && ((ipt - 1) % 2 != 0 || (ipt - 1 + nw) % 2 != 0)) return fail(c, -5);
      code = direct_transfer(c, indx, at, nwf, words);
      got = code == 0 ? nwf : at - ipf;
    } else if (lsect == 0) {
      MVWD02(mem, words.data(), nwf);
      got = nwf;
    } else {
      code = buffered_read(c, indx, at, nwf, words, got);
    }
    // Deliver what was read (the words of a short read stay in A). Two single words to a file
    // word on a little-endian host lie in the words' bytes in their order: one copy.
    if constexpr (std::endian::native == std::endian::little) {
      if (nspi == 2) {
        const i64 first = (ipt - 1) % 2;
        const i64 n = std::clamp<i64>(2 * got - first, 0, nw);
        if (n > 0) std::memcpy(bytes, reinterpret_cast<const unsigned char*>(words.data()) + 4 * first, static_cast<std::size_t>(4 * n));
        if (code == 0) ipt = lsect < 0 ? (next_sector_start(at, -lsect) - 1) * nspi + 1 : ipt + nw;
        if (code < 0) return fail(c, code);
        if (p.IPSWMD > 0) leaving(m, ipt);
        Area().tw.last_layer = 2;
        return;
      }
    }
    for (i64 j = 0; j < nw; ++j) {
      i64 k;
      int half;
      place(j, k, half);
      if (k >= got) break;
      const std::uint32_t v = half_of(words[static_cast<std::size_t>(k)], half);
      std::memcpy(bytes + 4 * j, &v, 4);
    }
    if (code == 0) ipt = lsect < 0 ? (next_sector_start(at, -lsect) - 1) * nspi + 1 : ipt + nw;
  }
  if (code < 0) return fail(c, code);
  if (p.IPSWMD > 0) leaving(m, ipt);
  Area().tw.last_layer = 2;
}

bool keeps_4byte_integers(i64 ifile) {
  return valid_file(ifile) && PkPrecision(kPacketLength * ifile) / 1000 == 1 && Params().NSPI != 1;
}

}  // namespace

std::uint64_t FileChanges() { return mdw().file_changes; }
void NoteFileChange() { ++mdw().file_changes; }
// The count of file changes only grows, also across resets: readers keep what they read by it.
void dovmdw_reset_for_tests() { mdw().last_ipv = 0; }

void MARI02(i64 ifile, i64& ipt, i64 nw, std::span<i64> a) {
  if (Params().IERR < 0) return;
  if (!keeps_4byte_integers(ifile)) return wide_transfer(kMARI, ifile, ipt, nw, a);
  Call c{kMARI, ifile, ipt, nw};
  if (nw > kConvertLimit) return fail(c, -9);
  std::int32_t buf[kConvertLimit];
  MARS02(ifile, ipt, nw, std::span<std::int32_t>(buf, static_cast<std::size_t>(std::max<i64>(nw, 0))));
  for (i64 k = 0; k < nw && k < static_cast<i64>(a.size()); ++k) a[k] = buf[k];  // sign-extended
  if (Params().IERR != 0) {
    c.quiet = true;
    fail(c, Params().IERR);
  }
}

void MAWI02(i64 ifile, i64& ipt, i64 nw, std::span<const i64> a) {
  if (Params().IERR < 0) return;
  if (!keeps_4byte_integers(ifile)) {
    std::span<i64> words(const_cast<i64*>(a.data()), a.size());  // written, never changed
    return wide_transfer(kMAWI, ifile, ipt, nw, words);
  }
  Call c{kMAWI, ifile, ipt, nw};
  if (nw > kConvertLimit) return fail(c, -9);
  std::int32_t buf[kConvertLimit];
  for (i64 k = 0; k < nw && k < static_cast<i64>(a.size()); ++k) {
    // A value the file's 4-byte integers cannot hold is refused, never cut.
    if (a[k] < std::numeric_limits<std::int32_t>::min() || a[k] > std::numeric_limits<std::int32_t>::max())
      return fail(c, -9);
    buf[k] = static_cast<std::int32_t>(a[k]);
  }
  MAWS02(ifile, ipt, nw, std::span<const std::int32_t>(buf, static_cast<std::size_t>(std::max<i64>(nw, 0))));
  if (Params().IERR != 0) {
    c.quiet = true;
    fail(c, Params().IERR);
  }
}

void MARS02(i64 ifile, i64& ipt, i64 nw, std::span<std::int32_t> a) {
  single_transfer(kMARS, ifile, ipt, nw, reinterpret_cast<unsigned char*>(a.data()), a.size());
}

void MARS02(i64 ifile, i64& ipt, i64 nw, std::span<float> a) {
  single_transfer(kMARS, ifile, ipt, nw, reinterpret_cast<unsigned char*>(a.data()), a.size());
}

void MAWS02(i64 ifile, i64& ipt, i64 nw, std::span<const std::int32_t> a) {
  single_transfer(kMAWS, ifile, ipt, nw,
                  const_cast<unsigned char*>(reinterpret_cast<const unsigned char*>(a.data())), a.size());
}

void MAWS02(i64 ifile, i64& ipt, i64 nw, std::span<const float> a) {
  single_transfer(kMAWS, ifile, ipt, nw,
                  const_cast<unsigned char*>(reinterpret_cast<const unsigned char*>(a.data())), a.size());
}

void MARD02(i64 ifile, i64& ipt, i64 nw, std::span<double> a) {
  if (Params().IERR < 0) return;
  std::vector<i64> words(a.size());
  wide_transfer(kMARD, ifile, ipt, nw, words);
  std::memcpy(a.data(), words.data(), a.size() * sizeof(double));
}

void MAWT02(i64 ifile, i64& ipt, i64 nw, std::span<const i64> a) {
  if (Params().IERR < 0) return;
  std::span<i64> words(const_cast<i64*>(a.data()), a.size());  // written, never changed
  wide_transfer(kMAWT, ifile, ipt, nw, words);
}

void MAWT02(i64 ifile, i64& ipt, i64 nw, std::span<const double> a) {
  if (Params().IERR < 0) return;
  std::vector<i64> words(a.size());
  std::memcpy(words.data(), a.data(), a.size() * sizeof(double));
  wide_transfer(kMAWT, ifile, ipt, nw, words);
}

void ReserveSparePackets(i64 count) {
  DovArea& a = Area();
  // Only what the area holds: the pool open then reports an area too small.
  count = std::min(count, (Params().LENGT - a.NEXT) / kPacketLength);
  a.spare_first = count > 0 ? a.NEXT + 18 : 0;
  a.spare_count = std::max<i64>(count, 0);
  for (i64 k = 0; k < a.spare_count; ++k) {
    std::fill_n(BAWords(a.NEXT + 1, kPacketLength), kPacketLength, 0);
    a.NEXT += kPacketLength;
  }
}

i64 GTPK02(const TransferWords& tw) {
  const DovArea& a = Area();
  const i64 f = tw.INDX;
  for (i64 k = 0; k < a.spare_count; ++k) {
    const i64 q = a.spare_first + k * kPacketLength;
    if (ClaimedFor(q) != 0) continue;
    std::copy_n(BAWords(f - 17, kPacketLength), kPacketLength, BAWords(q - 17, kPacketLength));
    NWTRC(q - 18) = 0;  // the file level counts the pass's words here
    BA(q - 9) = 0;      // no further piece behind a claimed packet
    NWTR(q) = 0;
    Back(q) = q;        // the file's buffers stay in the file's own list
    Fwd(q) = q;
    ClaimedFor(q) = f;
    ChainLink(q) = ChainLink(f);
    ChainLink(f) = q;
    return q;
  }
  PrintErrorReturn("GTPK02", -1);
  PrintLine("     No free IO packet for MD-file" + I(f / kPacketLength, 3) + " SPARE PACKETS=" +
            I(a.spare_count, 4));
  ERRT02();
  return -1;
}

void ReleasePacket(i64 q) {
  const DovArea& a = Area();
  const i64 f = ClaimedFor(q);
  if (f <= 0) return;
  i64* link = &ChainLink(f);
  for (i64 n = 0; *link != 0 && n <= a.spare_count; ++n) {
    if (*link == q) {
      *link = ChainLink(q);
      break;
    }
    link = &ChainLink(*link);
  }
  std::fill_n(BAWords(q - 17, kPacketLength), kPacketLength, 0);
}

i64 MDIP02(i64 ifile) {
  DovParams& p = Params();
  if (p.IERR < 0) return 0;
  if (!valid_file(ifile)) {
    p.IERR = -1;
    PrintErrorReturn("MDIP02", p.IERR);
    return 0;
  }
  return PkPrecision(kPacketLength * ifile) / 1000;
}

}  // namespace dov
