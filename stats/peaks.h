// Peaks and the Weibull extreme-value fit: mean and deviation of an array (MEANSD), peak
// detection with a hysteresis window (FNDPKS over the step PKWIND), and the fit of
// F(x) = 1 - exp(-((x - GAMMA)/ALFA)^BETA) to positive peaks (WBLFIT with WBLSHP and WBLRES).
#pragma once

#include <span>

namespace stats {

// Mean (single precision) and standard deviation (divisor n; the squares about the mean summed
// in double precision).
void MEANSD(std::span<const float> x, float& mean, float& sd);

// Peak detector state: window height H, level L (the window is [L - H, L]), running maximum M
// of the current rise and its index, state S (-1 after a fall out of the window, +1 after a
// rise out of it).
struct PeakWindow {
  float h = 0;
  float level = 0;
  float max = -1e30f;
  int state = -1;
  int imax = 0;
};

// One step for sample X with index INDEX. When a peak has ended INDEX comes back changed (to
// the index of the maximum) and the peak value is W.max.
void PKWIND(PeakWindow& w, float x, int& index);

// Peaks of X (MODE 2 local maxima, any other local minima) with window height H. Elements
// 1..COUNT of X receive the peaks in the order they occur (minima with their own sign); for
// minima the rest of X is left negated.
void FNDPKS(std::span<float> x, float h, int mode, int& count);

struct WeibullFit {
  float alfa = 0;   // scale
  float beta = 0;   // shape
  float gamma = 0;  // location
  int tail_classes = 0;  // classes of the least-squares fit (0: none ran)
  int lm_status = 0;     // lmder1's info when tail_classes is 3 or more (1..4 converged)
};

// Fit to the positive PEAKS in ascending order; Q0 is 1 minus the lower probability of the
// data fitted. A maximum-likelihood shape and scale on 100 classes, then a least-squares fit
// of all three parameters to the classes whose exceedance probability is below Q0. With fewer
// than three such classes the fit keeps the first estimate and half the first class midpoint
// as location; with none, the first estimate and location 0. The result carries the number of
// tail classes and lmder1's status, which the caller examines.
void WBLFIT(std::span<const float> peaks, float q0, WeibullFit& result);

// The grouped maximum-likelihood shape equation (times c) of the last WBLFIT classes; its root
// in c is the shape. Sets the scale that belongs to c (kept for WBLFIT).
[[nodiscard]] double WBLSHP(double c);

// Least-squares objective on Weibull probability paper in the form lmder1 calls it: FLAG 1
// residuals, FLAG 2 the m x 3 Jacobian (column-major, leading dimension LDJ); a negative
// result stops the fit (scale too small).
int WBLRES(void* unused, int m, int n, const double* p, double* f, double* jac, int ldj, int flag);

// Clears the fit data (tests).
void peaks_reset_for_tests();

}  // namespace stats
