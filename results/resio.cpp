// Word transfers of the results layer (see resio.h).
#include "results/resio.h"

#include <algorithm>
#include <limits>

#include "dov/dovarea.h"
#include "dov/dovcda.h"
#include "dov/dovmdf.h"
#include "dov/dovmdw.h"
#include "dov/dovpar.h"

namespace res::io {

bool dov_ok() { return dov::Params().IERR >= 0; }

// W is zeroed at its full length first, so its size holds even after a failure. An empty run still
// returns false when an earlier error left the status negative.
bool read_singles(i64 md, i64 ip, i64 n, std::vector<std::int32_t>& w) {
  w.assign(static_cast<std::size_t>(std::max<i64>(n, 0)), 0);
  if (n <= 0) return dov_ok();
  i64 p = ip;
  dov::MARS02(md, p, n, std::span<std::int32_t>(w));
  return dov_ok();
}

bool write_singles(i64 md, i64 ip, std::span<const std::int32_t> w) {
  if (w.empty()) return dov_ok();
  i64 p = ip;
  dov::MAWS02(md, p, static_cast<i64>(w.size()), w);
  return dov_ok();
}

bool read_ints(i64 md, i64 ip, i64 n, std::vector<i64>& w) {
  w.assign(static_cast<std::size_t>(std::max<i64>(n, 0)), 0);
  if (n <= 0) return dov_ok();
  i64 p = ip;
  dov::MARI02(md, p, n, std::span<i64>(w));
  return dov_ok();
}

bool write_ints(i64 md, i64 ip, std::span<const i64> w) {
  if (w.empty()) return dov_ok();
  i64 p = ip;
  dov::MAWI02(md, p, static_cast<i64>(w.size()), w);
  return dov_ok();
}

bool write_int(i64 md, i64 ip, i64 v) {
  const i64 one[] = {v};
  return write_ints(md, ip, one);
}

// The CD-array wins when both are positive. An empty run returns before either table is checked,
// so it needs neither.
bool read_slots(i64 iatab, i64 iftab, i64 pos, i64 n, std::vector<i64>& w) {
  w.assign(static_cast<std::size_t>(std::max<i64>(n, 0)), 0);
  if (n <= 0) return dov_ok();
  i64 p = pos;
  if (iatab > 0) {
    dov::NCDR01(iatab, p, n, std::span<i64>(w));
  } else if (iftab > 0) {
    dov::MARI02(iftab, p, n, std::span<i64>(w));
  } else {
    return false;
  }
  return dov_ok();
}

bool read_chain(i64 md, i64 c, i64 nspi, i64& v) {
  std::vector<std::int32_t> w;
  if (!read_singles(md, c, nspi, w)) return false;
  // Low word first. The unsigned casts stop sign extension: words {-1, 0} give 4294967295, not -1.
  // With NSPI 1 the one word keeps its sign.
  v = nspi == 1 ? w[0]
                : static_cast<i64>(static_cast<std::uint32_t>(w[0]) |
                                   (static_cast<std::uint64_t>(static_cast<std::uint32_t>(w[1])) << 32));
  return true;
}

bool write_chain(i64 md, i64 c, i64 nspi, i64 v) {
  const auto u = static_cast<std::uint64_t>(v);
  // Splits V low word first, as read_chain joins it: 2^32 + 5 becomes {5, 1}. With NSPI 1 the high
  // word is dropped, so V must fit in 32 signed bits.
  const std::int32_t w[] = {static_cast<std::int32_t>(u & 0xffffffffu), static_cast<std::int32_t>(u >> 32)};
  return write_singles(md, c, std::span<const std::int32_t>(w, static_cast<std::size_t>(nspi)));
}

i64 nspi_of(i64 md) {
  if (dov::Params().NSPI == 1) return 1;
  // A file written by a system of 4-byte integers keeps each in one single word.
  const dov::DovParams& p = dov::Params();
  return p.IERR >= 0 && md >= 1 && md <= p.NMDF && dov::MDIP02(md) == 1 ? 1 : 2;
}

namespace {
i64 singles_per_file_word() { return dov::Params().NSPI == 1 ? 1 : 2; }
}  // namespace

i64 single_of(i64 md, i64 k) {
  i64 p = 0;
  // The last test keeps the + 1 below from overflowing. K = 5 gives 9 with two singles per
  // integer, 5 with one.
  if (k < 1 || __builtin_mul_overflow(k - 1, nspi_of(md), &p) || p == std::numeric_limits<i64>::max()) return 0;
  return p + 1;
}

i64 written_length(i64 md) { return dov::PkMRC(dov::kPacketLength * md); }

// The written length is bounded by the file's size, so its product with NSPI cannot overflow.
i64 written_singles(i64 md) { return std::max<i64>(written_length(md), 0) * singles_per_file_word(); }

i64 written_ints(i64 md) { return written_singles(md) / nspi_of(md); }

bool inside(i64 md, i64 a, i64 n, bool single) {
  const i64 words = single ? written_singles(md) : written_ints(md);
  // N is compared with the room left instead of forming A + N, which could overflow. With 10 words
  // and A = 8, N may be up to 3.
  return a >= 1 && n >= 0 && a <= words && n <= words - a + 1;
}

bool read_name(i64 md, i64 a, std::string& name, std::int32_t& count) {
  std::vector<std::int32_t> w;
  name.assign(8, ' ');
  count = 0;
  if (!read_singles(md, single_of(md, a), 3, w)) return false;
  (void)dov::TXSW02(md, std::span<std::int32_t>(w));
  count = w[0];
  // COUNT is set before this test, so the caller sees a rejected count word. A sound one is 2051.
  if (w[0] != 256 * 8 + 3) return false;
  name = unpack_name(w);
  return true;
}

bool write_name(i64 md, i64 a, std::string_view name, int t) {
  std::vector<std::int32_t> w;
  (void)pack_name(name8(name), w);
  // T = 3 gives 6 single words: the 3 of the item, then 3 of four blanks each. A smaller T would
  // cut the item.
  if (nspi_of(md) == 2) w.resize(static_cast<std::size_t>(2 * t), 0x20202020);
  return write_singles(md, single_of(md, a), w);
}

}  // namespace res::io
