// PNG pages of the screen.
//
// Layout: signature, IHDR (8-bit RGB, no interlace), bKGD white, one IDAT holding the zlib
// stream, IEND. The zlib stream is one final deflate block under the fixed codes. Each row is
// its filter byte 0 and its RGB bytes, coded from left to right as
//   - a copy from the row above (distance: one row) of the pixels equal to the pixels above,
//   - else one literal pixel followed by a copy at distance one pixel of the pixels equal to it.
// Rules that always hold:
//   1. Every copy is 3..258 bytes long and reaches back at most 32768 bytes: rows longer than
//      that are coded without copies from the row above.
//   2. The Adler-32 of the stream is kept per row from the row's byte sum and weighted sum,
//      which are those of the row above changed by the pixels that differ from it.
#include "platform/pngpage.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/fileops.h"
#include "platform/sysfile.h"

namespace plat {
namespace {

constexpr std::uint32_t kAdlerBase = 65521;
constexpr int kMaxDistance = 32768;
constexpr int kMaxCopy = 258, kMinCopy = 3;

// A code and its extra bits as they go into the stream (first bit lowest) and their count.
struct Bits {
  std::uint32_t value = 0;
  int count = 0;
};

std::uint32_t reversed(std::uint32_t code, int bits) {
  std::uint32_t r = 0;
  for (int i = 0; i < bits; ++i) r |= ((code >> i) & 1U) << (bits - 1 - i);
  return r;
}

// The fixed code of literal/length symbol S.
Bits fixed_symbol(int s) {
  if (s < 144) return {reversed(0x30 + s, 8), 8};
  if (s < 256) return {reversed(0x190 + (s - 144), 9), 9};
  if (s < 280) return {reversed(s - 256, 7), 7};
  return {reversed(0xC0 + (s - 280), 8), 8};
}

constexpr std::array<int, 29> kLengthBase{3,  4,  5,  6,  7,  8,  9,  10,  11,  13,
                                          15, 17, 19, 23, 27, 31, 35, 43,  51,  59,
                                          67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> kDistanceBase{1,    2,    3,    4,    5,    7,     9,     13,
                                            17,   25,   33,   49,   65,   97,    129,   193,
                                            257,  385,  513,  769,  1025, 1537,  2049,  3073,
                                            4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> kDistanceExtra{0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

struct Codes {
  std::array<Bits, 256> literal{};
  std::array<Bits, kMaxCopy + 1> length{};   // code and extra bits of each copy length
  Bits end{};
  Codes() {
    for (int s = 0; s < 256; ++s) literal[static_cast<std::size_t>(s)] = fixed_symbol(s);
    end = fixed_symbol(256);
    int code = 0;
    for (int n = kMinCopy; n <= kMaxCopy; ++n) {
      while (code + 1 < static_cast<int>(kLengthBase.size()) && kLengthBase[code + 1] <= n) ++code;
      const Bits sym = fixed_symbol(257 + code);
      length[static_cast<std::size_t>(n)] = {
          sym.value | (static_cast<std::uint32_t>(n - kLengthBase[code]) << sym.count),
          sym.count + kLengthExtra[code]};
    }
  }
};
const Codes& codes() {
  static const Codes c;
  return c;
}

Bits distance_bits(int d) {
  int code = 0;
  while (code + 1 < static_cast<int>(kDistanceBase.size()) && kDistanceBase[code + 1] <= d) ++code;
  return {reversed(static_cast<std::uint32_t>(code), 5) |
              (static_cast<std::uint32_t>(d - kDistanceBase[code]) << 5),
          5 + kDistanceExtra[code]};
}

// The deflate bit stream, first bit lowest.
class BitWriter {
 public:
  explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
  // Room for BYTES more bytes of output.
  void reserve(std::size_t bytes) {
    if (out_.size() < used_ + bytes + 8) out_.resize(std::max(2 * out_.size(), used_ + bytes + 8));
  }
  void put(std::uint32_t value, int count) {
    acc_ |= static_cast<std::uint64_t>(value) << fill_;
    fill_ += count;
    if (fill_ >= 32) {
      if constexpr (std::endian::native == std::endian::little) {
        const auto low = static_cast<std::uint32_t>(acc_);
        std::memcpy(&out_[used_], &low, 4);
        used_ += 4;
      } else {
        for (int i = 0; i < 4; ++i) out_[used_++] = static_cast<std::uint8_t>(acc_ >> (8 * i));
      }
      acc_ >>= 32;
      fill_ -= 32;
    }
  }
  void put(Bits b) { put(b.value, b.count); }
  // The last bits, padded to a whole byte; the stream's length in bytes.
  std::size_t finish() {
    while (fill_ > 0) {
      out_[used_++] = static_cast<std::uint8_t>(acc_);
      acc_ >>= 8;
      fill_ = fill_ > 8 ? fill_ - 8 : 0;
    }
    return used_;
  }
  void set_used(std::size_t n) { used_ = n; }

 private:
  std::vector<std::uint8_t>& out_;
  std::size_t used_ = 0;
  std::uint64_t acc_ = 0;
  int fill_ = 0;
};

// A copy of N bytes (at least 3) from DISTANCE back, in pieces of 3..258.
void put_copy(BitWriter& w, const Codes& c, Bits distance, int n) {
  while (n > 0) {
    int take = n;
    if (n > kMaxCopy) take = n - kMaxCopy < kMinCopy ? n - kMinCopy : kMaxCopy;
    const Bits len = c.length[static_cast<std::size_t>(take)];
    w.put(len);
    w.put(distance);
    n -= take;
  }
}

void put_pixel(BitWriter& w, const Codes& c, std::uint32_t p) {
  w.put(c.literal[(p >> 16) & 255]);
  w.put(c.literal[(p >> 8) & 255]);
  w.put(c.literal[p & 255]);
}

// The sums of a row behind its Adler-32: S = sum(r + g + b), X = sum(x * (r + g + b)) and
// G = sum(g + 2b) over its pixels x. The row's bytes (filter byte 0 first, L = 3 width + 1 of
// them) then sum to S, and their weighted sum sum((L - j) * byte j) is 3 width S - 3 X - G.
struct RowSums {
  std::int64_t s = 0, x = 0, g = 0;
  // K pixels of colour P from pixel X0 on.
  void add_run(std::uint32_t p, std::int64_t x0, std::int64_t k) {
    const std::int64_t gv = (p >> 8) & 255, bv = p & 255, v = ((p >> 16) & 255) + gv + bv;
    s += k * v;
    x += v * (k * x0 + k * (k - 1) / 2);
    g += k * (gv + 2 * bv);
  }
  // Takes away pixels X0..X0+K-1 of ROW.
  void take(const std::uint32_t* row, int x0, int k) {
    for (int i = x0; i < x0 + k; ++i) {
      const std::uint32_t p = row[i];
      const std::int64_t gv = (p >> 8) & 255, bv = p & 255, v = ((p >> 16) & 255) + gv + bv;
      s -= v;
      x -= i * v;
      g -= gv + 2 * bv;
    }
  }
  [[nodiscard]] std::uint64_t weighted(int width) const {
    return static_cast<std::uint64_t>(3 * static_cast<std::int64_t>(width) * s - 3 * x - g);
  }
};

// How many pixels from X on (up to WIDTH) equal the pixels of OTHER, eight at a time while
// they last.
int equal_run(const std::uint32_t* row, const std::uint32_t* other, int x, int width) {
  int k = x;
#if defined(__SSE2__)
  const __m128i rgb = _mm_set1_epi32(0xFFFFFF);
  auto at = [](const std::uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  for (; k + 8 <= width; k += 8) {
    // The row is read once: asked for a kilobyte ahead of the cache.
    _mm_prefetch(reinterpret_cast<const char*>(row + k) + 1024, _MM_HINT_T0);
    const __m128i d = _mm_or_si128(_mm_xor_si128(at(row + k), at(other + k)),
                                   _mm_xor_si128(at(row + k + 4), at(other + k + 4)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(d, rgb), _mm_setzero_si128())) != 0xFFFF) break;
  }
#else
  for (; k + 8 <= width; k += 8) {
    std::uint32_t d = 0;
    for (int i = 0; i < 8; ++i) d |= row[k + i] ^ other[k + i];
    if ((d & 0xFFFFFF) != 0) break;
  }
#endif
  while (k < width && ((row[k] ^ other[k]) & 0xFFFFFF) == 0) ++k;
  return k - x;
}

// How many pixels from X on (up to WIDTH) have the colour of pixel X.
int colour_run(const std::uint32_t* row, int x, int width) {
  const std::uint32_t p = row[x];
  int k = x + 1;
  for (; k + 8 <= width; k += 8) {
    std::uint32_t d = 0;
    for (int i = 0; i < 8; ++i) d |= row[k + i] ^ p;
    if ((d & 0xFFFFFF) != 0) break;
  }
  while (k < width && ((row[k] ^ p) & 0xFFFFFF) == 0) ++k;
  return k - x;
}

// A 32-bit number as PNG and zlib hold it, highest byte first.
void put32(std::uint8_t* at, std::uint32_t v) {
  at[0] = static_cast<std::uint8_t>(v >> 24);
  at[1] = static_cast<std::uint8_t>(v >> 16);
  at[2] = static_cast<std::uint8_t>(v >> 8);
  at[3] = static_cast<std::uint8_t>(v);
}

// Appends a chunk of TYPE with DATA.
void put_chunk(std::vector<std::uint8_t>& out, const char* type, const std::uint8_t* data,
               std::size_t size) {
  const std::size_t at = out.size();
  out.resize(at + 12 + size);
  put32(&out[at], static_cast<std::uint32_t>(size));
  std::memcpy(&out[at + 4], type, 4);
  if (size > 0) std::memcpy(&out[at + 8], data, size);
  const uLong crc = crc32(0L, &out[at + 4], static_cast<uInt>(size + 4));
  put32(&out[at + 8 + size], static_cast<std::uint32_t>(crc));
}

}  // namespace

std::vector<std::uint8_t> encode_png(const std::uint32_t* pixels, int stride, int width,
                                     int height) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> png(kSignature, kSignature + 8);
  std::uint8_t header[13] = {};
  put32(header, static_cast<std::uint32_t>(width));
  put32(header + 4, static_cast<std::uint32_t>(height));
  header[8] = 8;    // bits per sample
  header[9] = 2;    // RGB
  put_chunk(png, "IHDR", header, sizeof header);
  static constexpr std::uint8_t kWhite[6] = {0, 255, 0, 255, 0, 255};
  put_chunk(png, "bKGD", kWhite, sizeof kWhite);

  // The zlib stream: header (deflate, 32K window, no dictionary), the block, the Adler-32.
  std::vector<std::uint8_t> z(2 + static_cast<std::size_t>(height) * 64);
  z[0] = 0x78;
  z[1] = 0x01;
  BitWriter w(z);
  w.set_used(2);
  const Codes& c = codes();
  w.put(1, 1);   // the last block
  w.put(1, 2);   // fixed codes
  const int row_bytes = 3 * width + 1;
  const bool above_reachable = row_bytes <= kMaxDistance;
  const Bits up = distance_bits(above_reachable ? row_bytes : 1), left = distance_bits(3);
  std::uint64_t a = 1, b = 0;
  // The row's sums: those of the row above, changed where the row differs from it.
  RowSums sums;
  const std::uint32_t* above = nullptr;
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    // At most three literals of 9 bits a pixel, and the filter byte.
    w.reserve((27 * static_cast<std::size_t>(width)) / 8 + 8);
    w.put(c.literal[0]);
    if (above == nullptr) sums = RowSums{};
    for (int x = 0; x < width;) {
      int k = above != nullptr ? equal_run(row, above, x, width) : 0;
      if (k > 0) {
        put_copy(w, c, up, 3 * k);
      } else {
        k = colour_run(row, x, width);
        put_pixel(w, c, row[x]);
        if (k > 1) put_copy(w, c, left, 3 * (k - 1));
        sums.add_run(row[x], x, k);
        if (above != nullptr) sums.take(above, x, k);
      }
      x += k;
    }
    b = (b + static_cast<std::uint64_t>(row_bytes) * a + sums.weighted(width)) % kAdlerBase;
    a = (a + static_cast<std::uint64_t>(sums.s)) % kAdlerBase;
    if (above_reachable) above = row;
  }
  w.put(c.end);
  w.reserve(4);
  const std::size_t n = w.finish();
  z.resize(n + 4);
  put32(&z[n], static_cast<std::uint32_t>((b << 16) | a));
  put_chunk(png, "IDAT", z.data(), z.size());
  put_chunk(png, "IEND", nullptr, 0);
  return png;
}

namespace {

// PNG's bytes into PATH opened with MODE: 0 or the errno.
int put_png(const std::string& path, const OpenMode& mode, const std::uint32_t* pixels, int stride,
            int width, int height) {
  const std::vector<std::uint8_t> png = encode_png(pixels, stride, width, height);
  int err = 0;
  File f = File::open(path, mode, err);
  if (!f.is_open()) return err;
  const int wrote = f.write(png.data(), png.size());
  const int closed = f.close();
  return wrote != 0 ? wrote : closed;
}

constexpr int kCreateAttempts = 8;

}  // namespace

bool write_png(const std::string& path, const std::uint32_t* pixels, int stride, int width,
               int height) {
  return put_png(path, OpenMode{.write = true, .create = true, .truncate = true}, pixels, stride, width,
                 height) == 0;
}

int create_numbered_png(const std::string& head, const std::uint32_t* pixels, int stride, int width,
                        int height, std::string& path) {
  int err = EEXIST;
  // Another process may take the same number between the look and the creation.
  for (int attempt = 0; attempt < kCreateAttempts && err == EEXIST; ++attempt) {
    path = next_numbered_name(head, ".png", 4);
    err = put_png(path, OpenMode{.write = true, .create = true, .exclusive = true}, pixels, stride, width,
                  height);
  }
  return err;
}

}  // namespace plat
