// Spectrum estimation: the one-sided power density by averaged periodograms of half-overlapping
// segments with its moments (PSDEST), and the transfer and coherence functions (TRFFFT). The
// transform they use, CFFT, is in spectra_fft.cpp.
#include "stats/spectra.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "services/teluma.h"
#include "stats/numerical.h"
#include "stats/spectra_buffers.h"

namespace stats {
namespace {

// Complex segment buffers (M points) and the accumulators of TRFFFT (L' + 1 lines).
struct EstimateState {
  AlignedFloats seg_x, seg_y;
  std::vector<float> gxy, gxx, gyy;
};

EstimateState g_estimate;

}  // namespace

namespace {

constexpr int kMaxLines = 1 << 20;
// TRFFFT's accumulators hold a quarter of the 500000-value work arrays.
constexpr int kWorkArrayLength = 500000;
constexpr int kMaxTransferLines = kWorkArrayLength / 4;

// Hamming-type window of mean square 1 over M points; the angle grows by repeated addition.
void make_window(std::vector<float>& w, std::size_t m) {
  w.resize(m);
  const float a = 0.46f / 0.54f;
  const float c = 1.0f / std::sqrt(1.0f + a * a / 2.0f);
  const float t = 6.28318f / static_cast<float>(m);
  float angle = 0.0f;
  for (std::size_t j = 0; j < m; ++j) {
    w[j] = c * (1.0f - a * std::cos(angle));
    angle += t;
  }
}

// The segment of X from START into BUF (M complex values) and its transform with ISIGN -1; the
// result is the segment's weight in the average. The mean of the segment's own points is taken
// out first and a short segment (len < M points) is padded with zeros. The padding still leaves
// a step where the points end (the last point's value against zero; the window, laid over all
// M points, does not taper it there), and the leakage of that step stays in the estimate. A
// full segment weighs 1; a short one weighs the share of a full segment's power its
// points carry (len/M, or the window's power over its points against M), so that each point
// counts alike: scaled up to a full segment's power, a tail of a few points would count as
// much as a segment of M and spread its own edge over the whole spectrum.
float transform_segment(std::span<const float> x, std::size_t start, std::size_t m,
                        const float* window, AlignedFloats& buf) {
  buf.resize(2 * m);
  const std::size_t len = std::min(m, x.size() - start);
  const float* seg = x.data() + start;
  double sum = 0.0;
  for (std::size_t j = 0; j < len; ++j) sum += seg[j];
  const float mean = static_cast<float>(sum / static_cast<double>(len));
  double power = 0.0;  // the window's power over the segment's points
  for (std::size_t j = 0; j < m; ++j) {
    float v = 0.0f;
    if (j < len) v = seg[j] - mean;
    if (window != nullptr) {
      v *= window[j];
      if (j < len) power += static_cast<double>(window[j]) * window[j];
    }
    buf[2 * j] = v;
    buf[2 * j + 1] = 0.0f;
  }
  CFFT(buf, static_cast<int>(m), -1);
  if (len == m) return 1.0f;
  if (window == nullptr) power = static_cast<double>(len);
  return static_cast<float>(power / static_cast<double>(m));
}

// The segmenting shared by PSDEST and TRFFFT: L' lines, segments of M = 2 L' points starting
// L' apart (half overlap), K = ceil(N / L') of them. The last segment is always short (it
// lies inside the one before it). The one-sided density factor ((1/W) / (fs/2)) / M =
// 2 DT / (W M) applies to every bin, the Nyquist bin included; W is the summed weight of the
// segments (K when every segment is full).
struct SegmentPlan {
  SegmentPlan(std::size_t n, int lines, float dt)
      : half(static_cast<std::size_t>(lines)),
        nl(half + 1),
        m(2 * half),
        segments((n + half - 1) / half),
        fs(1.0f / dt) {}
  float factor(float weight) const {
    return ((1.0f / weight) / (fs * 0.5f - 0.0f)) / static_cast<float>(m);
  }
  std::size_t half, nl, m, segments;
  float fs;
};

// Frequencies 0, df, 2 df, ... (repeated addition), df = 1/(M DT) in single precision.
void fill_frequencies(std::span<float> f, const SegmentPlan& plan) {
  const float m = static_cast<float>(plan.m);
  const float lines = static_cast<float>(plan.half);
  const float df = ((m / 2.0f) * (plan.fs / m)) / lines;
  float v = 0.0f;
  for (std::size_t k = 0; k < plan.nl; ++k) {
    f[k] = v;
    v += df;
  }
}

// Spectral moments of S(0..L') (bin 0 left out, the last bin at half weight) and TZ.
SpectrumMoments moments(std::span<const float> s, int lines, float df) {
  float r0 = 0.0f, r1 = 0.0f, r2 = 0.0f, r3 = 0.0f, r4 = 0.0f;
  for (int k = 1; k <= lines; ++k) {
    const float weight = k == lines ? 0.5f : 1.0f;
    const float p = static_cast<float>(k);
    const float v = weight * s[static_cast<std::size_t>(k)];
    r0 += v;
    r1 += p * v;
    r2 += p * p * v;
    r3 += p * p * p * v;
    r4 += p * p * p * p * v;
  }
  SpectrumMoments mom;
  const float dw = df * 2.0f * 3.1415927f;
  mom.m0 = r0 * dw / 6.2831855f;
  if (!(mom.m0 > 0.0f)) return SpectrumMoments{};  // no variation: no moments, no period
  const float q = dw * dw / (mom.m0 * 6.2831855f);
  mom.m1 = r1 * q;
  mom.m2 = r2 * q * dw;
  mom.m3 = r3 * q * dw * dw;
  mom.m4 = r4 * q * dw * dw * dw;
  mom.tz = 6.2831855f * std::sqrt(1.0f / mom.m2);
  mom.m1 *= mom.m0;
  mom.m2 *= mom.m0;
  mom.m3 *= mom.m0;
  mom.m4 *= mom.m0;
  return mom;
}

void too_many_lines_for(std::string_view routine, std::size_t have, std::size_t need) {
  if (have >= need) return;
  svc::MSGPUT("OUTPUT ARRAY OF $$$$$$$$$$ VALUES IS SHORTER THAN THE $$$$$$$$$$ FREQUENCY LINES");
  svc::MSGINT(static_cast<std::int64_t>(have));
  svc::MSGINT(static_cast<std::int64_t>(need));
  svc::MSGSYS(routine);
}

}  // namespace

int FRQLIN(int n, int l) {
  if (l == 0) l = n / 20;
  if (l < 2) return l;
  int p = 1;
  while (p < l && p < kMaxLines) p *= 2;
  return p;
}

SpectrumStatus PSDEST(int smooth, int& l, float dt, std::span<const float> x, std::span<float> s,
                      std::span<float> f, SpectrumMoments& mom) {
  const std::size_t n = x.size();
  const int lines = FRQLIN(static_cast<int>(n), l);
  if (lines < 2 || n == 0) return SpectrumStatus::NoLines;
  l = lines;
  const std::size_t nl = static_cast<std::size_t>(lines) + 1;
  if (s.size() < nl || f.size() < nl) {
    svc::MSGPUT("NO. OF FREQUENCY LINES ('NLIN') DEFINED IS TO LARGE. 'NLIN' EXPANDED TO A");
    svc::MSGPUT("POWER OF 2 AND ADDED 1: $$$$$$$$, MUST NOT EXCEED THE SPECTRUM ARRAYS OF");
    svc::MSGPUT("$$$$$$$$ VALUES. GIVE 'NLIN' A NEW VALUE.");
    svc::MSGINT(static_cast<std::int64_t>(nl));
    svc::MSGINT(static_cast<std::int64_t>(std::min(s.size(), f.size())));
    svc::MSGUSE(2);
    return SpectrumStatus::TooMany;
  }
  const SegmentPlan plan(n, lines, dt);

  std::fill_n(s.begin(), nl, 0.0f);
  fill_frequencies(f, plan);
  std::vector<float> window;
  if (smooth != 0) make_window(window, plan.m);

  AlignedFloats& buf = g_estimate.seg_x;
  float weight = 0.0f;
  for (std::size_t seg = 0; seg < plan.segments; ++seg) {
    weight += transform_segment(x, seg * plan.half, plan.m, smooth != 0 ? window.data() : nullptr, buf);
    for (std::size_t k = 0; k < nl; ++k) s[k] += buf[2 * k] * buf[2 * k] + buf[2 * k + 1] * buf[2 * k + 1];
  }
  const float factor = plan.factor(weight);
  for (std::size_t k = 0; k < nl; ++k) s[k] *= factor;
  mom = moments(s, lines, f[1] - f[0]);
  return SpectrumStatus::Done;
}

void clear_rounding_residue(SpectrumMoments& mom, float largest) {
  // Doubles: the square of a large magnitude would overflow a 4-byte real.
  const double resolution = 2.0 * static_cast<double>(R1MACH(4)) * std::fabs(static_cast<double>(largest));
  if (static_cast<double>(mom.m0) <= resolution * resolution) mom = SpectrumMoments{};
}

SpectrumStatus TRFFFT(int smooth, int& l, float dt, std::span<const float> x,
                      std::span<const float> y, std::span<float> hre, std::span<float> him,
                      std::span<float> coh, std::span<float> f) {
  (void)smooth;  // the transfer estimate uses no window
  const std::size_t n = std::min(x.size(), y.size());
  const int lines = FRQLIN(static_cast<int>(n), l);
  if (lines < 2 || n == 0) return SpectrumStatus::NoLines;
  l = lines;
  const std::size_t nl = static_cast<std::size_t>(lines) + 1;
  if (nl > static_cast<std::size_t>(kMaxTransferLines)) {
    svc::MSGPUT("NO. OF FREQUENCY LINES ('NLIN') DEFINED IS TO LARGE. 'NLIN' EXPANDED TO A");
    svc::MSGPUT("POWER OF 2 AND ADDED 1: $$$$$$$$, MUST BE LESS THAN 'MXR'/4. 'MXR' IS A");
    svc::MSGPUT("PROGRAM VARIABLE WHICH IS EQUAL TO: $$$$$$$$ . GIVE 'NLIN' A NEW VALUE OR THE");
    svc::MSGPUT("PROGRAM HAS TO BE LINKED WITH A LARGER VALUE OF 'MXR'");
    svc::MSGINT(static_cast<std::int64_t>(nl));
    svc::MSGINT(kWorkArrayLength);
    svc::MSGUSE(2);
    return SpectrumStatus::TooMany;
  }
  too_many_lines_for("TRFFFT", std::min({hre.size(), him.size(), coh.size(), f.size()}), nl);

  const SegmentPlan plan(n, lines, dt);
  EstimateState& st = g_estimate;
  st.gxy.assign(2 * nl, 0.0f);
  st.gxx.assign(nl, 0.0f);
  st.gyy.assign(nl, 0.0f);
  std::fill_n(hre.begin(), nl, 0.0f);
  std::fill_n(him.begin(), nl, 0.0f);
  std::fill_n(coh.begin(), nl, 0.0f);
  fill_frequencies(f, plan);

  float weight = 0.0f;
  for (std::size_t seg = 0; seg < plan.segments; ++seg) {
    weight += transform_segment(x.first(n), seg * plan.half, plan.m, nullptr, st.seg_x);
    (void)transform_segment(y.first(n), seg * plan.half, plan.m, nullptr, st.seg_y);
    const float* xs = st.seg_x.data();
    const float* ys = st.seg_y.data();
    for (std::size_t k = 0; k < nl; ++k) {
      const float xr = xs[2 * k], xi = xs[2 * k + 1];
      const float yr = ys[2 * k], yi = ys[2 * k + 1];
      st.gxy[2 * k] += xr * yr + xi * yi;  // conj(X) Y
      st.gxy[2 * k + 1] += xr * yi - xi * yr;
      st.gxx[k] += xr * xr + xi * xi;
      st.gyy[k] += yr * yr + yi * yi;
    }
  }
  const float factor = plan.factor(weight);
  for (std::size_t k = 0; k < nl; ++k) {
    const float gr = st.gxy[2 * k] * factor;
    const float gi = st.gxy[2 * k + 1] * factor;
    const float gxx = st.gxx[k] * factor;
    const float gyy = st.gyy[k] * factor;
    if (gxx != 0.0f) {
      hre[k] = gr / gxx;
      him[k] = gi / gxx;
    }
    if (gxx != 0.0f && gyy != 0.0f) coh[k] = (gr * gr + gi * gi) / (gxx * gyy);
  }
  return SpectrumStatus::Done;
}
void spectra_reset_for_tests() {
  g_estimate = EstimateState{};
  fft_reset_for_tests();
}

}  // namespace stats
