// The FFT, CFFT (the spectrum estimates that use it: spectra.cpp).
//
// CFFT: bit-reversal reordering, one radix-2 pass when log2 N is odd, then radix-4 passes of
// span 4q (q = 1 or 2, then times 4). Every butterfly computes exactly what it computes when
// the passes run one after another over the whole array, one twiddle at a time; only the order
// of the butterflies and the memory they go through differ, so the result does not depend on
// the vector width or the blocking:
//  1. Rows: the array is taken as rows of R = 2^r elements (r = 3 or 5 for odd log2 N, 4 or 6
//     for even, less for small N). The bit reversal brings a row's elements together from R
//     places, and the passes of span up to R act within the row, so they run on the row while
//     it is in registers. Four rows go together, element c of each in one vector, so that
//     these butterflies need no shuffles; a transposition then writes the rows out.
//  2. From kMinSplit to kOutOfPlace elements the rows go to a buffer in the split form: per
//     eight elements, a vector of their real parts and one of their imaginary parts (lanes in
//     kSlot order). The sweeps (3) keep that form, so their butterflies need no shuffles and
//     load half the twiddles; the last one writes the array interleaved again. Smaller arrays
//     write their rows interleaved to the buffer, and the first sweep brings them back.
//  3. In place by blocks (N above kOutOfPlace): an index is split into high, middle and low
//     parts of r, mid and r bits; the R x R elements of a middle value and those of its
//     reversed middle value are copied out row by row and written back as rows (1), so that
//     every cache line is read and written whole.
//  4. Sweeps: each remaining pass is one sweep over the array, or in large interleaved arrays
//     two passes share one (span 4q, then 16q, on sixteen vectors loaded once); the passes of
//     span up to kCacheBlock elements go block by block while the block is in cache.
//  5. The twiddle factors w^j, j < q, of a pass with span 4q come from the single-precision
//     recurrence w := w + w (cos 2θ - 1, sin 2θ), θ = π/(4q), from one sine and cosine
//     evaluation; w^2 and w^3 are products of them. They depend only on q and the exponent's
//     sign, so each table is made once per run in the form the butterflies load it, and kept.
#include "stats/spectra.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "stats/spectra_buffers.h"

// The vector helpers are internal and inlined: the ABI note about 32-byte vector arguments
// without AVX does not concern them.
#pragma GCC diagnostic ignored "-Wpsabi"

#define MX_INLINE __attribute__((always_inline)) inline

// The unrolling that keeps the rows and sweeps in registers. The builds with AddressSanitizer
// (the sanitizer and the fuzz builds) leave those loops rolled: instrumented, the unrolled rows
// cost the compiler minutes. Every butterfly computes the same either way, in the same order.
#define MX_PRAGMA(text) _Pragma(#text)
#if defined(__SANITIZE_ADDRESS__)
#define MX_INSTRUMENTED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MX_INSTRUMENTED 1
#endif
#endif
#ifdef MX_INSTRUMENTED
#define MX_UNROLL(n)
#else
#define MX_UNROLL(n) MX_PRAGMA(GCC unroll n)
#endif

namespace stats {
namespace {

using v8 = float __attribute__((vector_size(32)));             // four complex numbers
using u64x4 = std::uint64_t __attribute__((vector_size(32)));  // the same, moved as a whole
using u32x8 = std::uint32_t __attribute__((vector_size(32)));

constexpr std::size_t kLanes = 8;
// Twiddles per butterfly vector: (re, re) and (-im, im) of w, w^2 and w^3, a vector each.
constexpr std::size_t kStep = 6 * kLanes;
// Row exponents of the interleaved rows by the parity of log2 N. Rows of 64 spill from the
// registers but spare a sweep; below 2^12 elements rows of 16 are the faster.
constexpr int kRowBitsOdd = 5, kRowBitsEven = 6, kRowBitsEvenSmall = 4;
constexpr int kMaxRowBits = 6;  // the largest the row code is written for
// Arrays up to this many elements (4 MiB) are not reordered in place: the rows go to the
// block buffer, and the sweeps bring them back. Beyond, a second copy of the array would cost
// more memory than the exchange of blocks costs time.
constexpr std::size_t kOutOfPlace = std::size_t{1} << 19;
// Arrays from this size on take the split form (item 2 above); their rows are shorter, so that
// they stay in the registers: the split sweeps cost less than the spills of long rows.
constexpr std::size_t kMinSplit = std::size_t{1} << 8;
constexpr int kSplitRowBitsOdd = 3, kSplitRowBitsEven = 4;
// Passes whose span is at most this many elements (256 KiB) run block by block.
constexpr std::size_t kCacheBlock = std::size_t{1} << 15;
// Two passes share a sweep up to q = 2^5, and only in arrays of 2^13 elements or more: the
// sixteen vectors of a step do not all fit the registers, which costs more than a second sweep
// over an array in the first-level cache; and beyond q = 2^5 they lie in so few cache sets
// that they evict one another before their lines are used up.
constexpr int kMaxPairLog2q = 5;
constexpr int kMinPairLog2n = 13;

struct FftState {
  // Twiddle tables by sign (0: exponent +) and log2 q; N is an int, so q = N/4 <= 2^28.
  // Sweep tables hold four twiddles j..j+3 per step, row tables one twiddle in all lanes.
  std::array<std::array<AlignedFloats, 29>, 2> sweep_twiddles;
  std::array<std::array<AlignedFloats, kMaxRowBits - 1>, 2> row_twiddles;
  // Tables of the split sweeps (q >= 8): eight twiddles j..j+7 per step, in slot order.
  std::array<std::array<AlignedFloats, 29>, 2> split_twiddles;
  // The two R x R blocks being exchanged, or the rows of an array up to kOutOfPlace elements.
  AlignedFloats blocks;
};

FftState g_fft;

MX_INLINE v8 load(const float* p) {
  v8 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
MX_INLINE void store(float* p, v8 v) { std::memcpy(p, &v, sizeof v); }

// The real and imaginary parts of each complex number exchanged.
MX_INLINE v8 swap_parts(v8 x) { return __builtin_shufflevector(x, x, 1, 0, 3, 2, 5, 4, 7, 6); }

// x * w for interleaved complex numbers, w given at W as (re, re) and then (-im, im):
// (xr wr - xi wi, xi wr + xr wi).
MX_INLINE v8 cmul(v8 x, const float* w) { return x * load(w) + swap_parts(x) * load(w + kLanes); }

// i e (Plus) or -i e: the parts exchanged and one sign bit flipped, as a multiplication by
// -1 would.
template <bool Plus>
MX_INLINE v8 rotate(v8 e) {
  constexpr std::uint32_t m = 0x80000000u;
  constexpr u32x8 sign = Plus ? u32x8{m, 0, m, 0, m, 0, m, 0} : u32x8{0, m, 0, m, 0, m, 0, m};
  return std::bit_cast<v8>(std::bit_cast<u32x8>(swap_parts(e)) ^ sign);
}

// The radix-4 butterfly on A at the span origin and B, C, D a quarter span apart each; W holds
// w, w^2 and w^3 (kStep floats), null for the first pass (every twiddle 1).
template <bool Plus>
MX_INLINE void butterfly(v8& a, v8& b, v8& c, v8& d, const float* w) {
  v8 bw = b, cw = c, dw = d;
  if (w != nullptr) {
    bw = cmul(b, w + 2 * kLanes);
    cw = cmul(c, w);
    dw = cmul(d, w + 4 * kLanes);
  }
  const v8 s1 = a + bw;
  const v8 s2 = cw + dw;
  const v8 d1 = a - bw;
  const v8 t = rotate<Plus>(cw - dw);
  a = s1 + s2;
  b = d1 + t;
  c = s1 - s2;
  d = d1 - t;
}

// The low BITS bits of V in reverse order (BITS <= 32), by exchanging ever larger halves.
inline std::size_t reverse_bits(std::size_t v, int bits) {
  if (bits == 0) return 0;
  std::uint32_t x = static_cast<std::uint32_t>(v);
  x = ((x >> 1) & 0x55555555u) | ((x & 0x55555555u) << 1);
  x = ((x >> 2) & 0x33333333u) | ((x & 0x33333333u) << 2);
  x = ((x >> 4) & 0x0f0f0f0fu) | ((x & 0x0f0f0f0fu) << 4);
  x = ((x >> 8) & 0x00ff00ffu) | ((x & 0x00ff00ffu) << 8);
  x = (x >> 16) | (x << 16);
  return x >> (32 - bits);
}

// The twiddle table of a pass with q >= 4 (SWEEP: four twiddles per step) or q <= 16 (one
// twiddle, in all four lanes, per step), for the exponent sign PLUS.
const float* twiddle_table(int log2q, bool plus, bool sweep) {
  const std::size_t sign_index = plus ? 0 : 1;
  AlignedFloats& t = sweep ? g_fft.sweep_twiddles[sign_index][static_cast<std::size_t>(log2q)]
                           : g_fft.row_twiddles[sign_index][static_cast<std::size_t>(log2q)];
  if (!t.empty()) return t.data();
  const std::size_t q = std::size_t{1} << log2q;
  const std::size_t per_step = sweep ? 4 : 1;
  t.resize(kStep * (q / per_step));
  const float pi = 12.566371f / 4.0f;
  const float theta = pi / static_cast<float>(4 * q);
  const float sn = std::sin(theta);
  const float cs = std::cos(theta);
  const float wpr = -2.0f * sn * sn;  // cos 2θ - 1
  const float wpi = 2.0f * sn * cs;   // sin 2θ
  // The negative exponent conjugates: the (-im, im) vectors change sign.
  const float sign = plus ? 1.0f : -1.0f;
  auto put = [&](std::size_t j, std::size_t power, float re, float im) {
    const std::size_t copies = sweep ? 1 : 4;
    for (std::size_t copy = 0; copy < copies; ++copy) {
      float* v = t.data() + kStep * (j / per_step) + 2 * kLanes * power + 2 * (j % per_step + copy);
      v[0] = re;
      v[1] = re;
      v[kLanes] = -im * sign;
      v[kLanes + 1] = im * sign;
    }
  };
  float wr = 1.0f, wi = 0.0f;
  for (std::size_t j = 0; j < q; ++j) {
    const float sr = wr * wr - wi * wi;
    const float si = wr * wi + wi * wr;
    put(j, 0, wr, wi);
    put(j, 1, sr, si);
    put(j, 2, sr * wr - si * wi, sr * wi + si * wr);
    const float tr = wr * wpr - wi * wpi;
    const float ti = wr * wpi + wi * wpr;
    wr = wr + tr;
    wi = wi + ti;
  }
  return t.data();
}

// Split vectors hold eight elements j..j+7, element j + kSlot[s] in lane s: the order in which
// two unpack instructions give the interleaved numbers back.
constexpr std::array<std::size_t, kLanes> kSlot{0, 1, 4, 5, 2, 3, 6, 7};

// The table of a split sweep (q >= 8) for the exponent sign PLUS: per eight twiddles, the real
// and then the (signed) imaginary parts of w, w^2 and w^3, a vector each. The values are those
// of twiddle_table.
const float* split_twiddle_table(int log2q, bool plus) {
  AlignedFloats& t = g_fft.split_twiddles[plus ? 0 : 1][static_cast<std::size_t>(log2q)];
  if (!t.empty()) return t.data();
  const std::size_t q = std::size_t{1} << log2q;
  const float* pairs = twiddle_table(log2q, plus, true);  // (re, re), (-im, im) per w^k
  t.resize(6 * q);
  for (std::size_t j0 = 0; j0 < q; j0 += kLanes) {
    float* step = t.data() + 6 * j0;
    for (std::size_t s = 0; s < kLanes; ++s) {
      const std::size_t j = j0 + kSlot[s];
      const float* from = pairs + kStep * (j / 4) + 2 * (j % 4);
      for (std::size_t power = 0; power < 3; ++power) {
        step[2 * kLanes * power + s] = from[2 * kLanes * power];
        step[2 * kLanes * power + kLanes + s] = from[2 * kLanes * power + kLanes + 1];
      }
    }
  }
  return t.data();
}

// Where a group of four rows reads and writes: element c of row i (i < 4) of group g comes
// from SRC at complex index rev_r(c) * stride + 4 g + i, and row i goes to the row of DATA at
// complex index (rev(4 g + i over row_bits bits) << row_shift) | row_offset.
struct RowPlan {
  const float* src;
  std::size_t stride, groups;
  int row_bits, row_shift;
  std::size_t row_offset;
  const float* const* twiddles;  // row tables by log2 q
};

// Writes X[0..3] (element c0 + k of rows 0..3 in X[k]) to the rows at DEST[i] + c0.
MX_INLINE void store_transposed(float* const* dest, std::size_t c0, const v8* x) {
  const u64x4 x0 = std::bit_cast<u64x4>(x[0]), x1 = std::bit_cast<u64x4>(x[1]);
  const u64x4 x2 = std::bit_cast<u64x4>(x[2]), x3 = std::bit_cast<u64x4>(x[3]);
  const u64x4 t0 = __builtin_shufflevector(x0, x1, 0, 4, 2, 6);
  const u64x4 t1 = __builtin_shufflevector(x0, x1, 1, 5, 3, 7);
  const u64x4 t2 = __builtin_shufflevector(x2, x3, 0, 4, 2, 6);
  const u64x4 t3 = __builtin_shufflevector(x2, x3, 1, 5, 3, 7);
  store(dest[0] + 2 * c0, std::bit_cast<v8>(__builtin_shufflevector(t0, t2, 0, 1, 4, 5)));
  store(dest[1] + 2 * c0, std::bit_cast<v8>(__builtin_shufflevector(t1, t3, 0, 1, 4, 5)));
  store(dest[2] + 2 * c0, std::bit_cast<v8>(__builtin_shufflevector(t0, t2, 2, 3, 6, 7)));
  store(dest[3] + 2 * c0, std::bit_cast<v8>(__builtin_shufflevector(t1, t3, 2, 3, 6, 7)));
}

// Writes X[0..7] (element c0 + k of rows 0..3 in X[k]) to the rows at DEST[i] + c0 in the
// split form: per eight elements, their real parts in slot order, then their imaginary parts.
MX_INLINE void store_split(float* const* dest, std::size_t c0, const v8* x) {
  // (R0 I0 R1 I1 | R2 I2 R3 I3) pairs of elements k, k+1 -> (R0 R0' I0 I0' | R2 R2' I2 I2')
  // and the same of rows 1 and 3.
  std::array<v8, 4> lo, hi;
  MX_UNROLL(4)
  for (std::size_t k = 0; k < 4; ++k) {
    lo[k] = __builtin_shufflevector(x[2 * k], x[2 * k + 1], 0, 8, 1, 9, 4, 12, 5, 13);
    hi[k] = __builtin_shufflevector(x[2 * k], x[2 * k + 1], 2, 10, 3, 11, 6, 14, 7, 15);
  }
  // Elements 0, 1, 4, 5 and 2, 3, 6, 7 of one part and two rows, then the rows apart.
  auto put = [&](const std::array<v8, 4>& u, float* row_a, float* row_b) {
    const v8 re_x = __builtin_shufflevector(u[0], u[2], 0, 1, 8, 9, 4, 5, 12, 13);
    const v8 re_y = __builtin_shufflevector(u[1], u[3], 0, 1, 8, 9, 4, 5, 12, 13);
    const v8 im_x = __builtin_shufflevector(u[0], u[2], 2, 3, 10, 11, 6, 7, 14, 15);
    const v8 im_y = __builtin_shufflevector(u[1], u[3], 2, 3, 10, 11, 6, 7, 14, 15);
    store(row_a + 2 * c0, __builtin_shufflevector(re_x, re_y, 0, 1, 2, 3, 8, 9, 10, 11));
    store(row_a + 2 * c0 + kLanes, __builtin_shufflevector(im_x, im_y, 0, 1, 2, 3, 8, 9, 10, 11));
    store(row_b + 2 * c0, __builtin_shufflevector(re_x, re_y, 4, 5, 6, 7, 12, 13, 14, 15));
    store(row_b + 2 * c0 + kLanes,
          __builtin_shufflevector(im_x, im_y, 4, 5, 6, 7, 12, 13, 14, 15));
  };
  put(lo, dest[0], dest[2]);
  put(hi, dest[1], dest[3]);
}

// The radix-4 pass with q = Q on the R vectors X (one element of four rows each), twiddles W.
template <bool Plus, std::size_t R, std::size_t Q>
MX_INLINE void row_pass(std::array<v8, R>& x, const float* w) {
  if constexpr (4 * Q <= R) {
    MX_UNROLL(16)
    for (std::size_t base = 0; base < R; base += 4 * Q) {
      MX_UNROLL(16)
      for (std::size_t j = 0; j < Q; ++j)
        butterfly<Plus>(x[base + j], x[base + j + Q], x[base + j + 2 * Q], x[base + j + 3 * Q],
                        w + kStep * j);
    }
  }
}

// Reorders and transforms the rows of PLAN: the radix-2 pass (odd R's exponent) or the first
// radix-4 pass, then the radix-4 passes of span up to R.
template <int RowBits, bool Plus, bool Split = false>
MX_INLINE void transform_rows(float* data, const RowPlan& plan) {
  constexpr std::size_t R = std::size_t{1} << RowBits;
  std::array<std::size_t, R> rev;
  for (std::size_t c = 0; c < R; ++c) rev[c] = reverse_bits(c, RowBits) * plan.stride;
  std::array<v8, R> x;
  for (std::size_t g = 0; g < plan.groups; ++g) {
    MX_UNROLL(64)
    for (std::size_t c = 0; c < R; ++c) x[c] = load(plan.src + 2 * (rev[c] + 4 * g));
    if constexpr (RowBits % 2 == 1) {
      MX_UNROLL(32)
      for (std::size_t k = 0; k < R; k += 2) {
        const v8 a = x[k], b = x[k + 1];
        x[k] = a + b;
        x[k + 1] = a - b;
      }
      row_pass<Plus, R, 2>(x, plan.twiddles[1]);
      row_pass<Plus, R, 8>(x, plan.twiddles[3]);
    } else {
      MX_UNROLL(16)
      for (std::size_t k = 0; k < R; k += 4)
        butterfly<Plus>(x[k], x[k + 1], x[k + 2], x[k + 3], nullptr);
      row_pass<Plus, R, 4>(x, plan.twiddles[2]);
      row_pass<Plus, R, 16>(x, plan.twiddles[4]);
    }
    // rev(4 g + i) = rev(i) over two bits above rev(g) over the rest.
    const std::size_t rev_g = reverse_bits(g, plan.row_bits - 2);
    const int top = plan.row_bits - 2;
    const std::array<float*, 4> dest{
        data + 2 * (((rev_g | std::size_t{0} << top) << plan.row_shift) | plan.row_offset),
        data + 2 * (((rev_g | std::size_t{2} << top) << plan.row_shift) | plan.row_offset),
        data + 2 * (((rev_g | std::size_t{1} << top) << plan.row_shift) | plan.row_offset),
        data + 2 * (((rev_g | std::size_t{3} << top) << plan.row_shift) | plan.row_offset)};
    if constexpr (Split) {
      MX_UNROLL(8)
      for (std::size_t c0 = 0; c0 < R; c0 += 8) store_split(dest.data(), c0, &x[c0]);
    } else {
      MX_UNROLL(16)
      for (std::size_t c0 = 0; c0 < R; c0 += 4) store_transposed(dest.data(), c0, &x[c0]);
    }
  }
}

// Copies the R rows of middle value M (row a: high part a) into BLOCK; the elements of a block
// go to the rows of the reversed middle value (transform_rows with stride R).
template <int RowBits>
MX_INLINE void gather_block(const float* data, int high_shift, std::size_t m, float* block) {
  constexpr std::size_t side = std::size_t{1} << RowBits;
  for (std::size_t a = 0; a < side; ++a) {
    const float* row = data + 2 * ((a << high_shift) | (m << RowBits));
    MX_UNROLL(16)
    for (std::size_t k = 0; k < 2 * side; k += kLanes)
      store(block + 2 * a * side + k, load(row + k));
  }
}

// Steps 1 and 2 of the file comment: bit reversal and the passes of span up to R = 2^RowBits,
// for arrays up to kOutOfPlace elements: BLOCKS receives the rows (SPLIT: in the split form).
template <int RowBits, bool Plus, bool Split>
MX_INLINE void rows_out_of_place(float* data, std::size_t n, const float* const* twiddles,
                                 float* blocks) {
  constexpr std::size_t side = std::size_t{1} << RowBits;
  const int log2n = std::countr_zero(n);
  const RowPlan plan{data, n / side, n / (4 * side), log2n - RowBits, RowBits, 0, twiddles};
  transform_rows<RowBits, Plus, Split>(blocks, plan);
}

// The same in place, for larger arrays: BLOCKS holds two R x R blocks, exchanged (step 3).
template <int RowBits, bool Plus>
MX_INLINE void rows_in_place(float* data, std::size_t n, const float* const* twiddles,
                             float* blocks) {
  constexpr std::size_t side = std::size_t{1} << RowBits;
  const int log2n = std::countr_zero(n);
  const int mid = log2n - 2 * RowBits;
  const int high_shift = log2n - RowBits;
  float* block_b = blocks;
  float* block_rb = blocks + 2 * side * side;
  for (std::size_t b = 0; b < (std::size_t{1} << mid); ++b) {
    const std::size_t rb = reverse_bits(b, mid);
    if (rb < b) continue;  // that pair of blocks was exchanged from the other side
    gather_block<RowBits>(data, high_shift, b, block_b);
    if (rb != b) gather_block<RowBits>(data, high_shift, rb, block_rb);
    // Block rb goes to the rows of b, then block b to those of rb: one copy of the row code
    // serves both (it is long, and the compiler's time grows faster than its length).
    const std::array<std::pair<const float*, std::size_t>, 2> moves{
        {{block_rb, b << RowBits}, {block_b, rb << RowBits}}};
    for (std::size_t k = rb != b ? 0 : 1; k < 2; ++k)
      transform_rows<RowBits, Plus>(
          data, {moves[k].first, side, side / 4, RowBits, high_shift, moves[k].second, twiddles});
  }
}

// Only the row exponents that `transform` chooses are made: up to kOutOfPlace elements, 2 to
// kRowBitsOdd interleaved (below kMinSplit) and the split exponents; beyond, kRowBitsOdd and
// kRowBitsEven. Each runs in a function of its own, on processors with AVX2 in a clone that
// uses 256-bit registers; the arithmetic is the same either way.
static_assert(kSplitRowBitsOdd == 3 && kSplitRowBitsEven == 4 && kRowBitsOdd == 5 &&
              kRowBitsEven == 6 && kRowBitsEvenSmall <= kRowBitsOdd);
using RowsFn = void(float* data, std::size_t n, int row_bits, const float* const* twiddles,
                   float* blocks);
template <bool Plus>
MX_INLINE void rows_small(float* data, std::size_t n, int row_bits, const float* const* twiddles,
                          float* blocks) {
  switch (row_bits) {
    case 2: return rows_out_of_place<2, Plus, false>(data, n, twiddles, blocks);
    case 3: return rows_out_of_place<3, Plus, false>(data, n, twiddles, blocks);
    case 4: return rows_out_of_place<4, Plus, false>(data, n, twiddles, blocks);
    default: return rows_out_of_place<5, Plus, false>(data, n, twiddles, blocks);
  }
}
// NAME_plus and NAME_minus run the statement that follows with Plus true and false.
#define MX_ROWS_CLONES(name, ...)                                                             \
  __attribute__((target_clones("avx2", "default"))) void name##_plus(                        \
      float* data, std::size_t n, int row_bits, const float* const* twiddles, float* blocks) { \
    constexpr bool Plus = true;                                                               \
    __VA_ARGS__;                                                                              \
  }                                                                                           \
  __attribute__((target_clones("avx2", "default"))) void name##_minus(                       \
      float* data, std::size_t n, int row_bits, const float* const* twiddles, float* blocks) { \
    constexpr bool Plus = false;                                                              \
    __VA_ARGS__;                                                                              \
  }
MX_ROWS_CLONES(rows_small, rows_small<Plus>(data, n, row_bits, twiddles, blocks))
MX_ROWS_CLONES(rows_split3, rows_out_of_place<3, Plus, true>(data, n, twiddles, blocks))
MX_ROWS_CLONES(rows_split4, rows_out_of_place<4, Plus, true>(data, n, twiddles, blocks))
MX_ROWS_CLONES(rows_large5, rows_in_place<5, Plus>(data, n, twiddles, blocks))
MX_ROWS_CLONES(rows_large6, rows_in_place<6, Plus>(data, n, twiddles, blocks))
#undef MX_ROWS_CLONES

// The row function of an array of N elements with row exponent ROW_BITS.
template <bool Plus>
RowsFn* rows_function(std::size_t n, int row_bits, bool split) {
  if (split) {
    assert(n >= kMinSplit && n <= kOutOfPlace && (row_bits == 3 || row_bits == 4));
    if (row_bits == 3) return Plus ? rows_split3_plus : rows_split3_minus;
    return Plus ? rows_split4_plus : rows_split4_minus;
  }
  if (n <= kOutOfPlace) {
    assert(row_bits <= kRowBitsOdd);
    return Plus ? rows_small_plus : rows_small_minus;
  }
  assert(row_bits == kRowBitsOdd || row_bits == kRowBitsEven);
  if (row_bits == kRowBitsOdd) return Plus ? rows_large5_plus : rows_large5_minus;
  return Plus ? rows_large6_plus : rows_large6_minus;
}

template <bool Plus>
void reorder_and_transform_rows(float* data, std::size_t n, int row_bits, bool split = false) {
  std::array<const float*, kMaxRowBits - 1> twiddles{};
  for (int log2q = 2 - row_bits % 2; log2q + 2 <= row_bits; log2q += 2)
    twiddles[static_cast<std::size_t>(log2q)] = twiddle_table(log2q, Plus, false);
  const std::size_t side = std::size_t{1} << row_bits;
  AlignedFloats& blocks = g_fft.blocks;
  const std::size_t need = n <= kOutOfPlace ? 2 * n : 4 * side * side;
  if (blocks.size() < need) blocks.resize(need);
  rows_function<Plus>(n, row_bits, split)(data, n, row_bits, twiddles.data(), blocks.data());
}

// The radix-4 pass of span 4q (q >= 4) over LEN elements, four twiddles per vector.
template <bool Plus>
MX_INLINE void sweep_single(float* data, const float* src, std::size_t len, std::size_t q,
                            const float* tw) {
  for (std::size_t base = 0; base < len; base += 4 * q) {
    float* a = data + 2 * base;
    const float* in = src + 2 * base;
    const float* w = tw;
    for (std::size_t j = 0; j < 2 * q; j += kLanes, w += kStep) {
      v8 x0 = load(in + j), x1 = load(in + 2 * q + j), x2 = load(in + 4 * q + j),
         x3 = load(in + 6 * q + j);
      butterfly<Plus>(x0, x1, x2, x3, w);
      store(a + j, x0);
      store(a + 2 * q + j, x1);
      store(a + 4 * q + j, x2);
      store(a + 6 * q + j, x3);
    }
  }
}

// The radix-4 passes of span 4q and 16q in one sweep: for each four twiddle columns j of the
// first, the sixteen vectors at j + k q (k < 16) of a 16q block hold four butterflies of the
// first pass (k = 4m .. 4m + 3, twiddle j) and then four of the second (k = m, m + 4, m + 8,
// m + 12, twiddle j + m q).
template <bool Plus>
MX_INLINE void sweep_double(float* data, const float* src, std::size_t len, std::size_t q,
                            const float* tw_q, const float* tw_4q) {
  for (std::size_t base = 0; base < len; base += 16 * q) {
    float* a = data + 2 * base;
    const float* in = src + 2 * base;
    for (std::size_t j = 0; j < q; j += 4) {
      std::array<v8, 16> x;
      MX_UNROLL(16)
      for (std::size_t k = 0; k < 16; ++k) x[k] = load(in + 2 * (j + k * q));
      const float* w = tw_q + kStep * (j / 4);
      MX_UNROLL(4)
      for (std::size_t m = 0; m < 4; ++m)
        butterfly<Plus>(x[4 * m], x[4 * m + 1], x[4 * m + 2], x[4 * m + 3], w);
      MX_UNROLL(4)
      for (std::size_t m = 0; m < 4; ++m)
        butterfly<Plus>(x[m], x[m + 4], x[m + 8], x[m + 12], tw_4q + kStep * ((j + m * q) / 4));
      MX_UNROLL(16)
      for (std::size_t k = 0; k < 16; ++k) store(a + 2 * (j + k * q), x[k]);
    }
  }
}

// One step of the sweeps: the pass with q = 2^log2q, or (two) that one and the next.
struct Sweep {
  int log2q;
  bool two;
  std::size_t span() const { return std::size_t{1} << (log2q + (two ? 4 : 2)); }
};

template <bool Plus>
MX_INLINE void run_sweep_in(float* data, const float* src, std::size_t len, Sweep s,
                            const float* tw, const float* tw_next) {
  const std::size_t q = std::size_t{1} << s.log2q;
  if (s.two) {
    sweep_double<Plus>(data, src, len, q, tw, tw_next);
  } else {
    sweep_single<Plus>(data, src, len, q, tw);
  }
}

__attribute__((target_clones("avx2", "default"))) void sweep_plus(float* data, const float* src,
                                                                  std::size_t len, Sweep s,
                                                                  const float* tw,
                                                                  const float* tw_next) {
  run_sweep_in<true>(data, src, len, s, tw, tw_next);
}
__attribute__((target_clones("avx2", "default"))) void sweep_minus(float* data, const float* src,
                                                                   std::size_t len, Sweep s,
                                                                   const float* tw,
                                                                   const float* tw_next) {
  run_sweep_in<false>(data, src, len, s, tw, tw_next);
}

// One step of the sweeps over the LEN elements at DATA, reading them from SRC (DATA itself, or
// the array the rows were written to).
template <bool Plus>
void run_sweep(float* data, const float* src, std::size_t len, Sweep s) {
  const float* tw = twiddle_table(s.log2q, Plus, true);
  const float* tw_next = s.two ? twiddle_table(s.log2q + 2, Plus, true) : nullptr;
  if (Plus) {
    sweep_plus(data, src, len, s, tw, tw_next);
  } else {
    sweep_minus(data, src, len, s, tw, tw_next);
  }
}

// Eight complex numbers in the split form.
struct Split8 {
  v8 re, im;
};
MX_INLINE Split8 load_split(const float* p) { return {load(p), load(p + kLanes)}; }
MX_INLINE void store_split8(float* p, Split8 x) {
  store(p, x.re);
  store(p + kLanes, x.im);
}
// Back to interleaved numbers (the slot order makes two unpacks enough).
MX_INLINE void store_interleaved(float* p, Split8 x) {
  store(p, __builtin_shufflevector(x.re, x.im, 0, 8, 1, 9, 4, 12, 5, 13));
  store(p + kLanes, __builtin_shufflevector(x.re, x.im, 2, 10, 3, 11, 6, 14, 7, 15));
}

// x * w, w at W as its real and then its signed imaginary parts; the same operations as cmul.
MX_INLINE Split8 cmul_split(Split8 x, const float* w) {
  const v8 wr = load(w), wi = load(w + kLanes);
  return {x.re * wr - x.im * wi, x.im * wr + x.re * wi};
}

// The butterfly of `butterfly` on split numbers: the rotation by +-i is an exchange of the
// parts, folded into the additions (x + (-y) and x - y are the same operation).
template <bool Plus>
MX_INLINE void butterfly_split(Split8& a, Split8& b, Split8& c, Split8& d, const float* w) {
  const Split8 bw = cmul_split(b, w + 2 * kLanes);
  const Split8 cw = cmul_split(c, w);
  const Split8 dw = cmul_split(d, w + 4 * kLanes);
  const v8 s1r = a.re + bw.re, s1i = a.im + bw.im;
  const v8 s2r = cw.re + dw.re, s2i = cw.im + dw.im;
  const v8 d1r = a.re - bw.re, d1i = a.im - bw.im;
  const v8 er = cw.re - dw.re, ei = cw.im - dw.im;
  a = {s1r + s2r, s1i + s2i};
  c = {s1r - s2r, s1i - s2i};
  if constexpr (Plus) {  // t = i e = (-ei, er)
    b = {d1r - ei, d1i + er};
    d = {d1r + ei, d1i - er};
  } else {  // t = -i e = (ei, -er)
    b = {d1r + ei, d1i - er};
    d = {d1r - ei, d1i + er};
  }
}

// The radix-4 pass of span 4q over the N split elements at WORK, written back there or (OUT:
// the last pass) to DATA in the interleaved form.
template <bool Plus, bool Out>
MX_INLINE void split_sweep(float* data, float* work, std::size_t n, std::size_t q,
                           const float* tw) {
  for (std::size_t base = 0; base < n; base += 4 * q) {
    float* in = work + 2 * base;
    float* out = data + 2 * base;
    const float* w = tw;
    for (std::size_t j = 0; j < 2 * q; j += 2 * kLanes, w += kStep) {
      Split8 x0 = load_split(in + j), x1 = load_split(in + 2 * q + j),
             x2 = load_split(in + 4 * q + j), x3 = load_split(in + 6 * q + j);
      butterfly_split<Plus>(x0, x1, x2, x3, w);
      if constexpr (Out) {
        store_interleaved(out + j, x0);
        store_interleaved(out + 2 * q + j, x1);
        store_interleaved(out + 4 * q + j, x2);
        store_interleaved(out + 6 * q + j, x3);
      } else {
        store_split8(in + j, x0);
        store_split8(in + 2 * q + j, x1);
        store_split8(in + 4 * q + j, x2);
        store_split8(in + 6 * q + j, x3);
      }
    }
  }
}

// The radix-4 passes with q = 2^first .. N/4 over the split rows at WORK; the last writes DATA.
// TABLES: split tables by log2 q.
// Passes of span up to kCacheBlock elements go block by block, as in the interleaved sweeps.
template <bool Plus>
MX_INLINE void run_split_sweeps(float* data, float* work, std::size_t n, int first,
                                const float* const* tables) {
  const int last = std::countr_zero(n) - 2;
  int log2q = first;
  if (n > kCacheBlock) {
    int inner_end = first;
    while (inner_end < last && (std::size_t{4} << inner_end) <= kCacheBlock) inner_end += 2;
    for (std::size_t start = 0; start < n; start += kCacheBlock)
      for (int k = first; k < inner_end; k += 2)
        split_sweep<Plus, false>(data + 2 * start, work + 2 * start, kCacheBlock,
                                 std::size_t{1} << k, tables[k]);
    log2q = inner_end;
  }
  for (; log2q < last; log2q += 2)
    split_sweep<Plus, false>(data, work, n, std::size_t{1} << log2q, tables[log2q]);
  split_sweep<Plus, true>(data, work, n, std::size_t{1} << last, tables[last]);
}

__attribute__((target_clones("avx2", "default"))) void split_sweeps_plus(
    float* data, float* work, std::size_t n, int first, const float* const* tables) {
  run_split_sweeps<true>(data, work, n, first, tables);
}
__attribute__((target_clones("avx2", "default"))) void split_sweeps_minus(
    float* data, float* work, std::size_t n, int first, const float* const* tables) {
  run_split_sweeps<false>(data, work, n, first, tables);
}

// One complex number in lane pair 0 of a vector; the other lanes are idle.
MX_INLINE v8 get_one(const float* data, std::size_t k) { return v8{data[2 * k], data[2 * k + 1]}; }
MX_INLINE void put_one(float* data, std::size_t k, v8 v) {
  data[2 * k] = v[0];
  data[2 * k + 1] = v[1];
}

// N of 8 or less, one element at a time in the same order of operations.
template <bool Plus>
void transform_tiny(float* data, std::size_t n) {
  const int log2n = std::countr_zero(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = reverse_bits(i, log2n);
    if (i < j) {
      std::swap(data[2 * i], data[2 * j]);
      std::swap(data[2 * i + 1], data[2 * j + 1]);
    }
  }
  if (n != 4) {
    for (std::size_t k = 0; k < n; k += 2) {
      const v8 a = get_one(data, k), b = get_one(data, k + 1);
      put_one(data, k, a + b);
      put_one(data, k + 1, a - b);
    }
    if (n == 2) return;
  }
  // N = 4: the first radix-4 pass (every twiddle 1); N = 8: the pass with q = 2.
  const std::size_t q = n / 4;
  const float* w = n == 8 ? twiddle_table(1, Plus, false) : nullptr;
  for (std::size_t j = 0; j < q; ++j) {
    v8 a = get_one(data, j), b = get_one(data, j + q), c = get_one(data, j + 2 * q),
       d = get_one(data, j + 3 * q);
    butterfly<Plus>(a, b, c, d, w == nullptr ? nullptr : w + kStep * j);
    put_one(data, j, a);
    put_one(data, j + q, b);
    put_one(data, j + 2 * q, c);
    put_one(data, j + 3 * q, d);
  }
}

template <bool Plus>
void transform(float* data, std::size_t n) {
  if (n <= 8) {
    transform_tiny<Plus>(data, n);
    return;
  }
  const int log2n = std::countr_zero(n);
  // Row exponent: of the parity of log2 N, at least four rows.
  int row_bits = log2n % 2 == 1 ? kRowBitsOdd : log2n >= 12 ? kRowBitsEven : kRowBitsEvenSmall;
  while (row_bits > log2n - 2) row_bits -= 2;
  if (n >= kMinSplit && n <= kOutOfPlace) {
    // Rows that stay in the registers: the split sweeps cost less than their spills.
    row_bits = log2n % 2 == 1 ? kSplitRowBitsOdd : kSplitRowBitsEven;
    // The passes left go through the block buffer in the split form.
    reorder_and_transform_rows<Plus>(data, n, row_bits, true);
    std::array<const float*, 29> tables{};
    for (int q = row_bits; q + 2 <= log2n; q += 2) tables[q] = split_twiddle_table(q, Plus);
    if (Plus) {
      split_sweeps_plus(data, g_fft.blocks.data(), n, row_bits, tables.data());
    } else {
      split_sweeps_minus(data, g_fft.blocks.data(), n, row_bits, tables.data());
    }
    return;
  }
  reorder_and_transform_rows<Plus>(data, n, row_bits);
  // The passes left, q = R, 4R, ... N/4: one alone first when those that may pair are odd
  // in number, then twos up to there, then one at a time.
  std::array<Sweep, 16> sweeps{};
  std::size_t count = 0;
  int log2q = row_bits;
  int pairable = std::min(log2n - 2, kMaxPairLog2q + 2);  // the last log2 q a pair may end at
  pairable -= (pairable - row_bits) % 2;
  if (log2n < kMinPairLog2n) pairable = -1;
  if (pairable >= log2q && (pairable - log2q) / 2 % 2 == 0) {
    sweeps[count++] = {log2q, false};
    log2q += 2;
  }
  for (; log2q + 2 <= pairable; log2q += 4) sweeps[count++] = {log2q, true};
  for (; log2q + 2 <= log2n; log2q += 2) sweeps[count++] = {log2q, false};
  // Those within a cache block run block by block.
  std::size_t inner = 0;
  while (inner < count && sweeps[inner].span() <= kCacheBlock) ++inner;
  const std::size_t block = std::min(n, kCacheBlock);
  // A small array comes back from the rows' array with the first sweep.
  const float* src = n <= kOutOfPlace ? g_fft.blocks.data() : data;
  for (std::size_t start = 0; inner > 0 && start < n; start += block)
    for (std::size_t k = 0; k < inner; ++k)
      run_sweep<Plus>(data + 2 * start, (k == 0 ? src : data) + 2 * start, block, sweeps[k]);
  for (std::size_t k = inner; k < count; ++k)
    run_sweep<Plus>(data, k == 0 ? src : data, n, sweeps[k]);
}

}  // namespace

void CFFT(std::span<float> data, int n, int isign) {
  if (n <= 1) return;
  const std::size_t nn = static_cast<std::size_t>(n);
  assert(std::has_single_bit(nn) && data.size() >= 2 * nn);
  if (isign >= 0) {
    transform<true>(data.data(), nn);
  } else {
    transform<false>(data.data(), nn);
  }
}

void fft_reset_for_tests() { g_fft = FftState{}; }

}  // namespace stats
