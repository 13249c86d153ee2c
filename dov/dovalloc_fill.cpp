// MDCI02: a run of integer words of an MD-file set to one value. A long run goes through a
// large work array, whose contents wait meanwhile in an area allocated in the file.
#include <algorithm>
#include <span>
#include <vector>

#include "dov/dovalloc.h"
#include "dov/dovalloc_store.h"
#include "dov/dovarea.h"
#include "dov/dovmdw.h"

namespace dov {

using namespace alloc;

namespace {

constexpr i64 kWorkWords = 1000000;
constexpr i64 kFillWords = 1024;

}  // namespace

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

}  // namespace dov
