// What the spectrum estimates (spectra.cpp) share with the FFT (spectra_fft.cpp): vectors
// whose storage starts on a 64-byte boundary, and the reset of the FFT's tables and buffers.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace stats {

// Tables, blocks and segment buffers start on 64-byte boundaries, so that no vector of them
// straddles two cache lines.
template <typename T>
struct LineAligned {
  using value_type = T;
  LineAligned() = default;
  template <typename U>
  explicit LineAligned(const LineAligned<U>&) {}
  T* allocate(std::size_t n) {
    return static_cast<T*>(::operator new (n * sizeof(T), std::align_val_t{64}));
  }
  void deallocate(T* p, std::size_t) { ::operator delete (p, std::align_val_t{64}); }
  friend bool operator==(const LineAligned&, const LineAligned&) { return true; }
};
using AlignedFloats = std::vector<float, LineAligned<float>>;

// Frees the FFT's twiddle tables and its block buffer (spectra_reset_for_tests).
void fft_reset_for_tests();

}  // namespace stats
