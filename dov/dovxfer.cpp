// Buffered word transfers IBRD02 / IBWT02 (see dovpool.h).
//
// A transfer is cut at block boundaries (NWR words). Each block is served from the pool; a run
// of at least DIRTRA words that starts on a block goes straight between the caller's array and
// the file, and the pool is kept consistent with it (a direct read lays changed buffers over
// the words read, a direct write discards the buffers of the blocks it replaces).
#include <cstdlib>
#include <limits>
#include <algorithm>
#include <string>

#include "dov/dovarea.h"
#include "dov/dovio.h"
#include "dov/dovpool.h"
#include "platform/edit.h"
#include "services/tovrik.h"

namespace dov {
namespace {
// The most words a file can address: its byte positions must stay within 64 bits.
constexpr i64 kMaxFileWords = std::numeric_limits<i64>::max() / 8;
}  // namespace

namespace {

i64 abs64(i64 v) { return v < 0 ? -v : v; }
std::span<i64> data_of(i64 p) {
  return {BAWords(BufData(p), Params().NWR), static_cast<std::size_t>(Params().NWR)};
}

void trace(i64 code) {
  if (Params().IPSWMD != 0) IOTR02(code);
}

void ibrd_report(i64 flag, i64 indx, i64 nw, i64 ip) {
  PrintBlank(3);
  PrintLine(" *** ERROR RETURN FROM IBRD02 ***");
  PrintBlank();
  PrintLine("     ERROR FLAG =" + I(flag, 3));
  PrintBlank();
  PrintLine("     INPUT ARGUMENTS : INDX=" + I(indx, 4) + " NW=" + I(nw, 5) + " IP=" + I(ip, 15));
  ERRT02();
}

void ibwt_heading(i64 flag) {
  PrintBlank(2);
  PrintLine(" *** ERROR RETURN FROM IBWT02 ***");
  PrintLine("     ERROR FLAG =" + I(flag, 3));
}

void ibwt_closing(i64 indx, i64 nw, i64 ip) {
  PrintLine("     Input arguments: INDX=" + I(indx, 4) + " NW=" + I(nw, 8) + " IP=" + I(ip, 12));
}

// Empties buffer P and puts it at the end of the free chain (a block a direct write replaces,
// or a block that could not be read: no later lookup may find it). False when its hash slot
// did not know it.
bool drop_buffer(i64 p) {
  const bool known = BufOwner(p) == 0 || HashRemove(p);
  BufAddr(p) = 0;
  SetOwner(p, 0);
  BufStamp(p) = 0;
  Unlink(p);
  AppendFree(p);
  return known;
}

// The lookup that opens a pass: 1 when the block is in buffer tw.LAD, 0 when it is not, 2 when
// a pending write-behind had to be finished first (the pass starts again), or a failure flag.
i64 pass_lookup(i64 indx, i64 at, i64 want) {
  TransferWords& tw = Area().tw;
  tw.LAD = IBTS02(indx, at, 0, want);
  if (tw.LAD == kLookupError) return -6;
  if (tw.LAD > 0) return 1;
  if (PkLADASY(indx) < 0) {
    tw.IST = FinishPending(indx);
    return tw.IST < 0 ? -11 : 2;
  }
  return 0;
}

// The start of a direct transfer must lie on a sector of the file.
bool aligned_start(i64 indx, i64 at, i64 off) {
  const i64 nwsi = PkNWSI(indx);
  return nwsi <= 1 ? off == 0 : at % nwsi == 0;
}

// Fetches block BLK of file INDX into a new buffer (clean). 0, or a failure flag.
i64 fetch_block(i64 indx, i64 blk, bool for_write, i64 e, bool whole_block) {
  TransferWords& tw = Area().tw;
  const DovParams& prm = Params();
  const i64 nwr = prm.NWR;
  tw.LAD = IBGT02(indx, blk, 0, 0);
  if (tw.LAD < 0) {
    if (!for_write && tw.LAD == -7) {
      PrintLine("     Unable to extend file size.");
      return -7;
    }
    return -6;
  }
  const i64 p = tw.LAD;
  BufAddr(p) = blk;
  SetOwner(p, -indx);
  HashEnter(p);
  i64 got = 0;
  if (!for_write || blk < e) {
    if (for_write && whole_block) return 0;  // every word is about to be replaced
    trace(3);
    tw.IST = IOUT00(PkUNIT(indx), nwr, data_of(p), blk, indx - 18);
    if (tw.IST == nwr) return 0;
    if (tw.IST == -3) {
      got = 0;
    } else if (tw.IST >= 0 && tw.IST < nwr) {
      got = tw.IST;
    } else {
      (void)drop_buffer(p);
      return -3;
    }
  }
  if (for_write) SetOwner(p, indx);
  trace(1);
  std::fill_n(BAWords(BufData(p) + got, nwr - got), nwr - got, prm.IZERO);
  return 0;
}

// The write-behind at the end of a transfer (LASY set): the least recently used changed
// buffer of an MD-file is written while it waits out of the list. 0 or -12.
i64 write_behind(i64 indx) {
  TransferWords& tw = Area().tw;
  const DovParams& prm = Params();
  if (prm.LASY == 0 || PkLADASY(indx) < 0 || indx > kPacketLength * prm.NMDF) return 0;
  const i64 p = Back(indx);
  if (p == indx || Back(p) == indx || BufOwner(p) <= 0 || Back(p) <= 0 || Fwd(p) <= 0) return 0;
  const i64 f = Fwd(p);
  Unlink(p);
  Back(p) = -f;
  Fwd(p) = -f;
  PkLADASY(indx) = -p;
  tw.LAD = p;
  const i64 unit = PkUNIT(indx);
  tw.IST = ITRB00(unit);
  if (tw.IST >= 0) {
    tw.IST = BufAddr(p);
    trace(7);
    tw.IST = IINP00(unit, prm.NWR, data_of(p), BufAddr(p), indx - 18);
  }
  if (tw.IST < 0) {
    // Not on the file: the buffer goes back into the list, still changed.
    PkLADASY(indx) = 0;
    Fwd(p) = f;
    Back(p) = Back(f);
    Fwd(Back(p)) = p;
    Back(f) = p;
    return -12;
  }
  return 0;
}

}  // namespace

i64 IBRD02(i64 indx, i64 nw, std::span<i64> a, i64& ip) {
  DovArea& area = Area();
  DovParams& prm = Params();
  TransferWords& tw = area.tw;
  const i64 nwr = prm.NWR;
  const i64 ip_in = ip;
  tw.INDX = indx;
  tw.N = nw;
  tw.IP = ip - 1;
  tw.IA = 1;
  tw.LAD = 0;
  tw.OP = 2;
  trace(0);
  auto fail = [&](i64 flag) {
    if (flag == -11 || flag == -12) {
      PrintBlank(3);
      PrintLine(" *** ERROR RETURN FROM IBRD02 ***");
      PrintBlank();
      PrintLine("     ERROR FLAG =" + I(flag, 3));
      PrintBlank();
      PrintLine("     Error from finish of asyncronous transfer.");
      PrintLine("     IST=" + I(tw.IST, 8) + " IU=" + I(PkUNIT(indx), 5) + " L=" + I(tw.LAD, 8));
      SizeLine(indx, tw.LAD > 0 ? BufAddr(tw.LAD) : 0, nwr);
      if (tw.IST == -7) flag = -7;
    }
    ibrd_report(flag, indx, nw, ip_in);
    return flag;
  };
  if (indx < kPacketLength || indx + 1 >= static_cast<i64>(area.ba.size()) || nwr <= 0)
    return fail(-4);
  if (nw < 0 || static_cast<i64>(a.size()) < nw) return fail(-4);
  // Word pointers start at 1 and stay inside what a file can address.
  if (ip < 1 || nw > kMaxFileWords - tw.IP) return fail(-4);
  if (nw > PkMRC(indx) - tw.IP + 1) return fail(-20);
  while (tw.N > 0) {
    const i64 unit = PkUNIT(indx);
    const i64 off = tw.IP % nwr;
    const i64 blk = tw.IP - off;
    const i64 found = pass_lookup(indx, tw.IP, tw.N);
    if (found < 0) return fail(found);
    if (found == 2) continue;
    if (found == 0) {
      bool buffered = !(tw.N >= prm.DIRTRA && tw.N >= nwr && aligned_start(indx, tw.IP, off));
      if (!buffered) {
        const i64 lookup = tw.LAD;
        i64 cnt = ((off + tw.N) / nwr) * nwr - off;
        i64 addr = tw.IP, pos = tw.IA, tot = 0;
        while (cnt > 0) {
          tw.IST = IOUT00(unit, cnt, a.subspan(static_cast<std::size_t>(pos - 1)), addr,
                          indx - 18);
          trace(5);
          if (tw.IST == -3) {
            if (lookup == 0) {
              const i64 save = prm.IPSWMD;
              prm.IPSWMD = -3;
              IOTR02(4);
              prm.IPSWMD = save;
            }
            buffered = true;
            break;
          }
          if (tw.IST <= 0) return fail(-1);
          if (tw.IST > cnt) return fail(-4);
          addr += tw.IST;
          pos += tw.IST;
          tot += tw.IST;
          cnt -= tw.IST;
        }
        if (!buffered) {
          // Changed buffers of the range hold newer words than the file.
          while (tot > 0) {
            i64 l = tot;
            tw.LAD = IBTS02(indx, tw.IP, 0, l);
            if (tw.LAD == kLookupError) return fail(-6);
            tw.IA += l;
            tw.IP += l;
            tw.N -= l;
            tot -= l;
            if (tw.LAD == 0) break;
            const i64 q = abs64(tw.LAD);
            const i64 qoff = tw.IP % nwr;
            const i64 m = std::min(tot, nwr - qoff);
            if (BufOwner(q) > 0) {
              trace(1);
              MVWD02(BAWords(BufData(q) + qoff, m), a.data() + tw.IA - 1, m);
            } else if (BufOwner(q) == 0) {
              return fail(-7);
            }
            tw.IA += m;
            tw.IP += m;
            tw.N -= m;
            tot -= m;
            Touch(q);
          }
          continue;
        }
      }
      // Buffered read of block BLK.
      const i64 st = fetch_block(indx, blk, false, 0, false);
      if (st < 0) return fail(st);
    }
    const i64 m = std::min(nwr - off, tw.N);
    trace(1);
    MVWD02(BAWords(BufData(tw.LAD) + off, m), a.data() + tw.IA - 1, m);
    tw.IA += m;
    tw.IP += m;
    tw.N -= m;
    Touch(tw.LAD);
  }
  ip = tw.IP + 1;
  if (write_behind(indx) < 0) {
    if (tw.IST == -7) prm.IERR = -7;
    return fail(-12);
  }
  tw.last_layer = 2;
  return nw;
}

i64 IBWT02(i64 indx, i64 nw, std::span<const i64> a, i64& ip) {
  DovArea& area = Area();
  DovParams& prm = Params();
  TransferWords& tw = area.tw;
  const i64 nwr = prm.NWR;
  const i64 ip_in = ip;
  i64 direct_count = 0;  // NO: the words of the current direct write
  i64 clear_at = 0;      // L of a failed clearing write
  tw.INDX = indx;
  tw.N = nw;
  tw.IP = ip - 1;
  tw.IA = 1;
  tw.LAD = 0;
  tw.OP = 1;
  tw.IST = 0;
  trace(0);
  auto fail = [&](i64 flag) {
    if ((flag == -1 || flag == -2 || flag == -11) && tw.IST == -7) flag = -7;
    if (flag == -255) ERRT02();
    ibwt_heading(flag);
    switch (flag) {
      case -3:
        tw.OP = 3;
        IOTR02(3);
        ERRT02();
        break;
      case -1:
        PrintLine("     Error from direct transfer. IST=" + I(tw.IST, 8) + " INDF=" +
                  I(PkUNIT(indx), 5) + " IP=" + I(tw.IP, 12) + " NO=" + I(direct_count, 8));
        tw.OP = 3;
        IOTR02(5);
        ERRT02();
        SizeLine(indx, tw.IP, direct_count);
        break;
      case -2:
        PrintLine("     Error clearing a block on file. IST=" + I(tw.IST, 8) + " INDF=" +
                  I(PkUNIT(indx), 5) + " L=" + I(clear_at, 10) + " NWR=" + I(nwr, 8));
        tw.OP = 3;
        IOTR02(2);
        ERRT02();
        SizeLine(indx, clear_at, nwr);
        break;
      case -11:
        PrintLine("     Error from finish of asyncronous transfer. IST=" + I(tw.IST, 8) +
                  " INDF=" + I(PkUNIT(indx), 5) + " L=" + I(tw.LAD, 10));
        break;
      case -255:
        PrintLine("     Undetected error in hashing table.");
        break;
      case -7:
        PrintLine("     Unable to extend file. IST=" + I(tw.IST, 8) + " INDF=" +
                  I(PkUNIT(indx), 5) + " MRC=" + I(PkMRC(indx), 12) + " KMAX=" +
                  I(PkMaxLength(indx), 12));
        SizeLine(indx, tw.IP, direct_count);
        break;
      default:
        break;
    }
    ibwt_closing(indx, nw, ip_in);
    return flag;
  };
  if (indx < kPacketLength || indx + 1 >= static_cast<i64>(area.ba.size()) || nwr <= 0)
    return fail(-4);
  if (nw < 0 || static_cast<i64>(a.size()) < nw) return fail(-4);
  // Word pointers start at 1; a write never starts beyond the file's maximum length (a wild
  // pointer would otherwise first clear every block up to it) nor beyond what a file can hold.
  if (ip < 1 || nw > kMaxFileWords - tw.IP) return fail(-4);
  if (PkMaxLength(indx) != 0 && tw.IP > std::abs(PkMaxLength(indx)) - nw) return fail(-4);
  // The file level writes from a mutable span; a write never changes the words.
  const std::span<i64> src(const_cast<i64*>(a.data()), a.size());
  while (tw.N > 0) {
    const i64 unit = PkUNIT(indx);
    const i64 off = tw.IP % nwr;
    const i64 blk = tw.IP - off;
    const i64 found = pass_lookup(indx, blk, off + tw.N);
    if (found < 0) return fail(found);
    if (found == 2) continue;
    if (found == 0) {
      const i64 mrc = PkMRC(indx);
      if (mrc < 0) return fail(-9);
      const i64 e = mrc == 0 ? 0 : ((mrc - 1) / nwr + 1) * nwr;
      if ((prm.LZERO == 0 || blk <= e) && tw.N >= prm.DIRTRA && tw.N >= nwr &&
          aligned_start(indx, tw.IP, off)) {
        bool to_buffer = false;
        for (;;) {
          direct_count = ((off + tw.N) / nwr) * nwr - off;
          i64 span_words = off + direct_count;
          tw.LAD = IBTS02(indx, blk, 0, span_words);
          if (tw.LAD == kLookupError) return fail(-6);
          if (tw.LAD > 0) {
            to_buffer = true;
            break;
          }
          if (tw.LAD == 0) break;
          // Replaced whole by this write: discarded.
          if (!drop_buffer(-tw.LAD)) return fail(-255);
        }
        if (!to_buffer) {
          while (direct_count > 0) {
            tw.IST = IINP00(unit, direct_count, src.subspan(static_cast<std::size_t>(tw.IA - 1)),
                            tw.IP, indx - 18);
            trace(5);
            if (tw.IST <= 0 || tw.IST > direct_count) return fail(-1);
            tw.N -= tw.IST;
            direct_count -= tw.IST;
            tw.IP += tw.IST;
            tw.IA += tw.IST;
          }
          PkMRC(indx) = std::max(PkMRC(indx), tw.IP);
          continue;
        }
      } else {
        const i64 st = fetch_block(indx, blk, true, e, off == 0 && tw.N >= nwr);
        if (st < 0) return fail(st);
        if (prm.LZERO != 0 && blk > e) {
          // The blocks between the written ones and BLK are written as IZERO blocks first.
          if (BufOwner(tw.LAD) > 0 && blk >= e) {
            const i64 p = tw.LAD;
            for (clear_at = e; clear_at < blk;) {
              tw.IST = IINP00(unit, nwr, data_of(p), clear_at, indx - 18);
              trace(4);
              if (tw.IST != nwr) return fail(-2);
              clear_at += tw.IST;
            }
            if (clear_at > blk) return fail(-4);
          }
        }
      }
    }
    const i64 p = tw.LAD;
    SetOwner(p, indx);
    const i64 m = std::min(nwr - off, tw.N);
    trace(1);
    MVWD02(a.data() + tw.IA - 1, BAWords(BufData(p) + off, m), m);
    tw.IA += m;
    tw.IP += m;
    tw.N -= m;
    Touch(p);
    PkMRC(indx) = std::max(PkMRC(indx), tw.IP);
  }
  ip = tw.IP + 1;
  if (write_behind(indx) < 0) {
    ibwt_heading(-12);
    SizeLine(indx, tw.LAD > 0 ? BufAddr(tw.LAD) : 0, nwr);
    ibwt_closing(indx, nw, ip_in);
    if (tw.IST == -7) return fail(-7);
    return -12;
  }
  tw.last_layer = 2;
  return nw;
}

}  // namespace dov
