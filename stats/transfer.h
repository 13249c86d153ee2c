// Transfer and coherence functions from an 'INPUT' to an 'OUTPUT' time series (CALTRF): the
// equal-spacing tests, the stored removal of mean and drift, smoothing and averaging choices,
// then the estimation by TRFFFT. The caller reads the stored definitions and passes them in.
#pragma once

#include <span>

#include "stats/spectra.h"

namespace stats {

// A stored definition as read from the data base: the read status (0 read; 1 not defined or 2
// of another type, both taken as not defined) and its first integer.
struct StoredOption {
  int status = 1;
  int value = 0;
};

// The definitions CALTRF uses: "REMEADRI" (removal 1 mean, 2 drift, 3 both, 4 none),
// "SMOOTHNG" (1 on, 2 off) and "AVERAGNG" (number of frequency lines).
struct TransferOptions {
  StoredOption removal;
  StoredOption smoothing;
  StoredOption averaging;
};

enum class TransferStatus {
  Done = 0,
  UnequalSpacing = -1,  // reported; nothing computed, the results and L as they were
  NoLines = 1,          // fewer than 2 frequency lines: nothing computed
  TooMany = -2,         // too many frequency lines for TRFFFT: reported
};

// Points ISTART..ISTOP (from 1) of the times TIN, TOUT and values XIN, XOUT are used; XIN and
// XOUT are corrected in place by the removal of mean and drift. HRE, HIM, COH and F receive
// L' + 1 lines and L the number L'. Notes on the definitions used are issued with severity 0.
[[nodiscard]] TransferStatus CALTRF(int istart, int istop, std::span<const float> tin,
                                    std::span<float> xin, std::span<const float> tout,
                                    std::span<float> xout, const TransferOptions& options,
                                    std::span<float> hre, std::span<float> him,
                                    std::span<float> coh, std::span<float> f, int& l);

// Forgets the spacings and the smoothing switch kept between calls (tests).
void transfer_reset_for_tests();

}  // namespace stats
