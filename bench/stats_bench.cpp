// Statistics core: CFFT beside FFTW's single-precision plan, the spectrum estimate of a long
// series and the rainflow count.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "stats/rainflow.h"
#include "stats/spectra.h"

namespace {

std::vector<float> random_values(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> g(0.0f, 1.0f);
  std::vector<float> x(n);
  for (float& v : x) v = g(rng);
  return x;
}

// Each unscaled transform of one buffer grows its values by about sqrt(N) (2^10 at most here):
// a fresh copy of the input every kTransformsPerCopy transforms keeps them below 2^80, and the
// paused timer around the copy costs a small share of the time even at 2^10.
constexpr std::int64_t kTransformsPerCopy = 8;

// The complex array both transforms work on, on the 64-byte boundary fftwf_malloc gives (the
// segment buffers of the spectrum estimates are aligned alike).
struct TransformBuffer {
  explicit TransformBuffer(int n)
      : size(2 * static_cast<std::size_t>(n)),
        data(static_cast<float*>(fftwf_malloc(size * sizeof(float)))) {}
  ~TransformBuffer() { fftwf_free(data); }
  TransformBuffer(const TransformBuffer&) = delete;
  TransformBuffer& operator=(const TransformBuffer&) = delete;
  std::span<float> span() const { return {data, size}; }
  std::size_t size;
  float* data;
};

void BM_Cfft(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const TransformBuffer buf(n);
  const std::vector<float> values = random_values(buf.size, 1);
  std::copy(values.begin(), values.end(), buf.data);
  stats::CFFT(buf.span(), n, -1);  // makes the twiddle tables once
  std::int64_t done = 0;
  for (auto _ : state) {
    if (done++ % kTransformsPerCopy == 0) {
      state.PauseTiming();
      std::copy(values.begin(), values.end(), buf.data);
      state.ResumeTiming();
    }
    stats::CFFT(buf.span(), n, -1);
    benchmark::DoNotOptimize(buf.data);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_Fftw(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const TransformBuffer buf(n);
  fftwf_complex* data = reinterpret_cast<fftwf_complex*>(buf.data);
  fftwf_plan plan = fftwf_plan_dft_1d(n, data, data, FFTW_FORWARD, FFTW_MEASURE);
  const std::vector<float> values = random_values(buf.size, 1);  // the plan keeps DATA
  std::int64_t done = 0;
  for (auto _ : state) {
    if (done++ % kTransformsPerCopy == 0) {
      state.PauseTiming();
      std::copy(values.begin(), values.end(), buf.data);
      state.ResumeTiming();
    }
    fftwf_execute(plan);
    benchmark::DoNotOptimize(buf.data);
  }
  fftwf_destroy_plan(plan);
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_Psdest(benchmark::State& state) {
  const std::vector<float> x = random_values(500000, 2);
  std::vector<float> s(500000), f(500000);
  stats::SpectrumMoments mom;
  for (auto _ : state) {
    int l = 0;  // the default averaging, N/20 lines
    benchmark::DoNotOptimize(stats::PSDEST(1, l, 0.1f, x, s, f, mom));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(x.size()));
}

void BM_Rainflow(benchmark::State& state) {
  const std::vector<float> y = random_values(10000000, 3);
  stats::RainflowTables tables;
  const stats::SnCurve curve{2, 0.5, 1e7, 3.0};
  for (auto _ : state) {
    benchmark::DoNotOptimize(stats::RFPASS(y, 0.0f, {}, curve, tables));
  }
  state.counters["samples/s"] =
      benchmark::Counter(static_cast<double>(y.size()), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

// Every power of two from 2^10 to 2^20.
BENCHMARK(BM_Cfft)->RangeMultiplier(2)->Range(1 << 10, 1 << 20);
BENCHMARK(BM_Fftw)->RangeMultiplier(2)->Range(1 << 10, 1 << 20);
BENCHMARK(BM_Psdest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rainflow)->Unit(benchmark::kMillisecond);
