// CD-arrays and their block lookup.
//
// Files (pointers count words from 1; blocks start at c NWR + 1; B = NWR - 3):
//   CD-file block      1 first position k B + 1, 2 pointer of block k - 1 (0 for block 0),
//                      3 pointer of block k + 1 (0 while it does not exist), 4..NWR the words
//   master directory   block m - 1 belongs to CD-array m: 1 unused, 2 back pointer 0,
//                      3 first overflow index block, 4..NWR pointers of blocks 0..B - 1
//   overflow index     1 unused, 2 the index block pointing here, 3 next one, 4..NWR pointers
// A page in memory is a pool buffer p owned by the CD-file packet CDB: BA(p+4..p+6) the block
// header, BA(p+7+r) the array word at offset r.
// Rules that always hold between calls:
//  1. The CD-file packet's list is empty; every page is in the list of its own array.
//  2. An array's blocks exist from block 0 up to the highest block reached, linked both ways.
//  3. BA(d+1) of descriptor d is the highest position written.
// The checking build checks rule 1's first half at the entry of every transfer (check_rules).
// In virtual memory (Area().cd_in_memory) no page is used: CD-array k's words are the growing
// cd_memory[k], and rule 3 holds for its descriptor as on files.
#include "dov/dovcda.h"

#include <algorithm>
#include <array>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "dov/dovarea.h"
#include "dov/dovpool.h"
#include "platform/check.h"

namespace dov {
namespace {

constexpr i64 kMaxFetchWarnings = 50;

struct CdState {
  i64 direction = 2;  // 1 while a write goes through the read engine
};
CdState& cd() {
  static CdState s;
  return s;
}

i64 descriptor(i64 ia) { return Area().cdb + 4 * ia; }

bool valid_array(i64 ia) {
  return ia >= 1 && ia <= Params().NCDA && (Area().cdb > 0 || Area().cd_in_memory);
}

// Rule 1, in the checking build: no page is left lent to the CD-file packet between calls.
void check_rules() {
  if constexpr (!plat::kChecks) return;
  const i64 cdb = Area().cdb;
  if (cdb > 0 && Area().NBUF > 0) MX_CHECK(Fwd(cdb) < Area().NEXT, "CD-array rule 1: the CD-file packet's list is empty");
}

// The words of CD-array IA in virtual memory.
std::vector<i64>& memory_array(i64 ia) { return Area().cd_memory[static_cast<std::size_t>(ia)]; }

// A run of NW words at position IP of CD-array IA in virtual memory (checked by the caller);
// a write grows the array as far as it reaches. False when no memory is left for it.
bool memory_transfer(i64 ia, i64 ip, i64 nw, i64* arr, bool write) {
  std::vector<i64>& words = memory_array(ia);
  const auto first = static_cast<std::size_t>(ip - 1), n = static_cast<std::size_t>(nw);
  if (!write) {
    std::copy_n(words.begin() + static_cast<std::ptrdiff_t>(first), n, arr);
    return true;
  }
  if (words.size() < first + n) {
    try {
      words.resize(first + n, Params().IZERO);
    } catch (const std::bad_alloc&) {
      return false;
    } catch (const std::length_error&) {
      return false;
    }
    BA(descriptor(ia)) = static_cast<i64>(words.size());
  }
  std::copy_n(arr, n, words.begin() + static_cast<std::ptrdiff_t>(first));
  return true;
}

// The page of descriptor D's list that holds position P, or 0. The walk is bounded.
i64 find_page(i64 d, i64 p) {
  const i64 b = Params().NWR - 3;
  i64 n = 0;
  for (i64 x = Fwd(d); x > d && x >= Area().NEXT; x = Fwd(x)) {
    if (++n > Area().NBUF) return 0;
    const i64 t = p - BA(x + 4);
    if (t >= 0 && t < b) return x;
  }
  return 0;
}

// Moves page X to the front of list D and stamps it.
void use_page(i64 x, i64 d) {
  if (Fwd(d) != x) {
    Unlink(x);
    InsertFirst(x, d);
  }
  Touch(x);
}

// ---------------------------------------------------------------------------------------------
// IWRB01 helpers

struct Lookup {
  i64 ia, jj, d, cdb, master, nwr, b;
  i64 istus = 0;
  i64 warnings = 0;
};

bool is_block_pointer(const Lookup& k, i64 ptr, i64 blocks) {
  return ptr >= 1 && (ptr - 1) % k.nwr == 0 && (ptr - 1) / k.nwr < blocks;
}

// One word at pointer PTR of the file of packet INDX. False after a failed read.
bool read_word(Lookup& k, i64 indx, i64 ptr, i64& out) {
  std::array<i64, 1> w{};
  i64 p = ptr;
  k.istus = IBRD02(indx, 1, w, p);
  out = w[0];
  return k.istus > 0;
}

bool write_words(Lookup& k, i64 indx, i64 ptr, std::span<const i64> w) {
  i64 p = ptr;
  k.istus = IBWT02(indx, static_cast<i64>(w.size()), w, p);
  return k.istus > 0;
}

void lend_back(const Lookup& k) {
  const i64 d = k.d, cdb = k.cdb;
  if (Fwd(cdb) != cdb && Fwd(cdb) > 0 && Back(cdb) > 0) {
    Fwd(d) = Fwd(cdb);
    Back(d) = Back(cdb);
    Fwd(Back(cdb)) = d;
    Back(Fwd(cdb)) = d;
  } else {
    Fwd(d) = d;
    Back(d) = d;
  }
  Fwd(cdb) = cdb;
  Back(cdb) = cdb;
  ListChanged(d);
}

void input_line(const Lookup& k) {
  PrintBlank();
  PrintLine("     INPUT ARGUMENTS : IA=" + I(k.ia, 4) + " JJ=" + I(k.jj, 8) + " INDI=" + I(k.d, 5));
}

i64 lookup_fail(Lookup& k, i64 flag, bool lent) {
  if (flag == -1) {
    PrintLine("     A buffer pointer has an impossible value.");
    PrintLine(std::string(25, ' ') + " INDX=" + I(k.cdb, 6) + " INDI=" + I(k.d, 6) + " LAD =" +
              I(Area().tw.LAD, 6) + I(BA(k.d), 6) + I(BA(k.d - 1), 6));
    ERRT02();
  } else if (flag == -2) {
    PrintLine("     Error reading from CD-file. ISTUS=" + I(k.istus, 6));
  } else if (flag == -3) {
    PrintLine("     Error reading from Master-file. ISTUS=" + I(k.istus, 6));
  } else {
    PrintLine("     CD-array storage holds no blocks.");
  }
  PrintErrorReturn("IWRB01", flag, 3, 3);
  input_line(k);
  // The lent pages go back to their array on every return.
  if (lent) lend_back(k);
  return flag;
}

// Fetch result: 1 found (tw.LAD), 0 go on with the index lookup, negative a failure flag.
i64 fetch(Lookup& k, i64 ptr) {
  if (!is_block_pointer(k, ptr, Area().cd_blocks)) {
    k.istus = ptr;
    return -2;
  }
  std::array<i64, 1> w{};
  i64 p = ptr;
  k.istus = IBRD02(k.cdb, 1, w, p);
  if (k.istus > 0) {
    const i64 lad = Area().tw.LAD;
    const i64 t = k.jj - BA(lad + 4);
    // The block must be the one that holds JJ.
    if (lad < Area().NEXT || t < 0 || t >= k.b) return -2;
    return 1;
  }
  if (k.istus == -20) {
    Params().IERR = 0;
    ++k.warnings;
    PrintBlank(3);
    PrintLine(" *** WARNING FROM IWRB01 ***");
    PrintLine("     FLAG =" + I(-20 * k.warnings, 3));
    input_line(k);
    return k.warnings > kMaxFetchWarnings ? -2 : 0;
  }
  return -2;
}

// Creates the blocks of the array from its last existing one up to block KB, whose index
// entry is at master pointer E in the index block starting at IB. 1 (tw.LAD) or a flag.
i64 create_blocks(Lookup& k, i64 kb, i64 ib, i64 e) {
  const i64 nwr = k.nwr;
  const i64 dir = (k.ia - 1) * nwr + 1;
  i64 w = 0, wfirst = 0, at = e - 1;
  // Nearest existing block, searched backwards through the index blocks.
  for (i64 hops = 0; w == 0; ++hops) {
    if (hops > Area().master_blocks) return -2;
    for (; at >= ib + 3; --at) {
      i64 v = 0;
      if (!read_word(k, k.master, at, v)) return -3;
      if (v < 0) return -2;
      if (v > 0) {
        w = v;
        if (!is_block_pointer(k, w, Area().cd_blocks)) return -2;
        if (!read_word(k, k.cdb, w, wfirst)) return -3;
        if (wfirst < 1 || (wfirst - 1) % k.b != 0 || (wfirst - 1) / k.b >= kb) return -2;
        ++at;
        break;
      }
    }
    if (w != 0) break;
    i64 bp = 0;
    if (!read_word(k, k.master, ib + 1, bp)) return -3;
    if (bp < 0) return -2;
    if (bp == 0) {
      // No block of the array exists: block 0 comes first.
      if (ib != dir) return -2;
      w = Area().cd_blocks * nwr + 1;
      ++Area().cd_blocks;
      const std::array<i64, 3> head{1, 0, 0};
      if (!write_words(k, k.cdb, w, head)) return -3;
      const std::array<i64, 1> ptr{w};
      if (!write_words(k, k.master, dir + 3, ptr)) return -3;
      wfirst = 1;
      at = dir + 4;
      break;
    }
    if (!is_block_pointer(k, bp, Area().master_blocks)) return -2;
    ib = bp;
    at = ib + nwr - 1;
  }
  for (i64 blk = (wfirst - 1) / k.b + 1; blk <= kb; ++blk) {
    if (at > ib + nwr - 1) {
      i64 nx = 0;
      if (!read_word(k, k.master, ib + 2, nx)) return -3;
      if (nx <= 0 || !is_block_pointer(k, nx, Area().master_blocks)) return -2;
      ib = nx;
      at = ib + 3;
    }
    const i64 v = Area().cd_blocks * nwr + 1;
    ++Area().cd_blocks;
    const std::array<i64, 1> link{v};
    if (!write_words(k, k.cdb, w + 2, link)) return -3;
    const std::array<i64, 3> head{wfirst + k.b, w, 0};
    if (!write_words(k, k.cdb, v, head)) return -3;
    if (!write_words(k, k.master, at, link)) return -3;
    w = v;
    wfirst += k.b;
    ++at;
  }
  return fetch(k, w);
}

// The master-file index: finds (creating overflow index blocks as needed) the entry of the
// block that holds JJ, then fetches or creates the block.
i64 index_lookup(Lookup& k) {
  const i64 nwr = k.nwr;
  i64 kb = (k.jj - 1) / k.b;
  i64 q = (k.ia - 1) * nwr + 3;
  const i64 blocks_wanted = kb;
  for (i64 hops = 0; kb >= k.b; ++hops) {
    if (hops > Area().master_blocks) return -2;
    i64 w = 0;
    if (!read_word(k, k.master, q, w)) return -3;
    if (w < 0) return -2;
    if (w == 0) {
      const i64 x = Area().master_blocks * nwr + 1;
      const std::array<i64, 1> ptr{x};
      if (!write_words(k, k.master, q, ptr)) return -3;
      ++Area().master_blocks;
      std::vector<i64> block(static_cast<std::size_t>(nwr), 0);
      block[1] = q - 2;
      if (!write_words(k, k.master, x, block)) return -3;
      w = x;
    }
    if (!is_block_pointer(k, w, Area().master_blocks)) return -2;
    q = w + 2;
    kb -= k.b;
  }
  const i64 e = q + 1 + kb;
  i64 entry = 0;
  if (!read_word(k, k.master, e, entry)) return -3;
  if (entry < 0) return -2;
  if (entry > 0) return fetch(k, entry);
  return create_blocks(k, blocks_wanted, q - 2, e);
}

// ---------------------------------------------------------------------------------------------
// The transfer engine of NCDR01 / NCDW01.

void ncdr_entering(i64 ia, i64 ip, i64 nw) {
  PrintBlank();
  PrintLine("     ENTERING NCDR01 : IA=" + I(ia, 4) + " IP=" + I(ip, 8) + " NW=" + I(nw, 6));
}

void transfer(i64 ia, i64& ip, i64 nw, i64* arr, std::size_t arr_size) {
  check_rules();
  DovParams& prm = Params();
  CdState& s = cd();
  const bool write = s.direction == 1;
  s.direction = 2;
  if (prm.IERR < 0) return;
  const i64 ip_in = ip;
  if (prm.IPSWCD >= 2 || prm.IERR > 0) ncdr_entering(ia, ip, nw);
  auto leave = [&]() {
    if (prm.IPSWCD < 2) return;
    PrintBlank();
    PrintLine("     LEAVING NCDR01 : IP=" + I(ip, 8));
    if (prm.IPSWCD >= 3 && nw <= 49) {
      for (i64 k = 0; k < nw; k += 10) {
        std::string line(25, ' ');
        for (i64 j = k; j < std::min(nw, k + 10); ++j) line += I(arr[j], 8);
        PrintLine(line);
      }
    }
  };
  auto fail = [&](i64 code, const char* message) {
    prm.IERR = code;
    if (message != nullptr) {
      PrintBlank();
      PrintLine(message);
    }
    PrintLine(" *** ERROR RETURN FROM NCDR01 ***");
    PrintLine("     ERROR FLAG =" + I(code, 3));
    ncdr_entering(ia, ip_in, nw);
    ERRT02();
    leave();
  };
  if (!valid_array(ia) || ip <= 0 || nw < 0 || static_cast<i64>(arr_size) < nw)
    return fail(-2, " *** Input argument in error.");
  if (nw == 0) return leave();
  const i64 d = descriptor(ia);
  if (!write && ip + nw - 1 > BA(d + 1)) return fail(-3, " *** Attempt to read outside written data.");
  if (Area().cd_in_memory) {
    if (ip > std::numeric_limits<i64>::max() - nw) return fail(-2, " *** Input argument in error.");
    if (!memory_transfer(ia, ip, nw, arr, write)) return fail(-4, " *** Attempt to write outside file limit.");
    ip += nw;
    if (ip - 1 > BA(d + 1)) BA(d + 1) = ip - 1;
    return leave();
  }
  const i64 nwr = prm.NWR;
  const i64 cdb = Area().cdb;
  i64 p = ip, j = 0, r = nw;
  while (r > 0) {
    i64 page = find_page(d, p);
    if (page == 0) {
      const i64 o = IWRB01(ia, p, d);
      if (o == -4) return fail(-4, " *** Attempt to write outside file limit.");
      if (o < 0) return fail(-1, nullptr);
      page = Area().tw.LAD;
    }
    const i64 o = p - BA(page + 4);
    const i64 n = std::min(r, nwr - 3 - o);
    i64* words = BAWords(page + 7 + o, n);
    if (write) {
      std::copy_n(arr + j, n, words);
      SetOwner(page, cdb);  // the mark change is counted by BUST02
    } else {
      std::copy_n(words, n, arr + j);
    }
    p += n;
    j += n;
    r -= n;
    use_page(page, d);
    Area().tw.LAD = page;
  }
  ip = p;
  if (p - 1 > BA(d + 1)) BA(d + 1) = p - 1;
  leave();
}

}  // namespace

i64 IWRB01(i64 ia, i64 jj, i64 indi) {
  DovArea& a = Area();
  Lookup k{ia, jj, indi, a.cdb, a.master_indx, Params().NWR, Params().NWR - 3};
  if (a.master_indx <= 0 || a.cdb <= 0 || !valid_array(ia) || indi != descriptor(ia) || jj < 1)
    return lookup_fail(k, -4, false);
  const i64 d = k.d, cdb = k.cdb;
  // 1. Lend the array's pages to the CD-file packet, so the buffered transfers on CDB find
  // them and put newly fetched blocks among them.
  if (Back(d) < d || Fwd(d) < d || Fwd(cdb) != cdb || Back(cdb) != cdb)
    return lookup_fail(k, -1, false);
  if (Fwd(d) > d && Back(d) > d) {
    Fwd(cdb) = Fwd(d);
    Back(cdb) = Back(d);
    Back(Fwd(d)) = cdb;
    Fwd(Back(d)) = cdb;
  }
  Fwd(d) = d;
  Back(d) = d;
  ListChanged(d);
  // 2. The pages in hand, and the blocks just before and after them.
  i64 got = 0;
  i64 n = 0;
  for (i64 q = Fwd(cdb); q != cdb && got == 0; q = Fwd(q)) {
    if (q < a.NEXT || ++n > a.NBUF) return lookup_fail(k, -1, true);
    const i64 t = jj - BA(q + 4);
    if (t >= 0 && t < k.b) {
      a.tw.LAD = q;
      got = 1;
    } else if (t >= -k.b && t < 0) {
      if (BA(q + 5) <= 0) {
        k.istus = BA(q + 5);
        return lookup_fail(k, -2, true);
      }
      got = fetch(k, BA(q + 5));
      break;
    } else if (t >= k.b && t < 2 * k.b) {
      if (BA(q + 6) < 0) {
        k.istus = BA(q + 6);
        return lookup_fail(k, -2, true);
      }
      if (BA(q + 6) > 0) got = fetch(k, BA(q + 6));
      break;
    }
  }
  // 4./5. The master-file index (at most the warning bound of retries).
  while (got == 0) got = index_lookup(k);
  if (got < 0) return lookup_fail(k, got, true);
  const i64 r = jj - BA(a.tw.LAD + 4);
  const i64 lad = a.tw.LAD;
  lend_back(k);
  a.tw.LAD = lad;
  return r;
}

void NCDR01(i64 ia, i64& ip, i64 nw, std::span<i64> arr) {
  transfer(ia, ip, nw, arr.data(), arr.size());
}

void NCDW01(i64 ia, i64& ip, i64 nw, std::span<const i64> arr) {
  DovParams& prm = Params();
  if (prm.IERR < 0) return;
  if (prm.IPSWCD >= 2) {
    PrintBlank();
    PrintLine("     ENTERING NCDW01 : IA=" + I(ia, 4) + " IP=" + I(ip, 7) + " NW=" + I(nw, 6));
  }
  cd().direction = 1;
  // The engine only reads the words when writing.
  transfer(ia, ip, nw, const_cast<i64*>(arr.data()), arr.size());
  if (prm.IERR < 0) {
    PrintBlank(3);
    PrintLine(" *** ERROR RETURN FROM NCDW01 ***");
  }
  if (prm.IPSWCD >= 2 || prm.IERR > 0) {
    PrintBlank();
    PrintLine("     LEAVING NCDW01 : IP=" + I(ip, 7));
  }
}

i64 ICDR00(i64 ia, i64 ip) {
  DovParams& prm = Params();
  if (prm.IERR < 0) return 0;
  auto entering = [&]() {
    PrintBlank();
    PrintLine("     ENTERING ICDR00 : IA=" + I(ia, 4) + " IP=" + I(ip, 7));
  };
  auto leave = [&](i64 v) {
    if (prm.IPSWCD >= 1) {
      PrintBlank();
      PrintLine("     LEAVING ICDR00 : ICDR00=" + I(v, 8));
    }
    return v;
  };
  if (prm.IPSWCD >= 1) entering();
  auto fail = [&](i64 code) {
    prm.IERR = code;
    PrintErrorReturn("ICDR00", code);
    entering();
    return leave(0);
  };
  if (!valid_array(ia) || ip <= 0) return fail(-2);
  const i64 d = descriptor(ia);
  if (ip > BA(d + 1)) return fail(-3);
  if (Area().cd_in_memory) return leave(memory_array(ia)[static_cast<std::size_t>(ip - 1)]);
  i64 page = find_page(d, ip);
  if (page == 0) {
    if (IWRB01(ia, ip, d) < 0) return fail(-1);
    page = Area().tw.LAD;
  }
  use_page(page, d);
  Area().tw.LAD = page;
  return leave(BA(page + 7 + ip - BA(page + 4)));
}

void CDAC01(i64 iarr, i64& ip, i64 nw, i64 icd) {
  DovParams& prm = Params();
  if (prm.IERR < 0) return;
  const i64 ip_in = ip;
  auto entering = [&](i64 at) {
    PrintBlank();
    PrintLine("     ENTERING CDAC01 : IARR=" + I(iarr, 6) + " IP=" + I(at, 6) + " NW=" + I(nw, 6) +
              " ICD=" + I(icd, 6));
  };
  if (prm.IPSWCD >= 1) entering(ip);
  std::array<i64, 300> fill;
  fill.fill(icd);
  if (nw <= 300) {
    NCDW01(iarr, ip, nw, std::span<const i64>(fill.data(), static_cast<std::size_t>(std::max<i64>(nw, 0))));
  } else {
    const i64 k = nw / 300, l = nw - 300 * k;
    for (i64 c = 0; c < k && prm.IERR >= 0; ++c) NCDW01(iarr, ip, 300, fill);
    if (l > 0) NCDW01(iarr, ip, l, std::span<const i64>(fill.data(), static_cast<std::size_t>(l)));
  }
  if (prm.IERR < 0) {
    prm.IERR = -1;
    PrintErrorReturn("CDAC01", -1);
    entering(ip_in);
  }
  if (prm.IPSWCD >= 1) {
    PrintBlank();
    PrintLine("     LEAVING CDAC01 : IP=" + I(ip, 6));
  }
}

i64 CDAV01(i64 iarr, i64 ip) {
  const DovArea& a = Area();
  // Virtual memory grows as it is written: only the positions a word pointer holds bound it.
  if (a.cd_in_memory && valid_array(iarr)) return std::numeric_limits<i64>::max() - ip;
  if (a.master_indx <= 0 || !valid_array(iarr)) return 0;
  const i64 nwr = Params().NWR;
  const i64 cdb = a.cdb;
  const i64 free_blocks = (PkMaxLength(cdb) - PkMRC(cdb) - 1) / nwr;
  return free_blocks * (nwr - 3) + BA(descriptor(iarr) + 1) - ip + 1;
}

i64 IACD03(i64 iarr, i64 nw) {
  DovParams& prm = Params();
  if (prm.IERR < 0) return 0;
  auto entering = [&]() {
    PrintBlank();
    PrintLine("     ENTERING IACD03 : IARR=" + I(iarr, 6) + " NW=" + I(nw, 6));
  };
  if (prm.IPSWAL >= 3) entering();
  i64 result = 0;
  auto fail = [&](i64 code) {
    prm.IERR = code;
    PrintErrorReturn("IACD03", code);
    entering();
    return result;
  };
  if (nw < 0 || iarr <= 0 || iarr > prm.NCDA) return fail(-2);
  i64 q = ICDR00(10, 10) + iarr - 1;
  if (prm.IERR < 0) return fail(-1);
  result = ICDR00(10, q);
  if (prm.IERR < 0) return fail(-1);
  if (nw != 0) {
    if (result < 1) {
      // A table that lost its positions hands out nothing.
      PrintBlank(3);
      PrintLine(" *** ERROR FROM IACD03 *** ALLOCATION POINTER IS NEGATIVE. IP=" + I(result, 6));
      return fail(-1);
    }
    if (CDAV01(iarr, result) < nw) return fail(-3);
    const std::array<i64, 1> next{result + nw};
    NCDW01(10, q, 1, next);
    if (prm.IERR < 0) return fail(-1);
  }
  if (prm.IPSWAL >= 3) {
    PrintBlank();
    PrintLine("     LEAVING IACD03 : IP=" + I(result, 6));
  }
  return result;
}

void RECD03(i64 iarr, i64 ip, i64 nw) {
  DovParams& prm = Params();
  if (prm.IERR < 0) return;
  auto entering = [&]() {
    PrintBlank();
    PrintLine("     ENTERING RECD03 : IARR=" + I(iarr, 6) + " IP=" + I(ip, 6) + " NW=" + I(nw, 6));
  };
  if (prm.IPSWAL >= 3) entering();
  i64 f = 0;
  auto fail = [&](i64 code) {
    prm.IERR = code;
    PrintErrorReturn("RECD03", code);
    entering();
    if (code == -3) {
      PrintBlank();
      PrintLine("     FIRST FREE ELEMENT IN CD-ARRAY:" + I(f, 6));
    }
  };
  if (iarr <= 0 || iarr > prm.NCDA || ip <= 0 || nw <= 0) return fail(-2);
  i64 q = ICDR00(10, 10) + iarr - 1;
  if (prm.IERR < 0) return fail(-1);
  f = ICDR00(10, q);
  if (prm.IERR < 0) return fail(-1);
  if (ip + nw == f) {
    const std::array<i64, 1> next{ip};
    NCDW01(10, q, 1, next);
    if (prm.IERR < 0) return fail(-1);
  } else if (ip + nw > f) {
    return fail(-3);
  }
  if (prm.IPSWAL >= 3) {
    PrintBlank();
    PrintLine("     LEAVING RECD03");
  }
}

void dovcda_reset_for_tests() { cd() = CdState{}; }

}  // namespace dov
