// FFT and spectrum estimation: the in-place complex FFT (CFFT), the one-sided power density
// spectrum by averaged periodograms of half-overlapping segments with its moments (PSDEST), and
// the transfer and coherence functions from an input to an output series (TRFFFT).
// Complex arrays are interleaved: element k (from 0) has its real part at 2k, imaginary at 2k+1.
#pragma once

#include <span>

namespace stats {

// In-place transform of the N complex elements of DATA (N a power of two, not tested):
// X(k) = sum_j x(j) exp(+2 pi i j k / N) for ISIGN >= 0, exp(-...) below 0; natural order, no
// scaling. N of 1 or less leaves DATA unchanged.
void CFFT(std::span<float> data, int n, int isign);

// The number of frequency lines L' a request L gives: 0 stands for N/20; then the smallest
// power of two not below it, at most 2^20. Below 2 (no spectrum) it returns the request as is.
[[nodiscard]] int FRQLIN(int n, int l);

struct SpectrumMoments {
  float tz = 0;  // zero up-crossing period 2 pi sqrt(M0/M2)
  float m0 = 0, m1 = 0, m2 = 0, m3 = 0, m4 = 0;
};

// Results of PSDEST and TRFFFT.
enum class SpectrumStatus {
  Done = 0,
  NoLines = 1,   // L below 2 after the rule for 0: nothing computed, nothing changed
  TooMany = -1,  // L' + 1 lines do not fit the arrays (TRFFFT: above 125000); reported
};

// One-sided power density spectrum of X (N = x.size(), time step DT). L in/out: the request,
// replaced by L'. S and F receive L' + 1 values (densities and frequencies from 0 to the
// Nyquist frequency) and must hold them; otherwise the request is refused with a message and
// nothing is changed but L. SMOOTH nonzero applies the Hamming-type window. A segment short of
// M points (the last always is) counts with the share of a full segment's power its points
// hold, so M0 is the variance however long the tail. X is not changed.
// A series without variation gives zero moments and TZ.
[[nodiscard]] SpectrumStatus PSDEST(int smooth, int& l, float dt, std::span<const float> x,
                                    std::span<float> s, std::span<float> f, SpectrumMoments& mom);

// Moments MOM of a series whose variation is rounding residue are cleared, as for a series
// without variation: that is when the standard deviation sqrt(M0) is at most two units of the
// last place of LARGEST, the largest magnitude of the series before its mean and drift were
// removed (a constant series or a straight line leaves a residue of that size).
void clear_rounding_residue(SpectrumMoments& mom, float largest);

// Transfer function H = Gxy/Gxx (HRE, HIM) and coherence |Gxy|^2/(Gxx Gyy) (COH) from the input
// X to the output Y (both N = x.size() points, unchanged), with frequencies F, each for L' + 1
// lines; L in/out as in PSDEST. L' + 1 above 125000 is refused with a message (L still becomes
// L'). The smoothing switch has no effect on these estimates.
[[nodiscard]] SpectrumStatus TRFFFT(int smooth, int& l, float dt, std::span<const float> x,
                                    std::span<const float> y, std::span<float> hre,
                                    std::span<float> him, std::span<float> coh,
                                    std::span<float> f);

// Frees the cached twiddle factors and work buffers (tests).
void spectra_reset_for_tests();

}  // namespace stats
