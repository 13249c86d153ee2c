// Allocation accounts, area allocation and release, account print, integer fill.
//
// Account store (CD-array 10), positions:
//   1 NWR, 2 BL = NWR - 3 (length of a free-area table block), 3..9 0, 10 LPTAB = 10 NMDF + 11
//   10 i + 1 .. 10 i + 10  account of MD-file i: IACKND, ISAV, IPSL1, IPSL2, IPL1, IPL2, IPLU,
//                          IPRFI, 0, 0
//   LPTAB .. LPTAB + NCDA - 1  next free position of every CD-array
//   from IPFIRST           free-area table blocks: next block, count C, entries (start, end)
// All account words count file words (8 bytes) from 1; an area is [start, end).
// IACKND: 0 no account, 1 in the store only, 2 saved in the file at single-word pointer ISAV,
// 3 read only.
// Rules that always hold between calls (for a usable account):
//  1. The current free area [IPSL1, IPSL2), when there is one, has the highest start of all
//     free areas; with none (IPSL1 = 0) the table holds no entry.
//  2. IPSL2 < IPL1 <= IPL2; everything from IPL1 on was never handed out.
//  3. A block's count C is cut back past the empty entries at its top.
// Everything read from the store or from a file is checked before it steers a walk.
#include "dov/dovalloc.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "dov/dovarea.h"
#include "dov/dovcda.h"
#include "dov/dovmdf.h"
#include "dov/dovmdw.h"
#include "dov/dovpool.h"
#include "services/tovrik.h"

namespace dov {
namespace {

constexpr i64 kStore = 10;
constexpr i64 kWorkWords = 1000000;
constexpr i64 kFillWords = 1024;
constexpr i64 kMaxRequest = i64{1} << 48;

struct AllocState {
  std::array<bool, 26> changed{};  // an operation of this run changed the file's account
  bool warned_s = false, warned_d = false, warned_i = false;
  std::vector<i64> work;  // the work array of the integer fill, made on first use
};
AllocState& st() {
  static AllocState s;
  return s;
}

enum class Kind { Single, Double, Integer };

i64 abs64(i64 v) { return v < 0 ? -v : v; }

i64 word(i64 pos) { return ICDR00(kStore, pos); }
void put(i64 pos, i64 v) {
  i64 p = pos;
  const std::array<i64, 1> w{v};
  NCDW01(kStore, p, 1, w);
}
i64 acc(i64 f, i64 k) { return word(10 * f + k); }
void set_acc(i64 f, i64 k, i64 v) {
  put(10 * f + k, v);
  st().changed[static_cast<std::size_t>(f)] = true;
}

bool store_exists() { return Params().NCDA >= 10 && Params().NCDF != 0 && Area().master_indx > 0; }

void trace_line(const std::string& line) {
  PrintBlank();
  PrintLine("     " + line);
}

// The table blocks of file F in chain order, checked: positions inside the written part of the
// store, counts within a block, no block twice. False (and IERR -1 with a line) when damaged.
bool table_blocks(i64 f, std::vector<i64>& blocks) {
  blocks.clear();
  const i64 bl = word(2);
  i64 q = acc(f, 8);
  if (Params().IERR < 0) return false;
  const i64 written = BA(Area().cdb + 4 * kStore + 1);
  while (q > 0) {
    const bool inside = bl >= 5 && q >= 1 && q + bl - 1 <= written;
    if (!inside || static_cast<i64>(blocks.size()) > written / std::max<i64>(bl, 1) ||
        std::find(blocks.begin(), blocks.end(), q) != blocks.end()) {
      Params().IERR = -1;
      PrintLine("     Free-area table of MD-file" + I(f, 5) + " is damaged at position" + I(q, 12));
      return false;
    }
    blocks.push_back(q);
    q = word(q);
    if (Params().IERR < 0) return false;
  }
  return true;
}

i64 block_count(i64 q, i64 bl) {
  const i64 c = word(q + 1);
  return std::clamp<i64>(c, 0, (bl - 2) / 2);
}

// Empties entry E of the block at Q (count C) and cuts the count back past empty entries.
void empty_entry(i64 q, i64 e, i64 c) {
  put(q + 2 * e, 0);
  put(q + 2 * e + 1, 0);
  if (e != c) return;
  i64 n = c - 1;
  while (n > 0 && word(q + 2 * n + 1) == 0 && Params().IERR >= 0) --n;
  put(q + 1, n);
}

struct Member {
  const char* name;
  Kind kind;
};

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
  if (nw > kMaxRequest) return std::numeric_limits<i64>::max() / 4;
  switch (kind) {
    case Kind::Single: return s * (((nw - 1) / nspi) / s + 1);
    case Kind::Double: return s * ((nw * d - 1) / s + 1);
    case Kind::Integer: return s * ((nw - 1) / s + 1);
  }
  return 0;
}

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
  if (k <= 0 || k == 3) return 0;
  if (p.IPSWAL >= 4) ALDU03(f);
  const i64 u = acc(f, 7);
  i64 lim = acc(f, 6);
  if (chain && !tail_only) lim = 8 * (lim / 10);
  lim_used = lim;
  const i64 s1 = acc(f, 3), s2 = acc(f, 4);
  if (p.IERR < 0) return -1;
  if (!tail_only && s2 - s1 >= l && s1 > 0) {
    i64 w = 0;
    if (s1 >= u) {
      w = s1;
      set_acc(f, 3, s1 + l);
      if (s2 - (s1 + l) <= 0) ALSQ03(f);
    } else if (s2 - u >= l) {
      w = s2 - l;
      set_acc(f, 4, s2 - l);
      if (s2 - l - s1 <= 0) ALSQ03(f);
    }
    if (w > 0) return p.IERR < 0 ? -1 : w;
  }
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
  if (lim - h < l) return 0;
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
  auto fail = [&](i64 code) {
    result = 0;
    ifile = f;
    const bool store = store_exists();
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
    if (p.IERR > 0) return warn(p.IERR, "Attempt to release area that was not allocated.", false);
    return leave();
  }
  const i64 s = abs64(NWSI02(ifile)), d = MDPR02(ifile);
  if (p.IERR < 0) return fail(-1);
  if (s == 0 || d <= 0) {
    if (dbl) {
      warn(0, "Attempt to release area on file that was not open.", true);
      p.IERR = 0;
      return;
    }
    return fail(-2);
  }
  if (!store_exists()) return fail(-2);
  i64 w0 = ip;
  if (m.kind == Kind::Single && nspi != 1) w0 = ip / nspi + 1;
  if (dbl) w0 = ip > kMaxRequest ? -1 : (ip - 1) * d + 1;
  shown_ip = w0;
  if (w0 <= 0 || nw <= 0) return fail(-2);
  const i64 a0 = ((w0 + s - 2) / s) * s + 1;
  if (a0 != w0) return fail(-2);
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
  if (a == s1 || (s1 < a && a < s2)) return warn(1, not_allocated, false);
  if (a == s2 || a > s2) {
    const i64 h = acc(ifile, 5);
    if (p.IERR < 0) return fail(-1);
    if (a == s2) {
      if (e < h) {
        set_acc(ifile, 4, e);
      } else if (e == h) {
        set_acc(ifile, 5, s1);
        ALSQ03(ifile);
      } else {
        return warn(1, not_allocated, false);
      }
    } else {
      if (a >= h || e > h) return warn(1, not_allocated, false);
      if (e < h) {
        if (s1 > 0) ALFR03(ifile, s1, s2);
        set_acc(ifile, 3, a);
        set_acc(ifile, 4, e);
      } else {
        set_acc(ifile, 5, a);
      }
    }
    if (p.IERR < 0) return fail(-1);
    return leave();
  }
  // Below the current free area: joined with the table entries it touches.
  if (e > s1) return warn(1, not_allocated, false);
  const bool to_current = e == s1;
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
  if (to_current) {
    set_acc(ifile, 3, a);
    set_acc(ifile, 4, e);
  } else {
    ALFR03(ifile, a, e);
  }
  if (p.IERR < 0) return fail(-1);
  leave();
}

// ---------------------------------------------------------------------------------------------
// Account records in the control header of a file

// The ten account words as NSPI single words each. False when a word does not fit a 4-byte
// single word (NSPI 1): it is refused, never cut.
bool to_singles(const std::array<i64, 10>& rec, i64 per_word, std::vector<std::int32_t>& out) {
  out.clear();
  for (const i64 v : rec) {
    if (per_word == 1) {
      if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        return false;
      out.push_back(static_cast<std::int32_t>(v));
      continue;
    }
    const auto u = static_cast<std::uint64_t>(v);
    out.push_back(static_cast<std::int32_t>(u & 0xffffffffu));
    out.push_back(static_cast<std::int32_t>(u >> 32));
    for (i64 k = 2; k < per_word; ++k) out.push_back(0);
  }
  return true;
}

void from_singles(std::span<const std::int32_t> w, i64 per_word, std::array<i64, 10>& rec) {
  for (std::size_t k = 0; k < 10; ++k) {
    if (per_word == 1) {
      rec[k] = w[k];
    } else {
      // The low word combines unsigned.
      const std::uint64_t v = static_cast<std::uint32_t>(w[k * static_cast<std::size_t>(per_word)]) |
                              (static_cast<std::uint64_t>(static_cast<std::uint32_t>(
                                   w[k * static_cast<std::size_t>(per_word) + 1]))
                               << 32);
      rec[k] = static_cast<i64>(v);
    }
  }
}

void cannot_convert(i64 ifile) {
  Params().IERR = -9;
  PrintBlank();
  PrintLine("     Unable to convert integer data. Allocation account of MD-file" + I(ifile, 5));
}

// "ALLOCATE" and its count at IPT, then the record. False on a failed transfer.
bool write_allocate(i64 ifile, i64& ipt, std::array<i64, 10>& rec, i64 nspi, bool set_isav) {
  std::vector<std::int32_t> w;
  PackText("ALLOCATE", w);
  w.push_back(static_cast<std::int32_t>(10 * nspi + 1));
  MAWS02(ifile, ipt, static_cast<i64>(w.size()), std::span<const std::int32_t>(w));
  if (Params().IERR < 0) return false;
  if (set_isav) rec[1] = ipt;
  if (!to_singles(rec, nspi, w)) {
    cannot_convert(ifile);
    return false;
  }
  MAWS02(ifile, ipt, static_cast<i64>(w.size()), std::span<const std::int32_t>(w));
  return Params().IERR >= 0;
}

void write_record(i64 ifile, const std::array<i64, 10>& rec) {
  i64 p = 10 * ifile + 1;
  NCDW01(kStore, p, 10, rec);
}

std::array<i64, 10> read_record(i64 ifile) {
  std::array<i64, 10> rec{};
  i64 p = 10 * ifile + 1;
  NCDR01(kStore, p, 10, rec);
  return rec;
}

void error_lines(const char* routine) { PrintErrorReturn(routine, Params().IERR); }

// The record at IPT: 1 an "ALLOCATE" record with the count 10 W + 1, 0 none (a failed read
// leaves IERR 0), -1 an "ALLOCATE" record of another length.
int allocate_record_at(i64 ifile, i64 ipt, i64 per_word) {
  DovParams& p = Params();
  std::array<std::int32_t, 6> w{};
  i64 at = ipt;
  MARS02(ifile, at, 6, std::span<std::int32_t>(w));
  if (p.IERR < 0) {
    p.IERR = 0;
    return 0;
  }
  (void)TXSW02(ifile, w);
  if (w[0] != 256 * 8 + 3 || UnpackText(std::span<const std::int32_t>(w.data(), 3)) != "ALLOCATE")
    return 0;
  return w[3] == 10 * per_word + 1 ? 1 : -1;
}

// A record read from a file must describe an account the operations can work on.
bool sound_record(const std::array<i64, 10>& r) {
  const i64 kind = r[0], s1 = r[2], s2 = r[3], h = r[4], lim = r[5], u = r[6];
  if (kind < 0 || kind > 3) return false;
  if (kind == 0) return true;
  if (u < 1 || h < u || lim < 0) return false;
  if (s1 == 0) return s2 == 0;
  return s1 >= 1 && s1 < s2 && s2 < h;
}

void damaged_record(i64 ifile) {
  Params().IERR = -1;
  PrintBlank();
  PrintLine("     Allocation record of MD-file" + I(ifile, 5) + " is damaged.");
  error_lines("ALMD03");
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void ALOP03(i64 nwr, std::span<const i64> alloc, std::span<const i64> maxl) {
  DovParams& p = Params();
  if (p.IERR < 0) return;
  const i64 nacc = p.NMDF;
  const i64 bl = nwr - 3;
  const i64 lptab = 10 * nacc + 11;
  const i64 ipfirst = bl * ((lptab + p.NCDA - 2) / bl + 1) + 1;
  i64 next = ipfirst;
  std::array<i64, 10> head{nwr, bl, 0, 0, 0, 0, 0, 0, 0, lptab};
  i64 pos = 1;
  NCDW01(kStore, pos, 10, head);
  for (i64 i = 1; i <= nacc; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    const i64 a = k < alloc.size() ? alloc[k] : 0;
    const i64 m = k < maxl.size() ? maxl[k] : 0;
    std::array<i64, 10> rec{};
    if (a > 0) {
      rec[0] = 1;
      rec[7] = next;
      next += bl;
    }
    rec[4] = nwr + 1;
    rec[5] = m + 1;
    rec[6] = nwr + 1;
    write_record(i, rec);
  }
  std::vector<i64> ones(static_cast<std::size_t>(p.NCDA), 1);
  pos = lptab;
  NCDW01(kStore, pos, p.NCDA, ones);
  std::vector<i64> zeros(static_cast<std::size_t>(next - ipfirst), 0);
  pos = ipfirst;
  NCDW01(kStore, pos, next - ipfirst, zeros);
  put(lptab + 9, next);
  st().changed.fill(false);
  if (p.IERR < 0) {
    p.IERR = -1;
    return error_lines("ALOP03");
  }
  if (p.IPSWAL >= 0) {
    PrintLine("     ALLOCATION ACCOUNT OPENED FOR" + I(p.NCDA, 4) + " CD-ARRAYS");
    for (i64 i = 1; i <= nacc; ++i) {
      const auto k = static_cast<std::size_t>(i - 1);
      if (k < alloc.size() && alloc[k] > 0)
        PrintLine("     ALLOCATION ACCOUNT OPENED FOR MD-FILE NO." + I(i, 4));
    }
  }
}

void ALRE03(i64 nwr, std::span<const i64> alloc, std::span<const i64> maxl) {
  DovParams& p = Params();
  if (p.IERR < 0 || p.NCDA < 10) return;
  put(2, nwr - 3);
  for (i64 i = 1; i <= p.NMDF; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    if (k >= alloc.size() || k >= maxl.size() || maxl[k] <= 0 || alloc[k] <= 0) continue;
    i64 prec = MDPR02(i);
    if (prec == 0) prec = 1;
    put(10 * i + 6, maxl[k] / prec + 1);
  }
  if (p.IERR < 0) {
    p.IERR = -1;
    return error_lines("ALRE03");
  }
  if (p.IPSWAL >= 0)
    for (i64 i = 1; i <= p.NMDF; ++i) {
      const auto k = static_cast<std::size_t>(i - 1);
      if (k < alloc.size() && alloc[k] > 0)
        PrintLine("     ALLOCATION ACCOUNT MODIFIED FOR MD-FILE NO." + I(i, 4));
    }
}

void ALHD03(i64, std::span<const i64>, std::span<const i64>) {
  DovParams& p = Params();
  if (p.IERR < 0) return;
  for (i64 i = 1; i <= p.NMDF && p.IERR >= 0; ++i) {
    const i64 indx = kPacketLength * i;
    // Files with direct transfers carry no control packets.
    if (PkMaxLength(indx) <= 0 || PkNWSI(indx) < 0) continue;
    i64 nspi = 2;
    IDHS00("NSPI", nspi, 2);
    std::vector<std::int32_t> w;
    PackText("SCRATCH ", w);
    const i64 mrc = PkMRC(indx);
    w.insert(w.end(), {6, static_cast<std::int32_t>(static_cast<std::uint64_t>(mrc) & 0xffffffffu),
                       static_cast<std::int32_t>(PkPrecision(indx)), static_cast<std::int32_t>(nspi),
                       0, 0});
    i64 ipt = 1;
    MAWS02(i, ipt, static_cast<i64>(w.size()), std::span<const std::int32_t>(w));
    if (store_exists() && acc(i, 1) > 0) {
      std::array<i64, 10> rec = read_record(i);
      if (p.IERR < 0 || !write_allocate(i, ipt, rec, nspi, false)) break;
    }
    PackText("IEND    ", w);
    w.insert(w.end(), {5, 0, 0, 0, 0});
    MAWS02(i, ipt, static_cast<i64>(w.size()), std::span<const std::int32_t>(w));
  }
}

void ALMD03(i64 ifile, i64 nwr, i64 alloc, i64& maxl, std::string_view status_in, i64& ipt) {
  DovParams& p = Params();
  if (p.IERR < 0) return;
  std::string status(status_in);
  while (!status.empty() && status.back() == ' ') status.pop_back();
  i64 nspi = 2;
  IDHS00("NSPI", nspi, 2);
  if (nspi < 1) nspi = 1;
  const i64 lptab = word(10);
  const bool restart = status == "RESTART";
  const i64 n = restart ? 0 : word(lptab + 9);
  i64 m = n;
  std::array<i64, 10> rec{};
  auto opened = [&]() {
    if (p.IERR < 0) {
      p.IERR = -1;
      return error_lines("ALMD03");
    }
    st().changed[static_cast<std::size_t>(ifile)] = false;
    if (p.IPSWAL >= 0) PrintLine("     MD-FILE" + I(ifile, 5) + " ALLOCATION ACCOUNT OPENED");
  };
  auto store = [&]() {
    write_record(ifile, rec);
    if (m > n) {
      std::vector<i64> zeros(static_cast<std::size_t>(m - n), 0);
      i64 pos = n;
      NCDW01(kStore, pos, m - n, zeros);
    }
    put(lptab + 9, m);
    opened();
  };
  auto fresh = [&](i64 kind) {
    rec = {kind, 0, 0, 0, nwr + 1, maxl + 1, nwr + 1, 0, 0, 0};
  };
  if (ifile < 1 || ifile > p.NMDF || (!restart && (lptab < 11 || n < 1))) {
    p.IERR = -1;
    return error_lines("ALMD03");
  }
  const i64 w = MDIP02(ifile) < 1 ? 1 : MDIP02(ifile);
  if (status == "ANY" || status == "SCRATCH" || status == "UNKNOWN") {
    if (alloc > 0) {
      fresh(1);
      if (!write_allocate(ifile, ipt, rec, nspi, false)) return opened();
      rec[7] = n;
      m = n + nwr - 3;
    }
    return store();
  }
  if (status == "NEW" || status == "EMPTY") {
    if (alloc > 0) {
      if (ipt == 1) {
        std::array<std::int32_t, 6> h{};
        i64 at = 1;
        MARS02(ifile, at, 6, std::span<std::int32_t>(h));
        if (p.IERR >= 0) {
          const std::string key = UnpackText(std::span<const std::int32_t>(h.data(), 3));
          if ((key == "KAVRIN  " || key == "SCRATCH ") && h[3] >= 1 && h[3] <= 26) ipt = 1 + 3 + h[3];
        }
        p.IERR = 0;
      }
      fresh(2);
      if (!write_allocate(ifile, ipt, rec, nspi, true)) return opened();
      rec[7] = n;
      m = n + nwr - 3;
    }
    return store();
  }
  const bool old = status == "OLD", divo = status == "DIVO";
  if (!old && !divo && !restart) {
    p.IERR = -2;
    PrintBlank();
    PrintLine("     UNKNOWN FILE STATUS KEYWORD:" + status);
    return error_lines("ALMD03");
  }
  const i64 per_word = restart ? nspi : w;
  const int found = allocate_record_at(ifile, ipt, per_word);
  if (found < 0) return damaged_record(ifile);
  if (found == 0) {
    if (old) return store();  // no account: a non-allocation file
    if (divo) return opened();
    return;
  }
  ipt += 4;
  std::vector<std::int32_t> singles(static_cast<std::size_t>(10 * per_word));
  MARS02(ifile, ipt, 10 * per_word, std::span<std::int32_t>(singles));
  if (p.IERR < 0) {
    p.IERR = 0;
    if (old) return store();
    if (divo) return opened();
    return;
  }
  from_singles(singles, per_word, rec);
  const bool narrow = per_word == 1 && nspi == 2;
  if (narrow && old) {
    rec[2] = rec[2] / nspi + 1;
    rec[3] = (rec[3] + 1) / nspi;
    rec[4] = rec[4] / nspi + 1;
    maxl = (rec[5] - 1) / nspi;
    rec[6] = (rec[6] + 1) / nspi;
  }
  if (narrow && divo) maxl = rec[5] - 1;
  if (rec[2] == 1 && narrow && old) rec[2] = 0;  // an empty area stays empty
  if (!sound_record(rec)) return damaged_record(ifile);
  if (restart) {
    if (rec[0] == 1) {
      put(10 * ifile + 6, maxl + 1);
      const std::array<i64, 10> now = read_record(ifile);
      if (now[0] != 2) PkMRC(kPacketLength * ifile) = now[4] - 1;
    } else if (rec[0] == 2) {
      rec[5] = abs64(maxl) + 1;
      write_record(ifile, rec);
    } else {
      p.IERR = 0;
      return;
    }
    if (p.IERR < 0) {
      p.IERR = -1;
      return error_lines("ALMD03");
    }
    if (p.IPSWAL >= 0) PrintLine("     MD-FILE" + I(ifile, 5) + " ALLOCATION ACCOUNT MODIFIED");
    return;
  }
  if (divo) {
    rec[0] = 3;
    rec[7] = 0;
    write_record(ifile, rec);
    return opened();
  }
  if (rec[0] == 1) return opened();
  if (rec[0] == 2) {
    rec[5] = abs64(maxl) + 1;
    if (rec[4] > rec[5]) return damaged_record(ifile);
    rec[7] = n;
    m = n + nwr - 3;
  } else {
    rec = {};
  }
  store();
}

i64 IAMS03(i64& ifile, i64 nw) { return allocate({"IAMS03", Kind::Single}, ifile, nw); }
i64 IAMD03(i64& ifile, i64 nw) { return allocate({"IAMD03", Kind::Double}, ifile, nw); }
i64 IAMI03(i64& ifile, i64 nw) { return allocate({"IAMI03", Kind::Integer}, ifile, nw); }
void REMS03(i64 ifile, i64 ip, i64 nw) { release({"REMS03", Kind::Single}, ifile, ip, nw); }
void REMD03(i64 ifile, i64 ip, i64 nw) { release({"REMD03", Kind::Double}, ifile, ip, nw); }
void REMI03(i64 ifile, i64 ip, i64 nw) { release({"REMI03", Kind::Integer}, ifile, ip, nw); }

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

void ALFR03(i64 ifile, i64 start, i64 end) {
  DovParams& p = Params();
  if (p.IERR < 0) return;
  const i64 bl = word(2);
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
      if (word(q + 2 * e) <= 0) {
        put(q + 2 * e, start);
        put(q + 2 * e + 1, end);
        return;
      }
    }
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
  std::vector<i64> block(static_cast<std::size_t>(bl), 0);
  block[1] = 1;
  block[2] = start;
  block[3] = end;
  i64 pos = nb;
  NCDW01(kStore, pos, bl, block);
  if (blocks.empty())
    set_acc(ifile, 8, nb);
  else
    put(blocks.back(), nb);
}

void ALDU03(i64 ifile) {
  DovParams& p = Params();
  PrintBlank();
  PrintLine(" Dump of allocation account of file" + I(ifile, 3));
  if (p.IERR < 0) {
    PrintBlank();
    PrintLine("     Dump is prohibited by the error flag");
    return;
  }
  if (!store_exists() || ifile < 1 || ifile > p.NMDF || acc(ifile, 1) <= 0) {
    if (p.IERR < 0) return;
    PrintBlank();
    PrintLine("     This is a Non-Allocation file");
    return;
  }
  const std::array<i64, 10> r = read_record(ifile);
  if (p.IERR < 0) return;
  PrintLine("     Main parameters: ISAV=" + I(r[1], 6) + " IPSL1=" + I(r[2], 15) + " IPSL2=" + I(r[3], 15));
  PrintLine(std::string(33, ' ') + " IPL1 =" + I(r[4], 15) + " IPL2 =" + I(r[5], 15));
  PrintLine(std::string(21, ' ') + " IPLU=" + I(r[6], 6) + " IPRFI=" + I(r[7], 12));
  PrintBlank();
  PrintLine("     Internal free areas:   START      LENGTH    DISTANCE");
  i64 total = r[3] - r[2];
  if (total > 0) PrintLine(std::string(21, ' ') + I(r[2], 12) + I(total, 12));
  else total = 0;
  i64 listed = 0, empty = 0, previous = 0;
  bool seen = false;
  std::vector<i64> blocks;
  if (r[7] > 0 && table_blocks(ifile, blocks)) {
    const i64 bl = word(2);
    for (const i64 q : blocks) {
      const i64 c = block_count(q, bl);
      if (c >= 1) seen = true;
      std::vector<i64> e(static_cast<std::size_t>(2 * c));
      i64 pos = q + 2;
      if (c > 0) NCDR01(kStore, pos, 2 * c, e);
      if (p.IERR < 0) return;
      for (i64 k = 0; k < c; ++k) {
        const i64 s = e[static_cast<std::size_t>(2 * k)], en = e[static_cast<std::size_t>(2 * k + 1)];
        if (en - s <= 0) {
          ++empty;
        } else {
          ++listed;
          total += en - s;
          if (p.IPSWAL >= 3 || listed < 1000)
            PrintLine(std::string(21, ' ') + I(s, 12) + I(en - s, 12) + I(s - previous, 12));
        }
        previous = en;
      }
    }
  }
  if (seen) {
    PrintBlank();
    PrintLine("     Internal free areas total length:" + I(total, 10) + "   Number of empty entries" +
              I(empty, 6));
  } else {
    PrintLine(std::string(26, ' ') + "None");
  }
}

void WriteBackAccount(i64 ifile) {
  DovParams& p = Params();
  if (p.IERR < 0 || !store_exists() || ifile < 1 || ifile > p.NMDF) return;
  if (!st().changed[static_cast<std::size_t>(ifile)]) return;
  const i64 indx = kPacketLength * ifile;
  if (PkMaxLength(indx) <= 0 || PkNWSI(indx) < 0) return;
  std::array<i64, 10> rec = read_record(ifile);
  if (p.IERR < 0 || rec[0] != 2) return;
  i64 nspi = 2;
  IDHS00("NSPI", nspi, 2);
  const i64 f = std::max<i64>(MDIP02(ifile), 1);
  if (f == 1 && nspi == 2)
    for (std::size_t k = 2; k <= 6; ++k) rec[k] = (rec[k] - 1) * nspi + 1;
  const i64 s = rec[1];
  // The saved copy lies in the control header, inside the file's first block.
  if (s < 1 || s + 10 * f - 1 > p.NWR * std::max<i64>(f, 1)) {
    p.IERR = -1;
    PrintLine("     Allocation record of MD-file" + I(ifile, 5) + " has no place in the file.");
    return;
  }
  std::vector<std::int32_t> w;
  if (!to_singles(rec, f, w)) return cannot_convert(ifile);
  i64 at = s;
  MAWS02(ifile, at, static_cast<i64>(w.size()), std::span<const std::int32_t>(w));
  if (p.IERR >= 0) st().changed[static_cast<std::size_t>(ifile)] = false;
}

// ---------------------------------------------------------------------------------------------
// MDCI02

void MDCI02(i64 ifile, i64& ip, i64 nw, i64 value) {
  DovParams& p = Params();
  if (p.IERR < 0) return;
  const i64 ip_in = ip;
  auto entering = [&](i64 at) {
    trace_line("ENTERING MDCI02 : IFILE=" + I(ifile, 6) + " IP=" + I(at, 6) + " NW=" + I(nw, 6) +
               " I =" + I(value, 10));
  };
  auto leave = [&]() {
    if (p.IPSWMD > 2) trace_line("LEAVING MDCI02 : IP=" + I(ip, 6));
  };
  auto fail = [&]() {
    p.IERR = -1;
    PrintBlank(3);
    PrintLine(" *** ERROR RETURN FROM MDCI02 ***");
    PrintBlank();
    PrintLine("     ERROR FLAG =" + I(p.IERR, 3));
    entering(ip_in);
    leave();
  };
  if (p.IPSWMD > 2) entering(ip);
  if (ifile < 1 || ifile > p.NMDF) return fail();
  const i64 s = abs64(NWSI02(ifile));
  if (p.IERR < 0 || s == 0) return fail();
  i64 nspi = 2;
  IDHS00("NSPI", nspi, 2);
  // Files that keep integers in single words convert at most 1024 words a transfer.
  const bool narrow = MDIP02(ifile) == 1 && nspi != 1;
  const i64 nwork = std::clamp<i64>(p.NWORK, 1, kWorkWords);
  const i64 k = (kFillWords / s) * s;
  const i64 c = (nwork / s) * s;
  auto short_method = [&]() {
    const i64 piece = k > 0 ? k : kFillWords;
    std::vector<i64> fill(static_cast<std::size_t>(piece), value);
    const i64 q = nw / piece, r = nw - q * piece;
    for (i64 j = 0; j < q && p.IERR >= 0; ++j) MAWI02(ifile, ip, piece, fill);
    if (r > 0 && p.IERR >= 0) MAWI02(ifile, ip, r, std::span<const i64>(fill.data(), static_cast<std::size_t>(r)));
  };
  if (nw <= 10 * nwork || narrow || c == 0) {
    short_method();
  } else {
    const i64 q = nw / c, r = nw - q * c;
    const i64 saved_switch = p.IPSWAL;
    p.IPSWAL = -1;
    i64 g = -ifile;
    const i64 pp = IAMI03(g, nwork);
    p.IPSWAL = saved_switch;
    if (p.IERR == -1 || p.IERR == -2) return fail();
    if (p.IERR < 0) {
      p.IERR = 0;
      short_method();
    } else {
      std::vector<i64>& work = st().work;
      if (static_cast<i64>(work.size()) < kWorkWords) work.assign(static_cast<std::size_t>(kWorkWords), 0);
      const std::span<i64> used(work.data(), static_cast<std::size_t>(nwork));
      i64 at = pp;
      MAWI02(g, at, nwork, used);
      if (p.IERR < 0) return fail();
      std::vector<i64> keep(used.begin(), used.end());
      std::fill_n(work.begin(), c, value);
      for (i64 j = 0; j < q && p.IERR >= 0; ++j)
        MAWI02(ifile, ip, c, std::span<const i64>(work.data(), static_cast<std::size_t>(c)));
      if (r > 0 && p.IERR >= 0)
        MAWI02(ifile, ip, r, std::span<const i64>(work.data(), static_cast<std::size_t>(r)));
      // The work array and the scratch area are put back also after a failed write.
      const i64 write_status = p.IERR;
      p.IERR = 0;
      at = pp;
      MARI02(g, at, nwork, used);
      if (p.IERR < 0) std::copy(keep.begin(), keep.end(), used.begin());
      p.IERR = 0;
      REMI03(g, pp, nwork);
      if (write_status < 0) p.IERR = write_status;
    }
  }
  if (p.IERR < 0) return fail();
  leave();
}

void dovalloc_reset_for_tests() { st() = AllocState{}; }

}  // namespace dov
