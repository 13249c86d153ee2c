// Areas of single, double and integer words handed out (IAMS03, IAMD03, IAMI03) and given
// back (REMS03, REMD03, REMI03) in the MD-files with an account, through the free-area table
// (ALSQ03 makes its highest entry the current area, ALFR03 adds a freed area). The account
// store's layout and rules: dov/dovalloc_store.h.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "dov/dovalloc.h"
#include "dov/dovalloc_store.h"
#include "dov/dovarea.h"
#include "dov/dovcda.h"
#include "dov/dovmdw.h"
#include "dov/dovpool.h"
#include "services/tovrik.h"

namespace dov {

using namespace alloc;

namespace {

// Bounds a request before it enters arithmetic: word counts above 2^48 are not multiplied in
// length_of, nor are double pointers above it in release, so the products cannot overflow.
constexpr i64 kMaxRequest = i64{1} << 48;

enum class Kind { Single, Double, Integer };

// The entry point's name for traces and messages, with the kind of word it counts; allocate and
// release serve all three kinds through it.
struct Member {
  const char* name;
  Kind kind;
};

// IERR is cleared while the account is printed, because a negative value stops work early, and is
// then restored, so the caller's error survives whatever the print sets.
void dump_attempt(i64 f) {
  DovParams& p = Params();
  PrintLine("     Dump of allocation account of file" + I(f, 5) + " is attempted");
  const i64 saved = p.IERR;
  p.IERR = 0;
  ALDU03(f);
  p.IERR = saved;
}

// Length in file words and pointer conversion of each member.
i64 length_of(Kind kind, i64 nw, i64 s, i64 d, i64 nspi) {
  // An oversized request gets a length that fits in no file, yet is small enough that adding a
  // position to it does not overflow.
  if (nw > kMaxRequest) return std::numeric_limits<i64>::max() / 4;
  switch (kind) {
    // Lengths are rounded up to whole granules of S file words. With S=4 and NSPI=2, 9 single
    // words need 5 file words and get 8; with D=2, 3 doubles need 6 and get 8.
    case Kind::Single: return s * (((nw - 1) / nspi) / s + 1);
    case Kind::Double: return s * ((nw * d - 1) / s + 1);
    case Kind::Integer: return s * ((nw - 1) / s + 1);
  }
  return 0;
}

// Turns file word W into the caller's unit, counted from 1. W=5 gives single pointer 9 with
// NSPI=2, double pointer 3 with D=2, and integer pointer 5.
i64 pointer_of(Kind kind, i64 w, i64 d, i64 nspi) {
  switch (kind) {
    case Kind::Single: return (w - 1) * nspi + 1;
    case Kind::Double: return (w - 1) / d + 1;
    case Kind::Integer: return w;
  }
  return w;
}

// One attempt on file F: the first word of an area of L words, 0 when the file has no room
// (or no usable account), -1 when a store transfer failed. TAIL_ONLY: the chain fall-back.
i64 attempt(i64 f, i64 l, bool chain, bool tail_only, i64& lim_used) {
  DovParams& p = Params();
  const i64 k = acc(f, 1);
  if (p.IERR < 0) return -1;
  // A file without an account, or with a read-only one, counts as having no room, so a chain
  // search simply goes on to the next file.
  if (k <= 0 || k == 3) return 0;
  if (p.IPSWAL >= 4) ALDU03(f);
  const i64 u = acc(f, 7);
  i64 lim = acc(f, 6);
  // In a chain search about a fifth of the file is held back: a limit of 1000 becomes 800. This
  // bounds only growth at the tail; free areas below it are still reused in full.
  if (chain && !tail_only) lim = 8 * (lim / 10);
  lim_used = lim;
  const i64 s1 = acc(f, 3), s2 = acc(f, 4);
  if (p.IERR < 0) return -1;
  // The current free area comes first. U is the lowest word an area may start at: when the free
  // area begins at or above U, the front is taken, otherwise the back. With [1,101), U=41 and
  // L=20, the area is [81,101) and [1,81) stays free.
  if (!tail_only && s2 - s1 >= l && s1 > 0) {
    i64 w = 0;
    if (s1 >= u) {
      w = s1;
      set_acc(f, 3, s1 + l);
      // A used-up current area is replaced at once by the highest table entry, which keeps the
      // rule that the current area has the highest start.
      if (s2 - (s1 + l) <= 0) ALSQ03(f);
    } else if (s2 - u >= l) {
      w = s2 - l;
      set_acc(f, 4, s2 - l);
      if (s2 - l - s1 <= 0) ALSQ03(f);
    }
    if (w > 0) return p.IERR < 0 ? -1 : w;
  }
  // Table entries lie below the current area, so when that starts at or below U none of them can
  // hold an area from U on and the search is skipped. Otherwise the first entry that fits, in
  // chain order, is taken.
  if (!tail_only && s1 > u) {
    std::vector<i64> blocks;
    if (!table_blocks(f, blocks)) return -1;
    const i64 bl = word(2);
    for (const i64 q : blocks) {
      const i64 c = block_count(q, bl);
      for (i64 e = 1; e <= c; ++e) {
        const i64 a = word(q + 2 * e), b = word(q + 2 * e + 1);
        if (p.IERR < 0) return -1;
        if (b - a < l || a <= 0) continue;
        i64 w = 0, na = a, nb = b;
        if (a >= u) {
          w = a;
          na = a + l;
        } else if (b - u >= l) {
          w = b - l;
          nb = b - l;
        } else {
          continue;
        }
        // Table words are written with put, which unlike set_acc does not mark the account, so the
        // change is noted here for the write-back.
        st().changed[static_cast<std::size_t>(f)] = true;
        if (nb - na <= 0) {
          empty_entry(q, e, c);
        } else {
          put(q + 2 * e, na);
          put(q + 2 * e + 1, nb);
        }
        return p.IERR < 0 ? -1 : w;
      }
    }
  }
  i64 h = acc(f, 5);
  if (p.IERR < 0) return -1;
  // Last resort is the untouched tail from IPL1 on, which may grow up to the limit chosen above.
  if (lim - h < l) return 0;
  // The tail starts below U, so the words up to U are skipped and become the current free area,
  // the former one going to the table. With H=101, U=201 and L=50, [101,201) turns free, 201 is
  // returned and IPL1 becomes 251.
  if (h < u) {
    if (lim - u < l) return 0;
    if (s1 > 0) ALFR03(f, s1, s2);
    set_acc(f, 3, h);
    set_acc(f, 4, u);
    h = u;
  }
  set_acc(f, 5, h + l);
  return p.IERR < 0 ? -1 : h;
}

i64 allocate(const Member& m, i64& ifile, i64 nw) {
  DovParams& p = Params();
  // An error still pending makes the call do nothing and return 0; a positive status from an
  // earlier call is dropped.
  if (p.IERR < 0) return 0;
  if (p.IERR > 0) p.IERR = 0;
  const i64 ifile_in = ifile;
  const bool chain = ifile < 0;
  const i64 f0 = abs64(ifile);
  const std::string name = m.name;
  if (p.IPSWAL >= 3) trace_line("ENTERING " + name + " : IFILE=" + I(ifile, 5) + " NW=" + I(nw, 8));
  i64 f = f0, result = 0, lim_used = 0, l = 0;
  auto leave = [&]() {
    if (p.IPSWAL >= 3)
      trace_line("LEAVING " + name + " : " + name + "=" + I(result, 15) + " IFILE=" + I(ifile, 4));
    return result;
  };
  auto flag_line = [&]() {
    PrintBlank(2);
    PrintLine(" *** ERROR RETURN FROM " + name + " ***");
    PrintLine("     ERROR FLAG =" + I(p.IERR, 3) + "  IFILE=" + I(ifile_in, 5) + "  NW=" + I(nw, 8));
  };
  // Each failure returns pointer 0 and sets IFILE to the positive number of the file last tried,
  // so a caller that wants to repeat a chain request must restore the sign.
  auto fail = [&](i64 code) {
    result = 0;
    ifile = f;
    const bool store = store_exists();
    // No room in a file that is read only or has no positive limit is reported as -319 instead of
    // -3.
    if (code == -3 && store && (acc(f0, 1) == 3 || acc(f0, 6) <= 0)) {
      p.IERR = -319;
      PrintBlank(2);
      PrintLine(" *** ERROR RETURN FROM " + name + " ***");
      const std::string line = "     File is protected against writing. IFILE=" + I(ifile_in, 5);
      PrintLine(line);
      svc::WRLINE(std::string_view(line));
      return leave();
    }
    p.IERR = code;
    if (code == -3) {
      // A negative IPSWAL keeps the -3 outcome silent. MDCI02 relies on this when it tries for a
      // scratch area and can do without one.
      if (p.IPSWAL < 0) return leave();
      flag_line();
      const std::string none =
          "     Allocation not possible or space not available in file" + I(ifile_in, 5);
      PrintLine(none);
      const bool bytes = m.kind == Kind::Single;
      auto out = [](std::string line) {
        line.resize(132, ' ');
        svc::WRLINE(std::string_view(line));
      };
      out("");
      out(" *** Error in DOV file area allocation.");
      out(none);
      p.IERR = 0;
      const i64 ipl1 = store ? acc(f0, 5) : 0, iplu = store ? acc(f0, 7) : 0;
      p.IERR = code;
      if (ipl1 + l > lim_used || iplu + l > lim_used)
        out("     Previous allocation plus the present request will exceed");
      i64 nbyin = 8;
      IDHS00("NBYIN", nbyin, 2);
      // Whole units of 2^30 words are counted before multiplying by the bytes per word, so a limit
      // of 2^30 words prints as 8 with 8-byte words and a much smaller one prints as 0.
      const i64 g = ((((lim_used / 1024) + 1) / 1024) / 1024) * nbyin;
      out("     allocation limit" + I(lim_used, 20) + " corresponding to" + I(g, 10) +
          (bytes ? "GByte file size." : "GB file size."));
      out("     Largest integer pointer is" + I(std::numeric_limits<i64>::max(), 20) +
          (bytes ? " on the current version." : " on the current processor."));
      dump_attempt(f);
      return leave();
    }
    flag_line();
    if (code == -1) dump_attempt(f);
    return leave();
  };
  if (ifile == 0 || f0 > p.NMDF || nw <= 0) return fail(-2);
  i64 nspi = 2;
  IDHS00("NSPI", nspi, 2);
  if (nspi < 1) nspi = 1;
  // The request passes to IAMS03, so the pointer returned counts single words; release makes the
  // same choice for REMI03, and the two tests must stay alike.
  if (m.kind == Kind::Integer && MDIP02(f0) == 1 && nspi != 1) {
    // A file that keeps its integers in single words.
    result = IAMS03(ifile, nw);
    return leave();
  }
  const i64 s0 = abs64(NWSI02(f0)), d0 = MDPR02(f0);
  if (p.IERR < 0) return fail(-1);
  if (!store_exists()) return fail(-3);
  i64 w = 0;
  if (s0 > 0 && d0 > 0) {
    l = length_of(m.kind, nw, s0, d0, nspi);
    w = attempt(f, l, chain, false, lim_used);
  }
  if (w < 0) return fail(-1);
  if (w == 0 && chain) {
    // Only files with higher numbers are tried, and only those with equal granule and precision,
    // which is why the pointer conversion at the end may use D0 for whichever file was found.
    for (i64 g = f0 + 1; g <= p.NMDF && w == 0; ++g) {
      const i64 sg = abs64(NWSI02(g)), dg = MDPR02(g);
      if (p.IERR < 0) return fail(-1);
      if (sg == 0 || sg != s0 || dg != d0) continue;
      f = g;
      w = attempt(f, length_of(m.kind, nw, sg, dg, nspi), chain, false, lim_used);
      if (w < 0) return fail(-1);
    }
    if (w == 0 && s0 > 0 && d0 > 0) {
      // Every file of the chain is at its reserve: the caller's file takes it up to its limit.
      p.IERR = 3;
      bool& warned = m.kind == Kind::Single ? st().warned_s
                                            : (m.kind == Kind::Double ? st().warned_d : st().warned_i);
      // The warning is printed once per kind of word in a run, while IERR 3 is set every time.
      if (!warned) {
        PrintBlank(2);
        PrintLine(std::string("   * WARNING from ") + m.name + " *" + (m.kind == Kind::Single ? "" : " "));
        PrintLine("     Remaining space in MD-file" + I(ifile_in, 5) + " is small.");
        PrintBlank();
        warned = true;
      }
      f = f0;
      w = attempt(f, l, chain, true, lim_used);
      if (w < 0) return fail(-1);
      if (w == 0) return fail(-3);
    }
  }
  if (w == 0) return fail(-3);
  result = pointer_of(m.kind, w, d0, nspi);
  ifile = f;
  if (p.IPSWAL >= 4) ALDU03(f);
  if (p.IERR < 0) return fail(-1);
  return leave();
}

// ---------------------------------------------------------------------------------------------
// Release

void release(const Member& m, i64 ifile, i64 ip, i64 nw) {
  DovParams& p = Params();
  if (p.IERR < 0) return;
  if (p.IERR > 0) p.IERR = 0;
  const std::string name = m.name;
  const bool dbl = m.kind == Kind::Double;
  const int w_ip = m.kind == Kind::Integer ? 5 : 15, w_nw = m.kind == Kind::Integer ? 5 : 10;
  // Messages show the caller's pointer until it has been converted, and the file word after that.
  i64 shown_ip = ip;
  if (p.IPSWAL >= 3)
    trace_line("ENTERING " + name + " : IFILE=" + I(ifile, 5) + " IP=" + I(ip, w_ip) + " NW=" + I(nw, w_nw));
  auto leave = [&]() {
    if (p.IPSWAL >= 3) {
      if (!dbl) PrintBlank();
      PrintLine("     LEAVING " + name);
    }
  };
  auto flag_line = [&](const char* label) {
    PrintLine(std::string("     ") + label + I(p.IERR, 3) + " IFILE=" + I(ifile, 5) + " IP=" +
              I(shown_ip, w_ip) + " NW=" + I(nw, w_nw));
  };
  auto fail = [&](i64 code) {
    p.IERR = code;
    PrintBlank(dbl ? 2 : 3);
    PrintLine(" *** ERROR RETURN FROM " + name + " ***");
    if (!dbl) PrintBlank();
    flag_line("ERROR FLAG =");
    if (code == -1 || code == -2) {
      if (!dbl) PrintBlank();
      PrintLine("     DUMP OF ALLOCATION ACCOUNT OF FILE" + I(ifile, 5) + " IS ATTEMPTED");
      if (ifile >= 1 && ifile <= p.NMDF) {
        const i64 saved = p.IERR;
        p.IERR = 0;
        ALDU03(ifile);
        p.IERR = saved;
      }
    }
    leave();
  };
  // With ALWAYS the text is printed even when IPSWAL is negative; otherwise a negative IPSWAL
  // leaves only the code in IERR.
  auto warn = [&](i64 code, const char* text, bool always) {
    p.IERR = code;
    if (!always && p.IPSWAL < 0) return;
    PrintBlank(dbl ? 2 : 3);
    PrintLine(" *** WARNING FROM " + name + " ***");
    PrintLine(std::string("     ") + text);
    flag_line(always ? "STATUS FLAG =" : "ERROR FLAG =");
    // The two warnings of REMD03 alone (file not open, no account) end the call here.
    if (!always && p.IPSWAL > 3) {
      const i64 saved = p.IERR;
      p.IERR = 0;
      ALDU03(ifile);
      p.IERR = saved;
      ERRT02();
    }
    leave();
  };
  if (ifile <= 0 || ifile > p.NMDF) return fail(-2);
  i64 nspi = 2;
  IDHS00("NSPI", nspi, 2);
  if (nspi < 1) nspi = 1;
  if (m.kind == Kind::Integer && MDIP02(ifile) == 1 && nspi != 1) {
    REMS03(ifile, ip, nw);
    if (p.IERR < 0) return fail(-1);
    // REMS03 has already set the status; it is passed on under this entry's name, while an error
    // of REMS03 becomes -1 here.
    if (p.IERR > 0) return warn(p.IERR, "Attempt to release area that was not allocated.", false);
    return leave();
  }
  const i64 s = abs64(NWSI02(ifile)), d = MDPR02(ifile);
  if (p.IERR < 0) return fail(-1);
  if (s == 0 || d <= 0) {
    if (dbl) {
      // For doubles, releasing on a file that is not open is only reported and leaves IERR 0; the
      // other kinds fail with -2.
      warn(0, "Attempt to release area on file that was not open.", true);
      p.IERR = 0;
      return;
    }
    return fail(-2);
  }
  if (!store_exists()) return fail(-2);
  i64 w0 = ip;
  // Inverse of pointer_of: with NSPI=2, pointer 9 gives 9/2+1 = 5. With NSPI=1 the pointer is
  // already the file word, and the formula would be one too high.
  if (m.kind == Kind::Single && nspi != 1) w0 = ip / nspi + 1;
  if (dbl) w0 = ip > kMaxRequest ? -1 : (ip - 1) * d + 1;
  shown_ip = w0;
  if (w0 <= 0 || nw <= 0) return fail(-2);
  // Rounds up to the next granule start and demands that nothing changed. With S=4, word 5 stays 5
  // and passes, while word 6 becomes 9 and is refused.
  const i64 a0 = ((w0 + s - 2) / s) * s + 1;
  if (a0 != w0) return fail(-2);
  // The store records free areas only, not the lengths handed out, so NW must be the count given
  // at allocation for the same rounding to give the same area.
  const i64 l = length_of(m.kind, nw, s, d, nspi);
  i64 a = a0, e = a0 + l;
  if (p.IPSWAL > 3) ALDU03(ifile);
  const i64 kind = acc(ifile, 1);
  if (p.IERR < 0) return fail(-1);
  if (kind <= 0) {
    if (dbl) return warn(2, "Attempt to release area on file without allocation.", true);
    return fail(-2);
  }
  const char* not_allocated = "Attempt to release area that was not allocated.";
  const i64 s1 = acc(ifile, 3), s2 = acc(ifile, 4);
  if (p.IERR < 0) return fail(-1);
  // A start inside the current free area means the words are already free.
  if (a == s1 || (s1 < a && a < s2)) return warn(1, not_allocated, false);
  // The area lies between the current free area and the tail. With current [41,61) and IPL1=101,
  // releasing [61,81) widens the current area to [41,81).
  if (a == s2 || a > s2) {
    const i64 h = acc(ifile, 5);
    if (p.IERR < 0) return fail(-1);
    if (a == s2) {
      if (e < h) {
        set_acc(ifile, 4, e);
      } else if (e == h) {
        // The free area and the released one together reach the tail, so IPL1 falls back to S1 and
        // the next highest table entry becomes current.
        set_acc(ifile, 5, s1);
        ALSQ03(ifile);
      } else {
        return warn(1, not_allocated, false);
      }
    } else {
      // Words from IPL1 on were not handed out, so an area that starts or ends beyond it is
      // refused.
      if (a >= h || e > h) return warn(1, not_allocated, false);
      if (e < h) {
        // The released area now has the highest start and must become the current one; the old one
        // moves to the table first.
        if (s1 > 0) ALFR03(ifile, s1, s2);
        set_acc(ifile, 3, a);
        set_acc(ifile, 4, e);
      } else {
        // The area borders the tail but not the free area, so lowering IPL1 is enough.
        set_acc(ifile, 5, a);
      }
    }
    if (p.IERR < 0) return fail(-1);
    return leave();
  }
  // Below the current free area: joined with the table entries it touches.
  if (e > s1) return warn(1, not_allocated, false);
  const bool to_current = e == s1;
  // The released area ends where the current one starts, so the two are treated as one up to S2.
  if (to_current) e = s2;
  std::vector<i64> blocks;
  if (!table_blocks(ifile, blocks)) return fail(-1);
  const i64 bl = word(2);
  struct Touching { i64 q, entry; };
  std::vector<Touching> joined;
  // The whole table is checked before anything is changed, so a refusal changes nothing.
  for (const i64 q : blocks) {
    const i64 c = block_count(q, bl);
    for (i64 k = 1; k <= c; ++k) {
      const i64 sk = word(q + 2 * k), ek = word(q + 2 * k + 1);
      if (p.IERR < 0) return fail(-1);
      if (ek - sk <= 0) continue;
      // Entries may stand in any order; A and E widen as neighbours are met. Releasing [21,31)
      // beside [11,21) and [31,41) gives [11,41) and marks both entries for removal. Any overlap
      // means part of the area is already free.
      if (a < sk) {
        if (e == sk) {
          e = ek;
          joined.push_back({q, k});
        } else if (e > sk) {
          return warn(1, not_allocated, false);
        }
      } else if (a == sk) {
        return warn(1, not_allocated, false);
      } else if (a < ek) {
        return warn(1, not_allocated, false);
      } else if (a == ek) {
        a = sk;
        joined.push_back({q, k});
      }
    }
  }
  st().changed[static_cast<std::size_t>(ifile)] = true;
  // Highest entries first, so a count cut back never skips a later one.
  for (auto it = joined.rbegin(); it != joined.rend(); ++it) empty_entry(it->q, it->entry, block_count(it->q, bl));
  // The joined area still has the highest start, since an entry starting above A would have been
  // refused as an overlap.
  if (to_current) {
    set_acc(ifile, 3, a);
    set_acc(ifile, 4, e);
  } else {
    ALFR03(ifile, a, e);
  }
  if (p.IERR < 0) return fail(-1);
  leave();
}

}  // namespace

i64 IAMS03(i64& ifile, i64 nw) { return allocate({"IAMS03", Kind::Single}, ifile, nw); }
i64 IAMD03(i64& ifile, i64 nw) { return allocate({"IAMD03", Kind::Double}, ifile, nw); }
i64 IAMI03(i64& ifile, i64 nw) { return allocate({"IAMI03", Kind::Integer}, ifile, nw); }
void REMS03(i64 ifile, i64 ip, i64 nw) { release({"REMS03", Kind::Single}, ifile, ip, nw); }
void REMD03(i64 ifile, i64 ip, i64 nw) { release({"REMD03", Kind::Double}, ifile, ip, nw); }
void REMI03(i64 ifile, i64 ip, i64 nw) { release({"REMI03", Kind::Integer}, ifile, ip, nw); }

// Moves the entry with the highest start out of the table into IPSL1 and IPSL2, or sets both to 0
// when the table is empty. The former current area is overwritten, so the caller must have used it
// up or put it elsewhere.
void ALSQ03(i64 ifile) {
  DovParams& p = Params();
  if (p.IERR < 0) return;
  std::vector<i64> blocks;
  if (!table_blocks(ifile, blocks)) return;
  const i64 bl = word(2);
  i64 best_q = 0, best_e = 0, best_s = 0, best_end = 0, best_c = 0;
  for (const i64 q : blocks) {
    const i64 c = block_count(q, bl);
    for (i64 e = 1; e <= c; ++e) {
      const i64 s = word(q + 2 * e);
      // Empty entries have start 0 and so cannot win against the initial 0.
      if (s > best_s) {
        best_s = s;
        best_end = word(q + 2 * e + 1);
        best_q = q;
        best_e = e;
        best_c = c;
      }
    }
  }
  if (p.IERR < 0) return;
  if (best_q > 0) empty_entry(best_q, best_e, best_c);
  set_acc(ifile, 3, best_s);
  set_acc(ifile, 4, best_end);
}

// Stores an area without joining it to neighbours or comparing it with the current one. The caller
// must have joined it already and must see that the current area ends up with the highest start.
void ALFR03(i64 ifile, i64 start, i64 end) {
  DovParams& p = Params();
  if (p.IERR < 0) return;
  const i64 bl = word(2);
  // Without a current area the table is empty by the store's rules, so the new area becomes
  // current directly.
  if (acc(ifile, 3) <= 0) {
    set_acc(ifile, 3, start);
    set_acc(ifile, 4, end);
    return;
  }
  std::vector<i64> blocks;
  if (!table_blocks(ifile, blocks)) return;
  st().changed[static_cast<std::size_t>(ifile)] = true;
  for (const i64 q : blocks) {
    const i64 c = block_count(q, bl);
    for (i64 e = 1; e <= c; ++e) {
      // A gap left by an emptied entry is reused before the block's count grows.
      if (word(q + 2 * e) <= 0) {
        put(q + 2 * e, start);
        put(q + 2 * e + 1, end);
        return;
      }
    }
    // Entry C+1 takes offsets 2C+2 and 2C+3, which must lie inside the block. With BL=13, C=4
    // still allows a fifth entry at offsets 10 and 11, and C=5 is full.
    if (2 * c + 4 <= bl) {
      put(q + 1, c + 1);
      put(q + 2 * (c + 1), start);
      put(q + 2 * (c + 1) + 1, end);
      return;
    }
  }
  // Every block is full (or the file has none yet): a new block at the end of the store.
  const i64 nb = IACD03(kStore, bl);
  if (p.IERR < 0) return;
  // The zero in the first word marks the end of the chain, and the unused entries start out empty.
  std::vector<i64> block(static_cast<std::size_t>(bl), 0);
  block[1] = 1;
  block[2] = start;
  block[3] = end;
  i64 pos = nb;
  NCDW01(kStore, pos, bl, block);
  // The link is set after the block is written: in account word 8 for the file's first block,
  // otherwise in the first word of the last one.
  if (blocks.empty())
    set_acc(ifile, 8, nb);
  else
    put(blocks.back(), nb);
}


}  // namespace dov
